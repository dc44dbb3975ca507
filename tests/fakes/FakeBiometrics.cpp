/*
 * Keeps each request's reason and reply; answer() takes the whole waiting list out, then calls
 * every reply with one result on a thread it joins.
 */
#include "tests/fakes/FakeBiometrics.h"

#include <thread>

void FakeBiometrics::evaluate(const std::string &reason, std::function<void(bool)> reply)
{
    reasons_.push_back(reason);
    waiting_.push_back(std::move(reply));
}

void FakeBiometrics::answer(bool success)
{
    // The list is taken out and emptied first, so a request made from inside a reply waits for the
    // next answer() instead of being answered by this one.
    auto replies = std::move(waiting_);
    waiting_.clear();
    std::thread replier([&replies, success] {
        for (auto &reply : replies)
            reply(success);
    });
    replier.join();
}

/*
 * Holds the base player's shared bookkeeping: the file path, a user-facing error sentence and the
 * delegate. A path-free error is built by withoutPath(), and noteOutput() adds or removes only its
 * own no-output reason.
 */
#include "engine/Player.h"

#include <cctype>

namespace {

// Example: with path "/d/a.m4a", "/d/a.m4a: cannot open" becomes "Cannot open." The leading "path:
// " is dropped, any other copy becomes "the file", and the first letter is capitalised.
std::string withoutPath(std::string text, const std::string &path)
{
    if (!path.empty()) {
        if (text.starts_with(path + ": "))
            text.erase(0, path.size() + 2);
        for (size_t at; (at = text.find(path)) != std::string::npos;)
            text.replace(at, path.size(), "the file");
    }
    if (!text.empty()) {
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        if (text.back() != '.')
            text += '.';
    }
    return text;
}

} // namespace

void Player::initWithPath(const std::string &path)
{
    setAudioPath(path);
}

void Player::setError(const std::string &error)
{
    error_ = withoutPath(error, audioPath_);
}

std::weak_ptr<PlayerDelegate> Player::delegate() const
{
    std::lock_guard lock(delegateMutex_);
    return delegate_;
}

void Player::setDelegate(std::weak_ptr<PlayerDelegate> delegate)
{
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

void Player::noteOutput(bool found)
{
    // The no-output reason is set only when no reason stands, so the file's own reason is never
    // replaced. It is cleared only when it is the current reason.
    if (!found && error_.empty())
        error_ = kNoOutput;
    else if (found && error_ == kNoOutput)
        error_.clear();
}

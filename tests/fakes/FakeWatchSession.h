#pragma once

#include "platform/services/WatchSession.h"

#include <optional>
#include <vector>

// A watch that exists only in the test: it records the files the app sends and lets the test
// play the companion's part (messages, files, the ends of transfers). Everything runs on the
// thread of the test.
class FakeWatchSession : public WatchSession {
public:
    // Installs a fresh fake as the shared instance and answers it.
    static FakeWatchSession &install();

    bool isSupported() const override { return supported; }
    bool activate(std::weak_ptr<WatchSessionDelegate> delegate) override;
    bool isReachable() const override { return reachable; }
    void transferFile(const std::string &path) override { transfers.push_back(path); }
    bool runOnMainThread(const std::function<void()> &fn) override;

    // The companion's side: a message and its reply (none when the delegate did not answer).
    std::optional<QJsonObject> sendMessage(const QJsonObject &message);
    // Answers why the delegate did not keep the file, "" when it did.
    std::string sendFile(const std::string &path, const std::string &name);
    void finishTransfer(const std::string &path, const std::string &error = {});

    bool supported = true;
    bool reachable = true;
    bool activated = false;
    std::vector<std::string> transfers;

private:
    std::weak_ptr<WatchSessionDelegate> delegate_;
};

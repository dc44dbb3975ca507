/*
 * Keeps observers in a mutex-guarded list and runs the matching ones on the posting thread. It
 * also turns SIGTERM, SIGINT and SIGHUP into a byte on a socket pair. The main loop reads that
 * byte and quits, and quitting then posts WillTerminate.
 */
#include "platform/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

NotificationCenter &NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string &name, QObject *context,
                                                          std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    // Tokens count up from 1, so 0 is never handed out.
    const Token token = nextToken_++;
    // hasContext tells a missing context from a destroyed one, since the QPointer is null in both
    // cases.
    observers_.push_back({token, name, context, context != nullptr, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [token](const Observer &o) { return o.token == token; });
}

void NotificationCenter::post(const std::string &name)
{
    std::vector<Observer> matching;
    {
        std::lock_guard lock(mutex_);
        // Each post prunes the observers whose context has been destroyed.
        std::erase_if(observers_, [](const Observer &o) { return o.hasContext && !o.context; });
        for (const auto &observer : observers_)
            if (observer.name == name)
                matching.push_back(observer);
    }
    // Handlers run without the lock, so they may add or remove observers; a handler whose
    // context an earlier handler destroyed is skipped.
    for (const auto &observer : matching)
        if (!observer.hasContext || observer.context)
            observer.handler();
}

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only write(2) runs in the handler; the Qt work waits until the main loop sees the byte on
    // the other end of the pair.
    [[maybe_unused]] auto n = ::write(signalPipe[0], &byte, 1);
}
} // namespace

void NotificationCenter::installTerminationSignals()
{
    // A second call finds the pair already open and installs nothing more.
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte;
        [[maybe_unused]] auto n = ::read(signalPipe[1], &byte, 1);
        // The notifier is turned off after the first byte, so further signals do not quit again.
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, notifier,
                     [] { NotificationCenter::shared().post(WillTerminate); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Named notifications delivered synchronously, on the posting thread, to every observer.
// An observer with a context object is dropped when the context is destroyed.
//
// The app lifecycle on a desktop:
//   didEnterBackground / willResignActive  the window is minimised or hidden, or the session locked
//   willEnterForeground / didBecomeActive  the window is restored or the session unlocked
//   willTerminate                          the app quits, or SIGTERM, SIGINT or SIGHUP arrived
//
// The app's passcode lock:
//   didLock    the lock screen went up: the pages take no input and nothing may be served
//              (the Wi-Fi transfer stops its server)
//   didUnlock  the lock screen was taken away
class NotificationCenter {
public:
    static inline const std::string DidEnterBackground = "UIApplicationDidEnterBackgroundNotification";
    static inline const std::string WillResignActive = "UIApplicationWillResignActiveNotification";
    static inline const std::string DidBecomeActive = "UIApplicationDidBecomeActiveNotification";
    static inline const std::string WillEnterForeground = "UIApplicationWillEnterForegroundNotification";
    static inline const std::string WillTerminate = "UIApplicationWillTerminateNotification";
    static inline const std::string DidLock = "VoiceRecorderDidLockNotification";
    static inline const std::string DidUnlock = "VoiceRecorderDidUnlockNotification";

    using Token = unsigned long;

    static NotificationCenter &shared();

    Token addObserver(const std::string &name, QObject *context, std::function<void()> handler);
    void removeObserver(Token token);
    void post(const std::string &name);

    // Every ending of the main loop posts willTerminate once, as the loop ends: SIGTERM, SIGINT
    // and SIGHUP (which quit the loop), closing the last window, any other quit. Call once from
    // the main thread after the application object exists.
    static void installTerminationSignals();

private:
    struct Observer {
        Token token;
        std::string name;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> handler;
    };
    std::mutex mutex_;
    std::vector<Observer> observers_;
    Token nextToken_ = 1;
};

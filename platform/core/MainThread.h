#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

// Hand-over of work to the main thread (the thread running the Qt event loop).
class MainThread {
public:
    static bool isCurrent();
    // Queues fn on the main loop and returns at once. With a context, fn runs only while the
    // context object is alive (it is dropped when the context is destroyed first).
    static void post(std::function<void()> fn);
    static void post(QObject *context, std::function<void()> fn);
    // Runs fn on the main thread and waits for it; runs it directly when already there.
    // Never call this while holding a lock the main thread may take.
    static void run(const std::function<void()> &fn);
};

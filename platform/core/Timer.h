#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

// A main-loop timer owned by its creator: single shot or repeating, cancelled by invalidate()
// or by destroying it. The action never runs after either.
class Timer {
public:
    Timer() = default;
    ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    void schedule(double seconds, bool repeats, std::function<void()> action);
    void invalidate();
    bool isValid() const;

    // A fire-and-forget delay bound to context: dropped when context is destroyed first.
    static void after(double seconds, QObject *context, std::function<void()> action);

private:
    std::unique_ptr<QTimer> timer_;
};

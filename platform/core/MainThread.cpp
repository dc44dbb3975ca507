/*
 * Hands closures to the Qt event loop through queued invokeMethod calls on the application object
 * or on a given context.
 */
#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QThread>

bool MainThread::isCurrent()
{
    const auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void MainThread::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void MainThread::post(QObject *context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void MainThread::run(const std::function<void()> &fn)
{
    // A blocking queued call made from the main thread would wait on its own loop forever, so
    // there fn runs inline.
    if (isCurrent()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

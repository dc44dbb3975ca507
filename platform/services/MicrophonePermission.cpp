/*
 * Passes microphone requests to an installed responder, or grants them when none is installed, and
 * always delivers the answer by posting it to the main thread.
 */
#include "platform/services/MicrophonePermission.h"

#include "platform/core/MainThread.h"

#include <QPointer>
#include <mutex>

namespace {
std::mutex responderMutex;
MicrophonePermission::Responder installedResponder;
} // namespace

void MicrophonePermission::request(QObject *context, std::function<void(bool granted)> answer)
{
    // Becomes null once context is destroyed, so a late answer is dropped.
    QPointer<QObject> guard(context);
    Answer queued = [guard, answer = std::move(answer)](bool granted) {
        MainThread::post([guard, answer, granted] {
            if (guard)
                answer(granted);
        });
    };
    Responder responder;
    {
        // Copied under the lock and called outside it, so a responder may call setResponder()
        // without deadlocking.
        std::lock_guard lock(responderMutex);
        responder = installedResponder;
    }
    if (responder)
        responder(std::move(queued));
    else
        queued(true);
}

void MicrophonePermission::setResponder(Responder responder)
{
    std::lock_guard lock(responderMutex);
    installedResponder = std::move(responder);
}

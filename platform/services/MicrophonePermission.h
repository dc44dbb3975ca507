#pragma once

#include <QObject>
#include <functional>

// Whether the app may record from the microphone. The answer always comes later, queued on the
// main loop, never inside the request, as the platform answers after asking the user. A Linux
// desktop has no permission prompt: the answer is "granted" unless a responder has been
// installed (tests: refused, or held back until the test answers).
class MicrophonePermission {
public:
    using Answer = std::function<void(bool granted)>;
    // Takes the request's answer function; it may call it at once or later, from any thread.
    using Responder = std::function<void(Answer answer)>;

    // Asks; answer runs on the main thread while context is alive.
    static void request(QObject *context, std::function<void(bool granted)> answer);
    // Replaces the default answer; an empty responder restores "granted".
    static void setResponder(Responder responder);
};

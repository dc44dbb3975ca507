#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The app's audio session: how it wants to use audio (category), where its output goes, whether
// it is active, which microphone it prefers, the input gain, and the interruptions other audio
// causes. A desktop has no session to negotiate with, so the category, the speaker routing and
// the activation are kept (and reported to a call observer, for tests) for the players and
// recorders to rely on; the
// input gain is a software gain applied by the input queue (base 1.0, samples saturate); the
// inputs are the server's sources that are not monitors of an output.
//
// Interruptions come from PulseAudio (a stream asked to cork by the server's policy) and from
// tests (interrupt()); observers hear them on the main thread while their context object lives.
//
// Safe to use from any thread.
class AudioSession {
public:
    enum class Category { Ambient, SoloAmbient, Playback, Record, PlayAndRecord };
    enum class Interruption { Began, Ended };

    struct Input {
        std::string name; // the PulseAudio source name
        std::string description;
    };

    using InterruptionHandler = std::function<void(Interruption type, bool shouldResume)>;
    using Token = unsigned long;

    static AudioSession &shared();
    // The session as at a start (category, mixing, routing, activation, preferred input, gain,
    // test hooks); its interruption observers stay. For tests that share one process.
    static void resetShared();

    // Each setter answers false with error set when it fails (see injectError()).
    bool setCategory(Category category, bool mixWithOthers, std::string *error = nullptr);
    Category category() const;
    bool mixesWithOthers() const;
    bool overrideOutputToSpeaker(bool speaker, std::string *error = nullptr);
    bool outputToSpeaker() const;
    bool setActive(bool active, std::string *error = nullptr);
    bool isActive() const;

    // The microphones of the PulseAudio server, in the server's order; none without a server.
    std::vector<Input> availableInputs() const;
    // The source the input queue records from; "" means the server's default microphone.
    bool setPreferredInput(const std::string &name, std::string *error = nullptr);
    std::string preferredInput() const;

    // The multiplier applied to every captured sample; 1.0 until set.
    float inputGain() const;
    bool setInputGain(float gain, std::string *error = nullptr);

    Token addInterruptionObserver(QObject *context, InterruptionHandler handler);
    void removeInterruptionObserver(Token token);
    // Announces an interruption to every observer on the main thread (queued from other threads).
    void interrupt(Interruption type, bool shouldResume = false);

    // Test hooks: an observer of every setter call as one line ("category PlayAndRecord mix",
    // "speaker 1", "active 0", "inputGain 1.5", "preferredInput mic"; called on the caller's
    // thread under the session's lock, so it must not call the session; an empty one removes
    // it), and a failure for the next calls of one setter ("category", "speaker", "active",
    // "inputGain", "preferredInput"; an empty message clears it).
    using CallObserver = std::function<void(const std::string &call)>;
    void setCallObserver(CallObserver observer);
    void injectError(const std::string &operation, const std::string &message);

private:
    AudioSession() = default;
    // Logs the call and answers the injected failure for its operation, if any.
    bool record(const std::string &operation, const std::string &call, std::string *error);

    struct Observer {
        Token token;
        QPointer<QObject> context;
        InterruptionHandler handler;
    };

    mutable std::mutex mutex_;
    Category category_ = Category::SoloAmbient;
    bool mixWithOthers_ = false;
    bool speaker_ = false;
    bool active_ = false;
    std::string preferredInput_;
    float inputGain_ = 1.0f;
    std::vector<Observer> observers_;
    Token nextToken_ = 1;
    CallObserver callObserver_;
    std::vector<std::pair<std::string, std::string>> injectedErrors_;
};

const char *toString(AudioSession::Category category);

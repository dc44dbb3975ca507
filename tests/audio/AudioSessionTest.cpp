/*
 * Checks the process-wide audio session from AudioSession::shared() and the PulseAudio connection,
 * with no audio server running. The tests share one session, so the first expects the start gain
 * of 1.0 and the others rely on the start values coming back between tests. AudioSessionCalls
 * records each session setter as a line of text naming the operation and its value. injectError
 * plants a failure keyed by operation name. Interruption observers are called only while the
 * QObject context they were added with still lives.
 */
#include "platform/audio/AudioSession.h"
#include "platform/audio/PulseConnection.h"
#include "platform/core/MainThread.h"
#include "tests/fakes/AudioSessionCalls.h"
#include "tests/support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>
#include <thread>

TEST(PulseConnection, ReportsAMissingServerClearly)
{
    std::string error;
    EXPECT_EQ(PulseConnection::open("test", &error), nullptr);
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with that prefix; on failure the whole message is streamed out.
    EXPECT_EQ(error.rfind("No PulseAudio server: ", 0), 0u) << error;
}

TEST(AudioSession, RecordsEveryCallAndKeepsTheValues)
{
    auto &session = AudioSession::shared();
    AudioSessionCalls sessionCalls;
    EXPECT_FLOAT_EQ(session.inputGain(), 1.0f);
    // The true argument is mixing with other audio, which is recorded as "mix" and read back by
    // mixesWithOthers().
    EXPECT_TRUE(session.setCategory(AudioSession::Category::PlayAndRecord, true));
    EXPECT_TRUE(session.overrideOutputToSpeaker(true));
    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.setInputGain(1.5f));
    EXPECT_TRUE(session.setPreferredInput("mic"));
    EXPECT_EQ(sessionCalls.calls(), (std::vector<std::string>{"category PlayAndRecord mix", "speaker 1", "active 1",
                                                         "inputGain 1.5", "preferredInput mic"}));
    EXPECT_EQ(session.category(), AudioSession::Category::PlayAndRecord);
    EXPECT_TRUE(session.mixesWithOthers());
    EXPECT_TRUE(session.outputToSpeaker());
    EXPECT_TRUE(session.isActive());
    EXPECT_FLOAT_EQ(session.inputGain(), 1.5f);
    EXPECT_EQ(session.preferredInput(), "mic");
    // Without a server there is no microphone to list.
    EXPECT_TRUE(session.availableInputs().empty());
}

// What a test run in one process does between tests: the next test finds the session as at a
// start, whatever the one before set.
TEST(AudioSession, ResetSharedBringsBackTheStartValues)
{
    auto &session = AudioSession::shared();
    session.setCategory(AudioSession::Category::PlayAndRecord, true);
    session.overrideOutputToSpeaker(true);
    session.setActive(true);
    session.setInputGain(1.5f);
    session.setPreferredInput("mic");
    session.injectError("active", "refused");
    // The injected error is cleared along with the values, as the setActive call at the end shows.
    AudioSession::resetShared();
    EXPECT_EQ(session.category(), AudioSession::Category::SoloAmbient);
    EXPECT_FALSE(session.mixesWithOthers());
    EXPECT_FALSE(session.outputToSpeaker());
    EXPECT_FALSE(session.isActive());
    EXPECT_FLOAT_EQ(session.inputGain(), 1.0f);
    EXPECT_EQ(session.preferredInput(), "");
    EXPECT_TRUE(session.setActive(true));
}

TEST(AudioSession, InjectedErrorsFailOnlyTheirOperationAndKeepTheOldValue)
{
    auto &session = AudioSession::shared();
    session.injectError("inputGain", "gain refused");
    std::string error;
    EXPECT_FALSE(session.setInputGain(3.0f, &error));
    EXPECT_EQ(error, "gain refused");
    EXPECT_FLOAT_EQ(session.inputGain(), 1.0f);
    // Injected errors are keyed by operation, so the session's other setters still succeed.
    EXPECT_TRUE(session.setActive(true));
    // An empty message clears the injection.
    session.injectError("inputGain", "");
    EXPECT_TRUE(session.setInputGain(3.0f));
}

TEST(AudioSession, InterruptionsReachObserversOnTheMainThreadWhileTheirContextLives)
{
    auto &session = AudioSession::shared();
    auto context = std::make_unique<QObject>();
    std::vector<std::pair<AudioSession::Interruption, bool>> heard;
    bool onMain = true;
    session.addInterruptionObserver(context.get(), [&](AudioSession::Interruption type, bool resume) {
        onMain = onMain && MainThread::isCurrent();
        heard.emplace_back(type, resume);
    });
    // When raised from another thread, the observer is called later on the main thread, so the
    // test runs the loop until it is heard.
    std::thread([&] { session.interrupt(AudioSession::Interruption::Began); }).join();
    ASSERT_TRUE(test::runLoopUntil([&] { return heard.size() == 1; }));
    session.interrupt(AudioSession::Interruption::Ended, true);
    // When raised on the main thread, the observer has already run by the time interrupt returns;
    // a missing resume argument arrives as false.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(AudioSession::Interruption::Began, false));
    EXPECT_EQ(heard[1], std::make_pair(AudioSession::Interruption::Ended, true));
    EXPECT_TRUE(onMain);
    context.reset();
    // The context is gone, so the observer is not called and the captured locals are not touched.
    session.interrupt(AudioSession::Interruption::Began);
    EXPECT_EQ(heard.size(), 2u);
}

// A recording survives the app being killed: the real app records a tone, is killed with
// SIGKILL, and its next start repairs the file, which then plays with all but the last second.
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/ExactDuration.h"
#include "platform/media/RecordingJournal.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Format {
    const char *key;       // the format sheet's name
    const char *extension;
    double held;           // the most its codec holds back for the frames to come, in seconds
};

void PrintTo(const Format &format, std::ostream *out)
{
    *out << format.extension;
}

// The app on a home of its own, recording from the tone input.
class App {
public:
    explicit App(const std::string &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VOICEREC_HOME", QString::fromStdString(home));
        environment.insert("VOICEREC_AUDIO_INPUT", "tone");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~App()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    QProcess &process() { return process_; }
    void start(const QStringList &arguments) { process_.start(VOICEREC_APP, arguments); }
    void kill()
    {
        process_.kill();
        process_.waitForFinished();
    }
    // The ordinary end: SIGTERM reaches the app's will-terminate path.
    void quit()
    {
        process_.terminate();
        ASSERT_TRUE(process_.waitForFinished(20000));
    }

private:
    QProcess process_;
};

// The first recording of the given extension in Documents, or "".
std::string recordingIn(const std::string &home, const std::string &extension)
{
    const std::string documents = Paths::join(home, "Documents");
    for (const auto &name : FileOps::listDirectory(documents))
        if (Paths::extension(name) == extension)
            return Paths::join(documents, name);
    return {};
}

// What ffmpeg says while decoding the whole file ("" when it has no complaint).
std::string decodingErrors(const std::string &path)
{
    std::string errors;
    test::output({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, &errors);
    return errors;
}

class CrashRecovery : public testing::TestWithParam<Format> {
protected:
    void SetUp() override
    {
        FileOps::createDirectories(Paths::join(home.path(), "Library"));
        UserDefaults settings(Paths::join(home.path(), "Library/Preferences.plist"));
        settings.setString("RecordingFormat", localized(GetParam().key));
        ASSERT_TRUE(settings.synchronize());
    }

    // Runs the watch companion on the app's home; answers its reply.
    QJsonObject companion(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VOICEREC_HOME", QString::fromStdString(home.path()));
        process.setProcessEnvironment(environment);
        process.start(VOICEREC_WATCH, arguments);
        EXPECT_TRUE(process.waitForFinished(20000));
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    // Starts the app on the home, waits for its next start to repair the recording, and answers
    // the repaired recording's playing length.
    double lengthAfterRepair(const std::string &path)
    {
        App again(home.path());
        again.start({});
        const std::string journals = Paths::join(home.path(), "Library/Incomplete");
        EXPECT_TRUE(test::runLoopUntil([&] { return FileOps::listDirectory(journals).empty(); }, std::chrono::seconds(20)))
            << "the next start repairs the recording and drops its journal";
        again.quit();
        EXPECT_EQ(decodingErrors(path), "");
        return ExactDuration::measure(path);
    }

    // Starts the app recording, runs whileRecording, kills the app; answers the recording's path.
    std::string recordThenKill(const std::function<void()> &whileRecording)
    {
        App app(home.path());
        const std::string path = startRecording(app);
        if (!path.empty())
            whileRecording();
        app.kill();
        return path;
    }

    // Starts a recording with a quick action and waits for its file; answers its path.
    std::string startRecording(App &app)
    {
        app.start({"--quick-action", "three"});
        std::string path;
        EXPECT_TRUE(test::runLoopUntil([&] { return !(path = recordingIn(home.path(), GetParam().extension)).empty(); },
                                       std::chrono::seconds(20)));
        return path;
    }

    test::TempDir home;
};

} // namespace

TEST_P(CrashRecovery, AKilledRecordingIsRepairedAtTheNextStartAndLosesAtMostTheLastSecond)
{
    // Recorded at the least: from when the file is there to the kill, which follows at once; the
    // wait for the killed process to go, long on a busy machine, is no recording. The tone input
    // captures in real time from its open, which comes before the file is made (late on a busy
    // machine), so at the most it holds the time from the launch to the kill.
    const Clock::time_point launched = Clock::now();
    Clock::time_point began;
    Clock::time_point killed;
    const std::string path = recordThenKill([&] {
        began = Clock::now();
        test::runLoopFor(std::chrono::milliseconds(3500));
        killed = Clock::now();
    });
    ASSERT_FALSE(path.empty());
    const double recorded = std::chrono::duration<double>(killed - began).count();
    const double sinceLaunch = std::chrono::duration<double>(killed - launched).count();
    const uint64_t killedSize = FileOps::fileSize(path).value_or(0);
    const double length = lengthAfterRepair(path);
    RecordProperty("bytesAfterKill", std::to_string(killedSize));
    RecordProperty("playableSeconds", std::to_string(length));
    std::printf("%s: %llu bytes on disk after the kill, %.3f s playable of %.3f s recorded\n", GetParam().extension,
                static_cast<unsigned long long>(killedSize), length, recorded);
    EXPECT_GE(length, recorded - 1.0);
    EXPECT_LE(length, sinceLaunch);
}

// A pause hands what was recorded to the file and keeps the audio the encoder still holds for
// the frames to come beside the journal, encoded at the repair, so a kill while paused keeps it
// all; AMR alone loses the samples short of its last frame, as its normal stop does.
TEST_P(CrashRecovery, AKilledPausedRecordingKeepsWhatWasRecordedBeforeThePause)
{
    double recorded = 0;
    const std::string path = recordThenKill([&] {
        test::runLoopFor(std::chrono::milliseconds(3000));
        EXPECT_EQ(companion({"pause"}).value("success"), true);
        // The time the paused screen shows counts the samples captured.
        const QJsonObject info = companion({"info"});
        EXPECT_TRUE(info.value("paused").toBool());
        recorded = info.value("time").toDouble();
        test::runLoopFor(std::chrono::milliseconds(1000));
    });
    ASSERT_FALSE(path.empty());
    const double length = lengthAfterRepair(path);
    RecordProperty("recordedSeconds", std::to_string(recorded));
    RecordProperty("playableSeconds", std::to_string(length));
    std::printf("%s paused: %.3f s playable of %.3f s recorded\n", GetParam().extension, length, recorded);
    EXPECT_GT(recorded, 1.0);
    EXPECT_GE(length, recorded - GetParam().held - 0.005);
    EXPECT_LE(length, recorded + 0.05);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, CrashRecovery,
                         // AMR drops what does not fill a frame of 160 samples; every other codec
                         // nothing that a pause does not keep.
                         testing::Values(Format{"MP3", "mp3", 0.0}, Format{"AAC", "aac", 0.0},
                                         Format{"M4A", "m4a", 0.0}, Format{"MP4", "mp4", 0.0},
                                         Format{"CAF", "caf", 0.0}, Format{"AIFF", "aiff", 0.0},
                                         Format{"WAV", "wav", 0.0}, Format{"AMR", "amr", 0.02}),
                         [](const auto &info) { return std::string(info.param.extension); });

// An import the app is killed in keeps its copy in the Inbox: the next start imports it again,
// and removes what is no file an import left (a copy cut short, a link). The user's own file is
// never touched, and the empty Inbox goes.
TEST(CrashRecovery, AnImportCutShortByAKillIsImportedAtTheNextStart)
{
    test::TempDir home;
    test::TempDir outside;
    const std::string documents = Paths::join(home.path(), "Documents");
    const std::string inbox = Paths::join(documents, "Inbox");
    // Long enough that its conversion still runs when the test kills the app.
    const std::string source = outside.file("long take.flac");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:sample_rate=8000:duration=600", {}, source));
    const auto sourceBytes = FileOps::readFile(source);
    {
        App app(home.path());
        app.start({QString::fromStdString(source)});
        ASSERT_TRUE(test::runLoopUntil([&] { return FileOps::exists(Paths::join(home.path(), "tmp/temp.mp3")); },
                                       std::chrono::seconds(60)))
            << "the conversion starts";
        app.kill();
    }
    ASSERT_EQ(FileOps::listDirectory(inbox), std::vector<std::string>{"long take.flac"});
    EXPECT_TRUE(FileOps::listDirectory(documents) == std::vector<std::string>{"Inbox"}) << "nothing was stored";
    // What a copy cut short and a stray link look like there.
    test::writeFile(Paths::join(inbox, ".partial-Ab12Cd"), "half a file");
    ASSERT_EQ(::symlink(source.c_str(), Paths::join(inbox, "link.wav").c_str()), 0);

    App again(home.path());
    again.start({});
    const std::string stored = Paths::join(documents, "long take.mp3");
    ASSERT_TRUE(test::runLoopUntil([&] { return !FileOps::exists(inbox) && FileOps::exists(stored); },
                                   std::chrono::minutes(3)))
        << "the import is made again and the Inbox goes";
    again.quit();
    EXPECT_NEAR(ExactDuration::measure(stored), 600, 0.1);
    EXPECT_EQ(FileOps::listDirectory(documents), std::vector<std::string>{"long take.mp3"});
    EXPECT_EQ(FileOps::readFile(source), sourceBytes) << "the user's file stays as it was";
}

// A recording survives the app being killed: the real app records a tone, is killed with
// SIGKILL, and its next start repairs the file, which then plays with all but the last second.
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/ExactDuration.h"
#include "platform/media/RecordingJournal.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Format {
    const char *key;       // the format sheet's name
    const char *extension;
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
    std::string path;
    double recorded = 0;
    {
        App app(home.path());
        path = startRecording(app);
        ASSERT_FALSE(path.empty());
        const auto began = Clock::now();
        test::runLoopFor(std::chrono::milliseconds(3500));
        app.kill();
        recorded = std::chrono::duration<double>(Clock::now() - began).count();
    }
    const uint64_t killedSize = FileOps::fileSize(path).value_or(0);

    App again(home.path());
    again.start({});
    const std::string journals = Paths::join(home.path(), "Library/Incomplete");
    ASSERT_TRUE(test::runLoopUntil([&] { return FileOps::listDirectory(journals).empty(); }, std::chrono::seconds(20)))
        << "the next start repairs the recording and drops its journal";
    again.quit();

    const double length = ExactDuration::measure(path);
    RecordProperty("bytesAfterKill", std::to_string(killedSize));
    RecordProperty("playableSeconds", std::to_string(length));
    std::printf("%s: %llu bytes on disk after the kill, %.3f s playable of %.3f s recorded\n", GetParam().extension,
                static_cast<unsigned long long>(killedSize), length, recorded);
    EXPECT_GE(length, recorded - 1.0);
    EXPECT_LE(length, recorded + 0.1);
    EXPECT_EQ(decodingErrors(path), "");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, CrashRecovery,
                         testing::Values(Format{"MP3", "mp3"}, Format{"AAC", "aac"}, Format{"M4A", "m4a"},
                                         Format{"MP4", "mp4"}, Format{"CAF", "caf"}, Format{"AIFF", "aiff"},
                                         Format{"WAV", "wav"}, Format{"AMR", "amr"}),
                         [](const auto &info) { return std::string(info.param.extension); });

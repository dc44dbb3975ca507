// The running app driven from a terminal by the companion command: the app and every
// command are processes of their own, sharing one private app home.
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct Outcome {
    int status = -1;
    std::string output;
    QJsonObject printed;
    std::string error;
};

class CompanionTest : public testing::Test {
protected:
    void SetUp() override
    {
        environment.insert("VOICEREC_HOME", QString::fromStdString(home.path()));
        environment.insert("VOICEREC_AUDIO_INPUT", "tone");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PULSE_SERVER", "unix:" + QString::fromStdString(home.file("no-sound-server")));
    }
    void TearDown() override
    {
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        EXPECT_TRUE(test::runLoopUntil([&] { return app.state() == QProcess::NotRunning; }));
    }

    // Starts the app and waits until it answers the companion.
    void startApp()
    {
        app.setProcessEnvironment(environment);
        app.start(VOICEREC_APP, {});
        ASSERT_TRUE(waitForReply({"info"}, [](const QJsonObject &reply) { return reply.contains("current"); }));
    }

    Outcome companion(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(VOICEREC_WATCH, arguments);
        EXPECT_TRUE(test::runLoopUntil([&] { return process.state() == QProcess::NotRunning; }));
        Outcome outcome;
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        const QByteArray output = process.readAllStandardOutput();
        outcome.output = output.toStdString();
        outcome.printed = QJsonDocument::fromJson(output).object();
        outcome.error = process.readAllStandardError().toStdString();
        return outcome;
    }

    // Asks again until the reply satisfies the condition; a bounded number of times.
    bool waitForReply(const QStringList &arguments, const std::function<bool(const QJsonObject &)> &satisfied)
    {
        for (int attempt = 0; attempt < 300; ++attempt) {
            const Outcome outcome = companion(arguments);
            if (!outcome.printed.isEmpty() && satisfied(outcome.printed))
                return true;
            test::runLoopFor(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::vector<std::string> recordings() const
    {
        return FileOps::listDirectory(Paths::join(home.path(), "Documents"));
    }

    test::TempDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess app;
};

TEST_F(CompanionTest, withoutTheAppItSaysSoAndFails)
{
    const Outcome outcome = companion({"info"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.error.find("the app is not running"), std::string::npos) << outcome.error;
}

// Asked for help, it prints it on stdout and succeeds; a wrong command line is refused on stderr
// with status 2, before it looks for the app.
TEST_F(CompanionTest, helpGoesToStdoutAndWrongUsageToStderr)
{
    struct Case {
        QStringList arguments;
        int status;
    };
    const Case cases[] = {
        {{"--help"}, 0},       {{"-h"}, 0},         {{}, 2},           {{"--frobnicate"}, 2}, {{"--help", "info"}, 2},
        {{"adjust", "loud"}, 2}, {{"info", "now"}, 2}, {{"send"}, 2},       {{"receive", "a", "b"}, 2},
    };
    for (const Case &c : cases) {
        const std::string what = c.arguments.join(' ').toStdString();
        const Outcome outcome = companion(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << what;
        const std::string &said = c.status == 0 ? outcome.output : outcome.error;
        const std::string &quiet = c.status == 0 ? outcome.error : outcome.output;
        EXPECT_TRUE(said.starts_with("usage: voicerec-watch ACTION")) << what << ": " << said;
        EXPECT_TRUE(quiet.empty()) << what << ": " << quiet;
    }
    const std::string help = companion({"--help"}).output;
    for (const char *line : {"send FILE ", "receive [FOLDER] ", "Exit status: 0 done, 1 the app is not"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

TEST_F(CompanionTest, recordsStopsAndPlaysFromTheTerminal)
{
    startApp();
    EXPECT_EQ(companion({"start"}).printed.value("success"), true);
    EXPECT_EQ(companion({"record"}).printed, (QJsonObject{{"current", "record"}, {"success", true}}));
    ASSERT_TRUE(waitForReply({"info"}, [](const QJsonObject &reply) {
        return reply.value("recording").toBool() && reply.value("time").toDouble() >= 2.0;
    }));
    EXPECT_EQ(companion({"stop"}).printed.value("success"), true);
    // The stop shows the list with the new recording.
    ASSERT_TRUE(waitForReply({"info"}, [](const QJsonObject &reply) { return reply.value("current") == "play"; }));
    EXPECT_EQ(recordings().size(), 1u);
    EXPECT_EQ(companion({"play"}).printed, (QJsonObject{{"current", "play"}, {"success", true}}));
    EXPECT_EQ(companion({"pause"}).printed, (QJsonObject{{"current", "play"}, {"success", true}}));
    // What the app refused exits with 3 after its reply: the only recording has no next one, and
    // only the record page records.
    struct Refused {
        const char *action;
        QJsonObject reply;
    };
    for (const Refused &c : {Refused{"next", {{"current", "play"}, {"success", false}}},
                             Refused{"record", {{"current", "play"}, {"success", false}}}}) {
        const Outcome outcome = companion({c.action});
        EXPECT_EQ(outcome.printed, c.reply) << c.action;
        EXPECT_EQ(outcome.status, 3) << c.action;
    }
    test::runLoopFor(std::chrono::milliseconds(200));
    EXPECT_EQ(companion({"info"}).printed.value("recording"), false) << "a record from the list records nothing";
    EXPECT_EQ(recordings().size(), 1u);
}

TEST_F(CompanionTest, aSentRecordingArrivesUnreadWithoutReplacingOne)
{
    startApp();
    const std::string name = "memo one \"é\".m4a";
    const test::TempDir outside;
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-c:a", "aac"}, outside.file(name)));
    for (int copy = 0; copy < 2; ++copy) {
        const Outcome sent = companion({"send", QString::fromStdString(outside.file(name))});
        EXPECT_EQ(sent.status, 0) << sent.error;
        EXPECT_EQ(sent.printed, (QJsonObject{{"sent", QString::fromStdString(name)}}));
    }
    std::vector<std::string> stored = recordings();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"memo one \"é\".m4a", "memo one \"é\"~1.m4a"}));
    // The unread marks name both (a mark present is an unread recording).
    const std::string marksPath = Paths::join(home.path(), "Library/read.plist");
    ASSERT_TRUE(test::runLoopUntil([&] {
        const std::string marks = FileOps::readFile(marksPath).value_or("");
        return marks.find("memo one &quot;é&quot;~1.m4a</key>") != std::string::npos ||
               marks.find("memo one \"é\"~1.m4a</key>") != std::string::npos;
    }));
}

TEST_F(CompanionTest, aFileThatIsNotARecordingIsRefusedAndNothingIsStored)
{
    startApp();
    const test::TempDir outside;
    test::writeFile(outside.file("notes.txt"), "shopping list");
    const Outcome sent = companion({"send", QString::fromStdString(outside.file("notes.txt"))});
    EXPECT_NE(sent.status, 0);
    EXPECT_NE(sent.error.find("not a recording"), std::string::npos) << sent.error;
    EXPECT_TRUE(recordings().empty());
    EXPECT_EQ(FileOps::readFile(outside.file("notes.txt")), "shopping list");
}

// Other users of the machine read nothing of the app's: the home, made private also when an
// earlier version left it open, and every file the app makes in it, under the usual user mask.
TEST_F(CompanionTest, theAppHomeAndWhatTheAppMakesInItArePrivate)
{
    const std::string documents = Paths::join(home.path(), "Documents");
    ::chmod(home.path().c_str(), 0755);
    const mode_t userMask = ::umask(022);
    startApp();
    // A recording from the watch, one recorded, and one opened in the app from outside.
    const test::TempDir outside;
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-c:a", "aac"}, outside.file("sent.m4a")));
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-ac", "1"}, outside.file("opened.wav")));
    EXPECT_EQ(companion({"send", QString::fromStdString(outside.file("sent.m4a"))}).status, 0);
    EXPECT_EQ(companion({"start"}).printed.value("success"), true);
    EXPECT_EQ(companion({"record"}).printed.value("success"), true);
    ASSERT_TRUE(waitForReply({"info"}, [](const QJsonObject &reply) { return reply.value("time").toDouble() >= 1.0; }));
    EXPECT_EQ(companion({"stop"}).printed.value("success"), true);
    QProcess opening;
    opening.setProcessEnvironment(environment);
    opening.start(VOICEREC_APP, {QString::fromStdString(outside.file("opened.wav"))});
    const auto files = [&] {
        std::vector<std::string> out;
        for (const std::string &name : recordings())
            if (!FileOps::isDirectory(Paths::join(documents, name)))
                out.push_back(name);
        return out;
    };
    ASSERT_TRUE(test::runLoopUntil([&] { return files().size() == 3; })) << files().size();
    ::umask(userMask);

    const auto mode = [](const std::string &path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    for (const char *dir : {"", "Documents", "Library", "tmp", "run"})
        EXPECT_EQ(mode(Paths::join(home.path(), dir)), 0700u) << dir;
    for (const std::string &name : files())
        EXPECT_EQ(mode(Paths::join(documents, name)), 0600u) << name;
    EXPECT_EQ(mode(Paths::join(home.path(), "Library/read.plist")), 0600u);
    // What it makes for the user outside the home (a movie in the videos folder, a program it
    // starts) keeps the user's own mask, handed on from the launcher to the app it runs.
    const std::string environ = FileOps::readFile("/proc/" + std::to_string(app.processId()) + "/environ").value_or("");
    EXPECT_NE(environ.find(std::string("VOICEREC_USER_UMASK=022") + '\0'), std::string::npos);
}

} // namespace

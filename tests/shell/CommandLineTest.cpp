// The command line: what a start asks for, and what it refuses.
#include "shell/CommandLine.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

// Parses each argument list without starting the program. With no arguments the result is Run with
// only "activate".
TEST(CommandLine, EachFormGivesItsActionOrAClearRefusal)
{
    using Action = CommandLine::Action;
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string device;
        std::vector<std::string> requests;
        std::string error;
    };
    // A plain path becomes a file URL with its space written as %20, after an activate request.
    // After "--", "--help" is a relative file name, resolved against the current folder.
    // "--device=x" and "--device x" give the same result.
    const Case cases[] = {
        {{}, Action::Run, "", {"activate"}, ""},
        {{"--help"}, Action::Help, "", {}, ""},
        {{"-h"}, Action::Help, "", {}, ""},
        {{"--version"}, Action::Version, "", {}, ""},
        {{"--device", "pad"}, Action::Run, "pad", {"activate"}, ""},
        {{"--device=phone568", "--quick-action=four"}, Action::Run, "phone568", {"quick-action four"}, ""},
        {{"--quick-action", "one"}, Action::Run, "", {"quick-action one"}, ""},
        {{"--quick-action", "five"}, Action::Error, "", {}, "unknown quick action \"five\"; choose one of: one two three four"},
        {{"--quick-action"}, Action::Error, "", {}, "--quick-action needs a value"},
        {{"--frobnicate"}, Action::Error, "", {}, "unknown option \"--frobnicate\""},
        {{"-x"}, Action::Error, "", {}, "unknown option \"-x\""},
        {{"/tmp/a b.mp3"}, Action::Run, "", {"activate", "open file:///tmp/a%20b.mp3"}, ""},
        {{"--", "--help"}, Action::Run, "", {"activate", "open file://" + std::string(std::filesystem::current_path()) + "/--help"}, ""},
    };
    for (const Case &c : cases) {
        const CommandLine line = CommandLine::parse(c.arguments);
        // The first argument labels failures, or "(none)" for the empty row.
        const std::string what = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(line.action, c.action) << what;
        EXPECT_EQ(line.device, c.device) << what;
        EXPECT_EQ(line.requests, c.requests) << what;
        EXPECT_EQ(line.error, c.error) << what;
    }
}

// The program itself: help and version print on stdout and end with status 0; a refused command
// line says why on stderr and ends with status 2 before any window or running app is involved.
// The help says what each quick action does: the fourth only opens the time picker.
TEST(CommandLine, TheProgramPrintsHelpAndVersionAndRefusesWhatItDoesNotKnow)
{
    struct Case {
        QStringList arguments;
        int status;
        std::vector<const char *> lines; // expected on stdout (0) or stderr (2), nothing on the other
    };
    const Case cases[] = {
        {{"--help"},
         0,
         {"Usage: voicerec", "one    records at once, other apps' sound playing on",
          "two    records at once, only while someone speaks", "three  records at once with the input turned up",
          "four   opens the start-time picker of a scheduled recording"}},
        {{"--version"}, 0, {"voicerec 1.0"}},
        {{"--quick-action", "five"}, 2, {"unknown quick action \"five\"", "Try \"voicerec --help\"."}},
        {{"--frobnicate"}, 2, {"unknown option \"--frobnicate\""}},
    };
    // One temporary home serves every row; VOICEREC_HOME points the program at it instead of the
    // user's own.
    test::TempDir home;
    for (const Case &c : cases) {
        const std::string what = c.arguments.join(' ').toStdString();
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VOICEREC_HOME", QString::fromStdString(home.path()));
        // The offscreen platform lets the program start without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(environment);
        // Runs the built program, named by the VOICEREC_APP macro, as a separate process.
        app.start(VOICEREC_APP, c.arguments);
        ASSERT_TRUE(app.waitForFinished(30000)) << what;
        const QByteArray out = app.readAllStandardOutput();
        const QByteArray err = app.readAllStandardError();
        // Rows with status 0 expect their lines on stdout and nothing on stderr; rows with status
        // 2 expect the reverse.
        const QByteArray &said = c.status == 0 ? out : err;
        const QByteArray &quiet = c.status == 0 ? err : out;
        EXPECT_EQ(app.exitCode(), c.status) << what;
        EXPECT_TRUE(quiet.isEmpty()) << what << ": " << quiet.toStdString();
        // Each expected line needs only to appear somewhere in the output, not match it whole.
        for (const char *line : c.lines)
            EXPECT_TRUE(said.contains(line)) << what << ": no \"" << line << "\" in " << said.toStdString();
    }
}

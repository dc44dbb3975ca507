// The real xdg-open and xdg-email hand a recording to the application the desktop chose for it:
// here a handler the test installs in private XDG folders, which writes down what it was given.
#include "platform/core/FileOps.h"
#include "platform/services/XdgMailer.h"
#include "platform/services/XdgUrlOpener.h"
#include "tests/support/TestSupport.h"

#include <QUrl>
#include <QUrlQuery>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class DesktopHandoffTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string handler = home.file("handler");
        test::writeFile(handler, "#!/bin/sh\numask > '" + maskLog() + "'\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo END; } >> '" +
                                     log() + "'\n");
        ::chmod(handler.c_str(), 0755);
        FileOps::createDirectories(home.file("data/applications"));
        FileOps::createDirectories(home.file("config"));
        test::writeFile(home.file("data/applications/recorder-test.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Recorder test handler\nExec=" + handler +
                            " %u\nMimeType=audio/x-wav;audio/wav;audio/vnd.wave;x-scheme-handler/mailto;\n");
        test::writeFile(home.file("config/mimeapps.list"),
                        "[Default Applications]\naudio/x-wav=recorder-test.desktop\naudio/wav=recorder-test.desktop\n"
                        "audio/vnd.wave=recorder-test.desktop\nx-scheme-handler/mailto=recorder-test.desktop\n");
        // A plain desktop session of the test's own: the handler comes from these folders; a
        // browser is never a fallback.
        for (const char *variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                     "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY"})
            unsetenv(variable);
        setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
        setenv("XDG_DATA_DIRS", "/usr/share", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("DISPLAY", ":99", 1);
        setenv("BROWSER", "/bin/true", 1);
        test::makeMedia("sine=frequency=440:duration=0.2", {"-ac", "1"}, recording());
    }

    std::string log() const { return home.file("handler.log"); }
    // The handler's file-creation mask.
    std::string maskLog() const { return home.file("handler.mask"); }
    std::string recording() const { return home.file("memo \"one\" été's.wav"); }

    // The handler's arguments, once it has run.
    std::vector<std::string> handed()
    {
        EXPECT_TRUE(test::runLoopUntil([&] { return FileOps::readFile(log()).value_or("").ends_with("END\n"); },
                                       std::chrono::seconds(30)));
        QStringList lines = QString::fromStdString(FileOps::readFile(log()).value_or("")).split('\n', Qt::SkipEmptyParts);
        lines.removeLast();
        std::vector<std::string> arguments;
        for (const QString &line : lines)
            arguments.push_back(line.toStdString());
        return arguments;
    }

    test::TempDir home;
};

TEST_F(DesktopHandoffTest, theOpenerHandsTheFileToItsApplicationIntact)
{
    XdgUrlOpener opener;
    ASSERT_TRUE(opener.openURL(recording()));
    EXPECT_EQ(handed(), std::vector<std::string>{recording()});
}

TEST_F(DesktopHandoffTest, theMailerHandsSubjectBodyAndAttachmentIntact)
{
    XdgMailer mailer;
    ASSERT_TRUE(mailer.canSendMail());
    const std::string name = "memo \"one\" été's.wav";
    ASSERT_TRUE(mailer.compose({name, name, recording(), "audio/wav"}));
    const std::vector<std::string> arguments = handed();
    ASSERT_EQ(arguments.size(), 1u);
    const QUrl mail(QString::fromStdString(arguments[0]));
    EXPECT_EQ(mail.scheme(), "mailto");
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded).toStdString(), name);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(), name);
    EXPECT_EQ(query.queryItemValue("attach", QUrl::FullyDecoded).toStdString(), recording());
}

// The app keeps its own files private; the application it hands a file to makes the user's
// files as the user's mask says.
TEST_F(DesktopHandoffTest, theHandlersFilesFollowTheUsersOwnMaskNotTheAppsPrivateOne)
{
    FileOps::keepNewFilesPrivate();
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04o\n", unsigned(FileOps::userMask()));
    XdgUrlOpener opener;
    ASSERT_TRUE(opener.openURL(recording()));
    handed();
    EXPECT_EQ(FileOps::readFile(maskLog()), expected);
    for (const std::string &path : {log(), maskLog()})
        ::unlink(path.c_str());
    XdgMailer mailer;
    ASSERT_TRUE(mailer.compose({"memo", "memo", recording(), "audio/wav"}));
    handed();
    EXPECT_EQ(FileOps::readFile(maskLog()), expected);
}

} // namespace

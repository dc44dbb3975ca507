#pragma once

// Real D-Bus clients of the app's MPRIS player (playerctl and gdbus), run while this process
// keeps answering on the bus. The test executable runs under dbus-run-session.
#include "platform/services/MprisNowPlaying.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace test {

// A client process that runs while this process keeps answering on the bus.
class MprisClient {
public:
    explicit MprisClient(const QStringList &argv)
    {
        process_.setProgram(argv.front());
        process_.setArguments(argv.mid(1));
        process_.start();
    }
    ~MprisClient()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits for the client to end and answers its output.
    QString finish()
    {
        test::runLoopUntil([&] { return process_.state() == QProcess::NotRunning; });
        EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
        return output();
    }
    // Waits until the output so far contains the text.
    bool waitFor(const QString &text)
    {
        return test::runLoopUntil([&] { return output().contains(text); });
    }
    QString output()
    {
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        return output_;
    }

private:
    QProcess process_;
    QString output_;
};

inline QString run(const QStringList &argv)
{
    return MprisClient(argv).finish().trimmed();
}

inline std::string playerctl(const QStringList &arguments)
{
    return run(QStringList{"playerctl", "--player=voicerec"} + arguments).toStdString();
}

inline QString getProperty(const QString &name)
{
    return run({"gdbus", "call", "--session", "--dest", MprisNowPlaying::serviceName, "--object-path",
                MprisNowPlaying::objectPath, "--method", "org.freedesktop.DBus.Properties.Get",
                "org.mpris.MediaPlayer2.Player", name});
}

// Watches the player's signals. gdbus reports the player's owner before it subscribes to the
// owner's signals, so the watcher is ready only once a signal has reached it: a Seeked to the
// start, announced again until one arrives.
inline std::unique_ptr<MprisClient> monitor()
{
    auto client = std::make_unique<MprisClient>(QStringList{"gdbus", "monitor", "--session", "--dest",
                                                       MprisNowPlaying::serviceName});
    EXPECT_TRUE(client->waitFor("is owned by"));
    const bool subscribed = test::runLoopUntil([&] {
        NowPlaying::shared().seeked(0);
        return test::runLoopUntil([&] { return client->output().contains(".Seeked "); }, std::chrono::milliseconds(100));
    });
    EXPECT_TRUE(subscribed) << "gdbus monitor received no signal of the player";
    return client;
}

} // namespace test

// The idle inhibitor against a screen saver service on the test session's real D-Bus.
#include "platform/services/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// The desktop's half: grants cookies and notes every call. It lives on a thread of its own and
// on a bus connection of its own, so the inhibitor's blocking calls go through the bus daemon.
class ScreenSaverService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("Inhibit " + application.toStdString() + (reason.isEmpty() ? "" : " with reason"));
        return 7;
    }
    void UnInhibit(uint cookie)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back("UnInhibit " + std::to_string(cookie));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

TEST(ScreenSaverInhibitor, HoldsTheCookieWhileInhibited)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (the test runner starts one)";
    QThread thread;
    thread.start();
    ScreenSaverService service;
    service.moveToThread(&thread);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "screen-saver-service");
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/ScreenSaver", &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));

    ScreenSaverInhibitor inhibitor;
    inhibitor.setInhibited(true);
    inhibitor.setInhibited(true);
    EXPECT_TRUE(inhibitor.isInhibited());
    EXPECT_EQ(inhibitor.cookie(), 7u);
    inhibitor.setInhibited(false);
    EXPECT_FALSE(inhibitor.isInhibited());
    EXPECT_FALSE(inhibitor.cookie());
    const std::string app = QCoreApplication::applicationName().toStdString();
    EXPECT_EQ(service.calls(), std::vector<std::string>({"Inhibit " + app + " with reason", "UnInhibit 7"}));

    // Without the service the inhibitor only notes the state, and says so once.
    bus.unregisterService("org.freedesktop.ScreenSaver");
    testing::internal::CaptureStderr();
    for (int playback = 0; playback < 3; ++playback) {
        inhibitor.setInhibited(true);
        EXPECT_TRUE(inhibitor.isInhibited());
        EXPECT_FALSE(inhibitor.cookie());
        inhibitor.setInhibited(false);
    }
    const std::string logged = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = 0; (at = logged.find("Screen saver not inhibited", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 1u) << logged;

    QDBusConnection::disconnectFromBus("screen-saver-service");
    thread.quit();
    thread.wait();
}

} // namespace

#include "ScreenSaverTest.moc"

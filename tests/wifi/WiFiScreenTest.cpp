// The Wi-Fi screen on a phone-sized root view: its message per network state, the server it
// runs on the Wi-Fi address, and the tap that closes it.
#include "platform/core/LocalizedStrings.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/fakes/FakeIdleInhibitor.h"
#include "tests/fakes/FakeNetworkInfo.h"
#include "tests/fakes/FakeServicePublisher.h"
#include "tests/wifi/WifiFixture.h"
#include "wifi/WiFiViewController.h"

#include <QDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Address = NetworkInfo::Address;

class WiFiScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Makes the shared recordings before the screen's server lists the documents; the first
        // test looks for "Memo 1" on the served page.
        test::recordings();
        // Port 0 lets the server bind any free port, so parallel runs do not collide; the
        // bind-failure test overrides it.
        setenv("VOICEREC_HTTP_PORT", "0", 1);
        network_ = &FakeNetworkInfo::install({{"eth0", AF_INET, "10.1.1.1", false, true},
                                              {"wlan0", AF_INET, "127.0.0.1", true, true}});
        inhibitor_ = &FakeIdleInhibitor::install();
        publisher_ = &FakeServicePublisher::install();
        root_.resize(375, 667);
        root_.show();
    }
    // Cleared so a port set by one test, such as the taken port below, never leaks into the next.
    void TearDown() override { unsetenv("VOICEREC_HTTP_PORT"); }

    // What the file list does on its Wi-Fi button.
    void open()
    {
        screen_.view()->setParent(&root_);
        screen_.view()->show();
        screen_.layoutToOrientation(1, false);
        // The transfer state, the idle inhibition and the published service are only checked after
        // start().
        screen_.start();
    }

    // Declared before screen_, so screen_ is destroyed first while the root view its view was put
    // into still exists.
    QWidget root_;
    WiFiViewController screen_;
    FakeNetworkInfo *network_ = nullptr;
    FakeIdleInhibitor *inhibitor_ = nullptr;
    FakeServicePublisher *publisher_ = nullptr;
};

TEST_F(WiFiScreenTest, ServesOnTheWiFiAddressUntilATapAnywhere)
{
    open();
    ASSERT_EQ(screen_.transfer().state(), WiFiTransfer::State::Serving);
    // The real port the server bound, since 0 was asked for.
    const int port = screen_.transfer().httpServer()->port();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(screen_.messageLabel()->text().toStdString(), localized("DownloadVoiceMemos") + "\n\n" + url);
    EXPECT_TRUE(inhibitor_->isInhibited());
    // The service is advertised under the HTTP service type with the same port the URL shows.
    EXPECT_EQ(publisher_->published(), std::make_pair(std::string("_http._tcp"), port));
    httplib::Client browser(url);
    const auto page = browser.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Memo 1"), std::string::npos);

    QDir().mkpath("screenshots");
    ASSERT_TRUE(root_.grab().save("screenshots/wifi-serving.png"));

    // The stop button covers the whole screen (see the last test), so a tap at any point inside
    // the root view closes it.
    test::tap(&root_, {30, 600});
    EXPECT_EQ(screen_.transfer().state(), WiFiTransfer::State::Closed);
    EXPECT_FALSE(screen_.transfer().httpServer());
    EXPECT_EQ(screen_.view()->parentWidget(), nullptr);
    EXPECT_FALSE(inhibitor_->isInhibited());
    EXPECT_FALSE(publisher_->published());
    // A client gets no result at all once the server has stopped listening on that port.
    EXPECT_FALSE(httplib::Client(url).Get("/"));

    // The next press reuses the same screen with a fresh server.
    open();
    EXPECT_EQ(screen_.transfer().state(), WiFiTransfer::State::Serving);
    EXPECT_TRUE(httplib::Client("127.0.0.1", screen_.transfer().httpServer()->port()).Get("/"));
    screen_.stopAction();
}

TEST_F(WiFiScreenTest, TheLockScreenGoingUpClosesIt)
{
    open();
    ASSERT_EQ(screen_.transfer().state(), WiFiTransfer::State::Serving);
    const int port = screen_.transfer().httpServer()->port();
    // Posting the lock notification alone, with no tap, must close the screen the same way.
    NotificationCenter::shared().post(NotificationCenter::DidLock);
    EXPECT_EQ(screen_.transfer().state(), WiFiTransfer::State::Closed);
    EXPECT_EQ(screen_.view()->parentWidget(), nullptr);
    EXPECT_FALSE(inhibitor_->isInhibited());
    EXPECT_FALSE(httplib::Client("127.0.0.1", port).Get("/"));
}

TEST_F(WiFiScreenTest, AWiredDesktopServesOnItsWiredAddress)
{
    // The wired interface's address is the loopback here, so the browser below stays on it.
    network_->setAddresses({{"lo", AF_INET, "127.0.0.1", false, true, true},
                            {"docker0", AF_INET, "172.17.0.1", false, true, true},
                            {"eth0", AF_INET, "127.0.0.1", false, true}});
    open();
    ASSERT_EQ(screen_.transfer().state(), WiFiTransfer::State::Serving);
    const std::string url = "http://127.0.0.1:" + std::to_string(screen_.transfer().httpServer()->port());
    EXPECT_EQ(screen_.messageLabel()->text().toStdString(), localized("DownloadVoiceMemos") + "\n\n" + url);
    const auto page = httplib::Client(url).Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    screen_.stopAction();
}

TEST_F(WiFiScreenTest, WithoutAWiFiOrWiredAddressItSaysSoAndServesNothing)
{
    const struct {
        std::vector<Address> addresses;
    } cases[] = {
        {{}},
        {{{"lo", AF_INET, "127.0.0.1", false, true, true}, {"docker0", AF_INET, "172.17.0.1", false, true, true}}},
        {{{"wlan0", AF_INET6, "fe80::2", true, true}}},
        {{{"wlan0", AF_INET, "192.168.1.20", true, false}, {"eth0", AF_INET, "10.1.1.1", false, false}}},
    };
    for (const auto &c : cases) {
        network_->setAddresses(c.addresses);
        open();
        EXPECT_EQ(screen_.transfer().state(), WiFiTransfer::State::NoWiFi);
        EXPECT_EQ(screen_.messageLabel()->text().toStdString(), localized("ConnectWiFiFailed"));
        EXPECT_FALSE(screen_.transfer().httpServer());
        // The screen stays awake until it is closed.
        EXPECT_TRUE(inhibitor_->isInhibited());
        // Closing between cases lets the same screen be opened again on the next address list.
        screen_.stopAction();
        EXPECT_FALSE(inhibitor_->isInhibited());
    }
}

TEST_F(WiFiScreenTest, APortThatCannotBeBoundShowsTheError)
{
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding port 0 on the loopback and listening claims a free port; getsockname then reads
    // which one it was.
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    socklen_t length = sizeof address;
    getsockname(taken, reinterpret_cast<sockaddr *>(&address), &length);
    // The server is now told to use exactly that taken port, so its bind fails with EADDRINUSE,
    // whose text the label must show.
    setenv("VOICEREC_HTTP_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);

    open();
    EXPECT_EQ(screen_.transfer().state(), WiFiTransfer::State::StartFailed);
    EXPECT_EQ(screen_.messageLabel()->text().toStdString(),
              LocalizedStrings::format("ErrorStartingHTTPServer", {"Address already in use"}));
    // After a failed start the server object still exists but is not running; stopAction()
    // releases it.
    ASSERT_TRUE(screen_.transfer().httpServer());
    EXPECT_FALSE(screen_.transfer().httpServer()->isRunning());
    EXPECT_TRUE(inhibitor_->isInhibited());
    screen_.stopAction();
    EXPECT_FALSE(screen_.transfer().httpServer());
    close(taken);
}

TEST_F(WiFiScreenTest, FollowsTheRootViewsBoundsWithTheLabelInset)
{
    open();
    for (const QSize size : {QSize(375, 667), QSize(1024, 768), QSize(320, 568)}) {
        root_.resize(size);
        // Called after each resize, as a rotation would; the geometry checks run right after it.
        screen_.layoutToOrientation(3, true);
        const QRect bounds(QPoint(), size);
        EXPECT_EQ(screen_.view()->geometry(), bounds);
        EXPECT_EQ(screen_.backgroundView()->geometry(), bounds);
        EXPECT_EQ(screen_.stopButton()->geometry(), bounds);
        // The label is inset 10 on each side: at 375x667 it sits at (10,10) with size 355x647.
        EXPECT_EQ(screen_.messageLabel()->geometry(), bounds.adjusted(10, 10, -10, -10));
    }
    screen_.stopAction();
}

} // namespace

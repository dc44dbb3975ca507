// The file list's Wi-Fi button in the launched app: the Wi-Fi screen over everything, serving
// the recordings on the Wi-Fi address until a tap anywhere closes it.
#include "platform/ui/Label.h"
#include "tests/fakes/FakeIdleInhibitor.h"
#include "tests/fakes/FakeNetworkInfo.h"
#include "tests/fakes/FakeServicePublisher.h"
#include "tests/shell/ShellFixture.h"
#include "wifi/WiFiViewController.h"

#include <httplib.h>
#include <sys/socket.h>

namespace {

class WiFiButtonTest : public ShellTest {};

TEST_F(WiFiButtonTest, OpensTheServingScreenOverEverythingAndATapClosesIt)
{
    setenv("VOICEREC_HTTP_PORT", "0", 1);
    FakeNetworkInfo::install({{"wlan0", AF_INET, "127.0.0.1", true, true}});
    auto &inhibitor = FakeIdleInhibitor::install();
    FakeServicePublisher::install();
    addRecordings();
    launch("phone667");
    root()->navViewWithIndex(1);
    ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));

    test::tapCenter(files()->current()->wifiButton());
    WiFiViewController *wifi = root()->wifiViewController();
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->view()->parentWidget(), root()->view());
    EXPECT_EQ(wifi->view()->geometry(), root()->view()->rect());
    ASSERT_EQ(wifi->transfer().state(), WiFiTransfer::State::Serving);
    EXPECT_TRUE(inhibitor.isInhibited());
    const auto page = httplib::Client("127.0.0.1", wifi->transfer().httpServer()->port()).Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("a</font>"), std::string::npos);
    QDir().mkpath("screenshots");
    window()->grab().save("screenshots/wifi-screen.png");

    test::tapCenter(root()->view());
    EXPECT_EQ(wifi->transfer().state(), WiFiTransfer::State::Closed);
    EXPECT_EQ(wifi->view()->parentWidget(), nullptr);
    EXPECT_FALSE(inhibitor.isInhibited());
    // The list is reachable again, and its button opens the same screen with a fresh server.
    test::tapCenter(files()->current()->wifiButton());
    EXPECT_EQ(root()->wifiViewController(), wifi);
    EXPECT_EQ(wifi->transfer().state(), WiFiTransfer::State::Serving);
    wifi->stopAction();
    unsetenv("VOICEREC_HTTP_PORT");
}

} // namespace

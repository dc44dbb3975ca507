// The real xdg-open, sent to a handler this test installs in private XDG folders: the address
// arrives as one argument, exactly as given, whatever it holds.
#include "platform/services/XdgUrlOpener.h"
#include "tests/support/TestSupport.h"

#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <vector>

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the XDG folders at the test's own and registers a handler for https addresses that
// writes its arguments, one per line, to a file.
class PrivateDesktop {
public:
    PrivateDesktop()
    {
        const std::string config = dir_.file("config"), data = dir_.file("data");
        std::filesystem::create_directories(data + "/applications");
        std::filesystem::create_directories(config);
        const std::string script = dir_.file("handler.sh");
        test::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + output() + ".part'\n"
                                "mv '" + output() + ".part' '" + output() + "'\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        test::writeFile(data + "/applications/recorder-test.desktop",
                        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script + " %u\n"
                        "MimeType=x-scheme-handler/https;\nNoDisplay=true\n");
        test::writeFile(config + "/mimeapps.list",
                        "[Default Applications]\nx-scheme-handler/https=recorder-test.desktop\n");
        set("XDG_CONFIG_HOME", config.c_str());
        set("XDG_DATA_HOME", data.c_str());
        set("XDG_DATA_DIRS", data.c_str());
        // xdg-open asks the desktop's handlers only when a display is there.
        set("WAYLAND_DISPLAY", "wayland-test");
        for (const char *name : {"BROWSER", "XDG_CURRENT_DESKTOP", "DE"})
            set(name, nullptr);
    }
    ~PrivateDesktop()
    {
        for (const auto &[name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    std::string output() const { return dir_.file("opened.txt"); }

private:
    // Sets (or with none, removes) a variable until the object goes.
    void set(const char *name, const char *value)
    {
        const char *old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value, 1) : unsetenv(name);
    }

    test::TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

TEST(UrlOpener, XdgOpenHandsTheAddressToTheDesktopsHandlerAsOneArgument)
{
    if (QStandardPaths::findExecutable("xdg-open").isEmpty())
        GTEST_SKIP() << "xdg-open is not installed";
    PrivateDesktop desktop;
    const std::string address = "https://example.invalid/review?app=voice recorder&q='a;b'$(true)";
    XdgUrlOpener opener;
    ASSERT_TRUE(opener.openURL(address));
    ASSERT_TRUE(test::runLoopUntil([&] { return std::filesystem::exists(desktop.output()); }));
    EXPECT_EQ(readFile(desktop.output()), address + "\n");
}

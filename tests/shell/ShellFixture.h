#pragma once

#include "platform/core/DeviceProfile.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/MicrophonePermission.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Application.h"
#include "platform/ui/PagingView.h"
#include "platform/ui/Window.h"
#include "record/RecordViewController.h"
#include "shell/AppDelegate.h"
#include "shell/FileListViewController.h"
#include "shell/RootViewController.h"
#include "tests/fakes/FakeSystemVolume.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// The app launched in this test's process: its delegate, window and root controller, with
// animations in zero time and a system volume in memory.
class ShellTest : public testing::Test {
protected:
    void launch(const std::string &device = "phone667")
    {
        // Nothing here records: a start on the record screen ends in the permission alert.
        MicrophonePermission::setResponder([](MicrophonePermission::Answer answer) { answer(false); });
        DeviceProfile::select(device);
        Animation::setDurationScale(0);
        SystemVolume::setShared(std::make_unique<FakeSystemVolume>());
        Application::shared().launch(delegate);
        ASSERT_TRUE(test::runLoopUntil([&] { return window()->isVisible(); }));
        test::runLoopFor(std::chrono::milliseconds(20));
    }

    // What the rotate button does: a new root controller for the settings of the moment.
    void replaceRoot(const std::string &device)
    {
        DeviceProfile::select(device);
        window()->setRootViewController(std::make_unique<RootViewController>());
        test::runLoopFor(std::chrono::milliseconds(20));
    }

    // Waits for the record screen's permission alert and closes it.
    void dismissPermissionAlert()
    {
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->alert() != nullptr; }));
        record()->alert()->dismissWithClickedButtonIndex(0);
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->alert() == nullptr; }));
    }

    Window *window() const { return delegate.window(); }
    RootViewController *root() const { return RootViewController::current(); }
    RecordViewController *record() const { return root()->recordViewController(); }
    FileListViewController *files() const { return root()->fileListViewController(); }

    static void setDefault(const std::string &key, const std::string &value)
    {
        UserDefaults::shared().setString(key, value);
    }

    AppDelegate delegate;
};

#pragma once

#include "files/FileListPlaybackBar.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "platform/core/DeviceProfile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "record/RecordViewController.h"
#include "shell/AppDelegate.h"
#include "shell/RootViewController.h"
#include "tests/fakes/FakeSystemVolume.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace test {

// The app launched in this test's process: its delegate, window and root controller, with
// animations in zero time and a system volume in memory. A fixture sets up what its tests need
// before the launch (the microphone's answer, a synthetic input), then calls launch().
class AppTest : public testing::Test {
protected:
    void launch(const std::string &device = "phone667")
    {
        DeviceProfile::select(device);
        Animation::setDurationScale(0);
        SystemVolume::setShared(std::make_unique<FakeSystemVolume>());
        Application::shared().launch(delegate);
        ASSERT_TRUE(runLoopUntil([&] { return window()->isVisible(); }));
        // The side-by-side layout loads the list at launch, and the root takes no touches until
        // that load has ended on its worker: a tap before then reaches only the window.
        ASSERT_TRUE(runLoopUntil([&] { return ui::touchesEnabled(root()->view()); }));
        runLoopFor(std::chrono::milliseconds(20));
    }

    // Waits until the list shows this many levels and the top one has loaded.
    void waitForLevel(size_t levels)
    {
        ASSERT_TRUE(runLoopUntil([&] {
            return files()->viewControllers().size() == levels && files()->current()->session().isLoading() &&
                   !files()->current()->hud() && files()->current()->session().model().groupList().has_value();
        }));
        runLoopFor(std::chrono::milliseconds(20));
    }

    // Minimises or restores the window as a user does. The platform confirms each change later,
    // with an event of its own that would undo a change made after it if it came late: it is let
    // in before the test goes on.
    void minimize()
    {
        window()->showMinimized();
        QCoreApplication::processEvents();
    }
    void restore()
    {
        window()->showNormal();
        QCoreApplication::processEvents();
    }

    Window *window() const { return delegate.window(); }
    RootViewController *root() const { return RootViewController::current(); }
    RecordViewController *record() const { return root()->recordViewController(); }
    FileListViewController *files() const { return root()->fileListViewController(); }

    AppDelegate delegate;
};

} // namespace test

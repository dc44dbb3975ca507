#pragma once

#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/SyntheticInput.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarGauge.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "record/RecordViewController.h"
#include "shell/AppDelegate.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "shell/RootViewController.h"
#include "tests/fakes/FakeSystemVolume.h"
#include "tests/support/AppFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

// The app launched in this test's process with a synthetic microphone: a loud tone paced by the
// real clock.
class RecordTest : public test::AppTest {
protected:
    void launch(const std::string &device = "phone667")
    {
        AudioInputQueue::setFactory(
            [] { return std::make_unique<SyntheticInput>(SyntheticInput::tone(440, 0.5)); });
        AppTest::launch(device);
    }

    // Taps Record and waits until the recorder runs.
    void startRecording()
    {
        test::tapCenter(record()->recordOrPauseButton());
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->isRecording() && !record()->pasued(); }));
        ASSERT_TRUE(test::runLoopUntil([&] { return ui::touchesEnabled(record()->listOrStopButton()); }));
    }

    // Taps Stop and waits until the screen is idle again and the list has shown the new
    // recording (its overlay gone); in the portrait layout the file list is then in front.
    void stopRecording()
    {
        test::tapCenter(record()->listOrStopButton());
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->listOrStopButton()->tag() == 0; }));
        EXPECT_FALSE(record()->isRecording());
        if (root()->isPortrait()) {
            ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
        }
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->current()->session().isLoading() && !files()->current()->hud(); }));
    }

    static std::vector<std::string> documents()
    {
        std::vector<std::string> names;
        for (const auto &name : FileOps::listDirectory(Paths::documents()))
            if (!FileOps::isDirectory(Paths::join(Paths::documents(), name)))
                names.push_back(name);
        return names;
    }

};

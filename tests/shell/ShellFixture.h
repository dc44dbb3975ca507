#pragma once

#include "files/FileListPlaybackBar.h"
#include "files/FileListTableViewController.h"
#include "platform/audio/NullSink.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/MicrophonePermission.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Application.h"
#include "platform/ui/PagingView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "record/RecordViewController.h"
#include "shell/AppDelegate.h"
#include "files/FileListViewController.h"
#include "shell/RootViewController.h"
#include "tests/fakes/FakeSystemVolume.h"
#include "tests/support/AppFixture.h"
#include "store/RecordManager.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

// The app launched in this test's process, where nothing records: a start on the record screen
// ends in the permission alert.
class ShellTest : public test::AppTest {
protected:
    void launch(const std::string &device = "phone667")
    {
        MicrophonePermission::setResponder([](MicrophonePermission::Answer answer) { answer(false); });
        AppTest::launch(device);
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

    // Three one-second recordings in Documents and a folder, before the store first lists them.
    static void addRecordings()
    {
        for (const char *name : {"a.wav", "b.wav", "c.wav"})
            ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-ar", "8000", "-ac", "1"},
                                        Paths::join(RecordManager::documentRoot(), name)));
        QDir().mkpath(QString::fromStdString(Paths::join(RecordManager::documentRoot(), "folder")));
    }

    // The list's state as the watch and the other pages see it: levels, selected row, playing.
    std::string listState() const
    {
        FileListTableViewController *level = files()->current();
        const IndexPath selected = level->tableView()->indexPathForSelectedRow();
        return "levels " + std::to_string(files()->viewControllers().size()) + " row " +
               std::to_string(selected.row) + (level->session().playback().paused() ? " paused" : " playing");
    }

    // Opens the folder row of the top level (the last row).
    void openFolder()
    {
        FileListTableViewController *top = files()->current();
        const int rows = top->tableView()->numberOfRowsInSection(0);
        top->didSelectRowAtIndexPath({0, rows - 1});
        test::runLoopUntil([&] { return files()->current()->session().isLoading() && !files()->current()->hud(); });
    }

    // The buttons of the record page and the controls of the list's bar and floating row, for
    // layout checks (the floating row's outer cells reach listOverhang points past the window's
    // edges and its cells share borders of as many points, by design).
    static constexpr int listOverhang = 2;
    std::vector<test::NamedView> recordControls() const
    {
        RecordViewController *r = record();
        return {{"record", r->recordOrPauseButton()}, {"list", r->listOrStopButton()},
                {"settings", r->settingsButton()},    {"rotate", r->roateButton()},
                {"format", r->formatButton()},        {"lock", r->lockButton()},
                {"import", r->importButton()},        {"mix", r->mixButton()},
                {"app", r->appButton()},              {"timing", r->timingButton()},
                {"smart", r->smartButton()},          {"input gain", r->inputGainButton()}};
    }
    std::vector<test::NamedView> listControls() const
    {
        const FileListPlaybackBar &bar = files()->bar();
        return {{"back", bar.backButton()},          {"export", bar.exportButton()},
                {"skip back", bar.minusSecButton()}, {"skip forward", bar.plusSecButton()},
                {"play", bar.playButton()},          {"pause", bar.pauseButton()},
                {"speed", bar.speedButton()},        {"loop", bar.loopButton()},
                {"earpiece", bar.speakerButton()},   {"edit", bar.editButton()},
                {"slider", bar.playSlider()}};
    }

    static void setDefault(const std::string &key, const std::string &value)
    {
        UserDefaults::shared().setString(key, value);
    }
};

/*
 * Stands in as both the Navigator and its own FileListPage: fileListPage() returns the object
 * itself, so a page under test reaches the list through the same fake. Public fields hold what the
 * test sets or reads, and calls that would act are appended to calls as strings, in order.
 * Playback queries give fixed idle answers: not playing, paused, no duration or time, an empty
 * item name.
 */
#pragma once

#include "pages/FileListPage.h"
#include "pages/Navigator.h"

#include <string>
#include <vector>

// A page holder for a page tested on its own: it answers with the layout and list state the test
// sets and notes every call that would act, its own and the list page's ("navViewWithIndex 1",
// "selectNewRecording", ...).
class FakeNavigator : public Navigator, public FileListPage {
public:
    bool portrait = true;
    bool canRotate = false;
    bool loading = false;
    int index = 0;
    // The list: the last selectNewRecording's byWatch, and whether it takes touches.
    bool newRecordingByWatch = false;
    bool listInteraction = true;
    bool rootInteraction = true;
    QWidget *root = nullptr;
    std::vector<std::string> calls;

    // Navigator.
    bool isPortrait() override { return portrait; }
    // Follows portrait alone, 1 when true and 3 when false; canRotate plays no part.
    int customOrientation() override { return portrait ? 1 : 3; }
    bool isCanRotate() const override { return canRotate; }
    int currentIndex() const override { return index; }
    void navViewWithIndex(int page) override
    {
        // Only in portrait does the index move: with index 0 in landscape, navViewWithIndex(2)
        // leaves currentIndex() at 0 while calls still gets "navViewWithIndex 2".
        if (portrait)
            index = page;
        note("navViewWithIndex " + std::to_string(page));
    }
    void replaceRootViewController() override { note("replaceRootViewController"); }
    FileListPage &fileListPage() override { return *this; }
    QWidget *rootView() override { return root; }
    // The two interaction switches go to separate fields and are not noted in calls.
    void setRootInteractionEnabled(bool enabled) override { rootInteraction = enabled; }
    void showCoveringOverlay(QWidget *) override { note("showCoveringOverlay"); }
    void didEnterBackground() override { note("didEnterBackground"); }
    void login() override { note("login"); }

    // FileListPage.
    void reloadFiles() override
    {
        // Nothing here sets loading back to false; a test clears the field itself.
        loading = true;
        note("reloadFiles");
    }
    void newReloadFiles() override { note("newReloadFiles"); }
    bool isLoading() const override { return loading; }
    void selectNewRecording(bool byWatch) override
    {
        newRecordingByWatch = byWatch;
        note("selectNewRecording");
    }
    // Noted, and always reports that nothing was selected.
    bool selectFirst() override
    {
        note("selectFirst");
        return false;
    }
    void setUserInteractionEnabled(bool enabled) override { listInteraction = enabled; }
    void hiddenActionSheet() override {}
    void stopPlay() override { note("stopPlay"); }
    bool isPlaying() const override { return false; }
    bool paused() const override { return true; }
    bool previous() override { return false; }
    bool next() override { return false; }
    void plus() override {}
    void minus() override {}
    void play() override {}
    void pause() override {}
    void back() override {}
    // A fixed step of 5 seconds for plus and minus callers.
    int stepSeconds() const override { return 5; }
    double currentPlayerDuration() const override { return 0; }
    double currentPlayerTime() const override { return 0; }
    std::string currentItemName() const override { return {}; }
    void didFinishFileTransfer(bool) override {}

private:
    // Every noted call goes to the public calls vector in call order.
    void note(std::string call) { calls.push_back(std::move(call)); }
};

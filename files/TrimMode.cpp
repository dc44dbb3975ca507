/*
 * Connects the trim panel to the file list screen. The constructor installs the panel and a
 * leave-trim hook, and the destructor removes both. Trimming is on exactly while the panel is
 * shown: trim() sizes the panel to the current player's duration and has the bar show it. The
 * panel's delegate calls come back here to pause and seek the list's playback and to hand the trim
 * job to the runner.
 */
#include "files/TrimMode.h"

#include "engine/Player.h"
#include "files/FileListPlaybackBar.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"

#include <algorithm>

TrimMode::TrimMode(FileListViewController &screen, EditJobRunner &runner) : screen_(screen), runner_(runner)
{
    // Passing this as the lifetime object means the panel stops calling its delegate once this
    // object is destroyed.
    panel_.setDelegate(this, this);
    screen_.setTrimPanel(&panel_);
    screen_.hooks().leaveTrimMode = [this](FileListViewController &) { cancelTrim(); };
}

TrimMode::~TrimMode()
{
    screen_.hooks().leaveTrimMode = nullptr;
    screen_.setTrimPanel(nullptr);
}

bool TrimMode::isTrimming() const
{
    return panel_.isShown();
}

bool TrimMode::hasSelection() const
{
    return screen_.current() && screen_.current()->tableView()->indexPathForSelectedRow().isValid();
}

void TrimMode::trim()
{
    // Always starts from a closed panel, so calling trim() while trimming resets the bounds.
    cancelTrim();
    // A long press (a right click) opens the menu over a row it left without a player.
    if (FileListTableViewController *level = screen_.current())
        level->session().prepareSelected();
    Player *player = screen_.currentPlayer();
    // A player without a length gives the handles nothing to stand for.
    if (!player || !(player->duration() > 0))
        return;
    panel_.setDuration(player->duration());
    screen_.bar().showTrimPanel();
}

void TrimMode::cancelTrim()
{
    if (!isTrimming())
        return;
    // The bounds go back to the whole recording before the panel hides, so the next entry starts
    // fresh.
    if (Player *player = screen_.currentPlayer())
        panel_.setDuration(player->duration());
    screen_.bar().hideTrimPanel();
}

void TrimMode::trimViewControllerCancel(TrimViewController *)
{
    cancelTrim();
}

void TrimMode::trimViewControllerDone(TrimViewController *)
{
    FileListTableViewController *level = screen_.current();
    const RecordItem::Ptr record = screen_.currentItem();
    if (!level || !record)
        return;
    // Playback is reset before the job starts. If editjobs::trim gives no job, nothing runs.
    level->session().playback().resetPlaying();
    if (auto job = editjobs::trim(record, panel_.startTime(), panel_.endTime()))
        runner_.editor(std::move(*job));
}

void TrimMode::trimViewControllerValueWillChange(TrimViewController *)
{
    if (hasSelection())
        screen_.current()->session().playback().pausePlay(false);
}

void TrimMode::trimViewControllerValueDidiChange(TrimViewController *, bool playLeft, bool playRight)
{
    if (!hasSelection())
        return;
    FileListPlayback &list = screen_.current()->session().playback();
    list.startPlay();
    const double start = panel_.startTime();
    if (playLeft)
        list.seekTo(start);
    else if (playRight)
        list.seekTo(std::max(panel_.endTime() - screen_.stepSeconds(), start));
    else
        list.seekTo(panel_.currentTime());
}

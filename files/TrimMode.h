#pragma once

#include "files/EditJobRunner.h"
#include "files/TrimViewController.h"

#include <QObject>
#include <memory>

class FileListViewController;

// The file list screen's trim mode: the trim panel in the playback bar's place, the bar's
// controls moved so each stays where it was on screen, playback between the handles with every
// handle move previewed, and TrimAction starting the trim job. Entered from the More menu
// (trim()), left by Cancel, by the screen's own moves (its leave-trim hook) and when a result
// is saved. The trim job runs on the screen's edit job runner, under the overlay over the root
// view. Trim mode starts only with a player of positive length. Main thread only.
class TrimMode : public QObject, public TrimViewControllerDelegate {
    Q_OBJECT
public:
    TrimMode(FileListViewController &screen, EditJobRunner &runner);
    ~TrimMode() override;

    TrimViewController &panel() { return panel_; }
    bool isTrimming() const;
    // Enters trim mode over the current level's player.
    void trim();
    // Leaves trim mode; nothing when it is off.
    void cancelTrim();

    void trimViewControllerCancel(TrimViewController *) override;
    void trimViewControllerDone(TrimViewController *) override;
    void trimViewControllerValueWillChange(TrimViewController *) override;
    void trimViewControllerValueDidiChange(TrimViewController *, bool playLeft, bool playRight) override;

private:
    bool hasSelection() const;

    FileListViewController &screen_;
    EditJobRunner &runner_;
    TrimViewController panel_;
};

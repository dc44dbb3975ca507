#pragma once

#include "files/ActionMenus.h"
#include "files/EditJobRunner.h"
#include "platform/services/FilePicker.h"

#include <QObject>
#include <QPointer>

// What the menus ask of the file list screen.
class FileMenuHost : public EditJobHost {
public:
    virtual menus::Selection selection() = 0;
    // The record the menus act on (the first selected row); none without one.
    virtual RecordItem::Ptr currentRecord() = 0;
    // Rows selected in the current table.
    virtual int selectedRows() = 0;
    // On the pad the menus point at this rect (the export area) in view.
    virtual QRectF exportAreaAnchor(QWidget *&view) = 0;
    virtual void stopPlay() = 0;
    // The answers the screen carries out itself: delete (confirmed or declined), rename, move,
    // open-in, album, mail, message, watch, trim mode, the join and mix panels.
    virtual void perform(menus::Action action) = 0;
};

// The file list screen's action sheets: the file menu (export buttons, long press), its More
// menu of edits, the delete confirmation, the formats, the voice, volume and speed choices and
// the outside audio source with its pickers. One sheet at a time; every answer goes through
// one dispatcher after the sheet has gone. The edits start on the runner, after stopping
// playback. Main thread.
class FileMenuController : public QObject {
    Q_OBJECT
public:
    explicit FileMenuController(FileMenuHost &host);

    void exportAction();
    void confirmDelete();
    // A file menu choice by the menu's tag and the button's index (the preview player's choices).
    void processWithTag(int tag, int buttonIndex);
    // Closes the open sheet and the runner's question without a choice (ui::closedWithoutChoice).
    void hiddenActionSheet();

    ActionSheet *sheet() const { return sheet_; }
    EditJobRunner &runner() { return runner_; }

private:
    void show(const menus::Sheet &sheet);
    void act(const menus::Choice &choice);
    void startJob(std::optional<EditJob> job);
    void pick(FilePicker::Kind kind);

    FileMenuHost &host_;
    EditJobRunner runner_;
    QPointer<ActionSheet> sheet_;
};

#pragma once

#include "store/RecordItem.h"

#include <string>

class FileListTableViewController;

// How a list level asks its owner (the file list screen) to act. Every operation does nothing
// unless overridden; the level sends each one as the user acts.
class FileListTableViewControllerDelegate {
public:
    virtual ~FileListTableViewControllerDelegate() = default;
    // A long press on a row: show the action sheet for the selection.
    virtual void fileListTableViewControllerPopAction(FileListTableViewController *) {}
    // The header of a folder level was tapped: go back one level.
    virtual void fileListTableViewControllerNeedBack(FileListTableViewController *) {}
    // A row's delete was committed: confirm, then call deleteCurrent().
    virtual void fileListTableViewControllerNeedDelete(FileListTableViewController *) {}
    // The play state or the selection changed.
    virtual void fileListTableViewControllerPlayStatusDidChange(FileListTableViewController *) {}
    // The preview player changed the skip step.
    virtual void fileListTableViewControllerControlStatusDidChange(FileListTableViewController *) {}
    // A tap on a row's icon started or resumed play.
    virtual void fileListTableViewControllerStartPlay(FileListTableViewController *) {}
    // A folder row was touched.
    virtual void fileListTableViewControllerNavToItem(FileListTableViewController *, const RecordItem::Ptr &) {}
    // The search button was pressed with this text.
    virtual void fileListTableViewControllerSearchWithKey(FileListTableViewController *, const std::string &) {}
    // An action of the preview player was chosen (button index, the preview's tag).
    virtual void fileListTableViewControllerWithButtonIndex(FileListTableViewController *, int, int) {}
};

#pragma once

#include "files/FolderViewController.h"
#include "files/MergerViewController.h"
#include "files/UnionViewController.h"
#include "platform/ui/Popover.h"

#include <QObject>
#include <QPointer>
#include <memory>

class FileListActions;
class FileListViewController;

// The file list screen's panels, each in the panel popover over the root view with its arrow at
// the screen's anchor (handView), one at a time:
//   - the join and mix panels for the selected recordings (oldest first); OK stops playback,
//     fades the popover out and starts the join or mix on the runner with the panel's lists;
//   - the folder picker of a move, leaving out the selection's parents and folders; a chosen
//     folder stops playback, closes the popover and moves the selection there. A new folder made
//     in the picker reloads the list with the same records selected (a search is run again and
//     the popover closed); a refused one changes nothing.
// A tap outside the popover closes it without starting anything; the panel and the popover are
// released once the popover reports its dismissal. It fills the screen's hooks for the move,
// join and mix answers and for closing the popover at once. Main thread.
class PanelPresenter : public QObject {
    Q_OBJECT
public:
    PanelPresenter(FileListViewController &screen, FileListActions &actions);
    ~PanelPresenter() override;

    void unionFiles();
    void mergerFiles();
    void moveTo();
    // Closes the open popover at once, starting nothing.
    void hiddenPopover();

    Popover *popover() const { return popover_; }
    UnionViewController *unionViewController() const { return unionViewController_.get(); }
    MergerViewController *mergerViewController() const { return mergerViewController_.get(); }
    FolderViewController *folderViewController() const { return folderViewController_.get(); }

private:
    template <typename Panel>
    void openPanel(std::unique_ptr<Panel> &panel, void (PanelPresenter::*done)());
    void present(ViewController &panel);
    // A panel's choice: playback stops and the popover fades out; false when it is going already.
    bool closeForChoice();
    void unionViewControllerDone();
    void mergerViewControllerDone();
    void didSelectFolder(const RecordItem::Ptr &folder);
    void didAddFolder();
    void popoverDidDismiss();

    FileListViewController &screen_;
    FileListActions &actions_;
    std::unique_ptr<UnionViewController> unionViewController_;
    std::unique_ptr<MergerViewController> mergerViewController_;
    std::unique_ptr<FolderViewController> folderViewController_;
    QPointer<Popover> popover_;
};

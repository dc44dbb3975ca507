/*
 * Connects the file list screen's join, mix, move and close requests to panels shown one at a time
 * in a popover. openPanel and moveTo refuse while a popover exists or no level is current;
 * otherwise they build the panel from the current session, wire its answers and present it.
 * Presenting stores popover_, which blocks the next open. Each answer passes closeForChoice before
 * a job or move starts, and popoverDidDismiss frees the panels and clears popover_.
 */
#include "files/PanelPresenter.h"

#include "files/FileListActions.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "files/PanelPopover.h"

PanelPresenter::PanelPresenter(FileListViewController &screen, FileListActions &actions)
    : screen_(screen), actions_(actions)
{
    // The hooks capture this, so the destructor clears them before the presenter goes.
    FileListViewController::Hooks &hooks = screen_.hooks();
    hooks.unionFiles = [this](FileListViewController &) { unionFiles(); };
    hooks.mergerFiles = [this](FileListViewController &) { mergerFiles(); };
    hooks.moveTo = [this](FileListViewController &) { moveTo(); };
    hooks.dismissPopover = [this](FileListViewController &) { hiddenPopover(); };
}

PanelPresenter::~PanelPresenter()
{
    FileListViewController::Hooks &hooks = screen_.hooks();
    hooks.unionFiles = nullptr;
    hooks.mergerFiles = nullptr;
    hooks.moveTo = nullptr;
    hooks.dismissPopover = nullptr;
    // A popover still open when the presenter goes is deleted with it.
    if (popover_)
        delete popover_;
}

void PanelPresenter::unionFiles()
{
    openPanel(unionViewController_, &PanelPresenter::unionViewControllerDone);
}

void PanelPresenter::mergerFiles()
{
    openPanel(mergerViewController_, &PanelPresenter::mergerViewControllerDone);
}

template <typename Panel>
void PanelPresenter::openPanel(std::unique_ptr<Panel> &panel, void (PanelPresenter::*done)())
{
    if (popover_ || !screen_.current())
        return;
    panel = std::make_unique<Panel>();
    panel->setItemList(screen_.current()->session().selectedFileItemList());
    connect(panel.get(), &Panel::done, this, done);
    present(*panel);
    // Return is the panel's OK.
    popover_->setDefaultAction([panel = QPointer<Panel>(panel.get())] {
        if (panel)
            panel->okAction();
    });
}

void PanelPresenter::moveTo()
{
    if (popover_ || !screen_.current())
        return;
    folderViewController_ = std::make_unique<FolderViewController>();
    folderViewController_->setNotDisplayFolder(screen_.current()->session().getNotDisplayFoler());
    FolderViewController *picker = folderViewController_.get();
    connect(picker, &FolderViewController::didSelectFolder, this, &PanelPresenter::didSelectFolder);
    // Adding a folder starts and fails through the screen's actions directly; success comes here
    // first, to handle the search case.
    connect(picker, &FolderViewController::willAddFolder, &actions_, &FileListActions::willAddFolder);
    connect(picker, &FolderViewController::didAddFolder, this, &PanelPresenter::didAddFolder);
    connect(picker, &FolderViewController::didNotAddFolder, &actions_, &FileListActions::didNotAddFolder);
    present(*picker);
}

void PanelPresenter::present(ViewController &panel)
{
    QWidget *anchor = screen_.handView();
    // The popover is placed in the anchor's parent, so the anchor's geometry is already in host
    // coordinates.
    popover_ = panelpopover::present(panel.view(), anchor->parentWidget(), anchor->geometry(), screen_.view()->width());
    connect(popover_, &TransientView::didDismiss, this, &PanelPresenter::popoverDidDismiss);
}

void PanelPresenter::hiddenPopover()
{
    if (popover_)
        popover_->dismissPopoverAnimated(false);
}

void PanelPresenter::popoverDidDismiss()
{
    // Resetting all three frees whichever panel was open.
    unionViewController_.reset();
    mergerViewController_.reset();
    folderViewController_.reset();
    popover_.clear();
}

bool PanelPresenter::closeForChoice()
{
    // A second answer while the fade-out runs is refused, so a job or move starts at most once per
    // popover.
    if (!popover_ || popover_->isDismissed())
        return false;
    screen_.stopPlay();
    popover_->dismissPopoverAnimated(true);
    return true;
}

void PanelPresenter::unionViewControllerDone()
{
    if (!closeForChoice())
        return;
    if (auto job = editjobs::unionStart(screen_.currentItem(), unionViewController_->itemList()))
        actions_.runner().editor(std::move(*job));
}

void PanelPresenter::mergerViewControllerDone()
{
    if (!closeForChoice())
        return;
    if (auto job = editjobs::mergerStart(screen_.currentItem(), mergerViewController_->itemList(),
                                   mergerViewController_->paramList()))
        actions_.runner().editor(std::move(*job));
}

void PanelPresenter::didSelectFolder(const RecordItem::Ptr &folder)
{
    if (closeForChoice())
        screen_.current()->session().moveCurrentTo(folder);
}

void PanelPresenter::didAddFolder()
{
    // A search level is run again: the popover goes, as the rows it was opened for may go too.
    if (screen_.current()->session().model().mode() == FileListModel::Mode::Search)
        popover_->dismissPopoverAnimated(true);
    actions_.didAddFolder();
}

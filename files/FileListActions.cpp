/*
 * Connects the file list screen's menus, sharing, trim mode and panels to whichever level is
 * current. The constructor fills four of the screen's hooks with calls into the menu and share
 * controllers, and the destructor clears them again. The menu queries read the current level's
 * session and table, and perform() dispatches each answered action. After a saved edit or an added
 * folder it reloads the level and selects rows again: an edit's result by its path, and the
 * selection remembered before a folder is added by record identity.
 */
#include "files/FileListActions.h"

#include "files/FileListPlaybackBar.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "platform/services/WatchSession.h"
#include "platform/ui/TableView.h"

#include <algorithm>

namespace {

// The row of the level that shows the record; invalid when none does.
IndexPath rowOf(const FileListTableViewController &level, const std::function<bool(const RecordItem &)> &matches)
{
    const FileListModel &model = level.session().model();
    // Scans every section and row in order and returns the first match, so the topmost row wins if
    // several match; hidden sections report no rows and are passed over.
    for (int section = 0; section < model.numberOfSections(); ++section)
        for (int row = 0; row < model.numberOfRowsInSection(section); ++row)
            if (const RecordItem::Ptr item = model.itemWithIndexPath({section, row}); item && matches(*item))
                return {section, row};
    return {};
}

} // namespace

// trimMode_ is handed the menus' runner, so trims share the one edit job runner; this relies on
// menus_ being declared, and so built, before trimMode_.
FileListActions::FileListActions(FileListViewController &screen)
    : screen_(screen), menus_(*this), share_(*this),
      trimMode_(std::make_unique<TrimMode>(screen, menus_.runner())),
      panels_(std::make_unique<PanelPresenter>(screen, *this))
{
    FileListViewController::Hooks &hooks = screen_.hooks();
    hooks.exportAction = [this](FileListViewController &) { menus_.exportAction(); };
    hooks.confirmDelete = [this](FileListViewController &) { menus_.confirmDelete(); };
    hooks.processWithTag = [this](FileListViewController &, int tag, int index) { menus_.processWithTag(tag, index); };
    hooks.fileTransferFinished = [this](FileListViewController &, bool sent) { share_.didFinishFileTransfer(sent); };
}

FileListActions::~FileListActions()
{
    // Clearing the hooks leaves the screen with nothing that still points into this object.
    FileListViewController::Hooks &hooks = screen_.hooks();
    hooks.exportAction = nullptr;
    hooks.confirmDelete = nullptr;
    hooks.processWithTag = nullptr;
    hooks.fileTransferFinished = nullptr;
}

// ---- What the menus read

menus::Selection FileListActions::selection()
{
    FileListTableViewController *level = screen_.current();
    menus::Selection selection;
    // With no current level the selection keeps its default values.
    if (!level)
        return selection;
    selection.editing = level->tableView()->isEditing();
    selection.selectedFiles = int(level->session().selectedFileItemList().size());
    const RecordItem::Ptr record = level->session().currentItem();
    selection.hasCurrent = record != nullptr;
    if (record) {
        selection.currentIsFolder = record->isFolder();
        selection.size = record->size();
        selection.format = record->format();
    }
    const WatchSession &watch = WatchSession::shared();
    // The watch counts only when it is both supported and reachable.
    selection.watchReachable = watch.isSupported() && watch.isReachable();
    return selection;
}

RecordItem::Ptr FileListActions::currentRecord()
{
    return screen_.current() ? screen_.current()->session().currentItem() : nullptr;
}

int FileListActions::selectedRows()
{
    return screen_.current() ? int(screen_.current()->tableView()->indexPathsForSelectedRows().size()) : 0;
}

QRectF FileListActions::exportAreaAnchor(QWidget *&view)
{
    return screen_.bar().exportAreaAnchor(view);
}

QRectF FileListActions::questionAnchor(QWidget *&view)
{
    return screen_.bar().exportButtonAnchor(view);
}

QWidget *FileListActions::rootView()
{
    return screen_.navigator().rootView();
}

void FileListActions::stopPlay()
{
    screen_.stopPlay();
}

// ---- The answers the screen carries out

void FileListActions::perform(menus::Action action)
{
    using menus::Action;
    FileListTableViewController *level = screen_.current();
    // Every action needs a current level; without one nothing is done.
    if (!level)
        return;
    switch (action) {
    case Action::DeleteCurrent:
        // Playback is stopped before the current record is deleted.
        screen_.stopPlay();
        return level->session().deleteCurrent();
    case Action::DeclineDelete:
        return declineDelete();
    case Action::Rename:
        return level->session().rename();
    case Action::MoveTo:
        // callHook skips a hook the screen has left empty.
        return callHook(screen_.hooks().moveTo);
    case Action::Join:
        return callHook(screen_.hooks().unionFiles);
    case Action::Mix:
        return callHook(screen_.hooks().mergerFiles);
    case Action::Trim:
        return trimMode_->trim();
    case Action::OpenIn:
    case Action::SaveToAlbum:
    case Action::SendEmail:
    case Action::SendMessage:
    case Action::SendWatch:
        return share(action);
    // Any other action is not handled here.
    default:
        return;
    }
}

void FileListActions::callHook(const std::function<void(FileListViewController &)> &hook)
{
    if (hook)
        hook(screen_);
}

void FileListActions::declineDelete()
{
    // Reached only through perform, after it has checked that a level is current.
    screen_.current()->session().cancelDelete();
}

// When the current record has no URL nothing is shared.
void FileListActions::share(menus::Action action)
{
    // The path is read here, on the main thread, and handed to whatever runs the sharing.
    if (const std::optional<std::string> url = screen_.current()->session().currentUrl())
        share_.perform(action, *url);
}

void FileListActions::selectedCurrent()
{
    if (FileListTableViewController *level = screen_.current())
        level->session().selectedCurrent();
}

// ---- After a job and a new folder

void FileListActions::editResultSaved(const RecordItem::Ptr &, const std::string &path)
{
    // Trim mode is left first, even when no level is current.
    trimMode_->cancelTrim();
    FileListTableViewController *level = screen_.current();
    if (!level)
        return;
    // A search level lists the result once its search has run again on its worker.
    level->session().reloadData([this, level, path] {
        // The reload can finish after the user has moved to another level; the callback then does
        // nothing, so the stored level pointer is used only while it is still the current one.
        if (screen_.current() != level)
            return;
        // The result is looked for by its full path; when the level does not list it, nothing is
        // selected.
        const IndexPath row = rowOf(*level, [&](const RecordItem &item) { return item.fullPath() == path; });
        if (!row.isValid())
            return;
        level->tableView()->selectRow(row, false, true);
        // After the table selects the row, the level handles the selection as if the row had been
        // tapped.
        level->didSelectRowAtIndexPath(row);
    });
}

void FileListActions::willAddFolder()
{
    // Each call starts from an empty list, so records left from an earlier add are not selected
    // again.
    needReSelect_.clear();
    FileListTableViewController *level = screen_.current();
    // In search mode nothing is remembered, because didAddFolder reruns the search instead of
    // reselecting.
    if (!level || level->session().model().mode() == FileListModel::Mode::Search)
        return;
    // Weak pointers are kept, so the remembered list does not keep a record alive.
    for (const IndexPath &row : level->tableView()->indexPathsForSelectedRows())
        if (const RecordItem::Ptr item = level->session().model().itemWithIndexPath(row))
            needReSelect_.push_back(item);
}

void FileListActions::didAddFolder()
{
    screen_.stopPlay();
    FileListTableViewController *level = screen_.current();
    if (!level)
        return;
    if (level->session().model().mode() == FileListModel::Mode::Search) {
        // A search level runs its search again instead of reloading and reselecting.
        level->session().newSearch();
        return;
    }
    level->reloadTable();
    for (const std::weak_ptr<RecordItem> &remembered : needReSelect_) {
        const RecordItem::Ptr node = remembered.lock();
        // Records are matched by identity, not by path; a record that has gone locks to null,
        // matches no row and is skipped.
        const IndexPath row = rowOf(*level, [&](const RecordItem &item) { return &item == node.get(); });
        if (node && row.isValid())
            level->tableView()->selectRow(row);
    }
    // The list is used once and then emptied.
    needReSelect_.clear();
}

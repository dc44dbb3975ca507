#pragma once

#include "files/FileMenuController.h"
#include "files/PanelPresenter.h"
#include "files/ShareController.h"
#include "files/TrimMode.h"

#include <QObject>
#include <memory>

class FileListViewController;

// What the file list screen does with its menus: the file menu and its sheets, sharing and
// trim mode, all on one edit job runner. It answers the menus from the screen's current level
// (selection, current record, the export area on the pad) and carries out the answers the
// screen owns: delete (confirmed or declined), rename, open in, album, mail, message, watch,
// trim mode; the move, join and mix answers go to the screen's hooks (the folder picker and
// the panels). A saved edit reloads the current level with the result selected. It fills the
// screen's hooks for the export buttons, a row's delete, the preview's choices and the end of
// a transfer to the watch. Made and owned by the screen. Main thread.
class FileListActions : public QObject, public FileMenuHost, public ShareHost {
    Q_OBJECT
public:
    explicit FileListActions(FileListViewController &screen);
    ~FileListActions() override;

    FileMenuController &menus() { return menus_; }
    // The one runner of the screen's edit jobs (the menus', the trim panel's and the panels').
    EditJobRunner &runner() { return menus_.runner(); }
    ShareController &share() { return share_; }
    TrimMode &trimMode() { return *trimMode_; }
    // The join and mix panels and the folder picker.
    PanelPresenter &panels() { return *panels_; }

    // The folder picker adds a top-level folder: remember the selected records before the rows
    // shift, then reload and select the rows that hold them again (a search reruns instead).
    void willAddFolder();
    void didAddFolder();
    // The store refused the folder: the remembered records are forgotten.
    void didNotAddFolder() { needReSelect_.clear(); }

    // FileMenuHost.
    menus::Selection selection() override;
    RecordItem::Ptr currentRecord() override;
    int selectedRows() override;
    QRectF exportAreaAnchor(QWidget *&view) override;
    void stopPlay() override;
    void perform(menus::Action action) override;
    // EditJobHost and ShareHost.
    QWidget *rootView() override;
    QRectF questionAnchor(QWidget *&view) override;
    void editResultSaved(const RecordItem::Ptr &folder, const std::string &path) override;
    void selectedCurrent() override;

private:
    // A declined delete: the row whose delete was committed is no longer pending.
    void declineDelete();
    void share(menus::Action action);
    void callHook(const std::function<void(FileListViewController &)> &hook);

    FileListViewController &screen_;
    FileMenuController menus_;
    ShareController share_;
    std::unique_ptr<TrimMode> trimMode_;
    std::unique_ptr<PanelPresenter> panels_;
    std::vector<std::weak_ptr<RecordItem>> needReSelect_;
};

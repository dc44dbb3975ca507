#pragma once

#include "files/CustomTableViewCell.h"
#include "files/FileListSession.h"
#include "files/FileListTableViewControllerDelegate.h"
#include "files/PlayErrorAlert.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class Button;
class TrimPanel;

// One level of the file list as the user sees it: the table drawn from its session's model (the
// top level, one folder, or a search result), the top level's search bar and Wi-Fi button, the
// overlay of a load, delete or move, the name alert, and the owner's bar as the session reports
// it (its controls by tag, the position slider and the time labels). Touches, the slider and
// the alert's answers go to the session (FileListSession), which holds the level's state and
// logic; operations on the level are the session's: session().
//
// The owner wires it right after creating it: its delegate, the trim panel, the root view, the
// bar and its controls, the slider and the labels.
// Main thread only.
class FileListTableViewController : public ViewController,
                                    public TableViewDataSource,
                                    public SearchBarDelegate,
                                    public CustomTableViewCellDelegate,
                                    public FileListSession::Delegate {
    Q_OBJECT
public:
    FileListTableViewController();
    ~FileListTableViewController() override;

    FileListSession &session() { return session_; }
    const FileListSession &session() const { return session_; }
    TableView *tableView();

    // Wiring by the owner.
    void setDelegate(FileListTableViewControllerDelegate *delegate, QObject *lifetime);
    void setTrimViewController(TrimPanel *trim) { session_.playback().setTrimViewController(trim); }
    // The root controller's view: the delete and move overlays cover it, and touches on it are
    // off while a load, delete or move runs.
    void setRootView(QWidget *view) { rootView_ = view; }
    void setControlView(QWidget *view) { controlView_ = view; }
    void setOtherControlViews(const std::vector<QWidget *> &views);
    void setPlaySlider(Slider *slider) { playSlider_ = slider; }
    void setTimeLabel(Label *label) { timeLabel_ = label; }
    void setTimeRightLabel(Label *label) { timeRightLabel_ = label; }
    void addSliderEvent();
    void removeSliderEvent();
    // The Wi-Fi button's action (the Wi-Fi transfer screen lives elsewhere).
    void setWifiShareHook(std::function<void()> hook) { wifiShareHook_ = std::move(hook); }
    // The "Preview" entry's preview player for a playable recording: (item, preview tag); it
    // answers the preview's controller, which lives while the preview is open.
    void setPreviewHook(std::function<QObject *(const RecordItem::Ptr &, int)> hook) { previewHook_ = std::move(hook); }

    // What the view shows besides the rows.
    ProgressOverlay *hud() const { return HUD_; }
    SearchBar *searchBar() const { return searchBar_; }
    Button *wifiButton() const { return wifiButton_; }
    AlertView *inputAlert() const { return inputAlert_; }
    void layoutToOrientation(int orientation, bool isOrientation) override;
    // Takes the keyboard from the search bar and closes the name alert without a choice.
    void hiddenActionSheet();
    // Rows and headers drawn anew from the tree as it is now; the selection goes, playback and
    // the owner's controls stay as they are.
    void reloadTable() override;

    // Table callbacks.
    int numberOfSections() override { return session_.model().numberOfSections(); }
    int numberOfRowsInSection(int section) override { return session_.model().numberOfRowsInSection(section); }
    double heightForHeaderInSection(int section) override { return session_.model().heightForHeaderInSection(section); }
    TableViewHeader viewForHeaderInSection(int section) override;
    TableViewCell cellForRowAtIndexPath(IndexPath indexPath) override;
    void didSelectRowAtIndexPath(IndexPath indexPath) override { session_.didSelectRowAtIndexPath(indexPath); }
    void didDeselectRowAtIndexPath(IndexPath indexPath) override { session_.didDeselectRowAtIndexPath(indexPath); }
    void imageTappedAtIndexPath(IndexPath indexPath) override;
    void headerTappedInSection(int section) override { session_.headerTappedInSection(section); }
    void longPressBeganAtPoint(QPoint point) override;
    void commitDeleteForRowAtIndexPath(IndexPath indexPath) override { session_.commitDeleteForRowAtIndexPath(indexPath); }
    void previewRowAtIndexPath(IndexPath indexPath) override { session_.previewRowAtIndexPath(indexPath); }
    void customTableViewCellImageTaped(const CustomTableViewCell &cell) override;

    // Search bar callbacks.
    void searchBarTextDidBeginEditing() override;
    void searchBarTextDidEndEditing() override;
    void searchBarSearchButtonClicked() override;
    void searchBarCancelButtonClicked() override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // FileListSession::Delegate.
    std::vector<IndexPath> indexPathsForSelectedRows() const override;
    bool isEditing() const override;
    void reloadRow(IndexPath indexPath) override;
    void selectRow(IndexPath indexPath, bool animated) override;
    void deselectRow(IndexPath indexPath, bool animated) override;
    void scrollToTop() override;
    void resignSearchBar() override;
    void showOverlay(bool overRootView) override;
    void hideOverlay() override;
    void setRootInteraction(bool enabled) override;
    void controlsDidChange(bool enabled, bool fileControlsEnabled, bool sliderTouchable) override;
    void sliderDidChange(double minimum, double maximum, double value) override;
    void sliderBubbleDidChange(const std::optional<std::string> &text) override;
    void timesDidChange(double elapsed, double remaining) override;
    void showNameAlert(const std::string &name) override;
    void showRenameRefused() override;
    void showPlayError(const std::string &name, const std::string &reason) override;
    QObject *showPreview(const RecordItem::Ptr &item, int tag) override;
    void playStatusDidChange() override;
    void startedPlay() override;
    void navToItem(const RecordItem::Ptr &folder) override;
    void needBack() override;
    void needDelete() override;
    void popAction() override;
    void searchWithKey(const std::string &key) override;

    FileListTableViewControllerDelegate *delegate() const;
    void installHeaderView();
    void layoutHeaderView();
    QString headerTitle(int section);
    void wifiShare();

    FileListSession session_;
    TableView *table_ = nullptr;
    // The sections' header titles since the table's last reload.
    std::map<int, QString> headerTitles_;
    QPointer<ProgressOverlay> HUD_;
    QWidget *headerView_ = nullptr;
    SearchBar *searchBar_ = nullptr;
    Button *wifiButton_ = nullptr;
    QPointer<AlertView> inputAlert_;
    PlayErrorAlert playErrorAlert_;

    QPointer<QObject> delegateLifetime_;
    FileListTableViewControllerDelegate *delegate_ = nullptr;
    QPointer<QWidget> rootView_;
    QPointer<QWidget> controlView_;
    std::vector<QPointer<QWidget>> otherControlViews_;
    QPointer<Slider> playSlider_;
    QPointer<Label> timeLabel_;
    QPointer<Label> timeRightLabel_;
    std::vector<QMetaObject::Connection> sliderConnections_;
    std::function<void()> wifiShareHook_;
    std::function<QObject *(const RecordItem::Ptr &, int)> previewHook_;
};

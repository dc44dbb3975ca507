/*
 * Drives one level of the file list. It builds the table and, only in top-level mode, a header
 * holding a search bar and a Wi-Fi button, and it answers the table's section and cell questions
 * from the session's model. Touches, slider drags and the name alert's answer go to the session
 * (FileListSession). The session answers through the private Delegate methods, which reload or
 * select rows, show the progress overlay, the alerts and the preview, and drive the owner's bar
 * controls, slider and time labels. Header titles are cached per section until reloadTable clears
 * them, and events meant for the owner reach the delegate only while its lifetime object still
 * exists.
 */
#include "files/FileListTableViewController.h"

#include "common/Helper.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/MainThread.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"

#include <QEvent>
#include <QLineEdit>
#include <typeinfo>

namespace {

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

bool isPad()
{
    return DeviceProfile::current().isPad();
}

// The size is set in pixels, so the value passed in is used as a pixel size.
QFont systemFont(int points, bool bold = false)
{
    QFont font;
    font.setPixelSize(points);
    font.setBold(bold);
    return font;
}

// Checked in this order: a folder always gets the folder icon, then a playing recording gets the
// pause icon, then read or unread decides; a playing unread recording therefore shows the pause
// icon.
std::string iconFor(const RecordItem &item)
{
    if (item.isFolder())
        return "Folder.png";
    if (item.isPlaying())
        return "SmallPause.png";
    return item.isRead() ? "SmallPlay.png" : "New.png";
}

} // namespace

// The session is handed this controller as its Delegate while the rest of the controller is still
// being built, so it must not call back from its own constructor.
FileListTableViewController::FileListTableViewController() : session_(*this) {}

FileListTableViewController::~FileListTableViewController()
{
    // Drops the connections to the owner's slider, which this controller does not own, so the
    // slider's signals stop reaching this level's session.
    removeSliderEvent();
}

TableView *FileListTableViewController::tableView()
{
    // Called for its effect: the view, and with it table_, is created on first use, so callers
    // never get the table before loadView has run.
    view();
    return table_;
}

void FileListTableViewController::setDelegate(FileListTableViewControllerDelegate *delegate, QObject *lifetime)
{
    delegate_ = delegate;
    // The delegate pointer is kept raw; the lifetime object, held by a QPointer, is what says
    // whether it still exists.
    delegateLifetime_ = lifetime;
}

FileListTableViewControllerDelegate *FileListTableViewController::delegate() const
{
    // Null once the lifetime object is destroyed, so every relay at the end of this file does
    // nothing for an owner that is gone.
    return delegateLifetime_ ? delegate_ : nullptr;
}

void FileListTableViewController::setOtherControlViews(const std::vector<QWidget *> &views)
{
    // Stored as QPointers: a view destroyed later reads as null and controlsDidChange skips it.
    otherControlViews_.assign(views.begin(), views.end());
}

// ---- View

void FileListTableViewController::loadView()
{
    table_ = new TableView(nullptr);
    table_->setBackgroundColor(Qt::white);
    setView(table_);
}

void FileListTableViewController::viewDidLoad()
{
    // Screens up to 414 wide get a 28 bottom inset; wider ones keep the table's default.
    if (DeviceProfile::current().width() <= 414)
        table_->setContentInsetBottom(28);
    table_->setDataSource(this);
}

void FileListTableViewController::viewDidAppear()
{
    // The owner gives a new level its mode right after showing it: decide from the event loop.
    MainThread::post(this, [this] {
        // The header is built once, and only for a level that is in top-level mode by then; folder
        // and search levels get none, and a later appearance does not build a second one.
        if (session_.model().mode() == FileListModel::Mode::TopLevel && !headerView_)
            installHeaderView();
    });
}

void FileListTableViewController::installHeaderView()
{
    headerView_ = ui::makeView(nullptr, Helper::shared().groupHeaderBackgroundColor());
    // The table sizes its header to the rows' width, which narrows when the scroll bar shows:
    // the search bar and the Wi-Fi button follow it, so neither reaches under the scroll bar.
    headerView_->installEventFilter(this);
    searchBar_ = new SearchBar(headerView_);
    searchBar_->setDelegate(this);
    searchBar_->setPlaceholder(ui::text("Search"));
    wifiButton_ = new Button(headerView_);
    wifiButton_->setTitle(ui::text("Wi-Fi"));
    wifiButton_->setTitleFont(systemFont(14));
    const QColor tint = Helper::shared().tintColor();
    wifiButton_->setTitleColor(tint);
    QColor pressed = tint;
    // The pressed state uses the tint at 70% opacity.
    pressed.setAlphaF(0.7f);
    wifiButton_->setTitleColor(pressed, Button::State::Highlighted);
    // The tap goes through wifiShare, so without a hook it does nothing.
    wifiButton_->addTarget([this] { wifiShare(); });
    // The header starts 44 high at the viewport's current width; its children are placed now and
    // again on every resize.
    ui::setFrame(headerView_, 0, 0, table_->viewport()->width(), 44);
    layoutHeaderView();
    table_->setTableHeaderView(headerView_);
}

// Only the header's width follows the new layout; the resize this causes re-lays its children
// through eventFilter. Both arguments are unused.
void FileListTableViewController::layoutToOrientation(int, bool)
{
    if (headerView_)
        ui::setFrame(headerView_, 0, 0, table_->viewport()->width(), 44);
}

void FileListTableViewController::layoutHeaderView()
{
    const int width = headerView_->width();
    ui::setFrame(searchBar_, 0, 0, width, 44);
    // The search bar spans the whole width and the button covers its rightmost 68: at width 375
    // the button sits at 307..375. The button is hidden while the bar is edited.
    ui::setFrame(wifiButton_, width - 68, 0, 68, 44);
}

bool FileListTableViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Lays out the header on its resize, then always passes the event on, so the filter never
    // swallows one.
    if (watched == headerView_ && event->type() == QEvent::Resize)
        layoutHeaderView();
    return ViewController::eventFilter(watched, event);
}

void FileListTableViewController::wifiShare()
{
    if (wifiShareHook_)
        wifiShareHook_();
}

void FileListTableViewController::hiddenActionSheet()
{
    resignSearchBar();
    if (inputAlert_)
        inputAlert_->dismissWithClickedButtonIndex(ui::closedWithoutChoice);
}

// ---- Search bar

void FileListTableViewController::searchBarTextDidBeginEditing()
{
    wifiButton_->hide();
    // Hiding the Wi-Fi button leaves the right end of the bar to the cancel button.
    searchBar_->setShowsCancelButton(true);
}

void FileListTableViewController::searchBarTextDidEndEditing()
{
    wifiButton_->show();
    searchBar_->setShowsCancelButton(false);
}

void FileListTableViewController::searchBarCancelButtonClicked()
{
    searchBar_->setText("");
    searchBar_->resignFirstResponder();
}

void FileListTableViewController::searchBarSearchButtonClicked()
{
    // The key is read before the cancel handler clears the field; in the other order the search
    // would get an empty string.
    const std::string key = searchBar_->text().toStdString();
    searchBarCancelButtonClicked();
    searchWithKey(key);
}

// ---- Sections and cells

TableViewHeader FileListTableViewController::viewForHeaderInSection(int section)
{
    const FileListModel &model = session_.model();
    const double width = table_->viewport()->width();
    TableViewHeader header;
    header.background = Helper::shared().groupHeaderBackgroundColor();
    header.separator = table_->backgroundColor();
    header.titleColor = Qt::gray;
    header.titleFont = systemFont(isPad() ? 14 : 12, true);
    header.title = headerTitle(section);
    // Folder levels always show a left arrow; other levels show one only where the model says so,
    // pointing up for a hidden section and down for a shown one. With an arrow the 16-wide image
    // sits at x 10 and the title starts at 36; at width 320 the title runs 36..310 with an arrow
    // and 10..310 without.
    const bool folderMode = model.mode() == FileListModel::Mode::Folder;
    if (folderMode || model.showsArrowInSection(section)) {
        header.titleFrame = QRectF(36, 3, width - 46, 23);
        header.imageFrame = QRectF(10, 8, 16, 16);
        header.imageAlpha = 0.1;
        header.imageName = folderMode ? "ArrowLeft.png"
                                      : (model.isSectionHidden(section) ? "ArrowUp.png" : "ArrowDown.png");
    } else {
        header.titleFrame = QRectF(10, 3, width - 20, 23);
    }
    return header;
}

// A section's title sums the sizes of its recordings (a file status each): it is worked out
// once for each reload of the table, not at every frame the header is drawn in.
QString FileListTableViewController::headerTitle(int section)
{
    auto found = headerTitles_.find(section);
    if (found == headerTitles_.end()) {
        const RecordItem::Ptr node = session_.model().sectionItem(section);
        // A section without an item caches an empty title, so it is not looked up again before the
        // next reload.
        found = headerTitles_.emplace(section, node ? qs(node->fullDisplayIntro()) : QString()).first;
    }
    return found->second;
}

TableViewCell FileListTableViewController::cellForRowAtIndexPath(IndexPath indexPath)
{
    CustomTableViewCell cell(indexPath, this);
    const RecordItem::Ptr item = session_.model().itemWithIndexPath(indexPath);
    // With no item at that path, the cell goes back with only its index path and delegate set.
    if (!item)
        return cell;
    cell.text = qs(item->displayFilemame());
    cell.textFont = systemFont(isPad() ? 14 : 12, true);
    cell.detailFont = systemFont(isPad() ? 12 : 10);
    cell.detailColor = Qt::gray;
    const bool unknown = item->isFolder() && !item->childrenIsLoad();
    // A folder whose children are not loaded yet shows "..." instead of its intro.
    cell.detailText = unknown ? QString("...") : qs(item->displayIntro());
    cell.imageName = iconFor(*item);
    return cell;
}

void FileListTableViewController::imageTappedAtIndexPath(IndexPath indexPath)
{
    // A short-lived cell with this controller as its delegate carries the tap;
    // customTableViewCellImageTaped passes the cell's index path to the session.
    CustomTableViewCell(indexPath, this).imageTaped();
}

void FileListTableViewController::customTableViewCellImageTaped(const CustomTableViewCell &cell)
{
    session_.customTableViewCellImageTaped(cell.indexPath());
}

void FileListTableViewController::longPressBeganAtPoint(QPoint point)
{
    session_.handleLongPress(table_->indexPathForRowAtPoint(point));
}

// ---- The position slider

void FileListTableViewController::addSliderEvent()
{
    // Does nothing until the owner has set a slider. Old connections are dropped first, so calling
    // this twice never sends each event twice.
    if (!playSlider_)
        return;
    removeSliderEvent();
    // Each event sends the slider's value at that moment; this controller is the connections'
    // context, so they end with it.
    sliderConnections_ = {
        connect(playSlider_, &Slider::touchDown, this, [this] { session_.playback().playSliderDown(playSlider_->value()); }),
        connect(playSlider_, &Slider::valueChanged, this, [this] { session_.playback().playSliderChanged(playSlider_->value()); }),
        connect(playSlider_, &Slider::touchUp, this, [this] { session_.playback().playSliderUp(playSlider_->value()); }),
    };
}

void FileListTableViewController::removeSliderEvent()
{
    for (const auto &connection : sliderConnections_)
        disconnect(connection);
    // Cleared so a later call has nothing stale to disconnect.
    sliderConnections_.clear();
}

// ---- What the session reports

std::vector<IndexPath> FileListTableViewController::indexPathsForSelectedRows() const
{
    // Reads table_ directly instead of through tableView(), so asking before the view loads
    // answers empty rather than loading it; isEditing answers false the same way.
    return table_ ? table_->indexPathsForSelectedRows() : std::vector<IndexPath>();
}

bool FileListTableViewController::isEditing() const
{
    return table_ && table_->isEditing();
}

void FileListTableViewController::reloadTable()
{
    // Titles are dropped before the reload, so each header sums its section as the tree is now.
    headerTitles_.clear();
    tableView()->reloadData();
}

void FileListTableViewController::reloadRow(IndexPath indexPath)
{
    tableView()->reloadRow(indexPath);
}

void FileListTableViewController::selectRow(IndexPath indexPath, bool animated)
{
    tableView()->selectRow(indexPath, animated);
}

void FileListTableViewController::deselectRow(IndexPath indexPath, bool animated)
{
    tableView()->deselectRow(indexPath, animated);
}

void FileListTableViewController::scrollToTop()
{
    tableView()->scrollToTop();
}

void FileListTableViewController::resignSearchBar()
{
    if (searchBar_)
        searchBar_->resignFirstResponder();
}

void FileListTableViewController::showOverlay(bool overRootView)
{
    // Covers the root view only when asked and when the root view still exists; otherwise it
    // covers this level's own view.
    auto *overlay = new ProgressOverlay(overRootView && rootView_ ? rootView_.data() : view());
    HUD_ = overlay;
    connect(overlay, &ProgressOverlay::wasHidden, this, [this, overlay] {
        // HUD_ names only the newest overlay. If overlay A hides after B was shown, this check
        // fails and neither HUD_ nor the session is touched; only B's hiding reports
        // overlayDidHide.
        if (HUD_ == overlay) {
            HUD_ = nullptr;
            session_.overlayDidHide();
        }
    });
    overlay->show();
}

void FileListTableViewController::hideOverlay()
{
    // Hides the newest overlay only; an older one still shown is left as it is.
    if (HUD_)
        HUD_->hide();
}

void FileListTableViewController::setRootInteraction(bool enabled)
{
    if (rootView_)
        ui::setTouchesEnabled(rootView_, enabled);
}

void FileListTableViewController::controlsDidChange(bool enabled, bool fileControlsEnabled, bool sliderTouchable)
{
    // The direct children of the control view and the surviving extra views are gathered into one
    // list.
    std::vector<QWidget *> views;
    if (controlView_)
        for (QWidget *child : controlView_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            views.push_back(child);
    for (const auto &view : otherControlViews_)
        if (view)
            views.push_back(view);
    for (QWidget *view : views) {
        // Exactly these classes: a subclass of a button (a composite control) is left alone.
        // Tag 100: the buttons that stay usable; tag 200: those that need a file.
        if (typeid(*view) == typeid(Button)) {
            auto *button = static_cast<Button *>(view);
            // For example, with enabled true and fileControlsEnabled false, a tag-200 button is
            // disabled, a tag-0 button is enabled, and a tag-100 button is kept as it was. Sliders
            // only have their touches switched.
            if (button->tag() != 100)
                button->setEnabled(button->tag() == 200 ? fileControlsEnabled : enabled);
        } else if (typeid(*view) == typeid(Slider)) {
            ui::setTouchesEnabled(view, sliderTouchable);
        }
    }
}

void FileListTableViewController::sliderDidChange(double minimum, double maximum, double value)
{
    if (!playSlider_)
        return;
    playSlider_->setMinimum(minimum);
    playSlider_->setMaximum(maximum);
    playSlider_->setValue(value);
}

void FileListTableViewController::sliderBubbleDidChange(const std::optional<std::string> &text)
{
    if (!playSlider_)
        return;
    // No text hides the bubble; with text, a bubble already shown is updated in place and
    // otherwise it is opened with that text.
    if (!text)
        playSlider_->hidePopUpView();
    else if (playSlider_->isPopUpShown())
        playSlider_->setPopUpText(qs(*text));
    else
        playSlider_->showPopUpView(qs(*text));
}

void FileListTableViewController::timesDidChange(double elapsed, double remaining)
{
    if (timeLabel_)
        timeLabel_->setText(qs(Helper::shared().displayTime(elapsed)));
    if (timeRightLabel_)
        timeRightLabel_->setText(qs(Helper::shared().displayTime(remaining)));
}

void FileListTableViewController::showNameAlert(const std::string &name)
{
    inputAlert_ = new AlertView(ui::text("EnterNewName"), QString(), ui::text("Cancel"), {ui::text("OK")});
    inputAlert_->setTag(1);
    inputAlert_->setStyle(AlertView::Style::PlainTextInput);
    inputAlert_->textField()->setClearButtonEnabled(true);
    inputAlert_->textField()->setText(qs(name));
    // The handler holds its own QPointer to this alert, so a later alert replacing inputAlert_
    // does not change which text field it reads; a destroyed alert or field gives an empty name.
    // Every dismissal, chosen or not, reaches the session with its index.
    connect(inputAlert_, &AlertView::didDismiss, this, [this, alert = inputAlert_](int index) {
        const QString typed = alert && alert->textField() ? alert->textField()->text() : QString();
        session_.nameAlertDidDismiss(index, typed.toStdString());
    });
    inputAlert_->show();
    inputAlert_->textField()->setFocus();
    // The whole name is selected: typing replaces it, an arrow key keeps it to edit.
    inputAlert_->textField()->selectAll();
}

void FileListTableViewController::showRenameRefused()
{
    (new AlertView(QString(), ui::text("CanNotUseFilename"), ui::text("OK")))->show();
}

void FileListTableViewController::showPlayError(const std::string &name, const std::string &reason)
{
    playErrorAlert_.show(name, reason);
}

QObject *FileListTableViewController::showPreview(const RecordItem::Ptr &item, int tag)
{
    // Without a hook no preview opens and the session gets null.
    return previewHook_ ? previewHook_(item, tag) : nullptr;
}

void FileListTableViewController::playStatusDidChange()
{
    // Each relay below forwards one session report to the owner and does nothing once the owner's
    // lifetime object is gone.
    if (auto *d = delegate())
        d->fileListTableViewControllerPlayStatusDidChange(this);
}

void FileListTableViewController::startedPlay()
{
    if (auto *d = delegate())
        d->fileListTableViewControllerStartPlay(this);
}

void FileListTableViewController::navToItem(const RecordItem::Ptr &folder)
{
    if (auto *d = delegate())
        d->fileListTableViewControllerNavToItem(this, folder);
}

void FileListTableViewController::needBack()
{
    if (auto *d = delegate())
        d->fileListTableViewControllerNeedBack(this);
}

void FileListTableViewController::needDelete()
{
    if (auto *d = delegate())
        d->fileListTableViewControllerNeedDelete(this);
}

void FileListTableViewController::popAction()
{
    if (auto *d = delegate())
        d->fileListTableViewControllerPopAction(this);
}

void FileListTableViewController::searchWithKey(const std::string &key)
{
    if (auto *d = delegate())
        d->fileListTableViewControllerSearchWithKey(this, key);
}

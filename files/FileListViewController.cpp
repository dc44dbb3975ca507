/*
 * Runs the file list screen as a stack of list levels. viewControllers_ holds them front to back:
 * the front is the top level and the back is the current one (fileListTableViewController_), each
 * with its view inside this screen's view and the playback bar attached. The screen is each
 * level's delegate: a folder or search request pushes a new level that slides in from the right, a
 * back request slides the current one out and drops it, and newReloadFiles returns to the top
 * level before reloading. The public queries and transport actions read or drive the current
 * level's session, the latter through the bar. Hooks let the owner supply Wi-Fi, delete
 * confirmation, trim mode, popover and tag handling.
 */
#include "files/FileListViewController.h"

#include "files/FileListActions.h"
#include "files/FileListGestures.h"
#include "files/FileListPlaybackBar.h"
#include "files/LevelStack.h"
#include "files/PreviewPresenter.h"

#include "engine/Player.h"
#include "files/FileListTableViewController.h"
#include "files/TrimViewController.h"
#include "platform/core/DeviceProfile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace {

// Length of every slide between levels, in seconds.
constexpr double slideSeconds = 0.3;

} // namespace

FileListViewController::FileListViewController(Navigator &navigator)
    : navigator_(navigator), previewPresenter_(std::make_unique<PreviewPresenter>(*this))
{
    actions_ = std::make_unique<FileListActions>(*this);
}

FileListViewController::~FileListViewController()
{
    // actions_ goes first, while the bar, the presenter and the levels it was built with still
    // exist.
    actions_.reset();
    // handView_ sits on the navigator's root view rather than in this screen's view, so it is
    // deleted here by hand.
    if (handView_)
        delete handView_;
}

void FileListViewController::setTrimPanel(TrimViewController *trim)
{
    trimPanel_ = trim;
    // Existing levels get the panel now; new ones get it when they are created.
    for (const auto &level : viewControllers_)
        level->setTrimViewController(trim);
}

// ---- Creation

void FileListViewController::loadView()
{
    QWidget *view = ui::makeView(nullptr);
    setView(view);
    backgroundView_ = new ImageView("Background.png", view);
    backgroundView_->setContentMode(ImageView::ContentMode::AspectFill);
    // The bar must exist before the first level, which attaches itself to it.
    bar_ = std::make_unique<FileListPlaybackBar>(*this);
    newFileListTableViewController(0);
    new FileListGestures(*this);
    handView_ = ui::makeView(navigator_.rootView());
    // handView_ starts hidden; layoutToOrientation places it.
    handView_->hide();
}

FileListTableViewController *FileListViewController::newFileListTableViewController(double x)
{
    leaveTrimMode();
    auto level = std::make_unique<FileListTableViewController>();
    FileListTableViewController *list = level.get();
    // The bar's speed and earpiece hold for every level of the screen.
    if (!viewControllers_.empty())
        list->session().playback().shareChoices(viewControllers_.front()->session().playback());
    viewControllers_.push_back(std::move(level));
    // The new level is current before layoutCurrentLevel runs below, since that sizes whatever
    // level is current.
    fileListTableViewController_ = list;
    // The screen is both the delegate and its lifetime object, so the level stops relaying once
    // this screen is destroyed.
    list->setDelegate(this, this);
    list->setTrimViewController(trimPanel_);
    list->setRootView(navigator_.rootView());
    bar_->attach(*list);
    list->setWifiShareHook([this] {
        if (hooks_.wifiShare)
            hooks_.wifiShare(*this);
    });
    list->setPreviewHook([this](const RecordItem::Ptr &item, int tag) -> QObject * {
        previewPresenter_->showPreview(item, tag);
        return previewPresenter_->playViewController();
    });
    // tableView() also loads the level's view. Rows take one selection at a time and none during
    // editing.
    TableView *table = list->tableView();
    table->setAllowsSelection(true);
    table->setAllowsSelectionDuringEditing(false);
    table->setAllowsMultipleSelection(false);
    table->setAllowsMultipleSelectionDuringEditing(false);
    list->view()->setParent(view());
    list->view()->show();
    // The new view was added last, so the bar is raised back over it.
    bar_->bringControlToFront();
    layoutCurrentLevel();
    // On a pad, each level after the first also lays out its header for the current orientation.
    if (DeviceProfile::current().isPad() && viewControllers_.size() > 1)
        list->layoutToOrientation(navigator_.customOrientation(), false);
    // Layout kept the view's initial x, and this places it: push passes the covered view's width,
    // so the new level starts just right of it.
    list->view()->move(qRound(x), list->view()->y());
    return list;
}

// ---- The stack

void FileListViewController::setRootTouches(bool enabled)
{
    if (QWidget *root = navigator_.rootView())
        ui::setTouchesEnabled(root, enabled);
}

void FileListViewController::push(const std::function<void(FileListTableViewController &)> &mode)
{
    // Touches stay off until the slide ends, and the current level's player stops before a level
    // is added.
    setRootTouches(false);
    stopPlay();
    // The bar is told the count the stack will have: 2 when pushing from the top level.
    bar_->showExport(isPortrait(), viewControllers_.size() + 1);
    QWidget *covered = fileListTableViewController_->view();
    const int w = covered->width();
    FileListTableViewController *level = newFileListTableViewController(w);
    // The mode is set before reloadFiles, so the load uses the folder or the search key.
    mode(*level);
    level->session().reloadFiles();
    QPointer<QWidget> coveredView(covered);
    QPointer<QWidget> levelView(level->view());
    Animation::run(
        view(), slideSeconds,
        [coveredView, levelView, w](double t) {
            if (coveredView)
                coveredView->move(qRound(-w * t), coveredView->y());
            if (levelView)
                levelView->move(qRound(w * (1 - t)), levelView->y());
        },
        [this] { setRootTouches(true); });
}

void FileListViewController::fileListTableViewControllerNavToItem(FileListTableViewController *,
                                                                  const RecordItem::Ptr &item)
{
    push([item](FileListTableViewController &level) { level.session().setParentItem(item); });
}

void FileListViewController::fileListTableViewControllerSearchWithKey(FileListTableViewController *,
                                                                      const std::string &key)
{
    push([key](FileListTableViewController &level) { level.session().setSearchKey(key); });
}

void FileListViewController::popLevel()
{
    // The top level is never popped.
    if (viewControllers_.size() < 2)
        return;
    setRootTouches(false);
    stopPlay();
    // The leaving level's controls are switched off before the slide, and the level below reloads
    // before it shows.
    fileListTableViewController_->session().setControlViewEnabled(false);
    bar_->showExport(isPortrait(), viewControllers_.size() - 1);
    FileListTableViewController *below = viewControllers_[viewControllers_.size() - 2].get();
    below->session().reloadData();
    QPointer<QWidget> belowView(below->view());
    QPointer<QWidget> currentView(fileListTableViewController_->view());
    const int w = currentView->width();
    Animation::run(
        view(), slideSeconds,
        [belowView, currentView, w](double t) {
            if (belowView)
                belowView->move(qRound(-w * (1 - t)), belowView->y());
            if (currentView)
                currentView->move(qRound(w * t), currentView->y());
        },
        [this] {
            // Only the top level of the stack is dropped, and only after the slide; the new
            // current level then gets viewWillAppear and touches come back.
            dropLevelsAbove(viewControllers_.size() - 1);
            fileListTableViewController_->session().viewWillAppear();
            setRootTouches(true);
        });
}

void FileListViewController::dropLevelsAbove(size_t count)
{
    // A level leaving the stack stops its own player first: nothing keeps sounding without
    // a control. The level below is current before the next one stops, since stopping reports
    // to this screen, which reads the current level.
    while (viewControllers_.size() > count) {
        // Callers here always pass at least 1, so the top level always stays.
        viewControllers_.back()->session().playback().stopPlay();
        // The level is destroyed here, since viewControllers_ owns it.
        viewControllers_.pop_back();
        fileListTableViewController_ = viewControllers_.back().get();
    }
}

void FileListViewController::fileListTableViewControllerNeedBack(FileListTableViewController *)
{
    popLevel();
}

void FileListViewController::back()
{
    if (viewControllers_.size() < 2)
        return;
    // Returns to the top level at once, with no slide. Its view is put back at x 0 and the levels
    // above are dropped, each stopping its own player. Then the top level's own player is stopped.
    bar_->showExport(isPortrait(), 1);
    QWidget *top = viewControllers_.front()->view();
    top->move(0, top->y());
    dropLevelsAbove(1);
    stopPlay();
}

void FileListViewController::newReloadFiles()
{
    // After a recording or an import the review question may come again in this launch.
    previewPresenter_->review().setWaitingReview(false);
    FileListTableViewController *top = viewControllers_.front().get();
    // levels::returnToTop chooses from the stack size and the top session's isWatch(): reload in
    // place, jump, or slide.
    const levels::ReturnToTop how = levels::returnToTop(viewControllers_.size(), top->session().isWatch());
    if (how == levels::ReturnToTop::ReloadInPlace) {
        top->session().newReloadFiles();
        return;
    }
    bar_->showExport(isPortrait(), 1);
    const auto reloadTop = [this] {
        dropLevelsAbove(1);
        setRootTouches(true);
        viewControllers_.front()->session().newReloadFiles();
    };
    QPointer<QWidget> topView(top->view());
    QPointer<QWidget> currentView(fileListTableViewController_->view());
    // The top view slides from its own x (-375 after one push at width 375) to 0, while the
    // current view slides off to the right.
    const int topX = topView->x();
    const int w = currentView->width();
    const auto slide = [topView, currentView, topX, w](double t) {
        if (topView)
            topView->move(qRound(topX * (1 - t)), topView->y());
        if (currentView)
            currentView->move(qRound(w * t), currentView->y());
    };
    if (how == levels::ReturnToTop::Jump) {
        // A jump shows the end of the slide at once and reloads straight away; touches are
        // switched off only in the animated case.
        slide(1);
        reloadTop();
        return;
    }
    setRootTouches(false);
    Animation::run(view(), slideSeconds, slide, reloadTop);
}

void FileListViewController::reloadFiles()
{
    // Reloads the current level only, not the whole stack.
    fileListTableViewController_->session().reloadFiles();
}

// ---- The list page's contract

bool FileListViewController::isLoading() const
{
    // These reads all go to the current level, whichever level that is.
    return fileListTableViewController_->session().isLoading();
}

bool FileListViewController::paused() const
{
    return fileListTableViewController_->session().playback().paused();
}

bool FileListViewController::isPlaying() const
{
    return fileListTableViewController_->session().playback().isPlaying();
}

Player *FileListViewController::currentPlayer() const
{
    return fileListTableViewController_->session().playback().currentPlayer();
}

RecordItem::Ptr FileListViewController::currentItem() const
{
    return fileListTableViewController_->session().currentItem();
}

TableView *FileListViewController::tableView() const
{
    return fileListTableViewController_->tableView();
}

double FileListViewController::currentPlayerDuration() const
{
    Player *player = currentPlayer();
    // Answers 0 when no player is current; the same holds for the time below.
    return player ? player->duration() : 0;
}

double FileListViewController::currentPlayerTime() const
{
    Player *player = currentPlayer();
    return player ? player->currentTime() : 0;
}

std::string FileListViewController::currentItemName() const
{
    const RecordItem::Ptr item = currentItem();
    return item ? item->displayFilemame() : std::string();
}

int FileListViewController::stepSeconds() const
{
    // The step is the same for every level and comes from FileListPlayback rather than any
    // session.
    return FileListPlayback::stepSeconds();
}

void FileListViewController::selectNewRecording(bool byWatch)
{
    // The top level selects it when its reload ends, whatever level is in front now.
    FileListSession &top = viewControllers_.front()->session();
    top.setIsWatch(byWatch);
    top.setNeedSelectFirst(true);
    newReloadFiles();
}

bool FileListViewController::selectFirst()
{
    return fileListTableViewController_->session().selectFirst();
}

bool FileListViewController::previous()
{
    return fileListTableViewController_->session().previous();
}

bool FileListViewController::next()
{
    return fileListTableViewController_->session().next();
}

void FileListViewController::play()
{
    // With no current item the first one is selected, whether or not that succeeds, before the
    // bar's play action runs.
    if (!currentItem())
        selectFirst();
    bar_->playAction();
}

void FileListViewController::pause()
{
    bar_->pauseAction();
}

void FileListViewController::plus()
{
    bar_->plusSecAction();
}

void FileListViewController::minus()
{
    bar_->minusSecAction();
}

void FileListViewController::didFinishFileTransfer(bool sent)
{
    if (hooks_.fileTransferFinished)
        hooks_.fileTransferFinished(*this, sent);
}

void FileListViewController::stopPlay()
{
    // Trim mode ends before the player stops; only the current level's player is stopped.
    leaveTrimMode();
    fileListTableViewController_->session().playback().stopPlay();
}

void FileListViewController::leaveTrimMode()
{
    if (hooks_.leaveTrimMode)
        hooks_.leaveTrimMode(*this);
}

void FileListViewController::hiddenActionSheet()
{
    // Each part closes its own open sheets or alerts. The current level goes last, which also
    // takes the search bar's keyboard and dismisses the name alert.
    if (hooks_.dismissPopover)
        hooks_.dismissPopover(*this);
    actions_->menus().hiddenActionSheet();
    actions_->share().hiddenActionSheet();
    previewPresenter_->hiddenActionSheet();
    fileListTableViewController_->hiddenActionSheet();
}

void FileListViewController::setUserInteractionEnabled(bool enabled)
{
    // Switches touches on this screen's view, not on the navigator's root view as setRootTouches
    // does.
    ui::setTouchesEnabled(view(), enabled);
}

// ---- Delegate

void FileListViewController::fileListTableViewControllerPopAction(FileListTableViewController *)
{
    // A long press on a row opens the bar's export action.
    bar_->exportAction();
}

void FileListViewController::fileListTableViewControllerNeedDelete(FileListTableViewController *)
{
    // Without a hook, a committed delete is neither confirmed nor carried out here.
    if (hooks_.confirmDelete)
        hooks_.confirmDelete(*this);
}

void FileListViewController::fileListTableViewControllerPlayStatusDidChange(FileListTableViewController *)
{
    const RecordItem::Ptr item = currentItem();
    // The bar shows playing only when a current item exists and is playing.
    bar_->showPlaying(item && item->isPlaying());
}

void FileListViewController::fileListTableViewControllerControlStatusDidChange(FileListTableViewController *)
{
    bar_->setSkipTitles();
}

void FileListViewController::fileListTableViewControllerStartPlay(FileListTableViewController *)
{
    previewPresenter_->checkReivew();
}

void FileListViewController::fileListTableViewControllerWithButtonIndex(FileListTableViewController *, int index,
                                                                        int tag)
{
    // The hook receives the tag before the button index.
    if (hooks_.processWithTag)
        hooks_.processWithTag(*this, tag, index);
}

// ---- Going back

bool FileListViewController::goBack()
{
    // levels::back decides from the stack size and the orientation. Only a pop answers true; going
    // to the record page, or any other outcome, answers false.
    const levels::Back step = levels::back(viewControllers_.size(), isPortrait());
    if (step == levels::Back::PopLevel)
        popLevel();
    else if (step == levels::Back::RecordPage)
        toRecordPage();
    return step == levels::Back::PopLevel;
}

void FileListViewController::backAction(QPoint point)
{
    // The point is in this screen's view coordinates, which the level views' geometry uses since
    // they are its children; a point outside the current level does nothing.
    if (fileListTableViewController_->view()->geometry().contains(point))
        goBack();
}

void FileListViewController::toRecordPage()
{
    stopPlay();
    navigator_.navViewWithIndex(0);
}

// ---- Layout

bool FileListViewController::isPortrait() const
{
    return navigator_.isPortrait();
}

void FileListViewController::layoutCurrentLevel()
{
    QWidget *table = fileListTableViewController_->view();
    // Keeps the level's x, so a level placed off screen stays there; the level fills the width and
    // the height above the bar.
    ui::setFrame(table, table->x(), 0, view()->width(), view()->height() - FileListPlaybackBar::height);
}

void FileListViewController::layoutToOrientation(int orientation, bool isOrientation)
{
    // Orientations 1 and 2 are taken as portrait, every other value as landscape.
    const bool portrait = orientation == 1 || orientation == 2;
    const QSizeF page = Screen::pageSize(orientation);
    const double w = page.width();
    const double h = page.height();
    QWidget *view = this->view();
    // The view is aligned to the parent's bottom and placed one page width from the parent's left:
    // with a parent 812 high and a page 768 high, y is 44.
    const double y = view->parentWidget() ? view->parentWidget()->height() - h : 0;
    ui::setFrame(view, w, y, w, h);
    // The background starts y above the view and is y taller, so it reaches the parent's top: -44
    // and 812 in the example above.
    ui::setFrame(backgroundView_, 0, -y, w, h + y);
    bar_->layoutToPage(w, h, portrait, viewControllers_.size());
    layoutCurrentLevel();
    for (const auto &level : viewControllers_)
        level->layoutToOrientation(orientation, isOrientation);
    if (trimPanel_)
        trimPanel_->layoutToOrientation(orientation, isOrientation);
    if (handView_ && handView_->parentWidget()) {
        // The 2×2 mark goes at x w/2 - 1 in portrait and 1.5w - 1 otherwise (186.5 at w 375 in
        // portrait). Its top is where the bar's bottom view begins, mapped into the mark's parent.
        const double x = portrait ? w / 2 - 1 : 1.5 * w - 1;
        const QPoint barTop = bar_->bottomView()->mapTo(handView_->parentWidget(), QPoint(0, 0));
        ui::setFrame(handView_, x, barTop.y(), 2, 2);
    }
    // The bar's controls are laid out last, at the new page width.
    bar_->layoutControls(w);
}

void FileListViewController::viewWillLayoutSubviews()
{
    // Each layout pass runs only the bar's pad rules.
    bar_->applyPadHideRules();
}

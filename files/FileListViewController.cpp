#include "files/FileListViewController.h"

#include "files/FileListActions.h"
#include "files/FileListGestures.h"
#include "files/LevelStack.h"
#include "files/PreviewPresenter.h"
#include "files/StepSeconds.h"

#include "engine/Player.h"
#include "files/FileListTableViewController.h"
#include "files/TrimViewController.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ValueBubble.h"
#include "platform/ui/View.h"
#include "common/Helper.h"

namespace {

constexpr double barHeight = 109;
constexpr double slideSeconds = 0.3;

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

QFont systemFont(int points, bool bold = false)
{
    QFont font;
    font.setPixelSize(points);
    font.setBold(bold);
    return font;
}

// The main screen's width: the 320 / 375 / 414 rules follow the device, never the window.
double screenWidth()
{
    return DeviceProfile::current().width();
}

void setFloatingLook(Button *button)
{
    button->setBorder(Qt::darkGray, 1);
    button->setBackgroundColor(QColor(0, 0, 0, 204));
}

void setPlainLook(Button *button)
{
    button->setBorder(Qt::transparent, 0);
    button->setBackgroundColor(Qt::transparent);
}

} // namespace

FileListViewController::FileListViewController(Navigator &navigator)
    : navigator_(navigator), previewPresenter_(std::make_unique<PreviewPresenter>(*this))
{
    actions_ = std::make_unique<FileListActions>(*this);
}

FileListViewController::~FileListViewController()
{
    actions_.reset();
    hiddenStepPopover();
    if (handView_)
        delete handView_;
}

void FileListViewController::setTrimPanel(TrimViewController *trim)
{
    trimPanel_ = trim;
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
    makeBar();
    newFileListTableViewController(0);
    new FileListGestures(*this);
    handView_ = ui::makeView(navigator_.rootView());
    handView_->hide();
}

Button *FileListViewController::makeSkipButton(const QString &sign)
{
    auto *button = new Button(bottomView_);
    button->setTag(200);
    button->setTitleFont(systemFont(13));
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::lightGray, Button::State::Highlighted);
    button->setTitleColor(Qt::darkGray, Button::State::Disabled);
    button->setEnabled(false);
    button->setProperty("sign", sign);
    return button;
}

Button *FileListViewController::makeFloatingButton(int tag)
{
    auto *button = new Button(bottomView_);
    button->setTag(tag);
    return button;
}

void FileListViewController::makeBar()
{
    QWidget *view = this->view();
    bottomView_ = ui::makeView(view);
    trimContainer_ = ui::makeView(view);
    trimContainer_->hide();
    bottomBackgroundView_ = new ImageView("BottomBackground.png", bottomView_);

    playSlider_ = new Slider(bottomView_);
    playSlider_->setTag(999);
    ui::setTouchesEnabled(playSlider_, false);
    for (Label **label : {&timeLabel_, &timeRightLabel_}) {
        *label = new Label(bottomView_);
        (*label)->setAlignment(Qt::AlignCenter);
        (*label)->setTextColor(Qt::white);
        QFont font("Helvetica");
        font.setPixelSize(10);
        (*label)->setFont(font);
        (*label)->setText(qs(Helper::shared().displayTime(0)));
    }

    backButton_ = new Button(bottomView_);
    backButton_->setTag(100);
    backButton_->setImage("BlueLeft.png");
    backImageView_ = new ImageView("Back.png", backButton_);
    backImageView_->setContentMode(ImageView::ContentMode::AspectFit);
    backButton_->addTarget([this] { backAction(); });

    exportAreaView_ = ui::makeView(bottomView_);
    // Only an anchor for the pad's menus: clicks go through it to the back button.
    ui::setTouchesEnabled(exportAreaView_, false);
    fullExportButton_ = new Button(bottomView_);
    fullExportButton_->setImage("BlueButton.png");
    fullExportImageView_ = new ImageView("Export.png", fullExportButton_);
    fullExportImageView_->setContentMode(ImageView::ContentMode::AspectFit);
    smallExportButton_ = new Button(bottomView_);
    smallExportButton_->setImage("BlueRight.png");
    smallExportImageView_ = new ImageView("Export.png", smallExportButton_);
    smallExportImageView_->setContentMode(ImageView::ContentMode::AspectFit);
    for (Button *button : {fullExportButton_, smallExportButton_}) {
        button->setEnabled(false);
        button->addTarget([this] { exportAction(); });
    }
    fullExportButton_->hide();
    exportButton_ = smallExportButton_;

    minusSecButton_ = makeSkipButton("-");
    minusSecButton_->addTarget([this] { minusSecAction(); });
    plusSecButton_ = makeSkipButton("+");
    plusSecButton_->addTarget([this] { plusSecAction(); });
    setSkipTitles();

    playButton_ = makeFloatingButton(200);
    playButton_->setImage("SmallPlayW.png");
    playButton_->setEnabled(false);
    playButton_->addTarget([this] { playAction(); });
    pauseButton_ = makeFloatingButton(200);
    pauseButton_->setImage("SmallPauseW.png");
    pauseButton_->setEnabled(false);
    pauseButton_->hide();
    pauseButton_->addTarget([this] { pauseAction(); });

    speedButton_ = makeFloatingButton(100);
    speedButton_->setTitle("1x");
    speedButton_->setTitleFont(systemFont(13));
    speedButton_->setTitleColor(Qt::white);
    speedButton_->setTitleColor(Qt::white, Button::State::Highlighted);
    speedButton_->addTarget([this] { speedAction(); });
    loopButton_ = makeFloatingButton(100);
    loopButton_->setImage("LoopOff.png");
    loopButton_->setImageContentMode(ImageView::ContentMode::AspectFit);
    loopButton_->addTarget([this] { loopAction(); });
    if (!DeviceProfile::current().isPad()) {
        speakerButton_ = makeFloatingButton(100);
        speakerButton_->setTitle(QString::fromUtf8("\u2706"));
        speakerButton_->setTitleFont(systemFont(16));
        speakerButton_->setTitleColor(Qt::white);
        speakerButton_->addTarget([this] { speakerAction(); });
    }

    editButton_ = new Button(bottomView_);
    editButton_->setTag(100);
    editButton_->setImage("RedButton.png");
    editLabel_ = new Label(editButton_);
    editLabel_->setFont(systemFont(16, true));
    editLabel_->setTextColor(Qt::white);
    editLabel_->setAlignment(Qt::AlignCenter);
    editLabel_->setAdjustsFontSizeToFitWidth(true);
    editLabel_->setText(ui::text("Edit"));
    editButton_->addTarget([this] { editAction(); });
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
    fileListTableViewController_ = list;
    list->setDelegate(this, this);
    list->setTrimViewController(trimPanel_);
    list->setRootView(navigator_.rootView());
    list->setControlView(bottomView_);
    if (screenWidth() < 375)
        list->setOtherControlViews({playButton_, pauseButton_, minusSecButton_, plusSecButton_});
    else
        list->setOtherControlViews({minusSecButton_, plusSecButton_});
    list->setPlaySlider(playSlider_);
    list->setTimeLabel(timeLabel_);
    list->setTimeRightLabel(timeRightLabel_);
    list->setWifiShareHook([this] {
        if (hooks_.wifiShare)
            hooks_.wifiShare(*this);
    });
    list->setPreviewHook([this](const RecordItem::Ptr &item, int tag) -> QObject * {
        previewPresenter_->showPreview(item, tag);
        return previewPresenter_->playViewController();
    });
    TableView *table = list->tableView();
    table->setAllowsSelection(true);
    table->setAllowsSelectionDuringEditing(false);
    table->setAllowsMultipleSelection(false);
    table->setAllowsMultipleSelectionDuringEditing(false);
    list->addSliderEvent();
    list->view()->setParent(view());
    list->view()->show();
    bringControlToFront();
    layoutCurrentLevel();
    if (DeviceProfile::current().isPad() && viewControllers_.size() > 1)
        list->layoutToOrientation(navigator_.customOrientation(), false);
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
    setRootTouches(false);
    stopPlay();
    showExport(isPortrait(), viewControllers_.size() + 1);
    QWidget *covered = fileListTableViewController_->view();
    const int w = covered->width();
    FileListTableViewController *level = newFileListTableViewController(w);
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
    if (viewControllers_.size() < 2)
        return;
    setRootTouches(false);
    stopPlay();
    fileListTableViewController_->session().setControlViewEnabled(false);
    showExport(isPortrait(), viewControllers_.size() - 1);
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
        viewControllers_.back()->session().playback().stopPlay();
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
    showExport(isPortrait(), 1);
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
    const levels::ReturnToTop how = levels::returnToTop(viewControllers_.size(), top->session().isWatch());
    if (how == levels::ReturnToTop::ReloadInPlace) {
        top->session().newReloadFiles();
        return;
    }
    showExport(isPortrait(), 1);
    const auto reloadTop = [this] {
        dropLevelsAbove(1);
        setRootTouches(true);
        viewControllers_.front()->session().newReloadFiles();
    };
    QPointer<QWidget> topView(top->view());
    QPointer<QWidget> currentView(fileListTableViewController_->view());
    const int topX = topView->x();
    const int w = currentView->width();
    const auto slide = [topView, currentView, topX, w](double t) {
        if (topView)
            topView->move(qRound(topX * (1 - t)), topView->y());
        if (currentView)
            currentView->move(qRound(w * t), currentView->y());
    };
    if (how == levels::ReturnToTop::Jump) {
        slide(1);
        reloadTop();
        return;
    }
    setRootTouches(false);
    Animation::run(view(), slideSeconds, slide, reloadTop);
}

void FileListViewController::reloadFiles()
{
    fileListTableViewController_->session().reloadFiles();
}

// ---- The list page's contract

bool FileListViewController::isLoading() const
{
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
    return FileListPlayback::stepSeconds();
}

void FileListViewController::setStepSeconds(int seconds)
{
    StepSeconds::store(seconds);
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
    if (!currentItem())
        selectFirst();
    playAction();
}

void FileListViewController::pause()
{
    pauseAction();
}

void FileListViewController::plus()
{
    plusSecAction();
}

void FileListViewController::minus()
{
    minusSecAction();
}

void FileListViewController::didFinishFileTransfer(bool sent)
{
    if (hooks_.fileTransferFinished)
        hooks_.fileTransferFinished(*this, sent);
}

void FileListViewController::stopPlay()
{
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
    if (hooks_.dismissPopover)
        hooks_.dismissPopover(*this);
    actions_->menus().hiddenActionSheet();
    actions_->share().hiddenActionSheet();
    previewPresenter_->hiddenActionSheet();
    fileListTableViewController_->hiddenActionSheet();
}

void FileListViewController::setUserInteractionEnabled(bool enabled)
{
    ui::setTouchesEnabled(view(), enabled);
}

// ---- Delegate

void FileListViewController::fileListTableViewControllerPopAction(FileListTableViewController *)
{
    exportAction();
}

void FileListViewController::fileListTableViewControllerNeedDelete(FileListTableViewController *)
{
    if (hooks_.confirmDelete)
        hooks_.confirmDelete(*this);
}

void FileListViewController::fileListTableViewControllerPlayStatusDidChange(FileListTableViewController *)
{
    const RecordItem::Ptr item = currentItem();
    const bool playing = item && item->isPlaying();
    playButton_->setVisible(!playing);
    pauseButton_->setVisible(playing);
}

void FileListViewController::fileListTableViewControllerControlStatusDidChange(FileListTableViewController *)
{
    setSkipTitles();
}

void FileListViewController::fileListTableViewControllerStartPlay(FileListTableViewController *)
{
    previewPresenter_->checkReivew();
}

void FileListViewController::fileListTableViewControllerWithButtonIndex(FileListTableViewController *, int index,
                                                                        int tag)
{
    if (hooks_.processWithTag)
        hooks_.processWithTag(*this, tag, index);
}

// ---- The bar's actions

void FileListViewController::backAction()
{
    const levels::Back step = levels::back(viewControllers_.size(), isPortrait());
    if (step == levels::Back::PopLevel) {
        fileListTableViewController_->session().setControlViewEnabled(false);
        popLevel();
        editLabel_->setText(ui::text("Edit"));
    } else if (step == levels::Back::RecordPage) {
        toRecordPage();
    }
}

void FileListViewController::backAction(QPoint point)
{
    if (!fileListTableViewController_->view()->geometry().contains(point))
        return;
    const levels::Back step = levels::back(viewControllers_.size(), isPortrait());
    if (step == levels::Back::PopLevel)
        popLevel();
    else if (step == levels::Back::RecordPage)
        toRecordPage();
}

void FileListViewController::toRecordPage()
{
    stopPlay();
    navigator_.navViewWithIndex(0);
}

void FileListViewController::exportAction()
{
    if (hooks_.exportAction)
        hooks_.exportAction(*this);
}

void FileListViewController::minusSecAction()
{
    if (trimPanel_ && trimPanel_->isShown())
        trimPanel_->minusSec(stepSeconds());
    else
        fileListTableViewController_->session().playback().minusSec(stepSeconds());
}

void FileListViewController::plusSecAction()
{
    if (trimPanel_ && trimPanel_->isShown())
        trimPanel_->plusSec(stepSeconds());
    else
        fileListTableViewController_->session().playback().plusSec(stepSeconds());
}

void FileListViewController::playAction()
{
    previewPresenter_->checkReivew();
    // The list reports whether it plays: the buttons follow its status change.
    fileListTableViewController_->session().playback().startPlay();
}

void FileListViewController::pauseAction()
{
    fileListTableViewController_->session().playback().pausePlay(true);
    playButton_->show();
    pauseButton_->hide();
}

void FileListViewController::speedAction()
{
    const playbackbar::Speed speed = playbackbar::nextSpeed(fileListTableViewController_->session().playback().speed());
    fileListTableViewController_->session().playback().setSpeed(speed.rate);
    speedButton_->setTitle(qs(speed.title));
    const QColor colour = speed.highlighted ? Qt::cyan : Qt::white;
    speedButton_->setTitleColor(colour);
    speedButton_->setTitleColor(colour, Button::State::Highlighted);
}

void FileListViewController::loopAction()
{
    const bool loop = !fileListTableViewController_->session().playback().loop();
    fileListTableViewController_->session().playback().setLoop(loop);
    loopButton_->setImage(loop ? "LoopOn.png" : "LoopOff.png");
}

void FileListViewController::speakerAction()
{
    const bool on = !fileListTableViewController_->session().playback().isHeadphone();
    fileListTableViewController_->session().playback().setIsHeadphone(on);
    const QColor colour = on ? Qt::cyan : Qt::white;
    speakerButton_->setTitleColor(colour);
    speakerButton_->setTitleColor(colour, Button::State::Highlighted);
}

void FileListViewController::editAction()
{
    FileListTableViewController *level = fileListTableViewController_;
    level->session().setControlViewEnabled(false);
    level->session().playback().stopPlay();
    TableView *table = level->tableView();
    if (table->isEditing()) {
        table->setEditing(false, true);
        editLabel_->setText(ui::text("Edit"));
        table->setAllowsMultipleSelectionDuringEditing(false);
    } else {
        table->setAllowsMultipleSelectionDuringEditing(true);
        table->deselectRow(table->indexPathForSelectedRow());
        table->setEditing(true, true);
        editLabel_->setText(ui::text("Done"));
    }
}

// ---- The skip step

void FileListViewController::setSkipTitles()
{
    const int step = stepSeconds();
    minusSecButton_->setTitle(QString("-%1s").arg(step));
    plusSecButton_->setTitle(QString("+%1s").arg(step));
}

void FileListViewController::stepUp(const QString &sign)
{
    const int n = FileListPlayback::stepSeconds();
    setStepSeconds(StepSeconds::next(n, true));
    if (stepPopover_)
        stepPopover_->setText(QString("%1%2s").arg(sign).arg(stepSeconds()));
    setSkipTitles();
}

void FileListViewController::stepDown(const QString &sign)
{
    const int n = FileListPlayback::stepSeconds();
    setStepSeconds(StepSeconds::next(n, false));
    if (stepPopover_)
        stepPopover_->setText(QString("%1%2s").arg(sign).arg(stepSeconds()));
    setSkipTitles();
}

void FileListViewController::stepPopoverWithView(QWidget *button, const QString &sign)
{
    if (!stepPopover_)
        stepPopover_ = new ValueBubble(nullptr);
    stepPopover_->setText(QString("%1%2s").arg(sign).arg(stepSeconds()));
    stepPopover_->showAbove(button);
}

void FileListViewController::hiddenStepPopover()
{
    delete stepPopover_;
    stepPopover_ = nullptr;
}

// ---- Layout

bool FileListViewController::isPortrait() const
{
    return navigator_.isPortrait();
}

void FileListViewController::showExport(bool portrait, size_t levels)
{
    const bool full = playbackbar::showsFullExport(portrait, levels);
    backButton_->setVisible(!full);
    smallExportButton_->setVisible(!full);
    fullExportButton_->setVisible(full);
    exportButton_ = full ? fullExportButton_ : smallExportButton_;
}

void FileListViewController::bringControlToFront()
{
    for (Button *button : {speakerButton_, minusSecButton_, plusSecButton_, speedButton_, loopButton_, playButton_,
                           pauseButton_})
        if (button)
            button->raise();
    bottomView_->raise();
    trimContainer_->raise();
}

void FileListViewController::layoutCurrentLevel()
{
    QWidget *table = fileListTableViewController_->view();
    ui::setFrame(table, table->x(), 0, view()->width(), view()->height() - barHeight);
}

void FileListViewController::layoutToOrientation(int orientation, bool isOrientation)
{
    const bool portrait = orientation == 1 || orientation == 2;
    const QSizeF page = Screen::pageSize(orientation);
    const double w = page.width();
    const double h = page.height();
    QWidget *view = this->view();
    const double y = view->parentWidget() ? view->parentWidget()->height() - h : 0;
    ui::setFrame(view, w, y, w, h);
    showExport(portrait, viewControllers_.size());
    ui::setFrame(backgroundView_, 0, -y, w, h + y);
    ui::setFrame(bottomView_, 0, h - barHeight, w, barHeight);
    trimContainer_->setGeometry(bottomView_->geometry());
    bottomBackgroundView_->setGeometry(bottomView_->rect());
    ui::setFrame(playSlider_, 65, 5, w - 130, 32);
    ui::setFrame(timeLabel_, 15, 10, 50, 22);
    ui::setFrame(timeRightLabel_, w - 65, 10, 50, 22);
    ui::setFrame(backButton_, 10, 43.5, 52, 52);
    ui::setFrame(backImageView_, QRectF(backButton_->rect()).adjusted(6, 16, -6, -16));
    ui::setFrame(fullExportButton_, 10, 43.5, 132, 52);
    ui::setFrame(exportAreaView_, 10, 43.5, 132, 52);
    ui::setFrame(fullExportImageView_, QRectF(fullExportButton_->rect()).adjusted(14, 14, -14, -14));
    ui::setFrame(smallExportButton_, 62, 43.5, 80, 52);
    ui::setFrame(smallExportImageView_, QRectF(smallExportButton_->rect()).adjusted(14, 14, -14, -14));
    ui::setFrame(editButton_, w - 142, 43.5, 132, 52);
    ui::setFrame(editLabel_, QRectF(editButton_->rect()).adjusted(10, 0, -10, 0));
    layoutCurrentLevel();
    for (const auto &level : viewControllers_)
        level->layoutToOrientation(orientation, isOrientation);
    if (trimPanel_)
        trimPanel_->layoutToOrientation(orientation, isOrientation);
    if (handView_ && handView_->parentWidget()) {
        const double x = portrait ? w / 2 - 1 : 1.5 * w - 1;
        const QPoint barTop = bottomView_->mapTo(handView_->parentWidget(), QPoint(0, 0));
        ui::setFrame(handView_, x, barTop.y(), 2, 2);
    }
    layoutControls(w);
    bringControlToFront();
}

void FileListViewController::placeControl(Button *button, QWidget *parent, const QRectF &frame, bool visible)
{
    button->setParent(parent);
    // A control placed over the list instead of in the bar floats in a frame of its own.
    if (parent == view())
        setFloatingLook(button);
    else
        setPlainLook(button);
    ui::setFrame(button, frame);
    button->setVisible(visible);
}

Button *FileListViewController::button(playbackbar::Control control) const
{
    using playbackbar::Control;
    switch (control) {
    case Control::Speed:
        return speedButton_;
    case Control::MinusSec:
        return minusSecButton_;
    case Control::PlusSec:
        return plusSecButton_;
    case Control::Loop:
        return loopButton_;
    case Control::Speaker:
        return speakerButton_;
    case Control::Play:
        return playButton_;
    case Control::Pause:
        return pauseButton_;
    }
    return nullptr;
}

void FileListViewController::layoutControls(double w)
{
    const playbackbar::Page page{.screenWidth = screenWidth(),
                                 .width = w,
                                 .barTop = double(bottomView_->y()),
                                 .playing = !pauseButton_->isHidden(),
                                 .hasSpeaker = speakerButton_ != nullptr};
    // In trim mode the panel stands in the bar's place with the bar's frame.
    QWidget *bar = trimPanel_ && trimPanel_->isShown() ? trimPanel_->view() : bottomView_;
    for (const playbackbar::Placement &placement : playbackbar::layout(page))
        placeControl(button(placement.control), placement.inBar ? bar : view(), placement.frame, placement.visible);
    applyPadHideRules();
}

void FileListViewController::viewWillLayoutSubviews()
{
    applyPadHideRules();
}

void FileListViewController::applyPadHideRules()
{
    if (!DeviceProfile::current().isPad())
        return;
    QWidget *root = navigator_.rootView();
    if (!root)
        return;
    for (const auto &[control, visible] : playbackbar::padVisibility(root->width()))
        button(control)->setVisible(visible);
}

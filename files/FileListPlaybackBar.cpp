/*
 * Builds and lays out the bottom playback bar of the file list screen: the slider and times, back
 * and export, the skip, play and pause, speed, loop and speaker buttons, and Edit, all made once
 * in the constructor inside bottomView_ on the screen's page. Each action works on whatever level
 * screen_.current() returns, through its session's FileListPlayback, or on the trim panel while it
 * is shown. attach hands the slider, labels and control views to a level. layoutToPage places the
 * bar at the page's bottom, and layoutControls asks playbackbar::layout where each control goes:
 * in the bar, in the trim panel standing in its place, or floating over the list.
 */
#include "files/FileListPlaybackBar.h"

#include "common/Helper.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "files/PreviewPresenter.h"
#include "files/StepSeconds.h"
#include "files/TrimViewController.h"
#include "platform/core/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ValueBubble.h"
#include "platform/ui/View.h"

namespace {

// The size is set in pixels; bold is optional.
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
    // Floating controls get a dark gray 1-pixel border over black at 204 of 255 alpha, that is 80
    // percent.
    button->setBorder(Qt::darkGray, 1);
    button->setBackgroundColor(QColor(0, 0, 0, 204));
}

void setPlainLook(Button *button)
{
    button->setBorder(Qt::transparent, 0);
    button->setBackgroundColor(Qt::transparent);
}

QString stepText(const QString &sign)
{
    // Sign "+" with a step of 5 gives "+5s".
    return QString("%1%2s").arg(sign).arg(FileListPlayback::stepSeconds());
}

} // namespace

// ---- Creation

FileListPlaybackBar::FileListPlaybackBar(FileListViewController &screen) : screen_(screen)
{
    // The bar and the trim container are siblings on the page; the container stays hidden until
    // showTrimPanel.
    QWidget *page = screen_.view();
    bottomView_ = ui::makeView(page);
    trimContainer_ = ui::makeView(page);
    trimContainer_->hide();
    bottomBackgroundView_ = new ImageView("BottomBackground.png", bottomView_);
    // Made in this order, each in front of the one before.
    makeTimes();
    makeBackAndExport();
    makeControls();
    makeEdit();
}

FileListPlaybackBar::~FileListPlaybackBar()
{
    // The step popover has no parent widget, so the bar deletes it itself.
    hiddenStepPopover();
}

void FileListPlaybackBar::makeTimes()
{
    playSlider_ = new Slider(bottomView_);
    playSlider_->setTag(999);
    ui::setTouchesEnabled(playSlider_, false);
    // Both time labels are built alike: centred, white, 10-pixel Helvetica, starting at the
    // display of 0 seconds.
    for (Label **label : {&timeLabel_, &timeRightLabel_}) {
        *label = new Label(bottomView_);
        (*label)->setAlignment(Qt::AlignCenter);
        (*label)->setTextColor(Qt::white);
        QFont font("Helvetica");
        font.setPixelSize(10);
        (*label)->setFont(font);
        (*label)->setText(QString::fromStdString(Helper::shared().displayTime(0)));
    }
}

void FileListPlaybackBar::makeBackAndExport()
{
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
    // Both export buttons run the same action and start disabled; showExport keeps only one
    // visible, and exportButton_ names that one for the menus' anchor.
    for (Button *button : {fullExportButton_, smallExportButton_}) {
        button->setEnabled(false);
        button->addTarget([this] { exportAction(); });
    }
    fullExportButton_->hide();
    // The small one starts current, matching the full one being hidden.
    exportButton_ = smallExportButton_;
}

Button *FileListPlaybackBar::makeSkipButton(const QString &sign)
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

Button *FileListPlaybackBar::makeFloatingButton(int tag)
{
    auto *button = new Button(bottomView_);
    button->setTag(tag);
    return button;
}

void FileListPlaybackBar::makeControls()
{
    minusSecButton_ = makeSkipButton("-");
    minusSecButton_->addTarget([this] { minusSecAction(); });
    plusSecButton_ = makeSkipButton("+");
    plusSecButton_->addTarget([this] { plusSecAction(); });
    // The titles come from the stored step.
    setSkipTitles();

    playButton_ = makeFloatingButton(200);
    playButton_->setImage("SmallPlayW.png");
    playButton_->setEnabled(false);
    playButton_->addTarget([this] { playAction(); });
    pauseButton_ = makeFloatingButton(200);
    pauseButton_->setImage("SmallPauseW.png");
    pauseButton_->setEnabled(false);
    // Pause starts hidden; showPlaying keeps exactly one of play and pause visible.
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
    // On a pad speakerButton_ stays null, so every loop over the controls skips null and
    // button(Control::Speaker) returns null.
    if (!DeviceProfile::current().isPad()) {
        speakerButton_ = makeFloatingButton(100);
        speakerButton_->setTitle(QString::fromUtf8("\u2706"));
        speakerButton_->setTitleFont(systemFont(16));
        speakerButton_->setTitleColor(Qt::white);
        speakerButton_->addTarget([this] { speakerAction(); });
    }
}

void FileListPlaybackBar::makeEdit()
{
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

void FileListPlaybackBar::attach(FileListTableViewController &level)
{
    level.setControlView(bottomView_);
    // Screens narrower than 375, such as 320, also hand the level the play and pause buttons as
    // control views; wider ones only the skip buttons.
    if (screenWidth() < 375)
        level.setOtherControlViews({playButton_, pauseButton_, minusSecButton_, plusSecButton_});
    else
        level.setOtherControlViews({minusSecButton_, plusSecButton_});
    level.setPlaySlider(playSlider_);
    level.setTimeLabel(timeLabel_);
    level.setTimeRightLabel(timeRightLabel_);
    level.addSliderEvent();
}

// ---- What the current level's player does

void FileListPlaybackBar::showPlaying(bool playing)
{
    playButton_->setVisible(!playing);
    pauseButton_->setVisible(playing);
}

void FileListPlaybackBar::setSkipTitles()
{
    const int step = FileListPlayback::stepSeconds();
    minusSecButton_->setTitle(QString("-%1s").arg(step));
    plusSecButton_->setTitle(QString("+%1s").arg(step));
}

// ---- The actions

void FileListPlaybackBar::backAction()
{
    // The label goes back to Edit only when the screen reports it went back.
    if (screen_.goBack())
        editLabel_->setText(ui::text("Edit"));
}

void FileListPlaybackBar::exportAction()
{
    // With no export hook set on the screen, nothing happens.
    if (const auto &hook = screen_.hooks().exportAction)
        hook(screen_);
}

void FileListPlaybackBar::minusSecAction()
{
    skip(false);
}

void FileListPlaybackBar::plusSecAction()
{
    skip(true);
}

void FileListPlaybackBar::skip(bool forward)
{
    const int step = FileListPlayback::stepSeconds();
    // The step is read at the tap; while the trim panel is shown the skip moves the panel,
    // otherwise the current level's player.
    if (trimPanelView()) {
        TrimViewController *trim = screen_.trimPanel();
        forward ? trim->plusSec(step) : trim->minusSec(step);
    } else {
        FileListPlayback &playback = screen_.current()->session().playback();
        forward ? playback.plusSec(step) : playback.minusSec(step);
    }
}

void FileListPlaybackBar::playAction()
{
    screen_.previewPresenter().checkReivew();
    // The list reports whether it plays: the buttons follow its status change.
    screen_.current()->session().playback().startPlay();
}

void FileListPlaybackBar::pauseAction()
{
    screen_.current()->session().playback().pausePlay(true);
    // Pause updates the buttons at once, unlike play, which waits for the level's status change.
    showPlaying(false);
}

void FileListPlaybackBar::speedAction()
{
    FileListPlayback &playback = screen_.current()->session().playback();
    // The next speed follows from the current one; its rate goes into the shared Choices, and its
    // title and highlight colour go on the button.
    const playbackbar::Speed speed = playbackbar::nextSpeed(playback.speed());
    playback.setSpeed(speed.rate);
    speedButton_->setTitle(QString::fromStdString(speed.title));
    const QColor colour = speed.highlighted ? Qt::cyan : Qt::white;
    speedButton_->setTitleColor(colour);
    speedButton_->setTitleColor(colour, Button::State::Highlighted);
}

void FileListPlaybackBar::loopAction()
{
    FileListPlayback &playback = screen_.current()->session().playback();
    // loop_ belongs to each FileListPlayback rather than to the shared Choices, so this toggles
    // only the current level.
    const bool loop = !playback.loop();
    playback.setLoop(loop);
    loopButton_->setImage(loop ? "LoopOn.png" : "LoopOff.png");
}

void FileListPlaybackBar::speakerAction()
{
    FileListPlayback &playback = screen_.current()->session().playback();
    // The earpiece choice is in the shared Choices; setIsHeadphone switches the audio session at
    // once, and cyan marks it on.
    const bool on = !playback.isHeadphone();
    playback.setIsHeadphone(on);
    const QColor colour = on ? Qt::cyan : Qt::white;
    speakerButton_->setTitleColor(colour);
    speakerButton_->setTitleColor(colour, Button::State::Highlighted);
}

void FileListPlaybackBar::editAction()
{
    FileListTableViewController *level = screen_.current();
    // Play is stopped and the level's controls disabled before the table changes its editing
    // state.
    level->session().setControlViewEnabled(false);
    level->session().playback().stopPlay();
    TableView *table = level->tableView();
    if (table->isEditing()) {
        table->setEditing(false, true);
        editLabel_->setText(ui::text("Edit"));
        table->setAllowsMultipleSelectionDuringEditing(false);
    } else {
        table->setAllowsMultipleSelectionDuringEditing(true);
        // The selected row is deselected before editing begins, so the selection holds only rows
        // picked for editing.
        table->deselectRow(table->indexPathForSelectedRow());
        table->setEditing(true, true);
        editLabel_->setText(ui::text("Done"));
    }
}

// ---- The skip step

void FileListPlaybackBar::moveStep(const QString &sign, bool up)
{
    // StepSeconds::next moves the current step up or down; the popover text and both skip titles
    // are then read back from the stored value.
    StepSeconds::store(StepSeconds::next(FileListPlayback::stepSeconds(), up));
    if (stepPopover_)
        stepPopover_->setText(stepText(sign));
    setSkipTitles();
}

void FileListPlaybackBar::stepUp(const QString &sign)
{
    moveStep(sign, true);
}

void FileListPlaybackBar::stepDown(const QString &sign)
{
    moveStep(sign, false);
}

void FileListPlaybackBar::stepPopoverWithView(QWidget *button, const QString &sign)
{
    // Made once, without a parent, and reused by later shows until hiddenStepPopover deletes it.
    if (!stepPopover_)
        stepPopover_ = new ValueBubble(nullptr);
    stepPopover_->setText(stepText(sign));
    stepPopover_->showAbove(button);
}

void FileListPlaybackBar::hiddenStepPopover()
{
    // Deleting a null pointer does nothing, so hiding twice or hiding before the destructor is
    // harmless.
    delete stepPopover_;
    stepPopover_ = nullptr;
}

// ---- Trim mode

QWidget *FileListPlaybackBar::trimPanelView() const
{
    TrimViewController *panel = screen_.trimPanel();
    // Null unless the panel exists and is shown; that null decides where skips and layout go.
    return panel && panel->isShown() ? panel->view() : nullptr;
}

void FileListPlaybackBar::showTrimPanel()
{
    QWidget *panel = screen_.trimPanel()->view();
    // The panel is reparented and laid out to the container's width before the controls move into
    // it, and only then is the bar hidden.
    panel->setParent(trimContainer_);
    screen_.trimPanel()->layoutToWidth(trimContainer_->width());
    panel->show();
    moveControls(bottomView_, panel);
    bottomView_->hide();
    trimContainer_->show();
    bringControlToFront();
}

void FileListPlaybackBar::hideTrimPanel()
{
    QWidget *panel = screen_.trimPanel()->view();
    // The controls are moved back before the panel leaves the container, so they are not taken
    // away with it.
    moveControls(panel, bottomView_);
    panel->setParent(nullptr);
    bottomView_->show();
    trimContainer_->hide();
    bringControlToFront();
}

void FileListPlaybackBar::moveControls(QWidget *from, QWidget *to)
{
    // The panel has the bar's frame: the controls the layout put in the bar go into the panel
    // (and back) with their frames, and those floating over the list stay, so every control
    // stays where it is on screen, whatever the window's size.
    for (Button *control : {playButton_, pauseButton_, minusSecButton_, plusSecButton_, speedButton_, loopButton_,
                            speakerButton_}) {
        // Skips the null speaker on a pad and every control not currently in from, such as those
        // floating over the list.
        if (!control || control->parentWidget() != from)
            continue;
        // Qt hides a widget when its parent changes, so its visibility is read relative to from
        // beforehand and set again afterwards.
        const bool visible = control->isVisibleTo(from);
        // Frames are relative to the parent; since the panel has the bar's frame, the same frame
        // keeps the control in place on screen.
        const QRect frame = control->geometry();
        control->setParent(to);
        control->setGeometry(frame);
        control->setVisible(visible);
    }
}

// ---- Anchors

QRectF FileListPlaybackBar::exportAreaAnchor(QWidget *&view) const
{
    // Each anchor sets view to the control's parent and returns the frame in that parent's
    // coordinates.
    view = exportAreaView_->parentWidget();
    return exportAreaView_->geometry();
}

QRectF FileListPlaybackBar::exportButtonAnchor(QWidget *&view) const
{
    view = exportButton_->parentWidget();
    return exportButton_->geometry();
}

QRectF FileListPlaybackBar::playButtonAnchor(QWidget *&view) const
{
    view = playButton_->parentWidget();
    return playButton_->geometry();
}

// ---- Layout

void FileListPlaybackBar::layoutToPage(double w, double h, bool portrait, size_t levels)
{
    showExport(portrait, levels);
    ui::setFrame(bottomView_, 0, h - height, w, height);
    // The trim container takes the bar's frame so the panel covers exactly the bar.
    trimContainer_->setGeometry(bottomView_->geometry());
    bottomBackgroundView_->setGeometry(bottomView_->rect());
    // The slider runs between the time labels: with w 375 it spans 65 to 310, the labels 15 to 65
    // and 310 to 360.
    ui::setFrame(playSlider_, 65, 5, w - 130, 32);
    ui::setFrame(timeLabel_, 15, 10, 50, 22);
    ui::setFrame(timeRightLabel_, w - 65, 10, 50, 22);
    ui::setFrame(backButton_, 10, 43.5, 52, 52);
    ui::setFrame(backImageView_, QRectF(backButton_->rect()).adjusted(6, 16, -6, -16));
    // The full export button spans 10 to 142, covering both back (10 to 62) and small export (62
    // to 142); the export area has that frame too.
    ui::setFrame(fullExportButton_, 10, 43.5, 132, 52);
    ui::setFrame(exportAreaView_, 10, 43.5, 132, 52);
    ui::setFrame(fullExportImageView_, QRectF(fullExportButton_->rect()).adjusted(14, 14, -14, -14));
    ui::setFrame(smallExportButton_, 62, 43.5, 80, 52);
    ui::setFrame(smallExportImageView_, QRectF(smallExportButton_->rect()).adjusted(14, 14, -14, -14));
    // Edit mirrors the full export button at the right edge: w - 142 to w - 10.
    ui::setFrame(editButton_, w - 142, 43.5, 132, 52);
    ui::setFrame(editLabel_, QRectF(editButton_->rect()).adjusted(10, 0, -10, 0));
}

void FileListPlaybackBar::showExport(bool portrait, size_t levels)
{
    // The full export button replaces back and small export when playbackbar::showsFullExport says
    // so.
    const bool full = playbackbar::showsFullExport(portrait, levels);
    backButton_->setVisible(!full);
    smallExportButton_->setVisible(!full);
    fullExportButton_->setVisible(full);
    exportButton_ = full ? fullExportButton_ : smallExportButton_;
}

void FileListPlaybackBar::bringControlToFront()
{
    for (Button *button : {speakerButton_, minusSecButton_, plusSecButton_, speedButton_, loopButton_, playButton_,
                           pauseButton_})
        if (button)
            button->raise();
    // Each raise puts a widget frontmost among its siblings, so the bar and then the trim
    // container end in front of the controls raised before them.
    bottomView_->raise();
    trimContainer_->raise();
}

void FileListPlaybackBar::placeControl(Button *button, QWidget *parent, const QRectF &frame, bool visible)
{
    button->setParent(parent);
    // A control placed over the list instead of in the bar floats in a frame of its own.
    if (parent == screen_.view())
        setFloatingLook(button);
    else
        setPlainLook(button);
    ui::setFrame(button, frame);
    button->setVisible(visible);
}

Button *FileListPlaybackBar::button(playbackbar::Control control) const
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
    // Reached only for a value outside the enumeration.
    return nullptr;
}

void FileListPlaybackBar::layoutControls(double w)
{
    // Playing is read from the pause button's visibility; hasSpeaker is false on a pad.
    const playbackbar::Page page{.screenWidth = screenWidth(),
                                 .width = w,
                                 .barTop = double(bottomView_->y()),
                                 .playing = !pauseButton_->isHidden(),
                                 .hasSpeaker = speakerButton_ != nullptr};
    // In trim mode the panel stands in the bar's place with the bar's frame.
    QWidget *panel = trimPanelView();
    QWidget *bar = panel ? panel : bottomView_;
    for (const playbackbar::Placement &placement : playbackbar::layout(page))
        placeControl(button(placement.control), placement.inBar ? bar : screen_.view(), placement.frame,
                     placement.visible);
    // The pad rules run after the layout and override its visibility, based on the root view's
    // width.
    applyPadHideRules();
    bringControlToFront();
}

void FileListPlaybackBar::applyPadHideRules()
{
    if (!DeviceProfile::current().isPad())
        return;
    // Without a root view the layout's visibility stands.
    QWidget *root = screen_.navigator().rootView();
    if (!root)
        return;
    for (const auto &[control, visible] : playbackbar::padVisibility(root->width()))
        button(control)->setVisible(visible);
}

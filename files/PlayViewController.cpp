/*
 * Builds the preview player's widgets in two steps: loadView makes the root, the waveform, the
 * hidden status strip, the title and the hidden control panel, and viewDidLoad creates the
 * PeekSession with this controller as its delegate and fills the panel. Input reaches the session
 * through button targets, slider signals and skip gestures. The session answers through the peek*
 * callbacks, which swap play and pause, move the slider and labels, feed the waveform and retitle
 * the skip buttons. The event filter turns context menus, clicks and Escape into the actions menu,
 * popRequested and releaseRequested, and every frame depends on isFullScreen.
 */
#include "files/PlayViewController.h"

#include "common/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonGestures.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ValueBubble.h"
#include "platform/ui/View.h"
#include "platform/ui/WaveformView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cstdio>

namespace {
// Point heights that viewWillLayoutSubviews stacks: the status strip, the title, the control panel
// and, inside the panel, the slider.
constexpr double kStatusBarHeight = 20;
constexpr double kTitleHeight = 44;
constexpr double kControlHeight = 166;
constexpr double kSliderHeight = 34;
const QColor kPanel(0, 0, 0, 204); // black at 0.8

QString timeText(double seconds)
{
    return QString::fromStdString(Helper::shared().displayTime(seconds));
}

// QString::replace swaps every "%@" in the localized text for the argument.
QString localizedFormat(const char *key, const std::string &argument)
{
    return ui::text(key).replace("%@", QString::fromStdString(argument));
}
} // namespace

PlayViewController::PlayViewController() = default;

PlayViewController::~PlayViewController()
{
    // The step bubble is created without a parent widget, so it is deleted explicitly here.
    hiddenStepPopover();
    // The session holds a reference to this controller as its delegate, so it is destroyed here,
    // before the rest of the controller.
    session_.reset();
    // Status 1 tells the delegate the player is going away.
    if (delegate_ && delegateLifetime_)
        delegate_->playViewControllerStatusDidChange(this, 1);
}

void PlayViewController::setDelegate(PlayViewControllerDelegate *delegate, QObject *delegateLifetime)
{
    // The delegate is a raw pointer, so every call through it also checks delegateLifetime_, which
    // the QPointer nulls once that object is destroyed.
    delegate_ = delegate;
    delegateLifetime_ = delegateLifetime;
}

void PlayViewController::loadView()
{
    QWidget *root = ui::makeView(nullptr, Qt::white);
    setView(root);
    // Strong focus lets the root take keyboard focus in viewDidAppear, so an Escape press reaches
    // the event filter.
    root->setFocusPolicy(Qt::StrongFocus);
    // The same filter sits on the root, the waveform and the title, which makes them one peek area
    // for clicks and context menus.
    root->installEventFilter(this);

    audioPlot_ = new WaveformView(root);
    audioPlot_->setBackgroundColor(kPanel);
    audioPlot_->setColor(QColor(255, 0, 0, 204));
    audioPlot_->setPlotType(WaveformView::PlotType::Rolling);
    audioPlot_->setShouldFill(true);
    audioPlot_->setShouldMirror(true);
    audioPlot_->setGain(0.618f);
    audioPlot_->installEventFilter(this);

    statusBarView_ = ui::makeView(root, kPanel);
    statusBarView_->hide();

    titleView_ = new Label(root);
    titleView_->setAdjustsFontSizeToFitWidth(true);
    QFont bold;
    bold.setBold(true);
    bold.setPointSizeF(16);
    titleView_->setFont(bold);
    titleView_->setBackgroundColor(kPanel);
    titleView_->setAlignment(Qt::AlignCenter);
    titleView_->setTextColor(Qt::white);
    titleView_->installEventFilter(this);

    controlView_ = ui::makeView(root, kPanel);
    controlView_->hide();
}

void PlayViewController::viewDidLoad()
{
    // The session reads the item, the path and the tag, so their setters must run before the view
    // loads. An expired item leaves the title empty.
    session_ = std::make_unique<PeekSession>(currentItem(), currentUrl_, tag_, *this);
    if (const auto item = currentItem())
        titleView_->setText(QString::fromStdString(item->displayFilemame()));

    playSlider_ = new Slider(controlView_);
    // Pressing the slider opens a time bubble. While it shows, peekPositionDidChange leaves the
    // slider and labels alone, so playback does not fight the drag.
    connect(playSlider_, &Slider::touchDown, this, [this] {
        session_->playSliderDown();
        playSlider_->showPopUpView(timeText(playSlider_->value()));
    });
    connect(playSlider_, &Slider::valueChanged, this, [this](double value) { playSlider_->setPopUpText(timeText(value)); });
    connect(playSlider_, &Slider::touchUp, this, [this] { playSliderUp(); });

    playButton_ = new Button(controlView_);
    playButton_->setImage("SmallPlayW.png");
    playButton_->setImageContentMode(ImageView::ContentMode::Center);
    playButton_->addTarget([this] { session_->playAction(); });
    playButton_->hide();
    pauseButton_ = new Button(controlView_);
    pauseButton_->setImage("SmallPauseW.png");
    pauseButton_->setImageContentMode(ImageView::ContentMode::Center);
    pauseButton_->addTarget([this] { session_->pauseAction(); });

    minusSecButton_ = makeSkipButton("-", &PeekSession::minusSecAction);
    plusSecButton_ = makeSkipButton("+", &PeekSession::plusSecAction);
    // Both skip titles start from the session's step; a 5-second step gives "-5s" and "+5s".
    setSkipTitles(session_->stepSeconds());

    QFont helvetica("Helvetica");
    helvetica.setPointSizeF(14);
    for (Label **label : {&timeLeftLabel_, &timeRightLabel_}) {
        *label = new Label(controlView_);
        (*label)->setAlignment(Qt::AlignCenter);
        (*label)->setTextColor(Qt::cyan);
        (*label)->setFont(helvetica);
        (*label)->setAdjustsFontSizeToFitWidth(true);
        (*label)->setText(timeText(0));
    }

    lineView_ = ui::makeView(controlView_, QColor(255, 255, 255, 128));
    doneButton_ = new Button(controlView_);
    QFont doneFont;
    doneFont.setBold(true);
    doneFont.setPointSizeF(18);
    doneButton_->setTitleFont(doneFont);
    doneButton_->setTitleColor(Qt::white);
    doneButton_->setTitle(ui::text("Done"));
    doneButton_->addTarget([this] { emit releaseRequested(); });
}

Button *PlayViewController::makeSkipButton(const char *prefix, void (PeekSession::*action)())
{
    auto *button = new Button(controlView_);
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::lightGray, Button::State::Highlighted);
    button->setTitleColor(Qt::darkGray, Button::State::Disabled);
    QFont font;
    font.setPointSizeF(14);
    button->setTitleFont(font);
    // The member pointer is applied to session_ at tap time, which works because viewDidLoad
    // creates the session before it builds the buttons.
    button->addTarget([this, action] { (session_.get()->*action)(); });
    const QString sign = prefix;
    new ButtonGestures(
        button,
        [this, button, sign](ButtonGestures::State state) {
            // Ended hides the bubble. Every other state calls stepPopoverValueChange(true), and
            // Began also opens the bubble above this button with its sign.
            if (state == ButtonGestures::State::Ended) {
                hiddenStepPopover();
                return;
            }
            session_->stepPopoverValueChange(true);
            if (state == ButtonGestures::State::Began)
                stepPopoverWithView(button, sign);
        },
        [this](bool right) { session_->stepPopoverValueChange(right); });
    return button;
}

void PlayViewController::viewWillLayoutSubviews()
{
    const double w = view()->width(), h = view()->height();
    const bool full = isFullScreen();
    const double s = kStatusBarHeight;
    ui::setFrame(statusBarView_, 0, 0, w, s);
    ui::setFrame(titleView_, 0, full ? s : 0, w, kTitleHeight);
    ui::setFrame(controlView_, 0, h - kControlHeight, w, kControlHeight);
    // For a 600-point root that is full screen, the title spans 20–64, the waveform 64–434 (600 −
    // 44 − 186) and the panel 434–600. Otherwise the title sits at 0 and the waveform runs from 44
    // to the bottom.
    ui::setFrame(audioPlot_, 0, full ? s + kTitleHeight : kTitleHeight, w, h - kTitleHeight - (full ? s + kControlHeight : 0));
    // Before viewDidLoad the panel's children do not exist, so only the top-level frames are set.
    if (!playSlider_)
        return;
    const double cw = w, ch = kControlHeight;
    ui::setFrame(playSlider_, 6, 6, cw - 12, kSliderHeight);
    // Play is centered between the slider's bottom (34) and the line above Done (166 − 66 = 100).
    // Its y is (166 − 66 − 34) / 2 − 22 + 34 = 45, so the 44-point square is centered at 67.
    const QRectF play(cw / 2 - 22, (ch - 66 - kSliderHeight) / 2 - 22 + kSliderHeight, 44, 44);
    ui::setFrame(playButton_, play);
    ui::setFrame(pauseButton_, play);
    // The skip buttons sit 50 points to either side of play, leaving 6 points between the 44-point
    // squares.
    const QRectF minus = play.translated(-50, 0), plus = play.translated(50, 0);
    ui::setFrame(minusSecButton_, minus);
    ui::setFrame(plusSecButton_, plus);
    // Each time label is 60 wide and keeps a 16-point gap from its skip button: the left one ends
    // at minus.x − 16, and the right one starts 16 past plus's right edge.
    ui::setFrame(timeLeftLabel_, minus.x() - 76, minus.y(), 60, minus.height());
    ui::setFrame(timeRightLabel_, plus.x() + 60, plus.y(), 60, plus.height());
    ui::setFrame(lineView_, 6, ch - 66 - 0.5, cw - 12, 0.5);
    ui::setFrame(doneButton_, 0, ch - 66, cw, 66);
}

void PlayViewController::viewDidAppear()
{
    // An existing player means the view is appearing again, so playback is not restarted.
    if (session_->hasPlayer())
        return;
    view()->setFocus();
    if (session_->start())
        playSlider_->setMaximum(session_->duration());
}

void PlayViewController::showControl()
{
    // The session is told first, because the layout that follows reads isFullScreen from it.
    session_->showControl();
    statusBarView_->show();
    controlView_->show();
    viewWillLayoutSubviews();
}

void PlayViewController::chooseAction(int index)
{
    if (delegate_ && delegateLifetime_)
        delegate_->playViewControllerWithButtonIndex(this, index);
}

void PlayViewController::playSliderUp()
{
    // The duration is read again after the release, and the value is set only for a non-empty
    // range, so a zero duration leaves the slider as it is.
    session_->playSliderUp(playSlider_->value());
    playSlider_->setMaximum(session_->duration());
    if (playSlider_->minimum() < playSlider_->maximum())
        playSlider_->setValue(session_->currentTime());
    playSlider_->hidePopUpView();
}

// ---- What the session reports

void PlayViewController::peekPlayingDidChange(bool playing)
{
    playButton_->setVisible(!playing);
    pauseButton_->setVisible(playing);
}

void PlayViewController::peekCannotPlay(const std::string &reason)
{
    const RecordItem::Ptr item = currentItem();
    // An expired item gives an empty name, and a failure while the alert is still up shows nothing
    // more.
    playErrorAlert_.show(item ? item->displayFilemame() : std::string(), reason);
}

void PlayViewController::peekPositionDidChange(double current, double duration)
{
    if (playSlider_->isPopUpShown())
        return;
    timeLeftLabel_->setText(timeText(current));
    // The right label counts down: with a duration of 90 and a current time of 30, it shows the
    // text for 60 seconds.
    timeRightLabel_->setText(timeText(duration - current));
    playSlider_->setValue(current);
}

void PlayViewController::peekDidPlayBlock(const std::vector<float> &samples)
{
    audioPlot_->updateBuffer(samples.data(), int(samples.size()));
}

void PlayViewController::peekStepDidChange(int step)
{
    setSkipTitles(step);
    // An open bubble keeps its sign, so "+" and a step of 10 give "+10s".
    if (stepPopover_)
        stepPopover_->setText(stepPrefix_ + QString("%1s").arg(step));
    if (delegate_ && delegateLifetime_)
        delegate_->playViewControllerStatusDidChange(this, 0);
}

// ---- The skip step

void PlayViewController::setSkipTitles(int step)
{
    minusSecButton_->setTitle(QString("-%1s").arg(step));
    plusSecButton_->setTitle(QString("+%1s").arg(step));
}

void PlayViewController::stepPopoverWithView(QWidget *button, const QString &prefix)
{
    if (!stepPopover_)
        stepPopover_ = new ValueBubble(nullptr);
    // The sign is kept so that peekStepDidChange can rewrite the text while the bubble stays up.
    stepPrefix_ = prefix;
    stepPopover_->setText(prefix + QString("%1s").arg(session_->stepSeconds()));
    stepPopover_->showAbove(button);
}

void PlayViewController::hiddenStepPopover()
{
    // Deleting through the QPointer clears it, and deleting null does nothing, so the next press
    // builds a fresh bubble.
    delete stepPopover_;
}

// ---- The desktop's forms of the peek, the pop and the preview's actions

void PlayViewController::showActionsMenu(QPoint globalPosition)
{
    auto *menu = new QMenu(view());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &action : session_->previewActionItems()) {
        // The "SendTo" entry puts "Watch" into the localized %@, while other entries use their
        // key's text. Each entry hands its action's index to chooseAction.
        const QString title = action.titleKey == "SendTo" ? localizedFormat("SendTo", "Watch") : ui::text(action.titleKey);
        QAction *entry = menu->addAction(title);
        connect(entry, &QAction::triggered, this, [this, index = action.index] { chooseAction(index); });
    }
    menu->popup(globalPosition);
}

bool PlayViewController::eventFilter(QObject *watched, QEvent *event)
{
    const bool peekArea = watched == audioPlot_ || watched == titleView_ || watched == viewIfLoaded();
    if (peekArea && event->type() == QEvent::ContextMenu) {
        showActionsMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // A left-button release pops the player only while it is not full screen; after the pop,
    // clicks reach the controls as usual.
    if (peekArea && !isFullScreen() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit popRequested();
        return true;
    }
    // Escape is taken only on the root view, which holds the focus.
    if (watched == viewIfLoaded() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        emit releaseRequested();
        return true;
    }
    return ViewController::eventFilter(watched, event);
}

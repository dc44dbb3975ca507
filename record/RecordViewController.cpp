/*
 * Builds the record screen's widgets, lays them out for each orientation and acts as the
 * RecordSession's Delegate. Button presses go to the session, and the screen changes images,
 * touchability and visibility only when the session reports a state change. The mode buttons write
 * Options back through setOptions and setInputGain, and optionsDidChange redraws them from
 * session_.options(). Choices come from action sheets, one on screen at a time, and their
 * dismissal is routed by tag in actionSheetDidDismiss. The time window comes from two TimePickers
 * shown one after the other. The mix source plays in a MoviePlayer whose reports reach the session
 * on a later turn of the event loop.
 */
#include "record/RecordViewController.h"

#include "pages/FileListPage.h"

#include "common/AudioFormats.h"
#include "common/Helper.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/FilePicker.h"
#include "platform/services/MicrophonePermission.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarGauge.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TimeLabel.h"
#include "platform/ui/TimePicker.h"
#include "platform/ui/TipPopover.h"
#include "platform/ui/View.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

// Seconds of one microphone fade; setMicroAlpha passes it through Animation::milliseconds and back
// to seconds to get the fade's length.
constexpr double blinkDuration = 0.8;
constexpr int blinkTicks = 100;
// Points of the bottom bar's height; the settings bar, the settings button and the movie picture
// are all placed relative to it.
constexpr double bottomHeight = 109;

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// Only narrows to float; values above the gauges' maximum of 1 (the session's levels reach 1.5)
// are passed on unclamped.
void setGauge(BarGauge *gauge, double value)
{
    gauge->setValue(float(value));
}

} // namespace

RecordViewController::RecordViewController(Navigator &navigator, Scheduler &scheduler)
    : navigator_(navigator), scheduler_(scheduler), session_(navigator, *this, scheduler)
{
    // The levels and the time are sampled at the display's pace, not every hundredth: a tick
    // the screen cannot show costs a wake-up of the main thread all the same. So each tick is a
    // frame, shown at once.
    session_.setLevelInterval(std::max(0.01, Screen::refreshInterval()));
}

RecordViewController::~RecordViewController()
{
    // The parts placed outside the screen's own view go with it.
    delete backgroundView_.data();
    delete recordingView_.data();
}

// Views.

void RecordViewController::loadView()
{
    // Every part is created here before any layout; layoutToOrientation sets frames on all of
    // them, so each must already exist.
    QWidget *view = ui::makeView(nullptr);
    setView(view);
    createBackgroundView();
    createMicroView();
    createBottomView();
    createDatePiker();
    createRecordingView();
    // Qt delivers touch events to a widget only with this attribute, which the swipe recognizer
    // needs to see the gesture.
    view->setAttribute(Qt::WA_AcceptTouchEvents);
    // Each recognized swipe passes its location to listAction, which decides whether it pages to
    // the list.
    new SwipeGestureRecognizer(view, [this](QPointF location) { listAction(location); });
}

void RecordViewController::createBackgroundView()
{
    // Parented to the screen view for now; placeOutside may move it to the page's parent so that
    // it can cover the strip above the page.
    backgroundView_ = new ImageView("Background.png", view());
    backgroundView_->setContentMode(ImageView::ContentMode::AspectFill);
}

// An empty image name leaves the button without an image; the free-space and format buttons use
// titles instead.
Button *RecordViewController::makeSettingsButton(QWidget *row, const std::string &image)
{
    auto *button = new Button(row);
    button->setBackgroundColor(Qt::transparent);
    button->setBorder(Qt::darkGray, 1);
    button->setImageContentMode(ImageView::ContentMode::AspectFit);
    if (!image.empty())
        button->setImage(image);
    return button;
}

void RecordViewController::createMicroView()
{
    microView_ = new ImageView("Micro.png", view());

    // The settings bar starts hidden, and only settingsAction toggles it.
    settingsBar_ = ui::makeView(view());
    settingsBar_->hide();
    topSettingsBar_ = ui::makeView(settingsBar_);
    QFont titleFont;
    titleFont.setBold(true);
    titleFont.setPixelSize(14);
    // The same colour is set for the normal and the highlighted state, so a pressed title keeps
    // its colour.
    auto titled = [&](Button *button, const QColor &color) {
        button->setTitleFont(titleFont);
        button->setAdjustsTitleToFitWidth(true);
        button->setTitleInsets(6, 5);
        button->setTitleColor(color);
        button->setTitleColor(color, Button::State::Highlighted);
    };
    freeSpaceButton_ = makeSettingsButton(topSettingsBar_, "");
    titled(freeSpaceButton_, Qt::cyan);
    // The rotate button exists only when both checks pass; every later use tests roateButton_ for
    // null.
    if (Helper::shared().deviceType() == 2 && navigator_.isCanRotate())
        roateButton_ = makeSettingsButton(topSettingsBar_, "ScreenRotate.png");
    formatButton_ = makeSettingsButton(topSettingsBar_, "");
    titled(formatButton_, Qt::white);
    // The title shows the stored format when the view is built; setFormat keeps it current
    // afterwards.
    formatButton_->setTitle(qs(format()));
    lockButton_ = makeSettingsButton(topSettingsBar_, "Unlocked.png");
    importButton_ = makeSettingsButton(topSettingsBar_, "Import.png");
    formatButton_->addTarget([this] { formatAction(); });
    if (roateButton_)
        roateButton_->addTarget([this] { roateAction(); });
    // The lock image reflects the saved password at build time; passwordDidChange refreshes it.
    lockButton_->setImage(lockImage());
    lockButton_->addTarget([this] { lockAction(); });
    importButton_->addTarget([this] { importAction(); });

    bottomSettingsBar_ = ui::makeView(settingsBar_);
    mixButton_ = makeSettingsButton(bottomSettingsBar_, "MixOff.png");
    appButton_ = makeSettingsButton(bottomSettingsBar_, "AppOff.png");
    timingButton_ = makeSettingsButton(bottomSettingsBar_, "Timed.png");
    smartButton_ = makeSettingsButton(bottomSettingsBar_, "SmartOff.png");
    inputGainButton_ = makeSettingsButton(bottomSettingsBar_, "GainOff.png");
    // The three exclusive modes share one handler, given the button and the key of the tip shown
    // when that mode is switched on.
    mixButton_->addTarget([this] { exclusiveModeAction(mixButton_, "RecordWithSelectedAudio"); });
    appButton_->addTarget([this] { exclusiveModeAction(appButton_, "RecordWithNowPlaying"); });
    timingButton_->addTarget([this] { exclusiveModeAction(timingButton_, "RecordAtScheduledTime"); });
    smartButton_->addTarget([this] { smartAction(); });
    inputGainButton_->addTarget([this] { inputGainAction(); });
}

void RecordViewController::createBottomView()
{
    bottomView_ = ui::makeView(view());
    bottomBackgroundView_ = new ImageView("BottomBackground.png", bottomView_);
    recordOrPauseButton_ = new Button(bottomView_);
    recordOrPauseButton_->setImage("Record.png");
    recordOrPauseButton_->addTarget([this] { recordOrPause(); });
    listOrStopButton_ = new Button(bottomView_);
    listOrStopButton_->setImage("List.png");
    listOrStopButton_->addTarget([this] { listOrStop(); });
    timeBackground_ = new ImageView("TimeBackground.png", bottomView_);
    timeLable_ = new TimeLabel(bottomView_);
    QFont font("Helvetica");
    font.setBold(true);
    font.setPixelSize(18);
    timeLable_->setFont(font);
    timeLable_->setTextColor(Qt::cyan);
    timeLable_->setAlignment(Qt::AlignCenter);
    timeLable_->setAdjustsFontSizeToFitWidth(true);
    // The time label starts at the display of zero, as idleUI later resets it.
    timeLable_->setText(qs(Helper::shared().displayTime(0)));
    timeButton_ = new Button(bottomView_);
    // The invisible time button covers the time background (same frame, set in layout) and toggles
    // the settings bar like the settings button.
    timeButton_->addTarget([this] { settingsAction(); });
    // The settings button reaches 5 points above the bottom bar, so it lives in the screen view.
    settingsButton_ = new Button(view());
    settingsButton_->setImage("SettingsOff.png");
    settingsButton_->addTarget([this] { settingsAction(); });
}

void RecordViewController::createRecordingView()
{
    // The black strip and the level meters stay hidden until recordUI shows them and idleUI hides
    // them again.
    recordingView_ = ui::makeView(view(), Qt::black);
    recordingView_->hide();
    levelMeterView_ = ui::makeView(view(), Qt::black);
    levelMeterView_->hide();
    // Both gauges get the same 0 to 1 range and the 0.6 and 0.8 thresholds; only their frames
    // differ.
    for (BarGauge **gauge : {&levelMeterPeakPower_, &levelMeterAveragePower_}) {
        *gauge = new BarGauge(levelMeterView_);
        (*gauge)->setMinimumValue(0);
        (*gauge)->setMaximumValue(1);
        (*gauge)->setWarningThreshold(0.6f);
        (*gauge)->setDangerThreshold(0.8f);
        (*gauge)->setLitEffect(true);
        (*gauge)->setReverse(false);
        (*gauge)->setOuterBorderColor(Qt::transparent);
        (*gauge)->setInnerBorderColor(Qt::transparent);
        (*gauge)->setBackgroundColor(Qt::black);
    }
}

// Whenever the screen view has a parent, that parent becomes the holder, and the frame, given in
// the screen view's coordinates, is shifted by the view's position. For example, a page at y 20
// turns a frame at y -20 into y 0 in the holder.
void RecordViewController::placeOutside(QWidget *part, const QRectF &frame)
{
    // The nearest ancestor that holds the frame whole: the page's own parent when the frame
    // leaves the screen view, the screen view otherwise.
    QWidget *page = view();
    QWidget *holder = page->parentWidget() ? page->parentWidget() : page;
    if (part->parentWidget() != holder) {
        // Qt hides a widget whose parent changes, so the visibility is read first and restored
        // after the move.
        const bool visible = !part->isHidden();
        part->setParent(holder);
        part->setVisible(visible);
    }
    ui::setFrame(part, holder == page ? frame : frame.translated(page->pos()));
}

// With no cells the loop does nothing. Example: width 320 and 5 cells gives c 64; cell k starts at
// 64k-1 and is 65 wide, so it overlaps the next cell by one point. The last cell, 66 wide, ends at
// 321, one point past the edge.
void RecordViewController::layoutSettingsRow(const std::vector<Button *> &cells, double width)
{
    // Equal cells overlapping by one point, so that neighbouring borders coincide.
    const double c = width / double(cells.size());
    for (size_t k = 0; k < cells.size(); ++k) {
        const bool last = k + 1 == cells.size();
        ui::setFrame(cells[k], double(k) * c - 1, 0, last ? c + 2 : c + 1, 44);
    }
}

void RecordViewController::layoutToOrientation(int orientation, bool isOrientation)
{
    // isOrientation only decides whether the List button's enabled state is refreshed for the new
    // orientation.
    if (isOrientation)
        listButtonStatus(orientation);

    const QSizeF page = Screen::pageSize(orientation);
    const double w = page.width();
    const double h = page.height();
    QWidget *view = this->view();
    // The page sits at the bottom of its parent. For example, a 568 high parent and a 548 high
    // page give y0 20, and the background then reaches 20 points above the page.
    const double y0 = view->parentWidget() ? view->parentWidget()->height() - h : 0;
    ui::setFrame(view, 0, y0, w, h);
    layoutHeight_ = h;

    placeOutside(backgroundView_, QRectF(0, -y0, w, h + y0));
    // The background is sent behind its siblings, since it may share the holder with other parts.
    backgroundView_->lower();

    // Microphone sizes by page: under 500 high, then a pad, then the rest, each centered. For
    // example, w 320 puts the 96 wide image at x 112.
    if (h < 500)
        ui::setFrame(microView_, w / 2 - 48, h - 333, 96, 170);
    else if (DeviceProfile::current().isPad())
        ui::setFrame(microView_, w / 2 - 89, h - 477, 178, 314);
    else
        ui::setFrame(microView_, w / 2 - 67, h - 401, 135, 238);

    ui::setFrame(bottomView_, 0, h - bottomHeight, w, bottomHeight);
    const double bw = w;
    const double bh = bottomHeight;
    ui::setFrame(bottomBackgroundView_, 0, 0, bw, bh);
    // The 64 point round buttons are centered vertically in the 109 high bar (y 22.5), 20 points
    // from either side.
    ui::setFrame(recordOrPauseButton_, 20, bh / 2 - 32, 64, 64);
    ui::setFrame(listOrStopButton_, bw - 84, bh / 2 - 32, 64, 64);
    ui::setFrame(timeBackground_, bw / 2 - 52, bh / 2 - 24, 105, 48);
    // The time button takes the time background's frame, so it must be placed after it; the label
    // sits 10 points inside on each side.
    ui::setFrame(timeButton_, timeBackground_->geometry());
    ui::setFrame(timeLable_, QRectF(timeBackground_->geometry()).adjusted(10, 0, -10, 0));
    // The settings button's top is 5 points above the bottom bar, and raise keeps it over the bar
    // it overlaps.
    ui::setFrame(settingsButton_, w / 2 - 22, h - bottomHeight - 5, 44, 44);
    settingsButton_->raise();

    ui::setFrame(settingsBar_, 0, 0, w, h - bottomHeight);
    ui::setFrame(topSettingsBar_, 0, 0, w, 44);
    // The lower settings row starts 43 points above the bar's bottom but is 44 high, so it reaches
    // one point past it.
    ui::setFrame(bottomSettingsBar_, 0, settingsBar_->height() - 43, w, 44);
    // The top row has five cells with the rotate button, four without.
    if (roateButton_)
        layoutSettingsRow({freeSpaceButton_, roateButton_, formatButton_, lockButton_, importButton_}, w);
    else
        layoutSettingsRow({freeSpaceButton_, formatButton_, lockButton_, importButton_}, w);
    layoutSettingsRow({mixButton_, appButton_, timingButton_, smartButton_, inputGainButton_}, w);

    // A 20 point strip directly above the page, twice the page's width, placed in the holder by
    // placeOutside.
    placeOutside(recordingView_, QRectF(0, -20, 2 * w, 20));
    recordingView_->raise();
    ui::setFrame(levelMeterView_, 0, 0, w, 34);
    ui::setFrame(levelMeterPeakPower_, 0, 0, w, 18);
    ui::setFrame(levelMeterAveragePower_, 0, 16, w, 18);
    for (BarGauge *gauge : {levelMeterPeakPower_, levelMeterAveragePower_})
        gauge->setNumberOfBars(gauge->width() / 4);

    // Both pickers dock to the bottom with their toolbar and are raised above the parts laid out
    // before them.
    constexpr double pickerHeight = TimePicker::toolbarHeight + TimePicker::pickerHeight;
    for (TimePicker *picker : {datePikerStart_, datePikerEnd_}) {
        ui::setFrame(picker, 0, h - pickerHeight, w, pickerHeight);
        picker->raise();
    }
}

// Without a player, or a player without a picture widget, nothing is placed.
void RecordViewController::layoutLevelMeterView()
{
    QWidget *picture = moviePlayer_ ? moviePlayer_->view() : nullptr;
    if (!picture)
        return;
    // Between the level meters and the bottom bar, as wide as the settings bar.
    const int top = levelMeterView_->geometry().bottom() + 1;
    picture->setGeometry(settingsBar_->x(), top, settingsBar_->width(),
                         view()->height() - top - bottomView_->height());
}

// Called only right after moviePlayer_ is created, so the player is not null here.
void RecordViewController::showMoviePlayerView()
{
    QWidget *picture = moviePlayer_->view();
    if (!picture)
        return;
    picture->setParent(view());
    layoutLevelMeterView();
    // Shown only for a file with video; whether it has one is known once the file is open.
    picture->setVisible(moviePlayer_->hasVideo());
    MoviePlayer *player = moviePlayer_.get();
    // The connection's context is this, so releaseMoviePlayer's disconnect(this) removes it with
    // the player's other connections.
    connect(player, &MoviePlayer::hasVideoChanged, this, [player, picture] { picture->setVisible(player->hasVideo()); });
}

// Each toggle, shown or hidden, re-reads the free space. An unknown value counts as the largest
// possible and shows green. More than 1 GiB is green, more than 512 MiB yellow, else red; for
// example, 700 MiB is yellow.
void RecordViewController::settingsAction()
{
    const uint64_t space = Helper::shared().freeSpace().value_or(~uint64_t(0));
    const QColor color = space > (uint64_t(1) << 30) ? Qt::green : space > (uint64_t(1) << 29) ? Qt::yellow : Qt::red;
    freeSpaceButton_->setTitleColor(color);
    freeSpaceButton_->setTitleColor(color, Button::State::Highlighted);
    freeSpaceButton_->setTitle(qs(Helper::shared().displaySize(space)));
    settingsBar_->setVisible(settingsBar_->isHidden());
    // The image is chosen after the toggle, so it shows the bar's new state.
    settingsButton_->setImage(settingsBar_->isHidden() ? "SettingsOff.png" : "SettingsOn.png");
}

std::string RecordViewController::format() const
{
    return RecordSession::format();
}

// A negative time shows in yellow; timeIsYellow_ caches the colour so it is set only when it
// changes, while the text is set on every call.
void RecordViewController::setTimeString(double time)
{
    const bool yellow = time < 0;
    if (yellow != timeIsYellow_) {
        timeIsYellow_ = yellow;
        timeLable_->setTextColor(yellow ? Qt::yellow : Qt::cyan);
    }
    timeLable_->setText(qs(Helper::shared().displayTime(time)));
}

void RecordViewController::levelsDidChange(double peak, double average, double time)
{
    // Each tick also advances the microphone fade, which has no timer of its own.
    stepMicroFade();
    setGauge(levelMeterAveragePower_, average);
    setGauge(levelMeterPeakPower_, peak);
    setTimeString(time);
}

void RecordViewController::resetMeters()
{
    setGauge(levelMeterAveragePower_, 0);
    setGauge(levelMeterPeakPower_, 0);
}

void RecordViewController::blinkMicrophone()
{
    // The target alpha, not the one on screen, decides the direction: a target of 1 fades to 0.5,
    // any other target fades to 1.
    setMicroAlpha(microAlpha_ == 1 ? 0.5 : 1, true);
}

void RecordViewController::setMicroAlpha(double alpha, bool animated)
{
    const double duration = animated ? Animation::milliseconds(blinkDuration) / 1000.0 : 0;
    microAlpha_ = alpha;
    // The fade starts from the alpha shown now, so a blink that interrupts a running fade
    // continues from where it is. A length of zero or less applies the alpha at once.
    microFade_ = {microView_->alpha(), alpha, scheduler_.now(), duration};
    if (duration <= 0)
        microView_->setAlpha(alpha);
}

void RecordViewController::stepMicroFade()
{
    // The blink moves with the level ticks, eased in and out, instead of a timer of its own.
    const MicroFade &fade = microFade_;
    // Nothing moves without a fade length or once the target is reached; while no ticks arrive
    // (paused or idle) the fade stays where it is.
    if (fade.duration <= 0 || microView_->alpha() == fade.to)
        return;
    const double progress = std::clamp((scheduler_.now() - fade.start) / fade.duration, 0.0, 1.0);
    // Quadratic ease in and out: progress 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
    const double eased = progress < 0.5 ? 2 * progress * progress : 1 - 2 * (1 - progress) * (1 - progress);
    microView_->setAlpha(fade.from + (fade.to - fade.from) * eased);
}

// Recording flow: the session decides, the view shows.

void RecordViewController::list()
{
    session_.resetLevels();
    disabledList();
}

void RecordViewController::recordOrPause()
{
    // The gauges drop to zero before each start, pause or resume request, so a new run never shows
    // stale levels.
    resetMeters();
    session_.recordOrPause();
}

void RecordViewController::listOrStop()
{
    session_.listOrStop();
}

// Only the screen follows the state here; the session decides every transition.
void RecordViewController::stateDidChange(RecordSession::State from, RecordSession::State to)
{
    using State = RecordSession::State;
    switch (to) {
    case State::Starting:
        recordUI();
        // The settings are hidden only on a fresh start out of Preparing; a resume comes from
        // Paused, where they are already hidden.
        if (from == State::Preparing)
            hideSettings();
        break;
    case State::Recording:
        enableButton();
        // The time shows at once from the recorder instead of waiting for the first tick.
        setTimeString(currentTime());
        break;
    case State::Paused:
        pauseUI();
        break;
    case State::Stopping:
        stoppingUI();
        break;
    case State::Idle:
        // Leaving Preparing for Idle needs no restoring, because Preparing never changed the idle
        // look.
        if (from != State::Preparing) {
            idleUI();
            listButtonForLayout();
        }
        break;
    case State::Preparing:
        break;
    }
}

void RecordViewController::requestPermission()
{
    MicrophonePermission::request(this, [this](bool granted) { session_.permissionAnswered(granted); });
}

void RecordViewController::showAlert(const std::string &messageKey)
{
    // A previous alert is dismissed first, so at most one is on screen; the new one has no title.
    if (alert_)
        alert_->dismissWithClickedButtonIndex(0);
    alert_ = new AlertView({}, qs(localized(messageKey)), qs(localized("OK")));
    alert_->show();
}

void RecordViewController::showList()
{
    // In portrait the navigator pages to index 1. Otherwise the list page is told to stop playing,
    // is reloaded on a pad, and the List button is disabled.
    if (navigator_.isPortrait()) {
        navigator_.navViewWithIndex(1);
        return;
    }
    navigator_.fileListPage().stopPlay();
    if (DeviceProfile::current().isPad())
        navigator_.fileListPage().reloadFiles();
    disabledList();
}

void RecordViewController::recordUI()
{
    // Tag 1 marks both buttons as recording. Their touches stay off through Starting, until
    // enableButton runs on Recording.
    recordOrPauseButton_->setImage("Pause.png");
    recordOrPauseButton_->setTag(1);
    ui::setTouchesEnabled(recordOrPauseButton_, false);
    // The list/stop button may have been disabled by disabledList, so it is enabled again to work
    // as Stop.
    listOrStopButton_->setEnabled(true);
    listOrStopButton_->setImage("Stop.png");
    listOrStopButton_->setTag(1);
    ui::setTouchesEnabled(listOrStopButton_, false);
    recordingView_->show();
    levelMeterView_->show();
    levelMeterView_->raise();
}

void RecordViewController::hideSettings()
{
    // Hiding the settings and time buttons keeps the modes from changing during a recording;
    // idleUI shows both buttons again but not the bar.
    settingsButton_->hide();
    settingsBar_->hide();
    timeButton_->hide();
    settingsButton_->setImage("SettingsOff.png");
}

void RecordViewController::enableButton()
{
    ui::setTouchesEnabled(recordOrPauseButton_, true);
    ui::setTouchesEnabled(listOrStopButton_, true);
}

void RecordViewController::pauseUI()
{
    // Touchability is left as set, and the Stop image stays, so stopping still works while paused.
    recordOrPauseButton_->setTag(0);
    recordOrPauseButton_->setImage("Record.png");
    backgroundView_->setAlpha(1);
    setMicroAlpha(1, false);
    resetMeters();
}

void RecordViewController::stoppingUI()
{
    // Both buttons refuse touches for the whole Stopping delay; idleUI turns them back on.
    ui::setTouchesEnabled(recordOrPauseButton_, false);
    ui::setTouchesEnabled(listOrStopButton_, false);
    recordOrPauseButton_->setImage(idleRecordImage());
    listButtonForLayout();
}

std::string RecordViewController::idleRecordImage() const
{
    // Mix, then timing, then app; since the session keeps these exclusive, at most one matches.
    // Smart and gain never change the image.
    if (isMix())
        return "MixRecord.png";
    if (timing())
        return "Timing.png";
    if (isApp())
        return "AppRecord.png";
    return "Record.png";
}

void RecordViewController::idleUI()
{
    for (Button *button : {recordOrPauseButton_, listOrStopButton_}) {
        button->setTag(0);
        ui::setTouchesEnabled(button, true);
    }
    recordOrPauseButton_->setImage(idleRecordImage());
    backgroundView_->setAlpha(1);
    setMicroAlpha(1, false);
    recordingView_->hide();
    levelMeterView_->hide();
    // The cache is reset along with the colour, so the next setTimeString compares against cyan.
    timeIsYellow_ = false;
    timeLable_->setTextColor(Qt::cyan);
    timeLable_->setText(qs(Helper::shared().displayTime(0)));
    settingsButton_->show();
    timeButton_->show();
}

void RecordViewController::enabledList()
{
    listOrStopButton_->setImage("List.png");
    listOrStopButton_->setEnabled(true);
}

void RecordViewController::disabledList()
{
    listOrStopButton_->setImage("Stop.png");
    listOrStopButton_->setEnabled(false);
}

void RecordViewController::listButtonForLayout()
{
    if (navigator_.isPortrait())
        enabledList();
    else
        disabledList();
}

void RecordViewController::listButtonStatus(int orientation)
{
    // Nothing changes while a recorder exists, since the button then works as Stop.
    if (isRecording())
        return;
    // Any orientation other than 3 and 4 enables the List button; for those two, it stays disabled
    // while the list page is loading.
    if (orientation != 3 && orientation != 4) {
        enabledList();
        return;
    }
    if (navigator_.fileListPage().isLoading())
        disabledList();
    else
        enabledList();
}

void RecordViewController::listAction(QPointF location)
{
    // Swipes count only in portrait and while Idle, and only inside the settings bar's frame in
    // the screen view's coordinates, whether the bar is shown or not.
    if (!navigator_.isPortrait() || session_.state() != RecordSession::State::Idle)
        return;
    if (QRectF(settingsBar_->geometry()).contains(location))
        navigator_.navViewWithIndex(1);
}

void RecordViewController::recordW()
{
    session_.recordW();
}

void RecordViewController::pauseW()
{
    // The watch's pause goes through the same Record/Pause request as the screen's button.
    session_.recordOrPause();
}

void RecordViewController::stopW()
{
    session_.stopW();
}

// Modes: the session keeps them, the mode buttons show them in their tags (1 on) and images.

namespace {

// An image name for a mode button's on and off look.
struct ModeImages {
    const char *on;
    const char *off;
};

} // namespace

void RecordViewController::setMode(Button *button, bool on)
{
    ModeImages images{"", ""};
    // The images are chosen by the button's identity; any button not matched gets the gain images.
    if (button == appButton_)
        images = {"AppOn.png", "AppOff.png"};
    else if (button == mixButton_)
        images = {"MixOn.png", "MixOff.png"};
    else if (button == timingButton_)
        images = {"Untimed.png", "Timed.png"};
    else if (button == smartButton_)
        images = {"SmartOn.png", "SmartOff.png"};
    else
        images = {"GainOn.png", "GainOff.png"};
    // The tag holds the mode, 1 for on; exclusiveModeAction and inputGainAction read it to decide
    // between switching on and off.
    button->setTag(on ? 1 : 0);
    button->setImage(on ? images.on : images.off);
}

void RecordViewController::optionsDidChange()
{
    const RecordSession::Options &options = session_.options();
    setMode(appButton_, options.app);
    setMode(mixButton_, options.mix);
    setMode(timingButton_, options.timing);
    setMode(smartButton_, options.smart);
    setMode(inputGainButton_, options.gain);
    const auto state = session_.state();
    // The record image follows the modes only while the screen still looks idle, so the Pause
    // image of a recording stays.
    if (state == RecordSession::State::Idle || state == RecordSession::State::Preparing)
        recordOrPauseButton_->setImage(idleRecordImage());
}

void RecordViewController::recordWithNowPlaying()
{
    // The quick actions ignore startWithOptions' result; outside Idle they do nothing.
    session_.startWithOptions([](RecordSession::Options &options) { options.app = true; });
}

void RecordViewController::recordOnlyWhenSpeaking()
{
    session_.startWithOptions([](RecordSession::Options &options) {
        // A threshold of 0.6 for the quick action, against the 0.06 and 0.1 offered by the smart
        // sheet.
        options.noiseValue = 0.6f;
        options.smart = true;
    });
}

void RecordViewController::recordWithIncreaseVolume()
{
    // No mode is set, only an input gain of 2.0 for this start.
    session_.startWithOptions([](RecordSession::Options &) {}, 2.0f);
}

void RecordViewController::recordAtScheduledTime()
{
    session_.startWithOptions([](RecordSession::Options &options) { options.timing = true; });
}

void RecordViewController::setFormat(const std::string &name)
{
    // The name is stored through the session, then shown on the button.
    RecordSession::setFormat(name);
    formatButton_->setTitle(qs(name));
}

void RecordViewController::lockAction()
{
    // Without the hook, the lock button does nothing.
    if (passcodeEditorHook_)
        passcodeEditorHook_();
}

void RecordViewController::importAction()
{
    // Index 0 becomes the document picker and index 1 the music library, in actionSheetDidDismiss.
    showSheet(ImportSheet, importButton_, {"iCloud Drive", "iTunes"});
}

void RecordViewController::selectWithPicker(FilePicker::Kind kind)
{
    // A file from the music library is named by its title, imported as MP3; a document keeps
    // its own name. A cancelled picker imports nothing.
    FilePicker::pick(kind, view(), this, [this, kind](std::optional<std::string> path) {
        if (!path)
            return;
        std::string name = Paths::lastComponent(*path);
        if (kind == FilePicker::Kind::MediaLibrary)
            name = Paths::deletingExtension(name) + ".mp3";
        // settingsAction toggles the settings bar and refreshes the free space before the import
        // is handed on.
        settingsAction();
        importRecord(*path, name);
    });
}

void RecordViewController::importRecord(const std::string &path, const std::string &name)
{
    // The name goes through validFileName first; without the hook nothing is imported.
    if (importHook_)
        importHook_(path, Helper::shared().validFileName(name));
}

void RecordViewController::passwordDidChange()
{
    lockButton_->setImage(lockImage());
}

std::string RecordViewController::lockImage()
{
    const auto password = UserDefaults::shared().stringForKey(SettingsKeys::SavedPassword);
    // A missing or empty saved password shows the unlocked image.
    return password && !password->empty() ? "Locked.png" : "Unlocked.png";
}

void RecordViewController::showTip(Button *button, const char *key)
{
    const QRect frame = button->geometry();
    // The tip points at 8 points above the button's top center, in the button's parent's
    // coordinates.
    TipPopover::showText(ui::text(key), QPointF(frame.x() + frame.width() / 2.0, frame.y() - 8),
                         button->parentWidget());
}

void RecordViewController::exclusiveModeAction(Button *button, const char *tipKey)
{
    // Tag 0 means off, so this press switches the mode on, and only then is the tip shown.
    const bool on = button->tag() == 0;
    if (on)
        showTip(button, tipKey);
    RecordSession::Options options = session_.options();
    // Only the pressed button's mode can be on and the other two are cleared; smart, noise and
    // gain are kept. For example, with timing on, pressing mix gives mix on and timing off, while
    // pressing timing again turns all three off.
    options.app = button == appButton_ && on;
    options.mix = button == mixButton_ && on;
    options.timing = button == timingButton_ && on;
    session_.setOptions(options);
}

void RecordViewController::smartAction()
{
    // An active smart mode switches off at once; otherwise a sheet asks for the threshold first.
    if (isSmart()) {
        RecordSession::Options options = session_.options();
        options.smart = false;
        session_.setOptions(options);
        return;
    }
    showSheet(SmartSheet, smartButton_, {"Quiet", "Noisy"});
}

void RecordViewController::smartWithNoise(float threshold)
{
    showTip(smartButton_, "RecordOnlyWhenSpeaking");
    RecordSession::Options options = session_.options();
    options.noiseValue = threshold;
    options.smart = true;
    session_.setOptions(options);
}

void RecordViewController::inputGainAction()
{
    // An active gain goes straight back to 1.0; otherwise a sheet offers 2x to 5x.
    if (inputGainButton_->tag() != 0) {
        session_.setInputGain(1.0f);
        return;
    }
    showSheet(GainSheet, inputGainButton_, {"2x", "3x", "4x", "5x"});
}

void RecordViewController::inputGainWithValue(float gain)
{
    showTip(inputGainButton_, "IncreaseVolumeForRecording");
    session_.setInputGain(gain);
}

void RecordViewController::formatAction()
{
    // The formats are equals: none is red, and the current one carries the check mark.
    QStringList titles;
    const std::string current = format();
    for (const std::string &name : AudioFormats::sheetNames()) {
        const QString title = ui::text(name);
        // The stored format is a shown name, so each sheet name is localized before comparing; the
        // match gets a check mark prefix.
        titles << (localized(name) == current ? QStringLiteral("\u2713 ") + title : title);
    }
    // The destructive title is empty.
    showSheet(FormatSheet, formatButton_, QString(), titles);
}

void RecordViewController::showSheet(SheetTag tag, Button *related, const QStringList &keys)
{
    // The first choice is the destructive one (index 0).
    QStringList others;
    // The first key becomes the destructive title and the rest the other titles; keys must not be
    // empty, since front() is read.
    for (qsizetype i = 1; i < keys.size(); ++i)
        others << ui::text(keys[i].toStdString());
    showSheet(tag, related, ui::text(keys.front().toStdString()), others);
}

void RecordViewController::showSheet(SheetTag tag, Button *related, const QString &destructive, const QStringList &others)
{
    // At most one sheet is on screen.
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(ui::closedWithoutChoice, false);
    sheet_ = new ActionSheet(ui::text("Cancel"), destructive, others);
    sheet_->setTag(tag);
    // The tag is captured with the handler, so the index is routed by the kind of sheet that
    // closed, and sheet_ is cleared first.
    connect(sheet_, &ActionSheet::didDismiss, this, [this, tag](int index) {
        sheet_ = nullptr;
        actionSheetDidDismiss(tag, index);
    });
    // On a pad the sheet pops out from the related button; elsewhere it shows in the navigator's
    // root view.
    if (DeviceProfile::current().isPad())
        sheet_->showFromRect(related->geometry(), related->parentWidget(), true);
    else
        sheet_->showInView(navigator_.rootView());
}

void RecordViewController::actionSheetDidDismiss(SheetTag tag, int index)
{
    // Indices out of a case's range, such as ui::closedWithoutChoice, change nothing, except for
    // the mix source sheet, where they cancel the waiting start.
    switch (tag) {
    case FormatSheet:
        if (const auto names = AudioFormats::sheetNames(); index >= 0 && size_t(index) < names.size())
            setFormat(localized(names[size_t(index)]));
        break;
    case SmartSheet:
        // Index 0 sets a threshold of 0.06 and index 1 sets 0.1.
        if (index == 0 || index == 1)
            smartWithNoise(index == 0 ? 0.06f : 0.1f);
        break;
    case ImportSheet:
        if (index == 0)
            selectWithPicker(FilePicker::Kind::Document);
        else if (index == 1)
            selectWithPicker(FilePicker::Kind::MediaLibrary);
        break;
    case GainSheet:
        // Index 0 to 3 maps to gain 2 to 5; for example, index 2 gives 4x.
        if (index >= 0 && index < 4)
            inputGainWithValue(float(index + 2));
        break;
    case MixSourceSheet:
        if (index == 0)
            mixWithDocumentPicker();
        else if (index == 1)
            mixWithMediaPiker();
        else
            session_.startCancelled();
        break;
    }
}

void RecordViewController::hiddenActionSheet()
{
    // The sheet closes as if no choice were made, with the same index a superseded sheet gets.
    if (sheet_ && sheet_->isShown())
        sheet_->dismissWithClickedButtonIndex(ui::closedWithoutChoice, false);
}

void RecordViewController::roateAction()
{
    UserDefaults &defaults = UserDefaults::shared();
    // Only the stored "Portrait" flips to "Landscape"; any other or missing value becomes
    // "Portrait". The setting is synchronized before the root controller is replaced.
    defaults.setString(SettingsKeys::SupportOrientation,
                       defaults.stringForKey(SettingsKeys::SupportOrientation) == "Portrait" ? "Landscape" : "Portrait");
    defaults.synchronize();
    // This screen goes with the replaced holder, later, from the event loop.
    navigator_.replaceRootViewController();
}

// The scheduled window's pickers.

void RecordViewController::createDatePiker()
{
    datePikerStart_ = new TimePicker(ui::text("Select"), ui::text("Begin"), ui::text("Cancel"), view());
    datePikerEnd_ = new TimePicker(ui::text("StartRecord"), ui::text("End"), ui::text("Cancel"), view());
    for (TimePicker *picker : {datePikerStart_, datePikerEnd_}) {
        picker->hide();
        // Cancelling either picker ends the wait through cancelDatePaker.
        connect(picker, &TimePicker::cancelled, this, [this] { cancelDatePaker(); });
    }
    // Confirming the start picker leads to the end picker, and confirming the end picker starts
    // the recording.
    connect(datePikerStart_, &TimePicker::confirmed, this, [this] { selectStartTime(); });
    connect(datePikerEnd_, &TimePicker::confirmed, this, [this] { startTimeRecording(); });
}

void RecordViewController::showPicker(TimePicker *picker)
{
    // Exactly the given picker is visible afterwards.
    for (TimePicker *each : {datePikerStart_, datePikerEnd_})
        each->setVisible(each == picker);
    picker->raise();
}

void RecordViewController::chooseTimeWindow()
{
    // Dates are seconds since the epoch; the start may be chosen from now to 10800 s after now and
    // defaults to now.
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    datePikerStart_->setMinimumDate(now);
    datePikerStart_->setMaximumDate(now + 10800);
    datePikerStart_->setDate(now);
    showPicker(datePikerStart_);
}

void RecordViewController::selectStartTime()
{
    const double start = datePikerStart_->date();
    // The end is at least 300 s after the chosen start and at most 18000 s after the start
    // picker's minimum, the moment the window was asked for. For example, a start 600 s after that
    // moment allows an end from 900 to 18000 s after it.
    datePikerEnd_->setMinimumDate(start + 300);
    datePikerEnd_->setMaximumDate(datePikerStart_->minimumDate() + 18000);
    datePikerEnd_->setDate(start + 300);
    showPicker(datePikerEnd_);
}

void RecordViewController::startTimeRecording()
{
    hidePickers();
    // Hiding does not change the pickers' dates, so they are read after it.
    session_.timeWindowChosen(datePikerStart_->date(), datePikerEnd_->date());
}

void RecordViewController::hidePickers()
{
    datePikerStart_->hide();
    datePikerEnd_->hide();
}

void RecordViewController::cancelDatePaker()
{
    hidePickers();
    // A start waiting for its window is given up; the scheduled mode stays on.
    session_.startCancelled();
}

void RecordViewController::hiddenTimingPiker()
{
    // Cancels only while a picker shows, so no start is given up when none waits for a window; the
    // null check covers a view not built yet.
    if (datePikerStart_ && (datePikerStart_->isVisible() || datePikerEnd_->isVisible()))
        cancelDatePaker();
}

void RecordViewController::chooseMixSource()
{
    // The same two choices as the import sheet; the answer comes back through the MixSourceSheet
    // case.
    showSheet(MixSourceSheet, recordOrPauseButton_, {"iCloud Drive", "iTunes"});
}

void RecordViewController::mixWithDocumentPicker()
{
    pickMixSource(FilePicker::Kind::Document);
}

void RecordViewController::mixWithMediaPiker()
{
    pickMixSource(FilePicker::Kind::MediaLibrary);
}

void RecordViewController::pickMixSource(FilePicker::Kind kind)
{
    // A cancelled choice leaves the mix mode on and the screen idle.
    FilePicker::pick(kind, view(), this, [this](std::optional<std::string> path) {
        // A chosen file starts the mix; a cancelled picker sends the session back to Idle.
        if (path)
            mixRecordWithURL(*path);
        else
            session_.startCancelled();
    });
}

void RecordViewController::mixRecordWithURL(const std::string &path)
{
    // Any previous player is disconnected and stopped before the new one takes its place.
    releaseMoviePlayer();
    moviePlayer_ = MoviePlayer::create(path);
    showMoviePlayerView();
    // Both reports are handled on a later turn of the loop, never inside the player's own call.
    connect(moviePlayer_.get(), &MoviePlayer::playbackDidFinish, this, [this] { session_.sourceDidFinish(); },
            Qt::QueuedConnection);
    connect(moviePlayer_.get(), &MoviePlayer::playbackStateDidChange, this,
            [this] { moviePlayerPlaybackStateDidChange(); }, Qt::QueuedConnection);
    // The source is set playing before the session hears of it, as the Delegate's answer requires.
    moviePlayer_->play();
    session_.mixSourceChosen();
}

void RecordViewController::moviePlayerPlaybackStateDidChange()
{
    // A queued report may arrive when no player is held any more; it is then dropped.
    if (!moviePlayer_)
        return;
    using Source = RecordSession::SourceState;
    // Each player state maps one to one to the session's SourceState.
    switch (moviePlayer_->playbackState()) {
    case MoviePlayer::State::Playing:
        session_.sourceStateDidChange(Source::Playing);
        break;
    case MoviePlayer::State::Paused:
        session_.sourceStateDidChange(Source::Paused);
        break;
    case MoviePlayer::State::Interrupted:
        session_.sourceStateDidChange(Source::Interrupted);
        break;
    case MoviePlayer::State::Stopped:
        session_.sourceStateDidChange(Source::Stopped);
        break;
    }
}

void RecordViewController::resumeSource()
{
    // play() is called only if the player is not already playing.
    if (moviePlayer_ && moviePlayer_->playbackState() != MoviePlayer::State::Playing)
        moviePlayer_->play();
}

void RecordViewController::pauseSource()
{
    if (moviePlayer_)
        moviePlayer_->pause();
}

void RecordViewController::releaseMoviePlayer()
{
    if (!moviePlayer_)
        return;
    // The player is moved out first, so moviePlayer_ is null while it stops, and it is destroyed
    // when this function returns.
    std::unique_ptr<MoviePlayer> player = std::move(moviePlayer_);
    // Disconnecting before stop() keeps the stop's own reports from reaching the session.
    player->disconnect(this);
    player->stop();
}

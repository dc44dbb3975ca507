#pragma once

#include "engine/Recorder.h"
#include "pages/Navigator.h"
#include "pages/RecordPage.h"
#include "record/RecordSession.h"
#include "platform/services/FilePicker.h"
#include "platform/services/MoviePlayer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class BarGauge;
class Button;
class Label;
class TimePicker;

// Page 0 of the root controller: the record screen. From here every recording is started,
// paused, resumed and stopped; while it runs, two level meters and the elapsed time follow the
// recorder at the display's refresh rate (at most 100 times a second) and the microphone
// blinks. A finished recording is handed to the recordings store and the app pages to the file
// list with the new recording selected.
//
// The flow, the modes and the recorder live in its RecordSession (headless); this class is its
// view: it builds and lays out the widgets, feeds the session the taps, the sheets' and pickers'
// answers and the mix source player's reports, and renders what the session reports. The visible
// state shows in the two bottom buttons' tags: the Record/Pause button has tag 1 while recording,
// the List/Stop button tag 1 while a recording exists.
//
// The root controller owns the screen and hands it its navigator, through which alone it reaches
// the list page and the root view; the screen owns its views and its session, and the session
// owns the recorder and its timers.
// Main thread only.
class RecordViewController : public ViewController, public RecordPage, private RecordSession::Delegate {
    Q_OBJECT
public:
    // The scheduler runs the session's timers and paces the meters' frames (tests move it).
    explicit RecordViewController(Navigator &navigator, Scheduler &scheduler = Scheduler::mainLoop());
    ~RecordViewController() override;

    // The Record/Pause button: start, pause or resume.
    void recordOrPause();
    // The List/Stop button: stop the recording, or page to the file list.
    void listOrStop();
    // The watch's "record", "pause" and "stop" (through the root controller).
    void recordW() override;
    void pauseW() override;
    void stopW() override;

    // A recorder exists, recording or paused.
    bool isRecording() const override { return session_.isRecording(); }
    // The recorder is not recording (also when there is none).
    bool pasued() const override { return session_.pasued(); }
    // Elapsed recording time in seconds; 0 without a recorder.
    double currentTime() const override { return session_.currentTime(); }
    // The root controller built its pages side by side: reset the meters and disable List.
    void list() override;

    // The stored format's shown name ("RecordingFormat"), MP3 when unset or unknown.
    std::string format() const;

    void layoutToOrientation(int orientation, bool isOrientation) override;
    // Places the mix-source player's view between the meters and the bottom bar.
    void layoutLevelMeterView() override;
    // Closes a sheet on screen without a choice (a rotation).
    void hiddenActionSheet() override;
    // Closes the scheduled window's pickers (a rotation, the pages moving).
    void hiddenTimingPiker() override;
    // Shows or hides the settings bar, refreshing the free-space text.
    void settingsAction();

    // Modes, as the session holds them (the mode buttons' tags show them, 1 on): with another
    // app's audio, mixed with a chosen file, inside a scheduled window; the first three exclude
    // each other. Smart (only while speaking, with its level threshold) and the gain boost
    // combine with any.
    bool isApp() const { return session_.options().app; }
    bool isMix() const { return session_.options().mix; }
    bool timing() const { return session_.options().timing; }
    bool isSmart() const { return session_.options().smart; }
    float noiseValue() const { return session_.options().noiseValue; }
    // Stores the format's shown name under "RecordingFormat" and shows it.
    void setFormat(const std::string &name);
    // Smart mode on with a level threshold; the gain mode on with a factor of 2 to 5.
    void smartWithNoise(float threshold);
    void inputGainWithValue(float gain);
    // "Locked.png" while a passcode is stored, else "Unlocked.png".
    static std::string lockImage();
    // The lock button opens the passcode editor through this hook (the editor screen calls
    // passwordDidChange() when it stores or clears a passcode). Without a hook the button
    // does nothing.
    void setPasscodeEditorHook(std::function<void()> hook) { passcodeEditorHook_ = std::move(hook); }
    void passwordDidChange();
    // Import hands the picked file and its cleaned name to the app's document import through
    // this hook. Without a hook nothing is imported.
    using ImportHook = std::function<void(const std::string &path, const std::string &name)>;
    void setImportHook(ImportHook hook) { importHook_ = std::move(hook); }
    void importRecord(const std::string &path, const std::string &name);

    // The mix source's player while a mix recording runs, else null.
    MoviePlayer *moviePlayer() const { return moviePlayer_.get(); }
    // The recorder, while one exists (tests read its settings).
    const Recorder *recorder() const { return session_.recorder(); }
    // The recording flow behind the screen.
    const RecordSession &session() const { return session_; }

    // What each of the screen's sheets chooses; a sheet's tag.
    enum SheetTag { FormatSheet = 1, SmartSheet = 2, ImportSheet = 3, GainSheet = 4, MixSourceSheet = 5 };
    // The sheet on screen, if any.
    ActionSheet *sheet() const { return sheet_; }
    // The scheduled window's pickers; shown one after the other by a scheduled start.
    TimePicker *datePikerStart() const { return datePikerStart_; }
    TimePicker *datePikerEnd() const { return datePikerEnd_; }

    // The quick actions "one" to "four": each sets up its mode and starts, unless a recording
    // exists or a start is under way.
    void recordWithNowPlaying() override;
    void recordOnlyWhenSpeaking() override;
    void recordWithIncreaseVolume() override;
    void recordAtScheduledTime() override;

    // Views, for the root controller's layout and for tests.
    Button *recordOrPauseButton() const { return recordOrPauseButton_; }
    Button *listOrStopButton() const { return listOrStopButton_; }
    Button *settingsButton() const { return settingsButton_; }
    Button *roateButton() const { return roateButton_; }
    Button *formatButton() const { return formatButton_; }
    Button *lockButton() const { return lockButton_; }
    Button *importButton() const { return importButton_; }
    Button *mixButton() const { return mixButton_; }
    Button *appButton() const { return appButton_; }
    Button *timingButton() const { return timingButton_; }
    Button *smartButton() const { return smartButton_; }
    Button *inputGainButton() const { return inputGainButton_; }
    QWidget *settingsBar() const { return settingsBar_; }
    QWidget *bottomView() const { return bottomView_; }
    ImageView *backgroundView() const { return backgroundView_; }
    ImageView *microView() const { return microView_; }
    Label *timeLable() const { return timeLable_; }
    QWidget *levelMeterView() const { return levelMeterView_; }
    BarGauge *levelMeterPeakPower() const { return levelMeterPeakPower_; }
    BarGauge *levelMeterAveragePower() const { return levelMeterAveragePower_; }
    // The alert on screen (start refused or failed), if any.
    AlertView *alert() const { return alert_; }
    // Whether the microphone's alpha is heading for 1 or 0.5 (the blink's target).
    double microAlpha() const { return microAlpha_; }

protected:
    void loadView() override;

private:
    // Views.
    void createBackgroundView();
    void createMicroView();
    Button *makeSettingsButton(QWidget *row, const std::string &image);
    void createBottomView();
    void createRecordingView();
    void layoutSettingsRow(const std::vector<Button *> &cells, double width);
    // Frames a view given in the screen view's coordinates inside an ancestor that holds it whole
    // (the parts that reach above or beside the screen's own view).
    void placeOutside(QWidget *part, const QRectF &frame);
    void setTimeString(double time);
    // Sets both meters to nothing.
    void resetMeters();
    void setMicroAlpha(double alpha, bool animated);
    void stepMicroFade();

    // What the session reports.
    void stateDidChange(RecordSession::State from, RecordSession::State to) override;
    void optionsDidChange() override;
    void requestPermission() override;
    void chooseMixSource() override;
    void chooseTimeWindow() override;
    void showAlert(const std::string &messageKey) override;
    void showList() override;
    void levelsDidChange(double peak, double average, double time) override;
    void blinkMicrophone() override;
    void resumeSource() override;
    void pauseSource() override;
    void releaseSource() override { releaseMoviePlayer(); }

    // The states' looks.
    void recordUI();
    void hideSettings();
    void enableButton();
    void pauseUI();
    void stoppingUI();
    void idleUI();
    std::string idleRecordImage() const;
    void enabledList();
    void disabledList();
    void listButtonStatus(int orientation);
    void listButtonForLayout();
    void listAction(QPointF location);

    // Modes, sheets and pickers.
    void setMode(Button *button, bool on);
    void createDatePiker();
    void showPicker(TimePicker *picker);
    void hidePickers();
    void selectStartTime();
    void startTimeRecording();
    void cancelDatePaker();
    void mixWithDocumentPicker();
    void mixWithMediaPiker();
    void pickMixSource(FilePicker::Kind kind);
    void mixRecordWithURL(const std::string &path);
    void moviePlayerPlaybackStateDidChange();
    void releaseMoviePlayer();
    void exclusiveModeAction(Button *button, const char *tipKey);
    void smartAction();
    void inputGainAction();
    void formatAction();
    void roateAction();
    void lockAction();
    void showMoviePlayerView();
    void importAction();
    void selectWithPicker(FilePicker::Kind kind);
    void showTip(Button *button, const char *key);
    // A sheet whose first key is the destructive choice; the others follow.
    void showSheet(SheetTag tag, Button *related, const QStringList &keys);
    // A sheet of titles as shown: a destructive choice at index 0 unless empty, then the others.
    void showSheet(SheetTag tag, Button *related, const QString &destructive, const QStringList &others);
    void actionSheetDidDismiss(SheetTag tag, int index);

    Navigator &navigator_;
    Scheduler &scheduler_;

    // Views (owned through the view tree).
    QPointer<ImageView> backgroundView_;
    ImageView *microView_ = nullptr;
    QWidget *settingsBar_ = nullptr;
    QWidget *topSettingsBar_ = nullptr;
    Button *freeSpaceButton_ = nullptr;
    Button *roateButton_ = nullptr;
    Button *formatButton_ = nullptr;
    Button *lockButton_ = nullptr;
    std::function<void()> passcodeEditorHook_;
    ImportHook importHook_;
    Button *importButton_ = nullptr;
    QWidget *bottomSettingsBar_ = nullptr;
    Button *mixButton_ = nullptr;
    Button *appButton_ = nullptr;
    Button *timingButton_ = nullptr;
    Button *smartButton_ = nullptr;
    Button *inputGainButton_ = nullptr;
    QWidget *bottomView_ = nullptr;
    ImageView *bottomBackgroundView_ = nullptr;
    Button *recordOrPauseButton_ = nullptr;
    Button *listOrStopButton_ = nullptr;
    ImageView *timeBackground_ = nullptr;
    Label *timeLable_ = nullptr;
    Button *timeButton_ = nullptr;
    Button *settingsButton_ = nullptr;
    QPointer<QWidget> recordingView_;
    QWidget *levelMeterView_ = nullptr;
    BarGauge *levelMeterPeakPower_ = nullptr;
    BarGauge *levelMeterAveragePower_ = nullptr;
    QPointer<AlertView> alert_;
    QPointer<ActionSheet> sheet_;
    TimePicker *datePikerStart_ = nullptr;
    TimePicker *datePikerEnd_ = nullptr;

    // Recording.
    RecordSession session_;
    std::unique_ptr<MoviePlayer> moviePlayer_;
    double microAlpha_ = 1;
    // The microphone's blink: from one alpha to another over the duration from start.
    struct MicroFade {
        double from = 1;
        double to = 1;
        double start = 0;
        double duration = 0;
    } microFade_;
    bool timeIsYellow_ = false;
    double layoutHeight_ = 0;
};

#pragma once

#include "files/PlaybackBar.h"
#include "platform/ui/ValueBubble.h"

#include <QPointer>
#include <QRectF>
#include <QString>

class Button;
class FileListTableViewController;
class FileListViewController;
class ImageView;
class Label;
class QWidget;
class Slider;

// The file list screen's playback bar along the bottom of its page: position slider with
// elapsed and remaining time, back and export buttons, skip back and forward by the step, play
// and pause, speed, loop, earpiece and Edit. Where the page is too narrow, the controls float
// in a row over the list instead (playbackbar::layout places them). Its actions work on the
// screen's current level; in trim mode the screen's trim panel stands in its place and holds
// the controls it held. Made by the screen in the screen's view, which owns its widgets; the
// screen owns the bar. Main thread only.
class FileListPlaybackBar {
public:
    explicit FileListPlaybackBar(FileListViewController &screen);
    ~FileListPlaybackBar();
    FileListPlaybackBar(const FileListPlaybackBar &) = delete;
    FileListPlaybackBar &operator=(const FileListPlaybackBar &) = delete;

    static constexpr double height = 109;

    // A new level shows its player in the bar: position, times and which controls are enabled.
    void attach(FileListTableViewController &level);

    // The page's size: the bar along its bottom, the export button for the orientation and a
    // stack of that many levels.
    void layoutToPage(double width, double height, bool portrait, size_t levels);
    // Places the controls by the screen's width in the bar (or the trim panel in its place),
    // then brings them to the front.
    void layoutControls(double width);
    void showExport(bool portrait, size_t levels);
    // On the pad, hides what a narrow window has no room for.
    void applyPadHideRules();
    // The controls, then the bar, then the trim panel's place, each in front of its siblings.
    void bringControlToFront();

    // What the current level's player does: pause in play's place while playing.
    void showPlaying(bool playing);
    // The skip buttons' titles with the stored step.
    void setSkipTitles();

    // Trim mode: the screen's trim panel in the bar's place, with the bar's frame, holding the
    // controls the bar held at their frames, so every control stays where it is on screen;
    // then back.
    void showTrimPanel();
    void hideTrimPanel();

    // Where menus and questions point, in the coordinates of the view they set: the pad's
    // export menus at the full export button's frame, the questions at the export button,
    // the review question at play.
    QRectF exportAreaAnchor(QWidget *&view) const;
    QRectF exportButtonAnchor(QWidget *&view) const;
    QRectF playButtonAnchor(QWidget *&view) const;

    // The bar's actions.
    void backAction();
    void exportAction();
    void minusSecAction();
    void plusSecAction();
    void playAction();
    void pauseAction();
    void speedAction();
    void loopAction();
    void speakerAction();
    void editAction();
    // Skip step gestures: one step up or down, with the sign of the button ("-" or "+"), and
    // the step's bubble over a skip button.
    void stepUp(const QString &sign);
    void stepDown(const QString &sign);
    void stepPopoverWithView(QWidget *button, const QString &sign);
    void hiddenStepPopover();

    // The widgets, for the gestures on them and for tests.
    QWidget *bottomView() const { return bottomView_; }
    QWidget *trimContainer() const { return trimContainer_; }
    Slider *playSlider() const { return playSlider_; }
    Label *timeLabel() const { return timeLabel_; }
    Label *timeRightLabel() const { return timeRightLabel_; }
    Button *backButton() const { return backButton_; }
    Button *exportButton() const { return exportButton_; }
    Button *minusSecButton() const { return minusSecButton_; }
    Button *plusSecButton() const { return plusSecButton_; }
    Button *playButton() const { return playButton_; }
    Button *pauseButton() const { return pauseButton_; }
    Button *speedButton() const { return speedButton_; }
    Button *loopButton() const { return loopButton_; }
    // None on the pad.
    Button *speakerButton() const { return speakerButton_; }
    Button *editButton() const { return editButton_; }
    Label *editLabel() const { return editLabel_; }
    ValueBubble *stepPopover() const { return stepPopover_; }

private:
    void makeTimes();
    void makeBackAndExport();
    void makeControls();
    void makeEdit();
    Button *makeSkipButton(const QString &sign);
    Button *makeFloatingButton(int tag);
    void placeControl(Button *button, QWidget *parent, const QRectF &frame, bool visible);
    Button *button(playbackbar::Control control) const;
    // Moves the controls placed in one view into the other, each keeping its frame.
    void moveControls(QWidget *from, QWidget *to);
    // By the skip step, between the trim handles in trim mode.
    void skip(bool forward);
    // The trim panel's view while trim mode is on, else null.
    QWidget *trimPanelView() const;
    // Moves the stored skip step one step up or down and shows it.
    void moveStep(const QString &sign, bool up);

    FileListViewController &screen_;
    QWidget *bottomView_ = nullptr;
    ImageView *bottomBackgroundView_ = nullptr;
    QWidget *trimContainer_ = nullptr;
    Slider *playSlider_ = nullptr;
    Label *timeLabel_ = nullptr;
    Label *timeRightLabel_ = nullptr;
    Button *backButton_ = nullptr;
    ImageView *backImageView_ = nullptr;
    Button *fullExportButton_ = nullptr;
    ImageView *fullExportImageView_ = nullptr;
    Button *smallExportButton_ = nullptr;
    ImageView *smallExportImageView_ = nullptr;
    Button *exportButton_ = nullptr;
    // A clear view with the full export button's frame: the pad's menus point at it.
    QWidget *exportAreaView_ = nullptr;
    Button *minusSecButton_ = nullptr;
    Button *plusSecButton_ = nullptr;
    Button *playButton_ = nullptr;
    Button *pauseButton_ = nullptr;
    Button *speedButton_ = nullptr;
    Button *loopButton_ = nullptr;
    Button *speakerButton_ = nullptr;
    Button *editButton_ = nullptr;
    Label *editLabel_ = nullptr;
    QPointer<ValueBubble> stepPopover_;
};

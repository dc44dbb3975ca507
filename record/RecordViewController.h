#pragma once

#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

class Button;
class ImageView;
class Label;

// Page 0 of the root controller: the record screen. This is its stand-in until the recording
// flow arrives: it shows the screen's background, microphone and bottom bar, pages to the file
// list from its List button, and answers the root controller's calls as an idle screen with
// no recorder. The entries that would act only note that they were asked for (calls()).
class RecordViewController : public ViewController {
    Q_OBJECT
public:
    RecordViewController();

    bool isRecording() const { return false; }
    bool pasued() const { return true; }
    double currentTime() const { return 0; }

    void recordW() { calls_.push_back("recordW"); }
    void pauseW() { calls_.push_back("pauseW"); }
    void stopW() { calls_.push_back("stopW"); }
    void list() { calls_.push_back("list"); }
    void hiddenActionSheet() {}
    void hiddenTimingPiker() {}
    void layoutLevelMeterView() {}

    void recordWithNowPlaying() { calls_.push_back("recordWithNowPlaying"); }
    void recordOnlyWhenSpeaking() { calls_.push_back("recordOnlyWhenSpeaking"); }
    void recordWithIncreaseVolume() { calls_.push_back("recordWithIncreaseVolume"); }
    void recordAtScheduledTime() { calls_.push_back("recordAtScheduledTime"); }
    // The acting entries asked for so far, oldest first.
    const std::vector<std::string> &calls() const { return calls_; }

    void layoutToOrientation(int orientation, bool isOrientation) override;

    Button *listOrStopButton() const { return listOrStopButton_; }

protected:
    void loadView() override;

private:
    void listOrStop();

    ImageView *backgroundView_ = nullptr;
    ImageView *microView_ = nullptr;
    QWidget *bottomView_ = nullptr;
    ImageView *bottomBackgroundView_ = nullptr;
    Button *recordOrPauseButton_ = nullptr;
    Button *listOrStopButton_ = nullptr;
    ImageView *timeBackground_ = nullptr;
    Label *timeLable_ = nullptr;
    std::vector<std::string> calls_;
};

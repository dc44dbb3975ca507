#pragma once

#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

class ImageView;
class Label;

// Page 1 of the root controller: the file list screen. This is its stand-in until the file
// browser arrives: a titled page that answers every call of the root controller's facade as a
// list with nothing selected and nothing playing (unless told so by setPlaying()). The entries
// that would act only note that they were asked for (calls()); where the real screen hands out
// its player and selected item, it answers their values directly (no player: 0 s; no item: "").
class FileListViewController : public ViewController {
    Q_OBJECT
public:
    FileListViewController();

    void reloadFiles();
    void newReloadFiles();
    void stopPlay();
    void hiddenActionSheet() {}
    bool isLocading() const { return loaded_; }
    bool isWatch() const { return isWatch_; }
    void setIsWatch(bool isWatch) { isWatch_ = isWatch; }
    bool needSelectFirst() const { return needSelectFirst_; }
    void setNeedSelectFirst(bool needSelectFirst) { needSelectFirst_ = needSelectFirst; }
    bool selectFirst() { return note("selectFirst", false); }
    bool paused() const { return !playing_; }
    bool isPlaying() const { return playing_; }
    void setPlaying(bool playing) { playing_ = playing; }
    bool previous() { return note("previous", false); }
    bool next() { return note("next", false); }
    void plus() { note("plus"); }
    void minus() { note("minus"); }
    void play() { note("play"); }
    void pause() { note("pause"); }
    void back() { note("back"); }
    int stepSeconds() const;
    void setUserInteractionEnabled(bool enabled);

    double currentPlayerDuration() const { return 0; }
    double currentPlayerTime() const { return 0; }
    std::string currentItemName() const { return {}; }

    // The acting entries asked for so far, oldest first.
    const std::vector<std::string> &calls() const { return calls_; }

    void layoutToOrientation(int orientation, bool isOrientation) override;

protected:
    void loadView() override;

private:
    bool note(const char *call, bool answer = false)
    {
        calls_.emplace_back(call);
        return answer;
    }

    ImageView *backgroundView_ = nullptr;
    Label *titleLabel_ = nullptr;
    QWidget *bottomView_ = nullptr;
    std::vector<std::string> calls_;
    bool loaded_ = false;
    bool playing_ = false;
    bool isWatch_ = false;
    bool needSelectFirst_ = false;
};

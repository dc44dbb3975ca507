#pragma once

#include "pages/FileListPage.h"
#include "pages/Navigator.h"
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
class FileListViewController : public ViewController, public FileListPage {
    Q_OBJECT
public:
    explicit FileListViewController(Navigator &navigator);

    void reloadFiles() override;
    void newReloadFiles() override;
    void stopPlay() override;
    void hiddenActionSheet() override {}
    bool isLocading() const override { return loaded_; }
    bool isWatch() const override { return isWatch_; }
    void setIsWatch(bool isWatch) override { isWatch_ = isWatch; }
    bool needSelectFirst() const override { return needSelectFirst_; }
    void setNeedSelectFirst(bool needSelectFirst) override { needSelectFirst_ = needSelectFirst; }
    bool selectFirst() override { return note("selectFirst", false); }
    bool paused() const override { return !playing_; }
    bool isPlaying() const override { return playing_; }
    void setPlaying(bool playing) { playing_ = playing; }
    bool previous() override { return note("previous", false); }
    bool next() override { return note("next", false); }
    void plus() override { note("plus"); }
    void minus() override { note("minus"); }
    void play() override { note("play"); }
    void pause() override { note("pause"); }
    void back() override { note("back"); }
    int stepSeconds() const override;
    void setUserInteractionEnabled(bool enabled) override;

    double currentPlayerDuration() const override { return 0; }
    double currentPlayerTime() const override { return 0; }
    std::string currentItemName() const override { return {}; }
    void didFinishFileTransfer() override { note("didFinishFileTransfer"); }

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

    // The real list pages and covers the root view through it; the stand-in needs none of that.
    [[maybe_unused]] Navigator &navigator_;
    ImageView *backgroundView_ = nullptr;
    Label *titleLabel_ = nullptr;
    QWidget *bottomView_ = nullptr;
    std::vector<std::string> calls_;
    bool loaded_ = false;
    bool playing_ = false;
    bool isWatch_ = false;
    bool needSelectFirst_ = false;
};

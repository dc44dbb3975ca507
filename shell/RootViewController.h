#pragma once

#include "platform/core/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class FileListViewController;
class LoginViewController;
class PagingView;
class RecordViewController;

// The window's root controller. It holds the app's two pages in one paging view, the record
// screen (page 0) and the file list screen (page 1), and the lock screen that covers both
// while a passcode is stored. From the device and the "SupportOrientation" setting it shows
// the pages one at a time (portrait layout) or side by side (the pad's landscape layout), lays
// the three screens out on every layout pass, keeps track of the page in front and reports it
// as a screen view ("Record Screen", "Files Screen").
//
// It is also the facade through which the quick actions, the watch link, the import and the
// two screens reach each other. Callers take the current root from the application delegate's
// window at the moment of use (current()) and keep no reference: the record screen's rotate
// button replaces it. Main thread only.
class RootViewController : public ViewController {
    Q_OBJECT
public:
    RootViewController();
    ~RootViewController() override;

    // The root controller of the app's window, or none.
    static RootViewController *current();

    PagingView *scrollView() const { return scrollView_; }
    LoginViewController *loginViewController() const { return loginViewController_.get(); }
    RecordViewController *recordViewController() const { return recordViewController_.get(); }
    FileListViewController *fileListViewController() const { return fileListViewController_.get(); }
    // The page in front: 0 record, 1 files.
    int currentIndex() const { return currentIndex_; }

    // Layout and paging.
    int supportedInterfaceOrientations() override;
    int preferredStatusBarStyle() const { return 1; }
    bool isCanRotate() const { return canRotate_; }
    bool isPortrait();
    int customOrientation() { return isPortrait() ? 1 : 3; }
    // Portrait layout: brings the page to the front, animated; landscape: nothing.
    void navViewWithIndex(int index);
    // Lays the lock screen over everything when a passcode is stored (at the first appearance
    // of a root controller and at every return to the foreground).
    void didEnterBackground();
    // Takes the lock screen away; the lock screen calls it when the passcode was accepted.
    void login();

    // Facade. Page rules: "page 1 only" operations do nothing (or answer NO, 0) unless the file
    // list is in front, "page 0 only" ones unless the record screen is.
    void loadData();
    void reloadData();
    void stopPlay();
    void hiddenActionSheet();
    bool isLoading() const;
    bool isWatch() const;
    void setIsWatch(bool isWatch);
    bool needSelectFirst() const;
    void setNeedSelectFirst(bool needSelectFirst);
    bool selectFirst();
    bool recording() const;
    bool paused() const;
    double duration() const;
    double currentTime() const;
    int step() const;
    std::string recordName() const;
    float volume() const;
    void setVolume(float volume);
    bool previous();
    bool next();
    void plus();
    void minus();
    void play();
    void record();
    void pause();
    void stop();
    void back();
    bool toplay();
    void recordWithNowPlaying();
    void recordOnlyWhenSpeaking();
    void recordWithIncreaseVolume();
    void recordAtScheduledTime();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewWillLayoutSubviews() override;
    void viewWillTransitionToSize(QSize size, double duration) override;

private:
    int interfaceOrientation() const;
    void processOrientation(int orientation);
    void didRotateFromInterfaceOrientation();
    void scrollViewDidScroll(QPoint offset);
    static void reportScreenView(const std::string &name);

    PagingView *scrollView_ = nullptr;
    std::unique_ptr<LoginViewController> loginViewController_;
    std::unique_ptr<RecordViewController> recordViewController_;
    std::unique_ptr<FileListViewController> fileListViewController_;
    int currentIndex_ = 0;
    bool canRotate_ = false;
    bool isOrientation_ = false;
    // Set while a layout pass moves or resizes the pages: scroll events it causes never stop
    // the list's playback.
    bool layingOut_ = false;
    bool isStoped_ = false;
    bool hasProcess_ = false;
    int currentInterfaceOrientation_ = 0;
    NotificationCenter::Token foregroundObserver_ = 0;
};

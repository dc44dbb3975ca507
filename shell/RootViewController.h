#pragma once

#include "pages/Navigator.h"
#include "pages/RemoteCommands.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class FileListViewController;
class LoginViewController;
class PasswordViewController;
class PagingView;
class RecordViewController;
class WiFiViewController;

// The window's root controller. It holds the app's two pages in one paging view, the record
// screen (page 0) and the file list screen (page 1), and the lock screen that covers both
// while a passcode is stored. From the device and the "SupportOrientation" setting it shows
// the pages one at a time (portrait layout) or side by side (the pad's landscape layout), lays
// the three screens out on every layout pass, keeps track of the page in front and reports it
// as a screen view ("Record Screen", "Files Screen").
//
// It is the pages' navigator (each page gets it when the root creates the page) and the remote
// commands through which the quick actions, the watch link and the import reach the pages'
// contracts. Those callers take the current root from the application delegate's window at the
// moment of use (current()) and keep no reference: the record screen's rotate button replaces
// it. Main thread only.
class RootViewController : public ViewController, public Navigator, public RemoteCommands {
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
    // The Wi-Fi screen, once the file list's Wi-Fi button has been pressed.
    WiFiViewController *wifiViewController() const { return wifiViewController_.get(); }
    // The page in front: 0 record, 1 files.
    int currentIndex() const override { return currentIndex_; }

    // Layout and paging.
    int supportedInterfaceOrientations() override;
    bool isCanRotate() const override { return canRotate_; }
    bool isPortrait() override;
    int customOrientation() override { return isPortrait() ? 1 : 3; }
    // A change of the window's size is under way: its layout is done, the page in front is
    // chosen at its end.
    bool isRotating() const { return pendingRotations_ > 0; }
    // Portrait layout: brings the page to the front, animated; landscape: nothing.
    void navViewWithIndex(int index) override;
    void replaceRootViewController() override;
    // Lays the lock screen over everything when a passcode is stored (at the first appearance
    // of a root controller and at every return to the foreground).
    void didEnterBackground() override;
    // Takes the lock screen away; the lock screen calls it when the passcode was accepted.
    void login() override;
    QWidget *rootView() override { return view(); }
    void showCoveringOverlay(QWidget *overlay) override;
    void setRootInteractionEnabled(bool enabled) override;
    bool isLocked() const override;
    // The record screen's lock button: the passcode editor over both pages.
    void showPasswordEditor();
    PasswordViewController *passwordViewController() const { return passwordViewController_.get(); }

    // The pages through their contracts (Navigator and RemoteCommands).
    FileListPage &fileListPage() override;
    RecordPage &recordPage() override;
    // Leaves the list's sub-levels and shows the record page (nothing while it is in front).
    void back() override;
    // Closes what the record page and the list page show without a choice (a rotation).
    void hiddenActionSheet();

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
    // The file list's Wi-Fi button: the Wi-Fi screen over everything, serving.
    void openWiFi();
    static void reportScreenView(const std::string &name);

    PagingView *scrollView_ = nullptr;
    std::unique_ptr<LoginViewController> loginViewController_;
    std::unique_ptr<PasswordViewController> passwordViewController_;
    std::unique_ptr<RecordViewController> recordViewController_;
    std::unique_ptr<FileListViewController> fileListViewController_;
    // The file list's Wi-Fi screen (made at the first press of its button).
    std::unique_ptr<WiFiViewController> wifiViewController_;
    int currentIndex_ = 0;
    bool canRotate_ = false;
    bool isOrientation_ = false;
    // Set while a layout pass moves or resizes the pages: scroll events it causes never stop
    // the list's playback.
    bool layingOut_ = false;
    bool isStoped_ = false;
    // A page move to the record page is under way.
    bool movingToRecordPage_ = false;
    bool hasProcess_ = false;
    // The layout last made (pages one at a time or side by side), and whether a size change
    // since the last end of a rotation has switched it.
    bool laidOutPortrait_ = true;
    bool layoutTurned_ = false;
    int currentInterfaceOrientation_ = 0;
    // Size changes whose end has not come yet.
    int pendingRotations_ = 0;
    NotificationCenter::Token foregroundObserver_ = 0;
};

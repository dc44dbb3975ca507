/*
 * Runs the root screen: a paging view holds the file list and record pages side by side, and a
 * login cover, a password editor and a Wi-Fi view are laid over it when needed. All layout goes
 * through processOrientation, which sizes the paging content and passes the orientation to every
 * child controller. A rotation records its target orientation, lays out at once and settles the
 * visible page after the transition's duration. Scroll events track which page is in front, report
 * screen views and decide whether list playback stops. current() reaches this controller through
 * the application delegate's window.
 */
#include "shell/RootViewController.h"

#include "common/Helper.h"
#include "lock/LoginViewController.h"
#include "lock/Passcode.h"
#include "lock/PasswordViewController.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/Timer.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/AnalyticsTracker.h"
#include "platform/ui/Application.h"
#include "platform/ui/PagingView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "files/FileListViewController.h"
#include "record/RecordViewController.h"
#include "shell/AppDelegate.h"
#include "wifi/WiFiViewController.h"

namespace {

// Whether any root controller has appeared yet in this process: only the first one locks at
// its appearance; a root made later by the rotate button does not.
bool anyRootHasAppeared = false;

bool isPad()
{
    return Helper::shared().deviceType() == 2;
}

bool systemIsAtLeast9()
{
    return Helper::shared().osVersion() >= 9;
}

} // namespace

// canRotate_ starts from the device check and is set to true whenever
// supportedInterfaceOrientations is asked.
RootViewController::RootViewController() : canRotate_(isPad()) {}

RootViewController::~RootViewController()
{
    NotificationCenter::shared().removeObserver(foregroundObserver_);
}

// Returns null when there is no delegate or window, or when the window's root is a different
// controller type, so callers must check.
RootViewController *RootViewController::current()
{
    const ApplicationDelegate *delegate = Application::shared().delegate();
    const Window *window = delegate ? delegate->window() : nullptr;
    return window ? qobject_cast<RootViewController *>(window->rootViewController()) : nullptr;
}

void RootViewController::loadView()
{
    currentInterfaceOrientation_ = 0;
    QWidget *view = ui::makeView(nullptr);
    setView(view);

    scrollView_ = new PagingView(view);
    connect(scrollView_, &PagingView::didScroll, this, &RootViewController::scrollViewDidScroll);

    loginViewController_ = std::make_unique<LoginViewController>(*this);
    recordViewController_ = std::make_unique<RecordViewController>(*this);
    // A document picked on the record page goes to the app delegate's import path; without a
    // delegate the pick is dropped.
    recordViewController_->setImportHook([](const std::string &path, const std::string &name) {
        if (AppDelegate *delegate = AppDelegate::shared())
            delegate->handleDocumentOpenURL(path, name);
    });
    recordViewController_->setPasscodeEditorHook([this] { showPasswordEditor(); });
    fileListViewController_ = std::make_unique<FileListViewController>(*this);
    fileListViewController_->hooks().wifiShare = [this](FileListViewController &) { openWiFi(); };
    // The record page ends up in front.
    for (ViewController *page : {static_cast<ViewController *>(fileListViewController_.get()),
                                 static_cast<ViewController *>(recordViewController_.get())}) {
        page->view()->setParent(scrollView_->contentView());
        page->view()->show();
    }

    // The foreground notification reuses didEnterBackground, so returning to the app covers the
    // root with the login view whenever a passcode is set.
    foregroundObserver_ = NotificationCenter::shared().addObserver(NotificationCenter::WillEnterForeground, this,
                                                                   [this] { didEnterBackground(); });

    const auto orientation = UserDefaults::shared().stringForKey(SettingsKeys::SupportOrientation);
    // An unset orientation setting counts as landscape on a pad. In that layout both pages load
    // their data straight away.
    if (orientation == "Landscape" || (!orientation && isPad())) {
        // Both pages are visible at once.
        fileListViewController_->reloadFiles();
        recordViewController_->list();
    }
}

void RootViewController::viewDidLoad()
{
    reportScreenView("Record Screen");
}

void RootViewController::viewDidAppear()
{
    // std::exchange returns the old flag, so only the first root in the process covers itself.
    // Roots made by replaceRootViewController skip this.
    if (std::exchange(anyRootHasAppeared, true))
        return;
    didEnterBackground();
}

int RootViewController::supportedInterfaceOrientations()
{
    canRotate_ = true;
    constexpr int portrait = 1 << 1;
    constexpr int landscapes = (1 << 3) | (1 << 4);
    if (!isPad())
        return portrait;
    // On a pad, a stored "Portrait" limits the screen to portrait. Any other value, or none,
    // allows the two landscape orientations.
    return UserDefaults::shared().stringForKey(SettingsKeys::SupportOrientation) == "Portrait" ? portrait : landscapes;
}

int RootViewController::interfaceOrientation() const
{
    const QWidget *window = viewIfLoaded() ? viewIfLoaded()->window() : nullptr;
    // The result depends only on the window's shape: a 1024×768 window gives 3, while a square or
    // taller window, or no loaded view, gives 1.
    return window && window->width() > window->height() ? 3 : 1;
}

bool RootViewController::isPortrait()
{
    if (!isPad())
        return true;
    // On a newer system, a root view narrower than the screen's longer side counts as portrait
    // whatever the window's shape.
    if (systemIsAtLeast9() && view()->width() < Screen::longerSide())
        return true;
    const int orientation = interfaceOrientation();
    return orientation == 1 || orientation == 2;
}

void RootViewController::viewWillLayoutSubviews()
{
    scrollView_->setGeometry(view()->rect());
    if (systemIsAtLeast9() && view()->width() < Screen::longerSide())
        currentInterfaceOrientation_ = 1;
    isOrientation_ = false;
    // A pending rotation's orientation takes precedence over the window's shape until
    // didRotateFromInterfaceOrientation resets it to 0.
    processOrientation(currentInterfaceOrientation_ ? currentInterfaceOrientation_ : interfaceOrientation());
}

void RootViewController::viewWillTransitionToSize(QSize size, double duration)
{
    isOrientation_ = true;
    recordViewController_->hiddenTimingPiker();
    currentInterfaceOrientation_ = size.width() > size.height() ? 3 : 1;
    if (systemIsAtLeast9() && size.width() < Screen::longerSide())
        currentInterfaceOrientation_ = 1;
    const bool wasPortrait = laidOutPortrait_;
    processOrientation(currentInterfaceOrientation_);
    // layoutTurned_ collects turns across overlapping transitions. A switch between the portrait
    // and landscape layouts is therefore still seen when a later transition does not turn.
    layoutTurned_ = layoutTurned_ || laidOutPortrait_ != wasPortrait;
    // Each transition schedules its own end, and pendingRotations_ counts the ends still
    // outstanding.
    ++pendingRotations_;
    Timer::after(duration, this, [this] {
        --pendingRotations_;
        didRotateFromInterfaceOrientation();
    });
}

void RootViewController::processOrientation(int orientation)
{
    // A call made while a layout is running returns at once instead of nesting.
    if (hasProcess_)
        return;
    hasProcess_ = true;
    // layingOut_ tells scrollViewDidScroll that offset changes now come from resizing, so they do
    // not stop playback.
    layingOut_ = true;
    currentInterfaceOrientation_ = orientation;
    if (isOrientation_)
        hiddenActionSheet();
    const bool portrait = orientation == 1 || orientation == 2;
    laidOutPortrait_ = portrait;
    const QSize size = scrollView_->size();
    // In portrait, a 768-wide view gets 1536 of content for the two pages. In landscape, one width
    // holds both pages.
    scrollView_->setContentSize({portrait ? 2 * size.width() : size.width(), size.height()});
    loginViewController_->layoutToOrientation(orientation, isOrientation_);
    // The password editor is laid out only while it has a parent, that is, while it is shown.
    if (passwordViewController_ && passwordViewController_->view()->parentWidget())
        passwordViewController_->layoutToOrientation(orientation, isOrientation_);
    recordViewController_->layoutToOrientation(orientation, isOrientation_);
    fileListViewController_->layoutToOrientation(orientation, isOrientation_);
    if (wifiViewController_)
        wifiViewController_->layoutToOrientation(orientation, isOrientation_);
    recordViewController_->layoutLevelMeterView();
    layingOut_ = false;
    hasProcess_ = false;
}

void RootViewController::didRotateFromInterfaceOrientation()
{
    // The login cover is raised after every rotation so that pages laid out again do not end up
    // above it.
    loginViewController_->lock();
    // Scroll events from here on are ordinary page changes: showing the record page stops
    // the list's playback, keeping the file list in front does not. A turn between the two
    // layouts shows the record page unless the list plays; a window resized within its layout
    // (a phone never turns) keeps the page that was in front.
    const int orientation = customOrientation();
    const bool turned = std::exchange(layoutTurned_, false);
    // Turning into portrait while the list plays and nothing records keeps the list in front.
    // Resizing within portrait with the list at index 1 keeps it too. Landscape always resets the
    // offset to 0.
    const bool keepFiles = (orientation == 1 || orientation == 2) &&
                           (turned ? fileListViewController_->isPlaying() && !recordViewController_->isRecording()
                                   : currentIndex_ == 1);
    scrollView_->setContentOffset(keepFiles ? QPoint(fileListViewController_->view()->width(), 0) : QPoint(0, 0));
    // Clears the pending orientation, so later layouts go back to reading the window's shape.
    currentInterfaceOrientation_ = 0;
}

void RootViewController::navViewWithIndex(int index)
{
    // In landscape both pages are visible, so there is nowhere to navigate.
    if (!isPortrait())
        return;
    currentIndex_ = index;
    // Marks a trip to the record page, so that offsets passed on the way stop the list only once.
    movingToRecordPage_ = index == 0;
    scrollView_->setContentOffset({scrollView_->width() * index, 0}, true);
}

void RootViewController::scrollViewDidScroll(QPoint offset)
{
    const int x = offset.x();
    // Only the exact offsets 0 and one page width count as arriving; any offset between them is
    // mid-scroll.
    if (x == 0 || x == scrollView_->width())
        movingToRecordPage_ = false;
    if (x == 0) {
        currentIndex_ = 0;
        reportScreenView("Record Screen");
        if (!layingOut_)
            fileListViewController_->stopPlay();
        // isStoped_ is reset on each arrival, so the next trip to the record page can stop the
        // list again.
        isStoped_ = false;
    } else if (x == scrollView_->width()) {
        currentIndex_ = 1;
        reportScreenView("Files Screen");
        // The reload is deferred by 0.1 s after arriving at the list.
        Timer::after(0.1, this, [this] { fileListViewController_->reloadFiles(); });
        isStoped_ = false;
    } else if (movingToRecordPage_) {
        // On the way to the record page the list stops once. (Coming back to the record page
        // keeps its time pickers, or a scheduled start asked for from the list, quick action
        // "four", loses its picker.)
        if (!std::exchange(isStoped_, true) && !layingOut_)
            fileListViewController_->stopPlay();
    } else {
        // On the way to the list the record page's time pickers close; the list keeps playing
        // what it has just selected (a new recording, the watch's choice).
        recordViewController_->hiddenTimingPiker();
    }
}

void RootViewController::reportScreenView(const std::string &name)
{
    auto &tracker = AnalyticsTracker::shared();
    tracker.setScreenName(name);
    tracker.sendScreenView();
}

void RootViewController::didEnterBackground()
{
    // Nothing covers the root when no passcode is set.
    if (Passcode::isSet())
        loginViewController_->coverRootView(customOrientation());
}

void RootViewController::openWiFi()
{
    // The Wi-Fi controller is created on first use and kept, so later openings reuse the same
    // view.
    if (!wifiViewController_)
        wifiViewController_ = std::make_unique<WiFiViewController>();
    showCoveringOverlay(wifiViewController_->view());
    wifiViewController_->layoutToOrientation(customOrientation(), false);
    wifiViewController_->start();
}

void RootViewController::showCoveringOverlay(QWidget *overlay)
{
    // The overlay is reparented to the root view, sized to its full bounds and raised above the
    // pages.
    overlay->setParent(view());
    overlay->setGeometry(view()->rect());
    overlay->show();
    overlay->raise();
}

void RootViewController::setRootInteractionEnabled(bool enabled)
{
    ui::setTouchesEnabled(view(), enabled);
}

// Nothing happens when there is no delegate or window.
void RootViewController::replaceRootViewController()
{
    // The window deletes this root controller (and with it its pages) later, once control is
    // back in the event loop.
    if (ApplicationDelegate *delegate = Application::shared().delegate(); delegate && delegate->window())
        delegate->window()->setRootViewController(std::make_unique<RootViewController>());
}

void RootViewController::login()
{
    loginViewController_->uncover();
}

bool RootViewController::isLocked() const
{
    return loginViewController_->isLocked();
}

void RootViewController::showPasswordEditor()
{
    // The editor is built once, and its password change signal is connected to the record page
    // only on that first build, so the connection is never made twice.
    if (!passwordViewController_) {
        passwordViewController_ = std::make_unique<PasswordViewController>();
        connect(passwordViewController_.get(), &PasswordViewController::passwordDidChange, recordViewController_.get(),
                &RecordViewController::passwordDidChange);
    }
    showCoveringOverlay(passwordViewController_->view());
    passwordViewController_->layoutToOrientation(customOrientation(), false);
    passwordViewController_->inHere();
}

// The pages.

FileListPage &RootViewController::fileListPage()
{
    // Calling view() forces the view to load, which creates the pages, so the returned reference
    // is valid even before the root has appeared.
    view();
    return *fileListViewController_;
}

RecordPage &RootViewController::recordPage()
{
    view();
    return *recordViewController_;
}

void RootViewController::back()
{
    // When the record page is already in front, the list's back entry is not called.
    if (currentIndex_ == 0)
        return;
    fileListViewController_->back();
    navViewWithIndex(0);
}

void RootViewController::hiddenActionSheet()
{
    recordViewController_->hiddenActionSheet();
    fileListViewController_->hiddenActionSheet();
}

// The lock screen and the passcode editor in the running app: locking at start and after a
// return from minimised, wrong and right passcodes, a biometric answer, and no input reaching
// the pages while locked.
#include "lock/LoginViewController.h"
#include "lock/Passcode.h"
#include "lock/PasswordViewController.h"
#include "lock/ZelTextField.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "tests/fakes/FakeBiometrics.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QShortcut>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>

namespace {

// Fixture for the lock screen and passcode editor tests. Each test stores a passcode or leaves
// none, then launches the shell, and reaches the lock and editor controllers through the root
// controller.
class LockTest : public ShellTest {
protected:
    // Resets the shared biometric reader, so a FakeBiometrics installed by one test never answers
    // requests in the next; tests that install none reset it too.
    void TearDown() override { Biometrics::setShared(nullptr); }

    LoginViewController *login() const { return root()->loginViewController(); }
    // Needs both the controller's locked state and a visible view, so a wait on it ends only once
    // the lock screen is really shown, not just flagged.
    bool locked() const { return login()->isLocked() && login()->view()->isVisible(); }

    // Key clicks and focus checks later in a test need the app to hold keyboard focus, so this
    // activates the window and fails the test if Qt never reports an active window.
    void focusWindow()
    {
        window()->activateWindow();
        QApplication::setActiveWindow(window());
        ASSERT_TRUE(test::runLoopUntil([] { return QApplication::activeWindow() != nullptr; }));
    }

    // Types into a field and presses Return, as the keyboard does.
    static void type(QWidget *field, const QString &text)
    {
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // The lock button, in the settings bar.
    void openEditor()
    {
        // The lock button sits in the settings bar; when it is not visible, the record page's
        // settings action is called first, and the tap then goes to the button.
        if (!record()->lockButton()->isVisible())
            record()->settingsAction();
        test::tapCenter(record()->lockButton());
    }

    void dismissAlert(AlertView *alert)
    {
        ASSERT_NE(alert, nullptr);
        // The alert is expected to delete itself after being answered; the QPointer turns null at
        // that moment, which is what the wait watches, where a raw pointer would dangle.
        QPointer<AlertView> guard(alert);
        alert->dismissWithClickedButtonIndex(0);
        ASSERT_TRUE(test::runLoopUntil([&] { return guard.isNull(); }));
    }
};

TEST_F(LockTest, LocksAtStartAndAfterMinimisedOpensOnlyOnTheRightPasscode)
{
    ASSERT_TRUE(Passcode::store("2468"));
    int locks = 0, unlocks = 0;
    // The observer object owns both registrations for the length of the test, and the two counters
    // are captured by reference.
    QObject observer;
    NotificationCenter::shared().addObserver(NotificationCenter::DidLock, &observer, [&] { ++locks; });
    NotificationCenter::shared().addObserver(NotificationCenter::DidUnlock, &observer, [&] { ++unlocks; });
    launch();
    ASSERT_TRUE(locked());
    // Launching with a stored passcode posts exactly one DidLock.
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(login()->view()->geometry(), root()->view()->rect());
    // ((375 - 320) / 2 + 40, (667 - 480) / 2 + 20 + 100), rounded.
    EXPECT_EQ(login()->passwordText()->geometry(), QRect(68, 214, 240, 35));
    // In the default phone launch the login button is not shown, so only Return can submit; the
    // pad layout test checks where the button would be.
    EXPECT_FALSE(login()->loginButton()->isVisible());
    ASSERT_TRUE(test::runLoopUntil([&] { return login()->passwordText()->hasFocus(); }));
    test::screenshot(window(), "lock-screen");

    // One digit off the stored "2468", so the check fails and an alert opens.
    type(login()->passwordText(), "2467");
    ASSERT_TRUE(test::runLoopUntil([&] { return login()->alert() != nullptr; }));
    EXPECT_EQ(login()->alert()->message(), ui::text("PasswordError"));
    dismissAlert(login()->alert());
    EXPECT_TRUE(locked());
    EXPECT_EQ(login()->passwordText()->text(), "") << "the field is emptied as it takes the keyboard again";

    type(login()->passwordText(), "2468");
    ASSERT_TRUE(test::runLoopUntil([&] { return !login()->isLocked(); }));
    EXPECT_FALSE(login()->view()->isVisible());
    EXPECT_EQ(unlocks, 1);

    // Minimising, a short pause and restoring the window count as leaving and coming back, which
    // locks a second time, hence locks == 2 below.
    minimize();
    test::runLoopFor(std::chrono::milliseconds(20));
    restore();
    ASSERT_TRUE(test::runLoopUntil([&] { return locked(); }));
    EXPECT_EQ(locks, 2);
    ASSERT_TRUE(test::runLoopUntil([&] { return login()->passwordText()->hasFocus(); }));
    type(login()->passwordText(), "2468");
    ASSERT_TRUE(test::runLoopUntil([&] { return !login()->isLocked(); }));
}

TEST_F(LockTest, ABiometricSuccessOpensTheLockAndAFailureLeavesIt)
{
    auto biometrics = std::make_unique<FakeBiometrics>();
    FakeBiometrics *reader = biometrics.get();
    Biometrics::setShared(std::move(biometrics));
    ASSERT_TRUE(Passcode::store("1"));
    launch();
    ASSERT_TRUE(locked());
    // A launch that locks asks the reader once, with the localized "Password" text as the reason.
    ASSERT_EQ(reader->requests(), 1);
    EXPECT_EQ(reader->reasons().front(), localized("Password"));
    // A failed answer leaves the lock in place; the 30 ms pause gives any late reaction time to
    // show.
    reader->answer(false);
    test::runLoopFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(locked());

    NotificationCenter::shared().post(NotificationCenter::WillEnterForeground);
    ASSERT_EQ(reader->requests(), 2) << "each lock step asks again once the last request is answered";
    NotificationCenter::shared().post(NotificationCenter::WillEnterForeground);
    EXPECT_EQ(reader->requests(), 2) << "no second request while one waits";
    reader->answer(true);
    ASSERT_TRUE(test::runLoopUntil([&] { return !login()->isLocked(); }));
}

TEST_F(LockTest, WithoutABiometricReaderNothingIsAskedAndTheEditorHasNoButton)
{
    // Constructed with false; the test shows that such a reader is asked nothing at lock time and
    // that the editor creates no biometric button at all.
    auto biometrics = std::make_unique<FakeBiometrics>(false);
    FakeBiometrics *reader = biometrics.get();
    Biometrics::setShared(std::move(biometrics));
    ASSERT_TRUE(Passcode::store("1"));
    launch();
    ASSERT_TRUE(locked());
    EXPECT_EQ(reader->requests(), 0);
    // Unlocks directly, without typing, so the editor can be opened.
    root()->login();
    openEditor();
    ASSERT_NE(root()->passwordViewController(), nullptr);
    // The button is null, not just hidden as in the editor test where a reader exists.
    EXPECT_EQ(root()->passwordViewController()->touchidButton(), nullptr);
}

TEST_F(LockTest, WhileLockedTabShortcutsAndTapsReachNothingUnderTheLockScreen)
{
    ASSERT_TRUE(Passcode::store("1"));
    launch();
    focusWindow();
    ASSERT_TRUE(locked());
    int fired = 0;
    // Parented to the record view, so the shortcut is deleted with it; it counts activations to
    // prove that none get through while locked.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), record()->view());
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    // A page's alert that comes up while locked stays out of sight until the lock goes.
    auto *pageAlert = new AlertView(QString(), "Secret name.m4a", ui::text("OK"));
    pageAlert->show();
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(pageAlert->isVisible());

    ASSERT_TRUE(test::runLoopUntil([&] { return login()->passwordText()->hasFocus(); }));
    // Twelve Tab presses, more than the lock screen has widgets, so a focus chain that leaked into
    // a page would show; after each one the focus is either none or inside the lock view.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == nullptr || login()->view()->isAncestorOf(focus)) << "Tab reached a page";
    }
    // Ctrl+R goes both to the window and to the focused widget, covering both routes a shortcut
    // could be fired from; neither may activate it.
    QTest::keyClick(window(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);
    // tapCenter returns the widget that received the tap; for both page buttons it must lie
    // outside the record view, so the lock screen took the tap.
    for (QWidget *button : {static_cast<QWidget *>(record()->listOrStopButton()), static_cast<QWidget *>(record()->lockButton())})
        EXPECT_FALSE(record()->view()->isAncestorOf(test::tapCenter(button)));
    // After a pause nothing has acted on the taps: still on page 0, no editor, no file selected.
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(root()->currentIndex(), 0);
    EXPECT_EQ(root()->passwordViewController(), nullptr);
    EXPECT_EQ(files()->currentItemName(), "");

    root()->login();
    // Unlocking brings the alert that was held back into view.
    EXPECT_TRUE(pageAlert->isVisible());
    dismissAlert(pageAlert);
    QTest::keyClick(window(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(fired, 1) << "the shortcut works again once unlocked";
    test::tapCenter(record()->listOrStopButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
}

TEST_F(LockTest, TheLockButtonsEditorSetsChangesAndRemovesThePasscode)
{
    auto biometrics = std::make_unique<FakeBiometrics>();
    FakeBiometrics *reader = biometrics.get();
    Biometrics::setShared(std::move(biometrics));
    launch();
    focusWindow();
    // No passcode is stored, so the launch does not lock and the editor opens straight away.
    EXPECT_FALSE(login()->isLocked());
    openEditor();
    PasswordViewController *editor = root()->passwordViewController();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->view()->isVisible());
    // With no passcode stored, the editor hides the old-passcode field and the biometric button
    // and starts on the new field.
    EXPECT_FALSE(editor->oldPassword()->isVisible());
    EXPECT_FALSE(editor->touchidButton()->isVisible());
    EXPECT_TRUE(editor->newPassword()->hasFocus());
    EXPECT_TRUE(editor->newPassword()->isSecureTextEntry());
    // ((375 - 320) / 2 + 23, (667 - 480) / 2 + 20 + 99), rounded.
    EXPECT_EQ(editor->newPassword()->geometry(), QRect(51, 213, 240, 35));

    type(editor->newPassword(), "abc");
    EXPECT_TRUE(editor->confirmPassword()->hasFocus()) << "Return moves on to the confirm field";
    type(editor->confirmPassword(), "abc");
    // The editor view is detached from its parent, not deleted, and the same controller pointer
    // serves every later open in this test.
    EXPECT_EQ(editor->view()->parentWidget(), nullptr) << "a stored passcode closes the editor";
    // The lock button's image tells whether a passcode is set: "Locked.png" here and
    // "Unlocked.png" once it is removed.
    EXPECT_EQ(record()->lockButton()->imageName(), "Locked.png");
    EXPECT_TRUE(Passcode::matches("abc"));

    // Change after a biometric check: the old field shows a fixed mask and is disabled.
    openEditor();
    // With a passcode now stored, the old field is shown and takes focus first.
    ASSERT_TRUE(editor->oldPassword()->isVisible());
    EXPECT_TRUE(editor->oldPassword()->hasFocus());
    test::screenshot(window(), "passcode-editor");
    // The tap asks the reader exactly once; a true answer disables the old field, fills it with
    // PasswordEditor::oldFieldMask and moves focus to the new field.
    test::tapCenter(editor->touchidButton());
    ASSERT_EQ(reader->requests(), 1);
    reader->answer(true);
    ASSERT_TRUE(test::runLoopUntil([&] { return !editor->oldPassword()->isEnabled(); }));
    EXPECT_EQ(editor->oldPassword()->text().toStdString(), PasswordEditor::oldFieldMask);
    EXPECT_TRUE(editor->newPassword()->hasFocus());
    // keyClicks types without Return, so the Done button does the submitting here.
    QTest::keyClicks(editor->newPassword(), "xyz");
    QTest::keyClicks(editor->confirmPassword(), "xyz");
    test::tapCenter(editor->doneButton());
    EXPECT_TRUE(Passcode::matches("xyz"));

    // A wrong old passcode keeps the editor open and the passcode as it was.
    openEditor();
    // A fresh open has the old field enabled again: the earlier biometric success does not carry
    // over.
    EXPECT_TRUE(editor->oldPassword()->isEnabled());
    QTest::keyClicks(editor->oldPassword(), "abc");
    test::tapCenter(editor->doneButton());
    ASSERT_NE(editor->alert(), nullptr);
    EXPECT_EQ(editor->alert()->message(), ui::text("OldPasswordError"));
    dismissAlert(editor->alert());
    // After the wrong old passcode's alert is answered, focus returns to the old field, and the
    // stored passcode is unchanged.
    EXPECT_TRUE(editor->oldPassword()->hasFocus());
    EXPECT_TRUE(Passcode::matches("xyz"));

    // The right old one with two empty fields removes it.
    QTest::keyClicks(editor->oldPassword(), "xyz");
    // The right old passcode with both new fields empty removes the passcode, and the lock button
    // shows "Unlocked.png".
    test::tapCenter(editor->doneButton());
    EXPECT_FALSE(Passcode::isSet());
    EXPECT_EQ(record()->lockButton()->imageName(), "Unlocked.png");

    // A tap beside the fields closes without storing and clears them.
    openEditor();
    QTest::keyClicks(editor->newPassword(), "q");
    // (10, 300) lies beside the fields, and a tap there closes the editor without storing the
    // typed "q".
    test::tap(window(), QPoint(10, 300));
    EXPECT_EQ(editor->view()->parentWidget(), nullptr);
    EXPECT_EQ(editor->newPassword()->text(), "");
    EXPECT_FALSE(Passcode::isSet());
}

// Return submits where no button is (the lock screen) and where one is (the editor): the alert
// it opens stays up until the user answers it, and its own Return answers it.
TEST_F(LockTest, AWrongPasscodeSubmittedWithReturnShowsItsAlertUntilAnswered)
{
    ASSERT_TRUE(Passcode::store("2468"));
    launch();
    focusWindow();
    ASSERT_TRUE(locked());
    ASSERT_TRUE(test::runLoopUntil([&] { return login()->passwordText()->hasFocus(); }));
    // One screen under test: a label for failure messages, how to reach its alert, the field that
    // must hold focus after the alert, and the text key of the expected message.
    struct Submit {
        const char *screen;
        std::function<AlertView *()> alert;
        std::function<QWidget *()> field; // the field that takes the keyboard back
        const char *message;
    };
    const Submit lockScreen{"lock screen", [&] { return login()->alert(); }, [&] { return login()->passwordText(); },
                            "PasswordError"};
    type(login()->passwordText(), "2467");
    // The 50 ms wait lets the event loop run on, so an alert closed by the same Return that
    // submitted would be gone by the check; then a second Return answers the alert, and focus must
    // come back to the screen's field.
    const auto checkAlert = [&](const Submit &submit) {
        test::runLoopFor(std::chrono::milliseconds(50));
        AlertView *alert = submit.alert();
        ASSERT_NE(alert, nullptr) << submit.screen;
        EXPECT_TRUE(alert->isVisible() && !alert->isDismissed()) << submit.screen << ": the Return that submitted closed it";
        EXPECT_EQ(alert->message(), ui::text(submit.message)) << submit.screen;
        test::screenshot(window(), std::string("wrong-passcode-") + submit.message);
        QPointer<AlertView> guard(alert);
        // Sent to the window when no widget holds focus, so the Return always reaches the app.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Return);
        ASSERT_TRUE(test::runLoopUntil([&] { return guard.isNull(); })) << submit.screen;
        EXPECT_TRUE(submit.field()->hasFocus()) << submit.screen;
    };
    checkAlert(lockScreen);
    EXPECT_TRUE(locked());

    type(login()->passwordText(), "2468");
    ASSERT_TRUE(test::runLoopUntil([&] { return !login()->isLocked(); }));
    openEditor();
    PasswordViewController *editor = root()->passwordViewController();
    ASSERT_TRUE(test::runLoopUntil([&] { return editor->oldPassword()->hasFocus(); }));
    // Return walks old, new, confirm; the Return on the empty confirm field submits a wrong old
    // passcode "1357" with two empty new fields.
    type(editor->oldPassword(), "1357");
    type(editor->newPassword(), "");
    type(editor->confirmPassword(), "");
    checkAlert({"editor", [&] { return editor->alert(); }, [&] { return editor->oldPassword(); }, "OldPasswordError"});
    EXPECT_TRUE(editor->view()->isVisible());
    // The editor stays open and the stored passcode is still "2468".
    EXPECT_TRUE(Passcode::matches("2468"));
}

TEST_F(LockTest, EscapeClosesTheEditorWithoutStoringAndFirstClosesItsAlert)
{
    launch();
    focusWindow();
    openEditor();
    PasswordViewController *editor = root()->passwordViewController();
    ASSERT_TRUE(test::runLoopUntil([&] { return editor->newPassword()->hasFocus(); }));
    // "12" and "13" do not match, so the Return on the confirm field submits and an alert comes
    // up.
    type(editor->newPassword(), "12");
    type(editor->confirmPassword(), "13");
    test::runLoopFor(std::chrono::milliseconds(20));
    ASSERT_NE(editor->alert(), nullptr);
    QPointer<AlertView> alert(editor->alert());
    // The first Escape answers only the alert; the editor stays and focus goes back to the confirm
    // field.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return alert.isNull(); }));
    EXPECT_TRUE(editor->view()->isVisible()) << "Escape answered the alert only";
    ASSERT_TRUE(test::runLoopUntil([&] { return editor->confirmPassword()->hasFocus(); }));
    // A second Escape, with no alert up, closes the editor, empties its fields and stores nothing.
    QTest::keyClick(editor->confirmPassword(), Qt::Key_Escape);
    EXPECT_EQ(editor->view()->parentWidget(), nullptr);
    EXPECT_EQ(editor->newPassword()->text(), "");
    EXPECT_FALSE(Passcode::isSet());
}

// A passcode that cannot be written (the settings file's place is taken by a directory) is not
// stored: the editor says so and stays open on the confirm field.
TEST_F(LockTest, APasscodeThatCannotBeSavedIsReportedAndNotStored)
{
    launch();
    focusWindow();
    // The settings file is replaced by a directory of the same path, so writing the passcode
    // fails.
    const std::filesystem::path settings = UserDefaults::shared().path();
    std::filesystem::remove(settings);
    ASSERT_TRUE(std::filesystem::create_directory(settings));
    openEditor();
    PasswordViewController *editor = root()->passwordViewController();
    QTest::keyClicks(editor->newPassword(), "12");
    QTest::keyClicks(editor->confirmPassword(), "12");
    test::tapCenter(editor->doneButton());
    ASSERT_NE(editor->alert(), nullptr);
    EXPECT_EQ(editor->alert()->message(), ui::text("PasswordNotSaved"));
    dismissAlert(editor->alert());
    // After a failed save, focus is on the confirm field, the editor is still open and the lock
    // button still shows "Unlocked.png".
    EXPECT_TRUE(editor->confirmPassword()->hasFocus());
    EXPECT_TRUE(editor->view()->isVisible());
    EXPECT_FALSE(Passcode::isSet());
    EXPECT_EQ(record()->lockButton()->imageName(), "Unlocked.png");
    // Removes the now empty directory, so the settings path is free again.
    std::filesystem::remove(settings);
}

// The lock screen's field and hidden button on the pad and in the landscape layout.
TEST_F(LockTest, LockScreenLayoutsOfThePadAndTheLandscape)
{
    ASSERT_TRUE(Passcode::store("1"));
    struct Case {
        const char *orientation; // "SupportOrientation"
        QSize window;
        QRect field;
        QRect button;
        const char *shot;
    };
    launch("pad");
    // Pad portrait: (768 / 2 - 120, 325), the button 10 right of the field; landscape: fixed.
    for (const Case &c : {Case{"Portrait", {768, 1024}, {264, 325, 240, 35}, {514, 325, 29, 35}, "lock-pad-portrait"},
                          Case{"Landscape", {1024, 768}, {392, 200, 240, 35}, {619, 200, 29, 35}, "lock-pad-landscape"}}) {
        // Each case stores the orientation setting, rebuilds the pad root so it takes the setting,
        // then goes to the background, which locks.
        setDefault(SettingsKeys::SupportOrientation, c.orientation);
        replaceRoot("pad");
        root()->didEnterBackground();
        ASSERT_TRUE(test::runLoopUntil([&] { return locked(); })) << c.orientation;
        // The window takes the orientation's size: 768 by 1024 portrait, 1024 by 768 landscape.
        EXPECT_EQ(window()->size(), c.window) << c.orientation;
        EXPECT_EQ(login()->view()->geometry(), root()->view()->rect()) << c.orientation;
        EXPECT_EQ(login()->passwordText()->geometry(), c.field) << c.orientation;
        EXPECT_EQ(login()->loginButton()->geometry(), c.button) << c.orientation;
        test::screenshot(window(), c.shot);
    }
}

// After every rotation the lock screen's field is emptied and takes the keyboard again, shown
// or not, and the lock screen follows the new layout.
TEST_F(LockTest, ARotationEmptiesTheLockFieldAndLaysItOutAgain)
{
    ASSERT_TRUE(Passcode::store("1"));
    launch("pad");
    focusWindow();
    ASSERT_TRUE(locked());
    // The pad launches in the landscape layout: the field has the landscape geometry from the
    // layout test.
    ASSERT_EQ(login()->passwordText()->geometry(), QRect(392, 200, 240, 35));
    // Half-typed text followed by a resize to portrait, which counts as a rotation: the field is
    // emptied, laid out at the portrait position, and takes focus again.
    QTest::keyClicks(login()->passwordText(), "98");
    window()->resize(768, 1024);
    ASSERT_TRUE(test::runLoopUntil([&] { return login()->passwordText()->text().isEmpty(); }));
    EXPECT_TRUE(locked());
    EXPECT_EQ(login()->passwordText()->geometry(), QRect(264, 325, 240, 35));
    EXPECT_TRUE(test::runLoopUntil([&] { return login()->passwordText()->hasFocus(); }));

    // After unlocking, text is put in the field directly and the window rotated back; the field is
    // emptied again and the rotation does not lock the app.
    root()->login();
    login()->passwordText()->setText("left over");
    window()->resize(1024, 768);
    EXPECT_TRUE(test::runLoopUntil([&] { return login()->passwordText()->text().isEmpty(); }))
        << "the field is emptied also when the lock screen is not shown";
    EXPECT_FALSE(login()->isLocked());
}

// Each row gives a field type and the background image, cap insets and icon width it must get;
// type 7 gets the same look as type 0.
TEST(ZelTextFieldTest, LooksByType)
{
    struct Row {
        int type;
        const char *image;
        QMargins insets;
        double iconWidth;
    };
    for (const Row &row : {Row{0, "text_field", {44, 10, 20, 10}, 44}, Row{1, "round_textfield", {13, 13, 13, 13}, 26},
                           Row{7, "text_field", {44, 10, 20, 10}, 44}}) {
        ZelTextField field;
        field.resize(240, 35);
        field.setupTextFieldWithType(row.type, "password_locked.png");
        EXPECT_EQ(ZelTextField::backgroundImageNameForType(row.type), row.image);
        EXPECT_EQ(ZelTextField::edgeInsetsForType(row.type), row.insets);
        EXPECT_EQ(field.iconImageViewRectForType(row.type), QRectF(0, 0, row.iconWidth, 35));
        EXPECT_FALSE(field.backgroundImage().isNull());
        EXPECT_EQ(field.backgroundCapInsets(), row.insets);
        ASSERT_NE(field.leftView(), nullptr);
        EXPECT_EQ(field.leftView()->width(), int(row.iconWidth));
        const double left = row.insets.left();
        // The text rect is derived from the bounds: x = bounds x + left inset + 10, y = bounds y +
        // 12, size 160 by 11. For type 0 that is 5 + 44 + 10 = 59, for type 1 it is 5 + 13 + 10 =
        // 28.
        EXPECT_EQ(field.textRectForBounds(QRectF(5, 6, 240, 35)), QRectF(5 + left + 10, 6 + 12, 160, 11));
        // Editing uses the same rect as display.
        EXPECT_EQ(field.editingRectForBounds(QRectF(5, 6, 240, 35)), field.textRectForBounds(QRectF(5, 6, 240, 35)));
    }
}

} // namespace

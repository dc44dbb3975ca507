/*
 * Shows the passcode editor's widgets and leaves the rules to PasswordEditor. loadView builds the
 * background, a full-size cancel button, three passcode fields, a biometric button when one can be
 * used, and a done button. inHere focuses the editor's first field, and Return steps through the
 * fields to doneAction. A failed Done shows an alert that gives focus back afterwards; success
 * emits passwordDidChange, and outHere empties the fields and detaches the view.
 */
#include "lock/PasswordViewController.h"

#include "lock/Overlay.h"
#include "lock/Passcode.h"
#include "lock/ZelTextField.h"
#include "platform/core/MainThread.h"
#include "platform/services/Biometrics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QShortcut>

PasswordViewController::PasswordViewController() = default;

void PasswordViewController::loadView()
{
    QWidget *view = ui::makeView(nullptr);
    setView(view);
    backgroundView_ = new ImageView("Background.png", view);
    backgroundView_->setContentMode(ImageView::ContentMode::AspectFill);
    cancelButton_ = new Button(view);
    // The cancel button is given the full size at layout, so a tap beside the fields reaches it.
    cancelButton_->addTarget([this] { cancelAction(); });
    // Escape closes the editor as a tap beside the fields does (an alert over it takes Escape first).
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), view, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { cancelAction(); });

    using ReturnKey = TextField::ReturnKey;
    // Made without a parent and parented after the buttons, so the fields stack above the
    // full-size cancel button and take their own taps.
    oldPassword_ = ZelTextField::makePasscodeField("password_locked.png", "OldPass", ReturnKey::Next);
    newPassword_ = ZelTextField::makePasscodeField("password_locked.png", "NewPass", ReturnKey::Next);
    confirmPassword_ = ZelTextField::makePasscodeField("password_locked.png", "ConfirmPass", ReturnKey::Done);
    // Checked only at load: without biometrics touchidButton_ stays null, hence the null checks in
    // showOldField and the layout.
    if (Biometrics::shared().canEvaluate()) {
        touchidButton_ = Button::system(Button::SystemType::ContactAdd, view);
        touchidButton_->addTarget([this] { touchidAction(); });
    }
    for (QWidget *field : {oldPassword_, newPassword_, confirmPassword_})
        field->setParent(view);
    doneButton_ = Button::system(Button::SystemType::ContactAdd, view);
    doneButton_->addTarget([this] { doneAction(); });
    connect(oldPassword_, &TextField::returnPressed, this, [this] { textFieldShouldReturn(PasswordEditor::Field::Old); });
    connect(newPassword_, &TextField::returnPressed, this, [this] { textFieldShouldReturn(PasswordEditor::Field::New); });
    connect(confirmPassword_, &TextField::returnPressed, this,
            [this] { textFieldShouldReturn(PasswordEditor::Field::Confirm); });
    showOldField(PasswordEditor::showsOldField());
}

ZelTextField *PasswordViewController::field(PasswordEditor::Field which) const
{
    switch (which) {
    case PasswordEditor::Field::Old:
        return oldPassword_;
    case PasswordEditor::Field::New:
        return newPassword_;
    case PasswordEditor::Field::Confirm:
        break;
    }
    // Confirm falls through to here.
    return confirmPassword_;
}

void PasswordViewController::showOldField(bool shown)
{
    oldPassword_->setVisible(shown);
    if (touchidButton_)
        touchidButton_->setVisible(shown);
}

void PasswordViewController::inHere()
{
    view();
    // Read again on every showing, since a passcode may have been stored or removed since the view
    // loaded.
    const PasswordEditor::Field first = editor_.begin();
    // Undoes the disabling from a biometric success in an earlier showing.
    oldPassword_->setEnabled(true);
    showOldField(PasswordEditor::showsOldField());
    field(first)->setFocus();
}

void PasswordViewController::outHere()
{
    for (ZelTextField *text : {oldPassword_, newPassword_, confirmPassword_}) {
        text->clear();
        text->clearFocus();
    }
    // Refreshes visibility after a store: once a first passcode is stored, the old field shows
    // next time.
    showOldField(PasswordEditor::showsOldField());
    view()->setParent(nullptr);
}

void PasswordViewController::touchidAction()
{
    Biometrics &biometrics = Biometrics::shared();
    if (!biometrics.canEvaluate())
        return;
    QPointer<PasswordViewController> guard(this);
    // A failed or cancelled check does nothing; only a success is posted to the main thread, and
    // dropped if this controller is gone.
    biometrics.evaluate(localized("Password"), [guard](bool success) {
        if (success)
            MainThread::post([guard] {
                if (guard)
                    guard->touchidWithOldPassword();
            });
    });
}

void PasswordViewController::touchidWithOldPassword()
{
    const PasswordEditor::Field next = editor_.biometricSucceeded();
    // After a biometric success the editor no longer checks the old field, so this mask is never
    // compared.
    oldPassword_->setText(PasswordEditor::oldFieldMask);
    oldPassword_->setEnabled(false);
    field(next)->setFocus();
}

void PasswordViewController::doneAction()
{
    const auto outcome = editor_.done(oldPassword_->text().toStdString(), newPassword_->text().toStdString(),
                                      confirmPassword_->text().toStdString());
    if (outcome != PasswordEditor::Outcome::Stored) {
        showAlert(PasswordEditor::messageKey(outcome), PasswordEditor::fieldAfter(outcome));
        return;
    }
    // Emitted before outHere empties the fields and detaches the view.
    emit passwordDidChange();
    outHere();
}

void PasswordViewController::textFieldShouldReturn(PasswordEditor::Field current)
{
    // Old leads to New and New to Confirm; Return in Confirm saves.
    if (const auto next = PasswordEditor::fieldAfterReturn(current))
        field(*next)->setFocus();
    else
        doneAction();
}

void PasswordViewController::showAlert(const char *messageKey, PasswordEditor::Field focusAfter)
{
    // The alert takes the keyboard while it shows; the field takes it back (emptied) after.
    if (QWidget *focus = view()->focusWidget())
        focus->clearFocus();
    alert_ = new AlertView(QString(), ui::text(messageKey), ui::text("OK"));
    // focusAfter is captured by value and chooses the field that gets the keyboard once the alert
    // is dismissed.
    connect(alert_, &AlertView::didDismiss, this, [this, focusAfter] { field(focusAfter)->setFocus(); });
    alert_->show(view());
}

void PasswordViewController::layoutToOrientation(int orientation, bool)
{
    const auto size = overlay::fillSuperview(view(), {backgroundView_, cancelButton_});
    if (!size)
        return;

    const bool landscape = orientation == 3 || orientation == 4;
    // The portrait block is 320 wide: a width of 768 gives left 224, and blockTop gives its top.
    const double left = (size->width() - 320) / 2;
    const double top = overlay::blockTop(size->height());
    // Skips null widgets (the absent biometric button); every row is 35 high.
    const auto place = [&](QWidget *widget, double landscapeX, double landscapeY, double x, double y, double width) {
        if (widget)
            ui::setFrame(widget, landscape ? landscapeX : left + x, landscape ? landscapeY : top + y, width, 35);
    };
    // The portrait rows sit 37 apart at y 62, 99 and 136, and the landscape rows at 200, 237 and
    // 274; the done button sits 4 lower than the confirm field in both.
    place(oldPassword_, 392, 200, 23, 62, 240);
    place(newPassword_, 392, 237, 23, 99, 240);
    place(confirmPassword_, 392, 274, 23, 136, 240);
    place(touchidButton_, 640, 200, 271, 62, 29);
    place(doneButton_, 640, 278, 271, 140, 29);
}

#pragma once

#include "lock/PasswordEditor.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class Button;
class ImageView;
class ZelTextField;

// The passcode editor: a full-screen overlay with up to three secure fields (old, new,
// confirm) in which the user sets, changes or removes the passcode (rules in PasswordEditor).
// Its owner adds the view over the root view, lays it out with every layout pass and sends
// inHere(); the editor removes itself on Done, on a tap beside the fields or on Escape.
// passwordDidChange() tells the owner that a passcode was stored or removed. The biometric
// button exists only when a check could be made when the view was built. Main thread.
class PasswordViewController : public ViewController {
    Q_OBJECT
public:
    PasswordViewController();

    void inHere();
    void outHere();
    void cancelAction() { outHere(); }
    void touchidAction();
    void touchidWithOldPassword();
    void doneAction();
    // Lays the editor out over its superview (the root view) for an interface orientation.
    void layoutToOrientation(int orientation, bool isOrientation) override;

    ZelTextField *oldPassword() const { return oldPassword_; }
    ZelTextField *newPassword() const { return newPassword_; }
    ZelTextField *confirmPassword() const { return confirmPassword_; }
    Button *doneButton() const { return doneButton_; }
    Button *touchidButton() const { return touchidButton_; }
    Button *cancelButton() const { return cancelButton_; }
    AlertView *alert() const { return alert_; }

signals:
    void passwordDidChange();

protected:
    void loadView() override;

private:
    ZelTextField *field(PasswordEditor::Field field) const;
    void textFieldShouldReturn(PasswordEditor::Field field);
    void showOldField(bool shown);
    void showAlert(const char *messageKey, PasswordEditor::Field focusAfter);

    PasswordEditor editor_;
    ImageView *backgroundView_ = nullptr;
    Button *cancelButton_ = nullptr;
    ZelTextField *oldPassword_ = nullptr;
    ZelTextField *newPassword_ = nullptr;
    ZelTextField *confirmPassword_ = nullptr;
    Button *doneButton_ = nullptr;
    Button *touchidButton_ = nullptr;
    QPointer<AlertView> alert_;
};

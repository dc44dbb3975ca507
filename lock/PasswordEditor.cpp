/*
 * Keeps the passcode editor's rules apart from its widgets. begin and biometricSucceeded set
 * whether the old field still counts, done reads that flag when it checks and stores the texts,
 * and the static helpers map fields and outcomes to the next focus and the alert text.
 */
#include "lock/PasswordEditor.h"

#include "lock/Passcode.h"

bool PasswordEditor::showsOldField()
{
    return Passcode::isSet();
}

PasswordEditor::Field PasswordEditor::begin()
{
    // A biometric success from an earlier showing does not carry over.
    oldFieldEnabled_ = true;
    return showsOldField() ? Field::Old : Field::New;
}

PasswordEditor::Field PasswordEditor::biometricSucceeded()
{
    oldFieldEnabled_ = false;
    return Field::New;
}

std::optional<PasswordEditor::Field> PasswordEditor::fieldAfterReturn(Field field)
{
    switch (field) {
    case Field::Old:
        return Field::New;
    case Field::New:
        return Field::Confirm;
    case Field::Confirm:
        break;
    }
    return std::nullopt;
}

PasswordEditor::Outcome PasswordEditor::done(const std::string &oldText, const std::string &newText,
                                             const std::string &confirmText)
{
    // Skipped when no passcode is stored or a biometric check answered for it. It is checked
    // before the new texts, so a wrong old passcode is reported even when they differ.
    if (Passcode::isSet() && oldFieldEnabled_ && !Passcode::matches(oldText))
        return Outcome::OldPasswordError;
    if (newText != confirmText)
        return Outcome::InconsistentPasswords;
    // An empty new text stores "", which removes the passcode.
    return Passcode::store(newText) ? Outcome::Stored : Outcome::NotStored;
}

const char *PasswordEditor::messageKey(Outcome outcome)
{
    switch (outcome) {
    case Outcome::OldPasswordError:
        return "OldPasswordError";
    case Outcome::InconsistentPasswords:
        return "InconsistentPasswords";
    case Outcome::NotStored:
        return "PasswordNotSaved";
    case Outcome::Stored:
        break;
    }
    // Stored closes the editor and has no message.
    return "";
}

PasswordEditor::Field PasswordEditor::fieldAfter(Outcome outcome)
{
    // Every outcome except a wrong old passcode sends the keyboard to the confirm field.
    return outcome == Outcome::OldPasswordError ? Field::Old : Field::Confirm;
}

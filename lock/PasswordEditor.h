#pragma once

#include <optional>
#include <string>

// The passcode editor's rules without its widgets (PasswordViewController shows them): which
// fields show, where the keyboard goes, and what Done does with the three texts. With no
// passcode stored only the new and confirm fields show; with one stored the old field shows
// too and must hold it, unless a biometric check answered for it (the old field then shows a
// fixed mask and is disabled). Main thread.
class PasswordEditor {
public:
    enum class Field { Old, New, Confirm };
    enum class Outcome { Stored, OldPasswordError, InconsistentPasswords, NotStored };

    // What the disabled old field shows after a biometric check: a fixed mask, never the passcode.
    static constexpr const char *oldFieldMask = "00000000";

    // The old field and the biometric button show only while a passcode is stored.
    static bool showsOldField();

    // The editor is shown (again): the old field is enabled; answers the field that takes the
    // keyboard first.
    Field begin();
    // A biometric check answered for the old passcode; answers the field that takes the keyboard.
    Field biometricSucceeded();
    // Return in a field: the field to go on to, or none when Return saves.
    static std::optional<Field> fieldAfterReturn(Field field);

    // Done: an enabled old field must hold the stored passcode; the new and confirm texts must
    // be equal; then the new text's hash is stored ("" removes the passcode).
    Outcome done(const std::string &oldText, const std::string &newText, const std::string &confirmText);
    // For an outcome that keeps the editor open: the alert's message key and the field that
    // takes the keyboard after it.
    static const char *messageKey(Outcome outcome);
    static Field fieldAfter(Outcome outcome);

private:
    bool oldFieldEnabled_ = true;
};

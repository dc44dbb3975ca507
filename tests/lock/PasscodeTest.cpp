// The passcode's storage and the editor's rules, as a table of what the user types.
#include "lock/Passcode.h"
#include "lock/PasswordEditor.h"
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Outcome = PasswordEditor::Outcome;

// One row of the table: the passcode stored before, whether a biometric check succeeded, the three
// field texts given to Done, the outcome Done must return and the passcode left afterwards.
struct Case {
    const char *name;
    const char *stored;   // the passcode set before, "" for none
    bool biometric;       // a biometric check answered for the old field
    const char *oldText;
    const char *newText;
    const char *confirmText;
    Outcome outcome;
    const char *expected; // the passcode afterwards, "" for none
};

// "EmptyTwiceWithoutOne" returns Stored yet leaves no passcode, while "AllEmptyWithOneSet" is an
// old-passcode error: empty fields remove a passcode only when the right old one is given.
const Case cases[] = {
    {"SetWithoutOne", "", false, "", "1234", "1234", Outcome::Stored, "1234"},
    {"MismatchedConfirmation", "", false, "", "1234", "1243", Outcome::InconsistentPasswords, ""},
    {"EmptyTwiceWithoutOne", "", false, "", "", "", Outcome::Stored, ""},
    {"ChangeWithTheRightOld", "old", false, "old", "new", "new", Outcome::Stored, "new"},
    {"ChangeWithAWrongOld", "old", false, "Old", "new", "new", Outcome::OldPasswordError, "old"},
    {"AllEmptyWithOneSet", "old", false, "", "", "", Outcome::OldPasswordError, "old"},
    {"RemoveWithTheRightOld", "old", false, "old", "", "", Outcome::Stored, ""},
    {"ChangeMismatched", "old", false, "old", "a", "b", Outcome::InconsistentPasswords, "old"},
    {"BiometricSkipsTheOld", "old", true, "", "new", "new", Outcome::Stored, "new"},
    {"NonAscii", "", false, "", "пароль🔒", "пароль🔒", Outcome::Stored, "пароль🔒"},
    {"OneSpace", "", false, "", " ", " ", Outcome::Stored, " "},
    {"ChangeFromNonAscii", "ключ", false, "ключ", "new key", "new key", Outcome::Stored, "new key"},
};

// Makes gtest print a case by its name alone when a test fails.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class PasscodeTest : public testing::TestWithParam<Case> {};

TEST_P(PasscodeTest, DoneStoresOnlyWhatTheRulesAllowAndNeverTheText)
{
    const Case &c = GetParam();
    // Storing "" is how a row with no earlier passcode is set up.
    ASSERT_TRUE(Passcode::store(c.stored));
    PasswordEditor editor;
    // begin starts on the old field only when a passcode is set, and showsOldField follows the
    // same rule.
    EXPECT_EQ(editor.begin(), *c.stored ? PasswordEditor::Field::Old : PasswordEditor::Field::New);
    EXPECT_EQ(PasswordEditor::showsOldField(), *c.stored != '\0');
    if (c.biometric) {
        // A biometric success moves the editor on to the new field, and Done then needs no old
        // passcode, as the "BiometricSkipsTheOld" row shows.
        EXPECT_EQ(editor.biometricSucceeded(), PasswordEditor::Field::New);
    }

    EXPECT_EQ(editor.done(c.oldText, c.newText, c.confirmText), c.outcome);

    EXPECT_EQ(Passcode::isSet(), *c.expected != '\0');
    if (*c.expected) {
        EXPECT_TRUE(Passcode::matches(c.expected));
        // Matching is exact: neither the empty text nor the passcode with a trailing space is
        // accepted.
        EXPECT_FALSE(Passcode::matches(""));
        EXPECT_FALSE(Passcode::matches(std::string(c.expected) + " "));
    }
    // A set passcode is kept as an argon2id hash string that does not contain the typed text;
    // without one the key holds an empty string, since a missing key reads "<absent>" and fails
    // that check.
    const std::string value = UserDefaults::shared().stringForKey("SavedPassword").value_or("<absent>");
    if (*c.expected) {
        EXPECT_TRUE(value.starts_with("$argon2id$")) << value;
        EXPECT_EQ(value.find(c.expected), std::string::npos);
    } else {
        EXPECT_EQ(value, "");
    }
    struct stat info {};
    ASSERT_EQ(stat(UserDefaults::shared().path().c_str(), &info), 0);
    // The settings file must be readable and writable by its owner only, mode 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

// The test names take each row's name as their suffix.
INSTANTIATE_TEST_SUITE_P(Table, PasscodeTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A plain-text value is still a set passcode; a wrong match leaves it as it is, and the first
// right match replaces it with an argon2id hash that keeps matching.
TEST(PasscodeStorage, APlainTextLeftByAnOlderVersionOpensOnceAndIsThenHashed)
{
    UserDefaults::shared().setString("SavedPassword", "legacy");
    EXPECT_TRUE(Passcode::isSet());
    EXPECT_FALSE(Passcode::matches("Legacy"));
    EXPECT_EQ(UserDefaults::shared().stringForKey("SavedPassword"), "legacy");
    EXPECT_TRUE(Passcode::matches("legacy"));
    EXPECT_TRUE(UserDefaults::shared().stringForKey("SavedPassword")->starts_with("$argon2id$"));
    EXPECT_TRUE(Passcode::matches("legacy"));
}

TEST(PasscodeStorage, AnAbsentKeyMeansNoPasscodeAndReturnWalksTheFields)
{
    UserDefaults::shared().removeObjectForKey("SavedPassword");
    EXPECT_FALSE(Passcode::isSet());
    PasswordEditor editor;
    EXPECT_EQ(editor.begin(), PasswordEditor::Field::New);
    // Return walks old, new, confirm; after confirm there is no next field, which is where Done is
    // submitted.
    EXPECT_EQ(PasswordEditor::fieldAfterReturn(PasswordEditor::Field::Old), PasswordEditor::Field::New);
    EXPECT_EQ(PasswordEditor::fieldAfterReturn(PasswordEditor::Field::New), PasswordEditor::Field::Confirm);
    EXPECT_EQ(PasswordEditor::fieldAfterReturn(PasswordEditor::Field::Confirm), std::nullopt);
}

} // namespace

#pragma once

#include <string>

// The app's passcode, kept in the user defaults under "SavedPassword". What is stored is an
// Argon2id string (libsodium's crypto_pwhash_str with the interactive limits), never the text
// typed; "" means no passcode. The typed text is compared byte for byte (any characters, no
// trimming, no case folding). A value left in plain text by an older version still opens the
// app once and is then replaced by its hash. The typed text is never logged. Main thread.
class Passcode {
public:
    static bool isSet();
    static bool matches(const std::string &typed);
    // Stores the hash of typed ("" removes the passcode) and writes the settings file at once;
    // false, with nothing changed, when the hash could not be made or the file not written.
    static bool store(const std::string &typed);
    // Whether a stored value is a hash this class made (not a left-over plain text).
    static bool isHash(const std::string &stored);

private:
    static std::string stored();
};

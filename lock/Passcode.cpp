/*
 * Keeps the passcode as a libsodium Argon2id string in the user defaults. matches verifies a
 * stored hash, or compares a left-over plain text in constant time and re-stores it hashed. store
 * hashes with the interactive limits, writes the defaults and puts the previous value back when
 * the write fails.
 */
#include "lock/Passcode.h"

#include "platform/core/Log.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"

#include <sodium.h>

namespace {

constexpr const char *hashPrefix = "$argon2id$";

bool sodiumReady()
{
    // sodium_init runs once; a failure is cached, so every later hash or verify answers false.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

std::string Passcode::stored()
{
    return UserDefaults::shared().stringForKey(SettingsKeys::SavedPassword).value_or("");
}

bool Passcode::isSet()
{
    return !stored().empty();
}

bool Passcode::isHash(const std::string &value)
{
    // Needs the prefix and a length below crypto_pwhash_STRBYTES, so the string fits the buffer
    // size the verify call works with.
    return value.starts_with(hashPrefix) && value.size() < crypto_pwhash_STRBYTES;
}

bool Passcode::matches(const std::string &typed)
{
    const std::string value = stored();
    if (isHash(value))
        return sodiumReady() && crypto_pwhash_str_verify(value.c_str(), typed.data(), typed.size()) == 0;
    // A plain text from an older version: compared in constant time, then replaced by its hash.
    const bool equal = value.size() == typed.size() && sodium_memcmp(value.data(), typed.data(), typed.size()) == 0;
    // With nothing stored, an empty text matches and nothing is written.
    if (equal && !value.empty())
        store(typed);
    return equal;
}

bool Passcode::store(const std::string &typed)
{
    UserDefaults &defaults = UserDefaults::shared();
    const std::string previous = stored();
    std::string value;
    if (!typed.empty()) {
        char hash[crypto_pwhash_STRBYTES];
        // A failed hash leaves the stored value untouched.
        if (!sodiumReady() || crypto_pwhash_str(hash, typed.data(), typed.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            Log::write("Could not hash the passcode");
            return false;
        }
        value = hash;
    }
    defaults.setString(SettingsKeys::SavedPassword, value);
    if (defaults.synchronize())
        return true;
    // A failed write puts the previous value back in the defaults, so matches keeps using the old
    // passcode.
    defaults.setString(SettingsKeys::SavedPassword, previous);
    return false;
}

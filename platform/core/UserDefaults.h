#pragma once

#include "platform/core/PropertyList.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// The app's settings: a property list "Preferences.plist" in Library (mode 0600), read once
// and written whole (through a temporary file) by synchronize() and by every setter.
// An absent key gives the caller's default. Safe to use from any thread.
class UserDefaults {
public:
    static UserDefaults &shared();
    // Reads the shared settings again, from "Preferences.plist" under the app home of this
    // moment. For tests that run one after another in one process, each with a home of its own.
    static void resetShared();
    // A store on another file, for tests.
    explicit UserDefaults(std::string path);

    std::optional<std::string> stringForKey(const std::string &key) const;
    int64_t integerForKey(const std::string &key, int64_t fallback = 0) const;
    double floatForKey(const std::string &key, double fallback = 0) const;
    bool boolForKey(const std::string &key, bool fallback = false) const;
    bool hasKey(const std::string &key) const;

    void setString(const std::string &key, const std::string &value);
    void setInteger(const std::string &key, int64_t value);
    void setFloat(const std::string &key, double value);
    void setBool(const std::string &key, bool value);
    void removeObjectForKey(const std::string &key);

    // Writes the settings file; false (and a log line) when it could not be written, in which
    // case the old file is left as it was.
    bool synchronize();
    const std::string &path() const { return path_; }

private:
    void set(const std::string &key, PropertyList::Value value);
    std::optional<PropertyList::Value> value(const std::string &key) const;
    bool writeLocked();

    static std::string sharedPath();
    void reopen(std::string path);

    std::string path_;
    mutable std::mutex mutex_;
    PropertyList::Dictionary values_;
};

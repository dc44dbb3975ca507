/*
 * Keeps the settings as an in-memory dictionary behind one mutex. reopen loads it from a property
 * list, and the typed getters copy one value out under the lock and then convert it. Every setter
 * or removal rewrites the whole file while still holding the lock. The shared instance is built on
 * first use from Preferences.plist in Library, and resetShared reloads it from whatever that path
 * now is.
 */
#include "platform/core/UserDefaults.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

std::string UserDefaults::sharedPath()
{
    return Paths::join(Paths::library(), "Preferences.plist");
}

UserDefaults &UserDefaults::shared()
{
    static UserDefaults defaults(sharedPath());
    return defaults;
}

void UserDefaults::resetShared()
{
    shared().reopen(sharedPath());
}

UserDefaults::UserDefaults(std::string path)
{
    reopen(std::move(path));
}

void UserDefaults::reopen(std::string path)
{
    // The file is read before the lock is taken, so a slow read does not hold up other callers; a
    // missing or refused file gives an empty store.
    auto stored = PropertyList::read(path);
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
    values_ = stored ? std::move(*stored) : PropertyList::Dictionary{};
}

std::optional<PropertyList::Value> UserDefaults::value(const std::string &key) const
{
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    // A copy is returned so that callers convert it after the lock is released.
    return it->second;
}

bool UserDefaults::hasKey(const std::string &key) const
{
    return value(key).has_value();
}

std::optional<std::string> UserDefaults::stringForKey(const std::string &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (const auto *text = std::get_if<std::string>(&*v))
        return *text;
    // Numbers are turned into text, and a double comes out with six decimals: 1.5 gives
    // "1.500000".
    if (const auto *number = std::get_if<int64_t>(&*v))
        return std::to_string(*number);
    if (const auto *real = std::get_if<double>(&*v))
        return std::to_string(*real);
    return std::nullopt;
}

int64_t UserDefaults::integerForKey(const std::string &key, int64_t fallback) const
{
    const auto v = value(key);
    if (!v)
        return fallback;
    if (const auto *number = std::get_if<int64_t>(&*v))
        return *number;
    // A double is truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (const auto *real = std::get_if<double>(&*v))
        return int64_t(*real);
    if (const auto *flag = std::get_if<bool>(&*v))
        return *flag ? 1 : 0;
    // Only a string is left here. stoll reads a leading number, so "12abc" gives 12; text with no
    // number, or one out of range, gives 0 rather than the fallback.
    try {
        return std::stoll(std::get<std::string>(*v));
    } catch (...) {
        return 0;
    }
}

double UserDefaults::floatForKey(const std::string &key, double fallback) const
{
    const auto v = value(key);
    if (!v)
        return fallback;
    if (const auto *real = std::get_if<double>(&*v))
        return *real;
    if (const auto *number = std::get_if<int64_t>(&*v))
        return double(*number);
    if (const auto *flag = std::get_if<bool>(&*v))
        return *flag ? 1.0 : 0.0;
    try {
        return std::stod(std::get<std::string>(*v));
    } catch (...) {
        return 0;
    }
}

bool UserDefaults::boolForKey(const std::string &key, bool fallback) const
{
    const auto v = value(key);
    if (!v)
        return fallback;
    if (const auto *flag = std::get_if<bool>(&*v))
        return *flag;
    if (const auto *number = std::get_if<int64_t>(&*v))
        return *number != 0;
    if (const auto *real = std::get_if<double>(&*v))
        return *real != 0;
    // Any other text is false, including "yes" and "True".
    const auto &text = std::get<std::string>(*v);
    return text == "YES" || text == "true" || text == "1";
}

void UserDefaults::set(const std::string &key, PropertyList::Value value)
{
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    // Each change is written at once; a failed write is only logged, and the value stays in
    // memory.
    writeLocked();
}

void UserDefaults::setString(const std::string &key, const std::string &value) { set(key, value); }
void UserDefaults::setInteger(const std::string &key, int64_t value) { set(key, value); }
void UserDefaults::setFloat(const std::string &key, double value) { set(key, value); }
void UserDefaults::setBool(const std::string &key, bool value) { set(key, value); }

void UserDefaults::removeObjectForKey(const std::string &key)
{
    std::lock_guard lock(mutex_);
    // Removing an absent key writes nothing.
    if (values_.erase(key))
        writeLocked();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    return writeLocked();
}

bool UserDefaults::writeLocked()
{
    if (const int err = PropertyList::write(path_, values_, 0600)) {
        Log::write("%@", {FileOps::errorText(err)});
        return false;
    }
    return true;
}

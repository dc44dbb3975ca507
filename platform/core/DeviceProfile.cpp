/*
 * Maps each profile kind to its name, portrait size and screen class in one table. An atomic
 * remembers which kind the process uses, and the setting is read on first need when nothing was
 * selected.
 */
#include "platform/core/DeviceProfile.h"

#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"

#include <array>
#include <atomic>
#include <optional>

namespace {

struct Entry {
    DeviceProfile::Kind kind;
    const char *name;
    int width;
    int height;
    unsigned deviceType;
};

constexpr std::array<Entry, 4> entries{{
    {DeviceProfile::Kind::Phone568, "phone568", 320, 568, 1},
    {DeviceProfile::Kind::Phone667, "phone667", 375, 667, 3},
    {DeviceProfile::Kind::Phone736, "phone736", 414, 736, 4},
    {DeviceProfile::Kind::Pad, "pad", 768, 1024, 2},
}};

const Entry &entry(DeviceProfile::Kind kind)
{
    for (const auto &e : entries)
        if (e.kind == kind)
            return e;
    // A kind missing from the table answers the 667-point phone's row.
    return entries[1];
}

std::optional<DeviceProfile::Kind> kindNamed(const std::string &name)
{
    for (const auto &e : entries)
        if (name == e.name)
            return e.kind;
    return std::nullopt;
}

// -1 while nothing is chosen; otherwise the int value of a Kind.
std::atomic<int> selected{-1};

} // namespace

bool DeviceProfile::select(const std::string &name)
{
    const auto kind = kindNamed(name);
    if (!kind)
        return false;
    selected = int(*kind);
    return true;
}

void DeviceProfile::resetSelection()
{
    selected = -1;
}

const DeviceProfile &DeviceProfile::current()
{
    // Indexed by the Kind's int value, so these must stay in the enum's order.
    static const std::array<DeviceProfile, 4> profiles{
        DeviceProfile(Kind::Phone568), DeviceProfile(Kind::Phone667),
        DeviceProfile(Kind::Phone736), DeviceProfile(Kind::Pad)};
    if (selected < 0) {
        const auto setting = UserDefaults::shared().stringForKey(SettingsKeys::DeviceProfile);
        const auto kind = setting ? kindNamed(*setting) : std::nullopt;
        int expected = -1;
        // Stores only if the value is still -1, so a select() that ran since the test wins over
        // the setting. An unknown or missing setting gives the 667-point phone.
        selected.compare_exchange_strong(expected, int(kind.value_or(Kind::Phone667)));
    }
    return profiles[size_t(selected.load())];
}

std::vector<std::string> DeviceProfile::names()
{
    std::vector<std::string> out;
    for (const auto &e : entries)
        out.emplace_back(e.name);
    return out;
}

// Each accessor looks its kind up in the table.
std::string DeviceProfile::name() const { return entry(kind_).name; }
int DeviceProfile::width() const { return entry(kind_).width; }
int DeviceProfile::height() const { return entry(kind_).height; }
unsigned DeviceProfile::deviceType() const { return entry(kind_).deviceType; }
std::string DeviceProfile::model() const { return isPad() ? "iPad" : "iPhone"; }

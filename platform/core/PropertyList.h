#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

// A flat property-list dictionary of scalar values, the shape of the app's settings and of
// its unread marks. Reads XML or binary property lists; writes XML through a temporary file
// renamed over the old one.
class PropertyList {
public:
    using Value = std::variant<bool, int64_t, double, std::string>;
    using Dictionary = std::map<std::string, Value>;

    // None when the file is missing or is not a dictionary property list. Entries of other
    // types (arrays, dates, data) are skipped.
    static std::optional<Dictionary> read(const std::string &path);
    static std::optional<Dictionary> parse(const std::string &bytes);
    static std::string toXml(const Dictionary &dictionary);
    // 0 or an errno value; the old file stays intact on failure.
    static int write(const std::string &path, const Dictionary &dictionary, unsigned mode = 0600);
};

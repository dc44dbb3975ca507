#include "platform/core/PropertyList.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <plist/plist.h>
#include <unistd.h>

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<PropertyList::Value> scalar(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyList::Value(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyList::Value(int64_t(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyList::Value(value);
    }
    case PLIST_STRING: {
        char *value = nullptr;
        plist_get_string_val(node, &value);
        std::string text = value ? value : "";
        std::free(value);
        return PropertyList::Value(std::move(text));
    }
    default:
        return std::nullopt;
    }
}

plist_t node(const PropertyList::Value &value)
{
    return std::visit([](const auto &v) -> plist_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>)
            return plist_new_bool(v ? 1 : 0);
        else if constexpr (std::is_same_v<T, int64_t>)
            return plist_new_uint(uint64_t(v));
        else if constexpr (std::is_same_v<T, double>)
            return plist_new_real(v);
        else
            return plist_new_string(v.c_str());
    }, value);
}

// The app's property lists are flat dictionaries of scalars: a few levels of nesting are read
// (and their containers skipped), anything deeper or larger is refused before the parser sees it,
// whose recursion and memory would follow the file.
constexpr uint64_t maximumBytes = 16 << 20;
constexpr int maximumDepth = 4;

bool xmlTooDeep(const std::string &bytes)
{
    int depth = 0;
    for (size_t at = bytes.find('<'); at != std::string::npos; at = bytes.find('<', at + 1)) {
        const bool closing = bytes.compare(at + 1, 1, "/") == 0;
        const size_t name = at + (closing ? 2 : 1);
        const bool container = bytes.compare(name, 4, "dict") == 0 || bytes.compare(name, 5, "array") == 0;
        if (!container)
            continue;
        const size_t end = bytes.find('>', name);
        if (!closing && end != std::string::npos && bytes[end - 1] == '/')
            continue; // <dict/>
        depth += closing ? -1 : 1;
        if (depth > maximumDepth)
            return true;
    }
    return false;
}

// A binary list nests no deeper than it has containers: it is refused with more than the depth.
bool binaryTooDeep(const std::string &bytes)
{
    constexpr size_t trailerSize = 32;
    if (bytes.size() < 8 + trailerSize)
        return true;
    const auto number = [&](size_t at, size_t size) {
        uint64_t value = 0;
        for (size_t i = 0; i < size && at + i < bytes.size(); ++i)
            value = (value << 8) | uint8_t(bytes[at + i]);
        return value;
    };
    const size_t trailer = bytes.size() - trailerSize;
    const size_t offsetSize = uint8_t(bytes[trailer + 6]);
    const uint64_t objects = number(trailer + 8, 8);
    const uint64_t table = number(trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || table > trailer || objects > (trailer - table) / offsetSize)
        return true;
    int containers = 0;
    for (uint64_t i = 0; i < objects; ++i) {
        const uint64_t offset = number(size_t(table + i * offsetSize), offsetSize);
        if (offset >= trailer)
            return true;
        const int kind = uint8_t(bytes[size_t(offset)]) >> 4;
        if ((kind == 0xA || kind == 0xC || kind == 0xD) && ++containers > maximumDepth)
            return true;
    }
    return false;
}

bool tooDeep(const std::string &bytes)
{
    return bytes.rfind("bplist", 0) == 0 ? binaryTooDeep(bytes) : xmlTooDeep(bytes);
}

// Keeps a refused file aside under a new name, so it is neither lost nor read again.
void setAside(const std::string &path, const char *why)
{
    const std::string aside = path + ".damaged";
    ::unlink(aside.c_str());
    const int error = FileOps::moveNoReplace(path, aside);
    Log::write("The property list %@ was refused (%@) and %@; defaults are used", {path, why,
               error ? "could not be set aside: " + FileOps::errorText(error) : "is kept as " + aside});
}

} // namespace

std::optional<PropertyList::Dictionary> PropertyList::parse(const std::string &bytes)
{
    if (bytes.empty() || bytes.size() > maximumBytes || tooDeep(bytes))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;

    Dictionary dictionary;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root.get(), &it);
    for (;;) {
        char *key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(root.get(), it, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        if (auto value = scalar(item))
            dictionary.emplace(key, std::move(*value));
        std::free(key);
    }
    std::free(it);
    return dictionary;
}

std::optional<PropertyList::Dictionary> PropertyList::read(const std::string &path)
{
    if (FileOps::fileSize(path).value_or(0) > maximumBytes) {
        setAside(path, "too large");
        return std::nullopt;
    }
    const auto bytes = FileOps::readFile(path);
    if (!bytes)
        return std::nullopt;
    if (tooDeep(*bytes)) {
        setAside(path, "nested too deeply");
        return std::nullopt;
    }
    return parse(*bytes);
}

std::string PropertyList::toXml(const Dictionary &dictionary)
{
    PlistPtr root(plist_new_dict());
    for (const auto &[key, value] : dictionary)
        plist_dict_set_item(root.get(), key.c_str(), node(value));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string text(xml ? xml : "", length);
    std::free(xml);
    return text;
}

int PropertyList::write(const std::string &path, const Dictionary &dictionary, unsigned mode)
{
    return FileOps::writeAtomically(path, toXml(dictionary), mode_t(mode));
}

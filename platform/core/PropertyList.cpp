#include "platform/core/PropertyList.h"

#include "platform/core/FileOps.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <plist/plist.h>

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

} // namespace

std::optional<PropertyList::Dictionary> PropertyList::parse(const std::string &bytes)
{
    if (bytes.empty())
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
    const auto bytes = FileOps::readFile(path);
    if (!bytes)
        return std::nullopt;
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

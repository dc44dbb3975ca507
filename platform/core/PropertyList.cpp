#include "platform/core/PropertyList.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <plist/plist.h>
#include <unistd.h>
#include <vector>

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
        uint64_t length = 0;
        const char *value = plist_get_string_ptr(node, &length);
        return PropertyList::Value(value ? std::string(value, size_t(length)) : std::string());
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
// whose recursion and memory would follow the file. So is a string holding a NUL character,
// which the parser's string reader stops the process on and the writer could not keep.
constexpr uint64_t maximumBytes = 16 << 20;
constexpr int maximumDepth = 4;
// A binary list's containers may refer to one object many times, and the parser makes a node of
// every reference: a few kilobytes of arrays that share their children expand to billions of
// nodes. The nodes a list expands to are counted before it is parsed; the unread marks of a
// hundred thousand recordings (a key and a value each) stay below it.
constexpr uint32_t maximumExpandedObjects = 1 << 18;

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

// The objects of a binary property list, followed from the top object along its references as
// the parser follows them: the depth of containers within containers (those side by side count
// once), reference cycles, the characters of every string and the nodes the parser would make,
// each object counted once for every reference to it.
class BinaryListCheck {
public:
    explicit BinaryListCheck(const std::string &bytes) : bytes_(bytes) {}

    // Why the list is refused; null when the parser may read it.
    const char *refusal()
    {
        constexpr size_t trailerSize = 32;
        if (bytes_.size() < 8 + trailerSize)
            return damaged;
        trailer_ = bytes_.size() - trailerSize;
        offsetSize_ = uint8_t(bytes_[trailer_ + 6]);
        referenceSize_ = uint8_t(bytes_[trailer_ + 7]);
        objects_ = number(trailer_ + 8, 8);
        const uint64_t top = number(trailer_ + 16, 8);
        table_ = number(trailer_ + 24, 8);
        if (offsetSize_ == 0 || offsetSize_ > 8 || referenceSize_ == 0 || referenceSize_ > 8 || table_ > trailer_ ||
            objects_ > (trailer_ - table_) / offsetSize_ || top >= objects_)
            return damaged;
        // Every object is reached from the top object at least once in a list a writer made.
        if (objects_ > maximumExpandedObjects)
            return tooMany;
        visits_.assign(size_t(objects_), Visit{});
        visit(top, 0);
        return why_;
    }

private:
    static constexpr const char *damaged = "damaged";
    static constexpr const char *tooDeep = "nested too deeply";
    static constexpr const char *tooMany = "too many objects";
    // Eight bytes for each object, of a bounded number.
    struct Visit {
        enum State : uint8_t { New, Open, Done } state = New;
        uint8_t height = 0; // containers from this object down, itself included
        uint32_t expanded = 1; // the nodes the parser makes of it, itself included
    };

    uint64_t number(size_t at, size_t size) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = (value << 8) | uint8_t(bytes_[at + i]);
        return value;
    }

    // The count of the object at offset (its low nibble, or the integer after it) and where its
    // content begins; false when it runs past the objects.
    bool counted(size_t offset, uint64_t &count, size_t &content) const
    {
        count = uint8_t(bytes_[offset]) & 0xF;
        content = offset + 1;
        if (count != 0xF)
            return true;
        if (content >= trailer_ || uint8_t(bytes_[content]) >> 4 != 0x1)
            return false;
        const size_t size = size_t(1) << (uint8_t(bytes_[content]) & 0xF);
        if (size > 8 || content + 1 + size > trailer_)
            return false;
        count = number(content + 1, size);
        content += 1 + size;
        return true;
    }

    bool holdsNul(size_t content, uint64_t units, size_t unitSize) const
    {
        for (uint64_t i = 0; i < units; ++i)
            if (number(content + size_t(i) * unitSize, unitSize) == 0)
                return true;
        return false;
    }

    // Follows the object below level containers; stops at the first refusal.
    void visit(uint64_t object, int level)
    {
        Visit &seen = visits_[size_t(object)];
        if (seen.state == Visit::Open) {
            why_ = damaged; // a container that holds itself
            return;
        }
        if (seen.state == Visit::Done) {
            if (level + seen.height > maximumDepth)
                why_ = tooDeep;
            return;
        }
        seen.state = Visit::Done;
        const uint64_t offset = number(size_t(table_ + object * offsetSize_), offsetSize_);
        if (offset >= trailer_) {
            why_ = damaged;
            return;
        }
        const int kind = uint8_t(bytes_[size_t(offset)]) >> 4;
        const bool isString = kind == 0x5 || kind == 0x6;
        const bool isContainer = kind == 0xA || kind == 0xC || kind == 0xD;
        uint64_t count = 0;
        size_t content = 0;
        if ((isString || isContainer) && !counted(size_t(offset), count, content)) {
            why_ = damaged;
            return;
        }
        if (isString)
            checkString(content, count, kind == 0x5 ? 1 : 2);
        else if (isContainer)
            // A dictionary's references are its keys, then its values.
            seen.height = containerHeight(object, content, count, kind == 0xD ? 2 : 1, level);
    }

    void checkString(size_t content, uint64_t units, size_t unitSize)
    {
        if (units > (trailer_ - content) / unitSize)
            why_ = damaged;
        else if (holdsNul(content, units, unitSize))
            why_ = "a string holds a NUL character";
    }

    // Follows the references of a container below level containers (count entries of
    // perEntry references each); answers its height.
    uint8_t containerHeight(uint64_t object, size_t content, uint64_t count, uint64_t perEntry, int level)
    {
        if (level + 1 > maximumDepth) {
            why_ = tooDeep;
            return 0;
        }
        if (count > (trailer_ - content) / referenceSize_ / perEntry) {
            why_ = damaged;
            return 0;
        }
        const uint64_t references = count * perEntry;
        visits_[size_t(object)].state = Visit::Open;
        uint8_t below = 0;
        uint64_t expanded = 1;
        for (uint64_t i = 0; i < references && !why_; ++i) {
            const uint64_t child = number(content + size_t(i) * referenceSize_, referenceSize_);
            if (child >= objects_) {
                why_ = damaged;
                break;
            }
            visit(child, level + 1);
            below = std::max(below, visits_[size_t(child)].height);
            expanded += visits_[size_t(child)].expanded;
            if (expanded > maximumExpandedObjects)
                why_ = tooMany;
        }
        visits_[size_t(object)].state = Visit::Done;
        visits_[size_t(object)].expanded = uint32_t(std::min<uint64_t>(expanded, maximumExpandedObjects));
        return uint8_t(below + 1);
    }

    const std::string &bytes_;
    size_t trailer_ = 0;
    size_t offsetSize_ = 0;
    size_t referenceSize_ = 0;
    uint64_t objects_ = 0;
    uint64_t table_ = 0;
    std::vector<Visit> visits_;
    const char *why_ = nullptr;
};

// Why the bytes are not given to the parser; null when they may be.
const char *refusal(const std::string &bytes)
{
    if (bytes.size() > maximumBytes)
        return "too large";
    if (bytes.rfind("bplist", 0) == 0)
        return BinaryListCheck(bytes).refusal();
    // XML allows no NUL character anywhere.
    if (bytes.find('\0') != std::string::npos)
        return "it holds a NUL character";
    return xmlTooDeep(bytes) ? "nested too deeply" : nullptr;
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
    if (bytes.empty() || refusal(bytes))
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
    if (const char *why = refusal(*bytes)) {
        setAside(path, why);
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

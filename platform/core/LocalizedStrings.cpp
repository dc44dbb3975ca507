/*
 * Loads the text tables once, on the first lookup, from JSON resources: English always, and the
 * current language too when it is not English. A lookup tries the current table, then English, and
 * then answers the key itself after telling the observer. format() fills the looked-up text
 * through Log::format.
 */
#include "platform/core/LocalizedStrings.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <unordered_map>

namespace {

using Table = std::unordered_map<std::string, std::string>;

Table loadTable(const std::string &language)
{
    Table table;
    // A missing or unreadable file leaves the table empty, so every key then falls back to
    // English.
    const auto bytes = FileOps::readFile(Paths::resource("strings/" + language + ".json"));
    if (!bytes)
        return table;
    // Invalid JSON gives an empty object and so an empty table; values that are not strings become
    // empty texts.
    const auto object = QJsonDocument::fromJson(QByteArray::fromStdString(*bytes)).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.emplace(it.key().toStdString(), it.value().toString().toStdString());
    return table;
}

struct Tables {
    Table current;
    Table english;
};

const Tables &tables()
{
    // A function-local static is initialised only once, even with concurrent callers, so the
    // language is read from the environment on the first lookup and never again.
    static const Tables loaded = [] {
        Tables t;
        t.english = loadTable("en");
        const std::string language = LocalizedStrings::language();
        if (language != "en")
            t.current = loadTable(language);
        return t;
    }();
    return loaded;
}

std::function<void(const std::string &)> &missingKeyObserver()
{
    static std::function<void(const std::string &)> observer;
    return observer;
}

} // namespace

void LocalizedStrings::setMissingKeyObserver(std::function<void(const std::string &key)> observer)
{
    missingKeyObserver() = std::move(observer);
}

std::string LocalizedStrings::language()
{
    for (const char *name : {"VOICEREC_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string code(value);
        // Cuts at the first of _ . @ -, so "de_DE.UTF-8" gives "de" and "C.UTF-8" gives "C", which
        // then means English; a value with none of these characters is kept whole.
        code = code.substr(0, code.find_first_of("_.@-"));
        if (code == "C" || code == "POSIX")
            return "en";
        return code;
    }
    return "en";
}

bool LocalizedStrings::has(const std::string &key)
{
    const Tables &t = tables();
    return t.current.contains(key) || t.english.contains(key);
}

std::string LocalizedStrings::text(const std::string &key)
{
    const Tables &t = tables();
    if (auto it = t.current.find(key); it != t.current.end())
        return it->second;
    if (auto it = t.english.find(key); it != t.english.end())
        return it->second;
    if (const auto &observer = missingKeyObserver())
        observer(key);
    return key;
}

std::string LocalizedStrings::format(const std::string &key, std::initializer_list<std::string_view> args)
{
    return Log::format(text(key), args);
}

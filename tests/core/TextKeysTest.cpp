// Every text key the sources name is in the English table: a key missing there would show on
// screen as the key itself. The sources are read for the literal keys handed to the lookups and
// to the functions that look up an argument of theirs (found by reading their definitions);
// keys that reach a lookup from a table or a variable are caught by every test instead (the test
// main fails a test that looks up a key English lacks).
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

struct Source {
    QString path;
    QString code; // without comments
};

// The index after the literal that starts at start (a string or a character).
qsizetype afterLiteral(const QString &code, qsizetype start)
{
    const QChar quote = code[start];
    qsizetype at = start + 1;
    while (at < code.size() && code[at] != quote)
        at += code[at] == '\\' ? 2 : 1;
    return at + 1;
}

QString withoutComments(const QString &text)
{
    QString code;
    for (qsizetype at = 0; at < text.size();) {
        if (text.mid(at, 2) == "//") {
            at = text.indexOf('\n', at);
            at = at < 0 ? text.size() : at;
        } else if (text.mid(at, 2) == "/*") {
            const qsizetype end = text.indexOf("*/", at + 2);
            at = end < 0 ? text.size() : end + 2;
            code += ' ';
        } else if (text[at] == '"' || text[at] == '\'') {
            const qsizetype end = afterLiteral(text, at);
            code += text.mid(at, end - at);
            at = end;
        } else {
            code += text[at++];
        }
    }
    return code;
}

// The index of the bracket that closes the one at open (literals skipped); -1 when none does.
qsizetype closing(const QString &code, qsizetype open)
{
    const QChar opening = code[open];
    const QChar close = opening == '(' ? ')' : '}';
    int depth = 0;
    for (qsizetype at = open; at < code.size();) {
        if (code[at] == '"' || code[at] == '\'') {
            at = afterLiteral(code, at);
            continue;
        }
        if (code[at] == opening)
            ++depth;
        else if (code[at] == close && --depth == 0)
            return at;
        ++at;
    }
    return -1;
}

// The arguments of a call (the text between its brackets), split at the commas of their level.
QStringList arguments(const QString &list)
{
    QStringList parts{QString()};
    int depth = 0;
    for (qsizetype at = 0; at < list.size();) {
        const QChar c = list[at];
        if (c == '"' || c == '\'') {
            const qsizetype end = afterLiteral(list, at);
            parts.back() += list.mid(at, end - at);
            at = end;
            continue;
        }
        if (c == '(' || c == '{' || c == '[' || c == '<')
            ++depth;
        else if (c == ')' || c == '}' || c == ']' || c == '>')
            --depth;
        if (c == ',' && depth == 0)
            parts.push_back(QString());
        else
            parts.back() += c;
        ++at;
    }
    return parts;
}

std::vector<std::string> stringLiterals(const QString &argument)
{
    static const QRegularExpression literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<std::string> found;
    for (const auto &match : literal.globalMatch(argument))
        found.push_back(match.captured(1).toStdString());
    return found;
}

// A function that looks a key up, by its name as it is defined: "localized", "ui::text", or a
// found one, "showBusy" or "RecordViewController::showTip".
struct Lookup {
    QString name;
    int keyArgument;
    // Only called as named (the text lookups: a plain text() or format() is something else).
    bool exact = false;
};

QRegularExpression callsOf(const Lookup &lookup)
{
    const QString name = QRegularExpression::escape(lookup.name);
    const qsizetype split = lookup.name.lastIndexOf("::");
    if (lookup.exact || split < 0) // a free function may be called with its namespace
        return QRegularExpression(QString(R"((?<![\w:])(?:\w+::)?%1\s*\()").arg(name));
    // A member: called as Class::name, or plainly (inside its class, or through an object), but
    // never with another qualifier.
    const QString qualifier = QRegularExpression::escape(lookup.name.left(split));
    const QString plain = QRegularExpression::escape(lookup.name.mid(split + 2));
    return QRegularExpression(QString(R"((?:(?<![\w:])|(?<![\w:])%1::)%2\s*\()").arg(qualifier, plain));
}

// The lookups: the text functions, then every function with a parameter named like a key that
// hands it to a lookup, until no more are found.
std::vector<Lookup> lookupsIn(const std::vector<Source> &sources)
{
    std::vector<Lookup> lookups{{"localized", 0, true},
                                {"ui::text", 0, true},
                                {"LocalizedStrings::text", 0, true},
                                {"LocalizedStrings::format", 0, true}};
    static const QRegularExpression definition(R"(((?:\w+::)*\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:override\s*)?\{)");
    static const QRegularExpression lastWord(R"((\w+)\s*$)");
    static const QStringList notFunctions{"if", "for", "while", "switch", "catch", "return"};
    // The text lookups' own definitions ("text" in namespace ui, "localized") are not more lookups.
    const auto known = [&](const QString &name) {
        return notFunctions.contains(name) || std::any_of(lookups.begin(), lookups.end(), [&](const Lookup &lookup) {
                   return lookup.name == name || (lookup.exact && lookup.name.endsWith("::" + name));
               });
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (const Source &source : sources) {
            for (const auto &match : definition.globalMatch(source.code)) {
                const QString name = match.captured(1);
                if (known(name))
                    continue;
                const qsizetype open = match.capturedEnd() - 1;
                const QString body = source.code.mid(open, closing(source.code, open) - open);
                const QStringList parameters = arguments(match.captured(2));
                for (int index = 0; index < parameters.size(); ++index) {
                    const QString parameter = lastWord.match(parameters[index].section('=', 0, 0)).captured(1);
                    if (!parameter.contains("key", Qt::CaseInsensitive))
                        continue;
                    const bool handsItOn = std::any_of(lookups.begin(), lookups.end(), [&](const Lookup &lookup) {
                        for (const auto &call : callsOf(lookup).globalMatch(body)) {
                            const QStringList args = arguments(body.mid(call.capturedEnd(), closing(body, call.capturedEnd() - 1) - call.capturedEnd()));
                            if (lookup.keyArgument < args.size() && args[lookup.keyArgument].trimmed() == parameter)
                                return true;
                        }
                        return false;
                    });
                    if (handsItOn) {
                        lookups.push_back({name, index});
                        grew = true;
                        break;
                    }
                }
            }
        }
    }
    return lookups;
}

// Every literal key the sources hand to a lookup, with the files that do.
std::map<std::string, std::set<std::string>> keysIn(const std::vector<Source> &sources)
{
    std::map<std::string, std::set<std::string>> keys;
    for (const Lookup &lookup : lookupsIn(sources)) {
        const QRegularExpression calls = callsOf(lookup);
        for (const Source &source : sources) {
            for (const auto &call : calls.globalMatch(source.code)) {
                const qsizetype open = call.capturedEnd() - 1;
                const qsizetype close = closing(source.code, open);
                if (close < 0)
                    continue;
                const QStringList args = arguments(source.code.mid(open + 1, close - open - 1));
                if (lookup.keyArgument < args.size())
                    for (const std::string &key : stringLiterals(args[lookup.keyArgument]))
                        keys[key].insert(source.path.toStdString());
            }
        }
    }
    return keys;
}

// The app's sources: everything but the tests, the benchmarks and build trees.
std::vector<Source> appSources()
{
    const QDir root(QString::fromStdString(test::sourcePath("")));
    std::vector<Source> sources;
    QDirIterator files(root.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = root.relativeFilePath(files.next());
        if (path.startsWith("tests/") || path.startsWith("bench/") || path.startsWith("build") || path.startsWith('.'))
            continue;
        QFile file(root.filePath(path));
        if (file.open(QIODevice::ReadOnly))
            sources.push_back({path, withoutComments(QString::fromUtf8(file.readAll()))});
    }
    return sources;
}

QJsonObject englishTable()
{
    QFile file(QString::fromStdString(test::sourcePath("resources/strings/en.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// The reading itself, on small sources: what it takes for a key, and what it leaves.
TEST(TextKeys, TheKeysOfLookupsAndOfFunctionsThatLookUpTheirArgumentsAreFound)
{
    const std::vector<Source> sources{
        {"direct.cpp", withoutComments(R"(
            auto a = localized("Direct");
            auto b = ui::text(done ? "Either" : "Or");
            auto c = LocalizedStrings::format("Format", {name});
            // localized("Commented")
            auto d = Log::format("Not a key %@", {name});
            std::string text("Not a key either");
            auto e = localized(variable);)")},
        {"wrappers.cpp", withoutComments(R"(
            void showBusy(ProgressDisplay &display, const char *key) { display.set(localized(key)); }
            void View::showTip(Button *button, const char *tipKey) { tip(ui::text(tipKey), button); }
            void View::modeAction(Button *button, const char *tipKey) { if (on) showTip(button, tipKey); }
            void find(const std::string &key) { search(key); }
            void use() {
                jobprogress::showBusy(display, "Busy");
                modeAction(button, "Tip");
                find("Not a key: searched for");
            })")},
    };
    std::vector<std::string> found;
    for (const auto &[key, files] : keysIn(sources))
        found.push_back(key);
    EXPECT_EQ(found, (std::vector<std::string>{"Busy", "Direct", "Either", "Format", "Or", "Tip"}));
}

TEST(TextKeys, EveryKeyTheSourcesNameIsInTheEnglishTable)
{
    const std::vector<Source> sources = appSources();
    ASSERT_GT(sources.size(), 100u);
    const QJsonObject english = englishTable();
    ASSERT_FALSE(english.isEmpty());
    const auto keys = keysIn(sources);
    // The reading reaches the keys handed over through helpers, once named on screen as keys.
    for (const char *key : {"Sending", "EnablePhotosAccess", "RecordWithSelectedAudio", "TapToCancel", "CanNotPlay"})
        EXPECT_TRUE(keys.contains(key)) << key;
    for (const auto &[key, files] : keys)
        EXPECT_TRUE(english.contains(QString::fromStdString(key)))
            << "\"" << key << "\" (" << *files.begin() << ") has no text in resources/strings/en.json";
}

// A key given twice in the file is read once, silently: the table names each key once.
TEST(TextKeys, TheEnglishTableNamesEachKeyOnce)
{
    QFile file(QString::fromStdString(test::sourcePath("resources/strings/en.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    static const QRegularExpression entry(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*:)re", QRegularExpression::MultilineOption);
    std::map<QString, int> seen;
    for (const auto &match : entry.globalMatch(QString::fromUtf8(file.readAll())))
        ++seen[match.captured(1)];
    ASSERT_EQ(seen.size(), size_t(englishTable().size()));
    for (const auto &[key, count] : seen)
        EXPECT_EQ(count, 1) << key.toStdString();
}

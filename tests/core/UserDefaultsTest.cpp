#include "platform/core/FileOps.h"
#include "platform/core/PropertyList.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <plist/plist.h>
#include <sys/resource.h>
#include <sys/stat.h>

TEST(UserDefaults, StoresEachTypeAndGivesDefaultsForAbsentKeys)
{
    test::TempDir dir;
    const std::string path = dir.file("Preferences.plist");
    {
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.stringForKey(SettingsKeys::RecordingFormat));
        EXPECT_EQ(defaults.integerForKey(SettingsKeys::StepSeconds, 5), 5);
        defaults.setString(SettingsKeys::RecordingFormat, "M4A");
        defaults.setInteger(SettingsKeys::StepSeconds, 12);
        defaults.setFloat("Gain", 2.5);
        defaults.setBool("Smart", true);
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.stringForKey(SettingsKeys::RecordingFormat), "M4A");
    EXPECT_EQ(reread.integerForKey(SettingsKeys::StepSeconds), 12);
    EXPECT_DOUBLE_EQ(reread.floatForKey("Gain"), 2.5);
    EXPECT_TRUE(reread.boolForKey("Smart"));
    reread.removeObjectForKey("Smart");
    EXPECT_FALSE(UserDefaults(path).hasKey("Smart"));

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(UserDefaults, AFailedWriteKeepsTheOldFile)
{
    test::TempDir dir;
    const std::string path = dir.file("Preferences.plist");
    UserDefaults defaults(path);
    defaults.setString(SettingsKeys::SupportOrientation, "Portrait");
    const auto before = FileOps::readFile(path);

    // A file-size limit below the new content makes the write fail as a full disk would.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    tiny.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    defaults.setString(SettingsKeys::SupportOrientation, std::string(4096, 'L'));
    const bool written = defaults.synchronize();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(FileOps::readFile(path), before);
    EXPECT_EQ(UserDefaults(path).stringForKey(SettingsKeys::SupportOrientation), "Portrait");
    EXPECT_EQ(FileOps::listDirectory(dir.path()).size(), 1u) << "no temporary file is left behind";
}

TEST(PropertyList, ReadsBinaryAndXml)
{
    test::TempDir dir;
    PropertyList::Dictionary marks{{"On My Device → a.mp3", true}, {"count", int64_t(3)}};
    ASSERT_EQ(PropertyList::write(dir.file("read.plist"), marks), 0);
    EXPECT_EQ(PropertyList::read(dir.file("read.plist")), marks);

    // The same dictionary as a binary property list.
    plist_t root = nullptr;
    const std::string xml = PropertyList::toXml(marks);
    plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
    char *binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    test::writeFile(dir.file("binary.plist"), std::string(binary, length));
    std::free(binary);
    plist_free(root);
    EXPECT_EQ(PropertyList::read(dir.file("binary.plist")), marks);

    test::writeFile(dir.file("broken.plist"), "not a plist");
    EXPECT_FALSE(PropertyList::read(dir.file("broken.plist")));
    EXPECT_FALSE(PropertyList::read(dir.file("missing.plist")));
}

// The keys are what users' settings files hold: a renamed constant would lose every setting.
TEST(UserDefaults, SettingsKeysKeepTheirStoredSpelling)
{
    const std::pair<const char *, const char *> keys[] = {
        {SettingsKeys::RecordingFormat, "RecordingFormat"}, {SettingsKeys::SupportOrientation, "SupportOrientation"},
        {SettingsKeys::SavedPassword, "SavedPassword"},     {SettingsKeys::StepSeconds, "StepSeconds"},
        {SettingsKeys::IsReviewed, "IsReviewed"},           {SettingsKeys::DeviceProfile, "DeviceProfile"},
        {SettingsKeys::AudioInput, "AudioInput"},           {SettingsKeys::CloudContainerFolder, "CloudContainerFolder"},
    };
    for (const auto &[key, spelling] : keys)
        EXPECT_STREQ(key, spelling);
}

namespace {
// The list as the library writes it in binary; root is freed.
std::string binary(plist_t root)
{
    char *data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    std::string bytes(data, length);
    std::free(data);
    plist_free(root);
    return bytes;
}

// A dictionary holding a dictionary ... depth levels down.
std::string nestedBinary(int depth)
{
    plist_t root = plist_new_dict();
    plist_t inner = root;
    for (int i = 1; i < depth; ++i) {
        plist_t child = plist_new_dict();
        plist_dict_set_item(inner, "k", child);
        inner = child;
    }
    return binary(root);
}

std::string nestedXml(int depth)
{
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i)
        xml += "<dict><key>k</key>";
    xml += "<string>v</string>";
    for (int i = 0; i < depth; ++i)
        xml += "</dict>";
    return xml + "</plist>";
}

// {"Format": "WAV"} beside five empty arrays: two levels deep, six containers.
std::string arraysSideBySide()
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "Format", plist_new_string("WAV"));
    for (const char *key : {"a", "b", "c", "d", "e"})
        plist_dict_set_item(root, key, plist_new_array());
    return binary(root);
}

// A binary list of the given objects, each given as its bytes; the first is the top object, and
// references are one byte.
std::string binaryObjects(const std::vector<std::string> &objects)
{
    std::string bytes = "bplist00";
    std::string table;
    for (const std::string &object : objects) {
        table += {char(bytes.size() >> 8), char(bytes.size())};
        bytes += object;
    }
    const size_t tableAt = bytes.size();
    std::string trailer(32, '\0');
    trailer[6] = 2; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = char(objects.size());
    trailer[30] = char(tableAt >> 8);
    trailer[31] = char(tableAt);
    return bytes + table + trailer;
}

// A binary list of one dictionary entry, key object and value object given as their bytes
// (what the library's writer cannot make: strings holding a NUL).
std::string binaryEntry(const std::string &key, const std::string &value)
{
    return binaryObjects({{'\xD1', '\x01', '\x02'}, key, value});
}

// An array of count references to the object child.
std::string arrayOf(uint16_t count, char child)
{
    std::string array{'\xAF', '\x11', char(count >> 8), char(count)};
    return array + std::string(count, child);
}

// Four levels, as deep as is read: {"k": an array of fanOut references to an array of fanOut
// references to an array of fanOut references to one string}. A few kilobytes that a parser
// following every reference expands to fanOut³ strings.
std::string sharedReferences(uint16_t fanOut)
{
    return binaryObjects({{'\xD1', '\x01', '\x02'}, {'\x51', 'k'}, arrayOf(fanOut, 3), arrayOf(fanOut, 4),
                          arrayOf(fanOut, 5), {'\x51', 's'}});
}

// Unread marks of count recordings as the library writes them in binary, with "Format": "WAV".
std::string manyMarks(int count)
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "Format", plist_new_string("WAV"));
    for (int i = 0; i < count; ++i)
        plist_dict_set_item(root, ("On My Device → recording " + std::to_string(i) + ".m4a").c_str(), plist_new_bool(1));
    return binary(root);
}

// Lets the process's address space grow by at most limit bytes from now on.
void limitMemory(size_t limit)
{
    const long pages = std::strtol(FileOps::readFile("/proc/self/statm").value_or("0").c_str(), nullptr, 10);
    rlimit bound{};
    ::getrlimit(RLIMIT_AS, &bound);
    bound.rlim_cur = std::min<rlim_t>(bound.rlim_max, size_t(pages) * size_t(::sysconf(_SC_PAGESIZE)) + limit);
    ::setrlimit(RLIMIT_AS, &bound);
}

// Runs read in a child process whose address space may grow by at most limit bytes, and
// asserts that it ends normally. (Not under a sanitizer, whose shadow memory needs more.)
void readWithinMemory(const std::function<void()> &read, size_t limit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)limit;
    read();
#else
    ASSERT_EXIT((limitMemory(limit), read(), std::_Exit(0)), testing::ExitedWithCode(0), "")
        << "the reading stays within " << (limit >> 20) << " MiB";
#endif
}

const std::string asciiFormat{'\x56', 'F', 'o', 'r', 'm', 'a', 't'};
const std::string asciiWav{'\x53', 'W', 'A', 'V'};
} // namespace

// Hostile property lists are refused before they are parsed: nested too deeply, too large,
// expanding to too many nodes through shared references, or with a NUL character in a string
// (which the parser's string reader stops the process on). The file is kept aside, renamed, and
// the defaults are used; containers side by side are no depth, a flat file with a nested entry
// still reads, and so do the many marks of a large collection. The settings and the unread marks (read
// through the same reader at launch) are refused alike.
TEST(UserDefaults, HostileFilesAreSetAsideAndTheDefaultsUsed)
{
    test::TempDir dir;
    const std::string preferences = dir.file("Preferences.plist");
    const std::string marks = dir.file("read.plist");
    const std::string flat = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Format</key><string>WAV</string>"
                             "<key>List</key><array><dict/><string>x</string></array></dict></plist>";
    std::string huge = flat;
    huge.resize(17 << 20, ' ');
    using namespace std::string_literals;
    // What is read: refused (the file set aside), or the "Format" it gives ("" for none).
    constexpr const char *refused = nullptr;
    const struct {
        const char *name;
        std::string content;
        const char *format;
    } cases[] = {
        {"flat XML", flat, "WAV"},
        {"XML 200000 levels", nestedXml(200000), refused},
        {"XML 5 levels", nestedXml(5), refused},
        {"binary 3 levels", nestedBinary(3), ""},
        {"binary 5 levels", nestedBinary(5), refused},
        {"binary 20 levels", nestedBinary(20), refused},
        {"binary, five arrays side by side", arraysSideBySide(), "WAV"},
        {"binary, plain strings", binaryEntry(asciiFormat, asciiWav), "WAV"},
        {"17 MiB", huge, refused},
        {"XML, NUL in a string", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Format</key>"
                                 "<string>a\0b</string></dict></plist>"s, refused},
        {"XML, NUL in a key", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>For\0mat</key>"
                              "<string>WAV</string></dict></plist>"s, refused},
        {"binary, NUL in an ASCII string", binaryEntry(asciiFormat, "\x53W\0V"s), refused},
        {"binary, NUL in a UTF-16 string", binaryEntry(asciiFormat, "\x62\0W\0\0"s), refused},
        {"binary, NUL in a key", binaryEntry("\x53" "a\0b"s, asciiWav), refused},
        {"binary, a dictionary that holds itself", binaryEntry(asciiFormat, "\xA1\x00"s), refused},
        {"binary, 200 references to each child", sharedReferences(200), refused},
        {"binary, 1000 references to each child", sharedReferences(1000), refused},
        {"binary, 5 references to each child", sharedReferences(5), ""},
        {"binary, the marks of 100000 recordings", manyMarks(100000), "WAV"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool isRefused = c.format == refused;
        for (const std::string &path : {preferences, marks}) {
            ::unlink((path + ".damaged").c_str());
            test::writeFile(path, c.content);
        }
        // Read first with little memory: a refused file is set aside there.
        readWithinMemory([&] {
            UserDefaults{preferences};
            PropertyList::read(marks);
        }, 128 << 20);
        if (testing::Test::HasFatalFailure())
            return; // not read again where memory is not bounded
        UserDefaults defaults(preferences);
        const auto marksRead = PropertyList::read(marks);
        for (const std::string &path : {preferences, marks}) {
            EXPECT_EQ(FileOps::exists(path + ".damaged"), isRefused) << path;
            EXPECT_EQ(FileOps::exists(path), !isRefused) << path;
            if (isRefused) {
                EXPECT_EQ(FileOps::readFile(path + ".damaged"), c.content) << path;
            }
        }
        EXPECT_EQ(marksRead.has_value(), !isRefused);
        EXPECT_EQ(defaults.stringForKey("Format").value_or(""), isRefused ? "" : c.format);
    }
}

// A fuzz round over binary lists whose containers share their children, and the other kinds
// above: every variant is read or refused, and none that is read expands past what a reader's
// memory holds (the refusal counts each shared object once for every reference to it).
TEST(PropertyList, VariantsOfListsWithSharedReferencesAreReadOrRefused)
{
    const std::vector<std::string> seeds{sharedReferences(200), sharedReferences(12),
                                         nestedBinary(4), arraysSideBySide(), binaryEntry(asciiFormat, asciiWav),
                                         manyMarks(20)};
    size_t read = 0;
    test::forEachMutant(seeds, 20000, [&](const std::string &bytes) { read += PropertyList::parse(bytes).has_value(); });
    EXPECT_GT(read, 0u);
}

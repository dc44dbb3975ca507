// A recording's journal as a kill or a damaged disk may leave it: cut at any byte, or stating what
// the recording does not hold. The next start repairs the recording from what the journal holds
// whole, or leaves the recording as it is and drops a journal that names none.
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/ExactDuration.h"
#include "platform/media/RecordingJournal.h"
#include "platform/media/RecordingRepair.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr int kRate = 44100;

// What a kill while recording a CAF leaves: its file and its journal's packet sizes.
struct Cut {
    std::string file;
    std::vector<uint32_t> packetSizes;
};

Cut recordCafAndCut(const std::string &path)
{
    RecordingJournal journal;
    AudioFileWriter writer;
    writer.setJournal(&journal);
    EXPECT_TRUE(writer.open(path, AudioFileWriter::Type::CAF, kRate));
    const std::vector<int16_t> tone = test::tone(440, kRate, 1, kRate / 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(writer.write(tone.data(), tone.size()));
    const Cut cut{FileOps::readFile(path).value_or(""), RecordingJournal::read(journal.path()).packetSizes};
    EXPECT_TRUE(writer.close());
    return cut;
}

// The journal a recording's writer keeps for path with packetSizes, as its bytes; the journal is
// left in place, unfinished as by a kill. Answers its path.
std::string journalOf(const std::string &path, const std::vector<uint32_t> &packetSizes)
{
    RecordingJournal journal;
    EXPECT_TRUE(journal.open(path));
    for (const uint32_t size : packetSizes)
        journal.addPacket(size);
    journal.commit();
    return journal.path();
}

// The recording cut at path anew, with its journal as damage makes it of the journal's bytes;
// then the next start's repair. Answers the recording's playing length in packets, or -1 when
// the recording was left as it was.
double packetsAfterRepair(const std::string &path, const Cut &cut, const std::vector<uint32_t> &packetSizes,
                          const std::function<void(std::string &journal)> &damage, double secondsPerPacket)
{
    ::unlink(path.c_str());
    test::writeFile(path, cut.file);
    const std::string journalPath = journalOf(path, packetSizes);
    std::string journal = FileOps::readFile(journalPath).value_or("");
    damage(journal);
    test::writeFile(journalPath, journal);
    RecordingRepair::repairIncomplete();
    EXPECT_TRUE(FileOps::listDirectory(RecordingJournal::directory()).empty()) << "the journal goes";
    if (FileOps::readFile(path) == cut.file)
        return -1;
    return ExactDuration::measure(path) / secondsPerPacket;
}

} // namespace

// A journal cut at every byte: within its header it names no recording, which stays as it was;
// after it, the recording is repaired with the packets whose sizes the journal holds whole.
TEST(RecordingJournal, AJournalCutAtAnyByteRepairsWithItsWholePacketSizesOrNamesNoRecording)
{
    test::TempDir dir;
    const std::string path = Paths::join(Paths::documents(), "take.caf");
    const Cut cut = recordCafAndCut(dir.file("reference.caf"));
    ASSERT_GE(cut.packetSizes.size(), 5u);
    // A packet holds 4096 frames of Apple Lossless.
    const double secondsPerPacket = 4096.0 / kRate;
    test::writeFile(path, cut.file);
    const std::string journal = journalOf(path, cut.packetSizes);
    const size_t whole = FileOps::readFile(journal).value_or("").size();
    RecordingJournal::discard(journal);
    const size_t header = whole - cut.packetSizes.size() * sizeof(uint32_t);
    for (size_t length = 0; length <= whole; ++length) {
        SCOPED_TRACE(length);
        const double packets = packetsAfterRepair(path, cut, cut.packetSizes,
                                                  [&](std::string &journal) { journal.resize(length); }, secondsPerPacket);
        if (length < header)
            EXPECT_EQ(packets, -1) << "the recording is left as it was";
        else
            EXPECT_NEAR(packets, double((length - header) / sizeof(uint32_t)), 1e-6);
    }
}

// Packet sizes that claim more than the file holds end the packets where the file's data does;
// a journal whose header is not the one it writes, or names another file, names no recording.
TEST(RecordingJournal, AJournalThatLiesRepairsOnlyWhatTheFileHoldsOrNamesNoRecording)
{
    test::TempDir dir;
    const std::string path = Paths::join(Paths::documents(), "take.caf");
    const Cut cut = recordCafAndCut(dir.file("reference.caf"));
    const double secondsPerPacket = 4096.0 / kRate;
    const double all = double(cut.packetSizes.size());
    std::vector<uint32_t> more = cut.packetSizes;
    more.insert(more.end(), 100, 5000);
    std::vector<uint32_t> huge = cut.packetSizes;
    huge[2] = 0xFFFFFFFF;
    const auto keep = [](std::string &) {};
    const auto replaceLine = [](int index, const std::string &text) {
        return [=](std::string &journal) {
            size_t begin = 0;
            for (int i = 0; i < index; ++i)
                begin = journal.find('\n', begin) + 1;
            journal.replace(begin, journal.find('\n', begin) - begin, text);
        };
    };
    const struct {
        const char *name;
        std::vector<uint32_t> sizes;
        std::function<void(std::string &)> damage;
        double packets; // -1: the recording is left as it was
    } cases[] = {
        {"as written", cut.packetSizes, keep, all},
        {"100 more packets than the file holds", more, keep, all},
        {"a third packet of 4 GiB", huge, keep, 2},
        {"no packet sizes", {}, keep, 0},
        {"another version", cut.packetSizes, replaceLine(0, "voicerec-recording 2"), -1},
        {"no inode", cut.packetSizes, replaceLine(1, "2049"), -1},
        {"another file's inode", cut.packetSizes, replaceLine(1, "1 1"), -1},
        {"no path", cut.packetSizes, replaceLine(2, ""), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(packetsAfterRepair(path, cut, c.sizes, c.damage, secondsPerPacket), c.packets, 1e-6);
    }
}

// A fuzz round over journals as a writer leaves them, with packet sizes and without: every
// variant reads as what it holds, a recording's path from whole lines and its packet sizes from
// the whole ones after them, or as naming no recording.
TEST(RecordingJournal, VariantsOfJournalsReadOnlyWhatTheyHold)
{
    const std::string path = Paths::join(Paths::documents(), "take.caf");
    test::writeFile(path, "");
    const std::string journalPath = journalOf(path, {});
    const std::string empty = FileOps::readFile(journalPath).value_or("");
    const std::string withPackets = FileOps::readFile(journalOf(path, {4096, 1, 0, 0xFFFFFFFF, 77})).value_or("");
    size_t named = 0;
    test::forEachMutant({empty, withPackets}, 2000, [&](const std::string &journal) {
        test::writeFile(journalPath, journal);
        const RecordingJournal::Entry entry = RecordingJournal::read(journalPath);
        if (entry.path.empty()) {
            EXPECT_TRUE(entry.packetSizes.empty());
            return;
        }
        ++named;
        size_t header = 0;
        for (int line = 0; line < 3; ++line)
            header = journal.find('\n', header) + 1;
        EXPECT_EQ(journal.substr(header - entry.path.size() - 1, entry.path.size()), entry.path);
        const size_t sizes = entry.packetSizes.size() * sizeof(uint32_t);
        ASSERT_LE(header + sizes, journal.size());
        EXPECT_LT(journal.size() - header - sizes, sizeof(uint32_t)) << "every whole packet size is read";
        if (sizes > 0) {
            EXPECT_EQ(std::memcmp(entry.packetSizes.data(), journal.data() + header, sizes), 0);
        }
    });
    EXPECT_GT(named, 0u);
}

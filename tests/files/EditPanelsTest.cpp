// The join and mix panels: the records' order and volumes they hand to the edit jobs, and those
// jobs run on real recordings (tones of three pitches, measured in the decoded result).
#include "engine/Editor.h"
#include "files/EditJob.h"
#include "files/EditPanels.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/MainThread.h"
#include "store/RecordManager.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace {

constexpr int rate = 44100;

// Tones in the Documents root, each its own pitch and length; answers the root's records in
// the tree's order (newest first).
RecordItem::List tones(const std::vector<std::pair<int, double>> &pitchesAndSeconds, double amplitude = 0.5)
{
    for (const auto &[pitch, seconds] : pitchesAndSeconds) {
        const std::string source = "sine=frequency=" + std::to_string(pitch) + ":duration=" + std::to_string(seconds);
        // The sine source's own amplitude is 1/8.
        const std::string volume = "volume=" + std::to_string(amplitude * 8);
        EXPECT_TRUE(test::makeMedia(source, {"-af", volume, "-ar", "44100", "-ac", "1", "-c:a", "pcm_s16le"},
                                    test::documents(std::to_string(pitch) + ".wav")));
        RecordManager::shared().addItemWithPath(std::to_string(pitch) + ".wav");
    }
    return RecordManager::shared().localRoot()->children();
}

RecordItem::Ptr named(const RecordItem::List &items, const std::string &name)
{
    for (const auto &item : items)
        if (item->innerName() == name)
            return item;
    return nullptr;
}

// Runs the job as the edit job runner does (on a worker, the main loop turning; a result of the
// same name replaced) and answers the stored result decoded to mono 16-bit samples.
std::vector<int16_t> finish(const std::optional<EditJob> &job)
{
    EXPECT_TRUE(job);
    if (!job)
        return {};
    test::RecordingDisplay display;
    EditJobTask::Result result;
    bool done = false;
    std::thread worker([&] {
        result = EditJobTask::editorTask(*job, true, display);
        MainThread::post([&] { done = true; });
    });
    EXPECT_TRUE(test::runLoopUntil([&] { return done; }, std::chrono::seconds(60)));
    worker.join();
    EXPECT_EQ(result.outcome, jobprogress::Outcome::Completed);
    test::TempDir dir;
    const std::string raw = dir.file("result.raw");
    EXPECT_TRUE(test::run({"ffmpeg", "-v", "error", "-i", result.storedPath, "-f", "s16le", "-ac", "1", "-ar",
                           std::to_string(rate), raw}));
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> span(const std::vector<int16_t> &samples, double from, double to)
{
    return {samples.begin() + long(from * rate), samples.begin() + long(to * rate)};
}

TEST(UnionPanel, JoinsInTheOrderTheUserMadeEachPartAtItsPlace)
{
    const auto records = tones({{300, 1.0}, {600, 1.5}, {1200, 2.0}});
    UnionPanel panel;
    // Oldest first, as the list hands them over.
    panel.setItemList({named(records, "300.wav"), named(records, "600.wav"), named(records, "1200.wav")});
    EXPECT_EQ(panel.headerTitle(), localized("JoinAction") + RecordManager::componentsSeparator() +
                                       LocalizedStrings::format("FormatRecordsCount", {"3"}));
    panel.moveRow(2, 0);
    panel.moveRow(2, 1);
    ASSERT_EQ(test::names(panel.itemList()), (std::vector<std::string>{"1200.wav", "600.wav", "300.wav"}));

    const auto samples = finish(editjobs::unionStart(panel.itemList().front(), panel.itemList()));
    EXPECT_NEAR(double(samples.size()) / rate, 2.0 + 1.5 + 1.0, 0.01);
    const struct {
        double from, to, pitch;
    } parts[] = {{0.1, 1.9, 1200}, {2.1, 3.4, 600}, {3.6, 4.4, 300}};
    for (const auto &part : parts)
        EXPECT_NEAR(test::measuredFrequency(span(samples, part.from, part.to), rate, 1), part.pitch, part.pitch * 0.01);
}

TEST(UnionPanel, MovesOutOfRangeChangeNothing)
{
    UnionPanel panel;
    const auto a = RecordItem::initWithPath("a.wav"), b = RecordItem::initWithPath("b.wav");
    panel.setItemList({a, b});
    for (const auto &[from, to] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 2}, {2, 0}, {1, -1}})
        panel.moveRow(from, to);
    EXPECT_EQ(panel.itemList(), (RecordItem::List{a, b}));
    panel.moveRow(1, 0);
    EXPECT_EQ(panel.itemList(), (RecordItem::List{b, a}));
}

TEST(MergerPanel, MixesEachRecordAtItsStepperVolume)
{
    const auto records = tones({{500, 2.0}, {700, 2.0}}, 0.3);
    MergerPanel panel;
    panel.setItemList({named(records, "500.wav"), named(records, "700.wav")});
    EXPECT_EQ(panel.paramList(), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(panel.stepperValue(1), 100);
    for (const double value : {90.0, 80.0, 70.0, 60.0, 50.0})
        panel.volumeDidChange(1, value);
    EXPECT_EQ(panel.paramList(), (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(panel.stepperValue(1), 50);

    const auto mixed = finish(editjobs::mergerStart(panel.itemList().front(), panel.itemList(), panel.paramList()));
    EXPECT_NEAR(double(mixed.size()) / rate, 2.0, 0.01);

    // Each part alone, at the same volumes, for the levels the mix must hold.
    double expectedPower = 0;
    for (int row = 0; row < 2; ++row) {
        const RecordItem::Ptr &record = panel.itemList()[row];
        const auto alone = finish(editjobs::mergerStart(record, {record}, {panel.paramList()[row]}));
        const double level = test::rms(span(alone, 0.2, 1.8)) / 32768;
        EXPECT_NEAR(level, 0.3 / std::sqrt(2.0) * panel.paramList()[row], 0.01);
        expectedPower += level * level;
    }
    // Two tones of different pitches add in power.
    EXPECT_NEAR(test::rms(span(mixed, 0.2, 1.8)) / 32768, std::sqrt(expectedPower), 0.01);
}

} // namespace

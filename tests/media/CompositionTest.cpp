/*
 * Tests MediaTime conversions and the Composition editor. Its audio tracks are lists of segments,
 * each mapping a source range of a file to a target range, with an empty path standing for
 * silence. insertTimeRange splits and shifts existing segments, insertEmptyTimeRange adds silence,
 * and scaleTimeRange stretches a target range. expectSegments compares the resulting segments
 * piece by piece. The last test renders a composition through AssetReader to check that gaps and
 * scaled pieces come out at exact lengths.
 */
#include "platform/media/AssetReader.h"
#include "platform/media/Composition.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

MediaTime s(double seconds)
{
    // Rounded to whole milliseconds.
    return MediaTime::withSeconds(seconds, 1000);
}

// A source track of one file stream lasting `seconds`, without opening anything.
AssetTrack fileTrack(const std::string &path, double seconds)
{
    // One segment covering 0 to seconds in both source and target.
    return {1, 44100, {{path, 0, {{}, s(seconds)}, {{}, s(seconds)}, nullptr}}};
}

struct Expected {
    const char *path; // "" for silence
    double sourceStart, sourceLength, targetStart, targetLength;
};

void expectSegments(const AssetTrack &track, const std::vector<Expected> &expected)
{
    ASSERT_EQ(track.segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &segment = track.segments[i];
        EXPECT_EQ(segment.path, expected[i].path);
        EXPECT_EQ(segment.target, (TimeRange{s(expected[i].targetStart), s(expected[i].targetLength)}));
        // Silence has no source range to compare.
        if (!segment.isEmpty()) {
            EXPECT_EQ(segment.source, (TimeRange{s(expected[i].sourceStart), s(expected[i].sourceLength)}));
        }
    }
}

} // namespace

TEST(MediaTime, SecondsTruncateRoundOrStayExact)
{
    // fromSeconds truncates 1999.99 ticks to 1999, and withSeconds rounds them to 2000; -1.5 ticks
    // truncate toward zero to -1.
    EXPECT_EQ(MediaTime::fromSeconds(1.99999, 1000), MediaTime::make(1999, 1000));
    EXPECT_EQ(MediaTime::withSeconds(1.99999, 1000), MediaTime::make(2000, 1000));
    EXPECT_EQ(MediaTime::fromSeconds(-0.5, 3), MediaTime::make(-1, 3));
    // 1 s in each of two timescales sums to 2 s, compared in a third timescale.
    EXPECT_EQ(MediaTime::make(44100, 44100) + MediaTime::make(8000, 8000), MediaTime::withSeconds(2, 1000000000));
    EXPECT_EQ(MediaTime::make(1, 44100).samples(44100), 1);
    // 441 / 44100 s is 10 ms, which is 80 samples at 8000 Hz.
    EXPECT_EQ(MediaTime::make(441, 44100).samples(8000), 80);
    EXPECT_DOUBLE_EQ(MediaTime::make(3, 4).seconds(), 0.75);
}

TEST(Composition, TracksAreNumberedInCreationOrder)
{
    Composition composition;
    EXPECT_EQ(composition.addAudioTrack(), 1);
    EXPECT_EQ(composition.addAudioTrack(), 2);
    EXPECT_EQ(composition.addAudioTrack(), 3);
    EXPECT_EQ(composition.duration(), MediaTime());
}

TEST(Composition, InsertionsMoveLaterContent)
{
    Composition composition;
    const int id = composition.addAudioTrack();
    ASSERT_TRUE(composition.insertTimeRange(id, {s(0), s(2)}, fileTrack("a", 5), s(0)));
    ASSERT_TRUE(composition.insertTimeRange(id, {s(3), s(1)}, fileTrack("b", 5), s(1)));
    ASSERT_TRUE(composition.insertEmptyTimeRange(id, {s(0), s(0.5)}));
    ASSERT_TRUE(composition.insertTimeRange(id, {s(4), s(9)}, fileTrack("c", 5), s(5))); // cut at c's end
    // b's 1 s, inserted at 1, splits a there and moves a's second half to 2. The 0.5 s of silence
    // then shifts everything by 0.5. c asks for 9 s from 4 s but only 1 s remains, and its time of
    // 5 lies past the 3.5 s end, so silence fills 3.5 to 5.
    expectSegments(composition.audioTracks()[0], {{"", 0, 0, 0, 0.5},
                                                  {"a", 0, 1, 0.5, 1},
                                                  {"b", 3, 1, 1.5, 1},
                                                  {"a", 1, 1, 2.5, 1},
                                                  {"", 0, 0, 3.5, 1.5},
                                                  {"c", 4, 1, 5, 1}});
    EXPECT_EQ(composition.duration(), s(6));
    // The composition takes its timescale of 44100 from the inserted tracks.
    EXPECT_EQ(composition.timescale(), 44100);
}

TEST(Composition, InvalidEditsFailAndChangeNothing)
{
    Composition composition;
    const int id = composition.addAudioTrack();
    ASSERT_TRUE(composition.insertTimeRange(id, {s(0), s(2)}, fileTrack("a", 2), s(0)));
    const auto before = composition.audioTracks()[0].segments;
    struct Case {
        const char *name;
        std::function<bool(std::string *)> edit;
    };
    const std::vector<Case> cases{
        {"unknown track", [&](std::string *e) { return composition.insertTimeRange(7, {s(0), s(1)}, fileTrack("a", 2), s(0), e); }},
        {"empty range", [&](std::string *e) { return composition.insertTimeRange(id, {s(1), s(0)}, fileTrack("a", 2), s(0), e); }},
        {"negative range", [&](std::string *e) { return composition.insertTimeRange(id, {s(1), s(-1)}, fileTrack("a", 2), s(0), e); }},
        {"start past the source", [&](std::string *e) { return composition.insertTimeRange(id, {s(2), s(1)}, fileTrack("a", 2), s(0), e); }},
        {"negative time", [&](std::string *e) { return composition.insertTimeRange(id, {s(0), s(1)}, fileTrack("a", 2), s(-1), e); }},
        {"empty silence", [&](std::string *e) { return composition.insertEmptyTimeRange(id, {s(1), s(0)}, e); }},
        {"empty scale", [&](std::string *e) { return composition.scaleTimeRange({s(0), s(0)}, s(1), e); }},
        {"scale to nothing", [&](std::string *e) { return composition.scaleTimeRange({s(0), s(1)}, s(0), e); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(c.edit(&error));
        EXPECT_FALSE(error.empty());
        // Each failure must set a message and leave the segment count and the 2 s duration
        // unchanged.
        EXPECT_EQ(composition.audioTracks()[0].segments.size(), before.size());
        EXPECT_EQ(composition.duration(), s(2));
    }
}

TEST(Composition, ScalingStretchesTheRangeAndFlattensIntoTheNextComposition)
{
    Composition first;
    const int id = first.addAudioTrack();
    ASSERT_TRUE(first.insertTimeRange(id, {s(0), s(4)}, fileTrack("a", 4), s(0)));
    ASSERT_TRUE(first.scaleTimeRange({s(1), s(2)}, s(4)));
    // Scaling [1, 3) to 4 s stretches that piece 2x and pushes the last second to 5–6, for 6 s in
    // all.
    expectSegments(first.audioTracks()[0], {{"a", 0, 1, 0, 1}, {"a", 1, 2, 1, 4}, {"a", 3, 1, 5, 1}});
    EXPECT_EQ(first.duration(), s(6));

    // A range of the first composition, copied into a second one, keeps the scale of each piece.
    Composition second;
    const int copy = second.addAudioTrack();
    ASSERT_TRUE(second.insertTimeRange(copy, {s(3), s(2.5)}, first.audioTracks()[0], s(0)));
    // Target 3 to 5.5 of the first composition: 3 to 5 lies in the stretched piece (source 2 to 3
    // at 2x), and 5 to 5.5 lies in the last piece (source 3 to 3.5, unscaled).
    expectSegments(second.audioTracks()[0], {{"a", 2, 1, 0, 2}, {"a", 3, 0.5, 2, 0.5}});
}

TEST(Composition, ReaderRendersGapsAndScaledPiecesToExactLengths)
{
    test::TempDir dir;
    const std::string path = dir.file("level.wav");
    // A constant level of 0.5, which reads back as 16384.
    ASSERT_TRUE(test::makeMedia("aevalsrc=0.5:s=8000:d=2", {"-c:a", "pcm_s16le"}, path));
    const auto file = Asset::withPath(path);
    auto composition = std::make_shared<Composition>();
    const int id = composition->addAudioTrack();
    ASSERT_TRUE(composition->insertTimeRange(id, {s(0), s(2)}, file->audioTracks()[0], s(0)));
    ASSERT_TRUE(composition->insertEmptyTimeRange(id, {s(1), s(0.25)}));
    // After the edits the layout is: file 0–1 s, silence 1–1.25 s, then the file's second second
    // stretched to 1.5 s. That totals 2.75 s, or 22000 samples.
    ASSERT_TRUE(composition->scaleTimeRange({s(1.25), s(1)}, s(1.5)));

    AssetReader reader(composition, 8000);
    ASSERT_TRUE(reader.startReading());
    std::vector<int16_t> out;
    while (auto buffer = reader.copyNextSampleBuffer())
        out.insert(out.end(), buffer->samples.begin(), buffer->samples.end());
    EXPECT_EQ(reader.status(), AssetReader::Status::Completed);
    ASSERT_EQ(out.size(), size_t(2.75 * 8000));
    EXPECT_EQ(out[4000], 16384);
    // Frames 8000 to 9999 are the inserted silence.
    EXPECT_EQ(out[8000], 0);
    EXPECT_EQ(out[9999], 0);
    // Frame 15000 falls in the stretched piece, which is held only to within 200 of the level.
    EXPECT_NEAR(out[15000], 16384, 200);
}

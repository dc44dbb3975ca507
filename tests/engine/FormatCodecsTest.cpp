/*
 * Checks the format factories against the format table. Every entry of AudioFormats::all() must
 * get an editor whose toFormat is its extension, and, when it has a recording rate, a recorder of
 * that format. Paths that AudioFormats::decodedByApp accepts get an AMRPlayer and an AmrToMp4
 * conversion.
 */
#include "engine/AMRPlayer.h"
#include "engine/AmrToMp4.h"
#include "engine/Editor.h"
#include "engine/FormatCodecs.h"
#include "engine/ToMp4.h"
#include "tests/engine/RecorderFixture.h"

#include <gtest/gtest.h>

TEST(FormatCodecs, EveryFormatOfTheTableHasItsEditOutputAndARecorder)
{
    test::VirtualMicrophone microphone(test::chord);
    for (const AudioFormat &format : AudioFormats::all()) {
        SCOPED_TRACE(std::string(format.extension));
        EXPECT_EQ(FormatCodecs::editor(format)->toFormat(), format.extension);
        const auto recorder = FormatCodecs::recorder(format);
        // A recordingRate of 0 marks a format that is never recorded, for which recorder returns
        // null.
        if (format.recordingRate > 0) {
            EXPECT_EQ(recorder->format(), format.extension);
        } else {
            EXPECT_FALSE(recorder) << "a format that is never recorded (the ringtone) has no recorder";
        }
    }
}

TEST(FormatCodecs, FilesTheAppDecodesPlayAndBecomeMoviesThroughItsOwnDecoder)
{
    const struct {
        const char *path;
        bool decodedByApp;
    } cases[] = {
        {"/a/x.amr", true}, {"/a/X.AMR", true},  {"/a.amr/x.wav", false}, {"/a/x.m4a", false},
        {"/a/amr", false},  {"/a/x.ogg", false}, {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AudioFormats::decodedByApp(c.path), c.decodedByApp);
        EXPECT_EQ(dynamic_cast<AMRPlayer *>(FormatCodecs::player(c.path).get()) != nullptr, c.decodedByApp);
        EXPECT_EQ(dynamic_cast<AmrToMp4 *>(FormatCodecs::movieConversion(c.path).get()) != nullptr, c.decodedByApp);
    }
}

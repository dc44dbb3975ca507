/*
 * Checks the AudioFormats table against what is actually written and against its own lookups.
 * writeTone feeds one second of a 440 Hz tone through whichever of AudioFileWriter, Mp3Encoder or
 * AmrWriter the format selects, each driven through AudioEncoder. probe reads back the container,
 * codec, rate and channels with ffprobe. The other tests check the sheet names, that extension and
 * id lookups return the table's own entries, and how a path's extension maps to a format in any
 * letter case.
 */
#include "common/AudioFormats.h"
#include "engine/AmrWriter.h"
#include "engine/Mp3Encoder.h"
#include "platform/media/AudioFileWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

// One second of a tone written through the encoder the format names, at rate, fed the same way
// whichever encoder it is.
bool writeTone(const AudioFormat &format, const std::string &path, int rate)
{
    AudioFileWriter file;
    Mp3Encoder mp3(88200);
    AmrWriter amr;
    AudioEncoder *encoder = &amr;
    bool opened = false;
    // A format with a file type goes to AudioFileWriter; otherwise the MP3 codec picks Mp3Encoder,
    // and anything else stays with the default, AmrWriter.
    if (format.fileType()) {
        encoder = &file;
        opened = file.open(path, *format.fileType(), rate);
    } else if (format.codec() == AudioFormat::Codec::MP3) {
        encoder = &mp3;
        opened = mp3.open(path, rate);
    } else {
        opened = amr.open(path);
    }
    const auto samples = test::tone(440, rate, 1, size_t(rate));
    // && stops at the first failure, so an encoder that did not open is never written, and close
    // runs only after a good write.
    return opened && encoder->write(samples.data(), samples.size()) && encoder->close();
}

// What ffprobe says of a file: "key=value" lines of the format's and the first stream's fields.
std::map<std::string, std::string> probe(const std::string &path)
{
    // ffprobe prints one key=value per line: the format's name and major_brand tag, and the first
    // audio stream's codec, rate and channels.
    const std::string text = test::output({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                           "format=format_name:format_tags=major_brand:stream=codec_name,sample_rate,channels",
                                           "-of", "default=noprint_wrappers=1", path});
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // Splits at each newline; a line without '=' is skipped, and a repeated key keeps its last
    // value.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (const size_t equals = line.find('='); equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

} // namespace

TEST(AudioFormats, EveryFormatIsWrittenAsItsRowSays)
{
    // How ffprobe names what each muxer writes, and the brand that tells M4A from MP4.
    const std::map<std::string, std::pair<std::string, std::string>> demuxed{
        {"adts", {"aac", ""}},
        {"ipod", {"mov,mp4,m4a,3gp,3g2,mj2", "M4A "}},
        {"mp4", {"mov,mp4,m4a,3gp,3g2,mj2", "isom"}},
    };
    test::TempDir dir;
    for (const AudioFormat &format : AudioFormats::all()) {
        SCOPED_TRACE(std::string(format.extension));
        // Formats with no recordingRate of their own are written at 44100 Hz.
        const int rate = format.recordingRate > 0 ? format.recordingRate : 44100;
        const std::string path = dir.file("tone." + std::string(format.extension));
        ASSERT_TRUE(writeTone(format, path, rate));
        auto fields = probe(path);
        const auto known = demuxed.find(format.muxer());
        // Muxers not in the map must appear under their own name. The brand is checked only where
        // the map gives one, so ipod and mp4, which share a format_name, are still told apart.
        EXPECT_EQ(fields["format_name"], known == demuxed.end() ? std::string(format.muxer()) : known->second.first);
        if (known != demuxed.end() && !known->second.second.empty()) {
            EXPECT_EQ(fields["TAG:major_brand"], known->second.second);
        }
        EXPECT_EQ(fields["codec_name"], format.codecName());
        EXPECT_EQ(fields["sample_rate"], std::to_string(rate));
        EXPECT_EQ(fields["channels"], "1");
    }
}

TEST(AudioFormats, SheetsListTheEightRecordingFormatsAndExtensionsFindTheirRow)
{
    EXPECT_EQ(AudioFormats::sheetNames(), (std::vector<std::string>{"MP3", "AAC", "MP4", "M4A", "CAF", "AIFF", "WAV", "AMR"}));
    std::set<std::string_view> extensions;
    for (const AudioFormat &format : AudioFormats::all()) {
        EXPECT_EQ(AudioFormats::withExtension(format.extension), &format);
        EXPECT_EQ(&AudioFormats::get(format.id), &format);
        EXPECT_TRUE(extensions.insert(format.extension).second) << format.extension;
    }
    // Nine distinct extensions against eight sheet names, so sheets and extensions are not one to
    // one.
    EXPECT_EQ(extensions.size(), 9u);
    // withExtension is case sensitive, while ofFile below accepts any case.
    EXPECT_EQ(AudioFormats::withExtension("MP3"), nullptr) << "extensions are looked up lower-cased";
    EXPECT_EQ(AudioFormats::withExtension("ogg"), nullptr);
}

TEST(AudioFormats, AFileIsOfTheFormatOfItsExtensionInAnyCase)
{
    using Id = AudioFormat::Id;
    const struct {
        const char *path;
        std::optional<Id> format;
    } cases[] = {
        {"/a/x.mp3", Id::MP3}, {"/a/x.MP3", Id::MP3},       {"/a/x.y.Wav", Id::WAV}, {"x.m4r", Id::M4R},
        {"/a.mp3/x", {}},      {"/a/.amr", {}},             {"/a/x.ogg", {}},        {"", {}},
    };
    // The extension is what follows the last dot of the last path component. A dot in a directory
    // name, a name that is only '.amr', an unknown extension or an empty path give no format.
    for (const auto &c : cases) {
        const AudioFormat *format = AudioFormats::ofFile(c.path);
        EXPECT_EQ(format ? std::optional(format->id) : std::nullopt, c.format) << c.path;
    }
    // Only the AMR format is decoded by the app.
    for (const AudioFormat &format : AudioFormats::all())
        EXPECT_EQ(format.decodedByApp(), format.id == Id::AMR) << format.extension;
}

/*
 * Keeps the app's constant table of audio formats, with one row per Id in the Id order, and
 * answers lookups by id, by extension and by file path from it. Each row gets its codec and muxer
 * from the media layer's row for its container. fileType, streamDescription and outputSettings
 * each choose their answer by that codec.
 */
#include "common/AudioFormats.h"

#include "platform/core/EnumTable.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <array>

namespace {

using Id = AudioFormat::Id;
using Codec = AudioFormat::Codec;
using Container = MediaFormats::Container;

// The M4R row has an empty name, so sheetNames leaves it out, and a rate of 0, so it is never
// recorded. It shares the M4A container but has its own extension, so withExtension still tells
// the two apart.
constexpr std::array<AudioFormat, 9> formats{{
    {Id::MP3, "MP3", "mp3", Container::MP3, 44100},
    {Id::AAC, "AAC", "aac", Container::ADTS, 44100},
    {Id::MP4, "MP4", "mp4", Container::MPEG4, 44100},
    {Id::M4A, "M4A", "m4a", Container::M4A, 44100},
    {Id::CAF, "CAF", "caf", Container::CAF, 44100},
    {Id::AIFF, "AIFF", "aiff", Container::AIFF, 44100},
    {Id::WAV, "WAV", "wav", Container::WAVE, 44100},
    {Id::AMR, "AMR", "amr", Container::AMR, 8000},
    {Id::M4R, "", "m4r", Container::M4A, 0},
}};

// get indexes this array by the Id's value, so it returns the row with that id only while the rows
// stay in enum order.
static_assert(rowsInEnumOrder(formats, &AudioFormat::id), "one row per format, in the order of the ids");

} // namespace

std::optional<AudioFileWriter::Type> AudioFormat::fileType() const
{
    // A container the media layer marks as not written by AudioFileWriter answers none, and any
    // other container serves as the file type itself.
    if (!MediaFormats::get(container).writtenByFileWriter)
        return std::nullopt;
    return container;
}

AudioStreamDescription AudioFormat::streamDescription() const
{
    switch (codec()) {
    case Codec::AAC:
        return AudioStreamDescription::coded(recordingRate, AudioFormatID::MPEG4AAC, AudioFormatFlags::aacLowComplexity, 1024);
    case Codec::AppleLossless:
        return AudioStreamDescription::coded(recordingRate, AudioFormatID::AppleLossless, AudioFormatFlags::alac16BitSourceData, 4096);
    case Codec::PCMBigEndian:
        return AudioStreamDescription::linearPCM(recordingRate, true);
    // These codecs are encoded by the app, so the recorder captures plain linear PCM at
    // recordingRate, which is 44100 for MP3 and 8000 for AMR.
    case Codec::MP3:
    case Codec::PCMLittleEndian:
    case Codec::AMRNB:
        return AudioStreamDescription::linearPCM(recordingRate);
    }
    return {};
}

std::optional<AudioSettings> AudioFormat::outputSettings(int sampleRate) const
{
    switch (codec()) {
    // The bit rate equals the sample rate, so 44100 Hz gives 44100 bits per second.
    case Codec::AAC: return AudioSettings::aac(sampleRate, sampleRate);
    case Codec::AppleLossless: return AudioSettings::appleLossless(sampleRate);
    case Codec::PCMBigEndian: return AudioSettings::linearPCM(sampleRate, true);
    case Codec::PCMLittleEndian: return AudioSettings::linearPCM(sampleRate, false);
    case Codec::MP3:
    case Codec::AMRNB: return std::nullopt;
    }
    return std::nullopt;
}

namespace AudioFormats {

const std::array<AudioFormat, 9> &all()
{
    return formats;
}

const AudioFormat &get(AudioFormat::Id id)
{
    // There is no bounds check; the static_assert on the table is what makes this index valid.
    return formats[size_t(id)];
}

const AudioFormat *withExtension(std::string_view extension)
{
    const auto found = std::find_if(formats.begin(), formats.end(),
                                    [extension](const AudioFormat &format) { return format.extension == extension; });
    // The comparison is exact and case-sensitive, so "AMR" matches no row; ofFile lowercases the
    // extension first.
    return found == formats.end() ? nullptr : &*found;
}

const AudioFormat *ofFile(const std::string &path)
{
    // For "a.AMR" the extension becomes "amr", which finds the AMR row. An empty extension finds
    // nothing, because every row has one.
    return withExtension(lowercased(Paths::extension(path)));
}

bool decodedByApp(const std::string &path)
{
    const AudioFormat *format = ofFile(path);
    return format && format->decodedByApp();
}

std::vector<std::string> sheetNames()
{
    std::vector<std::string> names;
    // With M4R the only unnamed row, this yields 8 names in table order.
    for (const AudioFormat &format : formats)
        if (!format.name.empty())
            names.emplace_back(format.name);
    return names;
}

} // namespace AudioFormats

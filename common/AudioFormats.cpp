#include "common/AudioFormats.h"

#include "platform/core/Paths.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <array>

namespace {

using Id = AudioFormat::Id;
using Codec = AudioFormat::Codec;
using Type = AudioFileWriter::Type;

constexpr std::array<AudioFormat, 9> formats{{
    {Id::MP3, "MP3", "mp3", "mp3", Codec::MP3, std::nullopt, 44100},
    {Id::AAC, "AAC", "aac", "adts", Codec::AAC, Type::ADTS, 44100},
    {Id::MP4, "MP4", "mp4", "mp4", Codec::AAC, Type::MPEG4, 44100},
    {Id::M4A, "M4A", "m4a", "ipod", Codec::AAC, Type::M4A, 44100},
    {Id::CAF, "CAF", "caf", "caf", Codec::AppleLossless, Type::CAF, 44100},
    {Id::AIFF, "AIFF", "aiff", "aiff", Codec::PCMBigEndian, Type::AIFF, 44100},
    {Id::WAV, "WAV", "wav", "wav", Codec::PCMLittleEndian, Type::WAVE, 44100},
    {Id::AMR, "AMR", "amr", "amr", Codec::AMRNB, std::nullopt, 8000},
    {Id::M4R, "", "m4r", "ipod", Codec::AAC, Type::M4A, 0},
}};

} // namespace

std::string_view AudioFormat::codecName() const
{
    switch (codec) {
    case Codec::MP3: return "mp3";
    case Codec::AAC: return "aac";
    case Codec::AppleLossless: return "alac";
    case Codec::PCMBigEndian: return "pcm_s16be";
    case Codec::PCMLittleEndian: return "pcm_s16le";
    case Codec::AMRNB: return "amr_nb";
    }
    return {};
}

AudioStreamDescription AudioFormat::streamDescription() const
{
    switch (codec) {
    case Codec::AAC:
        return AudioStreamDescription::coded(recordingRate, AudioFormatID::MPEG4AAC, AudioFormatFlags::aacLowComplexity, 1024);
    case Codec::AppleLossless:
        return AudioStreamDescription::coded(recordingRate, AudioFormatID::AppleLossless, AudioFormatFlags::alac16BitSourceData, 4096);
    case Codec::PCMBigEndian:
        return AudioStreamDescription::linearPCM(recordingRate, true);
    case Codec::MP3:
    case Codec::PCMLittleEndian:
    case Codec::AMRNB:
        return AudioStreamDescription::linearPCM(recordingRate);
    }
    return {};
}

std::optional<AudioSettings> AudioFormat::outputSettings(int sampleRate) const
{
    switch (codec) {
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
    return *std::find_if(formats.begin(), formats.end(), [id](const AudioFormat &format) { return format.id == id; });
}

const AudioFormat *withExtension(std::string_view extension)
{
    const auto found = std::find_if(formats.begin(), formats.end(),
                                    [extension](const AudioFormat &format) { return format.extension == extension; });
    return found == formats.end() ? nullptr : &*found;
}

const AudioFormat *ofFile(const std::string &path)
{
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
    for (const AudioFormat &format : formats)
        if (!format.name.empty())
            names.emplace_back(format.name);
    return names;
}

} // namespace AudioFormats

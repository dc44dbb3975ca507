#pragma once

#include "platform/audio/AudioStreamDescription.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/AudioSettings.h"
#include "platform/media/MediaFormats.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One audio format of the app: how the sheets name it, the extension of its files, and how
// recorders and edit outputs write it. Every list of formats in the app is read from
// AudioFormats, so a format is described in exactly one place.
struct AudioFormat {
    enum class Id { MP3, AAC, MP4, M4A, CAF, AIFF, WAV, AMR, M4R };
    using Codec = MediaFormats::Codec;

    Id id;
    // The name the format sheets show, a localized key ("MP3"); empty for a format only an
    // edit makes (the ringtone).
    std::string_view name;
    // The extension of its files, lower-cased.
    std::string_view extension;
    // What its files are written in: the media layer's row holds the muxer and the codec.
    MediaFormats::Container container;
    // The sample rate a recorder captures this format at; 0 for a format never recorded.
    int recordingRate;

    Codec codec() const { return MediaFormats::get(container).codec; }
    // FFmpeg's name of the container's muxer ("adts", "ipod", ...); the asset writer's file type.
    const char *muxer() const { return MediaFormats::get(container).muxer; }
    // FFmpeg's name of the codec ("mp3", "aac", "alac", "pcm_s16be", "pcm_s16le", "amr_nb").
    std::string_view codecName() const { return MediaFormats::codecName(codec()); }
    // The file type a recorder or an asset writer writes through AudioFileWriter; none where
    // the app encodes the samples itself (MP3 through LAME, AMR through opencore-amr).
    std::optional<AudioFileWriter::Type> fileType() const;
    // What a recorder asks the input queue for: mono at recordingRate, coded as the file is.
    AudioStreamDescription streamDescription() const;
    // What an edit output at sampleRate hands the asset writer (AAC at a bit rate of as many
    // bits per second as the rate); none where the app encodes the samples itself.
    std::optional<AudioSettings> outputSettings(int sampleRate) const;
    // Whether the app decodes this format's files itself (AMR-NB, through opencore-amr): the
    // system's player and reader, the preview and the watch do not read them, so they play
    // through AMRPlayer and are converted before an edit or a movie.
    bool decodedByApp() const { return codec() == Codec::AMRNB; }
};

namespace AudioFormats {

// Every format, in the order the format sheets list them (MP3 first), then the edit-only ones.
const std::array<AudioFormat, 9> &all();
const AudioFormat &get(AudioFormat::Id id);
// The format whose files carry this lower-cased extension, or null.
const AudioFormat *withExtension(std::string_view extension);
// The format of the file at path by its extension in any case ("a.AMR"), or null.
const AudioFormat *ofFile(const std::string &path);
// Whether the file at path is of a format the app decodes itself (AudioFormat::decodedByApp).
bool decodedByApp(const std::string &path);
// The localized keys of the formats the sheets offer, in their order.
std::vector<std::string> sheetNames();

} // namespace AudioFormats

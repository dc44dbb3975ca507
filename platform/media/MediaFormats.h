#pragma once

#include <array>
#include <string_view>
#include <vector>

// The containers the media layer writes, reads back and repairs, with the codec each carries: the
// one place these facts live. The app's formats (common/AudioFormats) are rows over these, and
// the file writer, the asset writer and the crash repair ask this table instead of keeping maps
// of their own.
namespace MediaFormats {

enum class Container { MP3, ADTS, MPEG4, M4A, QuickTime, CAF, AIFF, WAVE, AMR };
enum class Codec { MP3, AAC, AppleLossless, PCMBigEndian, PCMLittleEndian, AMRNB };

struct ContainerFormat {
    Container container;
    // FFmpeg's muxer; also the asset writer's name of the file type ("ipod" for M4A).
    const char *muxer;
    // The lower-cased extensions of its files, the one written first; the second may be empty.
    std::array<std::string_view, 2> extensions;
    Codec codec;
    // Whether AudioFileWriter writes it; the app encodes MP3 (LAME) and AMR (opencore-amr)
    // itself and writes those files on its own.
    bool writtenByFileWriter;
};

const ContainerFormat &get(Container container);
// The container written by the file writer under this muxer name, or null.
const ContainerFormat *writtenWithMuxer(std::string_view muxer);
// The container whose files carry this lower-cased extension, or null.
const ContainerFormat *withExtension(std::string_view extension);
// FFmpeg's name of the codec, its encoder's where FFmpeg encodes it ("aac", "alac", "pcm_s16be").
const char *codecName(Codec codec);

// The extensions of the files the media layer reads (lower-cased, without the dot): every
// container above and the other audio and movie files an import or a mix may take.
const std::vector<std::string_view> &readableAudioExtensions();
const std::vector<std::string_view> &readableMovieExtensions();

} // namespace MediaFormats

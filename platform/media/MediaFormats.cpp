/*
 * Holds one constant table of containers and looks rows up by enum value, by muxer name, or by
 * extension. Codec names and the lists of readable extensions are derived from the same rows.
 */
#include "platform/media/MediaFormats.h"

#include "platform/core/EnumTable.h"
#include <algorithm>

namespace MediaFormats {

namespace {

// Rows must follow the Container enum's order, since get indexes by the enum's value; the
// static_assert below enforces it.
constexpr std::array<ContainerFormat, 9> containers{{
    {Container::MP3, "mp3", {"mp3", ""}, Codec::MP3, false},
    {Container::ADTS, "adts", {"aac", ""}, Codec::AAC, true},
    {Container::MPEG4, "mp4", {"mp4", ""}, Codec::AAC, true},
    {Container::M4A, "ipod", {"m4a", ""}, Codec::AAC, true},
    {Container::QuickTime, "mov", {"mov", ""}, Codec::AAC, true},
    {Container::CAF, "caf", {"caf", ""}, Codec::AppleLossless, true},
    {Container::AIFF, "aiff", {"aiff", "aif"}, Codec::PCMBigEndian, true},
    {Container::WAVE, "wav", {"wav", ""}, Codec::PCMLittleEndian, true},
    {Container::AMR, "amr", {"amr", ""}, Codec::AMRNB, false},
}};

static_assert(rowsInEnumOrder(containers, &ContainerFormat::container), "one row per container, in the enum's order");

} // namespace

const ContainerFormat &get(Container container)
{
    return containers[size_t(container)];
}

const ContainerFormat *writtenWithMuxer(std::string_view muxer)
{
    const auto found = std::find_if(containers.begin(), containers.end(), [muxer](const ContainerFormat &row) {
        // The MP3 and AMR rows are not written by the file writer, so writtenWithMuxer("mp3")
        // answers null.
        return row.writtenByFileWriter && std::string_view(row.muxer) == muxer;
    });
    return found == containers.end() ? nullptr : &*found;
}

const ContainerFormat *withExtension(std::string_view extension)
{
    // Without this check, an empty extension would match the empty second slot of most rows.
    if (extension.empty())
        return nullptr;
    const auto found = std::find_if(containers.begin(), containers.end(), [extension](const ContainerFormat &row) {
        return std::find(row.extensions.begin(), row.extensions.end(), extension) != row.extensions.end();
    });
    return found == containers.end() ? nullptr : &*found;
}

const char *codecName(Codec codec)
{
    switch (codec) {
    case Codec::MP3: return "mp3";
    case Codec::AAC: return "aac";
    case Codec::AppleLossless: return "alac";
    case Codec::PCMBigEndian: return "pcm_s16be";
    case Codec::PCMLittleEndian: return "pcm_s16le";
    case Codec::AMRNB: return "amr_nb";
    }
    // Reached only for a value outside the enum.
    return "";
}

const std::vector<std::string_view> &readableAudioExtensions()
{
    // Built once, on the first call, by a static local's initializer.
    static const std::vector<std::string_view> extensions = [] {
        std::vector<std::string_view> all;
        // MP4 and QuickTime files are movies to whoever picks a file.
        for (const ContainerFormat &row : containers)
            if (row.container != Container::MPEG4 && row.container != Container::QuickTime)
                for (std::string_view extension : row.extensions)
                    if (!extension.empty())
                        all.push_back(extension);
        // These come after the container extensions, giving mp3, aac, m4a, caf, aiff, aif, wav,
        // amr, flac, ogg, opus.
        for (std::string_view other : {"flac", "ogg", "opus"})
            all.push_back(other);
        return all;
    }();
    return extensions;
}

const std::vector<std::string_view> &readableMovieExtensions()
{
    // Unlike the audio list, this list is written out here and is not derived from the container
    // table.
    static const std::vector<std::string_view> extensions{"mp4", "m4v", "mov", "mkv", "webm", "avi", "mpg", "mpeg"};
    return extensions;
}

} // namespace MediaFormats

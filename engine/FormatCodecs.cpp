/*
 * Maps each audio format to its recorder and editor factories through a fixed table, and picks
 * players and conversions from a file's path. The static checks tie the table to AudioFormats,
 * with one row per format in the order of the format ids, so a lookup can index the table by id.
 * Each row holds plain function pointers, so the whole table is built at compile time.
 */
#include "engine/FormatCodecs.h"

#include "engine/AACRecorder.h"
#include "engine/AIFFRecorder.h"
#include "engine/AMRPlayer.h"
#include "engine/AMRRecorder.h"
#include "engine/AmrReader.h"
#include "engine/AmrToMp3.h"
#include "engine/AmrToMp4.h"
#include "engine/ApplePlayer.h"
#include "engine/AudioToMp3.h"
#include "engine/AudioToMp4.h"
#include "engine/CAFRecorder.h"
#include "engine/EditorToAAC.h"
#include "engine/EditorToAIFF.h"
#include "engine/EditorToAMR.h"
#include "engine/EditorToCAF.h"
#include "engine/EditorToM4A.h"
#include "engine/EditorToM4R.h"
#include "engine/EditorToMP3.h"
#include "engine/EditorToMP4.h"
#include "engine/EditorToWAV.h"
#include "engine/M4ARecorder.h"
#include "engine/MP3Recorder.h"
#include "engine/MP4Recorder.h"
#include "engine/WAVRecorder.h"
#include "platform/core/EnumTable.h"

#include <array>
#include <type_traits>

namespace {

using Id = AudioFormat::Id;

// Templates that become plain functions, so each row can store a pointer to one.
template <class T>
Recorder::Pointer<Recorder> recorderOf()
{
    return Recorder::create<T>();
}

template <class T>
std::shared_ptr<Editor> editorOf()
{
    return std::make_shared<T>();
}

struct Codecs {
    Id id;
    // Null for a format that is never recorded.
    Recorder::Pointer<Recorder> (*recorder)();
    std::shared_ptr<Editor> (*editor)();
};

// M4R is the only row with no recorder.
constexpr std::array<Codecs, 9> codecs{{
    {Id::MP3, recorderOf<MP3Recorder>, editorOf<EditorToMP3>},
    {Id::AAC, recorderOf<AACRecorder>, editorOf<EditorToAAC>},
    {Id::MP4, recorderOf<MP4Recorder>, editorOf<EditorToMP4>},
    {Id::M4A, recorderOf<M4ARecorder>, editorOf<EditorToM4A>},
    {Id::CAF, recorderOf<CAFRecorder>, editorOf<EditorToCAF>},
    {Id::AIFF, recorderOf<AIFFRecorder>, editorOf<EditorToAIFF>},
    {Id::WAV, recorderOf<WAVRecorder>, editorOf<EditorToWAV>},
    {Id::AMR, recorderOf<AMRRecorder>, editorOf<EditorToAMR>},
    {Id::M4R, nullptr, editorOf<EditorToM4R>},
}};
static_assert(codecs.size() == std::tuple_size_v<std::remove_cvref_t<decltype(AudioFormats::all())>>,
              "every format of the table has its row here");

static_assert(rowsInEnumOrder(codecs, &Codecs::id), "the rows are in the order of the format ids, as the table's are");

// Uses the id's value as the row index, which the order check above keeps valid.
const Codecs &codecsOf(const AudioFormat &format)
{
    return codecs[size_t(format.id)];
}

} // namespace

namespace FormatCodecs {

Recorder::Pointer<Recorder> recorder(const AudioFormat &format)
{
    const Codecs &row = codecsOf(format);
    // Returns null for a format with no recorder.
    return row.recorder ? row.recorder() : nullptr;
}

std::shared_ptr<Editor> editor(const AudioFormat &format)
{
    // Every row has an editor, so this always makes one.
    return codecsOf(format).editor();
}

std::shared_ptr<Player> player(const std::string &path)
{
    // Files the app decodes itself get the AMR player, and all other files get the platform
    // player.
    if (AudioFormats::decodedByApp(path))
        return Player::withPath<AMRPlayer>(path);
    return Player::withPath<ApplePlayer>(path);
}

std::shared_ptr<ToMp3> mp3Conversion(const std::string &path)
{
    // An AMR file gets the AMR converter, and any other file gets the general one.
    if (AmrReader::isAmrFile(path))
        return std::make_shared<AmrToMp3>();
    return std::make_shared<AudioToMp3>();
}

std::shared_ptr<ToMp4> movieConversion(const std::string &path)
{
    // The same split as the player: app-decoded files get the AMR path.
    if (AudioFormats::decodedByApp(path))
        return std::make_shared<AmrToMp4>();
    return std::make_shared<AudioToMp4>();
}

} // namespace FormatCodecs

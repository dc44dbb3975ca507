#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The samples an encoder has taken but not yet put in whole packets of its file, which only the
// flush at the end would write: LAME keeps its look-ahead and the frames its bit reservoir may
// still fill (about a fifth of a second), AAC a frame of look-ahead and the frame being filled,
// Apple Lossless the frame being filled. At a pause a durable encoder saves them beside the
// recording's journal (RecordingJournal::heldAudioPath, HeldAudioKeeper), so that the repair after
// a crash while paused encodes them after the file's last whole packet and keeps everything
// recorded before the pause.
//
// The saved samples begin primingPackets() packets before the audio the file's packets end with:
// a new encoder spends (up to) those packets on its start-up (its delay, its filters' and its
// transform's memory, its choice of windows), they are dropped, and the first packet kept is
// encoded from the same samples, on the same packet grid, as the one the file lacks. The file on disk names its packets by where the
// last one ends and how many there are; held audio saved for other packets is never used.
class HeldAudio {
public:
    enum class Codec : uint32_t { MP3 = 1, AAC = 2, AppleLossless = 3 };

    // The whole packets of a file: where the last one ends (a byte offset) and how many there are.
    struct Packets {
        uint64_t end = 0;
        uint32_t count = 0;
        bool operator==(const Packets &) const = default;
    };

    struct Held {
        Codec codec = Codec::MP3;
        int sampleRate = 0;
        int bitRate = 0; // the encoder's, where it has one (AAC)
        int samplesPerPacket = 0;
        Packets packets;              // the file's whole packets when it was saved
        int64_t totalSamples = 0;     // every sample the encoder was given
        std::vector<int16_t> samples; // from firstSample() up to totalSamples
        int64_t firstSample() const;
    };

    // The most packets a new encoder of codec makes before its first one that continues a file's.
    static int primingPackets(Codec codec);
    // Writes held to path whole (a crash leaves the old file or the new) and syncs it.
    static bool save(const std::string &path, const Held &held, std::string *reason);
    // The held audio of a recording in codec; nullopt with the reason when path is damaged or was
    // kept for another codec, with "" when there is no such file.
    static std::optional<Held> load(const std::string &path, Codec codec, std::string *reason);
    // The packets a new encoder with the recording's settings makes of held's samples after those
    // of its start-up, to follow a file whose whole packets are filePackets, the last of them
    // lastPacket (AAC, whose windows overlap, needs it; others take ""); nullopt with the reason
    // when held was saved for other packets than those, or when no encoder continues them.
    static std::optional<std::vector<std::string>> packetsAfter(const Held &held, const Packets &filePackets,
                                                                const std::string &lastPacket, std::string *reason);
};

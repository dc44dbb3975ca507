/*
 * Loads a WAV file into memory, walks its RIFF chunks to find the format and the samples, then
 * downmixes the 16-bit PCM samples to mono and resamples them linearly to the requested rate.
 */
#include "platform/audio/WavFile.h"

#include "platform/core/FileOps.h"

#include <algorithm>
#include <cmath>

namespace {
// Little-endian 32-bit read at byte offset at; the caller keeps at + 3 inside data.
uint32_t le32(const std::string &data, size_t at)
{
    return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 |
           uint32_t(uint8_t(data[at + 2])) << 16 | uint32_t(uint8_t(data[at + 3])) << 24;
}

uint16_t le16(const std::string &data, size_t at)
{
    return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8);
}
} // namespace

bool WavFile::read(const std::string &path, int sampleRate, std::vector<int16_t> &samples, std::string *error)
{
    const auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    const auto data = FileOps::readFile(path);
    if (!data)
        return fail("the file cannot be read");
    if (data->size() < 12 || data->compare(0, 4, "RIFF") != 0 || data->compare(8, 4, "WAVE") != 0)
        return fail("not a WAV file");
    unsigned channels = 0, rate = 0, bits = 0, format = 0;
    // Chunks start after the 12-byte RIFF header, and each has an 8-byte id and size header. The
    // format chunk must come before the data chunk, since the data branch tests the values it set.
    for (size_t at = 12; at + 8 <= data->size();) {
        const std::string id = data->substr(at, 4);
        const size_t size = le32(*data, at + 4);
        const size_t body = at + 8;
        // The size is compared with the bytes left rather than added to body, so a huge size
        // cannot wrap the sum.
        if (size > data->size() - body)
            return fail("a damaged chunk");
        if (id == "fmt " && size >= 16) {
            format = le16(*data, body);
            channels = le16(*data, body + 2);
            rate = le32(*data, body + 4);
            bits = le16(*data, body + 14);
        } else if (id == "data") {
            // 1 is PCM, 0xFFFE its extensible form.
            if ((format != 1 && format != 0xFFFE) || bits != 16 || channels == 0 || rate == 0)
                return fail("only 16-bit PCM WAV files can be played as the microphone");
            const size_t frames = size / (2 * channels);
            std::vector<int16_t> mono(frames);
            for (size_t f = 0; f < frames; ++f) {
                int sum = 0;
                for (unsigned c = 0; c < channels; ++c)
                    sum += int16_t(le16(*data, body + 2 * (f * channels + c)));
                // Integer division truncates toward zero: a stereo pair 3 and -4 sums to -1 and
                // gives 0.
                mono[f] = int16_t(sum / int(channels));
            }
            // Linear interpolation to the device rate.
            const double step = double(rate) / sampleRate;
            // For 44100 Hz read at 48000, step is 0.91875 input frames per output frame, so 44100
            // input frames give 48000 output frames.
            const auto outFrames = size_t(double(frames) / step);
            samples.resize(outFrames);
            for (size_t i = 0; i < outFrames; ++i) {
                const double position = double(i) * step;
                const auto left = size_t(position);
                // The last output frames can fall past the final input frame; right is clamped so
                // they repeat it.
                const size_t right = std::min(left + 1, frames - 1);
                const double fraction = position - double(left);
                samples[i] = int16_t(std::lround(mono[left] * (1 - fraction) + mono[right] * fraction));
            }
            return true;
        }
        // A chunk body of odd size carries one pad byte before the next chunk.
        at = body + size + (size & 1);
    }
    return fail("no audio data");
}

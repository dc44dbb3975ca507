/*
 * Gathers the reader's PCM buffers in one sample area and passes them to the AMR writer in
 * batches, flushing before an overflow, after every third buffer and at stop.
 */
#include "engine/EditorToAMR.h"

#include <cstring>

void EditorToAMR::subStart()
{
    writeBuffer_.reserve(kCollectSamples);
    writeBufferIndex_ = 0;
    if (!writer_.open(outputAudioURL()))
        return fail(writer_.error());
    setReadyForMoreMediaData(true);
}

void EditorToAMR::subWrite(const uint8_t *bytes, uint32_t totalLength)
{
    // totalLength counts bytes of 16-bit samples, so count is in samples.
    const size_t count = totalLength / 2;
    if (writeBuffer_.size() + count > kCollectSamples)
        flashWriteBuffer();
    // After the flush above, a buffer larger than the whole area goes straight to the writer, so
    // samples stay in order.
    if (count > kCollectSamples) {
        if (!writer_.write(reinterpret_cast<const int16_t *>(bytes), count))
            fail(writer_.error());
        return;
    }
    const size_t at = writeBuffer_.size();
    writeBuffer_.resize(at + count);
    std::memcpy(writeBuffer_.data() + at, bytes, count * 2);
    if (++writeBufferIndex_ == 3)
        flashWriteBuffer();
}

void EditorToAMR::flashWriteBuffer()
{
    if (!writeBuffer_.empty() && !writer_.write(writeBuffer_.data(), writeBuffer_.size()))
        fail(writer_.error());
    writeBuffer_.clear();
    writeBufferIndex_ = 0;
}

void EditorToAMR::subStop()
{
    // When subStart failed, the writer is not open and nothing is flushed, but completeJob still
    // ends the job.
    if (writer_.isOpen()) {
        flashWriteBuffer();
        if (!writer_.close())
            fail(writer_.error());
    }
    setReadyForMoreMediaData(false);
    completeJob();
}

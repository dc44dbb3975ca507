#pragma once

#include "common/AudioFormats.h"
#include "common/BackgroundJob.h"
#include "platform/media/AudioMix.h"
#include "platform/media/AudioSettings.h"
#include "platform/media/Composition.h"
#include "platform/media/SampleBuffer.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AmrToMp3;
class AssetWriter;
class PitchShifter;

// One edit or format-change job: trim, voice change, volume, speed, ringtone, mix of several
// recordings with a volume each, join, mix of one recording over an outside file, or a plain
// conversion. The output format is the subclass's (EditorToWAV and the other outputs).
//
// Use: create the subclass with std::make_shared; set the inputs; convertWithUrl(source) (or
// convertWithUrl() with processURLs set); poll finished() (reading started() and progress());
// then read cancelled() before error(); on success take the file at outputAudioURL() and
// name it with toFormat(); call clearFiles(); drop the job. cancel() may come from any thread
// at any time.
//
// The job runs on a thread of its own that shares ownership of the job (BackgroundJob; so does
// the writer's completion): the caller may drop the job at any time. On that thread it
//   1. clears the plain files of the private temporary directory;
//   2. converts AMR sources to MP3 with AmrToMp3, one at a time, sleeping until each is done
//      (8000 Hz jobs when the single source, or every listed source, is AMR; 44100 Hz otherwise);
//   3. assembles one composition: the mix (mergerInputs), the join (unionInputs), the source
//      over an outside file looped at 0.4 (compositionAsset) or the source alone;
//   4. runs the stages that its inputs ask for: trim, pitch, volume, speed;
//   5. reads the composition as mono 16-bit PCM at sampleRate(), shifts the pitch of every
//      buffer for a voice change, and hands the buffers to the output (subStart, subWrite,
//      subStop), with progress in proportion to the time read.
// finished() is set exactly once, last, on every way out. A cancelled job has the temporary
// directory emptied on the main thread (queued before finished is set).
class Editor : public BackgroundJob {
public:
    // Read buffers the voice change shifts in one call: a call hands its frames to the shifter's
    // helper threads at once, so fewer, longer calls wake them less often.
    static constexpr int kBuffersPerShift = 4;

    ~Editor() override;

    // Inputs, set before convertWithUrl().
    double startTime() const { return startTime_; }
    void setStartTime(double seconds) { startTime_ = seconds; }
    // The trim runs when endTime() > startTime().
    virtual double endTime() const { return endTime_; }
    void setEndTime(double seconds) { endTime_ = seconds; }
    bool isPitch() const { return isPitch_; }
    void setIsPitch(bool on) { isPitch_ = on; }
    float pitchShift() const { return pitchShift_; }
    void setPitchShift(float factor) { pitchShift_ = factor; }
    void setVolumeZoom(float factor) { volumeZoom_ = factor; }
    float scale() const { return scale_; }
    void setScale(float factor) { scale_ = factor; }
    bool isRing() const { return isRing_; }
    void setIsRing(bool on) { isRing_ = on; }
    // The outside file mixed under the single source ("" for none).
    void setCompositionURL(std::string path) { compositionURL_ = std::move(path); }
    // The sources of a mix (with processParams, their volumes) or a join (without); the job
    // replaces each AMR entry by its MP3 copy.
    const std::vector<std::string> &processURLs() const { return processURLs_; }
    void setProcessURLs(std::vector<std::string> paths) { processURLs_ = std::move(paths); }
    const std::vector<float> &processParams() const { return processParams_; }
    void setProcessParams(std::vector<float> volumes) { processParams_ = std::move(volumes); }

    // Starts the job on its own thread with the single source (none for a list) and returns.
    void convertWithUrl(const std::string &path = {});
    // Empties the private temporary directory (files and folders) / deletes its plain files.
    static void clearFiles();
    static void onlyClearFiles();

    std::string outputAudioURL() const;
    static std::string middleAudioURL();
    static std::string middleCompositionURL();
    // The extension of the final file.
    virtual std::string toFormat() const { return format(); }

    // The job's state after the pre-conversion (for the outputs and tests).
    bool isAMR() const { return isAMR_; }
    float sampleRateChosen() const { return sampleRate_; }

protected:
    // The output's row of AudioFormats: the base's format(), fileType() and outputSettings()
    // answer from it.
    explicit Editor(const AudioFormat &output);

    // Hooks of the outputs, in the order the job uses them.
    // Shares of the progress: the AMR pre-conversion, then the transcoding loop; the rest up to
    // 1.0 belongs to endProcess.
    virtual float subProcessScale() const;
    virtual float mainProcessScale() const;
    // The rate at which the composition is read (and the pitch shifter runs).
    virtual float sampleRate() const { return sampleRate_; }
    // Opens the output before reading. The base opens an asset writer for fileType() with
    // outputSettings(). An override opens its own output, leaves no writer and sets
    // setReadyForMoreMediaData(true).
    virtual void subStart();
    // Each buffer, already pitch-shifted: as a sample buffer to the base writer, or as bytes
    // (valid during the call) when there is no writer.
    virtual void subWrite(SampleBuffer &buffer);
    virtual void subWrite(const uint8_t *bytes, uint32_t totalLength);
    // Closes the output and ends the job. The base finishes its writer; the completion calls
    // endProcess and completeJob. An override closes its own output and calls completeJob().
    virtual void subStop();
    // Post-processing of the finished file, on the writer's completion thread, when neither
    // error nor cancel happened; lastProcess() holds the progress reached.
    virtual void endProcess() {}
    // May change the volumes just set in audioMix() (after an outside-file mix, and after a
    // trim of a source longer than 10 s).
    virtual void subAudioMix() {}
    // The extension of the temporary result, the writer's container and its input settings
    // (no container and no settings for an output that encodes the samples itself).
    virtual std::string format() const { return std::string(output_.extension); }
    virtual std::string fileType() const;
    virtual std::optional<AudioSettings> outputSettings() const { return output_.outputSettings(int(sampleRate())); }
    const AudioFormat &output() const { return output_; }

    // State for the outputs.
    AudioMix *audioMix() const { return audioMix_.get(); }
    float lastProcess() const { return lastProcess_; }
    void setReadyForMoreMediaData(bool ready) { ready_ = ready; }
    // Progress, kept within 0…1 and never lowered.
    void setProgress(double value);
    // The end of every job (BackgroundJob::finish): 1.0 unless it failed or was cancelled; the
    // temporary directory emptied on the main thread after a cancel; finished, once.
    void completeJob();

private:
    void convertThread(const std::string &path);
    bool stopped() const { return cancelled() || error(); }

    // Pre-conversion of AMR sources; answers whether the single source was converted.
    bool startProcess(const std::string &path);
    void startProcessList();
    bool preConvert(const std::string &source, int k, int n, const std::string &target);

    // Assembly of the source.
    std::shared_ptr<Composition> mergerInputs();
    std::shared_ptr<Composition> unionInputs();
    std::shared_ptr<Composition> compositionAsset(const std::string &path);
    bool loopBackground(Composition &composition, int trackID, const Asset &background, const AssetTrack &track,
                        double backgroundLength, double sourceLength);

    // The stages.
    std::shared_ptr<const Asset> runStages(std::shared_ptr<const Asset> asset, double &length);
    std::shared_ptr<Composition> trimAsset(const Asset &asset, double allTime);
    std::shared_ptr<Composition> pitchAsset(const Asset &asset, double allTime);
    std::shared_ptr<Composition> volumeZoomAsset(const Asset &asset, double allTime);
    std::shared_ptr<Composition> adjustSpeedAsset(const Asset &asset, double allTime);
    std::shared_ptr<Composition> scaledCopy(const Asset &asset, double allTime, double factor, const float *volume);

    // The track-copy rule: times in seconds over the source asset's timescale, truncated.
    bool insert(Composition &composition, int trackID, const Asset &asset, const AssetTrack &track, double from,
                double length, double at);
    static AudioMixInputParameters volume(int trackID, float value, const Asset &asset);

    // The transcoding loop and the base output.
    void transcode(std::shared_ptr<const Asset> asset, double length);
    void writerFinished();

    double startTime_ = 0;
    double endTime_ = 0;
    bool isPitch_ = false;
    float pitchShift_ = 0;
    float volumeZoom_ = 0;
    float scale_ = 0;
    bool isRing_ = false;
    const AudioFormat &output_;
    std::string compositionURL_;
    std::vector<std::string> processURLs_;
    std::vector<float> processParams_;

    std::atomic<float> lastProcess_ = 0;
    std::atomic<bool> ready_ = false;
    std::atomic<bool> isAMR_ = false;
    std::atomic<float> sampleRate_ = 44100;

    std::shared_ptr<AudioMix> audioMix_;
    std::shared_ptr<AmrToMp3> convert_;
    std::shared_ptr<AssetWriter> writer_;
    // The voice change's stream, made by the pitch stage.
    std::unique_ptr<PitchShifter> pitchShifter_;
};

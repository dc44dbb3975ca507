/*
 * Runs an audio edit as a background job. convertThread first pre-converts AMR inputs to MP3 with
 * AmrToMp3, then builds one asset: the list of inputs joined end to end or mixed with per-file
 * volumes, the source over a looped background, or the source alone. runStages passes it through
 * trim, voice-change, volume and speed compositions, each giving a new asset and length. transcode
 * then reads the result through the shared audioMix_ into an AssetWriter for the temporary output
 * file. Progress is split between the pre-conversion and the loop and never moves back, and every
 * path ends in completeJob, which clears the temporary directory.
 */
#include "engine/Editor.h"

#include "common/Helper.h"
#include "engine/AmrToMp3.h"
#include "engine/PitchShifter.h"
#include "engine/ReadAhead.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetWriter.h"

#include <algorithm>
#include <optional>

namespace {

double lengthOf(const std::string &path)
{
    return Helper::shared().realDurationWithAudioUrl(path);
}

// Removes the entries of the private temporary directory; folders too when asked. Links are
// removed, never followed.
void clearTemporary(const std::string &directory, bool folders)
{
    // Each entry is joined to the directory and removed; a failure is logged and the loop goes on
    // to the next entry.
    for (const auto &name : FileOps::listDirectory(directory)) {
        const std::string path = Paths::join(directory, name);
        if (!folders && FileOps::isDirectory(path))
            continue;
        if (const int failure = FileOps::removeRecursive(path))
            Log::write("%@", {FileOps::errorText(failure)});
    }
}

// The shares of the progress: AMR pre-conversion, transcoding loop.
constexpr float kAmrShare = 0.5f;
// With a voice change the pre-conversion takes 0.2 of the progress, otherwise 0.5; the transcoding
// loop takes the rest.
constexpr float kAmrPitchShare = 0.2f;

// Fills `buffer` with the next `count` buffers of `reader` joined into one (fewer at the end of
// the stream), reading each into `part` after the first; false once none is left.
bool readJoined(AssetReader &reader, int count, SampleBuffer &buffer, SampleBuffer &part)
{
    // Only the first read decides the result; later failures just shorten the joined buffer. With
    // count 4 and 10 buffers left, three calls join 4, 4 and 2, and a fourth answers false.
    if (!reader.readNextSampleBuffer(buffer))
        return false;
    for (int i = 1; i < count && reader.readNextSampleBuffer(part); ++i)
        buffer.samples.insert(buffer.samples.end(), part.samples.begin(), part.samples.end());
    return true;
}

} // namespace

Editor::Editor(const AudioFormat &output)
    : output_(output)
{
}
Editor::~Editor() = default;

std::string Editor::fileType() const
{
    // An output format without a file type gives an empty string, which the writer then receives
    // as its file type.
    return output_.fileType() ? std::string(output_.muxer()) : std::string();
}

// ---- The job ----

void Editor::convertWithUrl(const std::string &path)
{
    // The mix and progress base of a previous run are cleared before the job thread starts.
    audioMix_.reset();
    lastProcess_ = 0;
    start([this, path] { convertThread(path); });
}

void Editor::convertThread(const std::string &path)
{
    // Only files are removed here; folders stay until completeJob clears everything.
    onlyClearFiles();
    // An AMR source continues as its MP3 pre-conversion; otherwise the path is used as given, as
    // it is for a list job, since startProcess then answers false.
    const std::string source = startProcess(path) ? middleAudioURL() : path;
    if (stopped())
        return completeJob();
    // lastProcess_ keeps the progress reached by the pre-conversion, the base that the transcoding
    // loop adds to.
    lastProcess_ = progress();

    std::shared_ptr<const Asset> asset;
    double length = 0;
    if (!processURLs_.empty()) {
        // With parameters the list is mixed with per-file volumes; without them, the files are
        // joined one after another.
        asset = processParams_.empty() ? unionInputs() : mergerInputs();
        length = asset->duration().seconds();
    } else if (!compositionURL_.empty()) {
        asset = compositionAsset(source);
        length = lengthOf(source);
    } else {
        asset = Asset::withPath(source);
        length = lengthOf(source);
        // A source without audio tracks records a failure with the media layer's reason.
        if (asset->audioTracks().empty())
            fail(source + ": " + asset->openError());
    }
    if (stopped() || !asset)
        return completeJob();
    asset = runStages(asset, length);
    if (stopped())
        return completeJob();
    // transcode divides each buffer's time by the length for the progress, so a zero length fails
    // the job first.
    if (length <= 0) {
        fail("the edited audio has no length");
        return completeJob();
    }
    transcode(asset, length);
}

void Editor::completeJob()
{
    ready_ = false;
    // On completion the whole temporary directory, folders included, is cleared.
    finish([] { clearFiles(); });
}

void Editor::setProgress(double value)
{
    // Progress only moves forward: a value below the stored one, such as a stage reporting from 0,
    // is ignored.
    if (float(value) > progress())
        storeProgress(value);
}

float Editor::subProcessScale() const
{
    // A voice change from AMR gives the pre-conversion 0.2 and the loop 0.8; a job without AMR
    // gives the loop everything.
    return !isAMR_ ? 0.0f : isPitch_ ? kAmrPitchShare : kAmrShare;
}

float Editor::mainProcessScale() const
{
    return !isAMR_ ? 1.0f : isPitch_ ? 1.0f - kAmrPitchShare : 1.0f - kAmrShare;
}

// ---- Temporary files ----

void Editor::clearFiles()
{
    clearTemporary(Paths::temporary(), true);
}

void Editor::onlyClearFiles()
{
    clearTemporary(Paths::temporary(), false);
}

std::string Editor::outputAudioURL() const
{
    return Paths::join(Paths::temporary(), "temp." + format());
}

std::string Editor::middleAudioURL()
{
    return Paths::join(Paths::temporary(), "middle.mp3");
}

std::string Editor::middleCompositionURL()
{
    return Paths::join(Paths::temporary(), "middle1.mp3");
}

// ---- Pre-conversion of AMR sources ----

bool Editor::startProcess(const std::string &path)
{
    if (!processURLs_.empty()) {
        startProcessList();
        return false;
    }
    const bool sourceIsAmr = AudioFormats::decodedByApp(path);
    const bool compositionIsAmr = AudioFormats::decodedByApp(compositionURL_);
    // n counts the AMR inputs, 0 to 2, so each pre-conversion gets an equal slot of the AMR share:
    // with both, the source is slot 0 and the background slot 1 of 2.
    const int n = int(sourceIsAmr) + int(compositionIsAmr);
    isAMR_ = n > 0;
    // An AMR source is transcoded at its own 8000 Hz; anything else at 44100 Hz.
    sampleRate_ = sourceIsAmr ? 8000.0f : 44100.0f;
    if (sourceIsAmr && !preConvert(path, 0, n, middleAudioURL()))
        return false;
    // The background path is replaced only when its conversion succeeded.
    if (compositionIsAmr && !stopped() && preConvert(compositionURL_, n - 1, n, middleCompositionURL()))
        compositionURL_ = middleCompositionURL();
    // Answers true only for an AMR source converted to middleAudioURL; a failed source conversion
    // answers false after recording the error.
    return sourceIsAmr;
}

void Editor::startProcessList()
{
    std::vector<size_t> amr;
    for (size_t i = 0; i < processURLs_.size(); ++i)
        if (AudioFormats::decodedByApp(processURLs_[i]))
            amr.push_back(i);
    const int n = int(amr.size());
    // The list is transcoded at 8000 Hz only when every file is AMR; a single file of another kind
    // raises it to 44100 Hz.
    sampleRate_ = amr.size() == processURLs_.size() ? 8000.0f : 44100.0f;
    const std::string directory = Paths::temporary();
    for (int k = 0; k < n; ++k) {
        isAMR_ = true;
        // Targets are numbered from 1 in AMR order (temp1.mp3, temp2.mp3, …), and each replaces
        // its source path so the assembly reads the MP3.
        const std::string target = Paths::join(directory, "temp" + std::to_string(k + 1) + ".mp3");
        // The first failure stops the list; the files after it keep their AMR paths.
        if (!preConvert(processURLs_[amr[k]], k, n, target))
            return;
        processURLs_[amr[k]] = target;
    }
}

bool Editor::preConvert(const std::string &source, int k, int n, const std::string &target)
{
    convert_ = std::make_shared<AmrToMp3>();
    setStarted(true);
    // Runs the conversion to its end, mirroring its started flag and mapping its progress into
    // slot k of n. With n = 2 and share 0.5, half done in slot 1 gives 0.5 × 1.5 / 2 = 0.375.
    runAndWait(convert_, [this, &source] { convert_->convertWithUrl(source); }, [this, k, n](const BackgroundJob &job) {
        setStarted(job.started());
        setProgress(subProcessScale() * (k + job.progress()) / n);
    });
    if (convert_->error()) {
        fail(source + ": the AMR recording could not be converted");
        return false;
    }
    if (convert_->cancelled()) {
        setCancelled();
        return false;
    }
    // The progress is set to the end of slot k even when the converter's last report fell short.
    setProgress(subProcessScale() * (k + 1.0) / n);
    // The converter's output is moved to the target; a failed move ends the pre-conversion with
    // its error text.
    if (const int failure = FileOps::moveNoReplace(convert_->audioURL(), target)) {
        fail(FileOps::errorText(failure));
        return false;
    }
    return true;
}

// ---- Assembly of the source ----

bool Editor::insert(Composition &composition, int trackID, const Asset &asset, const AssetTrack &track, double from,
                    double length, double at)
{
    // All three times are converted in the asset's own timescale, so they are rounded to its
    // ticks.
    const int32_t scale = asset.timescale();
    const TimeRange range{MediaTime::fromSeconds(from, scale), MediaTime::fromSeconds(length, scale)};
    std::string failure;
    if (composition.insertTimeRange(trackID, range, track, MediaTime::fromSeconds(at, scale), &failure))
        return true;
    fail(failure);
    return false;
}

AudioMixInputParameters Editor::volume(int trackID, float value, const Asset &asset)
{
    AudioMixInputParameters parameters(trackID);
    // The volume applies from time 0, so it holds for the whole track.
    parameters.setVolume(value, MediaTime::make(0, asset.timescale()));
    return parameters;
}

std::shared_ptr<Composition> Editor::mergerInputs()
{
    auto composition = std::make_shared<Composition>();
    auto mix = std::make_shared<AudioMix>();
    for (size_t k = 0; k < processURLs_.size(); ++k) {
        const auto asset = Asset::withPath(processURLs_[k]);
        if (asset->audioTracks().empty())
            fail(processURLs_[k] + ": " + asset->openError());
        const double length = lengthOf(processURLs_[k]);
        // Files beyond the parameter list play at full volume, 1.0.
        const float level = k < processParams_.size() ? processParams_[k] : 1.0f;
        for (const auto &track : asset->audioTracks()) {
            const int id = composition->addAudioTrack();
            // A failed insert ends this file's tracks but not the list; the failure is recorded.
            if (!insert(*composition, id, *asset, track, 0, length, 0))
                break;
            mix->inputParameters.push_back(volume(id, level, *asset));
        }
    }
    audioMix_ = mix;
    return composition;
}

std::shared_ptr<Composition> Editor::unionInputs()
{
    auto composition = std::make_shared<Composition>();
    double used = 0;
    for (const auto &path : processURLs_) {
        const auto asset = Asset::withPath(path);
        if (asset->audioTracks().empty())
            fail(path + ": " + asset->openError());
        const double length = lengthOf(path);
        const MediaTime origin = MediaTime::make(0, asset->timescale());
        for (const auto &track : asset->audioTracks()) {
            const int id = composition->addAudioTrack();
            if (!insert(*composition, id, *asset, track, 0, length, 0))
                break;
            std::string failure;
            // Each file after the first is pushed back by the lengths before it: an empty range of
            // used seconds is inserted at the track's start. With files of 3 s and 5 s, the second
            // file's tracks start at 3 s.
            if (used > 0 && !composition->insertEmptyTimeRange(
                                id, TimeRange::fromTimeToTime(origin, origin + MediaTime::withSeconds(used, 1000000000)),
                                &failure)) {
                fail(failure);
                break;
            }
        }
        used += length;
    }
    return composition;
}

std::shared_ptr<Composition> Editor::compositionAsset(const std::string &path)
{
    auto composition = std::make_shared<Composition>();
    const auto background = Asset::withPath(compositionURL_);
    const auto source = Asset::withPath(path);
    const double backgroundLength = lengthOf(compositionURL_);
    const double sourceLength = lengthOf(path);
    // A background that cannot be measured cannot be looped: the job fails rather than
    // mixing without it.
    if (backgroundLength <= 0) {
        fail(compositionURL_ + ": the outside audio has no length");
        return nullptr;
    }
    auto mix = std::make_shared<AudioMix>();
    for (const auto &track : background->audioTracks()) {
        const int id = composition->addAudioTrack();
        if (!loopBackground(*composition, id, *background, track, backgroundLength, sourceLength))
            return nullptr;
        // The background plays at 0.4 and the source at 1.0 under the same mix.
        mix->inputParameters.push_back(volume(id, 0.4f, *background));
    }
    for (const auto &track : source->audioTracks()) {
        const int id = composition->addAudioTrack();
        if (!insert(*composition, id, *source, track, 0, sourceLength, 0))
            return nullptr;
        mix->inputParameters.push_back(volume(id, 1.0f, *source));
    }
    audioMix_ = mix;
    subAudioMix();
    return composition;
}

bool Editor::loopBackground(Composition &composition, int trackID, const Asset &background, const AssetTrack &track,
                            double backgroundLength, double sourceLength)
{
    // A background at least as long as the source is cut to the source's length.
    if (backgroundLength >= sourceLength)
        return insert(composition, trackID, background, track, 0, sourceLength, 0);
    // Otherwise copies are laid end to end with the last one cut: a 3 s background under a 7 s
    // source is placed at 0, 3 and 6 s with lengths 3, 3 and 1.
    for (double position = 0; position < sourceLength; position += backgroundLength) {
        const double left = sourceLength - position;
        if (!insert(composition, trackID, background, track, 0, std::min(left, backgroundLength), position))
            return false;
    }
    return true;
}

// ---- The stages ----

std::shared_ptr<const Asset> Editor::runStages(std::shared_ptr<const Asset> asset, double &length)
{
    // Trimming happens only when the end lies after the start. The new length is the end, capped
    // at the old length, less the start: end 12 and start 2 on 10 s gives 8.
    if (endTime() > startTime_) {
        asset = trimAsset(*asset, length);
        if (stopped())
            return asset;
        length = std::min(endTime(), length) - startTime_;
    }
    if (isPitch_) {
        asset = pitchAsset(*asset, length);
        if (stopped())
            return asset;
        // The later stages measure the length on the asset each returns, since the voice change
        // and the speed change it.
        length = asset->duration().seconds();
        // A shifter of the job's own, so the loop starts it from silence.
        pitchShifter_ = std::make_unique<PitchShifter>();
    }
    if (volumeZoom_ > 0) {
        asset = volumeZoomAsset(*asset, length);
        if (stopped())
            return asset;
        length = asset->duration().seconds();
    }
    if (scale_ > 0) {
        asset = adjustSpeedAsset(*asset, length);
        if (stopped())
            return asset;
        length = asset->duration().seconds();
    }
    return asset;
}

std::shared_ptr<Composition> Editor::trimAsset(const Asset &asset, double allTime)
{
    auto composition = std::make_shared<Composition>();
    // The end is capped at the source length.
    const double end = endTime() < allTime ? endTime() : allTime;
    // A mix is created only when no earlier step made one, and only then are the trimmed tracks
    // collected as its inputs.
    const bool madeMix = !audioMix_;
    if (madeMix)
        audioMix_ = std::make_shared<AudioMix>();
    std::vector<AudioMixInputParameters> collected;
    for (const auto &track : asset.audioTracks()) {
        const int id = composition->addAudioTrack();
        if (!insert(*composition, id, asset, track, startTime_, end - startTime_, 0))
            break;
        if (madeMix)
            collected.emplace_back(id);
    }
    // Only sources longer than 10 s get the mix step; the collected tracks become the mix inputs
    // only when isRing_ is set.
    if (allTime > 10) {
        if (madeMix && isRing_)
            audioMix_->inputParameters = std::move(collected);
        subAudioMix();
    }
    return composition;
}

namespace {

// The voice change lengthens a lower voice and shortens a higher one (single-precision factors).
double pitchFactor(float pitchShift)
{
    // Below 1 gives 1.05, below 1.5 gives 0.95, anything else 0.9; the float constants are
    // widened, so 0.95f is slightly off 0.95.
    if (pitchShift < 1)
        return double(1.05f);
    return pitchShift < 1.5f ? double(0.95f) : double(0.9f);
}

} // namespace

std::shared_ptr<Composition> Editor::pitchAsset(const Asset &asset, double allTime)
{
    // The voice change also sets every track's level to 0.4.
    const float level = 0.4f;
    return scaledCopy(asset, allTime, pitchFactor(pitchShift_), &level);
}

std::shared_ptr<Composition> Editor::volumeZoomAsset(const Asset &asset, double allTime)
{
    const float level = volumeZoom_;
    return scaledCopy(asset, allTime, 1.0, &level);
}

std::shared_ptr<Composition> Editor::adjustSpeedAsset(const Asset &asset, double allTime)
{
    // No level is passed, so the speed stage keeps the existing mix.
    return scaledCopy(asset, allTime, double(scale_), nullptr);
}

// Copies every track's range 0…allTime and scales it to factor × allTime; with a volume, every
// new track gets it and the new parameters replace the job's audio mix.
std::shared_ptr<Composition> Editor::scaledCopy(const Asset &asset, double allTime, double factor, const float *level)
{
    auto composition = std::make_shared<Composition>();
    auto mix = std::make_shared<AudioMix>();
    for (const auto &track : asset.audioTracks()) {
        const int id = composition->addAudioTrack();
        if (!insert(*composition, id, asset, track, 0, allTime, 0))
            break;
        if (level)
            mix->inputParameters.push_back(volume(id, *level, asset));
    }
    const int32_t scale = asset.timescale();
    const TimeRange range{{}, MediaTime::fromSeconds(allTime, scale)};
    std::string failure;
    // The scaling is skipped once an error is recorded, as by a failed insert. With factor 0.95
    // and allTime 20, the range 0 to 20 s becomes 19 s.
    if (!error() && !composition->scaleTimeRange(range, MediaTime::fromSeconds(factor * allTime, scale), &failure))
        fail(failure);
    if (level)
        audioMix_ = mix;
    return composition;
}

// ---- The transcoding loop ----

void Editor::transcode(std::shared_ptr<const Asset> asset, double length)
{
    if (asset->audioTracks().empty()) {
        fail("no audio track");
        return completeJob();
    }
    // The reader applies the job's mix, if any, at the job's sample rate.
    AssetReader reader(asset, int(sampleRate()), audioMix_.get());
    // The writer is started before the reader; on a writer failure subStop, finding no writer,
    // only completes the job.
    subStart();
    if (error())
        return subStop();
    if (!reader.startReading()) {
        fail(reader.error());
        return subStop();
    }
    setStarted(true);
    // Reading and the mix run a few buffers ahead of the output on a thread of their own, and the
    // voice change on a second one between them, so that reading, shifting and encoding overlap.
    // The job's pitch shifter stays on that one thread. A PCM output only copies the samples,
    // quicker than a hand-over between threads: the stage before it runs on the job's thread.
    const bool pcm = output_.codec() == AudioFormat::Codec::PCMLittleEndian || output_.codec() == AudioFormat::Codec::PCMBigEndian;
    const size_t aheadOfOutput = pcm ? 0 : 4;
    // For the voice change, the reading stage joins the buffers the shifter takes in one call,
    // so that they pass from one thread to the other at once.
    SampleBuffer part;
    ReadAhead reading([&](SampleBuffer &buffer) {
        return isPitch_ ? readJoined(reader, kBuffersPerShift, buffer, part) : reader.readNextSampleBuffer(buffer);
    }, isPitch_ ? 2 : aheadOfOutput);
    // Reading holds 2 joined buffers ahead of the shifter, and the last stage holds aheadOfOutput
    // buffers ahead of the loop.
    std::optional<ReadAhead> shifting;
    if (isPitch_)
        shifting.emplace([&, rate = int(sampleRate())](SampleBuffer &buffer) {
            SampleBuffer *read = reading.next();
            if (!read)
                return false;
            // Swapping moves the joined samples into this stage's buffer without copying them.
            std::swap(buffer, *read);
            // The samples are shifted in place, the same pointer serving as input and output.
            pitchShifter_->shiftPitch(pitchShift_, int32_t(buffer.samples.size()), 2048, 4, float(rate),
                                      buffer.samples.data(), buffer.samples.data());
            return true;
        }, aheadOfOutput);
    // The loop takes from the last stage: the shifter when there is one, otherwise the reading
    // stage.
    ReadAhead &buffers = shifting ? *shifting : reading;
    while (SampleBuffer *buffer = buffers.next()) {
        // A cancel, or an output that failed to take the last buffer, ends the reading. The
        // outputs take data synchronously: ready from their start until their end or a failure.
        if (cancelled() || error() || !ready_)
            break;
        const double time = buffer->presentationTime().seconds();
        // Without a writer the buffer's bytes go to the byte overload instead.
        if (writer_)
            subWrite(*buffer);
        else
            subWrite(buffer->data(), buffer->byteCount());
        // This buffer's time, as a share of the length, is scaled and added to the base: base 0.5,
        // share 0.5 and 6 s of 12 give 0.75.
        setProgress(lastProcess_ + mainProcessScale() * (time / length));
    }
    // Both stages are stopped, the shifter first, before the reader's status is read and the
    // output finished.
    if (shifting)
        shifting->stop();
    reading.stop();
    if (reader.status() == AssetReader::Status::Failed)
        fail(reader.error());
    subStop();
}

void Editor::subStart()
{
    const auto settings = outputSettings();
    auto writer = std::make_shared<AssetWriter>(outputAudioURL(), fileType());
    // A missing setting and an input the writer refuses are both reported as an output format that
    // cannot be written.
    if (!settings || !writer->addAudioInput(*settings)) {
        fail("the output format " + fileType() + " cannot be written");
        return;
    }
    // The writer belongs to the job and calls the observer only from the job's own calls.
    writer->setReadinessObserver([this](bool ready) { ready_ = ready; });
    if (!writer->startWriting()) {
        fail(writer->error());
        return;
    }
    // The session starts at time 0, so the buffer times place the audio from the file's start.
    writer->startSessionAtSourceTime(MediaTime());
    writer_ = writer;
    // ready_ starts from the writer's current readiness; the observer updates it afterwards.
    ready_ = writer_->isReadyForMoreMediaData();
}

void Editor::subWrite(SampleBuffer &buffer)
{
    writer_->appendSampleBuffer(buffer);
}

void Editor::subWrite(const uint8_t *, uint32_t)
{
}

void Editor::subStop()
{
    if (!writer_)
        return completeJob();
    writer_->markAsFinished();
    // The callback holds a shared reference to the job, which keeps it alive until writing
    // finishes.
    writer_->finishWriting([job = sharedAs<Editor>()] { job->writerFinished(); });
}

void Editor::writerFinished()
{
    // The observer is removed first, so no late readiness report can set ready_ again.
    writer_->setReadinessObserver(nullptr);
    ready_ = false;
    if (writer_->status() == AssetWriter::Status::Failed)
        fail(writer_->error());
    // endProcess runs only for a job that succeeded and was not cancelled, with lastProcess_
    // holding the final progress.
    if (!error() && !cancelled()) {
        lastProcess_ = progress();
        endProcess();
    }
    completeJob();
}

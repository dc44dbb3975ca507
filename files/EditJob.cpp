/*
 * Sets up and runs edit jobs on recordings. singleJob and listJob each pick the editor class from
 * a format extension and fix where the result goes and how it is named. The editjobs functions
 * then configure that editor for trims, mixes, pitch, volume, speed, ringtones, conversion, merges
 * and joins. EditJobTask::editorTask runs a job, follows its progress, and hands a finished job to
 * saveEditor. saveEditor moves the output into the target folder and registers it with
 * RecordManager.
 */
#include "files/EditJob.h"

#include "common/AudioFormats.h"
#include "engine/Editor.h"
#include "engine/FormatCodecs.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "store/RecordManager.h"

#include <QString>
#include <algorithm>

namespace {

// A job on one record: the class of format, named after the record, in its folder.
std::optional<EditJob> singleJob(const RecordItem::Ptr &record, const std::string &format, std::string suffix)
{
    // A null record or a folder yields no job.
    if (!record || record->isFolder())
        return std::nullopt;
    // The editor comes from the format passed in: the record's own for edits, M4R for a ringtone,
    // and the chosen name for a conversion.
    auto editor = editjobs::generateEditor(format);
    if (!editor)
        return std::nullopt;
    const RecordItem::Ptr folder = record->parent();
    const std::string path = record->fullPath();
    // folder is the parent item, while folderPath and baseName come from the source path's text.
    return EditJob{.editor = std::move(editor),
                   .sourcePath = path,
                   .folder = folder,
                   .folderPath = Paths::deletingLastComponent(path),
                   .baseName = Paths::deletingExtension(Paths::lastComponent(path)),
                   .suffix = std::move(suffix)};
}

// A job on several records, named and typed after the base record, in the current one's folder.
std::optional<EditJob> listJob(const RecordItem::Ptr &current, const RecordItem::List &records, size_t base,
                               const std::string &suffixKey)
{
    // base must index records; mergerStart keeps it below records.size(), and unionStart uses 0
    // once records is non-empty.
    if (!current || records.empty())
        return std::nullopt;
    // The base record's format decides the editor, and so the result's format.
    auto editor = editjobs::generateEditor(records[base]->format());
    if (!editor)
        return std::nullopt;
    std::vector<std::string> paths;
    for (const auto &record : records)
        paths.push_back(record->fullPath());
    const std::string currentPath = current->fullPath();
    // sourcePath stays empty: the sources reach the editor through setProcessURLs, and the result
    // goes into the current record's folder.
    EditJob job{.editor = std::move(editor),
                .sourcePath = {},
                .folder = current->parent(),
                .folderPath = Paths::deletingLastComponent(currentPath),
                .baseName = Paths::deletingExtension(Paths::lastComponent(paths[base])),
                .suffix = localized(suffixKey)};
    job.editor->setProcessURLs(std::move(paths));
    return job;
}

} // namespace

std::string EditJob::targetName(const std::string &extension) const
{
    // baseName "talk" with suffix "Trim" and extension "m4a" gives "talk~Trim.m4a"; an empty
    // suffix gives "talk.m4a".
    return suffix.empty() ? baseName + "." + extension : baseName + "~" + suffix + "." + extension;
}

std::string EditJob::plannedTarget() const
{
    // Uses the editor's target format as the extension, while saveEditor uses the extension of the
    // file actually written.
    return Paths::join(folderPath, targetName(editor->toFormat()));
}

namespace editjobs {

std::shared_ptr<Editor> generateEditor(const std::string &format)
{
    // Only an extension AudioFormats knows gets an editor; anything else is logged and returns
    // null.
    if (const AudioFormat *output = AudioFormats::withExtension(format))
        return FormatCodecs::editor(*output);
    Log::write("No edit writes the format %@", {format});
    return nullptr;
}

std::optional<EditJob> trim(const RecordItem::Ptr &record, double startTime, double endTime)
{
    // The ternary keeps a null record from being dereferenced while the argument is built;
    // singleJob then rejects it.
    auto job = singleJob(record, record ? record->format() : "", localized("Trim"));
    if (job) {
        job->editor->setStartTime(startTime);
        job->editor->setEndTime(endTime);
    }
    return job;
}

std::optional<EditJob> compositionWithUrl(const RecordItem::Ptr &record, const std::string &outsidePath)
{
    if (outsidePath.empty())
        return std::nullopt;
    auto job = singleJob(record, record ? record->format() : "", localized("Mix"));
    if (job) {
        job->editor->setIsPitch(false);
        job->editor->setCompositionURL(outsidePath);
    }
    return job;
}

std::optional<EditJob> encryptWithPitchShift(const RecordItem::Ptr &record, const std::string &suffixKey,
                                             float pitchShift)
{
    auto job = singleJob(record, record ? record->format() : "", localized(suffixKey));
    if (job) {
        job->editor->setIsPitch(true);
        job->editor->setPitchShift(pitchShift);
    }
    return job;
}

std::optional<EditJob> volumeZoomWithMultiple(const RecordItem::Ptr &record, float factor)
{
    // int() truncates the factor: 2.0 gives "2x" followed by the localized "Volume".
    auto job = singleJob(record, record ? record->format() : "",
                         std::to_string(int(factor)) + "x" + localized("Volume"));
    if (job)
        job->editor->setVolumeZoom(factor);
    return job;
}

std::optional<EditJob> adjustSpeedWithScale(const RecordItem::Ptr &record, float scale, const std::string &label)
{
    // The label as chosen, "0.75", gives "0.75x" followed by the localized "Speed".
    auto job = singleJob(record, record ? record->format() : "", label + "x" + localized("Speed"));
    if (job)
        job->editor->setScale(scale);
    return job;
}

std::optional<EditJob> ring(const RecordItem::Ptr &record)
{
    // A ringtone is always written as M4R, whatever the source's format.
    auto job = singleJob(record, std::string(AudioFormats::get(AudioFormat::Id::M4R).extension), localized("Ringtone"));
    if (job)
        job->editor->setIsRing(true);
    return job;
}

std::optional<EditJob> convertTo(const RecordItem::Ptr &record, const std::string &formatName)
{
    // There is no suffix, so the result is named "base.ext" with the new format's extension.
    return singleJob(record, lowercased(formatName), {});
}

std::optional<EditJob> mergerStart(const RecordItem::Ptr &current, const RecordItem::List &records,
                                   const std::vector<float> &volumes)
{
    // The loudest record is the base; a later one must be strictly louder to take over.
    size_t base = 0;
    // Starting at 0 means that if no volume is above 0, the base stays record 0; volumes {0.5, 1,
    // 1} give base 1, because index 2 only ties.
    float loudest = 0;
    // Bounded by both sizes, so extra volumes or records are ignored when choosing the base.
    for (size_t i = 0; i < volumes.size() && i < records.size(); ++i)
        if (volumes[i] > loudest) {
            loudest = volumes[i];
            base = i;
        }
    auto job = listJob(current, records, base, "Mix");
    if (job)
        job->editor->setProcessParams(volumes);
    return job;
}

std::optional<EditJob> unionStart(const RecordItem::Ptr &current, const RecordItem::List &records)
{
    return listJob(current, records, 0, "Join");
}

} // namespace editjobs

EditJobTask::Result EditJobTask::editorTask(const EditJob &job, bool replace, ProgressDisplay &display,
                                     const std::function<void(const std::string &storedPath)> &saved)
{
    display.setLabelText(QString::fromStdString(localized("Loading")));
    job.editor->convertWithUrl(job.sourcePath);
    // A braced initializer is evaluated left to right, so follow() has finished before
    // failureReason() is read.
    Result result{jobprogress::follow(*job.editor, display), {}, job.editor->failureReason()};
    if (result.outcome == jobprogress::Outcome::Completed) {
        jobprogress::showBusy(display, "Saving");
        // saveEditor writes its reason straight into the result.
        result.storedPath = saveEditor(job, replace, &result.failureReason);
        // An empty path is saveEditor's only failure signal; it turns a completed edit into
        // Failed.
        if (result.storedPath.empty()) {
            Log::write("%@", {result.failureReason});
            result.outcome = jobprogress::Outcome::Failed;
        } else if (saved) {
            saved(result.storedPath);
        }
    }
    // Shows the end for every outcome, before the editor's files are cleared.
    jobprogress::showEnd(display, result.outcome);
    // Runs only after saveEditor has moved the output, on every outcome.
    Editor::clearFiles();
    return result;
}

std::string EditJobTask::saveEditor(const EditJob &job, bool replace, std::string *error)
{
    const std::string output = job.editor->outputAudioURL();
    // A missing output fails with a reason rather than a move error.
    if (!FileOps::exists(output)) {
        *error = "The edit left no result at " + output;
        return {};
    }
    // The name takes the extension of the file written, not the one planned.
    const std::string name = job.targetName(Paths::extension(output));
    const std::string target = Paths::join(job.folderPath, name);
    // Checked before the move, because after a successful move the target always exists.
    const bool replacing = replace && FileOps::exists(target);
    // A non-zero code means failure; without replace, an existing target makes the move fail
    // rather than be overwritten.
    const int failure = replace ? FileOps::replace(output, target) : FileOps::moveNoReplace(output, target);
    if (failure) {
        *error = "Could not move " + output + " to " + target + ": " + FileOps::errorText(failure);
        return {};
    }
    // Passes false when an existing file was replaced, and true when the name is new to the
    // folder.
    RecordManager::shared().addItemWithPath(name, job.folder, !replacing);
    return target;
}

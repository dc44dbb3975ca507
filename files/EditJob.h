#pragma once

#include "platform/ui/JobProgress.h"
#include "store/RecordItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Editor;
class ProgressDisplay;

// One edit or format change of recordings in the list, fixed on the main thread when the user
// starts it: the configured job, its source, and where its result goes. The result lands in
// the folder of the list's current record, named "base~suffix.ext", or "base.ext" without a
// suffix, with the extension of the file the job wrote. The worker that runs the job never
// looks at the list or the selection.
struct EditJob {
    std::shared_ptr<Editor> editor;
    // The single source; "" for a mix or a join, whose sources the editor holds.
    std::string sourcePath;
    RecordItem::Ptr folder;
    std::string folderPath;
    // The result's base name, without extension, and the word put after it ("" for none).
    std::string baseName;
    std::string suffix;

    std::string targetName(const std::string &extension) const;
    // Where the result goes when it has the job's own format (asked about before the start).
    std::string plannedTarget() const;
};

// The set-ups of the jobs the menus and panels start. Each answers the job for the list's
// current record, or none when there is nothing to run; the localized words of the names are
// looked up here, in the user's language. Every edit keeps its source's format; a mix takes
// the format and name of its loudest record (the first on ties), a join those of its first.
namespace editjobs {

// The job class for a lower-cased extension; null (and logged) for one no edit writes.
std::shared_ptr<Editor> generateEditor(const std::string &format);

std::optional<EditJob> trim(const RecordItem::Ptr &record, double startTime, double endTime);
std::optional<EditJob> compositionWithUrl(const RecordItem::Ptr &record, const std::string &outsidePath);
// suffixKey: "Man", "Woman" or "Child".
std::optional<EditJob> encryptWithPitchShift(const RecordItem::Ptr &record, const std::string &suffixKey,
                                             float pitchShift);
std::optional<EditJob> volumeZoomWithMultiple(const RecordItem::Ptr &record, float factor);
// scale multiplies the length; label is the speed as the user chose it ("0.75").
std::optional<EditJob> adjustSpeedWithScale(const RecordItem::Ptr &record, float scale, const std::string &label);
std::optional<EditJob> ring(const RecordItem::Ptr &record);
// formatName as listed: "MP3", "AAC", ...
std::optional<EditJob> convertTo(const RecordItem::Ptr &record, const std::string &formatName);
// records in the panel's order with one volume each (0.1 to 1).
std::optional<EditJob> mergerStart(const RecordItem::Ptr &current, const RecordItem::List &records,
                                   const std::vector<float> &volumes);
std::optional<EditJob> unionStart(const RecordItem::Ptr &current, const RecordItem::List &records);

} // namespace editjobs

// Runs a job on the overlay's worker thread: "Loading", the round progress with "TapToCancel"
// once the job has started, then "Saving" while the result is moved into place and registered,
// and the outcome. With replace, a file already at the target is replaced in one step (the old
// one stays until then) and its row marked unread; otherwise the result never replaces
// anything. A missing result or a failed move fails. The temporary files are cleared at the end.
// saved, when given, runs on this thread with the result's path once it is stored and before
// the end shows: the screen puts the result in its list there.
class EditJobTask {
public:
    struct Result {
        jobprogress::Outcome outcome = jobprogress::Outcome::Failed;
        std::string storedPath;
        // Why, when the outcome is Failed: the editor's or the save's reason.
        std::string failureReason;
    };
    static Result editorTask(const EditJob &job, bool replace, ProgressDisplay &display,
                      const std::function<void(const std::string &storedPath)> &saved = {});
    // Moves the finished result into place and registers it; "" when that failed, and why
    // through error.
    static std::string saveEditor(const EditJob &job, bool replace, std::string *error);
};

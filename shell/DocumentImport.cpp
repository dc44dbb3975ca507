/*
 * Imports one outside file as a new recording. A file with a known recording extension is copied
 * straight into the document root; any other file is converted to MP3 and the converted output is
 * copied. Both paths end in store, which turns saveWithUrl's answer into a Completed or Failed
 * outcome, and each phase is reported on the display. The running conversion is kept in a
 * mutex-guarded shared pointer, so cancel and isConverting can see it from other threads while
 * convert runs on the worker. After either path, an Inbox source is deleted and the helper's
 * temporary files are cleared.
 */
#include "shell/DocumentImport.h"

#include "common/AudioFormats.h"
#include "engine/FormatCodecs.h"
#include "engine/ToMp3.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "common/Helper.h"
#include "store/RecordManager.h"

#include <QString>
#include <filesystem>

namespace {

// Resolves symlinks and dot segments so the Inbox check compares real locations. Any error, such
// as a missing file, gives an empty string, which the caller treats as outside the Inbox.
std::string canonical(const std::string &path)
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : resolved.string();
}

} // namespace

// The lookup is case-insensitive: "M4A" and "m4a" both look up the lower-cased form among the
// known audio formats.
bool DocumentImport::isRecordingExtension(const std::string &extension)
{
    return AudioFormats::withExtension(lowercased(extension)) != nullptr;
}

std::string DocumentImport::saveWithUrl(const std::string &source, const std::string &name, std::string *error)
{
    const std::string base = Paths::deletingExtension(name);
    const std::string extension = lowercased(Paths::extension(name));
    int copyError = 0;
    // An empty target means nothing was copied, and copyError holds the cause; the extension is
    // lower-cased, so "Talk.WAV" is stored with ".wav".
    const std::string target = FileOps::copyToFreeName(source, RecordManager::documentRoot(), base + "." + extension, &copyError);
    if (target.empty()) {
        *error = "Could not copy " + source + ": " + FileOps::errorText(copyError);
        return {};
    }
    // Registration happens only after a successful copy, and it uses the file's name within the
    // document root rather than its full path.
    RecordManager::shared().addItemWithPath(Paths::lastComponent(target));
    return target;
}

DocumentImport::Result DocumentImport::importTask(const Request &request, ProgressDisplay &display)
{
    Result result;
    // The choice rests on the source path's extension alone; importName plays no part on this
    // branch, so a copied file keeps its own name.
    if (isRecordingExtension(Paths::extension(request.path))) {
        jobprogress::showBusy(display, "Saving");
        store(result, request.path, Paths::lastComponent(request.path));
        jobprogress::showEnd(display, result.outcome);
    } else {
        result = convert(request, display);
    }
    // This runs on every outcome, failed and cancelled included, so a consumed Inbox copy is not
    // left behind to be imported again.
    if (request.isInbox)
        deleteInboxSource(request.path);
    Helper::shared().clearTempFiles();
    return result;
}

void DocumentImport::store(Result &result, const std::string &source, const std::string &name)
{
    result.storedPath = saveWithUrl(source, name, &result.failureReason);
    if (result.storedPath.empty()) {
        Log::write("%@", {result.failureReason});
        result.outcome = jobprogress::Outcome::Failed;
    } else {
        result.outcome = jobprogress::Outcome::Completed;
    }
}

DocumentImport::Result DocumentImport::convert(const Request &request, ProgressDisplay &display)
{
    display.setLabelText(QString::fromStdString(localized("Loading")));
    const std::shared_ptr<ToMp3> audio = FormatCodecs::mp3Conversion(request.path);
    // The conversion is published before convertWithUrl starts, so a cancel from another thread
    // during the conversion reaches this object.
    setConversion(audio);
    audio->convertWithUrl(request.path);
    // The outcome comes from jobprogress::follow. The reason is the conversion's own and is
    // replaced by the copy's reason only when saving fails.
    Result result{jobprogress::follow(*audio, display), {}, audio->failureReason()};
    if (result.outcome == jobprogress::Outcome::Completed) {
        jobprogress::showBusy(display, "Saving");
        // With importName "Meeting.wav" the file is stored as "Meeting.mp3". With no importName, a
        // path ending in "clip.ogg" gives "clip.mp3". The copy's source is the converted file at
        // audioURL.
        const std::string name = request.importName.empty() ? Paths::lastComponent(request.path) : request.importName;
        store(result, audio->audioURL(), Paths::deletingExtension(name) + ".mp3");
    }
    jobprogress::showEnd(display, result.outcome);
    // Cleanup runs on every outcome. Clearing the pointer afterwards makes isConverting false and
    // turns cancel into a no-op.
    audio->clearFiles();
    setConversion(nullptr);
    return result;
}

void DocumentImport::deleteInboxSource(const std::string &path)
{
    // Only the app's own copy in the Inbox is ever deleted, never a file it was pointed at.
    const std::string source = canonical(path);
    const std::string inbox = canonical(Application::inboxDirectory());
    // The trailing slash keeps a sibling folder such as "Inbox2" from matching the "Inbox" prefix.
    // It also means the Inbox folder itself is never removed here.
    if (source.empty() || inbox.empty() || !source.starts_with(inbox + "/"))
        return;
    // A failed removal is only logged; the import's result stays as it was.
    if (const int error = FileOps::removeRecursive(source))
        Log::write("%@", {FileOps::errorText(error)});
}

void DocumentImport::cancel()
{
    // cancel takes its own copy of the pointer under the lock, so the conversion stays alive
    // during the call even if the worker clears the member meanwhile.
    if (const auto audio = conversion(); audio && !audio->finished())
        audio->cancel();
}

bool DocumentImport::isConverting() const
{
    const auto audio = conversion();
    return audio && !audio->finished();
}

std::shared_ptr<ToMp3> DocumentImport::conversion() const
{
    // The mutex guards only the pointer itself; the returned shared_ptr keeps the conversion alive
    // after the lock is released.
    std::lock_guard lock(mutex_);
    return audio_;
}

void DocumentImport::setConversion(std::shared_ptr<ToMp3> conversion)
{
    std::lock_guard lock(mutex_);
    audio_ = std::move(conversion);
}

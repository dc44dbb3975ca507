#pragma once

#include "platform/ui/JobProgress.h"

#include <memory>
#include <mutex>
#include <string>

class ProgressDisplay;
class ToMp3;

// The import of one outside file into the Documents root as a new, unread recording, without
// widgets: it reports on a ProgressDisplay and runs on the overlay's worker thread.
//
// A file whose lower-cased extension is one of the nine recording extensions is copied as it
// is, under its own name. Anything else is converted to MP3 (AmrToMp3 for AMR content, else
// AudioToMp3) and stored as the request's name, or the file's own base name, with "mp3".
// The stored name is the first free one of "base.ext", "base~1.ext", ... A failed copy or
// conversion stores and registers nothing. Afterwards the source is deleted when it came from
// another app and really lies in Documents/Inbox; a user's own file is never touched.
class DocumentImport {
public:
    struct Request {
        std::string path;
        // The name for a converted file, from the pickers; "" for the file's own.
        std::string importName;
        // Opened by another app: the file is the app's copy in the Inbox.
        bool isInbox = false;
    };
    struct Result {
        jobprogress::Outcome outcome = jobprogress::Outcome::Failed;
        // The stored recording's path when the outcome is Completed.
        std::string storedPath;
        // Why, when the outcome is Failed: the conversion's or the copy's reason.
        std::string failureReason;
    };

    static bool isRecordingExtension(const std::string &extension);
    // Copies source into the Documents root under a free name for name's base and lower-cased
    // extension and registers it as unread; "" when the copy failed, with error saying why.
    static std::string saveWithUrl(const std::string &source, const std::string &name, std::string *error);

    // The import, on a worker thread; ends with the display showing its outcome.
    Result importTask(const Request &request, ProgressDisplay &display);
    // Asks a running conversion to stop (the task then reports Cancelled). Any thread.
    void cancel();
    // Whether a conversion runs that has not finished. Any thread.
    bool isConverting() const;

private:
    Result convert(const Request &request, ProgressDisplay &display);
    // Saves the file as the new recording into result: Completed with its path, or Failed with
    // the reason (logged).
    static void store(Result &result, const std::string &source, const std::string &name);
    std::shared_ptr<ToMp3> conversion() const;
    void setConversion(std::shared_ptr<ToMp3> conversion);
    static void deleteInboxSource(const std::string &path);

    mutable std::mutex mutex_;
    std::shared_ptr<ToMp3> audio_;
};

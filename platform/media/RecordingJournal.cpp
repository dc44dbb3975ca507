/*
 * Keeps one journal per recording in the Incomplete directory. open names the journal after the
 * recording's device and inode numbers and writes a text header: the magic line, those two
 * numbers, then the path. addPacket buffers packet sizes, and commit appends them as raw 32-bit
 * numbers. finish closes the journal and deletes it along with the held-audio file beside it. read
 * parses a journal whatever part of it survived, and pending does this for every journal in the
 * directory.
 */
#include "platform/media/RecordingJournal.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char *magic = "voicerec-recording 1";
constexpr std::string_view suffix = ".journal";
constexpr std::string_view heldAudioSuffix = ".held";

// Retries writes interrupted by a signal and continues after short writes; a zero or failed write
// gives false.
bool writeAll(int fd, const void *data, size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}
} // namespace

RecordingJournal::~RecordingJournal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RecordingJournal::directory()
{
    return Paths::join(Paths::library(), "Incomplete");
}

bool RecordingJournal::open(const std::string &recordingPath)
{
    finish();
    // A fresh open may log its first failure again, even if an earlier journal already logged one.
    failureLogged_ = false;
    struct stat info {};
    if (::stat(recordingPath.c_str(), &info) != 0)
        return false;
    FileOps::createDirectories(directory(), 0700);
    // Naming by device and inode lets a recording that was renamed or moved still be matched to
    // its journal.
    path_ = Paths::join(directory(), std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + std::string(suffix));
    // O_TRUNC clears a leftover journal with the same name, so stale packet sizes never follow the
    // new header.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        logFailure("create");
        return false;
    }
    std::ostringstream header;
    header << magic << '\n' << info.st_dev << ' ' << info.st_ino << '\n' << recordingPath << '\n';
    const std::string text = header.str();
    // Not synced here: a recording's start waits for no disk (a sync takes a busy disk a
    // quarter of a second and more); the writer syncs the journal with the recording.
    if (!writeAll(fd_, text.data(), text.size()))
        logFailure("write");
    // Answers true even when the header write failed; that failure is only logged, and recording
    // continues.
    return true;
}

void RecordingJournal::sync()
{
    if (fd_ >= 0 && ::fdatasync(fd_) != 0)
        logFailure("sync");
}

void RecordingJournal::commit()
{
    // An empty buffer writes nothing, so calling commit again is harmless.
    if (fd_ < 0 || pending_.empty())
        return;
    // Sizes go out in the machine's byte order, and read copies them back the same way. On failure
    // pending_ is kept, not cleared.
    if (writeAll(fd_, pending_.data(), pending_.size() * sizeof(uint32_t)))
        pending_.clear();
    else
        logFailure("write");
}

void RecordingJournal::finish()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    // The journal is closed before it is deleted; the held audio beside it is deleted too.
    discard(path_);
    pending_.clear();
}

std::string RecordingJournal::heldAudioPath(const std::string &journalPath)
{
    // For "a.journal" the result is "a.held"; a path without the suffix just gets ".held" added.
    const std::string_view base = std::string_view(journalPath).ends_with(suffix)
                                      ? std::string_view(journalPath).substr(0, journalPath.size() - suffix.size())
                                      : std::string_view(journalPath);
    return std::string(base) + std::string(heldAudioSuffix);
}

void RecordingJournal::discard(const std::string &journalPath)
{
    ::unlink(heldAudioPath(journalPath).c_str());
    ::unlink(journalPath.c_str());
}

void RecordingJournal::logFailure(const char *what)
{
    if (!failureLogged_)
        Log::write("Could not %@ the journal %@: %@", {what, path_, FileOps::errorText(errno)});
    failureLogged_ = true;
}

// A journal is read as what a kill may have left of it: a header cut short names no recording
// (the entry has no path), and packet sizes end with the last whole one.
RecordingJournal::Entry RecordingJournal::read(const std::string &journalPath)
{
    Entry entry;
    entry.journalPath = journalPath;
    // An unreadable journal is treated as empty, which gives an entry with no path.
    const std::string content = FileOps::readFile(journalPath).value_or("");
    size_t next = 0;
    // The next line with its newline, or none where the journal ends first.
    const auto line = [&]() -> std::optional<std::string> {
        const size_t end = content.find('\n', next);
        if (end == std::string::npos)
            return std::nullopt;
        std::string text = content.substr(next, end - next);
        next = end + 1;
        return text;
    };
    const auto first = line();
    const auto identity = line();
    const auto path = line();
    unsigned long long device = 0, inode = 0;
    // Any missing line, a wrong magic, bad numbers or an empty path leaves path empty.
    if (first != magic || !identity || std::sscanf(identity->c_str(), "%llu %llu", &device, &inode) != 2 || !path ||
        path->empty())
        return entry;
    entry.device = dev_t(device);
    entry.inode = ino_t(inode);
    entry.path = *path;
    // Whole sizes only: ten bytes after the header give two sizes, and the two trailing bytes are
    // ignored.
    entry.packetSizes.resize((content.size() - next) / sizeof(uint32_t));
    if (!entry.packetSizes.empty())
        std::memcpy(entry.packetSizes.data(), content.data() + next, entry.packetSizes.size() * sizeof(uint32_t));
    return entry;
}

std::vector<RecordingJournal::Entry> RecordingJournal::pending()
{
    std::vector<Entry> entries;
    for (const auto &name : FileOps::listDirectory(directory()))
        if (name.ends_with(suffix))
            entries.push_back(read(Paths::join(directory(), name)));
    return entries;
}

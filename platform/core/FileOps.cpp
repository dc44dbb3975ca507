/*
 * Wraps POSIX file calls with errno-style results and adds crash-safe writing. New content goes to
 * a hidden or temporary file in the target's folder, is synced, then appears under its name in one
 * rename, after which the folder is synced. Moves rename first and fall back to such a copy across
 * file systems. Free names are found by publishing itself, retrying numbered names on EEXIST. A
 * file mask read at static initialisation is handed to child programs once the app makes its own
 * files private.
 */
#include "platform/core/FileOps.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

double toSeconds(const struct statx_timestamp &ts)
{
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Calls statx with the fields asked for in mask; follow chooses whether a final link is followed.
// Fields the file system did not fill are absent from stx_mask.
std::optional<struct statx> statPath(const std::string &path, unsigned mask, bool follow = true)
{
    struct statx st {};
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, path.c_str(), flags, mask, &st) != 0)
        return std::nullopt;
    return st;
}

// Short writes continue from where they stopped and EINTR retries; answers 0 or the errno value.
int writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Syncs the folder so a rename inside it survives a crash: "a.txt" syncs ".", and "/a" syncs "/".
// Only a failure to open the folder is reported.
int syncDirectoryOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::fsync(fd);
    ::close(fd);
    return 0;
}

// Removes name below dirfd, emptying a folder's contents first. Links are never followed, so a
// link to a folder is removed as a link. It carries on past errors and answers the first one.
int removeAt(int dirfd, const char *name)
{
    struct stat st {};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirfd, name, 0) == 0 ? 0 : errno;

    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    int result = 0;
    while (struct dirent *entry = ::readdir(dir)) {
        const std::string_view child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        if (const int err = removeAt(::dirfd(dir), entry->d_name); err && !result)
            result = err;
    }
    ::closedir(dir);
    if (::unlinkat(dirfd, name, AT_REMOVEDIR) != 0 && !result)
        result = errno;
    return result;
}

// Copies everything from in to out and syncs out; 0 or an errno value.
int copyContents(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (const int error = writeAll(out, buffer, size_t(n)))
            return error;
    }
    // Syncing before the caller renames is what lets the rename publish only complete content.
    return ::fsync(out) == 0 ? 0 : errno;
}

// A copy being made is named this and six random characters until it is complete.
constexpr std::string_view partialPrefix = ".partial-";

bool isPartialName(std::string_view name)
{
    // Requires exactly six characters after the prefix, as mkostemp fills XXXXXX, so a user's file
    // that merely starts with the prefix is left alone.
    return name.starts_with(partialPrefix) && name.size() == partialPrefix.size() + 6;
}

// A copy of a regular file written into a folder under a hidden temporary name, complete and
// synced before it is published under its real name in one rename; so a crash or a kill
// while it is written never leaves part of a file under that name. Unpublished, it goes with
// the object.
class PendingCopy {
public:
    // The copy gets mode, or the source's permissions when none is given.
    PendingCopy(const std::string &from, const std::string &folder, std::optional<mode_t> mode)
    {
        // Failures are kept in error_ rather than thrown; publish() then answers them.
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            error_ = errno;
            return;
        }
        struct stat st {};
        // Only regular files are copied: a folder gives EISDIR, and anything else gives EINVAL.
        if (::fstat(in, &st) != 0)
            error_ = errno;
        else if (!S_ISREG(st.st_mode))
            error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        else
            write(in, folder, mode.value_or(st.st_mode & 0777));
        ::close(in);
    }
    ~PendingCopy()
    {
        // path_ is cleared once the copy is published, so only an unpublished temporary file is
        // removed.
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    PendingCopy(const PendingCopy &) = delete;
    PendingCopy &operator=(const PendingCopy &) = delete;

    int error() const { return error_; }

    // Gives the copy its name: EEXIST when something has it already, unless replacing.
    int publish(const std::string &target, bool replacing = false)
    {
        if (error_)
            return error_;
        // rename replaces an existing target in one step. renameat2 with RENAME_NOREPLACE fails
        // with EEXIST instead, which publishUnderFreeName relies on.
        const int renamed = replacing ? ::rename(path_.c_str(), target.c_str())
                                      : ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (renamed != 0)
            return errno;
        path_.clear();
        // Its result is ignored: the rename has already happened.
        syncDirectoryOf(target);
        return 0;
    }

private:
    void write(int in, const std::string &folder, mode_t mode)
    {
        std::string path = Paths::join(folder, std::string(partialPrefix) + "XXXXXX");
        // mkostemp creates the file with owner-only permissions and replaces the six X's; fchmod
        // then sets the wanted mode.
        const int out = ::mkostemp(path.data(), O_CLOEXEC);
        if (out < 0) {
            error_ = errno;
            return;
        }
        path_ = path;
        error_ = ::fchmod(out, mode) == 0 ? copyContents(in, out) : errno;
        if (::close(out) != 0 && !error_)
            error_ = errno;
    }

    std::string path_;
    int error_ = 0;
};

// The name tried after n names were taken: name itself, then "base~n.ext".
std::string numberedName(const std::string &name, long n)
{
    // "take.m4a" with n 2 gives "take~2.m4a", and "notes" gives "notes~2".
    if (n == 0)
        return name;
    const std::string extension = Paths::extension(name);
    return Paths::deletingExtension(name) + "~" + std::to_string(n) + (extension.empty() ? "" : "." + extension);
}

// Publishes under folder/name or the first free numbered name by publish(path), which answers
// 0, EEXIST for a taken name (the next is tried; the publishing itself tells, so no other
// writer slips a file in between a test and the publishing) or another errno value. Answers
// the name used; none, with the errno value in error when given, when publishing failed.
std::optional<std::string> publishUnderFreeName(const std::string &folder, const std::string &name,
                                                const std::function<int(const std::string &)> &publish, int *error)
{
    // There is no upper bound: the loop ends only on success or on an error other than EEXIST.
    for (long n = 0;; ++n) {
        const std::string candidate = numberedName(name, n);
        const int result = publish(Paths::join(folder, candidate));
        if (result == 0)
            return candidate;
        if (result != EEXIST) {
            if (error)
                *error = result;
            return std::nullopt;
        }
    }
}

int renameNoReplace(const std::string &from, const std::string &to)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

} // namespace

std::vector<std::string> FileOps::listDirectory(const std::string &path, int *error)
{
    std::vector<std::string> names;
    int failure = 0;
    // On a read failure the names gathered so far are still answered, with the errno value in
    // error.
    if (DIR *dir = ::opendir(path.c_str())) {
        for (;;) {
            // readdir answers null with errno unchanged at the end of the list.
            errno = 0;
            const struct dirent *entry = ::readdir(dir);
            if (!entry) {
                failure = errno;
                break;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        ::closedir(dir);
    } else {
        failure = errno;
    }
    if (error)
        *error = failure;
    return names;
}

void FileOps::removeAbandonedCopies(const std::string &folder)
{
    // Recurses into subfolders; lstat keeps it from following links to folders elsewhere.
    for (const auto &name : listDirectory(folder)) {
        const std::string path = Paths::join(folder, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            removeAbandonedCopies(path);
        } else if (S_ISREG(st.st_mode) && isPartialName(name)) {
            if (::unlink(path.c_str()) == 0)
                Log::write("Removed %@, a copy cut short", {path});
            else
                Log::write("Could not remove %@, a copy cut short: %@", {path, errorText(errno)});
        }
    }
}

bool FileOps::exists(const std::string &path)
{
    struct stat st {};
    // Uses lstat, so a dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

bool FileOps::isDirectory(const std::string &path)
{
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileOps::isLink(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string FileOps::resolvedPath(const std::string &path)
{
    char resolved[PATH_MAX];
    // Empty when the path cannot be resolved, for example when it does not exist.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::optional<uint64_t> FileOps::fileSize(const std::string &path)
{
    const auto st = statPath(path, STATX_SIZE);
    if (!st)
        return std::nullopt;
    return st->stx_size;
}

std::optional<double> FileOps::creationDate(const std::string &path)
{
    const auto st = statPath(path, STATX_BTIME | STATX_MTIME);
    if (!st)
        return std::nullopt;
    // Uses the birth time when the file system reports it, else the last modification.
    if (st->stx_mask & STATX_BTIME)
        return toSeconds(st->stx_btime);
    return toSeconds(st->stx_mtime);
}

std::optional<FileOps::Status> FileOps::status(const std::string &path)
{
    const auto st = statPath(path, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME);
    if (!st)
        return std::nullopt;
    const bool born = st->stx_mask & STATX_BTIME;
    return Status{S_ISDIR(st->stx_mode), st->stx_size, toSeconds(born ? st->stx_btime : st->stx_mtime)};
}

std::optional<double> FileOps::modificationDate(const std::string &path)
{
    const auto st = statPath(path, STATX_MTIME);
    if (!st)
        return std::nullopt;
    return toSeconds(st->stx_mtime);
}

int FileOps::moveNoReplace(const std::string &from, const std::string &to)
{
    const int renamed = renameNoReplace(from, to);
    // Folders are not copied: across file systems they answer EXDEV.
    if (renamed != EXDEV || isDirectory(from))
        return renamed;
    PendingCopy copy(from, Paths::deletingLastComponent(to), std::nullopt);
    if (const int error = copy.publish(to))
        return error;
    // The source is removed only after the copy holds its name; if that removal fails, both files
    // exist.
    return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

std::optional<std::string> FileOps::moveToFreeName(const std::string &from, const std::string &folder,
                                                   const std::string &name, int *error)
{
    // Renamed while on one file system; across file systems copied once, then published.
    std::optional<PendingCopy> copy;
    // The first attempt decides the method: a rename on one file system, else one copy that each
    // later name only tries to publish.
    const auto used = publishUnderFreeName(folder, name, [&](const std::string &target) {
        if (!copy) {
            const int renamed = renameNoReplace(from, target);
            if (renamed != EXDEV || isDirectory(from))
                return renamed;
            copy.emplace(from, folder, std::nullopt);
        }
        return copy->publish(target);
    }, error);
    // A copy published under the name is kept even when removing the source fails; the answer is
    // then none.
    if (used && copy && ::unlink(from.c_str()) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return used;
}

int FileOps::replace(const std::string &from, const std::string &to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    if (errno != EXDEV)
        return errno;
    // Another file system: a complete copy beside the target first, then one rename over it.
    PendingCopy copy(from, Paths::deletingLastComponent(to), std::nullopt);
    if (const int error = copy.publish(to, true))
        return error;
    // The source is removed only once the copy has replaced the target.
    return removeRecursive(from);
}

int FileOps::copyFile(const std::string &from, const std::string &to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    ::fstat(in, &st);
    // O_EXCL makes an existing target an error; the copy takes the source's permission bits.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    int result = copyContents(in, out);
    ::close(in);
    if (::close(out) != 0 && !result)
        result = errno;
    // After a failed copy, the file created at to is removed.
    if (result)
        ::unlink(to.c_str());
    return result;
}

std::string FileOps::copyToFreeName(const std::string &from, const std::string &dir, const std::string &name,
                                    int *error, mode_t mode)
{
    // The copy is written once, then each numbered name is tried by renaming it.
    PendingCopy copy(from, dir, mode);
    if (copy.error()) {
        if (error)
            *error = copy.error();
        return {};
    }
    const auto used = publishUnderFreeName(dir, name, [&copy](const std::string &target) { return copy.publish(target); }, error);
    return used ? Paths::join(dir, *used) : std::string();
}

int FileOps::removeRecursive(const std::string &path)
{
    return removeAt(AT_FDCWD, path.c_str());
}

int FileOps::createDirectories(const std::string &path, mode_t mode)
{
    if (path.empty())
        return ENOENT;
    if (isDirectory(path))
        return 0;
    // Creates each prefix ending before a slash, then the whole path: "/a/b" tries "/a" then
    // "/a/b". Starting at 1 skips the root of an absolute path.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return errno;
    }
    // mkdir answers EEXIST for a file as for a folder, so an existing file at path is caught here
    // as ENOTDIR.
    return isDirectory(path) ? 0 : ENOTDIR;
}

int FileOps::writeAtomically(const std::string &path, const std::string &content, mode_t mode)
{
    // The temporary file sits beside path so the final rename stays on one file system.
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return errno;
    int result = writeAll(fd, content.data(), content.size());
    if (!result && ::fchmod(fd, mode) != 0)
        result = errno;
    if (!result && ::fsync(fd) != 0)
        result = errno;
    if (::close(fd) != 0 && !result)
        result = errno;
    if (!result && ::rename(tmp.c_str(), path.c_str()) != 0)
        result = errno;
    // Any failure removes the temporary file and leaves path as it was.
    if (result) {
        ::unlink(tmp.c_str());
        return result;
    }
    syncDirectoryOf(path);
    return 0;
}

std::optional<std::string> FileOps::readFile(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string content;
    char buffer[1 << 16];
    size_t n;
    // fread answers 0 at the end and on an error alike; ferror tells them apart.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return content;
}

std::optional<uint64_t> FileOps::freeSpace(const std::string &path)
{
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return std::nullopt;
    // f_bavail counts the blocks available to unprivileged users, in units of f_frsize.
    return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

std::string FileOps::errorText(int error)
{
    return std::strerror(error);
}

namespace {

// The user's mask as a program of the app that made its files private hands it on to the one
// it runs in its place (voicerec runs voicerec-app): that one starts with the private mask.
constexpr const char *userMaskVariable = "VOICEREC_USER_UMASK";

// Reads the mask a parent program handed on: octal text up to 0777, with nothing after the digits.
// Anything else counts as none.
std::optional<mode_t> handedOnMask()
{
    const char *text = std::getenv(userMaskVariable);
    if (!text || !*text)
        return std::nullopt;
    char *end = nullptr;
    const unsigned long mask = std::strtoul(text, &end, 8);
    if (*end || mask > 0777)
        return std::nullopt;
    return mode_t(mask);
}

// Read while the process is still one thread (static initialisation), before main changes it.
const mode_t startingMask = [] {
    if (const auto mask = handedOnMask())
        return *mask;
    // umask can only be read by setting it, so it is set and then restored.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}();

} // namespace

// Gives owner-only permissions to files the app creates from now on, and exports the starting mask
// so a program this one runs in its place can recover it.
void FileOps::keepNewFilesPrivate()
{
    ::umask(077);
    char text[8];
    // "%03o" writes a mask such as 022 as "022", the octal text handedOnMask parses.
    std::snprintf(text, sizeof text, "%03o", unsigned(startingMask));
    ::setenv(userMaskVariable, text, 1);
}

mode_t FileOps::userMask()
{
    // The mask from before keepNewFilesPrivate, whether read at start or handed on.
    return startingMask;
}

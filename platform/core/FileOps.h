#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// File-system operations with the semantics the app relies on. Errors are returned as errno
// values (0 for success) with strerror-style descriptions from errorText().
class FileOps {
public:
    // The names in a directory, without "." and "..". A read error ends the list early
    // (the names read so far are returned); a directory that cannot be opened gives none.
    // When error is given it receives 0 or the errno value of the failure.
    static std::vector<std::string> listDirectory(const std::string &path, int *error = nullptr);
    static bool exists(const std::string &path);
    // Follows symbolic links: a link to a directory is a directory.
    static bool isDirectory(const std::string &path);
    // Whether the path itself is a symbolic link (not followed).
    static bool isLink(const std::string &path);
    // The absolute path with every link, "." and ".." resolved; "" when it does not exist.
    static std::string resolvedPath(const std::string &path);
    static std::optional<uint64_t> fileSize(const std::string &path);
    // Birth time where the file system keeps one, the modification time otherwise; in seconds
    // since the epoch with nanoseconds.
    static std::optional<double> creationDate(const std::string &path);
    static std::optional<double> modificationDate(const std::string &path);
    // What the calls above answer, read in one system call (links followed).
    struct Status {
        bool isDirectory = false;
        uint64_t size = 0;
        double creationDate = 0;
    };
    static std::optional<Status> status(const std::string &path);

    // Moves from → to without ever replacing an existing target: EEXIST when something is there.
    // Across file systems a regular file is copied under a hidden temporary name beside the
    // target, synced, renamed to the target and the source unlinked, so nothing but the whole
    // file ever has the target's name (directories are moved only within one file system: EXDEV).
    static int moveNoReplace(const std::string &from, const std::string &to);
    // Moves from → folder/name, or to "base~N.ext" with the first free N from 1 when the name
    // is taken; never replaces (across file systems as moveNoReplace does, copying once).
    // Answers the name used; none when the move failed, with the errno value in error when given.
    static std::optional<std::string> moveToFreeName(const std::string &from, const std::string &folder,
                                                     const std::string &name, int *error = nullptr);
    // Replaces the target in one step (rename(2)). Across file systems the file is first copied
    // beside the target, so the old file stays whole until the new one is complete. Only for
    // callers that replace on purpose.
    static int replace(const std::string &from, const std::string &to);
    // Copies a regular file to a new path (O_EXCL) and syncs it.
    static int copyFile(const std::string &from, const std::string &to);
    // Copies a regular file into dir as name or, when that is taken, as the first free
    // "stem~N.ext" (N from 1), with the given permissions. The copy is written under a hidden
    // temporary name and renamed when complete, so a crash leaves no part of a file under a
    // real name. Answers the new path; "" with error set when the copy failed.
    static std::string copyToFreeName(const std::string &from, const std::string &dir, const std::string &name,
                                      int *error = nullptr, mode_t mode = 0600);
    // Removes a file, or a directory with everything below it; links are removed, never followed.
    static int removeRecursive(const std::string &path);
    // Removes the hidden copies that copies and moves cut short by a kill left in folder and the
    // folders below it (links are not followed). Only while no copy is being made there: at a
    // start, before anything copies.
    static void removeAbandonedCopies(const std::string &folder);
    // Creates the directory with any missing parents; success when it exists already.
    static int createDirectories(const std::string &path, mode_t mode = 0755);
    // Writes a whole file through a temporary file beside it, fsync and rename, so a crash
    // or a full disk leaves either the old content or the new, never a mix.
    static int writeAtomically(const std::string &path, const std::string &content, mode_t mode = 0600);
    static std::optional<std::string> readFile(const std::string &path);
    // Bytes available to the app on the volume holding path (f_bavail × f_frsize).
    static std::optional<uint64_t> freeSpace(const std::string &path);

    static std::string errorText(int error);

    // From now on every file and folder the process creates is private to the user (mask 077):
    // recordings, settings, copies, temporary files. Called first thing in main. The user's
    // own mask is handed on to the programs the process runs in its place.
    static void keepNewFilesPrivate();
    // The file-creation mask the process started with, for what it makes for the user.
    static mode_t userMask();
    // The permissions of a file made for the user outside the app home: read and write for
    // everyone the user's own mask allows (0644 under the usual 022).
    static mode_t userFileMode() { return 0666 & ~userMask(); }
    static mode_t userFolderMode() { return 0777 & ~userMask(); }
};

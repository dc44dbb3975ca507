#include "platform/core/FileOps.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(FileOps, MoveNeverReplacesAnExistingTarget)
{
    test::TempDir dir;
    test::writeFile(dir.file("a.mp3"), "new");
    test::writeFile(dir.file("b.mp3"), "old");

    EXPECT_EQ(FileOps::moveNoReplace(dir.file("a.mp3"), dir.file("b.mp3")), EEXIST);
    EXPECT_EQ(FileOps::readFile(dir.file("b.mp3")), "old");
    EXPECT_EQ(FileOps::readFile(dir.file("a.mp3")), "new");

    EXPECT_EQ(FileOps::moveNoReplace(dir.file("a.mp3"), dir.file("c.mp3")), 0);
    EXPECT_FALSE(FileOps::exists(dir.file("a.mp3")));
    EXPECT_EQ(FileOps::readFile(dir.file("c.mp3")), "new");
}

TEST(FileOps, ListingSkipsDotEntriesAndDirectoriesFollowLinks)
{
    test::TempDir dir;
    FileOps::createDirectories(dir.file("folder/inner"));
    test::writeFile(dir.file("file.wav"), "x");
    ASSERT_EQ(::symlink(dir.file("folder").c_str(), dir.file("link").c_str()), 0);

    auto names = FileOps::listDirectory(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file.wav", "folder", "link"}));
    EXPECT_TRUE(FileOps::isDirectory(dir.file("link")));
    EXPECT_FALSE(FileOps::isDirectory(dir.file("file.wav")));
    EXPECT_TRUE(FileOps::listDirectory(dir.file("missing")).empty());
}

TEST(FileOps, RecursiveRemovalDoesNotFollowLinks)
{
    test::TempDir dir;
    test::TempDir outside;
    test::writeFile(outside.file("keep.txt"), "keep");
    FileOps::createDirectories(dir.file("tree/sub"));
    test::writeFile(dir.file("tree/sub/x"), "x");
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("tree/link").c_str()), 0);

    EXPECT_EQ(FileOps::removeRecursive(dir.file("tree")), 0);
    EXPECT_FALSE(FileOps::exists(dir.file("tree")));
    EXPECT_EQ(FileOps::readFile(outside.file("keep.txt")), "keep");
}

TEST(FileOps, AtomicWriteLeavesTheOldContentWhenItFails)
{
    test::TempDir dir;
    const std::string path = dir.file("settings.plist");
    ASSERT_EQ(FileOps::writeAtomically(path, "first", 0600), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A directory that cannot take the temporary file makes the write fail.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    const int result = FileOps::writeAtomically(path, "second", 0600);
    ::chmod(dir.path().c_str(), 0700);
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_NE(result, 0);
    }
    if (result != 0) {
        EXPECT_EQ(FileOps::readFile(path), "first");
    }
}

TEST(FileOps, CreationDateAndSize)
{
    test::TempDir dir;
    test::writeFile(dir.file("a"), "12345");
    EXPECT_EQ(FileOps::fileSize(dir.file("a")), 5u);
    ASSERT_TRUE(FileOps::creationDate(dir.file("a")));
    EXPECT_NEAR(*FileOps::creationDate(dir.file("a")), double(::time(nullptr)), 5.0);
    EXPECT_FALSE(FileOps::fileSize(dir.file("missing")));
    EXPECT_TRUE(FileOps::freeSpace(dir.path()).value_or(0) > 0);
}

namespace {

// A folder on the memory file system, removed with everything in it when the object goes.
class MemoryDir {
public:
    MemoryDir()
    {
        path_ = "/dev/shm/voicerec-fixture-XXXXXX";
        if (!::mkdtemp(path_.data()))
            path_.clear();
    }
    ~MemoryDir()
    {
        if (!path_.empty())
            FileOps::removeRecursive(path_);
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

bool sameFileSystem(const std::string &a, const std::string &b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// Runs operation in a child process at the lowest priority and stops the child as soon as it
// creates a file in folder, that is before it has written much of a large file; answers the
// child, stopped, or -1 when it created nothing within the time allowed.
pid_t stoppedAtItsFirstFile(const std::string &folder, const std::function<void()> &operation)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, folder.c_str(), IN_CREATE);
    const pid_t child = ::fork();
    if (child == 0) {
        ::nice(19);
        operation();
        ::_exit(0);
    }
    pollfd created{watch, POLLIN, 0};
    const bool seen = ::poll(&created, 1, 30000) == 1;
    ::kill(child, seen ? SIGSTOP : SIGKILL);
    ::close(watch);
    if (!seen)
        ::waitpid(child, nullptr, 0);
    return seen ? child : -1;
}

} // namespace

// A copy, or a move across file systems, killed at any moment leaves nothing under the target's
// name but the whole file (a part of one there would be listed, imported or kept as whole), and
// the source as it was. Each operation is stopped as it creates its first file, then killed.
TEST(FileOps, ACopyKilledMidwayLeavesNoPartOfAFileUnderTheTargetName)
{
    test::TempDir dir;
    MemoryDir memory;
    if (memory.path().empty() || sameFileSystem(memory.path(), dir.path()))
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    constexpr off_t size = off_t(512) << 20;
    const struct {
        const char *name;
        std::function<void(const std::string &source, const std::string &folder)> operation;
    } cases[] = {
        {"moveNoReplace", [](const std::string &source, const std::string &folder) { FileOps::moveNoReplace(source, folder + "/memo.wav"); }},
        {"moveToFreeName", [](const std::string &source, const std::string &folder) { FileOps::moveToFreeName(source, folder, "memo.wav"); }},
        {"replace", [](const std::string &source, const std::string &folder) { FileOps::replace(source, folder + "/memo.wav"); }},
        {"copyToFreeName", [](const std::string &source, const std::string &folder) { FileOps::copyToFreeName(source, folder, "memo.wav"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A large file that takes no memory: the copy writes it all, the stop comes first.
        const std::string source = memory.path() + "/memo.wav";
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        const std::string folder = dir.file(c.name);
        FileOps::createDirectories(folder);
        const std::string target = folder + "/memo.wav";

        const pid_t child = stoppedAtItsFirstFile(folder, [&] { c.operation(source, folder); });
        ASSERT_GT(child, 0) << "the operation created no file";
        const auto whileStopped = FileOps::fileSize(target);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        EXPECT_TRUE(!whileStopped || *whileStopped == uint64_t(size)) << "a part of the file had the target's name";
        EXPECT_TRUE(!FileOps::exists(target) || FileOps::fileSize(target) == uint64_t(size));
        EXPECT_EQ(FileOps::fileSize(source), uint64_t(size)) << "the source stays whole";
        for (const std::string &name : FileOps::listDirectory(folder))
            EXPECT_TRUE(name == "memo.wav" || name.starts_with(".")) << name << " would be listed";
    }
}

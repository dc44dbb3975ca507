// The album export writes into the user's videos folder: what it makes there is the user's, with
// the permissions of the user's other files, while the app keeps its own files private.
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/services/VideosFolderAlbum.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
mode_t permissions(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}
} // namespace

TEST(VideosFolderAlbum, theMovieAndAFolderMadeForItHaveTheUsersPermissions)
{
    FileOps::keepNewFilesPrivate();
    test::TempDir dir;
    const std::string videos = dir.file("Videos");
    setenv("VOICEREC_VIDEOS_DIR", videos.c_str(), 1);
    // The movie the app made, private as all its files are.
    test::writeFile(dir.file("temp.mp4"), "movie");
    ASSERT_EQ(permissions(dir.file("temp.mp4")), 0600u);

    VideosFolderAlbum album;
    ASSERT_EQ(album.authorizationStatus(), PhotoAlbum::Authorization::Authorized);
    std::string error;
    EXPECT_TRUE(album.saveVideo(dir.file("temp.mp4"), "memo.mp4", &error)) << error;
    EXPECT_EQ(permissions(videos), FileOps::userFolderMode());
    EXPECT_EQ(permissions(Paths::join(videos, "memo.mp4")), FileOps::userFileMode());
    EXPECT_EQ(FileOps::readFile(Paths::join(videos, "memo.mp4")), "movie");
    unsetenv("VOICEREC_VIDEOS_DIR");
}

#include "platform/services/VideosFolderAlbum.h"

#include "platform/core/FileOps.h"

#include <QStandardPaths>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string VideosFolderAlbum::folder()
{
    if (const char *dir = std::getenv("VOICEREC_VIDEOS_DIR"); dir && *dir)
        return dir;
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString();
}

PhotoAlbum::Authorization VideosFolderAlbum::authorizationStatus()
{
    const std::string dir = folder();
    // The user's own folder: made as the user's other folders are, not private as the app's.
    if (!dir.empty() && !FileOps::isDirectory(dir) && FileOps::createDirectories(dir) == 0)
        ::chmod(dir.c_str(), FileOps::userFolderMode());
    return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0 ? Authorization::Authorized : Authorization::Denied;
}

bool VideosFolderAlbum::saveVideo(const std::string &path, const std::string &name, std::string *error)
{
    int code = 0;
    // The movie is the user's: readable as the user's other files are.
    if (!FileOps::copyToFreeName(path, folder(), name, &code, FileOps::userFileMode()).empty())
        return true;
    if (error)
        *error = FileOps::errorText(code);
    return false;
}

#include "platform/services/VideosFolderAlbum.h"

#include "platform/core/FileOps.h"

#include <QStandardPaths>
#include <cstdlib>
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
    FileOps::createDirectories(dir);
    return !dir.empty() && ::access(dir.c_str(), W_OK | X_OK) == 0 ? Authorization::Authorized : Authorization::Denied;
}

std::string VideosFolderAlbum::saveVideo(const std::string &path, const std::string &name)
{
    int error = 0;
    if (FileOps::copyToFreeName(path, folder(), name, &error).empty())
        return FileOps::errorText(error);
    return {};
}

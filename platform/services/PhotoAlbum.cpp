#include "platform/services/PhotoAlbum.h"

#include "platform/services/VideosFolderAlbum.h"

namespace {
std::unique_ptr<PhotoAlbum> &instance()
{
    static std::unique_ptr<PhotoAlbum> album;
    return album;
}
} // namespace

PhotoAlbum &PhotoAlbum::shared()
{
    auto &album = instance();
    if (!album)
        album = std::make_unique<VideosFolderAlbum>();
    return *album;
}

void PhotoAlbum::setShared(std::unique_ptr<PhotoAlbum> album)
{
    instance() = std::move(album);
}

/*
 * Routes the shared PhotoAlbum through SharedService, with VideosFolderAlbum used when nothing was
 * installed.
 */
#include "platform/services/PhotoAlbum.h"

#include "platform/services/SharedService.h"
#include "platform/services/VideosFolderAlbum.h"

PhotoAlbum &PhotoAlbum::shared()
{
    return SharedService<PhotoAlbum>::get<VideosFolderAlbum>();
}

void PhotoAlbum::setShared(std::unique_ptr<PhotoAlbum> album)
{
    SharedService<PhotoAlbum>::set(std::move(album));
}

/*
 * Installs a fresh album fake, and records or refuses each save under one mutex, so saves from
 * several threads and saved() copies do not interleave.
 */
#include "tests/fakes/FakePhotoAlbum.h"

#include "platform/core/FileOps.h"

FakePhotoAlbum &FakePhotoAlbum::install()
{
    auto fake = std::make_unique<FakePhotoAlbum>();
    FakePhotoAlbum &installed = *fake;
    PhotoAlbum::setShared(std::move(fake));
    return installed;
}

bool FakePhotoAlbum::saveVideo(const std::string &path, const std::string &name, std::string *error)
{
    std::lock_guard lock(mutex_);
    // An empty refusal accepts: the save records the name and the file's size, 0 when the size
    // cannot be read.
    if (refusal.empty()) {
        saved_.push_back({name, FileOps::fileSize(path).value_or(0)});
        return true;
    }
    // With no error slot the refusal text is dropped, but the save still fails.
    if (error)
        *error = refusal;
    return false;
}

std::vector<FakePhotoAlbum::Saved> FakePhotoAlbum::saved() const
{
    std::lock_guard lock(mutex_);
    return saved_;
}

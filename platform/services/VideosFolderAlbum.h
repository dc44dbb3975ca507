#pragma once

#include "platform/services/PhotoAlbum.h"

// The user's videos folder as the photo album: made when missing, authorized when writable.
class VideosFolderAlbum : public PhotoAlbum {
public:
    // $VOICEREC_VIDEOS_DIR when set, else the XDG videos directory.
    static std::string folder();

    Authorization authorizationStatus() override;
    bool saveVideo(const std::string &path, const std::string &name, std::string *error) override;
};

#pragma once

#include <memory>
#include <string>

// Where movies are saved for the user to find with their other videos: on Linux the user's
// videos folder (the XDG videos directory; $VOICEREC_VIDEOS_DIR overrides it). Tests install a
// FakePhotoAlbum with setShared().
class PhotoAlbum {
public:
    enum class Authorization { NotDetermined, Denied, Authorized };

    virtual ~PhotoAlbum() = default;

    // The instance in use: the videos folder unless another was installed.
    static PhotoAlbum &shared();
    static void setShared(std::unique_ptr<PhotoAlbum> album);

    // Authorized when the album can be written, denied otherwise. Main thread.
    virtual Authorization authorizationStatus() = 0;
    // Copies the movie into the album as name ("base~N.ext" with the first free N when taken,
    // never replacing a file) and waits for it. Answers false with error saying why when it
    // failed; a failed save leaves nothing in the album. Any thread.
    virtual bool saveVideo(const std::string &path, const std::string &name, std::string *error) = 0;
};

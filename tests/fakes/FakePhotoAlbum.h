#pragma once

#include "platform/services/PhotoAlbum.h"

#include <mutex>
#include <vector>

// An album that keeps the names and sizes of the movies saved to it; it can be denied or made
// to refuse saves. Safe to save from any thread.
class FakePhotoAlbum : public PhotoAlbum {
public:
    struct Saved {
        std::string name;
        uint64_t size = 0;
    };

    // Installs a fresh fake as the shared instance and answers it.
    static FakePhotoAlbum &install();

    Authorization authorizationStatus() override { return authorization; }
    bool saveVideo(const std::string &path, const std::string &name, std::string *error) override;
    std::vector<Saved> saved() const;

    Authorization authorization = Authorization::NotDetermined;
    // The error every save answers; "" to keep the movies.
    std::string refusal;

private:
    mutable std::mutex mutex_;
    std::vector<Saved> saved_;
};

/*
 * Builds the now-playing info. The title and album come only from a live item and its parent,
 * while the times, the artist name and the artwork path are set on every call.
 */
#include "files/NowPlayingDisplay.h"

#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"

NowPlayingInfo updateNowPlayingInfo(const RecordItem::Ptr &item, double duration, double elapsed)
{
    NowPlayingInfo info;
    if (item) {
        info.title = item->displayFilemame();
        if (const auto parent = item->parent())
            info.album = parent->displayFilemame();
    }
    info.duration = duration;
    info.elapsed = elapsed;
    info.artists = {localized("CFBundleName")};
    info.artworkPath = Paths::resource("Empty.png");
    return info;
}

#pragma once

#include "platform/services/NowPlaying.h"
#include "store/RecordItem.h"

// The desktop's now-playing display of a recording: its name, the folder (or root) it is in, the
// app's name as the artist, the app's empty artwork, and its length and elapsed time in seconds.
// Without a recording only the times are filled in.
NowPlayingInfo updateNowPlayingInfo(const RecordItem::Ptr &item, double duration, double elapsed);

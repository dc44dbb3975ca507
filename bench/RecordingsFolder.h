#pragma once

// The folder of many recordings the listing benchmarks read: files of 2000 bytes named
// "Recording 00000.mp3", "Recording 00001.m4a", ..., every tenth one unread, as after a day of
// recording.

#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "store/RecordManager.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

inline std::string recordingName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "Recording %05d.%s", i, i % 2 ? "m4a" : "mp3");
    return name;
}

// Makes the folder of the Documents root with count recordings; answers its path.
inline std::string makeRecordingsFolder(const std::string &name, int count)
{
    const std::string folder = Paths::join(RecordManager::documentRoot(), name);
    FileOps::createDirectories(folder);
    const std::string content(2000, 'x');
    for (int i = 0; i < count; ++i)
        std::ofstream(Paths::join(folder, recordingName(i)), std::ios::binary) << content;
    for (int i = 0; i < count; i += 10)
        RecordManager::shared().setRead(false, name + RecordManager::componentsSeparator() + recordingName(i), false);
    return folder;
}

} // namespace bench

#pragma once

#include "platform/core/Paths.h"
#include "store/RecordManager.h"
#include "tests/support/AmrFiles.h"
#include "tests/support/TestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>
#include <string>

// Recordings of the Documents root made for the tests of the list's edits and menus.
namespace test {

inline RecordItem::Ptr child(const RecordItem::Ptr &folder, const std::string &name)
{
    for (const auto &item : folder->children())
        if (item->filename() == name)
            return item;
    return nullptr;
}

// The container and the codec of a file's first audio stream, as FFmpeg names them.
inline std::pair<std::string, std::string> probe(const std::string &path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return {};
    std::pair<std::string, std::string> names;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        names.first = context->iformat->name;
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                names.second = avcodec_get_name(context->streams[i]->codecpar->codec_id);
                break;
            }
    }
    avformat_close_input(&context);
    return names;
}

// A recording of the Documents root: a 2 s tone in the given format.
inline RecordItem::Ptr recording(const std::string &name)
{
    const std::string path = Paths::join(RecordManager::documentRoot(), name);
    if (Paths::extension(name) == "amr") {
        makeAmr(path, 2);
    } else {
        EXPECT_TRUE(test::makeMedia("sine=frequency=440:duration=2", {"-ar", "44100", "-ac", "1"}, path));
    }
    RecordManager::shared().addItemWithPath(name);
    return child(RecordManager::shared().localRoot(), name);
}

} // namespace test

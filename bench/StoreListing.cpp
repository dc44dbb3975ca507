// Lists a folder of 10,000 recordings the way the list screen does: the children loaded from
// disk, then the name, detail line and unread mark of every row (no durations measured).
// Prints the medians of interleaved pairs with `ls -l` listing the same folder, and the ratio,
// the start-up (the same on an empty folder) subtracted on both sides.
//
//   build/bench/bench_store_listing [count=10000] [pairs=5]
#include "bench/BenchSupport.h"
#include "bench/RecordingsFolder.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "store/RecordItem.h"
#include "store/RecordManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Listing {
    size_t characters = 0;
    size_t unread = 0;
};

// Everything a row shows, for every child of a freshly made node of folder.
Listing listRows(const std::string &folder)
{
    const RecordItem::Ptr node = RecordItem::initWithPath(folder);
    node->setCustomDisplayName("Bench");
    Listing listing;
    for (const RecordItem::Ptr &row : node->children()) {
        listing.characters += row->displayFilemame().size() + row->displayIntro().size();
        listing.unread += row->isRead() ? 0 : 1;
    }
    return listing;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bench::WorkDir dir;
    if (!std::getenv("VOICEREC_RESOURCES"))
        setenv("VOICEREC_RESOURCES", VOICEREC_SOURCE_DIR "/resources", 1);

    const std::string folder = bench::makeRecordingsFolder("Bench", count);
    const std::string empty = Paths::join(RecordManager::documentRoot(), "Empty");
    FileOps::createDirectories(empty);

    Listing listing;
    const bench::Comparison comparison{"listing (rows, marks)",
                                       "ls -l --time=birth",
                                       [&] { return (listing = listRows(folder)).characters > 0; },
                                       [&] { return bench::run({"ls", "-l", "--time=birth", folder}); },
                                       [&] { return listRows(empty).characters == 0; },
                                       [&] { return bench::run({"ls", "-l", "--time=birth", empty}); }};
    std::printf("listing %d recordings: children, name, detail line and unread mark of every row\n", count);
    bench::printHeader(pairs);
    bench::print(comparison, bench::compare(comparison, pairs));
    std::printf("%-26s %zu characters, %zu unread rows\n", "", listing.characters, listing.unread);
    return 0;
}

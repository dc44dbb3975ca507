// Lists a folder of 10,000 recordings the way the list screen does: the children loaded from
// disk, then the name, detail line and unread mark of every row (no durations measured).
// Prints the best of five runs next to `ls -l` listing the same folder, and the ratio.
//
//   build/bench/bench_store_listing [count]
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "store/RecordItem.h"
#include "store/RecordManager.h"

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double bestOf(int runs, const std::function<void()> &work)
{
    double best = secondsOf(work);
    for (int i = 1; i < runs; ++i)
        best = std::min(best, secondsOf(work));
    return best;
}

// Everything a row shows, for every child of a freshly made node of folder.
size_t listRows(const std::string &folder)
{
    const RecordItem::Ptr node = RecordItem::initWithPath(folder);
    node->setCustomDisplayName("Bench");
    size_t characters = 0;
    for (const RecordItem::Ptr &row : node->children()) {
        characters += row->displayFilemame().size() + row->displayIntro().size();
        characters += row->isRead() ? 0 : 1;
    }
    return characters;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string home = (std::filesystem::temp_directory_path() / "voicerec-bench-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 1;
    setenv("VOICEREC_HOME", home.c_str(), 1);
    if (!std::getenv("VOICEREC_RESOURCES"))
        setenv("VOICEREC_RESOURCES", VOICEREC_SOURCE_DIR "/resources", 1);

    const std::string folder = Paths::join(RecordManager::documentRoot(), "Bench");
    FileOps::createDirectories(folder);
    const std::string content(2000, 'x');
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Recording %05d.%s", i, i % 2 ? "m4a" : "mp3");
        std::ofstream(Paths::join(folder, name), std::ios::binary) << content;
    }
    // Some unread marks, as after a day of recording.
    for (int i = 0; i < count; i += 10)
        RecordManager::shared().setRead(false, "Bench" + RecordManager::componentsSeparator() + std::to_string(i), false);

    size_t rows = 0;
    const double ours = bestOf(5, [&] { rows = listRows(folder); });
    const double reference = bestOf(5, [&] {
        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        ls.start("ls", {"-l", "--time=birth", QString::fromStdString(folder)});
        ls.waitForFinished(-1);
    });

    std::printf("listing %d recordings (children, name, detail line, unread mark): %.3f s (%zu characters)\n",
                count, ours, rows);
    std::printf("ls -l --time=birth of the same folder: %.3f s; ratio %.2f\n", reference, ours / reference);
    std::filesystem::remove_all(home);
    return 0;
}

// The file list on a folder of 10,000 recordings, drawn offscreen in a phone-sized window: from
// the level's first reload to its first painted frame with rows (children loaded from disk on the
// worker, the section list installed, the table drawn), a scroll from the top to the bottom a
// page at a time (each page painted), and the resident memory the level adds. Each beside the
// store's listing of the same folder in the same run (children loaded from disk, then the name,
// detail line and unread mark of every row: what the rows need), and the ratios.
// Target: the first frame under 0.2 s.
//
//   build/bench/bench_list [count=10000] [pairs=5]
#include "bench/BenchSupport.h"
#include "bench/RecordingsFolder.h"
#include "files/FileListTableViewController.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkerThreads.h"
#include "store/RecordItem.h"
#include "store/RecordManager.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Notes the first paint of the table's rows; the paint is done once the event has been handled.
class RowsPainted : public QObject {
public:
    explicit RowsPainted(TableView &table) : table_(table) { table.viewport()->installEventFilter(this); }
    ~RowsPainted() override { table_.viewport()->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && table_.numberOfSections() > 0 && table_.numberOfRowsInSection(0) > 0)
            painted = true;
        return false;
    }

private:
    TableView &table_;
};

// One level of the list showing the folder, with the node it shows.
struct Level {
    RecordItem::Ptr folder;
    std::unique_ptr<FileListTableViewController> list;
};

// Makes a level for a fresh node of the folder (its children not read yet), shown in the window,
// and answers it once its first frame with rows has been painted.
Level showLevel(const std::string &folder, QWidget &window)
{
    Level level{RecordItem::initWithPath(folder), std::make_unique<FileListTableViewController>()};
    QWidget *view = level.list->view();
    view->setParent(&window);
    view->setGeometry(window.rect());
    view->show();
    QCoreApplication::processEvents(); // the empty table's own first paint
    level.list->session().setParentItem(level.folder);
    RowsPainted watch(*level.list->tableView());
    level.list->session().reloadFiles();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return level;
}

// Scrolls the level from the top to the bottom a page at a time, each page painted; answers the
// number of pages.
int scrollThrough(FileListTableViewController &list)
{
    TableView &table = *list.tableView();
    const int page = table.viewport()->height();
    const int bottom = std::max(0, int(table.contentHeight()) - page);
    int pages = 0;
    for (int y = 0;; y = std::min(bottom, y + page)) {
        table.setContentOffset(QPoint(0, y));
        table.viewport()->repaint();
        ++pages;
        if (y == bottom)
            break;
    }
    table.scrollToTop();
    return pages;
}

// Everything a row shows, for every child of a fresh node of the folder (kept in node).
size_t listRows(const std::string &folder, RecordItem::Ptr &node)
{
    node = RecordItem::initWithPath(folder);
    size_t characters = 0;
    for (const RecordItem::Ptr &row : node->children())
        characters += row->displayFilemame().size() + row->displayIntro().size() + (row->isRead() ? 0 : 1);
    return characters;
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bench::WorkDir dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VOICEREC_RESOURCES", VOICEREC_SOURCE_DIR "/resources", 0);
    QApplication app(argc, argv);

    const std::string folder = bench::makeRecordingsFolder("Bench", count);
    const std::string one = bench::makeRecordingsFolder("One", 1);

    QWidget window;
    window.resize(375, 667);
    window.show();
    QCoreApplication::processEvents();
    // Fonts, icons and the overlay are loaded once, by a level of one row.
    showLevel(one, window);

    // Memory: each side kept alive while the next is measured, so neither reuses the other's.
    const double base = residentMegabytes();
    RecordItem::Ptr listed;
    listRows(folder, listed);
    const double afterListing = residentMegabytes();
    Level shown = showLevel(folder, window);
    const double afterLevel = residentMegabytes();

    const int pages = scrollThrough(*shown.list);
    shown = {};
    listed.reset();

    RecordItem::Ptr node;
    const bench::Comparison firstFrame{"list: first frame", "store listing (rows, marks)",
                                       [&] { return showLevel(folder, window).list != nullptr; },
                                       [&] { return listRows(folder, node) > 0; },
                                       {},
                                       {}};
    Level scrolled = showLevel(folder, window);
    const bench::Comparison scroll{"list: scroll to bottom", "store listing (rows, marks)",
                                   [&] { return scrollThrough(*scrolled.list) == pages; },
                                   [&] { return listRows(folder, node) > 0; },
                                   {},
                                   {}};

    std::printf("a folder of %d recordings in the list, offscreen in a 375 x 667 window\n", count);
    bench::printHeader(pairs);
    const bench::Result first = bench::compare(firstFrame, pairs);
    bench::print(firstFrame, first);
    std::printf("%-26s target: first frame under 0.200 s: %s\n", "", first.ours.wall < 0.2 ? "met" : "NOT met");
    const bench::Result whole = bench::compare(scroll, pairs);
    bench::print(scroll, whole);
    std::printf("%-26s %d pages, %.2f ms a page\n", "", pages, 1000 * whole.ours.wall / pages);
    const double levelMegabytes = afterLevel - afterListing;
    const double listingMegabytes = afterListing - base;
    std::printf("resident memory added: list level %.1f MB (%.0f bytes a row), store listing %.1f MB; ratio %.2f\n",
                levelMegabytes, levelMegabytes * 1024 * 1024 / count, listingMegabytes,
                levelMegabytes / listingMegabytes);
    scrolled = {};
    WorkerThreads::shared().joinAll();
    return 0;
}

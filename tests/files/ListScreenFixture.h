#pragma once

// The file list screen of the launched app over real recordings: rows found by name and
// touched with the mouse through the window, the Documents folder and the marks file as they
// are on disk.
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/PropertyList.h"
#include "tests/shell/ShellFixture.h"
#include "tests/store/StoreFixtures.h"

#include "platform/ui/View.h"

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>

class ListScreenTest : public ShellTest {
protected:
    // The list plays on a null sink: a position moves only when a test moves the sink's clock.
    std::shared_ptr<NullSink> listSink_ = NullSink::install();

    // Makes a tone of toneSeconds for each name ending in ".wav" (an empty file for a name
    // starting with "Empty") and a folder for each ending in "/", in order (later entries are
    // newer), marks the given recordings unread in the marks file, launches and shows the list
    // page with its first level loaded.
    void launchWith(const std::vector<std::string> &entries, const std::vector<std::string> &unread = {},
                    const std::string &device = "phone667", int toneSeconds = 1)
    {
        ASSERT_EQ(FileOps::createDirectories(Paths::library()), 0);
        const std::string tone = Paths::join(Paths::library(), "tone.wav");
        ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=" + std::to_string(toneSeconds), {"-ar", "8000", "-ac", "1"}, tone));
        std::vector<test::Entry> tree;
        for (const std::string &entry : entries)
            tree.push_back({entry, 0});
        test::makeTree(RecordManager::documentRoot(), tree);
        for (const std::string &entry : entries)
            if (!entry.ends_with('/') && !Paths::lastComponent(entry).starts_with("Empty"))
                std::filesystem::copy_file(tone, test::documents(entry), std::filesystem::copy_options::overwrite_existing);
        // A mark of a recording that does not exist: the store's sweep at launch drops it and
        // writes the file, which tells the test the sweep has ended.
        PropertyList::Dictionary marks {{appKey("gone.wav"), true}};
        for (const std::string &name : unread)
            marks[appKey(name)] = true;
        ASSERT_EQ(PropertyList::write(RecordManager::readFilePath(), marks), 0);
        launch(device);
        root()->navViewWithIndex(1);
        waitForLevel(1);
        ASSERT_TRUE(test::runLoopUntil([] { return !test::marksOnDisk().count(appKey("gone.wav")); }));
    }

    // Waits for a delete or move to end: its overlay has gone and the level is no longer busy.
    void waitForRows()
    {
        ASSERT_TRUE(test::runLoopUntil(
            [&] { return !files()->current()->hud() && !files()->current()->session().isBusy(); }));
    }

    static std::string appKey(const std::string &relative)
    {
        std::string key = localized("App");
        size_t start = 0;
        while (start <= relative.size()) {
            const size_t slash = std::min(relative.find('/', start), relative.size());
            key += RecordManager::componentsSeparator() + relative.substr(start, slash - start);
            start = slash + 1;
        }
        return key;
    }

    // The unread keys in the marks file on disk.
    static std::vector<std::string> marksOnDisk()
    {
        std::vector<std::string> keys;
        for (const auto &[key, value] : test::marksOnDisk())
            keys.push_back(key);
        return keys;
    }

    // The names in a folder of Documents ("" for Documents itself), sorted.
    static std::vector<std::string> onDisk(const std::string &folder = "")
    {
        std::vector<std::string> names = FileOps::listDirectory(test::documents(folder));
        std::sort(names.begin(), names.end());
        return names;
    }

    // The rows' file names of the current level's first section, in table order.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        FileListTableViewController *level = files()->current();
        for (int row = 0; row < level->tableView()->numberOfRowsInSection(0); ++row)
            names.push_back(level->session().model().itemWithIndexPath({0, row})->filename());
        return names;
    }

    // The rows' file names of every section, section by section.
    std::vector<std::vector<std::string>> sections() const
    {
        std::vector<std::vector<std::string>> names;
        FileListTableViewController *level = files()->current();
        for (int section = 0; section < level->tableView()->numberOfSections(); ++section) {
            names.emplace_back();
            for (int row = 0; row < level->tableView()->numberOfRowsInSection(section); ++row)
                names.back().push_back(level->session().model().itemWithIndexPath({section, row})->filename());
        }
        return names;
    }

    // The first row of that name in any section.
    IndexPath rowNamed(const std::string &filename) const
    {
        const std::vector<std::vector<std::string>> names = sections();
        for (size_t section = 0; section < names.size(); ++section) {
            const auto it = std::find(names[section].begin(), names[section].end(), filename);
            if (it != names[section].end())
                return {int(section), int(it - names[section].begin())};
        }
        return {};
    }

    // The centre of a row, or of its icon, in window coordinates.
    QPoint rowPoint(const std::string &filename, bool icon = false) const
    {
        TableView *table = files()->current()->tableView();
        const QRect rect = table->rectForRowAtIndexPath(rowNamed(filename));
        const QPoint local(icon ? 20 : rect.center().x(), rect.center().y());
        return table->viewport()->mapTo(window(), local);
    }

    // A mouse click on the row (or its icon) through the window, as a user makes it.
    void touchRow(const std::string &filename, bool icon = false)
    {
        ASSERT_TRUE(rowNamed(filename).isValid()) << filename;
        test::tap(window(), rowPoint(filename, icon));
        test::runLoopFor(std::chrono::milliseconds(20));
    }

    // The alerts on screen, newest last.
    std::vector<AlertView *> alerts() const
    {
        std::vector<AlertView *> shown;
        for (AlertView *alert : window()->findChildren<AlertView *>())
            if (!alert->isDismissed())
                shown.push_back(alert);
        return shown;
    }

    // The selected rows' file names.
    std::vector<std::string> selection() const
    {
        std::vector<std::string> names;
        for (const IndexPath &indexPath : files()->current()->tableView()->indexPathsForSelectedRows())
            names.push_back(files()->current()->session().model().itemWithIndexPath(indexPath)->filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

/*
 * Stress tests of the shared RecordManager from several threads at once. The first has eight
 * threads set and clear unread marks on 320 files, run extra deleted-key sweeps and read the
 * marks, starting from a marks file that also lists 1000 files that do not exist. It then expects
 * exactly the existing files' marks in memory and, after one more written change, on disk. The
 * second has three readers walk the record tree and folder list nonstop while one thread moves 60
 * files between folders and another adds files and folders. Afterwards it checks every count.
 */
#include "platform/core/FileOps.h"
#include "platform/core/WorkerThreads.h"
#include "store/RecordManager.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using test::childNamed;
using test::documents;
using test::key;
using test::makeTree;

namespace {

const std::string App = "On My Device";

std::string fileName(int thread, int i)
{
    return "t" + std::to_string(thread) + "-" + std::to_string(i) + ".mp3";
}

} // namespace

TEST(StoreConcurrency, ManyThreadsMarkWhileTheSweepRuns)
{
    // 8 threads of 40 files each give 320 keys, none shared between threads.
    constexpr int threads = 8;
    constexpr int perThread = 40;
    PropertyList::Dictionary initial;
    // These keys name files that are never written, so the expected result holds only if the sweep
    // drops all 1000.
    for (int i = 0; i < 1000; ++i)
        initial.emplace(key({App, "vanished " + std::to_string(i) + ".mp3"}), true);
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i)
            test::writeFile(documents(fileName(t, i)), "x");
    }
    test::writeFile(documents("kept.mp3"), "x");
    initial.emplace(key({App, "kept.mp3"}), true);
    // The marks file is written before the test first takes the shared store, so the store starts
    // from these marks.
    ASSERT_EQ(PropertyList::write(RecordManager::readFilePath(), initial), 0);

    RecordManager &store = RecordManager::shared();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&store, t] {
            for (int i = 0; i < perThread; ++i) {
                const std::string k = key({App, fileName(t, i)});
                // A false first argument leaves the key marked unread. A true last argument comes
                // for i = 0, 8, 16, 24 and 32, five of each thread's forty changes.
                store.setRead(false, k, i % 8 == 0);
                // For i = 0, 3, ..., 39 the key is marked read and then unread again, so it still
                // ends unread like every other key.
                if (i % 3 == 0) {
                    store.setRead(true, k, false);
                    store.setRead(false, k, false);
                }
                // Only thread 0 sweeps, at i = 0, 10, 20 and 30, giving four sweeps that overlap
                // the other threads' changes.
                if (t == 0 && i % 10 == 0)
                    store.checkDeletedKeys(); // sweeps of its own beside the launch sweep
                store.readDict();
            }
        });
    }
    for (auto &worker : workers)
        worker.join();
    // Work queued on the shared worker threads ends here, before the result is compared.
    WorkerThreads::shared().joinAll();

    // Expected are 321 keys, all true: kept.mp3 and the 320 written files. None of the 1000
    // vanished keys remains.
    PropertyList::Dictionary expected {{key({App, "kept.mp3"}), true}};
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i)
            expected.emplace(key({App, fileName(t, i)}), true);
    }
    EXPECT_EQ(store.readDict(), expected);
    // One more written change puts exactly the marks in memory on disk.
    store.setRead(true, key({App, "kept.mp3"}), true);
    // A key marked read is dropped from the marks, not kept as false, so it leaves the expected
    // set.
    expected.erase(key({App, "kept.mp3"}));
    EXPECT_EQ(test::marksOnDisk(), expected);
}

// The reader threads check the tree's shape while the writers change it, and the final counts
// check that no change was lost.
TEST(StoreConcurrency, ReadersSeeAWholeTreeWhileWritersChangeIt)
{
    constexpr int count = 60;
    ASSERT_EQ(FileOps::createDirectories(documents("From")), 0);
    ASSERT_EQ(FileOps::createDirectories(documents("To")), 0);
    for (int i = 0; i < count; ++i)
        test::writeFile(documents("From/r" + std::to_string(i) + ".m4a"), "0123456789");

    RecordManager &store = RecordManager::shared();
    std::atomic<bool> done {false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        // Each reader loops until done is set. Its calls' results are discarded: they are there to
        // read the tree during the changes.
        readers.emplace_back([&] {
            while (!done.load()) {
                for (const auto &root : store.recordList()) {
                    for (const auto &item : root->children()) {
                        item->fullDisplayIntro();
                        item->displayFilemame();
                        item->isRead();
                        if (item->isFolder()) {
                            for (const auto &child : item->children())
                                EXPECT_TRUE(child->fullDisplayIntro().starts_with(App));
                        }
                    }
                }
                store.folderList();
            }
        });
    }

    const RecordItem::Ptr root = store.localRoot();
    const RecordItem::Ptr from = childNamed(root, "From");
    const RecordItem::Ptr to = childNamed(root, "To");
    std::thread mover([&] {
        for (const auto &item : from->children())
            EXPECT_EQ(item->moveTo(to).size(), 1u);
    });
    std::thread adder([&] {
        for (int i = 0; i < 20; ++i) {
            const std::string name = "new" + std::to_string(i) + ".mp3";
            test::writeFile(documents(name), "x");
            // The file is written before it is added, and the store is given its path relative to
            // Documents.
            store.addItemWithPath(name);
            EXPECT_TRUE(store.addFolderWithName("Folder " + std::to_string(i), 0));
        }
    });
    mover.join();
    adder.join();
    // Done is set only after both writers have ended, so the readers run for the whole time of
    // change.
    done = true;
    for (auto &reader : readers)
        reader.join();

    EXPECT_TRUE(from->children().empty());
    EXPECT_EQ(to->children().size(), size_t(count));
    EXPECT_EQ(to->count(), count);
    // The 42 children are From, To, the 20 new files and the 20 new folders.
    EXPECT_EQ(root->children().size(), 2u + 20 + 20);
    // 23 entries: one more than the 22 folders under the root.
    EXPECT_EQ(store.folderList()[0].size(), 1u + 2 + 20);
    // 80 marks: the 60 moved files and the 20 added ones.
    EXPECT_EQ(store.readDict().size(), size_t(count + 20));
}

/*
 * Tests the cloud helper against a fake provider that is installed as the shared one and holds
 * each file's download status. Asking whether a file is available starts a download only for a
 * file marked not downloaded, while a sweep starts downloads for every such file below the
 * container's Documents folder. The upgrade moves files from the container's top level into
 * Documents. The last tests configure a folder through the user defaults, from which the store
 * then lists a second root with marks of its own.
 */
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "store/CloudHelper.h"
#include "store/RecordManager.h"
#include "tests/fakes/FakeCloudProvider.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Status = CloudProvider::DownloadStatus;

// The fake is installed as the shared provider for the container given, then returned so a test
// can set statuses and read the downloads it started.
std::shared_ptr<FakeCloudProvider> installFake(const std::string &container)
{
    auto fake = std::make_shared<FakeCloudProvider>(container);
    CloudProvider::setShared(fake);
    return fake;
}

// The sweep's download order is not fixed, so it is sorted before being compared.
std::vector<std::string> sortedDownloads(const FakeCloudProvider &fake)
{
    auto started = fake.startedDownloads();
    std::sort(started.begin(), started.end());
    return started;
}

} // namespace

TEST(CloudHelper, WithoutAProviderThereIsNoContainerAndNothingToDo)
{
    test::TempDir dir;
    test::writeFile(dir.file("local.m4a"), "x");
    const CloudHelper &cloud = CloudHelper::sharedInstance();
    // With no container, a file that exists counts as usable and a missing one does not, and
    // neither the sweep nor the upgrade changes the directory.
    EXPECT_FALSE(cloud.cloudContainer());
    EXPECT_TRUE(cloud.downloadFileIfNotAvailable(dir.file("local.m4a")));
    EXPECT_FALSE(cloud.downloadFileIfNotAvailable(dir.file("missing.m4a")));
    cloud.cloudCheckThread();
    cloud.upgrade();
    EXPECT_EQ(FileOps::listDirectory(dir.path()), std::vector<std::string>{"local.m4a"});
}

TEST(CloudHelper, AFileNotHereAnswersNoAndStartsOneDownloadThenYesOnceItArrived)
{
    test::TempDir container;
    test::TempDir outside;
    auto fake = installFake(container.path());
    const CloudHelper &cloud = CloudHelper::sharedInstance();
    // The container the helper reports is the Documents folder inside the provider's root.
    EXPECT_EQ(cloud.cloudContainer(), Paths::join(container.path(), "Documents"));

    const std::string away = container.file("away.m4a");
    test::writeFile(away, "");
    // A file present but marked not downloaded is the one case that starts a download.
    fake->setStatus(away, Status::NotDownloaded);
    EXPECT_FALSE(cloud.downloadFileIfNotAvailable(away));
    EXPECT_EQ(fake->startedDownloads(), std::vector<std::string>{away});
    // Once the download finishes, the same question answers yes and starts no second one.
    fake->finishDownload(away);
    EXPECT_TRUE(cloud.downloadFileIfNotAvailable(away));
    EXPECT_EQ(fake->startedDownloads().size(), 1u);

    // Every other state and a failed status lookup count as usable; a missing path does not.
    struct Case {
        const char *name;
        std::optional<Status> status;
        bool usable;
    };
    // "unknown.m4a" has no status, so its lookup fails; it still counts as usable.
    for (const Case c : {Case{"current.m4a", Status::Current, true}, Case{"older.m4a", Status::Downloaded, true},
                         Case{"unknown.m4a", std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        test::writeFile(container.file(c.name), "x");
        fake->setStatus(container.file(c.name), c.status);
        EXPECT_EQ(cloud.downloadFileIfNotAvailable(container.file(c.name)), c.usable);
    }
    test::writeFile(outside.file("local.m4a"), "x");
    // Files outside the container are usable as they are; a missing path inside it is not, and
    // none of these starts a download.
    EXPECT_TRUE(cloud.downloadFileIfNotAvailable(outside.file("local.m4a")));
    EXPECT_FALSE(cloud.downloadFileIfNotAvailable(container.file("missing.m4a")));
    EXPECT_EQ(fake->startedDownloads().size(), 1u);
}

TEST(CloudHelper, TheSweepStartsTheDownloadOfEveryFileNotHereInTheDocumentsTree)
{
    test::TempDir container;
    auto fake = installFake(container.path());
    const std::string documents = container.file("Documents");
    std::vector<std::string> away;
    // Files at every depth, including ones that are not recordings and a hidden one, are all
    // swept.
    for (const char *name : {"a.m4a", "Work/b.mp3", "Work/Deep/notes.txt", "Work/Deep/.hidden"}) {
        const std::string path = Paths::join(documents, name);
        FileOps::createDirectories(Paths::deletingLastComponent(path));
        test::writeFile(path, "");
        fake->setStatus(path, Status::NotDownloaded);
        away.push_back(path);
    }
    // "here.m4a" has no status and "top.m4a" sits outside Documents, so neither may be downloaded.
    test::writeFile(Paths::join(documents, "here.m4a"), "x");
    test::writeFile(container.file("top.m4a"), "");
    fake->setStatus(container.file("top.m4a"), Status::NotDownloaded);

    CloudHelper::sharedInstance().cloudCheck();
    // The sweep runs off the main thread; the test waits until at least as many downloads as
    // expected have started, then compares the exact list.
    ASSERT_TRUE(test::runLoopUntil([&] { return fake->startedDownloads().size() >= away.size(); }));
    std::sort(away.begin(), away.end());
    EXPECT_EQ(sortedDownloads(*fake), away);
}

TEST(CloudHelper, UpgradeMovesTopLevelFilesIntoDocumentsReplacingTheirNamesakes)
{
    test::TempDir container;
    installFake(container.path());
    const std::string documents = container.file("Documents");
    // A folder at the top level stays where it is with its contents; only files move.
    FileOps::createDirectories(Paths::join(container.path(), "Folder"));
    FileOps::createDirectories(documents);
    test::writeFile(container.file("Folder/inner.m4a"), "inner");
    // The top-level copy holds "newer" and must replace the copy already in Documents.
    test::writeFile(container.file("old.m4a"), "newer");
    test::writeFile(Paths::join(documents, "old.m4a"), "older");
    test::writeFile(container.file("other.caf"), "other");

    CloudHelper::sharedInstance().upgrade();
    EXPECT_EQ(FileOps::readFile(Paths::join(documents, "old.m4a")), "newer");
    EXPECT_EQ(FileOps::readFile(Paths::join(documents, "other.caf")), "other");
    auto top = FileOps::listDirectory(container.path());
    std::sort(top.begin(), top.end());
    // After the upgrade the top level holds only the two folders.
    EXPECT_EQ(top, (std::vector<std::string>{"Documents", "Folder"}));
    EXPECT_EQ(FileOps::readFile(container.file("Folder/inner.m4a")), "inner");
}

TEST(CloudHelper, AFailedUpgradeMoveKeepsBothFiles)
{
    test::TempDir container;
    installFake(container.path());
    const std::string documents = container.file("Documents");
    // A folder with the file's name already in Documents makes the move fail.
    FileOps::createDirectories(Paths::join(documents, "clash.m4a"));
    test::writeFile(Paths::join(documents, "clash.m4a/kept.m4a"), "kept");
    test::writeFile(container.file("clash.m4a"), "moving");

    // A folder is in the way: the move fails, and neither side is lost.
    CloudHelper::sharedInstance().upgrade();
    EXPECT_EQ(FileOps::readFile(container.file("clash.m4a")), "moving");
    EXPECT_EQ(FileOps::readFile(Paths::join(documents, "clash.m4a/kept.m4a")), "kept");
}

TEST(CloudHelper, TheStoreListsTheConfiguredFolderAsTheCloudRootWithItsOwnMarks)
{
    test::TempDir container;
    const std::string documents = container.file("Documents");
    FileOps::createDirectories(documents);
    test::writeFile(Paths::join(documents, "song.m4a"), "x");
    test::writeFile(container.file("left.m4a"), "x");
    // A local recording with the same name as the cloud one, to show the two keep separate keys
    // and marks.
    test::writeFile(test::documents("song.m4a"), "x");
    UserDefaults::shared().setString(SettingsKeys::CloudContainerFolder, container.path());
    // Installing reads the folder from the user defaults; the helper's upgrade is expected to have
    // moved "left.m4a" into Documents before the store lists it.
    FolderCloudProvider::installConfigured();

    RecordManager &store = RecordManager::shared();
    const RecordItem::List roots = store.recordList();
    // Two roots: the local one first, then the cloud one.
    ASSERT_EQ(roots.size(), 2u);
    const RecordItem::Ptr cloudRoot = roots[1];
    EXPECT_EQ(cloudRoot->displayFilemame(), "iCloud");
    // The file an older layout left at the top was moved in before the listing.
    auto listed = test::names(cloudRoot->children());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"left.m4a", "song.m4a"}));

    const RecordItem::Ptr cloudSong = test::childNamed(cloudRoot, "song.m4a");
    const RecordItem::Ptr localSong = test::childNamed(roots[0], "song.m4a");
    ASSERT_TRUE(cloudSong && localSong);
    EXPECT_EQ(cloudSong->key(), test::key({"iCloud", "song.m4a"}));
    EXPECT_NE(cloudSong->key(), localSong->key());
    // Marking the cloud copy unread leaves the local copy read, and the mark is written to disk
    // under the cloud key.
    cloudSong->setIsRead(false);
    EXPECT_FALSE(cloudSong->isRead());
    EXPECT_TRUE(localSong->isRead());
    EXPECT_TRUE(test::marksOnDisk().contains(cloudSong->key()));
}

TEST(CloudHelper, AConfiguredPathThatIsNoFolderGivesNoContainer)
{
    test::TempDir dir;
    // A path that does not exist and an empty setting both leave the helper without a container.
    for (const std::string &setting : {dir.file("missing"), std::string()}) {
        UserDefaults::shared().setString(SettingsKeys::CloudContainerFolder, setting);
        FolderCloudProvider::installConfigured();
        EXPECT_FALSE(CloudHelper::sharedInstance().cloudContainer());
    }
}

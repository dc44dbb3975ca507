// Sharing a recording in its five ways, with the desktop's services played by fakes, and the
// photo-album export with the real movie converters into a private videos folder.
#include "engine/AmrToMp4.h"
#include "files/ShareController.h"
#include "tests/files/Recordings.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/services/VideosFolderAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/OverlayTask.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/View.h"
#include "tests/fakes/FakeIdleInhibitor.h"
#include "tests/fakes/FakeMailer.h"
#include "tests/fakes/FakeMessageComposer.h"
#include "tests/fakes/FakePhotoAlbum.h"
#include "tests/fakes/FakeUrlOpener.h"
#include "tests/fakes/FakeWatchSession.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Stands in for the screen that owns the controller: it hands over a shown 375 by 667 widget as
// the root, so the sending overlay can be checked to sit on it, and it counts each selectedCurrent
// call, which the first test expects after a sent mail or message and not after an unavailable
// mail service.
class Screen : public ShareHost {
public:
    Screen()
    {
        view.resize(375, 667);
        view.show();
    }
    QWidget *rootView() override { return &view; }
    void selectedCurrent() override { ++reselections; }

    QWidget view;
    int reselections = 0;
};

class ShareTest : public testing::Test {
protected:
    // Clears the shared opener, mailer, watch session and photo album, and the videos folder
    // variable that AlbumExportTest sets, so a later test does not inherit them.
    void TearDown() override
    {
        UrlOpener::setShared(nullptr);
        Mailer::setShared(nullptr);
        WatchSession::setShared(nullptr);
        PhotoAlbum::setShared(nullptr);
        unsetenv("VOICEREC_VIDEOS_DIR");
    }

    // Members initialise in declaration order, so the services are installed before screen, and
    // screen is built before share binds to it; moving share above screen would hand it an unbuilt
    // Screen.
    FakeUrlOpener &opener = FakeUrlOpener::install();
    FakeMailer &mailer = FakeMailer::install();
    FakeWatchSession &watch = FakeWatchSession::install();
    FakePhotoAlbum &album = FakePhotoAlbum::install();
    FakeIdleInhibitor &idle = FakeIdleInhibitor::install();
    Screen screen;
    ShareController share{screen};
};

// Names with spaces, quotes and non-ASCII letters reach every service as they are.
TEST_F(ShareTest, eachWayHandsTheRecordingOverIntact)
{
    const std::string path = "/recordings/memo \"one\" été's.WAV";
    // The menus' answers arrive through perform(); others are left to the screen.
    EXPECT_FALSE(share.perform(menus::Action::Rename, path));
    EXPECT_TRUE(share.perform(menus::Action::OpenIn, path));
    EXPECT_EQ(opener.opened, std::vector<std::string>{path});

    EXPECT_TRUE(share.perform(menus::Action::SendEmail, path));
    ASSERT_EQ(mailer.drafts.size(), 1u);
    // Both subject and body are the file name alone, without the /recordings/ folder.
    const Mailer::Draft &mail = mailer.drafts[0];
    EXPECT_EQ(mail.subject, "memo \"one\" été's.WAV");
    EXPECT_EQ(mail.body, "memo \"one\" été's.WAV");
    EXPECT_EQ(mail.attachmentPath, path);
    EXPECT_EQ(mail.attachmentMimeType, "audio/WAV"); // the extension as it is
    EXPECT_EQ(screen.reselections, 1);

    // With mail unavailable, sendEmail leaves the one earlier draft and the reselection count of 1
    // untouched, and the counts below show SendMessage reached neither the opener nor the mailer.
    mailer.available = false;
    share.sendEmail(path);
    EXPECT_TRUE(share.perform(menus::Action::SendMessage, path)); // no message service: nothing happens
    EXPECT_EQ(mailer.drafts.size(), 1u);
    EXPECT_EQ(screen.reselections, 1);
    EXPECT_EQ(opener.opened.size(), 1u);

    // Installed only now, so the SendMessage above ran with no composer; from here the attachment
    // is the full path and the screen is asked to reselect a second time.
    FakeMessageComposer &messages = FakeMessageComposer::install();
    EXPECT_TRUE(share.perform(menus::Action::SendMessage, path));
    EXPECT_EQ(messages.attachments, std::vector<std::string>{path});
    EXPECT_EQ(screen.reselections, 2);

    EXPECT_TRUE(share.perform(menus::Action::SendWatch, path));
    EXPECT_EQ(watch.transfers, std::vector<std::string>{path});
}

// The "Sending" overlay stays, and the screen awake, until the transfer ends; then it shows how
// the transfer ended before it goes.
TEST_F(ShareTest, theSendingOverlayStaysUntilTheTransferEndsAndShowsHowItEnded)
{
    // Two rounds: an empty error is a success, shown with Checkmark.png and Completed; a non-empty
    // one is a failure, shown with Cross.png and Failed.
    for (const auto &[error, image, label] : {std::tuple{"", "Checkmark.png", "Completed"},
                                              std::tuple{"connection closed", "Cross.png", "Failed"}}) {
        share.sendWatch("/recordings/memo.m4a");
        // A QPointer turns null when the overlay is deleted, which is how the later checks tell
        // whether it stayed or went.
        QPointer<ProgressOverlay> overlay = share.sendingOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->parentWidget(), &screen.view);
        EXPECT_EQ(overlay->labelText(), QString::fromStdString(localized("Sending")));
        EXPECT_EQ(overlay->mode(), ProgressDisplay::Mode::Indeterminate);
        EXPECT_TRUE(idle.isInhibited());
        test::tapCenter(overlay); // cannot be dismissed
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_NE(overlay, nullptr);

        // The watch's own transfer is ended first, then the result is passed to the controller by
        // hand through didFinishFileTransfer, with success meaning an empty error.
        watch.finishTransfer("/recordings/memo.m4a", error);
        share.didFinishFileTransfer(std::string(error).empty()); // as the screen hears it from the watch link
        // The screen may sleep again as soon as the result arrives, while the overlay is still
        // showing it.
        EXPECT_FALSE(idle.isInhibited());
        test::runLoopFor(std::chrono::milliseconds(20));
        ASSERT_NE(overlay, nullptr) << "the end shows for a moment";
        EXPECT_EQ(overlay->mode(), ProgressDisplay::Mode::CustomView);
        EXPECT_EQ(overlay->labelText(), QString::fromStdString(localized(label)));
        EXPECT_EQ(overlay->customImage(), image);
        // Waits for the overlay to be deleted; streaming the error names the round that failed.
        EXPECT_TRUE(test::runLoopUntil([&] { return overlay.isNull(); })) << error;
    }
}

// Runs ffprobe on one file with the given entries joined by commas and printed as bare CSV values,
// waits at most 60 s, and returns the trimmed output; with stream=codec_name each stream's codec
// comes on its own line.
std::string probe(const std::string &path, const QStringList &entries)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", QStringList{"-v", "error", "-show_entries", entries.join(','), "-of", "csv=p=0"} +
                                 QStringList{QString::fromStdString(path)});
    ffprobe.waitForFinished(60000);
    return ffprobe.readAllStandardOutput().trimmed().toStdString();
}

class AlbumExportTest : public ShareTest {
protected:
    // Replaces the fixture's fake album with the videos-folder album and points
    // VOICEREC_VIDEOS_DIR at a fresh temporary folder, the folder the saved movies are then listed
    // from.
    void SetUp() override
    {
        PhotoAlbum::setShared(std::make_unique<VideosFolderAlbum>());
        setenv("VOICEREC_VIDEOS_DIR", videos.path().c_str(), 1);
        QObject::connect(&share, &ShareController::exportEnded, [this](jobprogress::Outcome outcome) { ended.push_back(outcome); });
    }
    // True once the first outcome arrives; the two minutes leave time for the real converters to
    // finish.
    bool exportEnds() { return test::runLoopUntil([&] { return !ended.empty(); }, std::chrono::minutes(2)); }
    // True when the temporary folder holds no name starting with temp.mp4 or temp.mov; the prefix
    // test also catches those names with anything appended.
    bool temporaryHasNoMovie() const
    {
        for (const auto &name : FileOps::listDirectory(Paths::temporary()))
            if (name.starts_with("temp.mp4") || name.starts_with("temp.mov"))
                return false;
        return true;
    }

    test::TempDir videos;
    test::TempDir recordings;
    std::vector<jobprogress::Outcome> ended;
};

TEST_F(AlbumExportTest, theMovieIsAStillPictureWithTheRecordingsSound)
{
    const std::string path = recordings.file("memo é.m4a");
    // A 3 s mono AAC tone, so the movie's length can be checked against 3 s.
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=3", {"-ac", "1", "-c:a", "aac"}, path));
    EXPECT_TRUE(share.perform(menus::Action::SaveToAlbum, path));
    // The export task exists as soon as perform returns, and keeps the screen awake until it ends.
    ASSERT_NE(share.exportTask(), nullptr);
    EXPECT_TRUE(idle.isInhibited());
    ASSERT_TRUE(exportEnds());
    EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Completed});
    EXPECT_FALSE(idle.isInhibited());

    const std::vector<std::string> saved = FileOps::listDirectory(videos.path());
    ASSERT_EQ(saved.size(), 1u);
    // Without its extension, the saved name is the recording's, accented letter included.
    EXPECT_EQ(Paths::deletingExtension(saved[0]), "memo é");
    const std::string movie = videos.file(saved[0]);
    // Codecs come one per line in stream order, so they are sorted before comparing: an h264
    // picture track and the recording's aac sound.
    QStringList codecs = QString::fromStdString(probe(movie, {"stream=codec_name"})).split('\n');
    codecs.sort();
    EXPECT_EQ(codecs, (QStringList{"aac", "h264"}));
    EXPECT_NEAR(std::stod(probe(movie, {"format=duration"})), 3.0, 0.1);
    EXPECT_TRUE(temporaryHasNoMovie());
}

// An AMR recording (its extension in any case) is made into a movie by the AMR converter.
TEST_F(AlbumExportTest, anAmrRecordingGoesThroughTheAmrConverter)
{
    const std::string path = recordings.file("memo.AMR");
    test::makeAmr(path, 2);
    EXPECT_TRUE(share.perform(menus::Action::SaveToAlbum, path));
    EXPECT_NE(dynamic_cast<AmrToMp4 *>(share.video()), nullptr);
    ASSERT_TRUE(exportEnds());
    EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Completed});
    const std::vector<std::string> saved = FileOps::listDirectory(videos.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NEAR(std::stod(probe(videos.file(saved[0]), {"format=duration"})), 2.0, 0.2);
}

// A folder that cannot be written (its parent is a file: no permission bits stop root).
TEST_F(AlbumExportTest, aDeniedAlbumShowsWhyAndConvertsNothing)
{
    // A plain file named file makes videos/file/Videos impossible to create, whatever the
    // process's permissions.
    test::writeFile(videos.file("file"), "");
    setenv("VOICEREC_VIDEOS_DIR", videos.file("file/Videos").c_str(), 1);
    // The denial is found before any conversion: an alert asking for access, no export task, no
    // wake lock, and nothing added beside the blocking file.
    share.exportToAlbum(recordings.file("memo.m4a"));
    ASSERT_NE(share.alert(), nullptr);
    EXPECT_EQ(share.alert()->message(), QString::fromStdString(localized("EnablePhotosAccess")));
    EXPECT_EQ(share.exportTask(), nullptr);
    EXPECT_FALSE(idle.isInhibited());
    EXPECT_EQ(FileOps::listDirectory(videos.path()), std::vector<std::string>{"file"});
}

TEST_F(AlbumExportTest, aRefusedSaveEndsInFailureAndKeepsNoMovie)
{
    // The refusal is set on a fresh fake that then replaces the album, so the save is refused; the
    // export must end as Failed with no scratch movie left.
    auto refusing = std::make_unique<FakePhotoAlbum>();
    refusing->refusal = "No space left on device";
    PhotoAlbum::setShared(std::move(refusing));
    const std::string path = recordings.file("memo.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-ac", "1"}, path));
    share.exportToAlbum(path);
    ASSERT_TRUE(exportEnds());
    EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Failed});
    EXPECT_TRUE(temporaryHasNoMovie());
}

TEST_F(AlbumExportTest, cancellingMidExportLeavesNothing)
{
    // Long enough that the conversion still runs when the test cancels it.
    const std::string path = recordings.file("long.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:sample_rate=8000:duration=1800", {"-ac", "1"}, path));
    share.exportToAlbum(path);
    ASSERT_NE(share.exportTask(), nullptr);
    ProgressOverlay *overlay = share.exportTask()->overlay();
    ASSERT_TRUE(test::runLoopUntil([&] { return overlay->labelText() == QString::fromStdString(localized("TapToCancel")); },
                                   std::chrono::minutes(1)));
    // The tap goes to the window at the centre of the overlay's box, mapped into window
    // coordinates, where a real touch would land.
    test::tap(overlay->window(), overlay->mapTo(overlay->window(), overlay->boxRect().center().toPoint()));
    // The tap brings up the cancel sheet, tagged CancelExportSheet, whose first button confirms.
    ASSERT_TRUE(test::runLoopUntil([&] { return share.exportTask()->sheet() != nullptr; }));
    EXPECT_EQ(share.exportTask()->sheet()->tag(), menus::CancelExportSheet);
    test::tapCenter(share.exportTask()->sheet()->buttonAtIndex(0)); // "Yes"
    ASSERT_TRUE(exportEnds());
    EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Cancelled});
    test::runLoopFor(std::chrono::milliseconds(10)); // a cancel's clean-up runs on the main thread
    EXPECT_TRUE(FileOps::listDirectory(videos.path()).empty());
    EXPECT_TRUE(temporaryHasNoMovie());
}

} // namespace

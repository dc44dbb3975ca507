// Document import: the file table, the order of several opens, cancelling, and the forwarding
// of files from a later start of the real program.
#include "ShellFixture.h"
#include "tests/support/AmrFiles.h"
#include "tests/support/JobHold.h"
#include "tests/support/RecordingDisplay.h"

#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/SyntheticInput.h"
#include "platform/services/MicrophonePermission.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/services/IdleInhibitor.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/View.h"
#include "shell/DocumentImport.h"
#include "shell/DocumentImporter.h"
#include "shell/SingleInstance.h"
#include "common/Helper.h"
#include "store/RecordManager.h"

#include <QProcess>
#include <mutex>

namespace {

// Keeps the labels and images an import shows, for runs without an overlay.
const std::vector<std::string> mono44k{"-ar", "44100", "-ac", "1"};

// Walks the local root's children and answers the first whose filename matches, or nullptr; the
// tests use it to check that the record manager lists an import, not only that its file exists on
// disk.
RecordItem::Ptr storedItem(const std::string &name)
{
    for (const auto &child : RecordManager::shared().localRoot()->children())
        if (child->filename() == name)
            return child;
    return nullptr;
}

} // namespace

// All cases run in turn through one importer on one document root, so later cases meet the names
// earlier ones stored: "memo.WAV" is stored as "memo.wav", and the next "memo.wav" then becomes
// "memo~1.wav".
TEST(DocumentImport, CopiesRecordingsConvertsEverythingElseAndDeletesOnlyTheInboxCopy)
{
    test::TempDir outside;
    const std::string inbox = Application::inboxDirectory();
    // The Inbox has to exist before the sources meant to sit in it are made there.
    FileOps::createDirectories(inbox);
    // Sources the user owns (from a picker) and copies another app handed over (Inbox).
    const auto make = [&](const std::string &dir, const std::string &name, const std::string &lavfi,
                          std::vector<std::string> options) {
        const std::string path = Paths::join(dir, name);
        // The check is an EXPECT, so a source that fails to be made still gives its path, and that
        // case then fails at its import.
        EXPECT_TRUE(test::makeMedia(lavfi, options, path)) << name;
        return path;
    };
    // A duration is appended to this, e.g. sine + "3" gives a three-second tone, which the case's
    // seconds checks to within 0.1.
    const std::string sine = "sine=frequency=440:duration=";
    // isInbox marks a copy as handed over by another app; as the cases show, the stored name
    // follows importName when it is set, and the source's own name when it is empty.
    struct Case {
        std::string source;
        bool isInbox;
        std::string importName;
        std::string stored; // "" when the import fails
        double seconds;
    };
    const std::string movie = Paths::join(outside.path(), "clip.mp4");
    // Has a video track; it is stored as given (clip.mp4), while the same streams in a .mov
    // (film.mov) are converted to film.mp3.
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "color=s=64x48:d=2", "-f",
                           "lavfi", "-i", sine + "2", "-shortest", "-c:v", "libx264", "-c:a", "aac", movie}));
    const std::string mov = Paths::join(outside.path(), "film.mov");
    // The streams are copied unchanged, so only the container differs from clip.mp4.
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-v", "error", "-i", movie, "-c", "copy", mov}));
    const std::string amr = Paths::join(inbox, "voice.amr");
    // The Inbox AMR keeps its format as voice.amr; the same kind of content under ".3ga" is
    // converted to phone.mp3.
    test::makeAmr(amr, 2);
    const std::string amrWithOtherExtension = Paths::join(outside.path(), "phone.3ga");
    test::makeAmr(amrWithOtherExtension, 3);
    const std::string damaged = Paths::join(inbox, "broken.ogg");
    // Begins with the bytes an Ogg file begins with but holds nothing decodable: the one case that
    // must fail.
    test::writeFile(damaged, "OggS but nothing an audio decoder can read");
    // Flagged as an Inbox copy in its case, yet it lies outside the Inbox, so it must survive its
    // import.
    const std::string ownCopyElsewhere = make(outside.path(), "mine.wav", sine + "1", mono44k);

    // Order matters: the name collisions and the newest-first check depend on it.
    const std::vector<Case> cases{
        {make(inbox, "memo.WAV", sine + "3", mono44k), true, "", "memo.wav", 3.0},
        {make(inbox, "memo.wav", sine + "1", mono44k), true, "", "memo~1.wav", 1.0},
        {make(outside.path(), "talk.m4a", sine + "2", mono44k), false, "talk.m4a", "talk.m4a", 2.0},
        {make(inbox, "song.mp3", sine + "2", mono44k), true, "", "song.mp3", 2.0},
        {amr, true, "", "voice.amr", 2.0},
        {movie, false, "clip.mp4", "clip.mp4", 2.0},
        {mov, false, "film.mov", "film.mp3", 2.0},
        {make(inbox, "opus.ogg", sine + "2", {"-c:a", "libopus"}), true, "", "opus.mp3", 2.0},
        {make(outside.path(), "lossless.flac", sine + "1", {}), false, "My Title.mp3", "My Title.mp3", 1.0},
        {amrWithOtherExtension, false, "", "phone.mp3", 3.0},
        {make(inbox, "with space ünïcode.wav", sine + "1", mono44k), true, "", "with space ünïcode.wav", 1.0},
        {make(inbox, "with space ünïcode.ogg", sine + "1", {}), true, "", "with space ünïcode.mp3", 1.0},
        {damaged, true, "", "", 0},
        // Marked as opened by another app, but not in the Inbox: the user's file stays.
        {ownCopyElsewhere, true, "", "mine.wav", 1.0},
    };

    DocumentImport import;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        // A new display for each case, so its image and label come from this import alone.
        test::RecordingDisplay display;
        const auto result = import.importTask({c.source, c.importName, c.isInbox}, display);
        if (c.stored.empty()) {
            EXPECT_EQ(result.outcome, jobprogress::Outcome::Failed);
            EXPECT_EQ(display.image(), "Cross.png");
            EXPECT_EQ(display.label(), localized("Failed"));
            EXPECT_TRUE(result.storedPath.empty());
            // A failure reason has to name the file's last path component, e.g. "broken.ogg".
            EXPECT_NE(result.failureReason.find(Paths::lastComponent(c.source)), std::string::npos)
                << "the reason names the file: " << result.failureReason;
        } else {
            EXPECT_EQ(result.outcome, jobprogress::Outcome::Completed);
            EXPECT_EQ(result.failureReason, "");
            EXPECT_EQ(display.image(), "Checkmark.png");
            EXPECT_EQ(display.label(), localized("Completed"));
            // The stored path is the document root joined with the expected name, after any
            // renaming for a collision or conversion.
            EXPECT_EQ(result.storedPath, Paths::join(RecordManager::documentRoot(), c.stored));
            EXPECT_NEAR(Helper::shared().realDurationWithAudioUrl(result.storedPath), c.seconds, 0.1);
            const auto item = storedItem(c.stored);
            ASSERT_NE(item, nullptr);
            // A fresh import starts out unread and sits at the front of the list.
            EXPECT_FALSE(item->isRead());
            EXPECT_EQ(RecordManager::shared().localRoot()->children().front(), item) << "newest first";
        }
        // Decided by the path, not by isInbox: the appended "/" keeps a sibling folder whose name
        // merely begins with the Inbox's from counting, and it makes the flagged copy outside the
        // Inbox stay. The failed Inbox case must lose its copy too.
        const bool fromInbox = c.source.starts_with(inbox + "/");
        EXPECT_EQ(FileOps::exists(c.source), !fromInbox) << "only the Inbox copy goes";
    }
    // Every conversion and copy has to leave the temporary directory empty once all cases are
    // done.
    EXPECT_TRUE(FileOps::listDirectory(Paths::temporary()).empty());
    // Nothing but the stored recordings and the Inbox in Documents.
    std::vector<std::string> stored;
    for (const auto &c : cases)
        if (!c.stored.empty())
            stored.push_back(c.stored);
    // The Inbox directory itself remains in this test, so it is expected among the listed names.
    stored.push_back("Inbox");
    auto listed = FileOps::listDirectory(RecordManager::documentRoot());
    // The listing order is not relied on; both lists are sorted before they are compared.
    std::sort(listed.begin(), listed.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(listed, stored);
}

// Another app may hand over an address that is no file: it is answered YES and nothing is
// imported; a file address of the same name is imported.
TEST_F(ShellTest, AnAddressThatIsNoFileIsAnsweredAndImportsNothing)
{
    launch();
    test::TempDir outside;
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", mono44k, outside.file("memo.wav")));
    struct Case {
        std::string url;
        bool imported;
    };
    // Only the file address imports; each of the others must still be answered true by openURL.
    const Case cases[] = {
        {"https://example.com/memo.wav", false},
        {"ftp://example.com" + outside.file("memo.wav"), false},
        {"mailto:someone@example.com", false},
        {"memo.wav", false},
        {"", false},
        {"file://" + outside.file("memo.wav"), true},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(delegate.openURL(c.url)) << c.url;
        // Checked at once after each open: the file case comes last, so every earlier case runs
        // while nothing is importing.
        EXPECT_EQ(delegate.importer().isImporting(), c.imported) << c.url;
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return !delegate.importer().isImporting(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(test::runLoopUntil([&] { return storedItem("memo.wav") != nullptr; }));
    // One child only: none of the addresses that are no file added anything.
    EXPECT_EQ(RecordManager::shared().localRoot()->children().size(), 1u) << "only the file address was imported";
}

TEST_F(ShellTest, ATapOnTheBoxWhileConvertingAsksAndYesCancelsLeavingNothing)
{
    launch();
    test::TempDir outside;
    const std::string source = outside.file("long.flac");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:sample_rate=8000:duration=10", {}, source));
    // The conversion waits at its start until its cancel, however fast the machine.
    test::JobsHeldAt held(0);

    // A picker import asks for the name "Long.mp3"; the source flac is the user's and must stay.
    delegate.handleDocumentOpenURL(source, "Long.mp3");
    DocumentImporter &importer = delegate.importer();
    ASSERT_TRUE(importer.isImporting());
    ProgressOverlay *overlay = importer.overlay();
    // The label shows the cancel hint once the conversion is under way; the wait is long for a
    // loaded machine.
    ASSERT_TRUE(test::runLoopUntil([&] { return overlay->labelText() == ui::text("TapToCancel"); }, std::chrono::minutes(2)));
    EXPECT_EQ(overlay->mode(), ProgressDisplay::Mode::Determinate);
    EXPECT_TRUE(IdleInhibitor::shared().isInhibited()) << "the screen stays on while importing";

    // Outside the box nothing is asked; inside, the question.
    test::tap(window(), overlay->mapTo(window(), QPoint(2, 2)));
    EXPECT_EQ(importer.sheet(), nullptr);
    // A tap on the box's centre is the one that raises the confirmation sheet, tagged 300.
    test::tap(window(), overlay->mapTo(window(), overlay->boxRect().center().toPoint()));
    ASSERT_NE(importer.sheet(), nullptr);
    EXPECT_EQ(importer.sheet()->tag(), 300);
    EXPECT_EQ(importer.sheet()->title(), ui::text("ConfirmCancel"));
    // The button at index 0 is the one taken as the yes, which cancels.
    test::tapCenter(importer.sheet()->buttonAtIndex(0));

    // The overlay goes by itself once hidden: its last words are taken as it hides.
    QString lastLabel;
    // Connected before the cancel completes, because the overlay is gone once hidden and its label
    // cannot be read afterwards.
    QObject::connect(overlay, &ProgressOverlay::wasHidden, [&] { lastLabel = overlay->labelText(); });
    ASSERT_TRUE(test::runLoopUntil([&] { return !importer.isImporting(); }));
    EXPECT_EQ(lastLabel, ui::text("Cancelled"));
    // A short extra run of the loop after the import ends, before the document and temporary
    // directories are checked.
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(FileOps::listDirectory(RecordManager::documentRoot()).empty());
    EXPECT_TRUE(FileOps::listDirectory(Paths::temporary()).empty());
    EXPECT_TRUE(FileOps::exists(source)) << "the user's file stays";
    EXPECT_EQ(root()->currentIndex(), 0) << "nothing stored, nothing shown";
    EXPECT_FALSE(IdleInhibitor::shared().isInhibited());
}

TEST_F(ShellTest, FilesFromALaterStartOfTheProgramAreImportedOneAfterTheOtherInOrder)
{
    launch();
    SingleInstance instance;
    // This process listens as the running instance, so the later start finds it and hands its
    // files to the delegate.
    ASSERT_TRUE(instance.listen([this](const std::string &message) { delegate.receive(message); }));
    test::TempDir outside;
    // The first needs a conversion, the second only a copy: out of order, the copy would win.
    const std::string first = outside.file("first take.ogg");
    const std::string second = outside.file("second ünïcode.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=20", {}, first));
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", mono44k, second));

    QProcess later;
    // The working directory lets the later start resolve the relative "first take.ogg"; the second
    // file is passed by its absolute path.
    later.setWorkingDirectory(QString::fromStdString(outside.path()));
    later.start(VOICEREC_APP, {"first take.ogg", QString::fromStdString(second)});
    ASSERT_TRUE(test::runLoopUntil([&] { return later.state() == QProcess::NotRunning; }));
    // The later start ends with 0 once its files are handed over, without running as the app
    // itself.
    EXPECT_EQ(later.exitCode(), 0);

    // The copy finishing is waited for, but it may only come after the 20-second conversion of the
    // first file if the order is kept.
    ASSERT_TRUE(test::runLoopUntil([&] { return FileOps::exists(Paths::join(RecordManager::documentRoot(), "second ünïcode.wav")); }, std::chrono::seconds(60)));
    ASSERT_TRUE(test::runLoopUntil([&] { return !delegate.importer().isImporting(); }));
    std::vector<std::string> names;
    for (const auto &child : RecordManager::shared().localRoot()->children())
        names.push_back(child->filename());
    // Newest first: the second file, imported last, comes before the first one's converted mp3.
    EXPECT_EQ(names, (std::vector<std::string>{"second ünïcode.wav", "first take.mp3"}));
    EXPECT_NEAR(Helper::shared().realDurationWithAudioUrl(Paths::join(RecordManager::documentRoot(), "first take.mp3")), 20, 0.1);
    EXPECT_TRUE(FileOps::exists(first));
    EXPECT_TRUE(FileOps::exists(second));
    EXPECT_FALSE(FileOps::exists(Application::inboxDirectory())) << "the Inbox copies are gone, and the empty Inbox";
    EXPECT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; })) << "the list comes to the front";
    EXPECT_TRUE(test::runLoopUntil([&] { return files()->currentItemName() == "second ünïcode"; }))
        << "with the newest recording selected";
}

TEST_F(ShellTest, ThePickersImportThroughTheSameQueueAndWaitForAnotherJobsOverlay)
{
    launch();
    test::TempDir outside;
    const std::string song = outside.file("Track 01.flac");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {}, song));

    // Another job covers the root view: the pick waits for it.
    auto *job = new ProgressOverlay(root()->view());
    job->show();
    record()->importRecord(song, "A Song: Live.mp3");
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(delegate.importer().isImporting());
    // One job waits and none runs while the other overlay is shown.
    EXPECT_EQ(delegate.importer().waiting(), 1u);
    // Hiding the other job's overlay lets the queued import start.
    job->hideAfterDelay(0);

    // The colon of the asked-for name is stored as an underscore.
    const std::string stored = Paths::join(RecordManager::documentRoot(), "A Song_ Live.mp3");
    ASSERT_TRUE(test::runLoopUntil([&] { return FileOps::exists(stored); }, std::chrono::minutes(1)));
    ASSERT_TRUE(test::runLoopUntil([&] { return !delegate.importer().isImporting(); }));
    EXPECT_NEAR(Helper::shared().realDurationWithAudioUrl(stored), 1.0, 0.1);
    EXPECT_TRUE(FileOps::exists(song)) << "a picked file is the user's and stays";
}

// The watch or the scheduled end can stop a recording under an import's overlay; the stop's
// clearing of the temporary directory leaves the files the import converts into alone.
TEST_F(ShellTest, ARecordingStoppedWhileAnImportConvertsLeavesTheImportWhole)
{
    // A synthetic 440 Hz tone feeds the recorder, so no sound device is needed.
    AudioInputQueue::setFactory([] { return std::make_unique<SyntheticInput>(SyntheticInput::tone(440, 0.5)); });
    launch();
    // Microphone permission is granted at once, so recordW can start without a prompt.
    MicrophonePermission::setResponder([](MicrophonePermission::Answer answer) { answer(true); });
    test::TempDir outside;
    const std::string source = outside.file("long.flac");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:sample_rate=8000:duration=10", {}, source));
    // The conversion waits at its start until the recording has stopped, however fast the machine.
    test::JobsHeldAt held(0);

    record()->recordW();
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->isRecording() && !record()->pasued(); }));
    // An empty name: the stored file takes the source's name with the mp3 extension, long.mp3.
    delegate.handleDocumentOpenURL(source, "");
    ProgressOverlay *overlay = delegate.importer().overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(test::runLoopUntil([&] { return overlay->labelText() == ui::text("TapToCancel"); }, std::chrono::minutes(2)));
    QString lastLabel;
    QObject::connect(overlay, &ProgressOverlay::wasHidden, [&] { lastLabel = overlay->labelText(); });

    // The stop clears the temporary directory while the held conversion still has its files there.
    record()->stopW();
    ASSERT_TRUE(test::runLoopUntil([&] { return !record()->isRecording(); }));
    ASSERT_TRUE(delegate.importer().isImporting()) << "the conversion still runs after the stop";
    // Only now does the conversion run; the stored file's 10 seconds show that its files survived
    // the stop.
    held.release();
    ASSERT_TRUE(test::runLoopUntil([&] { return !delegate.importer().isImporting(); }, std::chrono::minutes(3)));
    EXPECT_EQ(lastLabel, ui::text("Completed"));
    const std::string stored = Paths::join(RecordManager::documentRoot(), "long.mp3");
    EXPECT_NEAR(Helper::shared().realDurationWithAudioUrl(stored), 10, 0.1);
    EXPECT_TRUE(FileOps::listDirectory(Paths::temporary()).empty()) << "each job clears its own files";
}

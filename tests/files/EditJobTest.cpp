// The edit jobs of the list: every set-up on recordings of three formats, cancelling, a result
// that cannot be stored, replacing a file only after the question, and the runner's questions.
#include "engine/Editor.h"
#include "files/EditJob.h"
#include "files/EditJobRunner.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "common/Helper.h"
#include "store/RecordManager.h"
#include "tests/files/Recordings.h"
#include "tests/support/JobHold.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/TestSupport.h"

#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <numbers>
#include <sys/stat.h>

// Runs every menu job on a WAV, an M4A and an AMR recording. Most expected lengths are the
// source's 2.0 s. The trim from 0.5 to 1.5 expects 1.0 s, and the speed job at scale 1.5 expects
// 2.0 × 1.5 = 3.0 s. Each length is checked within 0.25 s.
TEST(EditJob, EveryMenuJobOnEachFormatStoresADecodableUnreadResultBesideItsSource)
{
    test::TempDir outside;
    // The five-second background tone is longer than the recording, yet the mix expects 2.0 s, so
    // the mix keeps the recording's length.
    const std::string background = outside.file("music.ogg");
    ASSERT_TRUE(test::makeMedia("sine=frequency=660:duration=5", {}, background));
    struct Job {
        std::string name;
        std::function<std::optional<EditJob>(const RecordItem::Ptr &)> setUp;
        std::string suffix; // "" for none
        std::string format; // "" for the source's own
        // The length the decoded result must have, in seconds.
        double seconds;
    };
    const std::vector<Job> jobs{
        {"trim", [](auto &r) { return editjobs::trim(r, 0.5, 1.5); }, localized("Trim"), "", 1.0},
        {"mix", [&](auto &r) { return editjobs::compositionWithUrl(r, background); }, localized("Mix"), "", 2.0},
        {"voice", [](auto &r) { return editjobs::encryptWithPitchShift(r, "Child", 1.5f); }, localized("Child"), "", 2.0},
        {"volume", [](auto &r) { return editjobs::volumeZoomWithMultiple(r, 3.0f); }, "3x" + localized("Volume"), "", 2.0},
        {"speed", [](auto &r) { return editjobs::adjustSpeedWithScale(r, 1.5f, "0.75"); }, "0.75x" + localized("Speed"), "",
         3.0},
        {"ring", [](auto &r) { return editjobs::ring(r); }, localized("Ringtone"), "m4r", 2.0},
        {"convert", [](auto &r) { return editjobs::convertTo(r, "CAF"); }, "", "caf", 2.0},
    };
    // Maps each result extension to the container and codec names that test::probe reports. m4r
    // reads back as the same mp4-family container as m4a.
    const std::map<std::string, std::pair<std::string, std::string>> containers{
        {"wav", {"wav", "pcm_s16le"}}, {"m4a", {"mov,mp4,m4a,3gp,3g2,mj2", "aac"}},
        {"m4r", {"mov,mp4,m4a,3gp,3g2,mj2", "aac"}}, {"amr", {"amr", "amr_nb"}}, {"caf", {"caf", "alac"}},
    };
    // Copied into a std::string, so the concatenations below work on each name.
    for (const std::string source : {"memo.wav", "memo.m4a", "memo.amr"}) {
        const RecordItem::Ptr record = test::recording(source);
        ASSERT_NE(record, nullptr);
        for (const auto &job : jobs) {
            SCOPED_TRACE(source + " " + job.name);
            auto edit = job.setUp(record);
            ASSERT_TRUE(edit);
            test::RecordingDisplay display;
            // With false the job may not replace an existing file; here the target never exists,
            // because each result is removed at the end of its turn.
            const auto result = EditJobTask::editorTask(*edit, false, display);
            ASSERT_EQ(result.outcome, jobprogress::Outcome::Completed);
            EXPECT_EQ(display.image(), "Checkmark.png");
            EXPECT_EQ(display.label(), localized("Completed"));
            // An empty format keeps the source's extension, so the same job on memo.amr stores an
            // .amr file.
            const std::string format = job.format.empty() ? record->format() : job.format;
            // For example, the volume job on memo.amr gives "memo~3x" + localized("Volume") +
            // ".amr", and convert on memo.wav gives "memo.caf" with no suffix.
            const std::string name = job.suffix.empty() ? "memo." + format : "memo~" + job.suffix + "." + format;
            EXPECT_EQ(result.storedPath, Paths::join(RecordManager::documentRoot(), name));
            EXPECT_EQ(test::probe(result.storedPath), containers.at(format));
            EXPECT_NEAR(Helper::shared().realDurationWithAudioUrl(result.storedPath), job.seconds, 0.25);
            const auto stored = test::child(RecordManager::shared().localRoot(), name);
            ASSERT_NE(stored, nullptr);
            EXPECT_FALSE(stored->isRead());
            // A new result is expected at the head of the root's children, ahead of the sources.
            EXPECT_EQ(RecordManager::shared().localRoot()->children().front(), stored) << "listed first";
            EXPECT_TRUE(test::temporaryIsEmpty());
            // Removing the result frees its name for the next source, whose job plans the same
            // target for extensions they share.
            EXPECT_TRUE(stored->remove());
        }
    }
}

// The screen puts the stored result in its list before the end shows.
TEST(EditJob, TheResultIsStoredAndRegisteredBeforeTheEndShows)
{
    const RecordItem::Ptr record = test::recording("memo.wav");
    auto trim = editjobs::trim(record, 0, 1);
    test::RecordingDisplay display;
    std::string labelWhenSaved, savedPath;
    bool listedWhenSaved = false;
    // The callback receives the stored path. It records the label and whether the list already has
    // the row at that moment, which shows the save happened before the end state.
    const auto result = EditJobTask::editorTask(*trim, false, display, [&](const std::string &path) {
        labelWhenSaved = display.label();
        savedPath = path;
        listedWhenSaved = test::child(RecordManager::shared().localRoot(), Paths::lastComponent(path)) != nullptr;
    });
    EXPECT_EQ(result.outcome, jobprogress::Outcome::Completed);
    EXPECT_EQ(savedPath, result.storedPath);
    EXPECT_TRUE(FileOps::exists(savedPath));
    EXPECT_TRUE(listedWhenSaved);
    // "Saving" at save time, and "Completed" only afterwards, proves the order: store and register
    // first, then show the end.
    EXPECT_EQ(labelWhenSaved, localized("Saving"));
    EXPECT_EQ(display.label(), localized("Completed"));
}

TEST(EditJob, ACancelledJobLeavesNeitherResultNorTemporaryFiles)
{
    const std::string path = Paths::join(RecordManager::documentRoot(), "long.wav");
    // A ten-second mono tone at 8 kHz, long enough to stay inside the job while the cancel
    // arrives.
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:sample_rate=8000:duration=10", {"-ac", "1"}, path));
    // The job waits at its start until its cancel, however fast the machine.
    test::JobsHeldAt held(0);
    RecordManager::shared().addItemWithPath("long.wav");
    auto job = editjobs::volumeZoomWithMultiple(test::child(RecordManager::shared().localRoot(), "long.wav"), 2.0f);
    ASSERT_TRUE(job);

    test::RecordingDisplay display;
    EditJobTask::Result result;
    // The task blocks, so it runs on a worker while this thread turns the loop and sends the
    // cancel.
    std::thread worker([&] { result = EditJobTask::editorTask(*job, false, display); });
    // "TapToCancel" on the display means the job has started, so the cancel hits a running job.
    ASSERT_TRUE(test::runLoopUntil([&] { return display.label() == localized("TapToCancel"); }, std::chrono::minutes(2)));
    job->editor->cancel();
    worker.join();
    EXPECT_EQ(result.outcome, jobprogress::Outcome::Cancelled);
    EXPECT_EQ(display.image(), "Cross.png");
    EXPECT_EQ(display.label(), localized("Cancelled"));
    // Only the source remains: no partial result is left in Documents.
    EXPECT_EQ(FileOps::listDirectory(RecordManager::documentRoot()), std::vector<std::string>{"long.wav"});
    EXPECT_TRUE(test::temporaryIsEmpty());
}

TEST(EditJob, AnEditThatFailsSaysWhyToItsCaller)
{
    const std::string path = Paths::join(RecordManager::documentRoot(), "broken.wav");
    // The file starts with the RIFF tag but holds no audio after it, so the trim must fail while
    // decoding rather than when the job is set up.
    test::writeFile(path, "RIFF but no audio after it");
    RecordManager::shared().addItemWithPath("broken.wav");
    auto trim = editjobs::trim(test::child(RecordManager::shared().localRoot(), "broken.wav"), 0, 1);
    ASSERT_TRUE(trim);
    test::RecordingDisplay display;
    const EditJobTask::Result result = EditJobTask::editorTask(*trim, false, display);
    EXPECT_EQ(result.outcome, jobprogress::Outcome::Failed);
    EXPECT_FALSE(result.failureReason.empty());
    // The caller gets the editor's own reason text, unchanged.
    EXPECT_EQ(result.failureReason, trim->editor->failureReason());
    EXPECT_EQ(display.label(), localized("Failed"));
    EXPECT_TRUE(test::temporaryIsEmpty());
}

TEST(EditJob, AReplacementTakesTheOldFilesPlaceAndRowAndAFailedMoveKeepsEverything)
{
    const RecordItem::Ptr record = test::recording("memo.wav");
    // The exact name the trim of memo.wav plans. A five-second tone is put there first so the trim
    // must replace it.
    const std::string target = Paths::join(RecordManager::documentRoot(), "memo~" + localized("Trim") + ".wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=5", {"-ar", "44100", "-ac", "1"}, target));
    RecordManager::shared().addItemWithPath(Paths::lastComponent(target));
    const RecordItem::Ptr old = test::child(RecordManager::shared().localRoot(), Paths::lastComponent(target));
    // The row is marked read and given a duration so the test can see both reset once the new file
    // takes its place.
    old->setIsRead(true);
    old->setDuration(5); // as the list measured it
    const uint64_t oldSize = old->size();
    const size_t rows = RecordManager::shared().localRoot()->children().size();

    auto trim = editjobs::trim(record, 0, 1);
    // Guards the premise: without a matching plannedTarget the replace path would not run.
    ASSERT_EQ(trim->plannedTarget(), target);
    test::RecordingDisplay display;
    // true allows replacing the existing target.
    EXPECT_EQ(EditJobTask::editorTask(*trim, true, display).outcome, jobprogress::Outcome::Completed);
    // Trimming 0 to 1 leaves about 1.0 s where the 5 s file was.
    EXPECT_NEAR(Helper::shared().realDurationWithAudioUrl(target), 1.0, 0.05);
    EXPECT_EQ(RecordManager::shared().localRoot()->children().size(), rows) << "the replaced row stays, no second one";
    // The same RecordItem object stays in the tree; no new row is made for the replacement.
    EXPECT_EQ(test::child(RecordManager::shared().localRoot(), Paths::lastComponent(target)), old);
    EXPECT_FALSE(old->isRead());
    // The row shows the new file: its size, and no length until a player has measured it.
    EXPECT_EQ(old->size(), FileOps::fileSize(target).value_or(0));
    // A one-second result is smaller than the five-second file it replaced.
    EXPECT_LT(old->size(), oldSize);
    EXPECT_FALSE(old->hasDuration());

    // Something the result cannot replace (a folder) stands at the target: nothing changes.
    const std::string volumeTarget = editjobs::volumeZoomWithMultiple(record, 2.0f)->plannedTarget();
    // A non-empty folder stands at the volume job's target, so moving the result there fails. A
    // return of 0 means the folders were made.
    ASSERT_EQ(FileOps::createDirectories(Paths::join(volumeTarget, "inside")), 0);
    // Both with and without replace allowed, the move fails the same way. The folder, the source
    // and the temporary area stay unchanged.
    for (const bool replace : {false, true}) {
        auto volume = editjobs::volumeZoomWithMultiple(record, 2.0f);
        const EditJobTask::Result result = EditJobTask::editorTask(*volume, replace, display);
        EXPECT_EQ(result.outcome, jobprogress::Outcome::Failed);
        EXPECT_NE(result.failureReason.find("Could not move"), std::string::npos) << result.failureReason;
        EXPECT_NE(result.failureReason.find(volumeTarget), std::string::npos) << "the reason names the target";
        EXPECT_EQ(display.image(), "Cross.png");
        EXPECT_EQ(display.label(), localized("Failed"));
        EXPECT_TRUE(FileOps::isDirectory(Paths::join(volumeTarget, "inside")));
        // The two-second source keeps its length after the failed job.
        EXPECT_NEAR(Helper::shared().realDurationWithAudioUrl(record->fullPath()), 2.0, 0.05) << "the source stays";
        EXPECT_TRUE(test::temporaryIsEmpty());
    }
}

TEST(EditJob, AMixIsNamedAndTypedAfterItsLoudestRecordAndAJoinAfterItsFirst)
{
    const RecordItem::Ptr a = test::recording("a.wav");
    const RecordItem::Ptr b = test::recording("b.m4a");
    const RecordItem::Ptr c = test::recording("c.amr");
    struct Case {
        std::vector<float> volumes;
        std::string target;
    };
    const std::string mix = "~" + localized("Mix") + ".";
    // The loudest volume chooses the name and extension. With volumes 0.5, 0.3, 1.0, c wins. On
    // ties the earlier record wins: a in the second case, b in the third.
    for (const auto &[volumes, target] : {Case{{0.5f, 0.3f, 1.0f}, "c" + mix + "amr"}, Case{{1.0f, 1.0f, 0.5f}, "a" + mix + "wav"},
                                          Case{{0.2f, 0.4f, 0.4f}, "b" + mix + "m4a"}}) {
        // The first argument is a in every case, yet the name follows the volumes, not that
        // argument.
        const auto mix = editjobs::mergerStart(a, {a, b, c}, volumes);
        ASSERT_TRUE(mix);
        EXPECT_EQ(Paths::lastComponent(mix->plannedTarget()), target);
        // The volumes reach the editor in the records' order, unchanged.
        EXPECT_EQ(mix->editor->processParams(), volumes);
    }
    // A join takes its name from the first record of the list, here b, not from the first
    // argument.
    const auto join = editjobs::unionStart(a, {b, a, c});
    EXPECT_EQ(Paths::lastComponent(join->plannedTarget()), "b~" + localized("Join") + ".m4a");
    EXPECT_EQ(join->editor->processURLs(), (std::vector<std::string>{b->fullPath(), a->fullPath(), c->fullPath()}));
    // An empty list gives no job.
    EXPECT_FALSE(editjobs::unionStart(a, {}));
    // The format name given in capitals becomes a lowercase extension.
    EXPECT_EQ(Paths::lastComponent(editjobs::convertTo(b, "AAC")->plannedTarget()), "b.aac");
    EXPECT_EQ(Paths::lastComponent(editjobs::convertTo(b, "m4r")->plannedTarget()), "b.m4r");
}

namespace {

// The screen side the runner talks to: a root view and the saved results.
class Screen : public EditJobHost {
public:
    // Sized and shown so the runner's overlay and sheets have a visible root to sit in.
    Screen() { view.resize(375, 667); view.show(); }
    QWidget *rootView() override { return &view; }
    // Points the question at a 44-by-44 box near the bottom right of the 375-by-667 view.
    QRectF questionAnchor(QWidget *&anchorView) override
    {
        anchorView = &view;
        return {300, 620, 44, 44};
    }
    // Keeps each reported result path, in order, for the tests to compare.
    void editResultSaved(const RecordItem::Ptr &, const std::string &path) override { saved.push_back(path); }

    QWidget view;
    std::vector<std::string> saved;
};

} // namespace

TEST(EditJobRunner, AsksBeforeReplacingRunsUnderTheOverlayAndReportsTheStoredResult)
{
    Screen screen;
    EditJobRunner runner(screen);
    std::vector<jobprogress::Outcome> ended;
    QObject::connect(&runner, &EditJobRunner::jobEnded, [&](jobprogress::Outcome outcome) { ended.push_back(outcome); });
    const RecordItem::Ptr record = test::recording("memo.wav");

    // No memo.aac exists yet, so the job starts at once, with no question.
    runner.editor(*editjobs::convertTo(record, "AAC"));
    EXPECT_TRUE(runner.isRunning());
    ASSERT_NE(runner.overlay(), nullptr);
    // The overlay sits on the host's root view.
    EXPECT_EQ(runner.overlay()->parentWidget(), &screen.view);
    ASSERT_TRUE(test::runLoopUntil([&] { return !ended.empty(); }, std::chrono::minutes(1)));
    EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Completed});
    const std::string aac = Paths::join(RecordManager::documentRoot(), "memo.aac");
    EXPECT_EQ(screen.saved, std::vector<std::string>{aac});

    // The same again: the question first; "No" runs nothing, "Yes" replaces.
    for (const int answer : {1, 0}) {
        runner.editor(*editjobs::convertTo(record, "AAC"));
        ASSERT_NE(runner.sheet(), nullptr);
        EXPECT_FALSE(runner.isRunning());
        // Tag 11 marks the "target exists" question.
        EXPECT_EQ(runner.sheet()->tag(), 11);
        EXPECT_EQ(runner.sheet()->title(), ui::text("TargetFileExists"));
        test::tapCenter(runner.sheet()->buttonAtIndex(answer));
        ASSERT_TRUE(test::runLoopUntil([&] { return runner.sheet() == nullptr; }));
        // "No" leaves nothing running; "Yes" has started the job by the time the sheet is gone.
        EXPECT_EQ(runner.isRunning(), answer == 0);
        ASSERT_TRUE(test::runLoopUntil([&] { return !runner.isRunning(); }, std::chrono::minutes(1)));
    }
    // Two ends: the first run and the "Yes" run. "No" reports no end.
    EXPECT_EQ(ended.size(), 2u);
    EXPECT_EQ(screen.saved, (std::vector<std::string>{aac, aac}));
    // Only the source and memo.aac: the replacing run did not add a second result file.
    EXPECT_EQ(FileOps::listDirectory(RecordManager::documentRoot()).size(), 2u);
}

TEST(EditJobRunner, AFailedJobEndsWithItsReason)
{
    Screen screen;
    EditJobRunner runner(screen);
    std::vector<std::pair<jobprogress::Outcome, std::string>> ended;
    // This slot takes the reason as well as the outcome.
    QObject::connect(&runner, &EditJobRunner::jobEnded, [&](jobprogress::Outcome outcome, const std::string &reason) {
        ended.emplace_back(outcome, reason);
    });
    const std::string path = Paths::join(RecordManager::documentRoot(), "broken.wav");
    test::writeFile(path, "RIFF but no audio after it");
    RecordManager::shared().addItemWithPath("broken.wav");
    auto trim = editjobs::trim(test::child(RecordManager::shared().localRoot(), "broken.wav"), 0, 1);
    ASSERT_TRUE(trim);
    // Held so the reported reason can be compared with the editor's own failureReason after the
    // run.
    const std::shared_ptr<Editor> editor = trim->editor;

    runner.editor(*trim);
    ASSERT_TRUE(test::runLoopUntil([&] { return !ended.empty(); }, std::chrono::minutes(1)));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].first, jobprogress::Outcome::Failed);
    EXPECT_FALSE(ended[0].second.empty());
    EXPECT_EQ(ended[0].second, editor->failureReason());
    // A failed job reports no saved result to the host.
    EXPECT_TRUE(screen.saved.empty());
}

TEST(EditJobRunner, ATapOnTheBoxAsksAndYesCancelsTheJobLeavingNoResult)
{
    Screen screen;
    EditJobRunner runner(screen);
    std::vector<jobprogress::Outcome> ended;
    QObject::connect(&runner, &EditJobRunner::jobEnded, [&](jobprogress::Outcome outcome) { ended.push_back(outcome); });
    // Long enough that the job is still running when the test taps.
    const std::string path = Paths::join(RecordManager::documentRoot(), "long.wav");
    // A 1800-second tone keeps the job running long enough for the test's taps, whatever the
    // machine's speed.
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:sample_rate=8000:duration=1800", {"-ac", "1"}, path));
    RecordManager::shared().addItemWithPath("long.wav");

    const RecordItem::Ptr record = test::child(RecordManager::shared().localRoot(), "long.wav");
    runner.editor(*editjobs::volumeZoomWithMultiple(record, 2.0f));
    // A QPointer reads as null if the runner deletes the overlay, so the wait below cannot touch a
    // freed widget.
    QPointer<ProgressOverlay> overlay = runner.overlay();
    ASSERT_TRUE(test::runLoopUntil([&] { return overlay && overlay->labelText() == ui::text("TapToCancel"); },
                                   std::chrono::minutes(2)));
    // A tap on the overlay's box asks whether to cancel; it does not cancel at once.
    test::tap(&screen.view, overlay->boxRect().center().toPoint());
    ASSERT_NE(runner.sheet(), nullptr);
    // Tag 200 marks the cancel question; index 0 confirms it.
    EXPECT_EQ(runner.sheet()->tag(), 200);
    EXPECT_EQ(runner.sheet()->title(), ui::text("ConfirmCancel"));
    test::tapCenter(runner.sheet()->buttonAtIndex(0));
    ASSERT_TRUE(test::runLoopUntil([&] { return !ended.empty(); }, std::chrono::minutes(1)));
    EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Cancelled});
    EXPECT_TRUE(screen.saved.empty());
    // After the cancel, Documents holds only the source.
    EXPECT_EQ(FileOps::listDirectory(RecordManager::documentRoot()), std::vector<std::string>{"long.wav"});
    EXPECT_TRUE(test::temporaryIsEmpty());
}

TEST(EditJob, AFormatNoEditWritesStartsNoJobRatherThanAnother)
{
    // The file is only the RIFF tag. Setting up a job does not decode it, since the AMR conversion
    // below is still built.
    test::writeFile(Paths::join(RecordManager::documentRoot(), "a.wav"), "RIFF");
    RecordManager::shared().addItemWithPath("a.wav");
    const auto record = test::child(RecordManager::shared().localRoot(), "a.wav");
    // There is no editor for ogg, so converting to OGG gives no job at all instead of some other
    // one.
    EXPECT_FALSE(editjobs::generateEditor("ogg"));
    EXPECT_FALSE(editjobs::convertTo(record, "OGG"));
    const auto toAmr = editjobs::convertTo(record, "AMR");
    ASSERT_TRUE(toAmr);
    // The editor's target format is the lowercase form of "AMR".
    EXPECT_EQ(toAmr->editor->toFormat(), "amr");
    EXPECT_EQ(editjobs::ring(record)->editor->toFormat(), "m4r");
}

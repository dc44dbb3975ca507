// The file list screen's menus in the launched app: an edit from the export button runs on the
// screen's runner and leaves its result selected, a row's delete confirmed or declined, the
// share entries of the menu and of the preview reaching the desktop's services, and the sheets
// hidden over a running job.
#include "common/BackgroundJob.h"
#include "files/FileListActions.h"
#include "files/PreviewPresenter.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/PropertyList.h"
#include "platform/services/VideosFolderAlbum.h"
#include "platform/services/XdgUrlOpener.h"
#include "platform/ui/OverlayTask.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/View.h"
#include "tests/fakes/FakeMailer.h"
#include "tests/fakes/FakeUrlOpener.h"
#include "tests/fakes/FakeWatchSession.h"
#include "tests/files/Recordings.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/JobHold.h"

#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

class FileListActionsTest : public ShellTest {
protected:
    // Tones in Documents (a name ending in "/" is a folder), then the app on the list page.
    void launchWith(const std::vector<std::string> &names)
    {
        for (const std::string &name : names) {
            const std::string path = Paths::join(RecordManager::documentRoot(), name);
            if (name.back() == '/')
                QDir().mkpath(QString::fromStdString(path));
            else
                ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=2", {"-ar", "8000", "-ac", "1"}, path));
        }
        launch();
        root()->navViewWithIndex(1);
        waitForLevel();
    }

    void waitForLevel()
    {
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->current()->session().isLoading() && !files()->current()->hud(); }));
    }

    FileListActions &actions() { return files()->actions(); }

    IndexPath rowNamed(const std::string &name)
    {
        const FileListModel &model = files()->current()->session().model();
        for (int section = 0; section < model.numberOfSections(); ++section)
            for (int row = 0; row < model.numberOfRowsInSection(section); ++row)
                if (const RecordItem::Ptr item = model.itemWithIndexPath({section, row}); item && item->filename() == name)
                    return {section, row};
        return {};
    }

    // Selects the row as a click does.
    void select(const std::string &name)
    {
        const IndexPath row = rowNamed(name);
        ASSERT_TRUE(row.isValid()) << name;
        files()->tableView()->selectRow(row);
        files()->current()->didSelectRowAtIndexPath(row);
    }

    // Taps the button at index of the open sheet, which must have the tag.
    void choose(int tag, int index)
    {
        ActionSheet *sheet = actions().menus().sheet();
        ASSERT_NE(sheet, nullptr) << "no sheet for tag " << tag;
        ASSERT_EQ(sheet->tag(), tag);
        ASSERT_NE(sheet->buttonAtIndex(index), nullptr) << tag << " " << index;
        test::tapCenter(sheet->buttonAtIndex(index));
        ASSERT_TRUE(test::runLoopUntil([&] { return actions().menus().sheet() != sheet; }));
    }

    static std::string documents(const std::string &name) { return Paths::join(RecordManager::documentRoot(), name); }

    // The keys "read.plist" marks unread.
    static std::set<std::string> unreadOnDisk()
    {
        std::set<std::string> keys;
        if (const auto marks = PropertyList::read(Paths::join(Paths::library(), "read.plist")))
            for (const auto &[key, value] : *marks)
                keys.insert(key);
        return keys;
    }
};

} // namespace

TEST_F(FileListActionsTest, AnEditFromTheExportButtonRunsOnTheScreensRunnerAndItsResultIsSelected)
{
    launchWith({"Memo.wav", "Talks/", "Talks/Lecture.wav"});
    std::vector<jobprogress::Outcome> ended;
    QObject::connect(&actions().runner(), &EditJobRunner::jobEnded,
                     [&](jobprogress::Outcome outcome) { ended.push_back(outcome); });
    struct Case {
        std::string level; // "" for the top level, a folder, or "?" and a search text
        std::string source;
        std::vector<std::pair<int, int>> menus; // (tag, index) from the file menu on
        std::string result;
        std::pair<std::string, std::string> decoded;
    };
    const std::vector<Case> cases = {
        // More is index 6 of the desktop's menu, which has no "SendMessage".
        {"", "Memo.wav", {{2, 6}, {6, 1}, {1, 0}}, "Memo.mp3", {"mp3", "mp3"}},
        {"Talks", "Lecture.wav", {{2, 6}, {6, 5}, {3000, 0}}, "Lecture~2x" + localized("Volume") + ".wav",
         {"wav", "pcm_s16le"}},
        {"?memo", "Memo.wav", {{2, 6}, {6, 3}}, "Memo~" + localized("Ringtone") + ".m4r", {"mov,mp4,m4a,3gp,3g2,mj2", "aac"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        files()->back();
        if (c.level.starts_with("?"))
            files()->fileListTableViewControllerSearchWithKey(files()->current(), c.level.substr(1));
        else if (!c.level.empty())
            files()->fileListTableViewControllerNavToItem(files()->current(),
                                                          files()->current()->session().model().itemWithIndexPath(rowNamed(c.level)));
        if (!c.level.empty()) {
            ASSERT_TRUE(test::runLoopUntil([&] { return files()->viewControllers().size() == 2; }));
            waitForLevel();
        }
        select(c.source);
        ASSERT_TRUE(files()->bar().exportButton()->isEnabled());
        test::tapCenter(files()->bar().exportButton());
        for (const auto &[tag, index] : c.menus)
            choose(tag, index);
        const size_t jobs = ended.size();
        ASSERT_TRUE(test::runLoopUntil([&] { return ended.size() > jobs; }, std::chrono::minutes(1)));
        EXPECT_EQ(ended.back(), jobprogress::Outcome::Completed);
        const std::string folder = c.level.starts_with("?") ? "" : c.level;
        const std::string path = Paths::join(Paths::join(RecordManager::documentRoot(), folder), c.result);
        EXPECT_EQ(test::probe(path), c.decoded);
        // The level that started the job lists the result, selected and unread.
        // (a search lists it once it has run again on its worker)
        test::runLoopUntil([&] { return files()->currentItem() && files()->currentItem()->fullPath() == path; });
        const RecordItem::Ptr selected = files()->currentItem();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->fullPath(), path);
        EXPECT_FALSE(selected->isRead());
        EXPECT_EQ(files()->tableView()->indexPathForSelectedRow(), rowNamed(c.result));
        EXPECT_TRUE(files()->bar().exportButton()->isEnabled()) << "selected as by a click";
    }
}

TEST_F(FileListActionsTest, ADeleteConfirmedRemovesTheRecordingAndADeclinedOneClosesItsRow)
{
    launchWith({"a.wav", "b.wav", "c.wav"});
    for (const auto &item : RecordManager::shared().localRoot()->children())
        RecordManager::shared().setRead(false, item->key(), true);
    const std::set<std::string> allMarks = unreadOnDisk();
    ASSERT_EQ(allMarks.size(), 3u);
    const auto keyOf = [&](const std::string &name) {
        return files()->current()->session().model().itemWithIndexPath(rowNamed(name))->key();
    };
    const std::string keyA = keyOf("a.wav"), keyB = keyOf("b.wav"), keyC = keyOf("c.wav");
    struct Step {
        std::string row;
        bool fromMenu; // the file menu's Delete, else the row's own (the Delete key)
        int answer;    // 0 confirms, 1 is Cancel
        std::set<std::string> kept;
        std::set<std::string> marks;
    };
    // The declined delete of a's row must not leave it pending: the menu's delete of c that
    // follows takes c.
    const std::vector<Step> steps = {
        {"a.wav", false, 1, {"a.wav", "b.wav", "c.wav"}, allMarks},
        {"c.wav", true, 0, {"a.wav", "b.wav"}, {keyA, keyB}},
        {"b.wav", false, 0, {"a.wav"}, {keyA}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.row);
        select(step.row);
        if (step.fromMenu) {
            files()->bar().exportAction();
            choose(2, 0);
        } else {
            QTest::keyClick(files()->tableView(), Qt::Key_Delete);
        }
        ASSERT_EQ(actions().menus().sheet()->buttonTitleAtIndex(0), ui::text("DeleteRecord"));
        choose(0, step.answer);
        waitForLevel();
        EXPECT_FALSE(files()->current()->session().needDeleteIndexPath().isValid());
        if (step.answer == 1) {
            // Nothing was swiped: the row and the bar stay as they were.
            EXPECT_EQ(files()->tableView()->indexPathForSelectedRow(), rowNamed(step.row));
            EXPECT_TRUE(files()->bar().playButton()->isEnabled());
            EXPECT_TRUE(files()->bar().plusSecButton()->isEnabled());
            EXPECT_TRUE(files()->bar().exportButton()->isEnabled());
        }
        for (const std::string name : {"a.wav", "b.wav", "c.wav"}) {
            EXPECT_EQ(FileOps::exists(documents(name)), step.kept.count(name) > 0) << name;
            EXPECT_EQ(rowNamed(name).isValid(), step.kept.count(name) > 0) << name;
        }
        EXPECT_EQ(unreadOnDisk(), step.marks);
    }
}

// The list reloads while the delete of a row waits for its confirmation: the confirmed delete
// takes the recording of that row wherever it now stands, and nothing when it has gone.
TEST_F(FileListActionsTest, AConfirmedDeleteAfterAReloadTakesThatRecordingOrNothing)
{
    launchWith({"a.wav", "b.wav"});
    struct Case {
        const char *what;
        bool goneMeanwhile;
        std::set<std::string> kept;
    };
    for (const Case &c : {Case{"a new recording first", false, {"b.wav", "c.wav"}},
                          Case{"the recording gone", true, {"b.wav", "c.wav"}}}) {
        SCOPED_TRACE(c.what);
        if (!rowNamed("a.wav").isValid()) {
            ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-ar", "8000", "-ac", "1"}, documents("a.wav")));
            RecordManager::shared().addItemWithPath("a.wav");
            files()->newReloadFiles();
            waitForLevel();
        }
        select("a.wav");
        const IndexPath swiped = rowNamed("a.wav");
        QTest::keyClick(files()->tableView(), Qt::Key_Delete);
        ASSERT_NE(actions().menus().sheet(), nullptr);
        const RecordItem::Ptr item = files()->current()->session().model().itemWithIndexPath(swiped);
        if (c.goneMeanwhile) {
            ASSERT_TRUE(item->remove());
        } else {
            ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-ar", "8000", "-ac", "1"}, documents("c.wav")));
            RecordManager::shared().addItemWithPath("c.wav");
        }
        files()->newReloadFiles();
        waitForLevel();
        choose(0, 0);
        waitForLevel();
        std::set<std::string> kept;
        for (const std::string name : {"a.wav", "b.wav", "c.wav"})
            if (FileOps::exists(documents(name)) && rowNamed(name).isValid())
                kept.insert(name);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(FileListActionsTest, ShareEntriesOfTheMenuAndThePreviewReachTheDesktopWithTheCurrentFile)
{
    const std::shared_ptr<NullSink> sink = NullSink::install();
    FakeUrlOpener &opener = FakeUrlOpener::install();
    FakeMailer &mailer = FakeMailer::install();
    FakeWatchSession &watch = FakeWatchSession::install();
    const std::string name = "Café \"memo\" 1.wav";
    launchWith({name});
    const std::string path = documents(name);

    // A long press (the right button) on the row selects it and opens its menu (tag 20 with the
    // watch reachable): open in, then mail from the export button.
    TableView *table = files()->tableView();
    const QPoint rowCenter = table->rectForRowAtIndexPath(rowNamed(name)).center();
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, rowCenter);
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, rowCenter);
    EXPECT_EQ(files()->currentItem()->filename(), name);
    choose(20, 3);
    EXPECT_EQ(opener.opened, std::vector<std::string>{path});
    test::tapCenter(files()->bar().exportButton());
    choose(20, 5);
    ASSERT_EQ(mailer.drafts.size(), 1u);
    EXPECT_EQ(mailer.drafts[0].attachmentPath, path);
    EXPECT_EQ(mailer.drafts[0].subject, name);

    // The watch (index 6: the desktop's menu has no "SendMessage"): "Sending" until the watch
    // reports the end of the transfer, then how it ended. (A message service left installed by
    // an earlier test in the process would add "SendMessage" before it.)
    files()->bar().exportAction();
    ASSERT_NE(actions().menus().sheet(), nullptr);
    ASSERT_EQ(actions().menus().sheet()->buttonTitleAtIndex(6),
              QString::fromStdString(LocalizedStrings::format("SendTo", {"Watch"})));
    choose(20, 6);
    EXPECT_EQ(watch.transfers, std::vector<std::string>{path});
    QPointer<ProgressOverlay> sending = actions().share().sendingOverlay();
    ASSERT_TRUE(sending);
    EXPECT_TRUE(sending->isVisible());
    watch.finishTransfer(path, "the watch went away");
    ASSERT_TRUE(test::runLoopUntil([&] { return !sending || sending->labelText() == ui::text("Failed"); }));
    EXPECT_TRUE(sending && sending->isVisible());
    ASSERT_TRUE(test::runLoopUntil([&] { return !sending || !sending->isVisible(); }));

    // The preview's actions are the file menu's of its tag, by index: delete asks first, rename
    // asks for the name, open in opens the same file.
    struct PreviewCase {
        int index;
        std::function<bool()> reached;
        std::function<void()> close;
    };
    const std::vector<PreviewCase> previewCases = {
        {0, [&] { return actions().menus().sheet() != nullptr; }, [&] { choose(0, 1); }},
        {1, [&] { return files()->current()->inputAlert() != nullptr; },
         [&] { files()->current()->inputAlert()->dismissWithClickedButtonIndex(0); }},
        {3, [&] { return opener.opened.size() == 2; }, [] {}},
    };
    for (const PreviewCase &c : previewCases) {
        SCOPED_TRACE(c.index);
        select(name);
        files()->previewPresenter().showPreview(files()->currentItem(), 2);
        ASSERT_TRUE(files()->previewPresenter().playViewController());
        files()->previewPresenter().playViewController()->chooseAction(c.index);
        ASSERT_TRUE(test::runLoopUntil(c.reached));
        c.close();
    }
    EXPECT_EQ(opener.opened.back(), path);
    EXPECT_TRUE(FileOps::exists(path));
}

// Whether an xdg-open this process started is still there, running or not yet reaped: once it
// has gone, the app has heard how it ended.
bool xdgOpenRunning()
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == "xdg-open" && parent == ::getpid())
            return true;
    }
    return false;
}

// "Open in Another App" hands the recording to the real xdg-open in a private plain desktop:
// without an application for its type (and no browser to fall back to) the screen says so;
// with one, that application opens it and nothing is said.
TEST_F(FileListActionsTest, OpenInSaysWhenNoApplicationCanOpenTheRecording)
{
    if (QStandardPaths::findExecutable("xdg-open").isEmpty())
        GTEST_SKIP() << "xdg-open is not installed";
    test::TempDir xdg;
    const std::string applications = xdg.file("data/applications");
    QDir().mkpath(QString::fromStdString(applications));
    QDir().mkpath(QString::fromStdString(xdg.file("config")));
    // xdg-open asks the desktop's handlers only when a display is there; "false" is the only
    // browser it may fall back to.
    const test::ScopedEnvironment desktop(
        {{"XDG_DATA_HOME", xdg.file("data")}, {"XDG_DATA_DIRS", xdg.file("data")}, {"XDG_CONFIG_HOME", xdg.file("config")},
         {"XDG_CONFIG_DIRS", xdg.file("config")}, {"XDG_CURRENT_DESKTOP", ""}, {"DESKTOP_SESSION", ""},
         {"KDE_FULL_SESSION", ""}, {"GNOME_DESKTOP_SESSION_ID", ""}, {"MATE_DESKTOP_SESSION_ID", ""}, {"DISPLAY", ""},
         {"WAYLAND_DISPLAY", "wayland-test"}, {"BROWSER", "false"}});
    UrlOpener::setShared(std::make_unique<XdgUrlOpener>());
    FakeWatchSession::install();
    launchWith({"memo.wav"});
    const std::string opened = xdg.file("opened");
    const std::string player = xdg.file("player");
    test::writeFile(player, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
    std::filesystem::permissions(player, std::filesystem::perms::owner_all);
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known);
        if (known) {
            test::writeFile(applications + "/voicerec-test-player.desktop",
                            "[Desktop Entry]\nType=Application\nName=Player\nExec=" + player +
                                " %f\nMimeType=audio/x-wav;audio/wav;audio/vnd.wave;\n");
            test::writeFile(xdg.file("config/mimeapps.list"),
                            "[Default Applications]\naudio/x-wav=voicerec-test-player.desktop\n"
                            "audio/wav=voicerec-test-player.desktop\naudio/vnd.wave=voicerec-test-player.desktop\n");
        }
        select("memo.wav");
        files()->bar().exportAction();
        choose(20, 3);
        const auto answered = [&] { return actions().share().alert() != nullptr || FileOps::exists(opened); };
        ASSERT_TRUE(test::runLoopUntil(answered, std::chrono::seconds(60)));
        ASSERT_TRUE(test::runLoopUntil([] { return !xdgOpenRunning(); }, std::chrono::seconds(60)));
        EXPECT_EQ(FileOps::readFile(opened), known ? std::optional(documents("memo.wav")) : std::nullopt);
        AlertView *alert = actions().share().alert();
        ASSERT_EQ(alert != nullptr, !known);
        if (known)
            continue;
        EXPECT_EQ(alert->message(), ui::text("NoApplicationToOpen"));
        test::screenshot(window(), "open-in-without-application");
        QPointer<AlertView> shown(alert);
        alert->dismissWithClickedButtonIndex(0);
        ASSERT_TRUE(test::runLoopUntil([&] { return shown.isNull(); }));
    }
    UrlOpener::setShared(nullptr);
    WatchSession::setShared(nullptr);
}

// Hiding the screen's sheets (as a rotation does) closes the cancel question over a running edit
// or album export without an answer: the job goes on to its end. The job is held where it has
// started, so it is still running when the test taps its box however busy the machine is.
TEST_F(FileListActionsTest, HidingTheSheetsClosesTheCancelQuestionAndTheJobGoesOn)
{
    test::TempDir videos;
    setenv("VOICEREC_VIDEOS_DIR", videos.path().c_str(), 1);
    PhotoAlbum::setShared(std::make_unique<VideosFolderAlbum>());
    launchWith({"short.wav"});
    std::vector<jobprogress::Outcome> ended;
    const auto end = [&](jobprogress::Outcome outcome) { ended.push_back(outcome); };
    QObject::connect(&actions().runner(), &EditJobRunner::jobEnded, end);
    QObject::connect(&actions().share(), &ShareController::exportEnded, end);
    const auto exportTask = [&] { return actions().share().exportTask(); };
    struct Case {
        std::vector<std::pair<int, int>> menus; // (tag, index) from the file menu on
        int questionTag;
        std::function<ProgressOverlay *()> overlay;
        std::function<ActionSheet *()> question;
    };
    const std::vector<Case> cases = {
        {{{2, 6}, {6, 5}, {3000, 0}}, 200, [&] { return actions().runner().overlay(); },
         [&] { return actions().runner().sheet(); }},
        {{{2, 4}}, 400, [&] { return exportTask() ? exportTask()->overlay() : nullptr; },
         [&] { return exportTask() ? exportTask()->sheet() : nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.questionTag);
        ended.clear();
        test::JobsHeldAt held(0);
        select("short.wav");
        files()->bar().exportAction();
        for (const auto &[tag, index] : c.menus)
            choose(tag, index);
        QPointer<ProgressOverlay> overlay = c.overlay();
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(test::runLoopUntil([&] { return overlay && overlay->labelText() == ui::text("TapToCancel"); }));
        test::tap(overlay->window(), overlay->mapTo(overlay->window(), overlay->boxRect().center().toPoint()));
        QPointer<ActionSheet> question = c.question();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->tag(), c.questionTag);
        EXPECT_TRUE(question->isVisible());

        root()->hiddenActionSheet();
        EXPECT_FALSE(question->isVisible());
        ASSERT_TRUE(test::runLoopUntil([&] { return question.isNull(); }));
        EXPECT_TRUE(ended.empty());
        held.release();
        ASSERT_TRUE(test::runLoopUntil([&] { return !ended.empty(); }));
        EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Completed});
    }
    EXPECT_EQ(FileOps::listDirectory(videos.path()).size(), 1u);
    EXPECT_TRUE(FileOps::exists(documents("short~2x" + localized("Volume") + ".wav")));
}

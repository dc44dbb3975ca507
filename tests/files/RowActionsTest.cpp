// Rename, delete and move on the file list screen of the launched app, with real recordings:
// each checked in the list, on disk and in the marks file.
#include "files/PreviewPresenter.h"
#include "tests/files/ListScreenFixture.h"
#include "tests/files/Recordings.h"

#include <set>

namespace {

class RowActionsTest : public ListScreenTest {
protected:
    // Types into the name alert of the selected row and presses OK. The alert opens with the
    // whole old name selected, so what is typed replaces it.
    void renameSelected(const std::string &typed)
    {
        files()->current()->session().rename();
        AlertView *alert = files()->current()->inputAlert();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->textField()->selectedText(), alert->textField()->text());
        if (!typed.empty())
            QTest::sendKeyEvent(QTest::Click, alert->textField(), Qt::Key_unknown, QString::fromStdString(typed),
                                Qt::NoModifier);
        test::tapCenter(alert->buttonAtIndex(1));
        ASSERT_TRUE(test::runLoopUntil([&] { return !files()->current()->inputAlert(); }));
        test::runLoopFor(std::chrono::milliseconds(20));
    }

    // Turns editing on with the Edit button and touches the rows.
    void selectInEditing(const std::vector<std::string> &names)
    {
        if (!files()->current()->tableView()->isEditing())
            test::tapCenter(files()->bar().editButton());
        for (const std::string &name : names)
            touchRow(name);
    }

    RecordItem::Ptr item(const std::string &relative) const
    {
        RecordItem::Ptr node = RecordManager::shared().localRoot();
        size_t start = 0;
        while (node && start <= relative.size()) {
            const size_t slash = std::min(relative.find('/', start), relative.size());
            node = test::childNamed(node, relative.substr(start, slash - start));
            start = slash + 1;
        }
        return node;
    }

    static bool markedInMemory(const std::string &relative)
    {
        return RecordManager::shared().readDict().count(appKey(relative)) > 0;
    }
};

TEST_F(RowActionsTest, RenameKeepsTheExtensionRefusesTakenAndInvalidNamesAndDropsTheUnreadMark)
{
    launchWith({"Folder/", "Folder/inside.wav", "b.wav", "a.wav"}, {"a.wav", "Folder/inside.wav"});
    ASSERT_FALSE(item("a.wav")->isRead());

    struct Case {
        const char *row;
        const char *typed;
        const char *after; // the row's file name afterwards
        bool refused;      // "CanNotUseFilename" is shown
    };
    const Case cases[] = {
        {"a.wav", "", "a.wav", false},
        {"a.wav", "a", "a.wav", false},
        {"a.wav", "b", "a.wav", true},
        {"a.wav", "..", "a.wav", true},
        {"a.wav", "/", "-.wav", false},
        {"-.wav", "x:y/z", "x_y-z.wav", false},
        {"x_y-z.wav", "Café 日本語 ü", "Café 日本語 ü.wav", false},
        {"Folder", "Ärchiv", "Ärchiv", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.row) + " -> '" + c.typed + "'");
        const bool folder = !std::string(c.row).ends_with(".wav");
        std::set<std::string> expected;
        for (const std::string &name : onDisk())
            expected.insert(name == c.row ? c.after : name);
        // A folder is selected by its icon: touching its row would open it.
        touchRow(c.row, folder);
        ASSERT_EQ(selection(), std::vector<std::string>{c.row});
        renameSelected(c.typed);

        EXPECT_EQ(onDisk(), std::vector<std::string>(expected.begin(), expected.end()));
        const IndexPath row = rowNamed(c.after);
        ASSERT_TRUE(row.isValid());
        EXPECT_EQ(files()->current()->cellForRowAtIndexPath(row).text.toStdString(),
                  files()->current()->session().model().itemWithIndexPath(row)->displayFilemame());
        const std::vector<AlertView *> shown = alerts();
        ASSERT_EQ(shown.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(shown.front()->message(), ui::text("CanNotUseFilename"));
            test::tapCenter(shown.front()->buttonAtIndex(0));
            ASSERT_TRUE(test::runLoopUntil([&] { return alerts().empty(); }));
        }
    }
    EXPECT_EQ(onDisk("Ärchiv"), std::vector<std::string>{"inside.wav"}) << "the folder's recordings go with it";
    // The mark stays under the old key in the file; the new names read as read.
    EXPECT_TRUE(item("Café 日本語 ü.wav")->isRead());
    EXPECT_TRUE(item("Ärchiv/inside.wav")->isRead());
    EXPECT_EQ(marksOnDisk(), (std::vector<std::string>{appKey("Folder/inside.wav"), appKey("a.wav")}));
}

TEST_F(RowActionsTest, DeleteRemovesTheRowsTheFilesAndTheirMarks)
{
    launchWith({"Keep/", "Keep/k.wav", "Gone/", "Gone/g.wav", "c.wav", "b.wav", "Ñandú.wav", "a.wav"},
               {"a.wav", "Ñandú.wav", "c.wav", "Gone/g.wav", "Keep/k.wav"});
    // The swipe's desktop form: the Delete key on the selected row, then the confirmation.
    int confirmations = 0;
    files()->hooks().confirmDelete = [&](FileListViewController &screen) {
        ++confirmations;
        screen.current()->session().deleteCurrent();
    };
    touchRow("c.wav");
    QTest::keyClick(files()->current()->tableView(), Qt::Key_Delete);
    waitForRows();
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(onDisk(), (std::vector<std::string>{"Gone", "Keep", "a.wav", "b.wav", "Ñandú.wav"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.wav", "Ñandú.wav", "b.wav", "Gone", "Keep"}));
    EXPECT_EQ(marksOnDisk(), (std::vector<std::string>{appKey("Gone/g.wav"), appKey("Keep/k.wav"),
                                                       appKey("a.wav"), appKey("Ñandú.wav")}));

    // Several rows in editing mode, a folder among them.
    selectInEditing({"a.wav", "Ñandú.wav", "Gone"});
    EXPECT_EQ(selection(), (std::vector<std::string>{"Gone", "a.wav", "Ñandú.wav"}));
    files()->current()->session().deleteCurrent();
    waitForRows();
    EXPECT_EQ(onDisk(), (std::vector<std::string>{"Keep", "b.wav"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"b.wav", "Keep"}));
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(marksOnDisk(), std::vector<std::string>{appKey("Keep/k.wav")});
    EXPECT_FALSE(files()->bar().exportButton()->isEnabled()) << "nothing is selected after a delete";
}

TEST_F(RowActionsTest, DeletingInASearchResultRemovesFromTheRealFoldersAndRebuildsTheSearch)
{
    launchWith({"A/", "A/memo one.wav", "A/memo two.wav", "B/", "B/Memo drei.wav", "B/other.wav", "memo top.wav"},
               {"A/memo one.wav", "B/Memo drei.wav"});
    files()->fileListTableViewControllerSearchWithKey(files()->current(), "memo");
    waitForLevel(2);
    ASSERT_EQ(sections(), (std::vector<std::vector<std::string>>{
                              {"memo top.wav"}, {"Memo drei.wav"}, {"memo two.wav", "memo one.wav"}}));
    selectInEditing({"memo one.wav", "memo two.wav", "Memo drei.wav"});
    files()->current()->session().deleteCurrent();
    waitForRows();
    ASSERT_TRUE(test::runLoopUntil([&] { return sections().size() == 3 && sections()[2].empty(); }));
    EXPECT_EQ(sections(), (std::vector<std::vector<std::string>>{{"memo top.wav"}, {}, {}}));
    EXPECT_TRUE(onDisk("A").empty());
    EXPECT_EQ(onDisk("B"), std::vector<std::string>{"other.wav"});
    EXPECT_TRUE(marksOnDisk().empty());
    EXPECT_EQ(test::names(item("A")->children()), std::vector<std::string>{}) << "the tree's own folders lost them";
}

TEST_F(RowActionsTest, MoveTakesFreeNamesWritesUnreadMarksAndLeavesFoldersInPlace)
{
    launchWith({"Target/", "Target/a.wav", "Target/a~1.wav", "Other/", "Other/o.wav", "Other/Sub/", "Other/Sub/s.wav",
                "a.wav", "Überall.wav", "m.wav"},
               {"m.wav"});

    // Three recordings of the top level: a taken name gets the next free "~N".
    selectInEditing({"a.wav", "Überall.wav", "m.wav"});
    files()->current()->session().moveCurrentTo(item("Target"));
    waitForRows();
    EXPECT_EQ(onDisk(), (std::vector<std::string>{"Other", "Target"}));
    EXPECT_EQ(onDisk("Target"), (std::vector<std::string>{"a.wav", "a~1.wav", "a~2.wav", "m.wav", "Überall.wav"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Other", "Target"}));
    const std::vector<std::string> written = marksOnDisk();
    for (const char *moved : {"Target/a~2.wav", "Target/Überall.wav", "Target/m.wav"}) {
        EXPECT_TRUE(markedInMemory(moved)) << moved;
        EXPECT_FALSE(item(moved)->isRead()) << moved;
        EXPECT_NE(std::find(written.begin(), written.end(), appKey(moved)), written.end()) << moved << " on disk after the move";
    }

    // A folder: its recordings of every depth go to the top of the target; it stays, emptied.
    selectInEditing({"Other"});
    files()->current()->session().moveCurrentTo(item("Target"));
    waitForRows();
    EXPECT_EQ(onDisk("Other"), std::vector<std::string>{"Sub"});
    EXPECT_TRUE(onDisk("Other/Sub").empty());
    EXPECT_EQ(onDisk("Target"), (std::vector<std::string>{"a.wav", "a~1.wav", "a~2.wav", "m.wav", "o.wav",
                                                          "s.wav", "Überall.wav"}));

    // From a folder level: the level keeps showing what remains.
    test::tapCenter(files()->bar().editButton());
    touchRow("Target");
    waitForLevel(2);
    selectInEditing({"o.wav", "a~2.wav"});
    files()->current()->session().moveCurrentTo(item("Other"));
    waitForRows();
    // Each moved file went to the top of its target in the order of the rows.
    EXPECT_EQ(rows(), (std::vector<std::string>{"s.wav", "Überall.wav", "m.wav", "a~1.wav", "a.wav"}));
    EXPECT_EQ(onDisk("Other"), (std::vector<std::string>{"Sub", "a~2.wav", "o.wav"}));

    // Every move has written its marks; reading a moved file writes its removal.
    const std::vector<std::string> afterMoves = marksOnDisk();
    for (const char *moved : {"Other/a~2.wav", "Other/o.wav", "Target/Überall.wav", "Target/s.wav", "Target/m.wav"})
        EXPECT_NE(std::find(afterMoves.begin(), afterMoves.end(), appKey(moved)), afterMoves.end()) << moved;
    touchRow("m.wav");
    files()->current()->session().currentItem()->setIsRead(true);
    const std::vector<std::string> marks = marksOnDisk();
    EXPECT_EQ(std::find(marks.begin(), marks.end(), appKey("Target/m.wav")), marks.end());
}

} // namespace

// The "Preview" entry opens the preview only for a recording that has sound and is not AMR; on a
// folder it opens the folder.
TEST_F(RowActionsTest, ThePreviewIsRefusedForEmptyAmrAndFolderRows)
{
    launchWith({"Folder/", "Empty.wav", "memo.amr", "a.wav"});
    test::makeAmr(test::documents("memo.amr"), 2);
    struct Case {
        const char *row;
        bool preview;
        size_t levels;
    };
    for (const Case &c : {Case{"a.wav", true, 1}, Case{"Empty.wav", false, 1}, Case{"memo.amr", false, 1},
                          Case{"Folder", false, 2}}) {
        SCOPED_TRACE(c.row);
        files()->current()->tableView()->performContextEntry("Preview", rowNamed(c.row));
        PreviewPresenter &presenter = files()->previewPresenter();
        EXPECT_EQ(presenter.playViewController() != nullptr, c.preview);
        if (std::string(c.row) == "memo.amr") {
            EXPECT_GT(files()->currentPlayer()->duration(), 1.5) << "refused for its format alone";
        }
        presenter.releasePreview();
        waitForLevel(c.levels);
        files()->back();
    }
}

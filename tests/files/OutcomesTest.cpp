// What the user is told at the end of what the list starts, in the launched app: the end of an
// import, an edit and an export stays on screen for a moment, a question that no longer applies
// goes without letting its tap through, the keyboard answers the dialogs and menus, the menu
// offers only what the desktop can do, and a refused name is told, not logged.
#include "files/FileListActions.h"
#include "files/PreviewPresenter.h"
#include "platform/core/SettingsKeys.h"
#include "platform/services/MessageComposer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/OverlayTask.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Slider.h"
#include "shell/DocumentImporter.h"
#include "tests/fakes/FakeMessageComposer.h"
#include "tests/fakes/FakePhotoAlbum.h"
#include "tests/files/ListScreenFixture.h"
#include "tests/support/JobHold.h"

#include <QElapsedTimer>
#include <utility>

namespace {

class OutcomesTest : public ListScreenTest {
protected:
    FileListActions &actions() { return files()->actions(); }

    // Taps the button at index of the menu's open sheet, which must have the tag.
    void choose(int tag, int index)
    {
        QPointer<ActionSheet> sheet = actions().menus().sheet();
        ASSERT_NE(sheet, nullptr) << "no sheet for tag " << tag;
        ASSERT_EQ(sheet->tag(), tag);
        ASSERT_NE(sheet->buttonAtIndex(index), nullptr) << tag << " " << index;
        test::tapCenter(sheet->buttonAtIndex(index));
        ASSERT_TRUE(test::runLoopUntil([&] { return sheet.isNull(); }));
    }

    // The file menu of the row, answered along the path of (tag, index) choices.
    void fromFileMenu(const std::string &row, const std::vector<std::pair<int, int>> &path)
    {
        files()->tableView()->selectRow(rowNamed(row));
        files()->current()->didSelectRowAtIndexPath(rowNamed(row));
        files()->bar().exportAction();
        for (const auto &[tag, index] : path)
            choose(tag, index);
    }

    QPoint inWindow(QWidget *view, QPointF point) const { return view->mapTo(window(), point.toPoint()); }

    // Any sheet shown over the window.
    bool sheetShown() const
    {
        const auto sheets = window()->findChildren<ActionSheet *>();
        return std::any_of(sheets.begin(), sheets.end(), [](ActionSheet *sheet) { return sheet->isShown(); });
    }
};

// What an overlay showed when its task returned, what a tap into its box then did, and how long
// it stayed.
struct SeenEnd {
    std::string label;
    std::string image;
    bool shown = false;
    bool shownAfterTap = false;
    bool askedAfterTap = false;
    qint64 stayedMs = -1;
};

// Calls back with every progress overlay as it shows, before its task can run: a task that ends
// at once (a file without audio) returns before the code that started it has given control back.
class OverlayShowWatch : public QObject {
public:
    explicit OverlayShowWatch(std::function<void(ProgressOverlay *)> shown) : shown_(std::move(shown))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *overlay = qobject_cast<ProgressOverlay *>(watched))
                shown_(overlay);
        return false;
    }

private:
    std::function<void(ProgressOverlay *)> shown_;
};

} // namespace

// A failure must never look like nothing happened: each end shows for about a second, a tap
// into the box neither skips it nor asks anything, and then the overlay goes by itself.
TEST_F(OutcomesTest, TheEndOfAnImportAnEditAndAnExportStaysOnScreenForAMoment)
{
    FakePhotoAlbum &album = FakePhotoAlbum::install();
    launchWith({"a.wav", "Empty.wav"});
    test::TempDir outside;
    const std::string recording = outside.file("talk.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-ar", "8000", "-ac", "1"}, recording));
    test::writeFile(outside.file("notes.txt"), "a text, not a recording");
    // From the file menu: More (index 6 of the desktop's menu), Volume, 2x; or Save to Videos.
    const std::vector<std::pair<int, int>> volume{{2, 6}, {6, 5}, {3000, 0}}, saveToVideos{{2, 4}};
    struct Case {
        const char *what;
        std::function<void()> start;
        const char *label;
    };
    const std::vector<Case> cases{
        {"import of a file that is gone", [&] { Application::shared().openFile(outside.file("gone.wav")); }, "Failed"},
        {"import of a text", [&] { Application::shared().openFile(outside.file("notes.txt")); }, "Failed"},
        {"import of a recording", [&] { Application::shared().openFile(recording); }, "Completed"},
        {"edit of a recording", [&] { fromFileMenu("a.wav", volume); }, "Completed"},
        {"edit of a recording without audio", [&] { fromFileMenu("Empty.wav", volume); }, "Failed"},
        {"export to the album", [&] { fromFileMenu("a.wav", saveToVideos); }, "Completed"},
        {"export the album refuses", [&] {
             album.refusal = "No space left on device";
             fromFileMenu("a.wav", saveToVideos);
         },
         "Failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<ProgressOverlay> overlay;
        SeenEnd seen;
        QElapsedTimer shownFor;
        bool taken = false;
        // The first overlay to show is the one the case starts (the reloaded list may show one
        // of its own after an import).
        const OverlayShowWatch watch([&](ProgressOverlay *shown) {
            if (std::exchange(taken, true))
                return;
            overlay = shown;
            // Taken in the moment the task returns, when the overlay is certainly up.
            QObject::connect(shown, &ProgressOverlay::taskReturned, [&, shown] {
                seen = {shown->labelText().toStdString(), shown->customImage(), shown->isVisible()};
                shownFor.start();
                test::tap(window(), inWindow(shown, shown->boxRect().center()));
                seen.shownAfterTap = shown->isVisible();
                seen.askedAfterTap = sheetShown();
            });
            QObject::connect(shown, &ProgressOverlay::wasHidden, [&] { seen.stayedMs = shownFor.elapsed(); });
        });
        c.start();
        ASSERT_TRUE(test::runLoopUntil([&] { return seen.stayedMs >= 0 && overlay.isNull(); }, std::chrono::minutes(2)));
        EXPECT_EQ(seen.label, ui::text(c.label).toStdString());
        EXPECT_EQ(seen.image, std::string(c.label) == "Completed" ? "Checkmark.png" : "Cross.png");
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.shownAfterTap) << "a tap does not skip the end";
        EXPECT_FALSE(seen.askedAfterTap);
        // A coarse timer may fire a little early; load only makes the end stay longer.
        EXPECT_GE(seen.stayedMs, qint64(ProgressOverlay::endStateSeconds * 900));
        waitForLevel(1); // an import or a saved edit reloads the list
    }
    EXPECT_TRUE(FileOps::exists(test::documents("talk.wav")));
    EXPECT_TRUE(FileOps::exists(test::documents("a~2x" + localized("Volume") + ".wav")));
    EXPECT_EQ(album.saved().size(), 1u);
}

// The job ends while "Cancel this task?" is open: the question goes, and the click meant for its
// "Yes" lands on the overlay, which still shows the end, not on the list under it.
TEST_F(OutcomesTest, AJobThatEndsUnderItsCancelQuestionTakesTheQuestionAndTheTapMeantForIt)
{
    launchWith({"a.wav"});
    // The job waits once it has started, whatever the machine's speed, until the question is open.
    test::JobsHeldAt held(0);
    fromFileMenu("a.wav", {{2, 6}, {6, 5}, {3000, 0}});
    QPointer<ProgressOverlay> overlay = actions().runner().overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(test::runLoopUntil([&] { return overlay && overlay->labelText() == ui::text("TapToCancel"); }));
    test::tap(window(), inWindow(overlay, overlay->boxRect().center()));
    QPointer<ActionSheet> question = actions().runner().sheet();
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(question->title(), ui::text("ConfirmCancel"));
    const QPoint yes = inWindow(question->buttonAtIndex(0), question->buttonAtIndex(0)->rect().center());

    std::vector<jobprogress::Outcome> ended;
    QObject::connect(&actions().runner(), &EditJobRunner::jobEnded, [&](jobprogress::Outcome outcome) { ended.push_back(outcome); });
    bool questionShownAtTheEnd = true;
    bool overlayTookTheTap = false;
    QObject::connect(overlay, &ProgressOverlay::taskReturned, [&, overlay] {
        questionShownAtTheEnd = question && question->isShown();
        test::tap(window(), yes);
        overlayTookTheTap = overlay->isVisible() && !sheetShown();
    });
    held.release();
    ASSERT_TRUE(test::runLoopUntil([&] { return !ended.empty(); }));
    EXPECT_FALSE(questionShownAtTheEnd);
    EXPECT_TRUE(overlayTookTheTap);
    EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Completed}) << "no late \"Yes\"";
    EXPECT_TRUE(question.isNull());
    EXPECT_TRUE(files()->current()->session().playback().paused()) << "nothing under the overlay was tapped";
}

// Return and Escape, as on every desktop dialog: the name dialog takes the name with Return, the
// alert that refuses it goes with Escape (the refused name is told, and not logged), the menu
// closes with Escape without a choice, and the keys reach nothing under them.
TEST_F(OutcomesTest, TheKeyboardAnswersTheNameDialogItsAlertAndTheMenus)
{
    launchWith({"a.wav", "b.wav"});
    fromFileMenu("a.wav", {{2, 1}});
    QPointer<AlertView> dialog = files()->current()->inputAlert();
    ASSERT_NE(dialog, nullptr);
    dialog->textField()->setText("Interview");
    QTest::keyClick(dialog->textField(), Qt::Key_Return);
    ASSERT_TRUE(test::runLoopUntil([&] { return dialog.isNull(); }));
    EXPECT_TRUE(FileOps::exists(test::documents("Interview.wav")));

    // A taken name: the alert says so; stderr does not repeat it with the file's path.
    testing::internal::CaptureStderr();
    fromFileMenu("Interview.wav", {{2, 1}});
    dialog = files()->current()->inputAlert();
    ASSERT_NE(dialog, nullptr);
    dialog->textField()->setText("b");
    QTest::keyClick(dialog->textField(), Qt::Key_Return);
    ASSERT_TRUE(test::runLoopUntil([&] { return alerts().size() == 1 && alerts()[0] != dialog; }));
    QPointer<AlertView> refused = alerts()[0];
    EXPECT_EQ(refused->message(), ui::text("CanNotUseFilename"));
    QTest::keyClick(files()->tableView(), Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return refused.isNull(); }));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged.find(RecordManager::documentRoot()), std::string::npos) << logged;
    EXPECT_TRUE(FileOps::exists(test::documents("Interview.wav")));
    EXPECT_TRUE(FileOps::exists(test::documents("b.wav")));

    // The menu: the arrows reach no row under it, Escape closes it without a choice.
    files()->bar().exportAction();
    QPointer<ActionSheet> menu = actions().menus().sheet();
    ASSERT_NE(menu, nullptr);
    const IndexPath selected = files()->tableView()->indexPathForSelectedRow();
    QTest::keyClick(files()->tableView(), Qt::Key_Down);
    EXPECT_EQ(files()->tableView()->indexPathForSelectedRow(), selected);
    QTest::keyClick(files()->tableView(), Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return menu.isNull(); }));
    EXPECT_EQ(files()->current()->inputAlert(), nullptr);
    EXPECT_TRUE(FileOps::exists(test::documents("Interview.wav")));
}

// The desktop has no message service: the menu leaves "Send as Message" out, so every entry
// acts. Where one exists the entry is there and hands the recording over.
TEST_F(OutcomesTest, TheFileMenuOffersSendAsMessageOnlyWhereAMessageCanBeSent)
{
    launchWith({"a.wav"});
    const auto titles = [&] {
        std::vector<QString> shown;
        for (int index = 0; index < actions().menus().sheet()->numberOfButtons(); ++index)
            shown.push_back(actions().menus().sheet()->buttonTitleAtIndex(index));
        return shown;
    };
    fromFileMenu("a.wav", {});
    std::vector<QString> shown = titles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), ui::text("SendMessage")), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), ui::text("SendEmail")), 1);
    actions().menus().hiddenActionSheet();
    ASSERT_TRUE(test::runLoopUntil([&] { return actions().menus().sheet() == nullptr; }));

    FakeMessageComposer &messages = FakeMessageComposer::install();
    fromFileMenu("a.wav", {});
    shown = titles();
    const auto entry = std::find(shown.begin(), shown.end(), ui::text("SendMessage"));
    ASSERT_NE(entry, shown.end());
    choose(2, int(entry - shown.begin()));
    EXPECT_EQ(messages.attachments, std::vector<std::string>{test::documents("a.wav")});
}

// The review question's sheet at every profile: its whole title ("✎ ★★★★★", a blank line, the
// introduction) lies inside its box, above the first button, and nothing of it is cut.
class ReviewSheetTest : public OutcomesTest, public testing::WithParamInterface<const char *> {};

TEST_P(ReviewSheetTest, TheWholeTitleLiesInsideTheSheetsBox)
{
    UserDefaults::shared().setString(SettingsKeys::IsReviewed, "Waiting");
    launchWith({"a.wav"}, {}, GetParam());
    files()->tableView()->selectRow(rowNamed("a.wav"));
    files()->current()->didSelectRowAtIndexPath(rowNamed("a.wav"));
    test::tapCenter(files()->bar().playButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return files()->previewPresenter().reviewSheet() != nullptr; }));
    ActionSheet *sheet = files()->previewPresenter().reviewSheet();
    auto *title = sheet->findChild<Label *>();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->text().startsWith(QString::fromUtf8("✎ ★★★★★\n\n")));
    QWidget *box = title->parentWidget();
    const QRect boxRect(box->mapTo(window(), QPoint(0, 0)), box->size());
    const QRect titleRect(title->mapTo(window(), QPoint(0, 0)), title->size());
    const QRect firstButton(sheet->buttonAtIndex(0)->mapTo(window(), QPoint(0, 0)), sheet->buttonAtIndex(0)->size());
    EXPECT_TRUE(window()->rect().contains(boxRect));
    EXPECT_TRUE(boxRect.contains(titleRect));
    EXPECT_LE(titleRect.bottom(), firstButton.top());
    EXPECT_LE(title->heightForWidth(title->width()), title->height()) << "every line fits";

    test::runLoopFor(std::chrono::milliseconds(50));
    const QImage shot = window()->grab().toImage();
    QDir().mkpath("screenshots");
    shot.save(QString("screenshots/review-sheet-%1.png").arg(GetParam()));
    // The title's text rows, by its grey ink on the sheet's light ground: two blocks (the stars,
    // the introduction), with clear rows around each, all between the box's top and the button.
    const auto inked = [&](int y) {
        for (int x = boxRect.left() + 1; x < boxRect.right(); ++x)
            if (QColor(shot.pixel(x, y)).lightness() < 200)
                return true;
        return false;
    };
    int blocks = 0;
    bool inBlock = false;
    for (int y = boxRect.top(); y < firstButton.top(); ++y) {
        const bool ink = inked(y);
        blocks += ink && !inBlock;
        inBlock = ink;
    }
    EXPECT_GE(blocks, 2) << "the stars and the introduction";
    EXPECT_FALSE(inked(boxRect.top() + 1)) << "nothing cut at the top";
    EXPECT_FALSE(inked(firstButton.top() - 2)) << "nothing under the first button";
}

INSTANTIATE_TEST_SUITE_P(Profiles, ReviewSheetTest, testing::Values("phone568", "phone667", "phone736", "pad"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

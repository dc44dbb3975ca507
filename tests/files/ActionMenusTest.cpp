// The file list screen's sheets as tables: which opens, its buttons, and what each answer does.
#include "files/ActionMenus.h"
#include "tests/fakes/FakeMessageComposer.h"

#include <gtest/gtest.h>

using menus::Action;

namespace {

// A single current record with the given size and format; watch says whether the watch is
// reachable, and other fields keep their defaults.
menus::Selection file(uint64_t size, const std::string &format, bool watch = false)
{
    menus::Selection selection;
    selection.hasCurrent = true;
    selection.size = size;
    selection.format = format;
    selection.watchReachable = watch;
    return selection;
}

// Edit mode with the given number of files chosen and no current record.
menus::Selection editing(int selectedFiles)
{
    menus::Selection selection;
    selection.editing = true;
    selection.selectedFiles = selectedFiles;
    return selection;
}

menus::Selection folder()
{
    menus::Selection selection;
    selection.hasCurrent = true;
    selection.currentIsFolder = true;
    return selection;
}

// The file menus for each selection, with full as the buttons of a small file's menu.
void checkFileMenus(const std::vector<std::string> &full)
{
    // tag is the sheet tag fileMenu is expected to give, and buttons is the exact button list in
    // order.
    struct Case {
        menus::Selection selection;
        int tag;
        std::vector<std::string> buttons;
    };
    // Takes buttons by value, so full and large stay intact for every case that extends them.
    const auto plus = [](std::vector<std::string> buttons, std::vector<std::string> more) {
        buttons.insert(buttons.end(), more.begin(), more.end());
        return buttons;
    };
    // A large file's menu lacks SendEmail and SendMessage; the cases put the size limit between
    // 14,999,999 bytes, which still gets full, and 15,000,000, which gets this list.
    const std::vector<std::string> large{"Delete", "Rename", "MoveTo", "OpenIn", "SaveToAlbum"};
    // A reachable watch adds SendTo before More and changes the tag, 2 to 20 and 7 to 70; an AMR
    // record expects tag 2 and no SendTo even with the watch reachable. One file in edit mode
    // offers Rename, two offer Join and Mix instead.
    const std::vector<Case> cases{
        {editing(1), 4, {"Delete", "Rename", "MoveTo"}},
        {editing(2), 5, {"Delete", "MoveTo", "JoinAction", "MixAction"}},
        {folder(), 3, {"Delete", "Rename", "MoveTo"}},
        {file(14'999'999, "m4a"), 2, plus(full, {"More"})},
        {file(14'999'999, "m4a", true), 20, plus(full, {"SendTo", "More"})},
        {file(15'000'000, "m4a"), 7, plus(large, {"More"})},
        {file(15'000'000, "wav", true), 70, plus(large, {"SendTo", "More"})},
        {file(100, "AMR", true), 2, plus(full, {"More"})},
    };
    for (const auto &c : cases) {
        const menus::Sheet sheet = menus::fileMenu(c.selection);
        EXPECT_EQ(sheet.tag, c.tag);
        EXPECT_EQ(sheet.buttons, c.buttons) << c.tag;
        EXPECT_TRUE(sheet.destructive);
        // Cancel sits one past the last button, e.g. a large file's six buttons put Cancel at
        // index 6.
        EXPECT_EQ(sheet.cancelIndex(), int(c.buttons.size()));
    }
    // A default Selection has no current record, so no buttons are expected.
    EXPECT_TRUE(menus::fileMenu(menus::Selection()).buttons.empty()) << "no current record: nothing opens";
}

} // namespace

// Where no message can be sent (the desktop), "SendMessage" is left out rather than offered dead.
TEST(ActionMenus, TheFileMenuFollowsTheSelectionTheSizeTheWatchAndTheMessageService)
{
    // The table runs twice, and the service is set before each pass because the expected buttons
    // depend on it.
    for (const bool messages : {true, false}) {
        SCOPED_TRACE(messages ? "with a message service" : "without one, as on the desktop");
        if (messages)
            FakeMessageComposer::install();
        else
            MessageComposer::setShared(nullptr);
        std::vector<std::string> full{"Delete", "Rename", "MoveTo", "OpenIn", "SaveToAlbum", "SendEmail"};
        // SendMessage is expected last, right after SendEmail, only when a service is present.
        if (messages)
            full.push_back("SendMessage");
        checkFileMenus(full);
    }
}

TEST(ActionMenus, EveryAnswerMapsToItsActionAndTheChoicesCarryTheirValues)
{
    // The sheet, the answer index given to dispatch, and the Choice expected back.
    struct Case {
        menus::Sheet sheet;
        int index;
        menus::Choice choice;
    };
    MessageComposer::setShared(nullptr);
    // These two sheets are built before the fake is installed and dispatched after, so the cases
    // expect dispatch to follow the sheet's own buttons, not the service present at dispatch time.
    const menus::Sheet desktopSmall = menus::fileMenu(file(0, "mp3"));
    const menus::Sheet desktopWatch = menus::fileMenu(file(0, "mp3", true));
    FakeMessageComposer::install();
    const menus::Sheet small = menus::fileMenu(file(0, "mp3"));
    const menus::Sheet watch = menus::fileMenu(file(0, "mp3", true));
    const menus::Sheet large = menus::fileMenu(file(20'000'000, "mp3"));
    const menus::Sheet formats = menus::formatMenu("mp3");
    // With messages a small file's menu is Delete 0, Rename 1, MoveTo 2, OpenIn 3, SaveToAlbum 4,
    // SendEmail 5, SendMessage 6, More 7, so 8 is Cancel and maps to an empty Choice. A reachable
    // watch pushes More to 8. Closing without a choice counts as declining both the delete and the
    // job. Speed labels pair with their inverse factor, "0.5" with 2.0.
    const std::vector<Case> cases{
        {small, 0, {Action::ConfirmDelete}},
        {small, 3, {Action::OpenIn}},
        {small, 4, {Action::SaveToAlbum}},
        {small, 6, {Action::SendMessage}},
        {small, 7, {Action::More}},
        {small, 8, {}},
        {watch, 7, {Action::SendWatch}},
        {watch, 8, {Action::More}},
        {desktopSmall, 5, {Action::SendEmail}},
        {desktopSmall, 6, {Action::More}},
        {desktopSmall, 7, {}},
        {desktopWatch, 6, {Action::SendWatch}},
        {desktopWatch, 7, {Action::More}},
        {large, 5, {Action::More}},
        {large, 6, {}},
        {menus::fileMenu(editing(3)), 2, {Action::Join}},
        {menus::fileMenu(editing(3)), 3, {Action::Mix}},
        {menus::moreMenu(), 0, {Action::Trim}},
        {menus::moreMenu(), 1, {Action::ConvertMenu}},
        {menus::moreMenu(), 2, {Action::CompositionMenu}},
        {menus::moreMenu(), 3, {Action::Ringtone}},
        {menus::moreMenu(), 4, {Action::VoiceMenu}},
        {menus::moreMenu(), 5, {Action::VolumeMenu}},
        {menus::moreMenu(), 6, {Action::SpeedMenu}},
        {menus::moreMenu(), 7, {}},
        {menus::deleteConfirmation(1), 0, {Action::DeleteCurrent}},
        {menus::deleteConfirmation(1), 1, {Action::DeclineDelete}},
        {menus::deleteConfirmation(1), ui::closedWithoutChoice, {Action::DeclineDelete}},
        {formats, 0, {Action::ConvertTo, "AAC"}},
        {formats, 2, {Action::ConvertTo, "M4A"}},
        {formats, 7, {}},
        {menus::compositionMenu(), 0, {Action::DocumentPicker}},
        {menus::compositionMenu(), 1, {Action::MediaPicker}},
        {menus::voiceMenu(), 0, {Action::Voice, "", "Man", 0.75f}},
        {menus::voiceMenu(), 1, {Action::Voice, "", "Woman", 1.25f}},
        {menus::voiceMenu(), 2, {Action::Voice, "", "Child", 1.5f}},
        {menus::volumeMenu(), 0, {Action::Volume, "", "", 2.0f}},
        {menus::volumeMenu(), 3, {Action::Volume, "", "", 5.0f}},
        {menus::volumeMenu(), 4, {}},
        {menus::speedMenu(), 0, {Action::Speed, "", "0.5", 2.0f}},
        {menus::speedMenu(), 1, {Action::Speed, "", "0.75", 1.5f}},
        {menus::speedMenu(), 2, {Action::Speed, "", "1.5", 0.75f}},
        {menus::speedMenu(), 3, {Action::Speed, "", "2", 0.5f}},
        {menus::targetExistsQuestion(), 0, {Action::StartJob}},
        {menus::targetExistsQuestion(), ui::closedWithoutChoice, {Action::DeclineJob}},
        {menus::cancelQuestion(menus::CancelJobSheet), 0, {Action::CancelJob}},
        {menus::cancelQuestion(menus::CancelJobSheet), 1, {}},
        {menus::cancelQuestion(menus::CancelExportSheet), 0, {Action::CancelExport}},
    };
    for (const auto &c : cases) {
        const menus::Choice choice = menus::dispatch(c.sheet, c.index);
        // Fields are compared one by one, and each message carries the tag and index of the
        // failing case.
        EXPECT_EQ(choice.action, c.choice.action) << c.sheet.tag << " " << c.index;
        EXPECT_EQ(choice.format, c.choice.format) << c.sheet.tag << " " << c.index;
        EXPECT_EQ(choice.word, c.choice.word) << c.sheet.tag << " " << c.index;
        EXPECT_EQ(choice.factor, c.choice.factor) << c.sheet.tag << " " << c.index;
    }
}

TEST(ActionMenus, TheFormatSheetLeavesOutTheRecordsOwnFormatAndKeepsTheOrder)
{
    const menus::Sheet mp3 = menus::formatMenu("mp3");
    // mp3 itself is left out, leaving seven formats, so Cancel is at 7.
    EXPECT_EQ(mp3.buttons, (std::vector<std::string>{"AAC", "MP4", "M4A", "CAF", "AIFF", "WAV", "AMR"}));
    EXPECT_EQ(mp3.cancelIndex(), 7);
    EXPECT_FALSE(mp3.destructive) << "no offered format reads as the one chosen";
    EXPECT_FALSE(mp3.localizedButtons);
    const menus::Sheet ringtone = menus::formatMenu("m4r");
    // m4r is not among the offered formats, so all eight stay and MP3 leads, putting Cancel at 8.
    EXPECT_EQ(ringtone.buttons.size(), 8u);
    EXPECT_EQ(ringtone.buttons.front(), "MP3");
    EXPECT_EQ(ringtone.cancelIndex(), 8);
}

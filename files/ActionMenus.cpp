/*
 * Builds the list screen's action sheets and turns the index of an answer back into an Action.
 * fileMenus holds every file menu's buttons, built once. sheetOf copies one of them, dropping
 * "SendMessage" when the platform cannot send attachments. dispatch maps the fixed sheets by
 * index. For file menus it matches the text of the button shown back to its action, so a dropped
 * entry cannot shift one answer onto another.
 */
#include "files/ActionMenus.h"

#include "common/AudioFormats.h"
#include "platform/core/Text.h"
#include "platform/services/MessageComposer.h"

#include <map>

namespace menus {
namespace {

using Buttons = std::vector<std::pair<std::string, Action>>;

// The button lists of the file menus with their actions, by tag.
const std::map<int, Buttons> &fileMenus()
{
    static const Buttons folder{{"Delete", Action::ConfirmDelete}, {"Rename", Action::Rename}, {"MoveTo", Action::MoveTo}};
    static const Buttons small{{"Delete", Action::ConfirmDelete}, {"Rename", Action::Rename},
                               {"MoveTo", Action::MoveTo},        {"OpenIn", Action::OpenIn},
                               {"SaveToAlbum", Action::SaveToAlbum}, {"SendEmail", Action::SendEmail},
                               {"SendMessage", Action::SendMessage}};
    static const Buttons large{{"Delete", Action::ConfirmDelete}, {"Rename", Action::Rename},
                               {"MoveTo", Action::MoveTo},        {"OpenIn", Action::OpenIn},
                               {"SaveToAlbum", Action::SaveToAlbum}};
    // Takes the list by value and appends to the copy: "SendTo" only with the watch, then "More",
    // which always ends the small and large menus.
    const auto with = [](Buttons buttons, bool watch) {
        if (watch)
            buttons.emplace_back("SendTo", Action::SendWatch);
        buttons.emplace_back("More", Action::More);
        return buttons;
    };
    // Built once, on the first call; its keys are the only tags sheetOf and fileMenuWithTag
    // accept.
    static const std::map<int, Buttons> menus{
        {FolderSheet, folder},
        {EditingOneSheet, folder},
        {EditingSeveralSheet, {{"Delete", Action::ConfirmDelete}, {"MoveTo", Action::MoveTo}, {"JoinAction", Action::Join}, {"MixAction", Action::Mix}}},
        {SmallFileSheet, with(small, false)},
        {SmallFileWatchSheet, with(small, true)},
        {LargeFileSheet, with(large, false)},
        {LargeFileWatchSheet, with(large, true)},
        {MoreSheet, {{"TrimAction", Action::Trim}, {"ConvertTo", Action::ConvertMenu}, {"MixAction", Action::CompositionMenu},
             {"RingtoneAction", Action::Ringtone}, {"Encrypt", Action::VoiceMenu}, {"VolumeAction", Action::VolumeMenu},
             {"SpeedAction", Action::SpeedMenu}}},
        {CompositionSheet, {{"iCloud Drive", Action::DocumentPicker}, {"iTunes", Action::MediaPicker}}},
    };
    return menus;
}

// tag must be a key of fileMenus(), or at() throws std::out_of_range.
Sheet sheetOf(SheetTag tag, bool destructive)
{
    Sheet sheet(tag, {}, destructive);
    // Asked each time a sheet is built, so the menu follows the platform's current ability.
    const bool messages = MessageComposer::shared().canSendAttachments();
    // SendMessage is left out when messages cannot be sent, and the buttons after it move up one
    // index.
    for (const auto &button : fileMenus().at(tag))
        if (messages || button.second != Action::SendMessage)
            sheet.buttons.push_back(button.first);
    return sheet;
}

// title is the button text, word goes into the Choice, and factor is the value the job takes.
struct Factor {
    const char *title;
    const char *word;
    float factor;
};
const std::vector<Factor> voices{{"Man", "Man", 0.75f}, {"Woman", "Woman", 1.25f}, {"Child", "Child", 1.5f}};
const std::vector<Factor> volumes{{"2x", "", 2.0f}, {"3x", "", 3.0f}, {"4x", "", 4.0f}, {"5x", "", 5.0f}};
// The length factor of each speed: the result of "0.75x" lasts 1.5 times as long.
const std::vector<Factor> speeds{{"0.5x", "0.5", 2.0f}, {"0.75x", "0.75", 1.5f}, {"1.5x", "1.5", 0.75f}, {"2x", "2", 0.5f}};

Sheet factorSheet(SheetTag tag, const std::vector<Factor> &factors)
{
    Sheet sheet(tag);
    for (const auto &factor : factors)
        sheet.buttons.emplace_back(factor.title);
    return sheet;
}

// index must lie within factors; dispatch only calls this for a button index, and the sheet has
// one button per factor.
Choice factorChoice(Action action, const std::vector<Factor> &factors, int index)
{
    const Factor &factor = factors[size_t(index)];
    // The format stays empty: for "0.75x", index 1 of speeds, this gives word "0.75" and factor
    // 1.5.
    return {action, {}, factor.word, factor.factor};
}

// A question with a red "Yes" and the cancel button "No".
Sheet question(SheetTag tag, const std::string &title)
{
    // "Yes" is button 0 and red; cancelIndex() is 1, so "No" answers at index 1.
    Sheet sheet(tag, {"Yes"}, true);
    sheet.title = title;
    sheet.cancel = "No";
    return sheet;
}

} // namespace

Sheet fileMenu(const Selection &selection)
{
    // Zero or one selected file gets EditingOneSheet, and two or more get EditingSeveralSheet.
    if (selection.editing)
        return sheetOf(selection.selectedFiles < 2 ? EditingOneSheet : EditingSeveralSheet, true);
    if (!selection.hasCurrent)
        return Sheet();
    if (selection.currentIsFolder)
        return sheetOf(FolderSheet, true);
    // Strictly greater: 14,999,999 bytes is small and 15,000,000 bytes is large.
    const bool large = selection.size > largeFileBytes;
    const AudioFormat *format = AudioFormats::withExtension(lowercased(selection.format));
    // An extension AudioFormats does not know gives null, which counts as not decoded by the app,
    // so the watch is offered.
    const bool watch = selection.watchReachable && !(format && format->decodedByApp());
    // For example, a large file with the watch reachable opens LargeFileWatchSheet (70).
    return sheetOf(large ? (watch ? LargeFileWatchSheet : LargeFileSheet) : (watch ? SmallFileWatchSheet : SmallFileSheet),
                   true);
}

Sheet fileMenuWithTag(int tag)
{
    // A tag the preview carries is one of the file menus' or none.
    return fileMenus().contains(tag) ? sheetOf(SheetTag(tag), true) : Sheet();
}

bool anchoredAtExportButton(int tag)
{
    return tag == DeleteSheet || tag == FormatSheet || tag == TargetExistsSheet;
}

Sheet moreMenu()
{
    return sheetOf(MoreSheet, false);
}

Sheet deleteConfirmation(int selectedRows)
{
    return Sheet(DeleteSheet, {selectedRows < 2 ? "DeleteRecord" : "DeleteRecords"}, true);
}

Sheet formatMenu(const std::string &recordFormat)
{
    // The formats are equals: none is red, which would read as the one chosen.
    Sheet sheet(FormatSheet, {}, false);
    // Format names are shown as they are, not looked up as keys.
    sheet.localizedButtons = false;
    // Compared lower-cased, so a record format "mp3" still drops "MP3".
    for (const auto &format : AudioFormats::sheetNames())
        if (lowercased(format) != lowercased(recordFormat))
            sheet.buttons.push_back(format);
    return sheet;
}

Sheet compositionMenu()
{
    return sheetOf(CompositionSheet, false);
}

Sheet voiceMenu()
{
    return factorSheet(VoiceSheet, voices);
}

Sheet volumeMenu()
{
    return factorSheet(VolumeSheet, volumes);
}

Sheet speedMenu()
{
    return factorSheet(SpeedSheet, speeds);
}

Sheet targetExistsQuestion()
{
    return question(TargetExistsSheet, "TargetFileExists");
}

Sheet cancelQuestion(SheetTag tag)
{
    return question(tag, "ConfirmCancel");
}

Choice dispatch(const Sheet &sheet, int index)
{
    // Cancel answers with buttons.size(), so it and any negative index are not buttons.
    const bool isButton = index >= 0 && index < sheet.cancelIndex();
    switch (sheet.tag) {
    case DeleteSheet:
        // The single button is index 0; cancel and every other index decline.
        return Choice(index == 0 ? Action::DeleteCurrent : Action::DeclineDelete);
    case TargetExistsSheet:
        return Choice(index == 0 ? Action::StartJob : Action::DeclineJob);
    case FormatSheet:
        // The chosen format is the button's text as listed, which formatMenu leaves unlocalized.
        return isButton ? Choice(Action::ConvertTo, sheet.buttons[size_t(index)]) : Choice();
    case CancelJobSheet:
        return Choice(index == 0 ? Action::CancelJob : Action::None);
    case CancelExportSheet:
        return Choice(index == 0 ? Action::CancelExport : Action::None);
    case VoiceSheet:
        return isButton ? factorChoice(Action::Voice, voices, index) : Choice();
    case VolumeSheet:
        return isButton ? factorChoice(Action::Volume, volumes, index) : Choice();
    case SpeedSheet:
        return isButton ? factorChoice(Action::Speed, speeds, index) : Choice();
    default:
        break;
    }
    // The sheet as it was shown: an entry the platform cannot serve is not among its buttons.
    const auto menu = fileMenus().find(sheet.tag);
    // Unknown tags and the cancel index get None.
    if (menu == fileMenus().end() || !isButton)
        return {};
    // Matched by text: without messages, the small menu's "More" sits at index 6, where
    // "SendMessage" would be in the full list, and still gives More.
    for (const auto &[button, action] : menu->second)
        if (button == sheet.buttons[size_t(index)])
            return Choice(action);
    return {};
}

} // namespace menus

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
    const auto with = [](Buttons buttons, bool watch) {
        if (watch)
            buttons.emplace_back("SendTo", Action::SendWatch);
        buttons.emplace_back("More", Action::More);
        return buttons;
    };
    static const std::map<int, Buttons> menus{
        {3, folder},
        {4, folder},
        {5, {{"Delete", Action::ConfirmDelete}, {"MoveTo", Action::MoveTo}, {"JoinAction", Action::Join}, {"MixAction", Action::Mix}}},
        {2, with(small, false)},
        {20, with(small, true)},
        {7, with(large, false)},
        {70, with(large, true)},
        {6, {{"TrimAction", Action::Trim}, {"ConvertTo", Action::ConvertMenu}, {"MixAction", Action::CompositionMenu},
             {"RingtoneAction", Action::Ringtone}, {"Encrypt", Action::VoiceMenu}, {"VolumeAction", Action::VolumeMenu},
             {"SpeedAction", Action::SpeedMenu}}},
        {1000, {{"iCloud Drive", Action::DocumentPicker}, {"iTunes", Action::MediaPicker}}},
    };
    return menus;
}

Sheet sheetOf(int tag, bool destructive)
{
    Sheet sheet(tag, {}, destructive);
    const bool messages = MessageComposer::shared().canSendAttachments();
    for (const auto &button : fileMenus().at(tag))
        if (messages || button.second != Action::SendMessage)
            sheet.buttons.push_back(button.first);
    return sheet;
}

struct Factor {
    const char *title;
    const char *word;
    float factor;
};
const std::vector<Factor> voices{{"Man", "Man", 0.75f}, {"Woman", "Woman", 1.25f}, {"Child", "Child", 1.5f}};
const std::vector<Factor> volumes{{"2x", "", 2.0f}, {"3x", "", 3.0f}, {"4x", "", 4.0f}, {"5x", "", 5.0f}};
// The length factor of each speed: the result of "0.75x" lasts 1.5 times as long.
const std::vector<Factor> speeds{{"0.5x", "0.5", 2.0f}, {"0.75x", "0.75", 1.5f}, {"1.5x", "1.5", 0.75f}, {"2x", "2", 0.5f}};

Sheet factorSheet(int tag, const std::vector<Factor> &factors)
{
    Sheet sheet(tag);
    for (const auto &factor : factors)
        sheet.buttons.emplace_back(factor.title);
    return sheet;
}

Choice factorChoice(Action action, const std::vector<Factor> &factors, int index)
{
    const Factor &factor = factors[size_t(index)];
    return {action, {}, factor.word, factor.factor};
}

// A question with a red "Yes" and the cancel button "No".
Sheet question(int tag, const std::string &title)
{
    Sheet sheet(tag, {"Yes"}, true);
    sheet.title = title;
    sheet.cancel = "No";
    return sheet;
}

} // namespace

Sheet fileMenu(const Selection &selection)
{
    if (selection.editing)
        return sheetOf(selection.selectedFiles < 2 ? 4 : 5, true);
    if (!selection.hasCurrent)
        return Sheet();
    if (selection.currentIsFolder)
        return sheetOf(3, true);
    const bool large = selection.size > largeFileBytes;
    const AudioFormat *format = AudioFormats::withExtension(lowercased(selection.format));
    const bool watch = selection.watchReachable && !(format && format->decodedByApp());
    return sheetOf(large ? (watch ? 70 : 7) : (watch ? 20 : 2), true);
}

Sheet fileMenuWithTag(int tag)
{
    return fileMenus().contains(tag) ? sheetOf(tag, true) : Sheet();
}

bool anchoredAtExportButton(int tag)
{
    return tag == 0 || tag == 1 || tag == 11;
}

Sheet moreMenu()
{
    return sheetOf(6, false);
}

Sheet deleteConfirmation(int selectedRows)
{
    return Sheet(0, {selectedRows < 2 ? "DeleteRecord" : "DeleteRecords"}, true);
}

Sheet formatMenu(const std::string &recordFormat)
{
    // The formats are equals: none is red, which would read as the one chosen.
    Sheet sheet(1, {}, false);
    sheet.localizedButtons = false;
    for (const auto &format : AudioFormats::sheetNames())
        if (lowercased(format) != lowercased(recordFormat))
            sheet.buttons.push_back(format);
    return sheet;
}

Sheet compositionMenu()
{
    return sheetOf(1000, false);
}

Sheet voiceMenu()
{
    return factorSheet(2000, voices);
}

Sheet volumeMenu()
{
    return factorSheet(3000, volumes);
}

Sheet speedMenu()
{
    return factorSheet(4000, speeds);
}

Sheet targetExistsQuestion()
{
    return question(11, "TargetFileExists");
}

Sheet cancelQuestion(int tag)
{
    return question(tag, "ConfirmCancel");
}

Choice dispatch(const Sheet &sheet, int index)
{
    const bool isButton = index >= 0 && index < sheet.cancelIndex();
    switch (sheet.tag) {
    case 0:
        return Choice(index == 0 ? Action::DeleteCurrent : Action::DeclineDelete);
    case 11:
        return Choice(index == 0 ? Action::StartJob : Action::DeclineJob);
    case 1:
        return isButton ? Choice(Action::ConvertTo, sheet.buttons[size_t(index)]) : Choice();
    case 200:
        return Choice(index == 0 ? Action::CancelJob : Action::None);
    case 400:
        return Choice(index == 0 ? Action::CancelExport : Action::None);
    case 2000:
        return isButton ? factorChoice(Action::Voice, voices, index) : Choice();
    case 3000:
        return isButton ? factorChoice(Action::Volume, volumes, index) : Choice();
    case 4000:
        return isButton ? factorChoice(Action::Speed, speeds, index) : Choice();
    default:
        break;
    }
    // The sheet as it was shown: an entry the platform cannot serve is not among its buttons.
    const auto menu = fileMenus().find(sheet.tag);
    if (menu == fileMenus().end() || !isButton)
        return {};
    for (const auto &[button, action] : menu->second)
        if (button == sheet.buttons[size_t(index)])
            return Choice(action);
    return {};
}

} // namespace menus

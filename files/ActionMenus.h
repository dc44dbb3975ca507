#pragma once

#include "platform/ui/ClosedWithoutChoice.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The action sheets of the file list screen, without widgets: which sheet opens, its buttons
// in index order, and what each answer asks the screen to do. Red (destructive) buttons are
// index 0, the others follow, cancel is last. Button texts are localized keys, except the
// format names of the format sheet, which are shown as they are, and "SendTo", a localized
// format filled with "Watch". "SendMessage" is offered only where the platform can send a
// message with a file (MessageComposer); the buttons after it then move up one index.
namespace menus {

// What each of the list's sheets is; a sheet's tag. The preview player's choices carry the
// file menu's tag.
enum SheetTag {
    DeleteSheet = 0,
    FormatSheet = 1,
    // The file menus: of a small recording (with the watch reachable: 20), a folder, one and
    // several rows selected while editing, a large recording (with the watch: 70).
    SmallFileSheet = 2,
    FolderSheet = 3,
    EditingOneSheet = 4,
    EditingSeveralSheet = 5,
    LargeFileSheet = 7,
    SmallFileWatchSheet = 20,
    LargeFileWatchSheet = 70,
    MoreSheet = 6,
    TargetExistsSheet = 11,
    // "ConfirmCancel" over a running edit job and over the movie export.
    CancelJobSheet = 200,
    CancelExportSheet = 400,
    CompositionSheet = 1000,
    VoiceSheet = 2000,
    VolumeSheet = 3000,
    SpeedSheet = 4000,
};

struct Sheet {
    explicit Sheet(int tag = 0, std::vector<std::string> buttons = {}, bool destructive = false)
        : tag(tag), buttons(std::move(buttons)), destructive(destructive)
    {
    }

    int tag = 0;
    // A localized key; "" for no title.
    std::string title;
    // Every button but cancel, in index order; the first is red when destructive is set.
    std::vector<std::string> buttons;
    bool destructive = false;
    // Whether the buttons are localized keys (all but the format sheet).
    bool localizedButtons = true;
    std::string cancel = "Cancel";

    int cancelIndex() const { return int(buttons.size()); }
};

enum class Action {
    None,
    ConfirmDelete,
    DeleteCurrent,
    DeclineDelete,
    Rename,
    MoveTo,
    OpenIn,
    SaveToAlbum,
    SendEmail,
    SendMessage,
    SendWatch,
    More,
    Join,
    Mix,
    Trim,
    ConvertMenu,
    CompositionMenu,
    Ringtone,
    VoiceMenu,
    VolumeMenu,
    SpeedMenu,
    DocumentPicker,
    MediaPicker,
    ConvertTo,
    Voice,
    Volume,
    Speed,
    StartJob,
    DeclineJob,
    CancelJob,
    CancelExport,
};

// An answer turned into what to do, with the values the jobs take.
struct Choice {
    Choice(Action action = Action::None, std::string format = {}, std::string word = {}, float factor = 0)
        : action(action), format(std::move(format)), word(std::move(word)), factor(factor)
    {
    }

    Action action = Action::None;
    // ConvertTo: the format name as listed.
    std::string format;
    // Voice: the word's key ("Man") and the pitch factor; Volume: the factor; Speed: the length
    // factor and the label ("0.75").
    std::string word;
    float factor = 0;
};

// What the file menu depends on.
struct Selection {
    bool editing = false;
    // Editing: the selected files (folders not counted).
    int selectedFiles = 0;
    bool hasCurrent = false;
    bool currentIsFolder = false;
    uint64_t size = 0;
    std::string format;
    bool watchReachable = false;
};

constexpr uint64_t largeFileBytes = 14'999'999;

// The file menu (SmallFileSheet to LargeFileWatchSheet); tag 0 with no buttons when nothing opens.
Sheet fileMenu(const Selection &selection);
// A file menu by its tag (the preview player's choices carry it).
Sheet fileMenuWithTag(int tag);
Sheet moreMenu();
// selectedRows: rows selected in the current table.
Sheet deleteConfirmation(int selectedRows);
// The formats other than the record's own, in the fixed order.
Sheet formatMenu(const std::string &recordFormat);
Sheet compositionMenu();
Sheet voiceMenu();
Sheet volumeMenu();
Sheet speedMenu();
Sheet targetExistsQuestion();
Sheet cancelQuestion(SheetTag tag);

// On the pad a sheet points at the export button (the delete confirmation, the formats, the
// existing-target question) or at the export area (every other menu).
bool anchoredAtExportButton(int tag);

// What an answer of the sheet asks for; None for indexes the sheet does not have.
Choice dispatch(const Sheet &sheet, int index);

} // namespace menus

/*
 * Shows action sheets built by the menus helpers from the host's selection and turns each answer
 * into an action. show() keeps at most one sheet open through sheet_. When that sheet is
 * dismissed, its handler clears sheet_ and passes the copied sheet and the button index to
 * menus::dispatch, whose Choice goes to act(). act() opens a follow-up sheet or a file picker,
 * starts an edit job on runner_ after stopping playback, or hands the action to host_.perform().
 */
#include "files/FileMenuController.h"

#include "platform/core/DeviceProfile.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/View.h"

namespace {

// Without localized buttons the key itself is the title. "SendTo" is formatted with "Watch" as its
// argument, and any other key goes through ui::text.
QString buttonTitle(const menus::Sheet &sheet, const std::string &button)
{
    if (!sheet.localizedButtons)
        return QString::fromStdString(button);
    if (button == "SendTo")
        return QString::fromStdString(LocalizedStrings::format("SendTo", {"Watch"}));
    return ui::text(button);
}

} // namespace

FileMenuController::FileMenuController(FileMenuHost &host) : host_(host), runner_(host) {}

void FileMenuController::exportAction()
{
    const menus::Sheet sheet = menus::fileMenu(host_.selection());
    // A selection whose file menu has no buttons opens nothing.
    if (!sheet.buttons.empty())
        show(sheet);
}

void FileMenuController::confirmDelete()
{
    show(menus::deleteConfirmation(host_.selectedRows()));
}

void FileMenuController::processWithTag(int tag, int buttonIndex)
{
    act(menus::dispatch(menus::fileMenuWithTag(tag), buttonIndex));
}

void FileMenuController::hiddenActionSheet()
{
    // The open sheet goes without animation, with ui::closedWithoutChoice as its index, and then
    // the runner closes its own question.
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(ui::closedWithoutChoice, false);
    runner_.hiddenActionSheet();
}

void FileMenuController::show(const menus::Sheet &sheet)
{
    // A request made while a sheet is open is dropped, not queued.
    if (sheet_)
        return;
    QStringList others;
    // With a destructive sheet, buttons.front() becomes the red button and the others start at
    // index 1, so {Delete, A, B} gives red Delete and others A, B.
    for (size_t i = sheet.destructive ? 1 : 0; i < sheet.buttons.size(); ++i)
        others.push_back(buttonTitle(sheet, sheet.buttons[i]));
    const QString red = sheet.destructive ? buttonTitle(sheet, sheet.buttons.front()) : QString();
    sheet_ = new ActionSheet(ui::text(sheet.cancel), red, others);
    sheet_->setTag(sheet.tag);
    if (!sheet.title.empty())
        sheet_->setTitle(ui::text(sheet.title));
    // The sheet is copied into the handler so that dispatch still has it after the ActionSheet is
    // gone. shown makes sure only this sheet's pointer is cleared.
    connect(sheet_, &ActionSheet::didDismiss, this, [this, sheet, shown = sheet_.data()](int index) {
        // Clearing sheet_ before act() lets act() open the next menu (More, formats, voice) from
        // this answer; otherwise show() would refuse it.
        if (sheet_ == shown)
            sheet_.clear();
        act(menus::dispatch(sheet, index));
    });
    QWidget *anchorView = nullptr;
    const QRectF anchor = menus::anchoredAtExportButton(sheet.tag) ? host_.questionAnchor(anchorView)
                                                                   : host_.exportAreaAnchor(anchorView);
    // On a pad with an anchor view the sheet is a popover at the rect; otherwise, including when
    // the host leaves anchorView null, it shows in the root view.
    if (DeviceProfile::current().isPad() && anchorView)
        sheet_->showFromRect(anchor, anchorView, true);
    else
        sheet_->showInView(host_.rootView());
}

void FileMenuController::act(const menus::Choice &choice)
{
    using menus::Action;
    // This is read once per answer and may be null; the format menu then gets an empty format.
    const RecordItem::Ptr record = host_.currentRecord();
    switch (choice.action) {
    case Action::None:
        return;
    case Action::ConfirmDelete:
        return confirmDelete();
    case Action::More:
        return show(menus::moreMenu());
    case Action::ConvertMenu:
        return show(menus::formatMenu(record ? record->format() : ""));
    case Action::CompositionMenu:
        return show(menus::compositionMenu());
    case Action::VoiceMenu:
        return show(menus::voiceMenu());
    case Action::VolumeMenu:
        return show(menus::volumeMenu());
    case Action::SpeedMenu:
        return show(menus::speedMenu());
    case Action::DocumentPicker:
        return pick(FilePicker::Kind::Document);
    case Action::MediaPicker:
        return pick(FilePicker::Kind::MediaLibrary);
    case Action::ConvertTo:
        return startJob(editjobs::convertTo(record, choice.format));
    case Action::Ringtone:
        return startJob(editjobs::ring(record));
    case Action::Voice:
        return startJob(editjobs::encryptWithPitchShift(record, choice.word, choice.factor));
    case Action::Volume:
        return startJob(editjobs::volumeZoomWithMultiple(record, choice.factor));
    case Action::Speed:
        return startJob(editjobs::adjustSpeedWithScale(record, choice.factor, choice.word));
    default:
        return host_.perform(choice.action);
    }
}

void FileMenuController::startJob(std::optional<EditJob> job)
{
    // When a builder yields no job, playback keeps running.
    if (!job)
        return;
    host_.stopPlay();
    runner_.editor(std::move(*job));
}

void FileMenuController::pick(FilePicker::Kind kind)
{
    // A cancelled pick gives no path and does nothing. The record is read when the callback runs,
    // not when the picker opened.
    FilePicker::pick(kind, host_.rootView(), this, [this](std::optional<std::string> path) {
        if (path)
            startJob(editjobs::compositionWithUrl(host_.currentRecord(), *path));
    });
}

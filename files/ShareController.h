#pragma once

#include "files/ActionMenus.h"
#include "platform/ui/JobProgress.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

class AlertView;
class OverlayTask;
class ProgressOverlay;
class QWidget;
class ToMp4;

// What sharing needs of the screen that offers it (the file list screen).
class ShareHost {
public:
    virtual ~ShareHost() = default;
    // The view the overlays cover and the alerts appear over (the root controller's).
    virtual QWidget *rootView() = 0;
    // The mail has been handed over: select the remembered row again.
    virtual void selectedCurrent() = 0;
};

// The five ways of sharing a recording, each given the recording's path by the screen on the
// main thread:
// - open in: the desktop opens the file with the application of its choice; when it answers
//   that none can (or there is no desktop opener), "NoApplicationToOpen" says so;
// - mail: a new mail with the recording attached, subject and body its file name (nothing
//   happens when no mail can be sent);
// - message: a new message with the recording attached (nothing happens where no message can
//   be sent, as on the desktop, whose menus then leave the entry out);
// - watch: the file goes to the watch under a "Sending" overlay that stays, and keeps the
//   screen awake, until the transfer ends (didFinishFileTransfer), then shows "Completed" or
//   "Failed" for a moment before it goes;
// - photo album: a still-picture movie of the recording (AmrToMp4 for AMR, else AudioToMp4)
//   saved to the album, under an overlay with its progress; a tap in the overlay's box asks
//   "ConfirmCancel" (menus::CancelExportSheet). A denied album shows "EnablePhotosAccess" instead. The movie's
//   temporary file is deleted after every export.
// Main thread.
class ShareController : public QObject {
    Q_OBJECT
public:
    explicit ShareController(ShareHost &host);
    ~ShareController() override;

    // The menus' share answers (open in, album, mail, message, watch) for the recording at
    // path; false for any other action, which the screen carries out itself.
    bool perform(menus::Action action, const std::string &path);

    void openIn(const std::string &path);
    void sendEmail(const std::string &path);
    void sendMessage(const std::string &path);
    void sendWatch(const std::string &path);
    void didFinishFileTransfer(bool sent);
    void exportToAlbum(const std::string &path);
    // Closes the cancel question of the running export without an answer: the export goes on.
    void hiddenActionSheet();

    // The "Sending" overlay while a transfer to the watch runs.
    ProgressOverlay *sendingOverlay() const { return sending_; }
    // The running export, with its overlay and cancel question, and its movie converter.
    OverlayTask *exportTask() const { return export_; }
    ToMp4 *video() const { return video_.get(); }
    AlertView *alert() const { return alert_; }

signals:
    // The export has ended and its overlay has gone.
    void exportEnded(jobprogress::Outcome outcome);

private:
    // An alert with one "OK" over the root view.
    void showAlert(const char *messageKey);

    ShareHost &host_;
    QPointer<ProgressOverlay> sending_;
    QPointer<OverlayTask> export_;
    std::shared_ptr<ToMp4> video_;
    QPointer<AlertView> alert_;
};

/*
 * Carries out the share actions a menu hands over for a recording, passing the recording's path to
 * the platform's opener, mailer, message composer, watch session or photo album. The watch
 * transfer and the album export each turn on idle inhibition and keep their overlay in a QPointer,
 * which also keeps a second one from starting while the first is alive. didFinishFileTransfer ends
 * the transfer, and the OverlayTask's finished signal ends the export. The export runs exportMovie
 * on the task's thread and leaves its result in a shared atomic; the finished handler reads it on
 * the main thread before it emits exportEnded.
 */
#include "files/ShareController.h"

#include "engine/FormatCodecs.h"
#include "engine/ToMp4.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/services/IdleInhibitor.h"
#include "platform/services/Mailer.h"
#include "platform/services/MessageComposer.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/UrlOpener.h"
#include "platform/services/WatchSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/OverlayTask.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/View.h"

#include <QString>
#include <atomic>

namespace {

// Converts the recording and saves the movie to the album, showing each step; on the
// export's own thread.
jobprogress::Outcome exportMovie(ToMp4 &video, PhotoAlbum &album, const std::string &path, ProgressDisplay &display)
{
    jobprogress::showBusy(display, "Loading");
    video.convertWithUrl(path);
    // Only a Completed conversion goes on to saving. Any other outcome skips straight to showEnd
    // unchanged.
    jobprogress::Outcome outcome = jobprogress::follow(video, display);
    if (outcome == jobprogress::Outcome::Completed) {
        jobprogress::showBusy(display, "Saving");
        const std::string movie = video.videoURL();
        // The album name keeps the recording's base name with the movie's extension: a recording
        // memo.amr whose movie is out.mp4 is saved as memo.mp4.
        const std::string name = Paths::deletingExtension(Paths::lastComponent(path)) + "." + Paths::extension(movie);
        std::string error;
        const bool saved = album.saveVideo(movie, name, &error);
        // The movie's files are cleared whether or not the save worked. A failed save logs the
        // album's error text and turns the outcome into Failed.
        video.clearFiles();
        if (!saved) {
            Log::write("%@", {error});
            outcome = jobprogress::Outcome::Failed;
        }
    }
    jobprogress::showEnd(display, outcome);
    return outcome;
}

} // namespace

ShareController::ShareController(ShareHost &host)
    : host_(host)
{
}

ShareController::~ShareController()
{
    // The export's overlay waits for its task when it goes: a running conversion stops first.
    if (video_)
        video_->cancel();
    // A live sending overlay or converter means sendWatch or exportToAlbum turned inhibition on,
    // so it is turned off here.
    if (sending_ || video_)
        IdleInhibitor::shared().setInhibited(false);
}

bool ShareController::perform(menus::Action action, const std::string &path)
{
    switch (action) {
    case menus::Action::OpenIn:
        openIn(path);
        return true;
    case menus::Action::SaveToAlbum:
        exportToAlbum(path);
        return true;
    case menus::Action::SendEmail:
        sendEmail(path);
        return true;
    case menus::Action::SendMessage:
        sendMessage(path);
        return true;
    case menus::Action::SendWatch:
        sendWatch(path);
        return true;
    default:
        return false;
    }
}

void ShareController::openIn(const std::string &path)
{
    // The same alert covers both a refusal reported later through the callback and an immediate
    // false from openURL.
    const auto noApplication = [this] { showAlert("NoApplicationToOpen"); };
    if (!UrlOpener::shared().openURL(path, this, noApplication))
        noApplication();
}

void ShareController::sendEmail(const std::string &path)
{
    Mailer &mailer = Mailer::shared();
    if (!mailer.canSendMail())
        return;
    const std::string name = Paths::lastComponent(path);
    // Subject and body are both the file name, and the MIME type comes from the extension, so
    // memo.m4a is attached as audio/m4a.
    mailer.compose({name, name, path, "audio/" + Paths::extension(path)});
    // Runs only once compose has been reached; when mail is unavailable the early return skips it.
    host_.selectedCurrent();
}

void ShareController::sendMessage(const std::string &path)
{
    MessageComposer &composer = MessageComposer::shared();
    if (!composer.canSendAttachments())
        return;
    composer.compose(path);
    host_.selectedCurrent();
}

void ShareController::sendWatch(const std::string &path)
{
    // One transfer at a time: while the overlay is alive, further requests are dropped.
    if (sending_)
        return;
    IdleInhibitor::shared().setInhibited(true);
    sending_ = new ProgressOverlay(host_.rootView());
    jobprogress::showBusy(*sending_, "Sending");
    sending_->show();
    // The result comes back later through didFinishFileTransfer.
    WatchSession::shared().transferFile(path);
}

void ShareController::didFinishFileTransfer(bool sent)
{
    // The QPointer is null if the overlay has already gone; inhibition is released in either case.
    if (sending_) {
        jobprogress::showEnd(*sending_, sent ? jobprogress::Outcome::Completed : jobprogress::Outcome::Failed);
        sending_->hideAfterEndState();
    }
    IdleInhibitor::shared().setInhibited(false);
}

void ShareController::showAlert(const char *messageKey)
{
    // Each call makes a new alert, and alert_ follows only the newest.
    alert_ = new AlertView({}, ui::text(messageKey), ui::text("OK"));
    alert_->show(host_.rootView());
}

void ShareController::hiddenActionSheet()
{
    if (export_)
        export_->dismissQuestion();
}

void ShareController::exportToAlbum(const std::string &path)
{
    // A running export blocks a second one until its finished handler clears export_.
    if (export_)
        return;
    PhotoAlbum &album = PhotoAlbum::shared();
    // Only an explicit Denied stops here; every other status goes on to the export.
    if (album.authorizationStatus() == PhotoAlbum::Authorization::Denied) {
        showAlert("EnablePhotosAccess");
        return;
    }
    IdleInhibitor::shared().setInhibited(true);
    video_ = FormatCodecs::movieConversion(path);
    // The converter is shared by video_ and the task's lambdas, so it stays alive while the task
    // still uses it.
    const std::shared_ptr<ToMp4> video = video_;
    // Starts as Failed and stays Failed unless exportMovie runs. The atomic carries the result
    // from the task's thread to the finished handler.
    auto outcome = std::make_shared<std::atomic<jobprogress::Outcome>>(jobprogress::Outcome::Failed);
    // The cancel question is offered only while the conversion has not finished; answering it
    // cancels the converter.
    export_ = OverlayTask::start(
        host_.rootView(), {menus::CancelExportSheet, [video] { return !video->finished(); }, [video] { video->cancel(); }},
        [video, &album, path, outcome](ProgressOverlay &overlay) { *outcome = exportMovie(*video, album, path, overlay); });
    // Clearing export_ lets a new export start. The handler then deletes the movie's files, drops
    // the converter and releases inhibition before reporting the outcome.
    connect(export_, &OverlayTask::finished, this, [this, outcome] {
        export_.clear();
        video_->clearFiles();
        video_.reset();
        IdleInhibitor::shared().setInhibited(false);
        emit exportEnded(*outcome);
    });
}

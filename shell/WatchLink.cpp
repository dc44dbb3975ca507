#include "shell/WatchLink.h"

#include "pages/FileListPage.h"
#include "pages/RecordPage.h"
#include "pages/RemoteCommands.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/media/MediaInput.h"
#include "platform/services/SystemVolume.h"
#include "shell/DocumentImport.h"
#include "store/RecordManager.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

enum class Page { Record, Play, Other };

Page pageInFront(const RemoteCommands &commands)
{
    switch (commands.currentIndex()) {
    case 0:
        return Page::Record;
    case 1:
        return Page::Play;
    default:
        return Page::Other;
    }
}

const char *pageName(Page page)
{
    switch (page) {
    case Page::Record:
        return "record";
    case Page::Play:
        return "play";
    case Page::Other:
        break;
    }
    return "other";
}

// The state the watch shows for the page in front: recording and paused by the page, the
// recording time or the player's length and position, the volume, the step and the shown name.
void addState(RemoteCommands &commands, Page page, QJsonObject &reply)
{
    if (page == Page::Other)
        return;
    RecordPage &record = commands.recordPage();
    FileListPage &files = commands.fileListPage();
    reply.insert("recording", record.isRecording());
    reply.insert("paused", page == Page::Record ? record.pasued() : files.paused());
    if (page == Page::Record) {
        reply.insert("time", record.currentTime());
        return;
    }
    reply.insert("duration", files.currentPlayerDuration());
    reply.insert("time", files.currentPlayerTime());
    reply.insert("volume", double(SystemVolume::shared().volume().value_or(0.0f)));
    reply.insert("step", files.stepSeconds());
    reply.insert("name", commands.isLocked() ? QString() : QString::fromStdString(files.currentItemName()));
}

// What the lock screen keeps from the watch: the commands that show or play a recording.
bool refusedWhileLocked(const QString &action)
{
    static const QStringList refused{"previous", "next", "plus", "minus", "play", "back", "toplay"};
    return refused.contains(action);
}

// "adjust": a finite number is clamped to 0...1; anything else changes nothing.
void adjustVolume(const QJsonValue &volume)
{
    if (!volume.isDouble() || !std::isfinite(volume.toDouble()))
        return;
    SystemVolume::shared().setVolume(float(std::clamp(volume.toDouble(), 0.0, 1.0)));
}

// Shows the list and selects its first recording; false when the store has no roots.
bool toplay(RemoteCommands &commands)
{
    if (commands.currentIndex() != 1)
        commands.navViewWithIndex(1);
    if (RecordManager::shared().recordList().empty())
        return false;
    commands.fileListPage().selectFirst();
    return true;
}

// Carries out the action on the page in front; answers "success". The list's playback acts
// only while the list is in front, recording and stopping only while the record page is; a
// "record" elsewhere is refused.
bool carryOut(RemoteCommands &commands, Page page, const QString &action, const QJsonObject &message, QJsonObject &reply)
{
    const bool onPlay = page == Page::Play;
    const bool onRecord = page == Page::Record;
    FileListPage &files = commands.fileListPage();
    RecordPage &record = commands.recordPage();
    if (action == "adjust") {
        if (onPlay)
            adjustVolume(message.value("volume"));
    } else if (action == "plus" || action == "minus") {
        if (onPlay)
            action == "plus" ? files.plus() : files.minus();
    } else if (action == "previous" || action == "next") {
        if (onPlay)
            return action == "previous" ? files.previous() : files.next();
    } else if (action == "back") {
        if (onPlay)
            commands.back();
    } else if (action == "toplay") {
        return toplay(commands);
    } else if (action == "play") {
        if (onPlay)
            files.play();
    } else if (action == "record") {
        // Only the record page records: elsewhere the watch hears that nothing started.
        if (!onRecord)
            return false;
        record.recordW();
    } else if (action == "pause") {
        if (onRecord)
            record.pauseW();
        else if (onPlay)
            files.pause();
    } else if (action == "stop") {
        if (onRecord)
            record.stopW();
    } else if (action == "info") {
        addState(commands, page, reply);
    } else if (action == "start") {
        files.reloadFiles();
        addState(commands, page, reply);
    }
    return true;
}

} // namespace

WatchLink::WatchLink(CurrentCommands commands)
    : commands_(std::move(commands))
{
}

QJsonObject WatchLink::perform(RemoteCommands *commands, const QJsonObject &message)
{
    if (!commands || !commands->isPortrait())
        return {{"success", false}};
    const Page page = pageInFront(*commands);
    QJsonObject reply{{"current", pageName(page)}};
    // A value that is not a string names no action.
    const QString action = message.value("action").toString();
    if (action != "start" && !commands->fileListPage().isLoading()) {
        reply.insert("success", false);
        return reply;
    }
    const bool success =
        !(commands->isLocked() && refusedWhileLocked(action)) && carryOut(*commands, page, action, message, reply);
    reply.insert("success", success);
    return reply;
}

void WatchLink::didReceiveMessage(const QJsonObject &message, const ReplyHandler &reply)
{
    QJsonObject answer;
    if (WatchSession::shared().runOnMainThread([&] { answer = perform(commands_(), message); }))
        reply(answer);
}

std::string WatchLink::didReceiveFile(const std::string &path, const std::string &name)
{
    // Anything else would be listed as a recording that cannot play.
    if (!DocumentImport::isRecordingExtension(Paths::extension(name)) || !MediaInput::holdsAudio(path))
        return "not a recording";
    int error = 0;
    const auto stored = FileOps::moveToFreeName(path, RecordManager::documentRoot(), name, &error);
    if (!stored)
        return "could not be stored: " + FileOps::errorText(error);
    MainThread::post([commands = commands_, stored] {
        RecordManager::shared().addItemWithPath(*stored);
        if (RemoteCommands *current = commands()) {
            current->fileListPage().stopPlay();
            current->fileListPage().newReloadFiles();
        }
    });
    return {};
}

void WatchLink::didFinishFileTransfer(const std::string &, const std::string &error)
{
    if (!error.empty())
        Log::write("%@", {error});
    MainThread::post([commands = commands_, sent = error.empty()] {
        if (RemoteCommands *current = commands())
            current->fileListPage().didFinishFileTransfer(sent);
    });
}

#include "shell/WatchLink.h"

#include "pages/RemoteCommands.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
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

// The state the watch shows for the page in front.
void addState(const RemoteCommands &commands, Page page, QJsonObject &reply)
{
    if (page == Page::Other)
        return;
    reply.insert("recording", commands.recording());
    reply.insert("paused", commands.paused());
    if (page == Page::Play)
        reply.insert("duration", commands.duration());
    reply.insert("time", commands.currentTime());
    if (page == Page::Record)
        return;
    reply.insert("volume", double(commands.volume()));
    reply.insert("step", commands.step());
    reply.insert("name", commands.isLocked() ? QString() : QString::fromStdString(commands.recordName()));
}

// What the lock screen keeps from the watch: the commands that show or play a recording.
bool refusedWhileLocked(const QString &action)
{
    static const QStringList refused{"previous", "next", "plus", "minus", "play", "back", "toplay"};
    return refused.contains(action);
}

// "adjust": a finite number is clamped to 0...1; anything else changes nothing.
void adjustVolume(RemoteCommands &commands, const QJsonValue &volume)
{
    if (!volume.isDouble() || !std::isfinite(volume.toDouble()))
        return;
    commands.setVolume(float(std::clamp(volume.toDouble(), 0.0, 1.0)));
}

// Carries out the action on the page in front; answers "success".
bool carryOut(RemoteCommands &commands, Page page, const QString &action, const QJsonObject &message, QJsonObject &reply)
{
    const bool onPlay = page == Page::Play;
    if (action == "adjust") {
        if (onPlay)
            adjustVolume(commands, message.value("volume"));
    } else if (action == "plus" || action == "minus") {
        if (onPlay)
            action == "plus" ? commands.plus() : commands.minus();
    } else if (action == "previous" || action == "next") {
        if (onPlay)
            return action == "previous" ? commands.previous() : commands.next();
    } else if (action == "back") {
        if (onPlay)
            commands.back();
    } else if (action == "toplay") {
        return commands.toplay();
    } else if (action == "play") {
        if (onPlay)
            commands.play();
    } else if (action == "record") {
        commands.record();
    } else if (action == "pause") {
        commands.pause();
    } else if (action == "stop") {
        commands.stop();
    } else if (action == "info") {
        addState(commands, page, reply);
    } else if (action == "start") {
        commands.loadData();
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
    if (action != "start" && !commands->isLoading()) {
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
    if (!DocumentImport::isRecordingExtension(Paths::extension(name)))
        return "not a recording";
    int error = 0;
    const auto stored = FileOps::moveToFreeName(path, RecordManager::documentRoot(), name, &error);
    if (!stored)
        return "could not be stored: " + FileOps::errorText(error);
    MainThread::post([commands = commands_, stored] {
        RecordManager::shared().addItemWithPath(*stored);
        if (RemoteCommands *current = commands()) {
            current->stopPlay();
            current->reloadData();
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
            current->didFinishFileTransfer(sent);
    });
}

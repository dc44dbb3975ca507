#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

// Plays an audio or video file once, from its start; a file with video shows its picture in
// view(), which the owner places on screen. It reports every change of its
// playback state and, exactly once, that it has finished: at the end of the file, when stopped,
// or when the file cannot be played. After finishing it stays stopped.
//
// create() makes the Qt Multimedia player unless tests installed another factory.
class MoviePlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused, Interrupted };
    using Factory = std::function<std::unique_ptr<MoviePlayer>(const std::string &path)>;

    static std::unique_ptr<MoviePlayer> create(const std::string &path);
    // An empty factory restores the Qt Multimedia player.
    static void setFactory(Factory factory);
    // Chooses Qt Multimedia's FFmpeg back end (FFmpeg is the app's media stack; the GStreamer
    // one blocks for good in its audio output set-up when its plugins are missing), unless
    // QT_MEDIA_BACKEND names another. Call before the first use of Qt Multimedia.
    static void chooseBackend();

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual State playbackState() const = 0;
    // The picture, or none for a player that shows nothing; the player owns it.
    virtual QWidget *view() { return nullptr; }
    // Whether the file has video: known once the file has been opened (hasVideoChanged).
    virtual bool hasVideo() const { return false; }

signals:
    void playbackStateDidChange();
    void playbackDidFinish();
    void hasVideoChanged();
};

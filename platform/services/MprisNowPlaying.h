#pragma once

#include "platform/services/NowPlaying.h"

#include <QObject>
#include <QVariantMap>
#include <memory>

// The now-playing display and remote commands as an MPRIS 2 player on the session bus: bus
// name "org.mpris.MediaPlayer2.voicerec", object "/org/mpris/MediaPlayer2". Play, Pause,
// PlayPause, Stop, Next and Previous reach the current receiver as remote-control events
// (PlayPause plays or pauses by what the receiver does, Stop pauses: NowPlaying::deliver);
// Metadata and PlaybackStatus are announced when they change; Position is read on demand and
// Seeked is sent after skips and seeks. Without a session bus it keeps its state and shows
// nothing.
class MprisNowPlaying : public NowPlaying {
public:
    static constexpr const char *serviceName = "org.mpris.MediaPlayer2.voicerec";
    static constexpr const char *objectPath = "/org/mpris/MediaPlayer2";

    MprisNowPlaying();
    ~MprisNowPlaying() override;

    void seeked(double position) override;

    // The MPRIS Metadata map of the current display.
    QVariantMap metadata() const;
    QString playbackStatus() const;

protected:
    void nowPlayingInfoDidChange() override;
    void playbackStateDidChange() override;

private:
    void announce(const QString &property, const QVariant &value);

    std::unique_ptr<QObject> object_;
    QVariantMap announcedMetadata_;
    bool registered_ = false;
};

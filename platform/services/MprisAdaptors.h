/*
 * Declares the two D-Bus adaptors that make up an MPRIS 2 player: the root one answers with fixed
 * values, and the player one forwards commands to a MprisNowPlaying and reads its properties from
 * it. Both attach to a parent QObject; that object's exported adaptors become the interfaces on
 * the bus, named by Q_CLASSINFO and Q_PROPERTY. Several properties share one getter: the three
 * rates read rate(), and the capability flags read yes() or no().
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisNowPlaying;

// The MPRIS 2 root interface: a player that cannot be raised or quit from outside.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(QObject *parent);

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const { return QStringLiteral("voicerec"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    // Present because the interface has them; they do nothing, which matches CanRaise and CanQuit
    // being false.
    void Raise() {}
    void Quit() {}
};

// The MPRIS 2 player interface over a MprisNowPlaying: commands become remote-control events,
// properties are read from the now-playing state. Seeking by a client is not offered.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(bool CanSeek READ no)

public:
    // The reference must stay valid as long as the adaptor does; MprisNowPlaying meets this by
    // creating the adaptor as a child of an object it owns.
    MprisPlayerAdaptor(QObject *parent, MprisNowPlaying &nowPlaying);

    QString playbackStatus() const;
    // One fixed rate serves as Rate, MinimumRate and MaximumRate, so a client sees that the rate
    // cannot change.
    double rate() const { return 1.0; }
    double volume() const { return 1.0; }
    QVariantMap metadata() const;
    qlonglong position() const;
    bool yes() const { return true; }
    bool no() const { return false; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    // Seek, SetPosition and OpenUri accept the call and ignore it, in line with CanSeek being
    // false and no URI schemes being listed.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

signals:
    // Emitted by MprisNowPlaying::seeked with the new position in microseconds.
    void Seeked(qlonglong position);

private:
    MprisNowPlaying &nowPlaying_;
};

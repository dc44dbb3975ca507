/*
 * Publishes the app's now-playing state as an MPRIS 2 player. The adaptor slots turn D-Bus calls
 * into NowPlaying::deliver events and into property reads. MprisNowPlaying registers a private
 * QObject carrying both adaptors on the session bus, and sends PropertiesChanged signals when the
 * display or the playback state changes. Times leave in microseconds, the MPRIS unit. When
 * registration fails, announcements are skipped and only the local state changes.
 */
#include "platform/services/MprisNowPlaying.h"

#include "platform/core/Log.h"
#include "platform/services/MprisAdaptors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QUrl>
#include <cmath>

namespace {

constexpr const char *playerInterface = "org.mpris.MediaPlayer2.Player";

// Rounds to the nearest microsecond, for example 1.5 s gives 1500000; NaN and infinities give 0.
qlonglong microseconds(double seconds)
{
    return std::isfinite(seconds) ? qlonglong(std::llround(seconds * 1e6)) : 0;
}

// One object path per recording (its folder and name), the same each time it is shown.
QDBusObjectPath trackId(const NowPlayingInfo &info)
{
    // The key is album and title joined by '/', so a recording gets the same path every time. The
    // info passed in is the shown one, so while names are hidden the key is "/" and every
    // recording shares one path.
    const QByteArray key = QByteArray::fromStdString(info.album + '/' + info.title);
    // The first 16 hex characters of the SHA-1 keep the path short, and hex digits are valid in an
    // object path element.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
    return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/voicerec/track/") + QString::fromLatin1(digest));
}

QStringList toStringList(const std::vector<std::string> &values)
{
    QStringList list;
    for (const auto &value : values)
        list << QString::fromStdString(value);
    return list;
}

} // namespace

MprisRootAdaptor::MprisRootAdaptor(QObject *parent)
    : QDBusAbstractAdaptor(parent)
{
}

QString MprisRootAdaptor::identity() const
{
    // Falls back to "voicerec" when the application has no name to show.
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("voicerec") : name;
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject *parent, MprisNowPlaying &nowPlaying)
    : QDBusAbstractAdaptor(parent)
    , nowPlaying_(nowPlaying)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return nowPlaying_.playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return nowPlaying_.metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    // NowPlaying::position gives seconds; MPRIS wants microseconds.
    return microseconds(nowPlaying_.position());
}

void MprisPlayerAdaptor::Play()
{
    nowPlaying_.deliver(RemoteControlEvent::Play);
}

void MprisPlayerAdaptor::Pause()
{
    nowPlaying_.deliver(RemoteControlEvent::Pause);
}

void MprisPlayerAdaptor::PlayPause()
{
    nowPlaying_.deliver(RemoteControlEvent::TogglePlayPause);
}

void MprisPlayerAdaptor::Stop()
{
    nowPlaying_.deliver(RemoteControlEvent::Stop);
}

void MprisPlayerAdaptor::Next()
{
    nowPlaying_.deliver(RemoteControlEvent::NextTrack);
}

void MprisPlayerAdaptor::Previous()
{
    nowPlaying_.deliver(RemoteControlEvent::PreviousTrack);
}

MprisNowPlaying::MprisNowPlaying()
    : object_(std::make_unique<QObject>())
{
    // Created with plain new; object_ is their parent, so deleting it deletes them. Both exist
    // before the object is registered with ExportAdaptors.
    new MprisRootAdaptor(object_.get());
    new MprisPlayerAdaptor(object_.get(), *this);
    // Seeded with the starting map, so nowPlayingInfoDidChange announces only a real difference
    // from it.
    announcedMetadata_ = metadata();

    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus registered_ stays false: announce sends nothing and the destructor
    // unregisters nothing.
    if (!bus.isConnected())
        return;
    // registerService is only tried once the object is registered; if either step fails, the
    // object is unregistered again and the player stays unpublished.
    if (!bus.registerObject(objectPath, object_.get(), QDBusConnection::ExportAdaptors)
        || !bus.registerService(serviceName)) {
        Log::write("MPRIS player not published: %@", {bus.lastError().message().toStdString()});
        bus.unregisterObject(objectPath);
        return;
    }
    registered_ = true;
}

MprisNowPlaying::~MprisNowPlaying()
{
    // Skips the bus when the object was never registered or the application object is already
    // gone.
    if (!registered_ || !QCoreApplication::instance())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

QVariantMap MprisNowPlaying::metadata() const
{
    const auto info = shownInfo();
    // With no display only the track id is given, as the NoTrack path.
    if (!info)
        return {{"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"))}};
    QVariantMap map{
        {"mpris:trackid", QVariant::fromValue(trackId(*info))},
        {"mpris:length", microseconds(info->duration)},
        {"xesam:title", QString::fromStdString(info->title)},
        {"xesam:album", QString::fromStdString(info->album)},
        {"xesam:artist", toStringList(info->artists)},
    };
    // The artwork goes out as a file URL, and only when a path is set.
    if (!info->artworkPath.empty())
        map.insert("mpris:artUrl", QUrl::fromLocalFile(QString::fromStdString(info->artworkPath)).toString());
    return map;
}

QString MprisNowPlaying::playbackStatus() const
{
    // Stopped leaves the switch and takes the shared final return.
    switch (playbackState()) {
    case NowPlayingState::Playing:
        return QStringLiteral("Playing");
    case NowPlayingState::Paused:
        return QStringLiteral("Paused");
    case NowPlayingState::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

void MprisNowPlaying::seeked(double position)
{
    // The player adaptor is looked up among object_'s children; Seeked goes out on the bus through
    // it.
    if (auto *player = object_->findChild<MprisPlayerAdaptor *>())
        emit player->Seeked(microseconds(position));
}

// The elapsed time changes on every tick; it is read on demand as Position, so only the
// other entries are announced.
void MprisNowPlaying::nowPlayingInfoDidChange()
{
    // The whole map is compared. An update where only elapsed changes, say from 3 to 4 seconds,
    // yields an equal map, so nothing is sent.
    QVariantMap current = metadata();
    if (current == announcedMetadata_)
        return;
    announcedMetadata_ = current;
    announce("Metadata", current);
}

void MprisNowPlaying::playbackStateDidChange()
{
    // No equality check is needed here: the base class calls this only when the state really
    // changed.
    announce("PlaybackStatus", playbackStatus());
}

void MprisNowPlaying::announce(const QString &property, const QVariant &value)
{
    if (!registered_)
        return;
    // A PropertiesChanged signal carries the interface name, a map holding the one changed
    // property, and an empty list of invalidated properties.
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    signal << QString(playerInterface) << QVariantMap{{property, value}} << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

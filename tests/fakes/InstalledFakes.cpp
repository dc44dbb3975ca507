/*
 * Empties every shared service slot a fake can occupy: null for each setShared, and an empty
 * function for the file picker's responder and the movie player's factory. Calling it between
 * tests keeps one test's fakes from reaching the next.
 */
#include "tests/fakes/InstalledFakes.h"

#include "platform/services/Biometrics.h"
#include "platform/services/FilePicker.h"
#include "platform/services/IdleInhibitor.h"
#include "platform/services/Mailer.h"
#include "platform/services/MessageComposer.h"
#include "platform/services/MoviePlayer.h"
#include "platform/services/NetworkInfo.h"
#include "platform/services/NowPlaying.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/ServicePublisher.h"
#include "platform/services/SystemVolume.h"
#include "platform/services/UrlOpener.h"
#include "platform/services/WatchSession.h"

void fakes::uninstallAll()
{
    Biometrics::setShared(nullptr);
    // This hook and the player factory are functions rather than shared instances, so an empty
    // std::function resets them.
    FilePicker::setResponder({});
    IdleInhibitor::setShared(nullptr);
    Mailer::setShared(nullptr);
    MessageComposer::setShared(nullptr);
    MoviePlayer::setFactory({});
    NetworkInfo::setShared(nullptr);
    NowPlaying::setShared(nullptr);
    PhotoAlbum::setShared(nullptr);
    ServicePublisher::setShared(nullptr);
    SystemVolume::setShared(nullptr);
    UrlOpener::setShared(nullptr);
    WatchSession::setShared(nullptr);
}

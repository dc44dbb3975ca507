/*
 * Gives a ringtone a default 40 s range and ramps every mix input's volume up from silence over 10
 * s.
 */
#include "engine/EditorToM4R.h"

namespace {

constexpr double kRingtoneSeconds = 40.0;
constexpr int64_t kFadeInSeconds = 10;

} // namespace

double EditorToM4R::endTime() const
{
    // A chosen range always wins, even for a ringtone.
    if (Editor::endTime() > startTime())
        return Editor::endTime();
    return isRing() ? kRingtoneSeconds : Editor::endTime();
}

void EditorToM4R::subAudioMix()
{
    if (!isRing() || !audioMix())
        return;
    for (auto &parameters : audioMix()->inputParameters)
        parameters.setVolumeRamp(0.0f, 1.0f, TimeRange::fromTimeToTime(MediaTime::make(0, 1), MediaTime::make(kFadeInSeconds, 1)));
}

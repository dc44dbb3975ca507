/*
 * Turns page facts into control placements, the export choice, pad visibility and the next speed,
 * all as plain values that the screen applies to its buttons.
 */
#include "files/PlaybackBar.h"

namespace playbackbar {

std::vector<Placement> layout(const Page &page)
{
    std::vector<Placement> placements;
    const double s = page.screenWidth;
    const double w = page.width;
    const QRectF play(w / 2 - 22, 47.5, 44, 44);
    // On wide screens with w = 768, play sits at x 362, and speed, minus, plus, loop and speaker
    // land at 274, 318, 406, 450 and 494. The speaker is left out when the page has none.
    if (s > 414) {
        const std::pair<Control, double> places[] = {
            {Control::Speed, -88}, {Control::MinusSec, -44}, {Control::PlusSec, 44}, {Control::Loop, 88},
            {Control::Speaker, 132}};
        for (const auto &[control, dx] : places)
            if (control != Control::Speaker || page.hasSpeaker)
                placements.push_back({control, true, QRectF(play.x() + dx, play.y(), 44, 44), true});
    } else {
        std::vector<std::optional<Control>> row;
        if (s < 375)
            row.push_back(std::nullopt);
        for (Control control : {Control::MinusSec, Control::PlusSec, Control::Speed, Control::Loop, Control::Speaker})
            if (control != Control::Speaker || page.hasSpeaker)
                row.push_back(control);
        const double c = w / double(row.size());
        const double y = page.barTop - 28;
        for (size_t k = 0; k < row.size(); ++k) {
            // Cells overlap by one point and overhang both edges. With s = w = 320 and a speaker,
            // there are six cells 53.3 wide: the first starts at −1, and the last is 55.3 wide and
            // ends at 321. The cells start 28 points above the bar and are 29 tall, so they
            // overlap it by one point.
            const QRectF cell(double(k) * c - 1, y, k + 1 == row.size() ? c + 2 : c + 1, 29);
            if (row[k]) {
                placements.push_back({*row[k], false, cell, true});
            } else {
                // The empty slot holds both play and pause, and only the one matching playing is
                // visible.
                placements.push_back({Control::Play, false, cell, !page.playing});
                placements.push_back({Control::Pause, false, cell, page.playing});
            }
        }
    }
    // From 375 points up, play and pause stay in the bar at the centered rect.
    if (s >= 375) {
        placements.push_back({Control::Play, true, play, !page.playing});
        placements.push_back({Control::Pause, true, play, page.playing});
    }
    return placements;
}

bool showsFullExport(bool portrait, size_t levels)
{
    return !portrait && levels < 2;
}

std::vector<std::pair<Control, bool>> padVisibility(double rootWidth)
{
    return {{Control::Speed, rootWidth > 438},
            {Control::Loop, rootWidth > 438},
            {Control::MinusSec, rootWidth > 320},
            {Control::PlusSec, rootWidth > 320}};
}

Speed nextSpeed(float now)
{
    struct Step {
        float from;
        float to;
        const char *title;
    };
    static const Step steps[] = {{1.0f, 1.5f, "1.5x"}, {1.5f, 2.0f, "2x"}, {2.0f, 0.5f, "0.5x"}, {0.5f, 0.75f, "0.75x"}};
    // Exact float comparison works because every listed rate is exact in binary. A rate of 0.75,
    // or any rate not listed, falls to the default: 1x, not highlighted.
    for (const Step &step : steps)
        if (step.from == now)
            return {step.to, step.title, true};
    return {};
}

} // namespace playbackbar

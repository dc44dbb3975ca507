/*
 * Pure stack decisions: with two or more levels, back pops one level and a return to the top jumps
 * or slides.
 */
#include "files/LevelStack.h"

namespace levels {

Back back(size_t levels, bool portrait)
{
    if (levels > 1)
        return Back::PopLevel;
    return portrait ? Back::RecordPage : Back::Stay;
}

ReturnToTop returnToTop(size_t levels, bool forWatch)
{
    if (levels < 2)
        return ReturnToTop::ReloadInPlace;
    return forWatch ? ReturnToTop::Jump : ReturnToTop::Slide;
}

} // namespace levels

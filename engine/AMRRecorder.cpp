/*
 * Starting hands openEncoder the AMR writer and a way to open it at a path.
 */
#include "engine/AMRRecorder.h"

bool AMRRecorder::subStart(std::string *error)
{
    return openEncoder(amr_, [this](const std::string &path) { return amr_.open(path); }, error);
}

#pragma once

#include <cstddef>

// The decisions of the file list screen's stack of levels (the top level, then a level for each
// folder or search above it), without widgets; the screen carries them out with its slides.
namespace levels {

enum class Back { PopLevel, RecordPage, Stay };

// The back button and the swipe back: one level down the stack, else (at the top level) in
// portrait to the record page; in landscape the record page is beside the list already.
Back back(size_t levels, bool portrait);

enum class ReturnToTop { ReloadInPlace, Jump, Slide };

// A reload that must show the top level (after a new recording or an import): in place when
// the top level is the current one; else the levels above it go, at once for the watch, which
// waits for its answer, and with a slide otherwise.
ReturnToTop returnToTop(size_t levels, bool forWatch);

} // namespace levels

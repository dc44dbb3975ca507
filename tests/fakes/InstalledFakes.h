#pragma once

namespace fakes {

// Puts the desktop's own services back wherever a test installed a fake (the watch, the mail
// and message senders, the album, the URL opener, the pickers' responder, ...), as at a start:
// a test run after another one in the same process sees no fake it did not install itself.
void uninstallAll();

} // namespace fakes

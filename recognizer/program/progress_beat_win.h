// Tells whoever started the recognizer that it is still working.
#pragma once

namespace kova::program {

// Starts a background thread that advances the shared progress counter of
// this process each time the process has used processor time since the last
// look. Without the counter (started by hand) it does nothing.
void StartProgressBeat();

}  // namespace kova::program

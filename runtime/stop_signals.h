// Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) end the game as Escape does: the
// handler only raises a flag, and the next keyboard snapshot reads Escape as held, so the frame
// loop ends normally and the usual exit path restores the display and writes its files.
#pragma once

namespace runtime {

// Installs the handlers (sigaction). Call once, before the runtime starts.
void catch_stop_signals();

// True once one of the signals has arrived.
bool stop_signal_received();

}  // namespace runtime

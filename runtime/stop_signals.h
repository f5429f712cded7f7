// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) end the game as Escape does: the
// handler only raises a flag, and the next keyboard snapshot reads Escape as held, so the frame
// loop ends normally and the usual exit path restores the display and writes its files. A box
// shown meanwhile watches the flag too: a signal while it waits for an answer ends it at once.
#pragma once

#include <functional>

namespace runtime {

// Installs the handlers (sigaction). Call once, before the runtime starts.
void catch_stop_signals();

// True once one of the signals has arrived.
bool stop_signal_received();

// Runs `ask` (a box waiting for the player) in a forked copy of the game and returns its answer.
// The copy runs in a process group of its own with the stop signals at their defaults, so that
// whatever it forks in turn can be ended with it. A stop signal before or while it runs ends
// the copy and returns `no_answer` at once, as does a copy that ends without answering; when no
// copy can be forked, `ask` runs here.
int ask_unless_stopped(const std::function<int()>& ask, int no_answer);

}  // namespace runtime

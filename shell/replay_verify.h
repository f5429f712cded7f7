// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Verifying a replay headless, pass for pass, against its own check lines.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "shell/replay.h"
#include "shell/replay_read.h"

namespace shell {

// Plays the replay headless, unpaced and silent, on the level at `level_path`, and compares
// every check of every run (a later run begins as play again begins it: the tables of a new
// game, the level kept, its own seed). Writes "FILE: N passes verified" ("FILE: R runs, N
// passes verified" for several runs) to `out` and returns EXIT_OK, or writes the desync (its
// run named when there are several) or the other level to `err` and returns EXIT_DESYNC, or
// EXIT_USAGE for a bad file.
int verify_replay(const std::string& path, const std::string& level_path, std::ostream& out,
                  std::ostream& err);

// The same for a replay already read (a copy: its key script keeps its place as it is read),
// named `name` in what it writes. "Verified" only when
// every check was reached and compared equal, and there was at least one: a check at a pass
// the run never completes, out of order or before the run fails.
int verify_loaded_replay(const std::string& name, Replay replay, const std::string& level_path,
                         std::ostream& out, std::ostream& err);

// The same for every run of a recording already read, in order.
int verify_loaded_runs(const std::string& name, std::vector<Replay> runs,
                       const std::string& level_path, std::ostream& out, std::ostream& err);

}  // namespace shell

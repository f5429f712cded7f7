// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A pilot who sees the whole game: it plays the level in this process and writes the keys it
// pressed as an input script, which the real binary then replays pass for pass.
#pragma once

#include <cstdint>
#include <string>

namespace e2e {

struct PilotFlight {
  std::string script;      // input script of every pass flown
  int passes_flown = 0;    // passes completed with the ship still flying
  int hp = 0;              // the ship's hit points after the last pass, -1 once destroyed
  int map_column = 0;      // column spawned last
  int capsules_taken = 0;  // pickups, charged or not
};

// Flies `passes` passes of the level at `level_path` with the runtime's random draws seeded by
// `seed`, as `torvane --seed SEED` would. Every few passes the pilot tries each way of steering
// and firing on a copy of the game and keeps the one that leaves the ship best off: alive, with
// the most hit points, upgrades taken, in a place it can dodge from.
PilotFlight fly_sighted_pilot(const std::string& level_path, uint32_t seed, int passes);

}  // namespace e2e

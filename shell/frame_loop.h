// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Start-up in its fixed order, and one pass of the frame loop.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace shell {

constexpr int FRAME_RATE = 60;
constexpr int ASK_DISPLAY_MODE = 0;  // start_up asks the player; else the answer to assume

// Start-up up to the frame loop. False when the display question was answered Cancel (or
// closed): the caller goes straight to shutdown.
bool start_up(world::Game& game, runtime::Runtime& rt, int display_answer = ASK_DISPLAY_MODE);

// The part of start-up that builds the game's tables, in their fixed order: player stats,
// scroll counters, the level map read from its file, the key latches and the entity table.
void build_tables(world::Game& game, runtime::Runtime& rt);

// The tables of a new game in the same window (play again): every field as a fresh start
// leaves it, but the level map read at start-up stays as it is (the rules never write it, and
// the file is not read again) and so does the display mode chosen then. The same steps as
// build_tables, from the one list, so the two cannot drift apart.
void build_new_game_tables(world::Game& game);

// True once the ship is lost: its slot is free (the run goes on, without it, until play again).
bool ship_lost(const world::Game& game);

// One pass of the frame loop. False when the player quits (close request or Escape); nothing
// of the pass runs after the exit test.
bool run_frame_pass(world::Game& game, runtime::Runtime& rt);

}  // namespace shell

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Loads the sounds, the music and both sprite sheets, cuts the atlas, starts the music.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace shell {

// Sets the runtime decoding the sounds, the slowest assets to load, before anything else
// loads; load_assets then takes them in their turn.
void start_decoding_sounds(runtime::Runtime& rt);
void load_assets(runtime::Runtime& rt);

}  // namespace shell

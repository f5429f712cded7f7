// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sound cues raised during a pass are played at its end; the music restarts at its end.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace presentation {

constexpr int CUE_VOLUME = 30;
constexpr int MUSIC_ID = 1;
constexpr int MUSIC_VOLUME = 20;

void play_sound_cues(world::Game& game, runtime::Runtime& rt);
void keep_music_playing(runtime::Runtime& rt);

}  // namespace presentation

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sound cues raised during a pass start once each at its end; the music starts over from the
// beginning whenever it has played past its last order, or on every pass when it is missing.
#include "presentation/sound_cues.h"

namespace presentation {

namespace {

constexpr uint8_t CUE_RAISED = 1;
constexpr uint8_t CUE_IDLE = 0;
constexpr int SONG_START_MS = 0;

}  // namespace

// A cue raised many times in one pass (a 15-shot volley) still starts its sound only once.
// Only an element holding exactly 1 counts; cue 0 is never looked at.
void play_sound_cues(world::Game& game, runtime::Runtime& rt) {
  for (int cue = 1; cue <= world::CUE_COUNT; ++cue) {
    if (game.sound_cue_flags[cue] != CUE_RAISED) continue;
    rt.play_sound(cue, runtime::SOUND_MULTIPLE, CUE_VOLUME);
    game.sound_cue_flags[cue] = CUE_IDLE;
  }
}

// A module that is loaded but stopped reports position 0 and is left alone.
void keep_music_playing(runtime::Runtime& rt) {
  if (rt.music_position(MUSIC_ID) == runtime::MUSIC_END_POSITION || !rt.music_loaded(MUSIC_ID)) {
    rt.set_music_position(MUSIC_ID, SONG_START_MS);
    rt.play_music(MUSIC_ID);
  }
}

}  // namespace presentation

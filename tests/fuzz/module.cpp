// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Arbitrary bytes as the music module, loaded, started, played and restarted as the game does,
// at the volume of its music.
#include <cstdint>

#include "fuzz_files.h"
#include "presentation/sound_cues.h"
#include "runtime/headless_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_input("sound/music.it", data, size);
  static runtime::HeadlessRuntime rt;  // made once; each input releases what it loaded
  constexpr int MUSIC = 1, FLIPS = 8;
  rt.load_music(MUSIC, "sound/music.it");
  rt.set_music_volume(MUSIC, presentation::MUSIC_VOLUME);
  rt.play_music(MUSIC);
  for (int i = 0; i < FLIPS; ++i) {
    rt.flip_buffers();  // the music moves on by one frame of time
    if (rt.music_position(MUSIC) == runtime::MUSIC_END_POSITION) rt.set_music_position(MUSIC, 0);
  }
  // Released before the next input: what an input allocates it frees, so libFuzzer does not
  // run it again to look for a leak, and a leak it reports is the input's own.
  rt.shutdown_runtime();
  return 0;
}

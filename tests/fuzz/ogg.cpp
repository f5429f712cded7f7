// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Arbitrary bytes as an OGG Vorbis sound effect, loaded and played as the game does, at the
// volume of its sound cues.
#include <cstdint>

#include "fuzz_files.h"
#include "presentation/sound_cues.h"
#include "runtime/headless_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_input("sound/effect.ogg", data, size);
  static runtime::HeadlessRuntime rt;  // made once; each input releases what it loaded
  constexpr int SOUND = 4, FLIPS = 8;
  rt.load_sound(SOUND, "sound/effect.ogg");
  rt.play_sound(SOUND, runtime::SOUND_MULTIPLE, presentation::CUE_VOLUME);
  for (int i = 0; i < FLIPS; ++i) rt.flip_buffers();  // time passes: the instance is mixed
  // Released before the next input: what an input allocates it frees, so libFuzzer does not
  // run it again to look for a leak, and a leak it reports is the input's own.
  rt.shutdown_runtime();
  return 0;
}

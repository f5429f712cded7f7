// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Arbitrary bytes as a PNG picture, loaded as the game loads its sheets and HUD frames: as a
// sprite, and as an off-screen picture that is scaled and drawn onto the back buffer.
#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "runtime/headless_runtime.h"
#include "runtime/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_input("img/picture.png", data, size);
  runtime::Picture picture;
  if (runtime::read_png("img/picture.png", picture) &&
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
    std::abort();
  }
  static runtime::HeadlessRuntime rt;  // made once: each load replaces what the last one left
  constexpr int SPRITE = 1100, PICTURE = 999;
  rt.load_sprite(SPRITE, "img/picture.png", runtime::SPRITE_ALPHA);
  rt.draw_sprite(SPRITE, 1, 1);
  if (rt.load_image(PICTURE, "img/picture.png", 8)) {
    rt.resize_image(PICTURE, 64, 64, runtime::RESIZE_RAW);
    rt.start_drawing(rt.screen_target());
    rt.draw_image(rt.image_handle(PICTURE), 0, 0);
    rt.stop_drawing();
  }
  return 0;
}

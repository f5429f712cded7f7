// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Draws the burst of 32 explosions over the music as a waveform plot (PNG): on top the mix
// without a limiter (clamped to int16), below it the mixer's own output. Red lines mark full
// scale, grey the limiter's threshold. Usage: burst_plot OUT.png
#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio_burst.h"
#include "runtime/png_codec.h"
#include "runtime/runtime.h"

namespace {

constexpr int WIDTH = 1200;
constexpr int PANEL_HEIGHT = 300;
constexpr int GAP = 20;
constexpr int FIRST_FRAME = runtime_test::BURST_START - 2205;  // 50 ms of music before
constexpr int LAST_FRAME = runtime_test::BURST_START + 17640;  // 400 ms of the burst
constexpr double SCALE_ROOM = 1.15;                            // full scale sits inside the panel
constexpr int THRESHOLD = 20000;

// Pixels as write_png takes them: opaque alpha, then red, green, blue.
constexpr uint32_t opaque(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}
constexpr uint32_t PAPER = opaque(255, 255, 255);
constexpr uint32_t FULL_SCALE = opaque(220, 0, 0);
constexpr uint32_t GUIDE = opaque(190, 190, 190);
constexpr uint32_t BEFORE_WAVE = opaque(200, 110, 0);
constexpr uint32_t AFTER_WAVE = opaque(0, 110, 60);

struct Panel {
  runtime::Picture& picture;
  int top;
  int row_of(int sample) const {
    const double half = PANEL_HEIGHT / 2.0;
    return top + static_cast<int>(half - sample / (32768.0 * SCALE_ROOM) * half);
  }
  void put(int x, int y, uint32_t colour) const {
    if (x >= 0 && x < picture.width && y >= 0 && y < picture.height) {
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = colour;
    }
  }
  void line_at(int sample, uint32_t colour) const {
    for (int x = 0; x < WIDTH; ++x) put(x, row_of(sample), colour);
  }
};

// Left channel, one column per stretch of frames: a bar from its lowest to its highest sample.
void draw_wave(const Panel& panel, const std::vector<int16_t>& mix, uint32_t colour) {
  panel.line_at(THRESHOLD, GUIDE);
  panel.line_at(-THRESHOLD, GUIDE);
  panel.line_at(0, GUIDE);
  panel.line_at(32767, FULL_SCALE);
  panel.line_at(-32768, FULL_SCALE);
  const int frames = LAST_FRAME - FIRST_FRAME;
  for (int x = 0; x < WIDTH; ++x) {
    const int from = FIRST_FRAME + frames * x / WIDTH;
    const int to = FIRST_FRAME + frames * (x + 1) / WIDTH;
    int low = 32767, high = -32768;
    for (int f = from; f < to; ++f) {
      low = std::min<int>(low, mix[static_cast<size_t>(f) * runtime::MIX_CHANNELS]);
      high = std::max<int>(high, mix[static_cast<size_t>(f) * runtime::MIX_CHANNELS]);
    }
    for (int y = panel.row_of(high); y <= panel.row_of(low); ++y) panel.put(x, y, colour);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: burst_plot OUT.png\n");
    return 2;
  }
  runtime_test::TempDir dir;
  runtime_test::write_burst_files(dir);
  const std::vector<int16_t> before = runtime_test::burst_without_limiter(dir);
  const std::vector<int16_t> after = runtime_test::mix_burst(dir, runtime_test::BURST_ALL);

  runtime::Picture picture{WIDTH, 2 * PANEL_HEIGHT + GAP, {}};
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, PAPER);
  draw_wave(Panel{picture, 0}, before, BEFORE_WAVE);
  draw_wave(Panel{picture, PANEL_HEIGHT + GAP}, after, AFTER_WAVE);
  if (!runtime::write_png(argv[1], picture)) {
    std::fprintf(stderr, "burst_plot: %s: cannot be written\n", argv[1]);
    return 1;
  }
  std::printf("without limiter: peak %d, %d samples at full scale\n",
              runtime_test::peak_level(before), runtime_test::full_scale_samples(before));
  std::printf("with limiter:    peak %d, %d samples at full scale\n",
              runtime_test::peak_level(after), runtime_test::full_scale_samples(after));
  return 0;
}

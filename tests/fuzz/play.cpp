// The game played: the input is a small level file, then a zero byte, then a key script of
// one byte per stretch of passes (bits: W, A, S, D, Space, E). Each input is played for
// PLAY_PASSES passes of the real rules, drawing included, on the headless runtime, with
// small sprite sheets of the real sizes so that every sprite is drawn and clipped.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "fuzz_files.h"
#include "runtime/headless_runtime.h"
#include "runtime/png_codec.h"
#include "shell/frame_loop.h"

namespace {

constexpr int PLAY_PASSES = 300;
constexpr int PASSES_PER_KEY_BYTE = 10;
constexpr uint32_t PLAY_SEED = 1;
constexpr int KEYS[] = {runtime::SCAN_W, runtime::SCAN_A,     runtime::SCAN_S,
                        runtime::SCAN_D, runtime::SCAN_SPACE, runtime::SCAN_E};

struct SheetFile {
  const char* path;
  int width, height;
};
// The game's pictures at their real sizes, each a pattern with transparent and opaque pixels.
constexpr SheetFile SHEETS[] = {{"img/tile_4_32.png", 576, 1024},
                                {"img/cooli2.png", 128, 32},
                                {"img/life_bar.png", 108, 10},
                                {"img/life_bar2.png", 108, 10}};

void write_sheets() {
  for (const SheetFile& sheet : SHEETS) {
    runtime::Picture picture{sheet.width, sheet.height, {}};
    picture.pixels.resize(static_cast<size_t>(sheet.width) * sheet.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      picture.pixels[i] = (i % 7 == 0) ? 0u : 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
    }
    if (!runtime::write_png(sheet.path, picture)) std::abort();
  }
}

// The runtime after start-up in a window, made once: assets stay loaded between inputs.
runtime::HeadlessRuntime& started_runtime(world::Game& game) {
  static runtime::HeadlessRuntime rt;
  static const bool started = [&] {
    fuzz::enter_scratch_folder();
    write_sheets();
    fuzz::write_input("data/mapa.px", nullptr, 0);
    return shell::start_up(game, rt, runtime::ANSWER_YES);
  }();
  if (!started) std::abort();
  return rt;
}

runtime::KeySet keys_of(uint8_t byte) {
  runtime::KeySet keys;
  for (size_t bit = 0; bit < std::size(KEYS); ++bit) {
    if (byte & (1u << bit)) keys.set(static_cast<size_t>(KEYS[bit]));
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto game = std::make_unique<world::Game>();
  runtime::HeadlessRuntime& rt = started_runtime(*game);

  size_t level_size = 0;
  while (level_size < size && data[level_size] != 0) ++level_size;
  const uint8_t* script = data + std::min(level_size + 1, size);
  const size_t script_size = size - static_cast<size_t>(script - data);

  fuzz::write_input("data/mapa.px", data, level_size);
  *game = world::Game{};
  shell::build_tables(*game, rt);
  game->display_mode = runtime::ANSWER_YES;
  rt.set_seed(PLAY_SEED);
  for (int pass = 0; pass < PLAY_PASSES; ++pass) {
    const size_t key_byte = static_cast<size_t>(pass / PASSES_PER_KEY_BYTE);
    rt.set_scripted_keys(keys_of(key_byte < script_size ? script[key_byte] : 0));
    if (!shell::run_frame_pass(*game, rt)) break;
  }
  return 0;
}

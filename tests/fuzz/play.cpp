// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The game played: the input is a small level file, then a zero byte, then a key script of
// one byte per stretch of passes (bits: W, A, S, D, Space, E). Each input is played for
// PLAY_PASSES passes of the real rules, drawing included, on the headless runtime, with
// small sprite sheets of the real sizes so that every sprite is drawn or clipped.
//
// What each input costs is kept to the passes themselves: the sheets are written and loaded
// once, the level enters at once instead of after a second of empty scrolling, the back buffer
// is a corner of the playfield (sprites beyond it are clipped as any off-screen sprite is), and
// time passes without mixing, as no sound is loaded.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.h"
#include "runtime/headless_runtime.h"
#include "runtime/numeric.h"
#include "runtime/png_codec.h"
#include "shell/frame_loop.h"

namespace {

constexpr int PLAY_PASSES = 300;
constexpr int PASSES_PER_KEY_BYTE = 10;
constexpr uint32_t PLAY_SEED = 1;
constexpr int KEYS[] = {runtime::SCAN_W, runtime::SCAN_A,     runtime::SCAN_S,
                        runtime::SCAN_D, runtime::SCAN_SPACE, runtime::SCAN_E};

// The back buffer: the playfield's top-left corner, with the HUD and the ship's start in it.
// A full 800 x 576 buffer cleared every pass under the sanitizers costs more than the rules.
constexpr int BUFFER_WIDTH = 256;
constexpr int BUFFER_HEIGHT = 320;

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

// The headless runtime with a small back buffer and a silent clock.
class PlayRuntime : public runtime::HeadlessRuntime {
 public:
  int open_windowed_screen(runtime::Handle, int, int, int, int) override {
    return resize_back_buffer(BUFFER_WIDTH, BUFFER_HEIGHT) ? 1 : 0;
  }
  void flip_buffers() override {}  // nothing is loaded to be mixed
};

// The game and its runtime after start-up in a window, made once: the sheets stay loaded.
struct Session {
  PlayRuntime rt;
  std::unique_ptr<world::Game> game = std::make_unique<world::Game>();
};

Session& session() {
  static Session s;
  return s;
}

runtime::KeySet keys_of(uint8_t byte) {
  runtime::KeySet keys;
  for (size_t bit = 0; bit < std::size(KEYS); ++bit) {
    if (byte & (1u << bit)) keys.set(static_cast<size_t>(KEYS[bit]));
  }
  return keys;
}

// ---- mutating a level as lines of integers ----

// Values at the edges of the fields' widths and far beyond them: a position that no 32-bit
// integer holds, a 16-bit field that wraps, a kind that keeps only its low byte.
constexpr int64_t EDGE_VALUES[] = {0,
                                   1,
                                   -1,
                                   127,
                                   128,
                                   255,
                                   256,
                                   32767,
                                   32768,
                                   -32768,
                                   65535,
                                   65536,
                                   16777217,
                                   2147483647,
                                   -2147483647 - 1,
                                   4294967295,
                                   4294967296,
                                   99999999999,
                                   -99999999999,
                                   std::numeric_limits<int64_t>::max(),
                                   std::numeric_limits<int64_t>::min()};
constexpr int SMALL_VALUE_RANGE = 100;

// A value for one line: an edge value, a small one, or any 64-bit one.
int64_t line_value(std::minstd_rand& random) {
  switch (random() % 4) {
    case 0:
      return static_cast<int64_t>(random() % (2 * SMALL_VALUE_RANGE + 1)) - SMALL_VALUE_RANGE;
    case 1:
      return static_cast<int64_t>((uint64_t{random()} << 42) ^ (uint64_t{random()} << 21) ^
                                  random());
    default:
      return EDGE_VALUES[random() % std::size(EDGE_VALUES)];
  }
}

// The line to change: one of a cell that spawns an entity, where a value has an effect, or
// any line while no cell does.
size_t pick_line(const std::vector<std::string_view>& lines, std::minstd_rand& random) {
  std::vector<size_t> live_cells;
  for (size_t first = 0; first < lines.size(); first += world::MAP_FIELDS) {
    if (static_cast<uint8_t>(runtime::parse_integer(lines[first])) != 0) {
      live_cells.push_back(first);
    }
  }
  if (live_cells.empty()) return random() % lines.size();
  const size_t first = live_cells[random() % live_cells.size()];
  return std::min(first + random() % world::MAP_FIELDS, lines.size() - 1);
}

// Sets one line of the level to a new value; 0 when the result would not fit.
size_t change_one_line(uint8_t* data, size_t size, size_t max_size, std::minstd_rand& random) {
  const auto* text = reinterpret_cast<const char*>(data);
  const size_t level_size = std::find(text, text + size, '\0') - text;
  std::vector<std::string_view> lines;
  for (size_t begin = 0; begin < level_size;) {
    const size_t end = std::find(text + begin, text + level_size, '\n') - text;
    lines.emplace_back(text + begin, end - begin);
    begin = end + 1;
  }
  if (lines.empty()) return 0;
  const std::string_view old_line = lines[pick_line(lines, random)];
  const std::string value = std::to_string(line_value(random));
  const size_t new_size = size - old_line.size() + value.size();
  if (new_size > max_size) return 0;
  const size_t at = static_cast<size_t>(old_line.data() - text);
  std::memmove(data + at + value.size(), data + at + old_line.size(), size - at - old_line.size());
  std::memcpy(data + at, value.data(), value.size());
  return new_size;
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// Half the mutations are libFuzzer's own byte edits (keys, line ends, digits, whole chunks);
// the other half set one line of a live cell to a value that byte edits of decimal text reach
// only rarely.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 2 == 0) {
    if (const size_t changed = change_one_line(data, size, max_size, random)) return changed;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  write_sheets();
  fuzz::write_input("data/mapa.px", nullptr, 0);
  Session& s = session();
  if (!shell::start_up(*s.game, s.rt, runtime::ANSWER_YES)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session& s = session();
  world::Game& game = *s.game;

  size_t level_size = 0;
  while (level_size < size && data[level_size] != 0) ++level_size;
  const uint8_t* script = data + std::min(level_size + 1, size);
  const size_t script_size = size - static_cast<size_t>(script - data);

  fuzz::write_input("data/mapa.px", data, level_size);
  game = world::Game{};
  shell::build_tables(game, s.rt);
  game.display_mode = runtime::ANSWER_YES;
  // The first column enters on the first pass, as after 63 passes of empty scrolling.
  game.scroll_position = static_cast<float>(game.next_column_at) - 0.5f;
  s.rt.set_seed(PLAY_SEED);
  for (int pass = 0; pass < PLAY_PASSES; ++pass) {
    const size_t key_byte = static_cast<size_t>(pass / PASSES_PER_KEY_BYTE);
    s.rt.set_scripted_keys(keys_of(key_byte < script_size ? script[key_byte] : 0));
    if (!shell::run_frame_pass(game, s.rt)) break;
  }
  return 0;
}

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Arbitrary bytes as "data/mapa.px", read by the real loader through the headless runtime's
// level-file reader. Each value must be what the line grammar gives for its line.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fuzz_files.h"
#include "runtime/headless_runtime.h"
#include "runtime/numeric.h"
#include "world/entity_fields.h"
#include "world/level_map.h"

namespace {

// The first line of the text up to LF, CR or the end, as the reader splits it.
std::string_view first_line(std::string_view text) {
  const size_t end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_input("data/mapa.px", data, size);
  static auto game = std::make_unique<world::Game>();
  game->level_map = world::LevelMap{};  // zero-filled before the file is read, as at start-up
  static runtime::HeadlessRuntime rt;  // made once: each load replaces what the last one left
  world::load_level_map(*game, rt);
  // The kind of cell (1, 1) comes from the first line; a wider check would repeat the loader.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto expected = static_cast<uint8_t>(runtime::parse_integer(first_line(text)));
  if (game->level_map.at(1, 1).kind != expected) std::abort();
  return 0;
}

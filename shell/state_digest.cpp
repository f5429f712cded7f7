// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// State digests and the level hash: xxHash of the state dump's lines and of the level's bytes.
#include "shell/state_digest.h"

#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/harness.h"

namespace shell {

namespace {

// The lines of the state dump: frame, the four parts, the field names, the "entities" opener,
// then one line per slot.
constexpr size_t GLOBALS_LINE = 1;
constexpr size_t PLAYER_STATS_LINE = 2;
constexpr size_t KEY_LATCH_LINE = 3;
constexpr size_t SOUND_CUE_FLAGS_LINE = 4;
constexpr size_t FIRST_SLOT_LINE = 7;
constexpr size_t DUMP_LINES = FIRST_SLOT_LINE + world::ENTITY_SLOTS;
constexpr int MOST_SLOTS_NAMED = 8;
constexpr char WHOLE_STATE[] =
    "the whole state";  // a desync names this many slots, then counts the rest

uint64_t hash64(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }
// Keeps the low 32 bits of the 64-bit hash; the slot digests keep its low 8 in the same way.
uint32_t hash32(std::string_view text) { return static_cast<uint32_t>(hash64(text)); }

}  // namespace

// The width given to snprintf is a minimum, not a limit: 10 in two digits gives "0a", but a value
// too large for `digits` comes out longer. Callers match the width to the type, 2 for a byte, 8
// for 32 bits and 16 for 64, so the buffer has room for the longest word and its terminator.
std::string hex_word(uint64_t value, int digits) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%0*" PRIx64, digits, value);
  return buffer;
}

// The length is checked first, so a 16-digit word is the longest any caller here accepts and it
// just fills 64 bits. Each digit shifts the value by one hex place: "1f" gives 1, then 1 * 16 + 15
// = 31. Capitals, signs and an "0x" prefix leave d at -1 and are refused.
std::optional<uint64_t> parse_hex_word(const std::string& word, size_t digits) {
  if (word.size() != digits) return std::nullopt;
  uint64_t value = 0;
  for (char c : word) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(d);
  }
  return value;
}

StateDigest digest_state(const world::Game& game, uint64_t frame) {
  std::string dump;
  return digest_state(game, frame, dump);
}

StateDigest digest_state(const world::Game& game, uint64_t frame, std::string& dump) {
  put_state_json(dump, game, frame);
  StateDigest d;
  d.whole = hash64(dump);
  std::string_view rest = dump;
  for (size_t line = 0; line < DUMP_LINES && !rest.empty(); ++line) {
    const size_t end = rest.find('\n');
    const std::string_view text = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line == GLOBALS_LINE) d.globals = hash32(text);
    if (line == PLAYER_STATS_LINE) d.player_stats = hash32(text);
    if (line == KEY_LATCH_LINE) d.key_latch = hash32(text);
    if (line == SOUND_CUE_FLAGS_LINE) d.sound_cue_flags = hash32(text);
    if (line >= FIRST_SLOT_LINE)
      d.slots[line - FIRST_SLOT_LINE] = static_cast<uint8_t>(hash64(text));
  }
  return d;
}

std::string describe_difference(const StateDigest& recorded, const StateDigest& played) {
  std::string parts;
  const auto add = [&parts](const std::string& part) {
    parts += (parts.empty() ? "" : ", ") + part;
  };
  if (recorded.globals != played.globals) add("globals");
  if (recorded.player_stats != played.player_stats) add("player stats");
  if (recorded.key_latch != played.key_latch) add("key latches");
  if (recorded.sound_cue_flags != played.sound_cue_flags) add("sound cue flags");
  std::string slots;
  int differing = 0;
  for (int slot = 0; slot < world::ENTITY_SLOTS; ++slot) {
    if (recorded.slots[slot] == played.slots[slot]) continue;
    if (differing < MOST_SLOTS_NAMED) slots += (differing ? ", " : " ") + std::to_string(slot);
    ++differing;
  }
  if (differing > MOST_SLOTS_NAMED)
    slots += " and " + std::to_string(differing - MOST_SLOTS_NAMED) + " more";
  if (differing) add((differing == 1 ? "entity slot" : "entity slots") + slots);
  // Only the whole hash differs: a slot whose one-byte digest happens to agree, or the part no
  // part hash covers (the frame, the field names). No part can be named.
  if (parts.empty()) add(WHOLE_STATE);
  return parts;
}

namespace {

// A hex word written straight into the stream: a recording's check lines allocate nothing.
void put_hex(std::ostream& out, uint64_t value, int digits) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%0*" PRIx64, digits, value);
  out << buffer;
}

}  // namespace

void put_digest_words(std::ostream& out, const StateDigest& d) {
  put_hex(out, d.whole, 16);
  out << " globals ";
  put_hex(out, d.globals, 8);
  out << " stats ";
  put_hex(out, d.player_stats, 8);
  out << " latches ";
  put_hex(out, d.key_latch, 8);
  out << " cues ";
  put_hex(out, d.sound_cue_flags, 8);
  out << " slots ";
  for (uint8_t slot : d.slots) put_hex(out, slot, 2);
}

std::string digest_words(const StateDigest& d) {
  std::ostringstream words;
  put_digest_words(words, d);
  return words.str();
}

// The labels must stand in the order digest_words writes them. The digest is filled in as the
// slots are read, so after a bad slot digit it is partly overwritten; use it only when the result
// is true.
bool parse_digest(std::istringstream& words, StateDigest& d) {
  std::string whole, globals, stats, latches, cues, slots, name[5];
  if (!(words >> whole >> name[0] >> globals >> name[1] >> stats >> name[2] >> latches >> name[3] >>
        cues >> name[4] >> slots))
    return false;
  if (name[0] != "globals" || name[1] != "stats" || name[2] != "latches" || name[3] != "cues" ||
      name[4] != "slots")
    return false;
  const auto w = parse_hex_word(whole, 16);
  const auto g = parse_hex_word(globals, 8);
  const auto s = parse_hex_word(stats, 8);
  const auto l = parse_hex_word(latches, 8);
  const auto c = parse_hex_word(cues, 8);
  // The length check comes before the slot loop, so each substr there finds its two digits.
  if (!w || !g || !s || !l || !c || slots.size() != 2 * d.slots.size()) return false;
  d.whole = *w;
  d.globals = static_cast<uint32_t>(*g);
  d.player_stats = static_cast<uint32_t>(*s);
  d.key_latch = static_cast<uint32_t>(*l);
  d.sound_cue_flags = static_cast<uint32_t>(*c);
  for (size_t i = 0; i < d.slots.size(); ++i) {
    const auto byte = parse_hex_word(slots.substr(2 * i, 2), 2);
    if (!byte) return false;
    d.slots[i] = static_cast<uint8_t>(*byte);
  }
  std::string extra;
  // Trailing blanks are accepted, since only a further word makes this read succeed.
  return !(words >> extra);
}

// Streamed through one small buffer: the level is half a megabyte, read before every run.
uint64_t level_file_hash(const std::string& path) {
  constexpr size_t CHUNK = 64 * 1024;
  const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                       &XXH3_freeState);
  // Without a usable hash state the result is that of empty input, the same value as for an
  // unreadable file. The unique_ptr frees the state on either return.
  if (!state || XXH3_64bits_reset(state.get()) == XXH_ERROR) return hash64({});
  std::ifstream file(path, std::ios::binary);
  std::vector<char> chunk(CHUNK);
  while (file) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read usually comes up short and sets the fail bit, yet gcount still tells how many
    // bytes arrived, so they are hashed before the loop tests the stream again. 150,000 bytes go
    // in as 65,536, 65,536 and 18,928. A file that did not open never enters the loop.
    XXH3_64bits_update(state.get(), chunk.data(), static_cast<size_t>(file.gcount()));
  }
  return XXH3_64bits_digest(state.get());
}

}  // namespace shell

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Hashes that tell whether two runs kept the same course: the whole state and each of its
// parts, written as the words of a replay's check line, and the level file's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "world/game.h"

namespace shell {

// A hash of the whole state, as --dump-state shows it, and of each of its parts, so that a
// desync can say where the course left the recorded one. Slots get a one-byte digest each: a
// check line stays short, and a changed slot escapes it only once in 256.
struct StateDigest {
  uint64_t whole = 0;
  uint32_t globals = 0;
  uint32_t player_stats = 0;
  uint32_t key_latch = 0;
  uint32_t sound_cue_flags = 0;
  std::array<uint8_t, world::ENTITY_SLOTS> slots{};

  bool operator==(const StateDigest&) const = default;  // every part, not the whole alone
};

StateDigest digest_state(const world::Game& game, uint64_t frame);
// The same with the state's text written into `dump`, kept by the caller between calls.
StateDigest digest_state(const world::Game& game, uint64_t frame, std::string& dump);

// The parts in which two digests differ, in words: "player stats, entity slots 3, 17"; "the
// whole state" when only the whole hash does.
std::string describe_difference(const StateDigest& recorded, const StateDigest& played);

// "HASH globals G stats S latches L cues C slots SS..." of a check or end line.
std::string digest_words(const StateDigest& digest);
// The same words written into `out`, allocating nothing of their own.
void put_digest_words(std::ostream& out, const StateDigest& digest);

// Reads the words digest_words writes, and nothing after them; false for anything else.
bool parse_digest(std::istringstream& words, StateDigest& digest);

// `value` as exactly `digits` lower-case hexadecimal digits.
std::string hex_word(uint64_t value, int digits);

// A lower-case hexadecimal word of exactly `digits` digits, or nullopt.
std::optional<uint64_t> parse_hex_word(const std::string& word, size_t digits);

// xxHash of the level file's bytes; a file that cannot be read hashes as an empty one, as the
// game then starts on an empty level.
uint64_t level_file_hash(const std::string& path);

}  // namespace shell

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The harness: input scripts, their recording, and the JSON of the dump and the trace.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "shell/harness.h"
#include "world/entity_table.h"
#include "world/player_stats.h"

namespace {

using runtime::KeySet;

// Each code sets one bit, so the order codes are listed in makes no difference when two sets are
// compared, and a code given twice counts once.
KeySet keys(std::initializer_list<int> codes) {
  KeySet set;
  for (int c : codes) set.set(static_cast<size_t>(c));
  return set;
}

// A line sets the whole held set from its pass on, replacing the previous set instead of adding to
// it. Passes 1 and 2 come before the first line and hold nothing; pass 4 has no line and keeps W
// and Space from pass 3; the bare "5" lets everything go; pass 9 still holds what the last line,
// at 7, set.
TEST(InputScript, KeysHoldFromTheirPassUntilTheNextLine) {
  shell::InputScript script;
  std::string error;
  ASSERT_TRUE(script.parse("# warm-up\n\n3 w space  # fire\n5\n7 Escape 200\n", "s.txt", error))
      << error;
  EXPECT_EQ(script.keys_for(1), KeySet{});
  EXPECT_EQ(script.keys_for(2), KeySet{});
  EXPECT_EQ(script.keys_for(3), keys({runtime::SCAN_W, runtime::SCAN_SPACE}));
  EXPECT_EQ(script.keys_for(4), keys({runtime::SCAN_W, runtime::SCAN_SPACE}));
  EXPECT_EQ(script.keys_for(5), KeySet{});
  EXPECT_EQ(script.keys_for(9), keys({runtime::SCAN_ESCAPE, 200}));
}

// A script drives the play session too: every play key reads, by name and by scan code (a
// replay's key lines refuse them).
TEST(InputScript, PlayKeysReadByNameAndCode) {
  shell::InputScript script;
  std::string error;
  ASSERT_TRUE(
      script.parse("1 P ENTER KP_ENTER M MINUS PLUS\n2 kp_minus kp_plus F11 ALT START\n"
                   "3 25 28 255\n",
                   "s.txt", error))
      << error;
  // PLUS stands for the main row's equals key; the keypad's plus has its own name and code,
  // checked at pass 2.
  EXPECT_EQ(script.keys_for(1),
            keys({runtime::SCAN_P, runtime::SCAN_ENTER, runtime::SCAN_KEYPAD_ENTER, runtime::SCAN_M,
                  runtime::SCAN_MINUS, runtime::SCAN_EQUALS}));
  EXPECT_EQ(script.keys_for(2),
            keys({runtime::SCAN_KEYPAD_MINUS, runtime::SCAN_KEYPAD_PLUS, runtime::SCAN_F11,
                  runtime::SCAN_LEFT_ALT, runtime::SCAN_PAD_START}));
  EXPECT_EQ(script.keys_for(3),
            keys({runtime::SCAN_P, runtime::SCAN_ENTER, runtime::SCAN_PAD_START}));
}

TEST(InputScript, BadLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1 W\nx W\n", "s.txt:2: 'x' is not a pass number (1 or more)"},
      {"0 W\n", "s.txt:1: '0' is not a pass number (1 or more)"},
      {"4 W\n4 A\n", "s.txt:2: pass 4 does not come after pass 4"},
      {"5 W\n# c\n2 A\n", "s.txt:3: pass 2 does not come after pass 5"},
      {"1 JUMP\n", "s.txt:1: unknown key 'JUMP' ("
                   "W A S D E SPACE ESCAPE, P ENTER KP_ENTER M MINUS PLUS KP_MINUS KP_PLUS F11 "
                   "ALT START, or 1..255)"},
      {"1 256\n", "s.txt:1: unknown key '256' ("
                   "W A S D E SPACE ESCAPE, P ENTER KP_ENTER M MINUS PLUS KP_MINUS KP_PLUS F11 "
                   "ALT START, or 1..255)"},
      {"1 0\n", "s.txt:1: unknown key '0' ("
                   "W A S D E SPACE ESCAPE, P ENTER KP_ENTER M MINUS PLUS KP_MINUS KP_PLUS F11 "
                   "ALT START, or 1..255)"},
  };
  for (const Case& c : cases) {
    // A new script for each case, so that no pass number accepted in one case can affect the order
    // check of the next.
    shell::InputScript script;
    std::string error;
    EXPECT_FALSE(script.parse(c.text, "s.txt", error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// Keys with a name are written first and the rest by scan code, whatever order they were set in:
// 42 is given before Escape here but ends the line. The line comes without its newline, which is
// added before parsing.
TEST(InputScript, RecordedLinesReadBackAsTheSameKeys) {
  const KeySet seen = keys({runtime::SCAN_D, runtime::SCAN_SPACE, 42, runtime::SCAN_ESCAPE});
  const std::string line = shell::script_line(17, seen);
  EXPECT_EQ(line, "17 D SPACE ESCAPE 42");
  shell::InputScript script;
  std::string error;
  ASSERT_TRUE(script.parse(line + "\n", "r.txt", error)) << error;
  EXPECT_EQ(script.keys_for(17), seen);
}

// The tests below count on what these two calls leave: three bombs, the six bar items and the ship
// in slot 1024.
std::unique_ptr<world::Game> start_up_state() {
  auto game = std::make_unique<world::Game>();
  world::init_player_stats(*game);
  world::init_entity_table(*game);
  return game;
}

TEST(StateJson, DumpListsEverySlotWithExactFields) {
  auto game = start_up_state();
  game->entity_table[5].kind = world::KIND_EFFECT;
  game->entity_table[5].x = 0.1f;       // needs 9 digits to read back as the same float
  game->entity_table[5].hp = -39;       // signed fields stay signed
  game->entity_table[5].frame = 65535;  // unsigned fields stay unsigned
  game->scroll_position = 32.5f;
  const auto dump = nlohmann::json::parse(shell::state_json(*game, 7));
  EXPECT_EQ(dump["frame"], 7);
  EXPECT_EQ(dump["entities"].size(), 1025u);
  EXPECT_EQ(dump["entity_fields"].size(), 26u);
  EXPECT_EQ(dump["entity_fields"][17], "hp");
  EXPECT_EQ(dump["sound_cue_flags"].size(), 21u);
  EXPECT_EQ(dump["key_latch"].size(), 15u);
  EXPECT_EQ(dump["globals"]["scroll_position"], 32.5);
  EXPECT_EQ(dump["player_stats"]["bomb_count"], 3);
  // An entity is a bare array whose positions follow entity_fields, so a field inserted there
  // shifts the indexes used here: 2 is x, 6 frame, 17 hp.
  const auto& e = dump["entities"][5];
  // JSON numbers parse as doubles, and a decimal such as 0.100000001 is not the double that 0.1f
  // widens to. Narrowing to float first makes the comparison exact; 32.5 above needs no such step,
  // being exact in binary.
  EXPECT_EQ(e[2].get<float>(), 0.1f);
  EXPECT_EQ(e[17], -39);
  EXPECT_EQ(e[6], 65535);
  EXPECT_EQ(dump["entities"][1024][0], 1);      // the ship
  EXPECT_EQ(dump["entities"][1024][3], 250.0);  // its y
}

TEST(StateJson, TraceListsLiveSlotsAndThePassSounds) {
  auto game = start_up_state();
  runtime::PassLog log;
  log.sounds[0] = 4;
  log.sounds[1] = 7;
  // Only the entries below this count belong to the pass, so the trace lists 4 and 7 and nothing
  // of the rest of the array.
  log.sound_count = 2;
  log.music_restart = true;
  std::string line;
  shell::write_trace_json(line, *game, 3, log);
  const auto trace = nlohmann::json::parse(line);
  EXPECT_EQ(trace["frame"], 3);
  EXPECT_EQ(trace["sounds"], nlohmann::json({4, 7}));
  EXPECT_EQ(trace["music_restart"], true);
  // This must stop the test on a wrong count, because the lines below index up to row 6.
  ASSERT_EQ(trace["live"].size(), 7u);  // the six bar items and the ship
  EXPECT_EQ(trace["live"][0][0], 1014);
  EXPECT_EQ(trace["live"][6][0], 1024);
  // The slot number followed by the 26 fields. The trace leaves out slots that are not live, so a
  // row's position no longer tells its slot as it does in the dump.
  EXPECT_EQ(trace["live"][6].size(), 27u);
}

}  // namespace

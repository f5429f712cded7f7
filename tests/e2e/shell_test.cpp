// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The program as a whole: start-up state, quitting, options and scripts, record and replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/e2e_support.h"

namespace {

using e2e::field_index;
using e2e::run_game;
using e2e::RunOptions;

const std::string EMPTY_LEVEL = "";

TEST(Shell, OnePassShowsTheStartUpState) {
  const auto run = run_game({.args = {"--frames", "1", "--seed", "3"}, .level = EMPTY_LEVEL,
                             .trace = false, .dump = true});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto& entities = run.dump["entities"];
  const auto& ship = entities[1024];
  EXPECT_EQ(ship[field_index("kind") - 1], 1);
  EXPECT_EQ(ship[field_index("x") - 1], 100.0);
  EXPECT_EQ(ship[field_index("y") - 1], 250.0);
  EXPECT_EQ(ship[field_index("hp") - 1], 100);
  EXPECT_EQ(ship[field_index("damage") - 1], 40);
  EXPECT_EQ(ship[field_index("radius") - 1], 14);
  for (int item = 0; item < 6; ++item) {
    const auto& bar = entities[1014 + item];
    EXPECT_EQ(bar[field_index("kind") - 1], 5);
    EXPECT_EQ(bar[field_index("x") - 1], 200.0 + 32 * item);
    EXPECT_EQ(bar[field_index("y") - 1], 5.0);
  }
  for (int slot = 0; slot < 1014; ++slot) {
    for (const auto& value : entities[slot]) ASSERT_EQ(value, 0) << "slot " << slot;
  }
  const auto& stats = run.dump["player_stats"];
  EXPECT_EQ(stats["ship_speed"], 10);
  EXPECT_EQ(stats["fire_delay"], 50);
  EXPECT_EQ(stats["shot_damage"], 1);
  EXPECT_EQ(stats["shot_count"], 1);
  EXPECT_EQ(stats["bomb_count"], 3);
  EXPECT_EQ(run.dump["globals"]["display_mode"], 6);  // headless plays as a window
}

TEST(Shell, FramesCountsCompletePassesAndEscapeEndsItsOwnPass) {
  const auto counted = run_game({.args = {"--frames", "30"}, .level = EMPTY_LEVEL});
  ASSERT_EQ(counted.exit_code, 0) << counted.err;
  ASSERT_EQ(counted.trace.size(), 30u);
  EXPECT_EQ(counted.trace.back()["frame"], 30);

  const auto quit = run_game({.args = {"--frames", "100"}, .input_script = "12 ESCAPE\n",
                              .level = EMPTY_LEVEL});
  ASSERT_EQ(quit.exit_code, 0) << quit.err;
  EXPECT_EQ(quit.trace.size(), 11u);  // pass 12 ends before any update
}

TEST(Shell, ARecordedRunReplaysToTheSameTrace) {
  const std::string script = "3 D\n20 W SPACE\n40 S E\n55\n70 A SPACE\n";
  const auto recorded = run_game({.args = {"--frames", "120", "--seed", "9", "--record", "rec.txt"},
                                  .input_script = script});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  const std::string record = e2e::read_file(recorded.dir + "/rec.txt");
  const auto replayed = run_game({.args = {"--frames", "120", "--seed", "9"}, .input_script = record});
  ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
  ASSERT_EQ(recorded.trace.size(), 120u);
  EXPECT_EQ(recorded.trace, replayed.trace);
}

TEST(Shell, BadOptionsAndScriptsEndWithOneLineAndCode2BeforeAnyWindow) {
  struct Case {
    std::vector<std::string> args;
    std::string script;
    std::string names;  // what the message must name
  };
  const Case cases[] = {
      {{"--frames", "0"}, "", "--frames"},
      {{"--frames", "many"}, "", "--frames"},
      {{"--seed", "-4"}, "", "--seed"},
      {{"--bogus"}, "", "--bogus"},
      {{"--windowed", "--fullscreen"}, "", "--fullscreen"},
      {{"--scale", "0"}, "", "--scale"},
      {{"--scale", "9"}, "", "--scale"},
      {{"--scale", "2x"}, "", "--scale"},
      {{"--scaling", "wide"}, "", "--scaling"},
      {{"--scaling", "FILL"}, "", "--scaling"},
      {{"--windowed", "--desktop-fullscreen"}, "", "--desktop-fullscreen"},
      {{"--headless", "--desktop-fullscreen"}, "", "--desktop-fullscreen"},
      {{"--input", "no-such-script.txt"}, "", "no-such-script.txt"},
      {{"--trace", "no-such-folder/t.jsonl"}, "", "no-such-folder/t.jsonl"},
      {{"--dump-state", "no-such-folder/d.json"}, "", "--dump-state no-such-folder/d.json"},
      {{"--screenshot", "no-such-folder/s.png"}, "", "--screenshot no-such-folder/s.png"},
      {{"--screenshot", "."}, "", "--screenshot ."},
      {{}, "1 W\n1 A\n", "input.txt:2"},
      {{}, "5 FLY\n", "input.txt:1"},
  };
  for (const Case& c : cases) {
    // Not headless: with no display at hand, opening anything would fail differently.
    const auto run = run_game({.args = c.args, .input_script = c.script, .level = EMPTY_LEVEL,
                               .trace = false, .headless = false});
    EXPECT_EQ(run.exit_code, 2) << c.names << ": " << run.err;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// A file that opens but cannot take its bytes (a full disk) fails only at exit: code 1.
// (The screenshot is not tried on /dev/full: libpng removes a file it failed to write.)
TEST(Shell, ExitFileThatFailsToWriteEndsWithOneLineAndCode1) {
  const auto run = run_game({.args = {"--frames", "2", "--dump-state", "/dev/full"},
                             .level = EMPTY_LEVEL, .trace = false});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("--dump-state /dev/full: write failed"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// A recording or a trace written while the game runs that could not be written in full (a full
// disk) fails the same way at exit: one line, code 1.
TEST(Shell, RunFileThatFailsToWriteEndsWithOneLineAndCode1) {
  for (const std::string option : {"--record", "--trace"}) {
    const auto run = run_game({.args = {"--frames", "2", option, "/dev/full"},
                               .level = EMPTY_LEVEL, .trace = false});
    EXPECT_EQ(run.exit_code, 1) << option << ": " << run.err;
    EXPECT_EQ(run.err, "torvane: " + option + " /dev/full: write failed\n");
  }
}

// The try before the start neither empties a file that is there nor leaves one behind
// (the run then ends at the next option's check).
TEST(Shell, CheckingAnExitFileKeepsWhatIsThereAndLeavesNothingBehind) {
  const std::vector<std::string> args = {"--frames", "1", "--dump-state", "dump.json",
                                         "--screenshot", "no-such-folder/s.png"};
  const auto kept = run_game({.args = args, .level = EMPTY_LEVEL, .trace = false,
                              .files = {{"dump.json", "an older dump"}}});
  EXPECT_EQ(kept.exit_code, 2) << kept.err;
  EXPECT_EQ(e2e::read_file(kept.dir + "/dump.json"), "an older dump");
  const auto absent = run_game({.args = args, .level = EMPTY_LEVEL, .trace = false});
  EXPECT_EQ(absent.exit_code, 2) << absent.err;
  EXPECT_FALSE(std::filesystem::exists(absent.dir + "/dump.json"));
}

TEST(Shell, HelpAndVersionEndWithCode0) {
  const auto help = run_game({.args = {"--help"}, .trace = false, .headless = false});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option : {"--windowed", "--fullscreen", "--headless", "--frames", "--seed",
                             "--input", "--record", "--dump-state", "--trace", "--screenshot",
                             "--unpaced", "--mute"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const auto version = run_game({.args = {"--version"}, .trace = false, .headless = false});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_NE(version.out.find("Torvane 2022"), std::string::npos);
}

}  // namespace

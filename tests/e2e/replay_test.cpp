// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Replays of the real binary: a recording verifies headless and plays back to the same state;
// one key changed desyncs at the next check, another level is refused, a bad file is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "e2e/e2e_support.h"
#include "shell/recorded_run.h"
#include "world/game.h"

namespace {

using e2e::run_game;

// Weaving and firing over the real level; the key line of pass 450 is the one the tamper test
// changes.
const char WEAVE[] =
    "1 D\n40 D SPACE\n41 D\n90 S SPACE\n91 S\n140 SPACE\n141\n200 W SPACE\n201 W\n"
    "260 SPACE\n300 E\n301\n360 A SPACE\n361 A\n450 W SPACE\n451 SPACE\n452\n520 S\n"
    "600 D SPACE\n640 SPACE\n700 W\n760 SPACE E\n761\n";
constexpr int PASSES = 900;

struct Recorded {
  e2e::GameRun run;
  std::string replay;
};

Recorded record(std::vector<std::string> args, const std::string& script = WEAVE) {
  args.insert(args.end(), {"--record", "run.replay"});
  Recorded r{run_game({.args = args, .input_script = script, .trace = false, .dump = true}), ""};
  r.replay = e2e::read_file(r.run.dir + "/run.replay");
  return r;
}

e2e::GameRun verify(const std::string& replay, std::optional<std::string> level = std::nullopt) {
  return run_game({.args = {"--verify-replay", "run.replay"},
                   .level = std::move(level),
                   .trace = false,
                   .files = {{"run.replay", replay}}});
}

TEST(Replay, RecordingVerifiesAndWatchingItReachesTheSameState) {
  const auto rec = record({"--frames", std::to_string(PASSES), "--seed", "77"});
  ASSERT_EQ(rec.run.exit_code, 0) << rec.run.err;
  EXPECT_EQ(rec.replay.rfind("# torvane replay 1\n# version Torvane 2022 version 1.0\n# seed 77\n"
                             "# display windowed\n# level ",
                             0),
            0u);
  EXPECT_NE(rec.replay.find("\n450 W SPACE\n"), std::string::npos);
  EXPECT_NE(rec.replay.find("\n# check 300 "), std::string::npos);
  EXPECT_NE(rec.replay.find("\n# check 600 "), std::string::npos);
  EXPECT_NE(rec.replay.find("\n# end 900 "), std::string::npos);

  const auto verified = verify(rec.replay);
  EXPECT_EQ(verified.exit_code, 0) << verified.err;
  EXPECT_EQ(verified.out, "run.replay: 900 passes verified\n");

  const auto watched = run_game({.args = {"--replay", "run.replay"},
                                 .trace = false,
                                 .dump = true,
                                 .files = {{"run.replay", rec.replay}}});
  ASSERT_EQ(watched.exit_code, 0) << watched.err;
  EXPECT_EQ(e2e::read_file(watched.dir + "/dump.json"), e2e::read_file(rec.run.dir + "/dump.json"));
}

TEST(Replay, RunWithoutSeedOrEndedByEscapeStillVerifies) {
  const auto unseeded = record({"--frames", "350"});
  ASSERT_EQ(unseeded.run.exit_code, 0) << unseeded.run.err;
  EXPECT_NE(unseeded.replay.find("\n# seed "), std::string::npos);  // the clock's, written
  EXPECT_EQ(verify(unseeded.replay).out, "run.replay: 350 passes verified\n");

  const auto escaped = record({"--seed", "5"}, std::string(WEAVE) + "800 ESCAPE\n");
  ASSERT_EQ(escaped.run.exit_code, 0) << escaped.run.err;
  EXPECT_NE(escaped.replay.find("\n800 ESCAPE\n# end 799 "), std::string::npos);
  EXPECT_EQ(verify(escaped.replay).out, "run.replay: 799 passes verified\n");
}

TEST(Replay, OneKeyChangedDesyncsAtTheFirstCheckAfterIt) {
  const auto rec = record({"--frames", std::to_string(PASSES), "--seed", "77"});
  ASSERT_EQ(rec.run.exit_code, 0) << rec.run.err;
  const auto tampered = verify(e2e::replaced(rec.replay, "\n450 W SPACE\n", "\n450 S SPACE\n"));
  EXPECT_EQ(tampered.exit_code, 1);
  EXPECT_EQ(tampered.out, "");
  // The ship went elsewhere, and so did its shots and what they hit.
  EXPECT_EQ(tampered.err.rfind("run.replay: desync at pass 600 (", 0), 0u) << tampered.err;
  EXPECT_NE(tampered.err.find("entity slots"), std::string::npos) << tampered.err;

  const auto seeded = verify(e2e::replaced(rec.replay, "# seed 77\n", "# seed 78\n"));
  EXPECT_EQ(seeded.exit_code, 1);
  EXPECT_EQ(seeded.err.rfind("run.replay: desync at pass 300 (", 0), 0u) << seeded.err;
}

TEST(Replay, AnotherLevelIsRefused) {
  const auto rec = record({"--frames", "300", "--seed", "1"});
  ASSERT_EQ(rec.run.exit_code, 0) << rec.run.err;
  const auto other = verify(rec.replay, "1\n2\n3\n");
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_EQ(other.err, "run.replay: recorded on another level\n");
}

TEST(Replay, BadFileOrOptionsAreUsageErrors) {
  const auto script = verify("1 W\n2\n");
  EXPECT_EQ(script.exit_code, 2);
  EXPECT_EQ(script.err,
            "torvane: run.replay:1: not a replay (its first line is not \"# torvane "
            "replay 1\")\n");

  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {{"--replay", "run.replay", "--seed", "3"}},
      {{"--replay", "run.replay", "--input", "run.replay"}},
      {{"--verify-replay", "run.replay", "--seed", "3"}},
      {{"--verify-replay", "run.replay", "--replay", "run.replay"}},
      {{"--verify-replay", "missing.replay"}},
  };
  for (const Case& c : cases) {
    const auto run = run_game({.args = c.args, .trace = false, .files = {{"run.replay", "x"}}});
    EXPECT_EQ(run.exit_code, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// The capsules run (900 passes on its small level) and a verifier's verdict on a changed copy.
std::string capsules_level() {
  return e2e::read_file(std::string(REPLAYS_DIR) + "/small_levels/capsules/data/mapa.px");
}
std::string capsules_replay() {
  return e2e::read_file(std::string(REPLAYS_DIR) + "/small_levels/capsules/capsules.replay");
}

// Every check and end digest altered and the first check moved to pass 0: a file a verifier
// that compared nothing would call verified.
TEST(Replay, TamperedReplayWithACheckAtPassZeroIsRefused) {
  const auto run = verify(e2e::read_file(std::string(FIXTURES_DIR) + "/tampered_capsules.replay"),
                          capsules_level());
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "torvane: run.replay:11: check of pass 0 is outside the run\n");
}

// A replay the recorder could not have written is refused before a pass is played, on one line
// with exit code 2: an end far past its last check, and a play key that watching would act on
// and verifying would not.
TEST(Replay, WhatTheRecorderNeverWritesIsRefusedBeforeAPassIsPlayed) {
  const std::string good = capsules_replay();
  const std::string header = good.substr(0, good.find("\n1\n") + 1);
  const std::string end_digest = good.substr(good.find("# end 900 ") + 10);
  struct Case {
    std::string text;
    const char* err;
  };
  const Case cases[] = {
      {header + "# end 3000 " + end_digest,
       "torvane: run.replay:6: end of pass 3000 comes without the check of pass 300\n"},
      {e2e::replaced(good, "\n70 SPACE\n", "\n70 SPACE P\n"),
       "torvane: run.replay:7: 'P' is a play key, which a recording never holds\n"},
  };
  for (const Case& c : cases) {
    const auto run = verify(c.text, capsules_level());
    EXPECT_EQ(run.exit_code, 2) << c.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// Every part of a check line counts: the whole hash, each part hash and each slot's byte. One
// word changed on the check of pass 300 desyncs there and names the part.
TEST(Replay, EveryPartOfACheckLineIsCompared) {
  const std::string good = capsules_replay();
  ASSERT_EQ(verify(good, capsules_level()).exit_code, 0);
  const size_t check = good.find("# check 300 ");
  ASSERT_NE(check, std::string::npos);
  const std::string line = good.substr(check, good.find('\n', check) - check);
  // The first hexadecimal digit after `word` on the check line, changed.
  const auto altered = [&](const std::string& word, size_t digit = 0) {
    std::string changed = line;
    const size_t at = changed.find(word) + word.size() + digit;
    changed[at] = changed[at] == '0' ? '1' : '0';
    std::string text = good;
    return text.replace(check, line.size(), changed);
  };
  const size_t last_slot_digit = 2 * world::ENTITY_SLOTS - 1;
  struct Case {
    std::string text;
    const char* names;
  };
  const Case cases[] = {
      {altered("# check 300 "), "the whole state"},  // only the whole hash: no part says where
      {altered(" globals "), "globals"},
      {altered(" stats "), "player stats"},
      {altered(" latches "), "key latches"},
      {altered(" cues "), "sound cue flags"},
      {altered(" slots "), "entity slot 0"},
      {altered(" slots ", last_slot_digit), "entity slot 1024"},  // the ship's
  };
  for (const Case& c : cases) {
    const auto run = verify(c.text, capsules_level());
    EXPECT_EQ(run.exit_code, 1) << c.names;
    EXPECT_EQ(run.out, "") << c.names;
    EXPECT_EQ(run.err, std::string("run.replay: desync at pass 300 (") + c.names + ")\n");
  }
}

// Watching a recording headless ends in the state the recording itself ended in: in a window
// (its window events put back), in full screen (the display mode recorded, not the window a
// headless run assumes) and over several runs (the last of them of no pass: play again, then
// Escape at once). The verifier agrees with each.
TEST(Replay, WatchingEndsInTheRecordingsOwnEndState) {
  const std::string level_path = std::string(REPLAYS_DIR) + "/small_levels/capsules/data/mapa.px";
  const auto keys = [](uint64_t pass) {
    runtime::KeySet down;
    down.set(pass % 120 < 60 ? runtime::SCAN_W : runtime::SCAN_S);
    if (pass % 30 < 5) down.set(runtime::SCAN_SPACE);
    if (pass == 450) down.set(runtime::SCAN_E);
    return down;
  };
  // Focus lost after pass 57 and back after pass 400, as a window tells it.
  const auto events = [](uint64_t pass) { return pass >= 57 && pass < 400 ? 512 : 1024; };
  struct Case {
    const char* what;
    int display;
    std::vector<shell_test::RecordedRun> runs;
  };
  const Case cases[] = {
      {"in a window", runtime::ANSWER_YES, {{11, 700}}},
      {"in full screen", runtime::ANSWER_NO, {{12, 700}}},
      {"over several runs", runtime::ANSWER_YES, {{13, 350}, {14, 500}, {15, 0}}},
  };
  for (const Case& c : cases) {
    const auto recording = shell_test::record_runs(level_path, c.display, c.runs, keys, events);
    const auto files =
        std::vector<std::pair<std::string, std::string>>{{"r.replay", recording.text}};
    const auto watched = run_game({.args = {"--replay", "r.replay"},
                                   .level = capsules_level(),
                                   .trace = false,
                                   .dump = true,
                                   .files = files});
    EXPECT_EQ(watched.exit_code, 0) << c.what << ": " << watched.err;
    // Compared whole, but not printed whole: a dump is a thousand lines.
    EXPECT_TRUE(e2e::read_file(watched.dir + "/dump.json") == recording.end_state)
        << c.what << " ends at frame " << watched.dump["frame"] << ", display mode "
        << watched.dump["globals"]["display_mode"] << ", last event "
        << watched.dump["globals"]["last_event"];
    const auto verified = run_game({.args = {"--verify-replay", "r.replay"},
                                    .level = capsules_level(),
                                    .trace = false,
                                    .files = files});
    EXPECT_EQ(verified.exit_code, 0) << c.what << ": " << verified.err;
  }
}

// A watch that goes its own way says where, as the verifier does, and fails.
TEST(Replay, WatchingAReplayThatDesyncsSaysWhereAndFails) {
  const std::string good = capsules_replay();
  const size_t digest = good.find("# check 300 ") + std::string("# check 300 ").size();
  std::string tampered = good;
  tampered[digest] = tampered[digest] == '0' ? '1' : '0';
  const auto watched = run_game({.args = {"--replay", "r.replay"},
                                 .level = capsules_level(),
                                 .trace = false,
                                 .dump = true,
                                 .files = {{"r.replay", tampered}}});
  EXPECT_EQ(watched.exit_code, 1);
  EXPECT_EQ(watched.err, "r.replay: desync at pass 300 (the whole state)\n");
  EXPECT_EQ(watched.dump["frame"], 300);  // it stopped there
}

// The replays under tests/replays show what they were recorded for; watched headless with a
// trace, each small level's run has its events.
e2e::GameRun watch_committed(const std::string& name) {
  const std::string folder = std::string(REPLAYS_DIR) + "/small_levels/" + name;
  return run_game({.args = {"--replay", name + ".replay"},
                   .level = e2e::read_file(folder + "/data/mapa.px"),
                   .files = {{name + ".replay", e2e::read_file(folder + "/" + name + ".replay")}}});
}

std::multiset<int> sounds_of(const e2e::GameRun& run) {
  std::multiset<int> sounds;
  for (const auto& pass : run.trace)
    for (const auto& id : pass["sounds"]) sounds.insert(id.get<int>());
  return sounds;
}

bool ship_destroyed(const e2e::GameRun& run) {
  constexpr int SHIP_SLOT = 1024;
  return !run.trace.empty() && e2e::live_slot(run.trace.back(), SHIP_SLOT).is_null();
}

TEST(Replay, CommittedSmallLevelReplaysShowWhatTheyWereRecordedFor) {
  constexpr int PICKUP = 5, CHARGED_PICKUP = 6, BOMB = 7;
  const auto capsules = watch_committed("capsules");
  ASSERT_EQ(capsules.exit_code, 0) << capsules.err;
  const auto heard = sounds_of(capsules);
  EXPECT_EQ(heard.count(PICKUP), 1u);
  EXPECT_EQ(heard.count(CHARGED_PICKUP), 1u);
  EXPECT_EQ(heard.count(BOMB), 1u);
  EXPECT_FALSE(ship_destroyed(capsules));

  const auto destruction = watch_committed("destruction");
  ASSERT_EQ(destruction.exit_code, 0) << destruction.err;
  EXPECT_EQ(destruction.trace.size(), 699u);  // ended by Escape
  EXPECT_TRUE(ship_destroyed(destruction));

  // Shots of every kind of enemy fire (each shooter's power tells its shots apart) and a
  // homing drone that turns.
  const auto fire = watch_committed("enemy_fire");
  ASSERT_EQ(fire.exit_code, 0) << fire.err;
  std::set<int> shot_damages;
  std::set<double> homing_vx;
  for (const auto& pass : fire.trace) {
    for (const auto& e : pass["live"]) {
      if (e[e2e::field_index("kind")] == 3)
        shot_damages.insert(e[e2e::field_index("damage")].get<int>());
      if (e[e2e::field_index("behaviour")] == 2)
        homing_vx.insert(e[e2e::field_index("vx")].get<double>());
    }
  }
  for (int power : {7, 14, 15, 16, 17, 18, 19, 20, 21})
    EXPECT_TRUE(shot_damages.count(power)) << power;
  EXPECT_GT(homing_vx.size(), 10u);
  EXPECT_TRUE(ship_destroyed(fire));
}

}  // namespace

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Pause and play again in the real binary, driven by scripts: a paused run is the run it would
// have been without the pause (state, trace, picture and recording), and a new run is a fresh
// start with the next seed.
#include "shell/play_session.h"

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace {

using e2e::run_game;

constexpr int SHIP_SLOT = 1024;

// The same keys, the second paused for 30 loop iterations from iteration 50: every later line
// comes 30 iterations later.
const char UNPAUSED[] = "1 D SPACE\n2 D\n100 W E\n101 W\n160 S SPACE\n161 S\n";
const char PAUSED[] =
    "1 D SPACE\n2 D\n50 P D\n51 D\n60 M MINUS D\n61 D\n80 P D\n81 D\n130 W E\n131 W\n"
    "190 S SPACE\n191 S\n";

e2e::GameRun scripted(const std::string& script, std::vector<std::string> args,
                      const e2e::RunOptions& base = {}) {
  e2e::RunOptions options = base;
  args.insert(args.end(), {"--record", "run.replay"});
  options.args = args;
  options.input_script = script;
  options.dump = true;
  options.screenshot = true;
  return run_game(options);
}

std::string recording(const e2e::GameRun& run) { return e2e::read_file(run.dir + "/run.replay"); }

TEST(PlaySession, APausedRunIsTheRunWithoutThePause) {
  const auto plain = scripted(UNPAUSED, {"--frames", "200", "--seed", "31"});
  const auto paused = scripted(PAUSED, {"--frames", "200", "--seed", "31"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_EQ(paused.exit_code, 0) << paused.err;
  ASSERT_EQ(paused.trace.size(), 200u);  // no pass ran while paused: 200 passes, 230 iterations
  EXPECT_EQ(paused.trace, plain.trace);
  EXPECT_EQ(paused.dump, plain.dump);
  EXPECT_EQ(e2e::read_file(paused.screenshot), e2e::read_file(plain.screenshot));
  EXPECT_EQ(recording(paused), recording(plain));  // the session's keys are not recorded
}

// A script that ends paused ends the run there; the screenshot is the game's picture, without
// the pause overlay, and the state is the state of the pass before the pause.
TEST(PlaySession, AScreenshotWhilePausedShowsNoOverlay) {
  const auto plain = scripted("1 D\n", {"--frames", "49", "--seed", "4"});
  const auto paused = scripted("1 D\n50 P\n", {"--seed", "4"});
  ASSERT_EQ(paused.exit_code, 0) << paused.err;
  ASSERT_EQ(paused.trace.size(), 49u);
  EXPECT_EQ(paused.dump, plain.dump);
  EXPECT_EQ(e2e::read_file(paused.screenshot), e2e::read_file(plain.screenshot));
}

// Play again on the pause's menu (one row down, Enter) abandons the run: the new run, 100 passes
// on, is exactly a fresh start with the next seed and the same keys.
TEST(PlaySession, PlayAgainFromThePauseIsAFreshStartWithTheNextSeed) {
  constexpr uint32_t SEED = 9;
  const auto again = scripted("1 D SPACE\n2 D\n40 P\n41 DOWN\n42 ENTER\n43 S\n60 SPACE\n61\n",
                              {"--frames", "139", "--seed", std::to_string(SEED)});
  const auto fresh =
      scripted("1 S\n18 SPACE\n19\n",
               {"--frames", "100", "--seed", std::to_string(shell::next_run_seed(SEED, true))});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  ASSERT_EQ(again.trace.size(), 139u);
  EXPECT_EQ(again.dump, fresh.dump);
  EXPECT_EQ(again.dump["frame"], 100);  // the passes of the run being played
  EXPECT_EQ(e2e::read_file(again.screenshot), e2e::read_file(fresh.screenshot));
}

// On the small level where the ship is destroyed: Enter in play does nothing, Enter once the
// ship is lost begins a new run, equal to a fresh start with the next seed.
TEST(PlaySession, EnterAfterTheShipIsLostPlaysAgain) {
  const std::string folder = std::string(REPLAYS_DIR) + "/small_levels/destruction";
  const e2e::RunOptions level{.level = e2e::read_file(folder + "/data/mapa.px")};
  const auto lost = scripted("1 SPACE\n2\n", {"--frames", "699", "--seed", "5"}, level);
  ASSERT_EQ(lost.exit_code, 0) << lost.err;
  size_t lost_at = 0;  // the first pass after which the ship's slot is free
  while (lost_at < lost.trace.size() && !e2e::live_slot(lost.trace[lost_at], SHIP_SLOT).is_null())
    ++lost_at;
  ASSERT_LT(lost_at, lost.trace.size()) << "the ship was never destroyed";
  const int after = static_cast<int>(lost_at) + 1 + 10;  // iteration of the Enter press
  const std::string script = "1 SPACE\n2\n10 ENTER\n11\n" + std::to_string(after) + " ENTER\n" +
                             std::to_string(after + 1) + "\n";
  const auto again =
      scripted(script, {"--frames", std::to_string(after - 1 + 50), "--seed", "5"}, level);
  const auto fresh = scripted(
      "1\n", {"--frames", "50", "--seed", std::to_string(shell::next_run_seed(5, true))}, level);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_FALSE(e2e::live_slot(again.trace.back(), SHIP_SLOT).is_null());  // a ship again
  EXPECT_EQ(again.dump, fresh.dump);
}

// A paused run ends on a close request or Escape as in play.
TEST(PlaySession, EscapeWhilePausedQuits) {
  const auto run = scripted("1 D\n20 P\n25 ESCAPE\n", {"--seed", "3"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.trace.size(), 19u);
  EXPECT_EQ(run.dump["frame"], 19);
}

}  // namespace

namespace {

// Two runs: the first abandoned from the pause's menu after 39 passes, the second played 400
// passes.
const char TWO_RUNS[] = "1 D SPACE\n2 D\n40 P\n41 DOWN\n42 ENTER\n43 S\n60 SPACE\n61\n";
constexpr int TWO_RUNS_PASSES = 439;

e2e::GameRun verify_text(const std::string& replay) {
  return run_game({.args = {"--verify-replay", "run.replay"},
                   .trace = false,
                   .files = {{"run.replay", replay}}});
}

TEST(MultiRunReplay, EveryRunIsRecordedInOneFileAndVerifies) {
  const auto session =
      scripted(TWO_RUNS, {"--frames", std::to_string(TWO_RUNS_PASSES), "--seed", "9"});
  ASSERT_EQ(session.exit_code, 0) << session.err;
  const std::string replay = recording(session);
  const std::string second_seed = std::to_string(shell::next_run_seed(9, true));
  EXPECT_NE(replay.find("\n# end 39 "), std::string::npos);
  EXPECT_NE(replay.find("\n# run 2 seed " + second_seed + "\n1 S\n18 SPACE\n19\n"),
            std::string::npos);
  EXPECT_NE(replay.find("\n# check 300 "), std::string::npos);
  EXPECT_NE(replay.find("\n# end 400 "), std::string::npos);
  const auto verified = verify_text(replay);
  EXPECT_EQ(verified.exit_code, 0) << verified.err;
  EXPECT_EQ(verified.out, "run.replay: 2 runs, 439 passes verified\n");
}

TEST(MultiRunReplay, ADesyncNamesItsRunAndPass) {
  const auto session =
      scripted(TWO_RUNS, {"--frames", std::to_string(TWO_RUNS_PASSES), "--seed", "9"});
  const std::string replay = recording(session);
  const auto second = verify_text(e2e::replaced(replay, "\n18 SPACE\n", "\n18 W SPACE\n"));
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.err.rfind("run.replay: desync in run 2 at pass 300 (", 0), 0u) << second.err;
  const auto first = verify_text(e2e::replaced(replay, "\n2 D\n", "\n2 A\n"));
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_EQ(first.err.rfind("run.replay: desync in run 1 at pass 39 (", 0), 0u) << first.err;
  const std::string run_line = "# run 2 seed " + std::to_string(shell::next_run_seed(9, true));
  const auto seed = verify_text(e2e::replaced(replay, run_line, "# run 2 seed 12345"));
  EXPECT_EQ(seed.exit_code, 1);
  EXPECT_NE(seed.err.find("desync in run 2 at pass 300"), std::string::npos) << seed.err;
  const auto order = verify_text(e2e::replaced(replay, "# run 2 seed", "# run 3 seed"));
  EXPECT_EQ(order.exit_code, 2);
  EXPECT_NE(order.err.find("run 3 out of order"), std::string::npos) << order.err;
}

// Watching shows the runs one after another and ends where the session ended.
TEST(MultiRunReplay, WatchingShowsEveryRunInTurn) {
  const auto session =
      scripted(TWO_RUNS, {"--frames", std::to_string(TWO_RUNS_PASSES), "--seed", "9"});
  const auto watched = run_game({.args = {"--replay", "run.replay"},
                                 .dump = true,
                                 .files = {{"run.replay", recording(session)}}});
  ASSERT_EQ(watched.exit_code, 0) << watched.err;
  EXPECT_EQ(watched.trace.size(), static_cast<size_t>(TWO_RUNS_PASSES));
  EXPECT_EQ(watched.trace, session.trace);
  EXPECT_EQ(watched.dump, session.dump);
}

// Watching a recording of two runs while recording again writes the same recording: each run
// ends with its end line before the next begins.
TEST(MultiRunReplay, WatchingWhileRecordingWritesTheSameRecording) {
  const auto session =
      scripted(TWO_RUNS, {"--frames", std::to_string(TWO_RUNS_PASSES), "--seed", "9"});
  const auto watched = run_game({.args = {"--replay", "run.replay", "--record", "again.replay"},
                                 .files = {{"run.replay", recording(session)}}});
  ASSERT_EQ(watched.exit_code, 0) << watched.err;
  EXPECT_EQ(e2e::read_file(watched.dir + "/again.replay"), recording(session));
}

// A game killed early in its second run: the first run still verifies.
TEST(MultiRunReplay, ASecondRunCutShortLeavesTheFirstVerifiable) {
  const auto session = scripted(TWO_RUNS, {"--frames", "100", "--seed", "9"});
  std::string replay = recording(session);
  replay.erase(replay.rfind("# end "));
  const auto verified = verify_text(replay);
  EXPECT_EQ(verified.exit_code, 0) << verified.err;
  EXPECT_EQ(verified.out, "run.replay: 39 passes verified\n");
}

}  // namespace

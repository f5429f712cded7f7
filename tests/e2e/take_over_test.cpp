// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Taking a run over, with the real binary headless: practice plays on from where a recording
// reached a column, R rewinds a lost run; each recording verifies, holds the run's own checks up
// to the pass taken over, and says where that was.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace {

using e2e::run_game;

// The watched run's keys: from pass 200 on the ship flies right and fires, every pass.
const char WATCHED[] = "1 D\n40 D SPACE\n80 D\n120 D SPACE S\n200 D SPACE\n";
constexpr char STEADY_KEYS[] = "D SPACE";  // the watched run's keys after pass 200

std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) == 0) found.push_back(line);
  }
  return found;
}

// The check lines of passes up to `last`.
std::vector<std::string> checks_up_to(const std::string& replay, uint64_t last) {
  std::vector<std::string> checks;
  for (const std::string& line : lines_starting(replay, "# check ")) {
    if (std::stoull(line.substr(8)) <= last) checks.push_back(line);
  }
  return checks;
}

// The passes of the "# taken over at pass P from NAME" lines, with their names.
std::vector<std::pair<uint64_t, std::string>> taken_over(const std::string& replay) {
  std::vector<std::pair<uint64_t, std::string>> found;
  const std::regex words("# taken over at pass ([0-9]+) from (.+)");
  for (const std::string& line : lines_starting(replay, "# taken over")) {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, words)) << line;
    if (!match.empty()) found.emplace_back(std::stoull(match[1]), match[2]);
  }
  return found;
}

std::string verified(const std::string& replay) {
  const auto run = run_game({.args = {"--verify-replay", "run.replay"},
                             .trace = false,
                             .files = {{"run.replay", replay}}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

std::string record_watched(uint64_t passes) {
  const auto run = run_game(
      {.args = {"--seed", "11", "--frames", std::to_string(passes), "--record", "watched.replay"},
       .input_script = WATCHED,
       .trace = false});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return e2e::read_file(run.dir + "/watched.replay");
}

// Practice at a column: the recording holds the watched run's checks up to the pass where it
// reached it, then the player's; it verifies; and the state and the picture there are the
// watched run's: one pass on with the same keys, both runs end in the same state and picture.
TEST(TakeOver, PracticeTakesARecordingOverWhereItReachedTheColumn) {
  constexpr int COLUMN = 12;
  const std::string watched = record_watched(1800);
  const auto practice = run_game({.args = {"--practice", "watched.replay:" + std::to_string(COLUMN),
                                           "--frames", "600", "--record", "run.replay"},
                                  .input_script = "1 W SPACE\n100 S\n200 A\n",
                                  .trace = false,
                                  .files = {{"watched.replay", watched}}});
  ASSERT_EQ(practice.exit_code, 0) << practice.err;
  const std::string replay = e2e::read_file(practice.dir + "/run.replay");
  const auto taken = taken_over(replay);
  ASSERT_EQ(taken.size(), 1u) << replay;
  const uint64_t pass = taken[0].first;
  EXPECT_EQ(taken[0].second, "watched.replay");
  EXPECT_GT(pass, 600u);  // some checks before it, and the watched run's keys steady there
  EXPECT_EQ(checks_up_to(replay, pass), checks_up_to(watched, pass));
  EXPECT_NE(checks_up_to(replay, pass + 600), checks_up_to(watched, pass + 600));
  EXPECT_EQ(verified(replay), "run.replay: " + std::to_string(pass + 600) + " passes verified\n");

  // At the pass taken over (quit at once) and one pass on with the watched run's own keys.
  for (const std::string keys : {"ESCAPE", STEADY_KEYS}) {
    const bool at_once = keys == "ESCAPE";
    std::vector<std::string> args = {"--practice", "watched.replay:" + std::to_string(COLUMN)};
    if (!at_once) args.insert(args.end(), {"--frames", "1"});
    const auto taken = run_game({.args = args,
                                 .input_script = "1 " + keys + "\n",
                                 .trace = false,
                                 .dump = true,
                                 .screenshot = true,
                                 .files = {{"watched.replay", watched}}});
    const uint64_t passes = at_once ? pass : pass + 1;
    const auto watching = run_game({.args = {"--seed", "11", "--frames", std::to_string(passes)},
                                    .input_script = WATCHED,
                                    .trace = false,
                                    .dump = true,
                                    .screenshot = true});
    ASSERT_EQ(taken.exit_code, 0) << taken.err;
    EXPECT_EQ(taken.dump["frame"], passes) << keys;
    EXPECT_EQ(taken.dump, watching.dump) << keys;
    EXPECT_EQ(e2e::read_file(taken.screenshot), e2e::read_file(watching.screenshot)) << keys;
  }
}

TEST(TakeOver, PracticeRefusesWhatItCannotTakeOver) {
  const std::string watched = record_watched(300);
  struct Case {
    std::string practice, error;
  };
  const Case cases[] = {
      {"watched.replay:0",
       "torvane: --practice watched.replay:0: not [FILE:]COLUMN with a column "
       "of 1 to 512\n"},
      {"watched.replay:x",
       "torvane: --practice watched.replay:x: not [FILE:]COLUMN with a column "
       "of 1 to 512\n"},
      {"12",
       "torvane: --practice 12: no best run kept on this level (name a recording: "
       "FILE:COLUMN)\n"},
      {"missing.replay:12", "torvane: --practice missing.replay:12: no such file\n"},
      {"watched.replay:200",
       "torvane: watched.replay: the run never reaches column 200 (its stretches begin at 1)\n"},
  };
  for (const Case& c : cases) {
    const auto run = run_game({.args = {"--practice", c.practice},
                               .trace = false,
                               .files = {{"watched.replay", watched}}});
    EXPECT_EQ(run.exit_code, 2) << c.practice;
    EXPECT_EQ(run.err, c.error) << c.practice;
  }
}

// The ship is lost after pass 3777 (seed 5, no key): R goes back to ten seconds before that, and
// again for ten more within two seconds; the player plays on from there. The run lost and each
// run rewound stay in the recording as runs of their own, and it verifies.
TEST(TakeOver, ARewindFromALossPlaysOnAndVerifies) {
  const auto run = run_game({.args = {"--seed", "5", "--frames", "4500", "--record", "run.replay"},
                             .input_script = "1\n3800 R\n3801\n3850 R\n3851\n3870 S\n3900\n",
                             .trace = false,
                             .dump = true});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string replay = e2e::read_file(run.dir + "/run.replay");
  // Iteration 3800 ends the 3799 passes played and goes back to 3177, ten seconds before the
  // loss, playing none; 49 passes on, 3226 goes back to 2626, and the 4500 passes played end
  // 652 passes on.
  constexpr int PLAYED_AFTER = 4500 - 3799 - 49;
  const std::vector<std::pair<uint64_t, std::string>> expected = {{3177, "run 1"}, {2626, "run 2"}};
  EXPECT_EQ(taken_over(replay), expected);
  const std::vector<std::string> ends = lines_starting(replay, "# end ");
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0].substr(0, 10), "# end 3799");
  EXPECT_EQ(ends[1].substr(0, 10), "# end 3226");
  EXPECT_EQ(lines_starting(replay, "# run "),
            (std::vector<std::string>{"# run 2 seed 5", "# run 3 seed 5"}));
  EXPECT_EQ(verified(replay), "run.replay: 3 runs, " +
                                  std::to_string(3799 + 3226 + 2626 + PLAYED_AFTER) +
                                  " passes verified\n");
  EXPECT_EQ(run.dump["frame"], 2626 + PLAYED_AFTER);
  EXPECT_NE(run.dump["entities"][1024][0], 0) << "the ship flies again";
  // R in play before the ship is lost does nothing.
  const auto early = run_game({.args = {"--seed", "5", "--frames", "600", "--record", "run.replay"},
                               .input_script = "1\n300 R\n301\n",
                               .trace = false});
  EXPECT_TRUE(taken_over(e2e::read_file(early.dir + "/run.replay")).empty());
}

// A rewind follows the lost run's own keys, not the ones the player holds when pressing R: the
// rewound run's checks up to the pass rewound to are the lost run's.
TEST(TakeOver, ARewindFollowsTheLostRunsOwnKeys) {
  const auto run = run_game({.args = {"--seed", "5", "--frames", "3900", "--record", "run.replay"},
                             .input_script = "1\n3790 S\n3800 S R\n3801\n",
                             .trace = false});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string replay = e2e::read_file(run.dir + "/run.replay");
  const size_t second = replay.find("# run 2 ");
  ASSERT_NE(second, std::string::npos) << replay;
  const std::vector<std::pair<uint64_t, std::string>> expected = {{3177, "run 1"}};
  EXPECT_EQ(taken_over(replay), expected);
  const std::vector<std::string> lost = checks_up_to(replay.substr(0, second), 3177);
  EXPECT_FALSE(lost.empty());
  EXPECT_EQ(checks_up_to(replay.substr(second), 3177), lost);
}

// However long the hint was read before R, the rewind goes back to ten seconds before the ship
// was lost, and the ship flies again (it did not when R came more than ten seconds after the
// loss: the rewind landed after it).
TEST(TakeOver, ARewindLongAfterTheLossGoesBackToBeforeIt) {
  constexpr int LOST_AFTER = 3777;  // seed 5, no key
  const std::string late = std::to_string(LOST_AFTER + 15 * 60);
  const std::string released = std::to_string(LOST_AFTER + 15 * 60 + 1);
  const auto run = run_game({.args = {"--seed", "5", "--frames", "5000", "--record", "run.replay"},
                             .input_script = "1\n" + late + " R\n" + released + "\n",
                             .trace = false,
                             .dump = true});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::pair<uint64_t, std::string>> expected = {{LOST_AFTER - 600, "run 1"}};
  EXPECT_EQ(taken_over(e2e::read_file(run.dir + "/run.replay")), expected);
  EXPECT_NE(run.dump["entities"][1024][0], 0) << "the ship flies again";
}

}  // namespace

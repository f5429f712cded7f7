// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// How far a run went, as the hint tells it once the ship is lost: a scripted loss on the small
// level where the ship is destroyed, the rules and the session stepped as the game's loop steps
// them, the words read from what the session shows over the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "runtime/rules_only_runtime.h"
#include "shell/frame_loop.h"
#include "shell/kept_runs.h"
#include "shell/play_session.h"

namespace {

constexpr int64_t DEC_12_2026 = 1797033600;  // 12 Dec 2026, 00:00 UTC
constexpr int MOST_ITERATIONS = 5000;        // the small level's ship is lost well before

struct Loss {
  std::string words;        // the overlay's line of distance
  std::string hint;         // and the hint under it
  int32_t column = 0;       // the map column the rules had reached
  uint64_t lost_after = 0;  // the passes the ship was alive
};

// Plays the small level with the fire key pressed once until the hint shows; the column and
// the passes are read from the rules' own state as the run goes. The first `followed` passes
// are played without the session, as a run taken over is followed, and the session is then
// told so.
Loss play_until_the_hint(const std::optional<shell::KeptRun>& best, bool keeps_runs,
                         uint64_t followed = 0) {
  const std::string level = std::string(REPLAYS_DIR) + "/small_levels/destruction/data/mapa.px";
  runtime::RulesOnlyRuntime rt(level);
  rt.set_seed(5);
  auto game = std::make_unique<world::Game>();
  EXPECT_TRUE(shell::start_up(*game, rt, runtime::ANSWER_YES));
  shell::PlaySession session({.auto_pause = false, .keeps_runs = keeps_runs});
  session.set_best(best);
  Loss loss;
  for (uint64_t pass = 1; pass <= followed; ++pass) {
    runtime::KeySet keys;
    if (pass == 1) keys.set(runtime::SCAN_SPACE);
    rt.set_scripted_keys(keys);
    rt.poll_keyboard();
    const bool alive = !shell::ship_lost(*game);
    EXPECT_TRUE(shell::run_frame_pass(*game, rt));
    if (alive) ++loss.lost_after, loss.column = game->map_column;
  }
  if (followed > 0) session.run_taken_over(rt, loss.lost_after);
  for (int iteration = followed > 0 ? 2 : 1; iteration <= MOST_ITERATIONS && !session.hint_shown();
       ++iteration) {
    runtime::KeySet keys;
    if (iteration == 1) keys.set(runtime::SCAN_SPACE);
    rt.set_scripted_keys(keys);
    if (session.step(*game, rt) != shell::SessionStep::PASS) continue;
    const bool alive = !shell::ship_lost(*game);
    EXPECT_TRUE(shell::run_frame_pass(*game, rt));
    if (alive) ++loss.lost_after, loss.column = game->map_column;
  }
  EXPECT_TRUE(session.hint_shown()) << "the ship was never lost";
  loss.words = session.overlay().distance_text();
  loss.hint = session.overlay().hint;
  return loss;
}

std::string time_of(uint64_t passes) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(passes / 3600),
                static_cast<int>(passes / 60 % 60));
  return text;
}

class DistanceShown : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);  // the best's date reads the same on every machine
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(DistanceShown, ALossShowsTheColumnTheTimeAndTheBest) {
  const shell::KeptRun best{.columns = 190, .date = DEC_12_2026};
  const Loss loss = play_until_the_hint(best, true);
  ASSERT_GT(loss.column, 0);
  EXPECT_EQ(loss.words, "Column " + std::to_string(loss.column) + " of 512 \u00b7 " +
                            time_of(loss.lost_after) + " \u00b7 best: column 190 (12 Dec)");
  EXPECT_EQ(loss.hint, shell::PLAY_AGAIN_HINT);
}

TEST_F(DistanceShown, ALossPastTheBestIsANewBest) {
  const shell::KeptRun best{.columns = 1, .date = DEC_12_2026};
  const Loss loss = play_until_the_hint(best, true);
  EXPECT_EQ(loss.words, "Column " + std::to_string(loss.column) + " of 512 \u00b7 " +
                            time_of(loss.lost_after) + " \u00b7 New best");
  const Loss first = play_until_the_hint(std::nullopt, true);  // nothing kept yet
  EXPECT_EQ(first.words, loss.words);
}

// A run taken over (a watch, a rewind, practice) tells the time of the whole run, the passes
// followed to where the player took it over among them, and is never a new best.
TEST_F(DistanceShown, ARunTakenOverTellsTheTimeOfTheWholeRun) {
  constexpr uint64_t FOLLOWED = 2 * 60;  // of the 202 the ship lives there
  const shell::KeptRun best{.columns = 1, .date = DEC_12_2026};
  const Loss whole = play_until_the_hint(best, true);
  ASSERT_GT(whole.lost_after, FOLLOWED);
  const Loss taken = play_until_the_hint(best, true, FOLLOWED);
  EXPECT_EQ(taken.lost_after, whole.lost_after);
  EXPECT_EQ(taken.words, "Column " + std::to_string(whole.column) + " of 512 \u00b7 " +
                             time_of(whole.lost_after) + " \u00b7 best: column 1 (12 Dec)");
}

TEST_F(DistanceShown, WithoutKeptRunsNoBestIsSpokenOf) {
  const Loss loss = play_until_the_hint(std::nullopt, false);
  EXPECT_EQ(loss.words,
            "Column " + std::to_string(loss.column) + " of 512 \u00b7 " + time_of(loss.lost_after));
}

}  // namespace

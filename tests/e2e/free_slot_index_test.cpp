// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The free-slot index through whole passes of the real level: every procedure of a pass that
// frees or fills a slot keeps it in step, so that at the end of each pass it still agrees with
// the table (the first pass after start-up builds it; each later one builds it anew).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "runtime/headless_runtime.h"
#include "shell/frame_loop.h"
#include "world/entity_table.h"

namespace {

constexpr int PASSES = 4000;

TEST(FreeSlotIndex, EveryPassOfTheRealLevelKeepsItInStep) {
  const std::filesystem::path previous = std::filesystem::current_path();
  ASSERT_EQ(chdir(GAME_DIR), 0);
  runtime::HeadlessRuntime rt;
  rt.set_seed(14);
  auto game = std::make_unique<world::Game>();
  ASSERT_TRUE(shell::start_up(*game, rt, runtime::ANSWER_YES));
  for (int pass = 1; pass <= PASSES; ++pass) {
    // Weaving and firing all the time, a bomb every few seconds: shots, sparks, explosions,
    // capsules and culls every pass.
    runtime::KeySet keys;
    keys.set(runtime::SCAN_SPACE);
    keys.set((pass / 90) % 2 ? runtime::SCAN_W : runtime::SCAN_S);
    if ((pass / 300) % 2) keys.set(runtime::SCAN_D);
    if (pass % 240 == 0) keys.set(runtime::SCAN_E);
    rt.set_scripted_keys(keys);
    rt.pass_log.clear();
    ASSERT_TRUE(shell::run_frame_pass(*game, rt));
    ASSERT_FALSE(game->free_slots.valid) << "the index lapses at the end of a pass";
    ASSERT_TRUE(world::free_slot_index_agrees(*game)) << "pass " << pass;
  }
  std::filesystem::current_path(previous);
}

}  // namespace

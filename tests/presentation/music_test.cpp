// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The music on the headless runtime with a real, very short module: it restarts at the end
// of the pass that finds it ended, and on every pass when it is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "fixtures.h"
#include "presentation/sound_cues.h"
#include "shell/assets.h"
#include "tiny_module.h"

namespace {

using namespace fixtures;
using presentation::keep_music_playing;
using presentation::MUSIC_ID;

constexpr int PASSES = 120;  // two seconds; the tiny song lasts 0.32 s

class Music : public AssetFolder {
 protected:
  void write_module() { std::ofstream("sound/04-Lazy.it", std::ios::binary) << tiny_module(); }

  // One pass as the frame loop sees the music: the flip lets a frame of time go by, then
  // keep_music_playing looks. Returns, per pass, the position it saw and whether it restarted.
  struct Pass {
    int position;
    bool restarted;
  };
  std::vector<Pass> run(int passes) {
    std::vector<Pass> seen;
    for (int i = 0; i < passes; ++i) {
      rt.flip_buffers();
      rt.pass_log.clear();
      const int position = rt.music_position(MUSIC_ID);
      keep_music_playing(rt);
      seen.push_back({position, rt.pass_log.music_restart});
    }
    return seen;
  }

  runtime::HeadlessRuntime rt;
};

TEST_F(Music, RestartsFromTheStartEachTimeTheSongHasEnded) {
  write_module();
  shell::load_assets(rt);
  ASSERT_TRUE(rt.music_loaded(MUSIC_ID));
  const std::vector<Pass> passes = run(PASSES);
  int restarts = 0;
  for (size_t i = 0; i < passes.size(); ++i) {
    EXPECT_EQ(passes[i].restarted, passes[i].position == runtime::MUSIC_END_POSITION)
        << "pass " << i + 1;
    if (!passes[i].restarted) continue;
    ++restarts;
    // Playing from its start again: never seen at the end on the very next pass.
    if (i + 1 < passes.size()) {
      EXPECT_NE(passes[i + 1].position, runtime::MUSIC_END_POSITION);
    }
  }
  EXPECT_GE(restarts, 3);
  EXPECT_LE(restarts, 6);
  EXPECT_FALSE(passes.front().restarted);
}

TEST_F(Music, LoadedButNeverStartedIsLeftAlone) {
  write_module();
  ASSERT_TRUE(rt.load_music(MUSIC_ID, "sound/04-Lazy.it"));
  for (const Pass& p : run(PASSES)) {
    EXPECT_EQ(p.position, 0);
    EXPECT_FALSE(p.restarted);
  }
}

TEST_F(Music, MissingModuleIsRestartedOnEveryPass) {
  shell::load_assets(rt);
  EXPECT_FALSE(rt.music_loaded(MUSIC_ID));
  for (const Pass& p : run(10)) EXPECT_TRUE(p.restarted);
}

TEST_F(Music, BrokenModuleCountsAsMissing) {
  std::ofstream("sound/04-Lazy.it", std::ios::binary) << "IMPM and nothing more";
  shell::load_assets(rt);
  EXPECT_FALSE(rt.music_loaded(MUSIC_ID));
  for (const Pass& p : run(3)) EXPECT_TRUE(p.restarted);
}

}  // namespace

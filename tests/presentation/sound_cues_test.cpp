// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sound cues: each raised cue starts its sound once at the end of the pass, in ascending
// order, and the music starts over when it has ended or is missing.
#include "presentation/sound_cues.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/headless_runtime.h"

namespace {

using namespace world;
using namespace presentation;

// Copies the used part of the log, in start order, into a vector that can be compared whole.
// Nothing is cleared here, so sounds from several calls in one test add up.
std::vector<int> sounds_played(const runtime::Runtime& rt) {
  return {rt.pass_log.sounds.begin(), rt.pass_log.sounds.begin() + rt.pass_log.sound_count};
}

// Records every play_sound and lets a test set the music's state.
class CueRuntime : public runtime::HeadlessRuntime {
 public:
  struct Start {
    int id, flags, volume;
  };
  // Filled by start_sound() with its arguments, for tests that check flags and volume as well as
  // the id.
  std::vector<Start> starts;
  int position = 0;
  bool loaded = true;
  std::vector<std::pair<int, int>> seeks;  // (id, ms)
  std::vector<int> plays;

  // This and music_loaded() answer from the fields above whatever the id, so a test can set a
  // music state without any module file.
  int music_position(int) override { return position; }
  int music_loaded(int) override { return loaded ? 1 : 0; }
  void play_music(int id) override { plays.push_back(id); }

 protected:
  // Does not call the base class, so the call is recorded and goes no further. Tests also read
  // pass_log, which therefore has to be filled outside this override.
  void start_sound(int id, int flags, int volume) override {
    starts.push_back({id, flags, volume});
  }
  void seek_music(int id, int ms) override { seeks.emplace_back(id, ms); }
};

// A cue is a flag, not a counter: fifteen writes still leave a single 1. The pass then plays it
// once and resets it to 0.
TEST(SoundCues, AVolleyRaisingOneCueFifteenTimesStartsOneSound) {
  auto game = std::make_unique<Game>();
  CueRuntime rt;
  for (int shot = 0; shot < 15; ++shot) game->sound_cue_flags[SOUND_LASER_SHOOT19] = 1;
  play_sound_cues(*game, rt);
  ASSERT_EQ(rt.starts.size(), 1u);
  EXPECT_EQ(rt.starts[0].id, SOUND_LASER_SHOOT19);
  EXPECT_EQ(rt.starts[0].flags, runtime::SOUND_MULTIPLE);
  EXPECT_EQ(rt.starts[0].volume, 30);
  EXPECT_EQ(game->sound_cue_flags[SOUND_LASER_SHOOT19], 0);
}

// The cues are raised in a different order from the one expected, so the order must come from the
// scan. Comparing the whole flag array with an empty one also catches a cue left raised.
TEST(SoundCues, CuesOfOnePassStartInAscendingOrder) {
  auto game = std::make_unique<Game>();
  CueRuntime rt;
  game->sound_cue_flags[SOUND_LASER_SHOOT] = 1;  // the strike is raised first
  game->sound_cue_flags[SOUND_EXPLOSION1] = 1;
  game->sound_cue_flags[SOUND_BOMB] = 1;
  play_sound_cues(*game, rt);
  EXPECT_EQ(sounds_played(rt), (std::vector<int>{SOUND_EXPLOSION1, SOUND_LASER_SHOOT, SOUND_BOMB}));
  EXPECT_EQ(game->sound_cue_flags, SoundCueFlags{});
}

// CUE_COUNT is itself a valid cue index, so the scan must include it; a loop that stops below it
// would miss the second sound.
TEST(SoundCues, EveryCueUpToTwentyIsScanned) {
  auto game = std::make_unique<Game>();
  CueRuntime rt;
  game->sound_cue_flags[8] = 1;
  game->sound_cue_flags[CUE_COUNT] = 1;
  play_sound_cues(*game, rt);
  EXPECT_EQ(sounds_played(rt), (std::vector<int>{8, CUE_COUNT}));
}

// Just the value 1 counts as raised. Other values are neither played nor cleared, and entry 0 is
// outside the scan even when it holds 1.
TEST(SoundCues, CueZeroAndValuesOtherThanOneAreLeftAlone) {
  auto game = std::make_unique<Game>();
  CueRuntime rt;
  game->sound_cue_flags[0] = 1;
  game->sound_cue_flags[SOUND_BONUS] = 2;
  game->sound_cue_flags[SOUND_BONUS_UP] = 255;
  play_sound_cues(*game, rt);
  EXPECT_TRUE(rt.starts.empty());
  EXPECT_EQ(game->sound_cue_flags[0], 1);
  EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS], 2);
  EXPECT_EQ(game->sound_cue_flags[SOUND_BONUS_UP], 255);
}

// The first pass clears the flag, so raising it again is a new cue. The log is not cleared between
// the calls and lists both starts.
TEST(SoundCues, ACueRaisedInTwoPassesStartsTwice) {
  auto game = std::make_unique<Game>();
  CueRuntime rt;
  game->sound_cue_flags[SOUND_EXPLOSION4] = 1;
  play_sound_cues(*game, rt);
  game->sound_cue_flags[SOUND_EXPLOSION4] = 1;
  play_sound_cues(*game, rt);
  EXPECT_EQ(sounds_played(rt), (std::vector<int>{SOUND_EXPLOSION4, SOUND_EXPLOSION4}));
}

TEST(SoundCues, NoCueNoSound) {
  auto game = std::make_unique<Game>();
  CueRuntime rt;
  play_sound_cues(*game, rt);
  EXPECT_TRUE(rt.starts.empty());
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct MusicCase {
  const char* name;
  bool loaded;
  int position;
  bool restarts;
};

class KeepMusicPlaying : public testing::TestWithParam<MusicCase> {};

// A restart is a seek to 0 ms plus a play call, one of each. They are recorded in separate lists,
// so their order relative to each other is not checked.
TEST_P(KeepMusicPlaying, RestartsOnlyAtTheEndOrWhenMissing) {
  const MusicCase& c = GetParam();
  CueRuntime rt;
  rt.loaded = c.loaded;
  rt.position = c.position;
  keep_music_playing(rt);
  if (c.restarts) {
    EXPECT_EQ(rt.seeks, (std::vector<std::pair<int, int>>{{MUSIC_ID, 0}}));
    EXPECT_EQ(rt.plays, std::vector<int>{MUSIC_ID});
    EXPECT_TRUE(rt.pass_log.music_restart);
  } else {
    EXPECT_TRUE(rt.seeks.empty());
    EXPECT_TRUE(rt.plays.empty());
    EXPECT_FALSE(rt.pass_log.music_restart);
  }
}

// Position 0 appears twice with opposite results: a missing module restarts, a loaded but stopped
// one does not. The position alone therefore cannot decide.
INSTANTIATE_TEST_SUITE_P(States, KeepMusicPlaying,
                         testing::Values(MusicCase{"PastTheLastOrder", true, 255, true},
                                         MusicCase{"NoModule", false, 0, true},
                                         MusicCase{"Playing", true, 3, false},
                                         MusicCase{"PlayingFirstPattern", true, 1, false},
                                         MusicCase{"LoadedButStopped", true, 0, false}),
                         [](const testing::TestParamInfo<MusicCase>& info) {
                           return info.param.name;
                         });

}  // namespace

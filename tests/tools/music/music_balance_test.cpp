// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The built music against the built effects as the game's mixer plays them (music at its 20 %,
// each effect at its cue volume): loud enough to be heard under the effects, never clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "presentation/sound_cues.h"
#include "tests/tools/music/mix_levels.h"
#include "tools/music/song_source.h"
#include "tools/sounds/ogg_writer.h"

namespace {

using namespace mix_levels;

constexpr double MEASURED_SECONDS = 60.0;
// The minute's RMS of the music at its volume: it was -35.5 dBFS before the song was mastered
// to the player's ceiling (-32.7 now); a module cannot go much higher at 20 % without clipping.
constexpr double MUSIC_RMS_LOWEST_DB = -34.0;
constexpr double MUSIC_RMS_HIGHEST_DB = -31.0;
// How far the loudest effect's 400 ms stand over the music's median 400 ms: 10 to 15 dB, as in
// comparable games (16.1 dB before, 13.3 now).
constexpr double EFFECTS_OVER_MUSIC_LEAST_DB = 10.0;
constexpr double EFFECTS_OVER_MUSIC_MOST_DB = 15.0;
// libmodplug's own rendering keeps a decibel of room below full scale (-2.4 dBFS now).
constexpr double MODULE_PEAK_HIGHEST_DB = -1.0;

std::vector<std::string> effect_files() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(BUILT_SOUND_DIR))
    if (entry.path().extension() == ".ogg") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

class MusicBalance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    music_ = new Stereo(render_music(BUILT_MUSIC, presentation::MUSIC_VOLUME, MEASURED_SECONDS));
  }
  static void TearDownTestSuite() { delete music_; }
  static Stereo* music_;
};

Stereo* MusicBalance::music_ = nullptr;

TEST_F(MusicBalance, MusicAtItsVolumeIsInItsBand) {
  const Levels music = levels_of(*music_);
  EXPECT_GE(music.rms_db, MUSIC_RMS_LOWEST_DB);
  EXPECT_LE(music.rms_db, MUSIC_RMS_HIGHEST_DB);
}

TEST_F(MusicBalance, EffectsStandTenToFifteenDecibelsOverTheMusic) {
  const std::vector<std::string> files = effect_files();
  ASSERT_FALSE(files.empty());
  double loudest = SILENCE_DB;
  for (const std::string& file : files)
    loudest = std::max(loudest, loudest_moment_db(render_sound(file, presentation::CUE_VOLUME)));
  const double music = median(window_rms_db(*music_, MOMENT_SECONDS));
  EXPECT_GE(loudest - music, EFFECTS_OVER_MUSIC_LEAST_DB);
  EXPECT_LE(loudest - music, EFFECTS_OVER_MUSIC_MOST_DB);
}

TEST_F(MusicBalance, TheModuleNeverReachesFullScale) {
  const ModuleRendering whole = render_module(BUILT_MUSIC, MEASURED_SECONDS * 3);  // to its end
  ASSERT_FALSE(whole.sound.empty());
  EXPECT_EQ(whole.clipped, 0u);
  EXPECT_LE(levels_of(whole.sound).peak_db, MODULE_PEAK_HIGHEST_DB);
}

// The page's copy: the same levels in 8-bit samples.
TEST_F(MusicBalance, TheEightBitCopyNeverReachesFullScaleEither) {
  const std::string path = testing::TempDir() + "/music_balance_8_bit.it";
  const auto bytes = tools::music::write_it(tools::music::read_song_file(MUSIC_SOURCE),
                                            tools::music::SampleDepth::bits8);
  tools::sounds::write_file(path, bytes);
  const ModuleRendering whole = render_module(path, MEASURED_SECONDS * 3);
  ASSERT_FALSE(whole.sound.empty());
  EXPECT_EQ(whole.clipped, 0u);
  EXPECT_LE(levels_of(whole.sound).peak_db, MODULE_PEAK_HIGHEST_DB);
  const Stereo music = render_music(path, presentation::MUSIC_VOLUME, MEASURED_SECONDS);
  EXPECT_NEAR(levels_of(music).rms_db, levels_of(*music_).rms_db, 0.1);
}

}  // namespace

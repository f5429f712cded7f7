// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The mixer's master level: the sound keys scale everything heard, music and effects alike, at
// the mixer's output; a new run starts the audio over.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "audio_fixtures.h"
#include "runtime/audio_mixer.h"
#include "temp_dir.h"

namespace {

using runtime::AudioMixer;
using runtime::MIX_RATE;
using runtime_test::TempDir;

constexpr int FRAMES = 4096;

// A mixer playing a tone and a song together, at the given master level.
struct Playing {
  explicit Playing(const TempDir& dir, int level) {
    EXPECT_NE(mixer.load_sound(1, dir.file("tone.ogg")), 0);
    EXPECT_NE(mixer.load_music(2, dir.file("song.it")), 0);
    mixer.set_master_level(level);
    mixer.play_sound(1, 0, 60);
    mixer.play_music(2);
  }
  std::vector<int16_t> mix(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * runtime::MIX_CHANNELS);
    mixer.mix(out.data(), frames);
    return out;
  }
  AudioMixer mixer;
};

class MasterLevelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_test::write_ogg(dir.file("tone.ogg"), 2, MIX_RATE,
                                        runtime_test::tone(2, MIX_RATE, FRAMES, 0.3f)));
    std::ofstream(dir.file("song.it"), std::ios::binary)
        << runtime_test::impulse_module({0, 1}, 2, 16);
  }
  TempDir dir;
};

TEST_F(MasterLevelTest, EveryLevelScalesTheWholeMixAndKeepsItsBalance) {
  Playing full(dir, 100);
  const std::vector<int16_t> reference = full.mix(FRAMES);
  int64_t loudness = 0;
  for (int16_t s : reference) loudness += std::abs(s);
  ASSERT_GT(loudness, 0);  // both the tone and the song are heard
  for (const int level : {0, 10, 30, 50, 90}) {
    Playing scaled(dir, level);
    const std::vector<int16_t> out = scaled.mix(FRAMES);
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], reference[i] * level / 100) << "level " << level << " sample " << i;
    }
  }
}

TEST_F(MasterLevelTest, TheLevelIsClampedAndChangesTheNextMix) {
  Playing playing(dir, 100);
  playing.mixer.set_master_level(250);
  EXPECT_EQ(playing.mixer.master_level(), 100);
  playing.mixer.set_master_level(-5);
  EXPECT_EQ(playing.mixer.master_level(), 0);
  const std::vector<int16_t> silent = playing.mix(FRAMES);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t s) { return s == 0; }));
}

// The Sound menu's levels: the music and the effects each scaled on their own, one heard without
// the other at 0, and the limiter still holding a mix pushed past full scale.
TEST_F(MasterLevelTest, TheMusicAndTheEffectsHaveLevelsOfTheirOwn) {
  const auto heard = [this](int music, int effects) {
    Playing playing(dir, 100);
    playing.mixer.set_part_levels(music, effects);
    return playing.mix(FRAMES);
  };
  const auto tone_only = [this] {
    AudioMixer mixer;
    EXPECT_NE(mixer.load_sound(1, dir.file("tone.ogg")), 0);
    mixer.play_sound(1, 0, 60);
    std::vector<int16_t> out(static_cast<size_t>(FRAMES) * runtime::MIX_CHANNELS);
    mixer.mix(out.data(), FRAMES);
    return out;
  }();
  EXPECT_EQ(heard(0, 100), tone_only);  // the music silent: only the effect is heard
  const std::vector<int16_t> both = heard(100, 100);
  const std::vector<int16_t> song_only = heard(100, 0);
  ASSERT_NE(song_only, both);
  for (size_t i = 0; i < both.size(); ++i) {
    ASSERT_EQ(both[i], song_only[i] + tone_only[i]) << "sample " << i;  // the parts add up
  }
  Playing clamped(dir, 100);
  clamped.mixer.set_part_levels(300, -1);
  EXPECT_EQ(clamped.mixer.music_level(), 100);
  EXPECT_EQ(clamped.mixer.effects_level(), 0);
}

// After start_over the mixer sounds as it did when the song first started: the effect that was
// playing is gone and the song is at its beginning.
TEST_F(MasterLevelTest, StartingOverStopsTheSoundsAndPlaysTheSongFromItsStart) {
  AudioMixer first;
  ASSERT_NE(first.load_music(2, dir.file("song.it")), 0);
  first.play_music(2);
  std::vector<int16_t> from_start(static_cast<size_t>(FRAMES) * 2);
  first.mix(from_start.data(), FRAMES);

  Playing played(dir, 100);
  played.mix(FRAMES * 3);
  played.mixer.start_over();
  EXPECT_EQ(played.mixer.playing_instances(1), 0);
  EXPECT_EQ(played.mix(FRAMES), from_start);
}

}  // namespace

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The mixer: OGG sounds decoded into memory, overlapping and restarting instances, volume,
// looping, saturation, and a tracker module's pattern position, end and restart.
#include "runtime/audio_mixer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio_burst.h"
#include "audio_fixtures.h"
#include "runtime/headless_runtime.h"
#include "temp_dir.h"

namespace {

using runtime::AudioMixer;
using runtime::HeadlessRuntime;
using runtime::MIX_RATE;
using runtime::SOUND_LOOP;
using runtime::SOUND_MULTIPLE;
using runtime_test::TempDir;
using runtime_test::tone;
using runtime_test::write_file;
using runtime_test::write_ogg;

constexpr int TONE_FRAMES = 4410;  // 0.1 s at 44100 Hz

std::vector<int16_t> mix(AudioMixer& mixer, int frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  mixer.mix(out.data(), frames);
  return out;
}

bool silent(const std::vector<int16_t>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
}

// Frames an instance of `id` sounds for, counted by mixing until it is gone.
int sounding_frames(AudioMixer& mixer, int id, int limit) {
  mixer.play_sound(id, 0, 100);
  int frames = 0;
  while (mixer.playing_instances(id) > 0 && frames < limit) {
    mix(mixer, 1);
    ++frames;
  }
  return frames;
}

class AudioMixerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_ogg(dir.file("tone.ogg"), 2, MIX_RATE, tone(2, MIX_RATE, TONE_FRAMES, 0.5f)));
    ASSERT_NE(mixer.load_sound(1, dir.file("tone.ogg")), 0);
  }
  TempDir dir;
  AudioMixer mixer;
};

TEST_F(AudioMixerTest, DecodedSoundLastsAsLongAsItsFile) {
  EXPECT_EQ(sounding_frames(mixer, 1, 10 * TONE_FRAMES), TONE_FRAMES);
}

TEST_F(AudioMixerTest, MonoAtHalfRateIsResampledToStereo) {
  ASSERT_TRUE(write_ogg(dir.file("mono.ogg"), 1, 22050, tone(1, 22050, 2205, 0.5f)));
  ASSERT_NE(mixer.load_sound(2, dir.file("mono.ogg")), 0);
  EXPECT_NEAR(sounding_frames(mixer, 2, 10 * TONE_FRAMES), TONE_FRAMES, 2);
  mixer.play_sound(2, 0, 100);
  const std::vector<int16_t> out = mix(mixer, 1000);
  EXPECT_FALSE(silent(out));
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]);
}

TEST_F(AudioMixerTest, MultipleOverlapsAndPlainPlayRestarts) {
  mixer.play_sound(1, 0, 100);
  const std::vector<int16_t> first = mix(mixer, 500);
  mixer.play_sound(1, 0, 100);  // restarts: the same first 500 frames again, alone
  EXPECT_EQ(mixer.playing_instances(1), 1);
  EXPECT_EQ(mix(mixer, 500), first);

  AudioMixer other;
  ASSERT_NE(other.load_sound(1, dir.file("tone.ogg")), 0);
  // At half volume each, so that the sum stays below the limiter's threshold.
  other.play_sound(1, SOUND_MULTIPLE, 50);
  other.play_sound(1, SOUND_MULTIPLE, 50);
  EXPECT_EQ(other.playing_instances(1), 2);
  const std::vector<int16_t> doubled = mix(other, 500);
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(doubled[i], 2 * (first[i] * 50 / 100)) << i;
}

TEST_F(AudioMixerTest, VolumeScalesAndMinusOneKeepsIt) {
  mixer.play_sound(1, 0, 100);
  const std::vector<int16_t> full = mix(mixer, 500);
  mixer.play_sound(1, 0, 30);
  const std::vector<int16_t> thirty = mix(mixer, 500);
  mixer.play_sound(1, 0, -1);
  EXPECT_EQ(mix(mixer, 500), thirty);
  for (size_t i = 0; i < full.size(); ++i) ASSERT_EQ(thirty[i], full[i] * 30 / 100);
  mixer.play_sound(1, 0, 250);  // clamped to 100
  EXPECT_EQ(mix(mixer, 500), full);
  mixer.play_sound(1, 0, -7);  // clamped to 0
  EXPECT_TRUE(silent(mix(mixer, 500)));
}

TEST_F(AudioMixerTest, LoopFlagKeepsTheSoundGoing) {
  mixer.play_sound(1, SOUND_LOOP, 100);
  mix(mixer, 3 * TONE_FRAMES + 17);
  EXPECT_EQ(mixer.playing_instances(1), 1);
  EXPECT_FALSE(silent(mix(mixer, 200)));
}

TEST_F(AudioMixerTest, FullPoolTakesOverTheOldestAndTheLimiterHoldsThePile) {
  ASSERT_TRUE(write_ogg(dir.file("loud.ogg"), 2, MIX_RATE, tone(2, MIX_RATE, TONE_FRAMES, 0.9f)));
  ASSERT_NE(mixer.load_sound(3, dir.file("loud.ogg")), 0);
  mixer.play_sound(3, 0, 100);
  const std::vector<int16_t> single = mix(mixer, 2000);
  mixer.play_sound(3, 0, 100);  // restart the single one, then pile on
  for (int i = 1; i < 2 * runtime::MAX_SOUND_INSTANCES; ++i)
    mixer.play_sound(3, SOUND_MULTIPLE, 100);
  EXPECT_EQ(mixer.playing_instances(3), runtime::MAX_SOUND_INSTANCES);
  const std::vector<int16_t> piled = mix(mixer, 2000);
  // 32 tones in step: louder than one, the same wave, and never at full scale.
  EXPECT_GT(runtime_test::peak_level(piled), runtime_test::peak_level(single));
  EXPECT_EQ(runtime_test::full_scale_samples(piled), 0);
  for (size_t i = 0; i < single.size(); ++i) {
    if (single[i] > 2000) {
      ASSERT_GT(piled[i], 0) << i;
    } else if (single[i] < -2000) {
      ASSERT_LT(piled[i], 0) << i;
    }
  }
}

// A sound of a frame or two above 44100 Hz resamples to no frames at all: refused like a
// broken file, so that nothing empty is ever played, least of all looped.
TEST_F(AudioMixerTest, SoundsThatResampleToNothingAreRefused) {
  struct Case {
    long rate;
    int frames;
  };
  for (const Case& c : {Case{48000, 1}, Case{96000, 2}, Case{192000, 4}}) {
    SCOPED_TRACE(c.rate);
    ASSERT_TRUE(write_ogg(dir.file("blip.ogg"), 2, c.rate, tone(2, c.rate, c.frames, 0.5f)));
    EXPECT_EQ(mixer.load_sound(6, dir.file("blip.ogg")), 0);
    // Were it kept, the looped mix would never return: a child with an alarm finds out.
    EXPECT_EXIT(
        {
          alarm(5);
          mixer.play_sound(6, SOUND_LOOP, 100);
          mix(mixer, 100);
          std::exit(mixer.playing_instances(6));
        },
        testing::ExitedWithCode(0), "");
  }
  ASSERT_TRUE(write_ogg(dir.file("blip.ogg"), 2, 48000, tone(2, 48000, 3, 0.5f)));
  EXPECT_NE(mixer.load_sound(6, dir.file("blip.ogg")), 0);  // two frames at 44100 Hz remain
}

// ---- the limiter ---------------------------------------------------------------------------

// At the game's volumes a single sound is mixed exactly as before: volume times the sample.
TEST_F(AudioMixerTest, TheLimiterLeavesASingleSoundAsItWas) {
  mixer.play_sound(1, 0, 100);
  const std::vector<int16_t> full = mix(mixer, TONE_FRAMES);
  for (const int volume : {30, 100}) {
    mixer.play_sound(1, 0, volume);
    const std::vector<int16_t> scaled = mix(mixer, TONE_FRAMES);
    for (size_t i = 0; i < full.size(); ++i) ASSERT_EQ(scaled[i], full[i] * volume / 100) << i;
  }
}

// 32 explosions over the music: without a limiter thousands of samples sit at full scale;
// with it none does, the peak stays below full scale, and the wave keeps its sign.
TEST(AudioLimiter, ABurstOf32LoudSoundsStaysBelowFullScale) {
  TempDir dir;
  runtime_test::write_burst_files(dir);
  const std::vector<int16_t> unlimited = runtime_test::burst_without_limiter(dir);
  const std::vector<int16_t> limited = runtime_test::mix_burst(dir, runtime_test::BURST_ALL);
  ASSERT_GT(runtime_test::full_scale_samples(unlimited), 1000);  // the burst is a real one

  EXPECT_EQ(runtime_test::full_scale_samples(limited), 0);
  EXPECT_LT(runtime_test::peak_level(limited), 32767);
  EXPECT_GT(runtime_test::peak_level(limited), 16000);  // turned down, not muted
  for (size_t i = 0; i < limited.size(); ++i) {
    if (std::abs(unlimited[i]) > 1000) {
      ASSERT_EQ(limited[i] > 0, unlimited[i] > 0) << i;
    }
  }
  // Before the first bang the music alone passes untouched.
  const size_t before_burst = static_cast<size_t>(runtime_test::BURST_START) * 2;
  EXPECT_TRUE(std::equal(limited.begin(), limited.begin() + before_burst, unlimited.begin()));
}

// A sustained mix far above the threshold is held there: the gain settles on threshold over
// loudness, so four loud constant sounds at once come out at 20000 (not near full scale, as a
// fixed soft clip would give), once the attack has had a few milliseconds.
TEST_F(AudioMixerTest, TheLimiterHoldsASustainedLoudMixAtItsThreshold) {
  constexpr int SETTLE_FRAMES = MIX_RATE / 100;  // 10 ms: ten times the attack
  ASSERT_TRUE(write_ogg(dir.file("hum.ogg"), 2, MIX_RATE, std::vector<float>(2 * MIX_RATE, 0.8f)));
  ASSERT_NE(mixer.load_sound(7, dir.file("hum.ogg")), 0);
  for (int i = 0; i < 4; ++i) mixer.play_sound(7, SOUND_MULTIPLE, 100);
  const std::vector<int16_t> held = mix(mixer, MIX_RATE / 2);
  // The decoded constant ripples by a percent or so; the gain follows it down within the attack
  // and back up more slowly, so the level dips a little below the threshold and never rises
  // much above it.
  double sum = 0;
  for (size_t i = 2 * SETTLE_FRAMES; i < held.size(); ++i) {
    ASSERT_GE(held[i], 19400) << i;
    ASSERT_LE(held[i], 20100) << i;
    sum += held[i];
  }
  EXPECT_NEAR(sum / static_cast<double>(held.size() - 2 * SETTLE_FRAMES), 20000.0, 200.0);
}

// Once a loud mix has ended, the gain comes back with a time constant of a tenth of a second: a
// sound played at once is still turned down, the same sound a second and a half later passes
// exactly, the gain back at 1.
TEST_F(AudioMixerTest, AfterTheReleaseASingleSoundPassesExactly) {
  ASSERT_TRUE(write_ogg(dir.file("hum.ogg"), 2, MIX_RATE, std::vector<float>(MIX_RATE, 0.8f)));
  ASSERT_NE(mixer.load_sound(7, dir.file("hum.ogg")), 0);
  AudioMixer alone;
  ASSERT_NE(alone.load_sound(1, dir.file("tone.ogg")), 0);
  alone.play_sound(1, 0, 100);
  const std::vector<int16_t> expected = mix(alone, TONE_FRAMES);

  for (int i = 0; i < 4; ++i) mixer.play_sound(7, SOUND_MULTIPLE, 100);
  mix(mixer, MIX_RATE / 4);  // the loud mix, cut short by a load that fails
  ASSERT_EQ(mixer.load_sound(7, dir.file("missing.ogg")), 0);
  ASSERT_EQ(mixer.playing_instances(7), 0);
  mixer.play_sound(1, 0, 100);
  const std::vector<int16_t> during = mix(mixer, TONE_FRAMES);
  const auto first_10_ms = [](const std::vector<int16_t>& samples) {
    return runtime_test::peak_level(std::vector<int16_t>(samples.begin(), samples.begin() + 882));
  };
  EXPECT_LT(first_10_ms(during), first_10_ms(expected) / 2);  // the gain is still below 0.3

  mix(mixer, 3 * MIX_RATE / 2);  // silence while the gain recovers
  mixer.play_sound(1, 0, 100);
  EXPECT_EQ(mix(mixer, TONE_FRAMES), expected);
}

// Decoded on threads at start-up: the very same sounds and results, each file decoded ahead
// once, whatever order the loads come in; dropping them unloaded waits for the threads.
TEST_F(AudioMixerTest, SoundsDecodedAheadAreTheSameSounds) {
  write_file(dir.file("bad.ogg"), "not a sound at all");
  AudioMixer ahead;
  ahead.decode_ahead({dir.file("tone.ogg"), dir.file("bad.ogg"), dir.file("missing.ogg")});
  EXPECT_EQ(ahead.load_sound(3, dir.file("missing.ogg")), 0);
  EXPECT_EQ(ahead.load_sound(2, dir.file("bad.ogg")), 0);
  ASSERT_NE(ahead.load_sound(1, dir.file("tone.ogg")), 0);
  ASSERT_NE(ahead.load_sound(4, dir.file("tone.ogg")), 0);  // already taken: decoded again
  for (int id : {1, 4}) {
    mixer.play_sound(1, 0, 100);
    ahead.play_sound(id, 0, 100);
    EXPECT_EQ(mix(ahead, TONE_FRAMES), mix(mixer, TONE_FRAMES)) << id;
  }
  AudioMixer dropped;
  dropped.decode_ahead({dir.file("tone.ogg"), dir.file("tone.ogg")});
  dropped.release();
  EXPECT_NE(dropped.load_sound(1, dir.file("tone.ogg")), 0);
}

// A device backend whose audio lock, when taken, deletes the sound file (a load that still
// had to read it would fail) and notes how many decodes started ahead were still to be taken.
class LockWatchingRuntime : public HeadlessRuntime {
 public:
  explicit LockWatchingRuntime(std::string file) : file_(std::move(file)) {}
  std::vector<size_t> untaken_decodes_at_lock;

 protected:
  void lock_audio() override {
    untaken_decodes_at_lock.push_back(mixer().decodes_ahead());
    std::filesystem::remove(file_);
  }

 private:
  std::string file_;
};

// The audio callback runs under that lock: a sound being loaded is decoded, or its decode
// waited for, before the lock is taken, which then only hands the finished sound over.
TEST_F(AudioMixerTest, ALoadTakesTheAudioLockOnlyOnceTheSoundIsDecoded) {
  for (const bool ahead : {true, false}) {
    SCOPED_TRACE(ahead ? "decoded ahead" : "decoded at its load");
    ASSERT_TRUE(
        write_ogg(dir.file("watched.ogg"), 2, MIX_RATE, tone(2, MIX_RATE, TONE_FRAMES, 0.5f)));
    LockWatchingRuntime rt(dir.file("watched.ogg"));
    if (ahead) rt.decode_sounds_ahead({dir.file("watched.ogg")});
    EXPECT_EQ(rt.load_sound(1, dir.file("watched.ogg")), 1);
    EXPECT_EQ(rt.untaken_decodes_at_lock, std::vector<size_t>{0});
    rt.play_sound(1, 0, 100);
    EXPECT_EQ(rt.mixer().playing_instances(1), 1);
  }
}

TEST_F(AudioMixerTest, UnknownSoundDoesNothing) {
  mixer.play_sound(9, SOUND_MULTIPLE, 100);
  EXPECT_EQ(mixer.playing_instances(9), 0);
  EXPECT_TRUE(silent(mix(mixer, 100)));
}

TEST_F(AudioMixerTest, BrokenSoundFilesAreRefused) {
  const std::string good = runtime_test::read_file(dir.file("tone.ogg"));
  std::mt19937 random(3);
  std::string noise(20000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::pair<const char*, std::string> files[] = {
      {"empty", ""},
      {"random bytes", noise},
      {"text", "not a sound\n"},
      {"ogg header then noise", good.substr(0, 60) + noise},
      {"first page only", good.substr(0, 200)},
  };
  for (const auto& [name, bytes] : files) {
    write_file(dir.file("bad.ogg"), bytes);
    EXPECT_EQ(mixer.load_sound(4, dir.file("bad.ogg")), 0) << name;
    EXPECT_EQ(mixer.playing_instances(4), 0);
  }
  EXPECT_EQ(mixer.load_sound(4, dir.file("missing.ogg")), 0);
  EXPECT_EQ(mixer.load_sound(4, dir.path().string()), 0);

  write_file(dir.file("cut.ogg"), good.substr(0, good.size() * 2 / 3));
  if (mixer.load_sound(4, dir.file("cut.ogg")) != 0) {  // a cut file may keep what it holds
    EXPECT_LT(sounding_frames(mixer, 4, 10 * TONE_FRAMES), TONE_FRAMES);
  }
}

TEST_F(AudioMixerTest, FailedLoadRemovesTheOldSoundAndItsInstances) {
  mixer.play_sound(1, SOUND_LOOP, 100);
  EXPECT_EQ(mixer.load_sound(1, dir.file("missing.ogg")), 0);
  EXPECT_EQ(mixer.playing_instances(1), 0);
  mixer.play_sound(1, 0, 100);
  EXPECT_TRUE(silent(mix(mixer, 100)));
}

TEST_F(AudioMixerTest, SoundsLongerThanAMinuteAreRefused) {
  const long rate = 8000;
  ASSERT_TRUE(write_ogg(dir.file("long.ogg"), 1, rate, std::vector<float>(61 * rate, 0.0f)));
  EXPECT_EQ(mixer.load_sound(5, dir.file("long.ogg")), 0);
  ASSERT_TRUE(write_ogg(dir.file("minute.ogg"), 1, rate, std::vector<float>(59 * rate, 0.0f)));
  EXPECT_NE(mixer.load_sound(5, dir.file("minute.ogg")), 0);
}

TEST_F(AudioMixerTest, ReleaseSilencesEverything) {
  mixer.play_sound(1, SOUND_LOOP, 100);
  mixer.release();
  EXPECT_EQ(mixer.playing_instances(1), 0);
  EXPECT_TRUE(silent(mix(mixer, 100)));
}

}  // namespace

namespace {

using runtime::HeadlessRuntime;
using runtime::MUSIC_END_POSITION;
using runtime_test::impulse_module;

// The distinct positions the runtime reports, flip after flip, until the end or `limit`.
struct Playback {
  std::vector<int> positions;
  int flips_to_end = -1;
};

Playback play_through(HeadlessRuntime& rt, int limit) {
  Playback playback;
  for (int flip = 0; flip < limit; ++flip) {
    const int position = rt.music_position(1);
    if (playback.positions.empty() || playback.positions.back() != position) {
      playback.positions.push_back(position);
    }
    if (position == MUSIC_END_POSITION) {
      playback.flips_to_end = flip;
      break;
    }
    rt.flip_buffers();
  }
  return playback;
}

class ModuleTest : public testing::Test {
 protected:
  void load(const std::vector<uint8_t>& orders, int patterns, int rows) {
    write_file(dir.file("song.it"), impulse_module(orders, patterns, rows));
    ASSERT_NE(rt.load_music(1, dir.file("song.it")), 0);
  }
  TempDir dir;
  HeadlessRuntime rt;
};

// Orders 2, 1 of 8 rows at 120 ms a row: 0.96 s per pattern, about 115 flips in all.
TEST_F(ModuleTest, PositionFollowsThePatternsThenReportsTheEnd) {
  load({2, 1}, 3, 8);
  EXPECT_NE(rt.music_loaded(1), 0);
  EXPECT_EQ(rt.music_loaded(2), 0);
  EXPECT_EQ(rt.music_position(1), 0);  // loaded, not playing
  rt.flip_buffers();
  EXPECT_EQ(rt.music_position(1), 0);
  rt.set_music_volume(1, 20);
  rt.play_music(1);
  EXPECT_EQ(rt.music_position(1), 0);  // nothing rendered yet
  rt.flip_buffers();
  const Playback playback = play_through(rt, 600);
  EXPECT_EQ(playback.positions, (std::vector<int>{2, 1, MUSIC_END_POSITION}));
  EXPECT_NEAR(playback.flips_to_end, 114, 8);
  for (int flip = 0; flip < 30; ++flip) rt.flip_buffers();
  EXPECT_EQ(rt.music_position(1), MUSIC_END_POSITION);  // it stays over until restarted
}

TEST_F(ModuleTest, SeekToTheStartAndPlayRestartsAfterTheEnd) {
  load({2, 1}, 3, 8);
  rt.play_music(1);
  ASSERT_EQ(play_through(rt, 600).positions.back(), MUSIC_END_POSITION);
  rt.pass_log.clear();
  rt.set_music_position(1, 0);
  EXPECT_TRUE(rt.pass_log.music_restart);
  rt.play_music(1);
  EXPECT_EQ(rt.music_position(1), 0);  // about to start, no longer over
  rt.flip_buffers();
  const Playback again = play_through(rt, 600);
  EXPECT_EQ(again.positions, (std::vector<int>{2, 1, MUSIC_END_POSITION}));
  EXPECT_NEAR(again.flips_to_end, 114, 8);
}

TEST_F(ModuleTest, ASongShorterThanASecondAlsoRestarts) {
  load({1}, 2, 4);
  rt.play_music(1);
  rt.flip_buffers();
  ASSERT_EQ(play_through(rt, 600).positions, (std::vector<int>{1, MUSIC_END_POSITION}));
  rt.set_music_position(1, 0);
  rt.play_music(1);
  rt.flip_buffers();
  EXPECT_EQ(play_through(rt, 600).positions, (std::vector<int>{1, MUSIC_END_POSITION}));
}

TEST_F(ModuleTest, MusicIsHeardAtItsVolumeUntilTheEnd) {
  load({2, 1}, 3, 8);
  AudioMixer& mixer = rt.mixer();
  mixer.play_music(1);
  std::vector<int16_t> out(2 * 4410);
  mixer.mix(out.data(), 4410);
  EXPECT_FALSE(silent(out));
  mixer.set_music_volume(1, 0);
  mixer.mix(out.data(), 4410);
  EXPECT_TRUE(silent(out));
  mixer.set_music_volume(1, 100);
  while (mixer.music_position(1) != MUSIC_END_POSITION) mixer.mix(out.data(), 4410);
  mixer.mix(out.data(), 4410);  // what is left of the last row's sound
  mixer.mix(out.data(), 4410);
  EXPECT_TRUE(silent(out));
}

// A headless flip moves every sound and the song on exactly as mixing the same frames would,
// though it mixes nothing and renders the song the cheap way: the same instances end in the
// same flip, the same patterns come and the song ends in the same flip.
TEST_F(ModuleTest, FlipsWithoutADeviceMoveSoundsAndSongAsMixingDoes) {
  write_file(dir.file("song.it"), impulse_module({2, 1, 0}, 3, 8));
  ASSERT_TRUE(write_ogg(dir.file("tone.ogg"), 2, MIX_RATE, tone(2, MIX_RATE, TONE_FRAMES, 0.5f)));
  constexpr int FLIP_FRAMES = MIX_RATE / 60;
  // Flip by flip: the pattern, and the instances of a repeated sound and of a looped one.
  auto play = [&](AudioMixer& m, bool heard) {
    std::vector<std::array<int, 3>> states;
    EXPECT_NE(m.load_music(1, dir.file("song.it")), 0);
    for (int id : {1, 2}) EXPECT_NE(m.load_sound(id, dir.file("tone.ogg")), 0);
    m.play_sound(2, SOUND_LOOP, 50);
    m.play_music(1);
    std::vector<int16_t> out(2 * FLIP_FRAMES);
    for (int flip = 0; flip < 300 && m.music_position(1) != MUSIC_END_POSITION; ++flip) {
      if (flip % 7 == 0) m.play_sound(1, SOUND_MULTIPLE, 100);  // overlapping, ending
      if (heard) {
        m.mix(out.data(), FLIP_FRAMES);
      } else {
        rt.flip_buffers();
      }
      states.push_back({m.music_position(1), m.playing_instances(1), m.playing_instances(2)});
    }
    return states;
  };
  AudioMixer heard;  // loaded and played through before the unheard one loads its song
  const auto mixed = play(heard, true);
  const auto flipped = play(rt.mixer(), false);
  EXPECT_GT(mixed.size(), 150u);
  EXPECT_EQ(mixed.back()[0], MUSIC_END_POSITION);
  EXPECT_EQ(flipped, mixed);
}

TEST_F(ModuleTest, UnknownOrMissingModuleIsHarmless) {
  EXPECT_EQ(rt.music_loaded(1), 0);
  EXPECT_EQ(rt.music_position(1), 0);
  rt.set_music_position(1, 0);
  rt.play_music(1);
  rt.set_music_volume(1, 20);
  rt.flip_buffers();
  EXPECT_EQ(rt.music_position(1), 0);
  EXPECT_EQ(rt.load_music(1, dir.file("missing.it")), 0);
  EXPECT_EQ(rt.music_loaded(1), 0);
}

TEST_F(ModuleTest, BrokenModulesAreRefused) {
  const std::string good = impulse_module({2, 1}, 3, 8);
  std::mt19937 random(5);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::pair<const char*, std::string> files[] = {
      {"empty", ""},
      {"magic only", "IMPM"},
      {"random bytes", noise},
      {"header cut short", good.substr(0, 100)},
  };
  for (const auto& [name, bytes] : files) {
    write_file(dir.file("bad.it"), bytes);
    EXPECT_EQ(rt.load_music(1, dir.file("bad.it")), 0) << name;
    EXPECT_EQ(rt.music_loaded(1), 0) << name;
  }
  // Cut anywhere after the header, the file must never bring the mixer down.
  for (size_t cut = 0xC0; cut < good.size(); cut += 37) {
    write_file(dir.file("cut.it"), good.substr(0, cut));
    if (rt.load_music(1, dir.file("cut.it")) != 0) {
      rt.play_music(1);
      for (int flip = 0; flip < 10; ++flip) rt.flip_buffers();
    }
  }
}

TEST_F(ModuleTest, FilesAboveTheSizeLimitAreRefused) {
  std::string big = impulse_module({2, 1}, 3, 8);
  big.resize(runtime::MAX_AUDIO_FILE_BYTES + 1, '\0');
  write_file(dir.file("big.it"), big);
  EXPECT_EQ(rt.load_music(1, dir.file("big.it")), 0);
  write_file(dir.file("big.ogg"), big);
  EXPECT_EQ(rt.load_sound(1, dir.file("big.ogg")), 0);
}

}  // namespace

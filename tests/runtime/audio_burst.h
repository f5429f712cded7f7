// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A burst of explosions over the music, at the game's volumes: 32 loud sounds started half a
// millisecond apart. Mixed all at once it is what the limiter must tame; each part mixed on
// its own and summed gives the mix as it would be without any limiter.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "runtime/audio_mixer.h"
#include "runtime/runtime.h"
#include "temp_dir.h"

namespace runtime_test {

constexpr int BURST_SOUNDS = runtime::MAX_SOUND_INSTANCES;
constexpr int BURST_VARIANTS = 4;               // distinct explosion files
constexpr int BURST_START = 4410;               // frames of music alone before the first bang
constexpr int BURST_SPACING = 22;               // frames between two bangs (half a millisecond)
constexpr int BURST_SOUND_FRAMES = 13230;       // each bang lasts 0.3 s
constexpr int BURST_TOTAL_FRAMES = 44100;       // one second is mixed
constexpr int BURST_SOUND_VOLUME = 30;          // the game's volume for sound effects
constexpr int BURST_MUSIC_VOLUME = 20;          // and for the music
constexpr int BURST_ALL = -1;                   // mix_burst: every part
constexpr int BURST_MUSIC_ONLY = -2;            // mix_burst: the music alone

// Noise at full scale that dies away: as loud as a sound file can be.
inline std::vector<float> explosion(unsigned seed, int frames) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) {
    const float envelope = std::exp(-3.0f * static_cast<float>(i) / frames);
    const float v = std::clamp(1.6f * envelope * noise(random), -1.0f, 1.0f);
    samples.push_back(v);
    samples.push_back(-v);
  }
  return samples;
}

inline void write_burst_files(const TempDir& dir) {
  for (int v = 0; v < BURST_VARIANTS; ++v) {
    write_ogg(dir.file("bang" + std::to_string(v) + ".ogg"), 2, runtime::MIX_RATE,
              explosion(11u + v, BURST_SOUND_FRAMES));
  }
  write_file(dir.file("song.it"), impulse_module({0, 1, 0, 1}, 2, 16));
}

// The burst's output, BURST_TOTAL_FRAMES stereo frames: every part, the music alone, or bang
// `part` alone, each from a fresh mixer.
inline std::vector<int16_t> mix_burst(const TempDir& dir, int part) {
  runtime::AudioMixer mixer;
  for (int v = 0; v < BURST_VARIANTS; ++v) {
    mixer.load_sound(v, dir.file("bang" + std::to_string(v) + ".ogg"));
  }
  mixer.load_music(0, dir.file("song.it"));
  mixer.set_music_volume(0, BURST_MUSIC_VOLUME);
  if (part == BURST_ALL || part == BURST_MUSIC_ONLY) mixer.play_music(0);
  std::vector<int16_t> out(static_cast<size_t>(BURST_TOTAL_FRAMES) * runtime::MIX_CHANNELS);
  int frame = 0;
  auto mix_until = [&](int end) {
    mixer.mix(&out[static_cast<size_t>(frame) * runtime::MIX_CHANNELS], end - frame);
    frame = end;
  };
  for (int bang = 0; bang < BURST_SOUNDS; ++bang) {
    mix_until(BURST_START + bang * BURST_SPACING);
    if (part == BURST_ALL || part == bang) {
      mixer.play_sound(bang % BURST_VARIANTS, runtime::SOUND_MULTIPLE, BURST_SOUND_VOLUME);
    }
  }
  mix_until(BURST_TOTAL_FRAMES);
  return out;
}

// The parts mixed one by one and added up, clamped to int16: the mix with nothing between
// the sum and the output but saturation.
inline std::vector<int16_t> burst_without_limiter(const TempDir& dir) {
  std::vector<int32_t> sum(static_cast<size_t>(BURST_TOTAL_FRAMES) * runtime::MIX_CHANNELS, 0);
  auto add = [&](const std::vector<int16_t>& part) {
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += part[i];
  };
  add(mix_burst(dir, BURST_MUSIC_ONLY));
  for (int bang = 0; bang < BURST_SOUNDS; ++bang) add(mix_burst(dir, bang));
  std::vector<int16_t> clamped(sum.size());
  for (size_t i = 0; i < sum.size(); ++i) {
    clamped[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
  }
  return clamped;
}

inline int full_scale_samples(const std::vector<int16_t>& samples) {
  return static_cast<int>(std::count_if(samples.begin(), samples.end(), [](int16_t s) {
    return s == INT16_MAX || s == INT16_MIN;
  }));
}

inline int peak_level(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

}  // namespace runtime_test

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// How loud the game's sound comes out: the real module and the real effects rendered through
// the game's own mixer, as a device would hear them, at the levels the game plays them with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mix_levels {

using Stereo = std::vector<int16_t>;  // interleaved left, right at the mixer's rate

constexpr double SILENCE_DB = -120.0;  // what digital silence (or nothing at all) reads as

// A stretch of sound in dBFS (0 = a full-scale square wave's RMS, or a full-scale sample).
struct Levels {
  double rms_db = 0.0;
  double peak_db = 0.0;
};

// Levels over frames [first, last); the whole when last is 0.
Levels levels_of(const Stereo& sound, size_t first_frame = 0, size_t last_frame = 0);
// The RMS of every whole window of `seconds`, in dBFS.
std::vector<double> window_rms_db(const Stereo& sound, double seconds);
// The middle one of the values (the upper of the two middle ones); SILENCE_DB for none.
double median(std::vector<double> values);

// How loud a sound is heard: the RMS over 400 ms (about the span a listener judges loudness
// over), of its loudest 400 ms, or of its start and the silence after it when it is shorter.
constexpr double MOMENT_SECONDS = 0.4;
double loudest_moment_db(const Stereo& sound);

// The music alone, `seconds` of it from its start, through the mixer at `percent`.
Stereo render_music(const std::string& module_path, int percent, double seconds);

// libmodplug's own rendering of the module, before the mixer turns it down, with the settings
// the mixer plays a heard song with; `clipped` counts samples at the ends of the int16 range.
struct ModuleRendering {
  Stereo sound;
  size_t clipped = 0;
};
ModuleRendering render_module(const std::string& module_path, double seconds);

// One sound file alone, played to its end through the mixer at `percent`.
Stereo render_sound(const std::string& sound_path, int percent);

// What the game plays while its rules run a replay's keys: the real start-up and passes on a
// runtime that mixes one 60 Hz frame of sound at each flip, as a device would hear it (the
// sounds the rules start at their cue volume, the music at its own). `music` and `effects`
// choose what is heard, so that each can be measured in the same run.
struct GameMixChoice {
  bool music = true;
  bool effects = true;
};
struct GameMix {
  Stereo sound;
  size_t sounds_started = 0;
};
// Enters `run_folder` (the game reads its files from there). Throws std::runtime_error for a
// replay that cannot be read or was recorded on another level.
GameMix render_game_mix(const std::string& run_folder, const std::string& replay_path,
                        double seconds, GameMixChoice choice);

// 16-bit stereo PCM WAV. False when the file cannot be written in full.
bool write_wav(const std::string& path, const Stereo& sound);

}  // namespace mix_levels

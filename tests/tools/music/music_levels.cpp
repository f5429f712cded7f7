// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// music_levels: how loud the music and the effects come out of the game's mixer at the levels
// the game plays them with, in dBFS, and optionally a WAV of the game's mix to listen to.
// Usage: music_levels RUN_FOLDER REPLAY [--seconds S] [--wav FILE] [--wav-seconds S]
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "presentation/sound_cues.h"
#include "runtime/audio_mixer.h"
#include "tests/tools/music/mix_levels.h"

namespace {

using namespace mix_levels;

// Relative to the run folder; main joins the two after making the folder absolute.
constexpr char MODULE_FILE[] = "sound/04-Lazy.it";
constexpr double SECOND = 1.0;

// Filled by report_effects and read by report_game. Both maxima start at the silence floor, so any
// louder effect replaces them, and with no effect files they stay at -120 dBFS.
struct Figures {
  double loudest_effect_peak_db = SILENCE_DB;
  double loudest_effect_moment_db = SILENCE_DB;  // the loudest 400 ms of any effect, RMS
};

// An empty list has no largest element to dereference, so it reads as silence.
double loudest(const std::vector<double>& values) {
  return values.empty() ? SILENCE_DB : *std::max_element(values.begin(), values.end());
}

// Measures the module before the mixer's volume is applied, as a reference for the figures
// report_music prints.
void report_module(const std::string& module, double seconds) {
  const ModuleRendering raw = render_module(module, seconds);
  const Levels whole = levels_of(raw.sound);
  std::printf(
      "module as libmodplug renders it (100 %%), %.0f s: RMS %.1f dBFS, peak %.1f dBFS, "
      "%zu samples at full scale\n",
      seconds, whole.rms_db, whole.peak_db, raw.clipped);
}

// Gives the music's level over the whole stretch, its range from second to second and its median
// 400 ms, the measure the effects are compared with.
void report_music(const std::string& module, double seconds) {
  const Stereo music = render_music(module, presentation::MUSIC_VOLUME, seconds);
  const Levels whole = levels_of(music);
  const std::vector<double> each = window_rms_db(music, SECOND);
  // These are iterators into the window list, dereferenced in the printout, so the rendering must
  // hold at least one whole second.
  const auto [quietest, loudest_one] = std::minmax_element(each.begin(), each.end());
  const std::vector<double> moments = window_rms_db(music, MOMENT_SECONDS);
  std::printf(
      "music at %d %% through the mixer, %.0f s: RMS %.1f dBFS, peak %.1f dBFS, "
      "one-second RMS %.1f .. %.1f dBFS, 400 ms RMS median %.1f dBFS\n",
      presentation::MUSIC_VOLUME, seconds, whole.rms_db, whole.peak_db, *quietest, *loudest_one,
      median(moments));
}

Figures report_effects(const std::string& run_folder) {
  Figures figures;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(run_folder + "/sound"))
    if (entry.path().extension() == ".ogg") files.push_back(entry.path());
  // A directory is listed in no particular order; sorting keeps the reports of two runs comparable
  // line by line.
  std::sort(files.begin(), files.end());
  std::printf("each effect alone at %d %%:\n", presentation::CUE_VOLUME);
  for (const auto& file : files) {
    const Stereo sound = render_sound(file.string(), presentation::CUE_VOLUME);
    const Levels l = levels_of(sound);
    const double moment = loudest_moment_db(sound);
    std::printf("  %-20s peak %6.1f dBFS, RMS %6.1f dBFS, loudest 400 ms %6.1f dBFS\n",
                file.filename().c_str(), l.peak_db, l.rms_db, moment);
    // The two maxima are kept apart because a short click can have the highest peak while a longer
    // sound has the loudest 400 ms.
    figures.loudest_effect_peak_db = std::max(figures.loudest_effect_peak_db, l.peak_db);
    figures.loudest_effect_moment_db = std::max(figures.loudest_effect_moment_db, moment);
  }
  return figures;
}

// How long the mix differs from the plain sum of its parts: the limiter turned it down there.
double limited_seconds(const Stereo& music, const Stereo& effects, const Stereo& both) {
  constexpr int ROUNDING = 1;  // the limiter's float path may round a sample it leaves alone
  size_t frames = 0;
  // Stops at the end of the shortest rendering and takes only whole left and right pairs; testing
  // i + 1 also keeps empty input from wrapping the unsigned size.
  for (size_t i = 0; i + 1 < both.size() && i + 1 < music.size() && i + 1 < effects.size();
       i += 2) {
    bool touched = false;
    // The samples are added as int, so a sum beyond 16 bits does not wrap: 30000 + 10000 against
    // 32767 in the mix differs by 7233 and counts as touched.
    for (size_t c = i; c < i + 2; ++c)
      touched |= std::abs(music[c] + effects[c] - both[c]) > ROUNDING;
    // Adds 0 or 1, so a frame changed in both channels counts once.
    frames += touched;
  }
  // The total of all touched frames, which need not be adjacent.
  return static_cast<double>(frames) / runtime::MIX_RATE;
}

void report_game(const std::string& run_folder, const std::string& replay, double seconds,
                 const Figures& figures) {
  // Three runs of the same replay, differing only in what is heard. limited_seconds compares them
  // sample by sample, so they must share the same replay and length.
  const GameMix music = render_game_mix(run_folder, replay, seconds, {true, false});
  const GameMix effects = render_game_mix(run_folder, replay, seconds, {false, true});
  const GameMix both = render_game_mix(run_folder, replay, seconds, {true, true});
  const Levels m = levels_of(music.sound), e = levels_of(effects.sound), b = levels_of(both.sound);
  const double loudest_second = loudest(window_rms_db(music.sound, SECOND));
  const double music_moment = median(window_rms_db(music.sound, MOMENT_SECONDS));
  const double effects_moment = loudest_moment_db(effects.sound);
  // The length comes from the samples rendered, two per frame, not from the requested seconds.
  std::printf("the game playing %s, %.0f s (%zu sounds started):\n", replay.c_str(),
              both.sound.size() / 2.0 / runtime::MIX_RATE, both.sounds_started);
  std::printf("  music alone    RMS %6.1f dBFS, peak %6.1f dBFS\n", m.rms_db, m.peak_db);
  std::printf("  effects alone  RMS %6.1f dBFS, peak %6.1f dBFS\n", e.rms_db, e.peak_db);
  std::printf(
      "  the whole mix  RMS %6.1f dBFS, peak %6.1f dBFS; the limiter touched %.1f s of it\n",
      b.rms_db, b.peak_db, limited_seconds(music.sound, effects.sound, both.sound));
  // Subtracting decibels gives a ratio: an effect peaking at -6 dBFS over music peaking at -14
  // dBFS reads 8.0 dB. This line uses effects played alone; the next uses them as they overlap in
  // the game.
  std::printf(
      "balance: the loudest effect's peak lies %.1f dB over the music's peak and %.1f dB "
      "over its loudest second's RMS\n",
      figures.loudest_effect_peak_db - m.peak_db, figures.loudest_effect_peak_db - loudest_second);
  std::printf(
      "balance: the game's effects peak %.1f dB over the music's peak and %.1f dB over "
      "its loudest second's RMS\n",
      e.peak_db - m.peak_db, e.peak_db - loudest_second);
  std::printf(
      "balance, 400 ms RMS against 400 ms RMS: the loudest effect %.1f dB and the game's "
      "loudest moment of effects %.1f dB over the music's median\n",
      figures.loudest_effect_moment_db - music_moment, effects_moment - music_moment);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"How loud the game's music and effects come out of its mixer, in dBFS"};
  std::string run_folder, replay, wav;
  double seconds = 60.0, wav_seconds = 20.0;
  app.add_option("RUN_FOLDER", run_folder, "the built game's folder (data/, sound/)")->required();
  app.add_option("REPLAY", replay, "a replay of the real level whose sounds are played")
      ->required();
  // The lower bound leaves room for whole windows of one second and of 400 ms.
  app.add_option("--seconds", seconds, "how much is measured")->check(CLI::Range(2.0, 600.0));
  app.add_option("--wav", wav, "also write the game's mix to this WAV file");
  app.add_option("--wav-seconds", wav_seconds, "how much of it")->check(CLI::Range(1.0, 600.0));
  // Returns from main on a bad command line and also for --help.
  CLI11_PARSE(app, argc, argv);
  try {
    // Paths are made absolute before anything is rendered, because render_game_mix enters the run
    // folder and a relative path would then be looked up from there.
    replay = std::filesystem::absolute(replay).string();
    // An empty name means no WAV was asked for and must stay empty for the test below.
    if (!wav.empty()) wav = std::filesystem::absolute(wav).string();
    run_folder = std::filesystem::absolute(run_folder).string();
    const std::string module = run_folder + "/" + MODULE_FILE;
    report_module(module, seconds);
    report_music(module, seconds);
    // Must come before report_game, which compares these figures with the music in the game.
    const Figures figures = report_effects(run_folder);
    report_game(run_folder, replay, seconds, figures);
    if (!wav.empty()) {
      // Rendered again because the WAV has its own length, independent of the measured seconds.
      const GameMix mix = render_game_mix(run_folder, replay, wav_seconds, {true, true});
      if (!write_wav(wav, mix.sound)) {
        std::fprintf(stderr, "music_levels: %s: cannot be written\n", wav.c_str());
        return 1;
      }
      std::printf("wrote %s (%.0f s of the whole mix)\n", wav.c_str(), wav_seconds);
    }
  } catch (const std::exception& error) {
    // A replay that cannot be read ends up here, after the module, music and effect reports have
    // been printed.
    std::fprintf(stderr, "music_levels: %s\n", error.what());
    return 1;
  }
  return 0;
}

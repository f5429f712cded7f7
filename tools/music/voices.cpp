// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sample synthesis for the music. Looping samples hold a whole number of cycles of every
// partial, so the loop is seamless; one-shot samples carry their own decay.
#include "tools/music/voices.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>

#include "tools/sounds/effect_params.h"
#include "tools/sounds/synth.h"

namespace tools::music {

namespace {

using sounds::ParamEntry;
using sounds::ParamError;
using sounds::ParamFile;
using sounds::ParamSection;

constexpr double TWO_PI = 2.0 * std::numbers::pi;
// The pitch comes from the playback speed alone: 256 frames per cycle at 256 * 261.6256 frames per
// second sound middle C.
constexpr int PAD_PERIOD = 256;          // samples per cycle of a pad's fundamental
constexpr double SAMPLE_PEAK = 0.9;      // of full scale, leaving room for interpolation
constexpr double ONSET_SECONDS = 0.003;  // raised-cosine start of one-shot samples
constexpr double NYQUIST_MARGIN = 0.45;  // partials stay below this fraction of the rate

// The recipe's keys by name, each read at most once; unknown ones are errors.
class Keys {
 public:
  // Checks the names and keeps copies of the entries; the values are parsed when a getter asks for
  // them. The file is held by reference and must outlive the object.
  Keys(const ParamFile& file, const ParamSection& section, const std::string& synth,
       const std::vector<std::string>& allowed)
      : file_(file) {
    for (const auto& entry : section.entries) {
      if (std::find(allowed.begin(), allowed.end(), entry.key) == allowed.end())
        throw ParamError(
            sounds::where(file, entry.line, "unknown key '" + entry.key + "' for synth " + synth));
      if (!entries_.emplace(entry.key, entry).second)
        throw ParamError(sounds::where(file, entry.line, "'" + entry.key + "' is given twice"));
    }
  }
  // The fallback is returned as it is, without the range check.
  double number(const std::string& key, double fallback, double min, double max) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? fallback : sounds::read_number(file_, found->second, min, max);
  }
  int integer(const std::string& key, int fallback, int min, int max) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? fallback
                                   : sounds::read_integer(file_, found->second, min, max);
  }
  int note(const std::string& key, int fallback) const {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return fallback;
    const int n = note_number(found->second.value);
    if (n < 0)
      throw ParamError(sounds::where(
          file_, found->second.line,
          "'" + key + "' needs a note such as C4, found '" + found->second.value + "'"));
    return n;
  }
  std::vector<double> list(const std::string& key, std::vector<double> fallback, double min,
                           double max) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? fallback
                                   : sounds::read_number_list(file_, found->second, min, max);
  }
  // Gives an error about several keys a line to point at, even when this one was left out.
  int line_of(const std::string& key, int fallback) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? fallback : found->second.line;
  }

 private:
  const ParamFile& file_;
  std::map<std::string, ParamEntry> entries_;
};

// Scales the loudest point to 0.9 * 32767, about 29490, so the levels in a recipe matter only
// relative to each other. A silent wave gets scale 0 instead of a division by zero.
std::vector<int16_t> to_pcm16(const std::vector<double>& wave) {
  double peak = 0.0;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  const double scale = peak > 0.0 ? SAMPLE_PEAK * 32767.0 / peak : 0.0;
  std::vector<int16_t> out(wave.size());
  for (size_t i = 0; i < wave.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(wave[i] * scale));
  return out;
}

// The gain rises from 0 towards 1, so the sample does not start with a click. At 22050 Hz it
// covers 66 frames. With no frames the loop does not run and nothing is divided by `n`.
void shape_onset(std::vector<double>& wave, double rate) {
  const auto n = std::min(wave.size(), static_cast<size_t>(ONSET_SECONDS * rate));
  for (size_t i = 0; i < n; ++i) wave[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * i / n);
}

// Finds the speed at which note 60 sounds right for a sample recorded at `base_note`. A C2 sample
// at 22050 Hz lies two octaves lower, so it needs four times the rate, 88200.
uint32_t c5_speed_for(double rate, int base_note) {
  return static_cast<uint32_t>(std::lround(rate * MIDDLE_C_HZ / note_frequency(base_note)));
}

// Two detuned band-limited saws and a sub-octave sine, each a whole number of cycles long.
ItSample pad(const Keys& keys) {
  const int harmonics = keys.integer("harmonics", 24, 1, 64);
  const double cutoff = keys.number("cutoff", 6.0, 1.0, 64.0);
  const int detune = keys.integer("detune", 1, 0, 8);
  const double sub = keys.number("sub", 0.3, 0.0, 1.0);
  const int cycles = keys.integer("loop_cycles", 128, 16, 256);
  // The generator's sequence is fixed by the standard, so one seed gives the same phases on each
  // build. Each partial draws one number, so adding a partial changes the phases of those after
  // it.
  std::mt19937 phases(static_cast<uint32_t>(keys.integer("seed", 1, 0, 1 << 30)));
  const size_t length = static_cast<size_t>(cycles) * PAD_PERIOD;
  std::vector<double> wave(length, 0.0);
  const auto add_partial = [&](double cycles_in_loop, double amplitude) {
    // Dividing the 32-bit number by 2^32 gives a fraction from 0 up to but not including 1, here
    // of a full turn.
    const double phase = phases() / 4294967296.0 * TWO_PI;  // spread phases: a smoother pad
    for (size_t i = 0; i < length; ++i)
      wave[i] += amplitude * std::sin(TWO_PI * cycles_in_loop * i / length + phase);
  };
  // The second saw fits `detune` more cycles into the same loop instead of being shifted by a free
  // ratio, so it too ends where it began. With 129 cycles against 128 it is about 13 cents
  // sharper.
  for (const int voice_cycles : {cycles, cycles + detune}) {
    for (int h = 1; h <= harmonics; ++h) {
      // Cycles per loop divided by the loop's length is the frequency as a fraction of the sample
      // rate, hence the comparison with the length.
      if (h * voice_cycles >= NYQUIST_MARGIN * length) break;
      // The 1 / h of a saw through a low-pass whose corner is harmonic `cutoff`. At h = 6 with
      // cutoff 6 the filter leaves 0.707, so the level is about 0.118.
      add_partial(h * voice_cycles, 1.0 / h / std::sqrt(1.0 + std::pow(h / cutoff, 4.0)));
    }
  }
  // Half the cycles in the same length is an octave down: 64 for a loop of 128.
  if (sub > 0.0) add_partial(cycles / 2.0, sub * 2.0);
  ItSample sample;
  sample.data = to_pcm16(wave);
  sample.c5_speed = static_cast<uint32_t>(std::lround(PAD_PERIOD * MIDDLE_C_HZ));
  // The whole sample is the loop. No onset is shaped here, since it would come round again on each
  // pass; a soft start comes from the instrument's attack.
  sample.loop = true;
  sample.loop_begin = 0;
  sample.loop_end = static_cast<uint32_t>(length);
  return sample;
}

// Harmonics that fade faster the higher they are, like a plucked string.
ItSample pluck(const Keys& keys) {
  const int base = keys.note("base", note_number("C2"));
  const int harmonics = keys.integer("harmonics", 16, 1, 64);
  const double seconds = keys.number("length", 1.6, 0.1, 4.0);
  const double decay = keys.number("decay", 0.9, 0.01, 4.0);
  const double damping = keys.number("damping", 1.0, 0.0, 8.0);
  const double rate = keys.number("rate", 22050.0, 8000.0, 48000.0);
  const double f = note_frequency(base);
  std::vector<double> wave(static_cast<size_t>(seconds * rate), 0.0);
  // At the default rate the limit is 9922.5 Hz. A base of C7, about 2093 Hz, keeps four harmonics,
  // as the fifth would lie at 10465 Hz and could alias.
  for (int h = 1; h <= harmonics && h * f < NYQUIST_MARGIN * rate; ++h) {
    // With damping 1 and decay 0.9 the first harmonic fades at 1.11 per second and the fourth at
    // 4.44. Damping 0 makes them all fade alike.
    const double fade = (1.0 + damping * (h - 1)) / decay;
    for (size_t i = 0; i < wave.size(); ++i) {
      const double t = i / rate;
      wave[i] += std::exp(-t * fade) * std::sin(TWO_PI * h * f * t) / h;
    }
  }
  shape_onset(wave, rate);
  ItSample sample;
  sample.data = to_pcm16(wave);
  sample.c5_speed = c5_speed_for(rate, base);
  return sample;
}

// Partials at free ratios, each with its own level and decay time.
ItSample bell(const Keys& keys, const ParamFile& file, int synth_line) {
  const int base = keys.note("base", note_number("C5"));
  const auto ratios = keys.list("ratios", {1.0, 2.0, 3.0, 4.16, 5.43}, 0.25, 16.0);
  const auto levels = keys.list("levels", {1.0, 0.5, 0.3, 0.2, 0.12}, 0.0, 1.0);
  const auto decays = keys.list("decays", {1.6, 1.0, 0.7, 0.45, 0.3}, 0.01, 8.0);
  const double seconds = keys.number("length", 2.0, 0.1, 6.0);
  const double rate = keys.number("rate", 32000.0, 8000.0, 48000.0);
  // The loop below indexes the three lists together. Giving `ratios` a count other than the
  // default five therefore means giving the other two as well.
  if (levels.size() != ratios.size() || decays.size() != ratios.size())
    throw ParamError(sounds::where(file, keys.line_of("ratios", synth_line),
                                   "'ratios', 'levels' and 'decays' need the same count"));
  const double f = note_frequency(base);
  std::vector<double> wave(static_cast<size_t>(seconds * rate), 0.0);
  for (size_t p = 0; p < ratios.size(); ++p) {
    // Skips this partial but goes on, because the ratios need not be in rising order.
    if (ratios[p] * f >= NYQUIST_MARGIN * rate) continue;
    for (size_t i = 0; i < wave.size(); ++i) {
      const double t = i / rate;
      wave[i] += levels[p] * std::exp(-t / decays[p]) * std::sin(TWO_PI * ratios[p] * f * t);
    }
  }
  shape_onset(wave, rate);
  ItSample sample;
  sample.data = to_pcm16(wave);
  sample.c5_speed = c5_speed_for(rate, base);
  return sample;
}

// A sound-effect layer (the sound tool's keys) played at its own pitch on note `base`.
ItSample effect(const ParamFile& file, const ParamSection& recipe) {
  // The recipe is repacked as a small file of one section. It keeps the source's path and the
  // entries keep their lines, so errors can still name the song file.
  ParamFile layer_file;
  layer_file.path = file.path;
  ParamSection layer;
  int base = note_number("C4");
  for (const auto& entry : recipe.entries) {
    // `base` is taken out because it sets the sample's pitch here and is not part of the layer.
    if (entry.key != "base") {
      layer.entries.push_back(entry);
      continue;
    }
    base = note_number(entry.value);
    if (base < 0)
      throw ParamError(sounds::where(file, entry.line, "'base' needs a note such as C4"));
  }
  layer_file.sections.push_back(layer);
  const auto params = sounds::effect_from_params(layer_file, "instrument", false);
  const auto rendered = sounds::render_effect(params);
  std::vector<double> wave(rendered.begin(), rendered.end());
  ItSample sample;
  sample.data = to_pcm16(wave);
  sample.c5_speed = c5_speed_for(sounds::SAMPLE_RATE, base);
  return sample;
}

}  // namespace

// Returns -1 for anything that is not a capital letter, an optional # or b and one digit from 0 to
// 8. Callers turn that into an error with their own line.
int note_number(const std::string& name) {
  static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                            {'G', 7}, {'A', 9}, {'B', 11}};
  if (name.size() < 2 || name.size() > 3) return -1;
  const auto step = steps.find(name[0]);
  if (step == steps.end()) return -1;
  int semitone = step->second;
  size_t at = 1;
  if (name[at] == '#' || name[at] == 'b') semitone += name[at++] == '#' ? 1 : -1;
  // The length is compared first, so `C#` without an octave is refused before the missing digit is
  // read.
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return -1;
  // C4 is 12 * 5 = 60, the note a module calls C-5, and Bb2 is 36 + 10 = 46. B#8 would be 120 and
  // is refused below.
  const int note = 12 * (name[at] - '0' + 1) + semitone;
  return note >= 0 && note < 120 ? note : -1;
}

// Equal temperament: 12 notes up doubles the frequency, and note 69 gives 440 Hz.
double note_frequency(int note) { return MIDDLE_C_HZ * std::exp2((note - 60) / 12.0); }

// Picks the synth by name and gives Keys the names it accepts, so a key added to a synth must be
// added to its list here too.
ItSample synthesise_sample(const ParamFile& file, const ParamSection& recipe,
                           const std::string& synth, int synth_line) {
  if (synth == "pad")
    return pad(
        Keys(file, recipe, synth, {"harmonics", "cutoff", "detune", "sub", "loop_cycles", "seed"}));
  if (synth == "pluck")
    return pluck(
        Keys(file, recipe, synth, {"base", "harmonics", "length", "decay", "damping", "rate"}));
  if (synth == "bell")
    return bell(Keys(file, recipe, synth, {"base", "ratios", "levels", "decays", "length", "rate"}),
                file, synth_line);
  if (synth == "effect") return effect(file, recipe);
  throw ParamError(sounds::where(
      file, synth_line, "'synth' must be pad, pluck, bell or effect, found '" + synth + "'"));
}

}  // namespace tools::music

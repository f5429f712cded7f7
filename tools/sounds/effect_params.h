// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A sound effect's parameters as its source file gives them: global settings plus one or
// more layers, each an oscillator with envelope, slides, vibrato, arpeggio, filters and crush.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sounds/param_text.h"

namespace tools::sounds {

constexpr int SAMPLE_RATE = 44100;
constexpr double MIN_LENGTH_SECONDS = 0.1;  // shorter effects vanish under the music
constexpr double MAX_LENGTH_SECONDS = 1.2;  // longer ones pile up when cues repeat

enum class Wave { square, saw, sine, triangle, noise };

struct LayerParams {
  std::string name;
  Wave wave = Wave::square;
  double frequency = 440.0;     // Hz at the start
  double frequency_min = 20.0;  // Hz; slides stop here
  double frequency_max = 16000.0;
  double slide = 0.0;            // octaves per second
  double delta_slide = 0.0;      // octaves per second, per second
  double vibrato_depth = 0.0;    // semitones
  double vibrato_rate = 0.0;     // Hz
  std::vector<double> arpeggio;  // semitone offsets played in turn, the last one held
  double arpeggio_step = 0.05;   // seconds per arpeggio note
  double duty = 0.5;             // square pulse width, 0..1
  double duty_sweep = 0.0;       // pulse width change per second
  double attack = 0.003;         // seconds
  double sustain = 0.05;         // seconds
  double punch = 0.0;            // extra level at the start of the sustain, 0..1
  double decay = 0.2;            // seconds
  double lowpass = 0.0;          // cutoff in Hz, 0 = off
  double lowpass_sweep = 0.0;    // octaves per second
  double resonance = 0.0;        // 0..0.9
  double highpass = 0.0;         // cutoff in Hz, 0 = off
  double highpass_sweep = 0.0;   // octaves per second
  int bit_depth = 0;             // 0 = off, else 2..16 bits
  int downsample = 1;            // hold every value this many samples, 1 = off
  double gain = 1.0;             // linear, before the final normalisation
  double delay = 0.0;            // seconds of silence before the layer starts
  uint32_t seed = 1;             // noise seed, so every build is the same
};

struct EffectParams {
  std::string name;        // the output's stem, e.g. "Explosion1"
  double peak_db = -3.0;   // the peak after normalisation, in dB below full scale
  double fade_out = 0.01;  // seconds of final fade against clicks
  double quality = 0.4;    // Vorbis VBR quality
  std::vector<LayerParams> layers;
};

// Reads an effect from parsed text; `name` becomes EffectParams::name. Throws ParamError.
// A game effect must last 0.1..1.2 s; a drum voice of the music may be shorter.
EffectParams effect_from_params(const ParamFile& file, const std::string& name,
                                bool game_effect_length = true);
// Reads and checks a source file; the name is the file's stem.
EffectParams read_effect_file(const std::string& path);

// Length of the rendered effect in samples: the end of its longest layer.
int effect_length_samples(const EffectParams& effect);

}  // namespace tools::sounds

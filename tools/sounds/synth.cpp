// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Oscillators (band-limited square and saw, sine, triangle, seeded noise), the envelope with
// punch, pitch slides, vibrato, arpeggio, duty sweep, resonant filters and the bit crusher.
#include "tools/sounds/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tools::sounds {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr double NOISE_STEPS_PER_CYCLE = 32.0;  // noise "pitch": new values per oscillator cycle
constexpr double FADE_IN_SECONDS = 0.002;       // even a zero attack starts from silence
constexpr double DC_BLOCK_HZ = 10.0;
constexpr double MAX_STEP = 0.45;  // oscillator step per sample, below Nyquist

// Smooths a waveform's jump at phase 0 (PolyBLEP), so square and saw do not alias harshly.
double poly_blep(double phase, double step) {
  if (phase < step) {
    const double x = phase / step;
    return x + x - x * x - 1.0;
  }
  if (phase > 1.0 - step) {
    const double x = (phase - 1.0) / step;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

double wrap(double phase) { return phase - std::floor(phase); }

// A resonant two-pole state-variable filter (trapezoidal form: stable at any cutoff).
struct StateVariableFilter {
  double ic1 = 0.0, ic2 = 0.0;
  double low = 0.0, band = 0.0, high = 0.0;
  void step(double input, double cutoff, double damping) {
    const double g = std::tan(std::numbers::pi * cutoff / SAMPLE_RATE);
    const double a1 = 1.0 / (1.0 + g * (g + damping));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = input - ic2;
    band = a1 * ic1 + a2 * v3;
    low = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * band - ic1;
    ic2 = 2.0 * low - ic2;
    high = input - damping * band - low;
  }
};

double clamp_cutoff(double hz) { return std::clamp(hz, 10.0, 0.45 * SAMPLE_RATE); }

double envelope(const LayerParams& l, double t) {
  if (t < l.attack) return t / l.attack;
  t -= l.attack;
  if (t < l.sustain) return 1.0 + l.punch * (1.0 - t / l.sustain);
  t -= l.sustain;
  if (t < l.decay) {
    const double left = 1.0 - t / l.decay;
    return left * left;  // a soft tail rather than a straight ramp
  }
  return 0.0;
}

double frequency_at(const LayerParams& l, double t) {
  double octaves = l.slide * t + 0.5 * l.delta_slide * t * t;
  double hz = std::clamp(l.frequency * std::exp2(octaves), l.frequency_min, l.frequency_max);
  if (!l.arpeggio.empty()) {
    const auto step = static_cast<size_t>(t / l.arpeggio_step);
    hz *= std::exp2(l.arpeggio[std::min(step, l.arpeggio.size() - 1)] / 12.0);
  }
  if (l.vibrato_depth > 0.0)
    hz *= std::exp2(l.vibrato_depth * std::sin(TWO_PI * l.vibrato_rate * t) / 12.0);
  return hz;
}

// Reduces a value to 2^bits levels.
double crush(double value, int bits) {
  const double levels = std::exp2(bits - 1);
  return std::round(value * levels) / levels;
}

}  // namespace

std::vector<float> render_layer(const LayerParams& l, int length) {
  std::vector<float> out(static_cast<size_t>(length), 0.0f);
  std::mt19937 noise_source(l.seed);
  double phase = 0.0, noise_phase = 0.0;
  double noise_value = 0.0, held = 0.0;
  StateVariableFilter lowpass, highpass;
  const double lowpass_damping = 2.0 - 2.0 * l.resonance;
  const double highpass_damping = std::numbers::sqrt2;
  const double end = l.attack + l.sustain + l.decay;
  const int first = static_cast<int>(std::lround(l.delay * SAMPLE_RATE));
  for (int i = first; i < length; ++i) {
    const double t = (i - first) / static_cast<double>(SAMPLE_RATE);
    if (t >= end) break;
    const double hz = frequency_at(l, t);
    const double step = std::min(hz / SAMPLE_RATE, MAX_STEP);
    const double duty = std::clamp(l.duty + l.duty_sweep * t, 0.05, 0.95);
    double value = 0.0;
    switch (l.wave) {
      case Wave::square:
        value = (phase < duty ? 1.0 : -1.0) + poly_blep(phase, step) -
                poly_blep(wrap(phase - duty + 1.0), step);
        break;
      case Wave::saw:
        value = 2.0 * phase - 1.0 - poly_blep(phase, step);
        break;
      case Wave::sine:
        value = std::sin(TWO_PI * phase);
        break;
      case Wave::triangle:
        value = 1.0 - 4.0 * std::abs(phase - 0.5);
        break;
      case Wave::noise:
        noise_phase += hz * NOISE_STEPS_PER_CYCLE / SAMPLE_RATE;
        if (noise_phase >= 1.0 || i == first) {
          noise_phase = wrap(noise_phase);
          noise_value = noise_source() / 4294967295.0 * 2.0 - 1.0;
        }
        value = noise_value;
        break;
    }
    phase = wrap(phase + step);
    // crusher: hold every n-th value, then quantise
    if ((i - first) % l.downsample == 0) held = value;
    value = held;
    if (l.bit_depth > 0) value = crush(value, l.bit_depth);
    if (l.lowpass > 0.0) {
      lowpass.step(value, clamp_cutoff(l.lowpass * std::exp2(l.lowpass_sweep * t)),
                   lowpass_damping);
      value = lowpass.low;
    }
    if (l.highpass > 0.0) {
      highpass.step(value, clamp_cutoff(l.highpass * std::exp2(l.highpass_sweep * t)),
                    highpass_damping);
      value = highpass.high;
    }
    out[static_cast<size_t>(i)] = static_cast<float>(value * envelope(l, t) * l.gain);
  }
  return out;
}

std::vector<float> render_effect(const EffectParams& effect) {
  const int length = effect_length_samples(effect);
  std::vector<float> mix(static_cast<size_t>(length), 0.0f);
  for (const auto& layer : effect.layers) {
    const auto one = render_layer(layer, length);
    for (size_t i = 0; i < mix.size(); ++i) mix[i] += one[i];
  }
  // DC blocker: square waves and noise leave an offset that would thump at start and end
  const double pole = 1.0 - TWO_PI * DC_BLOCK_HZ / SAMPLE_RATE;
  double last_in = 0.0, last_out = 0.0;
  for (auto& s : mix) {
    const double out = s - last_in + pole * last_out;
    last_in = s;
    last_out = out;
    s = static_cast<float>(out);
  }
  // raised-cosine fades at both ends: no click when the sound starts or stops
  const auto fade = [&](int samples, bool at_end) {
    samples = std::min(samples, length);
    for (int i = 0; i < samples; ++i) {
      const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * i / samples);
      mix[static_cast<size_t>(at_end ? length - 1 - i : i)] *= static_cast<float>(gain);
    }
  };
  fade(static_cast<int>(FADE_IN_SECONDS * SAMPLE_RATE), false);
  fade(static_cast<int>(effect.fade_out * SAMPLE_RATE), true);
  normalise_peak(mix, effect.peak_db);
  return mix;
}

float peak_level(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

void normalise_peak(std::vector<float>& samples, double peak_db) {
  const float peak = peak_level(samples);
  if (peak <= 0.0f) return;
  const auto scale = static_cast<float>(std::pow(10.0, peak_db / 20.0) / peak);
  for (auto& s : samples) s *= scale;
}

}  // namespace tools::sounds

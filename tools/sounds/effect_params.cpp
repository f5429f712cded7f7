// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading a sound effect's source: known keys only, every value range-checked with its line.
#include "tools/sounds/effect_params.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace tools::sounds {

namespace {

using LayerSetter = std::function<void(LayerParams&, const ParamFile&, const ParamEntry&)>;

// The lookup is an exact, case-sensitive match, so "Square" is refused just as an empty value is.
Wave read_wave(const ParamFile& file, const ParamEntry& entry) {
  static const std::map<std::string, Wave> waves = {{"square", Wave::square},
                                                    {"saw", Wave::saw},
                                                    {"sine", Wave::sine},
                                                    {"triangle", Wave::triangle},
                                                    {"noise", Wave::noise}};
  const auto found = waves.find(entry.value);
  if (found == waves.end())
    throw ParamError(
        where(file, entry.line,
              "'wave' must be square, saw, sine, triangle or noise, found '" + entry.value + "'"));
  return found->second;
}

// A key whose value is one number within [min, max], stored in `field`.
std::pair<const std::string, LayerSetter> number_key(const char* key, double LayerParams::*field,
                                                     double min, double max) {
  // The setter captures `field`, `min` and `max` by value because it outlives this call inside the
  // static table of layer_keys().
  return {key, [=](LayerParams& l, const ParamFile& f, const ParamEntry& e) {
            // Both bounds are inclusive. read_number throws before the assignment, so a refused
            // value never reaches the layer.
            l.*field = read_number(f, e, min, max);
          }};
}

// Maps each key a layer may hold to the setter that checks and stores it. The table is built on
// the first call and shared afterwards. A key missing from a section leaves the default of
// LayerParams in place, and a new LayerParams field stays unreachable from source text until it
// gets a row here, since read_layer refuses unknown keys.
const std::map<std::string, LayerSetter>& layer_keys() {
  static const std::map<std::string, LayerSetter> keys = {
      {"wave",
       [](LayerParams& l, const ParamFile& f, const ParamEntry& e) { l.wave = read_wave(f, e); }},
      number_key("frequency", &LayerParams::frequency, 1.0, 20000.0),
      number_key("frequency_min", &LayerParams::frequency_min, 1.0, 20000.0),
      number_key("frequency_max", &LayerParams::frequency_max, 1.0, 20000.0),
      number_key("slide", &LayerParams::slide, -50.0, 50.0),
      number_key("delta_slide", &LayerParams::delta_slide, -500.0, 500.0),
      number_key("vibrato_depth", &LayerParams::vibrato_depth, 0.0, 24.0),
      number_key("vibrato_rate", &LayerParams::vibrato_rate, 0.0, 100.0),
      {"arpeggio", [](LayerParams& l, const ParamFile& f,
                      const ParamEntry& e) { l.arpeggio = read_number_list(f, e, -48.0, 48.0); }},
      number_key("arpeggio_step", &LayerParams::arpeggio_step, 0.005, 1.0),
      number_key("duty", &LayerParams::duty, 0.0, 1.0),
      number_key("duty_sweep", &LayerParams::duty_sweep, -10.0, 10.0),
      number_key("attack", &LayerParams::attack, 0.0, 1.2),
      number_key("sustain", &LayerParams::sustain, 0.0, 1.2),
      number_key("punch", &LayerParams::punch, 0.0, 1.0),
      number_key("decay", &LayerParams::decay, 0.0, 1.2),
      number_key("lowpass", &LayerParams::lowpass, 0.0, 20000.0),
      number_key("lowpass_sweep", &LayerParams::lowpass_sweep, -50.0, 50.0),
      number_key("resonance", &LayerParams::resonance, 0.0, 0.9),
      number_key("highpass", &LayerParams::highpass, 0.0, 20000.0),
      number_key("highpass_sweep", &LayerParams::highpass_sweep, -50.0, 50.0),
      {"bit_depth",
       [](LayerParams& l, const ParamFile& f, const ParamEntry& e) {
         // The range check lets 1 through, so the next line has to turn it away separately; 0
         // stays valid as the "off" value.
         l.bit_depth = read_integer(f, e, 0, 16);
         if (l.bit_depth == 1) throw ParamError(where(f, e.line, "'bit_depth' must be 0 or 2..16"));
       }},
      {"downsample", [](LayerParams& l, const ParamFile& f,
                        const ParamEntry& e) { l.downsample = read_integer(f, e, 1, 64); }},
      number_key("gain", &LayerParams::gain, 0.0, 4.0),
      number_key("delay", &LayerParams::delay, 0.0, 1.0),
      {"seed", [](LayerParams& l, const ParamFile& f, const ParamEntry& e) {
         // The upper bound is 2^31 - 1 because read_integer returns an int. With 0 as the lower
         // bound, the cast to unsigned never sees a negative number.
         l.seed = static_cast<uint32_t>(read_integer(f, e, 0, 2147483647));
       }}};
  return keys;
}

// Returns false only for a key that is not global, which tells read_layer to try the layer table
// next. A global key with a bad value throws instead of falling through.
bool apply_global(EffectParams& effect, const ParamFile& file, const ParamEntry& entry) {
  if (entry.key == "peak_db")
    effect.peak_db = read_number(file, entry, -30.0, -0.5);
  else if (entry.key == "fade_out")
    effect.fade_out = read_number(file, entry, 0.001, 0.5);
  else if (entry.key == "quality")
    effect.quality = read_number(file, entry, 0.0, 1.0);
  else
    return false;
  return true;
}

// Applies a section's entries to a layer; globals are allowed only in the leading section.
// Returns whether any layer key was present.
bool read_layer(const ParamFile& file, const ParamSection& section, EffectParams& effect,
                LayerParams& layer) {
  // Kept per section: two layers may both set 'decay', but one section may not set it twice.
  // Global keys are counted too.
  std::set<std::string> seen;
  bool any_layer_key = false;
  for (const auto& entry : section.entries) {
    if (!seen.insert(entry.key).second)
      throw ParamError(where(file, entry.line, "'" + entry.key + "' is given twice"));
    const bool leading = section.kind.empty();
    // Inside a [layer] section this test is skipped, so 'peak_db' there ends up as an unknown key.
    if (leading && apply_global(effect, file, entry)) continue;
    const auto setter = layer_keys().find(entry.key);
    if (setter == layer_keys().end())
      throw ParamError(where(file, entry.line, "unknown key '" + entry.key + "'"));
    setter->second(layer, file, entry);
    any_layer_key = true;
  }
  // Checked after the loop because the two keys may come in either order. Defaults take part:
  // 'frequency_min = 17000' alone fails against the default maximum of 16000. frequency_at passes
  // both limits to std::clamp, which requires the lower one not to exceed the upper.
  if (layer.frequency_min > layer.frequency_max)
    throw ParamError(where(file, section.line, "'frequency_min' is above 'frequency_max'"));
  return any_layer_key;
}

// The stages run one after another, so their times add up: the defaults give 0 + 0.003 + 0.05 +
// 0.2 = 0.253 s.
double layer_seconds(const LayerParams& layer) {
  return layer.delay + layer.attack + layer.sustain + layer.decay;
}

}  // namespace

EffectParams effect_from_params(const ParamFile& file, const std::string& name,
                                bool game_effect_length) {
  EffectParams effect;
  effect.name = name;
  for (const auto& section : file.sections) {
    if (!section.kind.empty() && section.kind != "layer")
      throw ParamError(
          where(file, section.line,
                "unknown section [" + section.kind + "]; effects have only [layer NAME]"));
    // Each section starts from fresh defaults; a [layer] inherits nothing from the keys of the
    // leading section.
    LayerParams layer;
    layer.name = section.kind.empty() ? "main" : section.name;
    // read_layer stands first so that it runs for every section, whatever the second test says. A
    // leading section with only global keys adds no layer, while an empty [layer] still adds one
    // made of defaults.
    if (read_layer(file, section, effect, layer) || !section.kind.empty())
      effect.layers.push_back(layer);
  }
  if (effect.layers.empty())
    throw ParamError(file.path + ": no sound: give a wave and an envelope, or [layer] sections");
  // Measuring in whole samples absorbs floating-point noise at the limits: 0.1 + 1.1 sums to
  // slightly more than 1.2, but rounds to 52920 samples, which divide back to exactly the 1.2 of
  // the limit.
  const double seconds = effect_length_samples(effect) / static_cast<double>(SAMPLE_RATE);
  if (game_effect_length && (seconds < MIN_LENGTH_SECONDS || seconds > MAX_LENGTH_SECONDS))
    throw ParamError(file.path + ": the effect lasts " + std::to_string(seconds) +
                     " s; keep it between 0.1 and 1.2 s");
  return effect;
}

// The length limits apply here, since game_effect_length keeps its default of true.
EffectParams read_effect_file(const std::string& path) {
  return effect_from_params(read_param_file(path), std::filesystem::path(path).stem().string());
}

int effect_length_samples(const EffectParams& effect) {
  double seconds = 0.0;
  // Layers sound together, so the longest one counts and not the sum: 0.3 s and 0.5 s give 0.5 s,
  // or 22050 samples. Without layers the result is 0.
  for (const auto& layer : effect.layers) seconds = std::max(seconds, layer_seconds(layer));
  return static_cast<int>(std::lround(seconds * SAMPLE_RATE));
}

}  // namespace tools::sounds

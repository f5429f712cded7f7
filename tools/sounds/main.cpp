// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// sound_builder: synthesises each effect source (assets/sounds/*.sfx) into NAME.ogg.
// Usage: sound_builder OUTPUT_DIR SOURCE...
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>

#include "tools/sounds/effect_params.h"
#include "tools/sounds/ogg_writer.h"
#include "tools/sounds/synth.h"

namespace {

// A stable stream serial per effect, so the same source always gives the same bytes.
int serial_for(const std::string& name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return static_cast<int>(hash & 0x7fffffff);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tools::sounds;
  if (argc < 3) {
    std::fprintf(stderr, "usage: sound_builder OUTPUT_DIR SOURCE...\n");
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  try {
    for (int i = 2; i < argc; ++i) {
      const EffectParams effect = read_effect_file(argv[i]);
      const std::vector<float> samples = render_effect(effect);
      const auto path = (out_dir / (effect.name + ".ogg")).string();
      write_file(path, encode_ogg(samples, SAMPLE_RATE, effect.quality, effect.name,
                                  serial_for(effect.name)));
      std::printf("%s: %.3f s, peak %.1f dB\n", path.c_str(),
                  samples.size() / static_cast<double>(SAMPLE_RATE),
                  20.0 * std::log10(peak_level(samples)));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sound_builder: %s\n", error.what());
    return 1;
  }
  return 0;
}

// music_builder: compiles each song source (assets/music/*.song) into NAME.it.
// Usage: music_builder [--8-bit] OUTPUT_DIR SOURCE...
// --8-bit stores the samples in 8 bits: the web page's smaller copy of the same song.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "tools/music/song_source.h"
#include "tools/sounds/ogg_writer.h"

int main(int argc, char** argv) {
  using namespace tools::music;
  int first = 1;
  SampleDepth depth = SampleDepth::bits16;
  if (argc > 1 && std::strcmp(argv[1], "--8-bit") == 0) {
    depth = SampleDepth::bits8;
    first = 2;
  }
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: music_builder [--8-bit] OUTPUT_DIR SOURCE...\n");
    return 2;
  }
  try {
    for (int i = first + 1; i < argc; ++i) {
      const ItModule module = read_song_file(argv[i]);
      const auto bytes = write_it(module, depth);
      const auto name = std::filesystem::path(argv[i]).stem().string() + ".it";
      const auto path = (std::filesystem::path(argv[first]) / name).string();
      tools::sounds::write_file(path, bytes);
      std::printf("%s: %zu bytes, %zu channels, %zu orders, %.1f s\n", path.c_str(), bytes.size(),
                  module.channel_pan.size(), module.orders.size(), playing_seconds(module));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "music_builder: %s\n", error.what());
    return 1;
  }
  return 0;
}

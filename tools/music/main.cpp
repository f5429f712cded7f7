// music_builder: compiles each song source (assets/music/*.song) into NAME.it.
// Usage: music_builder OUTPUT_DIR SOURCE...
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/music/song_source.h"
#include "tools/sounds/ogg_writer.h"

int main(int argc, char** argv) {
  using namespace tools::music;
  if (argc < 3) {
    std::fprintf(stderr, "usage: music_builder OUTPUT_DIR SOURCE...\n");
    return 2;
  }
  try {
    for (int i = 2; i < argc; ++i) {
      const ItModule module = read_song_file(argv[i]);
      const auto bytes = write_it(module);
      const auto name = std::filesystem::path(argv[i]).stem().string() + ".it";
      const auto path = (std::filesystem::path(argv[1]) / name).string();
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

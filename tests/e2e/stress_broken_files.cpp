// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Broken files: every asset missing, empty, cut in half, random bytes or another format under
// its name, and the level file without its folder, as garbage, far too long or with endless
// lines. Each run plays 300 passes headless and ends with exit 0, the rest of the game intact,
// and nothing written into the run folder but the harness's own files (and the empty level
// file where its folder exists).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "e2e/e2e_support.h"
#include "runtime/png_codec.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::RunOptions;

constexpr int PASSES = 300;
const std::vector<std::string> PICTURES = {"img/tile_4_32.png", "img/cooli2.png",
                                           "img/life_bar.png", "img/life_bar2.png",
                                           "img/font.png"};
const std::vector<std::string> SOUNDS = {
    "sound/Explosion1.ogg",    "sound/Laser_Shoot.ogg", "sound/Explosion4.ogg",
    "sound/Laser_Shoot19.ogg", "sound/bonus.ogg",       "sound/bonus_up.ogg",
    "sound/bomb.ogg"};
const std::string MODULE = "sound/04-Lazy.it";

// Flies, fires, charges and drops bombs, so every sound is asked for.
const char PLAYER_SCRIPT[] =
    "1 D SPACE\n40 W SPACE\n80 E\n81 S SPACE\n140 A\n141 E SPACE\n200 W D SPACE\n260 E\n";

RunOptions options_for(std::vector<std::pair<std::string, std::optional<std::string>>> files) {
  RunOptions options{.args = {"--frames", std::to_string(PASSES), "--seed", "7"},
                     .input_script = PLAYER_SCRIPT,
                     .screenshot = true};
  options.asset_files = std::move(files);
  return options;
}

std::string random_bytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string built(const std::string& path) {
  return e2e::read_file((fs::path(GAME_DIR) / path).string());
}

// The paths under the run folder (links not followed), relative to it.
std::set<std::string> paths_in(const std::string& dir) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    paths.insert(entry.path().lexically_relative(dir).string());
  }
  return paths;
}

// What the harness itself writes next to the game's files.
const std::set<std::string> HARNESS_FILES = {"input.txt", "stdout.txt", "stderr.txt",
                                             "trace.jsonl", "screenshot.png"};

// The trace without what a missing or broken module changes (the music restarts each pass).
std::vector<nlohmann::json> without_music(std::vector<nlohmann::json> trace) {
  for (auto& pass : trace) pass.erase("music_restart");
  return trace;
}

// One reference run with every file intact, shared by the whole matrix.
const GameRun& reference_run() {
  static const GameRun run = e2e::run_game(options_for({}));
  return run;
}

struct Corruption {
  const char* name;
  std::optional<std::string> (*bytes)(const std::string& path);
};

// Another format under the file's name: a sound where a picture belongs and a picture
// where a sound or the module belongs.
std::optional<std::string> other_format(const std::string& path) {
  return path.starts_with("img/") ? built("sound/bomb.ogg") : built("img/life_bar.png");
}

const Corruption CORRUPTIONS[] = {
    {"missing", [](const std::string&) -> std::optional<std::string> { return std::nullopt; }},
    {"empty", [](const std::string&) -> std::optional<std::string> { return std::string(); }},
    {"cut in half",
     [](const std::string& path) -> std::optional<std::string> {
       const std::string whole = built(path);
       return whole.substr(0, whole.size() / 2);
     }},
    {"random bytes",
     [](const std::string& path) -> std::optional<std::string> {
       return random_bytes(built(path).size(), static_cast<uint32_t>(path.size()));
     }},
    {"another format", other_format},
};

// Exit 0, every pass traced, the run folder as laid out, the gameplay exactly that of the
// intact run (assets never change the rules), and a full screenshot.
void expect_intact(const GameRun& run, const std::set<std::string>& laid_out,
                   const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.trace.size(), static_cast<size_t>(PASSES));
  EXPECT_EQ(without_music(run.trace), without_music(reference_run().trace));
  std::set<std::string> expected = laid_out;
  expected.insert(HARNESS_FILES.begin(), HARNESS_FILES.end());
  EXPECT_EQ(paths_in(run.dir), expected);
  runtime::Picture screenshot;
  ASSERT_TRUE(runtime::read_png(run.screenshot, screenshot));
  EXPECT_EQ(screenshot.width, 800);
  EXPECT_EQ(screenshot.height, 576);
}

// The folder as run_game lays it out for these replacements, before the game runs.
std::set<std::string> laid_out_with(const std::string& path, bool present) {
  std::set<std::string> paths = {"data", "data/mapa.px", "img", "sound"};
  for (const auto& asset : PICTURES) paths.insert(asset);
  for (const auto& asset : SOUNDS) paths.insert(asset);
  paths.insert(MODULE);
  if (!present) paths.erase(path);
  return paths;
}

std::vector<uint32_t> pixels_of(const std::string& png) {
  runtime::Picture picture;
  runtime::read_png(png, picture);
  return picture.pixels;
}

TEST(StressBrokenFiles, ReferenceRunPlaysWithSoundsAndMusic) {
  const GameRun& run = reference_run();
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.trace.size(), static_cast<size_t>(PASSES));
  std::set<int> sounds;
  for (const auto& pass : run.trace) {
    for (int id : pass["sounds"]) sounds.insert(id);
  }
  EXPECT_TRUE(sounds.count(4) && sounds.count(7)) << "the script fires and bombs";
}

TEST(StressBrokenFiles, EverySoundFileBrokenEveryWay) {
  const auto reference = pixels_of(reference_run().screenshot);
  for (const auto& path : SOUNDS) {
    for (const Corruption& corruption : CORRUPTIONS) {
      const auto bytes = corruption.bytes(path);
      const GameRun run = e2e::run_game(options_for({{path, bytes}}));
      expect_intact(run, laid_out_with(path, bytes.has_value()), path + " " + corruption.name);
      EXPECT_EQ(pixels_of(run.screenshot), reference) << path << " " << corruption.name;
      fs::remove_all(run.dir);
    }
  }
}

TEST(StressBrokenFiles, TheMusicModuleBrokenEveryWay) {
  const auto reference = pixels_of(reference_run().screenshot);
  for (const Corruption& corruption : CORRUPTIONS) {
    const auto bytes = corruption.bytes(MODULE);
    const GameRun run = e2e::run_game(options_for({{MODULE, bytes}}));
    expect_intact(run, laid_out_with(MODULE, bytes.has_value()), MODULE + " " + corruption.name);
    EXPECT_EQ(pixels_of(run.screenshot), reference) << corruption.name;
    fs::remove_all(run.dir);
  }
}

// A broken picture changes what is drawn, never the rules; the HUD's bars are still plotted
// over whatever the sprites became.
TEST(StressBrokenFiles, EveryPictureBrokenEveryWay) {
  for (const auto& path : PICTURES) {
    for (const Corruption& corruption : CORRUPTIONS) {
      const auto bytes = corruption.bytes(path);
      const GameRun run = e2e::run_game(options_for({{path, bytes}}));
      expect_intact(run, laid_out_with(path, bytes.has_value()), path + " " + corruption.name);
      fs::remove_all(run.dir);
    }
  }
}

// ---- the level file ----------------------------------------------------------------------

// Whether any enemy (striker or target) was ever live in the run.
bool any_enemy(const GameRun& run) {
  for (const auto& pass : run.trace) {
    for (const auto& entry : pass["live"]) {
      const int kind = entry[e2e::field_index("kind")];
      if (kind == 2 || kind == 4) return true;
    }
  }
  return false;
}

RunOptions level_options() {
  return RunOptions{.args = {"--frames", std::to_string(PASSES), "--seed", "7"},
                    .input_script = PLAYER_SCRIPT};
}

TEST(StressBrokenFiles, NoLevelFolderReportsAndPlaysAnEmptyMap) {
  RunOptions options = level_options();
  options.level_folder = false;
  const GameRun run = e2e::run_game(options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "error: biom file not load\n");
  ASSERT_EQ(run.trace.size(), static_cast<size_t>(PASSES));
  EXPECT_FALSE(any_enemy(run));
  EXPECT_FALSE(fs::exists(fs::path(run.dir) / "data")) << "nothing is created";
  fs::remove_all(run.dir);
}

TEST(StressBrokenFiles, AMissingLevelFileIsCreatedEmpty) {
  RunOptions options = level_options();
  const GameRun base = e2e::run_game(options);  // lays the built level out as a link
  fs::remove(fs::path(base.dir) / "data" / "mapa.px");
  // Run again in a folder whose data/ is empty: the game creates the file, and only it.
  const std::string command = "cd '" + base.dir + "' && '" TORVANE_BINARY
                              "' --headless --frames 300 --input input.txt "
                              "--trace trace.jsonl > stdout.txt 2> stderr.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(e2e::read_file(base.dir + "/stderr.txt"), "");
  const fs::path level = fs::path(base.dir) / "data" / "mapa.px";
  ASSERT_TRUE(fs::is_regular_file(level));
  EXPECT_EQ(fs::file_size(level), 0u);
  fs::remove_all(base.dir);
}

struct BrokenLevel {
  const char* name;
  std::string (*text)();
};

const BrokenLevel BROKEN_LEVELS[] = {
    {"binary garbage", [] { return random_bytes(1 << 20, 99); }},
    {"ten million lines",
     [] {
       std::string text;
       text.reserve(30'000'000);
       for (int line = 0; line < 10'000'000; ++line) text += (line % 26 == 0) ? "2\n" : "16\n";
       return text;
     }},
    {"lines of 100,000 characters",
     [] {
       std::string text;
       for (int line = 0; line < 60; ++line) {
         text += std::string(1, "12-$%"[line % 5]) + std::string(99'999, "9f1 x"[line % 5]) + "\n";
       }
       return text;
     }},
};

TEST(StressBrokenFiles, BrokenLevelFilesPlayOn) {
  for (const BrokenLevel& broken : BROKEN_LEVELS) {
    SCOPED_TRACE(broken.name);
    RunOptions options = level_options();
    options.level = broken.text();
    const GameRun run = e2e::run_game(options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.trace.size(), static_cast<size_t>(PASSES));
    EXPECT_EQ(paths_in(run.dir), (std::set<std::string>{"data", "data/mapa.px", "img", "sound",
                                                        "input.txt", "stdout.txt", "stderr.txt",
                                                        "trace.jsonl"}));
    fs::remove_all(run.dir);
  }
}

}  // namespace

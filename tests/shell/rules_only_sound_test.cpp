// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A rules-only run hears nothing, so it decodes nothing: verifying a replay beside the game's
// sounds opens none of them (no decode thread reads one), where a headless start-up opens
// every one. The opens are seen by the kernel (inotify), not by the game's own account.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "runtime/headless_runtime.h"
#include "runtime/temp_dir.h"
#include "shell/frame_loop.h"
#include "shell/recorded_run.h"
#include "shell/replay_verify.h"

namespace {

// The files start-up loads from sound/: the seven sounds and the music.
const char* const SOUND_FOLDER_FILES[] = {"Explosion1.ogg",    "Laser_Shoot.ogg", "Explosion4.ogg",
                                          "Laser_Shoot19.ogg", "bonus.ogg",       "bonus_up.ogg",
                                          "bomb.ogg",          "04-Lazy.it"};

// A run folder with an empty level and stand-ins for the sound files, entered for the test.
class RunFolder {
 public:
  RunFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::create_directories(dir_.path() / "data");
    std::filesystem::create_directories(dir_.path() / "sound");
    runtime_test::write_file(dir_.file("data/mapa.px"), "");
    for (const char* name : SOUND_FOLDER_FILES)
      runtime_test::write_file(dir_.file(std::string("sound/") + name), "OggS not a sound");
    std::filesystem::current_path(dir_.path());
  }
  ~RunFolder() { std::filesystem::current_path(previous_); }

 private:
  runtime_test::TempDir dir_;
  std::filesystem::path previous_;
};

// The names in sound/ opened while `run` ran.
template <typename Run>
std::set<std::string> sound_files_opened(Run run) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  EXPECT_GE(inotify_add_watch(watch, "sound", IN_OPEN), 0);
  run();  // returns after its decodes: a runtime waits for them when it goes
  std::set<std::string> opened;
  alignas(inotify_event) char events[64 * 1024];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0) opened.insert(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  return opened;
}

constexpr uint32_t SEED = 3;

// A short recorded run on the empty level: one check is enough to verify.
std::string short_recording() {
  return shell_test::record_run("data/mapa.px", SEED, shell::REPLAY_CHECK_INTERVAL,
                                [](uint64_t) { return runtime::KeySet{}; });
}

TEST(RulesOnlyRun, VerifyingAReplayOpensNoSoundWhereAHeadlessStartUpOpensEveryOne) {
  const RunFolder folder;
  const std::set<std::string> every_file(std::begin(SOUND_FOLDER_FILES),
                                         std::end(SOUND_FOLDER_FILES));
  const auto headless = sound_files_opened([] {
    runtime::HeadlessRuntime rt;
    auto game = std::make_unique<world::Game>();
    shell::start_up(*game, rt, runtime::ANSWER_YES);
  });
  EXPECT_EQ(headless, every_file);  // the watch sees what a runtime that plays sound opens

  runtime_test::write_file("r.replay", short_recording());
  std::ostringstream out, err;
  const auto verified = sound_files_opened([&] {
    EXPECT_EQ(shell::verify_replay("r.replay", "data/mapa.px", out, err), 0) << err.str();
  });
  EXPECT_EQ(out.str(), "r.replay: 300 passes verified\n");
  EXPECT_EQ(verified, std::set<std::string>{});
}

}  // namespace

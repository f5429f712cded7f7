// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// settings.conf: read back as written, lines it does not know kept, each bad line said once with
// its file and line and only its setting at the default, and a failed write leaving the old
// file whole.
#include "shell/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <sstream>
#include <thread>

#include "runtime/temp_dir.h"

namespace {

using runtime_test::TempDir;
using shell::Action;
using shell::Settings;
using shell::SettingsFile;

Settings changed_settings() {
  Settings s;
  EXPECT_EQ(s.bindings.bind_key(Action::FIRE, 1, 36), shell::BindResult::BOUND);  // J
  EXPECT_EQ(s.bindings.bind_pad(Action::BOMB, runtime::SCAN_PAD_X), shell::BindResult::BOUND);
  s.turbo = true;
  s.music = 40;
  s.effects = 70;
  s.scale = 3;
  s.auto_pause = false;
  s.start = shell::StartMode::WINDOW;
  s.scaling = runtime::Scaling::WHOLE;
  return s;
}

TEST(SettingsFile, WhatIsWrittenIsReadBackAndUnknownLinesAndCommentsStay) {
  TempDir dir;
  const std::string path = dir.file("settings.conf");
  const std::string mine = "# my own note\nversion = 1\nfavourite_colour = green\nvolume = 80\n";
  runtime_test::write_file(path, mine);
  SettingsFile file;
  std::ostringstream errors;
  file.read(path, errors);
  EXPECT_EQ(errors.str(), "torvane: " + path + ":3: no setting is called 'favourite_colour'; " +
                              "the default is used\n");
  EXPECT_EQ(file.settings().volume, 80);
  Settings wanted = changed_settings();
  wanted.volume = 60;
  std::string error;
  ASSERT_TRUE(file.write(wanted, error)) << error;
  const std::string text = runtime_test::read_file(path);
  EXPECT_EQ(text.rfind("# my own note\nversion = 1\nfavourite_colour = green\nvolume = 60\n", 0),
            0u)
      << text;  // in place, the others' lines as they were
  EXPECT_NE(text.find("key_fire = SPACE J\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pad_bomb = PAD_X\n"), std::string::npos) << text;
  SettingsFile again;
  std::ostringstream quiet;
  again.read(path, quiet);
  EXPECT_EQ(again.settings(), wanted);
  EXPECT_EQ(quiet.str(), "torvane: " + path + ":3: no setting is called 'favourite_colour'; " +
                             "the default is used\n");
  // Nothing changed: the same text again.
  ASSERT_TRUE(again.write(wanted, error)) << error;
  EXPECT_EQ(runtime_test::read_file(path), text);
}

TEST(SettingsFile, AMissingFileGivesTheDefaultsQuietlyAndAFirstWriteHasAVersionLine) {
  TempDir dir;
  const std::string path = dir.file("settings.conf");
  SettingsFile file;
  std::ostringstream errors;
  file.read(path, errors);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(file.settings(), Settings{});
  Settings wanted;
  wanted.music = 50;
  std::string error;
  ASSERT_TRUE(file.write(wanted, error)) << error;
  const std::string text = runtime_test::read_file(path);
  EXPECT_NE(text.find("\nversion = 1\nmusic = 50\n"), std::string::npos) << text;
}

// Each line that makes no sense gives one line naming the file and the line, and the default for
// its own setting only: the good line beside it still counts.
TEST(SettingsFile, EachBadLineIsSaidOnceAndOnlyItsSettingFallsBack) {
  struct Case {
    const char* line;
    const char* said;  // what the message says after "FILE:2: "
  };
  const Case cases[] = {
      {"volume = 105", "volume: '105' is not 0 to 100 in steps of 10"},
      {"music = 45", "music: '45' is not 0 to 100 in steps of 10"},
      {"effects = loud", "effects: 'loud' is not 0 to 100 in steps of 10"},
      {"scale = 9", "scale: '9' is not 1 to 8"},
      {"turbo = maybe", "turbo: 'maybe' is not on or off"},
      {"start = later", "start: 'later' is not ask, window or fullscreen"},
      {"scaling = stretch", "scaling: 'stretch' is not auto, fill or whole"},
      {"key_fire = JUMP", "key_fire: no key is called 'JUMP'"},
      {"key_fire = ESCAPE", "key_fire: Escape cannot be bound"},
      {"key_fire = J K L", "key_fire: more than 2 keys"},
      {"key_fire = E", "key_fire: takes the only key of bomb"},
      {"pad_fire = PAD_X", "pad_fire: a key or button bound twice"},
      {"key_fire = J J", "key_fire: a key or button bound twice"},
      {"pad_fire = START", "pad_fire: 'START' is not a pad button that can be bound"},
      {"key_jump = J", "no setting is called 'key_jump'"},
      {"version = 7", "version '7' unknown"},
  };
  for (const Case& c : cases) {
    SettingsFile file;
    std::ostringstream errors;
    file.parse(std::string("pad_bomb = PAD_X\n") + c.line + "\nmuted = on\nmusic = 30\n", "s.conf",
               errors);
    EXPECT_EQ(errors.str(), std::string("torvane: s.conf:2: ") + c.said + "; the default is used\n")
        << c.line;
    Settings expected;  // the lines around it still count
    expected.muted = true;
    expected.music = 30;
    ASSERT_EQ(expected.bindings.bind_pad(Action::BOMB, runtime::SCAN_PAD_X),
              shell::BindResult::BOUND);
    EXPECT_EQ(file.settings(), expected) << c.line;
  }
}

// A file may move a key from one action to another, in either order of lines.
TEST(SettingsFile, AKeyMovedToAnotherActionIsTakenFromTheOneThatHadIt) {
  for (const char* text :
       {"key_bomb = SPACE\nkey_fire = J\n", "key_fire = J\nkey_bomb = SPACE\n"}) {
    SettingsFile file;
    std::ostringstream errors;
    file.parse(text, "s.conf", errors);
    EXPECT_EQ(errors.str(), "") << text;
    EXPECT_EQ(file.settings().bindings.of(Action::BOMB).keys[0], runtime::SCAN_SPACE) << text;
    EXPECT_NE(file.settings().bindings.of(Action::FIRE).keys[0], runtime::SCAN_SPACE) << text;
  }
}

// An action the file leaves as it was keeps its other key when a line takes one of its two.
TEST(SettingsFile, AKeyTakenFromAnActionWithTwoLeavesItTheOther) {
  SettingsFile file;
  std::ostringstream errors;
  file.parse("key_bomb = W\n", "s.conf", errors);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(file.settings().bindings.of(Action::BOMB).keys[0], runtime::SCAN_W);
  EXPECT_EQ(file.settings().bindings.of(Action::UP).keys[0], shell::NO_KEY);
  EXPECT_EQ(file.settings().bindings.of(Action::UP).keys[1], runtime::SCAN_UP);
}

TEST(SettingsFile, AFileThatCannotBeReadIsSaidAndTheDefaultsPlay) {
  TempDir dir;
  SettingsFile file;
  std::ostringstream errors;
  file.read(dir.path().string(), errors);  // a folder, not a file
  EXPECT_EQ(errors.str(),
            "torvane: " + dir.path().string() + ":0: cannot be read, defaults used\n");
  EXPECT_EQ(file.settings(), Settings{});
}

// The disk full in the middle of the write: the write fails, says why, and the old file is
// whole; no temporary file is left behind.
TEST(SettingsFile, AWriteThatFailsLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir.file("settings.conf");
  const std::string old = "version = 1\nvolume = 50\n";
  runtime_test::write_file(path, old);
  SettingsFile file;
  std::ostringstream errors;
  file.read(path, errors);
  // A file size limit stands in for a full disk (it holds for every user, root included).
  rlimit kept{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = kept;
  tiny.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  std::string error;
  const bool written = file.write(changed_settings(), error);
  setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("write failed"), std::string::npos) << error;
  EXPECT_EQ(runtime_test::read_file(path), old);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

// Two games writing at once: whoever renames last wins, and a reader only ever finds one whole
// file or the other, never a mix or a part.
TEST(SettingsFile, TwoGamesWritingAtOnceNeverTearIt) {
  TempDir dir;
  const std::string path = dir.file("settings.conf");
  Settings first;
  first.music = 10;
  Settings second = changed_settings();
  std::string texts[2];
  {
    SettingsFile a, b;
    std::ostringstream ignored;
    a.read(path, ignored);
    b.read(path, ignored);
    texts[0] = a.text_with(first);
    texts[1] = b.text_with(second);
  }
  std::atomic<bool> done{false};
  const auto writer = [&](const Settings& settings) {
    SettingsFile file;
    std::ostringstream ignored;
    file.parse("", path, ignored);  // an empty start, as the texts above had
    std::string error;
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(file.write(settings, error)) << error;
  };
  std::thread one(writer, first), two(writer, second);
  std::thread reader([&] {
    while (!done.load()) {
      const std::string text = runtime_test::read_file(path);
      if (text.empty()) continue;  // not written yet
      EXPECT_TRUE(text == texts[0] || text == texts[1]) << text;
    }
  });
  one.join();
  two.join();
  done = true;
  reader.join();
}

// Only what the player changed in the menu is kept: a command-line option's value is the run's.
TEST(SettingsStore, KeepsOnlyWhatThePlayerChanged) {
  Settings file;
  file.scale = 2;
  Settings run = file;
  run.scale = 4;  // --scale 4
  Settings after = run;
  after.music = 20;
  const Settings kept = shell::changed_in(file, run, after);
  EXPECT_EQ(kept.scale, 2);
  EXPECT_EQ(kept.music, 20);
  after.scale = 5;  // and now the player chose a scale in the menu
  EXPECT_EQ(shell::changed_in(file, run, after).scale, 5);
}

TEST(SettingsFolder, FollowsXdgConfigHomeAndFallsBackToHome) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string kept_xdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(shell::settings_folder(), "/somewhere/config/torvane");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    EXPECT_EQ(shell::settings_folder(), std::string(home) + "/.config/torvane");
  }
  if (xdg) {
    setenv("XDG_CONFIG_HOME", kept_xdg.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace

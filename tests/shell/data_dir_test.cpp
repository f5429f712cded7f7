// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Where the game reads its data: the start folder, the installed folder beside the executable,
// or the folder named on the command line; and the player's files stay in the start folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "runtime/temp_dir.h"
#include "shell/data_dir.h"

namespace {

namespace fs = std::filesystem;

// A prefix with an installed game (PREFIX/games/torvane, PREFIX/share/games/torvane/...) and
// a start folder beside it.
struct Layout {
  runtime_test::TempDir temp;
  fs::path prefix = temp.path() / "prefix";
  fs::path executable = prefix / "games" / "torvane";
  fs::path installed = prefix / "share" / "games" / "torvane";
  fs::path start = temp.path() / "start";

  Layout() {
    fs::create_directories(executable.parent_path());
    fs::create_directories(installed / "data");
    std::ofstream(installed / shell::LEVEL_FILE) << "1\n";
    std::ofstream(executable) << "";
    fs::create_directories(start);
  }
  void make_run_folder() const {
    fs::create_directories(start / "data");
    std::ofstream(start / shell::LEVEL_FILE) << "";
  }
};

TEST(DataFolder, ChoosesByTheRules) {
  struct Case {
    const char* what;
    bool run_folder;      // the start folder holds data/mapa.px
    bool installed;       // the installed folder exists
    bool named;           // --data-dir given
    const char* expected; // "start", "installed" or "named"
  };
  const Case cases[] = {
      {"a run folder wins over the installed data", true, true, false, "start"},
      {"an empty folder reads the installed data", false, true, false, "installed"},
      {"with nothing installed the start folder is kept", false, false, false, "start"},
      {"--data-dir wins over a run folder", true, true, true, "named"},
      {"--data-dir wins over the installed data", false, true, true, "named"},
  };
  for (const Case& c : cases) {
    Layout layout;
    if (c.run_folder) layout.make_run_folder();
    if (!c.installed) fs::remove_all(layout.installed);
    const fs::path named = c.named ? layout.temp.path() / "mine" : fs::path();
    const fs::path chosen = shell::choose_data_folder(layout.start, layout.executable, named);
    const fs::path expected = std::string(c.expected) == "start"       ? layout.start
                              : std::string(c.expected) == "installed" ? layout.installed
                                                                       : named;
    EXPECT_EQ(chosen, expected) << c.what;
  }
}

TEST(DataFolder, ADataFolderWithoutTheLevelIsNoRunFolder) {
  Layout layout;
  // A "data" folder without the level does not make a run folder.
  fs::create_directories(layout.start / "data");
  EXPECT_EQ(shell::choose_data_folder(layout.start, layout.executable, {}), layout.installed);
  // An unknown executable finds no installed folder.
  EXPECT_EQ(shell::choose_data_folder(layout.start, {}, {}), layout.start);
}

TEST(DataFolder, OwnExecutableIsThisTestResolved) {
  const fs::path self = shell::own_executable("ignored");
  EXPECT_TRUE(self.is_absolute()) << self;
  EXPECT_TRUE(fs::exists(self)) << self;
  EXPECT_EQ(self, fs::canonical(self));
}

// Changes the current folder for one test and puts it back.
struct InFolder {
  fs::path before = fs::current_path();
  explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(before); }
};

TEST(DataFolder, EnteringTheNamedFolderKeepsThePlayersFilesInTheStartFolder) {
  Layout layout;
  InFolder in(layout.start);
  shell::Options options;
  options.data_dir = layout.installed.string();
  options.input = "keys.txt";
  options.record = "out/rec.txt";
  options.replay = "run.replay";
  options.verify_replay = "other.replay";
  options.dump_state = "state.json";
  options.trace = "../trace.jsonl";
  options.screenshot = "/elsewhere/shot.png";
  ASSERT_TRUE(shell::enter_data_folder(options, "torvane"));
  EXPECT_EQ(fs::current_path(), fs::canonical(layout.installed));
  const fs::path start = fs::canonical(layout.start);
  EXPECT_EQ(options.input, (start / "keys.txt").string());
  EXPECT_EQ(options.record, (start / "out/rec.txt").string());
  EXPECT_EQ(options.replay, (start / "run.replay").string());
  EXPECT_EQ(options.verify_replay, (start / "other.replay").string());
  EXPECT_EQ(options.dump_state, (start / "state.json").string());
  EXPECT_EQ(options.trace, (start.parent_path() / "trace.jsonl").string());
  EXPECT_EQ(options.screenshot, "/elsewhere/shot.png");
}

TEST(DataFolder, StayingInTheStartFolderLeavesThePathsAsGiven) {
  Layout layout;
  layout.make_run_folder();
  InFolder in(layout.start);
  shell::Options options;
  options.dump_state = "state.json";
  ASSERT_TRUE(shell::enter_data_folder(options, "torvane"));
  EXPECT_EQ(fs::current_path(), fs::canonical(layout.start));
  EXPECT_EQ(options.dump_state, "state.json");
}

TEST(DataFolder, AFolderThatCannotBeEnteredIsReported) {
  Layout layout;
  InFolder in(layout.start);
  shell::Options options;
  options.data_dir = (layout.temp.path() / "gone").string();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(shell::enter_data_folder(options, "torvane"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("gone"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace

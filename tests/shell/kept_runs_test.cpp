// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The kept runs: the best replaced only by a run that went further (never by a taken-over one),
// the last twenty kept, damaged and foreign files set aside without losing the rest, every kept
// file a replay that verifies; and the words of how far a run went.
#include "shell/kept_runs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/temp_dir.h"
#include "shell/play_session.h"
#include "shell/recorded_run.h"
#include "shell/replay_verify.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t PASSES = 300;
constexpr int64_t DAY = 24 * 3600;
constexpr int64_t DEC_12_2026 = 1797033600;  // 12 Dec 2026, 00:00 UTC

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The local calendar is UTC while a test runs, so that a date reads the same on every machine.
class KeptRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz, had_tz_ = true;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A real run recorded as the game records one, on an empty level file in `dir`.
  std::string recorded_run(runtime_test::TempDir& dir) {
    runtime_test::write_file(dir.file("mapa.px"), "");
    level_ = shell::level_file_hash(dir.file("mapa.px"));
    return shell_test::record_run(dir.file("mapa.px"), 7, PASSES, [](uint64_t pass) {
      runtime::KeySet keys;
      keys.set(runtime::SCAN_D);
      if (pass % 40 < 10) keys.set(runtime::SCAN_SPACE);
      return keys;
    });
  }
  uint64_t level_ = 0;  // the hash of the level the runs were recorded on: the best is named by it
  std::string saved_tz_;
  bool had_tz_ = false;
};

TEST_F(KeptRunsTest, FurtherRunReplacesTheBestAndNoOtherDoes) {
  runtime_test::TempDir dir;
  const std::string replay = recorded_run(dir);
  std::ostringstream errors;
  shell::KeptRuns kept(dir.file("data"), errors);
  EXPECT_FALSE(kept.best(level_));
  EXPECT_TRUE(kept.keep_run_at(level_, replay, 143, 8580, false, DEC_12_2026));
  EXPECT_FALSE(kept.keep_run_at(level_, replay, 100, 9000, false, DEC_12_2026 + DAY));  // worse
  EXPECT_FALSE(kept.keep_run_at(level_, replay, 143, 9000, false, DEC_12_2026 + DAY));  // as far
  EXPECT_FALSE(kept.keep_run_at(level_, replay, 900, 9000, true, DEC_12_2026 + DAY));  // taken over
  ASSERT_TRUE(kept.best(level_));
  EXPECT_EQ(kept.best(level_)->columns, 143);
  EXPECT_EQ(kept.best(level_)->date, DEC_12_2026);
  EXPECT_TRUE(kept.keep_run_at(level_, replay, 190, 9100, false, DEC_12_2026 + 2 * DAY));
  EXPECT_FALSE(kept.best(level_ + 1));  // another level has its own
  EXPECT_EQ(errors.str(), "");

  // As read back by the next game.
  shell::KeptRuns again(dir.file("data"), errors);
  ASSERT_TRUE(again.best(level_));
  EXPECT_EQ(again.best(level_)->columns, 190);
  EXPECT_EQ(again.best(level_)->passes, 9100u);
  EXPECT_EQ(again.best(level_)->date, DEC_12_2026 + 2 * DAY);
  EXPECT_EQ(again.best(level_)->replay_path,
            dir.file("data") + "/best/" + shell::hex_word(level_, 16) + ".replay");
  ASSERT_EQ(again.recent().size(), 5u);
  EXPECT_EQ(again.recent().front().columns, 190);  // the newest first
  EXPECT_TRUE(again.recent()[1].taken_over);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(KeptRunsTest, TheTwentyFirstRunRemovesTheOldest) {
  runtime_test::TempDir dir;
  const std::string replay = recorded_run(dir);
  std::ostringstream errors;
  shell::KeptRuns kept(dir.file("data"), errors);
  for (int run = 0; run < 20; ++run) kept.keep_run_at(level_, replay, run, 60, false, DAY * run);
  const std::string oldest = kept.recent().back().replay_path;
  ASSERT_TRUE(fs::exists(oldest));
  kept.keep_run_at(level_, replay, 5, 60, false, DAY * 20);
  EXPECT_EQ(kept.recent().size(), shell::KEPT_RECENT_RUNS);
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_EQ(kept.recent().back().date, DAY);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir.file("data") + "/recent")) {
    EXPECT_EQ(entry.path().extension(), ".replay");
    ++files;
  }
  EXPECT_EQ(files, shell::KEPT_RECENT_RUNS);
  // The best went with none of them.
  EXPECT_EQ(kept.best(level_)->columns, 19);
  EXPECT_TRUE(fs::exists(kept.best(level_)->replay_path));
  shell::KeptRuns again(dir.file("data"), errors);
  EXPECT_EQ(again.recent().size(), shell::KEPT_RECENT_RUNS);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(KeptRunsTest, KeptReplaysVerify) {
  runtime_test::TempDir dir;
  const std::string replay = recorded_run(dir);
  std::ostringstream errors;
  shell::KeptRuns kept(dir.file("data"), errors);
  kept.keep_run_at(level_, replay, 12, PASSES, false, DEC_12_2026);
  for (const std::string& path :
       {kept.recent().front().replay_path, kept.best(level_)->replay_path}) {
    std::ostringstream out, err;
    EXPECT_EQ(shell::verify_replay(path, dir.file("mapa.px"), out, err), 0) << err.str();
    EXPECT_EQ(out.str(), path + ": 300 passes verified\n");
    EXPECT_EQ(read_all(path).rfind(replay, 0), 0u);  // the recording as it was, one line after
  }
}

TEST_F(KeptRunsTest, DamagedAndForeignFilesAreSetAsideAndTheRestKept) {
  runtime_test::TempDir dir;
  const std::string replay = recorded_run(dir);
  const std::string kept_line = "# kept distance 40 passes 600 date 1797000000 taken-over 0\n";
  const std::string good = replay + kept_line;
  struct Case {
    const char* what;
    std::string file;  // under the data folder
    std::string text;
  };
  const Case cases[] = {
      {"not a replay", "recent/1-000001.replay", "hello\n"},
      {"empty", "recent/2-000002.replay", ""},
      {"no kept line", "recent/3-000003.replay", replay},
      {"a kept line that does not read", "recent/4-000004.replay",
       replay + "# kept distance far passes 600 date 1 taken-over 0\n"},
      {"cut short before its end line", "recent/5-000005.replay",
       replay.substr(0, replay.rfind("# end")) + kept_line},
      {"binary bytes", "recent/6-000006.replay", std::string("\x00\xff\x01 torvane", 11)},
      {"a best under another level's name", "best/ffffffffffffffff.replay", good},
      {"a best that was taken over", "best/" + shell::hex_word(level_, 16) + ".replay",
       replay + "# kept distance 40 passes 600 date 1797033600 taken-over 1\n"},
  };
  fs::create_directories(dir.file("data/recent"));
  fs::create_directories(dir.file("data/best"));
  const std::string good_path = dir.file("data/recent/9-000009.replay");
  runtime_test::write_file(good_path, good);
  runtime_test::write_file(dir.file("data/recent/notes.txt"), "mine\n");  // not ours: left alone
  for (const Case& c : cases) runtime_test::write_file(dir.file("data/") + c.file, c.text);

  std::ostringstream errors;
  shell::KeptRuns kept(dir.file("data"), errors);
  const std::string lines = errors.str();
  for (const Case& c : cases) {
    const std::string path = dir.file("data/") + c.file;
    EXPECT_FALSE(fs::exists(path)) << c.what;
    EXPECT_TRUE(fs::exists(path + shell::KEPT_SET_ASIDE_SUFFIX)) << c.what;
    EXPECT_NE(lines.find("torvane: " + path + ": "), std::string::npos) << c.what << "\n" << lines;
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), std::size(cases)) << lines;
  ASSERT_EQ(kept.recent().size(), 1u);  // the good one, whole
  EXPECT_EQ(kept.recent().front().replay_path, good_path);
  EXPECT_EQ(read_all(good_path), good);
  EXPECT_TRUE(fs::exists(dir.file("data/recent/notes.txt")));
  EXPECT_FALSE(kept.best(level_));
  // The game plays on: the next run is kept, numbered past the files read, and a second start
  // reads quietly what the first set aside.
  EXPECT_TRUE(kept.keep_run_at(level_, replay, 41, 600, false, DEC_12_2026));
  EXPECT_EQ(fs::path(kept.recent().front().replay_path).filename(), "1797033600-000010.replay");
  std::ostringstream again_errors;
  shell::KeptRuns again(dir.file("data"), again_errors);
  EXPECT_EQ(again_errors.str(), "");
  EXPECT_EQ(again.recent().size(), 2u);
  EXPECT_EQ(again.best(level_)->columns, 41);
}

// A run the page kept aside as it was closed mid-run (the text of a kept file) is kept at the
// next visit as any run: among the recent runs with its own date, the best when it went further,
// its file a replay that verifies. A damaged text is refused with one line naming it, and the
// kept runs stay as they were.
TEST_F(KeptRunsTest, ARunKeptAsideIsKeptAndADamagedOneRefusedWithOneLine) {
  runtime_test::TempDir dir;
  const std::string replay = recorded_run(dir);
  const shell::KeptRun aside{.level_hash = level_,
                             .columns = 40,
                             .passes = 250,
                             .date = DEC_12_2026 + DAY,
                             .taken_over = false,
                             .replay_path = {}};
  const std::string good = shell::kept_file_text(replay, aside);
  std::ostringstream errors;
  shell::KeptRuns kept(dir.file("data"), errors);
  kept.keep_run_at(level_, replay, 12, PASSES, false, DEC_12_2026);

  struct Case {
    const char* what;
    std::string text;
  };
  const std::string kept_line = good.substr(replay.size());
  const Case damaged[] = {
      {"empty", ""},
      {"not a replay", "hello\n"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"no kept line", replay},
      {"a kept line that does not read",
       replay + "# kept distance far passes 1 date 1 taken-over 0\n"},
      {"two runs", replay + "# run 2 seed 9\n" + replay.substr(replay.find("1 ")) + kept_line},
      {"a key line that does not read",
       [&] {
         std::string text = good;
         text.replace(text.find("\n1 ") + 1, 1, "z");
         return text;
       }()},
  };
  for (const Case& c : damaged) {
    std::ostringstream said;
    shell::KeptRuns store(dir.file("data"), said);
    EXPECT_FALSE(store.keep_text(c.text, "the run left open")) << c.what;
    const std::string line = said.str();
    EXPECT_EQ(line.rfind("torvane: the run left open", 0), 0u) << c.what << ": " << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << c.what << ": " << line;
    EXPECT_EQ(store.recent().size(), 1u) << c.what;
    EXPECT_EQ(store.best(level_)->columns, 12) << c.what;
  }

  EXPECT_TRUE(kept.keep_text(good, "the run left open"));
  EXPECT_EQ(errors.str(), "");
  ASSERT_EQ(kept.recent().size(), 2u);
  const shell::KeptRun& newest = kept.recent().front();
  EXPECT_EQ(newest.date, DEC_12_2026 + DAY);
  EXPECT_EQ(newest.columns, 40);
  EXPECT_EQ(newest.passes, 250u);
  EXPECT_EQ(read_all(newest.replay_path), good);
  EXPECT_EQ(kept.best(level_)->columns, 40);  // it went further
  std::ostringstream out, err;
  EXPECT_EQ(shell::verify_replay(newest.replay_path, dir.file("mapa.px"), out, err), 0)
      << err.str();

  // Taken over, it is kept but never the best.
  shell::KeptRun taken = aside;
  taken.columns = 90;
  taken.taken_over = true;
  EXPECT_TRUE(kept.keep_text(shell::kept_file_text(replay, taken), "the run left open"));
  EXPECT_EQ(kept.recent().size(), 3u);
  EXPECT_EQ(kept.best(level_)->columns, 40);
}

TEST_F(KeptRunsTest, AFolderThatCannotBeWrittenSaysSoAndThePlayGoesOn) {
  runtime_test::TempDir dir;
  const std::string replay = recorded_run(dir);
  runtime_test::write_file(dir.file("data"), "a file where the folder would be\n");
  std::ostringstream errors;
  shell::KeptRuns kept(dir.file("data"), errors);
  EXPECT_FALSE(kept.keep_run_at(level_, replay, 41, 600, false, DEC_12_2026));
  EXPECT_TRUE(kept.recent().empty());
  EXPECT_NE(errors.str().find("the run cannot be kept"), std::string::npos) << errors.str();
  EXPECT_EQ(read_all(dir.file("data")), "a file where the folder would be\n");
}

TEST_F(KeptRunsTest, DistanceWordsSpeakOfColumnsAndTime) {
  struct Case {
    const char* what;
    shell::RunDistance run;
    shell::BestSoFar best;
    bool may_be_best;
    const char* words;
  };
  const shell::BestSoFar best190{.kept = true, .known = true, .columns = 190, .date = DEC_12_2026};
  const Case cases[] = {
      {"short of the best",
       {143, 8580},
       best190,
       true,
       "Column 143 of 512 \u00b7 2:23 \u00b7 best: column 190 (12 Dec)"},
      {"past it", {191, 8580}, best190, true, "Column 191 of 512 \u00b7 2:23 \u00b7 New best"},
      {"past it, taken over",
       {191, 8580},
       best190,
       false,
       "Column 191 of 512 \u00b7 2:23 \u00b7 best: column 190 (12 Dec)"},
      {"the first run kept",
       {3, 59},
       {.kept = true},
       true,
       "Column 3 of 512 \u00b7 0:00 \u00b7 New best"},
      {"runs not kept", {512, 33000}, {}, true, "Column 512 of 512 \u00b7 9:10"},
      {"the second loop",
       {513 + 11, 34000},
       {.kept = true, .known = true, .columns = 1100, .date = 0},
       true,
       "Loop 2, column 12 of 512 \u00b7 9:26 \u00b7 best: loop 3, column 76 (1 Jan)"},
      {"an hour", {0, 60 * 3600 + 61 * 60}, {}, true, "Column 0 of 512 \u00b7 1:01:01"},
  };
  for (const Case& c : cases) {
    runtime::LineText text{};
    shell::distance_words(text, c.run, c.best, c.may_be_best);
    EXPECT_STREQ(text.data(), c.words) << c.what;
  }
}

TEST_F(KeptRunsTest, FolderFollowsXdgDataHome) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string kept_xdg = xdg ? xdg : "";
  setenv("XDG_DATA_HOME", "/somewhere/data", 1);
  EXPECT_EQ(shell::kept_runs_folder(), "/somewhere/data/torvane");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    EXPECT_EQ(shell::kept_runs_folder(), std::string(home) + "/.local/share/torvane");
  }
  if (xdg) {
    setenv("XDG_DATA_HOME", kept_xdg.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace

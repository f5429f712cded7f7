// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The kept runs' files: read at start (what is not a kept run set aside), written in one piece
// at the end of every run.
#include "shell/kept_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "shell/frame_loop.h"
#include "shell/replay.h"
#include "shell/replay_read.h"
#include "shell/state_digest.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

// Stores finished runs as replay files in two folders, one holding the best run of each level and
// one the latest runs, and mirrors them in memory. The constructor fills both lists: every
// candidate file goes through read_kept and parse_kept, and those that fail the checks are renamed
// out of the way. A finished run enters through keep_run or keep_text, which both end in
// keep_run_at: it writes the recent copy first, trims that list, then decides whether the run
// replaces the level's best. Each list changes only after write_file has succeeded, so memory
// follows what is on disk.
constexpr int32_t COLUMN_PIXELS = 32;  // scroll per map column
constexpr char REPLAY_SUFFIX[] = ".replay";
// Indexed by tm_mon, which counts from 0; fixed names keep the text independent of the locale.
constexpr char MONTHS[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr uint64_t SECONDS_PER_MINUTE = 60;
constexpr uint64_t MINUTES_PER_HOUR = 60;

// Always 16 digits, so a best run's file name can be compared exactly with its level's hash in
// read_bests.
std::string hash_name(uint64_t level_hash) { return hex_word(level_hash, 16); }

// The last line of a text that is not empty.
std::string_view last_line(std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const size_t start = text.rfind('\n');
  return start == std::string_view::npos ? text : text.substr(start + 1);
}

// The "# kept" line and the level's hash of a kept replay's text; nullopt when the text is not
// one (not a replay, no level line, no end line before the kept line, or a kept line that does
// not read).
std::optional<KeptRun> parse_kept(const std::string& text) {
  // The magic must be a whole first line, hence the line end in the comparison.
  if (text.rfind(std::string(REPLAY_MAGIC) + "\n", 0) != 0) return std::nullopt;
  KeptRun run;
  const size_t level = text.find("\n# level ");
  if (level == std::string::npos) return std::nullopt;
  char hash[17] = {};
  // At most 16 digits are taken, which leaves room in the 17 bytes for the terminating zero.
  if (std::sscanf(text.c_str() + level, "\n# level %16[0-9a-f]", hash) != 1) return std::nullopt;
  run.level_hash = std::strtoull(hash, nullptr, 16);
  const std::string kept(last_line(text));
  long long columns = 0, date = 0;
  unsigned long long passes = 0;
  int taken_over = 0, used = 0;
  // %n stores how many characters were consumed and is not counted in sscanf's result, so a full
  // match returns 4. Comparing that count with the line's length refuses anything after the
  // taken-over digit.
  const std::string format =
      std::string(KEPT_LINE) + " distance %lld passes %llu date %lld taken-over %d%n";
  if (std::sscanf(kept.c_str(), format.c_str(), &columns, &passes, &date, &taken_over, &used) !=
          4 ||
      static_cast<size_t>(used) != kept.size() || columns < 0 ||
      (taken_over != 0 && taken_over != 1))
    return std::nullopt;
  // The end line comes right before: a file cut short is no kept run.
  const std::string_view before =
      last_line(std::string_view(text).substr(0, text.size() - kept.size() - 1));
  // The cut above takes off the kept line and one line end, which fits a text with or without a
  // final newline. With several final newlines a piece of the kept line is left, and that fails
  // this test too.
  if (before.rfind("# end ", 0) != 0) return std::nullopt;
  run.columns = columns;
  run.passes = passes;
  run.date = date;
  run.taken_over = taken_over == 1;
  return run;
}

}  // namespace

// Writes exactly the fields parse_kept reads back, in the same order. The line end is added first
// when the replay lacks one, since the kept line has to stand on a line of its own.
std::string kept_file_text(const std::string& replay_text, const KeptRun& run) {
  std::string text = replay_text;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += std::string(KEPT_LINE) + " distance " + std::to_string(run.columns) + " passes " +
          std::to_string(run.passes) + " date " + std::to_string(run.date) + " taken-over " +
          (run.taken_over ? "1" : "0") + "\n";
  return text;
}

namespace {

// The number in a recent run's file name, "<date>-<number>.replay"; 0 for none.
uint64_t file_number(const std::string& path) {
  // For "5000-000012.replay" the digits after the dash give 12; strtoull stops at the dot.
  const std::string name = fs::path(path).filename().string();
  const size_t dash = name.find('-');
  return dash == std::string::npos ? 0 : std::strtoull(name.c_str() + dash + 1, nullptr, 10);
}

// Newest first: by date, and two of the same second by the order they were kept in.
bool newer(const KeptRun& a, const KeptRun& b) {
  if (a.date != b.date) return a.date > b.date;
  return file_number(a.replay_path) > file_number(b.replay_path);
}

}  // namespace

int32_t distance_column(int64_t columns) {
  if (columns <= 0) return 0;
  // Counting from 1 needs the shift by one: MAP_COLUMNS itself stays the last column of loop 1,
  // and MAP_COLUMNS + 1 is column 1 of loop 2.
  return static_cast<int32_t>((columns - 1) % world::MAP_COLUMNS) + 1;
}

int64_t distance_loop(int64_t columns) {
  return columns <= 0 ? 1 : (columns - 1) / world::MAP_COLUMNS + 1;
}

int32_t furthest_column(int64_t columns) {
  return distance_loop(columns) > 1 ? world::MAP_COLUMNS : distance_column(columns);
}

int64_t columns_scrolled(const world::Game& game) {
  // The division drops a part column: next_column_at of 96 gives 2, and 32 gives 0.
  return game.next_column_at / COLUMN_PIXELS - 1;
}

std::string kept_runs_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // An empty variable fails this test as a relative path does, and HOME is tried next.
  if (data != nullptr && data[0] == '/') return std::string(data) + "/torvane";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/torvane";
  return {};
}

void format_day(int64_t date, char* out, size_t size) {
  const std::time_t time = static_cast<std::time_t>(date);
  std::tm local{};
  // A date whose year does not fit a tm gives no calendar day and shows as "?".
  if (localtime_r(&time, &local) == nullptr) {
    std::snprintf(out, size, "?");
    return;
  }
  std::snprintf(out, size, "%d %s", local.tm_mday, MONTHS[local.tm_mon % 12]);
}

void format_time(uint64_t passes, char* out, size_t size) {
  // Part seconds are dropped. At 60 passes a second, 8580 passes are 143 seconds, "2:23"; 223380
  // are 3723 seconds, "1:02:03".
  const uint64_t seconds = passes / FRAME_RATE;
  const uint64_t minutes = seconds / SECONDS_PER_MINUTE;
  const auto s = static_cast<unsigned long long>(seconds % SECONDS_PER_MINUTE);
  if (minutes < MINUTES_PER_HOUR) {
    std::snprintf(out, size, "%llu:%02llu", static_cast<unsigned long long>(minutes), s);
  } else {
    std::snprintf(out, size, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(minutes / MINUTES_PER_HOUR),
                  static_cast<unsigned long long>(minutes % MINUTES_PER_HOUR), s);
  }
}

// The stream is held by reference and must outlive this object. Reading creates nothing: a missing
// folder just gives empty lists, and write_file makes the folders when a run is kept.
KeptRuns::KeptRuns(std::string folder, std::ostream& errors)
    : folder_(std::move(folder)), errors_(errors) {
  read_bests();
  read_recent();
}

// Hands out a copy, so it stays valid when bests_ changes. There is at most one entry per hash:
// read_bests ties the file name to the hash, and keep_run_at erases the old entry before adding.
std::optional<KeptRun> KeptRuns::best(uint64_t level_hash) const {
  for (const KeptRun& run : bests_)
    if (run.level_hash == level_hash) return run;
  return std::nullopt;
}

void KeptRuns::set_aside(const std::string& path, const std::string& why) {
  // The suffix goes after ".replay", so replay_files no longer picks the file up at the next
  // start.
  const std::string aside = path + KEPT_SET_ASIDE_SUFFIX;
  std::error_code error;
  fs::rename(path, aside, error);
  if (error) {
    errors_ << "torvane: " << path << ": " << why << ", and it cannot be set aside ("
            << error.message() << ")\n";
  } else {
    errors_ << "torvane: " << path << ": " << why << ", set aside as " << aside << "\n";
  }
}

// A kept run's file read whole; nullopt (after one line, the file set aside) when it is none.
std::optional<KeptRun> KeptRuns::read_kept(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    set_aside(path, "not a kept run");
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  // A file that will not open is reported but left under its name, as nothing is known about its
  // content.
  if (!file.good() && !file.eof()) {
    errors_ << "torvane: " << path << ": cannot be read\n";
    return std::nullopt;
  }
  std::optional<KeptRun> run = parse_kept(bytes.str());
  if (!run) {
    set_aside(path, "not a kept run");
    return std::nullopt;
  }
  run->replay_path = path;
  return run;
}

// The files of a folder that a kept run's name could have: the rest is left alone, set-aside
// files among them.
static std::vector<std::string> replay_files(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields no entries instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > std::strlen(REPLAY_SUFFIX) && name.ends_with(REPLAY_SUFFIX) && name[0] != '.')
      paths.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting makes the reading and the messages come in the same
  // order each time.
  std::sort(paths.begin(), paths.end());
  return paths;
}

void KeptRuns::read_bests() {
  const std::string folder = folder_ + "/" + KEPT_BEST_FOLDER;
  for (const std::string& path : replay_files(folder)) {
    std::optional<KeptRun> run = read_kept(path);
    if (!run) continue;
    // A best file must carry its own level's hash as its name, and a taken-over run never counts
    // as a best.
    if (fs::path(path).filename().string() != hash_name(run->level_hash) + REPLAY_SUFFIX ||
        run->taken_over) {
      set_aside(path, "not the best of its level");
      continue;
    }
    bests_.push_back(*run);
  }
}

void KeptRuns::read_recent() {
  const std::string folder = folder_ + "/" + KEPT_RECENT_FOLDER;
  for (const std::string& path : replay_files(folder)) {
    std::optional<KeptRun> run = read_kept(path);
    if (!run) continue;
    // Numbering goes on past the highest one found: after files 7 and 12 the next is 13. This
    // keeps names apart when runs share a date.
    next_number_ = std::max(next_number_, file_number(path) + 1);
    recent_.push_back(*run);
  }
  std::sort(recent_.begin(), recent_.end(), newer);
}

bool KeptRuns::write_file(const std::string& path, const std::string& text) {
  const std::string folder = fs::path(path).parent_path().string();
  std::error_code made;
  fs::create_directories(folder, made);
  // The temporary file lies in the target's folder so that the rename stays within one file system
  // and replaces an older file in one step. A folder that could not be made shows up here as a
  // failed mkstemp.
  std::string temp = folder + "/.kept.XXXXXX";
  const int fd = mkstemp(temp.data());  // a name of its own: two games never share one
  if (fd < 0) {
    errors_ << "torvane: " << folder << ": the run cannot be kept (" << std::strerror(errno)
            << ")\n";
    return false;
  }
  bool written = true;
  // write may take only part of the text or be interrupted, so the loop goes on from what is done.
  for (size_t done = 0; done < text.size() && written;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  // The data goes to disk before the rename, so the final name is not given to unwritten content.
  written = written && fsync(fd) == 0;
  // mkstemp creates the file readable by its owner alone.
  fchmod(fd, 0644);
  // close stands first so that it runs even after a failed write.
  written = close(fd) == 0 && written;
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    errors_ << "torvane: " << path << ": the run cannot be kept (" << std::strerror(errno) << ")\n";
    unlink(temp.c_str());
    return false;
  }
  return true;
}

int64_t seconds_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

bool KeptRuns::keep_run(uint64_t level_hash, const std::string& replay_text, int64_t columns,
                        uint64_t passes, bool taken_over) {
  return keep_run_at(level_hash, replay_text, columns, passes, taken_over, seconds_now());
}

bool KeptRuns::keep_text(const std::string& text, const std::string& where) {
  const std::optional<KeptRun> run = parse_kept(text);
  std::vector<Replay> runs;
  std::string error;
  // Both readers must accept the text, it must hold exactly one run, and the two must agree on the
  // level.
  const bool one_run = run && parse_replay_runs(text, where, runs, error) && runs.size() == 1 &&
                       runs.front().header.level_hash == run->level_hash;
  if (!one_run) {
    errors_ << "torvane: " << where << ": not a kept run"
            << (error.empty() ? std::string{} : " (" + error + ")") << ", set aside\n";
    return false;
  }
  const std::string kept(last_line(text));
  // The old kept line is cut off because keep_run_at appends a new one.
  const std::string replay_text = text.substr(0, text.rfind(kept));
  keep_run_at(run->level_hash, replay_text, run->columns, run->passes, run->taken_over, run->date);
  return true;
}

bool KeptRuns::keep_run_at(uint64_t level_hash, const std::string& replay_text, int64_t columns,
                           uint64_t passes, bool taken_over, int64_t date) {
  KeptRun run{.level_hash = level_hash,
              .columns = columns,
              .passes = passes,
              .date = date,
              .taken_over = taken_over,
              .replay_path = {}};
  const std::string text = kept_file_text(replay_text, run);
  char name[64];
  // The number is used up even if the write fails. Date 5000 and number 12 give "5000-000012".
  std::snprintf(name, sizeof name, "%lld-%06llu", static_cast<long long>(date),
                static_cast<unsigned long long>(next_number_++));
  run.replay_path = folder_ + "/" + KEPT_RECENT_FOLDER + "/" + name + REPLAY_SUFFIX;
  if (write_file(run.replay_path, text)) {
    recent_.insert(recent_.begin(), run);
    // Sorting matters for keep_text, whose run may be older than those listed; such a run can even
    // be the one dropped below.
    std::sort(recent_.begin(), recent_.end(), newer);
    while (recent_.size() > KEPT_RECENT_RUNS) {
      std::error_code ignored;
      fs::remove(recent_.back().replay_path, ignored);
      recent_.pop_back();
    }
  }
  const std::optional<KeptRun> old = best(level_hash);
  // A tie keeps the earlier run: against a best of 120 columns, 120 ends here and 121 goes on.
  // With no best yet, even 0 columns is kept.
  if (taken_over || (old && old->columns >= columns)) return false;
  run.replay_path = folder_ + "/" + KEPT_BEST_FOLDER + "/" + hash_name(level_hash) + REPLAY_SUFFIX;
  if (!write_file(run.replay_path, text)) return false;
  // The file of the old best had the same name and is already replaced, so only its entry has to
  // go.
  std::erase_if(bests_, [level_hash](const KeptRun& b) { return b.level_hash == level_hash; });
  bests_.push_back(run);
  return true;
}

}  // namespace shell

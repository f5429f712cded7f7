// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading a replay: line by line, each header, event, check and end line checked as it comes;
// the keys are read by the input script's own parser.
#include "shell/replay_read.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

namespace shell {

namespace {

// Takes digits only, so a sign, a space or an empty word gives nullopt. The 19-character cap keeps
// the sum from wrapping, since nineteen nines still fit in 64 bits, and so `most` need be compared
// only once, at the end. Leading zeros count towards the cap.
std::optional<uint64_t> parse_unsigned(const std::string& word, uint64_t most) {
  if (word.empty() || word.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

// A replay's text read into `replay`; errors name `path` and the line.
bool parse_replay(const std::string& text, const std::string& path, Replay& replay,
                  std::string& error) {
  // Checks and events are appended to `replay` and has_end is never reset first, so the caller
  // must pass a fresh Replay.
  std::istringstream in(text);
  std::string line;
  bool seed = false, display = false, level = false;
  int number = 0;
  // Holds `number` by reference, so an error names the line being read, or the last line once the
  // loop is over.
  const auto fail = [&](const std::string& what) {
    error = path + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Without this a file with CRLF line ends would fail the exact comparison with REPLAY_MAGIC.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line != REPLAY_MAGIC)
      return fail(std::string("not a replay (its first line is not \"") + REPLAY_MAGIC + "\")");
    std::istringstream words(line);
    std::string hash_mark, keyword;
    // Key lines and plain comments are skipped here; the keys are parsed from the same text at the
    // end. The mark must stand alone: "#seed 5" reads as one word and is passed over.
    if (!(words >> hash_mark) || hash_mark != "#" || !(words >> keyword)) continue;
    // The end line closes the run, so a second end is refused too, and no later check can clear
    // has_end.
    if (replay.has_end && (keyword == "check" || keyword == "end" || keyword == "event"))
      return fail("'" + keyword + "' after the end line");
    if (keyword == "version") {
      std::getline(words >> std::ws, replay.version);
    } else if (keyword == "seed") {
      std::string word, extra;
      words >> word;
      const auto value = parse_unsigned(word, UINT32_MAX);
      if (!value || (words >> extra)) return fail("bad seed '" + word + "'");
      replay.header.seed = static_cast<uint32_t>(*value);
      seed = true;
    } else if (keyword == "display") {
      std::string word;
      words >> word;
      const auto mode = parse_display_word(word);
      if (!mode) return fail("bad display mode '" + word + "'");
      replay.header.display_mode = *mode;
      display = true;
    } else if (keyword == "level") {
      std::string word;
      words >> word;
      const auto value = parse_hex_word(word, 16);
      if (!value) return fail("bad level hash '" + word + "'");
      replay.header.level_hash = *value;
      level = true;
    } else if (keyword == "event") {
      std::string pass_word, code_word;
      words >> pass_word >> code_word;
      const auto pass = parse_unsigned(pass_word, UINT64_MAX / 2);
      char* end = nullptr;
      const long code = std::strtol(code_word.c_str(), &end, 10);
      // strtol turns an empty word into 0 and stops quietly at trailing letters, so both are
      // tested beside the range.
      if (!pass || code_word.empty() || *end != '\0' || code < INT32_MIN || code > INT32_MAX)
        return fail("bad event line");
      // Passes must strictly rise because RunFollower walks the events forward once and never
      // looks back.
      if (!replay.events.empty() && *pass <= replay.events.back().first)
        return fail("event of pass " + pass_word + " out of order");
      replay.events.emplace_back(*pass, static_cast<int32_t>(code));
    } else if (keyword == "check" || keyword == "end") {
      std::string pass_word;
      words >> pass_word;
      const auto pass = parse_unsigned(pass_word, UINT64_MAX / 2);
      ReplayCheck check;
      if (!pass || !parse_digest(words, check.digest)) return fail("bad " + keyword + " line");
      check.pass = *pass;
      // Pass 0 is before the run: only the end line of a run that never played stands there.
      if (keyword == "check" && check.pass == 0) return fail("check of pass 0 is outside the run");
      // After a check at pass 600, another check at 600 or an end at 599 is refused, while an end
      // at 600 goes on to replace that check.
      if (!replay.checks.empty() && check.pass <= replay.checks.back().pass &&
          !(keyword == "end" && check.pass == replay.checks.back().pass))
        return fail(keyword + " of pass " + pass_word + " out of order");
      if (keyword == "end" && !replay.checks.empty() && check.pass == replay.checks.back().pass) {
        replay.checks.back() = check;  // ended right on a check: one comparison does for both
      } else {
        replay.checks.push_back(check);
      }
      replay.has_end = keyword == "end";
    }
  }
  if (number == 0) {
    // No line was read, so the count is still 0; errors count lines from 1.
    number = 1;
    return fail("empty, not a replay");
  }
  // The version line may be missing: it is kept but not required.
  if (!seed || !display || !level) return fail("the header lacks its seed, display or level");
  if (replay.checks.empty()) return fail("no check or end line: nothing to verify");
  return replay.keys.parse(text, path, error);
}

// ---- several runs in one file ----

constexpr char RUN_KEYWORD[] = "run";
constexpr size_t RUN_UNSET = static_cast<size_t>(-1);

// The keyword of a "# KEYWORD ..." line, or empty.
std::string comment_keyword(const std::string& line) {
  std::istringstream words(line);
  std::string hash_mark, keyword;
  if (!(words >> hash_mark) || hash_mark != "#" || !(words >> keyword)) return {};
  return keyword;
}

bool is_header_keyword(const std::string& keyword) {
  return keyword == "version" || keyword == "seed" || keyword == "display" || keyword == "level";
}

struct RunStart {
  size_t line = 0;  // index of its "# run" line
  uint32_t seed = 0;
};

// Yields one more piece than there are newlines, the last one empty when the text ends in a
// newline. Joining the pieces with newlines therefore gives back the same text, which run_text
// relies on for its line numbers.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(text.substr(begin, end - begin));
  lines.push_back(text.substr(begin));
  return lines;
}

// The text of one run: its own lines and the first run's header lines (the seed line saying
// `seed`) in their places, every other line blank, so that errors keep their line numbers.
std::string run_text(const std::vector<std::string>& lines, size_t first_run_end, size_t begin,
                     size_t end, std::optional<uint32_t> seed) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool own = i >= begin && i < end;
    const std::string keyword = i < first_run_end ? comment_keyword(lines[i]) : std::string{};
    if (own || i == 0) {
      text += lines[i];
    } else if (i < first_run_end && is_header_keyword(keyword)) {
      // Reached only for later runs, as the first run owns all its header lines. With "# run 2
      // seed 77", the recorded seed line becomes "# seed 77" in the same place.
      text += keyword == "seed" && seed ? "# seed " + std::to_string(*seed) : lines[i];
    }
    if (i + 1 < lines.size()) text += '\n';
  }
  return text;
}

// An end line counts as well, since parse_replay stores both kinds in `checks`.
bool has_check_line(const std::vector<std::string>& lines, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    const std::string keyword = comment_keyword(lines[i]);
    if (keyword == "check" || keyword == "end") return true;
  }
  return false;
}

}  // namespace

bool load_replay(const std::string& path, Replay& replay, std::string& error) {
  std::string text;
  return read_script_text(path, text, error) && parse_replay(text, path, replay, error);
}

bool load_replay_runs(const std::string& path, std::vector<Replay>& runs, std::string& error) {
  std::string text;
  return read_script_text(path, text, error) && parse_replay_runs(text, path, runs, error);
}

// Works in two passes: the run lines are all found and validated first, then each run's text is
// rebuilt and given to parse_replay. A bad run line leaves `runs` untouched, but a later failure
// can leave the runs already read in it.
bool parse_replay_runs(const std::string& text, const std::string& path, std::vector<Replay>& runs,
                       std::string& error) {
  const std::vector<std::string> lines = split_lines(text);
  std::vector<RunStart> starts;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (comment_keyword(lines[i]) != RUN_KEYWORD) continue;
    std::istringstream words(lines[i]);
    std::string hash_mark, keyword, number, seed_word, seed, extra;
    words >> hash_mark >> keyword >> number >> seed_word >> seed;
    const auto run = parse_unsigned(number, UINT64_MAX / 2);
    const auto value = parse_unsigned(seed, UINT32_MAX);
    const std::string where = path + ":" + std::to_string(i + 1) + ": ";
    if (!run || seed_word != "seed" || !value || (words >> extra)) {
      error = where + "bad run line (# run N seed S)";
      return false;
    }
    // The first run has no run line, so the first one found must say 2, the next 3, and so on.
    if (*run != starts.size() + 2) {
      error = where + "run " + number + " out of order";
      return false;
    }
    starts.push_back({i, static_cast<uint32_t>(*value)});
  }
  // Without run lines the whole file is the first run.
  const size_t first_end = starts.empty() ? lines.size() : starts.front().line;
  runs.assign(1, Replay{});
  if (!parse_replay(run_text(lines, first_end, 0, first_end, std::nullopt), path, runs[0], error))
    return false;
  for (size_t r = 0; r < starts.size(); ++r) {
    const size_t begin = starts[r].line + 1;
    const size_t end = r + 1 < starts.size() ? starts[r + 1].line : lines.size();
    // runs.back() is the run just before this line. The test comes ahead of the cut-short case, so
    // even a last run that will be dropped needs its predecessor ended.
    if (!runs.back().has_end) {
      error = path + ":" + std::to_string(starts[r].line + 1) + ": run " + std::to_string(r + 2) +
              " begins before the end line of run " + std::to_string(r + 1);
      return false;
    }
    const bool last = r + 1 == starts.size();
    // parse_replay would refuse such a run and lose the complete ones with it. Only the last run
    // is excused; an earlier one without checks is still an error.
    if (last && !has_check_line(lines, begin, end)) break;  // cut short: nothing to verify
    Replay run;
    if (!parse_replay(run_text(lines, first_end, begin, end, starts[r].seed), path, run, error))
      return false;
    runs.push_back(std::move(run));
  }
  return true;
}

// A recorded 0 means no answer was given, which start-up receives as ANSWER_CANCEL.
int replay_display_answer(const Replay& replay) {
  return replay.header.display_mode != 0 ? replay.header.display_mode : runtime::ANSWER_CANCEL;
}

}  // namespace shell

// Reading a replay: line by line, each header, event, check and end line checked as it comes;
// the keys are read by the input script's own parser.
#include "shell/replay_read.h"

#include <cstdlib>
#include <sstream>

namespace shell {

namespace {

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

}  // namespace

bool load_replay(const std::string& path, Replay& replay, std::string& error) {
  std::string text;
  if (!read_script_text(path, text, error)) return false;

  std::istringstream in(text);
  std::string line;
  bool seed = false, display = false, level = false;
  int number = 0;
  const auto fail = [&](const std::string& what) {
    error = path + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line != REPLAY_MAGIC)
      return fail(std::string("not a replay (its first line is not \"") + REPLAY_MAGIC + "\")");
    std::istringstream words(line);
    std::string hash_mark, keyword;
    if (!(words >> hash_mark) || hash_mark != "#" || !(words >> keyword)) continue;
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
      if (!pass || code_word.empty() || *end != '\0' || code < INT32_MIN || code > INT32_MAX)
        return fail("bad event line");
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
    number = 1;
    return fail("empty, not a replay");
  }
  if (!seed || !display || !level) return fail("the header lacks its seed, display or level");
  if (replay.checks.empty()) return fail("no check or end line: nothing to verify");
  return replay.keys.parse(text, path, error);
}

int replay_display_answer(const Replay& replay) {
  return replay.header.display_mode != 0 ? replay.header.display_mode : runtime::ANSWER_CANCEL;
}

}  // namespace shell

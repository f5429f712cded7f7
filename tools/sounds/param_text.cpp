// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Parser of the tools' `key = value` parameter text and its typed value readers.
#include "tools/sounds/param_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace tools::sounds {

namespace {

std::string trim(const std::string& s) {
  // Including '\r' lets files with CRLF line ends parse like those with plain LF, since
  // read_param_file opens them in binary mode.
  const auto first = s.find_first_not_of(" \t\r");
  // Without this return a blank string would make substr throw std::out_of_range.
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool is_name_char(char c) {
  // The cast is needed because isalnum is undefined for negative char values, such as bytes of
  // UTF-8 text.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
         c == '+';
}

bool is_name(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_name_char(c)) return false;
  return true;
}

// A comment starts at a '#' that opens the line or follows a blank, so "C#4" stays a note.
size_t comment_start(const std::string& line) {
  // In 'note = C#4 # lead' the first '#' follows a 'C' and is passed over, and the second one
  // starts the comment.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return i;
  // As a length for substr, npos keeps the whole line.
  return std::string::npos;
}

std::string format_number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// One number, the whole of `word`; false when it is not one.
bool parse_double(const std::string& word, double& value) {
  const char* first = word.data();
  const char* last = first + word.size();
  if (first != last && *first == '+') ++first;  // from_chars refuses a leading plus
  auto [ptr, ec] = std::from_chars(first, last, value);
  // Trailing text such as "12abc" leaves ptr short of the end. from_chars accepts "inf" and "nan",
  // and a NaN would slip past both comparisons in read_number, hence the isfinite test.
  return ec == std::errc() && ptr == last && std::isfinite(value);
}

}  // namespace

std::string where(const ParamFile& file, int line, const std::string& message) {
  return file.path + ":" + std::to_string(line) + ": " + message;
}

ParamFile parse_param_text(const std::string& text, const std::string& path) {
  ParamFile file;
  file.path = path;
  // The leading section exists even for empty text, so sections.back() below is valid before any
  // header appears.
  file.sections.push_back(ParamSection{});
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    // Counted before blank lines are skipped, so messages carry the 1-based line of the source.
    ++line;
    const std::string content = trim(raw.substr(0, comment_start(raw)));
    if (content.empty()) continue;
    if (content.front() == '[') {
      if (content.back() != ']')
        throw ParamError(where(file, line, "section header must end with ']'"));
      // A lone "[" has already failed the test for ']', so content holds at least two characters
      // here; "[]" yields no words and is refused next.
      const auto words = split_words(content.substr(1, content.size() - 2));
      if (words.empty() || words.size() > 2 || !is_name(words[0]) ||
          (words.size() == 2 && !is_name(words[1])))
        throw ParamError(where(file, line, "section header must be [kind] or [kind name]"));
      // Repeated headers stay separate sections in source order. Which kinds make sense is left to
      // the caller, as effect_from_params does.
      file.sections.push_back(ParamSection{words[0], words.size() == 2 ? words[1] : "", line, {}});
      continue;
    }
    // Only the first '=' splits the line, so a value may contain more of them.
    const auto equals = content.find('=');
    if (equals == std::string::npos)
      throw ParamError(where(file, line, "expected 'key = value', found '" + content + "'"));
    const std::string key = trim(content.substr(0, equals));
    if (!is_name(key)) throw ParamError(where(file, line, "bad key '" + key + "'"));
    // Duplicate keys and empty values are stored as they come; read_layer rejects the former, the
    // number readers the latter.
    file.sections.back().entries.push_back(ParamEntry{key, trim(content.substr(equals + 1)), line});
  }
  return file;
}

ParamFile read_param_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ParamError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return parse_param_text(text.str(), path);
}

std::vector<std::string> split_words(const std::string& value) {
  std::vector<std::string> words;
  std::istringstream in(value);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Both bounds are inclusive, and the message quotes the value as it was written in the source.
double read_number(const ParamFile& file, const ParamEntry& entry, double min, double max) {
  double value = 0.0;
  if (!parse_double(entry.value, value))
    throw ParamError(
        where(file, entry.line, "'" + entry.key + "' needs a number, found '" + entry.value + "'"));
  if (value < min || value > max)
    throw ParamError(where(file, entry.line,
                           "'" + entry.key + "' must be between " + format_number(min) + " and " +
                               format_number(max) + ", found " + entry.value));
  return value;
}

int read_integer(const ParamFile& file, const ParamEntry& entry, int min, int max) {
  // The range check comes first, so the final cast cannot overflow an int.
  const double value = read_number(file, entry, min, max);
  // The test is on the value and not the spelling: "4.0" and "1e1" pass as 4 and 10, "4.5" does
  // not.
  if (value != std::floor(value))
    throw ParamError(
        where(file, entry.line, "'" + entry.key + "' needs a whole number, found " + entry.value));
  return static_cast<int>(value);
}

std::vector<double> read_number_list(const ParamFile& file, const ParamEntry& entry, double min,
                                     double max) {
  std::vector<double> values;
  for (const auto& word : split_words(entry.value)) {
    // Each word becomes an entry with the same key and line, so an error quotes the one bad number
    // and not the whole list. "0 4 7" gives three values, whereas "0,4,7" is a single word and is
    // refused.
    ParamEntry one{entry.key, word, entry.line};
    values.push_back(read_number(file, one, min, max));
  }
  if (values.empty())
    throw ParamError(where(file, entry.line, "'" + entry.key + "' needs at least one number"));
  return values;
}

}  // namespace tools::sounds

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Readable parameter text shared by the sound and music tools: `key = value` lines, `#`
// comments (at a line's start or after a blank), `[kind name]` section headers. Every error names
// the file and line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tools::sounds {

// A source error, already worded as "FILE:LINE: what is wrong".
class ParamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ParamEntry {
  std::string key;
  std::string value;  // trimmed, comment removed; may be empty
  int line = 0;
};

struct ParamSection {
  std::string kind;  // "" for the lines before the first header
  std::string name;  // "" when the header has only a kind
  int line = 0;      // line of the header, 0 for the leading section
  std::vector<ParamEntry> entries;
};

struct ParamFile {
  std::string path;
  std::vector<ParamSection> sections;  // sections[0] is the leading, unnamed one
};

// Parses text; `path` is only used in messages. Throws ParamError.
ParamFile parse_param_text(const std::string& text, const std::string& path);
// Reads and parses a file. Throws ParamError (also when the file cannot be read).
ParamFile read_param_file(const std::string& path);

// "FILE:LINE: message", the form of every error the tools report.
std::string where(const ParamFile& file, int line, const std::string& message);

// Typed readers for one entry; each throws ParamError naming the entry's line.
double read_number(const ParamFile& file, const ParamEntry& entry, double min, double max);
int read_integer(const ParamFile& file, const ParamEntry& entry, int min, int max);
std::vector<double> read_number_list(const ParamFile& file, const ParamEntry& entry, double min,
                                     double max);
// Whitespace-separated words of a value.
std::vector<std::string> split_words(const std::string& value);

}  // namespace tools::sounds

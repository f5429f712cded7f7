// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// settings.conf read line by line, each setting on its own; written back in one piece.
#include "shell/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include "shell/key_names.h"

namespace shell {

// Turns the text of settings.conf into a Settings and back, through a table that gives each
// setting its name, a function that shows it as text and one that reads it. Reading splits the
// text into lines, applies the plain settings one by one, then settles the key and pad bindings
// together, since they can conflict. Writing starts from the lines last read or written and
// replaces those whose setting changed, so the rest of the user's file survives. SettingsStore
// reads the file when built, then merges each change into what the file holds and writes when that
// differs.
struct SettingField {
  std::string name;
  // The text written after the equals sign. Two values count as the same setting when their texts
  // are equal, so different values need different texts.
  std::string (*show)(const Settings&, int action);
  // The value read into `s`; false with `why` when it makes no sense.
  bool (*read)(std::string_view value, Settings& s, int action, std::string& why);
  // Below 0 for a plain setting; parse and changed_in test this to tell the two kinds apart.
  int action = -1;  // the action of a key_ or pad_ field
};

namespace {

using runtime::KeySet;

constexpr char HEADER[] =
    "# Torvane 2022 settings: the game writes this file when you change something in its menu.\n"
    "# Lines it does not know, and comments, are kept as they are.";
constexpr std::string_view VERSION_KEY = "version";
constexpr std::string_view KEY_PREFIX = "key_";
constexpr std::string_view PAD_PREFIX = "pad_";
constexpr std::string_view NONE = "none";

// The result is a view into the caller's text and lives no longer than it. The carriage return is
// stripped so that a file with CRLF line ends reads the same: in "  on\r" first is 2 and last is
// 3, which leaves "on".
std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// ---- each setting: its name, its text, and how it is read ----

std::string on_off(bool value) { return value ? "on" : "off"; }

// Takes six spellings, in lower case only, while on_off writes just two of them. On failure `out`
// is left as it was.
bool read_on_off(std::string_view value, bool& out, std::string& why) {
  if (value == "on" || value == "yes" || value == "true") {
    out = true;
  } else if (value == "off" || value == "no" || value == "false") {
    out = false;
  } else {
    why = "'" + std::string(value) + "' is not on or off";
    return false;
  }
  return true;
}

// Four digits at most, so atoi cannot overflow, and no sign, so "-1" and "00012" are both refused.
// With low 0, high 100 and step 10, "25" passes the digit and range tests but leaves 5 over and is
// refused. `step` must not be 0.
bool read_number(std::string_view value, int low, int high, int step, int& out, std::string& why) {
  int number = 0;
  bool digits = !value.empty() && value.size() <= 4;
  for (char c : value) digits = digits && c >= '0' && c <= '9';
  if (digits) number = std::atoi(std::string(value).c_str());
  if (!digits || number < low || number > high || number % step != 0) {
    why = "'" + std::string(value) + "' is not " + std::to_string(low) + " to " +
          std::to_string(high) + (step > 1 ? " in steps of " + std::to_string(step) : "");
    return false;
  }
  out = number;
  return true;
}

bool read_level(std::string_view value, int& out, std::string& why) {
  return read_number(value, 0, FULL_LEVEL, LEVEL_STEP, out, why);
}

// Indexed by the numeric value of StartMode, so the order here must follow the enum's.
constexpr std::string_view START_NAMES[] = {"ask", "window", "fullscreen"};

// Joins the bound keys with spaces, the form parse_keys splits again, and skips empty slots.
std::string show_keys(const Settings& s, int action) {
  const Binding& b = s.bindings.of(action_at(action));
  std::string text;
  for (const int key : b.keys) {
    if (key == NO_KEY) continue;
    if (!text.empty()) text += ' ';
    text += key_name(key);
  }
  return text;
}

// Fills the slots in the order the words come. `keys` is cleared first and may be half filled on
// failure, so the caller passes a copy it can throw away. Unlike a pad button, an action's keys
// cannot be given as none.
bool parse_keys(std::string_view value, std::array<int, KEYS_PER_ACTION>& keys, std::string& why) {
  keys = {};
  std::istringstream words{std::string(value)};
  size_t count = 0;
  for (std::string word; words >> word;) {
    const int code = key_by_name(word);
    // Pad codes start at SCAN_PAD_FIRST. Refusing them here, and keyboard codes in parse_pad,
    // keeps the two ranges apart, so read_bindings can mark both in one KeySet.
    if (code <= 0 || code >= runtime::SCAN_PAD_FIRST) {
      why = "no key is called '" + word + "'";
      return false;
    }
    if (code == runtime::SCAN_ESCAPE) {
      why = "Escape cannot be bound";
      return false;
    }
    // Tested before the store below, which would otherwise run past the end of the array.
    if (count == KEYS_PER_ACTION) {
      why = "more than " + std::to_string(KEYS_PER_ACTION) + " keys";
      return false;
    }
    keys[count++] = code;
  }
  if (count == 0) why = "no key given";
  return count > 0;
}

std::string show_pad(const Settings& s, int action) {
  const int pad = s.bindings.of(action_at(action)).pad;
  return pad == NO_KEY ? std::string(NONE) : std::string(key_name(pad));
}

bool parse_pad(std::string_view value, int& pad, std::string& why) {
  const int code = value == NONE ? NO_KEY : key_by_name(value);
  if (code == NO_KEY) {
    pad = NO_KEY;
    return true;
  }
  // Codes below SCAN_PAD_FIRST belong to the keyboard. Start and Back are pad buttons too, but are
  // kept out of the bindings.
  if (code < runtime::SCAN_PAD_FIRST || code == runtime::SCAN_PAD_START ||
      code == runtime::SCAN_PAD_BACK) {
    why = "'" + std::string(value) + "' is not a pad button that can be bound";
    return false;
  }
  pad = code;
  return true;
}

// The order here is the order in which text_with appends settings that have no line in the file
// yet.
std::vector<SettingField> make_fields() {
  std::vector<SettingField> fields;
  for (int a = 0; a < ACTION_COUNT; ++a) {
    const std::string name(action_info(action_at(a)).name);
    // Binding fields have no read function: whether a binding holds depends on the other lines, so
    // read_bindings handles them. Calling `read` on one would call a null pointer.
    fields.push_back({std::string(KEY_PREFIX) + name, show_keys, nullptr, a});
    fields.push_back({std::string(PAD_PREFIX) + name, show_pad, nullptr, a});
  }
  fields.push_back({"turbo", [](const Settings& s, int) { return on_off(s.turbo); },
                    [](std::string_view v, Settings& s, int, std::string& why) {
                      return read_on_off(v, s.turbo, why);
                    }});
  fields.push_back({"volume", [](const Settings& s, int) { return std::to_string(s.volume); },
                    [](std::string_view v, Settings& s, int, std::string& why) {
                      return read_level(v, s.volume, why);
                    }});
  fields.push_back({"music", [](const Settings& s, int) { return std::to_string(s.music); },
                    [](std::string_view v, Settings& s, int, std::string& why) {
                      return read_level(v, s.music, why);
                    }});
  fields.push_back({"effects", [](const Settings& s, int) { return std::to_string(s.effects); },
                    [](std::string_view v, Settings& s, int, std::string& why) {
                      return read_level(v, s.effects, why);
                    }});
  fields.push_back({"muted", [](const Settings& s, int) { return on_off(s.muted); },
                    [](std::string_view v, Settings& s, int, std::string& why) {
                      return read_on_off(v, s.muted, why);
                    }});
  fields.push_back({"scale", [](const Settings& s, int) { return std::to_string(s.scale); },
                    [](std::string_view v, Settings& s, int, std::string& why) {
                      return read_number(v, 1, MAX_SCALE, 1, s.scale, why);
                    }});
  fields.push_back({"auto_pause", [](const Settings& s, int) { return on_off(s.auto_pause); },
                    [](std::string_view v, Settings& s, int, std::string& why) {
                      return read_on_off(v, s.auto_pause, why);
                    }});
  fields.push_back({"scaling",
                    [](const Settings& s, int) {
                      return std::string(runtime::SCALING_NAMES[static_cast<int>(s.scaling)]);
                    },
                    [](std::string_view v, Settings& s, int, std::string& why) {
                      // The index found is cast to the enum, so SCALING_NAMES must list the names
                      // in the order of runtime::Scaling.
                      for (int i = 0; i < 3; ++i) {
                        if (v == runtime::SCALING_NAMES[i]) {
                          s.scaling = static_cast<runtime::Scaling>(i);
                          return true;
                        }
                      }
                      why = "'" + std::string(v) + "' is not auto, fill or whole";
                      return false;
                    }});
  fields.push_back(
      {"start",
       [](const Settings& s, int) { return std::string(START_NAMES[static_cast<int>(s.start)]); },
       [](std::string_view v, Settings& s, int, std::string& why) {
         for (int i = 0; i < 3; ++i) {
           if (v == START_NAMES[i]) {
             s.start = static_cast<StartMode>(i);
             return true;
           }
         }
         why = "'" + std::string(v) + "' is not ask, window or fullscreen";
         return false;
       }});
  return fields;
}

const std::vector<SettingField>& fields() {
  // Since the table never changes, the pointers field_named hands out stay valid for the life of
  // the program.
  static const std::vector<SettingField> table = make_fields();  // built once, never changed
  return table;
}

const SettingField* field_named(std::string_view name) {
  for (const SettingField& f : fields()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// A `key = value` line's two halves; false for a comment, a blank or anything else.
bool split_line(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view text = trim(line);
  // A # opens a comment only at the start of a line: "turbo = on # fast" gives the value "on #
  // fast", which is then refused.
  if (text.empty() || text.front() == '#') return false;
  // The first equals sign divides the line, so "a = b = c" gives the key "a" and the value "b =
  // c".
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  key = trim(text.substr(0, equals));
  value = trim(text.substr(equals + 1));
  return true;
}

std::string line_for(const SettingField& f, const Settings& s) {
  return f.name + " = " + f.show(s, f.action);
}

}  // namespace

// Carries over to `kept` only what differs between `before` and `after`. If `kept` has muted off,
// while `before` and `after` both have it on and `after` also turns turbo on, the result has turbo
// on and muted still off. The bindings go over as one set, because taking single ones could bind a
// key twice.
Settings changed_in(const Settings& kept, const Settings& before, const Settings& after) {
  Settings out = kept;
  if (!(before.bindings == after.bindings)) out.bindings = after.bindings;
  for (const SettingField& f : fields()) {
    // Binding fields are passed over: they were copied above and have no read function.
    if (f.action >= 0 || f.show(before, -1) == f.show(after, -1)) continue;
    std::string ignored;
    f.read(f.show(after, -1), out, -1, ignored);
  }
  return out;
}

std::string settings_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks, and HOME
  // is tried instead.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/torvane";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/torvane";
  return {};
}

void SettingsFile::read(const std::string& path, std::ostream& errors) {
  path_ = path;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // A missing file is normal and gets no message. Parsing no text still sets the path, clears
    // the lines and restores the defaults, so the object is ready for write.
    if (errno != ENOENT) errors << "torvane: " << path << ":0: cannot be read, defaults used\n";
    parse("", path, errors);
    return;
  }
  std::ostringstream bytes;
  std::error_code ignored;
  // A directory can be opened as a stream on some systems, so the kind of file is checked before
  // its bytes are read and again below, where anything else falls back to the defaults.
  if (std::filesystem::is_regular_file(path, ignored)) bytes << file.rdbuf();
  if (file.bad() || !std::filesystem::is_regular_file(path, ignored)) {
    errors << "torvane: " << path << ":0: cannot be read, defaults used\n";
    parse("", path, errors);
    return;
  }
  parse(bytes.str(), path, errors);
}

void SettingsFile::parse(std::string_view text, const std::string& path, std::ostream& errors) {
  path_ = path;
  lines_.clear();
  settings_ = Settings{};
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    // Lines are kept exactly as read, comments and carriage returns included, because text_with
    // builds the next file from them. A newline at the very end adds no empty line.
    lines_.emplace_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  // The bindings are read after every other line, all together: a file may move a key from one
  // action to another in either order.
  std::vector<std::pair<const SettingField*, size_t>> binding_lines;
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view key, value;
    if (!split_line(lines_[i], key, value)) continue;
    const auto fail = [&](const std::string& why) {
      errors << "torvane: " << path << ":" << i + 1 << ": " << why << "; the default is used\n";
    };
    // An unknown version is reported, but the remaining lines are still read.
    if (key == VERSION_KEY) {
      if (value != std::to_string(SETTINGS_VERSION))
        fail("version '" + std::string(value) + "' unknown");
      continue;
    }
    const SettingField* f = field_named(key);
    if (f == nullptr) {
      fail("no setting is called '" + std::string(key) + "'");
      continue;
    }
    if (f->action >= 0) {
      binding_lines.emplace_back(f, i);
      continue;
    }
    std::string why;
    // Reading goes into a copy, so a refused value cannot leave settings_ partly changed.
    Settings read = settings_;
    if (f->read(value, read, f->action, why)) {
      settings_ = read;
    } else {
      fail(f->name + ": " + why);
    }
  }
  read_bindings(binding_lines, path, errors);
}

// Works in two steps: each line is parsed on its own into `given`, then rounds look for clashes,
// undoing lines until none is left. It reads the raw text from lines_, so it must run after parse
// has filled that.
void SettingsFile::read_bindings(const std::vector<std::pair<const SettingField*, size_t>>& lines,
                                 const std::string& path, std::ostream& errors) {
  const Bindings defaults;
  std::array<Binding, ACTION_COUNT> given = defaults.all();  // what the file's lines give
  // These line numbers also tell what came from the file from what is a default: a default gives
  // way to a line, and a line that clashes is set back to 0.
  std::array<size_t, ACTION_COUNT> key_line{}, pad_line{};   // 1-based, 0 = the default
  const auto fail = [&](size_t line, const std::string& what) {
    errors << "torvane: " << path << ":" << line << ": " << what << "; the default is used\n";
  };
  for (const auto& [f, i] : lines) {
    std::string_view key, value;
    split_line(lines_[i], key, value);
    // Starts from what earlier lines gave, so a key_ line keeps the action's pad button and a pad_
    // line keeps its keys.
    Binding read = given[static_cast<size_t>(f->action)];
    std::string why;
    const bool pad = f->name.starts_with(PAD_PREFIX);
    if (!(pad ? parse_pad(value, read.pad, why) : parse_keys(value, read.keys, why))) {
      fail(i + 1, f->name + ": " + why);
      continue;
    }
    given[static_cast<size_t>(f->action)] = read;
    (pad ? pad_line : key_line)[static_cast<size_t>(f->action)] = i + 1;
  }
  const auto name = [](size_t a) {
    return std::string(action_info(action_at(static_cast<int>(a))).name);
  };
  const auto revert = [&](size_t a, bool pad) {
    const Binding& d = defaults.of(action_at(static_cast<int>(a)));
    if (pad) {
      given[a].pad = d.pad;
      pad_line[a] = 0;
    } else {
      given[a].keys = d.keys;
      key_line[a] = 0;
    }
  };
  // A key or button a line gives is taken from any action the file left at its default (the
  // file moved it), unless it is that action's only key; given twice, the later line is wrong.
  for (int round = 0; round <= ACTION_COUNT; ++round) {
    // Rebuilt in each round, since a line undone in the last round no longer holds its keys.
    KeySet taken;
    // Going by line number, not by action, lets the earlier of two clashing lines keep the key.
    for (size_t line = 1; line <= lines_.size(); ++line) {
      for (size_t a = 0; a < given.size(); ++a) {
        for (const bool pad : {false, true}) {
          if ((pad ? pad_line : key_line)[a] != line) continue;
          const Binding& b = given[a];
          // Exactly two key slots are handled here and in the tests below; a larger
          // KEYS_PER_ACTION would need changes in each of them.
          const std::array<int, 2> codes{pad ? b.pad : b.keys[0], pad ? NO_KEY : b.keys[1]};
          const auto twice = [&](int c) { return c != NO_KEY && taken[static_cast<size_t>(c)]; };
          if (twice(codes[0]) || twice(codes[1]) || (codes[0] == codes[1] && codes[0] != NO_KEY)) {
            fail(line, std::string(pad ? PAD_PREFIX : KEY_PREFIX) + name(a) +
                           ": a key or button bound twice");
            revert(a, pad);
            continue;
          }
          for (const int c : codes) {
            if (c != NO_KEY) taken.set(static_cast<size_t>(c));
          }
        }
      }
    }
    // Keys are taken away in a copy. `given` keeps the full defaults, so an action gets its key
    // back in the next round if the line that took it is undone.
    std::array<Binding, ACTION_COUNT> result = given;
    bool settled = true;
    for (size_t a = 0; a < result.size() && settled; ++a) {
      for (int& k : result[a].keys) {
        if (key_line[a] == 0 && k != NO_KEY && taken[static_cast<size_t>(k)]) k = NO_KEY;
      }
      if (pad_line[a] == 0 && result[a].pad != NO_KEY &&
          taken[static_cast<size_t>(result[a].pad)]) {
        result[a].pad = NO_KEY;
      }
      if (result[a].keys[0] != NO_KEY || result[a].keys[1] != NO_KEY) continue;
      // Action a lost its only key to a line: that line is the one that makes no sense.
      for (size_t b = 0; b < given.size() && settled; ++b) {
        if (key_line[b] == 0) continue;
        for (const int k : given[b].keys) {
          if (k == NO_KEY || (k != given[a].keys[0] && k != given[a].keys[1])) continue;
          fail(key_line[b],
               std::string(KEY_PREFIX) + name(b) + ": takes the only key of " + name(a));
          revert(b, false);
          settled = false;
          break;
        }
      }
    }
    // Each unsettled round sets one nonzero key_line to 0, so at most ACTION_COUNT rounds can
    // fail, and the one extra round settles.
    if (!settled) continue;
    // If Bindings refuses the set as a whole, all the defaults come back together.
    if (!settings_.bindings.set_all(result)) settings_.bindings = defaults;
    return;
  }
  settings_.bindings = defaults;
}

// Builds the new file from lines_, taking settings_ as what those lines stand for. A line whose
// setting has not changed keeps its own spacing and spelling.
std::string SettingsFile::text_with(const Settings& settings) const {
  std::vector<std::string> out = lines_;
  std::vector<bool> present(fields().size(), false);
  bool has_version = false;
  for (std::string& line : out) {
    std::string_view key, value;
    if (!split_line(line, key, value)) continue;
    if (key == VERSION_KEY) has_version = true;
    for (size_t i = 0; i < fields().size(); ++i) {
      const SettingField& f = fields()[i];
      if (f.name != key) continue;
      if (present[i]) break;  // a second line of one setting stays as it was
      present[i] = true;
      // Comparing shown texts leaves "turbo = yes" alone while turbo stays on; once it is turned
      // off, the line becomes "turbo = off".
      if (f.show(settings, f.action) != f.show(settings_, f.action)) line = line_for(f, settings);
    }
  }
  if (!has_version) {
    // The version goes in first and the header is then put in front of it, so a new file opens
    // with the header.
    out.insert(out.begin(), "version = " + std::to_string(SETTINGS_VERSION));
    if (lines_.empty()) out.insert(out.begin(), HEADER);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  for (size_t i = 0; i < fields().size(); ++i) {
    const SettingField& f = fields()[i];
    // A setting without a line gets one only when it changes, so untouched defaults stay out of
    // the file.
    if (!present[i] && f.show(settings, f.action) != f.show(settings_, f.action)) {
      out.push_back(line_for(f, settings));
    }
  }
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  return text;
}

// Writes a temporary file in full, then renames it over the old one, so a failure on the way
// leaves the old settings in place. The folder must exist already.
bool SettingsFile::write(const Settings& settings, std::string& error) {
  const std::string text = text_with(settings);
  const size_t slash = path_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash);
  // It lies in the target's own folder because rename cannot move a file from one file system to
  // another.
  std::string temp = folder + "/.settings.conf.XXXXXX";
  const int fd = mkstemp(temp.data());  // a name of its own: two games never share one
  if (fd < 0) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  // The message is built before close and unlink, either of which could change errno.
  const auto fail = [&](const char* what) {
    error = temp + ": " + what + " (" + std::strerror(errno) + ")";
    close(fd);
    unlink(temp.c_str());
    return false;
  };
  for (size_t done = 0; done < text.size();) {
    // The leading :: picks the POSIX call over this class's own write. It may take only part of
    // the text, so the loop goes on from `done`, and a call interrupted by a signal is tried
    // again.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write failed");
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // empty or partial file.
  if (fsync(fd) != 0) return fail("write failed");
  // mkstemp creates the file for its owner alone; this makes it readable by others, as a plain
  // settings file is.
  fchmod(fd, 0644);
  // `fail` is not used from here on, since it would close the descriptor a second time.
  if (close(fd) != 0) {
    error = temp + ": write failed (" + std::strerror(errno) + ")";
    unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path_.c_str()) != 0) {
    error = path_ + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  // Only after the rename do lines_ and settings_ move on, so the next text_with compares against
  // what the file really holds. Splitting the text again also turns the two-line HEADER entry into
  // two lines.
  lines_.clear();
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    lines_.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  settings_ = settings;
  return true;
}

}  // namespace shell

namespace shell {

// The file is read at once, with its complaints going to `errors`, which must outlive this object
// because later failures are written there too.
SettingsStore::SettingsStore(std::string path, std::ostream& errors)
    : path_(std::move(path)), errors_(errors) {
  file_.read(path_, errors_);
}

// Merges the change into the file's own settings, not into the running ones, so a value that
// differs from the file but was not changed here is not saved. When nothing differs, the file is
// not touched.
void SettingsStore::settings_changed(const Settings& before, const Settings& after) {
  const Settings kept = changed_in(file_.settings(), before, after);
  if (kept == file_.settings()) return;
  // An error in making the folder is dropped because the write below then fails and reports it.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
  std::string error;
  if (!file_.write(kept, error)) {
    errors_ << "torvane: " << path_ << ": the settings cannot be kept (" << error << ")\n";
  }
}

}  // namespace shell

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The player's settings and their file, settings.conf: `key = value` lines under a version
// line, kept between runs in the XDG config folder. Lines the game does not know, and comments,
// are written back as they were; the file is always written whole (a temporary file renamed).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/sdl_scaling.h"
#include "shell/bindings.h"

namespace shell {

constexpr int SETTINGS_VERSION = 1;
constexpr char SETTINGS_FILE[] = "settings.conf";
constexpr int LEVEL_STEP = 10;  // every level is in tenths
constexpr int FULL_LEVEL = 100;
constexpr int MAX_SCALE = 8;

enum class StartMode : uint8_t { ASK, WINDOW, FULL_SCREEN };

struct Settings {
  Bindings bindings;
  bool turbo = false;
  int volume = FULL_LEVEL;   // the master level, what - and + step
  int music = FULL_LEVEL;    // the music's own level
  int effects = FULL_LEVEL;  // the effects' own level
  bool muted = false;
  int scale = 1;           // the window's picture, every game pixel a scale x scale block
  bool auto_pause = true;  // pause when the window loses the input focus
  StartMode start = StartMode::ASK;
  runtime::Scaling scaling = runtime::Scaling::AUTO;  // how the picture grows to the screen
  bool operator==(const Settings&) const = default;
};

// Told when the player has changed a setting in the menu; `before` and `after` are the run's
// settings around the change.
class SettingsKeeper {
 public:
  virtual ~SettingsKeeper() = default;
  virtual void settings_changed(const Settings& before, const Settings& after) = 0;
};

// The folder of the player's settings: $XDG_CONFIG_HOME/torvane, or ~/.config/torvane when it
// is unset (or not absolute); empty when neither can be had.
std::string settings_folder();

// The settings to keep after the player changed `before` into `after` in the menu: each
// setting that changed takes its new value, every other keeps the file's `kept` (so that a
// command-line option's value, which only this run has, is never written).
Settings changed_in(const Settings& kept, const Settings& before, const Settings& after);

// A settings file as read: the settings it gives, and its lines to write back.
struct SettingField;  // one setting's name, text and reading (settings.cpp)

class SettingsFile {
 public:
  // Reads `path`. A missing file gives the defaults quietly; a file that cannot be read, and
  // each line that makes no sense, say so in one line on `errors` ("FILE:LINE: ...") and give
  // the default for just that setting.
  void read(const std::string& path, std::ostream& errors);
  // Parses text as the file `path` would be read.
  void parse(std::string_view text, const std::string& path, std::ostream& errors);
  const Settings& settings() const { return settings_; }
  // The file's text with `settings` in it: the lines of the settings that differ from the
  // file's changed in place, lines for settings it lacked added, every other line kept.
  std::string text_with(const Settings& settings) const;
  // Writes text_with(settings) in one piece: a temporary file in the same folder, flushed to
  // the disk, renamed over the old one. False (the old file whole) when any step fails; `error`
  // then says why.
  bool write(const Settings& settings, std::string& error);
  // What the file now holds, after a write.
  void written(const Settings& settings) { settings_ = settings; }

 private:
  void read_bindings(const std::vector<std::pair<const SettingField*, size_t>>& lines,
                     const std::string& path, std::ostream& errors);
  std::string path_;
  std::vector<std::string> lines_;
  Settings settings_;
};

// The player's settings file kept up to date: read once at start, written whole after each
// change in the menu (only the settings the player changed; a command-line option's value,
// which only the run has, is never written). A write that fails says so in one line and the
// game plays on.
class SettingsStore : public SettingsKeeper {
 public:
  SettingsStore(std::string path, std::ostream& errors);
  const Settings& file_settings() const { return file_.settings(); }
  void settings_changed(const Settings& before, const Settings& after) override;

 private:
  std::string path_;
  std::ostream& errors_;
  SettingsFile file_;
};

}  // namespace shell

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The menu the pause opens: Resume, Play again, Controls, Sound, Display, (where runs are kept)
// Watch best run, Recent runs and (once a best is kept) Practice, Quit, and the pages
// behind them. It is worked with the menu's own keys (the arrows or W/S, Enter or Space,
// Escape; the pad's D-pad, A or Start, B or Back) and the pointer; it changes the player's
// settings and says what the session does next. Its texts live in fixed buffers of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/overlay.h"
#include "shell/settings.h"

namespace shell {

enum class MenuPage : uint8_t { TOP, CONTROLS, SOUND, DISPLAY, RECENT, PRACTICE };

// Where the menu is worked, for the words of its help line and the rows it shows: in the game's
// own window, in a browser tab (Escape ends the run; the window's display rows are the
// browser's), or on a touch screen (a tap picks a row).
enum class MenuPlace : uint8_t { WINDOW, PAGE, TOUCH };

// What the session does after a step of the menu.
enum class MenuOutcome : uint8_t { STAY, RESUME, PLAY_AGAIN, QUIT, FULL_SCREEN, WATCH, PRACTICE };

// The kept runs the Recent runs page lists: the most that fit with its Back row.
constexpr int RECENT_ROWS = runtime::MENU_ROWS - 1;

// The menu's keys in one step: pressed in this step (down now, up in the one before).
struct MenuKeys {
  bool up = false, down = false, left = false, right = false;
  bool pick = false;      // Enter, Space, the pad's A or Start
  bool back = false;      // Escape, the pad's B or Back
  bool pad_b = false;     // the pad's B: back, but on the top page it resumes (it never quits)
  int first_pressed = 0;  // any key or button pressed in this step (for binding), 0 for none
};

// The menu's keys among the player's keys pressed in this step.
MenuKeys menu_keys(const runtime::KeySet& pressed);

class Menu {
 public:
  // The top page with Resume chosen.
  void open();
  // One step: moves the choice, changes `settings` (and says so in `changed`), and says what
  // the session does next.
  MenuOutcome step(const MenuKeys& keys, Settings& settings, bool& changed);
  // The pointer over row `row` of the page shown (-1: over none); `clicked` picks it.
  MenuOutcome point(int row, bool clicked, Settings& settings, bool& changed);
  // The overlay's menu part for the page shown: title, rows, choice, note, keys.
  void describe(runtime::Overlay& overlay, const Settings& settings);

  // Where the menu is worked from now on.
  void set_place(MenuPlace place) { place_ = place; }
  // Offers Watch best run and Recent runs (where the player's runs are kept): whether a best is
  // kept, and the rows of the recent runs in words, the newest first (at most RECENT_ROWS).
  void offer_kept_runs(bool best_kept, const runtime::MenuText* rows, int count);
  // After WATCH: -1 for the best run, else the index of the recent run picked.
  int watch_choice() const { return watch_choice_; }
  // Offers Practice (after offer_kept_runs): the stretches of the level, every
  // PRACTICE_STRETCH_COLUMNS columns, up to the furthest column of the map the best run reached
  // on its first time through (0: no best, no Practice row).
  void offer_practice(int furthest_column);
  // After PRACTICE: the column where the stretch picked begins.
  int practice_column() const { return practice_column_; }

  MenuPage page() const { return page_; }
  int selected() const { return selected_; }
  bool waiting_for_key() const { return waiting_; }

 private:
  int rows() const;
  int top_row(int index) const;  // the row of the top page as TOP_ROWS counts it
  int top_index(int row) const;  // the index of a row of the top page (it is shown)
  int practice_stretches() const;
  int controls_actions() const;  // the actions the Controls page lists, where it is worked
  int turbo_row() const { return controls_actions(); }
  bool offers_practice() const { return offers_kept_ && practice_furthest_ > 0; }
  void go_to(MenuPage page);
  MenuOutcome pick(Settings& settings, bool& changed);
  void adjust(int direction, Settings& settings, bool& changed);
  void take_key(int code, Settings& settings, bool& changed);
  void say(std::string_view text);

  MenuPage page_ = MenuPage::TOP;
  int selected_ = 0;
  int column_ = 0;  // on the Controls page: first key, second key, pad button
  bool waiting_ = false;
  MenuPlace place_ = MenuPlace::WINDOW;
  runtime::MenuText note_{};
  bool offers_kept_ = false;
  bool best_kept_ = false;
  std::array<runtime::MenuText, RECENT_ROWS> recent_rows_{};
  int recent_count_ = 0;
  int watch_choice_ = -1;
  int practice_furthest_ = 0;
  int practice_column_ = 0;
};

}  // namespace shell

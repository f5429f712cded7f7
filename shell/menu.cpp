// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The menu's pages, what each row does, and the lines that show them.
#include "shell/menu.h"

#include <algorithm>
#include <cstdio>

#include "shell/key_names.h"
#include "shell/take_over.h"

namespace shell {

namespace {

using runtime::KeySet;

// Moves a player through six menu pages, edits the settings in place and writes out the lines that
// show them. menu_keys reduces a key set to a few flags; Menu::step takes those, and Menu::point a
// pointed row, and both hand on to pick, while step also calls adjust and take_key. What the menu
// cannot do itself goes back as a MenuOutcome, and `changed` tells the caller that the settings
// differ. The page, row, column and waiting flag are shared by all of these, and describe draws
// from them, so row numbers must mean the same in rows, pick, adjust and describe.
constexpr std::string_view TOP_ROWS[] = {"RESUME",      "PLAY AGAIN", "CONTROLS",
                                         "SOUND",       "DISPLAY",    "WATCH BEST RUN",
                                         "RECENT RUNS", "PRACTICE",   "QUIT"};
// The values index TOP_ROWS, so both lists keep one order. top_row also relies on the kept runs'
// rows following Display, with Practice just before Quit.
enum TopRow {
  RESUME_ROW,
  PLAY_AGAIN_ROW,
  CONTROLS_ROW,
  SOUND_ROW,
  DISPLAY_ROW,
  WATCH_BEST_ROW,
  RECENT_RUNS_ROW,
  PRACTICE_ROW,
  QUIT_ROW
};
// The five rows up to Display, and Quit. With both kept rows and Practice the page has 6 + 2 + 1 =
// 9 rows, the length of TOP_ROWS.
constexpr int TOP_COUNT = 6;  // without the kept runs' rows
constexpr int KEPT_ROWS = 2;  // Watch best run, Recent runs (Practice besides once a best is kept)

// The Controls page: the actions, turbo, reset, back. Full screen, the last action, is the
// browser's own in a page, which lists the actions before it.
constexpr int CONTROLS_AFTER_ACTIONS = 3;
// controls_actions hides full screen by counting one action fewer, which works only while it is
// the last one.
static_assert(action_at(ACTION_COUNT - 1) == Action::FULL_SCREEN);

// Back has no name here or in DisplayRow: it is the row after the last named one, hence counts of
// 4 + 1 = 5 and 5 + 1 = 6.
enum SoundRow { VOLUME_ROW, MUSIC_ROW, EFFECTS_ROW, MUTE_ROW };
constexpr int SOUND_COUNT = 5;
enum DisplayRow { SCALE_ROW, FULL_SCREEN_ROW, AUTO_PAUSE_ROW, START_ROW, SCALING_ROW };
constexpr int DISPLAY_COUNT = 6;
constexpr int COLUMNS = 3;  // two keys and a pad button
// The number of names in START_NAMES, as SCALINGS is for SCALING_NAMES; adjust wraps by these
// counts, so a new choice needs both a name and a higher count.
constexpr int START_MODES = 3;
constexpr int SCALINGS = 3;

// Indexed by the value of MenuPage, so a page added or moved there must be added or moved here
// too.
constexpr std::string_view TITLES[] = {"PAUSED",  "CONTROLS",    "SOUND",
                                       "DISPLAY", "RECENT RUNS", "PRACTICE"};
constexpr std::string_view KEYS_HELP = "ARROWS: CHOOSE \u00b7 ENTER: PICK \u00b7 ESC: BACK";
constexpr std::string_view TOP_KEYS_HELP = "ARROWS: CHOOSE \u00b7 ENTER: PICK \u00b7 ESC: QUIT";
// In a browser tab Escape ends the run (the page offers another); on a touch screen a tap picks.
constexpr std::string_view PAGE_TOP_KEYS_HELP =
    "ARROWS: CHOOSE \u00b7 ENTER: PICK \u00b7 ESC: END THE RUN";
constexpr std::string_view TOUCH_KEYS_HELP = "TAP A ROW TO PICK IT";
// Spaced for the rows describe prints: the label fills 12 places and each key cell 11, so cells
// start at 12, 23 and 34, and the names one further, after the bracket or blank.
constexpr std::string_view CONTROLS_HEAD = "             KEY        KEY        PAD";
constexpr std::string_view START_NAMES[] = {"ASK", "WINDOW", "FULL SCREEN"};
// By runtime::Scaling: AUTO fills only where whole factors would leave much of the screen black.
constexpr std::string_view SCALING_NAMES[] = {"AUTO", "FILL THE SCREEN", "WHOLE FACTORS ONLY"};

bool any(const KeySet& keys, std::initializer_list<int> codes) {
  return std::any_of(codes.begin(), codes.end(),
                     [&keys](int c) { return keys[static_cast<size_t>(c)]; });
}

const char* on_off(bool on) { return on ? "ON" : "OFF"; }

// A key's name for a cell of the Controls page, "-" for an empty place.
std::string_view cell_name(int code) { return code == NO_KEY ? "-" : key_name(code); }

// Picked (not stepped with left or right), a level goes up a tenth, and from full back to none.
void step_level_round(int row, Settings& settings, bool& changed) {
  // Mute and Back have no level: the pointer stays null and nothing is changed.
  int* level = row == VOLUME_ROW    ? &settings.volume
               : row == MUSIC_ROW   ? &settings.music
               : row == EFFECTS_ROW ? &settings.effects
                                    : nullptr;
  if (level == nullptr) return;
  *level = *level >= FULL_LEVEL ? 0 : *level + LEVEL_STEP;
  changed = true;
}

}  // namespace

// Several flags can be set at once; Menu::step decides which of them counts first.
MenuKeys menu_keys(const KeySet& pressed) {
  MenuKeys keys;
  keys.up = any(pressed, {runtime::SCAN_W, runtime::SCAN_UP, runtime::SCAN_PAD_UP});
  keys.down = any(pressed, {runtime::SCAN_S, runtime::SCAN_DOWN, runtime::SCAN_PAD_DOWN});
  keys.left = any(pressed, {runtime::SCAN_A, runtime::SCAN_LEFT, runtime::SCAN_PAD_LEFT});
  keys.right = any(pressed, {runtime::SCAN_D, runtime::SCAN_RIGHT, runtime::SCAN_PAD_RIGHT});
  keys.pick = any(pressed, {runtime::SCAN_ENTER, runtime::SCAN_KEYPAD_ENTER, runtime::SCAN_SPACE,
                            runtime::SCAN_PAD_A, runtime::SCAN_PAD_START});
  keys.back = any(pressed, {runtime::SCAN_ESCAPE, runtime::SCAN_PAD_B, runtime::SCAN_PAD_BACK});
  // B alone resumes from the top page while Escape and Back quit, so B pressed together with
  // either of those does not count as B.
  keys.pad_b =
      pressed[runtime::SCAN_PAD_B] && !any(pressed, {runtime::SCAN_ESCAPE, runtime::SCAN_PAD_BACK});
  // Starts at 1 because a first_pressed of 0 means no key. When several are pressed the lowest
  // code wins.
  for (int code = 1; code < runtime::SCAN_CODES; ++code) {
    if (pressed[static_cast<size_t>(code)]) {
      keys.first_pressed = code;
      break;
    }
  }
  return keys;
}

// Starts on Resume each time, and drops a wait for a key or a note left from before.
void Menu::open() { go_to(MenuPage::TOP); }

// Lines beyond RECENT_ROWS are dropped and a negative count is taken as none. `rows` must hold at
// least as many lines as are copied. The two rows show even without a best; picking Watch then
// only leaves a note.
void Menu::offer_kept_runs(bool best_kept, const runtime::MenuText* rows, int count) {
  offers_kept_ = true;
  best_kept_ = best_kept;
  recent_count_ = std::clamp(count, 0, RECENT_ROWS);
  std::copy_n(rows, recent_count_, recent_rows_.begin());
}

// A column of zero or less means there is no stretch to offer.
void Menu::offer_practice(int furthest_column) {
  practice_furthest_ = std::max(furthest_column, 0);
}

// The stretches the best run reached: one begins at column 1 and every PRACTICE_STRETCH_COLUMNS
// after it.
int Menu::practice_stretches() const {
  // Rounds up, so a stretch just entered counts: with stretches of S columns, reaching column S
  // gives (S - 1) / S + 1 = 1, and column S + 1 gives S / S + 1 = 2.
  return practice_furthest_ <= 0 ? 0 : (practice_furthest_ - 1) / PRACTICE_STRETCH_COLUMNS + 1;
}

int Menu::controls_actions() const {
  return place_ == MenuPlace::WINDOW ? ACTION_COUNT : ACTION_COUNT - 1;
}

// Clears the row and the note as well, so a caller wanting another row or a message has to set it
// after this call.
void Menu::go_to(MenuPage page) {
  page_ = page;
  selected_ = 0;
  column_ = 0;
  waiting_ = false;
  note_[0] = '\0';
}

// Counts the closing Back or Quit row too; pick takes rows() - 1 for Back on the pages below the
// top.
int Menu::rows() const {
  switch (page_) {
    case MenuPage::TOP:  // the window's display rows are the browser's own in a page
      // In a window with everything offered this is 6 + 2 + 1 - 0 = 9; in a page with nothing
      // offered, 6 + 0 + 0 - 1 = 5.
      return TOP_COUNT + (offers_kept_ ? KEPT_ROWS : 0) + (offers_practice() ? 1 : 0) -
             (place_ == MenuPlace::WINDOW ? 0 : 1);
    case MenuPage::RECENT:
      return recent_count_ + 1;
    case MenuPage::PRACTICE:
      return practice_stretches() + 1;
    case MenuPage::CONTROLS:
      return controls_actions() + CONTROLS_AFTER_ACTIONS;
    case MenuPage::SOUND:
      return SOUND_COUNT;
    case MenuPage::DISPLAY:
      return DISPLAY_COUNT;
  }
  return 0;
}

// Cuts the text to the note's size less one byte for the ending zero. The count is in bytes, and
// the middle dot takes two in UTF-8.
void Menu::say(std::string_view text) {
  const size_t n = std::min(text.size(), note_.size() - 1);
  std::copy_n(text.begin(), n, note_.begin());
  note_[n] = '\0';
}

// A wait for a key comes before everything, then back, which ends the step. Moving, adjusting and
// picking can all happen in one step, in that order, so a pick acts on the row just moved to.
MenuOutcome Menu::step(const MenuKeys& keys, Settings& settings, bool& changed) {
  changed = false;
  // The key goes to the binding and not to the menu, so arrows and Enter can be bound as well.
  // With nothing pressed the wait goes on.
  if (waiting_) {
    if (keys.first_pressed != 0) take_key(keys.first_pressed, settings, changed);
    return MenuOutcome::STAY;
  }
  if (keys.back) {
    if (page_ == MenuPage::TOP) {  // Escape and Back quit, as they do in play
      return keys.pad_b ? MenuOutcome::RESUME : MenuOutcome::QUIT;
    }
    // Read before go_to overwrites page_, because the row to select depends on the page left.
    const MenuPage from = page_;
    go_to(MenuPage::TOP);
    selected_ = from == MenuPage::CONTROLS   ? CONTROLS_ROW
                : from == MenuPage::SOUND    ? SOUND_ROW
                : from == MenuPage::RECENT   ? RECENT_RUNS_ROW
                : from == MenuPage::PRACTICE ? top_index(PRACTICE_ROW)
                                             : DISPLAY_ROW;
    return MenuOutcome::STAY;
  }
  if (keys.up || keys.down) {
    // Going up adds rows() - 1 instead of subtracting 1, which keeps the sum from going negative:
    // from row 0 of 9, (0 + 8) % 9 = 8, the last row. Down wins when both are pressed.
    selected_ = (selected_ + (keys.down ? 1 : rows() - 1)) % rows();
    note_[0] = '\0';
  }
  if (keys.left || keys.right) adjust(keys.right ? 1 : -1, settings, changed);
  if (keys.pick) return pick(settings, changed);
  return MenuOutcome::STAY;
}

// Pointing only selects; a click also picks. Rows outside the page are ignored, and so is
// everything while a key is awaited, so the action being bound cannot change under the wait.
MenuOutcome Menu::point(int row, bool clicked, Settings& settings, bool& changed) {
  changed = false;
  if (waiting_ || row < 0 || row >= rows()) return MenuOutcome::STAY;
  // A note stays while the pointer rests on its row, and goes once another row is pointed at.
  if (row != selected_) note_[0] = '\0';
  selected_ = row;
  return clicked ? pick(settings, changed) : MenuOutcome::STAY;
}

// The top page's row at an index: a page has no Display row (the browser's own), and the kept
// runs' rows come before Quit where they are offered.
int Menu::top_row(int index) const {
  // The shift past Display comes first, so that the tests below compare TopRow values: in a page,
  // index 4 becomes 5, Watch best run, or Quit when no kept runs are offered.
  if (place_ != MenuPlace::WINDOW && index >= DISPLAY_ROW) ++index;
  if (!offers_kept_ && index >= WATCH_BEST_ROW) return QUIT_ROW;
  // With the kept runs offered but no practice, index 7 is Quit and not Practice.
  if (!offers_practice() && index >= PRACTICE_ROW) return QUIT_ROW;
  return index;
}

// Undoes only the shift for Display: in a page Practice goes from 7 to 6. Rows hidden further down
// are not counted, so this does not suit Quit.
int Menu::top_index(int row) const {
  return place_ != MenuPlace::WINDOW && row > DISPLAY_ROW ? row - 1 : row;
}

// Page changes and settings are dealt with here and give STAY; any other outcome is for the caller
// to carry out.
MenuOutcome Menu::pick(Settings& settings, bool& changed) {
  // Taken before go_to can switch the page, since rows() depends on it.
  const bool last_row = selected_ == rows() - 1;
  switch (page_) {
    case MenuPage::TOP:
      switch (top_row(selected_)) {
        case RESUME_ROW:
          return MenuOutcome::RESUME;
        case PLAY_AGAIN_ROW:
          return MenuOutcome::PLAY_AGAIN;
        case CONTROLS_ROW:
          go_to(MenuPage::CONTROLS);
          break;
        case SOUND_ROW:
          go_to(MenuPage::SOUND);
          break;
        case DISPLAY_ROW:
          go_to(MenuPage::DISPLAY);
          break;
        case WATCH_BEST_ROW:
          if (!best_kept_) {
            say("NO RUN KEPT ON THIS LEVEL YET");
            break;
          }
          // -1 stands for the best run; the recent runs use their row, from 0 up.
          watch_choice_ = -1;
          return MenuOutcome::WATCH;
        case RECENT_RUNS_ROW:
          go_to(MenuPage::RECENT);
          // Said after go_to, which would have wiped it.
          if (recent_count_ == 0) say("NO RUNS KEPT YET");
          break;
        case PRACTICE_ROW:
          go_to(MenuPage::PRACTICE);
          break;
        case QUIT_ROW:
          return MenuOutcome::QUIT;
      }
      return MenuOutcome::STAY;
    case MenuPage::RECENT:
      if (last_row) {
        go_to(MenuPage::TOP);
        selected_ = RECENT_RUNS_ROW;
        return MenuOutcome::STAY;
      }
      // The row is also the run's place among the lines given to offer_kept_runs.
      watch_choice_ = selected_;
      return MenuOutcome::WATCH;
    case MenuPage::PRACTICE:
      if (last_row) {
        go_to(MenuPage::TOP);
        selected_ = top_index(PRACTICE_ROW);
        return MenuOutcome::STAY;
      }
      // The same sum describe prints on the row: the first is column 1, the second 1 +
      // PRACTICE_STRETCH_COLUMNS.
      practice_column_ = 1 + selected_ * PRACTICE_STRETCH_COLUMNS;
      return MenuOutcome::PRACTICE;
    case MenuPage::CONTROLS:
      if (last_row) {
        go_to(MenuPage::TOP);
        selected_ = CONTROLS_ROW;
      } else if (selected_ == turbo_row()) {
        settings.turbo = !settings.turbo;
        changed = true;
      } else if (selected_ == turbo_row() + 1) {  // reset
        // Compared before the reset, as afterwards the difference would be gone. Bindings already
        // at their defaults report no change, though the note appears all the same.
        changed = !(settings.bindings == Bindings());
        settings.bindings.reset();
        say("THE DEFAULT CONTROLS ARE BACK");
      } else {
        // Only marks the wait: the key comes with a later step, which passes it to take_key for
        // this row and column.
        waiting_ = true;
        say(column_ == COLUMNS - 1 ? "PRESS A PAD BUTTON \u00b7 ESC: CANCEL"
                                   : "PRESS A KEY \u00b7 ESC: CANCEL");
      }
      return MenuOutcome::STAY;
    case MenuPage::SOUND:
      if (last_row) {
        go_to(MenuPage::TOP);
        selected_ = SOUND_ROW;
      } else if (selected_ == MUTE_ROW) {
        settings.muted = !settings.muted;
        changed = true;
      } else {
        step_level_round(selected_, settings, changed);  // a tap or a click steps a level
      }
      return MenuOutcome::STAY;
    case MenuPage::DISPLAY:
      if (last_row) {
        go_to(MenuPage::TOP);
        selected_ = DISPLAY_ROW;
        return MenuOutcome::STAY;
      }
      // Not a setting kept here, so the caller is asked to do it.
      if (selected_ == FULL_SCREEN_ROW) return MenuOutcome::FULL_SCREEN;
      // Picking works as a step to the right: the scale stops at its highest, while the start mode
      // and scaling wrap round to the first.
      adjust(1, settings, changed);
      return MenuOutcome::STAY;
  }
  return MenuOutcome::STAY;
}

void Menu::adjust(int direction, Settings& settings, bool& changed) {
  // Stops at both ends, unlike a pick, which goes from full to none. At an end nothing moves and
  // `changed` stays false.
  const auto step_level = [&](int& level) {
    const int next = std::clamp(level + direction * LEVEL_STEP, 0, FULL_LEVEL);
    changed = next != level;
    level = next;
  };
  switch (page_) {
    case MenuPage::TOP:
    case MenuPage::RECENT:
    case MenuPage::PRACTICE:
      return;
    case MenuPage::CONTROLS:
      // Only action rows have cells. The column stops at either end and is kept while moving
      // between rows, so a whole column can be bound in turn.
      if (selected_ < controls_actions()) column_ = std::clamp(column_ + direction, 0, COLUMNS - 1);
      // A switch has two states, so left and right do the same.
      if (selected_ == turbo_row()) {
        settings.turbo = !settings.turbo;
        changed = true;
      }
      return;
    case MenuPage::SOUND:
      if (selected_ == VOLUME_ROW) step_level(settings.volume);
      if (selected_ == MUSIC_ROW) step_level(settings.music);
      if (selected_ == EFFECTS_ROW) step_level(settings.effects);
      if (selected_ == MUTE_ROW) {
        settings.muted = !settings.muted;
        changed = true;
      }
      return;
    case MenuPage::DISPLAY:
      if (selected_ == SCALE_ROW) {
        const int next = std::clamp(settings.scale + direction, 1, MAX_SCALE);
        changed = next != settings.scale;
        settings.scale = next;
        // Only when the scale moved; at 1 or MAX_SCALE a further push says nothing.
        if (changed) say("THE NEW SCALE SHOWS AT THE NEXT START");
      } else if (selected_ == AUTO_PAUSE_ROW) {
        settings.auto_pause = !settings.auto_pause;
        changed = true;
      } else if (selected_ == START_ROW) {
        // The count is added because a C++ remainder keeps the sign: left from ASK gives (0 - 1 +
        // 3) % 3 = 2, FULL SCREEN.
        settings.start = static_cast<StartMode>(
            (static_cast<int>(settings.start) + direction + START_MODES) % START_MODES);
        changed = true;
      } else if (selected_ == SCALING_ROW) {
        // Wraps likewise: right from WHOLE FACTORS ONLY gives (2 + 1 + 3) % 3 = 0, AUTO.
        settings.scaling = static_cast<runtime::Scaling>(
            (static_cast<int>(settings.scaling) + direction + SCALINGS) % SCALINGS);
        changed = true;
      }
      return;
  }
}

// One key ends the wait whatever comes of it; after a refusal the cell has to be picked again.
void Menu::take_key(int code, Settings& settings, bool& changed) {
  const bool pad_column = column_ == COLUMNS - 1;
  // The pad's Back cancels only in the pad column; in a key column it goes on to bind_key like any
  // other code.
  if (code == runtime::SCAN_ESCAPE || (pad_column && code == runtime::SCAN_PAD_BACK)) {
    waiting_ = false;
    say("NOTHING CHANGED");
    return;
  }
  // The selected row is still the action picked, since neither step nor point moves it during a
  // wait.
  const Action action = action_at(selected_);
  // Kept for the comparison at the end, so that a key bound where it already was does not count as
  // a change, whatever the result says.
  const Bindings before = settings.bindings;
  const BindResult result = pad_column ? settings.bindings.bind_pad(action, code)
                                       : settings.bindings.bind_key(action, column_, code);
  switch (result) {
    case BindResult::BOUND:
      say("BOUND");
      break;
    case BindResult::SWAPPED:
      say("SWAPPED WITH THE ACTION THAT HAD IT");
      break;
    case BindResult::REFUSED_ESCAPE:
      say("REFUSED: ESCAPE IS NOBODY'S");
      break;
    case BindResult::REFUSED_LAST:
      say("REFUSED: THAT WOULD LEAVE AN ACTION WITHOUT A KEY");
      break;
    case BindResult::REFUSED_NOT_PAD:
      // One result covers both mix-ups, a key in the pad column and a pad button in a key column;
      // the column tells which.
      say(pad_column ? "REFUSED: PRESS A PAD BUTTON" : "REFUSED: PRESS A KEY");
      break;
  }
  changed = !(before == settings.bindings);
  waiting_ = false;
}

// Fills just the rows that rows() counts; later entries of menu_rows keep what they held, so
// menu_row_count has to be respected when drawing.
void Menu::describe(runtime::Overlay& overlay, const Settings& settings) {
  overlay.dimmed = true;
  overlay.title = TITLES[static_cast<size_t>(page_)];
  overlay.menu_selected = selected_;
  overlay.menu_row_count = rows();
  // Touch comes first because its hint holds on every page; only then does it matter whether this
  // is the top page, and where it is shown.
  overlay.keys_line = place_ == MenuPlace::TOUCH  ? TOUCH_KEYS_HELP
                      : page_ != MenuPage::TOP    ? KEYS_HELP
                      : place_ == MenuPlace::PAGE ? PAGE_TOP_KEYS_HELP
                                                  : TOP_KEYS_HELP;
  overlay.keys_line2 = page_ == MenuPage::CONTROLS ? CONTROLS_HEAD : std::string_view{};
  overlay.note = note_;
  // Text too long for a row is cut, and the row still ends in a zero.
  const auto put = [&overlay](int row, const char* format, auto... values) {
    auto& line = overlay.menu_rows[static_cast<size_t>(row)];
    if constexpr (sizeof...(values) == 0) {
      std::snprintf(line.data(), line.size(), "%s", format);  // a plain text is no format
    } else {
      std::snprintf(line.data(), line.size(), format, values...);
    }
  };
  // A cell of the Controls page: the chosen one in brackets, "..." while its key is awaited.
  const auto cell = [this](int row, int column, std::string_view name, auto& out) {
    // Blanks stand where the brackets would be, so a cell keeps its width and the columns do not
    // shift as the choice moves.
    const bool chosen = row == selected_ && column == column_;
    if (chosen && waiting_) name = "...";
    std::snprintf(out.data(), out.size(), chosen ? "[%.*s]" : " %.*s ",
                  static_cast<int>(name.size()), name.data());
  };
  switch (page_) {
    case MenuPage::TOP:
      for (int row = 0; row < rows(); ++row) {
        // The name is looked up through top_row, as pick does, so a row shows what picking it will
        // do.
        const std::string_view name = TOP_ROWS[top_row(row)];
        put(row, "%.*s", static_cast<int>(name.size()), name.data());
      }
      break;
    case MenuPage::RECENT:
      for (int row = 0; row < recent_count_; ++row) put(row, "%s", recent_rows_[row].data());
      put(recent_count_, "BACK");
      break;
    case MenuPage::PRACTICE:
      for (int row = 0; row < practice_stretches(); ++row)
        put(row, "COLUMN %d", 1 + row * PRACTICE_STRETCH_COLUMNS);
      put(practice_stretches(), "BACK");
      break;
    case MenuPage::CONTROLS:
      for (int row = 0; row < controls_actions(); ++row) {
        const Binding& b = settings.bindings.of(action_at(row));
        // Of 16 bytes, two go to the brackets or blanks and one to the ending zero, leaving 13 for
        // the name.
        std::array<std::array<char, 16>, COLUMNS> cells{};
        cell(row, 0, cell_name(b.keys[0]), cells[0]);
        cell(row, 1, cell_name(b.keys[1]), cells[1]);
        cell(row, 2, cell_name(b.pad), cells[2]);
        const std::string_view label = action_info(action_at(row)).label;
        // These are least widths: a longer label or cell is not cut but pushes the rest of the row
        // out of line with the heading.
        put(row, "%-12.*s%-11s%-11s%s", static_cast<int>(label.size()), label.data(),
            cells[0].data(), cells[1].data(), cells[2].data());
      }
      put(turbo_row(), "TURBO FIRE: %s", on_off(settings.turbo));
      put(turbo_row() + 1, "RESET TO DEFAULTS");
      put(turbo_row() + 2, "BACK");
      break;
    case MenuPage::SOUND:
      put(VOLUME_ROW, "VOLUME  < %3d%% >", settings.volume);
      put(MUSIC_ROW, "MUSIC   < %3d%% >", settings.music);
      put(EFFECTS_ROW, "EFFECTS < %3d%% >", settings.effects);
      put(MUTE_ROW, "MUTE: %s", on_off(settings.muted));
      put(SOUND_COUNT - 1, "BACK");
      break;
    case MenuPage::DISPLAY: {
      // The value indexes the table unchecked, so the setting must be one of the named modes; the
      // same goes for the scaling below.
      const std::string_view start = START_NAMES[static_cast<size_t>(settings.start)];
      put(SCALE_ROW, "WINDOW SCALE < %d >", settings.scale);
      put(FULL_SCREEN_ROW, "FULL SCREEN OR WINDOW (F11)");
      put(AUTO_PAUSE_ROW, "PAUSE WHEN THE WINDOW IS LEFT: %s", on_off(settings.auto_pause));
      put(START_ROW, "AT START: %.*s", static_cast<int>(start.size()), start.data());
      const std::string_view scaling = SCALING_NAMES[static_cast<size_t>(settings.scaling)];
      put(SCALING_ROW, "SCALING: %.*s", static_cast<int>(scaling.size()), scaling.data());
      put(DISPLAY_COUNT - 1, "BACK");
      break;
    }
  }
}

}  // namespace shell

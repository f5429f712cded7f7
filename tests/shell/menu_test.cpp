// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The menu the pause opens, driven as the player would (keys, pad, pointer) through the play
// session on the headless runtime, and read back through the overlay it shows.
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/headless_runtime.h"
#include "runtime/temp_dir.h"
#include "shell/frame_loop.h"
#include "shell/kept_runs.h"
#include "shell/play_session.h"
#include "shell/take_over.h"

namespace {

using runtime::KeySet;
using shell::Action;
using shell::SessionStep;

constexpr int J = 36;

KeySet keys(std::initializer_list<int> codes) {
  KeySet set;
  for (int code : codes) set.set(static_cast<size_t>(code));
  return set;
}

struct Recorder : shell::SettingsKeeper {
  void settings_changed(const shell::Settings& before, const shell::Settings& after) override {
    changes.emplace_back(before, after);
  }
  std::vector<std::pair<shell::Settings, shell::Settings>> changes;
};

class MenuTest : public testing::Test {
 protected:
  void SetUp() override {
    shell::build_new_game_tables(*game);
    game->display_mode = runtime::ANSWER_YES;
    rt.open_windowed_screen(1, 0, 0, 800, 600);
  }
  SessionStep step(std::initializer_list<int> held = {}) {
    rt.set_scripted_keys(keys(held));
    return session.step(*game, rt);
  }
  SessionStep press(std::initializer_list<int> codes) {
    const SessionStep first = step(codes);
    if (first != SessionStep::QUIT && first != SessionStep::NEW_RUN) step();
    return first;
  }
  void presses(int code, int times) {
    for (int i = 0; i < times; ++i) press({code});
  }
  const runtime::Overlay& shown() const { return rt.overlay(); }
  std::string row(int r) const { return std::string(shown().menu_row(r)); }
  std::string note() const { return std::string(shown().note_text()); }
  // Opens the Controls page on the row of `action`, in the column asked.
  void to_controls(Action action, int column = 0) {
    press({runtime::SCAN_P});
    presses(runtime::SCAN_DOWN, 2);
    press({runtime::SCAN_ENTER});
    presses(runtime::SCAN_S, static_cast<int>(action));
    presses(runtime::SCAN_RIGHT, column);
  }

  std::unique_ptr<world::Game> game = std::make_unique<world::Game>();
  runtime::HeadlessRuntime rt;
  Recorder kept;
  shell::PlaySession session{{.menu = true, .keeper = &kept}};
};

TEST_F(MenuTest, ThePauseOpensTheMenuOverThePictureNeverInIt) {
  const std::vector<uint32_t> before = rt.back_buffer().pixels;
  EXPECT_EQ(press({runtime::SCAN_P}), SessionStep::PAUSED);
  EXPECT_TRUE(shown().dimmed);
  EXPECT_EQ(shown().title, "PAUSED");
  ASSERT_EQ(shown().menu_row_count, 6);
  const char* rows[] = {"RESUME", "PLAY AGAIN", "CONTROLS", "SOUND", "DISPLAY", "QUIT"};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(row(r), rows[r]);
  EXPECT_EQ(shown().menu_selected, 0);
  EXPECT_EQ(rt.back_buffer().pixels, before);
  EXPECT_EQ(press({runtime::SCAN_ENTER}), SessionStep::PASS);  // Resume
  EXPECT_TRUE(shown().empty());
}

// Space picks Resume; it is no volley for the rules until it has been let go and pressed again.
TEST_F(MenuTest, TheKeyThatPicksResumeIsNoPressForTheRules) {
  press({runtime::SCAN_P});
  EXPECT_EQ(step({runtime::SCAN_D}), SessionStep::PAUSED);  // held through the pause
  EXPECT_EQ(step({runtime::SCAN_SPACE, runtime::SCAN_D}), SessionStep::PASS);
  EXPECT_EQ(rt.keyboard_snapshot(), keys({runtime::SCAN_D}));  // D was not what picked it
  EXPECT_EQ(step({runtime::SCAN_SPACE}), SessionStep::PASS);
  EXPECT_EQ(rt.keyboard_snapshot(), keys({}));
  step();
  EXPECT_EQ(step({runtime::SCAN_SPACE}), SessionStep::PASS);
  EXPECT_EQ(rt.keyboard_snapshot(), keys({runtime::SCAN_SPACE}));
}

TEST_F(MenuTest, ArrowsWsAndThePadMoveTheChoiceAndWrap) {
  press({runtime::SCAN_P});
  const std::pair<int, int> moves[] = {{runtime::SCAN_DOWN, 1},     {runtime::SCAN_S, 2},
                                       {runtime::SCAN_PAD_DOWN, 3}, {runtime::SCAN_UP, 2},
                                       {runtime::SCAN_W, 1},        {runtime::SCAN_PAD_UP, 0},
                                       {runtime::SCAN_UP, 5}};
  for (const auto& [key, selected] : moves) {
    press({key});
    EXPECT_EQ(shown().menu_selected, selected) << key;
  }
  EXPECT_EQ(press({runtime::SCAN_PAD_A}), SessionStep::QUIT);  // Quit, picked with the pad
}

TEST_F(MenuTest, EscapeGoesBackFromAPageAndQuitsAtTheTop) {
  to_controls(Action::UP);
  EXPECT_EQ(shown().title, "CONTROLS");
  EXPECT_EQ(press({runtime::SCAN_PAD_B}), SessionStep::PAUSED);
  EXPECT_EQ(shown().title, "PAUSED");
  EXPECT_EQ(shown().menu_selected, 2);                         // back on Controls
  EXPECT_EQ(press({runtime::SCAN_PAD_B}), SessionStep::PASS);  // the pad's B resumes there
  EXPECT_EQ(press({runtime::SCAN_PAD_START}), SessionStep::PAUSED);
  EXPECT_EQ(press({runtime::SCAN_PAD_BACK}), SessionStep::QUIT);  // Back quits, as in play
}

TEST_F(MenuTest, EscapeQuitsAtTheTop) {
  press({runtime::SCAN_P});
  EXPECT_EQ(press({runtime::SCAN_ESCAPE}), SessionStep::QUIT);
}

TEST_F(MenuTest, PlayAgainFromTheMenuBeginsANewRun) {
  press({runtime::SCAN_P});
  press({runtime::SCAN_DOWN});
  EXPECT_EQ(step({runtime::SCAN_SPACE}), SessionStep::NEW_RUN);
  EXPECT_FALSE(session.paused());
  EXPECT_EQ(step({runtime::SCAN_SPACE}), SessionStep::PASS);
  EXPECT_EQ(rt.keyboard_snapshot(), keys({}));  // the new run's first volley waits for a press
}

TEST_F(MenuTest, FireBoundToJThroughTheMenuFiresForTheRules) {
  to_controls(Action::FIRE);
  EXPECT_EQ(row(4).find("FIRE        [SPACE]"), 0u) << row(4);
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(note(), "PRESS A KEY \u00b7 ESC: CANCEL");
  EXPECT_EQ(row(4).find("[...]"), 12u) << row(4);
  press({J});
  EXPECT_EQ(note(), "BOUND");
  EXPECT_EQ(row(4).find("FIRE        [J]"), 0u) << row(4);
  ASSERT_EQ(kept.changes.size(), 1u);
  EXPECT_EQ(kept.changes[0].second.bindings.of(Action::FIRE).keys[0], J);
  press({runtime::SCAN_ESCAPE});
  EXPECT_EQ(press({runtime::SCAN_P}), SessionStep::PASS);  // resumed
  EXPECT_EQ(step({J}), SessionStep::PASS);
  EXPECT_EQ(rt.keyboard_snapshot(), keys({runtime::SCAN_SPACE}));
  EXPECT_EQ(step({runtime::SCAN_SPACE}), SessionStep::PASS);
  EXPECT_EQ(rt.keyboard_snapshot(), keys({}));  // Space is nobody's now
}

TEST_F(MenuTest, AKeyInUseSwapsAndTheMenuSaysSo) {
  to_controls(Action::FIRE);
  press({runtime::SCAN_ENTER});
  press({runtime::SCAN_E});
  EXPECT_EQ(note(), "SWAPPED WITH THE ACTION THAT HAD IT");
  EXPECT_EQ(session.settings().bindings.of(Action::BOMB).keys[0], runtime::SCAN_SPACE);
  EXPECT_EQ(session.settings().bindings.of(Action::FIRE).keys[0], runtime::SCAN_E);
}

TEST_F(MenuTest, ABindingThatWouldLeaveAnActionWithoutAKeyIsRefusedWithAWord) {
  to_controls(Action::FIRE, 1);  // fire's empty second place
  press({runtime::SCAN_ENTER});
  press({runtime::SCAN_E});  // bomb's only key
  EXPECT_EQ(note(), "REFUSED: THAT WOULD LEAVE AN ACTION WITHOUT A KEY");
  EXPECT_EQ(session.settings().bindings, shell::Bindings());
  EXPECT_TRUE(kept.changes.empty());
  EXPECT_EQ(press({runtime::SCAN_P}), SessionStep::PASS);  // P resumes from any page
  to_controls(Action::FIRE, 2);  // the pad's column: a key is refused there
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(note(), "PRESS A PAD BUTTON \u00b7 ESC: CANCEL");
  press({J});
  EXPECT_EQ(note(), "REFUSED: PRESS A PAD BUTTON");
}

TEST_F(MenuTest, EscapeCancelsABindingAndPWaitsAsAKeyToBind) {
  to_controls(Action::BOMB);
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(press({runtime::SCAN_ESCAPE}), SessionStep::PAUSED);  // not back, not quit
  EXPECT_EQ(note(), "NOTHING CHANGED");
  EXPECT_EQ(shown().title, "CONTROLS");
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(press({runtime::SCAN_P}), SessionStep::PAUSED);  // bound, not resumed
  EXPECT_EQ(session.settings().bindings.of(Action::BOMB).keys[0], runtime::SCAN_P);
  EXPECT_EQ(note(), "SWAPPED WITH THE ACTION THAT HAD IT");  // pause took bomb's E
}

TEST_F(MenuTest, ResetToDefaultsAndTurbo) {
  to_controls(Action::FIRE);
  press({runtime::SCAN_ENTER});
  press({J});
  presses(runtime::SCAN_DOWN, shell::ACTION_COUNT - 4);  // the turbo row
  EXPECT_EQ(row(shown().menu_selected), "TURBO FIRE: OFF");
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(row(shown().menu_selected), "TURBO FIRE: ON");
  press({runtime::SCAN_DOWN});
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(note(), "THE DEFAULT CONTROLS ARE BACK");
  EXPECT_EQ(session.settings().bindings, shell::Bindings());
  EXPECT_TRUE(session.settings().turbo);
}

TEST_F(MenuTest, TheSoundPageSetsTheMusicAndTheEffectsOnTheirOwn) {
  press({runtime::SCAN_P});
  presses(runtime::SCAN_DOWN, 3);
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(shown().title, "SOUND");
  press({runtime::SCAN_DOWN});
  presses(runtime::SCAN_LEFT, 3);
  EXPECT_EQ(row(1), "MUSIC   <  70% >");
  press({runtime::SCAN_DOWN});
  presses(runtime::SCAN_LEFT, 11);  // stops at 0
  EXPECT_EQ(row(2), "EFFECTS <   0% >");
  EXPECT_EQ(rt.mixer().music_level(), 70);
  EXPECT_EQ(rt.mixer().effects_level(), 0);
  EXPECT_EQ(rt.mixer().master_level(), 100);
  press({runtime::SCAN_MINUS});  // - and + go on stepping both, beside the menu
  EXPECT_EQ(rt.mixer().master_level(), 90);
  EXPECT_EQ(row(0), "VOLUME  <  90% >");
}

TEST_F(MenuTest, TheDisplayPageKeepsItsChoices) {
  press({runtime::SCAN_P});
  presses(runtime::SCAN_DOWN, 4);
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(shown().title, "DISPLAY");
  presses(runtime::SCAN_RIGHT, 2);
  EXPECT_EQ(row(0), "WINDOW SCALE < 3 >");
  EXPECT_EQ(note(), "THE NEW SCALE SHOWS AT THE NEXT START");
  press({runtime::SCAN_DOWN});
  press({runtime::SCAN_ENTER});
  EXPECT_TRUE(rt.fullscreen_shown());
  press({runtime::SCAN_DOWN});
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(row(2), "PAUSE WHEN THE WINDOW IS LEFT: OFF");
  press({runtime::SCAN_DOWN});
  press({runtime::SCAN_RIGHT});
  EXPECT_EQ(row(3), "AT START: WINDOW");
  EXPECT_EQ(row(4), "SCALING: AUTO");
  press({runtime::SCAN_DOWN});
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(row(4), "SCALING: FILL THE SCREEN");
  press({runtime::SCAN_RIGHT});
  EXPECT_EQ(row(4), "SCALING: WHOLE FACTORS ONLY");
  EXPECT_EQ(rt.scaling(), runtime::Scaling::WHOLE);
  const shell::Settings& s = session.settings();
  EXPECT_EQ(s.scale, 3);
  EXPECT_FALSE(s.auto_pause);
  EXPECT_EQ(s.start, shell::StartMode::WINDOW);
  EXPECT_EQ(s.scaling, runtime::Scaling::WHOLE);
  EXPECT_EQ(kept.changes.size(), 6u);  // two scale steps, the pause, the start, two scalings
}

// In a browser tab the window's display rows are the browser's own: the top page has none, and
// its help names what Escape does there; on a touch screen it says a tap picks.
TEST_F(MenuTest, InAPageTheMenuHasNoDisplayRowsAndSaysWhatEscapeDoes) {
  struct Case {
    shell::ControlWords words;
    std::vector<std::string> rows;
    std::string help;
  };
  const std::vector<std::string> page_rows = {"RESUME", "PLAY AGAIN", "CONTROLS", "SOUND", "QUIT"};
  const Case cases[] = {
      {shell::ControlWords::KEYBOARD,
       {"RESUME", "PLAY AGAIN", "CONTROLS", "SOUND", "DISPLAY", "QUIT"},
       "ARROWS: CHOOSE \u00b7 ENTER: PICK \u00b7 ESC: QUIT"},
      {shell::ControlWords::PAGE_KEYBOARD, page_rows,
       "ARROWS: CHOOSE \u00b7 ENTER: PICK \u00b7 ESC: END THE RUN"},
      {shell::ControlWords::TOUCH, page_rows, "TAP A ROW TO PICK IT"},
  };
  for (const Case& c : cases) {
    shell::PlaySession in_place({.words = c.words, .menu = true});
    runtime::HeadlessRuntime place_rt;
    place_rt.open_windowed_screen(1, 0, 0, 800, 600);
    place_rt.set_scripted_keys(keys({runtime::SCAN_P}));
    in_place.step(*game, place_rt);
    const runtime::Overlay& menu = place_rt.overlay();
    ASSERT_EQ(menu.menu_row_count, static_cast<int>(c.rows.size()));
    for (size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(menu.menu_row(static_cast<int>(r)), c.rows[r]);
    }
    EXPECT_EQ(menu.keys_line, c.help);
    // The last row quits wherever it is.
    place_rt.set_scripted_keys(keys({}));
    in_place.step(*game, place_rt);
    place_rt.set_scripted_keys(keys({runtime::SCAN_UP}));
    in_place.step(*game, place_rt);
    place_rt.set_scripted_keys(keys({}));
    in_place.step(*game, place_rt);
    place_rt.set_scripted_keys(keys({runtime::SCAN_ENTER}));
    EXPECT_EQ(in_place.step(*game, place_rt), SessionStep::QUIT);
  }
}

// Full screen is the browser's own in a tab: the page's Controls page lists every other action,
// then turbo, reset and back, and works them as the window's does.
TEST_F(MenuTest, InAPageControlsListNoFullScreen) {
  struct Case {
    shell::ControlWords words;
    bool full_screen_listed;
  };
  const Case cases[] = {{shell::ControlWords::KEYBOARD, true},
                        {shell::ControlWords::PAGE_KEYBOARD, false},
                        {shell::ControlWords::TOUCH, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.words));
    shell::PlaySession in_place({.words = c.words, .menu = true});
    runtime::HeadlessRuntime place_rt;
    place_rt.open_windowed_screen(1, 0, 0, 800, 600);
    const auto tap = [&](int code) {
      place_rt.set_scripted_keys(keys({code}));
      in_place.step(*game, place_rt);
      place_rt.set_scripted_keys(keys({}));
      in_place.step(*game, place_rt);
    };
    tap(runtime::SCAN_P);
    tap(runtime::SCAN_DOWN);
    tap(runtime::SCAN_DOWN);
    tap(runtime::SCAN_ENTER);
    const runtime::Overlay& menu = place_rt.overlay();
    ASSERT_EQ(menu.title, "CONTROLS");
    const int actions = shell::ACTION_COUNT - (c.full_screen_listed ? 0 : 1);
    ASSERT_EQ(menu.menu_row_count, actions + 3);
    bool listed = false;
    for (int r = 0; r < menu.menu_row_count; ++r) {
      const std::string text(menu.menu_row(r));
      listed = listed || text.find("FULL SCREEN") != std::string::npos ||
               text.find("F11") != std::string::npos;
    }
    EXPECT_EQ(listed, c.full_screen_listed);
    EXPECT_EQ(std::string(menu.menu_row(actions)), "TURBO FIRE: OFF");
    EXPECT_EQ(std::string(menu.menu_row(actions + 2)), "BACK");
    tap(runtime::SCAN_UP);  // wraps to Back
    tap(runtime::SCAN_UP);  // reset
    tap(runtime::SCAN_UP);  // turbo
    tap(runtime::SCAN_ENTER);
    EXPECT_TRUE(in_place.settings().turbo);
    EXPECT_EQ(std::string(place_rt.overlay().menu_row(actions)), "TURBO FIRE: ON");
  }
}

// A tap or a click (or Enter) on a level steps it up a tenth, and from full back to none: a
// touch screen has no left or right.
TEST_F(MenuTest, PickingALevelStepsItUpAndRoundFromFull) {
  press({runtime::SCAN_P});
  presses(runtime::SCAN_DOWN, 3);
  press({runtime::SCAN_ENTER});
  press({runtime::SCAN_DOWN});
  presses(runtime::SCAN_LEFT, 2);
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(row(1), "MUSIC   <  90% >");
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(row(1), "MUSIC   < 100% >");
  press({runtime::SCAN_ENTER});
  EXPECT_EQ(row(1), "MUSIC   <   0% >");
  EXPECT_EQ(rt.mixer().music_level(), 0);
  EXPECT_EQ(kept.changes.size(), 5u);
}

// The pointer picks what it is over: hovering chooses the row, a click picks it.
TEST_F(MenuTest, ThePointerChoosesAndPicksARow) {
  press({runtime::SCAN_P});
  const runtime::MenuLayout at = runtime::menu_layout(shown(), 800, 600);
  const int x = at.left + 4;
  const auto middle_of = [&at](int r) { return at.top + r * at.row_height + at.row_height / 2; };
  rt.set_pointer(x, middle_of(3), false);
  step();
  EXPECT_EQ(shown().menu_selected, 3);
  rt.set_pointer(x, middle_of(3), true);
  step();
  EXPECT_EQ(shown().title, "SOUND");
  rt.set_pointer(5, 5, true);  // over nothing: nothing happens
  step();
  EXPECT_EQ(shown().title, "SOUND");
  // A pointer left resting over a row does not take the choice from the keys.
  rt.set_pointer(x, middle_of(2), false);
  step();
  EXPECT_EQ(shown().menu_selected, 2);
  press({runtime::SCAN_DOWN});
  step();
  EXPECT_EQ(shown().menu_selected, 3);
  EXPECT_EQ(runtime::menu_row_at(shown(), 800, 600, x, at.top - 1), -1);
}

// A paused step's time is the clock's: a wait that an event ends early counts only its part.
TEST_F(MenuTest, ThePausedLevelIndicatorIsTimedByTheClock) {
  press({runtime::SCAN_P});
  press({runtime::SCAN_MINUS});
  EXPECT_NE(shown().level, runtime::LEVEL_HIDDEN);
  // Each paused step waits PAUSE_WAIT_MS on the headless clock; 1 s of them hides it.
  for (int i = 0; i < shell::LEVEL_SHOWN_MS / shell::PAUSE_WAIT_MS; ++i) step();
  EXPECT_EQ(shown().level, runtime::LEVEL_HIDDEN);
  // Waits an event ends at once take no time: a hundred of them leave the indicator up (counted
  // as 25 ms a step, they hid it after forty).
  press({runtime::SCAN_MINUS});
  for (int i = 0; i < 100; ++i) {
    rt.send_window_event(runtime::EVENT_CLOSE_WINDOW + 1);
    step();
  }
  EXPECT_NE(shown().level, runtime::LEVEL_HIDDEN);
}

}  // namespace

namespace {

// Where runs are kept, the menu offers them: Watch best run and Recent runs before Quit; the
// Recent runs page lists them by date, distance and time, the newest first, and picking one
// asks the loop to watch that file; Watch best run, the level's best.
class KeptRunsMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  // A key pressed for one step of `session` and let go for another while it stays paused; the
  // first step's answer.
  SessionStep tap(shell::PlaySession& session, int code) {
    rt.set_scripted_keys(keys({code}));
    const SessionStep first = session.step(*game, rt);
    rt.set_scripted_keys(keys({}));
    if (first == SessionStep::PAUSED) session.step(*game, rt);
    return first;
  }
  runtime_test::TempDir dir;
  std::ostringstream errors;
};

TEST_F(KeptRunsMenuTest, RecentRunsAndTheBestAreOfferedAndPickedToWatch) {
  constexpr uint64_t LEVEL = 7;
  constexpr int64_t DEC_12_2026 = 1797033600;
  const std::string replay = "# torvane replay 1\n# level 0000000000000007\n# end 0 x\n";
  shell::KeptRuns store(dir.file("data"), errors);
  store.keep_run_at(LEVEL, replay, 190, 60 * 143, false, DEC_12_2026);
  store.keep_run_at(LEVEL, replay, 513 + 11, 60 * 600, false, DEC_12_2026 + 86400);
  shell::PlaySession offered{{.menu = true, .kept_runs = &store, .level_hash = LEVEL}};
  rt.set_scripted_keys(keys({runtime::SCAN_P}));
  offered.step(*game, rt);
  const auto tap = [&](int code) { return KeptRunsMenuTest::tap(offered, code); };
  tap(runtime::SCAN_UP);  // from Resume up to Quit, the last row
  EXPECT_EQ(shown().menu_row_count, 9);
  EXPECT_EQ(row(5), "WATCH BEST RUN");
  EXPECT_EQ(row(6), "RECENT RUNS");
  EXPECT_EQ(row(7), "PRACTICE");
  EXPECT_EQ(row(8), "QUIT");
  tap(runtime::SCAN_UP);
  tap(runtime::SCAN_UP);
  EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PAUSED);
  EXPECT_EQ(shown().title, "RECENT RUNS");
  ASSERT_EQ(shown().menu_row_count, 3);
  EXPECT_EQ(row(0), "13 Dec  Loop 2, column 12 of 512 \u00b7 10:00");
  EXPECT_EQ(row(1), "12 Dec  Column 190 of 512 \u00b7 2:23");
  EXPECT_EQ(row(2), "BACK");
  tap(runtime::SCAN_DOWN);
  EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::WATCH);
  EXPECT_EQ(offered.watch_path(), store.recent()[1].replay_path);
  EXPECT_FALSE(offered.paused());

  tap(runtime::SCAN_P);  // the menu again: Watch best run is the further one
  for (int i = 0; i < 5; ++i) tap(runtime::SCAN_DOWN);
  EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::WATCH);
  EXPECT_EQ(offered.watch_path(), store.best(LEVEL)->replay_path);
  EXPECT_EQ(store.best(LEVEL)->columns, 513 + 11);
}

// A row of Recent runs holds the whole distance of any run, and a time however long up to the
// row's end (a kept file may tell of any).
TEST_F(KeptRunsMenuTest, ARecentRunsRowHoldsAnyDistanceAndCutsOnlyTheTime) {
  constexpr int64_t DEC_12_2026 = 1797033600;
  struct Case {
    int64_t columns;
    uint64_t passes;
    const char* row;
  };
  const Case cases[] = {
      {190, 60 * 143, "12 Dec  Column 190 of 512 \u00b7 2:23"},
      {512 * 9 + 1, 60 * 60 * 60 * 2, "12 Dec  Loop 10, column 1 of 512 \u00b7 2:00:00"},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<uint64_t>::max(),
       "12 Dec  Loop 18014398509481984, column 511 of 512 \u00b7 8540159293"},
  };
  for (const Case& c : cases) {
    runtime::MenuText row{};
    row.fill('x');
    const shell::KeptRun run{.level_hash = 7,
                             .columns = c.columns,
                             .passes = c.passes,
                             .date = DEC_12_2026,
                             .taken_over = false,
                             .replay_path = "recent.replay"};
    shell::recent_run_row(row, run);
    EXPECT_EQ(std::string_view(row.data()), c.row) << c.columns;
  }
}

TEST_F(KeptRunsMenuTest, NothingKeptYetIsSaidAndNothingWatched) {
  shell::KeptRuns store(dir.file("data"), errors);
  shell::PlaySession offered{{.menu = true, .kept_runs = &store, .level_hash = 7}};
  const auto tap = [&](int code) { return KeptRunsMenuTest::tap(offered, code); };
  tap(runtime::SCAN_P);
  for (int i = 0; i < 5; ++i) tap(runtime::SCAN_DOWN);
  EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PAUSED);
  EXPECT_EQ(note(), "NO RUN KEPT ON THIS LEVEL YET");
  tap(runtime::SCAN_DOWN);
  EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PAUSED);
  EXPECT_EQ(shown().title, "RECENT RUNS");
  EXPECT_EQ(shown().menu_row_count, 1);  // Back alone
  EXPECT_EQ(note(), "NO RUNS KEPT YET");
}

// Practice lists the stretches of the level (every 64 columns) that the best run reached on its
// first time through the map, all of them once it went round; picking one asks the loop to take
// the best over where it begins, Back goes up to the Practice row.
TEST_F(KeptRunsMenuTest, PracticeListsTheStretchesTheBestReached) {
  constexpr uint64_t LEVEL = 7;
  const std::string replay = "# torvane replay 1\n# level 0000000000000007\n# end 0 x\n";
  struct Case {
    int64_t best_columns;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {1, {"COLUMN 1"}},
      {64, {"COLUMN 1"}},
      {65, {"COLUMN 1", "COLUMN 65"}},
      {190, {"COLUMN 1", "COLUMN 65", "COLUMN 129"}},
      {512 + 11,
       {"COLUMN 1", "COLUMN 65", "COLUMN 129", "COLUMN 193", "COLUMN 257", "COLUMN 321",
        "COLUMN 385", "COLUMN 449"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best_columns);
    runtime_test::TempDir data;
    shell::KeptRuns store(data.file("data"), errors);
    store.keep_run_at(LEVEL, replay, c.best_columns, 600, false, 1797033600);
    shell::PlaySession offered{{.menu = true, .kept_runs = &store, .level_hash = LEVEL}};
    const auto tap = [&](int code) { return KeptRunsMenuTest::tap(offered, code); };
    tap(runtime::SCAN_P);
    tap(runtime::SCAN_UP);
    tap(runtime::SCAN_UP);  // from Resume up past Quit to Practice
    EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PAUSED);
    EXPECT_EQ(shown().title, "PRACTICE");
    const int count = static_cast<int>(c.rows.size());
    ASSERT_EQ(shown().menu_row_count, count + 1);
    for (int i = 0; i < count; ++i) EXPECT_EQ(row(i), c.rows[static_cast<size_t>(i)]);
    EXPECT_EQ(row(count), "BACK");
    tap(runtime::SCAN_UP);  // Back
    EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PAUSED);
    EXPECT_EQ(shown().title, "PAUSED");
    EXPECT_EQ(row(offered.menu().selected()), "PRACTICE");
    EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PAUSED);
    tap(runtime::SCAN_UP);
    tap(runtime::SCAN_UP);  // the last stretch
    EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PRACTICE);
    EXPECT_EQ(offered.practice_column(), 1 + (count - 1) * shell::PRACTICE_STRETCH_COLUMNS);
    EXPECT_FALSE(offered.paused());
  }
}

// The page's menu offers Practice as the window's does, by keys and by touch, and picking a
// stretch asks the page to take the best over there.
TEST_F(KeptRunsMenuTest, APageOffersPracticeAsTheWindowDoes) {
  constexpr uint64_t LEVEL = 7;
  const std::string replay = "# torvane replay 1\n# level 0000000000000007\n# end 0 x\n";
  shell::KeptRuns store(dir.file("data"), errors);
  store.keep_run_at(LEVEL, replay, 100, 600, false, 1797033600);
  for (const shell::ControlWords words :
       {shell::ControlWords::PAGE_KEYBOARD, shell::ControlWords::TOUCH}) {
    SCOPED_TRACE(static_cast<int>(words));
    shell::PlaySession offered{
        {.words = words, .menu = true, .kept_runs = &store, .level_hash = LEVEL}};
    const auto tap = [&](int code) { return KeptRunsMenuTest::tap(offered, code); };
    tap(runtime::SCAN_P);
    EXPECT_EQ(shown().menu_row_count, 8);  // no Display row in a page
    EXPECT_EQ(row(6), "PRACTICE");
    tap(runtime::SCAN_UP);
    tap(runtime::SCAN_UP);
    EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PAUSED);
    EXPECT_EQ(shown().title, "PRACTICE");
    ASSERT_EQ(shown().menu_row_count, 3);
    EXPECT_EQ(row(1), "COLUMN 65");
    tap(runtime::SCAN_DOWN);
    EXPECT_EQ(tap(runtime::SCAN_ENTER), SessionStep::PRACTICE);
    EXPECT_EQ(offered.practice_column(), 65);
  }
}

// A best that never reached the map's first column has nothing to practise: no Practice row.
TEST_F(KeptRunsMenuTest, NoPracticeBeforeTheBestReachesAColumn) {
  shell::KeptRuns store(dir.file("data"), errors);
  store.keep_run_at(7, "# torvane replay 1\n# level 0000000000000007\n# end 0 x\n", 0, 30, false,
                    1797033600);
  shell::PlaySession offered{{.menu = true, .kept_runs = &store, .level_hash = 7}};
  rt.set_scripted_keys(keys({runtime::SCAN_P}));
  offered.step(*game, rt);
  EXPECT_EQ(shown().menu_row_count, 8);
  EXPECT_EQ(row(7), "QUIT");
}

// Without kept runs (the page, --no-user-files) the top page is as it always was.
TEST_F(MenuTest, WithoutKeptRunsTheTopPageHasNoWatchRows) {
  press({runtime::SCAN_P});
  EXPECT_EQ(shown().menu_row_count, 6);
  EXPECT_EQ(row(5), "QUIT");
}

}  // namespace

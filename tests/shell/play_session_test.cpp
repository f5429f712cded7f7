// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The play session step by step on the headless runtime: pause by key and by focus, play again,
// the sound level's keys, the display toggle, and what it asks the runtime to show.
#include "shell/play_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/headless_runtime.h"
#include "shell/frame_loop.h"

namespace {

using runtime::KeySet;
using shell::PlaySession;
using shell::SessionStep;

KeySet keys(std::initializer_list<int> codes) {
  KeySet set;
  for (int code : codes) set.set(static_cast<size_t>(code));
  return set;
}

class PlaySessionTest : public testing::Test {
 protected:
  void SetUp() override {
    shell::build_new_game_tables(*game);
    game->display_mode = runtime::ANSWER_YES;
  }
  // One step with these keys held.
  SessionStep step(std::initializer_list<int> held = {}) {
    rt.set_scripted_keys(keys(held));
    return session.step(*game, rt);
  }
  // A press: the keys down for one step, then up for one; the first step's answer.
  SessionStep press(std::initializer_list<int> codes) {
    const SessionStep first = step(codes);
    step();
    return first;
  }
  void lose_ship() { game->entity_table[world::PLAYER_SLOT].kind = world::KIND_FREE; }

  std::unique_ptr<world::Game> game = std::make_unique<world::Game>();
  runtime::HeadlessRuntime rt;
  PlaySession session{{}};
};

TEST_F(PlaySessionTest, PPausesAndResumesAndTheAudioFollows) {
  EXPECT_EQ(step(), SessionStep::PASS);
  EXPECT_EQ(step({runtime::SCAN_P}), SessionStep::PAUSED);
  EXPECT_TRUE(rt.audio_paused());
  EXPECT_EQ(step({runtime::SCAN_P}), SessionStep::PAUSED);  // still held: no second press
  EXPECT_EQ(step(), SessionStep::PAUSED);
  EXPECT_EQ(step({runtime::SCAN_P}), SessionStep::PASS);
  EXPECT_FALSE(rt.audio_paused());
}

TEST_F(PlaySessionTest, ThePadsStartPausesInPlayAndPlaysAgainOnceTheShipIsLost) {
  EXPECT_EQ(press({runtime::SCAN_PAD_START}), SessionStep::PAUSED);
  EXPECT_EQ(press({runtime::SCAN_PAD_START}), SessionStep::PASS);
  lose_ship();
  EXPECT_EQ(press({runtime::SCAN_PAD_START}), SessionStep::NEW_RUN);
}

TEST_F(PlaySessionTest, EnterPlaysAgainOnlyOnThePauseOrOnceTheShipIsLost) {
  struct Case {
    bool paused;
    bool lost;
    int key;
    SessionStep expected;
  };
  const Case cases[] = {
      {false, false, runtime::SCAN_ENTER, SessionStep::PASS},
      {true, false, runtime::SCAN_ENTER, SessionStep::NEW_RUN},
      {false, true, runtime::SCAN_ENTER, SessionStep::NEW_RUN},
      {false, true, runtime::SCAN_KEYPAD_ENTER, SessionStep::NEW_RUN},
      {true, true, runtime::SCAN_KEYPAD_ENTER, SessionStep::NEW_RUN},
  };
  for (const Case& c : cases) {
    SetUp();
    PlaySession fresh{{}};
    runtime::HeadlessRuntime fresh_rt;
    const auto one = [&](std::initializer_list<int> held) {
      fresh_rt.set_scripted_keys(keys(held));
      return fresh.step(*game, fresh_rt);
    };
    if (c.lost) lose_ship();
    if (c.paused) {
      one({runtime::SCAN_P});
      one({});
    }
    EXPECT_EQ(one({c.key}), c.expected) << c.paused << c.lost << c.key;
    EXPECT_FALSE(fresh.paused());  // a new run, or play going on, is never paused
    if (c.expected == SessionStep::NEW_RUN) {
      EXPECT_FALSE(fresh_rt.audio_paused());
    }
  }
}

TEST_F(PlaySessionTest, LosingTheFocusPausesAndOnlyThePlayerResumes) {
  EXPECT_EQ(step(), SessionStep::PASS);
  rt.set_input_focus(false);
  EXPECT_EQ(step(), SessionStep::PAUSED);
  rt.set_input_focus(true);
  EXPECT_EQ(step(), SessionStep::PAUSED);  // back in the window: still paused
  EXPECT_EQ(press({runtime::SCAN_P}), SessionStep::PASS);
}

// The page pauses from outside the keys (its tab hidden or left): the overlay shows at once,
// steps stay paused until the player resumes, by P or by the page's resume control.
TEST_F(PlaySessionTest, APauseFromOutsideHoldsUntilThePlayerResumes) {
  EXPECT_EQ(step(), SessionStep::PASS);
  session.pause(rt);
  EXPECT_TRUE(session.paused());
  EXPECT_TRUE(rt.audio_paused());
  EXPECT_EQ(rt.overlay().title, shell::PAUSED_TITLE);
  EXPECT_GE(rt.presented_again(), 1);
  EXPECT_EQ(step(), SessionStep::PAUSED);
  EXPECT_EQ(press({runtime::SCAN_P}), SessionStep::PASS);
  session.pause(rt);
  EXPECT_EQ(step(), SessionStep::PAUSED);
  session.resume(rt);
  EXPECT_FALSE(rt.audio_paused());
  EXPECT_TRUE(rt.overlay().empty());
  EXPECT_EQ(step(), SessionStep::PASS);
}

TEST_F(PlaySessionTest, WithoutAutoPauseTheFocusChangesNothing) {
  PlaySession steady{{.auto_pause = false}};
  rt.set_scripted_keys({});
  EXPECT_EQ(steady.step(*game, rt), SessionStep::PASS);
  rt.set_input_focus(false);
  EXPECT_EQ(steady.step(*game, rt), SessionStep::PASS);
}

TEST_F(PlaySessionTest, EscapeQuitsWhilePausedAndIsTheRulesBusinessInPlay) {
  EXPECT_EQ(step({runtime::SCAN_ESCAPE}), SessionStep::PASS);  // the pass sees it and quits
  press({runtime::SCAN_P});
  EXPECT_EQ(step({runtime::SCAN_ESCAPE}), SessionStep::QUIT);
}

// - and + step by tenths (main row and keypad) within 0..100, M mutes and unmutes; the mixer
// takes the level, and the indicator shows it for about a second of passes.
TEST_F(PlaySessionTest, SoundKeysStepTheMixersLevelAndShowIt) {
  struct Case {
    int key;
    int volume;
    bool muted;
    int mixer_level;
  };
  const Case cases[] = {
      {runtime::SCAN_MINUS, 90, false, 90},
      {runtime::SCAN_KEYPAD_MINUS, 80, false, 80},
      {runtime::SCAN_M, 80, true, 0},
      {runtime::SCAN_M, 80, false, 80},
      {runtime::SCAN_EQUALS, 90, false, 90},
      {runtime::SCAN_KEYPAD_PLUS, 100, false, 100},
      {runtime::SCAN_KEYPAD_PLUS, 100, false, 100},
      {runtime::SCAN_M, 100, true, 0},
      {runtime::SCAN_MINUS, 90, false, 90},  // a step unmutes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(press({c.key}), SessionStep::PASS);
    EXPECT_EQ(session.volume(), c.volume) << c.key;
    EXPECT_EQ(session.muted(), c.muted) << c.key;
    EXPECT_EQ(rt.mixer().master_level(), c.mixer_level) << c.key;
    EXPECT_EQ(rt.overlay().level, c.volume);
    EXPECT_EQ(rt.overlay().muted, c.muted);
  }
  for (int i = 0; i < shell::LEVEL_SHOWN_MS / shell::PLAY_STEP_MS; ++i) step();
  EXPECT_EQ(rt.overlay().level, runtime::LEVEL_HIDDEN);
  for (int percent = 0; percent <= 100; percent += 10) {
    PlaySession quiet{{.volume = percent}};
    quiet.begin(rt);
    EXPECT_EQ(rt.mixer().master_level(), percent);
  }
}

TEST_F(PlaySessionTest, AltEnterAndF11ToggleTheDisplayAndNeverPlayAgain) {
  lose_ship();
  EXPECT_EQ(press({runtime::SCAN_F11}), SessionStep::PASS);
  EXPECT_TRUE(rt.fullscreen_shown());
  EXPECT_EQ(press({runtime::SCAN_LEFT_ALT, runtime::SCAN_ENTER}), SessionStep::PASS);
  EXPECT_FALSE(rt.fullscreen_shown());
  EXPECT_EQ(press({runtime::SCAN_RIGHT_ALT, runtime::SCAN_KEYPAD_ENTER}), SessionStep::PASS);
  EXPECT_TRUE(rt.fullscreen_shown());
}

TEST_F(PlaySessionTest, ThePauseOverlayIsShownAtOnceAndNeverDrawnIntoThePicture) {
  rt.open_windowed_screen(1, 0, 0, 80, 60);
  const std::vector<uint32_t> before = rt.back_buffer().pixels;
  press({runtime::SCAN_P});
  EXPECT_TRUE(rt.overlay().dimmed);
  EXPECT_EQ(rt.overlay().title, shell::PAUSED_TITLE);
  EXPECT_EQ(rt.overlay().keys_line, shell::PAUSED_KEYS);
  EXPECT_GE(rt.presented_again(), 1);  // the paused picture shows without waiting for a pass
  EXPECT_EQ(rt.back_buffer().pixels, before);
  press({runtime::SCAN_P});
  EXPECT_TRUE(rt.overlay().empty());
}

TEST_F(PlaySessionTest, TheHintComesAFewSecondsAfterTheShipIsLostAndGoesWithTheNewRun) {
  lose_ship();
  for (int i = 1; i < shell::HINT_DELAY_PASSES; ++i) step();
  EXPECT_TRUE(rt.overlay().hint.empty());
  step();
  EXPECT_EQ(rt.overlay().hint, shell::PLAY_AGAIN_HINT);
  EXPECT_EQ(press({runtime::SCAN_ENTER}), SessionStep::NEW_RUN);
  shell::build_new_game_tables(*game);
  session.run_started(rt);
  EXPECT_TRUE(rt.overlay().empty());
}

// The pause screen and the hint name the controls at hand: the game's keys in its window, the
// page's keys in a browser tab (no quitting, no F11), the page's buttons on a touch screen.
TEST(SessionWords, ThePauseScreenAndTheHintNameTheControlsAtHand) {
  struct Case {
    shell::ControlWords words;
    std::string_view keys_line, keys_line2, hint;
    std::vector<std::string_view> never;
  };
  const Case cases[] = {
      {shell::ControlWords::KEYBOARD,
       shell::PAUSED_KEYS,
       shell::PAUSED_MORE_KEYS,
       shell::PLAY_AGAIN_HINT,
       {}},
      {shell::ControlWords::PAGE_KEYBOARD,
       shell::PAGE_PAUSED_KEYS,
       shell::PAGE_PAUSED_MORE_KEYS,
       shell::PAGE_PLAY_AGAIN_HINT,
       {"Esc: quit", "F11"}},
      {shell::ControlWords::TOUCH,
       shell::TOUCH_PAUSED_KEYS,
       shell::TOUCH_PAUSED_MORE_KEYS,
       shell::TOUCH_PLAY_AGAIN_HINT,
       {"Esc", "F11", "Enter", "P:", "M:"}},
  };
  for (const Case& c : cases) {
    const auto game = std::make_unique<world::Game>();
    shell::build_new_game_tables(*game);
    runtime::HeadlessRuntime rt;
    PlaySession session{{.words = c.words}};
    const auto step = [&](std::initializer_list<int> held) {
      rt.set_scripted_keys(keys(held));
      return session.step(*game, rt);
    };
    step({runtime::SCAN_P});
    step({});
    const runtime::Overlay paused = rt.overlay();
    step({runtime::SCAN_P});
    game->entity_table[world::PLAYER_SLOT].kind = world::KIND_FREE;
    for (int i = 0; i < shell::HINT_DELAY_PASSES; ++i) step({});
    const std::string_view hint = rt.overlay().hint;
    EXPECT_EQ(paused.keys_line, c.keys_line);
    EXPECT_EQ(paused.keys_line2, c.keys_line2);
    EXPECT_EQ(hint, c.hint);
    for (const std::string_view shown : {paused.keys_line, paused.keys_line2, hint}) {
      for (const std::string_view word : c.never) {
        EXPECT_EQ(shown.find(word), std::string_view::npos) << "\"" << shown << "\" names " << word;
      }
    }
  }
}

// The hints name the player's own keys: play again and pause bound elsewhere are named in place
// of Enter and P, in the window, in the page and while watching; the other words stay.
TEST(SessionWords, TheHintsNameTheKeysThePlayerBound) {
  constexpr int SCAN_BACKSPACE = 14;
  constexpr int SCAN_O = 24;
  shell::Settings settings;
  ASSERT_EQ(settings.bindings.bind_key(shell::Action::PLAY_AGAIN, 0, SCAN_BACKSPACE),
            shell::BindResult::BOUND);
  ASSERT_EQ(settings.bindings.bind_key(shell::Action::PAUSE, 0, SCAN_O), shell::BindResult::BOUND);
  struct Case {
    shell::ControlWords words;
    bool watching;
    std::string_view hint;
  };
  const Case cases[] = {
      {shell::ControlWords::KEYBOARD, false,
       "BACKSPACE: play again \u00b7 R: rewind \u00b7 Esc: quit"},
      {shell::ControlWords::PAGE_KEYBOARD, false, "BACKSPACE: play again \u00b7 Esc: end the run"},
      {shell::ControlWords::TOUCH, false, shell::TOUCH_PLAY_AGAIN_HINT},
      {shell::ControlWords::KEYBOARD, true,
       "T or Back: take over \u00b7 Esc or B: end \u00b7 O or Start: pause"},
  };
  for (const Case& c : cases) {
    const auto game = std::make_unique<world::Game>();
    shell::build_new_game_tables(*game);
    runtime::HeadlessRuntime rt;
    PlaySession session{{.words = c.words, .menu = true, .settings = settings}};
    session.set_watching(c.watching);
    game->entity_table[world::PLAYER_SLOT].kind = world::KIND_FREE;
    for (int i = 0; i < shell::HINT_DELAY_PASSES; ++i) {
      rt.set_scripted_keys({});
      session.step(*game, rt);
    }
    EXPECT_EQ(rt.overlay().hint, c.hint);
  }
}

// While a replay is watched in the game's window its own keys are named over the picture, the
// pad's beside them (take over, end, pause), also once the watched ship is lost, under its
// distance; the pause names how the watch goes on or ends. Taken over, the words of play come
// back. The page does not name them: it has its own Take over button.
TEST(SessionWords, AWatchNamesItsOwnKeys) {
  const auto game = std::make_unique<world::Game>();
  shell::build_new_game_tables(*game);
  runtime::HeadlessRuntime rt;
  PlaySession session{{.words = shell::ControlWords::KEYBOARD}};
  const auto step = [&](std::initializer_list<int> held) {
    rt.set_scripted_keys(keys(held));
    return session.step(*game, rt);
  };
  session.set_watching(true);
  step({});
  EXPECT_EQ(rt.overlay().hint, shell::WATCH_HINT);
  step({runtime::SCAN_P});
  step({});
  EXPECT_EQ(rt.overlay().keys_line, shell::WATCH_PAUSED_KEYS);
  step({runtime::SCAN_P});
  step({});
  session.take_over(rt);
  step({});
  EXPECT_TRUE(rt.overlay().hint.empty());
  session.set_watching(true);
  game->entity_table[world::PLAYER_SLOT].kind = world::KIND_FREE;
  for (int i = 0; i < shell::HINT_DELAY_PASSES; ++i) step({});
  EXPECT_EQ(rt.overlay().hint, shell::WATCH_HINT);
  EXPECT_EQ(rt.overlay().distance_text().rfind("Column ", 0), 0u) << rt.overlay().distance_text();
  session.set_words(shell::ControlWords::PAGE_KEYBOARD);
  step({});
  EXPECT_NE(rt.overlay().hint, shell::WATCH_HINT);
}

// The pad's Back takes a watch over, and is Escape in play: held on from the take-over it ends
// nothing; let go and pressed again, it quits as ever.
TEST(SessionWatch, ThePadsBackThatTookAWatchOverIsNoEscapeUntilLetGo) {
  const auto game = std::make_unique<world::Game>();
  shell::build_new_game_tables(*game);
  runtime::HeadlessRuntime rt;
  PlaySession session{{.auto_pause = false}};  // as --replay begins: no menu while watched
  session.set_watching(true);
  const auto step = [&](std::initializer_list<int> held) {
    rt.set_scripted_keys(keys(held));
    return session.step(*game, rt);
  };
  step({});
  rt.set_scripted_keys(keys({runtime::SCAN_PAD_BACK}));  // the player's pad, Back held
  session.take_over(rt);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(step({runtime::SCAN_PAD_BACK, runtime::SCAN_D}), SessionStep::PASS);
    EXPECT_FALSE(rt.keyboard_snapshot()[runtime::SCAN_ESCAPE]);
    EXPECT_TRUE(rt.keyboard_snapshot()[runtime::SCAN_D]);
  }
  step({runtime::SCAN_D});
  step({runtime::SCAN_PAD_BACK});
  EXPECT_TRUE(rt.keyboard_snapshot()[runtime::SCAN_ESCAPE]);
}

// The page switches the words as the player goes from keys to touch: the hint shown changes at
// the next step.
TEST_F(PlaySessionTest, TheWordsShownFollowTheControlsInUse) {
  lose_ship();
  for (int i = 0; i < shell::HINT_DELAY_PASSES; ++i) step();
  EXPECT_EQ(rt.overlay().hint, shell::PLAY_AGAIN_HINT);
  session.set_words(shell::ControlWords::TOUCH);
  step();
  EXPECT_EQ(rt.overlay().hint, shell::TOUCH_PLAY_AGAIN_HINT);
  session.set_words(shell::ControlWords::PAGE_KEYBOARD);
  step();
  EXPECT_EQ(rt.overlay().hint, shell::PAGE_PLAY_AGAIN_HINT);
}

TEST(NextRunSeed, AGivenSeedLeadsToAFixedSequence) {
  EXPECT_EQ(shell::next_run_seed(0, true), 1013904223u);
  EXPECT_EQ(shell::next_run_seed(9, true), 9u * 1664525u + 1013904223u);
  EXPECT_NE(shell::next_run_seed(9, true), 9u);
}

TEST(NewGameTables, AreAFreshStartsWithTheLevelMapAndDisplayModeKept) {
  auto fresh = std::make_unique<world::Game>();
  shell::build_new_game_tables(*fresh);
  auto played = std::make_unique<world::Game>();
  shell::build_new_game_tables(*played);
  played->level_map.at(3, 4).kind = world::KIND_STRIKER;
  played->display_mode = runtime::ANSWER_NO;
  played->scroll_position = 123.0f;
  played->player_stats.bomb_count = 0;
  played->entity_table[7].kind = world::KIND_EFFECT;
  played->fire_cooldown = 4;
  played->last_event = 99;
  shell::build_new_game_tables(*played);
  EXPECT_EQ(played->level_map.at(3, 4).kind, world::KIND_STRIKER);
  EXPECT_EQ(played->display_mode, runtime::ANSWER_NO);
  played->level_map = fresh->level_map;
  played->display_mode = fresh->display_mode;
  EXPECT_EQ(std::memcmp(played.get(), fresh.get(), sizeof(world::Game)), 0);
}

}  // namespace

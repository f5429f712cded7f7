// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The spine of the program: start-up in its fixed order and the frame loop's pass, one call
// per line. The order of the rules lives here and nowhere else.
#include "shell/frame_loop.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "gameplay/ambient.h"
#include "gameplay/collisions.h"
#include "gameplay/enemy_fire.h"
#include "gameplay/player.h"
#include "gameplay/powerups.h"
#include "gameplay/scrolling.h"
#include "gameplay/weapons.h"
#include "presentation/animation.h"
#include "presentation/render.h"
#include "presentation/sound_cues.h"
#include "shell/assets.h"
#include "world/entity_table.h"
#include "world/level_map.h"
#include "world/player_stats.h"

namespace shell {

using runtime::Runtime;
using world::Game;

namespace {

// The free-slot index is valid from the first update of a pass to its end; between passes
// anything may write the table (a harness, a pilot's copy), so the next pass builds it anew.
class FreeSlotIndexScope {
 public:
  explicit FreeSlotIndexScope(Game& game) : game_(game) { world::index_free_slots(game_); }
  ~FreeSlotIndexScope() { world::drop_free_slot_index(game_); }
  FreeSlotIndexScope(const FreeSlotIndexScope&) = delete;
  FreeSlotIndexScope& operator=(const FreeSlotIndexScope&) = delete;

 private:
  Game& game_;
};

constexpr int WINDOW_NUMBER = 0;
constexpr int DISPLAY_DEPTH = 32;
constexpr int FULLSCREEN_HEIGHT = 600;
constexpr int EVENT_WAIT_MS = 1;
constexpr char CAPTION[] = "Torvane 2022";
constexpr char DISPLAY_QUESTION_TITLE[] = "Setup Display";
constexpr char DISPLAY_QUESTION[] =
    "What screen mode do you want to use?\nYES = Windows\nNO = Screen\nCANCEL = Exit";

// Yes plays in a window, No full screen; Cancel, or a box closed without a button, ends the game.
bool display_chosen(const Game& game) {
  return game.display_mode == runtime::ANSWER_YES || game.display_mode == runtime::ANSWER_NO;
}

// Opens the window or the full-screen display that the answer chose.
void open_display(Game& game, Runtime& rt) {
  if (game.display_mode == runtime::ANSWER_YES) {
    rt.open_game_window(WINDOW_NUMBER, 0, 0, game.playfield_width, game.playfield_height, CAPTION,
                        runtime::WINDOW_SYSTEM_MENU | runtime::WINDOW_CLOSE_BOX |
                            runtime::WINDOW_MINIMISE_BOX);
    rt.open_windowed_screen(rt.window_handle(WINDOW_NUMBER), 0, 0, game.playfield_width,
                            game.playfield_height);
  } else {
    rt.open_fullscreen(game.playfield_width, FULLSCREEN_HEIGHT, DISPLAY_DEPTH, CAPTION, true);
  }
}

// True when this pass must end the loop: a close request or Escape.
bool quit_requested(const Game& game, Runtime& rt) {
  return game.last_event == runtime::EVENT_CLOSE_WINDOW || rt.key_down(runtime::SCAN_ESCAPE);
}

}  // namespace

bool start_up(Game& game, Runtime& rt, int display_answer) {
  rt.init_runtime();
  build_tables(game, rt);
  game.display_mode = display_answer != ASK_DISPLAY_MODE
                          ? display_answer
                          : rt.message_box(DISPLAY_QUESTION_TITLE, DISPLAY_QUESTION,
                                           runtime::BOX_YES_NO_CANCEL | runtime::BOX_ICON_INFORMATION);
  // A stop signal before the display opens ends the game as Cancel does: nothing opens after it.
  if (!display_chosen(game) || runtime::stop_signal_received()) return false;
  // Threads only after the last box: an X11 box is shown from a forked copy of the game, and a
  // copy forked while another thread holds the allocator's lock hangs before it draws anything.
  rt.open_devices();          // the pads; the sound output is sought from the first flip
  start_decoding_sounds(rt);  // beside the display and the pictures
  open_display(game, rt);
  rt.set_frame_rate(FRAME_RATE);
  load_assets(rt);
  return true;
}

void build_tables(Game& game, Runtime& rt) {
  world::init_player_stats(game);
  gameplay::init_scroll_counters(game);
  game.level_map = world::LevelMap{};  // zero-filled, like the cue flags
  game.sound_cue_flags = world::SoundCueFlags{};
  world::load_level_map(game, rt);     // before the display opens: the box may report it
  game.exhaust_counter = 0;
  game.playfield_width = world::PLAYFIELD_WIDTH;
  game.playfield_height = world::PLAYFIELD_HEIGHT;
  game.key_latch = world::KeyLatch{};
  world::init_entity_table(game);
}

void build_new_game_tables(Game& game) {
  // Every byte but the level map's back to the zero a new Game value starts from; in place,
  // as a whole Game is too large for a temporary on a small stack (the page's).
  static_assert(std::is_standard_layout_v<Game> && std::is_trivially_copyable_v<Game>);
  const int32_t display_mode = game.display_mode;
  auto* bytes = reinterpret_cast<unsigned char*>(&game);
  const size_t map_begin = offsetof(Game, level_map);
  const size_t map_end = map_begin + sizeof(world::LevelMap);
  std::memset(bytes, 0, map_begin);
  std::memset(bytes + map_end, 0, sizeof(Game) - map_end);
  // Then build_tables' steps in their order, the level file's left out.
  world::init_player_stats(game);
  gameplay::init_scroll_counters(game);
  game.exhaust_counter = 0;
  game.playfield_width = world::PLAYFIELD_WIDTH;
  game.playfield_height = world::PLAYFIELD_HEIGHT;
  game.key_latch = world::KeyLatch{};
  world::init_entity_table(game);
  game.display_mode = display_mode;
}

bool run_frame_pass(Game& game, Runtime& rt) {
  if (game.display_mode == runtime::ANSWER_YES) {
    // A close request taken by either fetch ends the loop, so none is ever lost.
    const int first = rt.wait_window_event(EVENT_WAIT_MS);
    game.last_event = rt.window_event();
    if (first == runtime::EVENT_CLOSE_WINDOW) game.last_event = runtime::EVENT_CLOSE_WINDOW;
  }
  rt.poll_keyboard();
  if (quit_requested(game, rt)) return false;  // before any update of this pass
  const FreeSlotIndexScope free_slots(game);    // spawns take the lowest free slot at once

  if (game.entity_table[world::PLAYER_SLOT].kind != world::KIND_FREE) {
    gameplay::update_player(game, rt);      // keys, charge, movement of every slot, clamp
    gameplay::update_enemy_fire(game);      // aims at the ship where it moved to this pass
    gameplay::exhaust_step(game);           // the puff leaves the clamped ship's tail
    gameplay::scroll_step(game);            // new column enters after everything has moved
    gameplay::update_key_latches(game, rt); // last: the charge step saw last pass's latches
  }
  gameplay::fire_weapons(game);             // after the latches: a press fires in its own pass
  gameplay::drop_bomb(game);
  gameplay::cull_offscreen(game);           // after the weapons: culls this pass's new shots too
  gameplay::spawn_star(game, rt);           // after culling: a new star at x = 800 survives
  presentation::update_animation(game);     // play-once effects clear themselves here
  presentation::render_frame(game, rt);     // presents last pass's picture, draws this one
  gameplay::resolve_collisions(game);       // after drawing: its changes show next pass
  gameplay::refresh_powerup_bar(game);      // wraps a selection the pickups took below 5
  presentation::play_sound_cues(game, rt);  // every cue raised in this pass, once
  presentation::keep_music_playing(rt);     // last: restarts a song that has ended
  return true;
}

}  // namespace shell

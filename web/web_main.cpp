// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The browser's program entry. The page prepares a run as soon as the files are in: start-up
// runs as in the native game with the window chosen (the level read, the pictures cut, the
// sounds decoded), so the player's click only starts the loop and the sound (browsers start
// sound only after a gesture). Then the browser's animation frame drives the frame loop, one
// pass per 1/60 s, with the play session stepping before each pass as in the native loop (P
// pauses, Enter plays again once the ship is lost, - + M the sound). The page pauses the game
// when it is hidden or left (torvane_pause). Escape ends the run: the runtime shuts down and
// the page is told, so it can offer another.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/clock_seed.h"
#include "runtime/runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
#include "shell/play_session.h"
#include "web/pass_clock.h"
#include "web/web_runtime.h"
#include "world/game.h"

namespace {

// Everything one run in the page owns. The page holds the pointer torvane_prepare returns and
// hands it back; nothing lives in a global.
struct PageRun {
  std::unique_ptr<world::Game> game = std::make_unique<world::Game>();
  web::WebRuntime rt;
  web::PassClock clock;
  uint64_t completed = 0;  // passes of the frame loop run to their end
  bool running = false;    // its frame loop runs (from torvane_play until it ends)
  std::string state_text;  // the last state torvane_state_json wrote, kept for the page to read

  // The page pauses by itself (page.js): its own focus and visibility, which the canvas's
  // window never sees while the tab is hidden.
  shell::PlaySession session{{.auto_pause = false}};
  uint32_t seed = 0;
  bool seed_given = false;  // ?seed= in the address: every new run's seed follows from it
  bool first_run = true;    // the page times the start of the first run only
};

// The first pass of a run has run: the page times the start from the click to here.
void tell_page_first_pass() {
  // clang-format off
  EM_ASM({ if (Module.torvaneFirstPass) Module.torvaneFirstPass(); });
  // clang-format on
}

void tell_page_run_ended(const PageRun& run) {
  // clang-format off
  EM_ASM({ if (Module.torvaneRunEnded) Module.torvaneRunEnded($0); },
         static_cast<double>(run.completed));
  // clang-format on
}

void stop_run(PageRun& run) {
  emscripten_cancel_main_loop();
  run.running = false;
  run.rt.shutdown_runtime();
}

void end_run(PageRun& run) {
  stop_run(run);
  tell_page_run_ended(run);
}

// The page shows its resume control while the game is paused.
void tell_page_paused(bool paused) {
  // clang-format off
  EM_ASM({ if (Module.torvanePaused) Module.torvanePaused($0 !== 0); }, paused ? 1 : 0);
  // clang-format on
}

// Play again: a new run in the same canvas, as the native loop begins one.
void begin_new_run(PageRun& run) {
  run.seed = shell::next_run_seed(run.seed, run.seed_given);
  shell::begin_new_run(*run.game, run.rt, run.seed);
  run.session.run_started(run.rt);
  run.completed = 0;
  run.first_run = false;
}

// A step of the play session, a new run begun when it asks for one.
shell::SessionStep step_session(PageRun& run) {
  for (;;) {
    const shell::SessionStep step = run.session.step(*run.game, run.rt);
    if (step != shell::SessionStep::NEW_RUN) return step;
    begin_new_run(run);
  }
}

// One animation frame: the passes its time owes, each one whole, each after a step of the play
// session. A paused game steps once a frame (its keys can resume it) and runs no pass; the time
// it stood still is not owed afterwards.
void animation_frame(void* arg) {
  PageRun& run = *static_cast<PageRun*>(arg);
  const int due = run.clock.passes_due(emscripten_get_now());
  const bool was_paused = run.session.paused();
  const int steps = was_paused ? 1 : due;
  for (int i = 0; i < steps && run.running; ++i) {
    const shell::SessionStep step = step_session(run);
    if (step == shell::SessionStep::QUIT) {
      end_run(run);
      return;
    }
    if (step == shell::SessionStep::PAUSED) break;
    run.rt.pass_log.clear();
    if (!shell::run_frame_pass(*run.game, run.rt)) {
      end_run(run);
      return;
    }
    if (++run.completed == 1 && run.first_run) tell_page_first_pass();
  }
  if (run.session.paused() != was_paused) tell_page_paused(run.session.paused());
}

}  // namespace

extern "C" {

// Prepares a run up to its first pass: seed < 0 seeds from the clock. Returns the run, or null
// when the page's canvas cannot be used (the reason is on the console and the page).
EMSCRIPTEN_KEEPALIVE PageRun* torvane_prepare(double seed) {
  auto run = std::make_unique<PageRun>();
  run->seed_given = seed >= 0;
  run->seed = run->seed_given ? static_cast<uint32_t>(seed) : runtime::clock_seed();
  run->rt.set_seed(run->seed);
  if (!run->rt.init_runtime()) {
    run->rt.message_box("torvane", "no display can be opened: " + run->rt.video_error(),
                        runtime::BOX_OK);
    return nullptr;
  }
  if (!shell::start_up(*run->game, run->rt, runtime::ANSWER_YES)) return nullptr;
  if (const std::string fault = run->rt.display_fault(); !fault.empty()) {
    run->rt.message_box("torvane", "the display cannot show the picture (" + fault + ")",
                        runtime::BOX_OK);
    run->rt.shutdown_runtime();
    return nullptr;
  }
  // The start-up picture shown now: the canvas's drawing is set up before the click, not in
  // the first pass.
  run->rt.flip_buffers();
  run->session.begin(run->rt);
  return run.release();  // the page owns it until torvane_free
}

// Starts the frame loop of a prepared run (once).
EMSCRIPTEN_KEEPALIVE void torvane_play(PageRun* run) {
  if (!run || run->running) return;
  run->running = true;
  // 0 frames per second: the browser's animation frame calls it; no simulated infinite loop,
  // so torvane_play returns to the page's click handler.
  emscripten_set_main_loop_arg(&animation_frame, run, 0, 0);
}

// Pauses a run in play (the page hidden or left); only the player resumes it.
EMSCRIPTEN_KEEPALIVE void torvane_pause(PageRun* run) {
  if (!run || !run->running || run->session.paused()) return;
  run->session.pause(run->rt);
  tell_page_paused(true);
}

// Resumes a paused run (the page's resume control), as P would.
EMSCRIPTEN_KEEPALIVE void torvane_resume(PageRun* run) {
  if (!run || !run->running || !run->session.paused()) return;
  run->session.resume(run->rt);
  tell_page_paused(false);
}

// The keys the page's touch controls hold from the next pass on (TOUCH_* bits of touch_keys.h).
EMSCRIPTEN_KEEPALIVE void torvane_set_touch_keys(PageRun* run, int held) {
  if (run) run->rt.set_touch_keys(held);
}

// Passes of the frame loop completed so far.
EMSCRIPTEN_KEEPALIVE double torvane_pass_count(const PageRun* run) {
  return run ? static_cast<double>(run->completed) : 0.0;
}

// The whole game state as the native --dump-state writes it; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* torvane_state_json(PageRun* run) {
  if (!run) return "";
  run->state_text = shell::state_json(*run->game, run->completed);
  return run->state_text.c_str();
}

// Ends a run that is still going or still waiting for its start (as Escape would) and frees it.
EMSCRIPTEN_KEEPALIVE void torvane_free(PageRun* run) {
  if (!run) return;
  if (run->running) emscripten_cancel_main_loop();
  run->rt.shutdown_runtime();  // a run prepared but never played has its runtime up too
  delete run;
}

}  // extern "C"

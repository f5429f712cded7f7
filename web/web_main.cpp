// The browser's program entry. The page prepares a run as soon as the files are in: start-up
// runs as in the native game with the window chosen (the level read, the pictures cut, the
// sounds decoded), so the player's click only starts the loop and the sound (browsers start
// sound only after a gesture). Then the browser's animation frame drives the frame loop, one
// pass per 1/60 s. Escape ends the run: the runtime shuts down and the page is told, so it can
// offer another.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/clock_seed.h"
#include "runtime/runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"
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

// One animation frame: the passes its time owes, each one whole.
void animation_frame(void* arg) {
  PageRun& run = *static_cast<PageRun*>(arg);
  const int due = run.clock.passes_due(emscripten_get_now());
  for (int i = 0; i < due && run.running; ++i) {
    run.rt.pass_log.clear();
    if (!shell::run_frame_pass(*run.game, run.rt)) {
      end_run(run);
      return;
    }
    if (++run.completed == 1) tell_page_first_pass();
  }
}

}  // namespace

extern "C" {

// Prepares a run up to its first pass: seed < 0 seeds from the clock. Returns the run, or null
// when the page's canvas cannot be used (the reason is on the console and the page).
EMSCRIPTEN_KEEPALIVE PageRun* torvane_prepare(double seed) {
  auto run = std::make_unique<PageRun>();
  run->rt.set_seed(seed < 0 ? runtime::clock_seed() : static_cast<uint32_t>(seed));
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

// Program entry: start-up, the frame loop, shutdown. Placeholder until the command line is built.
#include <memory>

#include "runtime/headless_runtime.h"
#include "shell/frame_loop.h"

int main() {
  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  runtime::HeadlessRuntime rt;
  if (shell::start_up(*game, rt, runtime::ANSWER_YES)) {
    for (int pass = 0; pass < 1 && shell::run_frame_pass(*game, rt); ++pass) {
    }
  }
  rt.shutdown_runtime();
  return 0;
}

// Program entry: the command line, start-up, the frame loop with its harness, shutdown.
#include <fstream>
#include <iostream>
#include <memory>

#include "runtime/headless_runtime.h"
#include "runtime/png_codec.h"
#include "runtime/sdl_runtime.h"
#include "shell/frame_loop.h"
#include "shell/harness.h"

namespace {

using shell::Options;

// Files the harness writes while the game runs; opened before any window, so that a path
// that cannot be written is a usage error and not a surprise at the end.
struct HarnessFiles {
  std::ofstream record;
  std::ofstream trace;
};

bool open_output(std::ofstream& stream, const std::string& path, const char* option) {
  if (path.empty()) return true;
  stream.open(path, std::ios::binary | std::ios::trunc);
  if (stream) return true;
  std::cerr << "torvane: " << option << " " << path << ": cannot be written\n";
  return false;
}

std::unique_ptr<runtime::SoftwareRuntime> make_runtime(const Options& options) {
  if (options.headless) return std::make_unique<runtime::HeadlessRuntime>();
  const runtime::SdlChoices choices{options.scale, options.desktop_fullscreen, !options.no_gamepad};
  return std::make_unique<runtime::SdlRuntime>(!options.unpaced, options.mute, choices);
}

// The frame loop with the harness around each pass: scripted keys in, record and trace out.
uint64_t run_frame_loop(world::Game& game, runtime::Runtime& rt, const Options& options,
                        shell::InputScript* script, HarnessFiles& files) {
  runtime::KeySet recorded;
  std::string trace_line;
  uint64_t completed = 0;
  for (uint64_t pass = 1;; ++pass) {
    if (script) rt.set_scripted_keys(script->keys_for(pass));
    rt.pass_log.clear();
    const bool go_on = shell::run_frame_pass(game, rt);
    if (files.record && (rt.keyboard_snapshot() != recorded || pass == 1)) {
      recorded = rt.keyboard_snapshot();
      files.record << shell::script_line(pass, recorded) << '\n';
    }
    if (!go_on) break;
    completed = pass;
    if (files.trace) {
      shell::write_trace_json(trace_line, game, pass, rt.pass_log);
      files.trace << trace_line << '\n';
    }
    if (options.frames && completed == *options.frames) break;
  }
  return completed;
}

void write_exit_files(const world::Game& game, const runtime::Runtime& rt, const Options& options,
                      uint64_t completed) {
  if (!options.dump_state.empty()) {
    std::ofstream dump(options.dump_state, std::ios::binary | std::ios::trunc);
    dump << shell::state_json(game, completed);
    if (!dump) std::cerr << "torvane: --dump-state " << options.dump_state << ": write failed\n";
  }
  if (!options.screenshot.empty() && !runtime::write_png(options.screenshot, rt.back_buffer())) {
    std::cerr << "torvane: --screenshot " << options.screenshot << ": write failed\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int code = shell::parse_command_line(argc, argv, options); code >= 0) return code;

  shell::InputScript script;
  if (!options.input.empty()) {
    std::string error;
    if (!script.load(options.input, error)) {
      std::cerr << "torvane: " << error << "\n";
      return shell::EXIT_USAGE;
    }
  }
  HarnessFiles files;
  if (!open_output(files.record, options.record, "--record") ||
      !open_output(files.trace, options.trace, "--trace")) {
    return shell::EXIT_USAGE;
  }

  runtime::catch_stop_signals();
  auto rt = make_runtime(options);
  if (options.seed) rt->set_seed(*options.seed);
  if (!rt->init_runtime()) {
    std::cerr << "torvane: no display can be opened (is an X server running?)\n";
    return shell::EXIT_NO_DISPLAY;
  }

  auto game = std::make_unique<world::Game>();  // large: the level map alone is half a megabyte
  uint64_t completed = 0;
  if (shell::start_up(*game, *rt, shell::display_answer(options))) {
    if (const std::string fault = rt->display_fault(); !fault.empty()) {
      std::cerr << "torvane: the display cannot show the picture (" << fault << ")\n";
      rt->shutdown_runtime();
      return shell::EXIT_NO_DISPLAY;
    }
    completed = run_frame_loop(*game, *rt, options, options.input.empty() ? nullptr : &script, files);
  }
  write_exit_files(*game, *rt, options, completed);
  rt->shutdown_runtime();
  return shell::EXIT_OK;
}

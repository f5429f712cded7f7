// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The game's runtime: SDL2's window, audio device and pads, or headless without any of them.
#include "shell/runtime_choice.h"

#include "runtime/headless_runtime.h"
#include "runtime/sdl_runtime.h"

namespace shell {

std::unique_ptr<runtime::SoftwareRuntime> make_runtime(const Options& options) {
  if (options.headless) return std::make_unique<runtime::HeadlessRuntime>();
  const runtime::SdlChoices choices{options.scale, options.desktop_fullscreen, !options.no_gamepad,
                                    options.scaling};
  return std::make_unique<runtime::SdlRuntime>(!options.unpaced, options.mute, choices);
}

}  // namespace shell

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The rules-only build's runtime: the rules alone, headless, loading nothing but the level.
#include "shell/runtime_choice.h"

#include "runtime/rules_only_runtime.h"
#include "world/level_map.h"

namespace shell {

std::unique_ptr<runtime::SoftwareRuntime> make_runtime(const Options&) {
  return std::make_unique<runtime::RulesOnlyRuntime>(world::LEVEL_PATH);
}

}  // namespace shell

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The one place the program picks its runtime: the game's window and sound, or headless. The
// rules-only build links its own choice (rules_only/runtime_choice.cpp), which shows and hears
// nothing whatever the options say.
#pragma once

#include <memory>

#include "runtime/software_runtime.h"
#include "shell/harness.h"

namespace shell {

std::unique_ptr<runtime::SoftwareRuntime> make_runtime(const Options& options);

}  // namespace shell

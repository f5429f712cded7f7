// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The seed of a run that is given none: drawn from the clock, as the game always has. One
// definition for the runtime's own generator, the native game and the page.
#pragma once

#include <cstdint>

namespace runtime {

uint32_t clock_seed();

}  // namespace runtime

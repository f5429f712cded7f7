// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

#include "runtime/clock_seed.h"

#include <chrono>

namespace runtime {

uint32_t clock_seed() {
  return static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace runtime

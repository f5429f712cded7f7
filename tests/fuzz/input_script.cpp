// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Arbitrary text as an input script: parsed, then every pass it names asked for in order.
#include <cstdint>
#include <string>

#include "shell/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  shell::InputScript script;
  std::string error;
  if (script.parse(text, "input.txt", error)) {
    constexpr uint64_t PASSES_ASKED = 64;
    for (uint64_t pass = 1; pass <= PASSES_ASKED; ++pass) script.keys_for(pass);
  }
  return 0;
}

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level file's line grammar on arbitrary bytes: the whole-text parse and the streaming
// parser fed one character at a time must agree, and neither may misbehave.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/numeric.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  runtime::IntegerParser parser;
  for (char c : text) parser.feed(c);
  if (parser.value() != runtime::parse_integer(text)) std::abort();
  return 0;
}

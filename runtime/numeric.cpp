// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level file's line grammar.
#include "runtime/numeric.h"

namespace runtime {

namespace {

// Value of c as a digit of base, or -1.
int digit_value(char c, unsigned base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  return (d >= 0 && static_cast<unsigned>(d) < base) ? d : -1;
}

}  // namespace

void IntegerParser::feed(char c) {
  switch (stage_) {
    case Stage::BLANKS:
      if (c == ' ' || c == '\t') return;
      if (c == '-' || c == '+') {
        negative_ = (c == '-');
        stage_ = Stage::AFTER_SIGN;
        return;
      }
      [[fallthrough]];
    case Stage::AFTER_SIGN:
      if (c == '$') {
        base_ = 16;
        stage_ = Stage::DIGITS;
        return;
      }
      if (c == '%') {
        base_ = 2;
        stage_ = Stage::DIGITS;
        return;
      }
      stage_ = Stage::DIGITS;  // decimal: this character is the first digit, or ends the number
      [[fallthrough]];
    case Stage::DIGITS: {
      const int d = digit_value(c, base_);
      if (d < 0) {
        stage_ = Stage::DONE;
        return;
      }
      accumulated_ = accumulated_ * base_ + static_cast<unsigned>(d);  // wraps modulo 2^64
      return;
    }
    case Stage::DONE:
      return;
  }
}

int64_t IntegerParser::value() const {
  const uint64_t v = negative_ ? (0 - accumulated_) : accumulated_;
  return static_cast<int64_t>(v);  // two's complement, well defined since C++20
}

int64_t parse_integer(std::string_view text) {
  IntegerParser parser;
  for (char c : text) parser.feed(c);
  return parser.value();
}

}  // namespace runtime

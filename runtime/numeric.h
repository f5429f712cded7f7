// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Pure number helpers of the runtime: rounding, samples as 16 bits, the angle of a vector, the
// line grammar. Every conversion to an integer is defined for every input.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "runtime/runtime.h"

namespace runtime {

// Draw positions: ROUND_NEAREST rounds halves away from zero (2.5 -> 3, -2.5 -> -3).
inline float round_float(float value, int mode) {
  if (mode == ROUND_DOWN) return std::floor(value);
  if (mode == ROUND_UP) return std::ceil(value);
  return std::round(value);
}

// What x86's conversion gives for a value no int32 can hold (not a number, infinite, or
// outside -2^31..2^31): its "integer indefinite", the most negative int32.
constexpr int32_t UNREPRESENTABLE_INT32 = INT32_MIN;

// round_half_even without x86's instruction, for every input the same integer that gives: a
// cast of such a value would be undefined, and other processors answer it otherwise (ARM, say,
// saturates and turns not-a-number into 0).
inline int32_t round_half_even_portable(float value) {
  constexpr float INT32_LIMIT = 2147483648.0f;  // 2^31; every float below it is in range
  if (!(std::fabs(value) < INT32_LIMIT)) return UNREPRESENTABLE_INT32;  // -2^31 itself too
  return static_cast<int32_t>(std::nearbyint(value));  // default rounding mode is to-nearest-even
}

// Contact and aiming centres: nearest integer, ties to even (116.5 -> 116, 117.5 -> 118).
// The collision pass asks this four times per pair of slots, so on x86 it is the one
// conversion instruction that rounds by the current (to-nearest-even) mode, which gives the
// same integer as nearbyint and a cast, without a call into libm.
inline int32_t round_half_even(float value) {
#if defined(__SSE__)
  return _mm_cvt_ss2si(_mm_set_ss(value));
#else
  return round_half_even_portable(value);
#endif
}

// A mixed sample (-1..1 at full scale) as 16 bits: scaled, clamped, the fraction dropped; not
// a number (a broken file's decode can give one) is silence, as x86's conversion makes it.
inline int16_t sample_from_float(float value) {
  const float scaled = value * 32767.0f;
  if (std::isnan(scaled)) return 0;
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// The aiming's angle and its cosine and sine, each held as a 32-bit float. Each is computed in
// double precision and rounded once: a float result of the C library's single-precision
// functions may differ in its last bit from one library to the next, a double rounded to a
// float practically never, so a replay keeps its course on every machine.

// Angle of the vector (x, y) in radians, -pi..pi.
inline float atan2_xy(double x, double y) { return static_cast<float>(std::atan2(y, x)); }
inline float cos_float(float angle) { return static_cast<float>(std::cos(double{angle})); }
inline float sin_float(float angle) { return static_cast<float>(std::sin(double{angle})); }

inline float pow_float(float b, float e) { return std::pow(b, e); }
inline double pow_double(double b, double e) { return std::pow(b, e); }

// The level file's line grammar, fed one character at a time so that a line of any length
// is parsed without being held: blanks, an optional sign, then $hex, %binary or decimal
// digits, ending at the first character that is not a digit of its base. Accumulates in
// 64-bit two's complement, wrapping.
class IntegerParser {
 public:
  void feed(char c);
  int64_t value() const;
  // True once the number has ended: the rest of the line cannot change the value.
  bool done() const { return stage_ == Stage::DONE; }

 private:
  enum class Stage { BLANKS, AFTER_SIGN, DIGITS, DONE };
  Stage stage_ = Stage::BLANKS;
  bool negative_ = false;
  unsigned base_ = 10;
  uint64_t accumulated_ = 0;
};

int64_t parse_integer(std::string_view text);

}  // namespace runtime

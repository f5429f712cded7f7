// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Every float-to-integer conversion of the runtime is defined for every input and gives what
// x86's conversion gives today: not a number, the infinities, values beyond the integer's range
// and the edges of that range. This file is built with the sanitizer check of float-to-integer
// casts (tests/CMakeLists.txt), so a value that still reached an undefined cast fails here on
// any machine, x86 included, where the cast happens to give the right integer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/numeric.h"

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float TWO_TO_31 = 2147483648.0f;

struct RoundCase {
  float value;
  int32_t integer;
};

// As x86's cvtss2si answers (worked out from its manual, and what it gives on this machine).
const RoundCase ROUND_CASES[] = {
    {116.5f, 116},
    {117.5f, 118},
    {-0.5f, 0},
    {-1.5f, -2},
    {-0.0f, 0},
    {1e-45f, 0},                  // the smallest subnormal
    {2147483520.0f, 2147483520},  // the largest float below 2^31
    {-2147483520.0f, -2147483520},
    {-TWO_TO_31, INT32_MIN},      // in range: exactly the most negative int32
    {TWO_TO_31, INT32_MIN},       // 2^31 and beyond: the "integer indefinite"
    {-2147483904.0f, INT32_MIN},  // the float next below -2^31
    {3e9f, INT32_MIN},
    {-3e9f, INT32_MIN},
    {std::numeric_limits<float>::max(), INT32_MIN},
    {std::numeric_limits<float>::lowest(), INT32_MIN},
    {INF, INT32_MIN},
    {-INF, INT32_MIN},
    {NOT_A_NUMBER, INT32_MIN},
    {-NOT_A_NUMBER, INT32_MIN},
};

TEST(RoundHalfEvenConversion, EveryInputGivesX86sInteger) {
  for (const RoundCase& c : ROUND_CASES) {
    EXPECT_EQ(runtime::round_half_even(c.value), c.integer) << c.value;
  }
}

// The path every machine without x86's instruction takes (ARM, s390x, WebAssembly), run here.
TEST(RoundHalfEvenConversion, ThePortablePathGivesTheSameForEveryInput) {
  for (const RoundCase& c : ROUND_CASES) {
    EXPECT_EQ(runtime::round_half_even_portable(c.value), c.integer) << c.value;
  }
}

TEST(SampleConversion, EveryInputGivesADefinedSample) {
  struct Case {
    float value;
    int16_t sample;
  };
  // 0.5 scales to 16383.5, whose fraction is dropped; beyond full scale the sample is clamped;
  // not a number is silence, as x86's conversion gives.
  const Case cases[] = {
      {0.0f, 0},      {0.5f, 16383},     {-0.5f, -16383},    {1.0f, 32767},   {-1.0f, -32767},
      {1.5f, 32767},  {-1.5f, -32768},   {3e9f, 32767},      {-3e9f, -32768}, {INF, 32767},
      {-INF, -32768}, {NOT_A_NUMBER, 0}, {-NOT_A_NUMBER, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(runtime::sample_from_float(c.value), c.sample) << c.value;
}

}  // namespace

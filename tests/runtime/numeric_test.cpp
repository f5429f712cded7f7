// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level file's line grammar and the rounding helpers.
#include "runtime/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using runtime::parse_integer;

// The value belongs to the whole line, so 0 stands both for a parsed zero and for a line in which
// no number was found.
struct ParseCase {
  const char* line;
  int64_t value;
};

class ParseInteger : public testing::TestWithParam<ParseCase> {};

// Runs once per entry of the table below; the brackets in the message make leading blanks and an
// empty line visible.
TEST_P(ParseInteger, GivesTheGrammarsValue) {
  EXPECT_EQ(parse_integer(GetParam().line), GetParam().value) << "line [" << GetParam().line << "]";
}

// The table fixes the order: blanks and tabs, then at most one sign, then $ for hexadecimal or %
// for binary, then digits up to the first character that isn't one in that base. So "%1012" stops
// at the 2 and gives binary 101, which is 5, and "- 3" gives 0 because the blank after the sign
// already ends the number. Past 64 bits, $1FFFFFFFFFFFFFFFF is 2^65 - 1, which wraps to 2^64 - 1
// and reads as -1.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseInteger,
    testing::Values(ParseCase{"12abc", 12}, ParseCase{"  -7", -7}, ParseCase{"\t\t42", 42},
                    ParseCase{" \t-\t", 0}, ParseCase{"$FF", 255}, ParseCase{"$ff", 255},
                    ParseCase{"$fF10", 0xFF10}, ParseCase{"-$10", -16}, ParseCase{"%101", 5},
                    ParseCase{"%1012", 5}, ParseCase{"+%11", 3}, ParseCase{"+3", 3},
                    ParseCase{"- 3", 0}, ParseCase{"3.9", 3}, ParseCase{"", 0}, ParseCase{"abc", 0},
                    ParseCase{"$", 0}, ParseCase{"%", 0}, ParseCase{"$G1", 0},
                    ParseCase{"12 34", 12}, ParseCase{"+-3", 0}, ParseCase{"--3", 0},
                    ParseCase{"$-1", 0}, ParseCase{"1e5", 1}, ParseCase{"0x10", 0},
                    ParseCase{"007", 7},
                    ParseCase{"\xEF\xBB\xBF"
                              "5",
                              0},  // a byte-order mark is not skipped
                    ParseCase{"9223372036854775807", INT64_MAX},
                    ParseCase{"-9223372036854775808", INT64_MIN},
                    // beyond 64 bits the accumulator wraps modulo 2^64
                    ParseCase{"9223372036854775808", INT64_MIN},
                    ParseCase{"18446744073709551616", 0}, ParseCase{"18446744073709551617", 1},
                    ParseCase{"$1FFFFFFFFFFFFFFFF", -1}, ParseCase{"-$FFFFFFFFFFFFFFFF", 1}));

TEST(ParseIntegerStreaming, FeedingCharactersEqualsParsingTheLine) {
  runtime::IntegerParser parser;
  // The first Z ends the number at 0x1a, which is 26; the second is fed after the end and must
  // change nothing.
  for (char c : std::string_view("  $1aZZ")) parser.feed(c);
  EXPECT_TRUE(parser.done());
  EXPECT_EQ(parser.value(), 26);
}

TEST(ParseIntegerStreaming, NotDoneWhileDigitsMayFollow) {
  runtime::IntegerParser parser;
  // The end of the input isn't signalled to the parser, so value() has to be right, sign included,
  // while done() is still false.
  for (char c : std::string_view(" -12")) parser.feed(c);
  EXPECT_FALSE(parser.done());
  EXPECT_EQ(parser.value(), -12);
}

struct RoundCase {
  float value;
  int mode;
  float expected;
};

TEST(RoundFloat, ModesAndHalves) {
  // ROUND_NEAREST sends halves away from zero, so -2.5 becomes -3, while ROUND_DOWN and ROUND_UP
  // go towards minus and plus infinity whatever the sign. Float equality treats -0 and 0 as equal,
  // so the -0.4 case accepts either zero.
  const RoundCase cases[] = {
      {2.5f, runtime::ROUND_NEAREST, 3.0f},   {-2.5f, runtime::ROUND_NEAREST, -3.0f},
      {-0.4f, runtime::ROUND_NEAREST, -0.0f}, {799.7f, runtime::ROUND_NEAREST, 800.0f},
      {-0.5f, runtime::ROUND_NEAREST, -1.0f}, {1.49f, runtime::ROUND_NEAREST, 1.0f},
      {2.7f, runtime::ROUND_DOWN, 2.0f},      {-2.2f, runtime::ROUND_DOWN, -3.0f},
      {2.2f, runtime::ROUND_UP, 3.0f},        {-2.7f, runtime::ROUND_UP, -2.0f},
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(runtime::round_float(c.value, c.mode), c.expected) << c.value << " mode " << c.mode;
  }
}

TEST(RoundHalfEven, TiesGoToEven) {
  // Here a half goes to the even neighbour, so 116.5 gives 116 and 117.5 gives 118; round_float's
  // nearest mode takes halves away from zero instead, so the two can't be swapped.
  const std::pair<float, int32_t> cases[] = {{116.5f, 116}, {117.5f, 118}, {-0.5f, 0},
                                             {-1.5f, -2},   {2.4f, 2},     {2.6f, 3}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(runtime::round_half_even(value), expected);
}

// The aiming's angle, cosine and sine are each the float nearest the exact value, as a
// long-double reference computes it, for every direction between whole-pixel centres up to 64
// pixels apart on each axis and for long ones across the playfield and beyond.
TEST(Atan2Xy, AimingRoundsTheExactValueOnceOnThousandsOfDirections) {
  std::vector<std::pair<int64_t, int64_t>> directions;
  // The grid includes (0, 0), for which the reference atan2 gives 0, so the zero vector has a
  // defined angle too.
  for (int64_t dx = -64; dx <= 64; ++dx)
    for (int64_t dy = -64; dy <= 64; ++dy) directions.emplace_back(dx, dy);
  for (int64_t step = 1; step < 4000; step += 37) {
    directions.emplace_back(800 - step, step / 7 - 300);
    directions.emplace_back(-step * 3, 576 - step);
    // The widening to 64 bits comes before the arithmetic, and the results still convert to double
    // exactly.
    directions.emplace_back(int64_t{INT32_MAX} - step, int64_t{INT32_MIN} + step * 5);
  }
  int checked = 0;
  for (const auto& [dx, dy] : directions) {
    const float angle = runtime::atan2_xy(static_cast<double>(dx), static_cast<double>(dy));
    // The standard function takes y first, atan2_xy takes x first.
    const long double exact =
        std::atan2(static_cast<long double>(dy), static_cast<long double>(dx));
    ASSERT_EQ(angle, static_cast<float>(exact)) << dx << "," << dy;
    const long double held = angle;  // cosine and sine of the angle as held
    ASSERT_EQ(runtime::cos_float(angle), static_cast<float>(std::cos(held))) << dx << "," << dy;
    ASSERT_EQ(runtime::sin_float(angle), static_cast<float>(std::sin(held))) << dx << "," << dy;
    ++checked;
  }
  // The grid gives 129 * 129 = 16641 directions and the 109 steps add three each, 16968 in all;
  // the bound catches loops that shrink by mistake.
  EXPECT_GT(checked, 16000);
}

TEST(Atan2Xy, QuadrantsOfTheVector) {
  const float pi = static_cast<float>(M_PI);
  EXPECT_FLOAT_EQ(runtime::atan2_xy(1.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(runtime::atan2_xy(0.0f, 1.0f), pi / 2);  // y grows downwards: below
  EXPECT_FLOAT_EQ(runtime::atan2_xy(-1.0f, 0.0f), pi);
  EXPECT_FLOAT_EQ(runtime::atan2_xy(0.0f, -1.0f), -pi / 2);
  EXPECT_FLOAT_EQ(runtime::atan2_xy(1.0f, 1.0f), pi / 4);
}

}  // namespace

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Reading many integer lines at once gives what reading them one at a time gives: random
// files of every line form, long enough to cross the reader's buffer, read in random counts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/headless_runtime.h"
#include "temp_dir.h"

namespace {

using runtime::HeadlessRuntime;
using runtime_test::TempDir;
using runtime_test::write_file;

// Plain decimals mostly, as a level has, and now and then every other form the grammar knows.
std::string random_level_text(std::mt19937& rng, size_t bytes) {
  const std::vector<std::string> odd = {"",
                                        " 12",
                                        "\t-3",
                                        "+5",
                                        "-",
                                        "+ 5",
                                        "--5",
                                        "  -$1f",
                                        "\t+%11",
                                        "$",
                                        "%",
                                        "$-5",
                                        "%102",
                                        "$1F",
                                        "-$ff",
                                        "%101",
                                        "$fffffffffffffff",
                                        "$ffffffffffffffff",
                                        "-$FFFFFFFFFFFFFFFFFF",
                                        std::string(62, '1').insert(0, "%"),
                                        std::string(64, '1').insert(0, "-%"),
                                        "12abc",
                                        "7 ",
                                        "00042",
                                        "123456789012345678",
                                        "1234567890123456789",
                                        "99999999999999999999999",
                                        "-9223372036854775808",
                                        "x"};
  const std::vector<std::string> ends = {"\n", "\n", "\n", "\r\n", "\r"};
  std::string text;
  while (text.size() < bytes) {
    const int pick = std::uniform_int_distribution<int>(0, 19)(rng);
    if (pick == 0) {
      text += odd[std::uniform_int_distribution<size_t>(0, odd.size() - 1)(rng)];
    } else {
      text += std::to_string(std::uniform_int_distribution<int>(-5000, 5000)(rng) / (pick % 3 + 1));
    }
    text += ends[std::uniform_int_distribution<size_t>(0, ends.size() - 1)(rng)];
  }
  return text;
}

TEST(IntegerLines, ManyAtOnceReadAsOneAtATime) {
  TempDir dir;
  std::mt19937 rng(14);
  for (size_t bytes : {size_t{300}, size_t{(1 << 20) + 777}}) {  // the second crosses a refill
    SCOPED_TRACE(bytes);
    write_file(dir.file("mapa.px"), random_level_text(rng, bytes));
    HeadlessRuntime one, many;
    ASSERT_NE(one.open_data_file(0, dir.file("mapa.px")), 0);
    ASSERT_NE(many.open_data_file(0, dir.file("mapa.px")), 0);
    // Past the end too: every line there reads as 0 both ways.
    const size_t lines = bytes / 2;
    std::vector<int64_t> expected(lines), got(lines);
    for (int64_t& v : expected) v = one.read_integer_line(0);
    for (size_t done = 0; done < lines;) {
      const size_t count =
          std::min(lines - done, std::uniform_int_distribution<size_t>(0, 40)(rng));
      many.read_integer_lines(0, got.data() + done, count);
      done += count;
    }
    ASSERT_EQ(got, expected);
  }
}

// A file number that is not open reads zeros, as single lines do.
TEST(IntegerLines, UnopenedFileReadsZeros) {
  HeadlessRuntime rt;
  std::vector<int64_t> values(5, 7);
  rt.read_integer_lines(3, values.data(), values.size());
  EXPECT_EQ(values, std::vector<int64_t>(5, 0));
}

}  // namespace

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level-file reader: line ends, missing and read-only files, several file numbers and
// lines far longer than any buffer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "runtime/headless_runtime.h"
#include "runtime/numeric.h"
#include "temp_dir.h"

namespace {

using runtime::HeadlessRuntime;
using runtime_test::TempDir;
using runtime_test::write_file;

std::vector<std::string> read_lines(HeadlessRuntime& rt, int number, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(rt.read_text_line(number));
  return lines;
}

TEST(DataFile, LineEndsLfCrLfAndCrReadAlike) {
  TempDir dir;
  const std::vector<std::string> expected = {"12", "", "$FF", " -7", "", "", ""};
  for (const char* text :
       {"12\n\n$FF\n -7\n", "12\r\n\r\n$FF\r\n -7\r\n", "12\r\r$FF\r -7\r", "12\n\r\n$FF\r -7"}) {
    write_file(dir.file("mapa.px"), text);
    HeadlessRuntime rt;
    ASSERT_NE(rt.open_data_file(0, dir.file("mapa.px")), 0);
    EXPECT_EQ(read_lines(rt, 0, 7), expected) << "file " << testing::PrintToString(text);
  }
}

// The end is known once the last line has been read, whatever ends it; an unopened number
// has ended from the start, and a file with lines left has not.
TEST(DataFile, EndedOnceTheLastLineHasBeenRead) {
  TempDir dir;
  EXPECT_TRUE(HeadlessRuntime().data_file_ended(3));
  for (const char* text : {"1\n2\n", "1\r\n2\r\n", "1\r2\r", "1\n2", ""}) {
    SCOPED_TRACE(testing::PrintToString(text));
    write_file(dir.file("mapa.px"), text);
    HeadlessRuntime rt;
    ASSERT_NE(rt.open_data_file(0, dir.file("mapa.px")), 0);
    int lines = 0;
    while (!rt.data_file_ended(0) && lines < 5) {
      rt.read_integer_line(0);
      ++lines;
    }
    EXPECT_EQ(lines, *text ? 2 : 0);
    EXPECT_EQ(rt.read_integer_line(0), 0);
    EXPECT_TRUE(rt.data_file_ended(0));
  }
}

TEST(DataFile, IntegerLinesFollowTheGrammar) {
  TempDir dir;
  write_file(dir.file("mapa.px"), "12abc\r\n  -7\r$FF\n%101\n+3\n- 3\n3.9\n\n70000");
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, dir.file("mapa.px")), 0);
  for (int64_t value : {12, -7, 255, 5, 3, 0, 3, 0, 70000, 0, 0}) {
    EXPECT_EQ(rt.read_integer_line(0), value);
  }
}

TEST(DataFile, MissingFileIsCreatedEmptyAndReadsEmpty) {
  TempDir dir;
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, dir.file("mapa.px")), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("mapa.px")));
  EXPECT_EQ(std::filesystem::file_size(dir.file("mapa.px")), 0u);
  EXPECT_EQ(rt.read_text_line(0), "");
  EXPECT_EQ(rt.read_integer_line(0), 0);
}

TEST(DataFile, MissingFolderOrAFolderFails) {
  TempDir dir;
  HeadlessRuntime rt;
  EXPECT_EQ(rt.open_data_file(0, dir.file("data/mapa.px")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("data")));
  EXPECT_EQ(rt.open_data_file(0, dir.path().string()), 0);
  EXPECT_EQ(rt.read_text_line(0), "");  // a failed open leaves no file under the number
}

TEST(DataFile, ReadOnlyFileInReadOnlyFolderLoads) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("data"));
  write_file(dir.file("data/mapa.px"), "3\n4\n");
  std::filesystem::permissions(dir.file("data/mapa.px"), std::filesystem::perms::owner_read);
  std::filesystem::permissions(
      dir.file("data"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, dir.file("data/mapa.px")), 0);
  EXPECT_EQ(rt.read_integer_line(0), 3);
  EXPECT_EQ(rt.read_integer_line(0), 4);
}

TEST(DataFile, SeveralNumbersReadIndependently) {
  TempDir dir;
  write_file(dir.file("a"), "1\n2\n");
  write_file(dir.file("b"), "10\n20\n");
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, dir.file("a")), 0);
  ASSERT_NE(rt.open_data_file(5, dir.file("b")), 0);
  EXPECT_EQ(rt.read_integer_line(0), 1);
  EXPECT_EQ(rt.read_integer_line(5), 10);
  EXPECT_EQ(rt.read_integer_line(0), 2);
  EXPECT_EQ(rt.read_integer_line(5), 20);
  EXPECT_EQ(rt.read_text_line(3), "");  // never opened
  EXPECT_EQ(rt.read_integer_line(3), 0);
}

TEST(DataFile, ReopeningANumberStartsAgain) {
  TempDir dir;
  write_file(dir.file("a"), "1\n2\n");
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, dir.file("a")), 0);
  EXPECT_EQ(rt.read_integer_line(0), 1);
  ASSERT_NE(rt.open_data_file(0, dir.file("a")), 0);
  EXPECT_EQ(rt.read_integer_line(0), 1);
}

// A file opened while short reads with a small buffer; when it has grown by the time it is
// read, its lines cross many fills of that buffer, a CR LF split between two of them in one
// of the shifts, and every line keeps its value.
TEST(DataFile, AFileThatGrowsAfterOpeningReadsEveryLine) {
  TempDir dir;
  constexpr int LINES = 3000;
  for (int shift = 0; shift < 8; ++shift) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    write_file(dir.file("a"), "0\n");
    HeadlessRuntime rt;
    ASSERT_NE(rt.open_data_file(0, dir.file("a")), 0);
    std::string text(static_cast<size_t>(shift), ' ');  // blanks before the first number
    for (int line = 1; line <= LINES; ++line) text += std::to_string(line) + "\r\n";
    write_file(dir.file("a"), text);
    std::vector<int64_t> values(LINES + 1);
    rt.read_integer_lines(0, values.data(), values.size());
    for (int line = 1; line <= LINES; ++line) ASSERT_EQ(values[line - 1], line);
    EXPECT_EQ(values[LINES], 0);  // past the end
  }
}

// A line end split across two buffer fills: CR at the end of one read, LF at the start of
// the next, counts as one line end.
TEST(DataFile, LinesLongerThanTheBufferKeepTheirValueAndEnds) {
  TempDir dir;
  const size_t long_length = (size_t{1} << 20) - 1;
  std::string first(long_length, '1');
  first[0] = '%';  // binary: 2^(n-1) - 1 wraps to all ones = -1
  write_file(dir.file("a"), first + "\r\n9\r\n" + std::string(3 << 20, '7') + "\n5");
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, dir.file("a")), 0);
  EXPECT_EQ(rt.read_integer_line(0), runtime::parse_integer(first));
  EXPECT_EQ(rt.read_integer_line(0), 9);
  EXPECT_EQ(rt.read_text_line(0), std::string(3 << 20, '7'));
  EXPECT_EQ(rt.read_integer_line(0), 5);
  EXPECT_EQ(rt.read_integer_line(0), 0);
}

long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A 1 GB line (sparse on disk) is skipped without being held.
TEST(DataFile, AGigabyteLineIsStreamedInBoundedMemory) {
  TempDir dir;
  const std::string path = dir.file("huge");
  const off_t gigabyte = off_t{1} << 30;
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "  -42", 5), 5);
    ASSERT_EQ(::ftruncate(fd, gigabyte), 0);  // the rest of the line: a gigabyte of NUL bytes
    ASSERT_EQ(::pwrite(fd, "\n8\n", 3, gigabyte), 3);
    ::close(fd);
  }
  const long before = peak_resident_kib();
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, path), 0);
  EXPECT_EQ(rt.read_integer_line(0), -42);
  EXPECT_EQ(rt.read_integer_line(0), 8);
  EXPECT_LT(peak_resident_kib() - before, 64 * 1024);  // far below the line's size
}

}  // namespace

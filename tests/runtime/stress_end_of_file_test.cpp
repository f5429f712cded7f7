// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The level-file reader at the end of its file: once the file has ended every later line is
// empty, and the file is not asked again line after line (a short level loads at once).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "runtime/headless_runtime.h"
#include "temp_dir.h"

namespace {

using runtime::HeadlessRuntime;
using runtime_test::TempDir;
using runtime_test::write_file;

// Bytes added to the file after its end was seen are never read: the end is remembered.
TEST(DataFileEnd, TheEndIsRememberedEvenWhenTheFileGrowsLater) {
  TempDir dir;
  const std::string path = dir.file("mapa.px");
  write_file(path, "12\n");
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, path), 0);
  EXPECT_EQ(rt.read_integer_line(0), 12);
  EXPECT_EQ(rt.read_integer_line(0), 0);  // the end of the file
  std::ofstream(path, std::ios::app) << "34\n56\n";
  EXPECT_EQ(rt.read_integer_line(0), 0);
  EXPECT_EQ(rt.read_text_line(0), "");
}

// The last line without a line end, then the end: a CR as the very last byte is one line end.
TEST(DataFileEnd, ALastCarriageReturnEndsTheLastLine) {
  TempDir dir;
  const std::string path = dir.file("mapa.px");
  write_file(path, "7\r");
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, path), 0);
  EXPECT_EQ(rt.read_text_line(0), "7");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rt.read_text_line(0), "");
}

// Reopening after the end starts the file again from its first line.
TEST(DataFileEnd, ReopeningAfterTheEndReadsAgain) {
  TempDir dir;
  const std::string path = dir.file("mapa.px");
  write_file(path, "3\n");
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, path), 0);
  EXPECT_EQ(rt.read_integer_line(0), 3);
  EXPECT_EQ(rt.read_integer_line(0), 0);
  ASSERT_NE(rt.open_data_file(0, path), 0);
  EXPECT_EQ(rt.read_integer_line(0), 3);
}

long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes `count` bytes of c into the descriptor, a chunk at a time.
void write_repeated(int fd, char c, size_t count) {
  const std::vector<char> chunk(size_t{1} << 20, c);
  while (count > 0) {
    const size_t n = std::min(count, chunk.size());
    const ssize_t written = ::write(fd, chunk.data(), n);
    if (written <= 0) return;
    count -= static_cast<size_t>(written);
  }
}

// A gigabyte-long binary number through a pipe, where the reader cannot skip ahead: its value
// is what the grammar gives (all 64 bits set, so -1; the next line negated, 1), in bounded
// memory.
TEST(DataFileEnd, AGigabyteNumberThroughAPipeStreamsInBoundedMemory) {
  TempDir dir;
  const std::string path = dir.file("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const size_t gigabyte = size_t{1} << 30, megabyte = size_t{1} << 20;
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    (void)!::write(fd, "%", 1);
    write_repeated(fd, '1', gigabyte);
    (void)!::write(fd, "\n-%", 3);
    write_repeated(fd, '1', megabyte);
    (void)!::write(fd, "x\n12\n", 5);
    ::close(fd);
  });
  const long before = peak_resident_kib();
  HeadlessRuntime rt;
  ASSERT_NE(rt.open_data_file(0, path), 0);
  EXPECT_EQ(rt.read_integer_line(0), -1);
  EXPECT_EQ(rt.read_integer_line(0), 1);
  EXPECT_EQ(rt.read_integer_line(0), 12);
  EXPECT_EQ(rt.read_integer_line(0), 0);
  writer.join();
  EXPECT_LT(peak_resident_kib() - before, 64 * 1024);  // far below the line's size
}

}  // namespace

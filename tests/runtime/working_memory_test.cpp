// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The large-page reserve holds for every thread, as the C library's heap settings do; a long
// sound decoded on a thread of its own under it leaves nothing resident but the sound itself.
#include "runtime/working_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "audio_fixtures.h"
#include "runtime/audio_mixer.h"
#include "temp_dir.h"

namespace {

constexpr size_t MIB = size_t{1} << 20;

// Bytes of the process now resident.
size_t resident_bytes() {
  size_t pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Twenty seconds of stereo at 44100 Hz: 3.4 MiB as the mixer keeps it, 6.7 MiB of floats while
// it is decoded, and more again while that buffer grows. The decoder's own small blocks and the
// thread's stack leave up to about 2.5 MiB besides (seen on a loaded machine); temporaries kept
// resident would leave several times that.
TEST(WorkingMemory, ASoundDecodedAheadUnderTheReserveKeepsOnlyItsSamples) {
  // Without the reserve (a sanitizer's heap) there is nothing to keep temporaries resident, and
  // that heap holds freed blocks back on purpose: resident memory says nothing there.
  if (!runtime::WORKING_MEMORY_RESERVED) GTEST_SKIP() << "no working-memory reserve in this build";
  runtime_test::TempDir dir;
  constexpr int FRAMES = 20 * runtime::MIX_RATE;
  ASSERT_TRUE(runtime_test::write_ogg(dir.file("long.ogg"), 2, runtime::MIX_RATE,
                                      runtime_test::tone(2, runtime::MIX_RATE, FRAMES, 0.5f)));
  runtime::reserve_working_memory(runtime::WORKING_MEMORY_BYTES);  // as the game starts
  const size_t before = resident_bytes();
  runtime::AudioMixer mixer;
  mixer.decode_ahead({dir.file("long.ogg")});
  ASSERT_EQ(mixer.load_sound(1, dir.file("long.ogg")), 1);
  const size_t kept = size_t{FRAMES} * 2 * sizeof(int16_t);
  const size_t after = resident_bytes();
  EXPECT_LT(after, before + kept + 4 * MIB) << "resident before " << before << ", after " << after;
}

}  // namespace

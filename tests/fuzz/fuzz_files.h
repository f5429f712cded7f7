// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A private scratch folder for the fuzz targets that need their input as a file on disk:
// made once per process, made the working directory, and each input written under its path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

// Where the scratch folder goes: memory (/dev/shm) where there is one, as every input is
// written there and read back, and a disk makes each write a truncation and a flush.
inline std::filesystem::path scratch_parent() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

// Enters a fresh temporary folder (once) with the run folder's data/, img/ and sound/.
inline void enter_scratch_folder() {
  static const bool entered = [] {
    std::string pattern = (scratch_parent() / "torvane-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    static const std::string made = pattern;  // removed again when the fuzzer exits
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    std::filesystem::current_path(pattern);
    for (const char* folder : {"data", "img", "sound"}) std::filesystem::create_directory(folder);
    return true;
  }();
  (void)entered;
}

// Writes the fuzzer's bytes to `path` inside the scratch folder, replacing what was there.
inline void write_input(const std::string& path, const uint8_t* data, size_t size) {
  enter_scratch_folder();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz

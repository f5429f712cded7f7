// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Encodes mono float samples as an OGG Vorbis file with libvorbisenc (variable bit rate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::sounds {

// The whole OGG stream in memory. `serial` names the logical stream; a fixed value keeps
// builds byte-for-byte reproducible. Throws std::runtime_error when the encoder refuses.
std::vector<uint8_t> encode_ogg(const std::vector<float>& samples, int rate, double quality,
                                const std::string& title, int serial);

// Writes bytes to a file; throws std::runtime_error naming the path on failure.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tools::sounds

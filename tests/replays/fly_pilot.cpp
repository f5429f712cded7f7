// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Writes the input script of the sighted pilot's flight to stdout, for recording a replay of it
// with the real binary: fly_pilot LEVEL SEED PASSES.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "e2e/sighted_pilot.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: fly_pilot LEVEL SEED PASSES\n";
    return 2;
  }
  const auto seed = static_cast<uint32_t>(std::stoul(argv[2]));
  const int passes = std::stoi(argv[3]);
  const e2e::PilotFlight flight = e2e::fly_sighted_pilot(argv[1], seed, passes);
  if (flight.passes_flown != passes) {
    std::cerr << "fly_pilot: the ship was destroyed after " << flight.passes_flown << " passes\n";
    return 1;
  }
  std::cout << flight.script;
  return 0;
}

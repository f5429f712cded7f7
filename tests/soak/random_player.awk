# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# A seeded random player as an input script: every few passes a new set of keys down, drawn
# from moving (W A S D), firing and charging (SPACE held) and bombing (E).
# Usage: awk -v passes=1000000 -v seed=2022 -f random_player.awk
BEGIN {
  srand(seed)
  split("W A S D", moves, " ")
  print "# random player, seed " seed ", " passes " passes"
  pass = 1
  while (pass <= passes) {
    keys = ""
    for (i = 1; i <= 4; i++) if (rand() < 0.35) keys = keys " " moves[i]
    if (rand() < 0.7) keys = keys " SPACE"  # held for a while: volleys, then a charge
    if (rand() < 0.05) keys = keys " E"
    print pass keys
    pass += 1 + int(rand() * 90)
  }
}

// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The picture of one frame: presents the previous one, then draws the layers and the HUD.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace presentation {

// The HUD's two frame pictures, named by where they sit: the lower one frames the reload bar,
// the upper one the life bar (the file names do not say which is which).
constexpr int LOWER_HUD_FRAME_SPRITE = 1100;  // from "img/life_bar.png"
constexpr int UPPER_HUD_FRAME_SPRITE = 1101;  // from "img/life_bar2.png"

void render_frame(const world::Game& game, runtime::Runtime& rt);

}  // namespace presentation

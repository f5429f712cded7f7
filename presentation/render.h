// The picture of one frame: presents the previous one, then draws the layers and the HUD.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace presentation {

void render_frame(const world::Game& game, runtime::Runtime& rt);

}  // namespace presentation

// Loads the sounds, the music and both sprite sheets, cuts the atlas, starts the music.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace shell {

void load_assets(runtime::Runtime& rt);

}  // namespace shell

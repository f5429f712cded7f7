// Sprite animation: a loop, three back-and-forth modes and play-once.
#pragma once

#include "runtime/runtime.h"
#include "world/game.h"

namespace presentation {

constexpr uint16_t ANIM_NONE = 0;
constexpr uint16_t ANIM_LOOP = 1;
constexpr uint16_t ANIM_BOUNCE = 2;        // back and forth, holds at both ends
constexpr uint16_t ANIM_BOUNCE_LAST = 3;   // back and forth, holds at frame_last
constexpr uint16_t ANIM_BOUNCE_FIRST = 4;  // back and forth, holds at frame_first
constexpr uint16_t ANIM_ONCE = 5;          // play once, then the entity is cleared

// One animation update of every live slot 0..1024.
void update_animation(world::Game& game);

}  // namespace presentation

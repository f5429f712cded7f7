// Placeholder until this rule set is built: does nothing yet.
#include "gameplay/ambient.h"

namespace gameplay {

void exhaust_step(world::Game&) {}
void spawn_exhaust(world::Game&) {}
void spawn_star(world::Game&, runtime::Runtime&) {}
void cull_offscreen(world::Game&) {}

}  // namespace gameplay

// Placeholder until this rule set is built: does nothing yet.
#include "gameplay/enemy_fire.h"

namespace gameplay {

void update_enemy_fire(world::Game&) {}
void run_enemy_behaviour(world::Game&) {}

}  // namespace gameplay

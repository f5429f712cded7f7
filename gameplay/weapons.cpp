// Placeholder until this rule set is built: does nothing yet.
#include "gameplay/weapons.h"

namespace gameplay {

void fire_weapons(world::Game&) {}
void drop_bomb(world::Game&) {}

}  // namespace gameplay

// Placeholder until this rule set is built: does nothing yet.
#include "gameplay/powerups.h"

namespace gameplay {

void collect_capsule(world::Game&, int, int) {}
void refresh_powerup_bar(world::Game&) {}

}  // namespace gameplay

// Placeholder until this rule set is built: does nothing yet.
#include "gameplay/player.h"

namespace gameplay {

void update_player(world::Game&, runtime::Runtime&) {}
void update_key_latches(world::Game&, runtime::Runtime&) {}

}  // namespace gameplay

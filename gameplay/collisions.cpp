// Placeholder until this rule set is built: does nothing yet.
#include "gameplay/collisions.h"

namespace gameplay {

void resolve_collisions(world::Game&) {}

}  // namespace gameplay

// Placeholder until this rule set is built: does nothing yet.
#include "gameplay/scrolling.h"

namespace gameplay {

void init_scroll_counters(world::Game&) {}
void scroll_step(world::Game&) {}
void spawn_map_column(world::Game&) {}

}  // namespace gameplay

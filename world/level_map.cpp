// Placeholder until this rule set is built: does nothing yet.
#include "world/level_map.h"

namespace world {

void load_level_map(Game&, runtime::Runtime&) {}

}  // namespace world

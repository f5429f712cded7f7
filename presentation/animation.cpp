// Placeholder until this rule set is built: does nothing yet.
#include "presentation/animation.h"

namespace presentation {

void update_animation(world::Game&) {}

}  // namespace presentation

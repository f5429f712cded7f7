// Placeholder until this rule set is built: does nothing yet.
#include "presentation/render.h"

namespace presentation {

void render_frame(const world::Game&, runtime::Runtime& rt) { rt.flip_buffers(); }

}  // namespace presentation

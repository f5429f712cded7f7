// Placeholder until this rule set is built: does nothing yet.
#include "presentation/sound_cues.h"

namespace presentation {

void play_sound_cues(world::Game&, runtime::Runtime&) {}
void keep_music_playing(runtime::Runtime&) {}

}  // namespace presentation

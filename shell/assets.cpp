// Placeholder until this rule set is built: does nothing yet.
#include "shell/assets.h"

namespace shell {

void load_assets(runtime::Runtime&) {}

}  // namespace shell

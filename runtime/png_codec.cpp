// Placeholder: PNG reading and writing are not built yet.
#include "runtime/png_codec.h"

namespace runtime {

bool read_png(const std::string&, Picture&) { return false; }
bool write_png(const std::string&, const Picture&) { return false; }

}  // namespace runtime

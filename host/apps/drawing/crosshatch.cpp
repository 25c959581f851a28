// Crosshatch patterns of section views (crosshatch.h).
#include "host/apps/drawing/crosshatch.h"

namespace host::drawing {

HatchPattern loaded_hatch_pattern() { return HatchPattern{}; }

}  // namespace host::drawing

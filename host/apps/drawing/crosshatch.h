/* Crosshatch patterns of section views: the pattern new section views
 * fill their cut faces with (number, name, angle in degrees
 * counter-clockwise on the sheet, spacing in sheet units, font). Until a
 * definition is loaded the pattern is number 1, "IRON", 45 degrees,
 * spacing 3, font 1. */
#ifndef HOST_APPS_DRAWING_CROSSHATCH_H
#define HOST_APPS_DRAWING_CROSSHATCH_H

#include <string>

namespace host::drawing {
struct HatchPattern {
    int number = 1;
    std::string name = "IRON";
    double angle = 45, spacing = 3;
    int font = 1;
};
HatchPattern loaded_hatch_pattern();
}  // namespace host::drawing

#endif

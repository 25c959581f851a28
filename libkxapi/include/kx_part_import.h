/* Part import: the contents of a part file merged into the work part at a
 * position, orientation and scale. */
#ifndef KX_PART_IMPORT_H
#define KX_PART_IMPORT_H

#include "kx_types.h"

/* Options handed to the host's part import unchanged in meaning:
 *   values[0]  layer of the imported objects: 0 each on its layer in the
 *              file, 1 to 256 all on that layer;
 *   values[1]  expressions: 0 not imported; 1 imported, a name the work
 *              part has keeps its formula; 2 imported, a name the work part
 *              has takes the file's formula; 3 imported, a name the work
 *              part has is imported as name_<n> (the first n from 1 that
 *              neither part uses) and the file's formulas name it so;
 *   values[2]  kinds imported: 0 all, else the sum of 1 solid bodies,
 *              2 sheet (and wire) bodies, 4 curves (points, lines, arcs,
 *              conics, splines), 8 datum planes, datum axes and planes;
 *   values[3]  layer of curves (0: as values[0]);
 *   values[4]  layer of datums (0: as values[0]);
 *   flags[0]   1: a group is made of the imported objects (none when the
 *              import brings no object); 0: no group;
 *   flags[1]   1: orientation and point are given in the work coordinate
 *              system; 0: in absolute coordinates.
 * A value outside these ranges is refused as a bad argument 2. */
typedef struct import_options_s {
    int values[5];
    logical flags[2];
} import_options;

KX_BEGIN_DECLS

/* Merges the part file into the work part: copies of its bodies, curves
 * and datums (features come as their bodies) turned to the orientation (X
 * direction then Y direction), scaled by scale (finite and above 0) and
 * moved to the point, and its expressions, as the options ask; *group the
 * group of the imported objects (NULL_TAG without one). A kernel data file is read as new bodies instead (the group is
 * then not written). A failed import is tried once more under the name
 * that the part search directories give. */
KXAPI int KX_PART_import(const char* part_name, const import_options* options, const double orientation[6],
                         const double point[3], double scale, tag* group);

KX_END_DECLS

#endif

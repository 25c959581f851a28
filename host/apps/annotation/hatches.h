/* Crosshatches, area fills and solid fills: drafting objects of type 25
 * (subtypes ANN_SUBTYPE_CROSSHATCH 6, ANN_SUBTYPE_AREA_FILL 11,
 * ANN_SUBTYPE_SOLID_FILL 12) that fill a planar region with lines, or fill
 * it whole.
 *
 * The region is bounded by boundaries: each is a list of objects (curves,
 * edges, view curves of member views, points) chained end to end into one
 * closed loop, each member turned round where that meets the previous end,
 * a point between two curves joined to both by straight lines. Each loop is
 * kept as a boundary object (type 14, host/store/entities/boundary.h); the
 * hatch's associations are its boundaries, outside first. The kernel makes
 * the planar face of the loops (the first the outside, the others holes);
 * its area is the kernel's. Lines are those of the pattern (the crosshatch
 * file's material loaded last, or an area fill's built-in material), cut to
 * the region by the one hatch-line routine (host::drawing::hatch_lines).
 *
 * In a member view the objects are taken as the view draws them, on the
 * sheet; in model space (view 0) in the plane of the boundaries.
 *
 * An associative hatch (the default) is chained and filled again when its
 * boundaries' geometry changes (model update, view update); a boundary that
 * no longer closes keeps the last fill. Everything is saved with the part
 * (section "HTCH") and rolled back by undo. */
#ifndef HOST_APPS_ANNOTATION_HATCHES_H
#define HOST_APPS_ANNOTATION_HATCHES_H

#include "host/apps/annotation/dimensions.h" /* ANN_ann_data_t, ANN_init_ann_data */
#include "host/platform/cfi/cfi.h"           /* CMSG_t: the host's counted text */

#define ANN_SUBTYPE_CROSSHATCH 6 /* type 25 */
#define ANN_SUBTYPE_AREA_FILL 11
#define ANN_SUBTYPE_SOLID_FILL 12
#define ANN_XHATCH_MAX_OBJECTS 1024 /* objects of all boundaries together */
#define ANN_XHATCH_INTS 20
#define ANN_XHATCH_REALS 20
#define ANN_XHATCH_DISPLAY_WORDS 20
#define ANN_XHATCH_MATERIAL_MAX 30 /* characters of a material name */
#define ANN_FILL_MATERIALS 9       /* area fill materials 1..9 */

/* The host's own area-fill codes (band 733000). */
#define HOST_FILL_CODES(X)                                            \
    X(ANN_ERR_NOT_AREA_FILL, 733043, "The object is not an area fill.") \
    X(ANN_ERR_FILL_MATERIAL, 733044, "The area fill material is invalid.") \
    X(ANN_ERR_FILL_SCALE, 733045, "The area fill scale is invalid.")
HOST_CODE_CONSTANTS(HOST_FILL_CODES);

/* The boundary codes raised are of band 1175000, whose texts are the
 * library's: 1175024 a bad number of boundaries, 1175025 a bad number of
 * objects, 1175029 more than ANN_XHATCH_MAX_OBJECTS, 1175027 a first object
 * that is a point, 1175028 two points in a row, 1175008 an object that
 * cannot bound, 1175018 no region can be made (open loop, not planar, zero
 * area), 1175053 view 0 while a drawing is current. */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* One boundary as the creators take it. */
typedef struct ANN_XHATCH_bound_s {
    const unsigned int* objects; /* curves, edges, view curves, points */
    int count;
} ANN_XHATCH_bound_t;

/* Makes a crosshatch (type 25 subtype 6) inside the boundaries: the first
 * is the outside, the others holes. `view`: 0 = in model space (the plane
 * of the boundaries; refused with result 9 while a drawing is current),
 * else a member view of the current drawing: the objects are taken as the
 * view draws them, on the sheet. Pattern: the material loaded last from the
 * crosshatch file (host/apps/drawing/crosshatch.h), its angle (degrees) and
 * spacing (sheet units; model units in model space). `ann` may be null
 * (ANN_init_ann_data's defaults). Answers a result and makes nothing unless
 * it is 0:
 *   0 made (*hatch the new crosshatch); 2 no region (an open loop, a loop
 *   not in one plane, a zero area, the kernel refuses the face); 3 a
 *   boundary's first object is a point; 4 two points in a row; 5 an object
 *   that is no curve, edge, view curve or point (or a dead tag); 6 more
 *   than ANN_XHATCH_MAX_OBJECTS objects or a count below 1 in a boundary;
 *   7 no crosshatch file (k25h10a_ answers 1); 8 the material is not in the
 *   file; 9 view 0 while a drawing is current.
 * A null bounds with n_bounds > 0, n_bounds < 1, or a null hatch raise
 * HOST_ERR_NULL_ARGUMENT / HOST_ERR_BAD_ARGUMENT. */
int ANN_XHATCH_create(const ANN_XHATCH_bound_t* bounds, int n_bounds, unsigned int view, const ANN_ann_data_t* ann,
                      unsigned int* hatch);

/* Makes an area fill (type 25 subtype 11) inside the boundaries, filled
 * with the material of the drafting preferences (integer slot 92, the
 * hatch-fill record's fill_material, 1..9; 10 makes a solid fill, subtype
 * 12, the region filled whole), the fill scale and fill angle (degrees) of
 * the preferences, third value 0. Same boundary rules as ANN_XHATCH_create,
 * but raised: 1175024 n_bounds < 1, 1175025 total objects < 1 or a count
 * below 1, 1175029 above the limit, 1175027, 1175028, 1175008, 1175018,
 * 1175053 as the results 3, 4, 5, 2, 9 above. Answers the new object. */
unsigned int DRF_create_areafill(int n_bounds, const int* counts, const unsigned int* objects, unsigned int view);

/* The old numbered creator: as ANN_XHATCH_create with the boundaries given
 * as counts + one array, *view (0 or a member view); *status the result
 * (0, 2..9; 1 for a null array or a bad count). With the preference slot 92
 * (fill material) at 10 it makes a solid fill (subtype 12) instead of a
 * crosshatch. */
void k25p08_(const int* n_bounds, const int* counts, const unsigned int* objects, const unsigned int* view,
             unsigned int* hatch, int* status);

/* 1 when the object is a live crosshatch (25/6), solid fill (25/12), area
 * fill (25/11), else 0 (dead tags too; no raise). */
int DRF_AID_is_crosshatch(unsigned int object);
int DRF_AID_is_solid_fill(unsigned int object);
int DRF_AID_is_area_fill(unsigned int object);

/* An area fill's four parameters: material 1..9, scale (> 0), angle
 * (degrees, any finite), third value (the pattern's phase: its lines start
 * that far from the fill's origin across their direction; any finite).
 * Setting fills the region again. Raises 733043 for an object that is no
 * area fill (HOST_ERR_DEAD_TAG for a dead one), 733044 material outside
 * 1..9, 733045 scale not above 0, HOST_ERR_BAD_ARGUMENT a non-finite value;
 * nothing changed. */
void ANN_FILL_ask_parameters(unsigned int fill, int* material, double* scale, double* angle, double* third);
void ANN_FILL_set_parameters(unsigned int fill, int material, double scale, double angle, double third);

/* A crosshatch made from lines (no boundaries): */
/* Makes an empty drafting object of the type and subtype (25 and 6, 11 or
 * 12 only; else HOST_ERR_BAD_ARGUMENT) in the work part, mode 0 (the only
 * mode); no boundaries, no lines; answers it. */
unsigned int ES_create_drafting_entity(int type, int subtype, int mode);
/* Writes lines first .. first+count-1 of the hatch (points xyz, 3 doubles
 * each, in the hatch's matrix frame; non-finite: ANN_ERR_BAD_POSITION). */
void ANN_XHATCH_write_line_to_db(unsigned int hatch, int first, int count, const double* starts, const double* ends);
/* The hatch's parameters: material (counted name, at most 30 characters
 * kept) and the integer and real parameter records:
 *   ints:  [0] kind (5: made from lines, 1: from boundaries), [1] number of
 *          lines, [2] first line, [3] colour, [4] font, [5] width, rest 0;
 *   reals: [0] distance (spacing), [1] angle (radians), [2..4] 0,
 *          [5] tolerance, [6..8] 0, [9] the chaining tolerance, rest 0. */
void es2581_(const unsigned int* hatch, const CMSG_t* material, const int ints[ANN_XHATCH_INTS],
             const double reals[ANN_XHATCH_REALS]);
/* Its material (counted) and reals[0] and reals[1] (distance, angle);
 * for a crosshatch (25/6) or solid fill (25/12), else HOST_ERR_WRONG_CLASS. */
void es2681_(const unsigned int* hatch, CMSG_t* material, double* first, double* second);
/* The hatch's display block: lines *from .. *from + *count - 1 shown, and
 * 20 words of display data (word 0: 1 shown). Kept and answered back by
 * ANN_XHATCH_ask_display. */
void es2598_(const unsigned int* hatch, const int* from, const int* count, const int words[ANN_XHATCH_DISPLAY_WORDS]);
void ANN_XHATCH_ask_display(unsigned int hatch, int* from, int* count, int words[ANN_XHATCH_DISPLAY_WORDS]);
/* The hatch class's own operations: associativity (0: the hatch is not
 * filled again at updates; 1: it is) and display (colour 1..216, width
 * 1..3, lines shown 0..number of lines; raises HOST_ERR_BAD_ARGUMENT
 * outside). */
void ANN_XHATCH_set_associative(unsigned int hatch, int associative);
void ANN_XHATCH_display(unsigned int hatch, int color, int width, int n_lines);

/* Associations of an annotation (the annotation service's list;
 * annotations.h has ANN_ASSOC_ask_num_assoc): the object of association
 * `index` (from 1); 0 when that association has none. A crosshatch's and
 * fill's associations are its boundary objects (type 14,
 * host/store/entities/boundary.h), outside first. */
unsigned int ANN_ASSOC_ask_assoc_obj(unsigned int annotation, int index);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

namespace host::annotation {
using tag_t = unsigned int;
// The hatch's region as the kernel computed it: its area (sheet or model
// units) and its loops (outside first) as polylines; its lines. false for
// no hatch or fill of this service.
struct HatchRegion {
    double area = 0;
    std::vector<std::vector<std::array<double, 2>>> loops;
    std::vector<std::array<std::array<double, 2>, 2>> lines;
};
bool hatch_region(tag_t hatch, HatchRegion& out);
}  // namespace host::annotation
#endif

#endif

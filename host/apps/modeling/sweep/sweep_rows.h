// Inside of the sweep service (sweeps.h): the definition a sweep feature
// keeps, and what the creator, the follower, the edits and the part file
// share of it.
#ifndef HOST_APPS_MODELING_SWEEP_SWEEP_ROWS_H
#define HOST_APPS_MODELING_SWEEP_SWEEP_ROWS_H

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/base/model.h"

namespace host {
class Call;
}

namespace host::sweep {

using tag_t = unsigned int;

struct SweepRow {
    int kind = 0;                               // SWEEP_KIND_*
    std::vector<freeform::SubRef> section;      // curves and edges
    std::vector<freeform::SubRef> guide;
    std::vector<freeform::SubRef> trims;        // faces
    tag_t taper = 0;                            // expressions, 0 where none
    std::array<tag_t, 2> limits{}, offsets{};
    bool region_set = false;
    std::array<double, 3> region{};
    bool solid = true;
    std::array<double, 3> point{};
    std::array<double, 3> direction{0, 0, 1};
    int sign = 0;
    int trim_flag = 0;
    std::array<double, 2> tolerances{0, 0};     // distance and angle, 0: the part's
    std::vector<double> built_from;             // print_of when last made
    std::uintptr_t hung = 0;                    // an extrusion's analysed block out
    tag_t axis = 0;                             // the datum axis of its guide profile, 0 for none
    bool axis_linked = false;                   // the update follows the axis
    int sense = 0;                              // SWEEP_SENSE_* bits
    int trim_sense = 0;                         // SWEEP_TRIM_SENSE_* bits
};

TagTable<SweepRow>& rows();
// The record type of a kind ("EXTRUDED", "REVOLVED" ...).
const char* type_of(int kind);
// The direction the sweep is made along: its own, or for an extrusion in
// the default direction the normal of its sketch or section (raises
// KERNEL_ERR_DEGENERATE for a section in no plane).
std::array<double, 3> direction_of(const SweepRow& row);
// The unit normal of the plane given to a sketch (false for none).
bool sketch_normal(tag_t sketch, double normal[3]);
// A new body (kernel tag) made from the definition as it is now.
int make_body(const SweepRow& row);
// What the definition's curves, faces and values are now.
std::vector<double> print_of(const SweepRow& row);
// The row of a live sweep feature, or a raise (SWEEP_ERR_NOT_A_SWEEP).
const SweepRow& row_of(const Call& call, tag_t feature);
// A live feature with a sweep definition that is still of its sweep's
// type (a sweep made a B-rep feature keeps its row, unread, until undo
// brings the sweep back).
bool is_sweep(tag_t feature);

// An extrusion sweep as the extrusion definitions (freeform_defs.h) read
// one: the method, sign, the expressions of the taper, limits and offsets
// (0 where none), the region point and its flag, the direction, the trim
// faces' references (0 where none), the section as (object, edge
// reference) pairs (a curve: its tag and 0; an edge: 0 and its reference;
// objects gone are left out) and the analysed block hung on it. Nothing
// for a feature that is no extrusion sweep.
struct ExtrusionView {
    int method = 0;
    int sign = 0;
    std::array<tag_t, 5> exps{};
    bool region_set = false;
    std::array<double, 3> region{}, direction{};
    std::array<unsigned int, 2> trim_refs{};
    std::vector<std::pair<tag_t, unsigned int>> profile;
    std::uintptr_t hung = 0;
};
std::optional<ExtrusionView> extrusion_view(tag_t feature);
void set_hung(tag_t feature, std::uintptr_t block);

}  // namespace host::sweep

#endif

// Inside of the sweep service (sweeps.h): the definition a sweep feature
// keeps, and what the creator, the follower, the edits and the part file
// share of it.
#ifndef HOST_APPS_MODELING_SWEEP_SWEEP_ROWS_H
#define HOST_APPS_MODELING_SWEEP_SWEEP_ROWS_H

#include <array>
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
};

TagTable<SweepRow>& rows();
// The record type of a kind ("EXTRUDED", "REVOLVED" ...).
const char* type_of(int kind);
// A new body (kernel tag) made from the definition as it is now.
int make_body(const SweepRow& row);
// What the definition's curves, faces and values are now.
std::vector<double> print_of(const SweepRow& row);
// The row of a live sweep feature, or a raise (SWEEP_ERR_NOT_A_SWEEP).
const SweepRow& row_of(const Call& call, tag_t feature);
bool is_sweep(tag_t feature);

}  // namespace host::sweep

#endif

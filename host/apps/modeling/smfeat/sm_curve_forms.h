// What sheet-metal cutouts and punches share: forms cut or pressed along
// closed curves into a planar placement face. The refusal of a form's data,
// the curves as the kernel's sweep section, the checks that the curves
// bound closed regions and that the placement face is a plane, and the
// pieces of their part-file rows.
#ifndef HOST_APPS_MODELING_SMFEAT_SM_CURVE_FORMS_H
#define HOST_APPS_MODELING_SMFEAT_SM_CURVE_FORMS_H

#include <array>
#include <string>
#include <vector>

#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/kernel/ops/through_curves.h"
#include "host/store/parts/part_file.h"

namespace host::smfeat {

using tag_t = unsigned int;
using V = std::array<double, 3>;

// Why a form's data makes no form: a code and a text (code 0: it does).
struct Refusal {
    int code = 0;
    std::string why;
};

double dot(const V& a, const V& b);

// The curves as one string of a sweep's section (*count their number; the
// view lives as long as curves and count).
ZQ_strings_t view(const std::vector<tag_t>& curves, int* count);

// The curves of the section (n of them) bound closed regions, each curve
// on one of them.
Refusal closed_regions(const ZQ_strings_t& section, std::size_t n);

// The placement face's kernel face, a point of its plane and its outward
// normal; refused when it does not resolve or is no plane.
Refusal placement_plane(const host::freeform::SubRef& placement, int* face, V* point, V* normal);

// The features of the part that is_form takes, in time order (the rows of
// a form's part-file section).
std::vector<tag_t> forms_of_part(tag_t part, bool (*is_form)(tag_t));

// A direction read back from a row: finite, else the file is refused
// naming what it belongs to.
V read_direction(host::part_file::Reader& row, const char* what);

}  // namespace host::smfeat

#endif

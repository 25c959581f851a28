// What sheet-metal cutouts and punches share (sm_curve_forms.h).
#include "host/apps/modeling/smfeat/sm_curve_forms.h"

#include <cmath>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/swept_regions.h"
#include "host/model/feature/feature.h"

namespace host::smfeat {

// Checks and small conversions for forms cut along closed curves into a planar face. Callers wrap
// their curves with view, pass that section to closed_regions, and take the plane for their
// geometry from placement_plane. A failed check comes back as a Refusal with a code and text,
// while a bad number in a file row throws.
double dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

ZQ_strings_t view(const std::vector<tag_t>& curves, int* count) {
    *count = static_cast<int>(curves.size());
    // An empty list gives a section of no strings, not one string of length 0.
    return ZQ_strings_t{curves.empty() ? 0 : 1, count, curves.data()};
}

Refusal closed_regions(const ZQ_strings_t& section, std::size_t n) {
    int n_regions = 0, *of = nullptr;
    std::string text;
    const int code = host::caught([&] { ZQ_SWEEP_regions(&section, &n_regions, &of); }, &text);
    // The kernel's array is copied and freed here, ahead of the returns below; a null array gives
    // an empty list.
    std::vector<int> region_of(of, of + (of ? n : 0));
    SM_free(of);
    if (code != 0) return {FEAT_ERR_BAD_PARAMETERS, "the curves lie in no plane: " + text};
    if (n_regions == 0) return {FEAT_ERR_BAD_PARAMETERS, "the curves bound no closed region"};
    for (int g : region_of)
        if (g < 0) return {FEAT_ERR_BAD_PARAMETERS, "a curve lies on no closed region"};
    return {};
}

Refusal placement_plane(const host::freeform::SubRef& placement, int* face, V* point, V* normal) {
    *face = host::freeform::entity_of(placement);
    if (*face == 0) return {FEAT_ERR_BAD_REFERENCE, "the placement face does not resolve"};
    // sense turns the surface normal outward: (0, 0, 1) with sense -1 is handed out as (0, 0, -1).
    int type = 0, sense = 0;
    double p[3], n[3], r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(*face, &type, p, n, &r1, &r2, &sense);
    if (type != ZQ_SURF_PLANE) return {FEAT_ERR_BAD_REFERENCE, "the placement face is not planar"};
    *point = {p[0], p[1], p[2]};
    *normal = {n[0] * sense, n[1] * sense, n[2] * sense};
    return {};
}

std::vector<tag_t> forms_of_part(tag_t part, bool (*is_form)(tag_t)) {
    std::vector<tag_t> out;
    for (tag_t f : host::feature::features_of_part(part))
        if (is_form(f)) out.push_back(f);
    return out;
}

V read_direction(host::part_file::Reader& row, const char* what) {
    V d{};
    for (double& x : d) {
        x = row.f64();
        if (!std::isfinite(x)) throw host::part_file::FormatError(std::string(what) + "'s direction is not finite");
    }
    return d;
}

}  // namespace host::smfeat

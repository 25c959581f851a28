// Iso-trims and iso-divides of B-surface faces and sheets trimmed by
// boundary objects: the checks in order, the cuts in the face's normalised
// parameters, the trim's answers mapped; each call under an unnamed mark.
#include <cmath>
#include <vector>

#include "host/apps/modeling/freeform/trimmed_sheet.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/bsurf/bsurf.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/curves/kernel_surfaces.h"
#include "host/kernel/engine/brep_states.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_modl_isotrim.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace km = kx::modl;

namespace {

constexpr double kEps = 1e-8;
constexpr int kBsurfClass = 43;
constexpr int kSheetBody = 5602;

// The face as the checks find it.
struct CheckedFace {
    unsigned int face = 0;  // the face object
    unsigned int body = 0;  // its body object
    KI_surface_params_t params{};
    bool periodic(int dir) const { return params.knots[dir] == KI_PERIODIC_KNOTS; }
    bool degenerate(int side) const { return params.sides[side] == KI_DEGENERATE_SIDE; }
};

// The checks of a face to cut, in order; 0 or the first refusal.
int check_face(tag face, CheckedFace& out) {
    // A tag that names no object gives no face (the host's look-up would
    // raise on it).
    if (face == NULL_TAG || !host::objects::is_alive(face)) return KX_MODL_ERR_FACE_OF_NO_BODY;
    unsigned int entity = 0;
    int faces = 0;
    es7034_(&face, &entity, &faces);
    if (entity == 0) return KX_MODL_ERR_FACE_OF_NO_BODY;
    es7009_(&entity, &out.body);
    int body_entity = 0;
    es7010_(&out.body, &body_entity);
    if (body_entity == 0) return KX_MODL_ERR_NO_KERNEL_ENTITY;
    if (int code = UNDO_ZR_set_target_partition(body_entity)) return code;
    int type = 0, subtype = 0, cls = 0;
    RM_ask_entity_type_and_subtype(entity, &type, &subtype);
    if (type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_FACE) pxpsus_(&entity, &cls);
    if (cls != kBsurfClass) return KX_MODL_ERR_NOT_A_BSURF_FACE;
    int face_entity = 0;
    es7010_(&entity, &face_entity);
    if (face_entity == 0) return KX_MODL_ERR_NO_KERNEL_ENTITY;
    int n = 0;
    double box[4];
    if (KI_enfapr(face_entity, &n, box) != 0 || n < 1) return KX_MODL_ERR_FACE_PARAMETERS;
    if (KI_ensupa(face_entity, &out.params) != 0) return KX_MODL_ERR_FACE_PARAMETERS;
    out.face = entity;
    return 0;
}

// After a cut: the face's features keep the cut shape (a feature that is
// not a B-rep feature becomes one) and the face is shown anew.
int finish_cut(const CheckedFace& f) {
    if (ES_solid_ask_fermalith_tag(f.face) == 0) return KX_MODL_ERR_NO_KERNEL_ENTITY;
    int n = 0;
    unsigned int* features = nullptr;
    FREC_ask_body_features(f.body, &n, &features);
    const kx::host_ptr<unsigned int> held(features);
    for (int i = 0; i < n; ++i) {
        const kx::host_ptr<char> type(FREC_ask_feature_type(features[i]));
        if (type && std::string_view(type.get()) == "BREP") continue;
        if (convert_to_brep_feature(features[i]) != 0) return KX_MODL_ERR_BSURF_NOT_CONVERTED;
    }
    DSS_REGEN_regen_object(f.face);
    return 0;
}

bool near(double a, double b) { return std::fabs(a - b) <= kEps; }

// One cut of the face at a normalised parameter; 0 or 875148.
int cut(const CheckedFace& f, int dir, double at, int side) {
    int failed[2] = {0, 0};
    if (j4329(f.face, f.body, 2, dir + 1, at, side, failed) != 0 || failed[0] != 0) return KX_MODL_ERR_TRIM_FAILED;
    return 0;
}

// The cuts of one direction between a and b (the box's values, changed as
// the face is cut).
int cut_range(const CheckedFace& f, int dir, double& a, double& b) {
    if (std::fabs(a) < 1 && std::fabs(a) <= kEps) return near(b, 1) ? 0 : cut(f, dir, b, 1);
    if (std::fabs(a) < 1) {
        if (int code = cut(f, dir, a, 2)) return code;
        if (near(b, 1)) return 0;
        b = (b - a) / (1 - a);
        return cut(f, dir, b, 1);
    }
    if (int code = cut(f, dir, b, 1)) return code;
    a = a / b;
    return cut(f, dir, a, 2);
}

bool unit_range(double lo, double hi) { return lo >= 0 && hi <= 1 && lo < hi; }

// The degenerate sides that the box would cut.
bool cuts_degenerate_side(const CheckedFace& f, const double* box) {
    const bool whole_u = near(box[0], 0) && near(box[1], 1);
    const bool whole_v = near(box[2], 0) && near(box[3], 1);
    return (f.degenerate(0) && !(near(box[0], 0) && whole_v)) || (f.degenerate(1) && !(near(box[1], 1) && whole_v)) ||
           (f.degenerate(2) && !(near(box[2], 0) && whole_u)) || (f.degenerate(3) && !(near(box[3], 1) && whole_u));
}

// ---- the trim's boundary objects ----

struct Sorted {
    std::vector<unsigned int> lists[3];  // curves along the normal, along the vector, points
    std::vector<unsigned int> planes;    // plane objects
};

bool is_plane(tag object) {
    const int type = RM_ask_entity_type(object);
    return type == HOST_TYPE_PLANE;
}

int sort_bounds(int n, trim_boundary** bounds, Sorted& out) {
    for (int i = 0; i < n; ++i) {
        const tag o = bounds[i]->object;
        if (es0022_(&o) != 3) return KX_MODL_ERR_NO_OBJECT_DATA;
        if (OCC_is_occurrence(o)) return KX_MODL_ERR_OCCURRENCE;
        const int kind = is_plane(o) ? ES_CLASS_OTHER : es0017_(&o);
        if (is_plane(o)) {
            out.planes.push_back(o);
        } else if (kind == ES_CLASS_CURVE || kind == ES_CLASS_EDGE) {
            const int use = bounds[i]->use;
            if (use != 1 && use != 2) return KX_CURVE_ERR_PROJECTION_TYPE;
            out.lists[use - 1].push_back(o);
        } else if (kind == ES_CLASS_POINT) {
            out.lists[2].push_back(o);
        } else {
            return KX_MODL_ERR_WRONG_OBJECT;
        }
    }
    return 0;
}

// Temporary kernel planes of the plane objects. A successful trim deletes
// them; after a failure the undo to the mark takes them away.
struct KernelPlanes {
    std::vector<int> tags;
};

int make_planes(const std::vector<unsigned int>& planes, KernelPlanes& out) {
    for (unsigned int p : planes) {
        double data[6];
        ES_ask_plane_data(p, data);
        const double origin[3] = {data[0] * pxsfac_[0], data[1] * pxsfac_[0], data[2] * pxsfac_[0]};
        int surface = 0;
        if (int code = KI_crplsu(origin, data + 3, &surface)) return code;
        out.tags.push_back(surface);
    }
    return 0;
}

int trim_code(int status, int n_out) {
    switch (status) {
    case 0: return 0;
    case TS_TRIM_PLANE_MISSES: return KX_MODL_ERR_TRIM_BOUNDARY_MISSES;
    case TS_TRIM_TOO_MANY_PIECES: return n_out != 0 ? KX_CURVE_ERR_JOIN_CLOSED_CURVE : KX_MODL_ERR_TRIM_FAILED;
    case TS_TRIM_NOTHING_LEFT: return KX_MODL_ERR_TRIM_NOTHING_KEPT;
    default: return KX_MODL_ERR_TRIM_FAILED;
    }
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_isotrim_face(tag* face, double uv_box[4]) {
    return km::edit_frame(
        km::kPrimitiveFrame,
        [&] {
            // The box first; a face tag that names no face is refused by
            // the face's own checks.
            if (!uv_box || !unit_range(uv_box[0], uv_box[1]) || !unit_range(uv_box[2], uv_box[3])) return kx::param(2);
            return face ? 0 : kx::param(1);
        },
        [&]() -> int {
            CheckedFace f;
            if (int code = check_face(*face, f)) return code;
            if ((f.periodic(0) && !(near(uv_box[0], 0) && near(uv_box[1], 1))) ||
                (f.periodic(1) && !(near(uv_box[2], 0) && near(uv_box[3], 1))))
                return KX_MODL_ERR_PERIODIC_DIRECTION;
            if (cuts_degenerate_side(f, uv_box)) return KX_MODL_ERR_BSURF_DEGENERATE;
            if (int code = cut_range(f, 0, uv_box[0], uv_box[1])) return code;
            if (int code = cut_range(f, 1, uv_box[2], uv_box[3])) return code;
            return finish_cut(f);
        });
}

KXAPI int KX_MODL_isodivide_face(tag* face, double parameter, int direction, tag* new_face) {
    return km::edit_frame(
        km::kPrimitiveFrame,
        [&] {
            // The parameter first; a face tag that names no face is refused
            // by the face's own checks.
            if (!(parameter > kEps && parameter < 1 - kEps)) return kx::param(2);
            return face ? 0 : kx::param(1);
        },
        [&]() -> int {
            kx::clear(new_face);
            CheckedFace f;
            if (int code = check_face(*face, f)) return code;
            // The direction and the output once the face has answered.
            if (int code = kx::check({{direction == 0 || direction == 1, 3}, {new_face != nullptr, 4}})) return code;
            if (f.periodic(direction)) return KX_MODL_ERR_PERIODIC_DIRECTION;
            const bool low = f.degenerate(2 * direction), high = f.degenerate(2 * direction + 1);
            if ((low && high) || (low && parameter < 0) || (high && parameter > 1)) return KX_MODL_ERR_BSURF_DEGENERATE;
            int failed = 0, word = 0;
            unsigned int made = 0;
            if (j4339(f.face, f.body, 2, direction + 1, parameter, high && !low ? 1 : 0, &failed, &word, &made) != 0 ||
                failed != 0)
                return KX_MODL_ERR_DIVIDE_FAILED;
            if (int code = finish_cut(f)) return code;
            *new_face = made;
            return 0;
        });
}

KXAPI int KX_MODL_trim_sheet(tag sheet, int n_bounds, trim_boundary** bounds, const double vector[3], int flag,
                             int max_pieces, int output_kind, double tolerance, int* n_out, tag** out) {
    return km::edit_frame(
        km::kPrimitiveFrame,
        [] { return 0; },
        [&]() -> int {
            kx::clear(n_out, out);
            if (sheet == NULL_TAG || !host::objects::is_alive(sheet) || es0022_(&sheet) != 3)
                return KX_MODL_ERR_NO_OBJECT_DATA;
            int type = 0, subtype = 0;
            RM_ask_entity_type_and_subtype(sheet, &type, &subtype);
            if (type != HOST_TYPE_SOLID || subtype != HOST_SUBTYPE_BODY) return KX_MODL_ERR_NOT_A_BODY;
            int body_type = 0;
            PX_body_ask_type(sheet, &body_type);
            if (body_type != kSheetBody) return KX_MODL_ERR_NOT_REVERSIBLE;
            if (OCC_is_occurrence(sheet)) return KX_MODL_ERR_OCCURRENCE;
            if (n_bounds < 1) return KX_MODL_ERR_BSURF_NO_LOOPS;
            if (!bounds) return kx::param(3);
            for (int i = 0; i < n_bounds; ++i)
                if (!bounds[i]) return kx::param(3);
            Sorted s;
            if (int code = sort_bounds(n_bounds, bounds, s)) return code;
            if (!s.lists[1].empty() &&
                !(vector && std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]) > 1e-10))
                return KX_MODL_ERR_LAWEXT_DIRECTION;
            if (flag != 0 && flag != 1) return KX_MODL_ERR_TRIM_FLAG;
            if (max_pieces < 1) return KX_MODL_ERR_BSURF_NO_LOOPS;
            if (!(tolerance > 0)) return KX_MODL_ERR_BAD_TOLERANCE;
            // The outputs once the record has passed.
            if (int code = kx::check({{n_out != nullptr, 9}, {out != nullptr, 10}})) return code;
            KernelPlanes planes;
            if (int code = make_planes(s.planes, planes)) return code;
            const int counts[4] = {static_cast<int>(s.lists[0].size()), static_cast<int>(s.lists[1].size()),
                                   static_cast<int>(s.lists[2].size()), static_cast<int>(planes.tags.size())};
            const unsigned int* const lists[3] = {s.lists[0].data(), s.lists[1].data(), s.lists[2].data()};
            int status = 0, count = 0;
            unsigned int* made = nullptr;
            TS_trim_sheet_kx(sheet, counts, lists, planes.tags.data(), vector, flag, max_pieces, output_kind, tolerance,
                             &status, &count, &made);
            if (status != 0) {
                SM_free(made);
                return trim_code(status, count);
            }
            kx::host_ptr<unsigned int> held(made);
            for (int t : planes.tags)
                if (int code = KI_delent(t)) return code;
            *n_out = count;
            *out = held.release();
            return 0;
        });
}

}  // extern "C"

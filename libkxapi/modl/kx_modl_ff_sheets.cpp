// Free-form sheets made from faces, sheets and points: variable offsets,
// thickened sheets, bridge faces, surfaces fitted to point clouds and
// reversed normals, each under a temporary undo mark of the free-form
// family and handed to the host's sheet constructors.
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kx_codes.h"
#include "kx_modl_cre_ff.h"
#include "kx_mtx.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/mtx/kx_mtx_internal.h"
#include "libkxapi/modl/kx_modl_cre_ff_internal.h"

#include "host/store/entities/curve_entities.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/freeform/sheets.h"
#include "host/kernel/engine/face_data.h"
#include "host/kernel/engine/kernel.h"
#include "host/numeric/tolerances.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace ff = kx::modl::freeform;

namespace {

constexpr int kEntityBody = 70;
constexpr int kAlive = 3;
constexpr std::size_t kVaroffText = 256;
constexpr std::size_t kThickenChars = THICKEN_SHEET_TEXT - 1;

// The tests run from left to right and stop at the first failure, so the state is asked only for a
// tag that has an object behind it.
bool alive(tag t) { return t != NULL_TAG && TAG_ask_pointer_of_tag(t) && es0022_(&t) == kAlive; }
// The entity starts at 0, and callers treat 0 as a tag without an entity.
tag entity_of(tag t) {
    unsigned int entity = 0;
    int faces = 0;
    es7034_(&t, &entity, &faces);
    return entity;
}
bool is_edge(tag t) { return es0017_(&t) == ES_CLASS_EDGE; }

// The fourteen texts handed to the host, from the host allocator; freed
// when the call is over (the host keeps copies of its own).
class VaroffTexts {
public:
    // The array starts with null pointers, so when an allocation fails free_all finds just the
    // blocks made so far: if the sixth throws, five go back. Each text starts empty, so a slot
    // that is never filled is still a valid string.
    VaroffTexts() {
        try {
            for (char*& t : texts_) {
                t = static_cast<char*>(SM_alloc(kVaroffText));
                t[0] = '\0';
            }
        } catch (...) {
            free_all();  // no destructor runs for a constructor that fails
            throw;
        }
    }
    ~VaroffTexts() { free_all(); }
    // The object owns its blocks, and a copy would free them a second time.
    VaroffTexts(const VaroffTexts&) = delete;
    VaroffTexts& operator=(const VaroffTexts&) = delete;
    // Longer text would be cut at 255 characters; variable_offset refuses such offsets beforehand,
    // so none is shortened.
    void put(int i, const char* text) { std::snprintf(texts_[i], kVaroffText, "%s", text); }
    void put(int i, double value) {
        char t[EXP_VALUE_CHARS];
        EXP_format_value(value, t);
        put(i, t);
    }
    char* const* all() const { return texts_.data(); }

private:
    // Each text is released on its own: a free that fails keeps only its
    // own text, and the others still go back.
    void free_all() {
        // The slot is set to null before its block is freed, so a block whose free fails is not
        // tried again.
        for (char*& t : texts_)
            if (t) kx::release([p = std::exchange(t, nullptr)] { SM_free(p); });
    }
    std::array<char*, VAROFF_N_TEXTS> texts_{};
};

// The texts and points are checked before the mark is set; what needs the face is checked under
// it.
int variable_offset(tag face, char* offsets[4], double points[4][2], tag* result) {
    if (!offsets) return KX_ERR_BAD_PARAM_2;
    for (int i = 0; i < 4; ++i)
        if (!offsets[i] || std::strlen(offsets[i]) >= kVaroffText) return KX_ERR_BAD_PARAM_2;
    if (!points) return KX_ERR_BAD_PARAM_3;
    // The body is handed out only when the work and its releases went
    // through.
    tag made = NULL_TAG;
    const int status = ff::with_temp_mark("KXAPI Create Variable Offset", [&] {
        kx::clear(result);
        const unsigned int entity = entity_of(face);
        int kernel_face = 0;
        // The kernel is asked only for a real entity. Otherwise kernel_face stays 0, and one test
        // covers both a tag without an entity and an entity without a kernel face.
        if (entity != 0) es7010_occ_(&entity, &kernel_face);
        if (kernel_face == 0) return static_cast<int>(KX_MODL_ERR_NO_KERNEL_ENTITY);
        double u[2] = {}, v[2] = {};
        int ifail = 0;
        KI_enpben(&kernel_face, u, v, &ifail);
        if (ifail != 0) return static_cast<int>(KX_MODL_ERR_FACE_PARAMETERS);
        // Each point is a u, v pair that must lie in the parameter range of the face, limits
        // included. With u from 0 to 1, a point at 1.0 passes and one at 1.01 is refused. The
        // negated form also refuses NaN.
        for (int i = 0; i < 4; ++i)
            if (!(points[i][0] >= u[0] && points[i][0] <= u[1] && points[i][1] >= v[0] && points[i][1] <= v[1]))
                return static_cast<int>(KX_ERR_BAD_PARAM_3);
        VaroffTexts texts;
        for (int i = 0; i < 4; ++i) texts.put(i, offsets[i]);
        // The order of the texts is fixed: 0 to 3 hold the offsets, 4 to 11 the u and v of the
        // four points, 12 and 13 the two values of srfc1_. Point 2, for example, goes to 8 and 9.
        for (int i = 0; i < 4; ++i) {
            texts.put(4 + 2 * i, points[i][0]);
            texts.put(5 + 2 * i, points[i][1]);
        }
        texts.put(12, srfc1_[0]);
        texts.put(13, srfc1_[1]);
        unsigned int feature = 0;
        int error = 0;
        VAROFF_create_frec(entity, texts.all(), &feature, &error);
        if (error != 0) return static_cast<int>(KX_MODL_ERR_OFFSET_NOT_MADE);
        // The constructor yields a feature, but the caller is given the body: the feature's top
        // target, turned into its object tag.
        const int top = FREC_ask_top_target_of_frec(feature);
        unsigned int body = 0;
        pxlook_(&top, &body);
        if (body == NULL_TAG) return static_cast<int>(KX_MODL_ERR_OFFSET_NOT_MADE);
        made = body;
        return 0;
    });
    // On a failure the result keeps the cleared value that the entry point gave it.
    if (status == 0) *result = made;
    return status;
}

// Turns the constructor's answer into a status. An answer without a case of its own counts as a
// general thickening failure.
int thicken_answer(int answer, THICKEN_SHEET_rec_t& record) {
    switch (answer) {
    case THICKEN_DONE: return 0;
    case THICKEN_NOT_A_SHEET: return KX_MODL_ERR_THICKEN_NOT_SHEET;
    case THICKEN_FAILED_FACES:
        // With this answer the list of failed faces belongs to this call. It is freed here, and
        // its pointer in the record is cleared so that no stale address stays behind.
        if (record.n_faces != 0) SM_free(std::exchange(record.faces, nullptr));
        return KX_MODL_ERR_THICKEN_FAILED;
    case THICKEN_BAD_OFFSET: return KX_MODL_ERR_THICKEN_OFFSET;
    case THICKEN_UNITE_FAILED: return KX_MODL_ERR_UNITE_FAILED;
    case THICKEN_SUBTRACT_FAILED: return KX_MODL_JOIN_DONE;
    case THICKEN_INTERSECT_FAILED: return KX_MODL_ERR_INTERSECT_FAILED;
    case THICKEN_TARGET_NOT_SOLID: return KX_MODL_ERR_TARGET_NOT_SOLID;
    default: return KX_MODL_ERR_THICKEN_FAILED;
    }
}

int thicken_sheet(tag sheet, const char* first, const char* second, int boolean_type, tag* result) {
    return ff::with_temp_mark("KXAPI Create Thicken Sheet", [&] {
        if (boolean_type < 0 || boolean_type > 3) return static_cast<int>(KX_ERR_BAD_PARAM_3);
        unsigned int target = 0;
        // Type 0 makes a sheet body on its own and needs no target. Types 1 to 3 work on the
        // current body reference of the work part and are refused when there is none.
        if (boolean_type != 0) {
            const unsigned int bref = BREF_ask_current_bref(CONTEXT_ask_work_part());
            if (bref == 0) return static_cast<int>(KX_ERR_BAD_PARAM_3);
            target = BREF_ask_jqeid_of_bref(bref);
        }
        // One character less than the field size is allowed, because the copies below take the
        // closing zero along.
        if (!first || std::strlen(first) > kThickenChars) return static_cast<int>(KX_ERR_BAD_PARAM_2);
        if (!second || std::strlen(second) > kThickenChars) return static_cast<int>(KX_ERR_BAD_PARAM_3);
        // The record starts zeroed, so the face count and list that thicken_answer looks at are 0
        // and null until the constructor sets them.
        THICKEN_SHEET_rec_t record{};
        record.sheet = sheet;
        std::memcpy(record.first_offset, first, std::strlen(first) + 1);
        std::memcpy(record.second_offset, second, std::strlen(second) + 1);
        record.boolean_type = boolean_type;
        record.target = target;
        record.tolerance = srfc1_[0];
        unsigned int feature = 0;
        const int st = thicken_answer(THICKEN_SHEET_construct(&record, &feature), record);
        if (st == 0) *result = feature;
        return st;
    });
}

// The validated profiles of the side strings, freed on every way out.
class SideProfiles {
public:
    ~SideProfiles() {
        kx::release([this] {
            // An id of 0 means that the profile was never created, as when only one side string is
            // given or none.
            for (int& p : ids_)
                if (p != 0) CMP_free_cmp_profile(std::exchange(p, 0));
        });
    }
    // Validates the side string into profile i; its curve in *curve.
    int take(int i, const string_list* strings, int* curve) {
        // The id is stored in the member before the strings are validated, so the destructor also
        // frees a profile whose validation fails.
        CMP_create_cmp_profile(&ids_[i]);
        const double tolerances[2] = {srfc1_[0], 0.0};
        int error = 0;
        CMP_validate_strings(0, 1, 2, 0, reinterpret_cast<const CMP_strings_t*>(strings), tolerances, ids_[i], &error);
        // Both side strings report their errors in the primary role, so the code does not tell
        // which of the two failed.
        if (error != 0) return ff::class_code(ff::Role::primary, error);
        *curve = CMP_set_cm_from_cmp(ids_[i], 0, 0, 0, srfc1_[0], 1);
        return 0;
    }

private:
    std::array<int, 2> ids_{};
};

int bridge_face(int bridge_type, tag faces[2], tag edges[2], int directions[2], string_list* string1,
                string_list* string2, tag side_faces[2], tag side_edges[2], tag* result) {
    if (bridge_type != 1 && bridge_type != 2) return KX_CURVE_ERR_BRIDGE_METHOD;
    // The side arrays are optional. A missing array and a null entry mean the same: no side face
    // or edge at that place.
    const tag sf[2] = {side_faces ? side_faces[0] : NULL_TAG, side_faces ? side_faces[1] : NULL_TAG};
    const tag se[2] = {side_edges ? side_edges[0] : NULL_TAG, side_edges ? side_edges[1] : NULL_TAG};
    if (!faces || !edges) return KX_MODL_ERR_NO_OBJECT_DATA;
    // The checks run in stages over all objects: alive, then entity, then edge. The code therefore
    // names the first stage that fails, not the first object: a dead second face is reported ahead
    // of a first edge that is no edge.
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        // The call stands to the left of the && so that it runs for each object even after one has
        // failed.
        ok = alive(faces[i]) && ok;
        ok = alive(edges[i]) && ok;
        if (sf[i] != NULL_TAG) ok = alive(sf[i]) && ok;
        if (se[i] != NULL_TAG) ok = alive(se[i]) && ok;
    }
    if (!ok) return KX_MODL_ERR_NO_OBJECT_DATA;
    unsigned int main_entity[2] = {}, side_entity[2] = {};
    for (int i = 0; i < 2; ++i) {
        ok = (main_entity[i] = entity_of(faces[i])) != 0 && ok;
        if (sf[i] != NULL_TAG) ok = (side_entity[i] = entity_of(sf[i])) != 0 && ok;
    }
    if (!ok) return KX_MODL_ERR_FACE_DATA;
    for (int i = 0; i < 2; ++i) {
        ok = is_edge(edges[i]) && ok;
        if (se[i] != NULL_TAG) ok = is_edge(se[i]) && ok;
    }
    if (!ok) return KX_MODL_ERR_BODY_EDGES_UNAVAILABLE;
    // Both directions must be given as exactly 1 or -1; there is no default for a missing array.
    if (!directions || (directions[0] != 1 && directions[0] != -1) || (directions[1] != 1 && directions[1] != -1))
        return KX_MODL_ERR_EDGE_DIRECTION;
    return ff::with_temp_mark("KXAPI Create Bridge Face", [&] {
        // The profiles must outlive BRIDGESRF_pi_method, which works with curves made from them.
        // They are freed when this block is left, also on the early returns.
        SideProfiles profiles;
        int curves[2] = {};
        int n_curves = 0;
        // The second side string counts only with a first.
        if (string1) {
            if (int st = profiles.take(0, string1, &curves[n_curves])) return st;
            // The count moves on only after a string was accepted, so it is also the index of the
            // next free curve.
            ++n_curves;
            if (string2) {
                if (int st = profiles.take(1, string2, &curves[n_curves])) return st;
                ++n_curves;
            }
        }
        const int sides = (sf[0] != NULL_TAG) + (sf[1] != NULL_TAG);
        // Side faces and side strings share two places. One face with one string fits; two faces
        // with one string make three and are refused.
        if (sides + n_curves > 2) return static_cast<int>(KX_MODL_ERR_TOO_MANY_SIDES);
        BRIDGESRF_data_t data;
        BRIDGESRF_init_data(&data);
        // The first two slots belong to the main faces, and side faces are packed behind them. A
        // lone second side face therefore goes to slot 2, not 3, and four slots are the most ever
        // used.
        int n_faces = 2;
        for (int i = 0; i < 2; ++i) {
            data.faces[i] = main_entity[i];
            data.edges[i] = edges[i];
            data.directions[i] = directions[i];
            data.types[i] = bridge_type;
            if (sf[i] != NULL_TAG) {
                data.faces[n_faces] = side_entity[i];
                // A side edge is handed over only together with its side face; one given without a
                // face is checked above but not used. The side slots get no direction here and
                // keep what BRIDGESRF_init_data left.
                data.edges[n_faces] = se[i];
                data.types[n_faces] = bridge_type;
                ++n_faces;
            }
        }
        data.n_faces = n_faces;
        data.curves[0] = curves[0];
        data.curves[1] = curves[1];
        // Curves that were not made are passed as 0, and this count tells how many of the two are
        // real.
        data.n_curves = n_curves;
        data.tolerance = srfc1_[0];
        data.angle_tolerance = 0.0;
        int error = 0;
        BRIDGESRF_pi_method(&data, &error);
        switch (error) {
        case 0: *result = data.created; return 0;
        case BRIDGESRF_ERR_BAD_INPUT: return static_cast<int>(KX_MODL_ERR_BRIDGE_INPUT);
        case BRIDGESRF_ERR_NOT_BUILT: return static_cast<int>(KX_MODL_ERR_BSURF_NOT_CONVERTIBLE);
        default: return static_cast<int>(KX_MODL_ERR_BRIDGE_FAILED);
        }
    });
}

void regenerate_created_object(tag made) {
    if (made == NULL_TAG) return;
    // For a body the update runs before the display is regenerated; other objects are only
    // regenerated.
    if (RM_ask_entity_type(made) == kEntityBody) UPDATE_do_update_no_message();
    DSS_REGEN_regen_object(made);
}

int surf_from_cloud(int n, double points[][3], double directions[6], cloud_boundary* boundary, int degree_u,
                    int degree_v, int patches_u, int patches_v, int option, double* mean_error, double* max_error,
                    int* farthest, tag* result) {
    return ff::with_temp_mark("KXAPI Create Surface From Cloud", [&] {
        kx::clear(result);
        // Three zeros for the origin, followed by the rows of a 3 by 3 matrix that starts as the
        // identity. The rows begin at index 3, hence frame + 3 below.
        double frame[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        bool matrix_failed = false;
        // A failure is only noted here, because a bad point count is to be reported ahead of it.
        if (directions) matrix_failed = kx::mtx::frame_of_rows(directions, directions + 3, frame + 3) != 0;
        const CLOUD_boundary_t host_boundary{boundary ? boundary->n_points : 0, boundary ? boundary->points : nullptr};
        // A missing boundary counts as convex. The frame is passed to the test only when
        // directions were given and gave a usable matrix.
        const bool convex =
            !boundary || CLOUD_is_boundary_convex(&host_boundary, directions && !matrix_failed ? frame : nullptr);
        if (n < 1 || !points) return static_cast<int>(KX_MODL_ERR_POINT_COUNT);
        if (matrix_failed) return static_cast<int>(KX_MODL_ERR_ORIENTATION);
        if (!convex) return static_cast<int>(KX_MODL_ERR_BOUNDARY_NOT_CONVEX);
        if (degree_u < 1 || degree_u > 24) return static_cast<int>(KX_MODL_ERR_DEGREE_U);
        if (degree_v < 1 || degree_v > 24) return static_cast<int>(KX_MODL_ERR_DEGREE);
        if (patches_u < 1 || patches_v < 1) return static_cast<int>(KX_MODL_ERR_PATCHES);
        if (option != 0 && option != 1) return static_cast<int>(KX_MODL_ERR_CLOUD_OPTION);
        // In 64 bits the product of two sums of 32-bit numbers cannot overflow.
        const long long needed = (static_cast<long long>(patches_u) + degree_u) *
                                 (static_cast<long long>(degree_v) + patches_v);
        // The points must at least match the number of poles. With degree 3 both ways, 2 patches
        // in u and 1 in v, that is (2 + 3) * (1 + 3) = 20, so 19 points are refused.
        if (n < needed) return static_cast<int>(KX_MODL_ERR_TOO_FEW_POINTS);
        unsigned int made = 0;
        // Without directions the host gets a null matrix, not the identity. The points go over as
        // one flat run of 3 * n numbers.
        const int st = CLOUD_surface_from_points(n, &points[0][0], directions ? frame + 3 : nullptr,
                                                 boundary ? &host_boundary : nullptr, degree_u, degree_v, patches_u,
                                                 patches_v, option, mean_error, max_error, farthest, &made);
        if (st != 0) return st;
        // This comes before the result is stored, so an error thrown while updating or drawing
        // leaves the result cleared.
        regenerate_created_object(made);
        *result = made;
        return 0;
    });
}

int reverse_normal(tag sheet, int force, tag* result) {
    return ff::with_temp_mark("KXAPI Create Reverse Normal", [&] {
        // A nonzero force skips only this refusal; the constructor can still answer 2, which gives
        // the same code.
        if (FLIPNORMAL_ask_other_features(sheet) && force == 0) return static_cast<int>(KX_MODL_ERR_LATER_FEATURES);
        unsigned int feature = 0;
        switch (FLIPNORMAL_construct(sheet, &feature)) {
        case 0: *result = feature; return 0;
        case 1: return static_cast<int>(KX_MODL_ERR_NOT_REVERSIBLE);
        case 2: return static_cast<int>(KX_MODL_ERR_LATER_FEATURES);
        default: return static_cast<int>(KX_MODL_ERR_REVERSE_FAILED);
        }
    });
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_create_variable_offset(tag face, char* offsets[4], double points[4][2], tag* result) {
    return kx::frame(kx::acknowledging, [&] {
        // The result is cleared here because variable_offset can refuse its arguments before it
        // reaches its own clearing under the mark.
        kx::clear(result);
        return variable_offset(face, offsets, points, result);
    });
}

KXAPI int KX_MODL_create_thicken_sheet(tag sheet, const char* first_offset, const char* second_offset,
                                       int boolean_type, tag* result) {
    // The clearing runs ahead of the check step, which is left empty: the arguments are all judged
    // in thicken_sheet, under its undo mark.
    return kx::frame(kx::acknowledging, kx::before_check([&] { return kx::clear(result), 0; }), [] { return 0; },
                     [&] { return thicken_sheet(sheet, first_offset, second_offset, boolean_type, result); });
}

KXAPI int KX_MODL_create_bridge_face(int bridge_type, void* /*reserved*/, tag faces[2], tag edges[2],
                                     int directions[2], string_list* side_string1, string_list* side_string2,
                                     tag side_faces[2], tag side_edges[2], tag* result) {
    return kx::frame(kx::acknowledging, [&] {
        // Most refusals in bridge_face come before its mark is set, so the result has to be
        // cleared up front.
        kx::clear(result);
        return bridge_face(bridge_type, faces, edges, directions, side_string1, side_string2, side_faces,
                           side_edges, result);
    });
}

KXAPI int KX_MODL_create_surf_from_cloud(int n_points, double points[][3], double directions[6],
                                         cloud_boundary* boundary, int degree_u, int degree_v, int patches_u,
                                         int patches_v, int option, double* mean_error, double* max_error,
                                         int* farthest, tag* result) {
    return kx::frame(kx::acknowledging, [&] {
        return surf_from_cloud(n_points, points, directions, boundary, degree_u, degree_v, patches_u, patches_v,
                               option, mean_error, max_error, farthest, result);
    });
}

KXAPI int KX_MODL_create_reverse_normal(tag sheet, int force, tag* result) {
    return kx::frame(kx::acknowledging, kx::before_check([&] { return kx::clear(result), 0; }), [] { return 0; },
                     [&] { return reverse_normal(sheet, force, result); });
}

}  // extern "C"

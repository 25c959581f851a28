// Edits of faces and of B-rep bodies: a face division that follows a
// replacing curve, two faces (or a face and its neighbours on its surface)
// joined into one, the display grid counts of faces, and the body of a
// B-rep feature replaced by another body.
#include <cstring>

#include "host/apps/modeling/bodyops/face_join.h"
#include "host/apps/modeling/bodyops/subdivide.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/bsurf/bsurf.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/topology.h"
#include "host/kernel/measure/measure.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_modl_e_feat.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

// Entity-store state of a complete, live object.
constexpr int kLive = 3;
// Codes of the face join: faces of two bodies, faces that are not
// rectangular, and the host's refusals.
constexpr int kFacesOfTwoBodies = KX_MODL_ERR_FACES_OF_TWO_BODIES;
constexpr int kNotRectangular = KX_MODL_ERR_FACE_NOT_RECTANGULAR;
constexpr int kJoinNotAdjacent = KX_MODL_ERR_JOIN_NOT_ADJACENT;
constexpr int kJoinPartSide = KX_MODL_ERR_JOIN_PART_SIDE;
constexpr int kJoinFailed = KX_MODL_ERR_JOIN_FAILED;
constexpr int kJoinNoBsurface = KX_MODL_ERR_BSURF_NOT_CONVERTIBLE;

// Entity type and subtypes of solid-kernel objects.
constexpr int kSolidType = 70;
constexpr int kBodySubtype = 0;
constexpr int kFaceSubtype = 2;

bool live(tag t) { return t != NULL_TAG && es0022_(&t) == kLive; }

int join_status(int answer) {
    switch (answer) {
        case JOINSRF_OK: return 0;
        case JOINSRF_NOT_ADJACENT: return kJoinNotAdjacent;
        case JOINSRF_PART_SIDE: return kJoinPartSide;
        case JOINSRF_NO_BSURFACE: return kJoinNoBsurface;
        default: return kJoinFailed;
    }
}

// The checks of one face of a pair: its body, or the refusal's code.
int face_of_pair(tag face, tag* body) {
    if (!live(face)) return KX_MODL_ERR_NO_OBJECT_DATA;
    unsigned int entity = 0;
    int faces = 0;
    es7034_(&face, &entity, &faces);
    if (entity == 0 || !ES_solid_is_a_face(entity)) return KX_MODL_ERR_FACE_DATA;
    *body = ES_solid_ask_body(entity);
    return 0;
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_edit_subdiv_face(int mode, tag object, tag old_curve, tag new_curve) {
    return kx::frame([&] {
        if (mode != 1) return static_cast<int>(KX_MODL_ERR_VALUE_OUT_OF_RANGE);
        return MODL_divide_replace_curve(object, old_curve, new_curve);
    });
}

KXAPI int KX_MODL_edit_face_join(int mode, tag object, tag faces[2], tag* joined) {
    if (joined) *joined = NULL_TAG;
    return kx::frame([&] {
        unsigned int objects[2] = {object, NULL_TAG};
        if (mode == 1) {
            if (!live(object)) return static_cast<int>(KX_MODL_ERR_NO_OBJECT_DATA);
            if (es0017_(&object) != ES_CLASS_FACE) return static_cast<int>(KX_MODL_ERR_NOT_A_BODY);
        } else {
            if (!faces) return kx::param(3);
            tag bodies[2] = {NULL_TAG, NULL_TAG};
            for (int i = 0; i < 2; ++i)
                if (int st = face_of_pair(faces[i], &bodies[i])) return st;
            if (bodies[0] != bodies[1]) return kFacesOfTwoBodies;
            for (int i = 0; i < 2; ++i) {
                int rectangular = 0;
                PX_face_ask_rectangular(faces[i], &rectangular);
                if (!rectangular) return kNotRectangular;
                objects[i] = faces[i];
            }
        }
        const double tolerances[2] = {MODL_ask_distance_tol(), 0.0};
        unsigned int made = 0;
        const int st = join_status(JOINSRF_pi_method(mode, objects, tolerances, &made));
        if (st == 0 && joined) *joined = made;
        return st;
    });
}

KXAPI int KX_MODL_edit_face_grid_count(tag object, int u_count, int v_count) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            return kx::undo_bracket(1, nullptr, [&] {
                if (!live(object)) return static_cast<int>(KX_MODL_ERR_NO_OBJECT_DATA);
                int type = 0, subtype = 0;
                RM_ask_entity_type_and_subtype(object, &type, &subtype);
                if (type != kSolidType || (subtype != kFaceSubtype && subtype != kBodySubtype))
                    return static_cast<int>(KX_MODL_ERR_FACE_DATA);
                // A count below 0 is no grid: refused once the object has
                // answered, before anything is written.
                if (int st = kx::check({{u_count >= 0, 2}, {v_count >= 0, 3}})) return st;
                const int counts[2] = {u_count, v_count};
                unsigned int entity = 0;
                int n = 0;
                es7034_(&object, &entity, &n);
                if (entity != 0) {
                    ES_write_grid_counts(entity, counts);
                } else {
                    unsigned int* raw = nullptr;
                    PX_body_ask_faces_sm(object, &n, &raw);
                    kx::host_ptr<unsigned int> held(raw);
                    for (int i = 0; i < n; ++i) ES_write_grid_counts(raw[i], counts);
                }
                DSS_REGEN_regen_object(object);
                return 0;
            });
        });
}

KXAPI int KX_MODL_replace_body_data(tag feature, tag new_body) {
    return kx::frame(
        kx::Opts{.arm_first = true, .acknowledge = kx::every_code},
        [&] {
            // A delete list left open by an earlier call goes first.
            LM_abort_list();
            if (!live(feature) || !OM_is_subclass(OM_ask_class(feature), OM_CLASS_FEATURE))
                return kx::param(1);
            bool brep = false;
            {
                kx::host_ptr<char> kind(FREC_ask_feature_type(feature));
                brep = kind.get() && std::strcmp(kind.get(), "BREP") == 0;
            }
            // A failed release of the kind's text ends the call before anything
            // changes.
            if (int st = kx::detail::merge_release_failure(0)) return st;
            if (!brep) return kx::param(1);
            if (new_body == NULL_TAG || new_body == feature || !live(new_body) ||
                PART_ask_part_of_object(new_body) != PART_ask_part_of_object(feature))
                return kx::param(2);
            // The body is replaced and the feature logged in two host steps:
            // a failure of the second takes the first back.
            return kx::undo_bracket(1, nullptr, [&] { return ASSO_replace_body_of_brep(feature, new_body); });
        });
}

}  // extern "C"

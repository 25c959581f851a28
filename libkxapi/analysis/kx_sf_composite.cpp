// Composite faces: made of solid faces (or of composites and solid faces),
// edited by adding and releasing faces. Each call checks its objects first
// (the face check raises 1765052 with its text), then edits under an
// invisible mark, so a failure leaves nothing half made.
#include <cstdio>
#include <vector>

#include "host/apps/analysis/sf_composite.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_sf_composite.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

static_assert(sizeof(KX_SF_composite_parms_t) == sizeof(SFCOMP_parameters_t), "the record is the host's");

namespace {

constexpr const char* kCompositeModule = "kx_sf_composite";

// Raises the face check's failure: its text (cut to 132 characters) in
// this module at the line given.
[[noreturn]] void comp_refuse(int line, const char* text) {
    char cut[133];
    std::snprintf(cut, sizeof cut, "%s", text);
    ERROR_raise(kCompositeModule, line, KX_SF_ERR_INVALID_TAG, "%s", cut);
    throw 0;  // not reached: ERROR_raise does not return
}

enum class FaceKind { solid_or_composite = 0, composite = 1, solid = 2 };

// The face check: raises 1765052 for an object of the wrong kind.
void comp_check_face(tag object, FaceKind mode) {
    if (object == NULL_TAG) comp_refuse(74, "Object is NULL_TAG\n");
    int type = 0, subtype = 0;
    if (host::objects::is_alive(object)) RM_ask_entity_type_and_subtype(object, &type, &subtype);
    const bool solid = type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_FACE;
    const bool composite = type == HOST_TYPE_COMPOSITE_FACE && subtype == HOST_SUBTYPE_FACE;
    if (mode == FaceKind::solid_or_composite && !solid && !composite)
        comp_refuse(88, "object is neither a solid nor a composite face.\n");
    if (mode == FaceKind::composite && !composite) comp_refuse(99, "object is not a composite face.\n");
    if (mode == FaceKind::solid && !solid) comp_refuse(108, "object is not a solid face.\n");
}

}  // namespace

KXAPI int KX_SF_create_composite_faces(int n, const tag* faces, const KX_SF_composite_parms_t* parms, int* n_made,
                                       tag** made) {
    int count = 0;
    unsigned int* list = nullptr;
    // A failure gives back what the host allocated meanwhile.
    kx::FailureMemory memory;
    const int st = kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (n_made) *n_made = 0;
        if (made) *made = nullptr;
        if (n > 0 && !faces) return kx::param(2);
        if (!parms) return kx::param(3);
        for (int i = 0; i < n; ++i) comp_check_face(faces[i], FaceKind::solid_or_composite);
        // An angle out of range makes nothing.
        if (parms->min_edge_intersection_angle < 0 || parms->min_edge_intersection_angle > 180)
            return kx::sf::kInvalidInput;
        memory.set();
        return kx::edit_with_tail([&]() -> int {
            // The list is asked only when the caller takes it.
            SFCOMP_create_composite_faces(n, faces, 0, reinterpret_cast<const SFCOMP_parameters_t*>(parms), &count,
                                          made ? &list : nullptr);
            SF_face_handle_fem_data(n, faces);
            return 0;
        });
    });
    if (st != 0) {
        memory.release();
        return st;
    }
    if (n_made) *n_made = count;
    if (made) *made = list;
    return 0;
}

KXAPI int KX_SF_edit_composite_face(tag composite, int n_add, const tag* add, int n_release, const tag* release) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (n_add > 0 && !add) return kx::param(3);
        if (n_release > 0 && !release) return kx::param(5);
        comp_check_face(composite, FaceKind::composite);
        for (int i = 0; i < n_add; ++i) comp_check_face(add[i], FaceKind::solid_or_composite);
        for (int i = 0; i < n_release; ++i) comp_check_face(release[i], FaceKind::solid);
        return kx::edit_with_tail([&]() -> int {
            int added = 0, count = 0;
            SFCOMP_face_add_faces(composite, n_add, add, &added, &count);
            std::vector<tag> follow{composite};
            for (int i = 0; i < n_add; ++i) follow.push_back(add[i]);
            SF_face_handle_fem_data(static_cast<int>(follow.size()), follow.data());
            if (n_release > 0) SFCOMP_face_release_solid_faces(composite, n_release, release);
            return 0;
        });
    });
}

// Beam sections: creating and editing sections from dimensions, analysing
// solid and thin-walled sections, offsets, end masses, links to meshes and
// the beam orientation (the host's sf_section.h and sf_orient.h). Every
// function stands on the analysis frame (kx_sf_internal.h). The edits that
// make or change several objects run under an unnamed, invisible undo mark
// so that a failure part way leaves nothing half made.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/apps/analysis/sf_section.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_sf_sec.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

// Each entry point runs its body as a lambda through kx::sf::run, and the edits nest a second
// lambda in kx::undo_bracket, whose status decides whether the changes stand. Plain sections of
// types 0 to 7 have their packed dimensions spread over the host's slots by sec_record_of before
// they are created or updated. Types 8 and 9 take two tags instead of dimensions and share
// sec_analyse, which looks the section up by name first. Argument checks come before the mark is
// set, and creation and analysis write to the caller only once the bracket has succeeded.
static_assert(sizeof(KX_SF_orientation_t) == 80 && offsetof(KX_SF_orientation_t, first) == 8 &&
                  offsetof(KX_SF_orientation_t, second) == 32 && offsetof(KX_SF_orientation_t, third) == 56,
              "the orientation record's layout");
// The record goes to the host by address, so a member that moved would be read from the wrong
// place without any compile error.
static_assert(offsetof(SFSEC_section_record_t, dims) == 8 && offsetof(SFSEC_section_record_t, g1) == 156 &&
                  offsetof(SFSEC_section_record_t, g2) == 160,
              "the section record's layout");
// KX_SF_ask_section_prop passes the caller's array straight to the host, so the public count and
// the host's count must be the same.
static_assert(KX_SF_SECTION_RESULT_COUNT == SF_SECT_RESULT_COUNT, "the result buffer");

namespace {

constexpr const char* kSecModule = "kx_sf_sec";

// A live section object.
bool sec_is_section(tag t) {
    // Null and dead tags are turned away first, so the type is asked of a live object only.
    if (t == NULL_TAG || !host::objects::is_alive(t)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    return type == SF_TYPE_SECTION && subtype == 0;
}

// A live mesh (entity type 232).
bool sec_is_mesh(tag t) {
    if (t == NULL_TAG || !host::objects::is_alive(t)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    // The subtype is fetched because the call returns both, but any subtype of mesh will do.
    return type == HOST_TYPE_MESH;
}

// The section record of a type of 0 to 7 from the caller's dimensions.
SFSEC_section_record_t sec_record_of(int type, const double* dims) {
    // Value initialisation leaves g1 and g2 at zero, as these types are described by dimensions
    // alone.
    SFSEC_section_record_t r{};
    r.type = type;
    // Slots the type does not use keep the undefined value, which tells them apart from a real
    // dimension of 0.
    std::fill(std::begin(r.dims), std::end(r.dims), SF_UNDEFINED_VALUE);
    // The caller's array is packed while the host's slots have gaps. The type also sets how many
    // values are read: three for 0 and 2, two for 1 and 6, four for 3 and 4, one for 5 and 7. The
    // length can't be checked here, so the caller must supply that many.
    switch (type) {
    case 0:
    case 2:
        for (int i = 0; i < 3; ++i) r.dims[i] = dims[i];
        break;
    case 1:
        // With type 1 and dims {10, 2}, slot 5 becomes 10, slot 2 becomes 2 and the other slots
        // stay undefined.
        r.dims[5] = dims[0];
        r.dims[2] = dims[1];
        break;
    case 3:
        for (int i = 0; i < 4; ++i) r.dims[i] = dims[i];
        break;
    case 4:
        for (int i = 0; i < 3; ++i) r.dims[i] = dims[i];
        // The fourth value skips slot 3, which stays undefined and so differs from type 3.
        r.dims[4] = dims[3];
        break;
    case 5:
        r.dims[5] = dims[0];
        break;
    case 6:
        r.dims[0] = dims[0];
        r.dims[1] = dims[1];
        break;
    case 7:
        r.dims[11] = dims[0];
        break;
    default:
        break;
    }
    // For type 7 this spreads the single value over slots 6 to 11. For the other types slot 11 is
    // still undefined, so the copy changes nothing.
    for (int i = 6; i <= 10; ++i) r.dims[i] = r.dims[11];
    return r;
}

// The orientation answer as a status.
int sec_orientation_status(int answer) {
    switch (answer) {
    case 0:
        return 0;
    case 1:
        return KX_SF_ERR_CSYS_INSUFFICIENT;
    case 2:
        return KX_SF_ERR_NOT_SOLID_FACE;
    // Any other answer, negative ones included, ends as the general orientation error, so it can't
    // pass for success.
    default:
        return KX_SF_ERR_SECTION_ORIENTATION;
    }
}

// Analysing a section of type 8 or 9: made or updated by name, then its
// results handed out.
int sec_analyse(int type, const char* name, tag g1, tag g2, tag* section, double* r1, double** r2, double** r3,
                double* r4, double** r5, double** r6, double* r7, double* r8) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        // The name decides between creating and updating, so an empty one is refused before the
        // lookup.
        if (!name || !*name) return kx::sf::kInvalidInput;
        SFSEC_section_record_t record{};
        record.type = type;
        std::fill(std::begin(record.dims), std::end(record.dims), SF_UNDEFINED_VALUE);
        record.g1 = g1;
        record.g2 = g2;
        // An analysed section is handed zero in every property slot, on an update as well as on
        // creation.
        const double props[SF_SECT_PROPERTY_SLOTS] = {};
        tag found = NULL_TAG;
        SFOM_locate_named_section(name, &found);
        SFSEC_section_record_t asked{};
        double result[SF_SECT_RESULT_COUNT] = {};
        // The results are asked under the same mark: a failure there takes
        // the section back too.
        const int st = kx::undo_bracket(0, nullptr, [&]() -> int {
            // After a creation found holds the new tag; after an update it is still the tag the
            // lookup gave. The calls below can therefore use it either way.
            const int op = found == NULL_TAG ? SFSEC_create_section(type, name, &record, props, &found)
                                             : SFSEC_update_section(found, &type, name, &record, props);
            if (op != 0) return op;
            // The record is read back because r1, r5, r7 and r8 come from dimension slots 6 to 11,
            // not from the result array.
            SFSEC_ask_section(found, nullptr, nullptr, &asked, nullptr);
            // This call answers nonzero for success, unlike the create and update calls, so its
            // zero is turned into status 1 to make the bracket fail.
            return SFSEC_compute_properties(found, result) ? 0 : 1;
        });
        if (st != 0) return st;
        // The arrays belong to the caller: out is the address of a pointer to at least three
        // doubles, and nothing is allocated. A null at either level skips that result. Where only
        // two values are computed, the third is written as 0.
        auto three = [](double** out, double a, double b, double c) {
            if (out && *out) (*out)[0] = a, (*out)[1] = b, (*out)[2] = c;
        };
        // Reached only on success, so a failed analysis leaves every output as the caller had it.
        if (section) *section = found;
        if (r1) *r1 = asked.dims[6];
        three(r2, result[5], result[6], 0);
        three(r3, result[7], result[8], 0);
        if (r4) *r4 = result[0];
        three(r5, asked.dims[7], asked.dims[8], asked.dims[9]);
        three(r6, result[1], result[2], 0);
        if (r7) *r7 = asked.dims[10];
        if (r8) *r8 = asked.dims[11];
        return 0;
    });
}

}  // namespace

KXAPI int KX_SF_create_section(int type, const char* name, const double* dims, const tag offsets[2],
                               const double props[8], const double* y_offset, const double* z_offset, tag* section) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!section) return kx::param(8);
        // Types 8 and 9 are refused here because they need geometry and go through the analyse
        // functions.
        if (type < 0 || type > 7) return KX_SF_ERR_UNKNOWN_SECTION_TYPE;
        if (!dims) return kx::param(3);
        const SFSEC_section_record_t record = sec_record_of(type, dims);
        // Without props all slots are zero; with them the first eight are copied and any further
        // slot stays zero.
        double host_props[SF_SECT_PROPERTY_SLOTS] = {};
        if (props) std::copy(props, props + 8, host_props);
        // section is read as well as written: NULL_TAG asks for a new section, a live section is
        // updated in place, and anything else is refused before the mark is set.
        const tag target = *section;
        if (target != NULL_TAG && !sec_is_section(target)) return KX_SF_ERR_INVALID_TAG;
        tag made = target;
        const int st = kx::undo_bracket(0, nullptr, [&]() -> int {
            const int op = target == NULL_TAG ? SFSEC_create_section(type, name, &record, host_props, &made)
                                              : SFSEC_update_section(target, &type, name, &record, host_props);
            if (op != 0) return op;
            if (offsets) SFSEC_apply_offsets(offsets[0], offsets[1], y_offset, z_offset);
            return 0;
        });
        // On failure the caller's tag stays as it was, so it never names a section that the mark
        // has taken back.
        if (st == 0) *section = made;
        return st;
    });
}

KXAPI int KX_SF_edit_section(tag section, const int* type, const char* name) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        return kx::undo_bracket(0, nullptr, [&]() -> int {
            return SFSEC_update_section(section, type, name, nullptr, nullptr);
        });
    });
}

KXAPI int KX_SF_analyse_solid_section(const char* name, tag face, tag reference, tag* section, double* r1,
                                      double** r2, double** r3, double* r4, double** r5, double** r6, double* r7,
                                      double* r8) {
    // For a solid section the face travels as g1 and the reference as g2.
    return sec_analyse(SF_SECT_SOLID, name, face, reference, section, r1, r2, r3, r4, r5, r6, r7, r8);
}

KXAPI int KX_SF_analyse_thin_section(const char* name, tag midline, tag thickness, tag* section, double* r1,
                                     double** r2, double** r3, double* r4, double** r5, double** r6, double* r7,
                                     double* r8) {
    // For a thin-walled section the midline travels as g1 and the thickness as g2.
    return sec_analyse(SF_SECT_THIN, name, midline, thickness, section, r1, r2, r3, r4, r5, r6, r7, r8);
}

KXAPI int KX_SF_ask_section_offsets(tag mesh_or_recipe, double* y_offset, double* z_offset) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        // A mesh is first turned into its recipe, so both kinds of tag read the same offsets.
        const tag object = kx::sf::recipe_of(mesh_or_recipe, kSecModule, __LINE__);
        SFSEC_get_yz_offsets(object, y_offset, z_offset);
        return 0;
    });
}

KXAPI int KX_SF_apply_offsets(tag first, tag second, const double* y_offset, const double* z_offset) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        return kx::undo_bracket(0, nullptr, [&]() -> int {
            return SFSEC_apply_offsets(first, second, y_offset, z_offset);
        });
    });
}

KXAPI int KX_SF_ask_section_prop(tag section, double result[KX_SF_SECTION_RESULT_COUNT]) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!result) return kx::param(2);
        // The host's own status is not passed on; every nonzero answer becomes invalid input.
        return SFSEC_get_section_props(section, result) != 0 ? kx::sf::kInvalidInput : 0;
    });
}

KXAPI int KX_SF_locate_section(tag mesh, tag* section) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!section) return kx::param(2);
        *section = SFSEC_locate_section(mesh);
        // The output is written even when nothing is found, so the caller then holds NULL_TAG
        // along with the error.
        return *section == NULL_TAG ? KX_SF_ERR_NO_SECTION_PROPERTY : 0;
    });
}

KXAPI int KX_SF_locate_named_section(const char* name, tag* section) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!section) return kx::param(2);
        SFOM_locate_named_section(name, section);
        return *section == NULL_TAG ? KX_SF_ERR_NO_SECTION_PROPERTY : 0;
    });
}

KXAPI int KX_SF_link_section(tag mesh, tag section) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (mesh == NULL_TAG || section == NULL_TAG) return kx::sf::kNullTag;
        return kx::undo_bracket(0, nullptr, [&]() -> int {
            // The call's outcome is checked by asking the mesh again inside the bracket, so a link
            // that did not take is undone with the mark.
            SFOM_link_section(mesh, section);
            // The link holds when the mesh's section is now the one linked.
            return SFSEC_locate_section(mesh) == section ? 0 : KX_SF_ERR_SECTION_LINK_FAILED;
        });
    });
}

KXAPI int KX_SF_unlink_section(tag section, tag mesh) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (mesh == NULL_TAG || section == NULL_TAG) return kx::sf::kNullTag;
        return kx::undo_bracket(0, nullptr, [&]() -> int {
            SFOM_unlink_section(section, mesh);  // a mesh names its recipe
            // Any section still found counts as a failure, not just the one named: unlinking A
            // from a mesh that holds B fails and is undone. A mesh left with no section succeeds.
            return SFSEC_locate_section(mesh) != NULL_TAG ? KX_SF_ERR_SECTION_UNLINK_FAILED : 0;
        });
    });
}

KXAPI int KX_SF_apply_beam_end_mass(tag mesh_or_recipe, const double* start, const double* end, int reserved) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        const int st = kx::undo_bracket(0, nullptr, [&]() -> int {
            return SFSEC_apply_beam_end_mass(mesh_or_recipe, start, end, reserved);
        });
        // The bracket must see the host's real status to undo the edit, so it is replaced by
        // invalid input only afterwards.
        return st != 0 ? kx::sf::kInvalidInput : 0;
    });
}

KXAPI int KX_SF_ask_beam_end_mass(tag mesh_or_recipe, double* start, double* end) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        int st = 0;
        tag object = mesh_or_recipe;
        // With a null tag the recipe lookup and the read are both skipped, leaving start and end
        // untouched.
        if (mesh_or_recipe == NULL_TAG) st = kx::sf::kNullTag;
        else object = kx::sf::recipe_of(mesh_or_recipe, kSecModule, __LINE__);
        if (st == 0) SFSEC_get_nsm_property(object, start, end);
        return st;
    });
}

KXAPI int KX_SF_edit_beam_orientation(tag mesh, const KX_SF_orientation_t* orientation) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (mesh == NULL_TAG) return kx::sf::kNullTag;
        if (!orientation) return kx::param(2);
        // Only a mesh is tested for a recipe; other tags, such as a recipe itself, go on to the
        // host call.
        if (sec_is_mesh(mesh) && SFOM_locate_mesh_recipe(mesh, 1) == NULL_TAG)
            return KX_SF_ERR_MESH_RECIPE_NOT_FOUND;
        tag vector = NULL_TAG;
        return kx::undo_bracket(0, nullptr, [&]() -> int {
            // The new vector is made before the old one is replaced, so an orientation that can't
            // be worked out returns with the mesh's present vector still in place.
            const int answer = SFSEC_create_orientation_vector(0, orientation->method, orientation->first,
                                                               orientation->second, orientation->third, &vector);
            if (const int st = sec_orientation_status(answer)) return st;
            SFOM_replace_vector(mesh, vector);
            return 0;
        });
    });
}

// Point, beam, weld, contact and connection meshes and the automatic
// subdivision of faces. Each creation is one edit under an undo bracket:
// a failure (an orientation that cannot be made included) leaves nothing
// behind and the recipe output NULL_TAG.
#include <algorithm>
#include <cstddef>
#include <vector>
#include <cstring>

#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh1d.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/base/services/memory.h"
#include "host/store/entities/entity_types.h"
#include "kx_sf.h"
#include "kx_sf_mesh1d.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

// Each creator turns the caller's arguments into a host record or call, inside the frame that
// kx::sf::run sets up and then inside an undo bracket. The beam and weld functions share one path:
// orientation vector, zeroed host record, then create and update of the recipe. The contact and
// connection functions hand over the caller's record by its memory layout, which is why the
// layouts are asserted here. Results are gathered in locals and reach the caller's recipe pointer
// only after the bracket has closed with status 0.
static_assert(offsetof(KX_SF_contact_mesh_t, element_type) == offsetof(SFCONT_record_t, element_type) &&
                  offsetof(KX_SF_contact_mesh_t, orientation) == offsetof(SFCONT_record_t, orientation) &&
                  offsetof(KX_SF_contact_mesh_t, distance) == offsetof(SFCONT_record_t, distance) &&
                  sizeof(KX_SF_contact_mesh_t) == sizeof(SFCONT_record_t),
              "the contact record must have the host's layout");
// KX_SF_create_edge_face_conn copies this record as raw words, so a field added, removed or
// widened here must stop the build.
static_assert(sizeof(KX_SF_edge_face_conn_t) == 9 * sizeof(int), "the connection record is nine words");

// The orientation of a beam, weld or contact: 0 and the vector, or the
// code of the answer (no vector is then made).
int mesh1d_orientation(const KX_SF_orientation_t* o, tag* vector) {
    *vector = NULL_TAG;
    // No orientation is a valid request: the answer is 0 with a NULL_TAG vector, so callers must
    // test the returned code and not the tag.
    if (!o) return 0;
    unsigned int made = 0;
    // This makes a vector object in the part, so it must be called inside the caller's undo
    // bracket, or a later failure would leave the vector behind.
    const int answer = SFSEC_create_orientation_vector(0, o->method, o->first, o->second, o->third, &made);
    if (answer == 0) {
        *vector = made;
        return 0;
    }
    // Answers 1 and 2 have codes of their own. Any other nonzero answer, 3 for example, becomes
    // KX_SF_ERR_SECTION_ORIENTATION.
    if (answer == 1) return KX_SF_ERR_CSYS_INSUFFICIENT;
    if (answer == 2) return KX_SF_ERR_NOT_SOLID_FACE;
    return KX_SF_ERR_SECTION_ORIENTATION;
}

// The host's beam record from the caller's: its five words and the size,
// the recipe's entity type, a count of 1 and the orientation.
SF1D_record_t mesh1d_host_record(const KX_SF_1d_mesh_t& m, tag orientation) {
    // The braces zero the whole record, so fields not set below reach the host as 0 unless the
    // caller fills them. A beam therefore carries zero weld fields, and a weld carries no geometry
    // list.
    SF1D_record_t r{};
    r.element_type = m.element_type;
    r.density = m.density;
    r.divisions = m.divisions;
    r.merge = m.merge;
    r.reversed = m.reversed;
    r.size = m.size;
    r.entity_type = HOST_TYPE_MESH_RECIPE;
    r.count = 1;
    r.orientation = orientation;
    return r;
}

// Creates and updates the beam or weld recipe of the record.
int mesh1d_make_recipe(const SF1D_record_t& r, tag* made) {
    int answer = 0;
    // The host reports twice, through the returned tag and through answer. The two specific
    // refusals are tested first. After that, success needs both SF1D_CREATED and a real tag, and
    // anything else is invalid input.
    const tag recipe = SF1D_create_mesh_recipe(&r, &answer);
    if (answer == SF1D_NO_GEOMETRY) return KX_SF_ERR_NO_GEOMETRY_TO_MESH;
    if (answer == SF1D_ALREADY_MESHED) return KX_SF_ERR_GEOMETRY_ALREADY_MESHED;
    if (answer != SF1D_CREATED || recipe == NULL_TAG) return KX_SF_ERR_INVALID_INPUT;
    // A recipe whose update fails already exists at this point and is not deleted here. The
    // caller's undo bracket has to take it back, so this function must not be called outside one.
    if (SF1D_update_mesh(recipe) != 0) return KX_SF_ERR_UPDATE_FAILURE;
    *made = recipe;
    return 0;
}

}  // namespace

// Makes a point mesh in three steps within one edit: look up the point element definitions of the
// current language, create the recipe with the first of them, then update it.
KXAPI int KX_SF_create_0d_mesh(int count, const tag* geometry, int element_type, double mass, double tolerance,
                               int reserved1, int reserved2, int reserved3, tag* recipe) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        // The number given to kx::param is the argument's position counted from 1: recipe is the
        // ninth parameter here. It must follow any change to the signature.
        if (!recipe) return kx::param(9);
        *recipe = NULL_TAG;
        // An empty selection is refused before the bracket opens, so no edit is started for it.
        if (count < 1 || !geometry) return kx::sf::kInvalidInput;
        tag made = NULL_TAG;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            int type = element_type;
            int n = 0;
            SFOM_LANG_elm_desc_t* raw = nullptr;
            const int defs_st = SFOM_LANG_ask_0d_elm_defns(SFOM_LANG_CURRENT, 0, &type, 0, nullptr, &n, &raw);
            // The host's list gets its owner before the status is looked at, so it is released on
            // every return below, the failing ones included.
            const kx::host_ptr<SFOM_LANG_elm_desc_t> defs(raw);
            if (defs_st != 0) return defs_st;
            // Without a point element in the language nothing can be made.
            if (n < 1 || !defs || defs.get()[0] == 0) return kx::sf::kInvalidInput;
            const tag r = SF0D_create_mesh_recipe(count, geometry, defs.get()[0], mass, tolerance, reserved1, reserved2,
                                                  reserved3);
            if (r == NULL_TAG) return kx::sf::kInvalidInput;
            // The host's update status is passed on unchanged, and a nonzero value makes the
            // bracket take the new recipe back.
            if (const int up = SF0D_update_mesh(r)) return up;
            made = r;
            return 0;
        });
        if (st == 0) *recipe = made;
        return st;
    });
}

// Makes a beam mesh over the listed geometry. The orientation may be null, while a null mesh
// record is refused as parameter 1.
KXAPI int KX_SF_create_1d_mesh(const KX_SF_1d_mesh_t* mesh, const KX_SF_orientation_t* orientation, int count,
                               const tag* geometry, double tolerance, int reserved, tag* recipe) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!recipe) return kx::param(7);
        *recipe = NULL_TAG;
        if (!mesh) return kx::param(1);
        // A nonzero reserved argument is refused before anything is created.
        if (reserved != 0) return kx::sf::kInvalidInput;
        tag made = NULL_TAG;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            tag vector = NULL_TAG;
            // The vector is made within the same edit as the recipe, so a refused recipe does not
            // leave an unused vector in the part.
            if (const int o = mesh1d_orientation(orientation, &vector)) return o;
            SF1D_record_t r = mesh1d_host_record(*mesh, vector);
            // The record only borrows the caller's array, which must stay valid until the recipe
            // call below returns.
            r.n_geometry = count;
            r.geometry = geometry;
            r.tolerance = tolerance;
            return mesh1d_make_recipe(r, &made);
        });
        if (st == 0) *recipe = made;
        return st;
    });
}

// Makes a weld mesh between two objects. It follows the beam path but names first and second
// instead of a geometry list, and adds the spacing values.
KXAPI int KX_SF_create_weld_mesh(const KX_SF_1d_mesh_t* mesh, const KX_SF_orientation_t* orientation, tag first,
                                 tag second, double pitch, double start_offset, double end_offset, double max_gap,
                                 tag* recipe) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!recipe) return kx::param(9);
        *recipe = NULL_TAG;
        if (!mesh) return kx::param(1);
        tag made = NULL_TAG;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            tag vector = NULL_TAG;
            if (const int o = mesh1d_orientation(orientation, &vector)) return o;
            SF1D_record_t r = mesh1d_host_record(*mesh, vector);
            r.first = first;
            r.second = second;
            r.pitch = pitch;
            r.start_offset = start_offset;
            r.end_offset = end_offset;
            r.max_gap = max_gap;
            // Both weld words are 1 here and stay 0 for a beam, although both kinds go through the
            // same host creation call.
            r.weld[0] = 1;
            r.weld[1] = 1;
            return mesh1d_make_recipe(r, &made);
        });
        if (st == 0) *recipe = made;
        return st;
    });
}

// The contact record is both input and output: the orientation vector and the element type found
// from element_name are written back into it. The recipe pointer is optional, unlike in the other
// creators.
KXAPI int KX_SF_create_contact_mesh(tag* recipe, KX_SF_contact_mesh_t* contact,
                                    const KX_SF_orientation_t* orientation) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (recipe) *recipe = NULL_TAG;
        if (!contact) return kx::param(2);
        // Whatever orientation tag the caller left in the record is dropped, so only a vector made
        // by this call can reach the host.
        contact->orientation = NULL_TAG;
        tag made = NULL_TAG;
        tag vector = NULL_TAG;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            if (const int o = mesh1d_orientation(orientation, &vector)) return o;
            contact->orientation = vector;
            const SFOM_LANG_t language = SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT);
            // The name is resolved into the caller's own record, which the host reads next, so
            // this must come before the creation call.
            if (const int found = KX_SFL_locate_elm_type(language, contact->element_name, &contact->element_type))
                return found;
            unsigned int r = NULL_TAG;
            // The cast relies on the layout assertions at the top of the file. There is no
            // separate update step here, unlike for the other recipes.
            if (const int c = SFCONT_create_mesh(reinterpret_cast<const SFCONT_record_t*>(contact), &r)) return c;
            made = r;
            return 0;
        });
        if (st != 0) contact->orientation = NULL_TAG;  // rolled back with the edit
        if (st == 0 && recipe) *recipe = made;
        return st;
    });
}

KXAPI int KX_SF_create_edge_face_conn(const KX_SF_edge_face_conn_t* connection, tag* recipe) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!recipe) return kx::param(2);
        *recipe = NULL_TAG;
        if (!connection) return kx::param(1);
        // Words not set below stay 0. The nine caller words go in unchanged between the fixed
        // fields.
        SFCONN_EF_record_t r{};
        r.head = 0;
        r.kind = 5;
        static_assert(sizeof r.words == sizeof *connection, "nine words each");
        // Nothing is converted or checked by name, so the order of the fields in
        // KX_SF_edge_face_conn_t must stay the order in which the host reads its words.
        std::memcpy(r.words, connection, sizeof r.words);
        r.nodes = 2;
        tag made = NULL_TAG;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            const tag created = SFCONN_EF_create_mesh_recipe(&r);
            if (created == NULL_TAG) return kx::sf::kInvalidInput;
            if (SFCONN_EF_update_mesh(created) != 0) return KX_SF_ERR_UPDATE_FAILURE;
            made = created;
            return 0;
        });
        if (st == 0) *recipe = made;
        return st;
    });
}

// Splits the faces and optionally returns the pieces. Either output may be null: without pieces no
// block is allocated, but the count is still reported.
KXAPI int KX_SF_create_auto_face_subdiv(int count, const tag* faces, double size, int mode, int even, int reserved,
                                        int* n_pieces, tag** pieces) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (n_pieces) *n_pieces = 0;
        if (pieces) *pieces = nullptr;
        // The block handed out is made inside the edit (its failure takes
        // the split back) and freed when the edit fails after it.
        std::size_t n_held = 0;
        tag* block = nullptr;
        int st = 0;
        try {
            st = kx::undo_bracket(0, nullptr, [&]() -> int {
                int n = 0;
                unsigned int* list = nullptr;
                const int made = SF_AM_create_auto_face_subdiv(count, faces, size, mode, even, reserved, &n, &list);
                // A null list counts as empty whatever n says. With a list and n equal to 3, the
                // three tags are copied so that the host's memory can go at once.
                const std::vector<tag> held(list, list + (list ? n : 0));
                // Freed before the status is tested, so that a failed split releases its list too.
                SM_free(list);
                if (made != 0) return KX_SF_ERR_AUTO_SUBDIVISION_FAILED;
                // With no pieces the block stays null, and the caller gets a count of 0 and a null
                // pointer.
                if (pieces && !held.empty()) {
                    block = static_cast<tag*>(SM_alloc(held.size() * sizeof(tag)));
                    std::copy(held.begin(), held.end(), block);
                }
                n_held = held.size();
                return 0;
            });
        } catch (...) {
            SM_free(block);  // the edit was taken back
            throw;
        }
        if (st != 0) {
            SM_free(block);
            return st;
        }
        // Ownership passes to the caller here. The block came from SM_alloc, so it must be
        // released by the matching SM_free.
        if (pieces) *pieces = block;
        if (n_pieces) *n_pieces = static_cast<int>(n_held);
        return 0;
    });
}

// Loads and boundary conditions: creation from the current language's
// definitions, their values and direction codes asked back, edits, and the
// objects of a type on a geometry. Every function stands on the analysis
// frame (kx_sf_internal.h) and on the host's load module
// (host/apps/analysis/sf_load.h, whose header tells the forms, value
// handles and direction codes).
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/apps/analysis/sf_load.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

// Creates, reads, edits and finds loads and boundary conditions through the host's load module. A
// creation turns the type number into a definition of the current language, then makes the object
// and adds it to its case in one undoable step. Reading breaks the stored value down into plain
// doubles and a direction code; editing derives a direction code from the stored object again, to
// go with the caller's new doubles. The searches by type copy the host's list, free it, and return
// the matching tags in an array ended by NULL_TAG.
constexpr int kSfLoadGravityType = 4;
constexpr int kSfLoadCentrifugalType = 10;
constexpr int kSfLoadBearingType = 2;
// Boundary conditions have a numbering of their own: 4 is the fixed type here and gravity among
// the loads, so a type number means nothing without knowing which of the two is asked.
constexpr int kSfBcFixedType = 4;
constexpr int kSfBcPinnedType = 5;

// The name buffers handed to the host empty: three for a load, six for a
// boundary condition.
const char kSfLoadNoNames[6][SFOM_LANG_NAME_BUFSIZE] = {};

// sfload_direction and KX_SF_ask_load return a host csys type unchanged as a direction code, which
// holds only while these numbers agree.
static_assert(KX_SF_DIRECTION_CARTESIAN == host::analysis::CSYS_CARTESIAN &&
                  KX_SF_DIRECTION_CYLINDRICAL == host::analysis::CSYS_CYLINDRICAL &&
                  KX_SF_DIRECTION_SPHERICAL == host::analysis::CSYS_SPHERICAL,
              "the direction codes of the three systems are their csys types");

// True for a live object of the entity type.
bool sfload_is_of_type(tag object, int type) {
    // Liveness comes before the type query, which needs an existing object. Callers answer a false
    // result with KX_SF_ERR_INVALID_TAG, so a load given to a boundary condition call is refused
    // there.
    if (object == NULL_TAG || !host::objects::is_alive(object)) return false;
    int entity_type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &entity_type, &subtype);
    return entity_type == type;
}

// The direction code of a coordinate system's type: the system's own for
// types 0 to 2; the face-normal system (3) gives 4 with edit form 2 and 3
// otherwise.
int sfload_direction(int csys_type, int edit_form) {
    if (csys_type == host::analysis::CSYS_NORMAL) return edit_form == 2 ? KX_SF_DIRECTION_NORMAL : 3;
    return csys_type;
}

// A scalar's value; the undefined value where there is no scalar.
double sfload_value(unsigned int scalar) {
    // A missing scalar keeps its place as the undefined value instead of being dropped, so the
    // values of a vector still stand in component order.
    return scalar != 0 && host::objects::is_alive(scalar) ? SCALAR_ask_double(scalar) : SF_UNDEFINED_VALUE;
}

// The definition of the type among the current language's loads (or
// boundary conditions), 0 when it has none.
unsigned int sfload_definition(bool is_bc, int type) {
    // Number 0 asks for the current language; its name is the key for the definition queries
    // below.
    char language[SFOM_LANG_NAME_BUFSIZE] = "";
    SFOM_LANG_ask_language_name(0, language, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    int count = 0;
    unsigned int* found = nullptr;
    // A failed query is treated as an empty list, so the caller sees the same 0 as for a type the
    // language does not have.
    const int st = is_bc ? SFOM_LANG_ask_bndcond_defns(language, &count, &found)
                         : SFOM_LANG_ask_load_definitions(language, &count, &found);
    // Copied out and freed at once: nothing below holds a block.
    const std::vector<unsigned int> definitions(found, found + (st == 0 && found ? count : 0));
    if (found) SM_free(found);
    // The first definition of the type wins if the language has several.
    for (unsigned int d : definitions)
        if ((is_bc ? SFOM_LANG_ask_bndcond_type(d) : SFOM_LANG_ask_load_type(d)) == type) return d;
    return 0;
}

// A host list copied out and freed.
std::vector<tag> sfload_located(bool is_bc, tag geometry) {
    int count = 0;
    unsigned int* found = nullptr;
    if (is_bc) SFOM_locate_all_bcs(geometry, &count, &found);
    else SFOM_locate_all_loads(geometry, &count, &found);
    // A null list counts as empty whatever count the host wrote, which keeps the range valid.
    std::vector<tag> out(found, found + (found ? count : 0));
    SM_free(found);
    return out;
}

// The objects handed out: count + 1 entries ending with NULL_TAG.
tag* sfload_terminated(const std::vector<tag>& tags) {
    // One entry more than there are tags: three tags take four entries with the end mark at index
    // 3, and an empty list still gives a block holding just NULL_TAG. The block passes to the
    // caller.
    auto* out = static_cast<tag*>(SM_alloc((tags.size() + 1) * sizeof(tag)));
    std::copy(tags.begin(), tags.end(), out);
    out[tags.size()] = NULL_TAG;
    return out;
}

// Runs `work` with a fresh tag set, deleted on every way out.
template <class Work>
int sfload_with_tag_set(Work&& work) {
    const unsigned int set = OM_create_tag_set();
    int st = 0;
    try {
        st = work(set);
    } catch (...) {
        try {
            OM_delete_tag_set(set);
        } catch (...) {  // the error that failed the work stays the one reported
        }
        throw;
    }
    // This deletion stands outside the try, so an error raised by it does not lead to a second
    // attempt. It goes up to the caller's undo step, which is why the functions below run this
    // helper inside edit_with_tail.
    OM_delete_tag_set(set);
    return st;
}

}  // namespace

KXAPI int KX_SF_create_load(int type, int n_geometry, const tag* geometry, const tag* values, tag lbc_case, tag csys,
                            int direction, tag* load) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!load) return kx::param(8);
        *load = NULL_TAG;
        // Gravity and centrifugal loads act on the whole model, so geometry and values given for
        // them are dropped; csys and direction are still passed on.
        if (type == kSfLoadGravityType || type == kSfLoadCentrifugalType) {
            n_geometry = 0;
            geometry = nullptr;
            values = nullptr;
        }
        // A load belongs to a case: refused before anything is made.
        if (lbc_case == NULL_TAG) return kx::sf::kInvalidInput;
        const unsigned int definition = sfload_definition(false, type);
        if (definition == 0) return kx::sf::kInvalidInput;
        // Making the load and adding it to the case are two host calls. Inside one step, a failure
        // of the second also takes back the load made by the first.
        return kx::edit_with_tail([&]() -> int {
            unsigned int made = 0;
            const int st = SFLBC_create_load(definition, n_geometry, geometry, values, csys, direction, kSfLoadNoNames,
                                             -1, 0, 0, 0, &made);
            // A failing status and a missing tag both end as 1765011; the host's own code is not
            // passed on.
            if (st != 0 || made == 0) return kx::sf::kInvalidInput;
            SFOM_add_to_lbc_case(made, lbc_case);
            *load = made;
            return 0;
        });
    });
}

KXAPI int KX_SF_create_bc(int type, int n_geometry, const tag* geometry, const tag* values, tag lbc_case, tag csys,
                          int direction, tag* bc) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!bc) return kx::param(8);
        *bc = NULL_TAG;
        const unsigned int definition = sfload_definition(true, type);
        if (definition == 0) return kx::sf::kInvalidInput;
        return kx::edit_with_tail([&]() -> int {
            // The tag set lies inside the undo step, so that its deletion, which follows the
            // creation, is covered by the step as well.
            return sfload_with_tag_set([&](unsigned int set) -> int {
                unsigned int made = 0;
                const int st = SFLBC_create_bc(definition, 0, n_geometry, geometry, values, csys, direction,
                                               kSfLoadNoNames, &made, set);
                if (st != 0 || made == 0) return kx::sf::kInvalidInput;
                // Unlike a load, a boundary condition may be made without a case: NULL_TAG just
                // skips this step.
                if (lbc_case != NULL_TAG) SFOM_add_to_lbc_case(made, lbc_case);
                *bc = made;
                return 0;
            });
        });
    });
}

KXAPI int KX_SF_ask_load(tag load, int* type, int* form, int* direction, int* value_kind, tag** geometry,
                         int* n_values, double* values) {
    // Done before the frame, so that a call refused by the work-part check also leaves a count of
    // 0.
    if (n_values) *n_values = 0;
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!sfload_is_of_type(load, HOST_TYPE_FEM_LOAD)) return KX_SF_ERR_INVALID_TAG;
        int load_type = 0, load_form = 0, kind = 0;
        unsigned int definition = 0, value = 0;
        // The geometry is left out of this query because it comes as a block for the caller; it is
        // fetched further down, when the rest has been read.
        SFOM_ask_load(load, &load_type, &load_form, &definition, &value, &kind, nullptr);
        std::vector<double> read;
        // Scalar and compound values keep this code; the vector branch is the one that replaces
        // it.
        int dir = KX_SF_DIRECTION_CARTESIAN;
        if (kind == SFOM_LANG_KIND_SCALAR) {
            read.push_back(sfload_value(value));
        } else if (kind == SFOM_LANG_KIND_COMPOUND) {
            // Entries 2 and 3 are the scalars reported here; entry 1 is the coordinate system
            // object, which KX_SF_edit_load picks up.
            unsigned int parts[4] = {};
            SFOM_ask_centrifugal(value, parts);
            read = {sfload_value(parts[2]), sfload_value(parts[3])};
        } else if (kind == SFOM_LANG_KIND_VECTOR) {
            int vector_type = 0;
            unsigned int csys = 0, magnitude = 0, components[3] = {};
            SFOM_ask_vector(value, &vector_type, &csys, &magnitude, components);
            int csys_type = 0;
            unsigned int csys_object = 0;
            SFOM_ask_csys(csys, &csys_type, &csys_object);
            // Tested before the system's type, so a vector stored as a magnitude gives one value
            // whichever system it refers to.
            if (vector_type == host::analysis::VECTOR_MAGNITUDE) {
                read.push_back(sfload_value(magnitude));
                dir = KX_SF_DIRECTION_MAGNITUDE;
            } else if (csys_type == host::analysis::CSYS_NORMAL) {
                // Read as the normal system whatever the form.
                read.push_back(sfload_value(components[load_type == kSfLoadBearingType ? 1 : 0]));
                // The normal system has one value to report: component 1 for a bearing load,
                // component 0 for the other types.
                dir = KX_SF_DIRECTION_NORMAL;
            } else {
                // All three components are returned, and the system's type serves directly as the
                // direction code.
                for (unsigned int c : components) read.push_back(sfload_value(c));
                dir = csys_type;
            }
        }
        // Asked last, because the block goes to the caller: an error raised by an earlier query
        // would otherwise leave them with a list from a failed call.
        if (geometry) SFOM_ask_load(load, nullptr, nullptr, nullptr, nullptr, nullptr, geometry);
        // The caller's array needs room for three doubles: one is written for a scalar, a
        // magnitude or a normal direction, two for a compound value, three for other vectors. A
        // kind that matches none of the branches writes nothing and gives a count of 0.
        if (values) std::copy(read.begin(), read.end(), values);
        if (n_values) *n_values = static_cast<int>(read.size());
        if (direction) *direction = dir;
        if (value_kind) *value_kind = kind;
        if (form) *form = load_form;
        if (type) *type = load_type;
        return 0;
    });
}

KXAPI int KX_SF_edit_load(tag load, const double* values) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!sfload_is_of_type(load, HOST_TYPE_FEM_LOAD)) return KX_SF_ERR_INVALID_TAG;
        int load_type = 0, load_form = 0, kind = 0;
        unsigned int definition = 0, value = 0;
        SFOM_ask_load(load, &load_type, &load_form, &definition, &value, &kind, nullptr);
        // Worked out before the direction, because sfload_direction depends on it. The first
        // argument is 0 for a load and 1 for a boundary condition.
        const int edit_form = SFLBC_edit_form(0, load_form);
        int csys_type = 0, dir = KX_SF_DIRECTION_CARTESIAN;
        unsigned int csys_object = 0;
        if (kind == SFOM_LANG_KIND_VECTOR) {
            int vector_type = 0;
            unsigned int csys = 0, magnitude = 0, components[3] = {};
            SFOM_ask_vector(value, &vector_type, &csys, &magnitude, components);
            SFOM_ask_csys(csys, &csys_type, &csys_object);
            // For the normal system this can differ from what KX_SF_ask_load reports: the code
            // here is 4 with edit form 2 and 3 with another form, while the query gives the normal
            // code in both cases.
            dir = vector_type == host::analysis::VECTOR_MAGNITUDE ? KX_SF_DIRECTION_MAGNITUDE
                                                                  : sfload_direction(csys_type, edit_form);
        } else if (kind == SFOM_LANG_KIND_COMPOUND) {
            unsigned int parts[4] = {};
            SFOM_ask_centrifugal(value, parts);
            // A compound value contributes its system object alone; csys_type stays 0 and the
            // direction stays Cartesian.
            csys_object = parts[1];
        }
        unsigned int out = 0;
        // Definition, form and system are those read from the load itself; the caller supplies
        // nothing but the values. The tag written to out is not used, since the host's status is
        // the whole answer.
        return SFLBC_update_load(definition, edit_form, load, csys_type, csys_object, dir, values, kSfLoadNoNames, -1,
                                 0, &out);
    });
}

KXAPI int KX_SF_locate_load(tag geometry, int type, tag** loads) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!loads) return kx::param(3);
        *loads = nullptr;
        // NULL_TAG stands for the whole model and is accepted for the two load types that have no
        // geometry.
        if (geometry == NULL_TAG && type != kSfLoadGravityType && type != kSfLoadCentrifugalType)
            return kx::sf::kNullTag;
        const std::vector<tag> located = sfload_located(false, geometry);
        // Geometry that carries no loads at all is a success with a null list. If it has loads but
        // none of the type, the call ends in KX_SF_ERR_OBJECT_NOT_FOUND with an array holding just
        // the end mark, and so does a search of the whole model without a match.
        if (geometry != NULL_TAG && located.empty()) return 0;
        std::vector<tag> kept;
        for (tag l : located) {
            int load_type = 0;
            unsigned int definition = 0;
            SFOM_ask_load(l, &load_type, nullptr, &definition, nullptr, nullptr, nullptr);
            // On geometry the language's definition decides; on the whole
            // model the load's own type.
            if ((geometry == NULL_TAG ? load_type : SFOM_LANG_ask_load_type(definition)) == type) kept.push_back(l);
        }
        *loads = sfload_terminated(kept);
        return kept.empty() ? KX_SF_ERR_OBJECT_NOT_FOUND : 0;
    });
}

KXAPI int KX_SF_ask_bc(tag bc, int* type, int* form, int* direction, tag** geometry, int* n_values, double* values) {
    if (n_values) *n_values = 0;
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!sfload_is_of_type(bc, HOST_TYPE_FEM_BNDCOND)) return KX_SF_ERR_INVALID_TAG;
        int bc_type = 0, bc_form = 0, count = 0;
        unsigned int definition = 0, scalars[3] = {}, csys = 0;
        SFOM_ask_bc(bc, &bc_type, &bc_form, &definition, &count, scalars, &csys, nullptr);
        std::vector<double> read;
        // The scalars array has three places, so a larger count from the host is cut off there.
        for (int i = 0; i < count && i < 3; ++i) read.push_back(sfload_value(scalars[i]));
        int dir = KX_SF_DIRECTION_CARTESIAN;
        // A pinned condition reports the magnitude code and a fixed one stays Cartesian; their
        // coordinate system is not asked. For other types the code comes from the system's type
        // and the edit form.
        if (bc_type == kSfBcPinnedType) {
            dir = KX_SF_DIRECTION_MAGNITUDE;
        } else if (bc_type != kSfBcFixedType) {
            int csys_type = 0;
            unsigned int csys_object = 0;
            SFOM_ask_csys(csys, &csys_type, &csys_object);
            dir = sfload_direction(csys_type, SFLBC_edit_form(1, bc_form));
        }
        // Asked after the other queries, as in KX_SF_ask_load, so that an error in one of them
        // leaves no block behind.
        if (geometry) SFOM_ask_bc(bc, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, geometry);
        if (values) std::copy(read.begin(), read.end(), values);
        if (n_values) *n_values = static_cast<int>(read.size());
        if (direction) *direction = dir;
        if (form) *form = bc_form;
        if (type) *type = bc_type;
        return 0;
    });
}

KXAPI int KX_SF_edit_bc(tag bc, const double* values) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!sfload_is_of_type(bc, HOST_TYPE_FEM_BNDCOND)) return KX_SF_ERR_INVALID_TAG;
        int bc_type = 0, bc_form = 0, count = 0;
        unsigned int definition = 0, scalars[3] = {}, csys = 0;
        SFOM_ask_bc(bc, &bc_type, &bc_form, &definition, &count, scalars, &csys, nullptr);
        const int edit_form = SFLBC_edit_form(1, bc_form);
        int dir = KX_SF_DIRECTION_CARTESIAN;
        // The same choice as in KX_SF_ask_bc, so an edit uses the code which that query reports; a
        // change to one belongs in the other too.
        if (bc_type == kSfBcPinnedType) {
            dir = KX_SF_DIRECTION_MAGNITUDE;
        } else if (bc_type != kSfBcFixedType) {
            int csys_type = 0;
            unsigned int csys_object = 0;
            SFOM_ask_csys(csys, &csys_type, &csys_object);
            dir = sfload_direction(csys_type, edit_form);
        }
        // The tag set's deletion follows the update: bracketed, so that a
        // failure there takes the update back.
        return kx::edit_with_tail([&] {
            return sfload_with_tag_set([&](unsigned int set) {
                // Unlike the load's update, this one gets 0 for the system's type and object; the
                // stored system shows in the direction code alone.
                return SFLBC_update_bc(definition, 0, edit_form, bc, 0, 0, dir, values, kSfLoadNoNames, set);
            });
        });
    });
}

KXAPI int KX_SF_locate_bc(tag geometry, int type, tag** bcs) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!bcs) return kx::param(3);
        *bcs = nullptr;
        // There is no search of the whole model here, whatever the type.
        if (geometry == NULL_TAG) return kx::sf::kNullTag;
        std::vector<tag> kept;
        for (tag b : sfload_located(true, geometry)) {
            unsigned int definition = 0;
            SFOM_ask_bc(b, nullptr, nullptr, &definition, nullptr, nullptr, nullptr, nullptr);
            // The type is taken from the object's definition, as KX_SF_locate_load does for loads
            // on geometry.
            if (SFOM_LANG_ask_bndcond_type(definition) == type) kept.push_back(b);
        }
        // Finding nothing is an error whether the geometry has no conditions or just none of the
        // type, and *bcs stays null; KX_SF_locate_load treats the two cases differently.
        if (kept.empty()) return KX_SF_ERR_OBJECT_NOT_FOUND;
        *bcs = sfload_terminated(kept);
        return 0;
    });
}

KXAPI int KX_SF_locate_load_geom(tag load, int* count, tag** geometry) {
    return kx::sf::run(kx::sf::full, [&] {
        // The host writes both outputs directly and nothing is cleared beforehand, so a call
        // refused by the frame's checks leaves them as they were.
        SFOM_locate_load_geom(load, count, geometry);
        return 0;
    });
}

KXAPI int KX_SF_locate_bc_geom(tag bc, int* count, tag** geometry) {
    return kx::sf::run(kx::sf::full, [&] {
        // As for loads, the status is 0 unless the host raises an error, which the frame turns
        // into the code.
        SFOM_locate_bc_geom(bc, count, geometry);
        return 0;
    });
}

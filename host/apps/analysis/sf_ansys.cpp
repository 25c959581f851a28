// The ANSYS meshers' parameters and recipes, and the host's tetrahedral
// mesher (sf_ansys.h). Both stand on the recipe store (sf_mesh.h): a recipe
// keeps its mesher's name and record, which the ask routines hand back.
#include "host/apps/analysis/sf_ansys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"

namespace host::analysis {
namespace {

constexpr const char* kAnsysModule = "sf_ansys";
constexpr const char* kAnsys2dMesher = "ANSYS_2D";
constexpr const char* kAnsys3dMesher = "ANSYS_3D";
constexpr const char* kAtmMesher = "TET";
constexpr int kLinearTetCode = 13;
constexpr int kQuadraticTetCode = 14;
constexpr int kMaxDivisions = 1000;
constexpr double kRelativeSize = 0.2;
constexpr int kDefaultDivisions = 10;

// The member pointer lets one loop in SF_ANSYS_validate_mesh_parms check every factor. Both bounds
// belong to the range.
struct FactorRange {
    double SF_ANSYS_parms_t::* field;
    double low, high;
};
// SF_ANSYS_initialize_mesh_parms starts area_transition at 1.3, exactly on the lower bound here,
// so raising that bound alone would make freshly filled records fail validation.
constexpr FactorRange kFactorRanges[] = {
    {&SF_ANSYS_parms_t::area_transition, 1.3, 4.0},
    {&SF_ANSYS_parms_t::area_expansion, 0.4, 4.0},
    {&SF_ANSYS_parms_t::volume_expansion, 0.3, 4.0},
};

// Shared by the whole process, not kept per part or per recipe, so a change made by one caller is
// seen by the next.
struct AnsysState {
    char err_msg_opt = 'N';
    int atm_handlers = 0;
};
AnsysState& ansys_state() {
    static AnsysState s;
    return s;
}
// The bool exists only so that its initializer registers the reset when the library's statics are
// set up. The reset assigns a fresh state, which brings back 'N' and drops every installed
// handler.
const bool ansys_reset = (register_service_reset("ansys mesher options", [] { ansys_state() = AnsysState{}; }), true);

// The tetrahedral mesher's own table (band 1760000, range 10).
const error_text_entry kAtmTexts[] = {
    {SFATM_ERR_UNDO_FAILED, "The tetrahedral mesher could not undo to its mark"},
    {SFATM_ERR_UPDATE_FAILED, "The tetrahedral mesher could not update the mesh"},
    {SFATM_ERR_NO_MESH, "The tetrahedral mesher made no mesh"},
    {0, nullptr},
};

// Callers pass their own __LINE__, so the error names the place of the call and not this helper.
// They use the pointer right afterwards and so rely on the raise not returning.
void need(const void* p, int line) {
    if (!p) ERROR_raise(kAnsysModule, line, HOST_ERR_NULL_ARGUMENT, "A null pointer was given");
}

// Any dimension other than 2 is taken as 3, so callers must have settled the dimension first. An
// unknown or dead tag answers false and raises nothing.
bool is_kind(tag_t object, int dimension) {
    const objects::Object* o = objects::find(object);
    if (!o || !o->alive || o->type != HOST_TYPE_SOLID) return false;
    return o->subtype == (dimension == 2 ? HOST_SUBTYPE_FACE : HOST_SUBTYPE_BODY);
}

// One match is enough. A mixed list passes, and the callers then hand the whole list to
// create_recipe, objects of other kinds included.
bool any_of_kind(int count, const tag_t* objects, int dimension) {
    if (count < 1 || !objects) return false;
    for (int i = 0; i < count; ++i)
        if (is_kind(objects[i], dimension)) return true;
    return false;
}

// The longest extent of the bounding box of the objects of the kind.
double longest_extent(int count, const tag_t* objects, int dimension) {
    // The box starts inside out, so the first object's box replaces both corners whatever its
    // coordinates.
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < count; ++i) {
        // Objects of another kind must not stretch the box, or they would change the element size
        // derived from it.
        if (!is_kind(objects[i], dimension)) continue;
        double box[6];
        PX_ask_box(objects[i], box);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], box[k]);
            hi[k] = std::max(hi[k], box[k + 3]);
        }
    }
    // Starting at 0 keeps the answer from going negative: with no matching object each hi - lo is
    // minus infinity and the result is 0.
    double extent = 0;
    for (int k = 0; k < 3; ++k) extent = std::max(extent, hi[k] - lo[k]);
    return extent;
}

// The element type of a descriptor: its number, dimension and nodes; false
// for a descriptor of no loaded language's type.
struct ElementOf {
    int type = 0, dimension = 0, nodes = 0;
};
// Works in two steps: the descriptor gives a language and a type number, and these give the
// dimension and node count. out.type is set only when both succeed.
bool element_of(unsigned int descriptor, ElementOf& out) {
    if (descriptor == 0) return false;
    SFOM_LANG_t language = 0;
    int type = 0;
    if (SFOM_LANG_ask_elm_desc(descriptor, &language, &type) != 0) return false;
    if (SFOM_LANG_ask_elm_type(language, type, nullptr, nullptr, &out.dimension, &out.nodes, nullptr) != 0)
        return false;
    out.type = type;
    return true;
}

// Every dimension but 2 is judged by the tetrahedron counts. A type of dimension 1 with 4 nodes
// would pass here, but the dimension rule of the validation that follows refuses it.
bool makes_nodes(int dimension, int nodes) {
    return dimension == 2 ? (nodes == 3 || nodes == 4) : (nodes == 4 || nodes == 10);
}

// The explicit size matters, since the record holds zero bytes that would otherwise end the string
// early.
std::string bytes_of(const void* record, std::size_t size) {
    return std::string(static_cast<const char*>(record), size);
}

const RecipeSpec& spec_of(tag_t recipe, int line) {
    const RecipeSpec* spec = recipe_spec(recipe);
    if (!spec) ERROR_raise(kAnsysModule, line, SF_MESH_ERR_NOT_RECIPE, "The object is no mesh recipe");
    return *spec;
}

// Meshes the recipe; a failure is answered (the store leaves everything as
// it was) with its text in *text.
int update_answered(tag_t recipe, std::string* text) {
    // Turns an error raised by update_mesh into a status. The text may be null when the caller has
    // no use for it.
    return host::caught([&] { (void)update_mesh(recipe); }, text);
}

}  // namespace

int atm_handlers() { return ansys_state().atm_handlers; }

}  // namespace host::analysis

using namespace host::analysis;
using host::analysis::tag_t;

void SF_ANSYS_initialize_mesh_parms(int element_code, SF_ANSYS_parms_t* record) {
    need(record, __LINE__);
    *record = SF_ANSYS_parms_t{};
    const bool tet = element_code == kLinearTetCode || element_code == kQuadraticTetCode;
    record->dimension = tet ? 3 : 2;
    if (tet) {
        // divisions and relative share storage in the union, so only the member belonging to the
        // dimension is written; writing both would spoil the first.
        record->size.counts.divisions = kDefaultDivisions;
        record->size.counts.a4 = 0;
    } else {
        record->size.relative = kRelativeSize;
    }
    record->option_16 = 1;
    record->area_transition = 1.3;
    record->area_expansion = 1.0;
    record->volume_expansion = 1.0;
    record->option_104 = 0.02;
    record->option_144[0] = record->option_144[1] = record->option_144[2] = 1;
}

// The order of the checks decides which code a record with several faults gets. A record straight
// from SF_ANSYS_initialize_mesh_parms has descriptor 0 and fails the first one until the caller
// sets an element.
int SF_ANSYS_validate_mesh_parms(const SF_ANSYS_parms_t* record) {
    need(record, __LINE__);
    ElementOf element;
    if (!element_of(record->element, element) || !makes_nodes(element.dimension, element.nodes))
        return SF_ANSYS_ERR_BAD_ELEMENT;
    if ((record->dimension != 2 && record->dimension != 3) || record->dimension != element.dimension)
        return SF_ANSYS_ERR_BAD_DIMENSION;
    const double size = record->element_size;
    if (!std::isfinite(size) || size < 0) return SF_ANSYS_ERR_BAD_SIZE;
    // An absolute size of 0 means the size is derived from the geometry, so only then does the
    // union have to hold a usable value.
    if (size == 0) {
        if (record->dimension == 2) {
            const double r = record->size.relative;
            // Written as a negated range so that a NaN, for which every comparison is false, is
            // refused too. The factor check below does the same.
            if (!(r > 0 && r <= 1)) return SF_ANSYS_ERR_BAD_SIZE;
        } else if (record->size.counts.divisions < 1 || record->size.counts.divisions > kMaxDivisions) {
            return SF_ANSYS_ERR_BAD_SIZE;
        }
    }
    for (const FactorRange& f : kFactorRanges) {
        const double v = record->*f.field;
        if (!(v >= f.low && v <= f.high)) return SF_ANSYS_ERR_BAD_FACTOR;
    }
    // Checked for dimension 3 only: for shells a4 overlaps the bytes of relative, so a valid 0.2
    // would look like a non-zero a4.
    if (record->dimension == 3 && (record->size.counts.a4 != 0 || record->a8 != 0 || record->a9 != 0))
        return SF_ANSYS_ERR_NOT_ZERO;
    return 0;
}

unsigned int SF_ANSYS_create_mesh_recipe(const SF_ANSYS_parms_t* record, int a, int b, int count,
                                         const unsigned int* objects) {
    need(record, __LINE__);
    if (a != 0 || b != 0) ERROR_raise(kAnsysModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "Reserved arguments must be 0");
    if (const int st = SF_ANSYS_validate_mesh_parms(record))
        ERROR_raise(kAnsysModule, __LINE__, st, "The mesh parameters are not valid");
    const int dimension = record->dimension;
    // Comes after validation, so a bad record raises even when the object list is empty.
    if (!any_of_kind(count, objects, dimension)) return 0;
    ElementOf element;
    // The result can be ignored because validation has just resolved the same descriptor.
    element_of(record->element, element);
    RecipeSpec spec;
    spec.element_type = element.type;
    spec.dimension = dimension;
    spec.element_descriptor = record->element;
    spec.geometry.assign(objects, objects + count);
    if (record->element_size > 0) {
        spec.size = record->element_size;
    } else {
        const double extent = longest_extent(count, objects, dimension);
        // With a longest extent of 50, a relative size of 0.2 gives elements of 10, while 10
        // divisions give elements of 5.
        spec.size = dimension == 2 ? record->size.relative * extent : extent / record->size.counts.divisions;
    }
    spec.quadrilaterals = dimension == 2 && element.nodes == 4;
    spec.quadratic = dimension == 3 && element.nodes == 10;
    spec.mesher = dimension == 2 ? kAnsys2dMesher : kAnsys3dMesher;
    // The record is kept as given, not with the derived size: a caller who left element_size at 0
    // reads 0 back.
    spec.parms = bytes_of(record, sizeof *record);
    return create_recipe(spec);
}

// The recipe check stands outside the caught call, so a tag of no recipe raises, while a meshing
// failure comes back as a status.
int SF_ANSYS_update_mesh(unsigned int recipe) {
    (void)spec_of(recipe, __LINE__);
    std::string text;
    const int st = update_answered(recipe, &text);
    if (st != 0 && ansys_state().err_msg_opt == 'Y') std::fprintf(stderr, "ANSYS mesher: %s\n", text.c_str());
    return st;
}

void SF_ANSYS_ask_mesh_parms(unsigned int recipe, SF_ANSYS_parms_t* record) {
    need(record, __LINE__);
    const RecipeSpec& spec = spec_of(recipe, __LINE__);
    // Recipes of both dimensions are accepted. The size comparison guards the copy below, which
    // reads exactly one record's worth of bytes.
    if ((spec.mesher != kAnsys2dMesher && spec.mesher != kAnsys3dMesher) || spec.parms.size() != sizeof *record)
        ERROR_raise(kAnsysModule, __LINE__, SF_ANSYS_ERR_OTHER_MESHER, "The mesh recipe was made by another mesher");
    std::memcpy(record, spec.parms.data(), sizeof *record);
}

void SF_ANSYS_set_err_msg_opt(char option) {
    if (option != 'Y' && option != 'N')
        ERROR_raise(kAnsysModule, __LINE__, SF_ANSYS_ERR_BAD_OPTION, "The error-message option is neither 'Y' nor 'N'");
    ansys_state().err_msg_opt = option;
}

char SF_ANSYS_ask_err_msg_opt(void) { return ansys_state().err_msg_opt; }

void SFATM_init_error_table(void) {
    ERROR_register_decoder_fn(SFATM_ERR_BASE, SFATM_ERR_RANGE, ERROR_decode_in_table, kAtmTexts);
}

// Installs are counted, so nested users each need their own cancel before failures are raised
// again.
void SFATM_set_error_handler(void) { ++ansys_state().atm_handlers; }

void SFATM_cancel_error_handler(void) {
    // A cancel with nothing installed is ignored; a negative count would swallow the next install.
    if (ansys_state().atm_handlers > 0) --ansys_state().atm_handlers;
}

unsigned int SFATM_process_objects(int count, const unsigned int* objects, const SFATM_parms_t* parms) {
    need(parms, __LINE__);
    // The finiteness test is needed besides the sign test, since NaN <= 0 is false and would let
    // NaN through.
    if (!std::isfinite(parms->element_size) || parms->element_size <= 0 ||
        (parms->nodes_per_element != 4 && parms->nodes_per_element != 10))
        ERROR_raise(kAnsysModule, __LINE__, SFATM_ERR_BAD_PARMS,
                    "The tetrahedral parameters need a size above 0 and 4 or 10 nodes");
    if (!any_of_kind(count, objects, 3)) return 0;
    // The element type of the current language's tetrahedra of the nodes.
    int type = 0;
    SFOM_LANG_elm_desc_t* defs = nullptr;
    int n = 0;
    const int st = SFOM_LANG_ask_elm_defns(SFOM_LANG_CURRENT, 3, &type, parms->nodes_per_element, nullptr, &n, &defs);
    // The first matching definition is taken, and its descriptor is copied out before the array is
    // freed.
    const SFOM_LANG_elm_desc_t descriptor = (st == 0 && n > 0 && defs) ? defs[0] : 0;
    // Freed ahead of both raises below, which would otherwise leave the array behind.
    SM_free(defs);
    if (st != 0) ERROR_raise(kAnsysModule, __LINE__, st, "The current language's element types are not known");
    if (descriptor == 0)
        ERROR_raise(kAnsysModule, __LINE__, SF_ANSYS_ERR_BAD_ELEMENT,
                    "The current language has no tetrahedra of the nodes");
    RecipeSpec spec;
    spec.element_type = type;
    spec.dimension = 3;
    spec.element_descriptor = descriptor;
    spec.geometry.assign(objects, objects + count);
    spec.size = parms->element_size;
    spec.quadratic = parms->nodes_per_element == 10;
    spec.mesher = kAtmMesher;
    spec.parms = bytes_of(parms, sizeof *parms);
    return create_recipe(spec);
}

int SFATM_update_mesh(unsigned int recipe) {
    (void)spec_of(recipe, __LINE__);
    // With a handler installed the failure becomes the return value and its text is dropped.
    // Without one, the error passes through to the caller and the final return is reached only on
    // success.
    if (ansys_state().atm_handlers > 0) return update_answered(recipe, nullptr);
    (void)update_mesh(recipe);
    return 0;
}

void SFATM_ask_parameters(unsigned int recipe, SFATM_parms_t* record) {
    need(record, __LINE__);
    const RecipeSpec& spec = spec_of(recipe, __LINE__);
    // The mesher's name is compared as well as the size, so a record of the ANSYS meshers is never
    // copied out as tetrahedral parameters.
    if (spec.mesher != kAtmMesher || spec.parms.size() != sizeof *record)
        ERROR_raise(kAnsysModule, __LINE__, SF_ANSYS_ERR_OTHER_MESHER, "The mesh recipe was made by another mesher");
    std::memcpy(record, spec.parms.data(), sizeof *record);
}

int SFQM_ask_base_elem_names(int* count, char*** names, unsigned int** descriptors) {
    need(count, __LINE__);
    need(names, __LINE__);
    need(descriptors, __LINE__);
    *count = 0;
    *names = nullptr;
    *descriptors = nullptr;
    const SFOM_LANG_t current = SFOM_LANG_locate_anl_lang(SFOM_LANG_CURRENT);
    // Having no current language is answered as a code, not raised, and the outputs are already
    // cleared to an empty list by then.
    if (current == 0) return SF_LANG_ERR_NO_CURRENT;
    return SFOM_LANG_ask_base_elem_names(current, count, names, descriptors);
}

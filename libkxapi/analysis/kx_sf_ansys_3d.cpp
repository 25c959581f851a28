// Tetrahedral meshes: the ANSYS mesher's parameters and meshes, the host's
// own tetrahedral mesher, the parameters a mesh was made with, and the
// ANSYS mesher's error-message option. Each creation is one edit: a failure
// leaves no recipe, no mesh and no undo mark behind.
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "host/apps/analysis/sf_ansys.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

// Fills and checks ANSYS mesher parameters, makes tetrahedral meshes with either mesher, and reads
// back the parameters of an existing mesh. A caller normally has KX_SF_set_mesh_param fill a
// record and then passes it to KX_SF_create_ansys_tet_mesh; the host's own mesher takes a small
// record by value instead. Both creations make a recipe and update it inside one undo bracket, and
// hand out the tag only after the update succeeded. The two parameter queries accept a mesh or its
// recipe.
constexpr const char* kAnsys3dModule = "kx_sf_ansys_3d";
constexpr int kLinearTetCode = 13;
constexpr int kQuadraticTetCode = 14;

static_assert(offsetof(KX_SF_tet_parms_t, element_size) == offsetof(SFATM_parms_t, element_size) &&
                  offsetof(KX_SF_tet_parms_t, nodes_per_element) == offsetof(SFATM_parms_t, nodes_per_element) &&
                  sizeof(KX_SF_tet_parms_t) == sizeof(SFATM_parms_t) && sizeof(KX_SF_tet_parms_t) == 16,
              "the tetrahedral record must have the host's layout");

// The cast rests on the field-by-field layout checks in kx_sf_ansys_2d.cpp; writes through the
// result land in the caller's own record.
SF_ANSYS_parms_t* host_ansys_3d(KX_SF_ansys_parms_t* p) { return reinterpret_cast<SF_ANSYS_parms_t*>(p); }

// A factor's range and the warning, two lines, written when it lies outside.
struct FactorWarning {
    double low, high;
    const char* first;
    const char* second;
};
constexpr FactorWarning kAreaTransition{1.3, 4.0, "area transition factor value should\n", " lie between 1.3 & 4.0\n"};
constexpr FactorWarning kAreaExpansion{0.4, 4.0, "area expansion factor value should\n", "lie between 0.4 & 4.0 \n"};
constexpr FactorWarning kVolumeExpansion{0.3, 4.0, "volume expansion factor value should\n",
                                         "  lie between 0.3 & 4.0\n "};

// Both ends belong to the range: an area transition of 1.3 is silent, 1.2 warns. A NaN fails both
// comparisons and warns too. The value itself is not changed.
void warn_outside(const FactorWarning& w, double value) {
    if (value >= w.low && value <= w.high) return;
    std::fputs(w.first, stderr);
    std::fputs(w.second, stderr);
    std::fflush(stderr);
}

// a8 and a9 truncated toward zero; false for a value no int holds.
bool truncated(double value, int& out) {
    // Truncated before the range test, so 2147483647.9 still gives 2147483647.
    const double t = std::trunc(value);
    // Written as a negated condition so that a NaN, for which both comparisons are false, is
    // refused before the cast, whose result would be undefined.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
    out = static_cast<int>(t);
    return true;
}

// Cancels the tetrahedral mesher's handler however the mesher leaves.
struct AtmHandler {
    // Set and cancelled as a pair by the object's lifetime; copying is deleted because a copy
    // would cancel a second time.
    AtmHandler() { SFATM_set_error_handler(); }
    ~AtmHandler() { SFATM_cancel_error_handler(); }
    AtmHandler(const AtmHandler&) = delete;
    AtmHandler& operator=(const AtmHandler&) = delete;
};

}  // namespace

KXAPI int KX_SF_set_mesh_param(int kind, int a2, int a3, int a4, double a5, double a6, double a7, double a8,
                               double a9, KX_SF_ansys_parms_t* record) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (kind != 1) return KX_SF_ERR_INVALID_PARAMETER;
        if (!record) return kx::param(10);
        int whole_a8 = 0, whole_a9 = 0;
        // Both values are converted before the record is touched, so a refusal here leaves the
        // caller's record as it was.
        if (!truncated(a8, whole_a8) || !truncated(a9, whole_a9)) return KX_SF_ERR_INVALID_PARAMETER;
        SF_ANSYS_parms_t* r = host_ansys_3d(record);
        // Only an a2 of 4 selects the linear code 13; any other value, 10 as much as 0, selects
        // 14.
        int code = a2 == 4 ? kLinearTetCode : kQuadraticTetCode;
        // Must come before the assignments below, which replace the mesher's defaults with the
        // caller's values.
        SF_ANSYS_initialize_mesh_parms(code, r);
        int n = 0;
        SFOM_LANG_elm_desc_t* raw_defs = nullptr;
        const int defs_st = SFOM_LANG_ask_elm_defns(SFOM_LANG_CURRENT, -1, &code, 0, nullptr, &n, &raw_defs);
        const kx::host_ptr<SFOM_LANG_elm_desc_t> defs(raw_defs);
        // Takes the first definition found for the current language. If there is none, the element
        // stays as the initialisation left it and the validation decides.
        if (defs_st == 0 && n > 0 && defs) r->element = defs.get()[0];
        if (code == kLinearTetCode || code == kQuadraticTetCode) r->dimension = 3;
        // The two counts occupy the same bytes as size.relative (offset 24), so writing them
        // replaces a relative size.
        r->size.counts.divisions = a3;
        r->size.counts.a4 = a4;
        r->area_transition = a5;
        r->area_expansion = a6;
        r->volume_expansion = a7;
        r->a8 = whole_a8;
        r->a9 = whole_a9;
        // A factor outside its range only writes a warning; the status comes from the validation
        // alone. The record stays filled even when that status is a failure.
        warn_outside(kAreaTransition, a5);
        warn_outside(kAreaExpansion, a6);
        warn_outside(kVolumeExpansion, a7);
        return SF_ANSYS_validate_mesh_parms(r);
    });
}

KXAPI int KX_SF_create_ansys_tet_mesh(int count, const tag* objects, KX_SF_ansys_parms_t* record, tag* mesh) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        // The output is optional here: with a null mesh pointer the mesh is still made, only its
        // tag is not handed out.
        if (mesh) *mesh = NULL_TAG;
        if (count < 1 || !objects) return KX_SF_ERR_NO_GEOMETRY_TO_MESH;
        if (!record) return kx::param(3);
        tag made = NULL_TAG;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            const tag recipe = SF_ANSYS_create_mesh_recipe(host_ansys_3d(record), 0, 0, count, objects);
            if (recipe == NULL_TAG) return kx::sf::kInvalidInput;
            // Raised and not returned, so that the error carries its text; made is still null at
            // this point.
            if (SF_ANSYS_update_mesh(recipe) != 0)
                ERROR_raise(kAnsys3dModule, __LINE__, KX_SF_ERR_UPDATE_FAILURE, "Tetrahedral mesher Failed");
            made = recipe;
            return 0;
        });
        if (st == 0 && mesh) *mesh = made;
        return st;
    });
}

KXAPI int KX_SF_create_tet_mesh(int count, const tag* objects, KX_SF_tet_parms_t parms, tag* mesh) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!mesh) return kx::param(4);
        *mesh = NULL_TAG;
        if (count < 1 || !objects) return KX_SF_ERR_NO_GEOMETRY_TO_MESH;
        SFATM_init_error_table();
        // Only the two named fields are copied, so pad_12 goes to the host as zero whatever the
        // caller had there.
        SFATM_parms_t host_parms{};
        host_parms.element_size = parms.element_size;
        host_parms.nodes_per_element = parms.nodes_per_element;
        return kx::create_bracketed(1, mesh, [&]() -> int {
            // Declared first so that the handler is in place for both mesher calls and is
            // cancelled on each way out, the early returns included.
            const AtmHandler handler;
            const tag recipe = SFATM_process_objects(count, objects, &host_parms);
            // No recipe and a failed update have codes of their own, so the caller can tell which
            // step failed.
            if (recipe == NULL_TAG) return KX_SF_ERR_ATM_NO_MESH;
            if (SFATM_update_mesh(recipe) != 0) return KX_SF_ERR_ATM_UPDATE_FAILED;
            *mesh = recipe;
            return 0;
        });
    });
}

KXAPI int KX_SF_ask_ansys_params(tag mesh, KX_SF_ansys_parms_t* record) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!record) return kx::param(2);
        const tag recipe = kx::sf::recipe_of(mesh, kAnsys3dModule, __LINE__);
        // A mesh is turned into its recipe, a recipe is used as given, and a null tag raises an
        // error. The answer goes into a local first, so an error on the way leaves the caller's
        // record unchanged.
        SF_ANSYS_parms_t asked{};
        SF_ANSYS_ask_mesh_parms(recipe, &asked);
        *host_ansys_3d(record) = asked;
        return 0;
    });
}

KXAPI int KX_SF_ask_atm_params(tag mesh, KX_SF_tet_parms_t* record) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!record) return kx::param(2);
        const tag recipe = kx::sf::recipe_of(mesh, kAnsys3dModule, __LINE__);
        SFATM_parms_t asked{};
        SFATM_ask_parameters(recipe, &asked);
        record->element_size = asked.element_size;
        record->nodes_per_element = asked.nodes_per_element;
        // Copied as well, so that the caller gets all the fields the host returned.
        record->pad_12 = asked.pad_12;
        return 0;
    });
}

// The character is passed on as given, without a check of its value here.
KXAPI int KX_SF_ansys_set_err_msg_opt(char option) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        SF_ANSYS_set_err_msg_opt(option);
        return 0;
    });
}

KXAPI int KX_SF_ansys_ask_err_msg_opt(char* option) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!option) return kx::param(1);
        *option = SF_ANSYS_ask_err_msg_opt();
        return 0;
    });
}

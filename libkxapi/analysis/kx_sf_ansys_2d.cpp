// Shell meshes of faces by the ANSYS mesher: the element type by its base
// name in the current language, the default parameter record, the recipe
// and its update. The whole creation is one edit: a failure leaves no
// recipe and no mesh behind.
#include <cstddef>
#include <cstdio>
#include <cstring>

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

constexpr const char* kAnsys2dModule = "kx_sf_ansys_2d";
constexpr int kShellCode = 11;
constexpr std::size_t kRaiseBufsize = 133;

// The library's record is the host's, byte for byte, and its offsets are
// the mesher's.
#define KX_SF_ANSYS_FIELD(field, offset)                                                                        \
    static_assert(offsetof(KX_SF_ansys_parms_t, field) == (offset) &&                                            \
                      offsetof(SF_ANSYS_parms_t, field) == (offset) &&                                           \
                      sizeof(KX_SF_ansys_parms_t::field) == sizeof(SF_ANSYS_parms_t::field),                    \
                  "the ANSYS record's field " #field " must lie at its offset")
KX_SF_ANSYS_FIELD(element, 0);
KX_SF_ANSYS_FIELD(dimension, 4);
KX_SF_ANSYS_FIELD(pad_8, 8);
KX_SF_ANSYS_FIELD(option_12, 12);
KX_SF_ANSYS_FIELD(option_16, 16);
KX_SF_ANSYS_FIELD(pad_20, 20);
KX_SF_ANSYS_FIELD(size, 24);
KX_SF_ANSYS_FIELD(area_transition, 32);
KX_SF_ANSYS_FIELD(element_size, 40);
KX_SF_ANSYS_FIELD(pad_48, 48);
KX_SF_ANSYS_FIELD(area_expansion, 56);
KX_SF_ANSYS_FIELD(pad_64, 64);
KX_SF_ANSYS_FIELD(volume_expansion, 80);
KX_SF_ANSYS_FIELD(pad_88, 88);
KX_SF_ANSYS_FIELD(option_104, 104);
KX_SF_ANSYS_FIELD(pad_112, 112);
KX_SF_ANSYS_FIELD(option_128, 128);
KX_SF_ANSYS_FIELD(pad_132, 132);
KX_SF_ANSYS_FIELD(a8, 136);
KX_SF_ANSYS_FIELD(a9, 140);
KX_SF_ANSYS_FIELD(option_144, 144);
KX_SF_ANSYS_FIELD(option_156, 156);
KX_SF_ANSYS_FIELD(pad_164, 164);
#undef KX_SF_ANSYS_FIELD
static_assert(offsetof(KX_SF_ansys_parms_t, size.counts.divisions) == 24 &&
                  offsetof(KX_SF_ansys_parms_t, size.counts.a4) == 28 &&
                  offsetof(KX_SF_ansys_parms_t, size.relative) == 24,
              "the two counts and the relative size share offset 24");
static_assert(sizeof(KX_SF_ansys_parms_t) == sizeof(SF_ANSYS_parms_t) && sizeof(KX_SF_ansys_parms_t) == 168 &&
                  alignof(KX_SF_ansys_parms_t) == alignof(SF_ANSYS_parms_t),
              "the ANSYS record must have the host's layout");

SF_ANSYS_parms_t* host_ansys(KX_SF_ansys_parms_t* p) { return reinterpret_cast<SF_ANSYS_parms_t*>(p); }

// Raises a failure of the 2-D mesher with its text, as formatted into a
// buffer of 133 bytes.
[[noreturn]] void raise_2d(int line, int code, const char* text) {
    char buffer[kRaiseBufsize];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    ERROR_raise(kAnsys2dModule, line, code, "%s", buffer);
}

// The base element names of the current language, freed however the
// mesher leaves (kx::release: a failed release becomes the status).
void free_base_elem_names(char** names) { SFOM_LANG_free_string_array(names); }
using base_elem_names = kx::held<char*, free_base_elem_names>;

// The descriptor of the element name: the base name equal to it, else the
// longest base name it contains (a short base name cannot shadow a longer
// one); then, when the language has an element type of exactly that name
// and base, that type's descriptor (so "SHELL63" names the quadrilateral
// shell and "SHELL63_T3" the triangle of the one base). 0 for none.
unsigned int element_descriptor(const char* element_name) {
    int count = 0;
    char** raw_names = nullptr;
    unsigned int* raw_descriptors = nullptr;
    const int st = SFQM_ask_base_elem_names(&count, &raw_names, &raw_descriptors);
    const base_elem_names names(raw_names);
    const kx::host_ptr<unsigned int> descriptors(raw_descriptors);
    if (st != 0 || !names || !descriptors) return 0;
    int best = -1;
    std::size_t best_length = 0;
    for (int i = 0; i < count && names.get()[i]; ++i) {
        const char* name = names.get()[i];
        if (std::strcmp(name, element_name) == 0) {
            best = i;
            break;
        }
        const std::size_t length = std::strlen(name);
        if (length > best_length && std::strstr(element_name, name)) {
            best = i;
            best_length = length;
        }
    }
    if (best < 0) return 0;
    unsigned int descriptor = descriptors.get()[best];
    // The element types of the base: one named exactly as asked wins.
    int any_type = 0, n = 0;
    SFOM_LANG_elm_desc_t* raw_defs = nullptr;
    const int defs_st = SFOM_LANG_ask_elm_defns(SFOM_LANG_CURRENT, -1, &any_type, 0, names.get()[best], &n, &raw_defs);
    const kx::host_ptr<SFOM_LANG_elm_desc_t> defs(raw_defs);
    if (defs_st != 0 || !defs) return descriptor;
    for (int i = 0; i < n; ++i) {
        SFOM_LANG_t language = 0;
        int type = 0;
        char name[SFOM_LANG_NAME_BUFSIZE] = "";
        if (SFOM_LANG_ask_elm_desc(defs.get()[i], &language, &type) == 0 &&
            SFOM_LANG_ask_elm_type(language, type, name, nullptr, nullptr, nullptr, nullptr) == 0 &&
            std::strcmp(name, element_name) == 0)
            descriptor = defs.get()[i];
    }
    return descriptor;
}

// The record the mesher takes when the caller gives none.
void default_record(SF_ANSYS_parms_t& r, unsigned int descriptor) {
    SF_ANSYS_initialize_mesh_parms(kShellCode, &r);
    r.element = descriptor;
    r.dimension = 2;
    r.option_12 = 0;
    r.option_16 = 1;
    r.size.relative = 0.2;
    r.area_transition = 1.3;
    r.area_expansion = 1.0;
    r.option_104 = 0.02;
    r.option_128 = 0;
    r.option_144[0] = r.option_144[1] = r.option_144[2] = 1;
    r.option_156[0] = r.option_156[1] = 0;
}

}  // namespace

KXAPI int KX_SF_create_2d_ansys_mesh(KX_SF_ansys_parms_t* record, const char* element_name, int count,
                                     const tag* objects, tag* mesh) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!mesh) return kx::param(5);
        *mesh = NULL_TAG;
        if (count < 1) raise_2d(__LINE__, KX_SF_ERR_NO_GEOMETRY_TO_MESH, "Number of objects is zero\n");
        if (!objects || objects[0] == NULL_TAG) raise_2d(__LINE__, KX_SF_ERR_NULL_TAG, " Null Object Tag passed.\n");
        if (!element_name) return kx::param(2);
        const unsigned int descriptor = element_descriptor(element_name);
        // A failed release of the name lists fails the mesher before it
        // makes anything.
        kx::detail::raise_pending_release_failure();
        if (descriptor == 0)
            raise_2d(__LINE__, KX_SF_ERR_NO_ELEMENT_DESCRIPTOR, " Element descriptor tag is NULL TAG \n");
        SF_ANSYS_parms_t own{};
        SF_ANSYS_parms_t* parms = &own;
        if (record) {
            parms = host_ansys(record);
            parms->element = descriptor;
            parms->dimension = 2;
        } else {
            default_record(own, descriptor);
        }
        if (const int st = SF_ANSYS_validate_mesh_parms(parms))
            raise_2d(__LINE__, st, "Failed to validate Mesh Parameters");
        return kx::create_bracketed(0, mesh, [&]() -> int {
            const tag recipe = SF_ANSYS_create_mesh_recipe(parms, 0, 0, count, objects);
            if (recipe == NULL_TAG)
                raise_2d(__LINE__, KX_SF_ERR_UPDATE_FAILURE, "Failed to create ANSYS mesh recipe\n");
            *mesh = recipe;
            return SF_ANSYS_update_mesh(recipe);
        });
    });
}

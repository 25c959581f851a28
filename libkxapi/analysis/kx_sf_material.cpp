// Materials: creation, look-ups, links, types and properties, and the
// caller's property record. None of these functions makes the work-part
// check (they work in any part); all but KX_SF_free_matl_prop need an
// initialised interface and arm the error frame.
#include <cstddef>

#include "host/apps/analysis/sf_material.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"

namespace {

// The caller's record is handed to the host as it stands: both records
// have one layout.
#define KX_SF_MATL_SAME_FIELD(field)                                                                 \
    static_assert(offsetof(KX_SF_matl_prop_t, field) == offsetof(SFMAT_matl_prop_t, field) &&       \
                      sizeof(KX_SF_matl_prop_t::field) == sizeof(SFMAT_matl_prop_t::field),         \
                  "the material record's field " #field " must match the host's")
// Checking by field name catches two fields of equal size changing places, which a comparison of
// the total sizes alone would let through.
KX_SF_MATL_SAME_FIELD(youngs_modulus);
KX_SF_MATL_SAME_FIELD(poissons_ratio);
KX_SF_MATL_SAME_FIELD(shear_modulus);
KX_SF_MATL_SAME_FIELD(mass_density);
KX_SF_MATL_SAME_FIELD(thermal_conductivity);
KX_SF_MATL_SAME_FIELD(thermal_expansion);
KX_SF_MATL_SAME_FIELD(reference_temperature);
KX_SF_MATL_SAME_FIELD(nonlinear);
KX_SF_MATL_SAME_FIELD(n_curve_points);
KX_SF_MATL_SAME_FIELD(stress_strain);
#undef KX_SF_MATL_SAME_FIELD
// Size and alignment cover what the field checks cannot see, such as a member added at the end of
// only one of the two records.
static_assert(sizeof(KX_SF_matl_prop_t) == sizeof(SFMAT_matl_prop_t) &&
                  alignof(KX_SF_matl_prop_t) == alignof(SFMAT_matl_prop_t),
              "the material record must have the host's layout");
// These values cross to the host and back untranslated: creation passes the caller's type straight
// on, and the type query returns the host's number as it is.
static_assert(KX_SF_MATL_NAME_CHARS == SFMAT_NAME_CHARS && KX_SF_MATL_ISOTROPIC == SFMAT_ISOTROPIC &&
                  KX_SF_MATL_ORTHOTROPIC == SFMAT_ORTHOTROPIC && KX_SF_MATL_ANISOTROPIC == SFMAT_ANISOTROPIC &&
                  KX_SF_MATL_FLUID == SFMAT_FLUID,
              "the material names and types are the host's");

// The cast makes no copy, so the host reads and writes the caller's own record. A null record
// reaches the host as null.
SFMAT_matl_prop_t* host_record(KX_SF_matl_prop_t* p) { return reinterpret_cast<SFMAT_matl_prop_t*>(p); }
const SFMAT_matl_prop_t* host_record(const KX_SF_matl_prop_t* p) {
    return reinterpret_cast<const SFMAT_matl_prop_t*>(p);
}

// The host's answers of material creation and this module's codes.
struct MaterialCode {
    int host;
    int status;
};
constexpr MaterialCode kMaterialCreateCodes[] = {
    {PHYS_MAT_ERR_BAD_NAME, KX_SF_ERR_INVALID_MATERIAL_NAME},          // 1540801 -> 1765030
    {PHYS_MAT_ERR_DUPLICATE_NAME, KX_SF_ERR_DUPLICATE_NAME},           // 1540802 -> 1765027
    {PHYS_MAT_ERR_BAD_TYPE, KX_SF_ERR_INVALID_MATERIAL_TYPE},          // 1540803 -> 1765037
    {PHYS_MAT_ERR_CREATE_FAILED, KX_SF_ERR_MATERIAL_CREATE_FAILED},    // 1540805 -> 1765033
};

// Zero stays zero, a listed answer takes its row's code, and any other answer falls through to the
// general one. A duplicate name, 1540802, becomes 1765027, while 1540804 has no row and becomes
// kInvalidInput.
int material_create_status(int host) {
    if (host == 0) return 0;
    for (const MaterialCode& c : kMaterialCreateCodes)
        if (c.host == host) return c.status;
    return kx::sf::kInvalidInput;
}

}  // namespace

KXAPI int KX_SF_create_material(const char* name, int type, const char* category, const KX_SF_matl_prop_t* properties,
                                tag part, tag* material) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        // The number given to kx::param is the argument's place in the signature, here the sixth.
        if (!material) return kx::param(6);
        *material = NULL_TAG;
        // The host writes the new tag directly into the caller's variable, which was set to
        // NULL_TAG first so that no stale tag remains there if the host stops before writing.
        const int st = PHYS_MAT_create_material(name, type, 0, category, host_record(properties), part, material);
        if (st != 0) return material_create_status(st);
        // Reached only when the host answered 0; the final status is then whatever kx::sf::created
        // returns for the new tag.
        return kx::sf::created(*material);
    });
}

KXAPI int KX_SF_locate_material(tag object, tag* material) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        if (!material) return kx::param(2);
        *material = PHYS_MAT_ask_material(object);
        // An object without a material is reported as an error code, with NULL_TAG in the output,
        // and not as an empty success.
        return *material == NULL_TAG ? KX_SF_ERR_NO_MATERIAL : 0;
    });
}

KXAPI int KX_SF_locate_named_material(const char* name, tag* material) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        if (!material) return kx::param(2);
        *material = SFMAT_locate_material(name);
        // Uses the same code as KX_SF_locate_material, so callers can treat a failed search by
        // name and by object alike.
        return *material == NULL_TAG ? KX_SF_ERR_NO_MATERIAL : 0;
    });
}

KXAPI int KX_SF_link_material(tag object, tag material) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        // The host takes the material first and the object second, the reverse of this function's
        // own order. Every nonzero host answer becomes the one link code.
        return PHYS_MAT_link_object(material, object) != 0 ? KX_SF_ERR_MATERIAL_LINK_FAILED : 0;
    });
}

KXAPI int KX_SF_unlink_material(tag object) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        if (object == NULL_TAG) return kx::sf::kNullTag;
        // Unlike linking, the host's answer is returned here without translation.
        return PHYS_MAT_unlink_object(object);
    });
}

KXAPI int KX_SF_ask_material_type(tag material, int* type) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        if (material == NULL_TAG) return kx::sf::kNullTag;
        if (!type) return kx::param(2);
        // Only the type's place gets a pointer; the null places are properties this query does not
        // ask for.
        PHYS_MAT_ask_material_props(material, nullptr, nullptr, nullptr, type, nullptr, nullptr);
        return 0;
    });
}

KXAPI int KX_SF_ask_material(tag material, char* name, KX_SF_matl_prop_t* properties) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        if (material == NULL_TAG) return kx::sf::kNullTag;
        // The host fills the caller's name buffer and record directly, so the buffer must have
        // room for a name of the host's length, which the assertion on KX_SF_MATL_NAME_CHARS ties
        // to this module's constant.
        PHYS_MAT_ask_material_props(material, name, nullptr, nullptr, nullptr, host_record(properties), nullptr);
        return 0;
    });
}

KXAPI int KX_SF_init_matl_prop(KX_SF_matl_prop_t* properties) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        SFMAT_init_matl_prop(host_record(properties));
        return 0;
    });
}

KXAPI int KX_SF_free_matl_prop(KX_SF_matl_prop_t* properties) {
    // The host's own answer is the result here, whereas KX_SF_init_matl_prop discards nothing but
    // simply answers 0 after its call.
    return kx::guarded([&] { return SFMAT_free_matl_prop(host_record(properties)); });
}

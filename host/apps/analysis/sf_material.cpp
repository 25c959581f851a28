// Physical materials of a part and their links (sf_material.h). Saved in
// the part file's section "SFMT":
//
//   one row per material and per linked object (part_file.h's rows; never
//   the part), beginning with u8 kind:
//     1, a material: str name, str category, i32 type, u8 library (0 or 1),
//        f64 Young's moduli x3, Poisson's ratios x3, shear moduli x3, mass
//        density, thermal conductivities x3, thermal expansions x3,
//        reference temperature, u8 nonlinear (0 or 1), u32 curve points n,
//        2n f64 (strain, stress ...);
//     2, a link: u32 the material's object number, f64 the density the
//        object had before it was linked (a body; 0 for a mesh or section).
//   Fields after these are passed over (a later version may append some).
//
// The file is corrupt for: a kind other than 1 or 2; a material row of an
// object that is no material, or values, type, name or category that
// creation refuses, or two materials of a name; a material object without
// its row; a link to a number that is no material of the file, from an
// object that cannot take a material (checked once every section is read:
// the bodies come with the kernel's section), or with a density that is
// not above 0 for a body (not 0 for anything else).
//
// A link is written only with both its object and its material.
#include "host/apps/analysis/sf_material.h"

#include <dlfcn.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/platform/support/support.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;

// One material as creation or the file left it, stored in materials() under its object's tag;
// links() ties bodies, meshes and section properties to that tag. part is kept here so that
// linking, counting links and the death listener know which part's objects to look through. curve
// holds strain and stress in turn, two doubles a point, so 3 points make 6 entries, and it is
// empty for a material that is not nonlinear.
struct MaterialState {
    tag_t part = 0;
    std::string name;
    std::string category;
    int type = 0;
    int library = 0;
    SFMAT_matl_prop_t props{};  // stress_strain always null: the curve is below
    std::vector<double> curve;
};
// The row of a linked object, stored under the object's own tag, so an object has one material at
// a time and linking it again replaces the row.
struct LinkState {
    tag_t material = 0;
    double density_before = 0;  // a body's density before the link; 0 for a mesh or section
};

TagTable<MaterialState>& materials() {
    static auto* t = new TagTable<MaterialState>("physical materials");  // lives as long as the process
    return *t;
}
TagTable<LinkState>& links() {
    static auto* t = new TagTable<LinkState>("physical material links");
    return *t;
}
// Builds both tables while the module loads instead of at their first use.
const bool material_tables_registered = (materials(), links(), true);

OM_class_t material_class() { return sf_class("PHYS_material_c"); }

// Runs during static initialisation. It works in whatever order the source files are initialised,
// because sf_class fills its class list inside a function at the first call.
const bool material_kind_known = [] {
    part_rules::register_known_kind(material_class(), HOST_TYPE_MATERIAL, 0, 0, "SFMT");
    return true;
}();

// Asks for the exact class and for a row in materials(). While a part is being read, a material
// object whose row has not been stored yet is therefore no material.
bool is_material(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->cls == material_class() && materials().find(t) != nullptr;
}

// Compares byte by byte without regard to case, so "Steel" and "STEEL" are one name. Creation,
// search, library lookup and the reader share this test and must go on agreeing, or a part could
// be saved with names that its own reader refuses.
bool sfmat_same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for a negative char, which a byte above 0x7F is where
    // char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Refuses control bytes and DEL only. Bytes from 0x80 up pass, so UTF-8 text is accepted, and so
// is an empty string, which a category may be.
bool sfmat_printable(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// A name needs 1 to SFMAT_NAME_CHARS bytes, not counting the terminator, and at least one that is
// not a space: " A" passes, "  " does not. The limit is in bytes, so a UTF-8 name may hold fewer
// characters.
bool valid_name(const char* name) {
    if (!name) return false;
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > SFMAT_NAME_CHARS || !sfmat_printable(name)) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (name[i] != ' ') return true;
    return false;
}

// Returns the tag of the first material of the part with that name, or 0. Names are unique within
// a part, so the first hit is the only one.
tag_t named_material(tag_t part, std::string_view name) {
    const OM_class_t cls = material_class();
    return objects::next_of_part(part, 0, [&](const objects::Object& o) {
        if (o.cls != cls) return false;
        const MaterialState* m = materials().find(o.tag);
        return m && sfmat_same_name(m->name, name);
    });
}

// The kernel body of a body object, 0 for another object.
int body_entity(const objects::Object& o) {
    if (o.type != HOST_TYPE_SOLID || o.subtype != HOST_SUBTYPE_BODY) return 0;
    const int e = host::kernel::entity_of(o.tag);
    // The entity counts only when it is its own body; one that belongs to some other body gives 0.
    return e != 0 && host::kernel::body_of(e) == e ? e : 0;
}

// True for an object that may take a material of `part`.
bool linkable(const objects::Object& o, tag_t part) {
    // A link never crosses parts, which lets linked_objects find every link of a material by
    // walking that material's part alone.
    if (o.part != part) return false;
    if (body_entity(o) != 0) return true;
    return objects::is_subclass(o.cls, sf_class("SFEM_mesh_c")) ||
           objects::is_subclass(o.cls, sf_class("SFEM_sect_property_c"));
}

// The objects of the part linked to the material.
std::vector<tag_t> linked_objects(tag_t part, tag_t material) {
    // There is no index from material to objects, so each call walks the whole part. The result is
    // a separate list, and callers may erase links while going through it.
    std::vector<tag_t> out;
    if (!objects::part_info(part)) return out;
    for (tag_t t : objects::objects_of_part(part))
        if (const LinkState* l = links().find(t); l && l->material == material) out.push_back(t);
    return out;
}

// Gives a linked body back its density (nothing for another object or a
// body gone from the kernel).
void restore_density(tag_t object, const LinkState& link) {
    const objects::Object* o = objects::find(object);
    // Meshes and section properties carry 0 here, so they leave before the kernel is asked.
    if (!o || link.density_before <= 0) return;
    if (const int e = body_entity(*o)) ZQ_BODY_set_density(e, link.density_before);
}

// A material that dies takes its links with it; its bodies get their
// densities back.
const int material_deaths = objects::add_destroy_listener([](tag_t t) {
    const MaterialState* m = materials().find(t);
    if (!m) return;
    for (tag_t object : linked_objects(m->part, t)) {
        // Copied before the erase, because restore_density needs the old density after the row is
        // gone.
        const LinkState link = *links().find(object);
        links().erase(object);
        restore_density(object, link);
    }
});

// ---- the section ----

void put_values(pf::Writer& row, const SFMAT_matl_prop_t& p) {
    for (const double* t : {p.youngs_modulus, p.poissons_ratio, p.shear_modulus})
        for (int i = 0; i < 3; ++i) row.f64(t[i]);
    row.f64(p.mass_density);
    for (const double* t : {p.thermal_conductivity, p.thermal_expansion})
        for (int i = 0; i < 3; ++i) row.f64(t[i]);
    row.f64(p.reference_temperature);
}

void get_values(pf::Reader& row, SFMAT_matl_prop_t& p) {
    for (double* t : {p.youngs_modulus, p.poissons_ratio, p.shear_modulus})
        for (int i = 0; i < 3; ++i) t[i] = row.f64();
    p.mass_density = row.f64();
    for (double* t : {p.thermal_conductivity, p.thermal_expansion})
        for (int i = 0; i < 3; ++i) t[i] = row.f64();
    p.reference_temperature = row.f64();
}

void write_materials(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    // Looking for materials alone is enough: a link needs a material of the same part, so a part
    // without materials has no links to save either.
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) any = materials().find(ctx.objects[i]) != nullptr;
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        if (const MaterialState* m = materials().find(t); m && is_material(t)) {
            row.u8(1);
            row.str(m->name);
            row.str(m->category);
            row.i32(m->type);
            row.u8(m->library ? 1 : 0);
            put_values(row, m->props);
            row.u8(m->props.nonlinear ? 1 : 0);
            // The count is taken from the curve itself and not from props.n_curve_points, so it
            // matches the doubles that follow: 6 entries give 3 points.
            row.u32(static_cast<std::uint32_t>(m->curve.size() / 2));
            for (double v : m->curve) row.f64(v);
            return;
        }
        const LinkState* l = links().find(t);
        if (!l || !is_material(l->material) || !ctx.written(l->material)) return;
        row.u8(2);
        // The material is stored by its number in the file; read_materials turns it back into a
        // tag with ctx.tag_of.
        row.u32(ctx.index(l->material));
        row.f64(l->density_before);
    });
}

// Rows are gathered and checked in local lists first, and the tables are filled only after the
// last check here, so a FormatError thrown on the way leaves both tables as they were.
void read_materials(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, MaterialState>> rows;
    std::vector<std::pair<tag_t, std::pair<std::uint32_t, double>>> link_rows;
    pf::read_rows(in, ctx, {"physical materials", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        const std::uint8_t kind = row.u8();
        if (kind == 2) {
            const std::uint32_t number = row.u32();
            const double density = row.f64();
            // Only noted for now: the row of the material it names may come later in the section.
            link_rows.push_back({t, {number, density}});
            return;
        }
        if (kind != 1) throw pf::FormatError("a physical material row of an unknown kind");
        const objects::Object* o = objects::find(t);
        if (!o || o->cls != material_class()) throw pf::FormatError("a material row of another object");
        MaterialState m;
        m.part = ctx.part;
        m.name = row.str();
        m.category = row.str();
        m.type = row.i32();
        const std::uint8_t library = row.u8();
        if (library > 1) throw pf::FormatError("a material's library flag other than 0 or 1");
        m.library = library;
        get_values(row, m.props);
        const std::uint8_t nonlinear = row.u8();
        if (nonlinear > 1) throw pf::FormatError("a material's nonlinear flag other than 0 or 1");
        m.props.nonlinear = nonlinear;
        const std::uint32_t n = row.u32();
        // Tested before the resize, so a corrupt count cannot ask for a huge block. A point takes
        // two 8-byte doubles: n = 3 needs 48 bytes left in the row. Widening n first keeps the
        // product from wrapping at 32 bits.
        if (n > SFMAT_MAX_CURVE_POINTS || row.left() < std::size_t{n} * 16)
            throw pf::FormatError("a material's curve longer than its row");
        m.props.n_curve_points = static_cast<int>(n);
        m.curve.resize(std::size_t{n} * 2);
        for (double& v : m.curve) v = row.f64();
        if (!valid_name(m.name.c_str()) || m.category.size() > SFMAT_CATEGORY_CHARS || !sfmat_printable(m.category))
            throw pf::FormatError("a material's name or category that a material may not have");
        // The check needs a record that points to its curve, while the stored one must keep a null
        // pointer, so a copy gets the pointer.
        SFMAT_matl_prop_t check = m.props;
        check.stress_strain = m.curve.empty() ? nullptr : m.curve.data();
        if (check_material_values(m.type, check)) throw pf::FormatError("a material's values that creation refuses");
        for (const auto& r : rows)
            if (sfmat_same_name(r.second.name, m.name)) throw pf::FormatError("two materials of a name");
        rows.emplace_back(t, std::move(m));
    });
    std::vector<std::pair<tag_t, LinkState>> made_links;
    for (const auto& [t, row] : link_rows) {
        const tag_t material = ctx.tag_of(row.first);
        bool found = false;
        // The tag must be among this section's material rows; being some object of the file is not
        // enough.
        for (const auto& r : rows) found = found || r.first == material;
        if (!found) throw pf::FormatError("a material link to no material of the file");
        // isfinite is needed beside the sign test, since NaN < 0 is false and would pass.
        if (!std::isfinite(row.second) || row.second < 0) throw pf::FormatError("a material link's bad density");
        made_links.push_back({t, LinkState{material, row.second}});
    }
    for (auto& [t, m] : rows) materials()[t] = std::move(m);
    for (const auto& [t, l] : made_links) links()[t] = l;
    const tag_t part = ctx.part;
    // Captures by value, as the lists of this function are gone when the check runs. It returns a
    // message for a corrupt file and null for a good one.
    ctx.after_sections([part, made_links] {
        for (const auto& [t, l] : made_links) {
            const objects::Object* o = objects::find(t);
            if (!o || !linkable(*o, part)) return "a material link of an object that cannot take a material";
            // Both sides must agree: a body with 0 gives true against false and is refused, and so
            // is a mesh with 5. Negative values were turned away above.
            if ((body_entity(*o) != 0) != (l.density_before > 0))
                return "a material link whose density does not fit its object";
        }
        // The opposite direction of the row checks: those prove that each row has its object, this
        // one that each material object has its row.
        for (tag_t t : objects::objects_of_part(part))
            if (objects::find(t)->cls == material_class() && !materials().find(t)) return "a material without its values";
        return static_cast<const char*>(nullptr);
    });
}

const bool material_section_registered =
    (pf::register_section({{'S', 'F', 'M', 'T'}, write_materials, read_materials}), true);

// The shipped library's material of the name: 0, or the code.
int library_material(const char* name, LibraryMaterial& out) {
    std::ifstream file(material_library_file(), std::ios::binary);
    if (!file) return PHYS_MAT_ERR_LIBRARY_UNREADABLE;
    std::ostringstream text;
    text << file.rdbuf();
    const MaterialLibrary lib = read_material_library(text.str());
    if (!lib.ok()) return PHYS_MAT_ERR_LIBRARY_UNREADABLE;
    for (const LibraryMaterial& m : lib.materials)
        if (sfmat_same_name(m.name, name)) {
            out = m;
            return 0;
        }
    return PHYS_MAT_ERR_NOT_IN_LIBRARY;
}

}  // namespace

// Tries three places in turn: the directory in the environment variable, if set and not empty; a
// path relative to the loaded binary that holds this function; and a path relative to the current
// directory. Whether the file exists is not tested here. A binary at /a/lib/x.so gives
// /a/lib/../share/kx/analysis/materials.mat.
std::string material_library_file() {
    if (const char* named = ENV_translate_variable("KX_SF_MATERIAL_DIR"); named && *named)
        return std::string(named) + "/materials.mat";
    Dl_info info{};
    // dladdr returns 0 on failure, the reverse of the usual convention.
    if (dladdr(reinterpret_cast<void*>(&material_library_file), &info) != 0 && info.dli_fname) {
        const std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        return (slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) +
               "/../share/kx/analysis/materials.mat";
    }
    return "share/kx/analysis/materials.mat";
}

}  // namespace host::analysis

namespace ha = host::analysis;

// Creates a material from props, or from the library entry of the same name when props is null.
// Every refusal comes before the object is created, so a failed call leaves nothing in the part
// and 0 in *material. The order of the tests decides which code a call with several errors gets.
extern "C" int PHYS_MAT_create_material(const char* name, int type, int library, const char* category,
                                        const SFMAT_matl_prop_t* props, unsigned int part, unsigned int* material) {
    auto call = HOST_ENTRY_TEXT(name, type, library, props != nullptr, part);
    call.need(material, "the material output");
    *material = 0;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    if (!ha::valid_name(name)) return PHYS_MAT_ERR_BAD_NAME;
    if (type < SFMAT_ISOTROPIC || type > SFMAT_FLUID) return PHYS_MAT_ERR_BAD_TYPE;
    if (library != 0) return PHYS_MAT_ERR_BAD_LIBRARY_CHOICE;
    const ha::tag_t p = part != 0 ? part : host::parts::work_part();
    if (p == 0 || !host::objects::part_info(p)) return PHYS_MAT_ERR_CREATE_FAILED;
    if (ha::named_material(p, name) != 0) return PHYS_MAT_ERR_DUPLICATE_NAME;
    ha::MaterialState m;
    m.part = p;
    m.name = name;
    m.type = type;
    SFMAT_matl_prop_t values{};
    ha::LibraryMaterial lib;  // holds the curve `values` points into
    if (props) {
        // Copies the record but not the curve: stress_strain still points to the caller's array
        // until the values are taken over below.
        values = *props;
    } else {
        if (const int code = ha::library_material(name, lib)) return code;
        if (lib.type != type) return PHYS_MAT_ERR_BAD_TYPE;
        values = lib.props;
        values.stress_strain = lib.curve.empty() ? nullptr : lib.curve.data();
        m.library = 1;
        // The library's category is only a default. A category passed by the caller, even an empty
        // one, replaces it further down.
        if (!category) m.category = lib.category;
        m.curve = lib.curve;
    }
    // Must precede the copy of the curve, which reads 2 * n_curve_points doubles through the
    // caller's pointer.
    if (ha::check_material_values(type, values)) return PHYS_MAT_ERR_BAD_VALUES;
    if (category) {
        if (std::strlen(category) > SFMAT_CATEGORY_CHARS || !ha::sfmat_printable(category))
            return PHYS_MAT_ERR_BAD_CATEGORY;
        m.category = category;
    }
    if (values.nonlinear && props)
        m.curve.assign(values.stress_strain, values.stress_strain + 2 * static_cast<std::size_t>(values.n_curve_points));
    // A material that is not nonlinear keeps no curve, whatever the caller or the library
    // supplied.
    if (!values.nonlinear) m.curve.clear();
    // The pointer leads to the caller's array or to the local lib, and neither may be relied on
    // after the return.
    values.stress_strain = nullptr;
    m.props = values;
    const ha::tag_t made = host::objects::create({ha::material_class(), HOST_TYPE_MATERIAL, 0, p, ""});
    // From here on is_material accepts the tag; between the creation and this line the object has
    // no values.
    ha::materials()[made] = std::move(m);
    *material = made;
    return 0;
}

// Gives 0 both for tag 0 and for a live object without a material; other tags must pass call.live.
extern "C" unsigned int PHYS_MAT_ask_material(unsigned int object) {
    auto call = HOST_ENTRY(object);
    if (object == 0) return 0;
    call.live(object);
    const ha::LinkState* l = ha::links().find(object);
    return l && ha::is_material(l->material) ? l->material : 0;
}

// Looks only in the work part. No name, no work part and no match all give 0.
extern "C" unsigned int SFMAT_locate_material(const char* name) {
    HOST_ENTRY_TEXT(name);
    const ha::tag_t part = host::parts::work_part();
    if (!name || part == 0 || !host::objects::part_info(part)) return 0;
    return ha::named_material(part, name);
}

// Links an object or moves its link to another material. For a body it also sets the kernel
// density, so the material's density takes effect at once; later reads of the material do not
// touch the body.
extern "C" int PHYS_MAT_link_object(unsigned int material, unsigned int object) {
    auto call = HOST_ENTRY(material, object);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    if (!ha::is_material(material)) return PHYS_MAT_ERR_NOT_MATERIAL;
    const ha::MaterialState& m = *ha::materials().find(material);
    const host::objects::Object* o = host::objects::find(object);
    if (!o || !ha::linkable(*o, m.part)) return PHYS_MAT_ERR_CANNOT_LINK;
    const int body = ha::body_entity(*o);
    // Converts the record's density to the kernel's unit. density_before is read from the kernel
    // and handed back to it, so it is never scaled.
    const double density = m.props.mass_density * SFMAT_KERNEL_DENSITY_SCALE;
    ha::LinkState link{material, 0};
    if (const ha::LinkState* before = ha::links().find(object)) {
        // A second link keeps the first density. A body of density 5 linked to A and then to B
        // gets 5 back when unlinked, not the density of A.
        link.density_before = before->density_before;
    } else if (body != 0) {
        ZQ_BODY_ask_density(body, &link.density_before);
    }
    if (body != 0) ZQ_BODY_set_density(body, density);
    ha::links()[object] = link;
    host::parts::note_change(material);
    return 0;
}

extern "C" int PHYS_MAT_unlink_object(unsigned int object) {
    auto call = HOST_ENTRY(object);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    // The object is looked up first, so a row is considered only for a tag that still names an
    // object.
    const ha::LinkState* l = host::objects::find(object) ? ha::links().find(object) : nullptr;
    if (!l || !ha::is_material(l->material)) return PHYS_MAT_ERR_NOT_LINKED;
    // A copy, because l points into the table and the row is erased before the material's tag is
    // used for the change note.
    const ha::LinkState link = *l;
    ha::restore_density(object, link);
    ha::links().erase(object);
    host::parts::note_change(link.material);
    return 0;
}

// Any output may be null and is then skipped. The buffers need SFMAT_NAME_CHARS + 1 and
// SFMAT_CATEGORY_CHARS + 1 bytes for the terminator. Asking for n_links walks the whole part.
extern "C" void PHYS_MAT_ask_material_props(unsigned int material, char* name, char* category, int* library,
                                            int* type, SFMAT_matl_prop_t* props, int* n_links) {
    auto call = HOST_ENTRY(material, name, props, n_links);
    if (!ha::is_material(material)) call.fail(PHYS_MAT_ERR_NOT_MATERIAL, "%u is no material", material);
    const ha::MaterialState& m = *ha::materials().find(material);
    if (name) std::snprintf(name, SFMAT_NAME_CHARS + 1, "%s", m.name.c_str());
    if (category) std::snprintf(category, SFMAT_CATEGORY_CHARS + 1, "%s", m.category.c_str());
    if (library) *library = m.library;
    if (type) *type = m.type;
    if (n_links) *n_links = static_cast<int>(ha::linked_objects(m.part, material).size());
    if (props) {
        double* curve = nullptr;
        if (!m.curve.empty()) {
            // The caller gets its own copy of the curve and must release it, for which
            // SFMAT_free_matl_prop serves. Without a curve the pointer stays null.
            curve = static_cast<double*>(SM_alloc(m.curve.size() * sizeof(double)));
            std::memcpy(curve, m.curve.data(), m.curve.size() * sizeof(double));
        }
        *props = m.props;
        props->stress_strain = curve;
    }
}

// Overwrites the whole record, including stress_strain, without freeing anything. Use it on a new
// record, or after SFMAT_free_matl_prop on one that holds a curve.
extern "C" void SFMAT_init_matl_prop(SFMAT_matl_prop_t* props) {
    auto call = HOST_ENTRY(props);
    call.need(props, "the property record");
    *props = SFMAT_matl_prop_t{};
    props->reference_temperature = SFMAT_REFERENCE_TEMPERATURE;
}

// Frees the curve, not the record, and leaves the other values alone. As the pointer is cleared, a
// second call finds nothing to free and returns 0.
extern "C" int SFMAT_free_matl_prop(SFMAT_matl_prop_t* props) {
    auto call = HOST_ENTRY(props);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    if (!props) return PHYS_MAT_ERR_NULL_RECORD;
    if (props->stress_strain) {
        // A curve that is not a live block of the memory service, such as the caller's own array,
        // is refused and the record stays unchanged.
        if (!host::memory::is_live(props->stress_strain)) return PHYS_MAT_ERR_BAD_CURVE_BLOCK;
        SM_free(props->stress_strain);
    }
    props->stress_strain = nullptr;
    props->n_curve_points = 0;
    return 0;
}

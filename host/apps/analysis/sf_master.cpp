// The analysis master of a part (sf.h), the library's classes and the
// module's start. The master's values are saved in the part file's section
// "SFEM":
//
//   one row per analysis master (part_file.h's rows; never the part):
//   str master file name, str current language, u8 update pending (0 or 1).
//
// A row of an object that is no analysis master, a part with two masters,
// a master without a row, a flag other than 0 or 1 make the file corrupt;
// fields after the flag are passed over (a later version may append some).
#include "host/apps/analysis/sf.h"

#include <cstring>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;

// ---- classes ----

struct SfClass {
    const char* name;
    const char* parent;  // null: beneath the root of every class
};
constexpr SfClass kSfClasses[] = {
    {"SFEM_main_c", nullptr},
    {"SFEM_entity_c", nullptr},
    {"SFEM_mesh_c", "SFEM_entity_c"},
    {"SFEM_mesh_recipe_c", "SFEM_entity_c"},
    {"SFEM_load_c", "SFEM_entity_c"},
    {"SFEM_bndcond_c", "SFEM_entity_c"},
    {"SFEM_sect_property_c", "SFEM_entity_c"},
    {"SFEM_comb_load_case_c", "SFEM_entity_c"},
    {"SFEM_node_c", "SFEM_entity_c"},
    {"SFEM_element_c", "SFEM_entity_c"},
    {"PHYS_material_c", nullptr},
    {"SFEM_lbc_case_c", "SFEM_entity_c"},
    {"SFEM_orient_vector_c", "SFEM_entity_c"},
    {"SFEM_sect_dimension_c", "SFEM_entity_c"},
    {"SFEM_composite_face_c", "SFEM_entity_c"},
    {"SFEM_mesh_mating_c", "SFEM_entity_c"},
};
constexpr std::size_t kSfClassCount = sizeof kSfClasses / sizeof kSfClasses[0];

const std::vector<OM_class_t>& class_ids() {
    static const std::vector<OM_class_t> ids = [] {
        std::vector<OM_class_t> out;
        for (const SfClass& c : kSfClasses) {
            OM_class_t parent = OM_CLASS_OBJECT;
            for (std::size_t j = 0; j < out.size(); ++j)
                if (c.parent && std::strcmp(kSfClasses[j].name, c.parent) == 0) parent = out[j];
            out.push_back(objects::register_class(c.name, parent));
        }
        return out;
    }();
    return ids;
}

OM_class_t master_class() { return class_ids()[0]; }
OM_class_t entity_class() { return class_ids()[1]; }

const bool master_kind_known = [] {
    part_rules::register_known_kind(master_class(), HOST_TYPE_ANALYSIS_MASTER, 0, 0, "SFEM");
    return true;
}();

// ---- state ----

// The master's values, by the master object's tag.
TagTable<MasterState>& masters() {
    static auto* t = new TagTable<MasterState>("analysis masters");  // lives as long as the process
    return *t;
}
// The master object of a part, by the part's tag (checked for life and
// class when read: an undone creation takes both rows back).
TagTable<tag_t>& master_index() {
    static auto* t = new TagTable<tag_t>("analysis master of part");
    return *t;
}
// The recipe of a mesh, by the mesh's tag.
TagTable<tag_t>& mesh_recipes() {
    static auto* t = new TagTable<tag_t>("mesh recipes");
    return *t;
}
const bool tables_registered = (masters(), master_index(), mesh_recipes(), true);

bool of_class(tag_t object, const char* name) {
    const objects::Object* o = objects::find(object);
    return o && o->alive && objects::is_subclass(o->cls, sf_class(name));
}

int& starts() {
    static int n = 0;
    return n;
}
const bool starts_reset = (register_service_reset("analysis module starts", [] { starts() = 0; }), true);

bool is_master(tag_t object) {
    const objects::Object* o = objects::find(object);
    return o && o->alive && o->cls == master_class() && masters().find(object) != nullptr;
}

// ---- the section ----

void write_masters(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) any = masters().find(ctx.objects[i]) != nullptr;
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const MasterState* m = masters().find(t);
        if (!m) return;
        row.str(m->master_file);
        row.str(m->language);
        row.u8(m->update_pending ? 1 : 0);
    });
}

void read_masters(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, MasterState>> rows;
    pf::read_rows(in, ctx, {"analysis masters", 8 + 4 + 4 + 1, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object* o = objects::find(t);
        if (!o || o->cls != master_class()) throw pf::FormatError("an analysis master row of another object");
        MasterState m;
        m.master_file = row.str();
        m.language = row.str();
        const std::uint8_t pending = row.u8();
        if (pending > 1) throw pf::FormatError("an analysis master's update flag other than 0 or 1");
        m.update_pending = pending == 1;
        rows.emplace_back(t, std::move(m));
    });
    if (rows.size() > 1) throw pf::FormatError("a part with two analysis masters");
    for (auto& [t, m] : rows) {
        masters()[t] = std::move(m);
        master_index()[ctx.part] = t;
    }
    // Every master object of the file has its row (the objects come with
    // "OBJS", the rows here).
    const tag_t part = ctx.part;
    ctx.after_sections([part] {
        int count = 0;
        for (tag_t t : objects::objects_of_part(part)) {
            const objects::Object* o = objects::find(t);
            if (o->cls != master_class()) continue;
            ++count;
            if (!masters().find(t)) return "an analysis master without its values";
        }
        return count > 1 ? "a part with two analysis masters" : static_cast<const char*>(nullptr);
    });
}

const bool section_registered = (pf::register_section({{'S', 'F', 'E', 'M'}, write_masters, read_masters}), true);

}  // namespace

OM_class_t sf_class(const char* name) {
    if (!name) return 0;
    for (std::size_t i = 0; i < kSfClassCount; ++i)
        if (std::strcmp(kSfClasses[i].name, name) == 0) return class_ids()[i];
    return 0;
}

tag_t master_of(tag_t part) {
    if (!objects::part_info(part)) return 0;
    const tag_t* m = master_index().find(part);
    return m && is_master(*m) ? *m : 0;
}

tag_t create_master(tag_t part, const std::string& master_file) {
    if (!objects::part_info(part)) ERROR_raise("sf_master", __LINE__, HOST_ERR_DEAD_TAG, "No live part %u", part);
    if (master_of(part) != 0)
        ERROR_raise("sf_master", __LINE__, SF_ERR_MASTER_EXISTS, "The part holds an analysis master already");
    const tag_t m = objects::create({master_class(), HOST_TYPE_ANALYSIS_MASTER, 0, part, ""});
    masters()[m] = MasterState{master_file, "", false};
    master_index()[part] = m;
    return m;
}

const MasterState* master_state(tag_t part) {
    const tag_t m = master_of(part);
    return m ? masters().find(m) : nullptr;
}

MasterState& edit_master_state(tag_t part) {
    const tag_t m = master_of(part);
    if (m == 0) ERROR_raise("sf_master", __LINE__, SF_ERR_NO_MASTER, "The part holds no analysis master");
    parts::note_change(m);
    return *masters().edit(m);
}

bool holds_analysis_objects(tag_t part) {
    if (!objects::part_info(part)) return false;
    return objects::next_of_part(part, 0, [](const objects::Object& o) {
               return objects::is_subclass(o.cls, entity_class());
           }) != 0;
}

void set_mesh_recipe(tag_t mesh, tag_t recipe) {
    if (!of_class(mesh, "SFEM_mesh_c") || (recipe != 0 && !of_class(recipe, "SFEM_mesh_recipe_c")))
        ERROR_raise("sf_master", __LINE__, SF_ERR_NOT_ANALYSIS_OBJECT, "No mesh %u or no recipe %u", mesh, recipe);
    if (recipe == 0)
        mesh_recipes().erase(mesh);
    else
        mesh_recipes()[mesh] = recipe;
}

int init_count() { return starts(); }

}  // namespace host::analysis

using namespace host::analysis;

extern "C" void SFEM_init_module(void) {
    HOST_ENTRY();
    ++starts();
}

extern "C" int SFOM_exist_master(unsigned int part) {
    auto call = HOST_ENTRY(part);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    const tag_t p = part != 0 ? part : host::parts::work_part();
    return p != 0 && master_of(p) != 0 ? 1 : 0;
}

extern "C" int SFOM__are_any_tessaly_ents(unsigned int part) {
    auto call = HOST_ENTRY(part);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return holds_analysis_objects(part) ? 1 : 0;
}

extern "C" unsigned int SFOM_locate_mesh_recipe(unsigned int mesh, int kind) {
    auto call = HOST_ENTRY(mesh, kind);
    if (kind != 1 && kind != 2 && kind != 4) call.fail(HOST_ERR_BAD_ARGUMENT, "recipe kind %d", kind);
    if (!of_class(mesh, "SFEM_mesh_c")) call.fail(SF_ERR_NOT_ANALYSIS_OBJECT, "%u is no mesh", mesh);
    const tag_t* recipe = mesh_recipes().find(mesh);
    return recipe && of_class(*recipe, "SFEM_mesh_recipe_c") ? *recipe : 0;
}

extern "C" void SFOM_set_update_pending(int pending) {
    HOST_ENTRY(pending);
    edit_master_state(host::parts::work_part()).update_pending = pending != 0;
}

// Mesh mating conditions (sf_mating.h): the store, the gluing of meshes
// and the part file's section "SFMM":
//
//   one row per condition (part_file.h's rows; never the part): str name,
//   u32 the assembling region's number, u32 the target region's, i32 type,
//   f64 merge tolerance, f64 match tolerance, f64 touch gap.
//   Fields after these are passed over.
//
// The file is corrupt for a row of an object of another class, a name
// that is no valid name or a name twice, a type other than 1 or 2, a
// tolerance out of its range, or a region that is no face or body. The
// part rule makes a condition object without its row corrupt.
#include "host/apps/analysis/sf_mating.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh_internal.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;

// One condition's data, kept beside its object and keyed by the object's tag. A region may be 0: a
// saved condition whose region was not written comes back that way.
struct MatingRow {
    std::string name;
    tag_t assembling = 0, target = 0;
    int type = SF_MATING_COINCIDENT;
    double merge = 0, match = 0, gap = 0;
};

TagTable<MatingRow>& mating_rows() {
    static auto* t = new TagTable<MatingRow>("mesh mating conditions");  // lives as long as the process
    return *t;
}
// Builds the table while the program's statics are initialised, instead of at whatever call first
// happens to need it.
const bool mating_table_registered = (mating_rows(), true);

OM_class_t mating_class() { return sf_class("SFEM_mesh_mating_c"); }

const bool mating_kind_known =
    (part_rules::register_known_kind(mating_class(), SF_TYPE_MESH_MATING, 0, 0, "SFMM"), true);

// Keeps the table in step with the objects: a condition's row goes when its object is destroyed.
// The listener hears of other objects too, hence the look-up first. The tag stays in mate_ever.
const int mating_deaths = objects::add_destroy_listener([](tag_t t) {
    if (mating_rows().find(t)) mating_rows().erase(t);
});

// Every tag that named a condition in this process: a condition that is
// gone (deleted, undone) is told from a tag that never was one.
std::set<tag_t>& mate_ever() {
    static auto* s = new std::set<tag_t>;  // lives as long as the process
    return *s;
}

// An object counts as a condition only with its row, so callers that have passed this test may
// dereference mating_rows().find(t) without a further check.
bool mate_is_condition(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->cls == mating_class() && mating_rows().find(t) != nullptr;
}

bool mate_name_valid(const char* name) {
    // The limit counts bytes. Null and empty names are refused here, so callers can pass a
    // caller's pointer straight in.
    if (!name || !*name || std::strlen(name) > SF_MATING_NAME_MAX) return false;
    for (const char* c = name; *c; ++c)
        if (!std::isprint(static_cast<unsigned char>(*c))) return false;
    return true;
}

// Filters by part because the object list by type is not limited to one. The result is a copy of
// the tags, so callers can go on to change the model while walking it.
std::vector<tag_t> mate_conditions(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t : objects::objects_of_type(SF_TYPE_MESH_MATING))
        if (mate_is_condition(t) && objects::find(t)->part == part) out.push_back(t);
    return out;
}

// A region: a live face or body object of the part.
bool mate_region_valid(tag_t region, tag_t part) {
    const objects::Object* o = objects::find(region);
    if (!o || !o->alive || o->part != part) return false;
    // The kernel entity is required as well as the object, because the body look-up, the distance
    // query and the faces of a body all start from it.
    return (ES_solid_is_a_face(region) || ES_solid_is_a_body(region)) && host::kernel::entity_of(region) != 0;
}

int mate_body_of(tag_t region) { return host::kernel::body_of(host::kernel::entity_of(region)); }

// The face objects of a region (a face itself; a body its faces).
std::vector<tag_t> mate_faces(tag_t region) {
    std::vector<tag_t> out;
    if (ES_solid_is_a_face(region)) {
        out.push_back(region);
        return out;
    }
    for (int f : host::kernel::faces_of(host::kernel::entity_of(region)))
        if (tag_t o = host::kernel::object_of(f)) out.push_back(o);
    return out;
}

// The nodes of every mesh lying on the region's faces or their edges.
std::vector<tag_t> mate_nodes(tag_t region) {
    std::vector<tag_t> out;
    for (tag_t f : mate_faces(region)) {
        int n = 0;
        unsigned int* list = nullptr;
        SFOM_locate_nodes_on_geometry(f, 1, &n, &list);
        // A node on an edge shared by two faces of the region is found once for each face, so
        // duplicates are dropped. The order of first finding is kept, which matters to mate_glue
        // when two targets are equally near.
        for (int i = 0; i < n; ++i)
            if (std::find(out.begin(), out.end(), list[i]) == out.end()) out.push_back(list[i]);
        SM_free(list);
    }
    return out;
}

double mate_gap(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Merges `gone` into `kept`: the elements of gone's mesh that use it use
// kept; gone leaves its mesh (ids renumbered) and is destroyed.
void mate_merge(tag_t gone, tag_t kept) {
    // A copy, not a reference: the node is destroyed below, and its mesh is still needed after
    // that.
    const NodeData from = *nodes().find(gone);
    NodeData* into = nodes().edit(kept);
    // The kept node takes over the geometry of the one that goes, so it now lies on both regions.
    // A later gluing finds it in both node lists and leaves it alone, which makes repeated gluing
    // harmless.
    for (tag_t g : from.geometry)
        if (std::find(into->geometry.begin(), into->geometry.end(), g) == into->geometry.end())
            into->geometry.push_back(g);
    MeshRow* row = meshes().edit(from.mesh);
    for (tag_t e : row->elements) {
        // Elements are looked at through find and opened with edit only when they use the node, so
        // untouched elements are not marked as edited.
        const ElementData* d = elements().find(e);
        if (!d || std::find(d->nodes.begin(), d->nodes.end(), gone) == d->nodes.end()) continue;
        ElementData* edit = elements().edit(e);
        std::replace(edit->nodes.begin(), edit->nodes.end(), gone, kept);
    }
    row->nodes.erase(std::remove(row->nodes.begin(), row->nodes.end(), gone), row->nodes.end());
    // Node ids in a mesh are the position in its list plus 1. Removing the second of four nodes
    // leaves ids 1, 3, 4, which become 1, 2, 3. Only nodes whose id changes are opened for
    // editing.
    for (std::size_t i = 0; i < row->nodes.size(); ++i)
        if (nodes().find(row->nodes[i])->id != static_cast<int>(i) + 1)
            nodes().edit(row->nodes[i])->id = static_cast<int>(i) + 1;
    // Destroyed last, when neither the mesh's list nor its elements refer to the node any more.
    objects::destroy(gone);
    parts::note_change(from.mesh);
}

// Glues one condition's meshes; answers the number of nodes merged.
int mate_glue(const MatingRow& c) {
    // Regions can be deleted while the condition lives on; such a condition simply glues nothing.
    if (!objects::is_alive(c.assembling) || !objects::is_alive(c.target)) return 0;
    const std::vector<tag_t> targets = mate_nodes(c.target);
    if (targets.empty()) return 0;
    // For non-coincident meshes the match tolerance is a factor on the merge tolerance: merge 0.01
    // and match 1.5 reach 0.015. As the factor must be above 1, this type reaches further than the
    // coincident one with the same merge tolerance.
    const double reach = c.type == SF_MATING_NONCOINCIDENT ? c.merge * c.match : c.merge;
    int merged = 0;
    for (tag_t a : mate_nodes(c.assembling)) {
        // Nodes already shared by the two regions, for instance from an earlier gluing, must be
        // skipped: otherwise a node would be its own nearest match at distance 0 and be merged
        // into itself.
        if (std::find(targets.begin(), targets.end(), a) != targets.end()) continue;
        const NodeData* na = nodes().find(a);
        if (!na) continue;
        tag_t best = 0;
        double best_gap = INFINITY;
        for (tag_t t : targets) {
            const NodeData* nt = nodes().find(t);
            if (!nt || !objects::is_alive(t)) continue;
            const double g = mate_gap(na->point, nt->point);
            // Strictly nearer, so of two targets at the same distance the one earlier in the list
            // wins.
            if (g < best_gap) {
                best_gap = g;
                best = t;
            }
        }
        // A gap equal to the reach still merges. Nodes without a partner in reach stay as they
        // are, so a condition may glue only part of a region.
        if (best == 0 || best_gap > reach) continue;
        // A node that does not coincide is moved onto its match first.
        mate_merge(a, best);
        ++merged;
    }
    return merged;
}

// ---- the section ----

void write_mating_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    // A part without conditions writes no rows at all; the search stops at the first condition
    // found.
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) any = mate_is_condition(ctx.objects[i]);
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        if (!mate_is_condition(t)) return;
        const MatingRow& c = *mating_rows().find(t);
        row.str(c.name);
        // 0xFFFFFFFF stands for a region that is not written with the part. The reader turns it
        // back into 0, so the condition survives without that region instead of pointing at a
        // wrong object.
        row.u32(ctx.written(c.assembling) ? ctx.index(c.assembling) : 0xFFFFFFFFu);
        row.u32(ctx.written(c.target) ? ctx.index(c.target) : 0xFFFFFFFFu);
        row.i32(c.type);
        row.f64(c.merge);
        row.f64(c.match);
        row.f64(c.gap);
    });
}

void read_mating_rows(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here first and stored only after the whole section has been read, so a
    // corrupt row leaves the table as it was.
    std::vector<std::pair<tag_t, MatingRow>> read;
    // The smallest size a row may have, 40 bytes, of which the last 24 are the three f64
    // tolerances.
    pf::read_rows(in, ctx, {"mesh mating conditions", 4 + 4 + 4 + 4 + 24, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object* o = objects::find(t);
        if (!o || o->cls != mating_class()) throw pf::FormatError("a mesh mating row of another object");
        MatingRow c;
        c.name = row.str();
        const std::uint32_t a = row.u32(), b = row.u32();
        c.type = row.i32();
        c.merge = row.f64();
        c.match = row.f64();
        c.gap = row.f64();
        // The second test catches a name with a NUL inside: the validity check stops at the NUL
        // and would accept the part before it.
        if (!mate_name_valid(c.name.c_str()) || c.name.size() != std::strlen(c.name.c_str()))
            throw pf::FormatError("a mesh mating condition's name that is no name");
        for (const auto& [other, r] : read)
            if (r.name == c.name) throw pf::FormatError("a mesh mating condition's name twice");
        if (c.type != SF_MATING_COINCIDENT && c.type != SF_MATING_NONCOINCIDENT)
            throw pf::FormatError("a mesh mating condition of an unknown type");
        // Mirrors the ranges that creation enforces. The negated comparisons refuse a NaN, and
        // isfinite refuses infinities, which would pass the comparisons.
        if (!(c.merge > 0) || !(c.match > 1.0) || !(c.gap >= 0) || !std::isfinite(c.merge) ||
            !std::isfinite(c.match) || !std::isfinite(c.gap))
            throw pf::FormatError("a mesh mating condition's tolerance out of its range");
        c.assembling = a == 0xFFFFFFFFu ? 0 : ctx.tag_of(a);
        c.target = b == 0xFFFFFFFFu ? 0 : ctx.tag_of(b);
        for (tag_t r : {c.assembling, c.target}) {
            const objects::Object* ro = r != 0 ? objects::find(r) : nullptr;
            if (r != 0 && (!ro || ro->type != HOST_TYPE_SOLID))
                throw pf::FormatError("a mesh mating condition's region that is no face or body");
        }
        read.emplace_back(t, std::move(c));
    });
    // Loaded conditions are entered in mate_ever as created ones are, so that after a deletion
    // their tags are still recognised as former conditions.
    for (auto& [t, c] : read) {
        mating_rows()[t] = std::move(c);
        mate_ever().insert(t);
    }
}

// Run as a part rule, it tests the object's part itself because the type list covers more than
// one. The text returned names the problem; null means the part is in order.
const char* mating_rows_problem(tag_t part) {
    for (tag_t t : objects::objects_of_type(SF_TYPE_MESH_MATING)) {
        const objects::Object* o = objects::find(t);
        if (o && o->part == part && !mating_rows().find(t)) return "a mesh mating condition without its row";
    }
    return nullptr;
}
const bool mating_rule_registered = (part_rules::register_rule(mating_rows_problem), true);
// The four letters must stay the same as the section name given to register_known_kind above,
// which ties the condition objects to this section.
const bool mating_section_registered =
    (pf::register_section({{'S', 'F', 'M', 'M'}, write_mating_rows, read_mating_rows}), true);

}  // namespace

// Brings the conditions of the mesh's part up to date after its nodes have changed. Only
// conditions with a region on which this mesh has nodes are glued again; either side will do, as
// the mesh may belong to the assembling or the target region.
void glue_after_mesh_update(unsigned int mesh) {
    const objects::Object* o = objects::find(mesh);
    if (!o) return;
    const std::vector<tag_t> conditions = mate_conditions(o->part);
    if (conditions.empty()) return;
    const MeshRow* row = meshes().find(mesh);
    if (!row) return;
    for (tag_t c : conditions) {
        // Held by value, so the condition stays usable while gluing edits and destroys objects.
        const MatingRow cond = *mating_rows().find(c);
        bool touches = false;
        for (tag_t region : {cond.assembling, cond.target}) {
            if (!objects::is_alive(region)) continue;
            const std::vector<tag_t> faces = mate_faces(region);
            for (tag_t n : row->nodes) {
                const NodeData* d = nodes().find(n);
                // `touches` keeps its value across both regions: once one of them matches, the
                // search of the other stops at its first node.
                touches = touches || (d && std::any_of(d->geometry.begin(), d->geometry.end(), [&](tag_t g) {
                                          return std::find(faces.begin(), faces.end(), g) != faces.end();
                                      }));
                if (touches) break;
            }
        }
        if (touches) mate_glue(cond);
        // Gluing may have edited the mesh's row, so the pointer is fetched again before the next
        // condition uses it.
        row = meshes().find(mesh);
        if (!row) return;
    }
}

}  // namespace host::analysis

namespace ha = host::analysis;

extern "C" unsigned int SFOM_create_assembly_mesh(const char* name, unsigned int assembling, unsigned int target,
                                                  int type, int type_again, double merge_tolerance,
                                                  double match_tolerance, double touch_gap, int reserved,
                                                  int reserved2, int* answer) {
    auto call = HOST_ENTRY(name, assembling, target, type);
    call.need(answer, "the answer output");
    *answer = SF_MATING_FAILED;
    int scripted = 0;
    if (call.status(scripted)) return *answer = scripted, 0;
    const ha::tag_t part = host::parts::work_part();
    // The answer was set to SF_MATING_FAILED beforehand, so a plain return of 0, here and for a
    // bad touch gap below, reports that code. The checks that follow run in a fixed order, and the
    // first one broken decides the answer.
    if (part == 0 || ha::master_of(part) == 0 || reserved != 0 || reserved2 != 0) return 0;
    if (!ha::mate_name_valid(name)) return *answer = SF_MATING_BAD_NAME, 0;
    // Compared exactly, so "Joint" and "JOINT" are two names. Names in other parts do not matter.
    for (ha::tag_t c : ha::mate_conditions(part))
        if (ha::mating_rows().find(c)->name == name) return *answer = SF_MATING_DUPLICATE_NAME, 0;
    if (!ha::mate_region_valid(assembling, part)) return *answer = SF_MATING_BAD_ASSEMBLING, 0;
    // Both regions must belong to different bodies: two faces of one body, or a body and one of
    // its own faces, are refused.
    if (!ha::mate_region_valid(target, part) || ha::mate_body_of(target) == ha::mate_body_of(assembling))
        return *answer = SF_MATING_BAD_TARGET, 0;
    // The pair counts as the same in either order: with A to B present, B to A is refused too. A
    // face and the body it belongs to are different regions here, as tags are compared.
    for (ha::tag_t c : ha::mate_conditions(part)) {
        const ha::MatingRow& r = *ha::mating_rows().find(c);
        if ((r.assembling == assembling && r.target == target) || (r.assembling == target && r.target == assembling))
            return *answer = SF_MATING_DUPLICATE_PAIR, 0;
    }
    if (!(merge_tolerance > 0) || !std::isfinite(merge_tolerance)) return *answer = SF_MATING_BAD_MERGE, 0;
    if (!(match_tolerance > 1.0) || !std::isfinite(match_tolerance)) return *answer = SF_MATING_BAD_MATCH, 0;
    // The type is passed twice and both must agree.
    if ((type != SF_MATING_COINCIDENT && type != SF_MATING_NONCOINCIDENT) || type_again != type)
        return *answer = SF_MATING_BAD_TYPE, 0;
    if (!(touch_gap >= 0) || !std::isfinite(touch_gap)) return 0;
    double distance = 0, pa[3] = {}, pb[3] = {};
    ZQ_ENTITY_ask_min_distance(host::kernel::entity_of(assembling), host::kernel::entity_of(target), &distance, pa,
                               pb);
    // The touch gap, when above 0, replaces the merge tolerance as the largest distance allowed
    // between the regions. At a distance of 0.02 with merge 0.01, a touch gap of 0 refuses the
    // target and one of 0.05 takes it.
    if (distance > (touch_gap > 0 ? touch_gap : merge_tolerance)) return *answer = SF_MATING_BAD_TARGET, 0;
    // Made only after every check has passed, so a refusal leaves no object behind to be removed.
    const ha::tag_t made = host::objects::create({ha::mating_class(), SF_TYPE_MESH_MATING, 0, part, ""});
    ha::MatingRow row;
    row.name = name;
    row.assembling = assembling;
    row.target = target;
    row.type = type;
    row.merge = merge_tolerance;
    row.match = match_tolerance;
    row.gap = touch_gap;
    // The row must be stored before anything asks about the new object: without it
    // mate_is_condition says no, and the part rule calls the part corrupt.
    ha::mating_rows()[made] = row;
    ha::mate_ever().insert(made);
    host::parts::note_change(made);
    // The number of merged nodes is not reported: a condition is made even if nothing merges yet,
    // for instance before the regions are meshed. glue_after_mesh_update then does the gluing once
    // nodes appear.
    ha::mate_glue(row);
    *answer = SF_MATING_OK;
    return made;
}

extern "C" unsigned int* SFOM_locate_assembly_mesh_list(int* count) {
    auto call = HOST_ENTRY(count);
    call.need(count, "the count output");
    const std::vector<ha::tag_t> list = ha::mate_conditions(host::parts::work_part());
    *count = static_cast<int>(list.size());
    // With no conditions the count is 0 and no block is allocated. Otherwise the array is a fresh
    // SM_alloc'd block that passes to the caller.
    if (list.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(list.size() * sizeof(unsigned int)));
    std::copy(list.begin(), list.end(), out);
    return out;
}

extern "C" unsigned int SFOM_locate_assembly_mesh_by_name(const char* name, int* answer) {
    auto call = HOST_ENTRY(name, answer);
    call.need(answer, "the answer output");
    if (!ha::mate_name_valid(name)) return *answer = SF_MATING_BAD_NAME, 0;
    // The first match is enough, since creation and loading both refuse a second condition of the
    // same name.
    for (ha::tag_t c : ha::mate_conditions(host::parts::work_part()))
        if (ha::mating_rows().find(c)->name == name) return *answer = SF_MATING_OK, c;
    *answer = SF_MATING_DUPLICATE_NAME;
    return 0;
}

extern "C" void SFOM_ask_assembly_mesh(unsigned int condition, char** name, unsigned int* assembling,
                                       unsigned int* target, int* type, int* type_again, double* merge_tolerance,
                                       double* match_tolerance, double* touch_gap, int* reserved, int* answer) {
    auto call = HOST_ENTRY(condition, answer);
    call.need(answer, "the answer output");
    if (int scripted = 0; call.status(scripted)) {
        *answer = scripted;
        return;
    }
    // Tells two failures apart through mate_ever: 2 for a tag that named a condition earlier in
    // this process, SF_MATING_FAILED for one that did not. The other outputs are left untouched in
    // both cases.
    if (!ha::mate_is_condition(condition)) {
        *answer = ha::mate_ever().count(condition) ? 2 : SF_MATING_FAILED;
        return;
    }
    const ha::MatingRow& r = *ha::mating_rows().find(condition);
    // Every output but the answer may be null. The name is a new copy that the caller owns, so it
    // outlives the condition.
    if (name) *name = SM_string_copy(r.name.c_str());
    if (assembling) *assembling = r.assembling;
    if (target) *target = r.target;
    if (type) *type = r.type;
    // Creation insists on both types being equal and the row stores one, so the same value answers
    // both.
    if (type_again) *type_again = r.type;
    if (merge_tolerance) *merge_tolerance = r.merge;
    if (match_tolerance) *match_tolerance = r.match;
    if (touch_gap) *touch_gap = r.gap;
    if (reserved) *reserved = 0;
    *answer = SF_MATING_OK;
}

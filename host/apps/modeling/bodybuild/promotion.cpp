// Promotions (host/apps/modeling/bodybuild/promotion.h).
#include "host/apps/modeling/bodybuild/promotion.h"

#include <map>
#include <vector>

#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/loom/loom.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/kind_check.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

using tag_t = unsigned int;
namespace hf = host::feature;

// Brings a solid body of an assembly occurrence into the work part as a linked copy owned by a
// feature, and maps objects between copy and source. PROM_create_promotion makes the link first,
// then the feature, then the map entry that pairs them. The lookups go from a face, edge or body
// to its body, and from there to the feature through that map. The map is model state and is saved
// with the part, while path handles live in a plain table of the process.
constexpr const char* kKind = "PROMOTION";

// A promotion feature's promoted body (the linked body) and the part
// occurrence its base was taken under (0 when not known).
struct Promoted {
    tag_t body = 0;
    tag_t instance = 0;
};
using Promotions = std::map<tag_t, Promoted>;
// Read access only; code that changes the map goes through host::model_state with the same name.
const Promotions& promotions() { return host::model_value<Promotions>("promoted bodies").read(); }
// Sets the state up under its name during static initialisation, before an entry point can read
// it.
const bool made = (host::model_state<Promotions>("promoted bodies"), true);

// The promotion feature whose promoted body is the body, 0 for none.
tag_t feature_of_body(tag_t body) {
    // Zero is also the default of Promoted::body, so an entry without a body would otherwise match
    // "no body".
    if (body == 0) return 0;
    // Entries are not erased here when their feature goes away, so each match must still have a
    // live record.
    for (const auto& [f, p] : promotions())
        if (p.body == body && hf::find(f)) return f;
    return 0;
}

// The body object of a body, face or edge (0 for another object).
tag_t body_object(tag_t object) {
    // The type is asked only of an object that exists; the order of the two tests matters.
    if (!host::objects::find(object) || RM_ask_entity_type(object) != HOST_TYPE_SOLID) return 0;
    const int e = host::kernel::entity_of(object);
    return e ? host::kernel::object_of(host::kernel::body_of(e)) : 0;
}

tag_t feature_of_object(tag_t object) { return feature_of_body(body_object(object)); }

// Paths handed out, by handle (not model state: a handle lives until it
// is deleted, whatever undo does).
std::map<tag_t, std::vector<tag_t>>& paths() {
    static std::map<tag_t, std::vector<tag_t>> p;
    return p;
}
tag_t g_next_path = 1;

tag_t new_path(std::vector<tag_t> instances) {
    // Handles start at 1, which leaves 0 free to mean no path, and a deleted handle's number is
    // not handed out again by the next call.
    const tag_t h = g_next_path++;
    paths()[h] = std::move(instances);
    return h;
}

// Section "PROM", a row per promotion feature: the numbers of its promoted
// body and of its instance (u32 each; not written: the not-written number).
namespace pf = host::part_file;

void write_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t f) {
        // A row needs the promoted body: without it, or when the body is not part of this save,
        // nothing is put in the row.
        const auto it = promotions().find(f);
        if (it == promotions().end() || !hf::find(f) || !host::objects::find(it->second.body) ||
            !ctx.written(it->second.body))
            return;
        row.u32(ctx.index(it->second.body));
        const tag_t i = it->second.instance;
        // The instance is optional, unlike the body. When it cannot be written, the marker keeps
        // the row at its two numbers, and read_rows turns the marker back into 0.
        row.u32(i != 0 && host::objects::find(i) && ctx.written(i) ? ctx.index(i) : pf::SaveContext::kNotWritten);
    });
}

void read_rows(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered first and stored after the whole section is read, so an error thrown on a
    // later row leaves the map unchanged.
    std::vector<std::pair<tag_t, Promoted>> read;
    // The 8 matches the two u32 values of 4 bytes in a row.
    pf::read_rows(in, ctx, {"promoted bodies", 8, false}, [&](tag_t f, pf::Reader& row) {
        hf::expect_kind_when_read(ctx, f, {kKind}, "a promoted body of no promotion");
        Promoted p;
        p.body = ctx.tag_of(row.u32());
        const std::uint32_t i = row.u32();
        p.instance = i == pf::SaveContext::kNotWritten ? 0 : ctx.tag_of(i);
        read.emplace_back(f, p);
    });
    auto& state = host::model_state<Promotions>("promoted bodies");
    for (auto& [f, p] : read) {
        state[f] = p;
        // The attribute is not in this section, so it is set again here just as
        // PROM_create_promotion sets it.
        host::entity::attrs(p.body).promoted = true;
    }
}

const bool section_registered = (pf::register_section({{'P', 'R', 'O', 'M'}, write_rows, read_rows}), true);

}  // namespace

extern "C" {

int PROM_create_promotion(unsigned int occurrence, unsigned int work_part, unsigned int* promoted, int* status) {
    auto call = HOST_ENTRY(occurrence, work_part, promoted, status);
    call.need(promoted, "the promoted body output");
    call.need(status, "the status output");
    *promoted = 0;
    *status = 0;
    const host::occurrences::Place* place = host::occurrences::place_of(occurrence);
    const tag_t base = OCC_ask_prototype_of_occ(occurrence);
    // The last test keeps faces and edges out: body_object gives their body, which differs from
    // the object itself, while a body gives itself.
    if (!place || base == 0 || OCC_is_part_occurrence(occurrence) || RM_ask_entity_type(base) != HOST_TYPE_SOLID ||
        body_object(base) != base) {
        *status = HOST_ERR_WRONG_CLASS;
        return 0;
    }
    // The linking call below takes no part, but the feature is made in work_part, so only the
    // current work part is accepted.
    if (work_part == 0 || work_part != CONTEXT_ask_work_part()) {
        *status = HOST_ERR_BAD_ARGUMENT;
        return 0;
    }
    // Where a point p of the prototype lands: p.x X + p.y Y + p.z Z + origin.
    double xform[12];
    // The axes are rows in place->rows but columns in the 3 by 4 xform, hence the swapped indices.
    // With X = (0,1,0), Y = (-1,0,0) and origin (10,0,0), the first row becomes 0, -1, 0, 10, and
    // the point (1,2,0) lands at (8,1,0).
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) xform[4 * i + j] = place->rows[3 * j + i];
        xform[4 * i + 3] = place->origin[i];
    }
    unsigned int link = 0;
    // A failed link returns before the feature or the map entry exists, so there is nothing to
    // undo here.
    if (int code = LOOM_create_linked_body(base, xform, 1, LOOM_UPDATE_WITH_SOURCE, &link)) {
        *status = code;
        return 0;
    }
    const tag_t f = hf::make_promotion(work_part, base);
    hf::set_results(f, {link});
    // From this entry on, the lookups recognise the body; the link and the feature alone are not
    // enough for them.
    host::model_state<Promotions>("promoted bodies")[f] = Promoted{link, OCC_ask_part_occurrence(occurrence)};
    host::entity::attrs(link).promoted = true;
    *promoted = link;
    return 1;
}

unsigned int PROM_find_prom_of_base(unsigned int base_object, unsigned int promoted_body, unsigned int* out) {
    auto call = HOST_ENTRY(base_object, promoted_body, out);
    call.need(out, "the promoted object output");
    *out = 0;
    if (feature_of_body(promoted_body) == 0) return 0;
    tag_t base = base_object;
    // An occurrence is replaced by its prototype, because the link knows its source by the
    // prototype's tags.
    if (const tag_t proto = OCC_ask_prototype_of_occ(base_object); proto != 0 && !OCC_is_part_occurrence(base_object))
        base = proto;
    unsigned int source = 0, source_part = 0;
    LOOM_ask_link_source(promoted_body, &source, &source_part);
    if (base == source) {
        *out = promoted_body;
    } else if (body_object(base) == source) {
        // Only faces and edges of the source body get here; when the link cannot map one, the
        // answer stays 0.
        unsigned int linked = 0;
        if (LOOM_map_source_to_link_geom(promoted_body, base, &linked) == 0) *out = linked;
    }
    return *out;
}

unsigned int PROM_find_base_of_prom(unsigned int promoted_object) {
    [[maybe_unused]] auto call = HOST_ENTRY(promoted_object);
    const tag_t body = body_object(promoted_object);
    if (feature_of_body(body) == 0) return 0;
    unsigned int source = 0, source_part = 0;
    // The body's source is asked of the link directly; a face or edge needs the geometry map
    // instead.
    if (body == promoted_object) {
        LOOM_ask_link_source(body, &source, &source_part);
        return source;
    }
    if (LOOM_map_link_geom_to_source(body, promoted_object, &source_part, &source) != 0) return 0;
    return source;
}

int PROM_is_promoted_geometry(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    return feature_of_object(object) != 0 ? 1 : 0;
}

unsigned int PROM_FEAT_ask_frec_of_object(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    return feature_of_object(object);
}

int PROM_FEAT_is_prom_frec(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::find(feature);
    // The kind alone is not enough: the feature must also have its entry in the map.
    return r && r->kind == kKind && promotions().count(feature) ? 1 : 0;
}

unsigned int PROM_FEAT_ask_body(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    const auto it = promotions().find(feature);
    return it != promotions().end() && hf::find(feature) ? it->second.body : 0;
}

unsigned int PROM_ask_prom_path_of_object(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    const tag_t f = feature_of_object(object);
    if (f == 0) return 0;
    // at() finds the entry, since feature_of_object took f from the same map.
    const tag_t instance = promotions().at(f).instance;
    // With the instance unknown or gone, the caller still gets a valid handle, of a path of size
    // 0. A result of 0 means that the object is not promoted.
    return new_path(instance && host::objects::find(instance) ? std::vector<tag_t>{instance} : std::vector<tag_t>{});
}

unsigned int PROM_ask_full_prom_path_of_obj(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    const tag_t f = feature_of_object(object);
    if (f == 0) return 0;
    std::vector<tag_t> path;
    const tag_t part = host::objects::find(f)->part;
    // The root goes in first to keep the path outermost first; with both present, index 0 is the
    // root and index 1 the instance.
    if (const tag_t root = OCC_ask_root_of_occ_part(part)) path.push_back(root);
    const tag_t instance = promotions().at(f).instance;
    if (instance && host::objects::find(instance)) path.push_back(instance);
    return new_path(std::move(path));
}

int OCC_ask_ipath_size(unsigned int path) {
    [[maybe_unused]] auto call = HOST_ENTRY(path);
    const auto it = paths().find(path);
    return it == paths().end() ? 0 : static_cast<int>(it->second.size());
}

unsigned int OCC_ask_nth_ipath_instance(unsigned int path, int index) {
    auto call = HOST_ENTRY(path, index);
    const auto it = paths().find(path);
    // The negative test comes before the cast, which would turn -1 into a huge index. The return
    // below relies on call.fail not coming back.
    if (it == paths().end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "no instance %d of path %u", index, path);
    return it->second[static_cast<std::size_t>(index)];
}

void OCC_delete_instance_path(unsigned int path) {
    [[maybe_unused]] auto call = HOST_ENTRY(path);
    // Erasing an unknown handle does nothing, so deleting twice is harmless.
    paths().erase(path);
}

}  // extern "C"

namespace host::bodybuild {
unsigned int make_instance_path(std::vector<unsigned int> instances) { return new_path(std::move(instances)); }
}  // namespace host::bodybuild

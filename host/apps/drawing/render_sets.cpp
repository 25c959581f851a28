// Render sets (host/apps/drawing/render_sets.h).
#include "host/apps/drawing/render_sets.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/assembly/refsets.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

constexpr std::size_t kMaxName = 30;

// State of one render set. `parms` is indexed by the RENDER_SET_PARM_* codes, and its defaults
// must themselves pass in_range, because read_section refuses a saved row with a value outside the
// ranges. `objects` holds bodies and component sets and may keep tags of objects deleted since, so
// its users test for life first.
struct RenderSet {
    int parms[RENDER_SET_PARMS] = {1, 0, 2, -1, 1, 0, 1, -1, 0, 0};
    std::vector<tag_t> objects;
};
host::TagTable<RenderSet> sets("render sets");
// The order of `sets` is a priority: render_set_style_for takes the first one that holds the body.
struct ViewSets {
    std::vector<tag_t> sets;
};
host::TagTable<ViewSets> view_sets("render sets of views");

const OM_class_t kRenderSetClass = objects::register_class("RENDER_SET_c", OM_CLASS_RM_ENTITY);
// The comma expression makes the registration run during static initialization. It needs
// kRenderSetClass, which is defined above it in the same file and therefore initialized first.
const bool kind_known =
    (part_rules::register_known_kind(kRenderSetClass, HOST_TYPE_RENDER_SET, 0, 0, "RNDS"), true);

// Both RENDER_SET_set_parm and the part file reader go through this test. A parameter without a
// case here is refused by both, so a new one needs its range added. Only the widths admit -1.
bool in_range(int parm, int v) {
    switch (parm) {
        case RENDER_SET_PARM_HIDDEN_LINE:
        case RENDER_SET_PARM_EDGE_HIDING_EDGE:
        case RENDER_SET_PARM_REFERENCED_ONLY:
        case RENDER_SET_PARM_HIDDEN_BY_OWN: return v == 0 || v == 1;
        case RENDER_SET_PARM_HIDDEN_COLOR:
        case RENDER_SET_PARM_VISIBLE_COLOR: return v >= 0 && v <= 15;
        case RENDER_SET_PARM_HIDDEN_FONT:
        case RENDER_SET_PARM_VISIBLE_FONT: return v >= 0 && v <= 7;
        case RENDER_SET_PARM_HIDDEN_WIDTH:
        case RENDER_SET_PARM_VISIBLE_WIDTH: return v >= -1 && v <= 2;
        default: return false;
    }
}

// The quiet test, for lists that may hold stale tags: false for a dead object, another type, or a
// render set object without an entry in the table. need_set is the form that raises.
bool is_set(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->type == HOST_TYPE_RENDER_SET && sets.find(t);
}

// The result refers to the table's own entry, not to a copy. The second test catches an object of
// the right type that has no entry; the dereference below it relies on call.fail not returning.
const RenderSet& need_set(const Call& call, tag_t t) {
    call.live_of_type(t, HOST_TYPE_RENDER_SET);
    const RenderSet* r = sets.find(t);
    if (!r) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no render set", t);
    return *r;
}

// A body belongs to the set if it is listed itself or if its part occurrence is a member of a
// listed component set. With objects {40, 50}, where 50 is a component set, body 41 is held when
// its occurrence is a member of 50. A body without an occurrence can only match directly.
bool holds(const RenderSet& r, tag_t body) {
    for (tag_t o : r.objects) {
        if (o == body) return true;
        // Dead entries are passed over before the component set functions see them.
        if (!objects::is_alive(o) || CSET_is_component_set(o) == 0) continue;
        const tag_t occ = host::occurrences::part_occurrence_of(body);
        if (occ != 0 && CSET_is_member_of_set(o, occ) != 0) return true;
    }
    return false;
}

// ---- Part files ----------------------------------------------------------------
//
// "RNDS": one row per render set and per view with render sets, a u8 kind
// first:
//   u8 1 render set: parameters (10 i32), objects
//   u8 2 view:       render sets (objects)

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Table entries can outlast their objects, so only live ones get a row. The filter also
    // guarantees that a tag not found in `sets` below has an entry in `view_sets`, which the else
    // branch dereferences unchecked.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if ((sets.find(t) || view_sets.find(t)) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        if (const RenderSet* r = sets.find(t)) {
            row.u8(1);
            // Written in index order without codes, so renumbering the parameters would change the
            // meaning of saved rows.
            for (int p : r->parms) row.i32(p);
            pf::fields::put_objects(row, ctx, r->objects);
        } else {
            row.u8(2);
            pf::fields::put_objects(row, ctx, view_sets.find(t)->sets);
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    pf::read_rows(in, ctx, {"render sets", 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        const int kind = row.u8();
        if (kind == 1) {
            // The row fills in an object that must already exist with the matching type; it does
            // not create one.
            if (objects::require(t).type != HOST_TYPE_RENDER_SET) throw pf::FormatError("a render set of no set");
            RenderSet r;
            for (int i = 0; i < RENDER_SET_PARMS; ++i) {
                r.parms[i] = row.i32();
                if (!in_range(i, r.parms[i])) throw pf::FormatError("a render-set parameter out of range");
            }
            r.objects = pf::fields::get_objects(row, ctx, "render-set objects");
            // Zero entries stand for no object and are dropped, here and in the view's list below.
            r.objects.erase(std::remove(r.objects.begin(), r.objects.end(), 0u), r.objects.end());
            sets[t] = std::move(r);
        } else if (kind == 2) {
            if (objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("render sets of no view");
            std::vector<tag_t> v = pf::fields::get_objects(row, ctx, "render sets of a view");
            v.erase(std::remove(v.begin(), v.end(), 0u), v.end());
            // The tags are not checked to be render sets at this point; the functions that use the
            // list filter it with is_set.
            view_sets[t].sets = std::move(v);
        } else {
            throw pf::FormatError("a render-set row of no known kind");
        }
    });
}

const bool section_registered = (pf::register_section({{'R', 'N', 'D', 'S'}, write_section, read_section}), true);

// An empty list gives count 0 and a null pointer with no allocation. Otherwise the caller owns the
// block and releases it with SM_free.
void hand_out(const std::vector<tag_t>& items, int* count, unsigned int** out) {
    *count = static_cast<int>(items.size());
    *out = nullptr;
    if (items.empty()) return;
    *out = static_cast<unsigned int*>(SM_alloc(items.size() * sizeof(unsigned int)));
    std::copy(items.begin(), items.end(), *out);
}

}  // namespace

// The style comes whole from one set; sets are never merged. If a view lists {7, 9} and both hold
// body 40, set 7 decides everything. Without a match the default RenderStyle is returned.
RenderStyle render_set_style_for(tag_t view, tag_t body) {
    RenderStyle s;
    const ViewSets* vs = view_sets.find(view);
    if (!vs) return s;
    for (tag_t t : vs->sets) {
        // Deleting a render set does not have to clean up the views' lists, since a stale tag is
        // skipped here.
        if (!is_set(t)) continue;
        const RenderSet& r = *sets.find(t);
        if (!holds(r, body)) continue;
        s.set = t;
        s.hidden_lines = r.parms[RENDER_SET_PARM_HIDDEN_LINE] == 1;
        s.hidden_color = r.parms[RENDER_SET_PARM_HIDDEN_COLOR];
        s.hidden_font = r.parms[RENDER_SET_PARM_HIDDEN_FONT];
        s.hidden_width = r.parms[RENDER_SET_PARM_HIDDEN_WIDTH];
        s.visible_color = r.parms[RENDER_SET_PARM_VISIBLE_COLOR];
        s.visible_font = r.parms[RENDER_SET_PARM_VISIBLE_FONT];
        s.visible_width = r.parms[RENDER_SET_PARM_VISIBLE_WIDTH];
        s.edge_hiding_edge = r.parms[RENDER_SET_PARM_EDGE_HIDING_EDGE] == 1;
        s.referenced_edges_only = r.parms[RENDER_SET_PARM_REFERENCED_ONLY] == 1;
        s.hidden_by_own_body = r.parms[RENDER_SET_PARM_HIDDEN_BY_OWN] == 1;
        return s;
    }
    return s;
}

}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

// Every check comes before entity::create, so a refused call leaves no object behind. The new set
// has default parameters and no objects.
unsigned int RENDER_SET_create(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    call.need(name, "the name");
    call.live(part);
    // The length is counted in bytes, 1 to 30.
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > hdw::kMaxName) call.fail(HOST_ERR_BAD_ARGUMENT, "render set name of %zu characters", n);
    // The predicate limits the clash to render sets: an object of another type may carry the same
    // name in the part.
    if (hob::next_named(part, name, 0, [](const hob::Object& o) { return o.type == HOST_TYPE_RENDER_SET; }))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a render set \"%s\" exists", name);
    const unsigned int t = host::entity::create({hdw::kRenderSetClass, HOST_TYPE_RENDER_SET, 0, part});
    hob::set_name(t, name);
    hdw::sets[t] = hdw::RenderSet{};
    host::parts::note_change(t);
    return t;
}

void RENDER_SET_set_parm(unsigned int set, int parm, int value) {
    auto call = HOST_ENTRY(set, parm, value);
    hdw::need_set(call, set);
    if (parm < 0 || parm >= RENDER_SET_PARMS) call.fail(HOST_ERR_BAD_ARGUMENT, "parameter %d", parm);
    // For example, a hidden color of 15 is accepted and 16 raises; the stored value is untouched
    // on failure.
    if (!hdw::in_range(parm, value)) call.fail(HOST_ERR_BAD_ARGUMENT, "parameter %d value %d", parm, value);
    hdw::sets[set].parms[parm] = value;
    host::parts::note_change(set);
}

int RENDER_SET_ask_parm(unsigned int set, int parm) {
    auto call = HOST_ENTRY(set, parm);
    const hdw::RenderSet& r = hdw::need_set(call, set);
    if (parm < 0 || parm >= RENDER_SET_PARMS) call.fail(HOST_ERR_BAD_ARGUMENT, "parameter %d", parm);
    return static_cast<int>(call.int_out(0, r.parms[parm]));
}

// Replaces the whole list. Count 0 empties it, and `objects` may then be null.
void RENDER_SET_set_objects(unsigned int set, int count, const unsigned int* objects) {
    auto call = HOST_ENTRY(set, count, objects);
    hdw::need_set(call, set);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(objects);
    // All objects are checked before the list is touched, so one bad tag leaves the old list in
    // place.
    for (int i = 0; i < count; ++i) {
        const hob::Object& o = call.live(objects[i]);
        const bool body = o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_BODY;
        if (!body && CSET_is_component_set(objects[i]) == 0)
            call.fail(HOST_ERR_WRONG_CLASS, "object %u is neither a body nor a component set", objects[i]);
    }
    // Repeats are dropped and the first position kept: {40, 50, 40} becomes {40, 50}.
    std::vector<unsigned int> v;
    for (int i = 0; i < count; ++i)
        if (std::find(v.begin(), v.end(), objects[i]) == v.end()) v.push_back(objects[i]);
    hdw::sets[set].objects = std::move(v);
    host::parts::note_change(set);
}

// Dead objects are left out of the answer but stay in the stored list, so the count can be smaller
// than what was set.
void RENDER_SET_ask_objects(unsigned int set, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(set, count, objects);
    call.need(count), call.need(objects);
    const hdw::RenderSet& r = hdw::need_set(call, set);
    std::vector<unsigned int> live;
    for (unsigned int o : r.objects)
        if (hob::is_alive(o)) live.push_back(o);
    hdw::hand_out(live, count, objects);
}

void RENDER_SET_ask_sets_of_part(unsigned int part, int* count, unsigned int** sets) {
    auto call = HOST_ENTRY(part, count, sets);
    call.need(count), call.need(sets);
    call.live(part);
    std::vector<unsigned int> all;
    for (unsigned int t : hob::objects_of_part(part))
        if (hdw::is_set(t)) all.push_back(t);
    hdw::hand_out(all, count, sets);
}

// Replaces the view's list in the order given, which sets the priority between sets holding the
// same body. Every tag must be a live render set before anything changes; count 0 removes them
// all.
void VIEW_set_render_sets(unsigned int view, int count, const unsigned int* sets) {
    auto call = HOST_ENTRY(view, count, sets);
    call.live_of_type(view, HOST_TYPE_VIEW);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(sets);
    for (int i = 0; i < count; ++i) hdw::need_set(call, sets[i]);
    std::vector<unsigned int> v;
    for (int i = 0; i < count; ++i)
        if (std::find(v.begin(), v.end(), sets[i]) == v.end()) v.push_back(sets[i]);
    hdw::view_sets[view].sets = std::move(v);
    host::parts::note_change(view);
}

void VIEW_ask_render_sets(unsigned int view, int* count, unsigned int** sets) {
    auto call = HOST_ENTRY(view, count, sets);
    call.need(count), call.need(sets);
    call.live_of_type(view, HOST_TYPE_VIEW);
    std::vector<unsigned int> live;
    if (const hdw::ViewSets* v = hdw::view_sets.find(view))
        for (unsigned int s : v->sets)
            if (hdw::is_set(s)) live.push_back(s);
    hdw::hand_out(live, count, sets);
}

// Looks for the first object of the given type with this name in the work part. `state` is 1 when
// one is found. No work part or a length of 0 or less is not an error: both outputs are then 0.
void ES_find_entity_from_name(const char* name, int length, int type, unsigned int* found, int* state) {
    auto call = HOST_ENTRY(length, type, found, state);
    call.need(found), call.need(state);
    if (length > 0) call.need(name);
    *found = 0, *state = 0;
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0 || length <= 0) return;
    // The name is taken by its length, so it needs no terminating zero.
    const std::string n(name, static_cast<std::size_t>(length));
    *found = hob::next_named(part, n, 0, [type](const hob::Object& o) { return o.type == type; });
    *state = static_cast<int>(call.int_out(0, *found != 0 ? 1 : 0));
}

// Returns the work part's tag, 0 when there is none.
unsigned int RM_ask_current_part(void) {
    auto call = HOST_ENTRY();
    return static_cast<unsigned int>(call.int_out(0, CONTEXT_ask_work_part()));
}

}  // extern "C"

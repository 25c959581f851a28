// Explosions and the views' explosions and erased components
// (host/apps/assembly/explosion.h).
#include "host/apps/assembly/explosion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/assembly_state.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/numeric/linalg.h"
#include "host/numeric/mtx4_rigid.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

// Keeps, for an assembly part, named sets of rigid moves that pull its components apart, and for a
// view the set it is shown through and the components erased from it. Moves and erasures are keyed
// by component path, so a routine first turns an occurrence of the displayed tree into its path.
// Changing a move edits the explosion's entries and then re-places the shadows, the extra part
// occurrences that show components at their moved places. Shadows are made on request and kept out
// of files, while the two part-file sections store entries and view data and check them on load.
HOST_CODE_TEXTS(HOST_EXPLOSION_CODES);

namespace host::assembly {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace ho = host::occurrences;
namespace pf = host::part_file;
namespace d = host::assembly::detail;

// This has to stand before kind_known: within one source file, namespace variables with run-time
// initialisers are set in the order they are written, and the registration below passes the class
// on.
const OM_class_t kExplosionClass = objects::register_class(ASSY_EXPLOSION_CLASS_NAME, OM_CLASS_OBJECT);
const bool kind_known = (part_rules::register_known_kind(kExplosionClass, 0, 0, 0, "EXPL"), true);

// A component's own move. The path holds the entity ids of the instances from below the root down
// to the component, so it still fits after the tree is made again, when an occurrence tag may not.
struct Entry {
    OccPath path;
    double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
// A path has at most one entry, because entry_of returns the first match and would hide a second.
// The shadows list may still hold tags of shadows that have died, so its users test is_alive
// first.
struct Explosion {
    std::string name;
    std::vector<Entry> entries;
    std::vector<std::pair<OccPath, tag_t>> shadows;  // made so far
};
host::TagTable<Explosion> explosions("explosions");

// The way back from a shadow to its explosion and component. It mirrors the pair in
// Explosion::shadows, and shadow_of writes both.
struct Shadow {
    tag_t explosion = 0;
    OccPath path;
};
host::TagTable<Shadow> shadows("explosion shadows");

// An explosion of 0 means the view shows the nominal assembly. Erased components are stored as
// exact paths, so erasing a subassembly adds no paths for the components below it.
struct ViewData {
    tag_t explosion = 0;
    std::vector<OccPath> erased;
};
host::TagTable<ViewData> view_data("view explosions and erased components");

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool is_explosion_object(const objects::Object& o) { return o.cls == kExplosionClass; }

// Asks for the object class and for a row in the table. Callers rely on the second check when they
// dereference explosions.find for the same tag without testing it.
const Explosion& require_explosion(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Explosion* e = explosions.find(t);
    if (!is_explosion_object(o) || !e) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no explosion", t);
    return *e;
}

// The path of a component of the explosion's assembly (not its root).
OccPath require_component(const host::Call& call, tag_t explosion, tag_t component) {
    const tag_t part = objects::require(explosion).part;
    // The refresh comes before the comparison, since root_part describes the tree as last made and
    // the displayed part may have changed since then.
    d::refresh_tree();
    // Paths are resolved against the displayed tree only, so an explosion of a part that is not
    // displayed is refused here even if the component exists.
    if (d::session().root_part != part)
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no component of the explosion's assembly", component);
    OccPath path = path_of_occurrence(call, component);
    if (path.empty()) call.fail(HOST_ERR_WRONG_CLASS, "the root of the tree is no component");
    return path;
}

// Both tests must pass: the matrix has to be orthonormal, and d::rigid also wants a finite origin.
// The rows and origin it fills in are not used here.
void require_rigid(const host::Call& call, const double t[16]) {
    call.need(t, "the transform");
    double rows[9], origin[3];
    if (!MTX4_is_ortho_normal(t) || !d::rigid(t, rows, origin))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the explosion transform is no rigid motion");
}

ho::Place place_of_transform(const double t[16]) {
    ho::Place p;
    for (int i = 0; i < 3; ++i) {
        // The indices swap because the transform keeps the axes in columns and a Place keeps them
        // in rows. For a quarter turn about Z, t[0]=0, t[4]=1 and t[8]=0 become the first row (0,
        // 1, 0), the turned X axis. The translation comes from t[3], t[7] and t[11].
        for (int j = 0; j < 3; ++j) p.rows[3 * j + i] = t[4 * i + j];
        p.origin[i] = t[4 * i + 3];
    }
    return p;
}

const Entry* entry_of(const Explosion& e, const OccPath& path) {
    for (const Entry& x : e.entries)
        if (x.path == path) return &x;
    return nullptr;
}

// What the explosion does to the component: its own transform after
// those of its ancestors, outermost first.
ho::Place delta_of(const Explosion& e, const OccPath& path) {
    ho::Place delta;
    // Runs over the prefixes from the shortest to the full path. For {7, 12} it looks up {7} and
    // then {7, 12}; a prefix without an entry adds nothing, and with no entries at all the result
    // is the default Place.
    for (std::size_t k = 1; k <= path.size(); ++k) {
        const OccPath prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(k));
        if (const Entry* x = entry_of(e, prefix)) delta = delta.within(place_of_transform(x->transform));
    }
    return delta;
}

// Returns 1 for an own entry, 2 when only an ancestor has one and 0 for neither. With a single
// entry at {7}, path {7} gives 1, {7, 12} gives 2 and {8} gives 0. An identity entry still counts
// as 1.
int state_of(const Explosion& e, const OccPath& path) {
    if (entry_of(e, path)) return 1;
    for (std::size_t k = 1; k < path.size(); ++k)
        if (entry_of(e, OccPath(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(k)))) return 2;
    return 0;
}

bool same_place(const ho::Place& a, const ho::Place& b) {
    // Exact equality is meant: it only answers whether set_place would change anything, so a
    // tolerance would leave small moves unapplied.
    return std::equal(a.rows, a.rows + 9, b.rows) && std::equal(a.origin, a.origin + 3, b.origin);
}

// Puts a shadow where the explosion now shows its component.
void place_shadow(tag_t explosion, const OccPath& path, tag_t shadow) {
    const tag_t occ = occurrence_of_path(path);
    // A component that is no longer in the tree has no nominal place to start from. Its shadow
    // then stays where it is.
    const ho::Place* nominal = occ == 0 ? nullptr : ho::place_of(occ);
    const ho::Place* now = ho::place_of(shadow);
    if (!nominal || !now) return;
    // The place is worked out from the nominal one each time, not from the shadow's current place,
    // so repeated calls do not pile up moves.
    const ho::Place want = nominal->within(delta_of(*explosions.find(explosion), path));
    if (!same_place(want, *now)) ho::set_place(shadow, want.rows, want.origin);
}

// Goes over the living shadows of the whole explosion, not just the changed component's, because a
// move of a subassembly also carries the shadows of components below it.
void place_shadows(tag_t explosion) {
    for (const auto& [path, shadow] : explosions.find(explosion)->shadows)
        if (objects::is_alive(shadow)) place_shadow(explosion, path, shadow);
}

tag_t shadow_of(tag_t explosion, const OccPath& path, tag_t occ) {
    // One living shadow per path is reused. It is placed again before it is returned, since the
    // component's nominal place may have changed after the shadow was last placed. A dead shadow
    // is passed over and a new one made.
    for (const auto& [p, s] : explosions.find(explosion)->shadows)
        if (p == path && objects::is_alive(s)) {
            place_shadow(explosion, path, s);
            return s;
        }
    const ho::Place* nominal = ho::place_of(occ);
    if (!nominal) return 0;
    const ho::Place want = nominal->within(delta_of(*explosions.find(explosion), path));
    // The shadow is made in the explosion's part from the same prototype as the component, already
    // at its moved place. Both tables are then filled, so that it can be found from either side.
    const tag_t s = ho::make_part_occurrence(objects::require(explosion).part, nominal->prototype, want);
    shadows[s] = Shadow{explosion, path};
    explosions[explosion].shadows.emplace_back(path, s);
    return s;
}

void drop_shadow(tag_t shadow) {
    if (!objects::is_alive(shadow)) return;
    const tag_t part = objects::require(shadow).part;
    // Objects that belong to the shadow go first, while part_occurrence_of can still tie them to
    // it. The shadow itself is left out of the loop and destroyed last.
    for (tag_t t : objects::objects_of_part(part))
        if (t != shadow && ho::part_occurrence_of(t) == shadow) host::entity::destroy_with_dependents(t);
    host::entity::destroy_with_dependents(shadow);
}

const Shadow& require_shadow(const host::Call& call, tag_t t) {
    call.live(t);
    const Shadow* s = shadows.find(t);
    // A shadow whose explosion has no row is refused as well, which lets callers dereference
    // explosions.find(s.explosion) directly.
    if (!s || !explosions.find(s->explosion)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no shadow", t);
    return *s;
}

void require_view(const host::Call& call, tag_t view) { call.live_of_type(view, HOST_TYPE_VIEW); }

// The path of a component of the tree of the view's part.
OccPath view_component(const host::Call& call, tag_t view, tag_t component) {
    require_view(call, view);
    d::refresh_tree();
    if (d::session().root_part != objects::require(view).part)
        call.fail(HOST_ERR_BAD_ARGUMENT, "view %u shows no displayed assembly", view);
    // Unlike require_component, this takes the root too and gives it the empty path.
    return path_of_occurrence(call, component);
}

// True for a shadow and for an object that belongs to one. Neither needs saving, since shadow_of
// makes a shadow again from the stored entries when it is asked for.
bool is_unsaved(tag_t t) {
    if (shadows.find(t)) return true;
    const tag_t po = ho::part_occurrence_of(t);
    return po != 0 && po != t && shadows.find(po) != nullptr;
}
const bool unsaved_registered = (pf::register_unsaved(&is_unsaved), true);

// Objects of the class without a table row are skipped, so a caller may dereference
// explosions.find for each tag returned.
std::vector<tag_t> explosions_of(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t = objects::next_of_part(part, 0, is_explosion_object); t != 0;
         t = objects::next_of_part(part, t, is_explosion_object))
        if (explosions.find(t)) out.push_back(t);
    return out;
}

// ---- Part-file sections ----
//   "EXPL": a row per explosion: str name, u32 count and per entry a path
//     (u32 count, u32 entity ids of the instances) and 16 f64 transform.
//   "VWEX": a row per view with data: u32 its explosion's number (kNone:
//     none), u32 count and the erased components' paths.
// The reader refuses names out of 1..30 characters or used twice in the
// part, transforms that are no rigid motions, paths given twice, and
// explosions that are no explosions of the file.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

void write_path(pf::Writer& row, const OccPath& path) {
    row.u32(static_cast<std::uint32_t>(path.size()));
    for (std::uint32_t e : path) row.u32(e);
}

std::uint32_t count_in(pf::Reader& row, std::size_t bytes) {
    const std::uint32_t n = row.u32();
    // Checks the count against the bytes left before anything is sized by it; bytes is the least
    // one item can take. Dividing avoids the overflow that n * bytes could have. With 100 bytes
    // left and 132 per item the limit is 0, so a count of 1 is refused.
    if (n > row.left() / bytes) throw pf::FormatError("an explosion count beyond its row");
    return n;
}

OccPath read_path(pf::Reader& row) {
    OccPath p(count_in(row, 4));
    for (std::uint32_t& e : p) e = row.u32();
    return p;
}

// Only names and entries are written. The shadows are left out, in step with is_unsaved.
void write_explosions(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (explosions.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Explosion& e = *explosions.find(t);
        row.str(e.name);
        row.u32(static_cast<std::uint32_t>(e.entries.size()));
        for (const Entry& x : e.entries) {
            write_path(row, x.path);
            for (double v : x.transform) row.f64(v);
        }
    });
}

void read_explosions(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and moved into the table only after every one has passed, so a
    // FormatError part-way leaves the table without half of the file's explosions.
    std::vector<std::pair<tag_t, Explosion>> read;
    pf::read_rows(in, ctx, {"explosions", 8 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (!is_explosion_object(objects::require(t))) throw pf::FormatError("an explosion row of another object");
        Explosion e;
        e.name = row.str();
        if (e.name.empty() || e.name.size() > ASSY_MAX_NAME_CHARS) throw pf::FormatError("bad explosion name");
        for (const auto& r : read)
            if (r.second.name == e.name) throw pf::FormatError("an explosion name used twice");
        // An entry takes at least 132 bytes: 4 for the path's count and 16 * 8 for the transform.
        const std::uint32_t n = count_in(row, 4 + 16 * 8);
        for (std::uint32_t i = 0; i < n; ++i) {
            Entry x;
            x.path = read_path(row);
            // An empty path would stand for the root, which require_component refuses as well. A
            // repeated path would be hidden behind the first by entry_of.
            if (x.path.empty() || entry_of(e, x.path)) throw pf::FormatError("bad explosion entry");
            for (double& v : x.transform) v = row.f64();
            double rows9[9], origin[3];
            if (!MTX4_is_ortho_normal(x.transform) || !d::rigid(x.transform, rows9, origin))
                throw pf::FormatError("an explosion transform that is no rigid motion");
            e.entries.push_back(std::move(x));
        }
        read.emplace_back(t, std::move(e));
    });
    for (auto& [t, e] : read) explosions[t] = std::move(e);
    // Waits until the sections are read, because an explosion object may have no row at all, which
    // the row reader cannot notice. explosions_of would silently skip such an object, so the load
    // reports it instead. A null result means no complaint.
    ctx.after_sections([part = ctx.part]() -> const char* {
        for (tag_t t = objects::next_of_part(part, 0, is_explosion_object); t != 0;
             t = objects::next_of_part(part, t, is_explosion_object))
            if (!explosions.find(t)) return "an explosion without its entries";
        return nullptr;
    });
}

void write_views(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (const ViewData* v = view_data.find(t); v && objects::is_alive(t) && (v->explosion != 0 || !v->erased.empty()))
            rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const ViewData& v = *view_data.find(t);
        // A reference to an explosion that is dead or not part of this save becomes kNone, so the
        // file holds no number that read_views could not resolve.
        const bool kept = v.explosion != 0 && objects::is_alive(v.explosion) && ctx.written(v.explosion);
        row.u32(kept ? ctx.index(v.explosion) : kNone);
        row.u32(static_cast<std::uint32_t>(v.erased.size()));
        for (const OccPath& p : v.erased) write_path(row, p);
    });
}

void read_views(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, ViewData>> read;
    pf::read_rows(in, ctx, {"view explosions", 8 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("a view row of another object");
        ViewData v;
        const std::uint32_t e = row.u32();
        if (e != kNone) {
            // Only the object's class is looked at, not the explosions table, so this section does
            // not depend on "EXPL" having been read before it. Number 0 is refused.
            const objects::Object* o = e == 0 ? nullptr : objects::find(ctx.tag_of(e));
            if (!o || !is_explosion_object(*o)) throw pf::FormatError("a view shown through no explosion");
            v.explosion = o->tag;
        }
        // The smallest path is an empty one, which takes just the 4 bytes of its count.
        const std::uint32_t n = count_in(row, 4);
        for (std::uint32_t i = 0; i < n; ++i) {
            OccPath p = read_path(row);
            if (std::find(v.erased.begin(), v.erased.end(), p) != v.erased.end())
                throw pf::FormatError("a component erased twice");
            v.erased.push_back(std::move(p));
        }
        read.emplace_back(t, std::move(v));
    });
    for (auto& [t, v] : read) view_data[t] = std::move(v);
}

// The comma expression runs both registrations while the program's static objects are set up; the
// bool only gives them a place to run.
const bool sections_registered =
    (pf::register_section({{'E', 'X', 'P', 'L'}, write_explosions, read_explosions}),
     pf::register_section({{'V', 'W', 'E', 'X'}, write_views, read_views}), true);

}  // namespace

// Climbs from the occurrence to the root and collects entity ids innermost first, then turns them
// round: {12, 7} on the way up becomes {7, 12}. The root gives an empty path, and a tag that is no
// node of the tree raises the class error.
OccPath path_of_occurrence(const host::Call& call, unsigned int part_occurrence) {
    OccPath up;
    tag_t occ = part_occurrence;
    for (const d::Node* n = &d::require_node(call, occ); n->parent != 0; n = &d::require_node(call, occ)) {
        up.push_back(objects::require(n->instance).eid);
        occ = n->parent;
    }
    return OccPath(up.rbegin(), up.rend());
}

// The reverse of path_of_occurrence: goes down one level per id, looking for the child whose
// instance has it. An empty path gives the root, and 0 comes back as soon as a level has no match.
unsigned int occurrence_of_path(const OccPath& path) {
    tag_t occ = root_occurrence();
    for (std::uint32_t eid : path) {
        if (occ == 0) return 0;
        tag_t next = 0;
        for (tag_t c : d::children_of(occ)) {
            const d::Node* n = d::nodes().find(c);
            const objects::Object* inst = n ? objects::find(n->instance) : nullptr;
            if (inst && inst->eid == eid) next = c;
        }
        occ = next;
    }
    return occ;
}

// A query that neither raises for a bad tag nor refreshes the tree: it reads the nodes as they
// stand and returns -1 for an unknown explosion or component. The other results are those of
// state_of. The transform is written only for result 1, so the caller must not read it otherwise.
int explosion_state(unsigned int explosion, unsigned int component, double transform[16]) {
    const Explosion* e = explosions.find(explosion);
    const d::Node* n = d::nodes().find(component);
    if (!e || !n || !objects::is_alive(component)) return -1;
    OccPath up;
    for (tag_t occ = component; n && n->parent != 0; n = d::nodes().find(occ)) {
        up.push_back(objects::require(n->instance).eid);
        occ = n->parent;
    }
    const OccPath path(up.rbegin(), up.rend());
    if (const Entry* x = entry_of(*e, path)) std::copy(x->transform, x->transform + 16, transform);
    return state_of(*e, path);
}

void set_erased_paths(unsigned int view, const std::vector<OccPath>& erased) {
    const ViewData* now = view_data.find(view);
    // An equal list returns before the row is opened for change. A view without a row gets one
    // even for an empty list, but write_views leaves such a row out.
    if (now && now->erased == erased) return;
    view_data[view].erased = erased;
}

}  // namespace host::assembly

namespace ha = host::assembly;
using namespace host::assembly;

extern "C" {

unsigned int ASSY_create_explosion(unsigned int assembly, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, assembly);
    int status;
    if (call.status(status)) return static_cast<unsigned int>(status);
    if (call.live(assembly).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", assembly);
    call.need(name, "the name");
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > ASSY_MAX_NAME_CHARS) call.fail(ASSY_ERR_NAME_TOO_LONG, "an explosion name of %zu characters", n);
    // Needs the part to be the displayed one and to have at least one component, so the tree is
    // refreshed before the session and the children are looked at.
    host::assembly::detail::refresh_tree();
    const tag_t root = root_occurrence();
    if (root == 0 || host::assembly::detail::session().root_part != assembly ||
        host::assembly::detail::children_of(root).empty())
        call.fail(ASSY_ERR_NO_COMPONENTS, "part %u is no displayed assembly", assembly);
    // Names are unique within one part and compared exactly, so upper and lower case differ and
    // another part may use the same name. read_explosions refuses a file that breaks this.
    for (tag_t t : ha::explosions_of(assembly))
        if (ha::explosions.find(t)->name == name) call.fail(ASSY_ERR_EXPLOSION_NAME_IN_USE, "explosion %s", name);
    const tag_t t = host::objects::create({.cls = ha::kExplosionClass, .type = 0, .subtype = 0, .part = assembly, .name = {}});
    ha::explosions[t] = ha::Explosion{name, {}, {}};
    return t;
}

void ASSY_delete_explosion(unsigned int explosion) {
    auto call = HOST_ENTRY(explosion);
    const ha::Explosion& e = ha::require_explosion(call, explosion);
    // A copy, because destroying the shadows below may change the row that e refers to.
    const std::vector<std::pair<OccPath, tag_t>> made = e.shadows;
    const tag_t part = host::objects::require(explosion).part;
    // Views are set back to 0 before the explosion goes. Looking in its own part is enough, as
    // ES_SHADOW_set_shadow_for_view refuses a view of another part.
    for (tag_t t : host::objects::objects_of_part(part))
        if (const ha::ViewData* v = ha::view_data.find(t); v && v->explosion == explosion) ha::view_data[t].explosion = 0;
    for (const auto& m : made) ha::drop_shadow(m.second);
    host::objects::destroy(explosion);
}

void ASSY_explode_component(unsigned int explosion, unsigned int component, const double transform[16]) {
    auto call = HOST_ENTRY(explosion, component, transform);
    ha::require_explosion(call, explosion);
    const OccPath path = ha::require_component(call, explosion, component);
    ha::require_rigid(call, transform);
    // The row is opened for change only after the path and the transform have been accepted, so a
    // refused call leaves the explosion as it was.
    ha::Explosion& e = ha::explosions[explosion];
    auto it = std::find_if(e.entries.begin(), e.entries.end(), [&](const ha::Entry& x) { return x.path == path; });
    // The empty braces give the new entry a transform of sixteen zeros, not the identity default
    // of Entry, so the copy that follows has to fill it.
    if (it == e.entries.end()) it = e.entries.insert(e.entries.end(), ha::Entry{path, {}});
    // The new transform replaces the old one and is not added to it: moving by 10 and then by 5
    // along X leaves 5.
    std::copy(transform, transform + 16, it->transform);
    ha::place_shadows(explosion);
}

// Stores an identity move instead of removing the entry, so the status becomes 1, not 0. Moves of
// the ancestors still apply, and the component stays displaced while its subassembly is.
void ASSY_unexplode_comp_to_nominal(unsigned int explosion, unsigned int component) {
    auto call = HOST_ENTRY(explosion, component);
    ha::require_explosion(call, explosion);
    const OccPath path = ha::require_component(call, explosion, component);
    ha::Explosion& e = ha::explosions[explosion];
    auto it = std::find_if(e.entries.begin(), e.entries.end(), [&](const ha::Entry& x) { return x.path == path; });
    if (it == e.entries.end()) it = e.entries.insert(e.entries.end(), ha::Entry{path, {}});
    std::copy(ha::kIdentity, ha::kIdentity + 16, it->transform);
    ha::place_shadows(explosion);
}

// Removes the component's own entry, after which its status is 2 if an ancestor has one and 0
// otherwise. Without an entry it returns before the row is opened for change.
void ASSY_unexplode_component(unsigned int explosion, unsigned int component) {
    auto call = HOST_ENTRY(explosion, component);
    ha::require_explosion(call, explosion);
    const OccPath path = ha::require_component(call, explosion, component);
    if (!ha::entry_of(*ha::explosions.find(explosion), path)) return;
    std::erase_if(ha::explosions[explosion].entries, [&](const ha::Entry& x) { return x.path == path; });
    ha::place_shadows(explosion);
}

void ASSY_ask_explosion_vector(unsigned int component, double vector[3]) {
    auto call = HOST_ENTRY(component, vector);
    call.need(vector, "the vector");
    call.live(component);
    if (const ha::Shadow* s = ha::shadows.find(component); s && ha::explosions.find(s->explosion)) {
        // The vector is the origin of the combined move, ancestors included. With a shift of (10,
        // 0, 0) on the subassembly and (0, 5, 0) on the component it is (10, 5, 0).
        const host::occurrences::Place delta = ha::delta_of(*ha::explosions.find(s->explosion), s->path);
        std::copy(delta.origin, delta.origin + 3, vector);
        return;
    }
    ha::path_of_occurrence(call, component);  // a part occurrence of the tree, or the class error
    vector[0] = vector[1] = vector[2] = 0.0;
}

// Makes the shadow on the first request and returns the same one afterwards while it lives. A
// component without any move gets one too, at its nominal place.
unsigned int OCC_ask_shadow_part_occ(unsigned int explosion, unsigned int component) {
    auto call = HOST_ENTRY(explosion, component);
    ha::require_explosion(call, explosion);
    const OccPath path = ha::require_component(call, explosion, component);
    return ha::shadow_of(explosion, path, component);
}

unsigned int OCC_ask_shadow_occurrence(unsigned int explosion, unsigned int object) {
    auto call = HOST_ENTRY(explosion, object);
    ha::require_explosion(call, explosion);
    call.live(object);
    // A shadow asked about under its own explosion is its own answer; under another explosion the
    // result is 0.
    if (const ha::Shadow* s = ha::shadows.find(object)) return s->explosion == explosion ? object : 0;
    host::assembly::detail::refresh_tree();
    // An assembly that is not displayed gives 0 here, where require_component would raise.
    if (host::assembly::detail::session().root_part != host::objects::require(explosion).part) return 0;
    const tag_t po = host::occurrences::part_occurrence_of(object);
    if (po == 0 || !host::assembly::detail::nodes().find(po)) return 0;
    const OccPath path = ha::path_of_occurrence(call, po);
    if (path.empty()) return 0;
    const tag_t shadow = ha::shadow_of(explosion, path, po);
    // For the part occurrence itself the shadow is the answer. For an object inside it, the search
    // goes through the shared prototype: the occurrence of the same prototype object under the
    // shadow.
    if (po == object || shadow == 0) return shadow;
    return OCC_find_occurrence(shadow, OCC_ask_prototype_of_occ(object));
}

int ASSY_ask_explosion_status(unsigned int shadow) {
    auto call = HOST_ENTRY(shadow);
    if (int scripted; call.status(scripted)) return scripted;
    const ha::Shadow& s = ha::require_shadow(call, shadow);
    return ha::state_of(*ha::explosions.find(s.explosion), s.path);
}

// Gives only the component's own entry. A shadow moved just by an ancestor returns 0 with the
// transform untouched, although ASSY_ask_explosion_vector reports that move.
int ASSY_ask_explosion_transform(unsigned int shadow, double transform[16]) {
    auto call = HOST_ENTRY(shadow, transform);
    if (int scripted; call.status(scripted)) return scripted;
    call.need(transform, "the transform");
    const ha::Shadow& s = ha::require_shadow(call, shadow);
    const ha::Entry* x = ha::entry_of(*ha::explosions.find(s.explosion), s.path);
    if (!x) return 0;
    std::copy(x->transform, x->transform + 16, transform);
    return 1;
}

void ASSY_copy_explosion(unsigned int from_explosion, unsigned int from_component, unsigned int to_explosion,
                         unsigned int to_component) {
    auto call = HOST_ENTRY(from_explosion, from_component, to_explosion, to_component);
    ha::require_explosion(call, from_explosion);
    ha::require_explosion(call, to_explosion);
    const OccPath from = ha::require_component(call, from_explosion, from_component);
    const OccPath to = ha::require_component(call, to_explosion, to_component);
    const ha::Entry* x = ha::entry_of(*ha::explosions.find(from_explosion), from);
    // The transform is copied out first because both components may be in the same explosion, and
    // erasing from its entries can move or remove the one x points to.
    double t[16];
    const bool has = x != nullptr;
    if (has) std::copy(x->transform, x->transform + 16, t);
    ha::Explosion& e = ha::explosions[to_explosion];
    // The target's entry goes even when the source has none, so copying from an unmoved component
    // clears the target's own move.
    std::erase_if(e.entries, [&](const ha::Entry& y) { return y.path == to; });
    if (has) {
        e.entries.push_back(ha::Entry{to, {}});
        std::copy(t, t + 16, e.entries.back().transform);
    }
    ha::place_shadows(to_explosion);
}

void ASSY_ask_explosions(unsigned int assembly, int* count, unsigned int** explosions) {
    auto call = HOST_ENTRY(assembly, count, explosions);
    call.need(count, "the count");
    call.need(explosions, "the array");
    if (call.live(assembly).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", assembly);
    const std::vector<tag_t> all = ha::explosions_of(assembly);
    *count = static_cast<int>(all.size());
    *explosions = nullptr;
    // With no explosions the caller gets a count of 0 and a null array, and nothing is allocated.
    if (all.empty()) return;
    *explosions = static_cast<unsigned int*>(SM_alloc(all.size() * sizeof(unsigned int)));
    std::copy(all.begin(), all.end(), *explosions);
}

char* ASSY_ask_explosion_name(unsigned int explosion) {
    auto call = HOST_ENTRY(explosion);
    const std::string& name = ha::require_explosion(call, explosion).name;
    // One byte more than the length, so that the copy takes the terminating zero along.
    char* out = static_cast<char*>(SM_alloc(name.size() + 1));
    std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

void ES_SHADOW_set_shadow_for_view(unsigned int explosion, unsigned int view, int flag) {
    auto call = HOST_ENTRY(explosion, view, flag);
    ha::require_view(call, view);
    if (flag != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d", flag);
    if (explosion != 0) {
        ha::require_explosion(call, explosion);
        if (host::objects::require(explosion).part != host::objects::require(view).part)
            call.fail(HOST_ERR_BAD_ARGUMENT, "explosion %u is of another part than view %u", explosion, view);
    }
    const ha::ViewData* v = ha::view_data.find(view);
    // A view without a row counts as having explosion 0, so clearing it makes no row and setting
    // the same explosion again changes nothing.
    if ((v ? v->explosion : 0) == explosion) return;
    ha::view_data[view].explosion = explosion;
}

unsigned int ES_SHADOW_ask_shadow_for_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    ha::require_view(call, view);
    const ha::ViewData* v = ha::view_data.find(view);
    // A stored tag whose explosion has died reads as 0.
    return v && host::objects::is_alive(v->explosion) ? v->explosion : 0;
}

void ES_VDE_erase_comp_in_view(unsigned int view, unsigned int component) {
    auto call = HOST_ENTRY(view, component);
    const OccPath path = ha::view_component(call, view, component);
    const ha::ViewData* v = ha::view_data.find(view);
    // A second erase of the same path must add nothing, because read_views refuses a file in which
    // a view lists a path twice.
    if (v && std::find(v->erased.begin(), v->erased.end(), path) != v->erased.end()) return;
    ha::view_data[view].erased.push_back(path);
}

void ES_VDE_unerase_comp_in_view(unsigned int view, unsigned int component) {
    auto call = HOST_ENTRY(view, component);
    const OccPath path = ha::view_component(call, view, component);
    const ha::ViewData* v = ha::view_data.find(view);
    // Only the exact path is taken back: a component whose subassembly was erased, but not the
    // component itself, has no path of its own to remove.
    if (!v || std::find(v->erased.begin(), v->erased.end(), path) == v->erased.end()) return;
    std::erase(ha::view_data[view].erased, path);
}

int ES_VDE_is_component_erased(unsigned int view, unsigned int component) {
    auto call = HOST_ENTRY(view, component);
    if (int scripted; call.status(scripted)) return scripted;
    const OccPath path = ha::view_component(call, view, component);
    const ha::ViewData* v = ha::view_data.find(view);
    // Looks for the component's own path only, so with {7} erased the component {7, 12} still
    // answers 0.
    return v && std::find(v->erased.begin(), v->erased.end(), path) != v->erased.end() ? 1 : 0;
}

}  // extern "C"

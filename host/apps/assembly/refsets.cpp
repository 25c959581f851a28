// Reference-set members, default names, component sets, instance intent
// and suppression (host/apps/assembly/refsets.h).
#include "host/apps/assembly/refsets.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/assembly_state.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/component_names.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

HOST_CODE_TEXTS(HOST_REFSET_CODES);

namespace host::assembly::detail {

namespace pf = host::part_file;
namespace fs = std::filesystem;

namespace {

// ---- State ----

// The links of a reference set to its members, in the order added.
struct Links {
    // Both adding routines put a member in once, and a face or edge as its body, so lookups must
    // compare with the tag member_of gives.
    std::vector<tag_t> members;
};
// Like the other tables below, built on first use and not deleted, so no destructor runs on it at
// exit. A set without an entry counts as empty.
host::TagTable<Links>& links() {
    static auto* const t = new host::TagTable<Links>("reference set members");
    return *t;
}

// The default reference-set names of a part.
struct Defaults {
    // Kept as the caller spelled them; their order is the order in which default_set_for tries
    // them.
    std::vector<std::string> names;
};
host::TagTable<Defaults>& defaults() {
    static auto* const t = new host::TagTable<Defaults>("default reference sets");
    return *t;
}

// A component set: members with their options; `all` for the set of all
// components of the part.
struct CSet {
    // Option 0 lets a nested set be expanded, 1 keeps it whole; a plain component has option 0.
    std::vector<std::pair<tag_t, int>> members;
    // When true, members stays empty and members_of works the list out from the part's instances.
    bool all = false;
};
host::TagTable<CSet>& csets() {
    static auto* const t = new host::TagTable<CSet>("component sets");
    return *t;
}

// How the file of an instance's child part is to be found. An instance without an entry is treated
// as having these initial values.
struct Intent {
    int mode = ASSY_INTENT_AS_RECORDED;
    // Filled for ASSY_INTENT_FILE and empty for the other modes; intent_of and read_intents both
    // hold to this.
    std::string file;
};
host::TagTable<Intent>& intents() {
    static auto* const t = new host::TagTable<Intent>("instance intents");
    return *t;
}

// The state of an instance and the expression that may drive it. No entry means not suppressed and
// not driven.
struct Suppression {
    bool suppressed = false;
    // 0 for none. The tag may outlive the expression, so users test that it is alive first.
    tag_t expression = 0;
};
host::TagTable<Suppression>& suppression() {
    static auto* const t = new host::TagTable<Suppression>("instance suppression");
    return *t;
}

// The class is registered once, on the first call, so static initialisers may ask for it in
// whatever order they run.
OM_class_t cset_class() {
    static const OM_class_t c = host::objects::register_class("CSET_component_set_c", OM_CLASS_OBJECT);
    return c;
}

// Makes the tables and the class during static initialisation instead of at the first request that
// needs them.
const bool tables_made = (links(), defaults(), csets(), intents(), suppression(), cset_class(), true);

// The object list of lm01_ ... lm02_ (a session list).
struct ObjectList {
    // True between lm01_ and lm02_, the time in which lm14_ may add. The objects stay after
    // closing, for k6413_ to take.
    bool open = false;
    std::vector<tag_t> objects;
};
ObjectList& object_list() { return host::service_state<ObjectList>("object list"); }

// Largest error allowed in each dot product of two matrix rows; the handedness test sums three
// differences and allows three times as much.
constexpr double kFrameTolerance = 1e-10;
// In bytes of the name, checked when an intent is given and again when one is read from a part
// file.
constexpr std::size_t kMaxIntentFile = 256;

// ---- Reference sets ----

const host::objects::Object& require_set(const host::Call& call, tag_t refset) {
    return call.live_of_type(refset, HOST_TYPE_REFSET);
}

// A face or edge stands for its body.
tag_t member_of(tag_t object) {
    // The object must be alive. A face or edge for which no body is found stands for itself.
    const host::objects::Object& o = host::objects::require(object);
    if (o.type == HOST_TYPE_SOLID && o.subtype != HOST_SUBTYPE_BODY) {
        tag_t body = 0;
        es7009_(&object, &body);
        if (body != 0) return body;
    }
    return object;
}

// The member an object gives, checked: an object of the set's part that
// is neither the part nor a reference set nor a component set.
tag_t checked_member(const host::Call& call, tag_t refset, tag_t object) {
    // The tests run on the object as given, before it is exchanged for its body. Occurrences of
    // the tree are refused too: a set holds objects of its own part.
    const host::objects::Object& o = call.live(object);
    const tag_t part = host::objects::require(refset).part;
    if (o.cls == OM_CLASS_PART || o.part != part)
        call.fail(HOST_ERR_WRONG_CLASS, "object %u is no object of the set's part %u", object, part);
    if (o.type == HOST_TYPE_REFSET || o.cls == cset_class() || in_tree(object))
        call.fail(HOST_ERR_WRONG_CLASS, "object %u cannot be a member of a reference set", object);
    return member_of(object);
}

// Compares tags as they are and does not turn a face into its body; callers do that first through
// member_of or checked_member.
bool holds(tag_t refset, tag_t object) {
    const Links* l = links().find(refset);
    return l && std::find(l->members.begin(), l->members.end(), object) != l->members.end();
}

// A tag that is no part gives an empty list, so callers need not test it. Both type and class must
// match for an object to count as a set.
std::vector<tag_t> sets_of_part(tag_t part) {
    std::vector<tag_t> out;
    if (!host::objects::part_info(part)) return out;
    for (tag_t t : host::objects::objects_of_part(part))
        if (host::objects::require(t).type == HOST_TYPE_REFSET && host::objects::require(t).cls == OM_CLASS_RM_ENTITY)
            out.push_back(t);
    return out;
}

// The sets of the object's part that hold it.
std::vector<tag_t> sets_holding(tag_t object) {
    std::vector<tag_t> out;
    const host::objects::Object* o = host::objects::find(object);
    if (!o) return out;
    // The exchange for the body is made once here, since holds compares plain tags; asking with a
    // face finds the sets that hold its body.
    const tag_t m = o->type == HOST_TYPE_SOLID && o->subtype != HOST_SUBTYPE_BODY ? member_of(object) : object;
    for (tag_t s : sets_of_part(o->part))
        if (holds(s, m)) out.push_back(s);
    return out;
}

// The copy belongs to the caller. An empty list gives null without an allocation, which goes with
// a count of 0.
unsigned int* copy_tags(const std::vector<tag_t>& tags) {
    if (tags.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(tags.size() * sizeof(unsigned int)));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

// Tests that the matrix rows are unit vectors, at right angles to each other and right-handed.
bool orthonormal(const double m[9]) {
    for (int k = 0; k < 9; ++k)
        if (!std::isfinite(m[k])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double dot = m[3 * i] * m[3 * j] + m[3 * i + 1] * m[3 * j + 1] + m[3 * i + 2] * m[3 * j + 2];
            // Written as "not within" so that a NaN, which fails every comparison, is refused as
            // well.
            if (!(std::abs(dot - (i == j ? 1.0 : 0.0)) <= kFrameTolerance)) return false;
        }
    // The dot products also accept a mirrored frame, so X cross Y is compared with Z. For rows
    // (1,0,0), (0,1,0), (0,0,-1) the cross product is (0,0,1), the differences add up to 2 and the
    // matrix is refused.
    const double z[3] = {m[1] * m[5] - m[2] * m[4], m[2] * m[3] - m[0] * m[5], m[0] * m[4] - m[1] * m[3]};
    return std::abs(z[0] - m[6]) + std::abs(z[1] - m[7]) + std::abs(z[2] - m[8]) <= 3 * kFrameTolerance;
}

// Either pointer may be null, which leaves that half unchecked; es6414_ passes just an origin and
// es6415_ just a matrix.
void require_frame(const host::Call& call, const double* matrix, const double* origin) {
    if (matrix && !orthonormal(matrix))
        call.fail(ASSY_ERR_BAD_ORIENTATION, "the orientation is not orthonormal within %g", kFrameTolerance);
    if (origin && !(std::isfinite(origin[0]) && std::isfinite(origin[1]) && std::isfinite(origin[2])))
        call.fail(ASSY_ERR_BAD_ORIENTATION, "the origin is not finite");
}

// The null test has to come first, as the later ones read the text.
void check_set_name(const host::Call& call, const char* name) {
    call.need(name, "the name");
    check_name(call, name);
    if (!*name) call.fail(HOST_ERR_BAD_ARGUMENT, "an empty name");
    if (!host::part_rules::valid_name(name)) call.fail(HOST_ERR_BAD_ARGUMENT, "a name no part file keeps");
}

void modified(tag_t object) { host::parts::mark_modified(host::objects::require(object).part); }

// ---- Component sets ----

const host::objects::Object& require_cset(const host::Call& call, tag_t cset) {
    // The table entry is required besides the class, so callers may use csets().find(cset) without
    // a null test.
    const host::objects::Object& o = call.live(cset);
    if (o.cls != cset_class() || !csets().find(cset)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no component set", cset);
    return o;
}

// A part occurrence stands for its instance.
tag_t instance_of_component(tag_t component) {
    // A tag that is neither instance nor part occurrence comes back unchanged, nested sets
    // included, so the caller still has to check what it got. An occurrence with no instance gives
    // 0.
    if (instances().find(component)) return component;
    if (const Node* n = nodes().find(component)) return n->instance;
    return component;
}

// Answers a copy, which stays valid when the set changes later. For the set of all components the
// list is made afresh from the part's instances at each call, with option 0.
std::vector<std::pair<tag_t, int>> members_of(tag_t cset) {
    const CSet* c = csets().find(cset);
    if (!c) return {};
    if (!c->all) return c->members;
    std::vector<std::pair<tag_t, int>> out;
    for (tag_t i : instances_of(host::objects::require(cset).part)) out.emplace_back(i, 0);
    return out;
}

// The members, nested sets expanded unless kept whole; each once.
void expand(tag_t cset, std::vector<tag_t>& out, std::set<tag_t>& seen, bool all_nested) {
    // `seen` collects the sets visited, the starting one included. It stops a set reached by two
    // ways from being walked twice, and callers use it to learn which sets lie below.
    if (!seen.insert(cset).second) return;
    for (const auto& [m, option] : members_of(cset)) {
        if (!host::objects::is_alive(m)) continue;
        // With all_nested false, a set A of instance 1, set B (option 0) and set C (option 1),
        // where B holds instances 1 and 2, gives 1, 2, C. With true, the members of C come in
        // place of C.
        if (csets().find(m) && (all_nested || option == 0)) {
            expand(m, out, seen, all_nested);
        } else if (std::find(out.begin(), out.end(), m) == out.end()) {
            out.push_back(m);
        }
    }
}

// ---- Intent ----

Intent intent_of(const host::Call& call, const ASSY_instance_intent_t* intent) {
    // Checks an intent from a caller and copies it, so the caller's file text need not live on.
    call.need(intent, "the intent");
    Intent i;
    i.mode = intent->mode;
    if (i.mode < ASSY_INTENT_AS_RECORDED || i.mode > ASSY_INTENT_FILE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "intent mode %d", i.mode);
    // A file name belongs to the named-file mode alone. In the other modes a non-null pointer is
    // refused, even to an empty text.
    if (i.mode == ASSY_INTENT_FILE) {
        if (!intent->file || !*intent->file) call.fail(HOST_ERR_BAD_ARGUMENT, "a named-file intent without a file");
        if (std::strlen(intent->file) > kMaxIntentFile) call.fail(HOST_ERR_BAD_ARGUMENT, "an intent file name too long");
        i.file = intent->file;
    } else if (intent->file) {
        call.fail(HOST_ERR_BAD_ARGUMENT, "a file given with intent mode %d", i.mode);
    }
    return i;
}

// The directories to look in, in order: that of the recorded file, then each search directory
// followed by its subdirectories at all depths where asked for.
std::vector<fs::path> search_places(const std::string& recorded) {
    std::vector<fs::path> out;
    std::error_code ec;
    const fs::path own = fs::path(recorded).parent_path();
    // A bare file name has no directory part, so the current directory stands in: "a/b.prt" gives
    // "a", "b.prt" gives ".".
    out.push_back(own.empty() ? fs::path(".") : own);
    for (const host::parts::SearchDirectory& d : host::parts::search_directories()) {
        out.emplace_back(d.path);
        if (!d.subdirectories) continue;
        std::vector<fs::path> below;
        for (fs::recursive_directory_iterator it(d.path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec)) below.push_back(it->path());
        // The order in which a file system lists directories is not fixed; sorting makes the first
        // match the same from run to run.
        std::sort(below.begin(), below.end());
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// The file an intent resolves to ("" for none).
std::string resolve(tag_t instance, const Instance& inst, const Intent& intent) {
    // The std::error_code forms are used throughout, so an unreadable place counts as having no
    // match instead of throwing.
    std::error_code ec;
    // The recorded name is relative to the parent's directory.
    const std::string recorded = host::parts::listed_file(host::objects::require(instance).part, inst.file);
    // A named file is taken or refused as it stands, with no search elsewhere.
    if (intent.mode == ASSY_INTENT_FILE) return fs::is_regular_file(intent.file, ec) ? intent.file : "";
    if (intent.mode == ASSY_INTENT_AS_RECORDED) {
        if (fs::is_regular_file(recorded, ec)) return recorded;
        // When the recorded path has no file, its bare name is tried in each search place and the
        // first hit wins.
        const fs::path leaf = fs::path(recorded).filename();
        for (const fs::path& dir : search_places(recorded))
            if (fs::is_regular_file(dir / leaf, ec)) return (dir / leaf).string();
        return "";
    }
    // The newest file of the same part.
    std::string best;
    // Read only after `best` is filled, so its starting value does not matter.
    fs::file_time_type newest{};
    for (const fs::path& dir : search_places(recorded)) {
        // One directory level is enough, because search_places already lists the subdirectories as
        // places of their own.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".prt") continue;
            host::parts::FileSummary s;
            // Files are matched by the part's uid and not by name, so a renamed file is found. An
            // empty uid matches nothing, which also leaves an instance without a recorded uid with
            // no result.
            if (host::parts::read_summary(it->path().string(), s) != 0 || s.uid.empty() || s.uid != inst.uid) continue;
            const fs::file_time_type when = fs::last_write_time(it->path(), ec);
            if (ec) continue;
            // A later file has to be strictly newer, so of two files with the same time the one
            // found first stays.
            if (best.empty() || when > newest) {
                best = it->path().string();
                newest = when;
            }
        }
        ec.clear();
    }
    return best;
}

// ---- Suppression ----

bool is_suppressed(tag_t instance) {
    const Suppression* s = suppression().find(instance);
    return s && s->suppressed;
}

// Shared by the suppress and unsuppress routines, which pass their own name for the entry.
// Refusals go into codes one by one while the call answers 0: for a live instance and a dead tag
// the codes are 0 and HOST_ERR_DEAD_TAG, and the first is still changed.
int bulk(const char* name, int count, const unsigned int* list, int* codes, bool suppress) {
    auto call = HOST_ENTRY_AS(name, count, list, codes);
    int status;
    if (call.status(status)) return status;
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) {
        call.need(list, "the instances");
        call.need(codes, "the codes");
    }
    bool changed = false;
    for (int k = 0; k < count; ++k) {
        // A test may script a code per instance: that instance is refused.
        codes[k] = static_cast<int>(call.int_out(static_cast<std::size_t>(k), 0));
        if (codes[k] != 0) continue;
        const host::objects::Object* o = host::objects::find(list[k]);
        if (!o) {
            codes[k] = HOST_ERR_DEAD_TAG;
            continue;
        }
        if (!instances().find(list[k])) {
            codes[k] = HOST_ERR_WRONG_CLASS;
            continue;
        }
        // An instance already in the wanted state keeps code 0, and its part is not marked as
        // modified.
        if (is_suppressed(list[k]) == suppress) continue;
        // An expression stays linked, so the next follow_suppression sets the state from its value
        // again.
        suppression()[list[k]].suppressed = suppress;
        host::parts::mark_modified(o->part);
        changed = true;
    }
    // A suppressed instance has no occurrences: the tree changes.
    if (changed) {
        tree_changed();
        refresh_tree();
    }
    return 0;
}

// The update sets the state of every instance driven by an expression.
void follow_suppression() {
    bool changed = false;
    for (tag_t t : host::objects::objects_of_type(HOST_TYPE_COMPONENT)) {
        const Suppression* s = suppression().find(t);
        if (!s || s->expression == 0 || !host::objects::is_alive(s->expression)) continue;
        double value = 1;
        // An expression that cannot be evaluated leaves the instance as it was.
        if (EXP_ask_value_of_exp_tag(s->expression, &value) != 0) continue;
        // Exactly 0 suppresses; other values, such as 1 or -0.5, bring the instance back.
        const bool want = value == 0.0;
        if (want == s->suppressed) continue;
        // The entry was found above, so edit has one to give.
        suppression().edit(t)->suppressed = want;
        changed = true;
    }
    if (changed) {
        tree_changed();
        refresh_tree();
    }
}
// Registered during static initialisation, so the feature update calls the function without
// further setup.
const bool followed = (host::feature::add_follower(follow_suppression), true);

// ---- Sections ----

// Section "RMEM": a row per reference set: u32 count, u32 member numbers
// (members written with the part).
void write_members(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const Links* l = links().find(t);
        if (!l) return;
        // Dead members and those not written are dropped before the count is written, so count and
        // list agree.
        std::vector<std::uint32_t> numbers;
        for (tag_t m : l->members)
            if (host::objects::is_alive(m) && ctx.written(m)) numbers.push_back(ctx.index(m));
        // A set left without members gets no row; after loading it has no entry in links(), which
        // readers take as empty.
        if (numbers.empty()) return;
        row.u32(static_cast<std::uint32_t>(numbers.size()));
        for (std::uint32_t n : numbers) row.u32(n);
    });
}

void read_members(pf::Reader& in, pf::LoadContext& ctx) {
    // Collected first and put into the table when all rows are good, so a format error leaves no
    // half-read section behind. The other readers below work the same way.
    std::vector<std::pair<tag_t, Links>> read;
    pf::read_rows(in, ctx, {"reference set members", 8 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).type != HOST_TYPE_REFSET) throw pf::FormatError("members of no reference set");
        const std::uint32_t n = row.u32();
        // Each member takes 4 bytes, so with 12 bytes left a count of 3 passes and 4 is refused,
        // before the loop starts on a damaged count.
        if (n > row.left() / 4) throw pf::FormatError("a member count the row cannot hold");
        Links l;
        for (std::uint32_t k = 0; k < n; ++k) {
            const tag_t m = ctx.tag_of(row.u32());
            const host::objects::Object& o = host::objects::require(m);
            // The same kinds that checked_member turns away, so a file cannot bring in what a call
            // could not add.
            if (m == ctx.part || o.type == HOST_TYPE_REFSET || o.cls == cset_class())
                throw pf::FormatError("a reference set member of a kind no set holds");
            l.members.push_back(m);
        }
        read.emplace_back(t, std::move(l));
    });
    for (auto& [t, l] : read) links()[t] = std::move(l);
}

// Section "RDEF": the part's row: u32 count, the names.
void write_defaults(pf::Writer& out, const pf::SaveContext& ctx) {
    // The names belong to the part and not to one of its objects, hence the different flag and the
    // test against ctx.part.
    pf::write_object_rows(out, ctx, true, [&](pf::Writer& row, tag_t t) {
        const Defaults* d = defaults().find(t);
        if (!d || d->names.empty() || t != ctx.part) return;
        row.u32(static_cast<std::uint32_t>(d->names.size()));
        for (const std::string& n : d->names) row.str(n);
    });
}

void read_defaults(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Defaults>> read;
    pf::read_rows(in, ctx, {"default reference sets", 8 + 4, true}, [&](tag_t t, pf::Reader& row) {
        if (t != ctx.part) throw pf::FormatError("default reference sets of an object");
        const std::uint32_t n = row.u32();
        if (n > row.left() / 4) throw pf::FormatError("a name count the row cannot hold");
        Defaults d;
        for (std::uint32_t k = 0; k < n; ++k) {
            d.names.push_back(row.str());
            // The reader repeats the limits on length and emptiness, as the text comes from a file
            // and not through check_set_name.
            if (d.names.back().empty() || d.names.back().size() > ASSY_MAX_NAME_CHARS)
                throw pf::FormatError("a bad default reference set name");
        }
        read.emplace_back(t, std::move(d));
    });
    for (auto& [t, d] : read) defaults()[t] = std::move(d);
}

// Section "CSET": a row per component set: i32 all, u32 count, per member
// u32 number and i32 option (members written with the part).
void write_csets(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const CSet* c = csets().find(t);
        // An empty set still gets a row, unlike in "RMEM": without a table entry after loading,
        // require_cset would refuse the object.
        if (!c) return;
        std::vector<std::pair<std::uint32_t, int>> kept;
        for (const auto& [m, option] : c->members)
            if (host::objects::is_alive(m) && ctx.written(m)) kept.emplace_back(ctx.index(m), option);
        row.i32(c->all ? 1 : 0);
        // For the set of all components this is 0, since CSET_add_components_to_set refuses to add
        // to it; the flag alone brings it back.
        row.u32(static_cast<std::uint32_t>(kept.size()));
        for (const auto& [n, option] : kept) {
            row.u32(n);
            row.i32(option);
        }
    });
}

void read_csets(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, CSet>> read;
    pf::read_rows(in, ctx, {"component sets", 8 + 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != cset_class()) throw pf::FormatError("a component set's kind");
        CSet c;
        const int all = row.i32();
        if (all != 0 && all != 1) throw pf::FormatError("a component set's flag");
        c.all = all == 1;
        const std::uint32_t n = row.u32();
        // A member takes 8 bytes, number and option: 24 bytes left allow at most 3.
        if (n > row.left() / 8) throw pf::FormatError("a member count the row cannot hold");
        for (std::uint32_t k = 0; k < n; ++k) {
            const tag_t m = ctx.tag_of(row.u32());
            const int option = row.i32();
            const host::objects::Object& o = host::objects::require(m);
            const bool nested = o.cls == cset_class();
            if (!nested && o.type != HOST_TYPE_COMPONENT) throw pf::FormatError("a component set member's kind");
            // Option 1 is valid for a nested set alone, as in CSET_add_components_to_set.
            if (option != 0 && !(nested && option == 1)) throw pf::FormatError("a component set member's option");
            c.members.emplace_back(m, option);
        }
        read.emplace_back(t, std::move(c));
    });
    for (auto& [t, c] : read) csets()[t] = std::move(c);
}

// Section "INTN": a row per instance with an intent: i32 mode, str file.
void write_intents(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        // Instances without a stored intent get no row and so come back with the default one.
        const Intent* i = intents().find(t);
        if (!i) return;
        row.i32(i->mode);
        row.str(i->file);
    });
}

void read_intents(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Intent>> read;
    pf::read_rows(in, ctx, {"instance intents", 8 + 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).type != HOST_TYPE_COMPONENT) throw pf::FormatError("an intent of no instance");
        Intent i;
        i.mode = row.i32();
        i.file = row.str();
        // The middle test compares two truths and fails when just one holds: the named-file mode
        // with an empty name, or another mode with a name.
        if (i.mode < ASSY_INTENT_AS_RECORDED || i.mode > ASSY_INTENT_FILE ||
            (i.mode == ASSY_INTENT_FILE) != !i.file.empty() || i.file.size() > kMaxIntentFile)
            throw pf::FormatError("a bad instance intent");
        read.emplace_back(t, std::move(i));
    });
    for (auto& [t, i] : read) intents()[t] = std::move(i);
}

// Section "SUPP": a row per instance suppressed or driven by an
// expression: i32 suppressed, u32 expression number (0xFFFFFFFF: none).
constexpr std::uint32_t kNoExpression = 0xFFFFFFFFu;

void write_suppression(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const Suppression* s = suppression().find(t);
        if (!s) return;
        // A dead or unwritten expression is saved as none. If the instance is not suppressed
        // either, there is nothing to keep and no row is made.
        const bool exp = s->expression != 0 && host::objects::is_alive(s->expression) && ctx.written(s->expression);
        if (!s->suppressed && !exp) return;
        row.i32(s->suppressed ? 1 : 0);
        row.u32(exp ? ctx.index(s->expression) : kNoExpression);
    });
}

void read_suppression(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Suppression>> read;
    pf::read_rows(in, ctx, {"instance suppression", 8 + 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).type != HOST_TYPE_COMPONENT) throw pf::FormatError("suppression of no instance");
        Suppression s;
        const int flag = row.i32();
        if (flag != 0 && flag != 1) throw pf::FormatError("a suppression flag");
        s.suppressed = flag == 1;
        const std::uint32_t e = row.u32();
        // The mark for none is tested before tag_of, as it is no object number.
        if (e != kNoExpression) {
            s.expression = ctx.tag_of(e);
            if (host::objects::require(s.expression).cls != OM_CLASS_EXPRESSION)
                throw pf::FormatError("a suppression expression of another kind");
        }
        read.emplace_back(t, s);
    });
    // The saved state is taken as it is; expressions are not evaluated here but at the next
    // follow_suppression.
    for (auto& [t, s] : read) suppression()[t] = s;
}

// Runs during static initialisation, so that parts loaded later find their readers. The tags must
// stay as they are for saved parts to be read.
const bool sections_registered = [] {
    host::part_rules::register_known_kind(cset_class(), 0, 0, 0, "CSET");
    pf::register_section({{'R', 'M', 'E', 'M'}, write_members, read_members});
    pf::register_section({{'R', 'D', 'E', 'F'}, write_defaults, read_defaults});
    pf::register_section({{'C', 'S', 'E', 'T'}, write_csets, read_csets});
    pf::register_section({{'I', 'N', 'T', 'N'}, write_intents, read_intents});
    pf::register_section({{'S', 'U', 'P', 'P'}, write_suppression, read_suppression});
    return true;
}();

}  // namespace

// ---- For the assembly service ----

bool suppressed(tag_t instance) { return is_suppressed(instance); }

// Tries the parent's default names in order and answers the child's own name for the first set
// found. With "Light" and "Body" as defaults and only BODY in the child, LIGHT finds nothing and
// the answer is BODY; "" when none fits.
std::string default_set_for(tag_t parent, tag_t child) {
    const Defaults* d = defaults().find(parent);
    if (!d) return "";
    // Set names are kept in upper case; the default names as they were given.
    for (std::string name : d->names) {
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (const tag_t set = find_set(child, name)) return std::string(host::objects::require(set).name.view());
    }
    return "";
}

// Whether the object appears under the occurrence, given the reference set its instance names.
// Doubt falls on the side of showing: an occurrence without an instance, an instance that names no
// set, a child that is not loaded and a set the child lacks all show everything.
bool shown(tag_t occ, tag_t object) {
    const Node* n = nodes().find(occ);
    if (!n || n->instance == 0) return true;
    const Instance* i = instances().find(n->instance);
    if (!i || names_no_set(i->refset)) return true;
    const tag_t child = child_of(n->instance);
    const tag_t set = child != 0 ? find_set(child, i->refset) : 0;
    // The object is compared as it is, so a face has to be given as its body.
    return set == 0 || holds(set, object);
}

}  // namespace host::assembly::detail

using namespace host::assembly::detail;

extern "C" {

// ---- Reference sets ----

void v1099_(const double matrix[9], unsigned int* matrix_object) {
    auto call = HOST_ENTRY(matrix, matrix_object);
    call.need(matrix, "the matrix");
    call.need(matrix_object, "the output");
    // The matrix object goes into the work part, so that part is checked before anything is made.
    const tag_t work = CONTEXT_ask_work_part();
    require_loaded_part(call, work);
    ES_create_matrix_in_part(work, matrix, 3, matrix_object);
}

// Makes an empty set from a matrix object and an origin. The matrix object is used up: its rows
// are copied into the set and it is deleted.
void ES_create_reference_set(unsigned int part, const char* name, unsigned int matrix_object, const double origin[3],
                             int flags, unsigned int* refset) {
    auto call = HOST_ENTRY_TEXT(name, part, matrix_object, flags);
    call.need(refset, "the output");
    call.need(origin, "the origin");
    require_loaded_part(call, part);
    check_set_name(call, name);
    if (flags != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "flags %d", flags);
    call.live_of_type(matrix_object, HOST_TYPE_MATRIX);
    double rows[9];
    ES_ask_elements_of_matrix(matrix_object, rows);
    require_frame(call, rows, origin);
    // The kept form of the name is what the tests below compare, so a name differing just in what
    // set_name evens out counts as already there.
    const std::string kept = set_name(name);
    if (names_no_set(kept)) call.fail(HOST_ERR_BAD_ARGUMENT, "%s names no set", name);
    if (find_set(part, kept) != 0) call.fail(ASSY_ERR_REF_SET_EXISTS, "a reference set %s exists", kept.c_str());
    // This comes after the last check, so a refused call leaves the caller's matrix object alive.
    // The rows were read before.
    host::entity::destroy_with_dependents(matrix_object);
    *refset = host::assembly::make_ref_set(part, kept, origin, rows);
    links()[*refset] = Links{};
    host::parts::mark_modified(part);
}

void ES_add_to_reference_set(unsigned int refset, unsigned int object) {
    auto call = HOST_ENTRY(refset, object);
    require_set(call, refset);
    const tag_t m = checked_member(call, refset, object);
    // Adding a member again, or a second face of a body already held, changes nothing and does not
    // mark the part as modified.
    if (holds(refset, m)) return;
    links()[refset].members.push_back(m);
    modified(refset);
}

void REFSET_add_members(unsigned int refset, int count, const unsigned int* members) {
    auto call = HOST_ENTRY(refset, count, members);
    require_set(call, refset);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(members, "the members");
    // The whole list is checked before the set is touched, so one bad object leaves the set
    // unchanged. With 7 already held, the list 7, 9, 9 adds 9 once.
    std::vector<tag_t> add;
    for (int k = 0; k < count; ++k) {
        const tag_t m = checked_member(call, refset, members[k]);
        if (!holds(refset, m) && std::find(add.begin(), add.end(), m) == add.end()) add.push_back(m);
    }
    if (add.empty()) return;
    Links& l = links()[refset];
    l.members.insert(l.members.end(), add.begin(), add.end());
    modified(refset);
}

void OCC_ask_ref_set_members(unsigned int refset, int* count, unsigned int** members) {
    auto call = HOST_ENTRY(refset, count, members);
    call.need(count, "the count");
    call.need(members, "the members");
    require_set(call, refset);
    const Links* l = links().find(refset);
    // A copy, as a set without an entry has no list to refer to; it then gives null and 0.
    const std::vector<tag_t> m = l ? l->members : std::vector<tag_t>{};
    *members = copy_tags(m);
    *count = static_cast<int>(m.size());
}

int OCC_ref_set_member(unsigned int refset, unsigned int object) {
    auto call = HOST_ENTRY(refset, object);
    call.live(object);
    // With 0 for the set the question is whether some set of the object's part holds it.
    if (refset == 0) return sets_holding(object).empty() ? 0 : 1;
    require_set(call, refset);
    return holds(refset, member_of(object)) ? 1 : 0;
}

void ASSY_get_ref_sets_of_part(unsigned int part, int* count, unsigned int** refsets) {
    auto call = HOST_ENTRY(part, count, refsets);
    call.need(count, "the count");
    call.need(refsets, "the sets");
    call.live_of_class(part, OM_CLASS_PART, "part");
    const std::vector<tag_t> s = sets_of_part(part);
    *refsets = copy_tags(s);
    *count = static_cast<int>(s.size());
}

void ES_ask_ref_sets(unsigned int object, int* count, unsigned int** refsets) {
    auto call = HOST_ENTRY(object, count, refsets);
    call.need(count, "the count");
    call.need(refsets, "the sets");
    call.live(object);
    const std::vector<tag_t> s = sets_holding(object);
    *refsets = copy_tags(s);
    *count = static_cast<int>(s.size());
}

int ES_count_ref_set_links(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    // The count goes through call.int_out as the value to use unless a test scripts another, as
    // bulk does for its codes.
    return static_cast<int>(call.int_out(0, static_cast<std::int64_t>(sets_holding(object).size())));
}

// Walks the sets in the order ES_ask_ref_sets gives them, 1-based: of two sets, 2 answers the last
// and 3 answers 0.
void es6413_(const unsigned int* object, const int* index, unsigned int* refset) {
    auto call = HOST_ENTRY(object, index, refset);
    call.need(object, "the object");
    call.need(index, "the index");
    call.need(refset, "the output");
    call.live(*object);
    const std::vector<tag_t> s = sets_holding(*object);
    *refset = *index >= 1 && static_cast<std::size_t>(*index) <= s.size() ? s[*index - 1] : 0;
}

void es6414_(const unsigned int* refset, const double origin[3]) {
    auto call = HOST_ENTRY(refset, origin);
    call.need(refset, "the set");
    call.need(origin, "the origin");
    require_set(call, *refset);
    // No matrix is passed, so just the origin is checked; the set's rows stay as they are.
    require_frame(call, nullptr, origin);
    RefSet& r = refsets()[*refset];
    std::copy(origin, origin + 3, r.origin);
    modified(*refset);
}

void es6415_(const unsigned int* refset, const double matrix[9]) {
    auto call = HOST_ENTRY(refset, matrix);
    call.need(refset, "the set");
    call.need(matrix, "the matrix");
    require_set(call, *refset);
    // The nine values are the set's rows X, Y, Z one after the other and replace the old ones
    // together; the origin stays.
    require_frame(call, matrix, nullptr);
    RefSet& r = refsets()[*refset];
    std::copy(matrix, matrix + 9, r.rows);
    modified(*refset);
}

// Begins a new list and drops what an earlier one still held. The order of calls is lm01_, lm14_
// per object, lm02_, then k6413_ to use the list.
void lm01_(void) {
    auto call = HOST_ENTRY();
    (void)call;
    object_list() = ObjectList{true, {}};
}

void lm14_(const unsigned int* object) {
    auto call = HOST_ENTRY(object);
    call.need(object, "the object");
    if (!object_list().open) call.fail(HOST_ERR_BAD_ARGUMENT, "the object list is not begun");
    call.live(*object);
    // Repeated objects are kept, so the count lm02_ answers includes them.
    object_list().objects.push_back(*object);
}

int lm02_(void) {
    auto call = HOST_ENTRY();
    if (!object_list().open) call.fail(HOST_ERR_BAD_ARGUMENT, "the object list is not begun");
    // Closing keeps the objects: k6413_ takes them from here.
    object_list().open = false;
    return static_cast<int>(object_list().objects.size());
}

// Takes the listed objects out of a reference set.
void k6413_(const unsigned int* refset) {
    auto call = HOST_ENTRY(refset);
    call.need(refset, "the set");
    // The list is taken and reset before the checks, so it is used up even when the call fails and
    // cannot leak into a later one.
    const std::vector<tag_t> listed = std::move(object_list().objects);
    object_list() = ObjectList{};
    require_set(call, *refset);
    std::vector<tag_t> gone;
    // Faces and edges become their bodies here as they do on adding, otherwise they would match no
    // member.
    for (tag_t t : listed) gone.push_back(checked_member(call, *refset, t));
    const Links* l = links().find(*refset);
    if (!l) return;
    std::vector<tag_t> kept;
    // The members that stay keep their order. Listed objects the set does not hold are passed
    // over.
    for (tag_t m : l->members)
        if (std::find(gone.begin(), gone.end(), m) == gone.end()) kept.push_back(m);
    // Equal sizes mean nothing was taken out, so the part is not marked as modified.
    if (kept.size() == l->members.size()) return;
    links().edit(*refset)->members = std::move(kept);
    modified(*refset);
}

// Answers the names of the work part as an array of separate strings, all owned by the caller. No
// work part or no names gives 0 and a null array.
int ASSY_ask_default_ref_sets(char*** names) {
    auto call = HOST_ENTRY(names);
    call.need(names, "the names");
    *names = nullptr;
    const tag_t work = CONTEXT_ask_work_part();
    const Defaults* d = work != 0 ? defaults().find(work) : nullptr;
    if (!d || d->names.empty()) return 0;
    const std::size_t n = d->names.size();
    char** out = static_cast<char**>(SM_alloc(n * sizeof(char*)));
    // Counts finished copies, so the handler frees just those: if the third copy throws, out[0]
    // and out[1] are freed and then the array.
    std::size_t made = 0;
    try {
        for (; made < n; ++made) out[made] = SM_string_copy(d->names[made].c_str());
    } catch (...) {
        // Nothing is handed out when a copy fails.
        for (std::size_t k = 0; k < made; ++k) SM_free(out[k]);
        SM_free(out);
        throw;
    }
    *names = out;
    return static_cast<int>(n);
}

void ASSY_set_default_ref_sets(int count, const char* const* names) {
    auto call = HOST_ENTRY(count, names);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(names, "the names");
    const tag_t work = CONTEXT_ask_work_part();
    require_loaded_part(call, work);
    // Built apart from the table, so a bad name later in the list leaves the old defaults in
    // place. A count of 0 clears them.
    Defaults d;
    for (int k = 0; k < count; ++k) {
        check_set_name(call, names[k]);
        d.names.emplace_back(names[k]);
    }
    defaults()[work] = std::move(d);
    host::parts::mark_modified(work);
}

void OCC_set_reference_set_by_cset(unsigned int cset, const char* refset_name) {
    auto call = HOST_ENTRY_TEXT(refset_name, cset);
    require_cset(call, cset);
    std::vector<tag_t> members;
    std::set<tag_t> seen;
    // Nested sets are opened even with option 1, because the change is made on instances and not
    // on sets.
    expand(cset, members, seen, true);
    std::vector<unsigned int> list;
    for (tag_t m : members)
        if (instances().find(m)) list.push_back(m);
    const int st = ASSY_change_refset_interface(static_cast<int>(list.size()), list.data(), refset_name);
    // The interface call answers a status where this routine raises, so a failure is passed on as
    // an error with the same code.
    if (st != 0) call.fail(st, "the members cannot take set %s", refset_name ? refset_name : "");
    refresh_tree();
}

// ---- Component sets ----

int CSET_create_component_set(unsigned int part, const char* name, unsigned int* cset) {
    auto call = HOST_ENTRY_TEXT(name, part, cset);
    int status;
    if (call.status(status)) return status;
    call.need(cset, "the output");
    require_loaded_part(call, part);
    check_set_name(call, name);
    const tag_t t = host::objects::create({cset_class(), 0, 0, part, name});
    // This entry makes the object usable as a set: require_cset refuses one that has the class but
    // no data.
    csets()[t] = CSet{};
    host::parts::mark_modified(part);
    *cset = t;
    return 0;
}

void CSET_add_components_to_set(unsigned int cset, int count, const unsigned int* components, const int* options) {
    auto call = HOST_ENTRY(cset, count, components, options);
    const host::objects::Object& set = require_cset(call, cset);
    // Its members are worked out from the part, so a stored list would be ignored by members_of.
    if (csets().find(cset)->all) call.fail(HOST_ERR_BAD_ARGUMENT, "the set of all components takes no members");
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) {
        call.need(components, "the components");
        call.need(options, "the options");
    }
    // Gathered first and applied after the loop, so one refused component leaves the set as it
    // was.
    std::vector<std::pair<tag_t, int>> add;
    for (int k = 0; k < count; ++k) {
        // A part occurrence is exchanged for its instance, so two occurrences of one instance give
        // the same member.
        const tag_t c = instance_of_component(components[k]);
        const host::objects::Object& o = call.live(c);
        const bool nested = o.cls == cset_class();
        if (!nested && !instances().find(c)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no component", components[k]);
        if (o.part != set.part) call.fail(HOST_ERR_WRONG_CLASS, "component %u is of another part", components[k]);
        if (options[k] != 0 && !(nested && options[k] == 1))
            call.fail(HOST_ERR_BAD_ARGUMENT, "option %d for component %u", options[k], components[k]);
        if (nested) {
            // No set may hold itself, at any depth.
            std::vector<tag_t> below;
            std::set<tag_t> seen;
            // Nested sets are expanded in full, those with option 1 too. If A holds B, adding A to
            // B finds B in `seen` and is refused.
            expand(c, below, seen, true);
            if (c == cset || seen.count(cset)) call.fail(ASSY_ERR_CYCLE, "set %u would hold itself", cset);
        }
        add.emplace_back(c, options[k]);
    }
    CSet& s = *csets().edit(cset);
    for (const auto& [c, option] : add) {
        // Adding a member again changes its option and keeps its place. The capture copies c
        // because it is a structured binding, which C++17 does not let a lambda capture directly.
        auto it = std::find_if(s.members.begin(), s.members.end(), [c = c](const auto& m) { return m.first == c; });
        if (it != s.members.end()) {
            it->second = option;
        } else {
            s.members.emplace_back(c, option);
        }
    }
    host::parts::mark_modified(set.part);
}

void CSET_remove_component_from_set(unsigned int cset, unsigned int component) {
    auto call = HOST_ENTRY(cset, component);
    const host::objects::Object& set = require_cset(call, cset);
    if (csets().find(cset)->all) call.fail(HOST_ERR_BAD_ARGUMENT, "the set of all components loses no members");
    call.live(component);
    const tag_t c = instance_of_component(component);
    const CSet& now = *csets().find(cset);
    auto it = std::find_if(now.members.begin(), now.members.end(), [c](const auto& m) { return m.first == c; });
    // Looked up before edit is called, so removing something that is no member raises without
    // touching the set.
    if (it == now.members.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "component %u is no member of set %u", component, cset);
    CSet& s = *csets().edit(cset);
    // The iterator belongs to the read-only view, so its distance from the start is carried over
    // to the list being changed.
    s.members.erase(s.members.begin() + (it - now.members.begin()));
    host::parts::mark_modified(set.part);
}

void CSET_for_all_members_expanded(unsigned int cset, int (*fn)(unsigned int member, void* data), void* data) {
    auto call = HOST_ENTRY(cset, fn, data);
    call.need(fn, "the routine");
    require_cset(call, cset);
    std::vector<tag_t> members;
    std::set<tag_t> seen;
    // The members are gathered before the first call of fn, and each is tested for life again
    // below, so fn may delete members. A nested set with option 1 is handed over as one member. fn
    // answers 0 to stop.
    expand(cset, members, seen, false);
    for (tag_t m : members)
        if (host::objects::is_alive(m) && fn(m, data) == 0) return;
}

void CSET_for_all_members(unsigned int cset, int (*fn)(unsigned int member, void* unused, void* data), void* data) {
    auto call = HOST_ENTRY(cset, fn, data);
    call.need(fn, "the routine");
    require_cset(call, cset);
    // Goes over a copy of the direct members, so fn may change the set meanwhile. Nested sets are
    // not expanded, whatever their option; fn answers 0 to stop.
    for (const auto& [m, option] : members_of(cset))
        if (host::objects::is_alive(m) && fn(m, nullptr, data) == 0) return;
}

unsigned int CSET_establish_all_comps_set(unsigned int part) {
    auto call = HOST_ENTRY(part);
    require_loaded_part(call, part);
    // A part has one such set: a second call finds it by its flag and answers the same tag without
    // marking the part.
    for (tag_t t : host::objects::objects_of_part(part))
        if (const CSet* c = csets().find(t); c && c->all) return t;
    const tag_t t = host::objects::create({cset_class(), 0, 0, part, "ALL_COMPONENTS"});
    csets()[t] = CSet{{}, true};
    host::parts::mark_modified(part);
    return t;
}

int CSET_is_member_of_set(unsigned int cset, unsigned int component) {
    auto call = HOST_ENTRY(cset, component);
    require_cset(call, cset);
    call.live(component);
    const tag_t c = instance_of_component(component);
    std::vector<tag_t> members;
    std::set<tag_t> seen;
    // Asks at every depth and ignores the options, so a component inside a nested set kept whole
    // counts as a member.
    expand(cset, members, seen, true);
    if (std::find(members.begin(), members.end(), c) != members.end()) return 1;
    // A nested set counts as a member too.
    return seen.count(c) && c != cset ? 1 : 0;
}

// Takes whatever tag it is given and answers 0 for a dead one instead of raising.
int CSET_is_component_set(unsigned int object) {
    auto call = HOST_ENTRY(object);
    (void)call;
    const host::objects::Object* o = host::objects::find(object);
    return o && o->cls == cset_class() && csets().find(object) ? 1 : 0;
}

// ---- Instance intent ----

void OCC_init_instance_intent(ASSY_instance_intent_t* intent) {
    auto call = HOST_ENTRY(intent);
    call.need(intent, "the intent");
    *intent = ASSY_instance_intent_t{ASSY_INTENT_AS_RECORDED, nullptr};
}

void OCC_init_instance_status(ASSY_instance_status_t* status) {
    auto call = HOST_ENTRY(status);
    call.need(status, "the status");
    *status = ASSY_instance_status_t{nullptr, 0, 0};
}

// Frees the file text and not the struct, which stays the caller's and is reset, so that no
// pointer to freed memory is left in it.
void OCC_free_instance_intent(ASSY_instance_intent_t* intent) {
    auto call = HOST_ENTRY(intent);
    (void)call;
    if (!intent) return;
    SM_free(intent->file);
    *intent = ASSY_instance_intent_t{ASSY_INTENT_AS_RECORDED, nullptr};
}

int ASSY_set_instance_intent(unsigned int instance, const ASSY_instance_intent_t* intent) {
    auto call = HOST_ENTRY(instance, intent);
    int status;
    if (call.status(status)) return status;
    require_instance(call, instance);
    // From C++17 on the right side of an assignment is evaluated first, so a bad intent raises
    // before an entry is made or replaced.
    intents()[instance] = intent_of(call, intent);
    modified(instance);
    return 0;
}

int ASSY_ask_instance_intent(unsigned int instance, ASSY_instance_intent_t* intent) {
    auto call = HOST_ENTRY(instance, intent);
    int status;
    if (call.status(status)) return status;
    call.need(intent, "the intent");
    require_instance(call, instance);
    const Intent* i = intents().find(instance);
    const Intent none;
    // An instance without a stored intent answers the default: as recorded, no file.
    const Intent& now = i ? *i : none;
    intent->mode = now.mode;
    // A fresh copy for the caller, which OCC_free_instance_intent releases; null when there is no
    // name.
    intent->file = now.file.empty() ? nullptr : SM_string_copy(now.file.c_str());
    return 0;
}

// Tries an intent without storing it or loading a part. The answer 0 says the trial was made;
// whether the file would load stands in status.
int ASSY_evaluate_instance_intent(unsigned int instance, const ASSY_instance_intent_t* intent,
                                  ASSY_instance_status_t* status) {
    auto call = HOST_ENTRY(instance, intent, status);
    int scripted;
    if (call.status(scripted)) return scripted;
    call.need(status, "the status");
    const Instance& inst = require_instance(call, instance);
    const Intent wanted = intent_of(call, intent);
    const std::string file = resolve(instance, inst, wanted);
    int code = 0;
    if (file.empty()) {
        code = PART_ERR_FILE_NOT_FOUND;
    } else {
        host::parts::FileSummary s;
        code = host::parts::read_summary(file, s);
        // A readable file may still hold another part, as the recorded and named-file modes do not
        // compare uids while searching. An instance without a recorded uid accepts what it finds.
        if (code == 0 && !inst.uid.empty() && s.uid != inst.uid) code = ASSY_ERR_OTHER_PART;
    }
    // The file is reported even when it cannot be used, so the caller can name it together with
    // the code.
    status->file = file.empty() ? nullptr : SM_string_copy(file.c_str());
    status->loads = code == 0 ? 1 : 0;
    status->code = code;
    return 0;
}

// ---- Suppression ----

int OCC_is_instance(unsigned int object) {
    auto call = HOST_ENTRY(object);
    (void)call;
    return host::objects::is_alive(object) && instances().find(object) ? 1 : 0;
}

int ASSY_suppress_component(int count, const unsigned int* instances_in, int* codes) {
    return bulk(__func__, count, instances_in, codes, true);
}

int ASSY_unsuppress_component(int count, const unsigned int* instances_in, int* codes) {
    return bulk(__func__, count, instances_in, codes, false);
}

int OCC_is_instance_suppressed(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    require_instance(call, instance);
    return is_suppressed(instance) ? 1 : 0;
}

// Links an instance to the expression that drives its suppression: option 0 takes the one given,
// option 1 makes a new one. The state itself changes at the next follow_suppression.
int OCC_create_instance_supp_exp(unsigned int instance, int option, unsigned int expression) {
    auto call = HOST_ENTRY(instance, option, expression);
    int status;
    if (call.status(status)) return status;
    require_instance(call, instance);
    const tag_t parent = host::objects::require(instance).part;
    tag_t exp = 0;
    if (option == 0) {
        const host::objects::Object& e = call.live_of_class(expression, OM_CLASS_EXPRESSION, "expression");
        if (e.part != parent) call.fail(HOST_ERR_WRONG_CLASS, "expression %u is of another part", expression);
        double value = 0;
        // The value is not used; an expression that cannot be evaluated is refused here because
        // the update would skip it.
        const int st = EXP_ask_value_of_exp_tag(expression, &value);
        if (st != 0) return st;
        exp = expression;
    } else if (option == 1) {
        if (expression != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "option 1 makes its own expression");
        // The new expression starts from the present state, "0" for suppressed and "1" for not, so
        // the next update changes nothing.
        const int st = EXP_create_system_exp_tag(parent, is_suppressed(instance) ? "0" : "1", &exp);
        if (st != 0) return st;
    } else {
        call.fail(HOST_ERR_BAD_ARGUMENT, "option %d", option);
    }
    suppression()[instance].expression = exp;
    host::parts::mark_modified(parent);
    return 0;
}

int OCC_delete_instance_supp_exp(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    int status;
    if (call.status(status)) return status;
    require_instance(call, instance);
    const Suppression* s = suppression().find(instance);
    if (!s || s->expression == 0) return 0;
    // Just the link is cut: the expression object is left alone, and the instance keeps the state
    // it had last.
    suppression().edit(instance)->expression = 0;
    modified(instance);
    return 0;
}

unsigned int OCC_ask_instance_supp_exp(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    require_instance(call, instance);
    const Suppression* s = suppression().find(instance);
    // An expression deleted since it was linked counts as none.
    return s && s->expression != 0 && host::objects::is_alive(s->expression) ? s->expression : 0;
}

}  // extern "C"

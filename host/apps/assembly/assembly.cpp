// The assembly service (host/apps/assembly/assembly.h).
#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/assembly_state.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/entities/views.h"
#include "host/store/parts/component_names.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/generation.h"

// Keeps the instances and reference sets of each part in tables, and derives from them a tree of
// part occurrences for the displayed part. Calls that add, move, substitute or remove a component
// change the instances, mark the parent modified and mostly end in refresh_tree, which brings the
// tree into line. Queries about occurrences refresh the tree first and then read the node table or
// the index of children. Instances and reference sets are saved with their part; the tree is left
// out of the files and made again from the instances.
HOST_CODE_TEXTS(HOST_ASSY_CODES);

namespace host::assembly::detail {

namespace pf = host::part_file;

// Made on first use and not deleted, so the table is there whichever static initialiser asks
// first, and still there while other statics are torn down at exit.
InstanceTable& instances() {
    static auto* const t = new InstanceTable("assembly instances");
    return *t;
}

host::TagTable<RefSet>& refsets() {
    static auto* const t = new host::TagTable<RefSet>("reference sets");
    return *t;
}

host::TagTable<Node>& nodes() {
    static auto* const t = new host::TagTable<Node>("assembly occurrences");
    return *t;
}

Session& session() { return host::model_state<Session>("assembly session"); }

// The comma expression makes all three tables and the session value while statics are initialised
// instead of at the first call that needs them; the value true serves only to give the constant
// something to hold.
const bool made = (instances(), refsets(), nodes(), session(), true);

namespace {

// The tree's change stamp: moves on, never back (not even at a reset of
// the host, after which the tree made at stamp 0 is older than it).
std::uint64_t tree_changes = 1;

// An instance or a part occurrence of the tree that dies, by whatever
// road (a component deleted, its part closed, an undo), changes the tree.
const int deaths = host::objects::add_destroy_listener([](tag_t t) {
    // The listener is told of deaths of other kinds of object too. Looking the tag up in both
    // tables keeps those from forcing a new making of the tree.
    if (instances().find(t) || nodes().find(t)) tree_changed();
});

// The children of every part occurrence, in object order: derived from
// the tree (not model state), made with it and valid for the stamps it
// was made at.
struct ChildIndex {
    // The stamp 0 marks an index not made yet: tree_changes starts at 1 and only grows, so an
    // index with built 0 fails the test in refresh_tree.
    std::uint64_t built = 0, built_parts = 0;
    tag_t root = 0;
    // An occurrence without children has no entry here; children_of turns the missing entry into
    // an empty list.
    std::unordered_map<tag_t, std::vector<tag_t>> of;
};
ChildIndex& child_index() {
    static auto* const c = new ChildIndex;
    return *c;
}

const Session& session_read() { return host::model_value<Session>("assembly session").read(); }

// The children of each part occurrence of the part's tree, in object
// order: one walk over the part's objects.
std::unordered_map<tag_t, std::vector<tag_t>> scan_children(tag_t root_part) {
    std::unordered_map<tag_t, std::vector<tag_t>> out;
    // A root part of 0 is a normal case: refresh_tree passes it when no loaded part is displayed,
    // and the index is then empty.
    if (root_part == 0 || !host::objects::part_info(root_part)) return out;
    // The root's node has parent 0 and so is listed under nobody; it appears in the result only as
    // a key, once it has children.
    for (tag_t t : host::objects::objects_of_part(root_part))
        if (const Node* n = nodes().find(t); n && n->parent != 0 && n->parent != t) out[n->parent].push_back(t);
    return out;
}

}  // namespace

// Marks the tree as out of date and remakes nothing. However many changes come in a row, the next
// refresh_tree does the work once.
void tree_changed() { ++tree_changes; }

// ---- Transforms ----

// Rows and origin of a component transform; false for one that is no
// rigid motion with a finite origin.
bool rigid(const double t[16], double rows[9], double origin[3]) {
    // The transform holds the axes in its columns and the origin in the fourth column, while rows
    // holds one axis per row, so this transposes. The X axis comes from t[0], t[4], t[8] and the
    // origin from t[3], t[7], t[11].
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) rows[3 * i + j] = t[4 * j + i];
        origin[i] = t[4 * i + 3];
    }
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(origin[i])) return false;
        for (int j = 0; j < 3; ++j) {
            const double dot =
                rows[3 * i] * rows[3 * j] + rows[3 * i + 1] * rows[3 * j + 1] + rows[3 * i + 2] * rows[3 * j + 2];
            // Written as a negated "at most" so that a NaN, which fails every comparison, is
            // refused too. An axis of length 1.0001 has a dot product of about 1.0002 with itself,
            // far outside the tolerance, and is refused.
            if (!(std::abs(dot - (i == j ? 1.0 : 0.0)) <= 1e-9)) return false;
        }
    }
    // Right-handed: Z = X x Y.
    const double* r = rows;
    // The dot products alone would let a mirrored frame pass. With X = (1,0,0), Y = (0,1,0) and Z
    // = (0,0,-1) the cross product is (0,0,1), the differences sum to 2, and the frame is refused.
    const double z[3] = {r[1] * r[5] - r[2] * r[4], r[2] * r[3] - r[0] * r[5], r[0] * r[4] - r[1] * r[3]};
    return std::abs(z[0] - r[6]) + std::abs(z[1] - r[7]) + std::abs(z[2] - r[8]) <= 1e-9;
}

// The inverse of the unpacking in rigid: each row becomes a column, the origin goes to t[3], t[7],
// t[11], and the last row is 0 0 0 1. The readers of both file sections use it to put stored
// frames through the same test as a caller's transform.
void to_transform(const double rows[9], const double origin[3], double t[16]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) t[4 * j + i] = rows[3 * i + j];
        t[4 * i + 3] = origin[i];
        t[12 + i] = 0.0;
    }
    t[15] = 1.0;
}

// The place is relative to the parent part, and its prototype stays at the default. grow fills the
// prototype in once it knows the child part.
ho::Place place_of_instance(const Instance& i) {
    ho::Place p;
    std::copy(i.rows, i.rows + 9, p.rows);
    std::copy(i.origin, i.origin + 3, p.origin);
    return p;
}

void require_rigid(const host::Call& call, const double t[16], double rows[9], double origin[3]) {
    // Must come before rigid, which reads the sixteen numbers without looking at the pointer. rows
    // and origin are fit for use only when this routine returns.
    call.need(t);
    if (!rigid(t, rows, origin)) call.fail(ASSY_ERR_BAD_ORIENTATION, "the transform is no rigid placement");
}

// ---- Names ----

std::string upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char gives for bytes above 127 where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void check_name(const host::Call& call, const char* name) {
    // A null name passes, since callers take it as "none given". The length counts bytes, and a
    // name of exactly ASSY_MAX_NAME_CHARS is still accepted.
    if (name && std::strlen(name) > ASSY_MAX_NAME_CHARS)
        call.fail(ASSY_ERR_NAME_TOO_LONG, "name of %zu characters", std::strlen(name));
}

bool names_no_set(const std::string& name) {
    // Compares the exact spelling, so a name from a caller has to go through set_name first:
    // "NONE" is recognised here only after it has become "None".
    return name.empty() || name == "None" || name == "Empty" || name == "Unknown";
}

// A reference-set name as the host keeps it: the names of no set in their
// own spelling whatever the case they come in ("NONE" from an upper-case
// conversion is "None"), any other as given.
std::string set_name(const char* name) {
    // No name becomes the empty string, which names_no_set counts as naming no set, so a null
    // pointer needs no case of its own further on.
    if (!name) return "";
    const std::string u = upper(name);
    if (u == "NONE") return "None";
    if (u == "EMPTY") return "Empty";
    if (u == "UNKNOWN") return "Unknown";
    return name;
}

// The part must be known to the object store, as its info is read without a test; add_instance has
// checked that it is loaded. A file "/lib/left.arm.prt" gives "LEFT.ARM".
std::string default_name(tag_t part) {
    std::string f = host::objects::part_info(part)->file;
    const auto slash = f.find_last_of('/');
    if (slash != std::string::npos) f = f.substr(slash + 1);
    const auto dot = f.find_last_of('.');
    // Only the last dot counts, and one at the very start does not: ".prt" keeps its text instead
    // of becoming an empty name.
    if (dot != std::string::npos && dot > 0) f = f.substr(0, dot);
    return upper(f.substr(0, ASSY_MAX_NAME_CHARS));
}

char* copy_out(const std::string& s) {
    // An empty string is answered as a null pointer, so callers of ASSY_ask_component_data get
    // null for an instance without a reference set. Any other result comes from SM_alloc and
    // belongs to the receiver.
    if (s.empty()) return nullptr;
    char* out = static_cast<char*>(SM_alloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// ---- Instances and parts ----

const host::objects::Object& require_loaded_part(const host::Call& call, tag_t part) {
    const host::objects::Object& o = call.live_of_class(part, OM_CLASS_PART, "part");
    // A part tag can be live without its part being loaded, so passing the class check above is
    // not enough for code that goes on to read the part's contents.
    if (!host::parts::is_loaded(part)) call.fail(PART_ERR_NOT_LOADED, "part %u is not loaded", part);
    return o;
}

// The child part of an instance, found again by its listed name when the
// tag kept is no loaded part any more; 0 while it is not loaded.
tag_t child_of(tag_t instance) {
    const Instance* i = instances().find(instance);
    if (!i) return 0;
    // The kept tag is trusted only while it is both alive and loaded. A part closed and opened
    // again may have another tag, and then the name below finds it.
    if (i->child != 0 && host::objects::is_alive(i->child) && host::parts::is_loaded(i->child)) return i->child;
    const host::objects::Object* o = host::objects::find(instance);
    // The name is looked up as listed in the part that owns the instance. The tag found is not
    // written back to the instance, so the next call looks it up again.
    const tag_t found = o ? host::parts::find_listed(o->part, i->file) : 0;
    return found != 0 && host::parts::is_loaded(found) ? found : 0;
}

// Walks all objects of the part and keeps their order, which becomes the order of the children in
// the tree. Because of that cost, grow asks once for each part.
std::vector<tag_t> instances_of(tag_t part) {
    std::vector<tag_t> out;
    if (!host::objects::part_info(part)) return out;
    for (tag_t t : host::objects::objects_of_part(part))
        if (instances().find(t)) out.push_back(t);
    return out;
}

// Whether `part` lies at or below `top` through loaded instances.
bool reaches(tag_t top, tag_t part, int depth) {
    // A part reaches itself, so adding a part to itself is refused as a cycle without a separate
    // test.
    if (top == part) return true;
    if (depth > 64) return true;  // a loop read from files: treat as reaching
    for (tag_t i : instances_of(top)) {
        // A child that is not loaded gives 0 and is passed over: what lies below it cannot be
        // seen, so a loop through it is not noticed here.
        const tag_t c = child_of(i);
        if (c != 0 && reaches(c, part, depth + 1)) return true;
    }
    return false;
}

const Instance& require_instance(const host::Call& call, tag_t instance) {
    // Tested before the table lookup so that a dead tag is reported as dead, and the wrong-class
    // failure is left for live objects of another kind.
    call.live(instance);
    const Instance* i = instances().find(instance);
    if (!i) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no instance", instance);
    return *i;
}

// The parent's component list follows its instances.
void relist(tag_t parent) {
    const host::parts::PartState* s = host::parts::state(parent);
    if (!s) return;
    // A set, because several instances may place the same file. When one of two instances of a
    // file goes, the name is still wanted through the other and stays listed.
    std::set<std::string> wanted;
    for (tag_t i : instances_of(parent)) wanted.insert(instances().find(i)->file);
    // Walks a copy of the list, since remove_component takes names out of the list being read.
    for (const std::string& f : std::vector<std::string>(s->components))
        if (!wanted.count(f)) host::parts::remove_component(parent, f);
    for (const std::string& f : wanted) host::parts::add_component(parent, f);
}

// ---- The tree ----

// The part an occurrence of the tree stands for (0 for none), without a
// host call.
tag_t prototype(tag_t occ) {
    const ho::Place* p = ho::place_of(occ);
    return p ? p->prototype : 0;
}

// The reference set of the name in the part (0 for none), without a host
// call.
tag_t find_set(tag_t part, const std::string& name);

// Drops live part occurrences of one part with the occurrences made under
// them: one walk over the part's objects for all of them.
void drop_occurrences(const std::vector<tag_t>& occs) {
    std::vector<tag_t> going;
    for (tag_t t : occs)
        if (host::objects::is_alive(t)) going.push_back(t);
    // The walk below takes its part from the first entry, so the list must not be empty, and all
    // its occurrences must lie in the same part.
    if (going.empty()) return;
    const std::unordered_set<tag_t> set(going.begin(), going.end());
    std::vector<tag_t> under;
    for (tag_t t : host::objects::objects_of_part(host::objects::find(going.front())->part))
        if (!set.count(t) && set.count(ho::part_occurrence_of(t))) under.push_back(t);
    // What lies under the occurrences goes first, then the occurrences themselves. Liveness is
    // tested again before each destroy, because an earlier one may have taken this object along as
    // a dependent.
    for (tag_t t : under)
        if (host::objects::is_alive(t)) host::entity::destroy_with_dependents(t);
    for (tag_t t : going)
        if (host::objects::is_alive(t)) host::entity::destroy_with_dependents(t);
}

std::vector<tag_t> children_of(tag_t occ) {
    // The refresh makes the index valid before it is read, and the answer is a copy that outlives
    // the next making. grow must not call this: the index is blank while the tree is being made,
    // so the call would start a second making inside the first.
    refresh_tree();
    const ChildIndex& index = child_index();
    const auto it = index.of.find(occ);
    return it == index.of.end() ? std::vector<tag_t>{} : it->second;
}

// One making of the tree: the children each occurrence had before (kept
// where their instance and child stay), the instances of each part asked
// once, the occurrences the tree keeps.
struct Growth {
    tag_t root_part = 0;
    // Taken before the walk starts, so it shows the tree as it was; occurrences made during the
    // walk do not appear in it.
    std::unordered_map<tag_t, std::vector<tag_t>> before;
    // Saves repeated scans: a bolt part placed fifty times has its objects walked once.
    std::unordered_map<tag_t, std::vector<tag_t>> instances_by_part;
    // Filled by grow with each occurrence it reaches. A node of the root part that is missing here
    // after the walk is stale, and refresh_tree drops it.
    std::unordered_set<tag_t> kept;
};

void grow(Growth& g, tag_t occ, const ho::Place& here, int depth) {
    g.kept.insert(occ);
    // Bounds the walk when files describe a loop. The root has depth 0, so occurrences down to
    // depth 65 are made and kept, but those at depth 65 get no children.
    if (depth > 64) return;
    const tag_t part = prototype(occ);
    auto listed = g.instances_by_part.find(part);
    if (listed == g.instances_by_part.end()) listed = g.instances_by_part.emplace(part, instances_of(part)).first;
    // The reference is taken because the recursion below adds entries to the map. A rehash would
    // invalidate the iterator, but references to elements of an unordered_map stay valid.
    const std::vector<tag_t>& insts = listed->second;  // stays put while the map grows
    // The occurrence each instance made here before (the last in object
    // order when there were more).
    std::unordered_map<tag_t, tag_t> old;
    if (const auto it = g.before.find(occ); it != g.before.end())
        for (tag_t t : it->second)
            if (const Node* n = nodes().find(t); n && host::objects::is_alive(t)) old[n->instance] = t;
    for (tag_t inst : insts) {
        const tag_t child = child_of(inst);
        if (child == 0) continue;  // a child that is not loaded has no occurrence
        if (suppressed(inst)) continue;  // nor has a suppressed instance
        // An instance's place is relative to its parent, so it is composed with the parent's place
        // in the root. An instance at (10,0,0) under an unturned parent at (0,5,0) stands at
        // (10,5,0).
        ho::Place p = place_of_instance(*instances().find(inst)).within(here);
        p.prototype = child;
        // Reusing the occurrence made earlier for this instance keeps its tag, so tags held by
        // callers survive a refresh as long as the instance still places the same child.
        const auto found = old.find(inst);
        tag_t made = found == old.end() ? 0 : found->second;
        // One of another child is not kept: the walk for the stale ones
        // drops it with what lies below it.
        if (made != 0 && prototype(made) != child) made = 0;
        if (made == 0) {
            made = ho::make_part_occurrence(g.root_part, child, p);
            // The entry in nodes is what makes the object part of the tree: scan_children, the
            // search for stale occurrences and in_tree all go by it.
            nodes()[made] = Node{occ, inst};
        } else {
            // Compares the numbers exactly and writes only on a difference, so an occurrence that
            // did not move is left untouched.
            const ho::Place* now = ho::place_of(made);
            if (!now || !std::equal(p.rows, p.rows + 9, now->rows) || !std::equal(p.origin, p.origin + 3, now->origin))
                ho::set_place(made, p.rows, p.origin);
        }
        // Passes the composed place and not the instance's own, so the children are again placed
        // relative to the root.
        grow(g, made, p, depth + 1);
    }
}

// Makes the tree of the displayed part agree with the instances.
void refresh_tree() {
    {
        // Nothing moved since the tree was made: it stands, and so does
        // the index of children made with it.
        const Session& s = session_read();
        const ChildIndex& index = child_index();
        // The session is model state and the index is not, so one can change without the other;
        // their stamps and roots are therefore compared with each other as well as with the
        // current counters. The parts' generation is in the test because loading or closing a
        // child changes the tree without touching an instance.
        if (s.built == tree_changes && s.built_parts == host::parts::generation() && index.built == s.built &&
            index.built_parts == s.built_parts && index.root == s.root &&
            (s.root == 0 || host::objects::is_alive(s.root)))
            return;
    }
    // Blanked before any work. If the making is cut short by an error, the index keeps stamp 0 and
    // the next call starts over instead of taking a half-made tree as good.
    child_index() = ChildIndex{};
    const tag_t root_part = host::parts::display_part();
    const bool usable = root_part != 0 && host::parts::is_loaded(root_part);
    const Session& now = session();
    // The whole tree is replaced only when another part is displayed, the displayed one is no
    // longer loaded, or the root occurrence has died. Otherwise the root keeps its tag and only
    // what lies below is adjusted.
    if (now.root_part != (usable ? root_part : 0) || (now.root != 0 && !host::objects::is_alive(now.root))) {
        const tag_t old_root = now.root;
        if (old_root != 0 && host::objects::is_alive(old_root)) {
            // The tree's occurrences belong to the part that was displayed, so all of them are
            // found by one walk over that part and dropped together.
            std::vector<tag_t> all;
            for (tag_t t : host::objects::objects_of_part(host::objects::find(old_root)->part))
                if (nodes().find(t)) all.push_back(t);
            drop_occurrences(all);
        }
        // Starting from a fresh session also forgets the work occurrence, which belonged to the
        // old tree. With no usable part, the root stays at its default and there is no tree.
        Session fresh;
        if (usable) {
            fresh.root_part = root_part;
            fresh.root = ho::make_part_occurrence(root_part, root_part, ho::Place{});
            // The root has neither a parent nor an instance. Other routines rely on these zeros:
            // walks upwards end at parent 0, and calls that need a component refuse instance 0.
            nodes()[fresh.root] = Node{0, 0};
        }
        host::model_state<Session>("assembly session") = fresh;
    }
    const tag_t root = session().root;
    if (root != 0) {
        Growth g;
        g.root_part = root_part;
        // Has to be read before grow runs, which looks up here what each occurrence had and adds
        // new nodes as it goes.
        g.before = scan_children(root_part);
        grow(g, root, ho::Place{}, 0);
        // Not reached by the walk are occurrences whose instance was deleted or suppressed, whose
        // child is no longer loaded, or whose child was replaced by another part.
        std::vector<tag_t> stale;
        for (tag_t t : host::objects::objects_of_part(root_part))
            if (nodes().find(t) && !g.kept.count(t)) stale.push_back(t);
        drop_occurrences(stale);
    }
    // Made: the stamps as they stand now (the drops above moved the
    // tree's own), and the index of children of the tree as made.
    Session& done = session();
    done.built = tree_changes;
    done.built_parts = host::parts::generation();
    ChildIndex index;
    index.built = done.built;
    index.built_parts = done.built_parts;
    index.root = done.root;
    // Scanned after the drops, so that no dropped occurrence is listed as a child.
    index.of = scan_children(done.root_part);
    child_index() = std::move(index);
}

const Node& require_node(const host::Call& call, tag_t occ) {
    call.live(occ);
    // An occurrence can be alive on entry and be dropped by this refresh, for example when its
    // instance has been suppressed since. The lookup therefore comes after it, and such a tag is
    // refused as no part occurrence.
    refresh_tree();
    const Node* n = nodes().find(occ);
    if (!n) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part occurrence of the assembly", occ);
    return *n;
}

// Objects of the tree (its part occurrences and what occurs under them)
// stay out of the files: the tree is made again from the instances.
bool in_tree(tag_t t) {
    // Covers the part occurrences themselves; the test after it covers objects that occur under
    // one of them. The function is registered with the part files below as the test for objects
    // not to be saved.
    if (nodes().find(t)) return true;
    const tag_t po = ho::part_occurrence_of(t);
    return po != 0 && nodes().find(po) != nullptr;
}

tag_t find_set(tag_t part, const std::string& name) {
    // An empty name finds nothing, even if a set without a name existed. The match is exact in
    // case, and of several sets with one name the first in object order is answered.
    if (name.empty() || !host::objects::part_info(part)) return 0;
    for (tag_t t : host::objects::objects_of_part(part))
        if (refsets().find(t) && host::objects::require(t).name.view() == name) return t;
    return 0;
}

// ---- Adding ----

tag_t add_instance(const host::Call& call, tag_t parent, tag_t part, const char* refset_name, const char* name,
                   int option, const double transform[16]) {
    // All checks, down to the one for the reference set, come before the object is created, so a
    // refused call leaves the parent unchanged.
    require_loaded_part(call, parent);
    require_loaded_part(call, part);
    double rows[9], origin[3];
    require_rigid(call, transform, rows, origin);
    check_name(call, refset_name);
    check_name(call, name);
    if (option != 0 && option != -1) call.fail(ASSY_ERR_BAD_OPTION, "option %d", option);
    // Asks whether the parent lies at or below the part to be added. If A already holds B, adding
    // A to B finds B below A and is refused; otherwise the tree would have no end.
    if (reaches(part, parent)) call.fail(ASSY_ERR_CYCLE, "part %u lies above part %u", part, parent);
    // Without a set name the component takes the first of the parent's
    // default names that the child holds.
    const std::string set =
        refset_name && *refset_name ? set_name(refset_name) : default_set_for(parent, part);
    if (!names_no_set(set) && find_set(part, set) == 0)
        call.fail(ASSY_ERR_NO_REF_SET, "no reference set %s", set.c_str());
    const std::string n = name && *name ? upper(name) : default_name(part);
    const tag_t t = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_COMPONENT, HOST_SUBTYPE_COMPONENT, parent});
    host::objects::set_name(t, n);
    Instance& i = instances()[t];
    i.child = part;
    // The listed name is what finds the child again when its tag is no longer that of a loaded
    // part, and it is what the file stores in place of the tag.
    i.file = host::parts::listed_name(parent, part);
    i.refset = set;
    std::copy(rows, rows + 9, i.rows);
    std::copy(origin, origin + 3, i.origin);
    i.option = option;
    i.uid = host::parts::part_uid(part);
    // Must follow the setting of the file name, since the parent's component list is built from
    // the names its instances hold.
    relist(parent);
    host::parts::mark_modified(parent);
    return t;
}

// ---- Mass properties ----

void add_props(double total[15], const double p[15], const ho::Place& place) {
    // Moved: the centroid by the place, the inertia tensor turned.
    double c[3];
    // The figures in p are in the part's own coordinates and total is in those of the root, so the
    // centroid is moved before the two are combined.
    place.point(p + ZQ_MP_CENTROID, c);
    double turned[9] = {};
    // R I R^T with R the matrix whose columns are the rows of the place.
    const double* r = place.rows;
    // Turns the tensor and leaves it about the body's own centroid. For a quarter turn about Z,
    // moments of 2 about X and 8 about Y change over to 8 about X and 2 about Y.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double s = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) s += r[3 * i + a] * p[ZQ_MP_INERTIA + 3 * i + j] * r[3 * j + b];
            turned[3 * a + b] = s;
        }
    // The common centre is the mean weighted by mass: 1 at x = 0 and 3 at x = 4 give (0 + 12) / 4
    // = 3. With no mass at all, the new centroid is taken, which avoids dividing by zero.
    const double m0 = total[ZQ_MP_MASS], m1 = p[ZQ_MP_MASS], m = m0 + m1;
    double centre[3];
    for (int k = 0; k < 3; ++k)
        centre[k] = m > 0 ? (m0 * total[ZQ_MP_CENTROID + k] + m1 * c[k]) / m : c[k];
    // Both tensors taken to the common centre (parallel axes).
    const auto shift = [&centre](double tensor[9], const double at[3], double mass) {
        // Adds mass times squared distance from the axis. In the example of masses 1 and 3, the
        // distances to the centre are 3 and 1, so the moments about Y and Z grow by 9 and 3, and
        // the one about X by nothing.
        const double d[3] = {at[0] - centre[0], at[1] - centre[1], at[2] - centre[2]};
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) tensor[3 * a + b] += mass * ((a == b ? dd : 0.0) - d[a] * d[b]);
    };
    double old_tensor[9];
    std::copy(total + ZQ_MP_INERTIA, total + ZQ_MP_INERTIA + 9, old_tensor);
    // Copied out before total is overwritten: the shift needs the centre that the old tensor
    // refers to, not the new common one.
    const double old_centre[3] = {total[ZQ_MP_CENTROID], total[ZQ_MP_CENTROID + 1], total[ZQ_MP_CENTROID + 2]};
    shift(old_tensor, old_centre, m0);
    shift(turned, c, m1);
    for (int k = 0; k < 9; ++k) total[ZQ_MP_INERTIA + k] = old_tensor[k] + turned[k];
    total[ZQ_MP_VOLUME] += p[ZQ_MP_VOLUME];
    total[ZQ_MP_AREA] += p[ZQ_MP_AREA];
    total[ZQ_MP_MASS] = m;
    std::copy(centre, centre + 3, total + ZQ_MP_CENTROID);
}

void gather_props(tag_t occ, double total[15]) {
    const ho::Place* place = ho::place_of(occ);
    if (!place) return;
    const tag_t part = place->prototype;
    for (tag_t t : host::objects::objects_of_part(part)) {
        const host::objects::Object& o = host::objects::require(t);
        // Counts solid bodies that the part itself owns. Bodies that are occurrences are passed
        // over, because components are reached through the recursion below and would otherwise be
        // counted twice.
        if (o.type != HOST_TYPE_SOLID || o.subtype != HOST_SUBTYPE_BODY || host::entity::attrs(t).occurrence) continue;
        if (!shown(occ, t)) continue;
        int body = 0;
        es7010_(&t, &body);
        // A solid for which no kernel body is given back has no properties to ask for and adds
        // nothing.
        if (body == 0) continue;
        double p[15];
        ZQ_BODY_ask_mass_props(body, p);
        add_props(total, p, *place);
    }
    // No place is handed down, because each occurrence already stores its place in the root's
    // coordinates.
    for (tag_t c : children_of(occ)) gather_props(c, total);
}

// ---- Sections ----

// Section "INST": a row per instance: str child as listed, str reference
// set, 9 f64 rows, 3 f64 origin, i32 option.
void write_instances(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const Instance* i = instances().find(t);
        if (!i) return;
        // The child goes out by name, as its tag means nothing in another session. After a load,
        // child_of finds the part from this name.
        row.str(i->file);
        row.str(i->refset);
        for (double v : i->rows) row.f64(v);
        for (double v : i->origin) row.f64(v);
        row.i32(i->option);
        row.str(i->uid);  // appended: rows of older files end before it
    });
}

void read_instances(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and enter the table only after the whole section has been read, so a
    // format error halfway leaves the table as it was.
    std::vector<std::pair<tag_t, Instance>> read;
    // The size given counts the two strings, the twelve numbers and the option, but not the part
    // identifier, because rows of older files end without one.
    pf::read_rows(in, ctx, {"instances", 8 + 4 + 4 + 12 * 8 + 4, false}, [&](tag_t t, pf::Reader& row) {
        const host::objects::Object& o = host::objects::require(t);
        if (o.type != HOST_TYPE_COMPONENT) throw pf::FormatError("an instance of no component object");
        Instance i;
        i.file = row.str();
        i.refset = row.str();
        if (i.file.empty() || i.file.size() > PART_MAX_NAME_CHARS) throw pf::FormatError("bad component name");
        if (i.refset.size() > ASSY_MAX_NAME_CHARS) throw pf::FormatError("bad reference set name");
        for (double& v : i.rows) v = row.f64();
        for (double& v : i.origin) v = row.f64();
        i.option = row.i32();
        if (row.left() > 0) i.uid = row.str();
        if (i.uid.size() > 64) throw pf::FormatError("bad part identifier");
        // The stored frame is packed into a transform only to pass through rigid, the test that a
        // caller's transform meets. Damaged numbers, NaN included, are refused before they can
        // reach the tree.
        double t16[16];
        double rows[9], origin[3];
        to_transform(i.rows, i.origin, t16);
        if (!rigid(t16, rows, origin)) throw pf::FormatError("an instance's place is no rigid placement");
        if (i.option != 0 && i.option != -1) throw pf::FormatError("bad instance option");
        read.emplace_back(t, std::move(i));
    });
    for (auto& [t, i] : read) instances()[t] = std::move(i);
}

// Section "RSET": a row per reference set: 9 f64 rows, 3 f64 origin.
void write_refsets(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const RefSet* r = refsets().find(t);
        if (!r) return;
        for (double v : r->rows) row.f64(v);
        for (double v : r->origin) row.f64(v);
    });
}

void read_refsets(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, RefSet>> read;
    pf::read_rows(in, ctx, {"reference sets", 8 + 12 * 8, false}, [&](tag_t t, pf::Reader& row) {
        // The object's kind is checked before the row is used, so that the table does not gain an
        // entry for something that is not a reference set.
        if (host::objects::require(t).type != HOST_TYPE_REFSET) throw pf::FormatError("a reference set's kind");
        RefSet r;
        for (double& v : r.rows) v = row.f64();
        for (double& v : r.origin) v = row.f64();
        double t16[16], rows[9], origin[3];
        to_transform(r.rows, r.origin, t16);
        if (!rigid(t16, rows, origin)) throw pf::FormatError("a reference set's frame");
        read.emplace_back(t, r);
    });
    for (auto& [t, r] : read) refsets()[t] = r;
}

// Runs while statics are initialised, so both sections and the test for unsaved objects are
// registered before any part can be opened or saved.
const bool sections_registered = [] {
    pf::register_section({{'I', 'N', 'S', 'T'}, write_instances, read_instances});
    pf::register_section({{'R', 'S', 'E', 'T'}, write_refsets, read_refsets});
    pf::register_unsaved(&in_tree);
    return true;
}();

// Opens a component's file: an open displays the part it opens, but a
// component opens behind the assembly, which stays displayed (and the
// work part stays).
tag_t open_behind(const char* file, PART_load_status_t* report) {
    const tag_t display = host::parts::display_part(), work = host::parts::work_part();
    const tag_t part = BASE_open_part_quietly(file, report);
    // The display part is put back first and the work part compared afterwards, so a change of
    // work part that comes with the display is undone too. This happens whether or not the open
    // succeeded.
    if (host::parts::display_part() != display) host::parts::set_display_part(display);
    if (host::parts::work_part() != work) host::parts::set_work_part(work);
    return part;
}

// Substitution: the open of a file not loaded, with its report.
tag_t open_for_substitute(const host::Call& call, const char* file, PART_load_status_t* status, int* code) {
    call.need(file);
    *code = 0;
    // A file already loaded is used as it is, and the caller's status block is left untouched in
    // that case.
    if (const tag_t loaded = PART_ask_part_of_filename(file); loaded != 0 && host::parts::is_loaded(loaded))
        return loaded;
    PART_load_status_t report{};
    const tag_t part = open_behind(file, &report);
    if (status) {
        *status = report;
    } else {
        for (int k = 0; k < report.n_parts; ++k) SM_free(report.file_names[k]);
        SM_free(report.file_names);
        SM_free(report.statuses);
    }
    if (part == 0 || report.failed) {
        *code = report.n_parts > 0 && report.statuses ? report.statuses[0] : PART_ERR_FILE_NOT_FOUND;
        return 0;
    }
    return part;
}

}  // namespace host::assembly::detail

using namespace host::assembly::detail;

namespace host::assembly {

// Takes the name and frame as given, so the caller must have checked them. A frame that is not
// rigid would be saved, and then read_refsets would refuse the section at the next load.
tag_t make_ref_set(tag_t part, const std::string& name, const double origin[3], const double rows[9]) {
    const tag_t t = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_REFSET, 0, part});
    host::objects::set_name(t, name);
    RefSet& r = refsets()[t];
    std::copy(rows, rows + 9, r.rows);
    std::copy(origin, origin + 3, r.origin);
    return t;
}

tag_t root_occurrence() {
    refresh_tree();
    return session().root;
}

// Answers 0 when the instance has no occurrence under this parent, which is also the case for a
// suppressed instance or one whose child is not loaded.
tag_t child_by_instance(tag_t parent, tag_t instance) {
    refresh_tree();
    for (tag_t t : children_of(parent))
        if (const Node* n = nodes().find(t); n && n->instance == instance) return t;
    return 0;
}

std::vector<Component> components_of(tag_t part) {
    std::vector<Component> out;
    // Lists the part's instances and not the tree: suppressed ones are included, a child that is
    // not loaded appears as 0, and the places are relative to the part.
    for (tag_t i : instances_of(part)) out.push_back({i, child_of(i), place_of_instance(*instances().find(i))});
    return out;
}
tag_t parent_occurrence(tag_t occurrence) {
    // A dead tag is answered with 0 instead of an error. The same answer stands for the root and
    // for an object that is no part occurrence.
    if (!host::objects::is_alive(occurrence)) return 0;
    refresh_tree();
    const Node* n = nodes().find(occurrence);
    return n ? n->parent : 0;
}

}  // namespace host::assembly

extern "C" {

int ASSY_add_part_to_assembly(unsigned int parent, unsigned int part, const char* refset_name,
                              const char* instance_name, int option, const double transform[16], int mode,
                              unsigned int* instance) {
    auto call = HOST_ENTRY_TEXT(instance_name, parent, part, option, mode);
    int status;
    if (call.status(status)) return status;
    // Tested before the instance is added, so that none is made whose tag could not be handed
    // back.
    call.need(instance);
    *instance = add_instance(call, parent, part, refset_name, instance_name, option, transform);
    // Only mode 1 brings the tree up to date at once. In other modes the occurrence appears when a
    // later call refreshes the tree.
    if (mode == 1) refresh_tree();
    return 0;
}

int ASSY_create_component_part(unsigned int assembly, const char* file, const char* refset_name,
                               const char* instance_name, int option, int units, int a, int b, int c, int count,
                               const unsigned int* objects, const double transform[16], unsigned int* instance) {
    auto call = HOST_ENTRY_TEXT(file, assembly, units, count, a * 100 + b * 10 + c);
    int status;
    if (call.status(status)) return status;
    call.need(file);
    call.need(instance);
    // Everything that can be refused from the arguments is checked before the export, so a bad
    // call neither writes a file nor touches the objects.
    require_loaded_part(call, assembly);
    double rows[9], origin[3];
    require_rigid(call, transform, rows, origin);
    check_name(call, refset_name);
    check_name(call, instance_name);
    if (option != 0 && option != -1) call.fail(ASSY_ERR_BAD_OPTION, "option %d", option);
    if (units != 1 && units != 2) call.fail(PART_ERR_BAD_UNITS, "units %d", units);
    // The objects keep their lengths: a part of other units would read
    // them in another measure.
    if ((units == 2 ? PART_UNITS_INCH : PART_UNITS_MM) != host::parts::state(assembly)->units)
        call.fail(ASSY_ERR_MIXED_UNITS, "units %d in a part of other units", units);
    if (count <= 0) call.fail(ASSY_ERR_NO_OBJECTS, "%d objects", count);
    call.need(objects);
    for (int k = 0; k < count; ++k)
        if (call.live(objects[k]).part != assembly)
            call.fail(HOST_ERR_WRONG_CLASS, "object %u is no object of part %u", objects[k], assembly);
    if (PART_ask_part_of_filename(file) != 0) call.fail(PART_ERR_ALREADY_LOADED, "%s is loaded", file);
    const std::string set = set_name(refset_name);
    // A part just exported holds no sets to choose from, so only an empty name or one of the names
    // of no set is accepted.
    if (!names_no_set(set)) call.fail(ASSY_ERR_NO_REF_SET, "a new part has no reference set %s", set.c_str());
    PART_export_options_t options{1, 0, 0};
    // Asked before the export, because afterwards the file is there in either case and drop_file
    // could not tell a new one from the caller's own.
    const bool existed = std::filesystem::exists(file);
    const int exported = PART_export_part(file, count, objects, &options);
    if (exported != 0) return exported;
    // From here on a failure takes the new file away again (a file that
    // was there before the export is the caller's and stays).
    const auto drop_file = [&] {
        if (!existed) std::remove(file);
    };
    try {
        PART_load_status_t report{};
        const tag_t part = open_behind(file, &report);
        int code = 0;
        // The code is copied out of the report before the arrays are released below. A failure
        // without an entry in the report becomes PART_ERR_READ.
        if (part == 0 || report.failed) code = report.n_parts > 0 ? report.statuses[0] : PART_ERR_READ;
        for (int k = 0; k < report.n_parts; ++k) SM_free(report.file_names[k]);
        SM_free(report.file_names);
        SM_free(report.statuses);
        if (code != 0) {
            drop_file();
            return code;
        }
        *instance = add_instance(call, assembly, part, refset_name, instance_name, option, transform);
        // The originals go only once the new component stands in their place, so a failed open or
        // add leaves them in the assembly. The liveness test covers a tag given twice and an
        // object that went with an earlier one.
        for (int k = 0; k < count; ++k)
            if (host::objects::is_alive(objects[k])) host::entity::destroy_with_dependents(objects[k]);
        refresh_tree();
    } catch (...) {
        // Takes the new file away for errors raised by the open or the add, then passes the error
        // on unchanged.
        drop_file();
        throw;
    }
    return 0;
}

int ASSY_ask_component_data(unsigned int component, char** file, char** refset_name, char** instance_name,
                            double transform[16]) {
    auto call = HOST_ENTRY(component, file, refset_name, instance_name);
    int status;
    if (call.status(status)) return status;
    call.need(file);
    call.need(refset_name);
    call.need(instance_name);
    call.need(transform);
    call.live(component);
    tag_t inst = component;
    double rows[9], origin[3];
    // The place depends on what was given: for an instance it is relative to the parent part, for
    // an occurrence it is relative to the displayed part, with the places of all levels above
    // composed in.
    if (const Instance* i = instances().find(component)) {
        std::copy(i->rows, i->rows + 9, rows);
        std::copy(i->origin, i->origin + 3, origin);
    } else {
        const Node& n = require_node(call, component);
        if (n.instance == 0) call.fail(HOST_ERR_WRONG_CLASS, "the root occurrence %u has no instance", component);
        inst = n.instance;
        const ho::Place* p = ho::place_of(component);
        std::copy(p->rows, p->rows + 9, rows);
        std::copy(p->origin, p->origin + 3, origin);
    }
    const Instance& i = *instances().find(inst);
    const tag_t child = child_of(inst);
    // Handed out only once all three are made.
    const auto held = [](char* p) { return std::unique_ptr<char, void (*)(void*)>(p, &SM_free); };
    // A loaded child is named by its full file, one not loaded by the name listed in the parent.
    // Until all three strings exist they are held by owners, so an error in between frees those
    // already made and leaves the caller's pointers alone.
    auto f = held(copy_out(child != 0 ? host::objects::part_info(child)->file : i.file));
    auto r = held(copy_out(i.refset));
    auto n = held(copy_out(std::string(host::objects::require(inst).name.view())));
    *file = f.release();
    *refset_name = r.release();
    *instance_name = n.release();
    to_transform(rows, origin, transform);
    return 0;
}

int ASSY_reposition_component(unsigned int instance, const double transform[16]) {
    auto call = HOST_ENTRY(instance, transform);
    int status;
    if (call.status(status)) return status;
    require_instance(call, instance);
    double rows[9], origin[3];
    require_rigid(call, transform, rows, origin);
    // Opened for change only after the transform has been accepted. As the instance belongs to the
    // parent part, the move shows in each occurrence of that parent.
    Instance& i = *instances().edit(instance);
    std::copy(rows, rows + 9, i.rows);
    std::copy(origin, origin + 3, i.origin);
    host::parts::mark_modified(host::objects::require(instance).part);
    refresh_tree();
    return 0;
}

int ASSY_change_refset_interface(int count, const unsigned int* instances_in, const char* refset_name) {
    auto call = HOST_ENTRY_TEXT(refset_name, count, instances_in);
    int status;
    if (call.status(status)) return status;
    if (count > 0) call.need(instances_in);
    check_name(call, refset_name);
    const std::string set = set_name(refset_name);
    // The first pass only checks and the second changes, so one instance without the set leaves
    // all of them as they were. A count of 0 or less does nothing.
    for (int k = 0; k < count; ++k) {
        require_instance(call, instances_in[k]);
        const tag_t child = child_of(instances_in[k]);
        if (!names_no_set(set) && (child == 0 || find_set(child, set) == 0))
            call.fail(ASSY_ERR_NO_REF_SET, "no reference set %s for instance %u", set.c_str(), instances_in[k]);
    }
    for (int k = 0; k < count; ++k) {
        instances().edit(instances_in[k])->refset = set;
        host::parts::mark_modified(host::objects::require(instances_in[k]).part);
    }
    return 0;
}

int ASSY_remove_component(unsigned int component) {
    auto call = HOST_ENTRY(component);
    int status;
    if (call.status(status)) return status;
    call.live(component);
    tag_t inst = component;
    if (!instances().find(component)) {
        if (nodes().find(component)) {
            // Given an occurrence, it is the instance behind it that goes, so the component
            // disappears from all occurrences of the parent part and not just from this one.
            inst = nodes().find(component)->instance;
            if (inst == 0) call.fail(HOST_ERR_WRONG_CLASS, "the root occurrence %u is no component", component);
        } else {
            // A component object that places nothing.
            call.live_of_type(component, HOST_TYPE_COMPONENT);
            // With no instance entry, there is no listed file and no occurrence to follow, so
            // neither the component list nor the tree is brought up to date.
            host::entity::destroy_with_dependents(component);
            return 0;
        }
    }
    // Read before the destroy, since the instance's object can no longer be asked for its part
    // afterwards.
    const tag_t parent = host::objects::require(inst).part;
    host::entity::destroy_with_dependents(inst);
    if (host::parts::is_loaded(parent)) {
        relist(parent);
        host::parts::mark_modified(parent);
    }
    refresh_tree();
    return 0;
}

int ASSY_subst_comp_interface(unsigned int component, const char* file, int a, const char* new_name,
                              const char* refset_name, int option, int alternate, PART_load_status_t* status,
                              unsigned int* out_component) {
    auto call = HOST_ENTRY_TEXT(file, component, a, option, alternate);
    int scripted;
    if (call.status(scripted)) return scripted;
    call.need(out_component);
    call.live(component);
    tag_t inst = component;
    // Remembers which kind of tag came in, because the caller gets the same kind back: an instance
    // for an instance, the new occurrence for an occurrence.
    const bool was_occurrence = instances().find(component) == nullptr;
    if (was_occurrence) {
        inst = require_node(call, component).instance;
        if (inst == 0) call.fail(HOST_ERR_WRONG_CLASS, "the root occurrence %u is no component", component);
    }
    check_name(call, new_name);
    check_name(call, refset_name);
    if (option != 0 && option != -1) call.fail(ASSY_ERR_BAD_OPTION, "option %d", option);
    const tag_t parent = host::objects::require(inst).part;
    // The occurrence above the one given, whose new child the caller gets.
    const tag_t above = was_occurrence ? nodes().find(component)->parent : 0;
    int code = 0;
    const tag_t part = open_for_substitute(call, file, status, &code);
    if (part == 0) return code;
    if (reaches(part, parent)) call.fail(ASSY_ERR_CYCLE, "part %u lies above part %u", part, parent);
    // No default set is looked for here, unlike in add_instance: leaving the name out stores the
    // empty name.
    const std::string set = set_name(refset_name);
    if (!names_no_set(set) && find_set(part, set) == 0)
        call.fail(ASSY_ERR_NO_REF_SET, "no reference set %s", set.c_str());
    // The instance is changed in place, so its tag and its position stay and only the child with
    // its set, name and option changes.
    Instance& i = *instances().edit(inst);
    i.child = part;
    i.file = host::parts::listed_name(parent, part);
    i.refset = set;
    // An option of -1 is stored in any case, but 0 only when alternate is 0; with another
    // alternate, an option of 0 leaves the present one standing.
    if (option != 0 || alternate == 0) i.option = option;
    i.uid = host::parts::part_uid(part);
    if (new_name && *new_name) host::objects::set_name(inst, upper(new_name));
    relist(parent);
    host::parts::mark_modified(parent);
    refresh_tree();
    tag_t out = inst;
    // Goes by the parent occurrence and the instance, both of which survive the substitution, to
    // find the occurrence just made.
    if (was_occurrence) out = above ? host::assembly::child_by_instance(above, inst) : 0;
    *out_component = out;
    return 0;
}

int ASSY_make_transform(unsigned int refset, const double origin[3], const double orientation[6],
                        double transform[16]) {
    auto call = HOST_ENTRY(refset, origin, orientation, transform);
    int status;
    if (call.status(status)) return status;
    call.need(origin);
    call.need(orientation);
    call.need(transform);
    call.live_of_type(refset, HOST_TYPE_REFSET);
    // May be null for a reference set object without a stored frame; the code below then uses
    // unturned axes at the origin.
    const RefSet* r = refsets().find(refset);
    // The placement asked for: rows X, Y (made square to X), Z.
    double x[3] = {orientation[0], orientation[1], orientation[2]};
    double y[3] = {orientation[3], orientation[4], orientation[5]};
    const auto unit = [](double v[3]) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Refuses vectors too short to give a direction. NaN fails the comparison, and an infinite
        // length is caught by the second test.
        if (!(n > 1e-10) || !std::isfinite(n)) return false;
        for (int k = 0; k < 3; ++k) v[k] /= n;
        return true;
    };
    if (!unit(x) || !unit(y) || !std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
        return ASSY_ERR_BAD_ORIENTATION;
    // Parallel directions such as (1,0,0) and (2,0,0) have a zero cross product, which unit
    // refuses, so no placement is made from them.
    double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    if (!unit(z)) return ASSY_ERR_BAD_ORIENTATION;
    // Y is rebuilt as Z x X, so X is kept exactly and Y gives way. With X = (1,0,0) and Y =
    // (1,1,0), Z is (0,0,1) and the Y used is (0,1,0).
    const double yy[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    ho::Place want;
    std::copy(x, x + 3, want.rows);
    std::copy(yy, yy + 3, want.rows + 3);
    std::copy(z, z + 3, want.rows + 6);
    std::copy(origin, origin + 3, want.origin);
    // The set's frame undone, then the placement: rows of the set's
    // inverse are the columns of its rows.
    ho::Place back;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) back.rows[3 * i + j] = r ? r->rows[3 * j + i] : (i == j ? 1.0 : 0.0);
    if (r) {
        double o[3];
        // The inverse's origin is the frame's origin turned back and negated. For an unturned
        // frame at (5,0,0) it is (-5,0,0); placed at (20,0,0) the transform moves by 15, which
        // brings the frame's origin to (20,0,0).
        back.direction(r->origin, o);
        for (int k = 0; k < 3; ++k) back.origin[k] = -o[k];
    }
    const ho::Place t = back.within(want);
    to_transform(t.rows, t.origin, transform);
    return 0;
}

void ASSY_ask_occ_mass_props(unsigned int part_occurrence, double props[15]) {
    auto call = HOST_ENTRY(part_occurrence, props);
    call.need(props);
    require_node(call, part_occurrence);
    // The totals start at zero mass, so the first body's centroid is taken as it is and the others
    // are merged into it.
    std::fill(props, props + ZQ_MP_COUNT, 0.0);
    gather_props(part_occurrence, props);
}

void ASSY_set_work_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    require_loaded_part(call, part);
    refresh_tree();
    const tag_t root = session().root_part;
    // The displayed part itself counts as being in its tree, so it can be made the work part too.
    if (root == 0 || !reaches(root, part))
        call.fail(ASSY_ERR_NOT_DESCENDANT, "part %u is not in the tree of the displayed part", part);
    if (PART_ask_units(part) != PART_ask_units(root))
        call.fail(ASSY_ERR_MIXED_UNITS, "part %u has other units than part %u", part, root);
    CONTEXT_set_work_part(part);
    // The part may occur several times; the occurrence nearest the root is recorded.
    // CONTEXT_set_work_occ is the call that picks a particular one.
    host::model_state<Session>("assembly session").work = PART_ask_occ_part_of_part(part);
}

unsigned int OCC_find_ref_set_by_name(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    call.live_of_class(part, OM_CLASS_PART, "part");
    // The name is used as given, without set_name, so upper and lower case must match.
    return name ? find_set(part, name) : 0;
}

unsigned int OCC_ask_ref_set_used(unsigned int component) {
    auto call = HOST_ENTRY(component);
    call.live(component);
    tag_t inst = component;
    if (!instances().find(component)) {
        const Node* n = nodes().find(component);
        if (!n) return 0;  // a component object of no instance: none
        // The root has instance 0, for which no table entry is found, so it falls under the test
        // below and answers 0.
        inst = n->instance;
    }
    const Instance* i = instances().find(inst);
    const tag_t child = child_of(inst);
    if (!i || child == 0 || names_no_set(i->refset)) return 0;
    return find_set(child, i->refset);
}

void ES_ask_ref_set_matrix(unsigned int refset, double matrix[9]) {
    auto call = HOST_ENTRY(refset, matrix);
    call.need(matrix);
    call.live_of_type(refset, HOST_TYPE_REFSET);
    const RefSet* r = refsets().find(refset);
    // Stands in for a reference set object without a stored frame, so the caller gets the default
    // axes instead of an error.
    const RefSet none;
    std::copy((r ? r : &none)->rows, (r ? r : &none)->rows + 9, matrix);
}

void ES_ask_ref_set_origin(unsigned int refset, double origin[3]) {
    auto call = HOST_ENTRY(refset, origin);
    call.need(origin);
    call.live_of_type(refset, HOST_TYPE_REFSET);
    const RefSet* r = refsets().find(refset);
    const RefSet none;
    std::copy((r ? r : &none)->origin, (r ? r : &none)->origin + 3, origin);
}

void OCC_set_name(unsigned int instance, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, instance);
    call.need(name);
    require_instance(call, instance);
    check_name(call, name);
    // An empty name is refused here, whereas add_instance takes one as a request for the default
    // name made from the file.
    if (!*name) call.fail(HOST_ERR_BAD_ARGUMENT, "an empty name");
    host::objects::set_name(instance, upper(name));
    host::parts::mark_modified(host::objects::require(instance).part);
}

int OCC_is_descendant(unsigned int ancestor, unsigned int occ) {
    auto call = HOST_ENTRY(ancestor, occ);
    if (ancestor == 0 || occ == 0) return 0;
    refresh_tree();
    // Climbs from the occurrence towards the root, so an occurrence counts as its own descendant.
    // Tags that are not in the tree raise nothing and simply end the climb with 0.
    for (tag_t t = occ; t != 0;) {
        if (t == ancestor) return 1;
        const Node* n = nodes().find(t);
        t = n ? n->parent : 0;
    }
    return 0;
}

unsigned int PART_ask_occ_part_of_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    call.live_of_class(part, OM_CLASS_PART, "part");
    refresh_tree();
    const tag_t root = session().root;
    if (root == 0) return 0;
    // Breadth first: the occurrence nearest the root.
    std::vector<tag_t> level{root};
    while (!level.empty()) {
        // One level is finished before the next begins, so a part placed directly under the root
        // is found there even if it also occurs deeper in an earlier branch.
        std::vector<tag_t> next;
        for (tag_t t : level) {
            if (prototype(t) == part) return t;
            for (tag_t c : children_of(t)) next.push_back(c);
        }
        level = std::move(next);
    }
    return 0;
}

int OCC_is_part_occ_visible(unsigned int part_occurrence) {
    auto call = HOST_ENTRY(part_occurrence);
    require_node(call, part_occurrence);
    // A blanked occurrence anywhere on the way up hides what lies below it, so the test covers the
    // whole chain and ends after the root, whose parent is 0.
    for (tag_t t = part_occurrence; t != 0; t = nodes().find(t)->parent)
        if (host::entity::attrs(t).blanked) return 0;
    return 1;
}

unsigned int OCC_ask_instance_of_part_occ(unsigned int part_occurrence) {
    auto call = HOST_ENTRY(part_occurrence);
    return require_node(call, part_occurrence).instance;
}

void OCC_ask_children(unsigned int part_occurrence, int* count, unsigned int** children) {
    auto call = HOST_ENTRY(part_occurrence, count, children);
    call.need(count);
    call.need(children);
    require_node(call, part_occurrence);
    const std::vector<tag_t> c = children_of(part_occurrence);
    *count = static_cast<int>(c.size());
    *children = nullptr;
    // Without children, the count is 0 and the pointer null, with nothing to free. Otherwise the
    // array comes from SM_alloc and belongs to the caller.
    if (c.empty()) return;
    *children = static_cast<unsigned int*>(SM_alloc(c.size() * sizeof(unsigned int)));
    std::copy(c.begin(), c.end(), *children);
}

void OCC_apply_to_part_occ_tree(unsigned int root, int (*fn)(unsigned int part_occurrence, void* data), void* data) {
    auto call = HOST_ENTRY(root);
    call.need(fn, "the routine");
    require_node(call, root);
    // Pre-order with an explicit stack, children in their order.
    std::vector<tag_t> stack{root};
    while (!stack.empty()) {
        const tag_t occ = stack.back();
        stack.pop_back();
        // An answer of 0 ends the whole walk, not just the branch below this occurrence.
        if (fn(occ, data) == 0) return;
        const std::vector<tag_t> kids = children_of(occ);
        // Pushed in reverse because the last entry is taken first: for children A and B, the stack
        // gets B then A, and A is visited with all below it before B.
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
}

void PART_ensure_occ_data_loaded(unsigned int part) {
    auto call = HOST_ENTRY(part);
    require_loaded_part(call, part);
    refresh_tree();
}

int PART_is_leaf(unsigned int part) {
    auto call = HOST_ENTRY(part);
    call.live_of_class(part, OM_CLASS_PART, "part");
    // Goes by the instances and not the tree, so a part whose children are not loaded or are
    // suppressed is still no leaf.
    return instances_of(part).empty() ? 1 : 0;
}

unsigned int CONTEXT_ask_work_occ(void) {
    auto call = HOST_ENTRY();
    (void)call;
    refresh_tree();
    const Session& s = session();
    // The recorded occurrence may have been dropped by the refresh above, for instance when its
    // component was removed; the root then takes its place, or 0 when there is no tree.
    if (s.work != 0 && host::objects::is_alive(s.work) && nodes().find(s.work)) return s.work;
    return s.root;
}

void CONTEXT_set_work_occ(unsigned int part_occurrence) {
    auto call = HOST_ENTRY(part_occurrence);
    require_node(call, part_occurrence);
    CONTEXT_set_work_part(prototype(part_occurrence));
    // Set after the work part, so that the record names the very occurrence given even when its
    // part occurs several times in the tree.
    host::model_state<Session>("assembly session").work = part_occurrence;
}

void CONTEXT_set_work_part_quiet(unsigned int part) {
    auto call = HOST_ENTRY(part);
    CONTEXT_set_work_part_quietly(part);
}

}  // extern "C"

// Clearance data sets (host/apps/clearance/clearance.h).
#include "host/apps/clearance/clearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/refsets.h"
#include "host/apps/clearance/interference.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/display/settings.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/rm.h"

HOST_CODE_TEXTS(HOST_CLEAR_CODES);

namespace host::clearance {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace pf = host::part_file;

const OM_class_t kDatasetClass = objects::register_class(CLEAR_DATASET_CLASS_NAME, OM_CLASS_OBJECT);
// Static objects of one source file are initialized from top to bottom, so the class must be
// registered above this line for its number to be valid here.
const bool kind_known = (part_rules::register_known_kind(kDatasetClass, 0, 0, 0, "CLDS"), true);

// One entry serves both an object's zone and a pair's: second is 0 for the former. The expression
// is kept by tag and evaluated when asked, so a change of its value counts without touching the
// data set.
struct Zone {
    tag_t first = 0;
    tag_t second = 0;  // 0 for an object's zone
    tag_t exp = 0;
};

// An explicit decision about one pair, stronger than the exclusion rules. With excluded false it
// is an inclusion: the run judges the pair even when a rule would drop it or when its objects are
// in neither list.
struct PairEntry {
    tag_t first = 0;
    tag_t second = 0;
    bool excluded = false;
    std::string text;
};

// An object of the assembly's tree as a file keeps it: the entity ids of
// the instances along its path from the displayed part, then the entity id
// of its prototype in the last part. Read back, it is found again once the
// tree stands (the components load after their assembly's sections).
struct PathRef {
    std::vector<std::uint32_t> instances;
    std::uint32_t prototype = 0;
};
// Where a reference read from a file goes: 0 and 1 the lists, 2 and 3 a
// zone's objects, 4 and 5 a pair's.
struct Pending {
    // The numbers are those of slot. Besides 0 to 5 there are 6 and 7, the first and second object
    // of an interference.
    int field = 0;
    std::size_t index = 0;
    PathRef path;
};

// One interference of a run.
struct Interference {
    // Unique within the data set and not used again by later runs, since each run goes on from
    // next_handle. 0 is free to mean no interference.
    int handle = 0;
    tag_t first = 0;
    tag_t second = 0;
    int type = 0;
    // Set when the previous run did not find this pair.
    bool flag = false;
    int count = 0;
    // The first body the run kept for this interference, or 0 when none was kept.
    tag_t items = 0;
    std::array<double, 3> point_1{}, point_2{};
    std::string text;
    // The place in its run, from 1. Deleting another interference does not renumber it.
    int number = 0;
};

// A pair as a run saw it, for the next run's changed pairs: its kind and
// the two bodies' places.
struct Seen {
    tag_t first = 0;
    tag_t second = 0;
    int type = 0;
    // Twelve values of the first body's matrix, then twelve of the second's, in the order of first
    // and second.
    std::array<double, 24> places{};
};

struct Dataset {
    std::string name;
    int version = 1;
    // The type of each list: 1 for all bodies, 2 for the named ones, 4 for all but the named ones,
    // 5 for those left_out_by_rule does not drop. The second may be -1, meaning that the data set
    // has one list only.
    std::array<int, 2> types = {1, -1};
    std::array<std::vector<tag_t>, 2> lists;
    tag_t default_zone = 0;
    std::vector<Zone> zones;  // objects' and pairs' zones
    // In order, each drops the pairs of one component, of one part, of one subassembly directly
    // below the root, and the pairs with an object that left_out_by_rule names.
    std::array<bool, 4> rules = {false, false, false, false};
    std::vector<PairEntry> pairs;
    // While an entry stands here, the tag it is for is 0 in its list, zone, pair or interference.
    // The index is a place in that vector, so whoever shortens or replaces the vector must drop
    // the matching entries too.
    std::vector<Pending> pending;  // references still to find in the tree
    // The analysis.
    int flags = 0;
    int mode = 1;
    std::array<int, 6> save = {0, 1, 186, 30, 211, 1};  // save, layer, colours 1 to 3, sixth
    std::array<int, CLEAR_RESULT_WORDS> results{};
    std::vector<Interference> interferences;
    int next_handle = 1;
    // Holds only the pairs found to interfere. It is kept apart from the interferences so that
    // deleting one of those does not make its pair look new at the next run. The part file does
    // not carry it.
    std::vector<Seen> seen;                           // the last run's pairs
    std::vector<std::pair<tag_t, tag_t>> changed;     // pairs changed at the last run
    std::vector<tag_t> kept;                          // bodies the last run kept
};
host::TagTable<Dataset> datasets("clearance data sets");

// Translates a Pending's field and index to the tag it stands for. The reference points into a
// vector of the row, so use it before that vector changes.
tag_t& slot(Dataset& d, int field, std::size_t i) {
    switch (field) {
        case 0: return d.lists[0][i];
        case 1: return d.lists[1][i];
        case 2: return d.zones[i].first;
        case 3: return d.zones[i].second;
        case 4: return d.pairs[i].first;
        case 5: return d.pairs[i].second;
        case 6: return d.interferences[i].first;
        default: return d.interferences[i].second;
    }
}

// The tree's occurrence of a path; 0 while it is not there.
tag_t find_path(tag_t part, const PathRef& path) {
    const tag_t root = host::assembly::root_occurrence();
    // A path is counted from the displayed assembly's root, so it means nothing while another part
    // is displayed.
    if (root == 0 || OCC_ask_prototype_of_occ(root) != part) return 0;
    tag_t occ = root;
    for (std::uint32_t eid : path.instances) {
        int n = 0;
        unsigned int* children = nullptr;
        OCC_ask_children(occ, &n, &children);
        tag_t next = 0;
        for (int k = 0; k < n && next == 0; ++k) {
            // An instance's entity id names one step of the path. For the path {12, 7} this takes
            // the root's child made by instance 12 and then, among its children, the one made by
            // instance 7.
            const objects::Object* inst = objects::find(OCC_ask_instance_of_part_occ(children[k]));
            if (inst && inst->eid == eid) next = children[k];
        }
        SM_free(children);
        if (next == 0) return 0;
        occ = next;
    }
    const tag_t leaf = OCC_ask_prototype_of_occ(occ);
    // The prototype can be looked up only once the component itself is loaded; until then the
    // answer is 0 and the caller tries again at a later use.
    if (leaf == 0 || !TAG_ask_tag_loaded(leaf)) return 0;
    const tag_t proto = objects::tag_of_eid(path.prototype, leaf);
    const objects::Object* o = objects::find(proto);
    if (!o || o->part != leaf) return 0;
    return OCC_find_occurrence(occ, proto);
}

// Finds the references a file left to find, once the tree has them.
void resolve(tag_t t) {
    const Dataset* d = datasets.find(t);
    if (!d || d->pending.empty()) return;
    const tag_t part = objects::require(t).part;
    // The occurrences are gathered before anything is written. If one path is missing, the row
    // stays untouched and its pending entries keep matching the zeros they stand for.
    std::vector<std::pair<const Pending*, tag_t>> found;
    for (const Pending& p : d->pending) {
        const tag_t o = find_path(part, p.path);
        if (o == 0) return;  // not yet: all or none
        found.emplace_back(&p, o);
    }
    // Field and index are copied by value, because found points into the pending list of the row,
    // which is opened for change and then cleared below.
    std::vector<std::pair<std::pair<int, std::size_t>, tag_t>> slots;
    for (const auto& f : found) slots.push_back({{f.first->field, f.first->index}, f.second});
    // Opened directly and not through edit_dataset: finding the references again is no change of
    // the settings, so the version stays as it is.
    Dataset& w = datasets[t];
    for (const auto& s : slots) slot(w, s.first.first, s.first.second) = s.second;
    w.pending.clear();
}

struct Setting {
    bool old_engine = false;
};
Setting& setting() { return host::service_state<Setting>("clearance engine"); }
// Touching the state during static initialization creates it before the first call needs it.
const bool setting_made = (setting(), true);

bool is_dataset_object(const objects::Object& o) { return o.cls == kDatasetClass; }

// The entry check of the operations. References are resolved before the row is looked up, because
// resolving may write the row. The answer is for reading only; an operation that changes something
// finishes its checks first and then calls edit_dataset.
const Dataset& require_dataset(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    if (is_dataset_object(o)) resolve(t);
    const Dataset* d = datasets.find(t);
    if (!is_dataset_object(o) || !d) call.fail(CLEAR_ERR_NOT_A_DATASET, "tag %u is no clearance data set", t);
    return *d;
}

// The row to change: the version counts the change.
Dataset& edit_dataset(tag_t t) {
    // Call this once for each change and after the last check, so that a refused call leaves the
    // version alone. A run stores the version in result word 23: if that word says 5 and the
    // version is now 6, the settings changed after the run.
    Dataset& d = datasets[t];
    ++d.version;
    return d;
}

void require_part(const host::Call& call, tag_t t) {
    if (call.live(t).cls != OM_CLASS_PART) call.fail(CLEAR_ERR_NOT_A_PART, "tag %u is no part", t);
}

void check_name(const host::Call& call, const char* name) {
    call.need(name, "the name");
    // The length is counted in bytes. The limit also bounds ask_dataset_name, which copies the
    // name and its end mark into the caller's buffer without knowing its size.
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > CLEAR_MAX_NAME_CHARS) call.fail(CLEAR_ERR_BAD_TEXT, "a name of %zu characters", n);
}

void check_text(const host::Call& call, const char* text) {
    call.need(text, "the text");
    // Unlike a name, a text may be empty; that is how a text is taken away.
    const std::size_t n = std::strlen(text);
    if (n > CLEAR_MAX_NAME_CHARS) call.fail(CLEAR_ERR_BAD_TEXT, "a text of %zu characters", n);
}

void check_zone(const host::Call& call, tag_t exp) {
    const objects::Object* o = objects::find(exp);
    if (!o || o->cls != OM_CLASS_EXPRESSION) call.fail(CLEAR_ERR_NOT_AN_EXPRESSION, "tag %u is no expression", exp);
}

void check_list_number(const host::Call& call, int list) {
    if (list != 1 && list != 2) call.fail(CLEAR_ERR_BAD_LIST_NUMBER, "list %d", list);
}

// Decides which objects may stand in a named list and which ones assembly_bodies gathers. Faceted
// objects count with any subtype, solids only with the body subtype.
bool is_body(const objects::Object& o) {
    return (o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_BODY) || o.type == HOST_TYPE_FACETED;
}

// The data sets of the part, in the order they were made.
std::vector<tag_t> datasets_of(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t = objects::next_of_part(part, 0, is_dataset_object); t != 0;
         t = objects::next_of_part(part, t, is_dataset_object))
        out.push_back(t);
    return out;
}

// Finds a data set by name within one part. Renaming passes the data set itself as the exception,
// so giving it the name it already has is no clash.
tag_t named(tag_t part, const std::string& name, tag_t except = 0) {
    for (tag_t t : datasets_of(part))
        if (t != except && datasets.find(t) && datasets.find(t)->name == name) return t;
    return 0;
}

// Gives both orders of a pair one form: (9, 4) and (4, 9) both become (4, 9). Comparisons and keys
// of pairs rest on this.
std::pair<tag_t, tag_t> ordered(tag_t a, tag_t b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

bool same_pair(tag_t a, tag_t b, tag_t c, tag_t d) { return ordered(a, b) == ordered(c, d); }

// With second 0 only entries of single objects are looked at, otherwise only those of pairs. An
// object's own zone is thus never taken for the zone of a pair that contains it.
const Zone* zone_of(const Dataset& d, tag_t first, tag_t second) {
    for (const Zone& z : d.zones)
        if (second == 0 ? (z.second == 0 && z.first == first) : (z.second != 0 && same_pair(z.first, z.second, first, second)))
            return &z;
    return nullptr;
}

// Replaces the expression of an existing entry before it thinks of adding one, so setting the same
// pair again, in either order, adds no second entry.
void set_zone(Dataset& d, tag_t first, tag_t second, tag_t exp) {
    for (Zone& z : d.zones)
        if (second == 0 ? (z.second == 0 && z.first == first) : (z.second != 0 && same_pair(z.first, z.second, first, second))) {
            z.exp = exp;
            return;
        }
    d.zones.push_back({first, second, exp});
}

// Answers the zone that applies and its type (0 default, 1 object, 2 pair).
int answer_zone(const Dataset& d, const Zone* own, int type, unsigned int* zone, double* value) {
    // Without an own zone the default applies and the type answered is 0, whatever type was passed
    // in. An expression that has been deleted counts as the value 0.0, though its tag is still
    // answered.
    const tag_t exp = own ? own->exp : d.default_zone;
    if (zone) *zone = exp;
    if (value) *value = exp != 0 && objects::is_alive(exp) ? host::expr::value(exp) : 0.0;
    return own ? type : 0;
}

// The bodies of the assembly: the part's own and, for the displayed
// assembly, their occurrences in every part occurrence below it.
struct Gather {
    std::vector<tag_t>* out;
};

// An object with a prototype is an occurrence of something in another part, so it is passed over
// here; gather_occurrences finds those through the tree.
void own_bodies(tag_t part, std::vector<tag_t>& out) {
    for (tag_t t : objects::objects_of_part(part)) {
        const objects::Object* o = objects::find(t);
        if (o && is_body(*o) && OCC_ask_prototype_of_occ(t) == 0) out.push_back(t);
    }
}

int gather_occurrences(unsigned int occ, void* data) {
    auto& out = *static_cast<Gather*>(data)->out;
    // The root has no instance. Its bodies were already taken by assembly_bodies, and taking them
    // here would list them twice.
    if (OCC_ask_instance_of_part_occ(occ) == 0) return 1;  // the root: the part's own bodies
    const tag_t proto = OCC_ask_prototype_of_occ(occ);
    std::vector<tag_t> bodies;
    // The bodies are read from the component's part and then mapped to their occurrences below
    // this one. A part used three times therefore gives three objects for each body, and a
    // component that is not loaded gives none.
    if (proto != 0 && TAG_ask_tag_loaded(proto)) own_bodies(proto, bodies);
    for (tag_t b : bodies) {
        const tag_t o = OCC_find_occurrence(occ, b);
        if (o != 0) out.push_back(o);
    }
    return 1;
}

std::vector<tag_t> assembly_bodies(tag_t part) {
    std::vector<tag_t> out;
    own_bodies(part, out);
    // The tree stands only for the displayed assembly. For another part the answer is its own
    // bodies alone, without those of its components.
    if (PART_ask_occ_part_of_part(part) == host::assembly::root_occurrence() &&
        OCC_ask_prototype_of_occ(host::assembly::root_occurrence()) == part) {
        Gather g{&out};
        OCC_apply_to_part_occ_tree(host::assembly::root_occurrence(), gather_occurrences, &g);
    }
    return out;
}

// Copies the tags into SM_alloc memory that passes to the caller. An empty list gives null, so the
// count must be answered beside it.
char* sm_copy(const std::vector<tag_t>& v) {
    if (v.empty()) return nullptr;
    auto* out = static_cast<tag_t*>(SM_alloc(v.size() * sizeof(tag_t)));
    std::copy(v.begin(), v.end(), out);
    return reinterpret_cast<char*>(out);
}


// ---- The analysis ----

constexpr int kFlagMask = 187;
// The mask above is the sum of exactly these six: 1 + 2 + 8 + 16 + 32 + 128 = 187. A new flag must
// be added to the mask as well, or set_preferences and the file reader refuse it.
constexpr int kFlagKeepTexts = 1, kFlagNoTouching = 2, kFlagNoBoxes = 8, kFlagNoZones = 16, kFlagWithinList2 = 32,
              kFlagFirstOnly = 128;

// Both ways a mode enters a data set, set_preferences and the file reader, ask this. The default
// branch of kinds_of_mode is therefore reached by mode 1 alone.
bool known_mode(int mode) { return mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 11; }

// The kinds a mode seeks (bit 1 << kind).
unsigned kinds_of_mode(int mode) {
    // The result is a bit set handed to the kernel's judgement. Mode 3 seeks hard, containment and
    // touching; with kFlagNoTouching the run clears the touching bit, which leaves the same set as
    // mode 2.
    const unsigned soft = 1u << kSoft, touch = 1u << kTouching, hard = 1u << kHard, inside = 1u << kContainment;
    switch (mode) {
        case 2: return hard | inside;
        case 3: return hard | inside | touch;
        case 6: return soft | touch;
        case 11: return hard;
        default: return soft | touch | hard | inside;
    }
}

// One callback is in force at a time. The saved ones form a stack, so that nested store and
// restore calls pair up, the last stored coming back first.
struct Callbacks {
    InterferenceCallback current = nullptr;
    std::vector<InterferenceCallback> saved;
};
Callbacks& callbacks() { return host::service_state<Callbacks>("clearance callbacks"); }
const bool callbacks_made = (callbacks(), true);

// Finds the pair in either order among the interferences of the last run; null when it is not
// there or was deleted.
const Interference* interference_of(const Dataset& d, tag_t first, tag_t second) {
    for (const Interference& i : d.interferences)
        if (same_pair(i.first, i.second, first, second)) return &i;
    return nullptr;
}

// A handle that is not found raises an error and the function does not return, so callers use the
// answer without a test.
const Interference& require_interference(const host::Call& call, const Dataset& d, int handle) {
    for (const Interference& i : d.interferences)
        if (i.handle == handle) return i;
    call.fail(CLEAR_ERR_NO_INTERFERENCE, "no interference of handle %d", handle);
}

// The objects of a list as a run takes them.
std::vector<tag_t> run_list(const host::Call& call, tag_t part, const Dataset& d, int k) {
    // A named object deleted since the list was set stops the run here, before any result is
    // touched. List types that name no objects have an empty list and pass.
    for (tag_t t : d.lists[k]) call.live(t);
    std::vector<tag_t> out;
    switch (d.types[k]) {
        case 2: return d.lists[k];
        case 4:
            // The list names the exceptions here. The bodies are gathered anew at each run, so one
            // added to the assembly later takes part without a change of the data set.
            for (tag_t b : assembly_bodies(part))
                if (std::find(d.lists[k].begin(), d.lists[k].end(), b) == d.lists[k].end()) out.push_back(b);
            return out;
        case 5:
            for (tag_t b : assembly_bodies(part))
                if (!left_out_by_rule(b)) out.push_back(b);
            return out;
        case 1: return assembly_bodies(part);
        default: return out;
    }
}

// What the rules need of an object, asked once a run.
struct Member {
    // The tree and the display state are asked once for each object because the pair loops grow
    // with the square of the number of members. The 0 values matter: a rule does not treat two
    // objects as alike because both lack a component.
    tag_t object = 0;
    tag_t component = 0;  // its part occurrence (0: a body of the part itself)
    tag_t part = 0;       // the part its prototype lives in (0: none)
    tag_t subassembly = 0;  // the child of the root it lies under (0: none)
    bool left_out = false;
    bool in_1 = false, in_2 = false;
    double zone = -1;     // its own zone's value (-1: none)
    bool located = false;
    Located where;
};

tag_t top_child(tag_t po) {
    const tag_t root = host::assembly::root_occurrence();
    // Needs a tree and a component below its root. A body of the root part itself lies under no
    // subassembly and gets 0.
    if (po == 0 || root == 0 || po == root) return 0;
    int n = 0;
    unsigned int* children = nullptr;
    OCC_ask_children(root, &n, &children);
    tag_t found = 0;
    for (int k = 0; k < n && found == 0; ++k)
        if (OCC_is_descendant(children[k], po)) found = children[k];
    SM_free(children);
    return found;
}

// Packs two 32-bit tags into one key, the lower tag in the high half. Tags 7 and 3 give 3 * 2^32 +
// 7 in either order, so maps and sets treat both orders as one pair.
std::uint64_t pair_key(tag_t a, tag_t b) {
    const auto o = ordered(a, b);
    return (static_cast<std::uint64_t>(o.first) << 32) | o.second;
}

double zone_value(tag_t exp) { return exp != 0 && objects::is_alive(exp) ? host::expr::value(exp) : 0.0; }

// Deletes bodies a run kept (objects that still live).
void drop_kept(const std::vector<tag_t>& kept) {
    for (tag_t o : kept) {
        // A kept body may have been deleted since the run that made it, so a dead tag is passed
        // over.
        if (!objects::is_alive(o)) continue;
        int k = 0;
        // Deletion takes the kernel's number, so the tag is translated first; a result of 0 means
        // there is nothing to delete.
        es7010_(&o, &k);
        if (k != 0) ZQ_ENTITY_delete(k);
    }
}

// The run chooses members, forms pairs, drops those whose boxes lie apart, lets the kernel judge
// the rest, compares with the previous run and only then writes the row. Until that write it works
// on local copies, so an error on the way leaves the results of the previous run standing.
void run_analysis(const host::Call& call, tag_t t) {
    const Dataset& d = require_dataset(call, t);
    const tag_t part = objects::require(t).part;
    const bool two_lists = d.types[1] != -1;
    const std::vector<tag_t> list_1 = run_list(call, part, d, 0);
    const std::vector<tag_t> list_2 = two_lists ? run_list(call, part, d, 1) : std::vector<tag_t>{};
    // Only inclusions must name live objects, since they are judged whatever the lists hold. An
    // exclusion of a deleted object just matches nothing.
    for (const PairEntry& p : d.pairs)
        if (!p.excluded) {
            call.live(p.first);
            call.live(p.second);
        }
    std::array<int, CLEAR_RESULT_WORDS> r{};
    // The one word that goes on from run to run: it counts the runs of the data set. The others
    // start at 0 or are set from this run.
    r[3] = d.results[3] + 1;
    r[16] = d.mode;
    r[17] = d.flags;
    r[19] = static_cast<int>(list_1.size());
    r[20] = static_cast<int>(list_2.size());
    r[23] = d.version;
    const bool no_zones = (d.flags & kFlagNoZones) != 0;
    unsigned kinds = kinds_of_mode(d.mode);
    if (d.flags & kFlagNoTouching) kinds &= ~(1u << kTouching);
    // The members, each once.
    std::vector<Member> members;
    // Maps an object to its place in members. The reference that member answers is good only until
    // the next call, which may make the vector grow; that is why the pairs below hold indices and
    // not references.
    std::unordered_map<tag_t, std::size_t> index;
    auto member = [&](tag_t o) -> Member& {
        auto [it, fresh] = index.emplace(o, members.size());
        if (fresh) {
            Member m;
            m.object = o;
            m.component = host::occurrences::part_occurrence_of(o);
            const tag_t proto = OCC_ask_prototype_of_occ(o);
            m.part = proto != 0 ? objects::require(proto).part : 0;
            m.subassembly = top_child(m.component);
            m.left_out = left_out_by_rule(o);
            // Left at -1 without an own zone, so that an own zone of value 0 still counts as one.
            if (const Zone* z = zone_of(d, o, 0)) m.zone = zone_value(z->exp);
            members.push_back(m);
        }
        return members[it->second];
    };
    // An object in both lists becomes one member with both marks, not two members.
    for (tag_t o : list_1) member(o).in_1 = true;
    for (tag_t o : list_2) member(o).in_2 = true;
    // Taken before the inclusions add members, so this counts the objects of the lists, as the
    // next word counts the own zones among them.
    r[0] = static_cast<int>(members.size());
    for (const Member& m : members) r[25] += m.zone >= 0 ? 1 : 0;
    // The map points into the pairs of the row, which must not be changed while the run lasts.
    std::unordered_map<std::uint64_t, const PairEntry*> entries;
    for (const PairEntry& p : d.pairs) entries[pair_key(p.first, p.second)] = &p;
    // The pairs to judge (indices into members, the first of list 1).
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // The pairs already met, in either order. The inclusions further down use it too, so a pair
    // that the lists brought is not judged twice.
    std::unordered_set<std::uint64_t> listed;
    auto consider = [&](std::size_t i, std::size_t j) {
        const Member &a = members[i], &b = members[j];
        if (a.object == b.object || !listed.insert(pair_key(a.object, b.object)).second) return;
        // Word 1 counts the distinct pairs looked at and word 2 those dropped. Word 2 is the sum
        // of word 21, dropped by a rule, and word 22, dropped by an explicit exclusion: 3 by rule
        // and 2 by exclusion give 5.
        ++r[1];
        const auto e = entries.find(pair_key(a.object, b.object));
        const PairEntry* entry = e == entries.end() ? nullptr : e->second;
        if (entry && entry->excluded) {
            ++r[2];
            ++r[22];
            return;
        }
        // Each comparison first asks that the value is not 0. Two bodies of the assembly's own
        // part both have component 0 and would otherwise count as parts of one component.
        const bool ruled = (d.rules[0] && a.component != 0 && a.component == b.component) ||
                           (d.rules[1] && a.part != 0 && a.part == b.part) ||
                           (d.rules[2] && a.subassembly != 0 && a.subassembly == b.subassembly) ||
                           (d.rules[3] && (a.left_out || b.left_out));
        // An entry that is still here must be an inclusion, because exclusions returned above; it
        // outweighs each rule.
        if (ruled && !entry) {
            ++r[2];
            ++r[21];
            return;
        }
        pairs.emplace_back(i, j);
    };
    const std::size_t n_members = members.size();
    // The bound is fixed and j starts behind i, so each pair of members comes up once and no
    // member meets itself.
    for (std::size_t i = 0; i < n_members; ++i)
        for (std::size_t j = i + 1; j < n_members; ++j) {
            const Member &a = members[i], &b = members[j];
            if (!two_lists) {
                if (a.in_1 && b.in_1) consider(i, j);
            } else if ((a.in_1 && b.in_2) || (a.in_2 && b.in_1) ||
                       ((d.flags & kFlagWithinList2) && a.in_2 && b.in_2)) {
                // Puts the object of list 1 first where there is one. If i is only in list 2 and j
                // in list 1, the pair is stored as (j, i), so the first object answered to callers
                // comes from the first list.
                consider(a.in_1 ? i : j, a.in_1 ? j : i);
            }
        }
    // Inclusions bring their pairs back, also from outside the lists.
    for (const PairEntry& p : d.pairs) {
        if (p.excluded) continue;
        ++r[14];
        // An object from outside the lists is added as a member, and its index is then the last
        // place. For an object already known its present index is taken. The place must be read
        // after the call that adds it, which the comma ensures.
        const std::size_t i = index.count(p.first) ? index[p.first] : (member(p.first), members.size() - 1);
        const std::size_t j = index.count(p.second) ? index[p.second] : (member(p.second), members.size() - 1);
        // An inclusion that names one object twice is passed over, and so is a pair the lists
        // already brought.
        if (i != j && listed.insert(pair_key(p.first, p.second)).second) {
            ++r[1];
            pairs.emplace_back(i, j);
        }
    }
    // Zones and places.
    auto pair_zone = [&](const Member& a, const Member& b, bool* own) {
        *own = false;
        if (no_zones) return 0.0;
        // The nearest setting wins: the pair's own zone, then the greater of the two objects'
        // zones, then the default. With own zones 2.0 and none (-1) the pair gets 2.0; an own zone
        // of 0.5 also stands against a default of 5.
        if (const Zone* z = zone_of(d, a.object, b.object)) {
            *own = true;
            return zone_value(z->exp);
        }
        if (a.zone >= 0 || b.zone >= 0) return std::max(a.zone, b.zone);
        return zone_value(d.default_zone);
    };
    // The widest zone of the run is needed by the sweep below, which has to decide when to stop
    // before it knows which pair it is looking at.
    double widest = 0;
    std::vector<double> zones(pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        bool own = false;
        zones[k] = pair_zone(members[pairs[k].first], members[pairs[k].second], &own);
        r[24] += own ? 1 : 0;
        // Counts the pairs judged without a clearance distance, be it because their zone is 0 or
        // because zones are switched off.
        r[26] += zones[k] <= 0 ? 1 : 0;
        widest = std::max(widest, zones[k]);
    }
    // Done after the inclusions, so the members they added get a place and a box too. A member
    // that cannot be located stays in the list, but its pairs are not judged.
    for (Member& m : members) m.located = locate(m.object, m.where);
    // The pairs whose grown boxes meet: a sweep along X.
    std::vector<char> near(pairs.size(), (d.flags & kFlagNoBoxes) ? 1 : 0);
    if (!(d.flags & kFlagNoBoxes)) {
        // Leads from two objects back to their pair's place, since the sweep meets members in the
        // order of their boxes and not in the order of the pairs.
        std::unordered_map<std::uint64_t, std::size_t> wanted;
        for (std::size_t k = 0; k < pairs.size(); ++k)
            wanted[pair_key(members[pairs[k].first].object, members[pairs[k].second].object)] = k;
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i].located) order.push_back(i);
        // Sorted by the low X side of the box. This order is what allows the inner loop to stop
        // early.
        std::sort(order.begin(), order.end(),
                  [&](std::size_t x, std::size_t y) { return members[x].where.box[0] < members[y].where.box[0]; });
        for (std::size_t a = 0; a < order.size(); ++a) {
            const Member& m = members[order[a]];
            for (std::size_t b = a + 1; b < order.size(); ++b) {
                const Member& o = members[order[b]];
                // Each later box starts at least as far along X, so none of them can reach m
                // either. If m ends at 10 and the widest zone is 2, a box starting at 12.5 ends
                // the search. Using the pair's own, smaller zone here could stop before a pair
                // with a wider one.
                if (o.where.box[0] > m.where.box[3] + widest + kDistanceTolerance) break;
                const auto w = wanted.find(pair_key(m.object, o.object));
                // The exact test uses the pair's own zone. Pairs that neither the lists nor the
                // inclusions ask for are not in the map and are ignored.
                if (w != wanted.end() && boxes_meet(m.where, o.where, zones[w->second])) near[w->second] = 1;
            }
        }
    }
    // The kernel's judgement.
    std::vector<Interference> found;
    std::vector<Seen> seen;
    std::vector<tag_t> kept;
    // Takes back the bodies of an unfinished run when an error leaves the function. It must be
    // declared after kept, because its destructor reads that vector. The destructor lets no
    // exception out, since one thrown while another is under way would end the program.
    struct Drop {
        std::vector<tag_t>* kept;
        bool armed = true;
        ~Drop() {
            if (!armed) return;
            try {
                drop_kept(*kept);
            } catch (...) {
                // A failure while taking them back leaves them to undo.
            }
        }
    } drop{&kept};
    const bool save = d.save[0] != 0;
    // Counted in a local and stored with the row at the end, so a run that fails uses up no
    // handles.
    int next_handle = d.next_handle;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const Member &a = members[pairs[k].first], &b = members[pairs[k].second];
        // A pair is settled without the kernel when its boxes are apart or one object has no
        // place. Words 4 and 5 together give the number of pairs, unless the run stops at the
        // first interference.
        if (!near[k] || !a.located || !b.located) {
            ++r[5];
            continue;
        }
        ++r[4];
        const Verdict v = judge(a.where, b.where, zones[k], kinds, save);
        // A failure is counted but does not end the run; whether the pair becomes an interference
        // still depends on the kind.
        if (v.failure != 0) ++r[18];
        if (v.kind == kNone) continue;
        Interference i;
        i.handle = next_handle++;
        i.first = a.object;
        i.second = b.object;
        i.type = v.kind;
        i.count = v.count;
        i.point_1 = v.point_1;
        i.point_2 = v.point_2;
        // With next_handle at 8, the third interference found gets handle 10 and number 3: the
        // number starts anew with each run, the handle does not.
        i.number = static_cast<int>(found.size()) + 1;
        const Interference* before = interference_of(d, a.object, b.object);
        bool was = false;
        // Asks the pairs seen at the previous run, not its interferences, so a pair whose
        // interference was deleted by hand does not come back as new.
        for (const Seen& s : d.seen) was = was || same_pair(s.first, s.second, a.object, b.object);
        i.flag = !was;
        // Each run builds its interferences afresh; a text survives only with this flag and only
        // if the previous interference of the pair is still there.
        if (before && (d.flags & kFlagKeepTexts)) i.text = before->text;
        for (int body : v.kept) {
            tag_t o = 0;
            int st = 0;
            // The kernel answers body numbers, while the host keeps tags. A body that gets no tag
            // could not be found again later, so it is deleted at once.
            es7008_(&body, &o, &st);
            if (o == 0) {
                ZQ_ENTITY_delete(body);
                continue;
            }
            kept.push_back(o);
            ES_layer_move_entity(o, d.save[1]);
            // Containment has its own colour, which goes before the question of new or known. With
            // the defaults a contained body gets 30, a new interference 211 and one already known
            // 186.
            const int colour = v.kind == kContainment ? d.save[3] : (i.flag ? d.save[4] : d.save[2]);
            const ES_cfw_change_t change{colour, 0, 0, 1, 0, 0};
            ES_change_color_font_width(o, &change);
            // Later bodies of the same interference are in kept but not in its record, which has
            // room for one.
            if (i.items == 0) i.items = o;
        }
        // The places are stored as they were judged, so that the next run can tell whether either
        // body moved.
        Seen s{a.object, b.object, v.kind, {}};
        std::copy(a.where.matrix.begin(), a.where.matrix.end(), s.places.begin());
        std::copy(b.where.matrix.begin(), b.where.matrix.end(), s.places.begin() + 12);
        seen.push_back(s);
        ++r[6];
        // Words 7 to 10 split the total of word 6 by kind: hard, containment, touching and, for
        // what remains, soft.
        ++r[v.kind == kHard ? 7 : v.kind == kContainment ? 8 : v.kind == kTouching ? 9 : 10];
        r[11] += i.flag ? 1 : 0;
        found.push_back(std::move(i));
        // The remaining pairs are neither judged nor counted, so words 4 and 5 then cover only a
        // part of the pairs.
        if (d.flags & kFlagFirstOnly) break;
    }
    r[15] = static_cast<int>(kept.size());
    // The changed pairs: against the previous run's.
    std::vector<std::pair<tag_t, tag_t>> changed;
    for (const Seen& s : seen) {
        const Seen* old = nullptr;
        for (const Seen& o : d.seen)
            if (same_pair(o.first, o.second, s.first, s.second)) old = &o;
        // A pair is changed when it is new, has another kind or has a body that moved. The type is
        // compared first because it spares the comparison of the places.
        bool differs = !old || old->type != s.type;
        if (old && !differs) {
            // The lists may have brought the pair in the other order this time. The halves of the
            // old places are then exchanged: value 3 is compared with old value 15, and value 15
            // with old value 3, as 27 % 24 is 3.
            const bool swapped = old->first != s.first;
            for (int q = 0; q < 24 && !differs; ++q) {
                const int from = swapped ? (q + 12) % 24 : q;
                // Matrix values are compared with a small tolerance, so that rounding does not
                // count as a move.
                differs = std::fabs(old->places[from] - s.places[q]) > 1e-9;
            }
        }
        if (differs) changed.emplace_back(s.first, s.second);
    }
    // A pair that interfered before and does not now is a change as well. Word 13 counts these
    // alone, word 12 counts them with the others.
    for (const Seen& o : d.seen) {
        bool still = false;
        for (const Seen& s : seen) still = still || same_pair(o.first, o.second, s.first, s.second);
        if (!still) {
            changed.emplace_back(o.first, o.second);
            ++r[13];
        }
    }
    r[12] = static_cast<int>(changed.size());
    // The callback hears of each interference.
    if (InterferenceCallback cb = callbacks().current)
        for (const Interference& i : found) cb(t, i.first, i.second, i.type);
    // The run stands: the previous one's bodies go when the sixth option says so.
    drop.armed = false;
    const bool drop_old = d.save[5] != 0;
    // When the old bodies are to stay, they are carried on in the list of kept ones, so that a
    // later run with the sixth option set can still remove them.
    const std::vector<tag_t> old_kept = drop_old ? std::vector<tag_t>{} : d.kept;
    if (drop_old) drop_kept(d.kept);
    Dataset& w = datasets[t];
    w.results = r;
    w.interferences = std::move(found);
    w.next_handle = next_handle;
    w.seen = std::move(seen);
    w.changed = std::move(changed);
    w.kept = old_kept;
    w.kept.insert(w.kept.end(), kept.begin(), kept.end());
    // References 6 and 7 belong to interferences that were just replaced. Left here, they would
    // later be resolved into records of the new run that happen to have the same index.
    std::erase_if(w.pending, [](const Pending& p) { return p.field >= 6; });
}

}  // namespace

// ---- The operations (one body for both engines) ----
namespace ops {

// Wrong arguments raise an error, while a name in use is answered as a status with nothing made
// and the output untouched. The copy and rename operations keep the same division.
int create_dataset(const host::Call& call, tag_t part, const char* name, tag_t* dataset) {
    require_part(call, part);
    check_name(call, name);
    call.need(dataset, "the data set output");
    if (named(part, name) != 0) return CLEAR_ERR_NAME_IN_USE;
    const tag_t t = objects::create({.cls = kDatasetClass, .type = 0, .subtype = 0, .part = part, .name = {}});
    Dataset& d = datasets[t];
    d = Dataset{};
    d.name = name;
    *dataset = t;
    return 0;
}

// The length of the name is not checked, since a name out of range can match no data set and gives
// the same answer as any unknown name.
int find_dataset_for_kxapi(const host::Call& call, tag_t part, const char* name, tag_t* dataset) {
    require_part(call, part);
    call.need(name, "the name");
    call.need(dataset, "the data set output");
    const tag_t t = named(part, name);
    if (t == 0) return CLEAR_ERR_NO_DATASET;
    *dataset = t;
    return 0;
}

// Option 0 copies the whole row, 1 leaves out the lists and 2 takes the lists alone. The version
// starts at 1 again, because the changes of the source are not those of the copy.
int copy_dataset(const host::Call& call, tag_t dataset, const char* name, int option, tag_t* copy) {
    const Dataset& from = require_dataset(call, dataset);
    check_name(call, name);
    if (option < 0 || option > 2) call.fail(CLEAR_ERR_BAD_COPY_OPTION, "copy option %d", option);
    call.need(copy, "the copy output");
    const tag_t part = objects::require(dataset).part;
    if (named(part, name) != 0) return CLEAR_ERR_NAME_IN_USE;
    // A copy by value, taken before the new row is made, because from refers into the table that
    // the new row is added to.
    Dataset d = from;
    if (option == 1) {
        d.types = {1, -1};
        d.lists = {};
        // The references still to be found must follow the lists they belong to: without this a
        // later resolve would write into places the emptied lists no longer have.
        std::erase_if(d.pending, [](const Pending& p) { return p.field < 2; });
    } else if (option == 2) {
        Dataset fresh;
        fresh.types = d.types;
        fresh.lists = d.lists;
        fresh.pending = d.pending;
        // Keeps fields 0 and 1 only. Zones, pairs and interferences are empty in the fresh row, so
        // the other references would have no place to go.
        std::erase_if(fresh.pending, [](const Pending& p) { return p.field >= 2; });
        d = std::move(fresh);
    }
    d.name = name;
    d.version = 1;
    const tag_t t = objects::create({.cls = kDatasetClass, .type = 0, .subtype = 0, .part = part, .name = {}});
    datasets[t] = std::move(d);
    *copy = t;
    return 0;
}

int rename_dataset(const host::Call& call, tag_t dataset, const char* name) {
    require_dataset(call, dataset);
    check_name(call, name);
    // The search leaves out the data set itself, so renaming it to its present name succeeds and
    // still raises the version.
    if (named(objects::require(dataset).part, name, dataset) != 0) return CLEAR_ERR_NAME_IN_USE;
    edit_dataset(dataset).name = name;
    return 0;
}

void delete_dataset(const host::Call& call, tag_t dataset) {
    require_dataset(call, dataset);
    // The settings go first and the object after them; the tag must not be used afterwards.
    datasets.erase(dataset);
    objects::destroy(dataset);
}

int delete_all(const host::Call& call, tag_t part) {
    require_part(call, part);
    // The data sets are listed before the first is destroyed, so the walk through the part does
    // not depend on an object that is already gone.
    for (tag_t t : datasets_of(part)) {
        datasets.erase(t);
        objects::destroy(t);
    }
    return 0;
}

int count_datasets_for_kxapi(const host::Call& call, tag_t part) {
    require_part(call, part);
    return static_cast<int>(datasets_of(part).size());
}

// Walks the data sets one by one: 0 asks for the first, a data set for the one after it, and the
// answer 0 ends the walk. Ask for the next one before deleting the current one, since a dead tag
// raises an error.
tag_t ask_next_dataset_for_kxapi(const host::Call& call, tag_t part, tag_t dataset) {
    require_part(call, part);
    if (dataset != 0) require_dataset(call, dataset);
    return objects::next_of_part(part, dataset, is_dataset_object);
}

void ask_dataset_name(const host::Call& call, tag_t dataset, char* name, int* version) {
    const Dataset& d = require_dataset(call, dataset);
    call.need(name, "the name buffer");
    call.need(version, "the version output");
    // Copies the end mark too, so the buffer needs CLEAR_MAX_NAME_CHARS + 1 characters.
    std::memcpy(name, d.name.c_str(), d.name.size() + 1);
    *version = d.version;
}

int ask_n_lists(const host::Call& call, tag_t dataset) {
    return require_dataset(call, dataset).types[1] == -1 ? 1 : 2;
}

// The two unused outputs may be null and receive 0; the other five are required. The counts are
// those of the stored objects, so lists of type 1 and 5 answer 0 although a run takes many bodies
// for them.
void ask_list_data(const host::Call& call, tag_t dataset, int* n_lists, int* type_1, int* type_2, int* unused_1,
                   int* unused_2, int* count_1, int* count_2) {
    const Dataset& d = require_dataset(call, dataset);
    for (int* p : {n_lists, type_1, type_2, count_1, count_2}) call.need(p, "an output");
    *n_lists = d.types[1] == -1 ? 1 : 2;
    *type_1 = d.types[0];
    *type_2 = d.types[1];
    if (unused_1) *unused_1 = 0;
    if (unused_2) *unused_2 = 0;
    *count_1 = static_cast<int>(d.lists[0].size());
    *count_2 = static_cast<int>(d.lists[1].size());
}

int ask_obj_list(const host::Call& call, tag_t dataset, int list, tag_t* out) {
    const Dataset& d = require_dataset(call, dataset);
    check_list_number(call, list);
    const auto& objs = d.lists[list - 1];
    // The array is the caller's, sized by the counts of ask_list_data. It may be null for an empty
    // list. Objects still to be found in the tree are answered as 0.
    if (!objs.empty()) std::copy(objs.begin(), objs.end(), call.need(out, "the object array"));
    return 0;
}

// Answers the bodies the list does not name, whatever its type. The array is new memory for the
// caller, or null when the answer is 0.
int ask_obj_all_but_list(const host::Call& call, tag_t dataset, int list, tag_t** out) {
    const Dataset& d = require_dataset(call, dataset);
    check_list_number(call, list);
    call.need(out, "the array output");
    const auto& named_objs = d.lists[list - 1];
    std::vector<tag_t> rest;
    for (tag_t b : assembly_bodies(objects::require(dataset).part))
        if (std::find(named_objs.begin(), named_objs.end(), b) == named_objs.end()) rest.push_back(b);
    *out = reinterpret_cast<tag_t*>(sm_copy(rest));
    return static_cast<int>(rest.size());
}

int set_obj_list(const host::Call& call, tag_t dataset, int list, int type, int count, const tag_t* objs,
                 int flag) {
    require_dataset(call, dataset);
    check_list_number(call, list);
    (void)flag;  // kept for the callers' sake: it selects nothing here
    // Only types 2 and 4 take objects. For the other types the count and the array are not looked
    // at, and the list becomes empty.
    const bool names_objects = type == 2 || type == 4;
    if (!(type == 1 || type == 5 || names_objects || (type == -1 && list == 2)))
        call.fail(CLEAR_ERR_BAD_LIST_TYPE, "list %d of type %d", list, type);
    // The objects are checked and gathered here before the row is opened for change, so one bad
    // object leaves the list and the version as they were.
    std::vector<tag_t> held;
    if (names_objects) {
        if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a count of %d", count);
        if (count > 0) call.need(objs, "the objects");
        for (int i = 0; i < count; ++i) {
            const objects::Object* o = objects::find(objs[i]);
            if (!o || !o->alive || !is_body(*o)) call.fail(CLEAR_ERR_BAD_OBJECT, "object %u is no body", objs[i]);
            held.push_back(objs[i]);
        }
    }
    Dataset& d = edit_dataset(dataset);
    // References that were still waiting for this list are given up: they would otherwise
    // overwrite objects of the new list, or reach past its end.
    std::erase_if(d.pending, [list](const Pending& p) { return p.field == list - 1; });
    d.types[list - 1] = type;
    d.lists[list - 1] = std::move(held);
    if (list == 2 && type == -1) d.lists[1].clear();
    return 0;
}

void ask_default_clear_zone(const host::Call& call, tag_t dataset, tag_t* zone, double* value) {
    const Dataset& d = require_dataset(call, dataset);
    call.need(zone, "the zone output");
    answer_zone(d, nullptr, 0, zone, value);
}

// Answers 1 and the object's own zone, or 0 and the default zone when it has none. The pair's
// routine below does the same with 2, and does not look at the zones of its two objects as a run
// does.
int ask_object_clearance_zone(const host::Call& call, tag_t dataset, tag_t object, tag_t* zone, double* value) {
    const Dataset& d = require_dataset(call, dataset);
    call.need(zone, "the zone output");
    return answer_zone(d, zone_of(d, object, 0), 1, zone, value);
}

int ask_pair_clearance_zone(const host::Call& call, tag_t dataset, tag_t first, tag_t second, tag_t* zone,
                            double* value) {
    const Dataset& d = require_dataset(call, dataset);
    call.need(zone, "the zone output");
    return answer_zone(d, zone_of(d, first, second), 2, zone, value);
}

void set_default_clear_zone(const host::Call& call, tag_t dataset, tag_t zone) {
    require_dataset(call, dataset);
    check_zone(call, zone);
    edit_dataset(dataset).default_zone = zone;
}

void set_object_clearance_zone(const host::Call& call, tag_t dataset, tag_t object, tag_t zone) {
    require_dataset(call, dataset);
    call.live(object);
    check_zone(call, zone);
    // The checks above must all pass first, because edit_dataset raises the version as soon as it
    // is called.
    set_zone(edit_dataset(dataset), object, 0, zone);
}

void set_pairs_clearance_zone(const host::Call& call, tag_t dataset, int count, const tag_t* objs, tag_t zone) {
    require_dataset(call, dataset);
    if (count != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "a pair of %d objects", count);
    call.need(objs, "the pair");
    call.live(objs[0]);
    call.live(objs[1]);
    check_zone(call, zone);
    set_zone(edit_dataset(dataset), objs[0], objs[1], zone);
}

void ask_exclude_rules(const host::Call& call, tag_t dataset, int* r1, int* r2, int* r3, int* r4) {
    const Dataset& d = require_dataset(call, dataset);
    int* out[4] = {r1, r2, r3, r4};
    for (int k = 0; k < 4; ++k) *call.need(out[k], "a rule output") = d.rules[k] ? 1 : 0;
}

void set_exclude_rules(const host::Call& call, tag_t dataset, int r1, int r2, int r3, int r4) {
    require_dataset(call, dataset);
    edit_dataset(dataset).rules = {r1 != 0, r2 != 0, r3 != 0, r4 != 0};
}

// A second call for the same pair, in either order, replaces the decision and its text. Passing
// exclude as 0 does not remove the entry: it turns it into an inclusion, which a run judges even
// against the rules.
void set_pairs_exclusion(const host::Call& call, tag_t dataset, int count, const tag_t* objs, int exclude,
                         const char* text) {
    require_dataset(call, dataset);
    if (count != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "a pair of %d objects", count);
    call.need(objs, "the pair");
    call.live(objs[0]);
    call.live(objs[1]);
    check_text(call, text);
    Dataset& d = edit_dataset(dataset);
    for (PairEntry& p : d.pairs)
        if (same_pair(p.first, p.second, objs[0], objs[1])) {
            p.excluded = exclude != 0;
            p.text = text;
            return;
        }
    d.pairs.push_back({objs[0], objs[1], exclude != 0, text});
}

// Answers only the explicit decisions: kind 0 for none, 1 for excluded, 2 for included. A pair
// without an entry answers 1 even if an exclusion rule would drop it in a run.
int is_pair_included(const host::Call& call, tag_t dataset, tag_t first, tag_t second, int* kind, char* text) {
    const Dataset& d = require_dataset(call, dataset);
    call.need(kind, "the kind output");
    call.need(text, "the text buffer");
    for (const PairEntry& p : d.pairs)
        if (same_pair(p.first, p.second, first, second)) {
            *kind = p.excluded ? 1 : 2;
            std::memcpy(text, p.text.c_str(), p.text.size() + 1);
            return p.excluded ? 0 : 1;
        }
    *kind = 0;
    text[0] = '\0';
    return 1;
}


// ---- The analysis ----

void ask_preferences(const host::Call& call, tag_t dataset, int* flags, int* mode) {
    const Dataset& d = require_dataset(call, dataset);
    *call.need(flags, "the flags output") = d.flags;
    *call.need(mode, "the mode output") = d.mode;
}

int set_preferences(const host::Call& call, tag_t dataset, int flags, int mode) {
    require_dataset(call, dataset);
    // Refuses a value with a bit outside the mask. Flags 4 are refused, since 4 & 187 is 0, while
    // 9 passes, since 9 & 187 is 9.
    if (flags != (flags & kFlagMask)) call.fail(CLEAR_ERR_BAD_FLAGS, "flags %d", flags);
    if (!known_mode(mode)) call.fail(CLEAR_ERR_BAD_MODE, "mode %d", mode);
    Dataset& d = edit_dataset(dataset);
    d.flags = flags;
    d.mode = mode;
    return 0;
}

void ask_save_interf_options(const host::Call& call, tag_t dataset, int* save, int* layer, int* color_1,
                             int* color_2, int* color_3, int* sixth) {
    const Dataset& d = require_dataset(call, dataset);
    int* out[6] = {save, layer, color_1, color_2, color_3, sixth};
    // The sixth output alone may be null.
    for (int k = 0; k < 6; ++k)
        if (k != 5 || out[k]) *call.need(out[k], "an option output") = d.save[k];
}

int set_save_interf_options(const host::Call& call, tag_t dataset, int save, int layer, int color_1, int color_2,
                            int color_3, int sixth) {
    require_dataset(call, dataset);
    if (layer < 1 || layer > 256) call.fail(CLEAR_ERR_BAD_LAYER, "layer %d", layer);
    for (int c : {color_1, color_2, color_3})
        if (c < 0 || c >= UICO_ask_color_count()) call.fail(CLEAR_ERR_BAD_COLOR, "colour %d", c);
    // The two switches are stored as 0 or 1 whatever value was passed; layer and colours are
    // stored as given once their ranges are checked.
    edit_dataset(dataset).save = {save != 0 ? 1 : 0, layer, color_1, color_2, color_3, sixth != 0 ? 1 : 0};
    return 0;
}

// Storing leaves the current callback in force. The usual order is store, reset, work, restore; a
// restore without a store raises an error, and a stored null comes back as no callback.
void store_callbacks(const host::Call&) { callbacks().saved.push_back(callbacks().current); }
void reset_callbacks(const host::Call&) { callbacks().current = nullptr; }
void restore_callbacks(const host::Call& call) {
    auto& c = callbacks();
    if (c.saved.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "no clearance callbacks stored");
    c.current = c.saved.back();
    c.saved.pop_back();
}

void ask_results(const host::Call& call, tag_t dataset, int* results) {
    const Dataset& d = require_dataset(call, dataset);
    // The caller's record must have room for CLEAR_RESULT_WORDS numbers. Before the first run they
    // are all 0.
    std::copy(d.results.begin(), d.results.end(), call.need(results, "the results record"));
}

int ask_interf_pair(const host::Call& call, tag_t dataset, int handle, tag_t* first, tag_t* second) {
    const Interference& i = require_interference(call, require_dataset(call, dataset), handle);
    *call.need(first, "the first object output") = i.first;
    *call.need(second, "the second object output") = i.second;
    return 0;
}

// Speaks of the last run only: 1 for a pair that was new, changed its kind, moved or no longer
// interferes. Before any run the answer is 0.
int is_pair_changed(const host::Call& call, tag_t dataset, tag_t first, tag_t second) {
    const Dataset& d = require_dataset(call, dataset);
    for (const auto& p : d.changed)
        if (same_pair(p.first, p.second, first, second)) return 1;
    return 0;
}

int do_clearance_analysis(const host::Call& call, tag_t dataset) {
    require_dataset(call, dataset);
    run_analysis(call, dataset);
    return 0;
}

int count_interferences(const host::Call& call, tag_t dataset) {
    return static_cast<int>(require_dataset(call, dataset).interferences.size());
}

// Answers 0 with handle 0 when the pair does not interfere, which is not an error here; the kind
// output may be null.
int ask_objects_interfere(const host::Call& call, tag_t dataset, tag_t first, tag_t second, int* handle, int* kind) {
    const Dataset& d = require_dataset(call, dataset);
    call.need(handle, "the handle output");
    const Interference* i = interference_of(d, first, second);
    *handle = i ? i->handle : 0;
    if (kind) *kind = i ? i->type : 0;
    return i ? 1 : 0;
}

// Walks the interferences by handle: 0 asks for the first, and the answer 0 means there is no
// further one. With handles 4, 6 and 9, asking with 4 answers 6 and asking with 9 answers 0.
int ask_next_interf(const host::Call& call, tag_t dataset, int handle, int* number) {
    const Dataset& d = require_dataset(call, dataset);
    std::size_t at = 0;
    if (handle != 0) {
        const Interference& i = require_interference(call, d, handle);
        // The interference is a reference into the vector, so its distance from the start is its
        // index.
        at = static_cast<std::size_t>(&i - d.interferences.data()) + 1;
    }
    const Interference* next = at < d.interferences.size() ? &d.interferences[at] : nullptr;
    if (number) *number = next ? next->number : 0;
    return next ? next->handle : 0;
}

int delete_interf(const host::Call& call, tag_t dataset, tag_t first, tag_t second) {
    const Dataset& d = require_dataset(call, dataset);
    const Interference* i = interference_of(d, first, second);
    if (!i) return CLEAR_ERR_NO_INTERFERENCE;
    // The place is worked out while the reading row is still in hand; the pointer is not used
    // again once the row is opened for change.
    const std::size_t at = static_cast<std::size_t>(i - d.interferences.data());
    auto& list = datasets[dataset].interferences;
    // The others keep their handles and numbers. The version and the result words stay too, so the
    // words still tell what the run found.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    return 0;
}

int set_interf_text(const host::Call& call, tag_t dataset, tag_t first, tag_t second, const char* text) {
    const Dataset& d = require_dataset(call, dataset);
    check_text(call, text);
    const Interference* i = interference_of(d, first, second);
    if (!i) return CLEAR_ERR_NO_INTERFERENCE;
    // As in delete_interf, an index is carried over to the row opened for change, not the pointer.
    const std::size_t at = static_cast<std::size_t>(i - d.interferences.data());
    datasets[dataset].interferences[at].text = text;
    return 0;
}

int ask_interf_data(const host::Call& call, tag_t dataset, int handle, tag_t* first, tag_t* second, int* type,
                    int* flag, int* count, int* items, double* point_1, double* point_2, char* text, int* number) {
    const Interference& i = require_interference(call, require_dataset(call, dataset), handle);
    // The required outputs are checked before the first is written, so a null one leaves the
    // caller's variables alone. Only first and second may be null.
    for (void* p : {static_cast<void*>(type), static_cast<void*>(flag), static_cast<void*>(count),
                    static_cast<void*>(items), static_cast<void*>(point_1), static_cast<void*>(point_2),
                    static_cast<void*>(text), static_cast<void*>(number)})
        call.need(p, "an output");
    if (first) *first = i.first;
    if (second) *second = i.second;
    *type = i.type;
    *flag = i.flag ? 1 : 0;
    *count = i.count;
    *items = static_cast<int>(i.items);
    std::copy(i.point_1.begin(), i.point_1.end(), point_1);
    std::copy(i.point_2.begin(), i.point_2.end(), point_2);
    std::memcpy(text, i.text.c_str(), i.text.size() + 1);
    *number = i.number;
    return 0;
}

}  // namespace ops

// ---- Part-file section ----
//   "CLDS": one row per data set:
//     str name, i32 version,
//     per list (2): i32 type, u32 count + references,
//     u32 default zone (kNone: none),
//     u32 count + per zone: reference, u8 1 for a pair's zone and then
//       the second reference, u32 expression,
//     u8 x4 the rules,
//     u32 count + per pair: reference, reference, u8 excluded, str text,
//     i32 flags, i32 mode, i32 x6 the save-interference options,
//     i32 x27 the results, i32 the next interference handle,
//     u32 count + per interference: i32 handle, reference, reference,
//       i32 kind, u8 flag, i32 count, u32 the kept body (0: none),
//       f64 x6 the points, str text, i32 number
// A reference names an object of the file (u8 0, u32 its number) or an
// occurrence of the displayed assembly's tree, which lives in the session
// only (u8 1, u32 count and the entity ids of the instances along its path,
// u32 the entity id of its prototype); such a reference is found again
// when the data set is next used with the tree standing.
// The reader refuses names out of 1..132 characters or used twice in the
// part, list types a list cannot have, objects that are no bodies in a
// named list, zones that are no expressions, texts over 132 characters.
// Objects not written with the part are left out of the rows.
namespace {

// Stands for no default zone in the file. 0 could not serve, because number 0 names the part
// itself.
constexpr std::uint32_t kNoZone = 0xFFFFFFFFu;

// An object can be named by number only if it lives, goes into this file and is not the part,
// whose number is 0.
bool written(const pf::SaveContext& ctx, tag_t t) {
    return t != 0 && objects::is_alive(t) && ctx.written(t) && ctx.index(t) != 0;
}

constexpr std::uint8_t kInFile = 0, kInTree = 1;

// The path of an occurrence of the displayed part's tree (false for an
// object that is none).
bool path_of(tag_t part, tag_t t, PathRef& path) {
    if (!objects::is_alive(t)) return false;
    const tag_t root = host::assembly::root_occurrence();
    if (root == 0 || OCC_ask_prototype_of_occ(root) != part) return false;
    const tag_t proto = OCC_ask_prototype_of_occ(t);
    const tag_t po = proto == 0 ? 0 : host::occurrences::part_occurrence_of(t);
    // A body of the part itself has no part occurrence, and a part occurrence is no object inside
    // one; neither can be written as a path.
    if (po == 0 || po == t) return false;
    // Parents by a walk from the root.
    std::vector<std::pair<tag_t, tag_t>> parent;  // (child, parent)
    // Collects the child and parent of each step of the tree, starting at the root, so that the
    // loop below can climb from the occurrence to the root.
    std::vector<tag_t> todo{root};
    while (!todo.empty()) {
        const tag_t occ = todo.back();
        todo.pop_back();
        int n = 0;
        unsigned int* children = nullptr;
        OCC_ask_children(occ, &n, &children);
        for (int k = 0; k < n; ++k) {
            parent.emplace_back(children[k], occ);
            todo.push_back(children[k]);
        }
        SM_free(children);
    }
    tag_t occ = po;
    std::vector<std::uint32_t> up;
    while (occ != root) {
        const auto it = std::find_if(parent.begin(), parent.end(), [occ](const auto& p) { return p.first == occ; });
        if (it == parent.end()) return false;
        up.push_back(objects::require(OCC_ask_instance_of_part_occ(occ)).eid);
        occ = it->second;
    }
    // The ids were gathered from the bottom up and are stored from the top down, as find_path
    // reads them. For a body in B below A below the root, up holds B, A and the path becomes A, B.
    path.instances.assign(up.rbegin(), up.rend());
    path.prototype = objects::require(proto).eid;
    return true;
}

// A reference: u8 0 and u32 the number of an object of the file, or u8 1,
// u32 count and the instances' entity ids along the path, u32 the
// prototype's entity id. False for an object the file cannot name.
bool can_write(const pf::SaveContext& ctx, tag_t t) {
    PathRef p;
    return written(ctx, t) || path_of(ctx.part, t, p);
}

void write_ref(pf::Writer& row, const pf::SaveContext& ctx, tag_t t) {
    if (written(ctx, t)) {
        row.u8(kInFile);
        row.u32(ctx.index(t));
        return;
    }
    PathRef p;
    // The result needs no test because the rows first ask can_write for each reference and leave
    // out those it refuses.
    path_of(ctx.part, t, p);
    row.u8(kInTree);
    row.u32(static_cast<std::uint32_t>(p.instances.size()));
    for (std::uint32_t e : p.instances) row.u32(e);
    row.u32(p.prototype);
}

void write_datasets(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (datasets.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Dataset& d = *datasets.find(t);
        // References a file left unfound are written again as they came.
        auto pending_at = [&](int field, std::size_t i) -> const PathRef* {
            // A reference not yet found has the tag 0, which cannot be written. Its path is looked
            // up by field and index, so saving while the tree does not stand loses nothing.
            for (const Pending& p : d.pending)
                if (p.field == field && p.index == i) return &p.path;
            return nullptr;
        };
        auto keeps = [&](int field, std::size_t i, tag_t o) { return pending_at(field, i) || can_write(ctx, o); };
        auto ref = [&](int field, std::size_t i, tag_t o) {
            if (const PathRef* p = pending_at(field, i)) {
                row.u8(kInTree);
                row.u32(static_cast<std::uint32_t>(p->instances.size()));
                for (std::uint32_t e : p->instances) row.u32(e);
                row.u32(p->prototype);
            } else {
                write_ref(row, ctx, o);
            }
        };
        row.str(d.name);
        row.i32(d.version);
        for (int k = 0; k < 2; ++k) {
            row.i32(d.types[k]);
            // The entries to keep are chosen first, because their count is written before them and
            // must match. Reading numbers them anew from 0, so gaps left by dropped entries do not
            // matter.
            std::vector<std::size_t> kept;
            for (std::size_t i = 0; i < d.lists[k].size(); ++i)
                if (keeps(k, i, d.lists[k][i])) kept.push_back(i);
            row.u32(static_cast<std::uint32_t>(kept.size()));
            for (std::size_t i : kept) ref(k, i, d.lists[k][i]);
        }
        row.u32(written(ctx, d.default_zone) ? ctx.index(d.default_zone) : kNoZone);
        std::vector<std::size_t> zones;
        for (std::size_t i = 0; i < d.zones.size(); ++i) {
            const Zone& z = d.zones[i];
            if (keeps(2, i, z.first) && written(ctx, z.exp) && (z.second == 0 || keeps(3, i, z.second)))
                zones.push_back(i);
        }
        row.u32(static_cast<std::uint32_t>(zones.size()));
        for (std::size_t i : zones) {
            const Zone& z = d.zones[i];
            ref(2, i, z.first);
            row.u8(z.second == 0 ? 0 : 1);
            if (z.second != 0 || pending_at(3, i)) ref(3, i, z.second);
            row.u32(ctx.index(z.exp));
        }
        for (bool r : d.rules) row.u8(r ? 1 : 0);
        std::vector<std::size_t> pairs;
        for (std::size_t i = 0; i < d.pairs.size(); ++i)
            if (keeps(4, i, d.pairs[i].first) && keeps(5, i, d.pairs[i].second)) pairs.push_back(i);
        row.u32(static_cast<std::uint32_t>(pairs.size()));
        for (std::size_t i : pairs) {
            const PairEntry& p = d.pairs[i];
            ref(4, i, p.first);
            ref(5, i, p.second);
            row.u8(p.excluded ? 1 : 0);
            row.str(p.text);
        }
        // The analysis.
        row.i32(d.flags);
        row.i32(d.mode);
        for (int v : d.save) row.i32(v);
        for (int v : d.results) row.i32(v);
        row.i32(d.next_handle);
        std::vector<std::size_t> interfs;
        for (std::size_t i = 0; i < d.interferences.size(); ++i)
            if (keeps(6, i, d.interferences[i].first) && keeps(7, i, d.interferences[i].second)) interfs.push_back(i);
        row.u32(static_cast<std::uint32_t>(interfs.size()));
        for (std::size_t k : interfs) {
            const Interference& i = d.interferences[k];
            row.i32(i.handle);
            ref(6, k, i.first);
            ref(7, k, i.second);
            row.i32(i.type);
            row.u8(i.flag ? 1 : 0);
            row.i32(i.count);
            // A kept body that is not written with the part leaves 0 and the interference stays,
            // whereas one of the two objects that cannot be named drops the whole record.
            row.u32(written(ctx, i.items) ? ctx.index(i.items) : 0);
            for (double v : i.point_1) row.f64(v);
            for (double v : i.point_2) row.f64(v);
            row.str(i.text);
            row.i32(i.number);
        }
    });
}

bool any_object(const objects::Object& o) { return o.cls != OM_CLASS_PART && o.cls != kDatasetClass; }
bool body_object(const objects::Object& o) { return is_body(o); }
bool expression_object(const objects::Object& o) { return o.cls == OM_CLASS_EXPRESSION; }

// Compares the count with what the rest of the row can hold, given the least size of one entry.
// With 100 bytes left and entries of at least 10, a count of 11 is refused before the loop
// allocates anything for it.
std::uint32_t count_in(pf::Reader& row, std::size_t bytes) {
    const std::uint32_t n = row.u32();
    if (n > row.left() / bytes) throw pf::FormatError("a clearance count beyond its row");
    return n;
}

tag_t read_object(pf::Reader& row, const pf::LoadContext& ctx, bool (*accept)(const objects::Object&)) {
    const std::uint32_t n = row.u32();
    // Number 0 is the part, which is neither a body nor an expression nor a member of a pair.
    if (n == 0) throw pf::FormatError("a clearance data set names its part");
    const objects::Object* o = objects::find(ctx.tag_of(n));
    if (!o || !accept(*o)) throw pf::FormatError("a clearance data set names an object of the wrong kind");
    return o->tag;
}

// A reference (write_ref): an object of the file now, or a path to find.
tag_t read_ref(pf::Reader& row, const pf::LoadContext& ctx, bool (*accept)(const objects::Object&), Dataset& d,
               int field, std::size_t index) {
    const std::uint8_t kind = row.u8();
    if (kind == kInFile) return read_object(row, ctx, accept);
    if (kind != kInTree) throw pf::FormatError("bad clearance reference");
    // The occurrence cannot be looked up yet, so the path is noted with the place it belongs to
    // and 0 is answered. The caller must store that 0 at the same field and index, where resolve
    // later puts the tag.
    Pending p;
    p.field = field;
    p.index = index;
    const std::uint32_t n = count_in(row, 4);
    if (n == 0) throw pf::FormatError("an empty occurrence path");
    for (std::uint32_t i = 0; i < n; ++i) p.path.instances.push_back(row.u32());
    p.path.prototype = row.u32();
    d.pending.push_back(std::move(p));
    return 0;
}

void read_datasets(pf::Reader& in, pf::LoadContext& ctx) {
    // The rows are gathered here and go into the table only after the last one was read. A format
    // error in any row therefore leaves the table as it was. The list also serves the check for
    // names used twice.
    std::vector<std::pair<tag_t, Dataset>> read;
    pf::read_rows(in, ctx, {"clearance data sets", 8 + 4 + 4 + 2 * 8 + 4 + 4 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (!is_dataset_object(objects::require(t))) throw pf::FormatError("a data set row of another object");
        Dataset d;
        d.name = row.str();
        if (d.name.empty() || d.name.size() > CLEAR_MAX_NAME_CHARS) throw pf::FormatError("bad data set name");
        for (const auto& r : read)
            if (r.second.name == d.name) throw pf::FormatError("a data set name used twice");
        d.version = row.i32();
        if (d.version < 1) throw pf::FormatError("bad data set version");
        for (int k = 0; k < 2; ++k) {
            d.types[k] = row.i32();
            const int ty = d.types[k];
            // The same types as set_obj_list accepts, -1 again for the second list only.
            if (!(ty == 1 || ty == 2 || ty == 4 || ty == 5 || (ty == -1 && k == 1)))
                throw pf::FormatError("bad list type");
            // The shortest reference takes 5 bytes: one for its kind and four for the object's
            // number. A path takes more.
            const std::uint32_t n = count_in(row, 5);
            if (n != 0 && ty != 2 && ty != 4) throw pf::FormatError("objects in a list that names none");
            for (std::uint32_t i = 0; i < n; ++i) d.lists[k].push_back(read_ref(row, ctx, body_object, d, k, i));
        }
        const std::uint32_t dz = row.u32();
        if (dz != kNoZone) {
            const objects::Object* o = dz == 0 ? nullptr : objects::find(ctx.tag_of(dz));
            if (!o || !expression_object(*o)) throw pf::FormatError("a default zone of no expression");
            d.default_zone = o->tag;
        }
        const std::uint32_t nz = count_in(row, 10);
        for (std::uint32_t i = 0; i < nz; ++i) {
            // The empty zone is added first so that index i exists for references that are to be
            // found later. The parts are read in separate steps because their order in the file is
            // fixed.
            d.zones.push_back({});
            const tag_t first = read_ref(row, ctx, any_object, d, 2, i);
            const std::uint8_t paired = row.u8();
            if (paired > 1) throw pf::FormatError("bad zone kind");
            const tag_t second = paired ? read_ref(row, ctx, any_object, d, 3, i) : 0;
            d.zones[i] = {first, second, read_object(row, ctx, expression_object)};
        }
        for (bool& r : d.rules) {
            const std::uint8_t v = row.u8();
            if (v > 1) throw pf::FormatError("bad exclusion rule");
            r = v == 1;
        }
        const std::uint32_t np = count_in(row, 5 + 5 + 1 + 4);
        for (std::uint32_t i = 0; i < np; ++i) {
            d.pairs.push_back({});
            // The reference stays good while the two objects are read, since read_ref adds to the
            // pending list and not to the pairs.
            PairEntry& p = d.pairs.back();
            p.first = read_ref(row, ctx, any_object, d, 4, i);
            p.second = read_ref(row, ctx, any_object, d, 5, i);
            const std::uint8_t e = row.u8();
            if (e > 1) throw pf::FormatError("bad pair exclusion");
            p.excluded = e == 1;
            p.text = row.str();
            if (p.text.size() > CLEAR_MAX_NAME_CHARS) throw pf::FormatError("a pair text over 132 characters");
        }
        d.flags = row.i32();
        d.mode = row.i32();
        // The same limits as set_preferences, so a run can rely on them for data sets that were
        // read as well.
        if (d.flags != (d.flags & kFlagMask) || !known_mode(d.mode)) throw pf::FormatError("bad clearance preferences");
        for (int& v : d.save) v = row.i32();
        if (d.save[1] < 1 || d.save[1] > 256) throw pf::FormatError("bad clearance layer");
        for (int& v : d.results) v = row.i32();
        d.next_handle = row.i32();
        const std::uint32_t ni = count_in(row, 4 + 5 + 5 + 4 + 1 + 4 + 4 + 48 + 8 + 4);
        for (std::uint32_t k = 0; k < ni; ++k) {
            d.interferences.push_back({});
            Interference& i = d.interferences.back();
            i.handle = row.i32();
            // A handle at or above next_handle could be given out a second time by the next run.
            if (i.handle < 1 || i.handle >= d.next_handle) throw pf::FormatError("bad interference handle");
            i.first = read_ref(row, ctx, any_object, d, 6, k);
            i.second = read_ref(row, ctx, any_object, d, 7, k);
            i.type = row.i32();
            if (i.type < kSoft || i.type > kContainment) throw pf::FormatError("bad interference kind");
            i.flag = row.u8() != 0;
            i.count = row.i32();
            const std::uint32_t items = row.u32();
            const objects::Object* o = items == 0 ? nullptr : objects::find(ctx.tag_of(items));
            // A missing or unsuitable body is no format error: the interference remains, only
            // without its body.
            i.items = o && is_body(*o) ? o->tag : 0;
            for (double& v : i.point_1) v = row.f64();
            for (double& v : i.point_2) v = row.f64();
            i.text = row.str();
            if (i.text.size() > CLEAR_MAX_NAME_CHARS) throw pf::FormatError("an interference text over 132 characters");
            i.number = row.i32();
        }
        read.emplace_back(t, std::move(d));
    });
    for (auto& [t, d] : read) datasets[t] = std::move(d);
    // Some data set object may have come with the file without a row of settings. That shows only
    // when the sections are done, so the check is put off until then; a text answered is the
    // complaint, null means that all is well.
    ctx.after_sections([part = ctx.part]() -> const char* {
        for (tag_t t : datasets_of(part))
            if (!datasets.find(t)) return "a clearance data set without its settings";
        return nullptr;
    });
}

const bool section_registered =
    (pf::register_section({{'C', 'L', 'D', 'S'}, write_datasets, read_datasets}), true);

}  // namespace
}  // namespace host::clearance

// ---- The routines of both engines ----
#define HOST_CLEAR_WITH_CALL(...) (call __VA_OPT__(, ) __VA_ARGS__)
// Defines one operation for both engines: two exported routines of the same parameters that open
// the call and pass it on to the same function in ops. The last argument is the bracketed list
// given to HOST_ENTRY. The helper above leaves out the comma when an operation has no arguments
// besides the call.
#define HOST_CLEAR_DEFINE_RENAMED(name, old_name, type, params, args, journalled) \
    extern "C" type CLEAR_##name params {                                         \
        auto call = HOST_ENTRY journalled;                                        \
        return host::clearance::ops::name HOST_CLEAR_WITH_CALL args;              \
    }                                                                             \
    extern "C" type OLDCLEAR_##old_name params {                                  \
        auto call = HOST_ENTRY journalled;                                        \
        return host::clearance::ops::name HOST_CLEAR_WITH_CALL args;              \
    }
// Most routines have one name in both engines.
#define HOST_CLEAR_DEFINE(name, type, params, args, journalled) \
    HOST_CLEAR_DEFINE_RENAMED(name, name, type, params, args, journalled)
// The lists of operations come from the header. Adding one there needs a function of that name in
// ops with the call as its first parameter.
HOST_CLEAR_OPERATIONS(HOST_CLEAR_DEFINE)
HOST_CLEAR_RENAMED_OPERATIONS(HOST_CLEAR_DEFINE_RENAMED)

extern "C" int OLDCLEAR_using_old_clearance(void) {
    auto call = HOST_ENTRY();
    int status;
    if (call.status(status)) return status;
    return host::clearance::setting().old_engine ? 1 : 0;
}

// In the code here the switch changes only what OLDCLEAR_using_old_clearance answers: both
// families of routines run the same operations whichever engine is set.
void host::clearance::set_old_engine(bool on) { setting().old_engine = on; }

// ---- The analysis routines whose current-engine form takes one argument more ----
namespace {
// The current-engine routines name the run they ask about. A data set holds the interferences of
// one run, so each other number is refused instead of being answered with the wrong run.
void check_which(const host::Call& call, int which) {
    if (which != -1) call.fail(HOST_ERR_BAD_ARGUMENT, "interferences of run %d: only -1, the last run, is kept", which);
}
void check_scope(const host::Call& call, int scope) {
    if (scope != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "scope %d: only 0 is known", scope);
}
}  // namespace

namespace ops = host::clearance::ops;

// These pairs are written out by hand because their parameters differ, which the macro above
// cannot express. The extra argument is checked first and then dropped, so the operation itself is
// shared.
extern "C" int CLEAR_do_clearance_analysis(unsigned int dataset, int scope) {
    auto call = HOST_ENTRY(dataset, scope);
    check_scope(call, scope);
    return ops::do_clearance_analysis(call, dataset);
}
extern "C" int OLDCLEAR_do_clearance_analysis(unsigned int dataset) {
    auto call = HOST_ENTRY(dataset);
    return ops::do_clearance_analysis(call, dataset);
}
extern "C" int CLEAR_count_interferences(unsigned int dataset, int which) {
    auto call = HOST_ENTRY(dataset, which);
    check_which(call, which);
    return ops::count_interferences(call, dataset);
}
extern "C" int OLDCLEAR_count_interferences(unsigned int dataset) {
    auto call = HOST_ENTRY(dataset);
    return ops::count_interferences(call, dataset);
}
extern "C" int CLEAR_ask_objects_interfere(unsigned int dataset, int which, unsigned int first, unsigned int second,
                                           int* handle, int* kind) {
    auto call = HOST_ENTRY(dataset, which, first, second);
    check_which(call, which);
    return ops::ask_objects_interfere(call, dataset, first, second, handle, kind);
}
extern "C" int OLDCLEAR_ask_objects_interfere(unsigned int dataset, unsigned int first, unsigned int second,
                                              int* handle, int* kind) {
    auto call = HOST_ENTRY(dataset, first, second);
    return ops::ask_objects_interfere(call, dataset, first, second, handle, kind);
}
extern "C" int CLEAR_ask_next_interf(unsigned int dataset, int which, int handle, int* number) {
    auto call = HOST_ENTRY(dataset, which, handle);
    check_which(call, which);
    return ops::ask_next_interf(call, dataset, handle, number);
}
extern "C" int OLDCLEAR_ask_next_interf(unsigned int dataset, int handle, int* number) {
    auto call = HOST_ENTRY(dataset, handle);
    return ops::ask_next_interf(call, dataset, handle, number);
}
extern "C" int CLEAR_delete_interf(unsigned int dataset, int which, unsigned int first, unsigned int second) {
    auto call = HOST_ENTRY(dataset, which, first, second);
    check_which(call, which);
    return ops::delete_interf(call, dataset, first, second);
}
extern "C" int OLDCLEAR_delete_interf(unsigned int dataset, unsigned int first, unsigned int second) {
    auto call = HOST_ENTRY(dataset, first, second);
    return ops::delete_interf(call, dataset, first, second);
}
extern "C" int CLEAR_set_interf_text(unsigned int dataset, int which, unsigned int first, unsigned int second,
                                     const char* text) {
    // The text goes to the entry macro apart from the numbers, and is checked for null and length
    // later, in the operation.
    auto call = HOST_ENTRY_TEXT(text, dataset, which, first, second);
    check_which(call, which);
    return ops::set_interf_text(call, dataset, first, second, text);
}
extern "C" int OLDCLEAR_set_interf_text(unsigned int dataset, unsigned int first, unsigned int second,
                                        const char* text) {
    auto call = HOST_ENTRY_TEXT(text, dataset, first, second);
    return ops::set_interf_text(call, dataset, first, second, text);
}
extern "C" int CLEAR_ask_interf_data(unsigned int dataset, int handle, unsigned int* first, unsigned int* second,
                                     int* type, int* flag, int* count, int* items, double point_1[3],
                                     double point_2[3], char text[CLEAR_MAX_NAME_CHARS + 1], int* number, int scope) {
    auto call = HOST_ENTRY(dataset, handle, scope);
    check_scope(call, scope);
    return ops::ask_interf_data(call, dataset, handle, first, second, type, flag, count, items, point_1, point_2,
                                text, number);
}
extern "C" int OLDCLEAR_ask_interf_data(unsigned int dataset, int handle, unsigned int* first, unsigned int* second,
                                        int* type, int* flag, int* count, int* items, double point_1[3],
                                        double point_2[3], char text[CLEAR_MAX_NAME_CHARS + 1], int* number) {
    auto call = HOST_ENTRY(dataset, handle);
    return ops::ask_interf_data(call, dataset, handle, first, second, type, flag, count, items, point_1, point_2,
                                text, number);
}

// Replaces the callback in force without touching the stored ones; null switches it off. A run
// reads it once, when its interferences are complete.
void host::clearance::set_interference_callback(InterferenceCallback callback) { callbacks().current = callback; }
host::clearance::InterferenceCallback host::clearance::interference_callback() { return callbacks().current; }

// Asked by lists of type 5 and by the fourth exclusion rule. A body is left out when it or its
// prototype is blanked, or when its component is suppressed or not visible. A dead tag answers
// false.
bool host::clearance::left_out_by_rule(unsigned int body) {
    if (!host::objects::is_alive(body)) return false;
    if (ES_is_blanked(body)) return true;
    const unsigned int proto = OCC_ask_prototype_of_occ(body);
    if (proto != 0 && host::objects::is_alive(proto) && ES_is_blanked(proto)) return true;
    const unsigned int po = host::occurrences::part_occurrence_of(body);
    // A body of the part itself has no component whose state could hide it, so the blanking tests
    // above decide alone.
    if (po == 0 || po == body) return false;
    // A suppressed component has no occurrences in the tree (nor has
    // anything below it); should a list still name one, it is left out.
    const unsigned int instance = OCC_ask_instance_of_part_occ(po);
    if (instance != 0 && OCC_is_instance_suppressed(instance)) return true;
    return !OCC_is_part_occ_visible(po);
}

// Walking the assembly (host/apps/assembly/navigation.h).
#include "host/apps/assembly/navigation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/assembly_state.h"
#include "host/base/hook.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/component_names.h"

using namespace host::assembly::detail;

namespace {

// Tag 0 stands for "no object" throughout, so it is turned away before the store is asked.
bool alive(tag_t t) { return t != 0 && host::objects::is_alive(t); }

bool is_part(tag_t t) {
    const host::objects::Object* o = t != 0 ? host::objects::find(t) : nullptr;
    return o && o->cls == OM_CLASS_PART;
}

// A part occurrence of the tree (the tree made to agree first).
bool is_node(tag_t t) {
    if (!alive(t)) return false;
    // The refresh can change the tree, so the tag is tested for life once more after it and only
    // then looked up among the nodes. Callers that get true may use nodes() and children_of()
    // without refreshing again.
    refresh_tree();
    return host::objects::is_alive(t) && nodes().find(t) != nullptr;
}

// The part an occurrence part stands for: a part itself, a part
// occurrence of the tree its prototype; 0 for anything else.
tag_t part_of(tag_t occ_part) {
    // A part is answered before the tree is touched, so asking about a part costs no refresh.
    if (is_part(occ_part)) return occ_part;
    return is_node(occ_part) ? prototype(occ_part) : 0;
}

// The array is SM_alloc memory that passes to the caller; an empty list gives count 0 and null.
// Both pointers are written unchecked, so each entry routine calls need() on them first.
void hand_out(const std::vector<tag_t>& list, int* count, unsigned int** out) {
    *count = static_cast<int>(list.size());
    *out = nullptr;
    if (list.empty()) return;
    *out = static_cast<unsigned int*>(SM_alloc(list.size() * sizeof(unsigned int)));
    std::copy(list.begin(), list.end(), *out);
}

// The part occurrences at and below `top`, pre-order, that `take` keeps.
template <class Take>
std::vector<tag_t> walk(tag_t top, Take take) {
    // An explicit stack replaces recursion. With A over B and C, and D under B: A is popped and C,
    // B are pushed; B is popped and D is pushed; then D and C follow, giving A, B, D, C.
    std::vector<tag_t> out, stack{top};
    while (!stack.empty()) {
        const tag_t occ = stack.back();
        stack.pop_back();
        // A node that `take` turns down is only left out of the result; its children are still
        // visited.
        if (take(occ)) out.push_back(occ);
        const std::vector<tag_t> kids = children_of(occ);
        // Children go on in reverse so that the first child is on top and is popped next; pushing
        // them forwards would reverse the order of siblings.
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return out;
}

// The solid bodies of a part, in object order.
std::vector<tag_t> bodies_of(tag_t part) {
    std::vector<tag_t> out;
    if (!host::objects::part_info(part)) return out;
    for (tag_t t : host::objects::objects_of_part(part)) {
        const host::objects::Object& o = host::objects::require(t);
        // An occurrence is left out even where its class, type and subtype match those of a solid
        // body, so the list holds prototypes only.
        if (o.cls == OM_CLASS_RM_ENTITY && o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_BODY &&
            !OCC_is_occurrence(t))
            out.push_back(t);
    }
    return out;
}

// The bodies a part occurrence shows (through its reference set).
std::vector<tag_t> shown_bodies(tag_t part_occurrence) {
    std::vector<tag_t> out;
    // The result holds the prototype bodies, not their occurrences; OCC_cycle_ents_in_part_occ
    // turns them into occurrences one at a time.
    for (tag_t b : bodies_of(prototype(part_occurrence)))
        if (shown(part_occurrence, b)) out.push_back(b);
    return out;
}

// The session's work occurrence while it is alive and in the tree, otherwise the root, which may
// be 0. The tree is refreshed here, so callers read nodes() and session().root straight
// afterwards.
tag_t work_occurrence() {
    refresh_tree();
    const Session& s = session();
    if (s.work != 0 && host::objects::is_alive(s.work) && nodes().find(s.work)) return s.work;
    return s.root;
}

// The component transform of an occurrence's place; false for none.
bool transform_of(tag_t occ, double t[16]) {
    static const double unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The unit matrix is written first, so every false return leaves a usable transform rather
    // than unset numbers.
    std::copy(unit, unit + 16, t);
    if (!alive(occ)) return false;
    refresh_tree();
    const host::occurrences::Place* p = host::occurrences::place_of(occ);
    if (!p) return false;
    to_transform(p->rows, p->origin, t);
    return true;
}

// Passes the 16 matrix values through the call as outputs 0 to 15 and the status as output 16,
// storing back what the call gives. The status is 0 for success and 1 for no place.
int answer_transform(const host::Call& call, bool ok, double t[16]) {
    for (std::size_t k = 0; k < 16; ++k) t[k] = call.real_out(k, t[k]);
    return static_cast<int>(call.int_out(16, ok ? 0 : 1));
}

}  // namespace

extern "C" {

void OCC_where_is_part_used(unsigned int occ_part, int* count, unsigned int** users) {
    auto call = HOST_ENTRY(occ_part, count, users);
    call.need(count);
    call.need(users);
    const tag_t part = part_of(occ_part);
    std::vector<tag_t> out;
    // Part 0 must not reach the comparison: child_of gives 0 for an instance whose part is not
    // loaded, and such instances would all seem to match.
    if (part != 0)
        for (tag_t p : host::parts::loaded_parts())
            for (tag_t i : instances_of(p))
                if (child_of(i) == part) {
                    out.push_back(p);
                    // One matching instance is enough, so a part that uses the component several
                    // times is listed once.
                    break;
                }
    hand_out(out, count, users);
}

void OCC_ask_occs_of_part_in_assy(unsigned int parent, unsigned int part, int* count, unsigned int** occs) {
    auto call = HOST_ENTRY(parent, part, count, occs);
    call.need(count);
    call.need(occs);
    std::vector<tag_t> out;
    tag_t top = 0;
    // An occurrence is searched from its own place, a part from the part occurrence that stands
    // for it. The walk includes the starting node, so the parent itself is listed when its
    // prototype is the part asked for.
    if (is_node(parent)) top = parent;
    else if (is_part(parent)) top = PART_ask_occ_part_of_part(parent);
    if (top != 0 && is_part(part)) out = walk(top, [&](tag_t occ) { return prototype(occ) == part; });
    hand_out(out, count, occs);
}

void OCC_ask_children_of_part_occ(unsigned int part_occurrence, int* count, unsigned int** children) {
    auto call = HOST_ENTRY(part_occurrence, count, children);
    call.need(count);
    call.need(children);
    // A tag outside the tree gives an empty list and raises nothing.
    hand_out(is_node(part_occurrence) ? children_of(part_occurrence) : std::vector<tag_t>{}, count, children);
}

void OCC_ask_part_occs_of_instance(unsigned int instance, int* count, unsigned int** occs) {
    auto call = HOST_ENTRY(instance, count, occs);
    call.need(count);
    call.need(occs);
    std::vector<tag_t> out;
    if (alive(instance) && instances().find(instance)) {
        refresh_tree();
        // One instance can have several occurrences: when its sub-assembly is placed twice, it
        // appears once under each placement. The lookup needs no null test because the walk meets
        // tree nodes only.
        if (session().root != 0)
            out = walk(session().root, [&](tag_t occ) { return nodes().find(occ)->instance == instance; });
    }
    hand_out(out, count, occs);
}

unsigned int OCC_cycle_instances_of_part(unsigned int part, unsigned int instance) {
    auto call = HOST_ENTRY(part, instance);
    // Only a part is accepted here; a part occurrence gives 0, unlike in OCC_ask_instance_of_name,
    // which goes through part_of.
    if (!is_part(part)) return 0;
    return static_cast<unsigned int>(call.int_out(0, host::objects::next_of_part(part, instance, [](const host::objects::Object& o) {
        return instances().find(o.tag) != nullptr;
    })));
}

unsigned int OCC_ask_instance_of_name(unsigned int occ_part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, occ_part);
    const tag_t part = part_of(occ_part);
    if (part == 0 || !name || !*name) return 0;
    // The store's index of names by part, compared without regard to case.
    return static_cast<unsigned int>(call.int_out(0, host::objects::next_named(part, name, 0, [](const host::objects::Object& o) {
        return instances().find(o.tag) != nullptr;
    })));
}

int OCC_count_ents_in_part_occ(unsigned int part_occurrence) {
    auto call = HOST_ENTRY(part_occurrence);
    if (!is_node(part_occurrence)) return 0;
    // Counts the same list that OCC_cycle_ents_in_part_occ steps through, so bodies hidden by the
    // reference set are not counted.
    return static_cast<int>(call.int_out(0, static_cast<std::int64_t>(shown_bodies(part_occurrence).size())));
}

unsigned int OCC_cycle_ents_in_part_occ(unsigned int part_occurrence, unsigned int object) {
    auto call = HOST_ENTRY(part_occurrence, object);
    if (!is_node(part_occurrence)) return 0;
    // No position is kept between calls: the list is rebuilt and the given object located in it.
    // With three bodies, object 0 gives index 0, the first body's occurrence gives index 1, and
    // the third's gives index 3, past the end, so the answer is 0.
    const std::vector<tag_t> bodies = shown_bodies(part_occurrence);
    std::size_t next = 0;
    if (object != 0) {
        const host::occurrences::Place* p = alive(object) ? host::occurrences::place_of(object) : nullptr;
        // The object must be an occurrence under this very part occurrence; one from another
        // placement of the same part ends the cycle with 0.
        if (!p || host::occurrences::part_occurrence_of(object) != part_occurrence) return 0;
        // The list holds prototypes, so the match is made on the occurrence's prototype. A body
        // that is no longer shown is not found, and the cycle ends.
        const auto it = std::find(bodies.begin(), bodies.end(), p->prototype);
        if (it == bodies.end()) return 0;
        next = static_cast<std::size_t>(it - bodies.begin()) + 1;
    }
    const tag_t found = next < bodies.size() ? OCC_find_occurrence(part_occurrence, bodies[next]) : 0;
    return static_cast<unsigned int>(call.int_out(0, found));
}

int OCC_ask_transform_of_part_occ(unsigned int part_occurrence, double transform[16]) {
    auto call = HOST_ENTRY(part_occurrence, transform);
    call.need(transform, "the transform");
    const bool ok = is_node(part_occurrence) && transform_of(part_occurrence, transform);
    // When is_node fails, transform_of has not run and the caller's array is untouched; calling it
    // with tag 0 fills in the unit matrix.
    if (!ok) transform_of(0, transform);
    return answer_transform(call, ok, transform);
}

int OCC_ask_transform_of_occurrence(unsigned int occurrence, double transform[16]) {
    auto call = HOST_ENTRY(occurrence, transform);
    call.need(transform, "the transform");
    // Takes an occurrence of any kind that has a place, not only tree nodes. The argument is
    // evaluated before answer_transform runs, so the matrix is filled by the time it is read.
    return answer_transform(call, transform_of(occurrence, transform), transform);
}

int OCC_is_lw_occurrence(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const host::objects::Object* o = alive(object) ? host::objects::find(object) : nullptr;
    // A part occurrence counts as its own part occurrence, and the last test keeps it from being
    // reported as lightweight.
    const bool lw = o && o->cls == OM_CLASS_OCC_LW && host::occurrences::part_occurrence_of(object) != object;
    return static_cast<int>(call.int_out(0, lw ? 1 : 0));
}

char* PART_ask_referenced_filename(unsigned int parent, unsigned int instance, int* none) {
    auto call = HOST_ENTRY(parent, instance, none);
    call.need(none);
    *none = 1;
    // The flag is set to 1 beforehand and cleared only once a file is known, so each early return
    // means "none" with a null text.
    const Instance* i = alive(instance) ? instances().find(instance) : nullptr;
    if (!i || i->file.empty()) return nullptr;
    const tag_t holder = host::objects::find(instance)->part;
    // Parent 0 skips the check; otherwise the instance must be held by the parent given.
    if (parent != 0 && holder != parent) return nullptr;
    *none = 0;
    return copy_out(call.text_out(0, host::parts::listed_file(holder, i->file).c_str()));
}

void PART_load_component(unsigned int instance, PART_load_status_t* status) {
    auto call = HOST_ENTRY(instance, status);
    const Instance& i = require_instance(call, instance);
    // Cleared first, so a component that is already loaded leaves an empty report.
    if (status) *status = PART_load_status_t{};
    // A child of 0 means that the component's part is not loaded; otherwise nothing is opened.
    if (child_of(instance) == 0) {
        PART_load_status_t report{};
        const std::string file = host::parts::listed_file(host::objects::find(instance)->part, i.file);
        open_behind(file.c_str(), &report);
        // The report owns its arrays. With a status they pass to the caller; without one they are
        // freed here, the names before the array that holds them.
        if (status) {
            *status = report;
        } else {
            for (int k = 0; k < report.n_parts; ++k) SM_free(report.file_names[k]);
            SM_free(report.file_names);
            SM_free(report.statuses);
        }
    }
    // Lets the tree take in the part just loaded.
    refresh_tree();
}

int ASSY_get_occ_in_work_occ(unsigned int object, unsigned int* out) {
    auto call = HOST_ENTRY(object, out);
    call.need(out);
    *out = 0;
    if (!alive(object)) return 0;
    const tag_t work = work_occurrence();
    if (work == 0) return 0;
    const tag_t po = host::occurrences::part_occurrence_of(object);
    // An occurrence is answered as itself when it lies in the work occurrence's branch. An object
    // of the work part is answered by its occurrence there, or by itself when the work occurrence
    // is the root. Anything else leaves 0.
    if (po != 0) {
        if (nodes().find(po) && OCC_is_descendant(work, po)) *out = object;
    } else if (host::objects::find(object)->part == prototype(work)) {
        *out = work == session().root ? object : OCC_find_occurrence(work, object);
    }
    *out = static_cast<unsigned int>(call.int_out(0, *out));
    return 0;
}

int OCC_is_in_work_part(unsigned int object) {
    auto call = HOST_ENTRY(object);
    if (!alive(object)) return 0;
    const tag_t work = work_occurrence();
    const tag_t po = host::occurrences::part_occurrence_of(object);
    bool in = false;
    // An occurrence is judged by its place in the tree, an object without a part occurrence by the
    // part that holds it. work_occurrence has refreshed the tree before nodes() is read.
    if (po != 0 && work != 0 && nodes().find(po)) in = OCC_is_descendant(work, po) != 0;
    else if (po == 0) in = host::objects::find(object)->part == host::parts::work_part();
    return static_cast<int>(call.int_out(0, in ? 1 : 0));
}

void OCC_ask_occurrences_of_entity(unsigned int object, int* count, unsigned int** occs) {
    auto call = HOST_ENTRY(object, count, occs);
    call.need(count);
    call.need(occs);
    std::vector<tag_t> out;
    if (alive(object) && !OCC_is_occurrence(object)) {
        refresh_tree();
        const tag_t root = session().root;
        const tag_t part = is_part(object) ? object : host::objects::find(object)->part;
        if (root != 0) {
            // The root is left out: it is the displayed part itself, whose objects appear directly
            // and not through an occurrence.
            for (tag_t po : walk(root, [&](tag_t occ) { return prototype(occ) == part && occ != root; })) {
                // For a part the part occurrences are the answer; for any other object, its
                // occurrence under each of them, skipping places that have none.
                const tag_t o = is_part(object) ? po : OCC_find_occurrence(po, object);
                if (o != 0) out.push_back(o);
            }
        }
    }
    hand_out(out, count, occs);
}

unsigned int OCC_ask_parent_of_instance(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    // The parent is the part that holds the instance, so no tree is needed.
    const tag_t parent = alive(instance) && instances().find(instance) ? host::objects::find(instance)->part : 0;
    return static_cast<unsigned int>(call.int_out(0, parent));
}

unsigned int OCC_ask_child_of_instance(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    return static_cast<unsigned int>(call.int_out(0, alive(instance) ? child_of(instance) : 0));
}

int OCC_is_part_occ_of_tree(unsigned int object) {
    auto call = HOST_ENTRY(object);
    return static_cast<int>(call.int_out(0, is_node(object) ? 1 : 0));
}

unsigned int OCC_ask_part_occ_of_occ(unsigned int occurrence) {
    auto call = HOST_ENTRY(occurrence);
    const tag_t po = alive(occurrence) ? host::occurrences::part_occurrence_of(occurrence) : 0;
    return static_cast<unsigned int>(call.int_out(0, po));
}

int ASSY_ask_part_occ_inst(unsigned int parent, unsigned int instance, unsigned int* part_occurrence) {
    auto call = HOST_ENTRY(parent, instance, part_occurrence);
    call.need(part_occurrence);
    *part_occurrence = 0;
    // Unlike the asking routines above, this one hands a bad parent or instance to the require_
    // checks rather than answering 0 itself.
    require_node(call, parent);
    require_instance(call, instance);
    // Only direct children are searched; an instance from deeper down or from another part leaves
    // the answer at 0.
    for (tag_t c : children_of(parent))
        if (nodes().find(c)->instance == instance) *part_occurrence = c;
    *part_occurrence = static_cast<unsigned int>(call.int_out(0, *part_occurrence));
    return 0;
}

}  // extern "C"

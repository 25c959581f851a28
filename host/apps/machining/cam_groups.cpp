// The group hierarchies of the setup: groups with their ordered members,
// operations with a parent in each view, the acceptance test and placement
// (the C routines of cam.h's "Groups").
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_path_store.h"
#include "host/base/services/error.h"

namespace host::cam {
namespace {

// What the hierarchy of each view is called in the acceptance texts.
constexpr const char* kViewWords[CAM_VIEW_COUNT] = {"program", "method", "geometry", "machine-tool"};

// A tag without a row reads as an empty row, so callers can look at its parent, views or members
// with no null check. The reference is for reading; changes go through edit_row.
const Row& row_of(tag_t t) {
    static const Row none;
    const Row* r = find_row(t);
    return r ? *r : none;
}

bool live(tag_t t) { return t != 0 && objects::is_alive(t); }

// A live group, by pointer; raises on behalf of call.
Pointed group_of(const Call& call, const void* group) {
    const Pointed g = pointed(call, group, false);
    if (g.tag == 0 || view_of_class(g.cls) < 0) call.fail(HOST_ERR_WRONG_CLASS, "the object is no group");
    return g;
}

// The parent of a group, 0 for none or a parent that is gone.
tag_t parent_of(tag_t group) {
    const tag_t p = row_of(group).parent;
    // A stored parent tag can outlive its object. Checking it here makes the climbs built on this
    // method end at a dead parent just as they end at 0.
    return live(p) ? p : 0;
}

bool is_setup(tag_t t) { return live(t) && objects::find(t)->cls == classes().setup; }

// True when `above` is `group` or one of the groups above it. The chain
// is followed at most as many steps as there are rows (a chain that loops
// is never made, but a bound costs nothing).
bool is_at_or_above(tag_t above, tag_t group) {
    // The cap is a fixed million steps, and a climb cut off there answers false.
    std::size_t steps = 0;
    for (tag_t t = group; t != 0 && steps < 1'000'000; t = parent_of(t), ++steps)
        if (t == above) return true;
    return false;
}

// The acceptance test; reason and text in `detail` when it is not null.
bool accepts(const Pointed& g, const Pointed& o, NCGRP_accept_detail_t* detail) {
    int reason = NCGRP_ACCEPTED;
    char text[NCGRP_DETAIL_TEXT_SIZE] = "";
    const int view = view_of_class(g.cls);
    const bool is_operation = is_operation_class(o.cls);
    // The order of the tests matters: once this one has passed, view is a valid index for
    // kViewWords and g.tag is not 0; the next test does the same for o.tag, so the part comparison
    // looks up two real tags.
    if (g.tag == 0 || view < 0) {
        reason = NCGRP_NOT_A_GROUP;
        std::snprintf(text, sizeof text, "The target is no group");
    } else if (o.tag == 0 || (!is_operation && view_of_class(o.cls) != view)) {
        // An operation fits a group of whichever view, as it has a parent in each of them. A group
        // must be of the target's own view, so a method group is refused by a program group.
        reason = NCGRP_WRONG_KIND;
        std::snprintf(text, sizeof text, "A %s group takes %s groups and operations only", kViewWords[view],
                      kViewWords[view]);
    } else if (objects::find(o.tag)->part != objects::find(g.tag)->part) {
        reason = NCGRP_OTHER_PART;
        std::snprintf(text, sizeof text, "The object is not of the group's part");
    } else if (!is_operation && is_setup(parent_of(o.tag))) {
        reason = NCGRP_ROOT;
        std::snprintf(text, sizeof text, "A root of the setup stays where it is");
    } else if (!is_operation && is_at_or_above(o.tag, g.tag)) {
        // The climb starts at the target itself, so putting A into A is refused as well as putting
        // A into its child B, from which the climb reaches A.
        reason = NCGRP_UNDER_ITSELF;
        std::snprintf(text, sizeof text, "A group cannot go under itself");
    }
    if (detail) {
        // The detail is filled on acceptance too, with NCGRP_ACCEPTED and an empty text, so a
        // caller need not clear it beforehand.
        detail->reason = reason;
        std::memcpy(detail->text, text, sizeof text);
    }
    return reason == NCGRP_ACCEPTED;
}

// The parent of an object in a view: a group's own parent (its view is its
// class's), an operation's parent in that view.
tag_t parent_in(const Row& r, bool is_operation, int view) {
    return is_operation ? r.views[static_cast<std::size_t>(view)] : r.parent;
}

// Writes one side of the link. The other side is the parent's member list, and the two must agree,
// so a caller changes both, as PARAM_place does.
void set_parent(tag_t object, bool is_operation, int view, tag_t parent) {
    Row& r = edit_row(object);
    if (is_operation) r.views[static_cast<std::size_t>(view)] = parent;
    else r.parent = parent;
}

// Group 0 stands for an object without a parent in the view, and a group without a row is left
// alone rather than given one by edit_row. The object's own parent link is not touched here.
void take_out(tag_t group, tag_t object) {
    if (!group || !find_row(group)) return;
    std::vector<tag_t>& m = edit_row(group).members;
    m.erase(std::remove(m.begin(), m.end(), object), m.end());
}

}  // namespace
}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

int NCGRP_ask_view(const void* group) {
    auto call = HOST_ENTRY(group);
    return hc::view_of_class(hc::group_of(call, group).cls);
}

void* NCGRP_ask_object_of_name(const void* group, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, group);
    call.need(name, "the name");
    const hc::Pointed g = hc::group_of(call, group);
    const std::string_view wanted = name;
    // Sizes are compared first because std::equal reads as many characters of `wanted` as `have`
    // holds. The casts to unsigned char keep toupper defined for bytes above 127.
    auto same = [&](std::string_view have) {
        return have.size() == wanted.size() &&
               std::equal(have.begin(), have.end(), wanted.begin(), [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
               });
    };
    // Depth first, pre-order: a stack of members still to visit, the next
    // one on top.
    std::vector<hc::tag_t> todo;
    const auto push_members = [&](hc::tag_t t) {
        const std::vector<hc::tag_t>& m = hc::row_of(t).members;
        // Members go on the stack in reverse, so the first ends on top: for A, B the pushes are B,
        // A, and A with what lies under it is visited before B.
        for (auto it = m.rbegin(); it != m.rend(); ++it)
            if (hc::live(*it)) todo.push_back(*it);
    };
    // The search starts with the members, so the group's own name is not compared.
    push_members(g.tag);
    while (!todo.empty()) {
        const hc::tag_t t = todo.back();
        todo.pop_back();
        const host::objects::Object* o = host::objects::find(t);
        if (same(o->name.view())) return const_cast<host::objects::Object*>(o);
        push_members(t);
    }
    return nullptr;
}

void* NCGRP_ask_root(const void* group) {
    auto call = HOST_ENTRY(group);
    const hc::Pointed g = hc::group_of(call, group);
    std::size_t steps = 0;
    // The answer is the group whose parent is the setup, so a root answers itself. A chain that
    // ends without meeting a setup gives null.
    for (hc::tag_t t = g.tag; t != 0 && steps < 1'000'000; t = hc::parent_of(t), ++steps)
        if (hc::is_setup(hc::parent_of(t))) return const_cast<host::objects::Object*>(host::objects::find(t));
    return nullptr;
}

int NCGRP_can_accept(const void* group, const void* object, void* detail) {
    auto call = HOST_ENTRY(group, object, detail);
    // Both objects are looked up without group_of, so a target of another class is answered with 0
    // and a reason instead of an error.
    const hc::Pointed g = hc::pointed(call, group, false);
    const hc::Pointed o = hc::pointed(call, object, false);
    return hc::accepts(g, o, static_cast<NCGRP_accept_detail_t*>(detail)) ? 1 : 0;
}

void NCGRP_ask_members(const void* object, int* count, void*** members) {
    auto call = HOST_ENTRY(object, count, members);
    call.need(count, "the count");
    call.need(members, "the members");
    const hc::Pointed o = hc::pointed(call, object, false);
    std::vector<void*> out;
    out.reserve(o.row->members.size());
    for (hc::tag_t m : o.row->members)
        if (hc::live(m)) out.push_back(const_cast<host::objects::Object*>(host::objects::find(m)));
    void** array = nullptr;
    // Dead members were skipped, so the count can be smaller than the stored list. With none left
    // the array is null and nothing is allocated.
    if (!out.empty()) {
        array = static_cast<void**>(hc::cmem_alloc(call, 1, out.size() * sizeof(void*), __LINE__, "cam_groups"));
        std::memcpy(array, out.data(), out.size() * sizeof(void*));
    }
    *count = static_cast<int>(out.size());
    *members = array;
}

int PARAM_place(void* object, void* target, int code, void* group) {
    auto call = HOST_ENTRY(object, target, code, group);
    call.need(object, "the object");
    call.need(target, "the target");
    // Code 0 puts the object before the target and 1 after it, both inside `group`. Code 2 makes
    // it the last member of the target itself, and the group argument is not used.
    if (code < 0 || code > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "placement code %d", code);
    if (code != 2) call.need(group, "the group");
    const hc::Pointed o = hc::pointed(call, object, false);
    const hc::Pointed t = hc::pointed(call, target, false);
    const hc::Pointed g = code == 2 ? t : hc::pointed(call, group, false);
    if (!hc::accepts(g, o, nullptr)) return 0;
    const std::vector<hc::tag_t>& members = hc::row_of(g.tag).members;
    if (code != 2 && std::find(members.begin(), members.end(), t.tag) == members.end()) return 0;
    // An object placed beside itself stays where it is. Without this return, take_out would remove
    // the target and the search for it below would find nothing.
    if (code != 2 && t.tag == o.tag) return 1;
    const bool is_operation = hc::is_operation_class(o.cls);
    const int view = hc::view_of_class(g.cls);
    // The removal comes before the position is looked up, since a move inside one group shifts the
    // members. With A, B, C and A placed after C, the list becomes B, C; C is found at 1, the
    // insertion goes to 2, and the result is B, C, A.
    hc::take_out(hc::parent_in(hc::row_of(o.tag), is_operation, view), o.tag);
    std::vector<hc::tag_t>& m = hc::edit_row(g.tag).members;
    auto at = m.end();
    if (code != 2) {
        at = std::find(m.begin(), m.end(), t.tag);
        if (code == 1) ++at;
    }
    m.insert(at, o.tag);
    hc::set_parent(o.tag, is_operation, view, g.tag);
    if (is_operation) hc::note_operation_edit(o.tag);
    return 1;
}

void* OPR_ask_parent_in_view(const void* oper, int view) {
    auto call = HOST_ENTRY(oper, view);
    const hc::Pointed o = hc::pointed(call, oper, false);
    if (!hc::is_operation_class(o.cls)) call.fail(HOST_ERR_WRONG_CLASS, "the object is no operation");
    if (view < 0 || view >= CAM_VIEW_COUNT) call.fail(HOST_ERR_BAD_ARGUMENT, "view %d", view);
    const hc::tag_t p = o.row->views[static_cast<std::size_t>(view)];
    return hc::live(p) ? const_cast<host::objects::Object*>(host::objects::find(p)) : nullptr;
}

void* SETUP_ask_root(const void* setup, int view) {
    auto call = HOST_ENTRY(setup, view);
    const hc::Pointed s = hc::pointed(call, setup, false);
    if (s.cls != hc::classes().setup) call.fail(HOST_ERR_WRONG_CLASS, "the object is no setup");
    // class_of_view doubles as the range check: a view without a class is refused before the
    // members are searched.
    const OM_class_t want = hc::class_of_view(view);
    if (!want) call.fail(HOST_ERR_BAD_ARGUMENT, "view %d", view);
    for (hc::tag_t r : s.row->members)
        if (hc::live(r) && hc::view_of_class(host::objects::find(r)->cls) == view)
            return const_cast<host::objects::Object*>(host::objects::find(r));
    return nullptr;
}

}  // extern "C"

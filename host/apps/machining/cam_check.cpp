// Parameter objects as wholes: their copies, re-initialisation, the check
// state, the parameter check and the generation of tool paths (the C
// routines are in cam_params.h).
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_geometry_store.h"
#include "host/apps/machining/cam_motion.h"
#include "host/apps/machining/cam_param_table.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_ude.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"

namespace host::cam::params {
namespace {

// The objects in their check state: a service of the host, not model
// state.
struct CheckStates {
    // Tags of the objects between PARAM_enter_check_state and PARAM_leave_check_state. Being a
    // set, it holds an object once at most, so entering does not nest and one leave ends the
    // state.
    std::set<tag_t> objects;
    void reset() { objects.clear(); }
};
CheckStates& checking() { return service_state<CheckStates>("manufacturing check states"); }
// Calling checking() during static initialisation sets the state up before any entry point asks
// for it; the comma expression only supplies a value to initialise with.
const bool check_states_registered = (checking(), true);

// ---- Copies ----------------------------------------------------------------------

void insert_after(std::vector<tag_t>& members, tag_t after, tag_t made) {
    // The order of members is kept: with members 5, 7, 9, putting 12 after 7 gives 5, 7, 12, 9. If
    // the original is not in the list, the new tag goes to the end.
    const auto it = std::find(members.begin(), members.end(), after);
    members.insert(it == members.end() ? members.end() : it + 1, made);
}

tag_t copy_object(const Call& call, tag_t object, int option, tag_t new_parent);

// Values taken over from another object hold its event sets by tag: each
// becomes a copy of its own, so that events added to one object's set do
// not reach the other's.
void copy_event_sets(std::vector<Param>& values) {
    for (Param& p : values) {
        // Only positive tag values can name an event set. A tag whose object is dead or of another
        // class is left as it is, so the copy goes on referring to the same object.
        if (p.kind != Param::Tag || p.i <= 0) continue;
        const auto t = static_cast<tag_t>(p.i);
        const objects::Object* o = objects::is_alive(t) ? objects::find(t) : nullptr;
        if (!o || o->cls != classes().ude_set) continue;
        p.i = OM_ask_object_tag(PATH_ud_entity_copy(TAG_ask_pointer_of_tag(t)));
    }
}

// A copy of the object beside it or, with new_parent, as the last member
// of new_parent (a copy of a group's member).
tag_t copy_object(const Call& call, tag_t object, int option, tag_t new_parent) {
    const objects::Object& o = objects::require(object);
    // The row is taken by value, so the edits below to the new row and to the member lists cannot
    // change what is still being read from the source.
    const Row source = *find_row(object);
    char name[CAM_DEFAULT_NAME_SIZE];
    // The copy gets a default name built from its class and subtype; the name of the source is not
    // carried over.
    CAM_ask_default_name(o.cls, source.subtype_name.c_str(), name);
    // The values first: copies of the event sets they hold.
    std::vector<Param> values = source.params;
    copy_event_sets(values);
    const tag_t made = make_object(o.cls, o.part, name);
    Row& row = edit_row(made);
    row.type_name = source.type_name;
    row.subtype_name = source.subtype_name;
    row.made_from = source.made_from;
    row.params = std::move(values);
    row.self_ipw = source.self_ipw;
    row.part_bodies = source.part_bodies;
    geometry::copy_geometry(call, object, made);  // its boundaries and geometry lists, new handles
    if (is_operation_class(o.cls)) {
        // An operation belongs to one group per view. In the view of new_parent the copy joins
        // new_parent; in the other views it joins the source's own group, right after the source.
        // So copying a group together with its operations gives the new group its own operations,
        // while these still share the source's groups in the other views.
        for (int v = 0; v < CAM_VIEW_COUNT; ++v) {
            tag_t group = source.views[static_cast<std::size_t>(v)];
            if (new_parent && view_of_class(objects::require(new_parent).cls) == v) group = new_parent;
            // A view with no group, or whose group has no row, is passed over, so the copy is
            // entered in no member list there.
            if (group == 0 || !find_row(group)) continue;
            edit_row(made).views[static_cast<std::size_t>(v)] = group;
            std::vector<tag_t>& members = edit_row(group).members;
            if (group == new_parent) members.push_back(made);
            else insert_after(members, object, made);
        }
    } else {
        const tag_t parent = new_parent ? new_parent : source.parent;
        // Both directions of the link are set together: the parent in the copy's row and the copy
        // in the parent's member list.
        if (parent != 0 && find_row(parent)) {
            edit_row(made).parent = parent;
            std::vector<tag_t>& members = edit_row(parent).members;
            if (new_parent) members.push_back(made);
            else insert_after(members, object, made);
        }
        if (option == PARAM_COPY_WITH_MEMBERS)
            for (tag_t m : source.members) {
                // Members that are dead or have no row are skipped, as are those not loaded with
                // their parent. The others are copied recursively with the new object as
                // new_parent, so a whole tree is rebuilt in its original order.
                if (!objects::is_alive(m) || !find_row(m)) continue;
                if (PARAM_is_load_with_parent(TAG_ask_pointer_of_tag(m)) == 1)
                    copy_object(call, m, option, made);
            }
    }
    return made;
}

// ---- The parameter check -----------------------------------------------------------

bool check_object(tag_t object, bool report, int depth);

bool check_operation(tag_t object, OM_class_t cls, const Row& row, bool report) {
    bool passed = true;
    // A failure is recorded and the check carries on, so one reporting run lists all the problems
    // of an operation. Without report only the result changes.
    auto fail = [&](const std::string& why) {
        passed = false;
        if (report) ERROR_lprintf("PARAM_check: %s: %s", objects::require(object).name.c_str(), why.c_str());
    };
    // Asked twice: the first call, with no buffer, gives the count that sizes the vector, and the
    // second fills it.
    std::vector<int> required(static_cast<std::size_t>(PARAM_ask_required(TAG_ask_pointer_of_tag(object), 0, nullptr)));
    PARAM_ask_required(TAG_ask_pointer_of_tag(object), static_cast<int>(required.size()), required.data());
    for (int index : required) {
        const Entry* e = entry(index);
        // An index without an entry, or one unavailable to this class, fails here, before a lookup
        // is tried on it.
        if (!e || state(cls, *e) == PARAM_INDEX_UNAVAILABLE) {
            fail("requires parameter " + std::to_string(index) + ", which it cannot hold");
            continue;
        }
        const Found f = lookup(object, *e);
        if (!f.param) {
            fail("no value of " + e->name);
            continue;
        }
        const int type = e->att.type;
        if ((type == PARAM_TYPE_INT || type == PARAM_TYPE_DOUBLE) && !in_range(*e, real_value(*f.param)))
            fail(e->name + " out of its range");
        if (type == PARAM_TYPE_STRING && f.param->s.empty()) fail(e->name + " is empty");
    }
    (void)row;
    // The stepover against the tool: a distance, else a share of the
    // diameter.
    const Entry* d = entry_named("diameter");
    const Entry* step = entry_named("stepover");
    const Entry* percent = entry_named("stepover_percent");
    // A parameter missing from the table is treated like one without a value. The stepover test
    // runs only when there is a diameter and at least one form of stepover; a distance takes
    // precedence over a percentage.
    const Found diameter = d ? lookup(object, *d) : Found{0, nullptr};
    const Found distance = step ? lookup(object, *step) : Found{0, nullptr};
    const Found share = percent ? lookup(object, *percent) : Found{0, nullptr};
    if (diameter.param && (distance.param || share.param)) {
        const double dia = real_value(*diameter.param);
        // With a diameter of 10 and a share of 50 percent, s is 5 and passes; 100 percent gives 10
        // and fails, as the stepover must be strictly less than the diameter. The negated
        // comparisons also make a NaN fail.
        const double s = distance.param ? real_value(*distance.param) : real_value(*share.param) / 100.0 * dia;
        if (!(s > 0) || !(s < dia)) fail("a stepover of " + std::to_string(s) + " for a tool of " + std::to_string(dia));
    }
    return passed;
}

bool check_object(tag_t object, bool report, int depth) {
    const objects::Object& o = objects::require(object);
    const Row* row = find_row(object);
    if (!row || depth > 10000) return false;
    if (is_operation_class(o.cls)) return check_operation(object, o.cls, *row, report);
    bool passed = true;
    // The recursive call stands before "&& passed", so later members are still checked and
    // reported after one has failed. A group with no members to check passes.
    for (tag_t m : std::vector<tag_t>(row->members))
        if (objects::is_alive(m) && find_row(m) && objects::is_subclass(objects::require(m).cls, classes().param))
            passed = check_object(m, report, depth + 1) && passed;
    return passed;
}

// ---- Generation --------------------------------------------------------------------

bool generate_object(const Call& call, tag_t object, int depth) {
    const objects::Object& o = objects::require(object);
    const Row* row = find_row(object);
    if (!row) call.fail(HOST_ERR_WRONG_CLASS, "tag %u has no manufacturing row", object);
    if (is_operation_class(o.cls)) {
        // Inside a group, one operation without a generator fails the whole call, and
        // PARAM_generate then restores the model.
        if (!has_generator(object))
            call.fail(PARAM_ERR_NO_GENERATOR, "operation %s of type %d has no generator", o.name.c_str(),
                      OPR_ask_type(TAG_ask_pointer_of_tag(object)));
        CAM_OPER_generate_path(object);
        return true;
    }
    if (!objects::is_subclass(o.cls, classes().ncgrp) || depth > 10000) return false;
    bool any = false;
    // The recursive call stands to the left of "||", so generation does not stop at the first
    // success. The result tells whether at least one operation was generated, hence false for an
    // empty group.
    for (tag_t m : std::vector<tag_t>(row->members))
        if (objects::is_alive(m) && find_row(m)) any = generate_object(call, m, depth + 1) || any;
    return any;
}

}  // namespace
}  // namespace host::cam::params

namespace hp = host::cam::params;
namespace hc = host::cam;

extern "C" {

void* PARAM_duplicate(void* object, int option) {
    auto call = HOST_ENTRY(object, option);
    const hp::Target t = hp::target(call, object, false);
    if (option != PARAM_COPY_ALONE && option != PARAM_COPY_WITH_MEMBERS)
        call.fail(PARAM_ERR_BAD_COPY_OPTION, "a copy option %d", option);
    // A row with a nonzero makes is a template, which is refused here and, on either side, in
    // PARAM_reinit.
    if (t.row->makes != 0) call.fail(HOST_ERR_WRONG_CLASS, "a template is not copied");
    const hc::tag_t made = hp::copy_object(call, t.tag, option, 0);
    return TAG_ask_pointer_of_tag(made);
}

void PARAM_reinit(void* object, const void* source) {
    auto call = HOST_ENTRY(object, source);
    const hp::Target t = hp::target(call, object, false);
    const hp::Target s = hp::target(call, source, false);
    const bool operations = hc::is_operation_class(t.cls) && hc::is_operation_class(s.cls);
    const int view = hc::view_of_class(t.cls);
    // Two groups match only if they belong to the same view. The test for view >= 0 keeps two
    // classes that have no view from counting as equal.
    const bool groups = view >= 0 && view == hc::view_of_class(s.cls);
    if ((!operations && !groups) || t.row->makes != 0 || s.row->makes != 0)
        call.fail(PARAM_ERR_OTHER_FAMILY, "tag %u cannot take the values of tag %u", t.tag, s.tag);
    // Taking values from itself changes nothing, but the object must still have passed the family
    // and template checks above.
    if (t.tag == s.tag) return;
    // The target's values are replaced as a whole, not merged: one that the source does not hold
    // is gone from the target afterwards.
    std::vector<hc::Param> values = s.row->params;
    // Values of indices the object's class does not have stay behind.
    std::erase_if(values, [&](const hc::Param& p) {
        // A value whose name has no entry in the table is kept; only known parameters unavailable
        // to the target's class are dropped.
        const hp::Entry* e = hp::entry_named(p.name);
        return e && hp::state(t.cls, *e) == PARAM_INDEX_UNAVAILABLE;
    });
    // Done after the filtering, so no event set is copied for a value that is dropped.
    hp::copy_event_sets(values);
    hc::note_operation_edit(t.tag);
    hc::edit_row(t.tag).params = std::move(values);
}

int PARAM_is_in_check_state(const void* object) {
    auto call = HOST_ENTRY(object);
    return hp::checking().objects.count(hp::target(call, object, false).tag) ? 1 : 0;
}

void PARAM_enter_check_state(void* object) {
    auto call = HOST_ENTRY(object);
    const hp::Target t = hp::target(call, object, false);
    // insert reports whether the tag was new, so the test and the entry are one step; a second
    // enter without a leave fails.
    if (!hp::checking().objects.insert(t.tag).second) call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is in its check state", t.tag);
}

void PARAM_leave_check_state(void* object) {
    auto call = HOST_ENTRY(object);
    const hp::Target t = hp::target(call, object, false);
    if (hp::checking().objects.erase(t.tag) == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not in its check state", t.tag);
}

int PARAM_ask_checking_count(void) {
    HOST_ENTRY();
    return static_cast<int>(hp::checking().objects.size());
}

int PARAM_check(void* object, int report) {
    auto call = HOST_ENTRY(object, report);
    if (report != 0 && report != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a report option %d", report);
    const hp::Target t = hp::target(call, object, false);
    // Only the object passed in has to be in its check state; the members reached from a group are
    // not tested for it. The check does not end the state, so PARAM_generate can follow directly.
    if (!hp::checking().objects.count(t.tag)) call.fail(PARAM_ERR_NOT_CHECKING, "tag %u is not in its check state", t.tag);
    return hp::check_object(t.tag, report == 1, 0) ? 1 : 0;
}

int PARAM_generate(void* object) {
    auto call = HOST_ENTRY(object);
    const hp::Target t = hp::target(call, object, false);
    if (!hp::checking().objects.count(t.tag)) call.fail(PARAM_ERR_NOT_CHECKING, "tag %u is not in its check state", t.tag);
    // A group's operations are generated all or none.
    const host::ModelSnapshot before = host::snapshot_model();
    bool made = false;
    std::string text;
    // The failure is caught here rather than let through, because the paths already generated for
    // earlier members must be undone before it is passed on.
    const int code = host::caught([&] { made = hp::generate_object(call, t.tag, 0); }, &text);
    if (code != 0) {
        host::restore_model(before);
        // The caught text may already begin with this call's name and a colon. That prefix is cut
        // off so that failing again does not show it twice.
        const std::string own = std::string(call.name()) + ": ";
        if (text.compare(0, own.size(), own) == 0) text.erase(0, own.size());
        call.fail(code, "%s", text.c_str());
    }
    // A group in which no operation was found gives 0, which is not an error.
    return made ? 1 : 0;
}

}  // extern "C"

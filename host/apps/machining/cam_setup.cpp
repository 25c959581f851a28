// The part's setup: setup templates of the session, the making of a setup
// from one (object, roots, starting groups), its deletion, the session's
// setup and the setup's group roots and null groups (cam_setup.h).
#include "host/apps/machining/cam_setup.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_session.h"
#include "host/base/services/error.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::cam {
namespace {

// The type of the OPT table whose SETUP_c templates are setup templates.
constexpr const char* kSetupTemplateType = "setup";
constexpr const char* kSetupNullGroup = "NONE";

bool setup_live(tag_t t) { return t != 0 && objects::is_alive(t); }
void* setup_pointer(tag_t t) {
    return setup_live(t) ? const_cast<objects::Object*>(objects::find(t)) : nullptr;
}

// The session of a handle's part; raises on behalf of call.
tag_t setup_session_part(const Call& call, CAM_session_t session) {
    call.need(session, "the session");
    const tag_t part = part_of_handle(session);
    if (!part) call.fail(CAM_ERR_NO_SESSION, "the handle names no manufacturing session");
    return part;
}

// The work part and its session; raises CAM_ERR_NO_SESSION.
tag_t setup_work_part(const Call& call) {
    const tag_t part = parts::work_part();
    if (!session_of_part(part)) call.fail(CAM_ERR_NO_SESSION, "the work part has no manufacturing session");
    return part;
}

// A setup by pointer (SETUP_c or beneath); raises on behalf of call.
Pointed setup_of(const Call& call, const void* setup, bool to_change) {
    const Pointed s = pointed(call, setup, to_change);
    if (s.tag == 0 || !objects::is_subclass(s.cls, classes().setup))
        call.fail(HOST_ERR_WRONG_CLASS, "the object is no setup");
    return s;
}

// A setup template of the session of `part`, by pointer: a SETUP_c
// template of its current OPT object's table. Raises SETUP_ERR_NO_TEMPLATE
// for anything else.
Pointed setup_template_of(const Call& call, tag_t part, const void* tmpl) {
    const Pointed t = pointed(call, tmpl, false);
    const tag_t opt = session_of_part(part)->opt;
    const bool is_template = t.tag != 0 && objects::is_subclass(t.cls, classes().param) && t.row->makes != 0 &&
                             objects::is_subclass(t.row->lookup_class, classes().setup) && setup_live(opt) &&
                             t.row->parent == opt;
    if (!is_template) call.fail(SETUP_ERR_NO_TEMPLATE, "the object is no setup template of the session");
    return t;
}

// The session's setup when it is alive, else 0.
tag_t live_setup_of(tag_t part) {
    const Session* s = session_of_part(part);
    return s && setup_live(s->setup) ? s->setup : 0;
}

// True when the part holds a setup object (the session's or not: a part
// has one at most).
bool part_has_setup(tag_t part) {
    return objects::next_of_part(part, 0, [](const objects::Object& o) {
               return objects::is_subclass(o.cls, classes().setup);
           }) != 0;
}

// The template of (class, subtype) in the types of the table, in table
// order, with its type's name; 0 for none.
struct FoundTemplate {
    tag_t tmpl = 0;
    std::string type;
};
FoundTemplate starting_template(tag_t opt, OM_class_t cls, const std::string& subtype) {
    const Row* table = find_row(opt);
    if (!table) return {};
    for (const OptType& type : table->types)
        if (const tag_t t = find_template(opt, type.name, subtype, cls)) return {t, type.name};
    return {};
}

// The setup's root of a view among its members, 0 for none.
tag_t root_of_view(const Row& setup, int view) {
    for (tag_t r : setup.members)
        if (setup_live(r) && view_of_class(objects::find(r)->cls) == view) return r;
    return 0;
}

// A root's null group: its member of the root's class named "NONE".
tag_t null_group_of(tag_t root) {
    const Row* r = find_row(root);
    if (!r) return 0;
    const OM_class_t cls = objects::find(root)->cls;
    for (tag_t m : r->members) {
        if (!setup_live(m)) continue;
        const objects::Object* o = objects::find(m);
        if (o->cls != cls || o->name.view().size() != std::strlen(kSetupNullGroup)) continue;
        bool same = true;
        for (std::size_t i = 0; i < o->name.view().size(); ++i)
            same = same && std::toupper(static_cast<unsigned char>(o->name.view()[i])) == kSetupNullGroup[i];
        if (same) return m;
    }
    return 0;
}

// The view of a query slot's hierarchy.
constexpr int kSlotViews[4] = {CAM_VIEW_METHOD, CAM_VIEW_PROGRAM, CAM_VIEW_GEOMETRY, CAM_VIEW_MACHINE_TOOL};

// Everything beneath a setup: groups and operations reached through
// members (an operation through any of its views), each once, parents
// before their members.
std::vector<tag_t> beneath(tag_t setup) {
    std::vector<tag_t> out{setup};
    std::set<tag_t> seen{setup};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Row* r = find_row(out[i]);
        if (!r) continue;
        for (tag_t m : r->members)
            if (setup_live(m) && seen.insert(m).second) out.push_back(m);
    }
    return out;
}

}  // namespace
}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

void* CAM_session_find_setup_template(CAM_session_t session, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, session);
    call.need(name, "the name");
    const hc::tag_t part = hc::setup_session_part(call, session);
    const hc::tag_t opt = hc::session_of_part(part)->opt;
    if (!hc::setup_live(opt)) return nullptr;
    return hc::setup_pointer(hc::find_template(opt, hc::kSetupTemplateType, name, hc::classes().setup));
}

void* SETUP_TEMPLATE_new_setup(void* tmpl, const char* label) {
    auto call = HOST_ENTRY_TEXT(label, tmpl);
    call.need(tmpl, "the template");
    call.need(label, "the label");
    const hc::tag_t part = hc::setup_work_part(call);
    const hc::Pointed t = hc::setup_template_of(call, part, tmpl);
    const std::size_t length = std::strlen(label);
    if (length == 0 || !host::part_rules::valid_name(label))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a label of %zu characters", length);
    if (hc::part_has_setup(part)) call.fail(SETUP_ERR_EXISTS, "the part has a setup");
    return hc::setup_pointer(hc::make_object(t.row->makes, part, label));
}

void SETUP_init_from_template(void* setup, const char* subtype, const char* type_name, void* tmpl) {
    auto call = HOST_ENTRY_TEXT(subtype, setup, type_name, tmpl);
    call.need(setup, "the setup");
    call.need(subtype, "the subtype");
    call.need(type_name, "the type name");
    call.need(tmpl, "the template");
    if (std::strlen(type_name) > hc::kMaxTypeName || std::strlen(subtype) > hc::kMaxTypeName)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a type or subtype name longer than %zu", hc::kMaxTypeName);
    const hc::Pointed s = hc::setup_of(call, setup, false);
    const hc::tag_t part = host::objects::find(s.tag)->part;
    if (part != host::parts::work_part() || !hc::session_of_part(part))
        call.fail(HOST_ERR_WRONG_CLASS, "the setup is not of the work part's session");
    const hc::Pointed t = hc::setup_template_of(call, part, tmpl);
    if (!s.row->members.empty() || s.row->made_from != 0)
        call.fail(SETUP_ERR_NOT_NEW, "the setup is initialised already");
    if (const hc::tag_t other = hc::live_setup_of(part); other != 0 && other != s.tag)
        call.fail(SETUP_ERR_EXISTS, "the session has another setup");
    const hc::Row values = *t.row;
    hc::Row& row = hc::edit_row(s.tag);
    row.type_name = type_name;
    row.subtype_name = subtype;
    row.made_from = t.tag;
    hc::ops_of(s.cls).take_template(row, values);
    hc::make_setup_roots(part, hc::session_of_part(part)->opt, s.tag);
    hc::edit_session(part).setup = s.tag;
}

void SETUP_make_starting_groups(void* setup, void* tmpl) {
    auto call = HOST_ENTRY(setup, tmpl);
    call.need(setup, "the setup");
    call.need(tmpl, "the template");
    const hc::Pointed s = hc::setup_of(call, setup, false);
    const hc::tag_t part = host::objects::find(s.tag)->part;
    if (!hc::session_of_part(part)) call.fail(SETUP_ERR_NO_TEMPLATE, "the setup's part has no session");
    const hc::Pointed t = hc::setup_template_of(call, part, tmpl);
    const hc::tag_t opt = hc::session_of_part(part)->opt;
    const std::vector<hc::StartingGroup> groups = t.row->starting_groups;
    // Every group's root is there before anything is made.
    std::vector<hc::tag_t> roots;
    for (const hc::StartingGroup& g : groups) {
        const int view = hc::view_of_class(g.cls);
        const hc::tag_t root = view < 0 ? 0 : hc::root_of_view(*s.row, view);
        if (!root) call.fail(HOST_ERR_BAD_ARGUMENT, "the setup has no root for the group %s", g.name.c_str());
        roots.push_back(root);
    }
    const std::string own_type = t.row->type_name;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const hc::StartingGroup& g = groups[i];
        const hc::tag_t made = hc::make_object(g.cls, part, g.name);
        const hc::FoundTemplate from = hc::starting_template(opt, g.cls, g.subtype);
        hc::Row& row = hc::edit_row(made);
        row.type_name = from.tmpl ? from.type : own_type;
        row.subtype_name = g.subtype;
        if (from.tmpl) {
            row.made_from = from.tmpl;
            const hc::Row values = *hc::find_row(from.tmpl);
            hc::ops_of(g.cls).take_template(hc::edit_row(made), values);
        }
        hc::edit_row(made).parent = roots[i];
        hc::edit_row(roots[i]).members.push_back(made);
    }
}

void SETUP_delete(void* setup) {
    auto call = HOST_ENTRY(setup);
    call.need(setup, "the setup");
    const hc::Pointed s = hc::setup_of(call, setup, false);
    const hc::tag_t part = host::objects::find(s.tag)->part;
    const std::vector<hc::tag_t> doomed = hc::beneath(s.tag);
    const std::set<hc::tag_t> doomed_set(doomed.begin(), doomed.end());
    auto is_doomed = [&](hc::tag_t t) { return doomed_set.count(t) != 0; };
    // An operation beneath the setup may stand in a group of another view
    // that is not (a group not placed under a root): that group lets it go.
    for (hc::tag_t t : doomed) {
        if (!hc::is_operation_class(host::objects::find(t)->cls)) continue;
        for (hc::tag_t v : hc::find_row(t)->views)
            if (v != 0 && !is_doomed(v) && hc::find_row(v)) {
                std::vector<hc::tag_t>& m = hc::edit_row(v).members;
                m.erase(std::remove(m.begin(), m.end(), t), m.end());
            }
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if (hc::setup_live(*it)) host::objects::destroy(*it);
    if (const hc::Session* session = hc::session_of_part(part); session && session->setup == s.tag)
        hc::edit_session(part).setup = 0;
}

void CAM_session_set_setup(CAM_session_t session, void* setup) {
    auto call = HOST_ENTRY(session, setup);
    const hc::tag_t part = hc::setup_session_part(call, session);
    hc::tag_t wanted = 0;
    if (setup) {
        const hc::Pointed s = hc::setup_of(call, setup, false);
        if (host::objects::find(s.tag)->part != part) call.fail(HOST_ERR_WRONG_CLASS, "the setup is of another part");
        if (const hc::tag_t other = hc::live_setup_of(part); other != 0 && other != s.tag)
            call.fail(SETUP_ERR_EXISTS, "the session has another setup");
        wanted = s.tag;
    }
    if (hc::session_of_part(part)->setup != wanted) hc::edit_session(part).setup = wanted;
}

void* SETUP_ask_group(const void* setup, int slot) {
    auto call = HOST_ENTRY(setup, slot);
    call.need(setup, "the setup");
    const hc::Pointed s = hc::setup_of(call, setup, false);
    if (slot < 0 || slot >= SETUP_GROUP_COUNT) call.fail(HOST_ERR_BAD_ARGUMENT, "group slot %d", slot);
    const hc::tag_t root = hc::root_of_view(*s.row, hc::kSlotViews[slot % 4]);
    if (slot < 4 || !root) return hc::setup_pointer(root);
    return hc::setup_pointer(hc::null_group_of(root));
}

}  // extern "C"

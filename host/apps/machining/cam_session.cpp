// The manufacturing session of a part: its start, re-initialisation,
// default names, setup and library objects.
#include "host/apps/machining/cam_session.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>

#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_ude_defs.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::cam {
namespace {

// The table is a function-local static, built on the first call, so code that runs during static
// initialisation may use it whatever the order of the translation units. Rows are keyed by the
// part's tag.
TagTable<Session>& sessions() {
    static TagTable<Session> table("manufacturing sessions");
    return table;
}
// The comma expression runs sessions() while the program's statics are initialised, so the table
// exists before any session is asked for. The bool itself carries nothing.
const bool sessions_registered = (sessions(), true);

// The part's Object row names its session.
CAM_session_t handle_of(tag_t part) {
    // A handle is the address of the part's Object, not of the Session row; part_of_handle turns
    // it back through find_address. The const_cast is needed because reinterpret_cast may not drop
    // const.
    return reinterpret_cast<CAM_session_t>(const_cast<objects::Object*>(objects::find(part)));
}

// The types of a template set's file; raises on behalf of call.
std::vector<TypeText> read_template_set(const Call& call, const std::string& name) {
    // Callers run this before they change anything, so a file that cannot be read or parsed raises
    // while the old state is still whole.
    const std::string path = template_set_file(name);
    std::string text;
    if (read_file(path, kMaxOptText, text) != 0)
        call.fail(CAM_ERR_NO_TEMPLATE_FILE, "the template set %s cannot be read", path.c_str());
    std::vector<TypeText> types;
    std::string why;
    if (read_opt_text(text, types, &why) != 0)
        call.fail(CAM_ERR_BAD_OPT_TEXT, "the template set %s: %s", path.c_str(), why.c_str());
    return types;
}

// The setup of a new session: SETUP_c, the four roots (each holding its
// null group), made from the templates of the set's type "setup" where it
// has them.
constexpr const char* kSetupType = "setup";
// The class is held as a pointer to member because its value comes from classes() at run time,
// while the table of roots is constexpr.
struct RootSpec {
    OM_class_t Classes::*cls;
    const char* root;
};
// The order here becomes the order of the setup's members, since make_setup_roots appends in a
// single pass.
constexpr RootSpec kRoots[4] = {{&Classes::nctask, "NC_PROGRAM"},
                                {&Classes::ncmct, "GENERIC_MACHINE"},
                                {&Classes::ncmthd, "METHOD"},
                                {&Classes::ncgeom, "GEOMETRY"}};
constexpr const char* kNullGroup = "NONE";

// The type and subtype names are set even when the set has no matching template; made_from and the
// template's values are then left as make_object gave them.
tag_t make_from_set(tag_t part, tag_t opt, OM_class_t cls, const char* subtype, const char* name) {
    const tag_t t = make_object(cls, part, name);
    Row& row = edit_row(t);
    row.type_name = kSetupType;
    row.subtype_name = subtype;
    if (const tag_t tmpl = find_template(opt, kSetupType, subtype, cls)) {
        row.made_from = tmpl;
        ops_of(cls).take_template(row, *find_row(tmpl));
    }
    return t;
}

// The OPT table must be filled before this runs, because the setup and its groups look their
// templates up in it.
tag_t make_setup(tag_t part, tag_t opt) {
    const tag_t setup = make_from_set(part, opt, classes().setup, "SETUP", "SETUP");
    make_setup_roots(part, opt, setup);
    return setup;
}

// The size test comes first because the subtraction is unsigned: "McsStat" (7) against
// "_geom_type" (10) would wrap, and substr would throw. The index must lie below kIntPrefCount.
bool int_pref_is(int which, const char* suffix) {
    const std::string_view n = kIntPrefNames[which];
    const std::string_view s = suffix;
    return n.size() >= s.size() && n.substr(n.size() - s.size()) == s;
}

}  // namespace

// Makes eight objects, a root and a null group for each entry of kRoots, and links both ways:
// parent upwards, members downwards. It does not look for roots already there, so it must run once
// per setup; SETUP_init_from_template refuses a setup that has members.
void make_setup_roots(tag_t part, tag_t opt, tag_t setup) {
    const Classes& c = classes();
    for (const RootSpec& spec : kRoots) {
        const tag_t root = make_from_set(part, opt, c.*spec.cls, spec.root, spec.root);
        const tag_t none = make_from_set(part, opt, c.*spec.cls, kNullGroup, kNullGroup);
        edit_row(none).parent = root;
        Row& r = edit_row(root);
        r.parent = setup;
        r.members.push_back(none);
        edit_row(setup).members.push_back(root);
    }
}

// Built from the same macro list as the IntPref enum, so an enum value is also the index of its
// name; int_pref_is relies on that.
const char* const kIntPrefNames[kIntPrefCount] = {
#define CAM_PREF_NAME(name) #name,
    CAM_PREFERENCES_INT(CAM_PREF_NAME)
#undef CAM_PREF_NAME
};
const char* const kLogicalPrefNames[kLogicalPrefCount] = {
#define CAM_PREF_NAME(name) #name,
    CAM_PREFERENCES_LOGICAL(CAM_PREF_NAME)
#undef CAM_PREF_NAME
};

// Preferences starts with its numbers at zero, so only the values that differ from zero are set
// here; the RCS origin, for one, stays at 0, 0, 0.
Preferences default_preferences() {
    Preferences p;
    p.ints[kInt_blank_geom_color] = 6;
    p.ints[kInt_blank_geom_type] = 1;
    p.ints[kInt_check_geom_color] = 186;
    p.ints[kInt_check_geom_type] = 1;
    p.ints[kInt_clearance_geom_color] = 211;
    p.ints[kInt_clsf_decimal_place] = 4;
    p.ints[kInt_cutArea_geom_color] = 42;
    p.ints[kInt_cutArea_geom_type] = 1;
    p.ints[kInt_drive_geom_color] = 108;
    p.ints[kInt_McsStat] = 1;
    p.ints[kInt_part_geom_color] = 36;
    p.ints[kInt_part_geom_type] = 1;
    p.ints[kInt_RcsDispStat] = 1;
    p.ints[kInt_trim_geom_color] = 31;
    p.ints[kInt_uncut_geom_color] = 78;
    p.ints[kInt_visible_scrollable_items] = 10;
    p.logicals[kLogical_if_delete_param_set] = 1;
    p.logicals[kLogical_parent_display] = 1;
    p.logicals[kLogical_if_show_template_type] = 1;
    p.logicals[kLogical_if_show_tool_name] = 1;
    p.logicals[kLogical_if_refresh_bef_path] = 1;
    // The identity matrix, since an all-zero one would be no rotation.
    p.rcs_matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    p.template_set = kDefaultTemplateSet;
    return p;
}

// The rules go by the name's ending, so a new preference ending in "_color" or "_geom_type" gets
// its range with no change here. A colour of 186 gives null, 217 gives the reason; a preference
// that no rule matches, such as McsStat, takes any int. The reasons are string literals, so the
// caller frees nothing.
const char* int_pref_problem(int which, int value) {
    if (int_pref_is(which, "_color")) return value >= 1 && value <= 216 ? nullptr : "a colour is 1 to 216";
    if (int_pref_is(which, "_geom_type")) return value >= 0 && value <= 3 ? nullptr : "a display type is 0 to 3";
    if (which == kInt_clsf_decimal_place)
        return value >= 0 && value <= 9 ? nullptr : "decimal places are 0 to 9";
    if (which == kInt_visible_scrollable_items)
        return value >= 1 && value <= 100 ? nullptr : "visible items are 1 to 100";
    return nullptr;
}

const Session* session_of_part(tag_t part) { return part ? sessions().find(part) : nullptr; }
Session& edit_session(tag_t part) { return sessions()[part]; }

const Session& read_work_session(const Call& call) {
    const Session* s = session_of_part(parts::work_part());
    if (!s) call.fail(CAM_ERR_NO_SESSION, "the work part has no manufacturing session");
    return *s;
}
Session& work_session(const Call& call) {
    read_work_session(call);
    // The call above has raised if there is no row, so the pointer is not null here. Unlike
    // edit_session, this path does not make a session.
    return *sessions().edit(parts::work_part());
}

// Two things must hold: the address belongs to a known object, and that object's tag has a session
// row. A handle to a part without a session thus gives 0 as well.
tag_t part_of_handle(CAM_session_t session) {
    if (!session) return 0;
    const objects::Object* o = objects::find_address(session);
    if (!o || !sessions().find(o->tag)) return 0;
    return o->tag;
}

std::string template_directory() {
    // A variable that is set but empty counts as unset.
    if (const char* named = std::getenv("KX_CAM_TEMPLATE_DIR"); named && *named) return named;
    Dl_info info{};
    // dladdr names the binary that holds this very function, so the templates are found relative
    // to where it is installed: /opt/kx/lib/libhost.so gives /opt/kx/lib/../share/kx/cam. A name
    // without a slash gives ./../share/kx/cam.
    if (dladdr(reinterpret_cast<void*>(&template_directory), &info) != 0 && info.dli_fname) {
        const std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        return (slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) + "/../share/kx/cam";
    }
    return "share/kx/cam";
}

// "cam_general" gives cam_general.opt in the template directory, while "sets/mill" gives
// sets/mill.opt, which is resolved against the process's working directory.
std::string template_set_file(const std::string& name) {
    if (name.find('/') != std::string::npos) return name + ".opt";
    return template_directory() + "/" + name + ".opt";
}

}  // namespace host::cam

namespace hc = host::cam;

namespace {
// The session a handle names; raises on behalf of call.
hc::tag_t require_handle(const host::Call& call, CAM_session_t session) {
    call.need(session, "the session");
    const hc::tag_t part = hc::part_of_handle(session);
    if (!part) call.fail(CAM_ERR_NO_SESSION, "the handle names no manufacturing session");
    return part;
}

// The session's OPT object made anew when it has none alive.
hc::tag_t live_opt(hc::tag_t part) {
    // The stored tag may name an object that has since been deleted, hence the test for life. The
    // part must have a session, as the pointer is used unchecked; require_handle sees to that.
    const hc::tag_t opt = hc::session_of_part(part)->opt;
    if (opt && host::objects::is_alive(opt)) return opt;
    const hc::tag_t made = hc::make_opt(part);
    hc::edit_session(part).opt = made;
    return made;
}

// A zero tag and a dead object both become null, so callers can pass stored tags without checking
// them.
void* pointer_of(hc::tag_t t) {
    return t && host::objects::is_alive(t) ? const_cast<host::objects::Object*>(host::objects::find(t)) : nullptr;
}
}  // namespace

extern "C" {

CAM_session_t CAM_session_ask_current(void) {
    HOST_ENTRY();
    const hc::tag_t part = host::parts::work_part();
    return hc::session_of_part(part) ? hc::handle_of(part) : nullptr;
}

// The files are read and the path lengths checked before the first object is made, so those
// failures leave the part untouched. The session is filled in a local and stored near the end;
// until then session_of_part still finds none.
void CAM_session_init(void) {
    auto call = HOST_ENTRY();
    const hc::tag_t part = host::parts::work_part();
    if (!part) call.fail(PART_ERR_NO_WORK_PART, "there is no work part");
    if (hc::session_of_part(part)) call.fail(CAM_ERR_SESSION_EXISTS, "the work part has a session");
    const std::vector<hc::TypeText> types = hc::read_template_set(call, hc::kDefaultTemplateSet);
    // The post's event definitions come with the template set: the shipped
    // file, read once (a session that cannot have them is not made).
    const std::string ude_file = hc::load_ude_definitions(call, hc::shipped_ude_file()).file;
    hc::Session s;
    s.prefs = hc::default_preferences();
    const std::string dir = hc::template_directory();
    s.post_template = dir + "/post_templates.dat";
    s.doc_template = dir + "/shop_doc_templates.dat";
    s.clsf_template = dir + "/clsf_templates.dat";
    s.config_file = dir + "/cam_config.dat";
    // A part file keeps names of at most kMaxTypeName bytes.
    for (const std::string* f : {&s.post_template, &s.doc_template, &s.clsf_template, &s.config_file})
        if (f->size() > hc::kMaxTypeName) call.fail(CAM_ERR_NO_TEMPLATE_FILE, "a template directory too long");
    s.opt = hc::make_opt(part);
    // Must come before make_setup, which takes the templates from this table.
    hc::replace_table(s.opt, types);
    // The index into libraries matches kLibraryNames, and CAM_session_ask_library_object looks
    // objects up by that same index.
    for (std::size_t i = 0; i < 5; ++i) s.libraries[i] = hc::make_object(hc::classes().dbc, part, hc::kLibraryNames[i]);
    s.setup = hc::make_setup(part, s.opt);
    hc::edit_session(part) = std::move(s);
    hc::set_ude_definition_file(part, ude_file);
}

// Reads again the set named in the preferences, or the default when that name is empty. The
// preferences stay as they are; only the OPT table is replaced, in a new OPT object if the old one
// is gone.
void CAM_session_reinit(CAM_session_t session) {
    auto call = HOST_ENTRY(session);
    const hc::tag_t part = require_handle(call, session);
    const std::string set = hc::session_of_part(part)->prefs.template_set;
    const std::vector<hc::TypeText> types =
        hc::read_template_set(call, set.empty() ? std::string(hc::kDefaultTemplateSet) : set);
    hc::replace_table(live_opt(part), types);
}

void CAM_session_reinit_with(CAM_session_t session, const char* text) {
    auto call = HOST_ENTRY_TEXT(text, session);
    call.need(text, "the text");
    const hc::tag_t part = require_handle(call, session);
    const std::size_t length = std::strlen(text);
    if (length > CAM_TEMPLATE_SET_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "a template set of %zu characters", length);
    // An empty text is accepted and changes nothing, but only after the handle has been checked.
    if (length == 0) return;
    const std::vector<hc::TypeText> types = hc::read_template_set(call, text);
    // The name is stored only once the file has been read and parsed, so a bad set leaves both the
    // preference and the table as they were.
    hc::edit_session(part).prefs.template_set = text;
    hc::replace_table(live_opt(part), types);
}

void* CAM_session_ask_opt(CAM_session_t session) {
    auto call = HOST_ENTRY(session);
    const hc::tag_t part = require_handle(call, session);
    // Gives null when the OPT object is dead; asking does not make a new one, as the
    // re-initialising routines do.
    return pointer_of(hc::session_of_part(part)->opt);
}

// A bad handle, a null name and an unknown name all give null instead of raising. The comparison
// is exact, case included.
void* CAM_session_ask_library_object(CAM_session_t session, const char* class_name) {
    HOST_ENTRY_TEXT(class_name, session);
    const hc::tag_t part = hc::part_of_handle(session);
    if (!part || !class_name) return nullptr;
    for (std::size_t i = 0; i < 5; ++i)
        if (std::strcmp(class_name, hc::kLibraryNames[i]) == 0)
            return pointer_of(hc::session_of_part(part)->libraries[i]);
    return nullptr;
}

// The text returned belongs to the session's row, so it lasts only while that string is unchanged
// and the row exists; the caller must not free it. A handle without a session gives null.
#define CAM_SESSION_FILE(routine, field)                              \
    const char* routine(CAM_session_t session) {                      \
        HOST_ENTRY(session);                                          \
        const hc::tag_t part = hc::part_of_handle(session);           \
        return part ? hc::session_of_part(part)->field.c_str() : nullptr; \
    }
CAM_SESSION_FILE(CAM_session_ask_post_template, post_template)
CAM_SESSION_FILE(CAM_session_ask_doc_template, doc_template)
CAM_SESSION_FILE(CAM_session_ask_clsf_template, clsf_template)
CAM_SESSION_FILE(CAM_session_ask_config_file, config_file)
#undef CAM_SESSION_FILE

unsigned int SETUP_ask_current_setup(void) {
    HOST_ENTRY();
    const hc::Session* s = hc::session_of_part(host::parts::work_part());
    // The setup's tag can outlive the object, so a deleted setup is reported as 0.
    return s && s->setup && host::objects::is_alive(s->setup) ? s->setup : 0;
}

// The name buffer must hold kMaxObjectName + 1 bytes. With MILL and MILL_1 taken, the subtype
// "mill" gives MILL_2. Nothing is reserved: until an object takes the name, a second call gives
// the same one.
void CAM_ask_default_name(OM_class_t cls, const char* subtype, char* name) {
    auto call = HOST_ENTRY_TEXT(subtype, cls, name);
    call.need(name, "the name");
    // Called only to raise when the work part has no session; its result is not needed.
    hc::read_work_session(call);
    const hc::tag_t part = host::parts::work_part();
    std::string base;
    if (subtype && *subtype)
        for (const char* c = subtype; *c; ++c) base += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    else base = hc::ops_of(cls).default_base;
    // Only objects of the tagged classes count, so another kind of object in the part may already
    // bear the name.
    const auto taken = [&](const std::string& candidate) {
        return host::objects::next_named(part, candidate, 0, [](const host::objects::Object& o) {
                   return hc::is_tagged_class(o.cls);
               }) != 0;
    };
    std::string candidate;
    for (unsigned n = 0;; ++n) {
        const std::string suffix = n == 0 ? std::string() : "_" + std::to_string(n);
        // The base is cut to make room for the suffix, never the suffix itself, so long bases
        // still give distinct candidates: "_12" takes three characters off the limit.
        candidate = base.substr(0, host::part_rules::kMaxObjectName - suffix.size()) + suffix;
        if (!taken(candidate)) break;
    }
    std::memcpy(name, candidate.c_str(), candidate.size() + 1);
}

}  // extern "C"

// The post-output object: a loose MOM_TCL_c object over its own Tcl
// interpreter, the post's definition and machine, made from a section of
// the work part session's post template file.
#include "host/apps/machining/mom_post.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_session.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/store/parts/parts.h"

namespace host::cam::mom {
namespace {

// A command added by MOM_extend_xlator: what its trampoline hands over.
// The Tcl command owns it (freed when the command goes), so a renamed
// command keeps its own record whatever is added later under the old name.
struct XlatorExtension {
    // The post's handle, passed to the routine in its param. Not owned: the record belongs to a
    // command of the post's interpreter, which MOM_delete deletes before the post.
    void* mom = nullptr;
    MOM_xlator_fn_t routine = nullptr;
    // Handed back to the routine as given. free_xlator_extension does not free what it points to,
    // so the caller keeps it alive as long as the command exists.
    void* user_data = nullptr;
};

// Its address is the handle callers hold. The registry keeps it through a unique_ptr, so the
// address stays the same while other posts come and go.
struct PostObject {
    PostParts parts;
    // The texts handed out: one per value's name asked (replaced on each
    // ask, dropped when the value is set or found missing, so it holds at
    // most one text per existing value), the last array element's and the
    // last associative element's.
    std::map<std::string, std::string> scalar_texts;
    std::string element_text;
    std::string assoc_text;
};

// The live posts. A host reset deletes them with their interpreters.
struct PostObjectRegistry {
    std::map<const void*, std::unique_ptr<PostObject>> live;
    void reset() {
        for (auto& [p, post] : live) {
            forget_loose(p);
            if (TCL_is_interp(post->parts.interp)) TCL_delete_interp(post->parts.interp);
        }
        live.clear();
    }
};
PostObjectRegistry& post_objects() { return service_state<PostObjectRegistry>("manufacturing post objects"); }

// mom is only compared and looked up here, not dereferenced, so a handle that is not live gives
// null instead of a bad read. Both the loose-object class and the registry must know it.
PostObject* find_post_object(const void* mom) {
    if (!mom || loose_class(mom) != classes().mom_tcl) return nullptr;
    const auto it = post_objects().live.find(mom);
    return it == post_objects().live.end() ? nullptr : it->second.get();
}

PostObject& post_object_of(const Call& call, const void* mom) {
    call.need(mom, "the post object");
    PostObject* p = find_post_object(mom);
    if (!p) call.fail(HOST_ERR_WRONG_CLASS, "%p is no live post object", mom);
    return *p;
}

// A value's name: "name" is a scalar, "name(elem)" the element elem of the
// array name.
struct PostVarName {
    std::string array;
    std::string element;
    bool is_element = false;
};
// Splits at the first '(' when the name ends in ')'. "pos(12)" has open = 3 and size 7, so the
// element is substr(4, 2) = "12". Names such as "(x)" or "pos(1" stay scalars; "pos()" is the
// element with the empty name.
PostVarName split_post_var_name(const Call& call, const char* name) {
    call.need(name, "the value's name");
    const std::string_view n = name;
    PostVarName v;
    const auto open = n.find('(');
    if (open != std::string_view::npos && open > 0 && n.size() > open + 1 && n.back() == ')') {
        v.array = std::string(n.substr(0, open));
        v.element = std::string(n.substr(open + 1, n.size() - open - 2));
        v.is_element = true;
    } else {
        v.array = std::string(n);
    }
    return v;
}

// The kept text is dropped only after the interpreter took the new value, so a raise there leaves
// it in place. Dropping it ends the pointer MOM_ask_string_value gave out for this name.
void set_post_value(const Call& call, const void* mom, const char* name, const char* text) {
    PostObject& p = post_object_of(call, mom);
    const PostVarName v = split_post_var_name(call, name);
    TCL_set_var(p.parts.interp, v.array.c_str(), v.is_element ? v.element.c_str() : nullptr, text);
    p.scalar_texts.erase(name);
}

// Drops the kept text of the value "array(element)" when it changes.
void forget_post_element_text(PostObject& p, const char* array, const std::string& element) {
    // The key must be spelled as a caller of MOM_ask_string_value writes it: array "pos" and
    // element "2" give "pos(2)".
    p.scalar_texts.erase(std::string(array) + "(" + element + ")");
}

// 17 significant digits bring the same double back when the text is read; 0.1 becomes
// "0.10000000000000001", and 2.0 becomes plain "2".
std::string post_double_text(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

void check_post_count(const Call& call, int count, const void* values) {
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the count %d is below 0", count);
    if (count > 0) call.need(values, "the values");
}

// Relative names are taken from the template file's folder: "/p/posts.dat" with "mill.def" gives
// "/p/mill.def". A template path without a slash leaves the name as it is.
std::string beside_template_file(const std::string& file, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    const auto slash = file.rfind('/');
    return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + name;
}

std::string read_post_file(const Call& call, const std::string& path, const char* what) {
    std::string text;
    if (read_file(path, kMaxPostText, text) != 0)
        call.fail(CAM_ERR_NO_TEMPLATE_FILE, "the post's %s file %s cannot be read", what, path.c_str());
    return text;
}

// The result is emptied first for a routine that writes none, and its last character is set to NUL
// so a filled buffer still ends. Do not read e after the call: the routine may remove its own
// command, and the record is freed with it.
int run_xlator_extension(void* data, int argc, const char* const argv[], char result[TCL_RESULT_CHARS]) {
    const XlatorExtension& e = *static_cast<const XlatorExtension*>(data);
    MOM_xlator_param_t param{e.mom, e.user_data, argc, argv};
    result[0] = '\0';
    const int rc = e.routine(&param, result);
    result[TCL_RESULT_CHARS - 1] = '\0';
    return rc;
}

void free_xlator_extension(void* data) { delete static_cast<XlatorExtension*>(data); }

}  // namespace

PostParts& post_parts(const Call& call, const void* mom) { return post_object_of(call, mom).parts; }

}  // namespace host::cam::mom

namespace hm = host::cam::mom;

extern "C" {

// Works in stages: the template section, the three files, the interpreter, then the listing. The
// definition and machine are parsed before an interpreter exists; from then on the two guards undo
// what was done if a step raises.
void* MOM_POST_create(const char* post_name, const char* output_file, int units) {
    auto call = HOST_ENTRY_TEXT(post_name, output_file, units);
    call.need(post_name, "the post's name");
    call.need(output_file, "the output file");
    if (units != MOM_UNITS_MM && units != MOM_UNITS_INCH) call.fail(HOST_ERR_BAD_ARGUMENT, "units %d", units);
    const host::cam::Session& session = host::cam::read_work_session(call);
    const std::string template_file = session.post_template;
    std::string text;
    if (host::cam::read_file(template_file, host::cam::kMaxKeyText, text) != 0)
        call.fail(CAM_ERR_NO_TEMPLATE_FILE, "the post template file %s cannot be read", template_file.c_str());
    std::map<std::string, std::string> section;
    if (!host::cam::template_section(text, post_name, section))
        call.fail(CAM_ERR_BAD_TEMPLATE_KEYS, "the post template file has no post \"%s\"", post_name);
    // operator[] adds an empty entry for a missing key, so a missing and an empty one are refused
    // alike, before any of the three files is opened.
    for (const char* key : {"definition", "machine", "events"})
        if (section[key].empty()) call.fail(CAM_ERR_BAD_TEMPLATE_KEYS, "the post \"%s\" names no %s file", post_name, key);

    auto post = std::make_unique<hm::PostObject>();
    hm::PostParts& parts = post->parts;
    std::string why;
    const std::string def_file = hm::beside_template_file(template_file, section["definition"]);
    if (hm::read_post_definition(hm::read_post_file(call, def_file, "definition"), parts.definition, &why) != 0)
        call.fail(POST_ERR_BAD_DEFINITION, "%s: %s", def_file.c_str(), why.c_str());
    const std::string mch_file = hm::beside_template_file(template_file, section["machine"]);
    if (hm::read_machine(hm::read_post_file(call, mch_file, "machine"), parts.machine, &why) != 0)
        call.fail(POST_ERR_BAD_MACHINE, "%s: %s", mch_file.c_str(), why.c_str());
    const std::string events_file = hm::beside_template_file(template_file, section["events"]);
    // The text is thrown away: this read makes an unreadable event file fail with
    // CAM_ERR_NO_TEMPLATE_FILE before the interpreter is made. The interpreter loads the file
    // itself through "source" below.
    hm::read_post_file(call, events_file, "event");
    parts.output_file = output_file;
    parts.units = units;
    parts.part = host::parts::work_part();

    // The interpreter goes with the object from here on: deleted when a
    // later step fails.
    parts.interp = TCL_create_interp();
    // Declared before the listing, so on a raise it runs after it: the post is unlisted first,
    // then its interpreter is deleted.
    struct PostInterpGuard {
        TCL_interp_t* interp;
        ~PostInterpGuard() {
            if (interp) TCL_delete_interp(interp);
        }
    } guard{parts.interp};
    // The path is an argument of its own, not pasted into a script. The event script runs before
    // the post is listed, so commands that MOM_extend_xlator adds to this post do not exist yet
    // while it loads.
    const char* const source_args[] = {events_file.c_str()};
    if (TCL_call_command(parts.interp, "source", 1, source_args) != 0)
        call.fail(TCL_ERR_FAILED, "the event file %s: %s", events_file.c_str(), TCL_ask_error(parts.interp));
    // Listed and registered together, or neither: a step that fails undoes
    // both (the interpreter goes with the guard above).
    void* p = post.get();
    struct PostListing {
        void* post = nullptr;
        bool kept = false;
        ~PostListing() {
            if (kept || !post) return;
            host::cam::forget_loose(post);
            hm::post_objects().live.erase(post);
        }
    } listing;
    hm::post_objects().live.emplace(p, std::move(post));
    listing.post = p;
    host::cam::register_loose(p, host::cam::classes().mom_tcl);
    listing.kept = true;
    guard.interp = nullptr;
    return p;
}

void MOM_delete(void* mom) {
    auto call = HOST_ENTRY(mom);
    hm::PostObject& p = hm::post_object_of(call, mom);
    // The interpreter first: when it cannot go, the post stays whole.
    TCL_delete_interp(p.parts.interp);
    // Forgotten before the memory is freed, since a later object may get the same address.
    host::cam::forget_loose(mom);
    hm::post_objects().live.erase(mom);
}

void MOM_set_int_value(void* mom, const char* name, int value) {
    auto call = HOST_ENTRY_TEXT(name, mom, value);
    hm::set_post_value(call, mom, name, std::to_string(value).c_str());
}

void MOM_set_double_value(void* mom, const char* name, double value) {
    auto call = HOST_ENTRY_TEXT(name, mom, value);
    hm::set_post_value(call, mom, name, hm::post_double_text(value).c_str());
}

void MOM_set_string_value(void* mom, const char* name, const char* value) {
    auto call = HOST_ENTRY_TEXT(name, mom, value);
    call.need(value, "the value");
    hm::set_post_value(call, mom, name, value);
}

// Writes elements 0 to count - 1 and removes none: 3 values written over an earlier 5 leave
// elements 3 and 4 in place. name is the bare array name and is not split.
void MOM_set_int_array(void* mom, const char* name, int count, const int* values) {
    auto call = HOST_ENTRY_TEXT(name, mom, count, values);
    hm::PostObject& p = hm::post_object_of(call, mom);
    call.need(name, "the array's name");
    hm::check_post_count(call, count, values);
    for (int i = 0; i < count; ++i) {
        TCL_set_var_at(p.parts.interp, name, i, std::to_string(values[i]).c_str());
        // Dropped element by element, so the kept texts match what was written even if a later
        // element raises.
        hm::forget_post_element_text(p, name, std::to_string(i));
    }
}

void MOM_set_double_array(void* mom, const char* name, int count, const double* values) {
    auto call = HOST_ENTRY_TEXT(name, mom, count, values);
    hm::PostObject& p = hm::post_object_of(call, mom);
    call.need(name, "the array's name");
    hm::check_post_count(call, count, values);
    for (int i = 0; i < count; ++i) {
        TCL_set_var_at(p.parts.interp, name, i, hm::post_double_text(values[i]).c_str());
        hm::forget_post_element_text(p, name, std::to_string(i));
    }
}

void MOM_set_string_array(void* mom, const char* name, int count, const char* const* values) {
    auto call = HOST_ENTRY_TEXT(name, mom, count, values);
    hm::PostObject& p = hm::post_object_of(call, mom);
    call.need(name, "the array's name");
    hm::check_post_count(call, count, values);
    // All strings are checked before the first write, so a null one in the middle leaves the array
    // unchanged.
    for (int i = 0; i < count; ++i) call.need(values[i], "a string of the array");
    for (int i = 0; i < count; ++i) {
        TCL_set_var_at(p.parts.interp, name, i, values[i]);
        hm::forget_post_element_text(p, name, std::to_string(i));
    }
}

const char* MOM_ask_string_value(void* mom, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, mom);
    hm::PostObject& p = hm::post_object_of(call, mom);
    const hm::PostVarName v = hm::split_post_var_name(call, name);
    const char* text = nullptr;
    if (TCL_ask_var(p.parts.interp, v.array.c_str(), v.is_element ? v.element.c_str() : nullptr, &text) != 0) {
        p.scalar_texts.erase(name);
        call.fail(HOST_ERR_BAD_ARGUMENT, "the post has no value \"%s\"", name);
    }
    // The interpreter is asked on each call, so values changed by a script are seen; the copy
    // gives the caller a pointer that outlasts the interpreter's own text. Asking other names does
    // not disturb it, as map entries do not move, but asking or setting this one does.
    std::string& kept = p.scalar_texts[name];
    kept = text;
    return kept.c_str();
}

const char* MOM_ask_array_value(void* mom, const char* name, int index, int* error) {
    auto call = HOST_ENTRY_TEXT(name, mom, index, error);
    hm::PostObject& p = hm::post_object_of(call, mom);
    call.need(name, "the array's name");
    call.need(error, "the error output");
    const char* text = nullptr;
    *error = TCL_ask_var_at(p.parts.interp, name, index, &text);
    // text is used only on success; a failed lookup is reported through *error and "" instead of a
    // raise. All arrays of the post share this one buffer, so the next call replaces the text.
    p.element_text = *error == 0 ? text : "";
    return p.element_text.c_str();
}

void MOM_extend_xlator(void* mom, const char* command, MOM_xlator_fn_t routine, void* user_data) {
    auto call = HOST_ENTRY_TEXT(command, mom, routine, user_data);
    hm::PostObject& p = hm::post_object_of(call, mom);
    call.need(command, "the command");
    call.need(routine, "the routine");
    // The command takes the record; when the definition raises, it stays
    // here and goes with the unique_ptr.
    auto ext = std::make_unique<hm::XlatorExtension>(hm::XlatorExtension{mom, routine, user_data});
    TCL_define_owned_command(p.parts.interp, command, hm::run_xlator_extension, ext.get(), hm::free_xlator_extension);
    (void)ext.release();
}

void* MOM_ask_interp(void* mom) {
    auto call = HOST_ENTRY(mom);
    return TCL_ask_tcl_interp(hm::post_object_of(call, mom).parts.interp);
}

void MOM_TCL_set_assoc_element(void* mom, const char* array, const char* elem, const char* text) {
    auto call = HOST_ENTRY_TEXT(array, mom, elem, text);
    hm::PostObject& p = hm::post_object_of(call, mom);
    call.need(array, "the array's name");
    call.need(elem, "the element's name");
    call.need(text, "the text");
    TCL_set_var(p.parts.interp, array, elem, text);
    // The same variable can be read as "array(elem)" through MOM_ask_string_value, so the text
    // kept under that name must go too.
    hm::forget_post_element_text(p, array, elem);
}

const char* MOM_TCL_ask_assoc_element(void* mom, const char* array, const char* elem) {
    auto call = HOST_ENTRY_TEXT(array, mom, elem);
    hm::PostObject& p = hm::post_object_of(call, mom);
    call.need(array, "the array's name");
    call.need(elem, "the element's name");
    const char* text = nullptr;
    if (TCL_ask_var(p.parts.interp, array, elem, &text) != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the post has no element %s(%s)", array, elem);
    p.assoc_text = text;
    return p.assoc_text.c_str();
}

// Answers 0 for null or a pointer that is no live post instead of raising, so a handle can be
// tested before the calls that would refuse it.
int MOM_is_post(const void* mom) { return hm::find_post_object(mom) ? 1 : 0; }

int MOM_ask_live_count(void) { return static_cast<int>(hm::post_objects().live.size()); }

}  // extern "C"

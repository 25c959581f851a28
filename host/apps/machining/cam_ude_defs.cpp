// The post-processor's event definitions (cam_ude_defs.h): the reader of
// definition text, the definitions of each file kept for the process, the
// file of each part's session, the post's questions and the categories of
// operations.
#include "host/apps/machining/cam_ude_defs.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_session.h"
#include "host/apps/machining/mom_post.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/store/parts/parts.h"
#include "host/base/services/line_words.h"

namespace host::cam {
namespace {

// ---- Reader ---------------------------------------------------------------------

struct UdeRefusal {
    // Finished message, already opening with its line number, so the catcher can hand it on
    // unchanged.
    std::string why;
};

[[noreturn]] void refuse(std::size_t line, const std::string& what) {
    throw UdeRefusal{"line " + std::to_string(line) + ": " + what};
}

// The words of a line: blanks separate them, double quotes hold a value
// with blanks, '#' outside quotes ends the line.
std::vector<std::string> ude_words(std::string_view line, std::size_t number) {
    host::text::LineWords split = host::text::split_line_words(line, true);
    if (split.error) refuse(number, split.error);
    // A member of a local is not moved implicitly on return, so the explicit move saves copying
    // the words.
    return std::move(split.words);
}

bool ude_name_ok(const std::string& s) { return ude_name_valid(s); }

// Reads the whole word as a decimal integer within lo to hi, both included. The empty case is
// refused first because strtoll would return 0 for it with `end` at the terminator, and a quoted
// empty word would pass as 0.
std::int64_t ude_integer(const std::string& s, std::size_t line, std::int64_t lo, std::int64_t hi) {
    if (s.empty()) refuse(line, "an empty integer");
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) refuse(line, "\"" + s + "\" is no integer in range");
    return v;
}

double ude_number(const std::string& s, std::size_t line) {
    if (s.empty()) refuse(line, "an empty number");
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod accepts "inf" and "nan" without setting errno, hence the separate finite test. A tail
    // such as the "mm" of "5mm" leaves `end` short of the terminator and is refused.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) refuse(line, "\"" + s + "\" is no finite number");
    return v;
}

// The accepted type letters. The switch at the end of ude_param and ude_value_fits must know each
// of them: in ude_param an unhandled letter would be read as a p or v triple.
constexpr std::string_view kLetters = "idsbopv";

// Builds a parameter in two passes: the clauses are gathered first, in whatever order they come,
// then checked against the letter. For example "PARAM feed d DEFAULT 2.5 OPTIONAL OFF" gives an
// optional double of 2.5 that starts off.
UdeParamDef ude_param(const std::vector<std::string>& w, std::size_t line) {
    if (w.size() < 3) refuse(line, "PARAM needs a name and a letter");
    UdeParamDef p;
    p.name = w[1];
    if (!ude_name_ok(p.name)) refuse(line, "a parameter name of 1 to 63 letters, digits, '_' or '-'");
    // Refused in every event, not just in the system ones.
    if (p.name == kToolAxisFlag) refuse(line, "\"tl_axis_flag\" is no parameter's name");
    if (w[2].size() != 1 || kLetters.find(w[2][0]) == std::string_view::npos)
        refuse(line, "a type letter other than i, d, s, b, o, p, v");
    p.letter = w[2][0];
    bool has_default = false, has_optional = false, has_choices = false;
    // The default stays as text until all clauses are read, because an option's default can be
    // checked only once its choices are known, and CHOICES may follow DEFAULT.
    std::vector<std::string> default_words;
    std::size_t i = 3;
    while (i < w.size()) {
        const std::string& key = w[i++];
        if (key == "DEFAULT") {
            if (has_default) refuse(line, "DEFAULT twice");
            has_default = true;
            const std::size_t n = p.letter == 'p' || p.letter == 'v' ? 3 : 1;
            // A point or vector takes three words. In "PARAM a p DEFAULT 1 2 3" there are 7 words
            // and i is 4, so 4 + 3 = 7 just fits; with one word fewer it is refused.
            if (i + n > w.size()) refuse(line, "DEFAULT without its value");
            default_words.assign(w.begin() + static_cast<long>(i), w.begin() + static_cast<long>(i + n));
            i += n;
        } else if (key == "OPTIONAL") {
            if (has_optional) refuse(line, "OPTIONAL twice");
            has_optional = true;
            if (i >= w.size() || (w[i] != "ON" && w[i] != "OFF")) refuse(line, "OPTIONAL without ON or OFF");
            p.optional = true;
            p.on = w[i++] == "ON";
        } else if (key == "CHOICES") {
            // CHOICES takes the rest of the line, so it has to be the last clause: a DEFAULT or
            // OPTIONAL written after it would become a choice. This also ends the loop, so a
            // second CHOICES needs no test.
            has_choices = true;
            p.choices.assign(w.begin() + static_cast<long>(i), w.end());
            i = w.size();
        } else {
            refuse(line, "\"" + key + "\" is no clause of PARAM");
        }
    }
    if (p.letter == 'o') {
        if (!has_choices || p.choices.empty()) refuse(line, "an option without choices");
        if (p.choices.size() > kMaxUdeChoices) refuse(line, "more than 64 choices");
        std::set<std::string> seen;
        for (const std::string& c : p.choices) {
            if (c.size() > kMaxUdeString) refuse(line, "a choice longer than 132 characters");
            if (!seen.insert(c).second) refuse(line, "a choice given twice");
        }
    } else if (has_choices) {
        refuse(line, "choices of a parameter that is no option");
    }
    switch (p.letter) {
        case 'i':
            if (has_default) p.value.i = ude_integer(default_words[0], line, INT32_MIN, INT32_MAX);
            break;
        case 'b':
            if (has_default) p.value.i = ude_integer(default_words[0], line, 0, 1);
            break;
        case 'd':
            if (has_default) p.value.d = ude_number(default_words[0], line);
            break;
        case 's':
            if (has_default) p.value.s = default_words[0];
            if (p.value.s.size() > kMaxUdeString) refuse(line, "a string longer than 132 characters");
            break;
        case 'o':
            // Without a DEFAULT the first choice is the value, so an option never starts outside
            // its choices. The list is known to be non-empty here.
            p.value.s = has_default ? default_words[0] : p.choices.front();
            // Works because p.letter and p.choices are already filled in. The length needs no test
            // of its own, since a match equals a choice that was already measured.
            if (!ude_value_fits(p, p.value)) refuse(line, "a default that is none of the choices");
            break;
        default:  // p, v
            if (has_default)
                for (std::size_t k = 0; k < 3; ++k) p.value.xyz[k] = ude_number(default_words[k], line);
            break;
    }
    return p;
}

// The fixed form of a system event, checked at its END.
void check_system_event(const UdeDef& e, std::size_t line) {
    // Waits for END because the parameter count and the place of the tool axis parameter are
    // settled only then.
    if (const char* problem = ude_form_problem(e.name, e.params)) refuse(line, e.name + ": " + problem);
}

// Walks the text line by line with one event open at a time; EVENT opens it, CATEGORY and PARAM
// fill it, END checks and closes it. A refusal may leave `out` partly filled, and the caller
// clears it.
void read_events(std::string_view text, std::vector<UdeDef>& out) {
    if (text.size() > kMaxUdeText) refuse(0, "a text longer than 262,144 bytes");
    // Number parsing and the C string names stop at a NUL, so a word holding one would be accepted
    // with its tail unread.
    if (text.find('\0') != std::string_view::npos) refuse(0, "a text with a NUL byte");
    std::set<std::string> names;
    UdeDef* open = nullptr;
    bool open_categories = false;
    std::set<std::string> open_params;
    std::size_t number = 0, start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline still counts. For "A\nB" the second search finds nothing,
        // end becomes 3 and start 4, which ends the loop. A text that ends in a newline gives no
        // extra empty line.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Counted before blank and comment lines are skipped, so messages carry the line number of
        // the file.
        ++number;
        start = end + 1;
        const std::vector<std::string> w = ude_words(line, number);
        if (w.empty()) continue;
        const std::string& key = w[0];
        if (key == "EVENT") {
            if (open) refuse(number, "EVENT inside an event");
            if (w.size() != 2) refuse(number, "EVENT takes one name");
            if (!ude_name_ok(w[1])) refuse(number, "an event name of 1 to 63 letters, digits, '_' or '-'");
            if (!names.insert(w[1]).second) refuse(number, "the event " + w[1] + " twice");
            // Tested before the append, so the 1,024th event is accepted and the next one refused.
            if (out.size() == kMaxUdeEvents) refuse(number, "more than 1,024 events");
            out.push_back(UdeDef{w[1], {}, {}});
            // Points into the vector, whose growth would invalidate it. That cannot happen while
            // an event is open, because EVENT is refused until END has reset this pointer.
            open = &out.back();
            open_categories = false;
            open_params.clear();
        } else if (key == "CATEGORY") {
            if (!open) refuse(number, "CATEGORY outside an event");
            if (open_categories) refuse(number, "CATEGORY twice in an event");
            open_categories = true;
            if (w.size() < 2 || w.size() - 1 > kMaxUdeCategories) refuse(number, "CATEGORY takes 1 to 32 integers");
            for (std::size_t k = 1; k < w.size(); ++k)
                open->categories.push_back(static_cast<int>(ude_integer(w[k], number, INT32_MIN, INT32_MAX)));
        } else if (key == "PARAM") {
            if (!open) refuse(number, "PARAM outside an event");
            if (open->params.size() == kMaxUdeParams) refuse(number, "more than 64 parameters");
            UdeParamDef p = ude_param(w, number);
            if (!open_params.insert(p.name).second) refuse(number, "the parameter " + p.name + " twice");
            open->params.push_back(std::move(p));
        } else if (key == "END") {
            if (!open) refuse(number, "END outside an event");
            if (w.size() != 1) refuse(number, "END takes nothing");
            // Must run while `open` still points at the event; the next step drops it.
            check_system_event(*open, number);
            open = nullptr;
        } else {
            refuse(number, "\"" + key + "\" begins no line of definitions");
        }
    }
    if (open) refuse(number, "the event " + open->name + " has no END");
}

// ---- Definitions kept for the process ------------------------------------------------

// Definitions stay for the life of the process (handles are never taken
// back), one per file read.
struct UdeDefsCache {
    // Keyed by the path exactly as given. The definitions sit behind unique_ptr so that their
    // addresses, which serve as handles, stay put as the map grows.
    std::map<std::string, std::unique_ptr<UdeDefinitions>> by_file;
    // Addresses of the kept definitions, which let a foreign pointer be tested without reading
    // what it points to.
    std::set<const void*> handles;
};
UdeDefsCache& ude_cache() {
    static UdeDefsCache cache;
    return cache;
}

// The definition file of each part's session ("" the shipped one): rows
// of the part, undone with the model.
struct UdeFileRow {
    // Not empty in rows stored by set_ude_definition_file: an empty path removes the row instead.
    std::string path;
};
TagTable<UdeFileRow>& ude_files() {
    static TagTable<UdeFileRow> table("manufacturing event definition files");
    return table;
}
// Calls ude_files() for its effect, so that the table is constructed during static initialisation
// and not at the first lookup.
const bool ude_files_registered = (ude_files(), true);

// Categories of operations by their template's subtype.
struct UdeCategoryRow {
    const char* subtype;
    int category;
};
// Consulted before the operation's class. A subtype that is not listed here falls through to the
// class test in CAM_OPER_ask_ude_category.
constexpr UdeCategoryRow kUdeCategories[] = {
    {"PLANAR_MILL", CAM_UDE_CATEGORY_MILL},         {"PLANAR_PROFILE", CAM_UDE_CATEGORY_MILL},
    {"FACE_MILLING", CAM_UDE_CATEGORY_MILL},        {"FACE_MILLING_AREA", CAM_UDE_CATEGORY_MILL},
    {"SPOT_DRILLING", CAM_UDE_CATEGORY_HOLE_MAKING}, {"DRILLING", CAM_UDE_CATEGORY_HOLE_MAKING},
    {"PECK_DRILLING", CAM_UDE_CATEGORY_HOLE_MAKING}, {"TAPPING", CAM_UDE_CATEGORY_HOLE_MAKING},
    {"USER_DEFINED", CAM_UDE_CATEGORY_MILL},        {"DRIVE_PATH", CAM_UDE_CATEGORY_MILL},
};

const UdeDefinitions& require_defs(const Call& call, const void* handle) { return event_definitions(call, handle); }

}  // namespace

// Exact, case-sensitive search in file order. The reader refuses repeated names, so there is at
// most one match. The pointer is into `events` and holds as long as that vector is unchanged.
const UdeDef* UdeDefinitions::find(std::string_view name) const {
    for (const UdeDef& e : events)
        if (e.name == name) return &e;
    return nullptr;
}

// Turns the reader's exception into a return code. `out` ends up either complete or empty, and
// `why`, which may be null, is written only on failure.
int read_ude_definitions(std::string_view text, std::vector<UdeDef>& out, std::string* why) {
    out.clear();
    try {
        read_events(text, out);
        return 0;
    } catch (const UdeRefusal& r) {
        out.clear();
        if (why) *why = r.why;
        return CAM_ERR_BAD_UDE_DEFS;
    }
}

bool ude_name_valid(std::string_view name) {
    if (name.empty() || name.size() > kMaxUdeName) return false;
    // isalnum is undefined for negative values, which a plain char above 127 may have, hence the
    // cast to unsigned char.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Returns a fixed text for the first problem found, or null when the form is good. The limit and
// the names are tested for events of any name; the count and the tool axis parameter only for
// system events.
const char* ude_form_problem(std::string_view name, const std::vector<UdeParamDef>& params) {
    if (params.size() > kMaxUdeParams) return "more than 64 parameters";
    std::set<std::string_view> seen;
    for (const UdeParamDef& p : params) {
        if (p.name == kToolAxisFlag) return "a parameter called tl_axis_flag";
        if (!seen.insert(p.name).second) return "a parameter name twice";
    }
    const std::size_t want = system_event_params(name);
    if (want == 0) return nullptr;
    if (params.size() != want) return want == 10 ? "a Goto event has 10 parameters" : "this system event has 7 parameters";
    // Starts at 1, so a tool axis parameter in position 0 does not count. Names are already known
    // to be unique, so the first match decides.
    for (std::size_t k = 1; k < params.size(); ++k)
        if (params[k].name == kToolAxisParam)
            return params[k].letter == 'd' && params[k].optional ? nullptr : "tl_axis_i is an optional double";
    return "a system event has tl_axis_i after its parameter 0";
}

// 0 means that the name is no system event with a fixed form; ude_form_problem and
// PATH_ude_is_system_event_name both rely on that.
std::size_t system_event_params(std::string_view name) {
    if (name == "Goto") return 10;
    if (name == "From" || name == "GoHome") return 7;
    return 0;
}

bool ude_value_fits(const UdeParamDef& def, const UdeValue& value) {
    switch (def.letter) {
        case 'b': return value.i == 0 || value.i == 1;
        // The field is wider than int, so a value beyond the 32-bit range can reach this test and
        // must be turned down.
        case 'i': return value.i >= INT32_MIN && value.i <= INT32_MAX;
        case 'd': return std::isfinite(value.d);
        case 's': return value.s.size() <= kMaxUdeString && value.s.find('\0') == std::string::npos;
        case 'o':
            // An option without choices fits no value at all.
            for (const std::string& c : def.choices)
                if (c == value.s) return true;
            return false;
        case 'p':
        case 'v':
            return std::isfinite(value.xyz[0]) && std::isfinite(value.xyz[1]) && std::isfinite(value.xyz[2]);
        default: return false;
    }
}

// Reads a file once per path; later calls get the kept definitions even if the file has changed on
// disk. Definitions enter the cache only after a successful parse, so a failed file is tried again
// at the next call.
const UdeDefinitions& load_ude_definitions(const Call& call, const std::string& path) {
    UdeDefsCache& cache = ude_cache();
    if (auto it = cache.by_file.find(path); it != cache.by_file.end()) return *it->second;
    std::string text;
    if (read_file(path, kMaxUdeText, text) != 0)
        call.fail(CAM_ERR_NO_TEMPLATE_FILE, "the event definitions %s cannot be read", path.c_str());
    auto defs = std::make_unique<UdeDefinitions>();
    std::string why;
    if (read_ude_definitions(text, defs->events, &why) != 0)
        call.fail(CAM_ERR_BAD_UDE_DEFS, "the event definitions %s: %s", path.c_str(), why.c_str());
    defs->file = path;
    // These pointers go into the strings of `events`, so they are taken only once the list is
    // complete. Adding or renaming an event afterwards would leave them dangling.
    for (const UdeDef& e : defs->events) defs->names.push_back(e.name.c_str());
    // Stays valid after the move below, which hands over the pointer and leaves the object where
    // it is.
    const UdeDefinitions& kept = *defs;
    cache.handles.insert(&kept);
    cache.by_file.emplace(path, std::move(defs));
    return kept;
}

// Looks up the address alone, so an unknown or null pointer yields null without being
// dereferenced.
const UdeDefinitions* ude_definitions_of(const void* handle) {
    return ude_cache().handles.count(handle) ? static_cast<const UdeDefinitions*>(handle) : nullptr;
}

const UdeDefinitions& session_ude_definitions(const Call& call, tag_t part) {
    std::string file = ude_definition_file(part);
    if (file.empty()) file = shipped_ude_file();
    return load_ude_definitions(call, file);
}

// Accepts two kinds of handle: a post, answered through a part's session, or definitions handed
// out earlier by load_ude_definitions. Anything else raises.
const UdeDefinitions& event_definitions(const Call& call, const void* handle) {
    call.need(handle, "the definitions");
    if (MOM_is_post(handle)) {
        // A post answers with the definitions of the session it was made
        // in; when that part has gone (or lost its session), with the
        // work part's.
        tag_t part = mom::post_parts(call, handle).part;
        if (!session_of_part(part)) {
            read_work_session(call);
            part = parts::work_part();
        }
        return session_ude_definitions(call, part);
    }
    const UdeDefinitions* d = ude_definitions_of(handle);
    if (!d) call.fail(HOST_ERR_BAD_ARGUMENT, "the handle names no event definitions nor a post");
    return *d;
}

std::string ude_definition_file(tag_t part) {
    const UdeFileRow* r = ude_files().find(part);
    return r ? r->path : std::string();
}

// An empty path means going back to the shipped file, and it is stored as the absence of a row;
// session_ude_definitions relies on this.
void set_ude_definition_file(tag_t part, const std::string& path) {
    if (path.empty()) {
        if (ude_files().find(part)) ude_files().erase(part);
        return;
    }
    ude_files()[part].path = path;
}

std::string shipped_ude_file() { return template_directory() + "/" + kShippedUdeFile; }

}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

// The handle is the address of the cached definitions, so event_definitions recognises it later.
// The const_cast only suits the handle type. A session without a part gives null and does not
// raise.
MOM_POST_ude_defs_t CAM_session_ask_ude_defs(CAM_session_t session) {
    auto call = HOST_ENTRY(session);
    const hc::tag_t part = hc::part_of_handle(session);
    if (!part) return nullptr;
    const hc::UdeDefinitions& defs = hc::session_ude_definitions(call, part);
    return reinterpret_cast<MOM_POST_ude_defs_t>(const_cast<hc::UdeDefinitions*>(&defs));
}

// The array belongs to the kept definitions, which last as long as the process, so the caller must
// not free it.
int MOM_POST__ask_all_ude_names(MOM_POST_ude_defs_t defs, const char* const** names) {
    auto call = HOST_ENTRY(defs, names);
    call.need(names, "the names");
    const hc::UdeDefinitions& d = hc::require_defs(call, defs);
    *names = d.names.empty() ? nullptr : d.names.data();
    return static_cast<int>(d.names.size());
}

// An unknown event and an event without categories look the same to the caller: count 0 and a null
// pointer.
int MOM_POST__ask_ude_ctgys(MOM_POST_ude_defs_t defs, const char* name, const int** categories) {
    auto call = HOST_ENTRY_TEXT(name, defs, categories);
    call.need(name, "the name");
    call.need(categories, "the categories");
    const hc::UdeDefinitions& d = hc::require_defs(call, defs);
    const hc::UdeDef* e = d.find(name);
    *categories = e && !e->categories.empty() ? e->categories.data() : nullptr;
    return e ? static_cast<int>(e->categories.size()) : 0;
}

int PATH_ude_is_system_event_name(const char* name) {
    HOST_ENTRY_TEXT(name);
    // Null is answered with 0 here, where the neighbouring questions raise.
    if (!name) return 0;
    if (hc::system_event_params(name) != 0) return 1;
    for (const char* marker : hc::kUdeMarkerNames)
        if (std::strcmp(name, marker) == 0) return 1;
    return 0;
}

// The subtype wins over the class: an LMCOP_c operation of subtype DRILLING is hole making, not
// lathe. With an unlisted subtype the exact class decides, and whatever is neither lathe nor wire
// EDM counts as mill.
int CAM_OPER_ask_ude_category(const void* oper) {
    auto call = HOST_ENTRY(oper);
    const hc::Pointed o = hc::operation(call, oper, false);
    for (const hc::UdeCategoryRow& r : hc::kUdeCategories)
        if (o.row->subtype_name == r.subtype) return r.category;
    const hc::Classes& c = hc::classes();
    if (o.cls == c.lmcop) return CAM_UDE_CATEGORY_LATHE;
    if (o.cls == c.wemcop) return CAM_UDE_CATEGORY_WEDM;
    return CAM_UDE_CATEGORY_MILL;
}

}  // extern "C"

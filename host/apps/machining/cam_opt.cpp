// The OPT object: its text, its table of templates and the template-key
// files.
#include "host/apps/machining/cam_opt.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "host/apps/machining/cam_path_store.h"
#include "host/apps/machining/cam_session.h"
#include "host/apps/machining/cam_setup.h"
#include "host/base/services/class_descriptors.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/release_all.h"
#include "host/store/parts/parts.h"

namespace host::cam {

// Ties the limit used by the parser to the public constant; changing one alone stops the build.
static_assert(kMaxStartingGroups == SETUP_MAX_STARTING_GROUPS);

namespace {

// The length counts bytes and may equal max. The cast to unsigned char is needed because isalnum
// is undefined for negative char values other than EOF.
bool valid_name(std::string_view s, std::size_t max) {
    if (s.empty() || s.size() > max) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// The words of a line: blanks separate them; '#' outside quotes ends the
// line; "..." is one word. False for an unterminated quote.
bool split_words(std::string_view line, std::vector<std::string>& words) {
    // The caller's vector is reused from line to line, so it is emptied first. For example, INT
    // depth 5 # note gives the three words INT, depth and 5.
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // Everything up to the next quote is taken as it stands, including blanks and '#', and
            // there is no escape for a quote inside. An empty pair of quotes gives an empty word.
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            // After a closing quote only a blank or the end of the line may follow, so "a"b is
            // refused, and so is a '#' directly after the quote.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') return false;
        } else {
            // A bare word also ends at '#' or at an opening quote, without a blank between: ab#c
            // gives just ab, and ab"c d" gives the two words ab and c d.
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
                   line[end] != '#' && line[end] != '"')
                ++end;
            words.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The classes a template may be found by: the six group kinds' classes
// and the classes beneath them.
bool lookup_class_allowed(OM_class_t cls) {
    const Classes& c = classes();
    for (OM_class_t k : {c.setup, c.opr, c.nctask, c.ncmct, c.ncmthd, c.ncgeom})
        if (objects::is_subclass(cls, k)) return true;
    return false;
}
// The OPT class, the template class itself and 0 are ruled out first. Then a tagged class passes,
// as does an untagged class other than the untagged base.
bool makes_class_allowed(OM_class_t cls) {
    const Classes& c = classes();
    if (cls == c.opt || cls == c.param || cls == 0) return false;
    return is_tagged_class(cls) || (is_untagged_class(cls) && cls != c.untagged);
}

// Compares byte by byte after toupper. Unequal lengths end it at once, which also keeps the index
// inside both views.
bool opt_names_match_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string where(int line, const char* what) { return "line " + std::to_string(line) + ": " + what; }

const Row& require_opt_row(const Call& call, tag_t opt) {
    const Row* r = find_row(opt);
    if (!r) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no OPT object", opt);
    return *r;
}

// The OPT object of a pointer (raises on behalf of call).
tag_t opt_of(const Call& call, const void* opt) {
    // The class must be exactly the OPT class: the comparison is for equality, not is_subclass.
    const Pointed p = pointed(call, opt, false);
    if (p.cls != classes().opt) call.fail(HOST_ERR_WRONG_CLASS, "the object is no OPT object");
    return p.tag;
}

// A list of texts in blocks of the manufacturing allocator (pool 1; NULL
// for none), freed block by block with CMEM_private_delete_object.
char** cmem_list_of(const Call& call, const std::vector<std::string>& names) {
    // The result is one block for the array and one for each string, so a caller has count + 1
    // blocks to free.
    if (names.empty()) return nullptr;
    auto** out = static_cast<char**>(cmem_alloc(call, 1, sizeof(char*) * names.size(), __LINE__, "cam_opt"));
    // made counts the strings already allocated. If a later allocation throws, just those entries
    // are released, as the rest of the array is still uninitialised.
    std::size_t made = 0;
    try {
        for (; made < names.size(); ++made) {
            const std::string& n = names[made];
            out[made] = static_cast<char*>(cmem_alloc(call, 1, n.size() + 1, __LINE__, "cam_opt"));
            std::memcpy(out[made], n.c_str(), n.size() + 1);
        }
    } catch (...) {
        for (std::size_t i = 0; i < made; ++i) cmem_release(out[i]);
        cmem_release(out);
        throw;
    }
    return out;
}

// A list of texts in blocks of the host allocator (NULL for none).
char** list_of(const std::vector<std::string>& names) {
    if (names.empty()) return nullptr;
    // Same build and same clean-up as cmem_list_of, but with SM_alloc; the two kinds of list must
    // go back through their own allocators.
    auto** out = static_cast<char**>(SM_alloc(sizeof(char*) * names.size()));
    std::size_t made = 0;
    try {
        for (; made < names.size(); ++made) out[made] = SM_string_copy(names[made].c_str());
    } catch (...) {
        for (std::size_t i = 0; i < made; ++i) SM_free(out[i]);
        SM_free(out);
        throw;
    }
    return out;
}

// Makes one object of the param class per template and appends the types to `into`. The OPT
// object's own row is not touched here: replace_table and add_types store the result afterwards.
void make_templates(tag_t opt, tag_t part, const std::vector<TypeText>& types, std::vector<OptType>& into) {
    for (const TypeText& t : types) {
        OptType made{t.name, {}};
        for (const TemplateText& tt : t.templates) {
            const tag_t p = make_object(classes().param, part, "");
            Row& row = edit_row(p);
            row.type_name = t.name;
            row.subtype_name = tt.subtype;
            row.lookup_class = tt.cls;
            row.makes = tt.makes;
            row.params = tt.params;
            row.starting_groups = tt.groups;
            // The parent link leads from the template back to its OPT object; the forward link is
            // the tag kept in OptType::templates.
            row.parent = opt;
            made.templates.push_back(p);
        }
        into.push_back(std::move(made));
    }
}

}  // namespace

// Returns the text of the first rule broken, or nullptr if the group may be added. `before` holds
// the groups the template already has, without the new one.
const char* starting_group_problem(OM_class_t template_class, const std::vector<StartingGroup>& before,
                                   OM_class_t cls, std::string_view subtype, std::string_view name) {
    // The class is tested for being positive before it is passed to is_subclass.
    if (template_class <= 0 || !objects::is_subclass(template_class, classes().setup))
        return "GROUP stands inside a SETUP_c template only";
    if (view_of_class(cls) < 0) return "a starting group's class is no group class";
    if (!valid_name(subtype, kMaxName)) return "a starting group's subtype is not valid";
    if (!valid_name(name, kMaxName)) return "a starting group's name is not valid";
    // Group names are compared without regard to case, so Tool and TOOL clash, while two groups
    // may share a subtype.
    for (const StartingGroup& g : before)
        if (opt_names_match_folded(g.name, name)) return "the starting group is named twice";
    if (before.size() >= kMaxStartingGroups) return "too many starting groups";
    return nullptr;
}

// Reads line by line through three nested states: Top expects TYPE, InType expects TEMPLATE or
// END, and InTemplate expects a template's contents or END. Each END goes up one level. No object
// is made here, so a caller can reject a bad text before changing a table.
int read_opt_text(std::string_view text, std::vector<TypeText>& types, std::string* why) {
    types.clear();
    // Every failure goes through here, so `types` is left empty and no half-read table reaches the
    // caller; `why` may be null.
    auto bad = [&](int line, const char* what) {
        if (why) *why = where(line, what);
        types.clear();
        return CAM_ERR_BAD_OPT_TEXT;
    };
    if (text.size() > kMaxOptText) return bad(0, "the text is too long");
    if (text.find('\0') != std::string_view::npos) return bad(0, "the text holds a NUL");
    enum { Top, InType, InTemplate } state = Top;
    std::vector<std::string> w;
    int number = 0;
    std::size_t at = 0;
    // A last line without a newline is still read, since its end is set to the text's size. Then
    // at = end + 1 passes the size and the loop stops.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!split_words(line, w)) return bad(number, "a quote is not closed");
        // Blank and comment-only lines are skipped after being counted, so the reported numbers
        // match the text.
        if (w.empty()) continue;
        // The reference points into w and holds only until the next split_words call refills it.
        const std::string& key = w[0];
        if (state == Top) {
            // GROUP outside a template gets its own message ahead of the general one; otherwise it
            // would be reported as a missing TYPE.
            if (key == "GROUP") return bad(number, "GROUP stands inside a SETUP_c template only");
            if (key != "TYPE" || w.size() != 2) return bad(number, "TYPE <name> expected");
            if (!valid_name(w[1], kMaxName)) return bad(number, "a type name is not valid");
            for (const TypeText& t : types)
                if (t.name == w[1]) return bad(number, "the type is named twice");
            if (types.size() == kMaxTypes) return bad(number, "too many types");
            // From here on types.back() is the open type, and later its templates.back() the open
            // template; the InType and InTemplate branches rely on that.
            types.push_back({w[1], {}});
            state = InType;
        } else if (state == InType) {
            TypeText& type = types.back();
            if (key == "END" && w.size() == 1) {
                state = Top;
                continue;
            }
            if (key == "GROUP") return bad(number, "GROUP stands inside a SETUP_c template only");
            if (key != "TEMPLATE" || w.size() != 3) return bad(number, "TEMPLATE <class> <subtype> or END expected");
            const OM_class_t cls = class_named(w[1]);
            if (!lookup_class_allowed(cls)) return bad(number, "a template's class is not one of the group kinds");
            if (!valid_name(w[2], kMaxName)) return bad(number, "a subtype name is not valid");
            // Class and subtype together identify a template, so one type may use the same subtype
            // again under another class.
            for (const TemplateText& t : type.templates)
                if (t.cls == cls && t.subtype == w[2]) return bad(number, "the template is given twice");
            if (type.templates.size() == kMaxTemplates) return bad(number, "too many templates");
            // The lookup class is also the initial class to make, so MAKES is needed only where
            // the two differ. Repeating MAKES replaces the earlier value.
            type.templates.push_back({cls, w[2], cls, {}, {}});
            state = InTemplate;
        } else {
            TemplateText& t = types.back().templates.back();
            if (key == "END" && w.size() == 1) {
                state = InType;
                continue;
            }
            if (key == "MAKES" && w.size() == 2) {
                const OM_class_t cls = class_named(w[1]);
                if (!makes_class_allowed(cls)) return bad(number, "a template cannot make that class");
                t.makes = cls;
                continue;
            }
            if (key == "GROUP") {
                if (!objects::is_subclass(t.cls, classes().setup))
                    return bad(number, "GROUP stands inside a SETUP_c template only");
                if (w.size() != 4) return bad(number, "GROUP <class> <subtype> <name> expected");
                const OM_class_t cls = class_named(w[1]);
                // Gets the groups accepted so far, so duplicates and the limit are judged before
                // this one is added.
                if (const char* problem = starting_group_problem(t.cls, t.groups, cls, w[2], w[3]))
                    return bad(number, problem);
                t.groups.push_back({cls, w[2], w[3]});
                continue;
            }
            if (w.size() != 3 || (key != "INT" && key != "REAL" && key != "TEXT"))
                return bad(number, "MAKES, INT, REAL, TEXT, GROUP or END expected");
            if (!valid_name(w[1], kMaxName)) return bad(number, "a parameter name is not valid");
            // Names are unique within the template across all kinds: INT depth followed by REAL
            // depth is refused.
            for (const Param& p : t.params)
                if (p.name == w[1]) return bad(number, "the parameter is given twice");
            if (t.params.size() == kMaxParams) return bad(number, "too many parameters");
            Param p;
            p.name = w[1];
            const std::string& v = w[2];
            if (key == "INT") {
                p.kind = Param::Int;
                // The whole word must be consumed, so 12x fails because parsing stops at the x. A
                // value out of range sets ec, and from_chars takes no leading plus sign.
                const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), p.i);
                if (ec != std::errc() || ptr != v.data() + v.size()) return bad(number, "an integer is not valid");
            } else if (key == "REAL") {
                p.kind = Param::Real;
                char* stop = nullptr;
                // An empty quoted word needs its own test, because strtod would stop at the start,
                // which is also the end. The isfinite test refuses inf, nan and overflowing values
                // such as 1e999.
                p.r = std::strtod(v.c_str(), &stop);
                if (v.empty() || stop != v.c_str() + v.size() || !std::isfinite(p.r))
                    return bad(number, "a number is not valid");
            } else {
                p.kind = Param::Text;
                p.s = v;
            }
            t.params.push_back(std::move(p));
        }
    }
    // The text may end only after the END of its last type. A text with no types at all is
    // accepted and gives an empty table.
    if (state != Top) return bad(number, "the text ends inside a type");
    return 0;
}

// Collects the [key] headings in file order. The contents of the sections are left to
// template_section; here only text ahead of the first heading matters.
int read_template_keys(std::string_view text, std::vector<std::string>& keys, std::string* why) {
    keys.clear();
    auto bad = [&](int line, const char* what) {
        if (why) *why = where(line, what);
        keys.clear();
        return CAM_ERR_BAD_TEMPLATE_KEYS;
    };
    if (text.size() > kMaxKeyText) return bad(0, "the text is too long");
    if (text.find('\0') != std::string_view::npos) return bad(0, "the text holds a NUL");
    // The views point into `text`, which outlives the set. Views of the strings in `keys` could
    // dangle when that vector grows and moves them.
    std::set<std::string_view> seen;
    int number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Without this, a heading in a file with CR LF line ends would not end in ']' and would be
        // refused.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] == '[') {
            // Three characters are the least possible: two brackets and one character of key, so
            // [] is refused.
            if (line.size() < 3 || line.back() != ']') return bad(number, "a key line is not [key]");
            const std::string_view key = line.substr(1, line.size() - 2);
            if (key.size() > kMaxKey) return bad(number, "a key is too long");
            // Control characters are refused along with blanks and brackets. Through the unsigned
            // cast, bytes from 128 up count as large values and pass.
            for (char c : key)
                if (c == '[' || c == ']' || c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 32)
                    return bad(number, "a key holds a character it may not");
            if (!seen.insert(key).second) return bad(number, "the key is given twice");
            keys.emplace_back(key);
            continue;
        }
        // Before the first key only blank lines and comments may stand. Once a key has been read,
        // other lines are skipped unchecked.
        if (keys.empty()) {
            std::size_t i = 0;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i < line.size() && line[i] != '#') return bad(number, "text before the first key");
        }
    }
    return 0;
}

// A missing file, something other than a regular file, one over the limit and a failed read all
// give the same code. A file of exactly `limit` bytes is accepted.
int read_file(const std::string& path, std::size_t limit, std::string& text) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || static_cast<std::size_t>(s.st_size) > limit)
        return CAM_ERR_NO_TEMPLATE_FILE;
    std::ifstream in(path, std::ios::binary);
    if (!in) return CAM_ERR_NO_TEMPLATE_FILE;
    std::ostringstream all;
    all << in.rdbuf();
    // Only bad() is tested. For an empty file the insertion above sets the fail state of `all`,
    // not of `in`, so the result is an empty text and success.
    if (in.bad()) return CAM_ERR_NO_TEMPLATE_FILE;
    text = all.str();
    // The size is tested again on what was really read, since the file may have grown after stat.
    // In this case `text` has already been overwritten although the call fails.
    if (text.size() > limit) return CAM_ERR_NO_TEMPLATE_FILE;
    return 0;
}

// Changes nothing, so it can run before add_types. It compares the new types with the table only;
// duplicates among the new ones were already refused by read_opt_text.
int check_new_types(tag_t opt, const std::vector<TypeText>& types) {
    const Row* row = find_row(opt);
    const std::size_t have = row ? row->types.size() : 0;
    if (have + types.size() > kMaxTypes) return CAM_ERR_BAD_OPT_TEXT;
    if (row)
        for (const TypeText& t : types)
            for (const OptType& o : row->types)
                if (o.name == t.name) return CAM_ERR_TYPE_EXISTS;
    return 0;
}

// Swaps the whole table: the old templates are destroyed, then new ones made. Passing an empty
// list just clears it, as create_opt does.
void replace_table(tag_t opt, const std::vector<TypeText>& types) {
    std::vector<tag_t> old;
    if (const Row* row = find_row(opt))
        for (const OptType& t : row->types) old.insert(old.end(), t.templates.begin(), t.templates.end());
    for (tag_t t : old)
        if (objects::is_alive(t)) objects::destroy(t);
    std::vector<OptType> made;
    make_templates(opt, objects::require(opt).part, types, made);
    // The row is opened only after make_templates has finished creating objects and editing their
    // rows, so no reference to it is held across that work.
    edit_row(opt).types = std::move(made);
}

// Appends without checking names or the limit, so check_new_types must have passed first. Existing
// types keep their indexes.
void add_types(tag_t opt, const std::vector<TypeText>& types) {
    std::vector<OptType> made;
    make_templates(opt, objects::require(opt).part, types, made);
    Row& row = edit_row(opt);
    for (OptType& t : made) row.types.push_back(std::move(t));
}

// All of type name, subtype and lookup class must match exactly. A template whose object is no
// longer alive is passed over and the search goes on; 0 means none was found.
tag_t find_template(tag_t opt, std::string_view type, std::string_view subtype, OM_class_t cls) {
    const Row* row = find_row(opt);
    if (!row) return 0;
    for (const OptType& t : row->types) {
        if (t.name != type) continue;
        for (tag_t p : t.templates) {
            const Row* r = find_row(p);
            if (r && r->lookup_class == cls && r->subtype_name == subtype && objects::is_alive(p)) return p;
        }
    }
    return 0;
}

tag_t make_opt(tag_t part) { return make_object(classes().opt, part, ""); }

namespace {

// OM_ask_class_descriptor(OPT_c)->create: a new, empty OPT object that
// becomes its session's current one (the one it had goes, templates and
// all).
void* create_opt(const void* parms) {
    auto call = HOST_ENTRY_AS("OPT_create", parms);
    const auto* p = static_cast<const OPT_create_parms_t*>(parms);
    // Without parameters, or with a null session in them, the work part is used.
    const tag_t part = p && p->session ? part_of_handle(p->session) : parts::work_part();
    if (!session_of_part(part)) call.fail(CAM_ERR_NO_SESSION, "no manufacturing session");
    const tag_t before = session_of_part(part)->opt;
    if (before && objects::is_alive(before)) {
        // Clearing the table first destroys the old object's templates while their tags can still
        // be read from its row.
        replace_table(before, {});
        objects::destroy(before);
    }
    const tag_t opt = make_opt(part);
    // Only now does the session name the new object; until this line it still holds the previous
    // tag.
    edit_session(part).opt = opt;
    return const_cast<objects::Object*>(objects::find(opt));
}
// Registered during static initialisation, so creation through the class descriptor reaches
// create_opt without an explicit set-up call.
const bool creator_set = (objects::set_class_creator(classes().opt, create_opt), true);

}  // namespace

// Adds the key=value lines of the section to `out` without clearing it first. The result tells
// whether the heading occurred, so an empty section still gives true.
bool template_section(std::string_view text, std::string_view key, std::map<std::string, std::string>& out) {
    bool in = false, found = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            in = line.size() >= 2 && line.back() == ']' && line.substr(1, line.size() - 2) == key;
            // `in` follows the latest heading while `found` stays true once set. If a key occurs
            // twice, both sections are read and the later values win.
            found = found || in;
            continue;
        }
        if (!in) continue;
        const auto eq = line.find('=');
        // The split is at the first '=', so a=b=c stores b=c under a. Blanks around the sign are
        // kept as part of key and value; a line without one is skipped.
        if (eq == std::string_view::npos) continue;
        out[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    return found;
}

}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

// Returns 1 for success and 0 for failure. The text is parsed in full before replace_table runs,
// so a faulty text leaves the current table as it was.
int OPT_load(void* opt, const char* text) {
    auto call = HOST_ENTRY_TEXT(text, opt);
    int status = 0;
    if (call.status(status)) return status;
    const int code = host::caught([&] {
        call.need(text, "the text");
        const hc::tag_t t = hc::opt_of(call, opt);
        std::vector<hc::TypeText> types;
        std::string why;
        if (hc::read_opt_text(text, types, &why) != 0) call.fail(CAM_ERR_BAD_OPT_TEXT, "%s", why.c_str());
        hc::replace_table(t, types);
    });
    return code == 0 ? 1 : 0;
}

// The names come in table order, and a name's position is the type_index for OPT_ask_subtypes. An
// empty table gives a count of 0 and a null list.
void OPT_ask_types(void* opt, int* count, char*** names) {
    auto call = HOST_ENTRY(opt, count, names);
    call.need(count, "the count");
    call.need(names, "the names");
    *count = 0;
    *names = nullptr;
    const hc::Row& row = hc::require_opt_row(call, hc::opt_of(call, opt));
    std::vector<std::string> out;
    // Names are gathered first and the count is set last, so if building the list throws, the
    // outputs remain 0 and null.
    for (const hc::OptType& t : row.types) out.push_back(t.name);
    *names = hc::cmem_list_of(call, out);
    *count = static_cast<int>(out.size());
}

void OPT_ask_subtypes(void* opt, int type_index, OM_class_t cls, int* count, char*** names) {
    auto call = HOST_ENTRY(opt, type_index, cls, count);
    call.need(count, "the count");
    call.need(names, "the names");
    *count = 0;
    *names = nullptr;
    const hc::Row& row = hc::require_opt_row(call, hc::opt_of(call, opt));
    // The negative case is tested before the cast, which would turn it into a huge index.
    if (type_index < 0 || static_cast<std::size_t>(type_index) >= row.types.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "type %d of %zu", type_index, row.types.size());
    std::vector<std::string> out;
    for (hc::tag_t p : row.types[static_cast<std::size_t>(type_index)].templates)
        if (const hc::Row* r = hc::find_row(p); r && r->lookup_class == cls && host::objects::is_alive(p))
            out.push_back(r->subtype_name);
    *names = hc::cmem_list_of(call, out);
    *count = static_cast<int>(out.size());
}

// Unlike OPT_load, this returns 0 for success and otherwise the error code, and it adds to the
// table instead of replacing it.
int OPT_add_type(void* opt, const char* directory, const char* base) {
    auto call = HOST_ENTRY_TEXT(base, opt, directory);
    int status = 0;
    if (call.status(status)) return status;
    return host::caught([&] {
        call.need(directory, "the directory");
        call.need(base, "the base name");
        const hc::tag_t t = hc::opt_of(call, opt);
        const std::string dir = directory;
        // Directory lib and base mill give lib/mill.opt; an empty directory gives plain mill.opt,
        // without a leading slash that would point at the root.
        const std::string path = (dir.empty() ? std::string() : dir + "/") + base + ".opt";
        std::string text;
        if (hc::read_file(path, hc::kMaxOptText, text) != 0)
            call.fail(CAM_ERR_NO_TEMPLATE_FILE, "%s cannot be read", path.c_str());
        std::vector<hc::TypeText> types;
        std::string why;
        if (hc::read_opt_text(text, types, &why) != 0)
            call.fail(CAM_ERR_BAD_OPT_TEXT, "%s: %s", path.c_str(), why.c_str());
        // Runs after parsing and before the first object is made, so a name already in the table
        // or too many types adds none of the file's types.
        if (const int code = hc::check_new_types(t, types); code != 0)
            call.fail(code, "%s: its types do not fit the table", path.c_str());
        hc::add_types(t, types);
    });
}

unsigned int OPT_ask_template(void* opt, const char* type_name, const char* subtype_name, OM_class_t cls) {
    auto call = HOST_ENTRY_TEXT(subtype_name, opt, type_name, cls);
    const hc::tag_t t = hc::opt_of(call, opt);
    // A null name means no match and gives 0 like an unknown one, but the OPT pointer has been
    // checked by then and still fails if wrong.
    if (!type_name || !subtype_name) return 0;
    return hc::find_template(t, type_name, subtype_name, cls);
}

// The list is made of host allocator blocks, unlike those of OPT_ask_types, and is given back with
// OPT_free_template_keys and the same count.
void OPT_ask_template_keys(const char* file_name, int* count, char*** keys) {
    auto call = HOST_ENTRY_TEXT(file_name, count, keys);
    call.need(file_name, "the file name");
    call.need(count, "the count");
    call.need(keys, "the keys");
    *count = 0;
    *keys = nullptr;
    std::string text;
    if (hc::read_file(file_name, hc::kMaxKeyText, text) != 0)
        call.fail(CAM_ERR_NO_TEMPLATE_FILE, "%s cannot be read", file_name);
    std::vector<std::string> out;
    std::string why;
    if (hc::read_template_keys(text, out, &why) != 0)
        call.fail(CAM_ERR_BAD_TEMPLATE_KEYS, "%s: %s", file_name, why.c_str());
    *keys = hc::list_of(out);
    *count = static_cast<int>(out.size());
}

void OPT_free_template_keys(int count, char** keys) {
    HOST_ENTRY(count, keys);
    if (!keys) return;
    // Every block goes back, also after one failed to; then the first
    // failure is raised.
    host::ReleaseAll all;
    // The strings go before the array, because their addresses are read from it.
    for (int i = 0; i < count; ++i) all.run([&] { SM_free(keys[i]); });
    all.run([&] { SM_free(keys); });
    all.raise();
}

}  // extern "C"

// Filters (host/apps/zones/filters.h).
#include "host/apps/zones/filters.h"

#include <muParser.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/zones/zones.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/language.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

// Keeps a condition and a description for each filter object, compiles the condition with muParser
// and evaluates it against an object to 0 or 1. The texts sit in the `filters` table and are saved
// in the "FLTR" section, while compiled forms stay in a session map keyed by filter tag. A form
// must be made by FILTER_compile before FILTER_evaluate can run it. Evaluation works out the
// object's variables, copies them into the form's slots and then lets the parser read those slots.
HOST_CODE_TEXTS(HOST_FILTER_CODES);

struct FILTER_environment_s {
    int units = PART_UNITS_MM;
};

// The parser holds the address of this struct as user data for its callbacks, so a form has to
// stay at one address for life. That is why it is made on the heap and only its unique_ptr is
// moved.
struct FILTER_compiled_s {
    std::string text;
    mu::Parser parser;
    // The parser and `used` both keep raw pointers to these doubles. Adding a name leaves them
    // valid, erasing one would not.
    std::unordered_map<std::string, double> slots;  // nodes never move
    // The variables the condition reads: name, index among the object's
    // variables (-1: none of them) and slot.
    struct Used {
        std::string name;
        int index;
        double* slot;
    };
    std::vector<Used> used;
    unsigned int object = 0;  // the object being evaluated
};

namespace host::zones {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace pf = host::part_file;

// Initialisers within one source file run in order of definition, so the class exists before the
// next line registers its kind.
const OM_class_t kFilterClass = objects::register_class(FILTER_CLASS_NAME, OM_CLASS_OBJECT);
const bool kind_known = (part_rules::register_known_kind(kFilterClass, 0, 0, 0, "FLTR"), true);

struct Filter {
    std::string condition;
    std::string description;
};
host::TagTable<Filter> filters("filters");

// Compiled forms live in the session, each with the text it was made
// from: a form whose text is no longer the filter's (an edit, an undo) is
// none.
std::unordered_map<tag_t, std::unique_ptr<FILTER_compiled_t>>& compiled_forms() {
    // Made on first use and never destroyed, so the map can be reached from other static
    // initialisers and during exit.
    static auto* const m = new std::unordered_map<tag_t, std::unique_ptr<FILTER_compiled_t>>;
    return *m;
}
int compilations = 0;
// A reset destroys every form, so a pointer got from FILTER_compile must not be used after it.
const bool forms_reset =
    (host::register_service_reset("filter compiled forms", [] { compiled_forms().clear(); }), true);

bool is_filter_object(const objects::Object& o) { return o.cls == kFilterClass; }

// Both the class and a table row are required. The last line dereferences f, so this relies on
// call.fail not returning.
const Filter& require_filter(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Filter* f = filters.find(t);
    if (!is_filter_object(o) || !f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no filter", t);
    return *f;
}

// The limit counts bytes without the terminator, and a text of exactly FLTR_MAX_TEXT_CHARS passes.
// read_filters applies the same limit, so what is accepted here can be loaded again.
void check_text(const host::Call& call, const char* text, const char* what) {
    call.need(text, what);
    if (std::strlen(text) > FLTR_MAX_TEXT_CHARS)
        call.fail(FLTR_ERR_TEXT_TOO_LONG, "%s of %zu characters", what, std::strlen(text));
}

char* copy_out(const std::string& s) {
    char* out = static_cast<char*>(SM_alloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// muParser calls this for a variable name it does not know yet. Every such name gets a slot
// starting at 0, so a misspelt variable still compiles and is refused only in FILTER_evaluate.
double* slot_of(const char* name, void* data) {
    auto* c = static_cast<FILTER_compiled_t*>(data);
    return &c->slots[name];
}

// Matches the whole name without regard to case: '*' stands for any run of characters, also an
// empty one, and '?' for exactly one. With "b*t" against "BOLT", 'b' takes 'B', then the star
// tries "OLT", "LT" and "T", and the last fits.
bool glob(const char* p, const char* s) {
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            for (const char* t = s;; ++t) {
                if (glob(p + 1, t)) return true;
                if (!*t) return false;
            }
        }
        if (!*s) return false;
        if (*p != '?' && std::toupper(static_cast<unsigned char>(*p)) != std::toupper(static_cast<unsigned char>(*s)))
            return false;
    }
    return *s == 0;
}

std::string name_of(tag_t object) {
    if (OCC_is_part_occurrence(object)) {
        const tag_t inst = OCC_ask_instance_of_part_occ(object);
        if (inst != 0 && !objects::require(inst).name.str().empty()) return objects::require(inst).name.str();
        const objects::PartInfo* info = objects::part_info(OCC_ask_prototype_of_occ(object));
        if (!info) return {};
        std::string f = info->file;
        // The directories go first, so that a dot in a folder name is not taken for the extension:
        // "/a.b/bolt" gives "bolt", and "/a.b/bolt.v2.prt" gives "bolt.v2".
        if (const auto slash = f.find_last_of('/'); slash != std::string::npos) f = f.substr(slash + 1);
        if (const auto dot = f.find_last_of('.'); dot != std::string::npos) f = f.substr(0, dot);
        return f;
    }
    return objects::require(object).name.str();
}

// The object comes from the form, not from an argument, so FILTER_evaluate has to set it before
// the parser runs.
double name_matches(void* data, const char* pattern) {
    const auto* c = static_cast<FILTER_compiled_t*>(data);
    return glob(pattern, name_of(c->object).c_str()) ? 1.0 : 0.0;
}

// The variables of an object a condition may read, by index into
// kVariables.
const char* const kVariables[] = {"type", "subtype", "layer", "volume", "area",
                                  "xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};
// The order must match kVariables, and the box entries must stay in min, max pairs by axis,
// because variables_of copies its box array straight to kXmin onwards. For example ymax is 5 + 2 *
// 1 + 1 = 8.
enum : int { kType, kSubtype, kLayer, kVolume, kArea, kXmin, kVariableCount = kXmin + 6 };

int variable_index(const std::string& name) {
    for (int i = 0; i < kVariableCount; ++i)
        if (name == kVariables[i]) return i;
    return -1;
}

// The bodies of an object where they stand in the displayed part; false
// for an object that has no bodies to measure (neither a body nor a part
// occurrence).
bool bodies_of(tag_t object, std::vector<PlacedBody>& bodies) {
    // An occurrence answers true even when it places no bodies; its volume, area and box then read
    // as 0.
    if (OCC_is_part_occurrence(object)) {
        bodies = placed_bodies(object);
        return true;
    }
    const objects::Object& o = objects::require(object);
    if (o.type != 70 || o.subtype != 0) return false;
    return add_body(object, bodies);
}

// The values of the variables `wanted` marks (the others are left as
// they are): only what a condition reads is worked out. `known` tells
// which the object has.
void variables_of(tag_t object, const bool wanted[kVariableCount], double value[kVariableCount],
                  bool known[kVariableCount]) {
    const objects::Object& o = objects::require(object);
    std::fill(known, known + kVariableCount, false);
    known[kType] = known[kSubtype] = known[kLayer] = true;
    value[kType] = o.type;
    value[kSubtype] = o.subtype;
    if (wanted[kLayer]) value[kLayer] = ES_ask_entity_layer(object);
    bool mass = wanted[kVolume] || wanted[kArea], box = false;
    for (int i = kXmin; i < kVariableCount; ++i) box = box || wanted[i];
    if (!mass && !box) {
        // Whether the object has the measured variables is all that is
        // asked: no body is measured.
        bool has = OCC_is_part_occurrence(object);
        if (!has && o.type == 70 && o.subtype == 0) {
            int k = 0;
            es7010_occ_(&object, &k);
            has = k != 0;
        }
        if (has) std::fill(known + kVolume, known + kVariableCount, true);
        return;
    }
    std::vector<PlacedBody> bodies;
    // The measured variables stay unknown here, so a condition that reads volume on such an object
    // fails in FILTER_evaluate instead of seeing 0.
    if (!bodies_of(object, bodies)) return;
    std::fill(known + kVolume, known + kVariableCount, true);
    double volume = 0, area = 0, e[6] = {0, 0, 0, 0, 0, 0};
    bool first = true;
    for (const PlacedBody& b : bodies) {
        if (mass) {
            double props[ZQ_MP_COUNT];
            ZQ_BODY_ask_mass_props(b.kernel, props);
            // Magnitudes are added, so bodies of opposite sign do not cancel: -5 and 3 give 8.
            volume += std::fabs(props[ZQ_MP_VOLUME]);
            area += std::fabs(props[ZQ_MP_AREA]);
        }
        if (box)
            for (int i = 0; i < 3; ++i) {
                double axis[3] = {0, 0, 0}, p[3], q[3];
                axis[i] = 1;
                extreme(b, axis, p);
                axis[i] = -1;
                extreme(b, axis, q);
                // The first body seeds the box, otherwise the starting zeros would count as a
                // point of it. Bodies spanning x from 10 to 20 and 30 to 40 give xmin 10 and xmax
                // 40, not xmin 0.
                e[2 * i] = first ? q[i] : std::min(e[2 * i], q[i]);
                e[2 * i + 1] = first ? p[i] : std::max(e[2 * i + 1], p[i]);
            }
        first = false;
    }
    value[kVolume] = volume;
    value[kArea] = area;
    std::copy(e, e + 6, value + kXmin);
}

// ---- Part-file section ----
//   "FLTR": a row per filter: str condition, str description.
void write_filters(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (filters.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        // read_filters takes the two texts in this same order.
        row.str(filters.find(t)->condition);
        row.str(filters.find(t)->description);
    });
}

void read_filters(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected first and enter the table only once the whole section has been read, so a
    // format error halfway leaves `filters` as it was.
    std::vector<std::pair<tag_t, Filter>> read;
    pf::read_rows(in, ctx, {"filters", 16, false}, [&](tag_t t, pf::Reader& row) {
        if (!is_filter_object(objects::require(t))) throw pf::FormatError("a filter row of another object");
        Filter f;
        f.condition = row.str();
        f.description = row.str();
        if (f.condition.size() > FLTR_MAX_TEXT_CHARS || f.description.size() > FLTR_MAX_TEXT_CHARS)
            throw pf::FormatError("a filter text too long");
        read.emplace_back(t, std::move(f));
    });
    for (auto& [t, f] : read) filters[t] = std::move(f);
    // Checks the opposite direction once the sections are in: each filter object of the part must
    // have received a row.
    ctx.after_sections([part = ctx.part]() -> const char* {
        for (tag_t t : objects::objects_of_part(part))
            if (is_filter_object(objects::require(t)) && !filters.find(t)) return "a filter without its texts";
        return nullptr;
    });
}

const bool section_registered = (pf::register_section({{'F', 'L', 'T', 'R'}, write_filters, read_filters}), true);

}  // namespace
}  // namespace host::zones

namespace hz = host::zones;

extern "C" {

// All checks come before the object is created, so a refused argument leaves no filter without
// texts, which loading would reject. The condition is not parsed here; a syntax error shows only
// in FILTER_compile.
int FLTR_create(unsigned int part, const char* condition, const char* description, unsigned int* filter) {
    auto call = HOST_ENTRY_TEXT(condition, part, filter);
    int status;
    if (call.status(status)) return status;
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    call.need(filter, "the filter output");
    hz::check_text(call, condition, "the condition");
    hz::check_text(call, description, "the description");
    const unsigned int t =
        host::objects::create({.cls = hz::kFilterClass, .type = 0, .subtype = 0, .part = part, .name = {}});
    hz::filters[t] = hz::Filter{condition, description};
    host::parts::mark_modified(part);
    *filter = t;
    return 0;
}

// Replaces both texts and destroys the compiled form, even when the condition is unchanged. Form
// pointers obtained earlier are dead afterwards.
int FLTR_edit(unsigned int filter, const char* condition, const char* description) {
    auto call = HOST_ENTRY_TEXT(condition, filter);
    int status;
    if (call.status(status)) return status;
    hz::require_filter(call, filter);
    hz::check_text(call, condition, "the condition");
    hz::check_text(call, description, "the description");
    hz::filters[filter] = hz::Filter{condition, description};
    hz::compiled_forms().erase(filter);
    host::parts::mark_modified(host::objects::require(filter).part);
    return 0;
}

// Both copies are SM_alloc'd and belong to the caller. If the second one raises, neither output
// has been written.
void FLTR_ask_filter(unsigned int filter, char** condition, char** description) {
    auto call = HOST_ENTRY(filter, condition, description);
    call.need(condition, "the condition output");
    call.need(description, "the description output");
    const hz::Filter& f = hz::require_filter(call, filter);
    // The first copy goes again when the second cannot be made.
    std::unique_ptr<char, void (*)(char*)> first(hz::copy_out(f.condition), [](char* p) { SM_free(p); });
    *description = hz::copy_out(f.description);
    *condition = first.release();
}

char* FLTR_ask_buff_string(unsigned int filter) {
    auto call = HOST_ENTRY(filter);
    return hz::copy_out(hz::require_filter(call, filter).condition);
}

// One environment is shared by all callers. Its units are read while compiling, so a change
// affects only forms compiled later.
FILTER_environment_t* FLTR_ask_environment(void) {
    static FILTER_environment_t environment;
    return &environment;
}

// Null means the filter must be compiled (again). An outdated form is not removed here; it stays
// in the map until it is replaced, erased or reset.
FILTER_compiled_t* FILTER_ask_filter_filter(unsigned int filter) {
    auto call = HOST_ENTRY(filter);
    const hz::Filter& f = hz::require_filter(call, filter);
    const auto it = hz::compiled_forms().find(filter);
    return it != hz::compiled_forms().end() && it->second->text == f.condition ? it->second.get() : nullptr;
}

// The text need not be the filter's own condition, but then FILTER_ask_filter_filter will not hand
// the form out. Success destroys the filter's previous form, while a failed parse leaves it in
// place and returns null. `message` and `position` may be null; a message is SM_alloc'd for the
// caller.
FILTER_compiled_t* FILTER_compile(unsigned int filter, const char* text, char** message, int* position,
                                  FILTER_environment_t* environment) {
    auto call = HOST_ENTRY_TEXT(text, filter, message, position, environment);
    hz::require_filter(call, filter);
    call.need(text, "the text");
    call.need(environment, "the environment");
    if (message) *message = nullptr;
    if (position) *position = -1;
    ++hz::compilations;
    auto c = std::make_unique<FILTER_compiled_t>();
    c->text = text;
    try {
        host::expr::define_language(c->parser, environment->units);
        c->parser.DefineFunUserData("name", hz::name_matches, c.get());
        c->parser.SetVarFactory(hz::slot_of, c.get());
        c->parser.SetExpr(text);
        // GetUsedVar parses the text without evaluating it, so syntax errors surface here, inside
        // the try block. The slot looked up is the same one the parser was given.
        for (const auto& [name, ptr] : c->parser.GetUsedVar())
            c->used.push_back({name, hz::variable_index(name), &c->slots[name]});
        // Text of blanks alone is reported through the same catch as a syntax error.
        if (std::string(text).find_first_not_of(" \t") == std::string::npos)
            throw mu::Parser::exception_type("an empty condition");
    } catch (const mu::Parser::exception_type& e) {
        if (message) *message = hz::copy_out(e.GetMsg());
        if (position) *position = e.GetPos();
        return nullptr;
    }
    // Taken before the move, which empties c. The map keeps ownership, so the caller must not
    // delete the form.
    FILTER_compiled_t* out = c.get();
    hz::compiled_forms()[filter] = std::move(c);
    return out;
}

int FILTER_evaluate(FILTER_compiled_t* compiled, unsigned int object, const unsigned int* filter, int* result,
                    FILTER_environment_t* environment) {
    auto call = HOST_ENTRY(object, filter, result, environment);
    call.need(compiled, "the compiled form");
    call.need(result, "the result");
    call.live(object);
    *result = 0;
    bool wanted[hz::kVariableCount] = {}, known[hz::kVariableCount];
    double values[hz::kVariableCount] = {};
    // The first pass only marks what the condition reads, so that no body is measured for a
    // condition on type or layer alone.
    for (const auto& [name, index, slot] : compiled->used)
        if (index >= 0) wanted[index] = true;
    hz::variables_of(object, wanted, values, known);
    for (const auto& [name, index, slot] : compiled->used) {
        // Every variable named in the condition must exist on the object, even one whose value
        // would not change the result.
        if (index < 0 || !known[index])
            call.fail(FLTR_ERR_UNKNOWN_VARIABLE, "object %u has no variable %s", object, name.c_str());
        *slot = values[index];
    }
    compiled->object = object;
    // Zero and NaN both count as not matching; any other value, such as 0.5 or -2, gives 1.
    double value = 0;
    try {
        value = compiled->parser.Eval();
    } catch (const mu::Parser::exception_type& e) {
        call.fail(HOST_ERR_BAD_ARGUMENT, "the condition cannot be evaluated: %s", e.GetMsg().c_str());
    }
    *result = value != 0 && !std::isnan(value) ? 1 : 0;
    return 0;
}

// Counts each compilation that got past the argument checks, failed parses included. A service
// reset clears the forms but not this count.
int FILTER_ask_compile_count(void) { return hz::compilations; }

}  // extern "C"

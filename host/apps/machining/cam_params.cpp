// The parameter table of manufacturing objects and their values by index:
// typed access, inheritance along the manufacturing tree, sub-objects
// (the C routines are in cam_params.h).
#include "host/apps/machining/cam_params.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_param_table.h"
#include "host/apps/machining/cam_session.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace host::cam::params {
namespace {

// ---- Mapping routines of sub-objects ----------------------------------------

int ask_levels(const void* subobj, void* record) {
    // Copied bytewise because a record is kept as plain bytes in a value's string, so neither
    // pointer has to be aligned for the struct.
    std::memcpy(record, subobj, sizeof(PARAM_cut_levels_t));
    return 1;
}
// Takes 0 to PARAM_CUT_LEVELS_MAX depths, each above 0 and deeper than the
// one before; the unused depths are cleared.
int set_levels(void* subobj, const void* record) {
    PARAM_cut_levels_t in;
    // The checks run on a local copy, so a refused record leaves subobj as it was. Depths 2, 5, 9
    // pass; 2, 5, 5 return 0 because the third is not deeper than the second.
    std::memcpy(&in, record, sizeof in);
    if (in.count < 0 || in.count > PARAM_CUT_LEVELS_MAX) return 0;
    for (int i = 0; i < in.count; ++i)
        if (!std::isfinite(in.depths[i]) || in.depths[i] <= 0 || (i > 0 && in.depths[i] <= in.depths[i - 1])) return 0;
    for (int i = in.count; i < PARAM_CUT_LEVELS_MAX; ++i) in.depths[i] = 0;
    std::memcpy(subobj, &in, sizeof in);
    return 1;
}
int ask_holder(const void* subobj, void* record) {
    std::memcpy(record, subobj, sizeof(PARAM_holder_t));
    return 1;
}

// Ties a mapping word of the table to its routines. The size is compared with the record size on
// the INDEX line, because the routines copy that many bytes whatever the table says.
struct Mapping {
    const char* name;
    std::size_t size;
    PARAM_index_cb_t cb;
};
// A mapping may lack one of its routines, as "holder" has no set routine; parse takes a word as
// unknown only when both stay null.
const Mapping kMappings[] = {
    {"levels", sizeof(PARAM_cut_levels_t), {ask_levels, set_levels}},
    {"holder", sizeof(PARAM_holder_t), {ask_holder, nullptr}},
};

// ---- Reading the table ---------------------------------------------------------

[[noreturn]] void bad_table(int line, const std::string& what) {
    ERROR_raise("cam_params", __LINE__, PARAM_ERR_BAD_TABLE, "cam_params.dat line %d: %s", line, what.c_str());
}

// The whole word must be used up, so "12mm" is refused at the "m". strtod also reads "inf" and
// "nan", hence the finite test, and it would stop at the end of an empty word, hence the empty
// test.
double number(const std::string& word, int line) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(v)) bad_table(line, "\"" + word + "\" is no number");
    return v;
}

// Read by way of a double, so "1e3" gives 1000 while "2.5" is refused. The limit of 1e9 keeps the
// cast within a 32-bit int.
int integer(const std::string& word, int line) {
    const double v = number(word, line);
    if (v != std::floor(v) || std::fabs(v) > 1e9) bad_table(line, "\"" + word + "\" is no integer");
    return static_cast<int>(v);
}

// "-" gives an unset bound. As a low bound ">=0.5" is inclusive at 0.5 and ">0" is exclusive at 0;
// a high bound uses "<" the same way. A lone ">" or ">=" leaves an empty word, which number
// refuses.
Bound bound(const std::string& word, bool low, int line) {
    Bound b;
    if (word == "-") return b;
    const char want = low ? '>' : '<';
    if (word.empty() || word[0] != want) bad_table(line, "a bound \"" + word + "\"");
    b.set = true;
    b.inclusive = word.size() > 1 && word[1] == '=';
    b.value = number(word.substr(b.inclusive ? 2 : 1), line);
    return b;
}

// The position of the word is the type code, later compared with the PARAM_TYPE_ constants, so the
// words must stay in the order of those values.
int type_of_word(const std::string& w, int line) {
    static const char* const kTypes[] = {"int", "double", "logical", "string", "tag", "subobj"};
    for (int i = 0; i < 6; ++i)
        if (w == kTypes[i]) return i;
    bad_table(line, "a type \"" + w + "\"");
}

// The names are split at commas only. The line was already split at blanks, so a list with a blank
// in it would change the word count and be refused.
std::vector<OM_class_t> class_list(const std::string& word, int line) {
    std::vector<OM_class_t> out;
    std::stringstream in(word);
    std::string name;
    while (std::getline(in, name, ',')) {
        const OM_class_t cls = class_named(name);
        if (cls == 0 || !objects::is_subclass(cls, classes().param)) bad_table(line, "a class \"" + name + "\"");
        out.push_back(cls);
    }
    if (out.empty()) bad_table(line, "an index on no class");
    return out;
}

// Reads line by line into a local table and raises at the first bad line, so a half-read table
// never reaches the caller. Checks that need the complete table wait until the end.
Table parse(std::istream& in) {
    Table t;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        // A "#" cuts the line wherever it stands, even inside a word, so no name can contain one.
        if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::stringstream words(text);
        std::vector<std::string> w;
        for (std::string one; words >> one;) w.push_back(one);
        if (w.empty()) continue;
        if (w[0] == "INDEX") {
            // The words after INDEX are index, name, type, inherit kind, flags, default, low
            // bound, high bound, record size, mapping and classes. Unused columns from the default
            // to the mapping hold "-", which keeps the later ones in place.
            if (w.size() != 12) bad_table(line, "an INDEX line of another count of words");
            Entry e;
            e.index = integer(w[1], line);
            e.name = w[2];
            if (e.name.empty() || e.name.size() > kMaxParamName) bad_table(line, "a name \"" + e.name + "\"");
            e.att.type = type_of_word(w[3], line);
            e.att.inherit_kind = integer(w[4], line);
            // Kinds 2 to 5 choose the view an operation inherits through (see parent_for), and 0
            // means an operation does not inherit the index.
            if (e.att.inherit_kind != 0 && (e.att.inherit_kind < 2 || e.att.inherit_kind > 5))
                bad_table(line, "an inherit kind " + w[4]);
            e.att.flags = integer(w[5], line);
            // A bit other than PARAM_FLAG_OWN is refused, so a new flag has to be admitted here
            // before the table can use it.
            if (e.att.flags & ~PARAM_FLAG_OWN) bad_table(line, "flags " + w[5]);
            e.att.default_value = w[6] == "-" ? 0.0 : number(w[6], line);
            e.low = bound(w[7], true, line);
            e.high = bound(w[8], false, line);
            e.att.subobj_size = w[9] == "-" ? 0 : integer(w[9], line);
            if (w[10] != "-") {
                for (const Mapping& m : kMappings)
                    if (w[10] == m.name) {
                        e.cb = m.cb;
                        if (static_cast<std::size_t>(e.att.subobj_size) != m.size)
                            bad_table(line, "a record size that is not the mapping's");
                    }
                // Both routines are still null when no mapping had this name, which is how an
                // unknown word is noticed.
                if (!e.cb.ask_map && !e.cb.set_map) bad_table(line, "a mapping \"" + w[10] + "\"");
            }
            // A sub-object index must have a record size above 0 and the other types must not; a
            // mapping is likewise for sub-objects alone. The readers of sub-objects count on that
            // size.
            if ((e.att.type == PARAM_TYPE_SUBOBJ) != (e.att.subobj_size > 0) ||
                (e.att.type != PARAM_TYPE_SUBOBJ && w[10] != "-"))
                bad_table(line, "a record size or mapping on an index of another type");
            e.classes = class_list(w[11], line);
            if (t.entries.count(e.index)) bad_table(line, "index " + w[1] + " twice");
            if (t.by_name.count(e.name)) bad_table(line, "name " + e.name + " twice");
            // Filled before the entry is moved into the map, since the move may leave e.name
            // empty.
            t.by_name[e.name] = e.index;
            t.entries.emplace(e.index, std::move(e));
        } else if (w[0] == "REQUIRED") {
            if (w.size() < 4) bad_table(line, "a REQUIRED line without indices");
            Required r;
            r.cls = class_named(w[1]);
            if (r.cls == 0) bad_table(line, "a class \"" + w[1] + "\"");
            r.subtype = w[2];
            for (std::size_t i = 3; i < w.size(); ++i) r.indices.push_back(integer(w[i], line));
            t.required.push_back(std::move(r));
        } else {
            bad_table(line, "a line \"" + w[0] + "\"");
        }
    }
    // Checked only now so that a REQUIRED line may stand above the INDEX lines it refers to.
    for (const Required& r : t.required)
        for (int i : r.indices)
            if (!t.entries.count(i)) bad_table(0, "a required index " + std::to_string(i) + " of no entry");
    // The names point into the entries, which stay where they are.
    for (auto& [index, e] : t.entries) e.att.name = e.name.c_str();
    // Leaving by move or elision keeps the map's nodes, so att.name stays valid. A copy of the
    // table would have names pointing into the strings of the old one.
    return t;
}

// Null until table() fills it. Pointers to entries are handed out to callers, so replacing the
// table later would leave those dangling.
std::unique_ptr<Table>& loaded() {
    static std::unique_ptr<Table> table;
    return table;
}

// ---- Values ------------------------------------------------------------------------

Param::Kind kind_of_type(int type) {
    // The default case is the sub-object type; type_of_word lets just six types into the table,
    // and the other five are named here.
    switch (type) {
        case PARAM_TYPE_INT: return Param::Int;
        case PARAM_TYPE_DOUBLE: return Param::Real;
        case PARAM_TYPE_LOGICAL: return Param::Logical;
        case PARAM_TYPE_STRING: return Param::Text;
        case PARAM_TYPE_TAG: return Param::Tag;
        default: return Param::Sub;
    }
}

// The writable counterpart of find_param, for store. The pointer holds only until row.params grows
// or loses an element.
Param* find_own(Row& row, const std::string& name) {
    for (Param& p : row.params)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace

// An inclusive bound lets its own value pass: with ">=0" the value 0 is in range, with ">0" it is
// not.
bool in_range(const Entry& e, double v) {
    if (e.low.set && (e.low.inclusive ? v < e.low.value : v <= e.low.value)) return false;
    if (e.high.set && (e.high.inclusive ? v > e.high.value : v >= e.high.value)) return false;
    return true;
}

// The pointer is set only after parse has returned, so when reading raises, nothing is kept and
// the next call reads the table again.
const Table& table() {
    std::unique_ptr<Table>& t = loaded();
    if (!t) {
        const std::string file = template_directory() + "/cam_params.dat";
        std::ifstream in(file);
        if (!in) ERROR_raise("cam_params", __LINE__, PARAM_ERR_BAD_TABLE, "cannot read %s", file.c_str());
        t = std::make_unique<Table>(parse(in));
    }
    return *t;
}

const Entry* entry(int index) {
    const Table& t = table();
    const auto it = t.entries.find(index);
    return it == t.entries.end() ? nullptr : &it->second;
}

// The key is copied because the map's default comparison takes std::string. The at() finds its
// entry because parse fills both maps from the same INDEX line.
const Entry* entry_named(std::string_view name) {
    const Table& t = table();
    const auto it = t.by_name.find(std::string(name));
    return it == t.by_name.end() ? nullptr : &t.entries.at(it->second);
}

// The first matching class settles it, because own or available depends on the entry's flag and
// not on which class matched.
int state(OM_class_t cls, const Entry& e) {
    for (OM_class_t c : e.classes)
        if (objects::is_subclass(cls, c)) return (e.att.flags & PARAM_FLAG_OWN) ? PARAM_INDEX_OWN : PARAM_INDEX_AVAILABLE;
    return PARAM_INDEX_UNAVAILABLE;
}

// The setters below also pass false for to_change; store and drop get the writable row themselves
// through edit_row.
Target target(const Call& call, const void* object, bool to_change) {
    const Pointed p = pointed(call, object, to_change);
    if (p.tag == 0 || !objects::is_subclass(p.cls, classes().param))
        call.fail(HOST_ERR_WRONG_CLASS, "the object is no parameter object");
    return {p.cls, p.tag, p.row};
}

// An index missing from the table and one that is not on the object's class raise the same error.
// The reference points into the table and outlives the call.
const Entry& entry_on(const Call& call, const Target& t, int index) {
    const Entry* e = entry(index);
    if (!e || state(t.cls, *e) == PARAM_INDEX_UNAVAILABLE)
        call.fail(PARAM_ERR_NO_INDEX, "tag %u has no parameter %d", t.tag, index);
    return *e;
}

// The type must match exactly: an int index cannot be read or set through the double routines.
const Entry& typed_entry(const Call& call, const Target& t, int index, int type) {
    const Entry& e = entry_on(call, t, index);
    if (e.att.type != type) call.fail(PARAM_ERR_WRONG_TYPE, "parameter %d (%s) is of type %d, not %d", index, e.name.c_str(), e.att.type, type);
    return e;
}

// One step up the tree for this index; the 0 returned for no parent is what ends the walk in
// lookup. An index flagged as own stops here at once, since its state is not
// PARAM_INDEX_AVAILABLE.
tag_t parent_for(tag_t object, const Entry& e) {
    const objects::Object* o = objects::find(object);
    const Row* row = find_row(object);
    if (!o || !row || state(o->cls, e) != PARAM_INDEX_AVAILABLE) return 0;
    tag_t parent = 0;
    if (is_operation_class(o->cls)) {
        OM_class_t group_class = 0;
        switch (e.att.inherit_kind) {
            case 2: group_class = classes().nctask; break;
            case 3: group_class = classes().ncmct; break;
            case 4: group_class = classes().ncmthd; break;
            case 5: group_class = classes().ncgeom; break;
            default: return 0;
        }
        // An operation has a parent in several views, so the group class chosen by the inherit
        // kind selects which one counts. Kind 4, for instance, goes to the parent in the view of
        // ncmthd.
        parent = row->views[static_cast<std::size_t>(view_of_class(group_class))];
    } else if (objects::is_subclass(o->cls, classes().ncgrp)) {
        // A group has a single parent, so the inherit kind is not asked: even an index of kind 0
        // passes from group to group.
        parent = row->parent;
    }
    // The parent must be a group with a row on which the index is available too. A group without
    // the index breaks the chain, even if a group above it holds a value.
    const objects::Object* p = parent ? objects::find(parent) : nullptr;
    if (!p || !objects::is_subclass(p->cls, classes().ncgrp) || state(p->cls, e) != PARAM_INDEX_AVAILABLE ||
        !find_row(parent))
        return 0;
    return parent;
}

// Walks from the object upwards and stops at the first own value. The step limit ends the walk
// should the parents form a ring. The result points at the stored value, so copy it before
// changing that row.
Found lookup(tag_t object, const Entry& e) {
    std::size_t steps = 0;
    for (tag_t t = object; t != 0 && steps < 100000; t = parent_for(t, e), ++steps) {
        const Row* row = find_row(t);
        if (!row) break;
        if (const Param* p = find_param(*row, e.name)) return {t, p};
    }
    return {0, nullptr};
}

// The object's own values are searched by plain name first, which also finds values whose name is
// not in the table; only table names can go on to lookup.
const Param* value_by_name(tag_t object, std::string_view name) {
    const Row* row = find_row(object);
    if (!row) return nullptr;
    if (const Param* own = find_param(*row, name)) return own;
    const Entry* e = entry_named(name);
    return e ? lookup(object, *e).param : nullptr;
}

// Reals come from r; integers, logicals and tags from i. Text and sub-objects have no number and
// give 0.
double real_value(const Param& p) {
    return p.kind == Param::Real ? p.r : p.kind == Param::Text || p.kind == Param::Sub ? 0.0 : static_cast<double>(p.i);
}

// Reals are rounded to the nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives
// -3.
std::int64_t int_value(const Param& p) {
    return p.kind == Param::Real ? static_cast<std::int64_t>(std::llround(p.r))
                                 : p.kind == Param::Text || p.kind == Param::Sub ? 0 : p.i;
}

std::string default_record(const Entry& e) { return std::string(static_cast<std::size_t>(e.att.subobj_size), '\0'); }

// Name and kind are set from the entry, so callers fill in only the field that holds the value.
// Taking the value by copy lets it come from the very row that is edited.
void store(tag_t object, const Entry& e, Param value) {
    value.name = e.name;
    value.kind = kind_of_type(e.att.type);
    note_operation_edit(object);
    Row& row = edit_row(object);
    // An existing value is overwritten in place, which keeps one value per name in the row.
    if (Param* own = find_own(row, e.name)) *own = std::move(value);
    else row.params.push_back(std::move(value));
}

void drop(tag_t object, const Entry& e) {
    const Row* row = find_row(object);
    // Without an own value nothing is changed, and the return comes before note_operation_edit so
    // that no edit is noted either.
    if (!row || !find_param(*row, e.name)) return;
    note_operation_edit(object);
    auto& params = edit_row(object).params;
    params.erase(std::remove_if(params.begin(), params.end(), [&](const Param& p) { return p.name == e.name; }),
                 params.end());
}

// Returns a copy, which stays usable after the row changes. The table's default is a double, so an
// int index with default 2.7 gives 2; a sub-object starts as zero bytes. A default carries no name
// until store gives it one.
Param current(tag_t object, const Entry& e) {
    const Found f = lookup(object, e);
    if (f.param) return *f.param;
    Param p;
    p.kind = kind_of_type(e.att.type);
    if (p.kind == Param::Real) p.r = e.att.default_value;
    else if (p.kind == Param::Int || p.kind == Param::Logical) p.i = static_cast<std::int64_t>(e.att.default_value);
    else if (p.kind == Param::Sub) p.s = default_record(e);
    return p;
}

// True means that the index can be inherited and the object has no own value. It does not mean
// that a group above holds one: the default may be what applies.
bool is_inherited(OM_class_t cls, tag_t object, const Entry& e) {
    const Row* row = find_row(object);
    return state(cls, e) == PARAM_INDEX_AVAILABLE && row && !find_param(*row, e.name);
}

}  // namespace host::cam::params

namespace hp = host::cam::params;
namespace hc = host::cam;

extern "C" {

// An index the table does not have is answered as unavailable instead of raising, unlike in the
// routines that read or set values.
int PARAM_ask_index_state(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry* e = hp::entry(index);
    return e ? hp::state(t.cls, *e) : PARAM_INDEX_UNAVAILABLE;
}

unsigned int PARAM_ask_tag_value(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::typed_entry(call, t, index, PARAM_TYPE_TAG);
    // The search has ended by now, so an own tag whose object is gone gives 0 and the inherited
    // value is not tried.
    const hc::tag_t v = static_cast<hc::tag_t>(hp::current(t.tag, e).i);
    // A value whose object went away reads as none.
    return v != 0 && host::objects::is_alive(v) ? v : 0;
}

void PARAM_set_tag_value(void* object, int index, unsigned int value) {
    auto call = HOST_ENTRY(object, index, value);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::typed_entry(call, t, index, PARAM_TYPE_TAG);
    // 0 means no object and needs no live tag. It is still stored as an own value and so hides the
    // inherited one.
    if (value != 0) call.live(value);
    hc::Param p;
    p.i = value;
    hp::store(t.tag, e, std::move(p));
}

// With set not 0 the value in force becomes the object's own: if a group holds 250, the operation
// gets its own 250 and later changes in the group no longer reach it. With 0 the own value is
// removed.
void PARAM_set_index_local(void* object, int set, int index) {
    auto call = HOST_ENTRY(object, set, index);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::entry_on(call, t, index);
    if (set == 0) {
        hp::drop(t.tag, e);
        return;
    }
    // An own value is left alone, so repeating the call notes no edit.
    if (hc::find_param(*t.row, e.name)) return;
    hp::store(t.tag, e, hp::current(t.tag, e));
}

int PARAM_ask_int_value(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    return static_cast<int>(hp::int_value(hp::current(t.tag, hp::typed_entry(call, t, index, PARAM_TYPE_INT))));
}

double PARAM_ask_double_value(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    return hp::real_value(hp::current(t.tag, hp::typed_entry(call, t, index, PARAM_TYPE_DOUBLE)));
}

int PARAM_ask_logical_value(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    return hp::current(t.tag, hp::typed_entry(call, t, index, PARAM_TYPE_LOGICAL)).i != 0 ? 1 : 0;
}

void PARAM_ask_str_value(const void* object, int index, char* buffer) {
    auto call = HOST_ENTRY(object, index);
    call.need(buffer, "the buffer");
    const hp::Target t = hp::target(call, object, false);
    const hc::Param p = hp::current(t.tag, hp::typed_entry(call, t, index, PARAM_TYPE_STRING));
    // The buffer must have room for PARAM_MAX_STRING characters and the closing zero; a longer
    // stored string is cut.
    const std::size_t n = std::min<std::size_t>(p.s.size(), PARAM_MAX_STRING);
    std::memcpy(buffer, p.s.data(), n);
    buffer[n] = '\0';
}

// The setters do not ask in_range, so a value outside the index's bounds is stored as given.
void PARAM_set_int_value(void* object, int index, int value) {
    auto call = HOST_ENTRY(object, index, value);
    const hp::Target t = hp::target(call, object, false);
    hc::Param p;
    p.i = value;
    hp::store(t.tag, hp::typed_entry(call, t, index, PARAM_TYPE_INT), std::move(p));
}

void PARAM_set_double_value(void* object, int index, double value) {
    auto call = HOST_ENTRY(object, index, value);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::typed_entry(call, t, index, PARAM_TYPE_DOUBLE);
    // The table's numbers must be finite as well, so neither a default nor a value set here can
    // bring in a NaN or an infinity.
    if (!std::isfinite(value)) call.fail(HOST_ERR_BAD_ARGUMENT, "a value that is not finite");
    hc::Param p;
    p.r = value;
    hp::store(t.tag, e, std::move(p));
}

void PARAM_set_logical_value(void* object, int index, int value) {
    auto call = HOST_ENTRY(object, index, value);
    const hp::Target t = hp::target(call, object, false);
    hc::Param p;
    p.i = value != 0 ? 1 : 0;
    hp::store(t.tag, hp::typed_entry(call, t, index, PARAM_TYPE_LOGICAL), std::move(p));
}

void PARAM_set_str_value(void* object, int index, const char* value) {
    auto call = HOST_ENTRY_TEXT(value, object, index);
    call.need(value, "the value");
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::typed_entry(call, t, index, PARAM_TYPE_STRING);
    const std::size_t n = std::strlen(value);
    // Too long a string is refused, not cut, so what is stored here reads back whole through
    // PARAM_ask_str_value, which has the same limit.
    if (n > PARAM_MAX_STRING) call.fail(HOST_ERR_BAD_ARGUMENT, "a string of %zu characters", n);
    hc::Param p;
    p.s = value;
    hp::store(t.tag, e, std::move(p));
}

// The result points into the loaded table, and so does its name; the caller must not free either.
const PARAM_attribute_t* PARAM_ask_att_by_index(int index) {
    auto call = HOST_ENTRY(index);
    const hp::Entry* e = hp::entry(index);
    if (!e) call.fail(PARAM_ERR_NO_INDEX, "no parameter %d", index);
    return &e->att;
}

// Both routines are null for an index without a mapping, and one may be null with it, so test a
// routine before calling it.
const PARAM_index_cb_t* PARAM_ask_cb_by_index(int index) {
    auto call = HOST_ENTRY(index);
    const hp::Entry* e = hp::entry(index);
    if (!e) call.fail(PARAM_ERR_NO_INDEX, "no parameter %d", index);
    return &e->cb;
}

const void* PARAM_ask_subobj(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::typed_entry(call, t, index, PARAM_TYPE_SUBOBJ);
    const hp::Found f = hp::lookup(t.tag, e);
    // The length is compared first because the caller reads a full record from the pointer. The
    // bytes belong to the stored value and hold only until it is changed.
    if (f.param && f.param->s.size() == static_cast<std::size_t>(e.att.subobj_size)) return f.param->s.data();
    // The default record: zeros of the largest record.
    static const double zeros[64] = {};
    // These zeros are shared by all callers and are doubles so that the record is aligned for its
    // numeric fields.
    return zeros;
}

void* PARAM_copy_subobj(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::typed_entry(call, t, index, PARAM_TYPE_SUBOBJ);
    std::string bytes = hp::current(t.tag, e).s;
    // Padding or cutting to the table's size makes sure the block holds exactly one full record.
    // The size is above 0, as parse demands it of sub-objects.
    bytes.resize(static_cast<std::size_t>(e.att.subobj_size), '\0');
    void* block = SM_alloc_persistent(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

void PARAM_set_subobj(void* object, int index, const void* subobj) {
    auto call = HOST_ENTRY(object, index);
    call.need(subobj, "the record");
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::typed_entry(call, t, index, PARAM_TYPE_SUBOBJ);
    hc::Param p;
    // Reads the full record size of the index from the caller's memory, whatever is behind the
    // pointer. The mapping's set routine is not run here; the bytes are stored as they come.
    p.s.assign(static_cast<const char*>(subobj), static_cast<std::size_t>(e.att.subobj_size));
    hp::store(t.tag, e, std::move(p));
}

// For blocks from PARAM_copy_subobj. The pointer from PARAM_ask_subobj must not come here, as it
// points into a stored value or at the static zeros.
void PARAM_free_subobj(void* copy) {
    HOST_ENTRY(copy);
    SM_free(copy);
}

int PARAM_is_inherited(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    return hp::is_inherited(t.cls, t.tag, hp::entry_on(call, t, index)) ? 1 : 0;
}

void PARAM_inherit_value(void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry& e = hp::entry_on(call, t, index);
    // entry_on has already refused an unavailable index, so this catches the ones flagged as own.
    // PARAM_set_index_local with 0 does drop the value of such an index.
    if (hp::state(t.cls, e) != PARAM_INDEX_AVAILABLE)
        call.fail(PARAM_ERR_NO_INDEX, "parameter %d of tag %u is never inherited", index, t.tag);
    hp::drop(t.tag, e);
}

void* PARAM_ask_definer(const void* object, int index) {
    auto call = HOST_ENTRY(object, index);
    const hp::Target t = hp::target(call, object, false);
    const hp::Found f = hp::lookup(t.tag, hp::entry_on(call, t, index));
    // The object itself is the definer when it has an own value; null means that the default
    // applies.
    return f.definer ? TAG_ask_pointer_of_tag(f.definer) : nullptr;
}

int PARAM_ask_required(const void* object, int room, int* indices) {
    auto call = HOST_ENTRY(object, room);
    if (room < 0 || (room > 0 && !indices)) call.fail(HOST_ERR_BAD_ARGUMENT, "room %d for the indices", room);
    const hp::Target t = hp::target(call, object, false);
    // Requirements of the class and of the classes above it add up. The set merges repeats and
    // sorts: lines asking for 5, 7 and 7, 9 give 5, 7, 9.
    std::set<int> all;
    for (const hp::Required& r : hp::table().required)
        if (host::objects::is_subclass(t.cls, r.cls) && (r.subtype == "*" || r.subtype == t.row->subtype_name))
            all.insert(r.indices.begin(), r.indices.end());
    int n = 0;
    for (int i : all) {
        // Counting goes on past the room, so the result is the full number. With three indices and
        // room 2, two are written and 3 is returned; a first call with room 0 and a null list
        // gives the size to provide.
        if (n < room) indices[n] = i;
        ++n;
    }
    return n;
}

void PARAM_ask_inherited_params(const void* object, int bound, int* count, int** indices) {
    auto call = HOST_ENTRY(object, bound);
    call.need(count, "the count");
    call.need(indices, "the list");
    if (bound < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a bound of %d", bound);
    const hp::Target t = hp::target(call, object, false);
    std::vector<int> found;
    // The map runs by rising index, so a small bound keeps the lowest ones. A count equal to the
    // bound does not tell whether there were more.
    for (const auto& [index, e] : hp::table().entries)
        if (static_cast<int>(found.size()) < bound && hp::is_inherited(t.cls, t.tag, e)) found.push_back(index);
    *count = 0;
    *indices = nullptr;
    // With nothing found the caller gets 0 and null and has no block to free.
    if (found.empty()) return;
    auto* list = static_cast<int*>(SM_alloc_persistent(found.size() * sizeof(int)));
    std::copy(found.begin(), found.end(), list);
    *count = static_cast<int>(found.size());
    *indices = list;
}

void PARAM_ask_name(const void* object, char* name) {
    auto call = HOST_ENTRY(object);
    call.need(name, "the name");
    const hp::Target t = hp::target(call, object, false);
    const std::string& n = host::objects::require(t.tag).name;
    // This is the name of the object, not of a parameter; the buffer needs kMaxParamName + 1
    // bytes, which is 31, and a longer name is cut.
    const std::size_t k = std::min<std::size_t>(n.size(), hp::kMaxParamName);
    std::memcpy(name, n.data(), k);
    name[k] = '\0';
}

int PARAM_is_template(const void* object) {
    auto call = HOST_ENTRY(object);
    return hp::target(call, object, false).row->makes != 0 ? 1 : 0;
}

int PARAM_is_load_with_parent(const void* object) {
    auto call = HOST_ENTRY(object);
    const hp::Target t = hp::target(call, object, false);
    const hp::Entry* e = hp::entry_named("load_with_parent");
    // A table without this name counts as yes, the opposite of the 0 that an unset logical without
    // a default would give.
    if (!e) return 1;
    return hp::current(t.tag, *e).i != 0 ? 1 : 0;
}

}  // extern "C"

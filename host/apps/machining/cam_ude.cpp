// Event sets and events (cam_ude.h): the sets' rows by tag, the events
// they hold, the set indices of objects, the events of an operation in
// posting order, and the part file's section "CAMU".
#include "host/apps/machining/cam_ude.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_path_store.h"
#include "host/apps/machining/cam_session.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::cam {
namespace {

// An event: its pointer (an untagged PATH_ude_c object), name and
// parameters with their values and states.
struct UdeEvent {
    // The pointer is the event's identity: it is the key in UdeHolders and what find_ude compares.
    // It is not saved; read_saved_ude leaves it null and read_ude_section fills it in.
    const void* handle = nullptr;
    std::string name;
    // The event's own copy, taken from the definition when it is created. A position in the
    // PATH_ude calls is an index into this vector, from 0.
    std::vector<UdeParamDef> params;
};

// A set's row: its type, its mark and its events in order.
struct UdeSetRow {
    // 0 is no set type; it stands until the creator, the copier or the loader fills the row in.
    int type = 0;
    bool marked = false;
    std::vector<UdeEvent> events;
};
// The table is built on the first call. The constant below makes that call during static
// initialisation, so the table does not wait for the first event set.
TagTable<UdeSetRow>& ude_sets() {
    static TagTable<UdeSetRow> table("manufacturing event sets");
    return table;
}
const bool ude_sets_registered = (ude_sets(), true);

// The set that holds each event, by the event's pointer.
struct UdeHolders {
    // A reverse index of the rows in ude_sets. Whoever adds or removes an event must change both,
    // since find_ude takes an event as live only when the two agree.
    std::map<const void*, tag_t> set_of;
};
ModelValue<UdeHolders>& ude_holders() { return model_value<UdeHolders>("manufacturing event holders"); }
const bool ude_holders_registered = (ude_holders(), true);

// Shared by PATH_ud_entity_create and the section reader, so a file can bring in no type that the
// call would refuse.
bool valid_set_type(int type) {
    return type == PATH_UDE_SET_START || type == PATH_UDE_SET_END || type == PATH_UDE_SET_MILL ||
           type == PATH_UDE_SET_LATHE || type == PATH_UDE_SET_WEDM;
}

// The set of a pointer: its tag; raises on behalf of call.
tag_t require_set(const Call& call, const void* set) {
    // An object without a tag or of another class is refused, so callers may use the returned tag
    // as a key of ude_sets without checking again. The set may still have no row.
    const Pointed p = pointed(call, set, false);
    if (p.tag == 0 || p.cls != classes().ude_set) call.fail(HOST_ERR_WRONG_CLASS, "the object is no event set");
    return p.tag;
}

// Where an event is: its set and place; raises on behalf of call.
struct UdePlace {
    // Good only until the set's events change: removing event 0 of three moves the event at index
    // 2 to index 1. That is why the place is looked up afresh on each call and never stored.
    tag_t set;
    std::size_t index;
};
// The place of a live event; false for a pointer of none. Never raises.
bool find_ude(const void* event, UdePlace& place) {
    if (!event) return false;
    const auto& holders = ude_holders().read().set_of;
    const auto it = holders.find(event);
    // An entry here can outlast its set, so the set must also be alive before its row is searched.
    if (it == holders.end() || !objects::is_alive(it->second)) return false;
    const UdeSetRow* row = ude_sets().find(it->second);
    if (row)
        for (std::size_t i = 0; i < row->events.size(); ++i)
            if (row->events[i].handle == event) {
                place = {it->second, i};
                return true;
            }
    // Reached when the set has no row, or the row does not hold the event the index names.
    return false;
}
bool ude_alive(const void* event) {
    UdePlace place{};
    return find_ude(event, place);
}
// The raising form of find_ude: a null pointer fails as a missing argument, any other unknown
// pointer with HOST_ERR_DEAD_TAG. Both read_ude and edit_ude go through it.
UdePlace locate_ude(const Call& call, const void* event) {
    call.need(event, "the event");
    UdePlace place{};
    if (!find_ude(event, place)) call.fail(HOST_ERR_DEAD_TAG, "the pointer is no live event");
    return place;
}

// The row is used without a null test because locate_ude has just found the event in it. The
// reference points into the table, so don't hold it across a change to the set.
const UdeEvent& read_ude(const Call& call, const void* event) {
    const UdePlace at = locate_ude(call, event);
    return ude_sets().find(at.set)->events[at.index];
}
// Unlike read_ude this takes the row through operator[], which counts as a change. Call it only
// once all checks have passed.
UdeEvent& edit_ude(const Call& call, const void* event) {
    const UdePlace at = locate_ude(call, event);
    return ude_sets()[at.set].events[at.index];
}

// Positions run from 0, so an event with three parameters takes 0 to 2; -1 and 3 both raise
// CAM_ERR_UDE_NO_PARAM.
const UdeParamDef& ude_param_at(const Call& call, const UdeEvent& e, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= e.params.size())
        call.fail(CAM_ERR_UDE_NO_PARAM, "the event %s has no parameter %d", e.name.c_str(), position);
    return e.params[static_cast<std::size_t>(position)];
}
UdeParamDef& ude_param_to_change(const Call& call, void* event, int position) {
    // Check on the row as it is, then take it to change (recorded for undo).
    ude_param_at(call, read_ude(call, event), position);
    // The position was checked on the same event just above, so plain indexing stays in range.
    return edit_ude(call, event).params[static_cast<std::size_t>(position)];
}

// The parameter at a position of one of the letters.
const UdeParamDef& ude_typed(const Call& call, const void* event, int position, const char* letters) {
    // The letters are alternatives: with "so" a string or an option passes, while a parameter of
    // letter 'd' raises CAM_ERR_UDE_WRONG_TYPE.
    const UdeParamDef& p = ude_param_at(call, read_ude(call, event), position);
    if (!std::strchr(letters, p.letter))
        call.fail(CAM_ERR_UDE_WRONG_TYPE, "the parameter %s is of type '%c'", p.name.c_str(), p.letter);
    return p;
}

// Stores a value after checking it fits; raises on behalf of call.
void store_ude_value(const Call& call, void* event, int position, const char* letters, const UdeValue& value) {
    // Type and fit are both tested on the row as it is read, so a refused value leaves the event
    // as it was and marks nothing as changed.
    const UdeParamDef& p = ude_typed(call, event, position, letters);
    if (!ude_value_fits(p, value))
        call.fail(p.letter == 'o' ? CAM_ERR_UDE_BAD_CHOICE : CAM_ERR_UDE_BAD_VALUE,
                  "the parameter %s cannot take the value", p.name.c_str());
    // The whole value is replaced, not one member. The setters therefore start from a copy of the
    // current value, change their own member and pass that copy in.
    ude_param_to_change(call, event, position).value = value;
}

// The events of the object's set of a kind (by the tag at its set index).
std::vector<const void*> set_events_of(const void* object, int kind) {
    // An object without a set index, without a tag there, or with a tag that is dead or of another
    // class gives an empty list rather than an error. The list holds copies of the pointers, in
    // set order.
    std::vector<const void*> out;
    const int index = PATH_ask_ude_set_index(object, kind);
    if (index == 0) return out;
    const tag_t set = PARAM_ask_tag_value(object, index);
    const objects::Object* o = set ? objects::find(set) : nullptr;
    if (!o || o->cls != classes().ude_set) return out;
    if (const UdeSetRow* row = ude_sets().find(set))
        for (const UdeEvent& e : row->events) out.push_back(e.handle);
    return out;
}

// ---- Section "CAMU" ----------------------------------------------------------------
//
//   one row per row of part_file.h's rows:
//   the part (number 0), when its session has a definition file: str the
//   file's path (1 to 4,096 bytes)
//   an event set (PATH_ud_entity_c) with a row:
//     u32 set type (1, 2, 7, 8 or 9), u8 mark (0 or 1)
//     u32 n events (at most 65,536), per event:
//       str name (an event name), u32 m parameters (at most 64), per
//       parameter: str name, u8 letter, u8 optional (0 or 1), u8 on (0 or
//       1; 1 when not optional), then its value as the letter's row of
//       kUdeValueKinds says
// Names follow the definition text's rules; a system event keeps its
// fixed form; a value the parameter cannot take, a row of an object that
// is no set, or bytes left over make the file corrupt.

namespace pf = host::part_file;
// Bounds a count read from a file before any event is built from it.
constexpr std::uint32_t kMaxSavedUdes = 65536;

// The limit is in bytes and inclusive: with 132, a string of 132 bytes passes and one of 133 makes
// the file corrupt.
std::string read_limited(pf::Reader& in, std::size_t limit, const char* what) {
    std::string s = in.str();
    if (s.size() > limit) throw pf::FormatError(what);
    return s;
}

// How each letter's value is written and read: one table for the writer
// and the reader.
struct UdeValueKind {
    // The two functions of a row must handle the same fields in the same order. A value carries no
    // length of its own, so a mismatch would shift everything read after it.
    char letter;
    void (*write)(pf::Writer& out, const UdeParamDef& p);
    void (*read)(pf::Reader& in, UdeParamDef& p);
};
void write_ude_int(pf::Writer& out, const UdeParamDef& p) { out.i32(static_cast<std::int32_t>(p.value.i)); }
void read_ude_int(pf::Reader& in, UdeParamDef& p) { p.value.i = in.i32(); }
void write_ude_double(pf::Writer& out, const UdeParamDef& p) { out.f64(p.value.d); }
void read_ude_double(pf::Reader& in, UdeParamDef& p) { p.value.d = in.f64(); }
void write_ude_text(pf::Writer& out, const UdeParamDef& p) { out.str(p.value.s); }
void read_ude_text(pf::Reader& in, UdeParamDef& p) {
    p.value.s = read_limited(in, kMaxUdeString, "an event string over 132 bytes");
}
// The choices go out with the event, because the event owns its copy of them; the reader can then
// rebuild the option from the row alone.
void write_ude_option(pf::Writer& out, const UdeParamDef& p) {
    out.str(p.value.s);
    out.u32(static_cast<std::uint32_t>(p.choices.size()));
    for (const std::string& c : p.choices) out.str(c);
}
// The chosen text comes before the choices, so it cannot be tested against them here.
// read_saved_ude checks the fit once both have been read.
void read_ude_option(pf::Reader& in, UdeParamDef& p) {
    read_ude_text(in, p);
    const std::uint32_t n = in.u32();
    if (n == 0 || n > kMaxUdeChoices) throw pf::FormatError("an option of no or too many choices");
    for (std::uint32_t k = 0; k < n; ++k) {
        p.choices.push_back(read_limited(in, kMaxUdeString, "a choice over 132 bytes"));
        // Each choice is compared with those before it as it arrives; kMaxUdeChoices, checked
        // above, bounds the work.
        for (std::uint32_t j = 0; j < k; ++j)
            if (p.choices[j] == p.choices[k]) throw pf::FormatError("a choice given twice");
    }
}
void write_ude_xyz(pf::Writer& out, const UdeParamDef& p) {
    for (double v : p.value.xyz) out.f64(v);
}
void read_ude_xyz(pf::Reader& in, UdeParamDef& p) {
    for (double& v : p.value.xyz) v = in.f64();
}
// Integers and booleans share one form, as do the two kinds of triple. A new letter needs a row
// here: the writer uses the looked-up row without a null test, and the reader refuses letters that
// have none.
constexpr UdeValueKind kUdeValueKinds[] = {
    {'i', write_ude_int, read_ude_int},       {'b', write_ude_int, read_ude_int},
    {'d', write_ude_double, read_ude_double}, {'s', write_ude_text, read_ude_text},
    {'o', write_ude_option, read_ude_option}, {'p', write_ude_xyz, read_ude_xyz},
    {'v', write_ude_xyz, read_ude_xyz},
};
const UdeValueKind* ude_value_kind(char letter) {
    for (const UdeValueKind& k : kUdeValueKinds)
        if (k.letter == letter) return &k;
    return nullptr;
}

// The order of the fields written here is the order read_ude_section and read_saved_ude expect, so
// the three must change together.
void write_ude_section(pf::Writer& out, const pf::SaveContext& ctx) {
    const OM_class_t set_class = classes().ude_set;
    const std::string file = ude_definition_file(ctx.part);
    bool any = !file.empty();
    // The search stops at the first object with a row. A part with neither a definition file nor
    // any set row writes nothing to the section.
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) any = ude_sets().find(ctx.objects[i]) != nullptr;
    if (!any) return;
    pf::write_object_rows(out, ctx, true, [&](pf::Writer& row, tag_t t) {
        // The part's own row holds only the file's path and never a set's fields; the reader tells
        // the two forms apart by the same comparison.
        if (t == ctx.part) {
            if (!file.empty()) row.str(file);
            return;
        }
        const UdeSetRow* s = ude_sets().find(t);
        const objects::Object* o = s ? objects::find(t) : nullptr;
        // A row whose object is gone or is no event set is passed over, since the reader would
        // reject it as corrupt.
        if (!o || o->cls != set_class) return;
        row.u32(static_cast<std::uint32_t>(s->type));
        row.u8(s->marked ? 1 : 0);
        row.u32(static_cast<std::uint32_t>(s->events.size()));
        for (const UdeEvent& e : s->events) {
            row.str(e.name);
            row.u32(static_cast<std::uint32_t>(e.params.size()));
            for (const UdeParamDef& p : e.params) {
                row.str(p.name);
                // The letter goes before the value because the reader picks the value's read
                // function by it.
                row.u8(static_cast<std::uint8_t>(p.letter));
                row.u8(p.optional ? 1 : 0);
                row.u8(p.on ? 1 : 0);
                ude_value_kind(p.letter)->write(row, p);
            }
        }
    });
}

bool read_flag(pf::Reader& in) {
    const std::uint8_t v = in.u8();
    if (v > 1) throw pf::FormatError("a flag other than 0 or 1");
    return v == 1;
}

// Builds an event from the row without its pointer and throws on the first broken rule. It makes
// no object and touches no table, so a throw leaves nothing to undo.
UdeEvent read_saved_ude(pf::Reader& in) {
    UdeEvent e;
    e.name = in.str();
    if (!ude_name_valid(e.name)) throw pf::FormatError("an event without a valid name");
    const std::uint32_t m = in.u32();
    // Checked before the loop, so a damaged count cannot drive it.
    if (m > kMaxUdeParams) throw pf::FormatError("an event of too many parameters");
    for (std::uint32_t k = 0; k < m; ++k) {
        UdeParamDef p;
        p.name = in.str();
        if (!ude_name_valid(p.name)) throw pf::FormatError("an event parameter without a valid name");
        p.letter = static_cast<char>(in.u8());
        const UdeValueKind* kind = ude_value_kind(p.letter);
        if (!kind) throw pf::FormatError("an event parameter of no type letter");
        p.optional = read_flag(in);
        p.on = read_flag(in);
        // PATH_ude_set_param_toggle refuses a parameter that is not optional; a file is held to
        // the same rule.
        if (!p.optional && !p.on) throw pf::FormatError("a parameter that is not optional switched off");
        kind->read(in, p);
        // Must follow the read: for an option the fit depends on choices that the read has only
        // just filled in.
        if (!ude_value_fits(p, p.value)) throw pf::FormatError("an event parameter's value it cannot take");
        e.params.push_back(std::move(p));
    }
    // The form concerns the parameters together, so it can be tested only after the last one is
    // in.
    if (ude_form_problem(e.name, e.params)) throw pf::FormatError("an event's parameters break its form");
    return e;
}

// Works in two passes. All rows are first parsed into locals, and only then are the definition
// file, the objects and the tables set. A malformed row therefore throws before any of these has
// changed.
void read_ude_section(pf::Reader& in, pf::LoadContext& ctx) {
    const OM_class_t set_class = classes().ude_set;
    std::string file;
    std::vector<std::pair<tag_t, UdeSetRow>> sets;
    pf::read_rows(in, ctx, {"event set", 5, true}, [&](tag_t t, pf::Reader& row) {
        if (t == ctx.part) {
            file = read_limited(row, kMaxTypeName, "a definition file name over 4,096 bytes");
            if (file.empty()) throw pf::FormatError("an empty definition file name");
        } else {
            if (objects::require(t).cls != set_class) throw pf::FormatError("events of an object that is no set");
            UdeSetRow s;
            const std::uint32_t type = row.u32();
            // The upper bound is tested before the cast, so that a number such as 0x80000001 never
            // reaches int as a negative value.
            if (type > 0x7FFFFFFFu || !valid_set_type(static_cast<int>(type)))
                throw pf::FormatError("an event set of no set type");
            s.type = static_cast<int>(type);
            s.marked = read_flag(row);
            const std::uint32_t n = row.u32();
            // An event takes at least 8 bytes, its name's length and its parameter count. With 80
            // bytes left a count above 10 is refused at once instead of being run through.
            if (n > kMaxSavedUdes || n > row.left() / 8) throw pf::FormatError("a count of events the row cannot hold");
            for (std::uint32_t i = 0; i < n; ++i) s.events.push_back(read_saved_ude(row));
            sets.emplace_back(t, std::move(s));
        }
        // Covers both forms of row, the part's as well as a set's.
        if (!row.done()) throw pf::FormatError("an event set with bytes left over");
    });
    if (!file.empty()) set_ude_definition_file(ctx.part, file);
    const OM_class_t ude_class = classes().ude;
    for (auto& [t, s] : sets) {
        for (UdeEvent& e : s.events) {
            // The pointers are made anew on each load, so one kept from before the part was saved
            // does not name the loaded event. Each goes into the holder index under the set's tag
            // before the row is moved into the table.
            e.handle = make_untagged(ude_class, ctx.part, e.name);
            ude_holders().write().set_of[e.handle] = t;
        }
        ude_sets()[t] = std::move(s);
    }
}

// Registered during static initialisation; the four letters are the section's name in the part
// file.
const bool ude_section_registered =
    (pf::register_section({{'C', 'A', 'M', 'U'}, write_ude_section, read_ude_section}), true);

}  // namespace
}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

// Returns the parameter index under which the object keeps its set of this kind, or 0 for none.
// set_events_of reads the set's tag at that index.
int PATH_ask_ude_set_index(const void* object, int kind) {
    auto call = HOST_ENTRY(object, kind);
    const hc::Pointed o = hc::pointed(call, object, false);
    const hc::Classes& c = hc::classes();
    // Operations of these three classes have no start or end set here; both kinds give 0 for them.
    const bool own_set_class = o.cls == c.mmcop || o.cls == c.lmcop || o.cls == c.wemcop;
    // Candidates in order of preference: the first one the object has wins. An object without 114
    // but with 121 gives 121 for the start kind.
    static constexpr int kStart[] = {114, 121};
    static constexpr int kEnd[] = {115, 122};
    static constexpr int kOperation[] = {1600};
    // Every case below that goes on sets both the array and its length, and the others return, so
    // the loop never meets a null array. The length must match the array chosen.
    const int* first = nullptr;
    std::size_t n = 0;
    switch (kind) {
        case PATH_UDE_KIND_START:
            if (own_set_class) return 0;
            first = kStart, n = 2;
            break;
        case PATH_UDE_KIND_END:
            if (own_set_class) return 0;
            first = kEnd, n = 2;
            break;
        case PATH_UDE_KIND_OPERATION: first = kOperation, n = 1; break;
        default: return 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (PARAM_ask_index_state(object, first[i]) != PARAM_INDEX_UNAVAILABLE) return first[i];
    return 0;
}

// Tells what type a set of this kind has for the object, not that the object has one. Start and
// end are the same for all classes; the operation kind depends on the class and gives 0 for
// classes other than the three.
int PATH_ask_ude_set_type(const void* object, int kind) {
    auto call = HOST_ENTRY(object, kind);
    const hc::Pointed o = hc::pointed(call, object, false);
    const hc::Classes& c = hc::classes();
    switch (kind) {
        case PATH_UDE_KIND_START: return PATH_UDE_SET_START;
        case PATH_UDE_KIND_END: return PATH_UDE_SET_END;
        case PATH_UDE_KIND_OPERATION:
            if (o.cls == c.mmcop) return PATH_UDE_SET_MILL;
            if (o.cls == c.lmcop) return PATH_UDE_SET_LATHE;
            if (o.cls == c.wemcop) return PATH_UDE_SET_WEDM;
            return 0;
        default: return 0;
    }
}

// The set is made in the work part and is not attached to anything: no object's set index is
// changed here. Both checks come before the object is made, so a refusal leaves none behind.
void* PATH_ud_entity_create(int set_type) {
    auto call = HOST_ENTRY(set_type);
    if (!hc::valid_set_type(set_type)) call.fail(HOST_ERR_BAD_ARGUMENT, "no set type %d", set_type);
    const hc::tag_t part = host::parts::work_part();
    if (!part) call.fail(PART_ERR_NO_WORK_PART, "there is no work part");
    const hc::tag_t t = hc::make_object(hc::classes().ude_set, part, "");
    hc::ude_sets()[t].type = set_type;
    // The object table gives out const pointers, while the C interface hands out plain ones; the
    // cast only bridges the two.
    return const_cast<host::objects::Object*>(host::objects::find(t));
}

void* PATH_ud_entity_copy(const void* set) {
    auto call = HOST_ENTRY(set);
    const hc::tag_t from = hc::require_set(call, set);
    // Taken by value, so the new object and row made below cannot disturb what is being copied. A
    // set without a row is copied as an empty one of type 0.
    const hc::UdeSetRow source = hc::ude_sets().find(from) ? *hc::ude_sets().find(from) : hc::UdeSetRow{};
    // The copy goes to the part of its source, which need not be the work part.
    const hc::tag_t part = host::objects::find(from)->part;
    const hc::tag_t t = hc::make_object(hc::classes().ude_set, part, "");
    hc::UdeSetRow row;
    row.type = source.type;
    row.marked = source.marked;
    for (const hc::UdeEvent& e : source.events) {
        // Name, parameters, current values and switches are carried over, but the pointer must be
        // replaced: an event belongs to one set, and the holder index has one entry per pointer.
        hc::UdeEvent copy = e;
        copy.handle = hc::make_untagged(hc::classes().ude, part, e.name);
        hc::ude_holders().write().set_of[copy.handle] = t;
        row.events.push_back(std::move(copy));
    }
    hc::ude_sets()[t] = std::move(row);
    return const_cast<host::objects::Object*>(host::objects::find(t));
}

int PATH_ud_entity_ask_type(const void* set) {
    auto call = HOST_ENTRY(set);
    const hc::UdeSetRow* row = hc::ude_sets().find(hc::require_set(call, set));
    return row ? row->type : 0;
}

int PATH_ud_entity_ask_count(const void* set) {
    auto call = HOST_ENTRY(set);
    const hc::UdeSetRow* row = hc::ude_sets().find(hc::require_set(call, set));
    return row ? static_cast<int>(row->events.size()) : 0;
}

// Indices run from 0 in set order. A set without a row has no valid index, so it raises like any
// index out of range.
void* PATH_ud_entity_ask_ude(const void* set, int index) {
    auto call = HOST_ENTRY(set, index);
    const hc::UdeSetRow* row = hc::ude_sets().find(hc::require_set(call, set));
    if (!row || index < 0 || static_cast<std::size_t>(index) >= row->events.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "no event %d in the set", index);
    return const_cast<void*>(row->events[static_cast<std::size_t>(index)].handle);
}

void PATH_ud_entity_set_mark(void* set, int on) {
    auto call = HOST_ENTRY(set, on);
    hc::ude_sets()[hc::require_set(call, set)].marked = on != 0;
}

int PATH_ud_entity_ask_mark(const void* set) {
    auto call = HOST_ENTRY(set);
    const hc::UdeSetRow* row = hc::ude_sets().find(hc::require_set(call, set));
    return row && row->marked ? 1 : 0;
}

// Appends an event with the definition's defaults to the set. The set, the handle and the name are
// all checked before the event's object is made.
void* PATH_ude_create(void* set, MOM_POST_ude_defs_t defs, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, set, defs);
    call.need(name, "the name");
    const hc::tag_t t = hc::require_set(call, set);
    call.need(defs, "the definitions");
    const hc::UdeDefinitions* d = hc::ude_definitions_of(defs);
    if (!d) call.fail(HOST_ERR_BAD_ARGUMENT, "the handle names no event definitions");
    const hc::UdeDef* def = d->find(name);
    if (!def) call.fail(CAM_ERR_UDE_NOT_DEFINED, "the definitions have no event %s", name);
    hc::UdeEvent e;
    e.name = def->name;
    // A copy, so later edits to this event do not reach the definition or other events made from
    // it.
    e.params = def->params;
    e.handle = hc::make_untagged(hc::classes().ude, host::objects::find(t)->part, def->name);
    hc::ude_holders().write().set_of[e.handle] = t;
    // Kept before the event is moved into the row, as the local is not to be read after that.
    void* made = const_cast<void*>(e.handle);
    hc::ude_sets()[t].events.push_back(std::move(e));
    return made;
}

// Returns 1 when the event was in this set and is gone, 0 when it was not, even if it is live in
// another set. Only a null pointer or a bad set raises.
int PATH_ud_entity_remove_ude(void* set, void* event) {
    auto call = HOST_ENTRY(set, event);
    const hc::tag_t t = hc::require_set(call, set);
    call.need(event, "the event");
    const hc::UdeSetRow* row = hc::ude_sets().find(t);
    if (!row) return 0;
    for (std::size_t i = 0; i < row->events.size(); ++i) {
        if (row->events[i].handle != event) continue;
        // The row is taken for change only once the event is found, so a miss changes nothing.
        // Later events move down one place.
        auto& events = hc::ude_sets()[t].events;
        events.erase(events.begin() + static_cast<long>(i));
        // The index entry goes before the object is dropped, so it never names a pointer that is
        // already gone.
        hc::ude_holders().write().set_of.erase(event);
        hc::drop_untagged(event);
        return 1;
    }
    return 0;
}

void PATH_ud_entity_remove_all(void* set) {
    auto call = HOST_ENTRY(set);
    const hc::tag_t t = hc::require_set(call, set);
    const hc::UdeSetRow* row = hc::ude_sets().find(t);
    // An empty set returns here without being marked as changed.
    if (!row || row->events.empty()) return;
    // The pointers are gathered first because clearing the row destroys the only ordered list of
    // them, and each still has to leave the index and be dropped.
    std::vector<const void*> gone;
    for (const hc::UdeEvent& e : row->events) gone.push_back(e.handle);
    hc::ude_sets()[t].events.clear();
    auto& holders = hc::ude_holders().write().set_of;
    for (const void* e : gone) {
        holders.erase(e);
        hc::drop_untagged(e);
    }
}

// The one event query that takes a null or dead pointer without raising: it answers 0.
int PATH_ude_is_live(const void* event) {
    HOST_ENTRY(event);
    return hc::ude_alive(event) ? 1 : 0;
}

void* PATH_ude_ask_set(const void* event) {
    auto call = HOST_ENTRY(event);
    return const_cast<host::objects::Object*>(host::objects::find(hc::locate_ude(call, event).set));
}

// The text is the table's own, not a copy. Callers should copy it before changing the event or its
// set; the same goes for the other calls here that return text or coordinates.
const char* PATH_ude_ask_name(const void* event) {
    auto call = HOST_ENTRY(event);
    return hc::read_ude(call, event).name.c_str();
}

int PATH_ude_ask_param_count(const void* event) {
    auto call = HOST_ENTRY(event);
    return static_cast<int>(hc::read_ude(call, event).params.size());
}

const char* PATH_ude_ask_param_name(const void* event, int position) {
    auto call = HOST_ENTRY(event, position);
    return hc::ude_param_at(call, hc::read_ude(call, event), position).name.c_str();
}

// The name must match exactly, case included. A missing name raises instead of giving -1.
int PATH_ude_find_param(const void* event, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, event);
    call.need(name, "the name");
    const hc::UdeEvent& e = hc::read_ude(call, event);
    for (std::size_t i = 0; i < e.params.size(); ++i)
        if (e.params[i].name == name) return static_cast<int>(i);
    call.fail(CAM_ERR_UDE_NO_PARAM, "the event %s has no parameter %s", e.name.c_str(), name);
}

// The type is the letter's character code, for example 'd' for a double.
int PATH_ude_ask_param_type(const void* event, int position) {
    auto call = HOST_ENTRY(event, position);
    return hc::ude_param_at(call, hc::read_ude(call, event), position).letter;
}

int PATH_ude_is_param_optional(const void* event, int position) {
    auto call = HOST_ENTRY(event, position);
    return hc::ude_param_at(call, hc::read_ude(call, event), position).optional ? 1 : 0;
}

int PATH_ude_ask_param_toggle(const void* event, int position) {
    auto call = HOST_ENTRY(event, position);
    return hc::ude_param_at(call, hc::read_ude(call, event), position).on ? 1 : 0;
}

void PATH_ude_set_param_toggle(void* event, int position, int on) {
    auto call = HOST_ENTRY(event, position, on);
    // Checked on the row as read, so refusing a parameter that is not optional leaves no change
    // behind.
    const hc::UdeParamDef& p = hc::ude_param_at(call, hc::read_ude(call, event), position);
    if (!p.optional) call.fail(HOST_ERR_BAD_ARGUMENT, "the parameter %s is not optional", p.name.c_str());
    hc::ude_param_to_change(call, event, position).on = on == 1;
}

int PATH_ude_ask_integer(const void* event, int position) {
    auto call = HOST_ENTRY(event, position);
    return static_cast<int>(hc::ude_typed(call, event, position, "ib").value.i);
}

// All the setters follow this path: copy the current value of a parameter of the right type, set
// one member, and let store_ude_value test and store it.
void PATH_ude_set_integer(void* event, int position, int value) {
    auto call = HOST_ENTRY(event, position, value);
    hc::UdeValue v = hc::ude_typed(call, event, position, "ib").value;
    v.i = value;
    hc::store_ude_value(call, event, position, "ib", v);
}

double PATH_ude_ask_double(const void* event, int position) {
    auto call = HOST_ENTRY(event, position);
    return hc::ude_typed(call, event, position, "d").value.d;
}

void PATH_ude_set_double(void* event, int position, double value) {
    auto call = HOST_ENTRY(event, position, value);
    hc::UdeValue v = hc::ude_typed(call, event, position, "d").value;
    v.d = value;
    hc::store_ude_value(call, event, position, "d", v);
}

// For an option this is the choice now selected.
const char* PATH_ude_ask_string(const void* event, int position) {
    auto call = HOST_ENTRY(event, position);
    return hc::ude_typed(call, event, position, "so").value.s.c_str();
}

// A text that an option cannot take raises CAM_ERR_UDE_BAD_CHOICE; for a plain string the error is
// CAM_ERR_UDE_BAD_VALUE.
void PATH_ude_set_string(void* event, int position, const char* value) {
    auto call = HOST_ENTRY_TEXT(value, event, position);
    call.need(value, "the value");
    hc::UdeValue v = hc::ude_typed(call, event, position, "so").value;
    v.s = value;
    hc::store_ude_value(call, event, position, "so", v);
}

// Points at three doubles inside the event's row.
const double* PATH_ude_ask_xyz(const void* event, int position) {
    auto call = HOST_ENTRY(event, position);
    return hc::ude_typed(call, event, position, "pv").value.xyz.data();
}

void PATH_ude_set_xyz(void* event, int position, const double value[3]) {
    auto call = HOST_ENTRY(event, position, value);
    call.need(value, "the value");
    hc::UdeValue v = hc::ude_typed(call, event, position, "pv").value;
    v.xyz = {value[0], value[1], value[2]};
    hc::store_ude_value(call, event, position, "pv", v);
}

// Joins the start set, the operation's own set, the path and the end set into one list in that
// order. With one start event, three path events and one end event the indices read -1, 0, 1, 2,
// -1.
void CAM_OPER_ask_post_events(unsigned int operation, int* count, CAM_post_event_t** events) {
    auto call = HOST_ENTRY(operation, count, events);
    call.need(count, "the count");
    call.need(events, "the events");
    const host::objects::Object* o = host::objects::find(operation);
    if (!o) call.fail(HOST_ERR_DEAD_TAG, "tag %u is no live object", operation);
    const void* oper = o;
    // Called for its check alone; the result is not used.
    hc::operation(call, oper, false);
    std::vector<CAM_post_event_t> out;
    for (const void* e : hc::set_events_of(oper, PATH_UDE_KIND_START))
        out.push_back({CAM_POST_START_UDE, const_cast<void*>(e), -1});
    // A machining operation's own events open its path, as the start set's.
    for (const void* e : hc::set_events_of(oper, PATH_UDE_KIND_OPERATION))
        out.push_back({CAM_POST_START_UDE, const_cast<void*>(e), -1});
    const int n = CAM_PATH_ask_event_count(operation);
    // Path entries carry their index in the path and no pointer, while set events carry a pointer
    // and -1.
    for (int i = 0; i < n; ++i) out.push_back({CAM_POST_PATH, nullptr, i});
    for (const void* e : hc::set_events_of(oper, PATH_UDE_KIND_END))
        out.push_back({CAM_POST_END_UDE, const_cast<void*>(e), -1});
    *count = 0;
    *events = nullptr;
    // The outputs were cleared just above, so an operation with no events gives 0 and null, with
    // no block allocated.
    if (out.empty()) return;
    auto* block = static_cast<CAM_post_event_t*>(
        hc::cmem_alloc(call, 1, out.size() * sizeof(CAM_post_event_t), __LINE__, "cam_ude"));
    // The list is built in a vector and copied out because the block goes to the caller and must
    // outlast this call. Count and pointer are set last, so they stay 0 and null if the allocation
    // raises.
    std::memcpy(block, out.data(), out.size() * sizeof(CAM_post_event_t));
    *count = static_cast<int>(out.size());
    *events = block;
}

}  // extern "C"

// Product definitions, their instances and leaders (the drafting library's
// SMSP_ and LEADER_ routines).
#include "host/apps/drawing/product_defs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/part_file.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_rules.h"

namespace {

using tag_t = unsigned int;

// Keeps the data of product definitions, their instances and leaders in three maps keyed by object
// tag, beside the host objects that carry their class and part. The C routines check their
// arguments, find the record through pd_of, inst_of or leader_of, and hand out copies in blocks
// that the caller frees. A definition must exist before its instances, and an owner before its
// leaders; a leader names its owner from creation but joins an instance's list through
// SMSP_INST_add_leader. Leader settings can be laid by LEADER_init_standard_segments and then
// joined by LEADER__create_standard_attach_points before LEADER_create copies them. The section
// writer and reader at the middle carry the same records to and from the part file.
const OM_class_t kPdClass = host::objects::register_class(SMSP_PD_CLASS_NAME, OM_CLASS_RM_ENTITY);
const OM_class_t kInstClass = host::objects::register_class(SMSP_INST_CLASS_NAME, OM_CLASS_RM_ENTITY);
const OM_class_t kLeaderClass = host::objects::register_class(LEADER_CLASS_NAME, OM_CLASS_RM_ENTITY);

// One value of an attribute. The type decides whether the text is handed out (text and code
// values, see handed_attribute); the integer and the real are stored and handed out whatever the
// type is.
struct Value {
    int type = 0;
    std::string label;
    int integer = 0;
    double real = 0.0;
    std::string text;
};
// The same shape serves the host's table, the attributes stored with a definition and the rows of
// the part file, so a new field has to be carried through attribute_of, handed_attribute,
// write_section and read_section alike.
struct Attribute {
    int type = 0;
    std::string label;
    std::string name;
    std::vector<Value> values;
};
struct Definition {
    tag_t part = 0;
    std::string name;
    std::vector<tag_t> geometry;
    std::vector<Attribute> attributes;
    bool retained = true;
    // In order of creation: SMSP_PD_create_instance appends here and delete_instance takes the tag
    // out again. It is the other half of Instance::pd, and the two must change together.
    std::vector<tag_t> instances;
};
struct Instance {
    tag_t pd = 0;
    int type = 0;
    std::array<double, 3> origin{};
    // SMSP_PD_create_instance leaves the identity in place; a row of the part file replaces it.
    std::array<double, 9> orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The attached leaders, in the order they were added. A leader that was created for the
    // instance but not added is known by its owner tag alone.
    std::vector<tag_t> leaders;
};
// A segment as a leader keeps it: its start and end records (the start of
// a segment given with its end alone is where the one before ends, the
// first segment's the leader's origin record).
struct Segment {
    LEADER_point_t start{};
    LEADER_point_t end{};
    // Kept as given. LEADER_init_standard_segments puts 2 on the last segment and 0 on those
    // before it; old_segments puts 2 on its single segment.
    int next = 0;
    // From 0 to 3; LEADER_create refuses other values.
    int terminator = 0;
};
// The tolerancing settings of a leader, kept as given.
struct Settings {
    // From 0, the default, to 4, as LEADER_create checks.
    int attachment = 0;
    // Held as 0 or 1: LEADER_create turns a nonzero value into 1 and takes it only for a leader of
    // exactly two segments.
    int two_segment = 0;
    unsigned char flag_a = 0, flag_b = 0;
    double value_a = 0, dot_size = 0, arrow_length = 0, arrow_angle = 0, value_b = 0;
    int second_item = 0;
    std::array<int, 3> words_a{}, words_b{};
};
// A leader's own copy of what LEADER_create was given. After creation it holds at least one
// segment, and LEADER_ask_spec and the part file rely on that.
struct Leader {
    tag_t owner = 0;
    std::array<double, 3> origin{};
    // The end of the last segment, copied by LEADER_create so that LEADER_ask_points can answer
    // without the segments. A change to the last segment has to be made here too.
    std::array<double, 3> end{};
    int setting = 0;
    std::vector<Segment> segments;
    std::array<double, 9> orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int side = -1;
    tag_t view = 0;
    // The leader owns this object: LEADER_create makes it and destroy_leader destroys it with the
    // leader.
    tag_t matrix = 0;  // a matrix object of the orientation, or 0
    Settings settings;
};
// Ordered maps, so walks go by ascending tag. Their nodes stay put while other records come and
// go, so a reference from pd_of, inst_of or leader_of holds until its own record is erased.
struct State {
    std::map<tag_t, Definition> pds;
    std::map<tag_t, Instance> instances;
    std::map<tag_t, Leader> leaders;
};
State& state() { return host::model_state<State>("product definitions"); }
// Look-ups go through this const view, where operator[] is not available and so cannot add an
// empty record for an unknown tag.
const State& read() { return const_cast<const State&>(state()); }
// Asks for the state once while the program's statics are set up, so that it is known under its
// name before the first routine runs; the comma expression merely gives the constant a value.
const bool registered = (state(), true);

// The host's table of product attributes.
const std::vector<Attribute>& table() {
    // Built at the first call and shared afterwards; callers get copies through handed_attribute.
    // The braces fill an attribute as type, label, name, values and a value as type, label,
    // integer, real, text. Look-up goes by name, not label: "Surface finish" is found as FINISH.
    // TOLERANCE is the entry with two values, the text H7 and the real 0.025.
    static const std::vector<Attribute> t = {
        {0, "Material", "MATERIAL", {{SMSP_ATT_VALUE_TEXT, "Value", 0, 0.0, "STEEL"}}},
        {0, "Surface finish", "FINISH", {{SMSP_ATT_VALUE_CODE, "Code", 0, 0.0, "GROUND"}}},
        {1, "Quantity", "QUANTITY", {{SMSP_ATT_VALUE_INTEGER, "Count", 1, 0.0, ""}}},
        {2, "Mass (kg)", "MASS", {{SMSP_ATT_VALUE_REAL, "Amount", 0, 0.0, ""}}},
        {3,
         "Tolerance class",
         "TOLERANCE",
         {{SMSP_ATT_VALUE_TEXT, "Value", 0, 0.0, "H7"}, {SMSP_ATT_VALUE_REAL, "Amount", 0, 0.025, ""}}},
    };
    return t;
}

// Copies a host text through a buffer with one extra byte for the terminator. The callers test for
// null beforehand.
std::string text_of(TEXT_p_t text) {
    std::vector<char> buffer(static_cast<std::size_t>(TEXT_strlen(text)) + 1);
    TEXT_strcpy(buffer.data(), text);
    return buffer.data();
}

bool finite3(const double p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Two checks in turn: the tag must be a live object of the class, and the map must hold a record
// for it. The code after call.fail relies on that call never returning, since it uses the found
// entry at once.
const Definition& pd_of(const host::Call& call, tag_t pd) {
    call.live_of_class(pd, kPdClass, "a product definition");
    const auto found = read().pds.find(pd);
    if (found == read().pds.end()) call.fail(HOST_ERR_WRONG_CLASS, "tag %u holds no product definition", pd);
    return found->second;
}
const Instance& inst_of(const host::Call& call, tag_t instance) {
    call.live_of_class(instance, kInstClass, "a product definition instance");
    const auto found = read().instances.find(instance);
    if (found == read().instances.end()) call.fail(HOST_ERR_WRONG_CLASS, "tag %u holds no instance", instance);
    return found->second;
}

// Other services whose objects take leaders (product definition instances
// always do).
std::vector<bool (*)(unsigned int)>& other_owners() {
    // A static inside the function is built at its first use, so accept_leader_owners works even
    // when called from the static set-up of another source file, whatever order those run in.
    static std::vector<bool (*)(unsigned int)> owners;
    return owners;
}
// Asks the registered tests in turn until one accepts the object; with none registered the answer
// is false.
bool other_owner(tag_t object) {
    const auto& owners = other_owners();
    return std::any_of(owners.begin(), owners.end(), [object](auto is_owner) { return is_owner(object); });
}
// The other services are asked first because inst_of raises for whatever is not an instance. The
// tests see live objects only, and an owner that nobody accepts gets the error for a wrong
// instance.
void need_leader_owner(const host::Call& call, tag_t owner) {
    if (host::objects::is_alive(owner) && other_owner(owner)) return;
    inst_of(call, owner);
}

// Does nothing for a tag without a leader record. The objects are tested for life first, so a
// record whose object or matrix has already gone can still be cleared. The record is erased last
// because the matrix tag is read from it.
void destroy_leader(tag_t leader) {
    State& s = state();
    const auto found = s.leaders.find(leader);
    if (found == s.leaders.end()) return;
    if (host::objects::is_alive(leader)) host::objects::destroy(leader);
    if (found->second.matrix != 0 && host::objects::is_alive(found->second.matrix))
        host::objects::destroy(found->second.matrix);
    s.leaders.erase(found);
}

const Leader& leader_of(const host::Call& call, tag_t leader) {
    call.live_of_class(leader, kLeaderClass, "a leader");
    const auto found = read().leaders.find(leader);
    if (found == read().leaders.end()) call.fail(HOST_ERR_WRONG_CLASS, "tag %u holds no leader", leader);
    return found->second;
}

// The matrix of a live leader, for ES_ask_matrix_tag_of_entity.
unsigned int matrix_of_leader(unsigned int object) {
    // The answer is 0 both for a tag that is no leader and for a leader without a matrix object,
    // such as one read from a row that ends after the setting.
    const auto found = read().leaders.find(object);
    return found == read().leaders.end() ? 0 : found->second.matrix;
}
const bool matrix_registered = (host::wcs::register_matrix_of(matrix_of_leader), true);

// Copies the caller's record deeply, so nothing here refers to its memory afterwards. A null
// label, name or text becomes an empty string, and is later handed out as an empty text, not as
// null. The values pointer must address as many values as the count says.
Attribute attribute_of(const SMSP_ATT_t& a) {
    Attribute out;
    out.type = a.type;
    if (a.label) out.label = text_of(a.label);
    if (a.name) out.name = text_of(a.name);
    for (int i = 0; i < a.n_values; ++i) {
        const SMSP_ATT_value_t& v = a.values[i];
        out.values.push_back({v.type, v.label ? text_of(v.label) : std::string(), v.integer_value, v.real_value,
                              v.text_value ? text_of(v.text_value) : std::string()});
    }
    return out;
}

// Frees what a handed-out attribute holds so far (fields still null are
// skipped); used when making it failed part way, so errors are swallowed.
void drop_attribute(SMSP_ATT_p_t a) noexcept {
    try {
        // The count tells how many values have been begun, not finished; handed_attribute keeps it
        // so.
        for (int i = 0; a->values && i < a->n_values; ++i) {
            if (a->values[i].label) TEXT_free(a->values[i].label);
            if (a->values[i].text_value) TEXT_free(a->values[i].text_value);
        }
        if (a->values) SM_free(a->values);
        if (a->label) TEXT_free(a->label);
        if (a->name) TEXT_free(a->name);
        SM_free(a);
    } catch (...) {
    }
}

// A new host attribute: all of it, or nothing when a step raises.
SMSP_ATT_p_t handed_attribute(const Attribute& a) {
    // Allocated ahead of the try block, as there is nothing to give back if this first step fails.
    // The next line makes every pointer null, which drop_attribute needs to tell what exists.
    auto* out = static_cast<SMSP_ATT_p_t>(SM_alloc(sizeof(SMSP_ATT_t)));
    *out = SMSP_ATT_t{a.type, nullptr, nullptr, 0, nullptr};
    try {
        out->label = TEXT_create_string(a.label.c_str());
        out->name = TEXT_create_string(a.name.c_str());
        if (!a.values.empty()) {
            out->values = static_cast<SMSP_ATT_value_t*>(SM_alloc(sizeof(SMSP_ATT_value_t) * a.values.size()));
            std::memset(out->values, 0, sizeof(SMSP_ATT_value_t) * a.values.size());
            for (std::size_t i = 0; i < a.values.size(); ++i) {
                const Value& v = a.values[i];
                // Integer and real values get a null text pointer, even where the stored text is
                // not null but empty.
                const bool texty = v.type == SMSP_ATT_VALUE_TEXT || v.type == SMSP_ATT_VALUE_CODE;
                // The count goes up before the value's texts are made, so that a failure between
                // them still frees the first. If the text of the second value fails, the count is
                // 2 and drop_attribute frees both texts of the first value and the label of the
                // second.
                out->n_values = static_cast<int>(i) + 1;
                out->values[i] = SMSP_ATT_value_t{v.type, nullptr, v.integer, v.real, nullptr};
                out->values[i].label = TEXT_create_string(v.label.c_str());
                if (texty) out->values[i].text_value = TEXT_create_string(v.text.c_str());
            }
        }
    } catch (...) {
        drop_attribute(out);
        throw;
    }
    return out;
}

// The data of a caller's record, checked: a name that fails the name check
// and attributes of no name raise HOST_ERR_BAD_ARGUMENT.
Definition definition_of(const host::Call& call, const SMSP_PD_data_t* data) {
    // Shared by SMSP_PD_create and SMSP_PD_set_data, so both keep the same rules. It only builds a
    // copy and changes no state; the part, the retained flag and the instances stay at their
    // defaults for the caller to fill in.
    call.need(data, "the product definition data");
    call.need(data->name, "the name");
    if (!SMSP_ROOT_is_valid_pd_name(data->name)) call.fail(HOST_ERR_BAD_ARGUMENT, "the name is not valid");
    if (data->n_geometry < 0 || data->n_attributes < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a negative count");
    Definition d;
    d.name = text_of(data->name);
    // A null array is accepted when its count is 0; the assignment below then copies an empty
    // range.
    if (data->n_geometry > 0) call.need(data->geometry, "the geometry");
    d.geometry.assign(data->geometry, data->geometry + data->n_geometry);
    if (data->n_attributes > 0) call.need(data->attributes, "the attributes");
    // Each entry of the array must be set: need raises on a null pointer and otherwise passes it
    // through to be copied.
    for (int i = 0; i < data->n_attributes; ++i) d.attributes.push_back(attribute_of(*call.need(data->attributes[i])));
    return d;
}

// Makes the bare object of the class in the part. The caller must add the record to its map, since
// the look-ups refuse an object without one.
tag_t new_object(OM_class_t cls, tag_t part) {
    host::objects::NewObject spec;
    spec.cls = cls;
    spec.part = part;
    return host::objects::create(spec);
}

// An empty list gives null, so a count of 0 goes with a null pointer and there is nothing to free.
// Otherwise the block belongs to whoever receives it.
tag_t* tag_block(const std::vector<tag_t>& tags) {
    if (tags.empty()) return nullptr;
    auto* out = static_cast<tag_t*>(SM_alloc(sizeof(tag_t) * tags.size()));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

// Takes an instance away with its leaders and its place in the definition's list; an unknown tag
// is passed over silently, so the public routine checks it first.
void delete_instance(tag_t instance) {
    State& s = state();
    const auto found = s.instances.find(instance);
    if (found == s.instances.end()) return;
    // Every leader made for the instance, also one not attached yet.
    host::product_defs::delete_leaders_of(instance);
    // Must come before the record is erased, because the definition's tag is read from it. This
    // shortens the very list that SMSP_PD_delete is working through, which is why that routine
    // walks a copy.
    if (auto pd = s.pds.find(found->second.pd); pd != s.pds.end()) std::erase(pd->second.instances, instance);
    s.instances.erase(found);
    if (host::objects::is_alive(instance)) host::objects::destroy(instance);
}

// ---- The part file: section "SMPD" --------------------------------------
// One row per product definition, instance and leader of the part, in the
// file's object order; a row starts with its kind (u8: 1 definition, 2
// instance, 3 leader):
//   definition: name (str), retained (u8), geometry (u32 count, object
//     numbers; objects not in the file are left out), attributes (u32
//     count; per attribute: type i32, label str, name str, values (u32
//     count; per value: type i32, label str, integer i32, real f64, text
//     str)), instances (u32 count, object numbers);
//   instance: definition (object number), type (i32), origin (3 f64),
//     orientation (9 f64), leaders (u32 count, object numbers);
//   leader: owner (object number), origin (3 f64), end (3 f64), setting
//     (i32); then the kept settings: matrix (object number, kNone for
//     none), orientation (9 f64), side (i32), view (object number or
//     kNone), segments (u32 count; per segment: start and end records,
//     next i32, terminator i32), and the tolerancing settings (attachment,
//     two-segment form i32, two flags u8, five f64, second item i32, six
//     words i32). A point record: object and owner (object numbers or
//     kNone), position (3 f64), kind and flag (i32). A leader row of an
//     older file ends after the setting: its one segment runs from the
//     origin to the end.
namespace pf = host::part_file;

const bool kinds_known = (host::part_rules::register_known_kind(kPdClass, 0, 0, 0, "SMPD"),
                          host::part_rules::register_known_kind(kInstClass, 0, 0, 0, "SMPD"),
                          host::part_rules::register_known_kind(kLeaderClass, 0, 0, 0, "SMPD"), true);

void write_numbers(pf::Writer& row, const pf::SaveContext& ctx, const std::vector<tag_t>& tags) {
    // The numbers are gathered first because the count stands before them in the row and must
    // match what follows. Of three tags with one not in the file, the row gets the count 2 and two
    // numbers, in the list's order.
    std::vector<std::uint32_t> numbers;
    for (tag_t t : tags)
        if (ctx.written(t)) numbers.push_back(ctx.index(t));
    row.u32(static_cast<std::uint32_t>(numbers.size()));
    for (std::uint32_t n : numbers) row.u32(n);
}

std::vector<tag_t> read_numbers(pf::Reader& row, const pf::LoadContext& ctx) {
    const std::uint32_t n = row.u32();
    std::vector<tag_t> out;
    // Passes each number straight to tag_of: write_numbers leaves absent objects out of a list, so
    // kNone is not expected here.
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(ctx.tag_of(row.u32()));
    return out;
}

// Marks "no object" in a single reference, where an entry cannot simply be left out; 0 stays free
// as an ordinary object number.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Tag 0 and an object that is not being written both become kNone, so a reference to something
// outside the file comes back as 0.
std::uint32_t number_of(const pf::SaveContext& ctx, tag_t t) {
    return t != 0 && ctx.written(t) ? ctx.index(t) : kNone;
}
tag_t tag_of_number(const pf::LoadContext& ctx, std::uint32_t n) { return n == kNone ? 0 : ctx.tag_of(n); }

// The order of the fields is the file format: read_point must take them in the same order, and
// kSegmentBytes counts their size.
void write_point(pf::Writer& row, const pf::SaveContext& ctx, const LEADER_point_t& p) {
    row.u32(number_of(ctx, p.object));
    row.u32(number_of(ctx, p.owner));
    for (double v : p.point) row.f64(v);
    row.i32(p.kind);
    row.i32(p.flag);
}
LEADER_point_t read_point(pf::Reader& row, const pf::LoadContext& ctx) {
    LEADER_point_t p{};
    p.object = tag_of_number(ctx, row.u32());
    p.owner = tag_of_number(ctx, row.u32());
    for (double& v : p.point) v = row.f64();
    p.kind = row.i32();
    p.flag = row.i32();
    return p;
}

// Writes the part of a leader row that follows the setting; write_section writes the kind, owner,
// origin, end and setting before it. read_leader mirrors this step by step, so a change to either
// belongs in both.
void write_leader(pf::Writer& row, const pf::SaveContext& ctx, const Leader& l) {
    row.u32(number_of(ctx, l.matrix));
    for (double v : l.orientation) row.f64(v);
    row.i32(l.side);
    row.u32(number_of(ctx, l.view));
    row.u32(static_cast<std::uint32_t>(l.segments.size()));
    for (const Segment& g : l.segments) {
        write_point(row, ctx, g.start);
        write_point(row, ctx, g.end);
        row.i32(g.next);
        row.i32(g.terminator);
    }
    const Settings& t = l.settings;
    row.i32(t.attachment);
    row.i32(t.two_segment);
    row.u8(t.flag_a);
    row.u8(t.flag_b);
    for (double v : {t.value_a, t.dot_size, t.arrow_length, t.arrow_angle, t.value_b}) row.f64(v);
    row.i32(t.second_item);
    for (int w : t.words_a) row.i32(w);
    for (int w : t.words_b) row.i32(w);
}

// A segment row is 2 * 28 + 8 bytes: a count beyond what is left is no count.
constexpr std::size_t kSegmentBytes = 2 * (4 + 4 + 24 + 8) + 8;

void read_leader(pf::Reader& row, const pf::LoadContext& ctx, Leader& l) {
    l.matrix = tag_of_number(ctx, row.u32());
    // The leader will own this object and destroy_leader will destroy it, so a number that leads
    // to an object of another type must not be taken over.
    if (l.matrix != 0 && host::objects::require(l.matrix).type != HOST_TYPE_MATRIX)
        throw pf::FormatError("a leader's matrix of another type");
    for (double& v : l.orientation) v = row.f64();
    l.side = row.i32();
    l.view = tag_of_number(ctx, row.u32());
    const std::uint32_t n = row.u32();
    // Checked before the loop starts to read. At 88 bytes a segment, 200 bytes left allow at most
    // 2, so a count of 3 is refused. Zero is refused because a leader has at least one segment.
    // The settings behind the segments also count as bytes left, so this is an upper bound and not
    // an exact test.
    if (n < 1 || n > row.left() / kSegmentBytes) throw pf::FormatError("a leader's segment count");
    l.segments.clear();
    for (std::uint32_t k = 0; k < n; ++k) {
        Segment g;
        g.start = read_point(row, ctx);
        g.end = read_point(row, ctx);
        g.next = row.i32();
        g.terminator = row.i32();
        l.segments.push_back(g);
    }
    Settings& t = l.settings;
    t.attachment = row.i32();
    t.two_segment = row.i32();
    t.flag_a = row.u8();
    t.flag_b = row.u8();
    // The list of addresses lets one loop fill the five fields in the order in which write_leader
    // wrote them.
    for (double* v : {&t.value_a, &t.dot_size, &t.arrow_length, &t.arrow_angle, &t.value_b}) *v = row.f64();
    t.second_item = row.i32();
    for (int& w : t.words_a) w = row.i32();
    for (int& w : t.words_b) w = row.i32();
}

// The one segment of a leader row of an older file.
void old_segments(Leader& l) {
    // Needs the origin and the end to have been read already. The matrix stays 0 and the other
    // settings keep their defaults.
    Segment g;
    g.start.kind = g.end.kind = 1;
    std::copy(l.origin.begin(), l.origin.end(), g.start.point);
    std::copy(l.end.begin(), l.end.end(), g.end.point);
    // The same mark that LEADER_init_standard_segments gives to a last segment.
    g.next = 2;
    l.segments = {g};
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Going through the file's objects, and not through the maps, gives the rows the file's object
    // order and leaves out records of objects that are not being written.
    std::vector<tag_t> rows;
    const State& s = read();
    for (tag_t t : ctx.objects)
        if (s.pds.count(t) || s.instances.count(t) || s.leaders.count(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        // The map that holds the tag decides the kind of the row. The number written first must
        // match the object's class, or read_section refuses the row.
        if (const auto d = s.pds.find(t); d != s.pds.end()) {
            row.u8(1);
            row.str(d->second.name);
            row.u8(d->second.retained ? 1 : 0);
            write_numbers(row, ctx, d->second.geometry);
            row.u32(static_cast<std::uint32_t>(d->second.attributes.size()));
            for (const Attribute& a : d->second.attributes) {
                row.i32(a.type);
                row.str(a.label);
                row.str(a.name);
                row.u32(static_cast<std::uint32_t>(a.values.size()));
                for (const Value& v : a.values) {
                    row.i32(v.type);
                    row.str(v.label);
                    row.i32(v.integer);
                    row.f64(v.real);
                    row.str(v.text);
                }
            }
            write_numbers(row, ctx, d->second.instances);
        } else if (const auto i = s.instances.find(t); i != s.instances.end()) {
            row.u8(2);
            // Written without the kNone way out, so the definition has to be in the file too;
            // SMSP_PD_create_instance makes the instance in the definition's own part.
            row.u32(ctx.index(i->second.pd));
            row.i32(i->second.type);
            for (double v : i->second.origin) row.f64(v);
            for (double v : i->second.orientation) row.f64(v);
            write_numbers(row, ctx, i->second.leaders);
        } else {
            // The tag was chosen because one of the three maps holds it, so after the two tests
            // above it must be a leader.
            const Leader& l = s.leaders.at(t);
            row.u8(3);
            // The owner is required here as well; LEADER_create puts the leader in its owner's
            // part.
            row.u32(ctx.index(l.owner));
            for (double v : l.origin) row.f64(v);
            for (double v : l.end) row.f64(v);
            row.i32(l.setting);
            write_leader(row, ctx, l);
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and moved into the model only after the checks at the end, so a bad
    // row or reference leaves the existing records as they were.
    State read_back;
    pf::read_rows(in, ctx, {"product definitions", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        const OM_class_t cls = host::objects::require(t).cls;
        const std::uint8_t kind = row.u8();
        // The kind in the row and the class of its object must agree; a row that fits none of the
        // three pairs is refused.
        if (kind == 1 && cls == kPdClass) {
            Definition d;
            // The part is not in the row: a definition belongs to the part being loaded.
            d.part = ctx.part;
            d.name = row.str();
            d.retained = row.u8() != 0;
            d.geometry = read_numbers(row, ctx);
            const std::uint32_t n = row.u32();
            for (std::uint32_t k = 0; k < n; ++k) {
                Attribute a;
                a.type = row.i32();
                a.label = row.str();
                a.name = row.str();
                const std::uint32_t nv = row.u32();
                for (std::uint32_t j = 0; j < nv; ++j) {
                    Value v;
                    v.type = row.i32();
                    v.label = row.str();
                    v.integer = row.i32();
                    v.real = row.f64();
                    v.text = row.str();
                    a.values.push_back(std::move(v));
                }
                d.attributes.push_back(std::move(a));
            }
            d.instances = read_numbers(row, ctx);
            read_back.pds[t] = std::move(d);
        } else if (kind == 2 && cls == kInstClass) {
            Instance i;
            i.pd = ctx.tag_of(row.u32());
            i.type = row.i32();
            for (double& v : i.origin) v = row.f64();
            for (double& v : i.orientation) v = row.f64();
            i.leaders = read_numbers(row, ctx);
            read_back.instances[t] = std::move(i);
        } else if (kind == 3 && cls == kLeaderClass) {
            Leader l;
            l.owner = ctx.tag_of(row.u32());
            for (double& v : l.origin) v = row.f64();
            for (double& v : l.end) v = row.f64();
            l.setting = row.i32();
            // Nothing left after the setting marks the short form of a leader row. Its single
            // segment is built from the origin and end just read, so this has to come after them.
            if (row.left() > 0) read_leader(row, ctx, l);
            else old_segments(l);
            read_back.leaders[t] = l;
        } else {
            throw pf::FormatError("a product definition row of another object");
        }
    });
    // Every reference must name an object of its kind.
    for (const auto& [t, i] : read_back.instances)
        if (!read_back.pds.count(i.pd)) throw pf::FormatError("an instance of no product definition");
    // Run once the rows are in, because rows follow the file's object order and a leader may stand
    // before its instance. An owner is either an instance from this section or a live object that
    // another service accepts.
    for (const auto& [t, l] : read_back.leaders)
        if (!read_back.instances.count(l.owner) && !(host::objects::is_alive(l.owner) && other_owner(l.owner)))
            throw pf::FormatError("a leader of no instance");
    State& s = state();
    // Added to what the model holds already, so the records of other loaded parts stay.
    for (auto& [t, d] : read_back.pds) s.pds[t] = std::move(d);
    for (auto& [t, i] : read_back.instances) s.instances[t] = std::move(i);
    for (auto& [t, l] : read_back.leaders) s.leaders[t] = std::move(l);
}

const bool section_registered =
    (pf::register_section({{'S', 'M', 'P', 'D'}, write_section, read_section}), true);

}  // namespace

namespace host::product_defs {
void set_stored_type(unsigned int pd, int attribute, int value, int type) {
    // The checked look-ups throw std::out_of_range for an unknown definition or position; a
    // negative attribute number turns into a huge one and fails the same way. A negative value
    // number selects the type of the attribute itself, 0 and up the type of that value.
    Attribute& a = state().pds.at(pd).attributes.at(static_cast<std::size_t>(attribute));
    if (value < 0) a.type = type;
    else a.values.at(static_cast<std::size_t>(value)).type = type;
}
// Counts the leader records of the whole model, attached or not and whatever their owner.
int live_leaders() { return static_cast<int>(read().leaders.size()); }
unsigned int leader_class() { return kLeaderClass; }
void accept_leader_owners(bool (*is_owner)(unsigned int object)) { other_owners().push_back(is_owner); }
unsigned int leader_owner(unsigned int leader) {
    const auto found = read().leaders.find(leader);
    // The condition covers both tests: no record, or a record whose object is no longer alive,
    // gives 0. The record is reached only when it was found.
    return found == read().leaders.end() || !host::objects::is_alive(leader) ? 0 : found->second.owner;
}
// One entry per segment, x, y, z of the start followed by x, y, z of the end. A tag without a
// leader record gives an empty list and no error.
std::vector<std::array<double, 6>> leader_segments(unsigned int leader) {
    std::vector<std::array<double, 6>> out;
    const auto found = read().leaders.find(leader);
    if (found == read().leaders.end()) return out;
    for (const Segment& g : found->second.segments)
        out.push_back({g.start.point[0], g.start.point[1], g.start.point[2], g.end.point[0], g.end.point[1],
                       g.end.point[2]});
    return out;
}
void delete_leader(unsigned int leader) { destroy_leader(leader); }
void delete_leaders_of(unsigned int owner) {
    // The tags are gathered first because destroy_leader erases from the map that the loop walks,
    // which would leave the loop standing on an erased entry. Matching by owner also catches
    // leaders that were never attached, and those of other services' objects.
    std::vector<tag_t> made;
    for (const auto& [t, l] : read().leaders)
        if (l.owner == owner) made.push_back(t);
    for (tag_t t : made) destroy_leader(t);
}
}  // namespace host::product_defs

extern "C" {

void SMSP_ATT_ask_product_attributes(int* count, TEXT_p_t** names) {
    auto call = HOST_ENTRY(count, names);
    call.need(count, "the count output");
    call.need(names, "the names output");
    const auto& t = table();
    auto* made = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t) * t.size()));
    // Declared outside the try block so that the handler knows how many names exist: if the third
    // fails, it is 2 and the first two are freed.
    std::size_t i = 0;
    try {
        for (; i < t.size(); ++i) made[i] = TEXT_create_string(t[i].name.c_str());
    } catch (...) {
        // An error while freeing is swallowed, so that the caller sees the one that stopped the
        // work. The outputs are written only after success.
        try {
            for (std::size_t k = 0; k < i; ++k) TEXT_free(made[k]);
            SM_free(made);
        } catch (...) {
        }
        throw;
    }
    *names = made;
    *count = static_cast<int>(t.size());
}

// Takes the array and count from SMSP_ATT_ask_product_attributes; the count must be the one handed
// out, since each entry is freed. A null array is accepted.
void SMSP_ATT_free_names(int count, TEXT_p_t* names) {
    HOST_ENTRY(count, names);
    if (!names) return;
    for (int i = 0; i < count; ++i) TEXT_free(names[i]);
    SM_free(names);
}

SMSP_ATT_p_t SMSP_ATT_create_attr_from_name(TEXT_p_t name) {
    auto call = HOST_ENTRY(name);
    call.need(name, "the name");
    const std::string wanted = text_of(name);
    // The comparison is exact, letter case included: MASS is found, mass is not. Each call gives a
    // new attribute, which the caller frees with SMSP_ATT_free.
    for (const Attribute& a : table())
        if (a.name == wanted) return handed_attribute(a);
    call.fail(HOST_ERR_BAD_ARGUMENT, "%s is no product attribute", wanted.c_str());
}

void SMSP_ATT_free(SMSP_ATT_p_t attribute) {
    HOST_ENTRY(attribute);
    if (!attribute) return;
    // The texts go before the array that holds their addresses, and the attribute itself last.
    // Unlike drop_attribute, errors from the freeing calls reach the caller.
    for (int i = 0; i < attribute->n_values; ++i) {
        if (attribute->values[i].label) TEXT_free(attribute->values[i].label);
        if (attribute->values[i].text_value) TEXT_free(attribute->values[i].text_value);
    }
    if (attribute->values) SM_free(attribute->values);
    if (attribute->label) TEXT_free(attribute->label);
    if (attribute->name) TEXT_free(attribute->name);
    SM_free(attribute);
}

int SMSP_ROOT_is_valid_pd_name(TEXT_p_t name) {
    auto call = HOST_ENTRY(name);
    call.need(name, "the name");
    const std::string n = text_of(name);
    // The test for an empty name must stand first, as front and back need at least one character.
    // Length is counted in bytes. "A 1" passes, while " A1" and "A1 " are refused for the outer
    // space.
    if (n.empty() || n.size() > SMSP_PD_NAME_MAX || n.front() == ' ' || n.back() == ' ') return 0;
    // Read as unsigned so that bytes from 0x80 up count as large numbers and pass; as signed
    // characters they would be negative and be refused as control characters.
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7f || c == '@' || c == '*' || c == '?') return 0;
    return 1;
}

void SMSP_PD_init_pd_data(SMSP_PD_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the data");
    *data = SMSP_PD_data_t{};
}

void SMSP_PD_free_pd_data(SMSP_PD_data_t* data) {
    HOST_ENTRY(data);
    // A null record is accepted. The record itself stays the caller's and is reset at the end, so
    // a second call finds nothing to free.
    if (!data) return;
    if (data->name) TEXT_free(data->name);
    if (data->geometry) SM_free(data->geometry);
    for (int i = 0; data->attributes && i < data->n_attributes; ++i) SMSP_ATT_free(data->attributes[i]);
    if (data->attributes) SM_free(data->attributes);
    *data = SMSP_PD_data_t{};
}

unsigned int SMSP_PD_create(const SMSP_PD_data_t* data, unsigned int part) {
    auto call = HOST_ENTRY(data, part);
    // Both the data and the part are checked before the object is made, so a refused call leaves
    // no object behind.
    Definition d = definition_of(call, data);
    call.live_of_class(part, OM_CLASS_PART, "a part");
    const tag_t pd = new_object(kPdClass, part);
    d.part = part;
    state().pds.emplace(pd, std::move(d));
    return pd;
}

void SMSP_PD_ask_data(unsigned int pd, SMSP_PD_data_t* data) {
    auto call = HOST_ENTRY(pd, data);
    call.need(data, "the data output");
    const Definition& d = pd_of(call, pd);
    // Filled aside and copied to the caller at the end, so a failure leaves the output untouched.
    // The caller frees the result with SMSP_PD_free_pd_data.
    SMSP_PD_data_t out{};
    try {
        out.name = TEXT_create_string(d.name.c_str());
        out.geometry = tag_block(d.geometry);
        out.n_geometry = static_cast<int>(d.geometry.size());
        if (!d.attributes.empty()) {
            out.attributes = static_cast<SMSP_ATT_p_t*>(SM_alloc(sizeof(SMSP_ATT_p_t) * d.attributes.size()));
            for (std::size_t i = 0; i < d.attributes.size(); ++i) {
                out.attributes[i] = handed_attribute(d.attributes[i]);
                // Counts finished attributes only. If the third fails, handed_attribute has
                // already cleared its own pieces, the count is 2 and the handler drops just those
                // two.
                out.n_attributes = static_cast<int>(i) + 1;
            }
        }
    } catch (...) {
        try {
            if (out.name) TEXT_free(out.name);
            if (out.geometry) SM_free(out.geometry);
            for (int i = 0; i < out.n_attributes; ++i) drop_attribute(out.attributes[i]);
            if (out.attributes) SM_free(out.attributes);
        } catch (...) {
        }
        throw;
    }
    *data = out;
}

void SMSP_PD_set_data(unsigned int pd, const SMSP_PD_data_t* data) {
    auto call = HOST_ENTRY(pd, data);
    // A reference into the map, so the fields below have to be copied from it before the new
    // record takes its place.
    const Definition& old = pd_of(call, pd);
    Definition d = definition_of(call, data);
    // The caller's data replaces the name, geometry and attributes as a whole; the part, the
    // retained flag and the instances are not in that data and must be carried over, or the
    // instances would lose their place in the definition's list.
    d.part = old.part;
    d.retained = old.retained;
    d.instances = old.instances;
    state().pds[pd] = std::move(d);
}

void SMSP_PD_ask_product_definitions(unsigned int part, int which, int* count, unsigned int** pds) {
    auto call = HOST_ENTRY(part, which, count, pds);
    call.need(count, "the count output");
    call.need(pds, "the list output");
    call.live_of_class(part, OM_CLASS_PART, "a part");
    // 50 is the one selection accepted, and it lists the definitions of the part whatever their
    // retained flag, in order of their tags.
    if (which != 50) call.fail(HOST_ERR_BAD_ARGUMENT, "%d selects no product definitions", which);
    std::vector<tag_t> found;
    for (const auto& [tag, d] : read().pds)
        if (d.part == part && host::objects::is_alive(tag)) found.push_back(tag);
    *count = static_cast<int>(found.size());
    *pds = tag_block(found);
}

void SMSP_PD_ask_geometry(unsigned int pd, int* count, unsigned int** geometry) {
    auto call = HOST_ENTRY(pd, count, geometry);
    call.need(count, "the count output");
    call.need(geometry, "the list output");
    const Definition& d = pd_of(call, pd);
    *count = static_cast<int>(d.geometry.size());
    *geometry = tag_block(d.geometry);
}

void SMSP_PD_ask_instances(unsigned int pd, int* count, unsigned int** instances) {
    auto call = HOST_ENTRY(pd, count, instances);
    call.need(count, "the count output");
    call.need(instances, "the list output");
    const Definition& d = pd_of(call, pd);
    *count = static_cast<int>(d.instances.size());
    *instances = tag_block(d.instances);
}

int SMSP_PD_ask_retained(unsigned int pd) {
    auto call = HOST_ENTRY(pd);
    return pd_of(call, pd).retained ? 1 : 0;
}

void SMSP_PD_set_retained(unsigned int pd, int retained) {
    auto call = HOST_ENTRY(pd, retained);
    // Called for its checks alone: operator[] on the next line would otherwise add an empty
    // definition for an unknown tag.
    pd_of(call, pd);
    state().pds[pd].retained = retained != 0;
}

void SMSP_PD_delete(unsigned int pd) {
    auto call = HOST_ENTRY(pd);
    // A copy, because delete_instance removes each tag from the definition's own list while the
    // loop runs. The definition's record must still be there for that, so it is erased afterwards.
    const std::vector<tag_t> instances = pd_of(call, pd).instances;
    for (tag_t i : instances) delete_instance(i);
    state().pds.erase(pd);
    host::objects::destroy(pd);
}

void SMSP_INST_init_creation_data(SMSP_INST_creation_data_t* data, unsigned int pd) {
    auto call = HOST_ENTRY(data, pd);
    call.need(data, "the creation data");
    *data = SMSP_INST_creation_data_t{};
    // Stored without a check; SMSP_PD_create_instance compares it with the definition it is called
    // for, so data prepared for one definition cannot be used for another.
    data->product_definition = pd;
}

unsigned int SMSP_PD_create_instance(unsigned int pd, const SMSP_INST_creation_data_t* data) {
    auto call = HOST_ENTRY(pd, data);
    call.need(data, "the creation data");
    const tag_t part = pd_of(call, pd).part;
    if (data->product_definition != pd) call.fail(HOST_ERR_BAD_ARGUMENT, "the data is of another definition");
    if (data->type != 0 && data->type != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "instance type %d", data->type);
    if (!finite3(data->origin)) call.fail(HOST_ERR_BAD_ARGUMENT, "the origin is not finite");
    // Made after the checks, so a refused call leaves no object. The record and the entry in the
    // definition's list follow together, since deletion depends on both directions.
    const tag_t instance = new_object(kInstClass, part);
    Instance i;
    i.pd = pd;
    i.type = data->type;
    std::copy(data->origin, data->origin + 3, i.origin.begin());
    State& s = state();
    s.instances.emplace(instance, i);
    s.pds[pd].instances.push_back(instance);
    return instance;
}

unsigned int SMSP_INST_ask_product_definition(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    return inst_of(call, instance).pd;
}

void SMSP_INST_ask_origin(unsigned int instance, double origin[3]) {
    auto call = HOST_ENTRY(instance, origin);
    call.need(origin, "the origin output");
    const Instance& i = inst_of(call, instance);
    std::copy(i.origin.begin(), i.origin.end(), origin);
}

void SMSP_INST_add_leader(unsigned int instance, unsigned int leader) {
    auto call = HOST_ENTRY(instance, leader);
    inst_of(call, instance);
    call.live_of_class(leader, kLeaderClass, "a leader");
    Leader& l = state().leaders.at(leader);
    // A leader can be attached only to the instance it was created for, because deletion and the
    // part file go by the owner kept in the leader.
    if (l.owner != instance) call.fail(HOST_ERR_BAD_ARGUMENT, "leader %u belongs to another object", leader);
    auto& leaders = state().instances[instance].leaders;
    // Adding a leader a second time changes nothing, so the list holds a tag once.
    if (std::find(leaders.begin(), leaders.end(), leader) == leaders.end()) leaders.push_back(leader);
}

void SMSP_INST_ask_leaders(unsigned int instance, int* count, unsigned int** leaders) {
    auto call = HOST_ENTRY(instance, count, leaders);
    call.need(count, "the count output");
    call.need(leaders, "the list output");
    // Lists attached leaders only; one that was created for the instance but not yet added does
    // not appear.
    const Instance& i = inst_of(call, instance);
    *count = static_cast<int>(i.leaders.size());
    *leaders = tag_block(i.leaders);
}

void SMSP_INST_delete(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    // Raises for a wrong tag, which delete_instance would pass over without a word.
    inst_of(call, instance);
    delete_instance(instance);
}

void ES_ask_matrix_values_of_entity(unsigned int entity, double matrix[9]) {
    auto call = HOST_ENTRY(entity, matrix);
    call.need(matrix, "the matrix output");
    const host::objects::Object& o = call.live(entity);
    if (o.type == HOST_TYPE_NOTE || o.type == HOST_TYPE_DIMENSION) {
        // An annotation lies in the first view it is shown in; one of no
        // view lies in model space.
        const std::vector<tag_t> views = host::annotation::views_of_annotation(entity);
        if (!views.empty()) return VIEW_ask_orientation(views.front(), matrix);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, matrix);
        return;
    }
    // Whatever is neither a note nor a dimension has to be an instance; other objects raise here.
    const Instance& i = inst_of(call, entity);
    std::copy(i.orientation.begin(), i.orientation.end(), matrix);
}

void LEADER_init_default_spec(LEADER_spec_t* spec) {
    auto call = HOST_ENTRY(spec);
    call.need(spec, "the leader's settings");
    *spec = LEADER_spec_t{};
    // Elements 0, 4 and 8 are the diagonal of the 3 by 3 matrix, which makes it the identity. The
    // rest is zero, so the settings hold no segments yet and LEADER_create refuses them until some
    // are laid.
    spec->orientation[0] = spec->orientation[4] = spec->orientation[8] = 1.0;
    spec->side = -1;
}

void LEADER_init_segment_data(LEADER_segment_t* segment) {
    auto call = HOST_ENTRY(segment);
    call.need(segment, "the segment");
    *segment = LEADER_segment_t{};
}

void LEADER_free_specs(LEADER_spec_t* specs, int n, int mode) {
    HOST_ENTRY(specs, n, mode);
    if (!specs) return;
    // Every block goes, also after one failed to: the first failure is
    // raised once all are given back.
    std::exception_ptr failed;
    // Frees one block and remembers the first failure instead of letting it end the loop, which
    // would leave the later blocks unfreed.
    const auto give_back = [&failed](void* block) {
        try {
            SM_free(block);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    for (int i = 0; i < n; ++i) {
        LEADER_spec_t& spec = specs[i];
        // The points of each segment go first, as their addresses are read from the segments
        // block. The pointers are then cleared, so freeing the same settings again does nothing
        // when the array itself was kept.
        for (int k = 0; spec.segments && k < spec.n_segments; ++k)
            if (spec.segments[k].points) give_back(spec.segments[k].points);
        if (spec.segments) give_back(spec.segments);
        if (spec.points) give_back(spec.points);
        spec.segments = nullptr;
        spec.n_segments = 0;
        spec.points = nullptr;
        spec.n_points = 0;
    }
    // Mode 0 also frees the array of settings; with another mode it stays the caller's.
    if (mode == 0) give_back(specs);
    if (failed) std::rethrow_exception(failed);
}

void LEADER_free_spec(LEADER_spec_t* spec) {
    HOST_ENTRY(spec);
    // Mode 1, because the single record is the caller's own and only the blocks it points to are
    // to go.
    LEADER_free_specs(spec, 1, 1);
}

unsigned int LEADER_create(unsigned int owner, const LEADER_spec_t* spec, const LEADER_point_t* origin) {
    auto call = HOST_ENTRY(owner, spec, origin);
    call.need(spec, "the leader's settings");
    call.need(origin, "the origin");
    need_leader_owner(call, owner);
    if (spec->n_segments < 1 || !spec->segments) call.fail(HOST_ERR_BAD_ARGUMENT, "a leader without segments");
    if (!finite3(origin->point)) call.fail(HOST_ERR_BAD_ARGUMENT, "a point is not finite");
    Leader l;
    l.owner = owner;
    std::copy(origin->point, origin->point + 3, l.origin.begin());
    // Points at the record where the next segment starts if it names no start of its own. With
    // origin O and two segments given as E1 and E2 alone, the leader becomes O to E1 and E1 to E2.
    const LEADER_point_t* before = origin;
    for (int k = 0; k < spec->n_segments; ++k) {
        const LEADER_segment_t& in = spec->segments[k];
        if (in.n_points < 1 || !in.points) call.fail(HOST_ERR_BAD_ARGUMENT, "a segment without points");
        if (in.terminator < 0 || in.terminator > 3)
            call.fail(HOST_ERR_BAD_ARGUMENT, "terminator %d of segment %d", in.terminator, k + 1);
        Segment g;
        // With two or more points the first is the start and the last the end; points between them
        // are not kept.
        g.start = in.n_points > 1 ? in.points[0] : *before;
        g.end = in.points[in.n_points - 1];
        if (!finite3(g.start.point) || !finite3(g.end.point)) call.fail(HOST_ERR_BAD_ARGUMENT, "a point is not finite");
        g.next = in.next;
        g.terminator = in.terminator;
        l.segments.push_back(g);
        before = &in.points[in.n_points - 1];
    }
    if (spec->setting < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "leader setting %d", spec->setting);
    if (spec->attachment < 0 || spec->attachment > 4)
        call.fail(HOST_ERR_BAD_ARGUMENT, "attachment %d", spec->attachment);
    if (spec->two_segment != 0 && spec->n_segments != 2)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a two-segment leader of %d segments", spec->n_segments);
    // An infinite or undefined number in any of the five sizes, or in the orientation below, is
    // refused before anything is made.
    const double reals[] = {spec->value_a, spec->dot_size, spec->arrow_length, spec->arrow_angle, spec->value_b};
    for (double v : reals)
        if (!std::isfinite(v)) call.fail(HOST_ERR_BAD_ARGUMENT, "a size or angle is not finite");
    for (double v : spec->orientation)
        if (!std::isfinite(v)) call.fail(HOST_ERR_BAD_ARGUMENT, "the orientation is not finite");
    const auto& last = l.segments.back().end.point;
    std::copy(last, last + 3, l.end.begin());
    l.setting = spec->setting;
    std::copy(spec->orientation, spec->orientation + 9, l.orientation.begin());
    l.side = spec->side;
    l.view = spec->view;
    // Filled by position, so this list must follow the order in which Settings declares its
    // fields.
    l.settings = Settings{spec->attachment,
                          spec->two_segment != 0 ? 1 : 0,
                          spec->flag_a,
                          spec->flag_b,
                          spec->value_a,
                          spec->dot_size,
                          spec->arrow_length,
                          spec->arrow_angle,
                          spec->value_b,
                          spec->second_item,
                          {spec->words_a[0], spec->words_a[1], spec->words_a[2]},
                          {spec->words_b[0], spec->words_b[1], spec->words_b[2]}};
    // The owner was found alive at the start, so the result is used without a test. Everything
    // that can be refused has been by now, and only here does the model begin to change.
    const tag_t part = host::objects::find(owner)->part;
    const tag_t leader = new_object(kLeaderClass, part);
    try {
        l.matrix = host::wcs::make_matrix(part, spec->orientation);
    } catch (...) {
        // Without its matrix the leader gets no record, so its object must go again; otherwise a
        // leader object would stay that leader_of refuses.
        host::objects::destroy(leader);
        throw;
    }
    state().leaders.emplace(leader, std::move(l));
    return leader;
}

void LEADER_ask_points(unsigned int leader, double origin[3], double end[3], int* setting) {
    auto call = HOST_ENTRY(leader);
    const Leader& l = leader_of(call, leader);
    // Each output may be null when the caller has no use for it.
    if (origin) std::copy(l.origin.begin(), l.origin.end(), origin);
    if (end) std::copy(l.end.begin(), l.end.end(), end);
    if (setting) *setting = l.setting;
}

void LEADER_init_standard_segments(LEADER_spec_t* spec) {
    auto call = HOST_ENTRY(spec);
    call.need(spec, "the leader's settings");
    const int n = spec->n_segments;
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d segments", n);
    // Refused so that the address of the earlier block is not overwritten, which would leave
    // nobody to free it.
    if (spec->segments) call.fail(HOST_ERR_BAD_ARGUMENT, "the segments are laid already");
    // The points are those between segments, one fewer than the segments; neither the leader's
    // origin nor its far end is among them.
    if (spec->n_points != n - 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d points for %d segments", spec->n_points, n);
    if (n > 1) call.need(spec->points, "the points");
    for (int i = 0; i < 3 * (n - 1); ++i)
        if (!std::isfinite(spec->points[i])) call.fail(HOST_ERR_BAD_ARGUMENT, "a point is not finite");
    // Built aside and handed over whole: a failure leaves the settings as
    // they were.
    auto* segments = static_cast<LEADER_segment_t*>(SM_alloc(sizeof(LEADER_segment_t) * static_cast<std::size_t>(n)));
    int made = 0;
    try {
        for (; made < n; ++made) {
            // The first segment gets an end record only, since LEADER_create starts it at the
            // origin. Later ones get a start as well, which stays zero until
            // LEADER__create_standard_attach_points fills it.
            const int ends = made == 0 ? 1 : 2;
            auto* points = static_cast<LEADER_point_t*>(SM_alloc(sizeof(LEADER_point_t) * static_cast<std::size_t>(ends)));
            for (int e = 0; e < ends; ++e) points[e] = LEADER_point_t{};
            segments[made] = LEADER_segment_t{ends, points, made == n - 1 ? 2 : 0, 0};
            if (made < n - 1) {
                LEADER_point_t& end = points[ends - 1];
                // The points are taken from the back. With three segments and points P0 and P1,
                // the first segment ends at P1 (doubles 3 to 5) and the second at P0 (doubles 0 to
                // 2). The last segment's end stays zero for the caller to set.
                std::copy(spec->points + 3 * (n - 2 - made), spec->points + 3 * (n - 1 - made), end.point);
                end.owner = spec->view;
                end.kind = 1;
            }
        }
    } catch (...) {
        // Only segments whose points were allocated are counted in made, so entries of the block
        // that were never filled are not read.
        for (int k = 0; k < made; ++k) host::memory::take_back(segments[k].points);
        host::memory::take_back(segments);
        throw;
    }
    spec->segments = segments;
}

void LEADER__create_standard_attach_points(LEADER_spec_t* spec, int attachment) {
    auto call = HOST_ENTRY(spec, attachment);
    call.need(spec, "the leader's settings");
    if (attachment < 1 || attachment > 4) call.fail(HOST_ERR_BAD_ARGUMENT, "attachment %d", attachment);
    if (spec->n_segments < 1 || !spec->segments) call.fail(HOST_ERR_BAD_ARGUMENT, "no segments are laid");
    // The whole leader is checked before the second loop writes, so a refused call changes
    // nothing. A later segment needs two points because its first is about to be overwritten; with
    // one point, that would be its end.
    for (int k = 1; k < spec->n_segments; ++k) {
        const LEADER_segment_t& before = spec->segments[k - 1];
        const LEADER_segment_t& g = spec->segments[k];
        if (before.n_points < 1 || !before.points || g.n_points < 2 || !g.points)
            call.fail(HOST_ERR_BAD_ARGUMENT, "segment %d is not a standard segment", k + 1);
    }
    for (int k = 1; k < spec->n_segments; ++k) {
        const LEADER_segment_t& before = spec->segments[k - 1];
        LEADER_point_t& start = spec->segments[k].points[0];
        // Copies the whole record, view and kind included, and the next line drops the object it
        // was tied to. This is a copy, not a link: an end moved afterwards does not take the next
        // segment's start with it, so the ends should be set before this call.
        start = before.points[before.n_points - 1];
        start.object = 0;
    }
    spec->attachment = attachment;
}

void LEADER_create_origin_point(unsigned int object, unsigned int view, const double position[3],
                                LEADER_point_t* origin) {
    auto call = HOST_ENTRY(object, view, position, origin);
    call.need(position, "the position");
    call.need(origin, "the origin output");
    // Object 0 stands for an origin tied to no object; any other tag must be alive.
    if (object != 0) call.live(object);
    if (!finite3(position)) call.fail(HOST_ERR_BAD_ARGUMENT, "the position is not finite");
    *origin = LEADER_point_t{object, view, {position[0], position[1], position[2]}, 1, 0};
}

void LEADER_ask_spec(unsigned int leader, LEADER_spec_t* spec) {
    auto call = HOST_ENTRY(leader, spec);
    call.need(spec, "the settings output");
    const Leader& l = leader_of(call, leader);
    const std::size_t n = l.segments.size();
    // A leader has at least one segment, so this block is never of size zero.
    auto* segments = static_cast<LEADER_segment_t*>(SM_alloc(sizeof(LEADER_segment_t) * n));
    std::size_t made = 0;
    try {
        for (; made < n; ++made) {
            const Segment& g = l.segments[made];
            auto* points = static_cast<LEADER_point_t*>(SM_alloc(2 * sizeof(LEADER_point_t)));
            // Each segment is handed out with both points, even if it was created with its end
            // alone. Given back to LEADER_create, these settings therefore yield the same
            // segments.
            points[0] = g.start;
            points[1] = g.end;
            segments[made] = LEADER_segment_t{2, points, g.next, g.terminator};
        }
    } catch (...) {
        for (std::size_t k = 0; k < made; ++k) host::memory::take_back(segments[k].points);
        host::memory::take_back(segments);
        throw;
    }
    // The points and their count stay null and zero, since the leader keeps segments and not the
    // points they were laid from. The result's blocks are the caller's, to be freed with
    // LEADER_free_spec.
    LEADER_spec_t out{};
    out.setting = l.setting;
    out.n_segments = static_cast<int>(n);
    out.segments = segments;
    std::copy(l.orientation.begin(), l.orientation.end(), out.orientation);
    out.side = l.side;
    out.view = l.view;
    const Settings& t = l.settings;
    out.attachment = t.attachment;
    out.two_segment = t.two_segment;
    out.flag_a = t.flag_a;
    out.flag_b = t.flag_b;
    out.value_a = t.value_a;
    out.dot_size = t.dot_size;
    out.arrow_length = t.arrow_length;
    out.arrow_angle = t.arrow_angle;
    out.value_b = t.value_b;
    out.second_item = t.second_item;
    std::copy(t.words_a.begin(), t.words_a.end(), out.words_a);
    std::copy(t.words_b.begin(), t.words_b.end(), out.words_b);
    *spec = out;
}

void LEADER_ask_segment_end_points(unsigned int leader, int segment, double first[3], double second[3]) {
    auto call = HOST_ENTRY(leader, segment, first, second);
    call.need(first, "the first point output");
    call.need(second, "the second point output");
    const Leader& l = leader_of(call, leader);
    // Segments are counted from 1 here: on a leader of two, 1 and 2 are accepted and read entries
    // 0 and 1, while 0 and 3 raise.
    if (segment < 1 || segment > static_cast<int>(l.segments.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "segment %d of a leader of %zu", segment, l.segments.size());
    const Segment& g = l.segments[static_cast<std::size_t>(segment - 1)];
    std::copy(g.start.point, g.start.point + 3, first);
    std::copy(g.end.point, g.end.point + 3, second);
}

}  // extern "C"

// Chain and baseline dimension sets (dimension_sets.h): objects of their own
// classes that make horizontal or vertical dimensions along a row of
// objects and keep them on rows one offset apart.
#include "host/apps/annotation/dimension_sets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/origins.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using P3 = std::array<double, 3>;

// What a set keeps. `side` is +1 when the rows run up (a horizontal set) or
// right (a vertical one) from the origin, -1 when they run down or left;
// it is taken from the first member when the set is made.
struct DimensionSet {
    // Also picks the axis along which the rows are stacked: y (index 1) for a horizontal set, x
    // (index 0) for a vertical one.
    int orientation = DIM_SET_HORIZONTAL;
    // Row 0 runs through this point, and its z is the z of each text that is placed. It is finite:
    // both creation and reading from a part refuse anything else.
    P3 origin{0, 0, 0};
    // Any finite value, so zero puts all rows on one line and a negative value runs them to the
    // other side of the origin.
    double offset = DIM_SET_DEFAULT_OFFSET;
    int side = 1;
    // A member that dies keeps its entry here, so readers go through live_members. The order
    // decides the rows.
    std::vector<tag_t> members;  // in the order they were made; dead ones are passed over
};
// The set's object itself carries only class, type, subtype and part; the data lives here under
// its tag. Each live set object needs a row, since several functions below dereference the lookup
// unchecked.
host::TagTable<DimensionSet> sets("dimension sets");
// The set of each member.
host::TagTable<tag_t> set_of_member("dimension set members");

// Declared ahead because the class registration below takes their addresses.
void* DIM_CHAIN_create(const void* parms);
void* DIM_BASELINE_create(const void* parms);

// Sets are entities of the dimension type (a chain or baseline dimension),
// of subtypes of their own beyond the single dimensions', and annotations.
const OM_class_t kChainClass = objects::register_class("DIM_CHAIN_c", host::annotation::annotation_class());
const OM_class_t kBaselineClass = objects::register_class("DIM_BASELINE_c", host::annotation::annotation_class());
// Runs while the file's statics are initialised. It has to stand below the two class constants,
// which are initialised in order of definition.
const bool creators_set = (objects::set_class_creator(kChainClass, DIM_CHAIN_create),
                           objects::set_class_creator(kBaselineClass, DIM_BASELINE_create), true);

bool is_set_class(OM_class_t cls) { return cls == kChainClass || cls == kBaselineClass; }

// The set's row when the tag is a live set (of the class, when one is
// given), else null.
const DimensionSet* set_row(tag_t t, OM_class_t cls = 0) {
    // Never raises: a dead tag, an object of another class and a set of the other kind all give
    // null. Class 0 accepts both kinds.
    const objects::Object* o = objects::find(t);
    if (!o || !is_set_class(o->cls) || (cls != 0 && o->cls != cls)) return nullptr;
    return sets.find(t);
}

// The live set of a live member dimension (of the class, when one is
// given), else 0.
tag_t set_of(tag_t member, OM_class_t cls = 0) {
    const objects::Object* o = objects::find(member);
    if (!o || o->type != HOST_TYPE_DIMENSION) return 0;
    const tag_t* s = set_of_member.find(member);
    // The recorded set may have died while its member lives on, so its tag is checked again before
    // it is answered.
    return s && set_row(*s, cls) ? *s : 0;
}

// The raising counterpart of set_row: a dead tag fails in the live check, any other object with
// the wrong class. The reference points into the table, so it should not be held across changes to
// the sets.
const DimensionSet& need_set(const Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const DimensionSet* s = is_set_class(o.cls) ? sets.find(t) : nullptr;
    if (!s) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no dimension set", t);
    return *s;
}

// The index in this list is a member's place. With members A, B, C and B dead, C has place 1
// instead of 2, and moves to that row when it is next placed.
std::vector<tag_t> live_members(const DimensionSet& s) {
    std::vector<tag_t> out;
    for (tag_t m : s.members)
        if (objects::is_alive(m)) out.push_back(m);
    return out;
}

// The row of a set's member by its place among the live members: a
// baseline's member k lies on row k, a chain's alternate between rows 0
// and 1.
int row_of(tag_t set, std::size_t place) {
    // Places 0, 1, 2, 3 give rows 0, 1, 0, 1 in a chain and rows 0, 1, 2, 3 in a baseline.
    const int k = static_cast<int>(place);
    return objects::require(set).cls == kChainClass ? k % 2 : k;
}

// The member's text origin: on its row, midway between its two points
// (left where it is when they are not evaluated).
void place_member(tag_t set, const DimensionSet& s, tag_t member, std::size_t place) {
    P3 a{}, b{};
    if (!assoc_point(member, 1, a) || !assoc_point(member, 2, b)) return;
    // The coordinate of the row across the direction of measurement. For a horizontal baseline
    // with origin y 50, side 1 and offset 10, the member at place 2 gets y 50 + 1 * 2 * 10 = 70;
    // if its points lie at x 0 and 40, its text goes to (20, 70).
    const double along = s.origin[s.orientation == DIM_SET_HORIZONTAL ? 1 : 0] + s.side * row_of(set, place) * s.offset;
    const P3 at = s.orientation == DIM_SET_HORIZONTAL ? P3{(a[0] + b[0]) / 2, along, s.origin[2]}
                                                      : P3{along, (a[1] + b[1]) / 2, s.origin[2]};
    move_dimension_origin(member, at);
}

void lay_out(tag_t set) {
    // The set must have its row in the table. The loop works on a copy, so it holds no reference
    // into the table while the dimension service moves the members.
    const DimensionSet s = *sets.find(set);
    const std::vector<tag_t> members = live_members(s);
    for (std::size_t i = 0; i < members.size(); ++i) place_member(set, s, members[i], i);
}

// A member's text follows its points when they are evaluated again.
void follow_points(tag_t annotation) {
    // The listener is also told of annotations that belong to no set; those are left alone.
    const tag_t set = set_of(annotation);
    if (set == 0) return;
    const DimensionSet s = *sets.find(set);
    const std::vector<tag_t> members = live_members(s);
    // Only the annotation that was evaluated is moved. Its place must be looked up among the live
    // members, as in lay_out, or the two would choose different rows.
    const auto at = std::find(members.begin(), members.end(), annotation);
    if (at != members.end()) place_member(set, s, annotation, static_cast<std::size_t>(at - members.begin()));
}
// The constant exists so that the listener is registered during static initialisation.
const bool following = (add_reevaluation_listener(follow_points), true);

// The inverse of DIM_transfer_ann_assoc_to_associativity: the same fields, copied one by one
// between two separate structs.
ANN_assoc_object_t assoc_object(const DIM_associativity_t& a) {
    ANN_assoc_object_t o{};
    o.object = a.object, o.view = a.view, o.type = a.type, o.modifier = a.modifier;
    o.second_object = a.second_object;
    o.position[0] = a.position[0], o.position[1] = a.position[1];
    return o;
}

// Must pass before add_member or create_set reads the associativities: with fewer than two, a slot
// would be read that the caller never filled.
void need_pair(const Call& call, const DIM_creation_data_t* data) {
    call.need(data, "the creation data");
    if (data->n_associativities != 2)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the creation data holds %d associativities, not 2", data->n_associativities);
}

// Makes the member of the pair in the set and lays the set out again; a
// member the dimension service refuses raises its code, nothing of it made.
tag_t add_member(const Call& call, tag_t set, const DIM_creation_data_t& data) {
    // A copy, because the table entry is changed further down, after the dimension service has
    // run.
    const DimensionSet s = *sets.find(set);
    const ANN_assoc_object_t first = assoc_object(data.associativities[0]);
    const ANN_assoc_object_t second = assoc_object(data.associativities[1]);
    const int subtype = s.orientation == DIM_SET_HORIZONTAL ? DIM_SUBTYPE_HORIZONTAL : DIM_SUBTYPE_VERTICAL;
    tag_t member = 0;
    // The member starts at the set's own origin, whatever origin the creation record holds;
    // lay_out then moves it to its row.
    const int code = make_linear_dimension(call, subtype, first, second, s.origin, &member);
    if (code != 0) call.fail(code, "the set cannot make a member of the pair");
    // Recorded only once the dimension exists, and in both directions: the set needs the member
    // for its layout, and follow_points needs the way back from member to set.
    sets[set].members.push_back(member);
    set_of_member[member] = set;
    // Lays out all members, so gaps left by members that have died close up here too.
    lay_out(set);
    return member;
}

// The rows run away from the first member's points (their middle): up or
// right from an origin on that side or level with them.
int side_of(const DimensionSet& s, tag_t first) {
    P3 a{}, b{};
    // Points that are not evaluated leave the default, up or right.
    if (!assoc_point(first, 1, a) || !assoc_point(first, 2, b)) return 1;
    const int axis = s.orientation == DIM_SET_HORIZONTAL ? 1 : 0;
    // For a horizontal set with points at y 10 and 20 the middle is 15: an origin at y 50 gives 1,
    // at y 5 gives -1, and at exactly 15 gives 1.
    return s.origin[axis] >= (a[axis] + b[axis]) / 2 ? 1 : -1;
}

// Shared by both class creators. The arguments are checked before the snapshot is taken, so a
// refused argument has nothing to roll back.
void* create_set(const Call& call, OM_class_t cls, const void* parms) {
    const auto* p = static_cast<const DIM_SET_creation_parms_t*>(call.need(parms, "the creation parameters"));
    // Also checks that the data pointer is not null, which the lines below rely on.
    need_pair(call, p->data);
    if (p->orientation != DIM_SET_HORIZONTAL && p->orientation != DIM_SET_VERTICAL)
        call.fail(HOST_ERR_BAD_ARGUMENT, "orientation %d", p->orientation);
    need_finite(call, p->data->origin, 3, "the origin");
    const DIM_associativity_t& first = p->data->associativities[0];
    // The set lies in the part of the first associativity's view.
    const tag_t part = first.view != 0 ? call.live_of_type(first.view, HOST_TYPE_VIEW).part : host::parts::work_part();
    DimensionSet s;
    s.orientation = p->orientation;
    std::copy(p->data->origin, p->data->origin + 3, s.origin.begin());

    // Making a set takes several changes to the model. If a later one fails, restoring this
    // snapshot removes the earlier ones, so no set without a member is left behind.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        const tag_t set = host::entity::create(
            {cls, HOST_TYPE_DIMENSION, cls == kChainClass ? DIM_SUBTYPE_CHAIN_SET : DIM_SUBTYPE_BASELINE_SET, part});
        // The row has to be in the table before add_member, which looks the set up there.
        sets[set] = s;
        const tag_t member = add_member(call, set, *p->data);
        // The side depends on the member's points, so it can be found only after the member is
        // made. The first member lies on row 0, where the side has no effect; it shows from the
        // second member on.
        sets[set].side = side_of(s, member);
        lay_out(set);
        return const_cast<objects::Object*>(objects::find(set));
    } catch (...) {
        host::restore_model(before);
        // Rethrown so that the caller still gets the code of the original failure.
        throw;
    }
}

// The two creators differ only in the class they pass, which decides the set's subtype and,
// through row_of, how its rows are used.
void* DIM_CHAIN_create(const void* parms) {
    auto call = HOST_ENTRY(parms);
    return create_set(call, kChainClass, parms);
}

void* DIM_BASELINE_create(const void* parms) {
    auto call = HOST_ENTRY(parms);
    return create_set(call, kBaselineClass, parms);
}

// A chain (or a member of one) for the chain's routines, a baseline (or a
// member) for the baseline's: the set.
tag_t need_set_or_member(const Call& call, tag_t t, OM_class_t cls, const char* what) {
    // Comes first because set_row and set_of do not tell a dead tag from a wrong object; this
    // gives the dead tag its own error.
    call.live(t);
    // A set is itself of the dimension type, so it is recognised by its class before the tag is
    // tried as a member.
    if (set_row(t, cls)) return t;
    const tag_t set = set_of(t, cls);
    if (set == 0) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no %s nor a member of one", t, what);
    return set;
}

void ask_offset(const Call& call, tag_t t, OM_class_t cls, const char* what, double* offset) {
    call.need(offset, "the offset output");
    *offset = sets.find(need_set_or_member(call, t, cls, what))->offset;
}

void set_offset(const Call& call, tag_t t, OM_class_t cls, const char* what, double offset) {
    const tag_t set = need_set_or_member(call, t, cls, what);
    // An infinite or NaN offset would spread into the text positions, and read_section refuses a
    // part that holds one.
    if (!std::isfinite(offset)) call.fail(HOST_ERR_BAD_ARGUMENT, "the offset is not finite");
    // Changes the offset of the whole set, even when the tag given was one of its members.
    sets[set].offset = offset;
    lay_out(set);
}

// Stricter than need_set_or_member: the tag must be a member, and the set's own tag raises the
// wrong class error.
tag_t ask_set(const Call& call, tag_t member, OM_class_t cls, const char* what) {
    call.live(member);
    const tag_t set = set_of(member, cls);
    if (set == 0) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no member of a %s", member, what);
    return set;
}

// ---- part files ----------------------------------------------------------------
//
// "DSET": one row per set: i32 orientation, origin (3 reals), offset, i32
// side (1 or -1), members (u32 count, object numbers; the members written
// with the part, in order).

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Keeps the order of the save context's objects; anything that is not a live set is passed
    // over.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (set_row(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const DimensionSet& s = *sets.find(t);
        // The order and widths here must match read_section. Without members these fields take 4 +
        // 24 + 8 + 4 + 4 = 44 bytes; three members add 12.
        row.i32(s.orientation);
        for (double v : s.origin) row.f64(v);
        row.f64(s.offset);
        row.i32(s.side);
        // Gathered before the count is written, so that the count covers just the members that
        // follow: those alive and written with this part.
        std::vector<std::uint32_t> members;
        for (tag_t m : live_members(s))
            if (ctx.written(m)) members.push_back(ctx.index(m));
        row.u32(static_cast<std::uint32_t>(members.size()));
        for (std::uint32_t m : members) row.u32(m);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here first, and the tables are filled only after all checks in this
    // function have passed, so a format error leaves both tables as they were.
    std::vector<std::pair<tag_t, DimensionSet>> read;
    pf::read_rows(in, ctx, {"dimension sets", 4 + 4 + 24 + 8 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        // The set objects must already exist at this point; the section supplies only their data.
        if (!is_set_class(objects::require(t).cls)) throw pf::FormatError("a dimension set row of another object");
        DimensionSet s;
        s.orientation = row.i32();
        if (s.orientation != DIM_SET_HORIZONTAL && s.orientation != DIM_SET_VERTICAL)
            throw pf::FormatError("a dimension set's orientation");
        for (double& v : s.origin) v = row.f64();
        s.offset = row.f64();
        if (!std::all_of(s.origin.begin(), s.origin.end(), [](double v) { return std::isfinite(v); }) ||
            !std::isfinite(s.offset))
            throw pf::FormatError("a dimension set's origin or offset is not finite");
        s.side = row.i32();
        if (s.side != 1 && s.side != -1) throw pf::FormatError("a dimension set's side");
        const std::uint32_t n = row.u32();
        // Each member number takes 4 bytes, so with 40 bytes left a count above 10 is refused
        // before the loop starts.
        if (n > row.left() / 4) throw pf::FormatError("a dimension set's member count");
        for (std::uint32_t i = 0; i < n; ++i) {
            const tag_t m = ctx.tag_of(row.u32());
            // A stored number may also denote the part itself, which is tested first because it is
            // no member.
            if (m == ctx.part || objects::require(m).type != HOST_TYPE_DIMENSION)
                throw pf::FormatError("a dimension set's member is no dimension");
            s.members.push_back(m);
        }
        read.emplace_back(t, std::move(s));
    });
    // Each member in one set, and a dimension of the dimension service
    // (its section may come after this one).
    std::vector<tag_t> members;
    for (const auto& [t, s] : read) members.insert(members.end(), s.members.begin(), s.members.end());
    // Sorting brings equal tags together: sets {5, 9} and {9, 12} give 5, 9, 9, 12, and the pair
    // of nines is refused. A tag listed twice in one set is caught the same way.
    std::sort(members.begin(), members.end());
    if (std::adjacent_find(members.begin(), members.end()) != members.end())
        throw pf::FormatError("a dimension in two sets");
    // Runs after this function has returned, so the list is captured by value. Null means that all
    // is well; a text names the fault.
    ctx.after_sections([members]() -> const char* {
        for (tag_t m : members)
            if (!dimension(m).found) return "a dimension set's member has no dimension data";
        return nullptr;
    });
    for (auto& [t, s] : read) {
        // Must come before the move below, which takes the member list out of s.
        for (tag_t m : s.members) set_of_member[m] = t;
        sets[t] = std::move(s);
    }
}

// A set object always has its data.
const char* sets_have_data(tag_t part) {
    // A rule of the part: null when it holds, else the text of the breach. It covers the case
    // read_section cannot see, a set object for which no row was read.
    for (tag_t t : objects::objects_of_type(HOST_TYPE_DIMENSION)) {
        const objects::Object& o = objects::require(t);
        if (o.part == part && is_set_class(o.cls) && !sets.find(t)) return "a dimension set without its data";
    }
    return nullptr;
}

// The comma expression makes all the registrations in order during static initialisation. The
// subtypes must be those create_set gives to the two classes.
const bool section_registered = (part_rules::register_known_kind(kChainClass, HOST_TYPE_DIMENSION, DIM_SUBTYPE_CHAIN_SET,
                                                                 DIM_SUBTYPE_CHAIN_SET, "ENTS DSET"),
                                 part_rules::register_known_kind(kBaselineClass, HOST_TYPE_DIMENSION,
                                                                 DIM_SUBTYPE_BASELINE_SET, DIM_SUBTYPE_BASELINE_SET,
                                                                 "ENTS DSET"),
                                 pf::register_section({{'D', 'S', 'E', 'T'}, write_section, read_section}),
                                 part_rules::register_rule(sets_have_data), true);

// ---- counts ----

int leader_count(tag_t t) {
    // Dimensions reach this through es2682_ as well and answer 0, like notes of other subtypes.
    const objects::Object& o = objects::require(t);
    // Labels (2), id symbols (3) and tolerance symbols (4) keep leaders.
    if (o.type != HOST_TYPE_NOTE || o.subtype < 2 || o.subtype > 4) return 0;
    return record_counts(t).leaders;
}

}  // namespace
}  // namespace host::annotation

namespace han = host::annotation;
namespace hob = host::objects;

extern "C" {

// The number is handed out at registration, so callers ask for it instead of holding a constant.
OM_class_t DIM_CHAIN_ask_class(void) {
    HOST_ENTRY();
    return han::kChainClass;
}

OM_class_t DIM_BASELINE_ask_class(void) {
    HOST_ENTRY();
    return han::kBaselineClass;
}

DIM_creation_data_t* DIM_alloc_creation_data(void) {
    HOST_ENTRY();
    // The memory is given a value-initialised record at once, so the count starts at 0 as
    // DIM_add_new_associativity requires. The caller owns it.
    auto* data = static_cast<DIM_creation_data_t*>(SM_alloc(sizeof(DIM_creation_data_t)));
    *data = DIM_creation_data_t{};
    return data;
}

void DIM_free_creation_data(DIM_creation_data_t* data) {
    HOST_ENTRY(data);
    if (data) SM_free(data);
}

void DIM_transfer_ann_assoc_to_associativity(const ANN_assoc_object_t* assoc, DIM_associativity_t* associativity) {
    auto call = HOST_ENTRY(assoc, associativity);
    call.need(assoc, "the association object");
    call.need(associativity, "the associativity output");
    // Built in a local and written in one go, after both pointers have been checked.
    DIM_associativity_t a{};
    a.object = assoc->object, a.view = assoc->view, a.type = assoc->type, a.modifier = assoc->modifier;
    a.second_object = assoc->second_object;
    a.position[0] = assoc->position[0], a.position[1] = assoc->position[1];
    *associativity = a;
}

void DIM_add_new_associativity(DIM_creation_data_t* data, const DIM_associativity_t* associativity) {
    auto call = HOST_ENTRY(data, associativity);
    call.need(data, "the creation data");
    call.need(associativity, "the associativity");
    // A negative count is refused too, since it would index in front of the array.
    if (data->n_associativities < 0 || data->n_associativities >= 2)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the creation data holds %d associativities already", data->n_associativities);
    // The old count is the slot and is then raised: the first call fills slot 0 and leaves 1, the
    // second fills slot 1 and leaves 2.
    data->associativities[data->n_associativities++] = *associativity;
}

void DIM_replace_associativities(DIM_creation_data_t* data, const DIM_associativity_t* first,
                                 const DIM_associativity_t* second, int clear_origin) {
    auto call = HOST_ENTRY(data, first, second, clear_origin);
    call.need(data, "the creation data");
    call.need(first, "the first associativity");
    call.need(second, "the second associativity");
    // The last check before anything is written, so a failed call leaves the record unchanged.
    if (clear_origin != 0 && clear_origin != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "origin flag %d", clear_origin);
    // Copies first: either may lie in the record itself.
    const DIM_associativity_t a = *first, b = *second;
    // Swapping the record's own two slots shows the need for the copies: slot 0 would be
    // overwritten before it was read for slot 1.
    data->associativities[0] = a, data->associativities[1] = b;
    data->n_associativities = 2;
    if (clear_origin == 1) std::fill(data->origin, data->origin + 3, 0.0);
}

void DIM_SET_add_member(unsigned int set, const DIM_creation_data_t* data) {
    auto call = HOST_ENTRY(set, data);
    // Called for its errors alone; add_member looks the set up again by tag.
    han::need_set(call, set);
    han::need_pair(call, data);
    // Covers a failure after the new dimension has been made, for example while the set is laid
    // out.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        han::add_member(call, set, *data);
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

int DIM_SET_is_dimension_set(unsigned int object) {
    HOST_ENTRY(object);
    // A query that raises nothing for a dead tag: set_row answers null and the result is 0.
    return han::set_row(object) ? 1 : 0;
}

int DIM_SET_is_member_of_chain_or_baseline(unsigned int dimension) {
    HOST_ENTRY(dimension);
    return han::set_of(dimension) != 0 ? 1 : 0;
}

void DIM_SET_ask_members(unsigned int set, int* count, unsigned int** members) {
    auto call = HOST_ENTRY(set, count, members);
    call.need(count, "the count output");
    call.need(members, "the members output");
    // May raise, so it runs before the allocation. Both outputs are written at the end, and a
    // failed call leaves them untouched.
    const std::vector<unsigned int> live = han::live_members(han::need_set(call, set));
    unsigned int* out = nullptr;
    // An empty set allocates nothing and answers a null list with count 0; otherwise the caller
    // owns the array.
    if (!live.empty()) {
        out = static_cast<unsigned int*>(SM_alloc(live.size() * sizeof(unsigned int)));
        std::copy(live.begin(), live.end(), out);
    }
    *count = static_cast<int>(live.size());
    *members = out;
}

int DIM_SET_ask_orientation(unsigned int set) {
    auto call = HOST_ENTRY(set);
    return han::need_set(call, set).orientation;
}

int DIM_CHAIN_is_chain_dimension(unsigned int object) {
    HOST_ENTRY(object);
    // Passing the class makes a baseline answer 0 here, where DIM_SET_is_dimension_set would
    // answer 1.
    return han::set_row(object, han::kChainClass) ? 1 : 0;
}

int DIM_CHAIN_is_chain_sub_dimension(unsigned int object) {
    HOST_ENTRY(object);
    return han::set_of(object, han::kChainClass) != 0 ? 1 : 0;
}

int DIM_BASELINE_is_baseline_dimension(unsigned int object) {
    HOST_ENTRY(object);
    return han::set_row(object, han::kBaselineClass) ? 1 : 0;
}

int DIM_BASELINE_is_baseline_sub_dimension(unsigned int object) {
    HOST_ENTRY(object);
    return han::set_of(object, han::kBaselineClass) != 0 ? 1 : 0;
}

unsigned int DIM_CHAIN_ask_chain_dimension(unsigned int member) {
    auto call = HOST_ENTRY(member);
    return han::ask_set(call, member, han::kChainClass, "chain");
}

unsigned int DIM_BASELINE_ask_baseline_dimension(unsigned int member) {
    auto call = HOST_ENTRY(member);
    return han::ask_set(call, member, han::kBaselineClass, "baseline");
}

void DIM_CHAIN_ask_offset_prefs(unsigned int object, double* offset) {
    auto call = HOST_ENTRY(object, offset);
    han::ask_offset(call, object, han::kChainClass, "chain", offset);
}

void DIM_CHAIN_set_offset_prefs(unsigned int object, double offset) {
    auto call = HOST_ENTRY(object, offset);
    han::set_offset(call, object, han::kChainClass, "chain", offset);
}

void DIM_BASELINE_ask_offset_prefs(unsigned int object, double* offset) {
    auto call = HOST_ENTRY(object, offset);
    han::ask_offset(call, object, han::kBaselineClass, "baseline", offset);
}

void DIM_BASELINE_set_offset_prefs(unsigned int object, double offset) {
    auto call = HOST_ENTRY(object, offset);
    han::set_offset(call, object, han::kBaselineClass, "baseline", offset);
}

void es2682_(const unsigned int* object, const int* kind, int* count) {
    auto call = HOST_ENTRY(object, kind, count);
    call.need(object, "the object"), call.need(kind, "the kind"), call.need(count, "the count output");
    const hob::Object& o = call.live(*object);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is of type %d, no drafting object", *object, o.type);
    // One lookup serves three of the kinds. Leaders go through leader_count, which limits them to
    // the notes that keep them.
    const han::RecordCounts n = han::record_counts(*object);
    switch (*kind) {
        case 1: *count = n.lines; break;
        case 2: *count = n.arcs; break;
        case 3: *count = han::leader_count(*object); break;
        case 4: *count = n.arrows; break;
        // An unknown kind raises without writing the count.
        default: call.fail(HOST_ERR_BAD_ARGUMENT, "block kind %d", *kind);
    }
}

void es2662_(const unsigned int* object, int* count) {
    auto call = HOST_ENTRY(object, count);
    call.need(object, "the object"), call.need(count, "the count output");
    const hob::Object& o = call.live(*object);
    // The same two types as in es2682_ are accepted, tested before the record is looked up.
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is of type %d, no drafting object", *object, o.type);
    *count = han::record_counts(*object).assocs;
}

}  // extern "C"

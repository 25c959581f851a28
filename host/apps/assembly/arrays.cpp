// Component arrays (host/apps/assembly/arrays.h).
#include "host/apps/assembly/arrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/assembly_state.h"
#include "host/apps/assembly/refsets.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/positioning.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

// Keeps component arrays: a template instance and its copies, placed by a grid, by the instances
// of an instance set, or merely listed without a rule. Each array is an object with its data in
// the arrays table under the same tag, and the calls below need both. Creating a grid or set array
// checks the input, makes the object and runs apply_rule, which compares the places from
// wanted_places with the live copies and removes, moves or adds components. The edit calls only
// store new values; follow_arrays later brings stale arrays into line. The ARRY section saves and
// loads the table.
HOST_CODE_TEXTS(HOST_ARRAY_CODES);

namespace host::assembly {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace pf = host::part_file;
namespace d = host::assembly::detail;

// The four classes are registered from the top down, because each registration passes the class
// value of its parent. The order of these definitions must stay, since initialisation within one
// source file follows it.
const OM_class_t kArrayClass = objects::register_class(ASSY_ARRAY_CLASS_NAME, OM_CLASS_OBJECT);
const OM_class_t kInstanceArrayClass = objects::register_class(ASSY_INSTANCE_ARRAY_CLASS_NAME, kArrayClass);
const OM_class_t kMcArrayClass = objects::register_class(ASSY_MC_ARRAY_CLASS_NAME, kInstanceArrayClass);
const OM_class_t kIsetArrayClass = objects::register_class(ASSY_ISET_ARRAY_CLASS_NAME, kInstanceArrayClass);
// The comma expression runs the four registrations during static initialisation and the variable
// only gives them a place to run. It must stand below the class constants it reads.
const bool kinds_known = (part_rules::register_known_kind(kArrayClass, 0, 0, 0, "ARRY"),
                          part_rules::register_known_kind(kInstanceArrayClass, 0, 0, 0, "ARRY"),
                          part_rules::register_known_kind(kMcArrayClass, 0, 0, 0, "ARRY"),
                          part_rules::register_known_kind(kIsetArrayClass, 0, 0, 0, "ARRY"), true);

// The data of one array. A field marked grid or iset has meaning for that kind alone and keeps its
// default in the others. The template is never listed in copies by the rule, so a grid of 3 by 2
// has six places but five copies.
struct Array {
    int kind = ASSY_NO_ARRAY;
    tag_t templ = 0;
    int count_x = 1, count_y = 1;           // grid
    double spacing_x = 0, spacing_y = 0;    // grid
    double step = 0;                        // grid: degrees
    tag_t carrier = 0;                      // iset: the instance carrying the set (0: own part)
    // The set is remembered by entity id and not by tag; iset_of turns the id back into a tag each
    // time, within the part that the carrier leads to.
    std::uint32_t iset_eid = 0;             // iset: the set's entity id in its part
    int alignment = 0;                      // iset
    // The order carries meaning for arrays with a rule: copy k belongs to place k of
    // wanted_places. Tags of deleted copies can stay here until apply_rule stores a new list, so
    // readers go through live_copies.
    std::vector<tag_t> copies;              // made by the rule, or the members
    // The state wanted for the copies as a whole. It is kept apart from the copies so that
    // apply_rule can give it to copies made later.
    bool suppressed = false;
};
host::TagTable<Array> arrays("component arrays");

// Compares for the exact class, so an object of a class derived from one of these would count as
// no array.
int kind_of_class(OM_class_t cls) {
    if (cls == kArrayClass) return ASSY_PLAIN_ARRAY;
    if (cls == kInstanceArrayClass) return ASSY_INSTANCE_ARRAY;
    if (cls == kMcArrayClass) return ASSY_MC_ARRAY;
    if (cls == kIsetArrayClass) return ASSY_ISET_ARRAY;
    return ASSY_NO_ARRAY;
}
// Any value that is not one of the first three kinds gives the set array class, so a kind from
// outside must have its range checked first, as read_arrays does.
OM_class_t class_of_kind(int kind) {
    switch (kind) {
        case ASSY_PLAIN_ARRAY: return kArrayClass;
        case ASSY_INSTANCE_ARRAY: return kInstanceArrayClass;
        case ASSY_MC_ARRAY: return kMcArrayClass;
        default: return kIsetArrayClass;
    }
}
bool is_array_object(const objects::Object& o) { return kind_of_class(o.cls) != ASSY_NO_ARRAY; }

// Finds the array or fails the call, so callers use the result without a test. Leaving kind at
// ASSY_NO_ARRAY accepts every kind. The result refers to the table entry itself and must not be
// used after that entry is erased.
const Array& require_array(const host::Call& call, tag_t t, int kind = ASSY_NO_ARRAY) {
    const objects::Object& o = call.live(t);
    const Array* a = arrays.find(t);
    if (!is_array_object(o) || !a) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no component array", t);
    if (kind != ASSY_NO_ARRAY && a->kind != kind) call.fail(HOST_ERR_WRONG_CLASS, "array %u is of another kind", t);
    return *a;
}

// Stricter than require_instance: copies are made from the template's part, so a rule array can
// only start from an instance whose part is loaded.
const d::Instance& require_template(const host::Call& call, tag_t t) {
    const d::Instance& i = d::require_instance(call, t);
    if (d::child_of(t) == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the template's part is not loaded");
    return i;
}

// ---- Places ----
struct Place {
    double rows[9];
    double origin[3];
};

Place place_of(const d::Instance& i) {
    Place p;
    std::copy(i.rows, i.rows + 9, p.rows);
    std::copy(i.origin, i.origin + 3, p.origin);
    return p;
}

// Compares within a tolerance, since places are recomputed with cosines and matrix products and
// seldom match to the last bit. Without it, copies could be moved again at each update.
bool same_place(const Place& a, const d::Instance& i) {
    for (int k = 0; k < 9; ++k)
        if (std::fabs(a.rows[k] - i.rows[k]) > 1e-9) return false;
    // The allowance grows with the coordinate: near 0 it is 1e-9, at 1000 about 1e-6. A fixed 1e-9
    // would be close to the rounding of doubles for large coordinates.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a.origin[k] - i.origin[k]) > 1e-9 * (1 + std::fabs(a.origin[k]))) return false;
    return true;
}

// Lists the grid places row by row with X running fastest, measured along the template's own axes
// and not those of the assembly. A grid of 1 by 1 gives an empty list.
std::vector<Place> grid_places(const Array& a, const Place& t) {
    std::vector<Place> out;
    const double* ax = t.rows;
    const double* ay = t.rows + 3;
    for (int j = 0; j < a.count_y; ++j)
        for (int i = 0; i < a.count_x; ++i) {
            // Position (0, 0) is the template itself, which is not a copy.
            if (i == 0 && j == 0) continue;
            Place p = t;
            for (int k = 0; k < 3; ++k) p.origin[k] += i * a.spacing_x * ax[k] + j * a.spacing_y * ay[k];
            // The turn grows with the running number of the position over the whole grid and does
            // not start again in each row. With count_x 3 and a step of 10 degrees, position i =
            // 1, j = 1 has number 1 * 3 + 1 = 4 and is turned by 40 degrees.
            const double angle = (j * a.count_x + i) * a.step * std::numbers::pi / 180.0;
            const double c = std::cos(angle), s = std::sin(angle);
            // Turns X and Y about the template's Z axis, which stays as copied from the template.
            // At 90 degrees the new X is the old Y and the new Y is the old X reversed. The turn
            // leaves the origin alone, so the grid itself stays straight.
            for (int k = 0; k < 3; ++k) {
                p.rows[k] = c * ax[k] + s * ay[k];
                p.rows[3 + k] = -s * ax[k] + c * ay[k];
            }
            out.push_back(p);
        }
    return out;
}

// The part holding the array's instance set and the set (0 when gone).
tag_t iset_of(const Array& a, tag_t array_part) {
    // Without a carrier the set is in the array's own part. With one, the carrier must still be a
    // live instance, and its part must be loaded for the entity id to be looked up.
    tag_t part = array_part;
    if (a.carrier != 0) {
        if (!objects::is_alive(a.carrier) || !d::instances().find(a.carrier)) return 0;
        part = d::child_of(a.carrier);
    }
    if (part == 0) return 0;
    const tag_t set = objects::tag_of_eid(a.iset_eid, part);
    // The id may now lead to nothing, to a dead object or to a feature that is no instance set;
    // all three count as a set that is gone.
    return set != 0 && objects::is_alive(set) && (ISET_is_a_linear_iset_frec(set) || ISET_is_a_circular_iset_frec(set))
               ? set
               : 0;
}

// The instances of the set: the objects of its part that stand at a row
// and column of it, in object order.
std::vector<tag_t> set_instances(tag_t set) {
    // The order of this list decides which copy gets which place, through iset_places and
    // apply_rule. A change of order would move existing copies around although the set is
    // unchanged.
    std::vector<tag_t> out;
    for (tag_t f : objects::objects_of_part(objects::require(set).part)) {
        int row = 0, column = 0;
        if (f != set && host::feature::find(f) && ISET_ask_instance_position(f, &row, &column) == 1 &&
            ui_get_iset_feature(f) == set)
            out.push_back(f);
    }
    return out;
}

// Moves the template by the composite motion of each set instance. The motions are given in the
// frame of the set's part, so a point goes from the assembly into that frame, through the motion
// and back. Callers that must tell a missing set from one without further instances ask iset_of
// first, since both give an empty list here.
std::vector<Place> iset_places(const Array& a, tag_t array_part, const Place& t) {
    const tag_t set = iset_of(a, array_part);
    if (set == 0) return {};
    // The carrier's frame: a point p of its part stands at R^T p + o.
    Place carrier{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    // The carrier is known to exist here, because iset_of has just returned a set through it.
    // Without a carrier the identity frame above leaves the coordinates as they are.
    if (a.carrier != 0) carrier = place_of(*d::instances().find(a.carrier));
    // Computes R (v - o) for a point and R v for a direction. The flag matters: taking the origin
    // off an axis vector would change its length and direction.
    const auto to_part = [&](const double v[3], bool point, double out[3]) {
        double w[3];
        for (int k = 0; k < 3; ++k) w[k] = v[k] - (point ? carrier.origin[k] : 0.0);
        for (int r = 0; r < 3; ++r) out[r] = carrier.rows[3 * r] * w[0] + carrier.rows[3 * r + 1] * w[1] + carrier.rows[3 * r + 2] * w[2];
    };
    // The inverse of to_part: the transpose undoes the rotation, then the origin is added back for
    // a point. With identity rows and origin (10, 0, 0), the point (12, 0, 0) becomes (2, 0, 0) in
    // the part and returns to (12, 0, 0) here.
    const auto to_assembly = [&](const double v[3], bool point, double out[3]) {
        for (int k = 0; k < 3; ++k)
            out[k] = carrier.rows[k] * v[0] + carrier.rows[3 + k] * v[1] + carrier.rows[6 + k] * v[2] +
                     (point ? carrier.origin[k] : 0.0);
    };
    std::vector<Place> out;
    for (tag_t inst : set_instances(set)) {
        double m[16];
        ISET_ask_composite_motion(inst, m);
        bool identity = true;
        // The diagonal of the 4 by 4 matrix lies at elements 0, 5, 10 and 15, the multiples of 5.
        // An instance with the identity motion would put a copy exactly on the template, so it is
        // passed over.
        for (int k = 0; k < 16; ++k)
            if (std::fabs(m[k] - ((k % 5 == 0) ? 1.0 : 0.0)) > 1e-12) identity = false;
        if (identity) continue;
        const auto apply = [&](const double v[3], bool point, double res[3]) {
            double p[3], q[3];
            to_part(v, point, p);
            // The matrix is stored by rows, with the translation in elements 3, 7 and 11;
            // directions take only the rotation.
            for (int r = 0; r < 3; ++r) q[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + (point ? m[4 * r + 3] : 0.0);
            to_assembly(q, point, res);
        };
        Place p = t;
        apply(t.origin, true, p.origin);
        // With alignment 1 each copy turns with its set instance; with 0 it moves to the new
        // origin but keeps the template's axes, which p already holds from the template.
        if (a.alignment == 1)
            for (int r = 0; r < 3; ++r) apply(t.rows + 3 * r, false, p.rows + 3 * r);
        out.push_back(p);
    }
    return out;
}

// Where the rule puts the copies now; false when the template or the set
// is gone (a plain or instance array has no rule: its copies stay).
bool wanted_places(tag_t array, const Array& a, std::vector<Place>* out) {
    out->clear();
    if (a.templ == 0 || !objects::is_alive(a.templ) || !d::instances().find(a.templ)) return false;
    const Place t = place_of(*d::instances().find(a.templ));
    if (a.kind == ASSY_MC_ARRAY) *out = grid_places(a, t);
    else if (a.kind == ASSY_ISET_ARRAY) {
        // Tested apart from iset_places, whose empty list would otherwise read as a rule wanting
        // no copies, and apply_rule would delete them all when the set is lost.
        if (iset_of(a, objects::require(array).part) == 0) return false;
        *out = iset_places(a, objects::require(array).part, t);
    }
    return true;
}

bool has_rule(const Array& a) { return a.kind == ASSY_MC_ARRAY || a.kind == ASSY_ISET_ARRAY; }

std::vector<tag_t> live_copies(const Array& a) {
    std::vector<tag_t> out;
    for (tag_t c : a.copies)
        if (objects::is_alive(c) && d::instances().find(c)) out.push_back(c);
    return out;
}

// Also false when the template or set is gone, so false alone does not say that apply_rule can
// help; ASSY_check_status_of_array separates the two cases.
bool up_to_date(tag_t array, const Array& a) {
    std::vector<Place> want;
    if (!wanted_places(array, a, &want)) return false;
    if (!has_rule(a)) return true;
    const std::vector<tag_t> now = live_copies(a);
    // The first test notices copies deleted since the list was stored, the second a rule that now
    // wants more or fewer. Passing both also keeps the index into want within range below.
    if (now.size() != a.copies.size() || now.size() != want.size()) return false;
    for (std::size_t k = 0; k < now.size(); ++k)
        if (!same_place(want[k], *d::instances().find(now[k]))) return false;
    return true;
}

void to_transform(const Place& p, double t[16]) { d::to_transform(p.rows, p.origin, t); }

// Sends on only the copies whose state differs, and makes no call at all when none does, so it can
// be run after every change without extra work.
void set_suppressed(const std::vector<tag_t>& copies, bool on) {
    std::vector<tag_t> todo;
    for (tag_t c : copies)
        if (d::suppressed(c) != on) todo.push_back(c);
    if (todo.empty()) return;
    std::vector<int> codes(todo.size());
    if (on) ASSY_suppress_component(static_cast<int>(todo.size()), todo.data(), codes.data());
    else ASSY_unsuppress_component(static_cast<int>(todo.size()), todo.data(), codes.data());
}

// Makes, deletes and moves the copies to the rule's places.
void apply_rule(const host::Call& call, tag_t array) {
    const Array& a = *arrays.find(array);
    if (!has_rule(a)) return;
    std::vector<Place> want;
    if (!wanted_places(array, a, &want)) return;
    std::vector<tag_t> copies = live_copies(a);
    const tag_t templ = a.templ;
    const bool off = a.suppressed;
    const tag_t parent = objects::require(templ).part;
    // Removes from the end, so the copies that stay keep their index and their place. When a grid
    // goes from 3 by 2 to 3 by 1, two copies are wanted instead of five and the last three are
    // removed. This must come before the loop below, which indexes want by copy.
    while (copies.size() > want.size()) {
        ASSY_remove_component(copies.back());
        copies.pop_back();
    }
    for (std::size_t k = 0; k < copies.size(); ++k)
        if (!same_place(want[k], *d::instances().find(copies[k]))) {
            double t[16];
            to_transform(want[k], t);
            ASSY_reposition_component(copies[k], t);
        }
    if (copies.size() < want.size()) {
        // A new copy takes the reference set, name and option the template has at this moment.
        // Copies that already exist are only moved, so a later change of these on the template
        // does not reach them.
        const d::Instance& ti = *d::instances().find(templ);
        const std::string refset = ti.refset, name = objects::require(templ).name.str();
        const int option = ti.option;
        const tag_t child = d::child_of(templ);
        // The template's part was loaded when the array was made but need not be now. This matters
        // only when copies are missing; moving and removing work without it.
        if (child == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the template's part is not loaded");
        for (std::size_t k = copies.size(); k < want.size(); ++k) {
            double t[16];
            to_transform(want[k], t);
            tag_t made = 0;
            const int code = ASSY_add_part_to_assembly(parent, child, refset.c_str(), name.c_str(), option, t, 1, &made);
            if (code != 0) call.fail(code, "a copy of the array cannot be made");
            copies.push_back(made);
        }
    }
    // Stored only when the list differs, which also drops the tags of copies deleted by others. A
    // pass that only moved copies leaves the entry as it was.
    if (copies != a.copies) arrays[array].copies = copies;
    // Runs over old and new copies alike: those just added to a suppressed array become
    // suppressed, and a copy switched on its own returns to the state of its array.
    set_suppressed(copies, off);
}

// Returns a finished list rather than visiting the arrays in place, so callers can add or remove
// components of the part while going through it. Objects without an entry in the table are left
// out.
std::vector<tag_t> arrays_of_part(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t = objects::next_of_part(part, 0, is_array_object); t != 0;
         t = objects::next_of_part(part, t, is_array_object))
        if (arrays.find(t)) out.push_back(t);
    return out;
}

// Run at model updates. A broken array fails up_to_date each time, but apply_rule then leaves it
// alone, so a lost template or set does not stop the update.
void follow_arrays() {
    const host::Call call("UPDATE_do_update", nullptr);
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t t : arrays_of_part(part))
            if (!up_to_date(t, *arrays.find(t))) apply_rule(call, t);
}
// The arrays follow after the services registered as the host starts
// (instance sets first): the follower joins when the first array is made
// or read.
void follow_from_now_on() { host::feature::add_follower(follow_arrays); }

// Expects checked input. The array goes into the part that holds its template, the same part in
// which apply_rule makes the copies. No copies are made here; callers with a rule run apply_rule
// next.
tag_t make_array(const Array& a) {
    const tag_t part = objects::require(a.templ).part;
    const tag_t t = objects::create({.cls = class_of_kind(a.kind), .type = 0, .subtype = 0, .part = part, .name = {}});
    arrays[t] = a;
    host::parts::mark_modified(part);
    follow_from_now_on();
    return t;
}

// The null check must come first, since the value is read through the pointer on the next line.
void require_finite(const host::Call& call, const double* v, const char* what) {
    call.need(v, what);
    if (!std::isfinite(*v)) call.fail(HOST_ERR_BAD_ARGUMENT, "%s is not finite", what);
}

// Hands a list to the caller in memory from SM_alloc. An empty list gives a null pointer when not
// terminated, but a block holding just the 0 when terminated. Two tags with a terminator take
// three words.
std::vector<tag_t> alloc_out(const std::vector<tag_t>& v, unsigned int** out, bool terminated) {
    *out = nullptr;
    if (v.empty() && !terminated) return v;
    *out = static_cast<unsigned int*>(SM_alloc((v.size() + (terminated ? 1 : 0)) * sizeof(unsigned int)));
    std::copy(v.begin(), v.end(), *out);
    if (terminated) (*out)[v.size()] = 0;
    return v;
}

// ---- Part-file section ----
//   "ARRY": a row per array: u32 kind, u32 template, i32 count_x, i32
//   count_y, f64 spacing_x, spacing_y, step, u32 carrier (kNone: the
//   array's own part), u32 set's entity id, i32 alignment, u8 suppressed,
//   u32 count and the copies. Objects by number; kNone for one not written.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// A reference that is 0, dead or not part of this save becomes kNone, because asking for the index
// of such an object would have no row number to give.
std::uint32_t index_or_none(const pf::SaveContext& ctx, tag_t t) {
    return t != 0 && objects::is_alive(t) && ctx.written(t) ? ctx.index(t) : kNone;
}
tag_t tag_or_none(const pf::LoadContext& ctx, std::uint32_t i) { return i == kNone ? 0 : ctx.tag_of(i); }

// The fields must be written in exactly the order in which read_arrays takes them, as nothing in
// the row names them.
void write_arrays(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (arrays.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Array& a = *arrays.find(t);
        row.u32(static_cast<std::uint32_t>(a.kind));
        row.u32(index_or_none(ctx, a.templ));
        row.u32(static_cast<std::uint32_t>(a.count_x));
        row.u32(static_cast<std::uint32_t>(a.count_y));
        row.f64(a.spacing_x);
        row.f64(a.spacing_y);
        row.f64(a.step);
        row.u32(index_or_none(ctx, a.carrier));
        row.u32(a.iset_eid);
        row.u32(static_cast<std::uint32_t>(a.alignment));
        row.u8(a.suppressed ? 1 : 0);
        // Copies that are not written are dropped before the count is put out, so the count always
        // equals the numbers that follow it.
        std::vector<std::uint32_t> kept;
        for (tag_t c : a.copies)
            if (const std::uint32_t i = index_or_none(ctx, c); i != kNone) kept.push_back(i);
        row.u32(static_cast<std::uint32_t>(kept.size()));
        for (std::uint32_t i : kept) row.u32(i);
    });
}

void read_arrays(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and enter the table only after all of them have been read, so a bad
    // row late in the section does not leave the earlier ones behind.
    std::vector<std::pair<tag_t, Array>> read;
    // The sum is the size of a row without copies: four words, three doubles, three more words,
    // the flag byte and the count, 16 + 24 + 12 + 1 + 4 = 57 bytes.
    pf::read_rows(in, ctx, {"component arrays", 4 * 4 + 3 * 8 + 3 * 4 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        Array a;
        a.kind = static_cast<int>(row.u32());
        // The range is tested before class_of_kind is asked, since that maps any unknown kind to
        // the set array class and would let it pass for an object of that class.
        if (a.kind < ASSY_PLAIN_ARRAY || a.kind > ASSY_ISET_ARRAY || class_of_kind(a.kind) != objects::require(t).cls)
            throw pf::FormatError("an array row of another object or kind");
        a.templ = tag_or_none(ctx, row.u32());
        a.count_x = static_cast<int>(row.u32());
        a.count_y = static_cast<int>(row.u32());
        a.spacing_x = row.f64();
        a.spacing_y = row.f64();
        a.step = row.f64();
        if (a.count_x < 1 || a.count_y < 1 || !std::isfinite(a.spacing_x) || !std::isfinite(a.spacing_y) ||
            !std::isfinite(a.step))
            throw pf::FormatError("bad array rule");
        a.carrier = tag_or_none(ctx, row.u32());
        a.iset_eid = row.u32();
        a.alignment = static_cast<int>(row.u32());
        if (a.alignment != 0 && a.alignment != 1) throw pf::FormatError("bad array alignment");
        a.suppressed = row.u8() != 0;
        const std::uint32_t n = row.u32();
        // Checked before any copy is read, so a damaged count cannot start a huge loop. Dividing
        // the bytes left avoids the overflow that n * 4 could have; with 10 bytes left, at most 2
        // copies are accepted.
        if (n > row.left() / 4) throw pf::FormatError("an array count beyond its row");
        for (std::uint32_t i = 0; i < n; ++i) a.copies.push_back(ctx.tag_of(row.u32()));
        read.emplace_back(t, std::move(a));
    });
    for (auto& [t, a] : read) arrays[t] = std::move(a);
    if (!read.empty()) follow_from_now_on();
    // Catches the opposite case to a bad row: an array object for which the section held no row at
    // all. This can only be judged once the sections are read, so the part is captured by value
    // for the later call.
    ctx.after_sections([part = ctx.part]() -> const char* {
        for (tag_t t = objects::next_of_part(part, 0, is_array_object); t != 0;
             t = objects::next_of_part(part, t, is_array_object))
            if (!arrays.find(t)) return "an array without its data";
        return nullptr;
    });
}

const bool section_registered = (pf::register_section({{'A', 'R', 'R', 'Y'}, write_arrays, read_arrays}), true);

}  // namespace
}  // namespace host::assembly

namespace ha = host::assembly;

extern "C" {

// Answers ASSY_NO_ARRAY for 0, a dead tag or any other object instead of raising an error, so it
// can be used to test an unknown tag.
int OCC_ask_array_kind(unsigned int object) {
    const host::objects::Object* o = object == 0 ? nullptr : host::objects::find(object);
    if (!o || !host::objects::is_alive(object) || !ha::arrays.find(object)) return ASSY_NO_ARRAY;
    return ha::kind_of_class(o->cls);
}

// Every check comes before make_array, so refused input leaves no array object behind. Counts
// include the template: 1 by 1 is allowed and makes an array without copies.
int ASSY_create_mc_array(int count_x, unsigned int template_instance, const double* spacing_x,
                         const double* rotation_step, const double* spacing_y, int count_y, unsigned int* array) {
    auto call = HOST_ENTRY(count_x, template_instance, count_y, array);
    int status;
    if (call.status(status)) return status;
    call.need(array, "the array output");
    ha::require_template(call, template_instance);
    ha::require_finite(call, spacing_x, "the X spacing");
    ha::require_finite(call, spacing_y, "the Y spacing");
    ha::require_finite(call, rotation_step, "the rotation step");
    if (count_x < 1 || count_y < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "counts %d by %d", count_x, count_y);
    ha::Array a;
    a.kind = ASSY_MC_ARRAY;
    a.templ = template_instance;
    a.count_x = count_x;
    a.count_y = count_y;
    a.spacing_x = *spacing_x;
    a.spacing_y = *spacing_y;
    a.step = *rotation_step;
    const unsigned int t = ha::make_array(a);
    ha::apply_rule(call, t);
    *array = t;
    return 0;
}

// The template component is the first occurrence of the template instance met in the tree under
// the root occurrence. It is 0 when there is no root or the template does not occur there, which
// is not an error.
int OCC_ask_data_of_mc_array(unsigned int array, int* count_x, unsigned int* template_instance,
                             unsigned int* template_component, double* spacing_x, double* spacing_y,
                             double* rotation_step, int* count_y) {
    auto call = HOST_ENTRY(array);
    int status;
    if (call.status(status)) return status;
    for (const void* p : {static_cast<const void*>(count_x), static_cast<const void*>(template_instance),
                          static_cast<const void*>(template_component), static_cast<const void*>(spacing_x),
                          static_cast<const void*>(spacing_y), static_cast<const void*>(rotation_step),
                          static_cast<const void*>(count_y)})
        call.need(p, "an output");
    const ha::Array& a = ha::require_array(call, array, ASSY_MC_ARRAY);
    *count_x = a.count_x;
    *count_y = a.count_y;
    *template_instance = a.templ;
    *spacing_x = a.spacing_x;
    *spacing_y = a.spacing_y;
    *rotation_step = a.step;
    *template_component = 0;
    // Carries the instance looked for and the result through the untyped data pointer, as the
    // callback captures nothing. The callback returns 1 to go on with the tree and 0 once it has
    // its answer.
    struct Find {
        unsigned int instance, found;
    } find{a.templ, 0};
    if (host::assembly::root_occurrence() != 0)
        OCC_apply_to_part_occ_tree(
            host::assembly::root_occurrence(),
            [](unsigned int occ, void* data) {
                auto* f = static_cast<Find*>(data);
                if (OCC_ask_instance_of_part_occ(occ) != f->instance) return 1;
                f->found = occ;
                return 0;
            },
            &find);
    *template_component = find.found;
    return 0;
}

// Stores the new rule without touching the copies, so the array reads as out of date until the
// next update if the places changed. A template of 0 keeps the present one. The X count has no
// parameter here and stays.
int ASSY_edit_mc_array(unsigned int array, unsigned int template_instance, const double* spacing_x,
                       const double* spacing_y, const double* rotation_step, int count_y) {
    auto call = HOST_ENTRY(array, template_instance, count_y);
    int status;
    if (call.status(status)) return status;
    ha::require_array(call, array, ASSY_MC_ARRAY);
    if (template_instance != 0) {
        ha::require_template(call, template_instance);
        // The array object lives in the part of its first template, and apply_rule adds copies to
        // the part of the present one. A template from elsewhere would split the array over two
        // parts.
        if (host::objects::require(template_instance).part != host::objects::require(array).part)
            call.fail(HOST_ERR_BAD_ARGUMENT, "the template is of another part than the array");
    }
    ha::require_finite(call, spacing_x, "the X spacing");
    ha::require_finite(call, spacing_y, "the Y spacing");
    ha::require_finite(call, rotation_step, "the rotation step");
    if (count_y < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count_y);
    // Taken only after all checks have passed, so a refused edit changes nothing.
    ha::Array& a = ha::arrays[array];
    if (template_instance != 0) a.templ = template_instance;
    a.spacing_x = *spacing_x;
    a.spacing_y = *spacing_y;
    a.step = *rotation_step;
    a.count_y = count_y;
    host::parts::mark_modified(host::objects::require(array).part);
    return 0;
}

int ASSY_create_iset_array(unsigned int template_instance, int iset_feature, int alignment, unsigned int* array,
                           void* /*scratch*/) {
    auto call = HOST_ENTRY(template_instance, iset_feature, alignment, array);
    int status;
    if (call.status(status)) return status;
    call.need(array, "the array output");
    ha::require_template(call, template_instance);
    const unsigned int set = static_cast<unsigned int>(iset_feature);
    call.live(set);
    if (!ISET_is_a_linear_iset_frec(set) && !ISET_is_a_circular_iset_frec(set))
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no instance set", set);
    if (alignment != 0 && alignment != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "alignment %d", alignment);
    const unsigned int parent = host::objects::require(template_instance).part;
    const unsigned int set_part = host::objects::require(set).part;
    ha::Array a;
    a.kind = ASSY_ISET_ARRAY;
    a.templ = template_instance;
    a.alignment = alignment;
    a.iset_eid = host::objects::require(set).eid;
    // A set in the template's own part needs no carrier. Otherwise the first instance in the
    // parent that shows the set's part becomes the carrier, and its position decides where the
    // motions act. When the part is placed twice, the first in the order of instances_of is used.
    if (set_part != parent) {
        for (unsigned int i : host::assembly::detail::instances_of(parent))
            if (host::assembly::detail::child_of(i) == set_part) {
                a.carrier = i;
                break;
            }
        if (a.carrier == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the set's part is no component beside the template");
    }
    const unsigned int t = ha::make_array(a);
    ha::apply_rule(call, t);
    *array = t;
    return 0;
}

// The set output is 0 when the set is gone, and the number of places is then 0 as well.
int OCC_ask_data_of_iset_array(unsigned int array, unsigned int* template_instance, int* iset_feature, double* places,
                               int* alignment) {
    auto call = HOST_ENTRY(array);
    int status;
    if (call.status(status)) return status;
    call.need(template_instance, "the template output");
    call.need(iset_feature, "the set output");
    call.need(places, "the places output");
    call.need(alignment, "the alignment output");
    const ha::Array& a = ha::require_array(call, array, ASSY_ISET_ARRAY);
    *template_instance = a.templ;
    *iset_feature = static_cast<int>(ha::iset_of(a, host::objects::require(array).part));
    // The rule's places leave out the template, so one is added back for the output: a set with
    // four moved instances gives 5.0. The number comes from the rule as it stands now, not from
    // the copies that exist.
    std::vector<ha::Place> want;
    ha::wanted_places(array, a, &want);
    *places = *iset_feature == 0 ? 0.0 : static_cast<double>(want.size() + 1);
    *alignment = a.alignment;
    return 0;
}

// Changes the template and the alignment only; the set and its carrier are fixed when the array is
// made. As with the grid, the copies follow at the next update.
int ASSY_edit_iset_array(unsigned int array, unsigned int template_instance, int alignment) {
    auto call = HOST_ENTRY(array, template_instance, alignment);
    int status;
    if (call.status(status)) return status;
    ha::require_array(call, array, ASSY_ISET_ARRAY);
    if (template_instance != 0) {
        ha::require_template(call, template_instance);
        if (host::objects::require(template_instance).part != host::objects::require(array).part)
            call.fail(HOST_ERR_BAD_ARGUMENT, "the template is of another part than the array");
    }
    if (alignment != 0 && alignment != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "alignment %d", alignment);
    ha::Array& a = ha::arrays[array];
    if (template_instance != 0) a.templ = template_instance;
    a.alignment = alignment;
    host::parts::mark_modified(host::objects::require(array).part);
    return 0;
}

// Asks only for an instance, not for a loaded part, because an array without a rule never makes
// copies.
unsigned int OCC_create_array(unsigned int template_instance) {
    auto call = HOST_ENTRY(template_instance);
    host::assembly::detail::require_instance(call, template_instance);
    ha::Array a;
    a.kind = ASSY_PLAIN_ARRAY;
    a.templ = template_instance;
    return ha::make_array(a);
}

// Groups instances that already exist and makes none. Members must lie in the template's part and
// differ from the template. All are checked before the array is made, so one bad member refuses
// the whole call.
unsigned int OCC_create_instance_array(unsigned int template_instance, int count, const unsigned int* members) {
    auto call = HOST_ENTRY(template_instance, count, members);
    host::assembly::detail::require_instance(call, template_instance);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(members, "the members");
    const unsigned int parent = host::objects::require(template_instance).part;
    ha::Array a;
    a.kind = ASSY_INSTANCE_ARRAY;
    a.templ = template_instance;
    for (int k = 0; k < count; ++k) {
        host::assembly::detail::require_instance(call, members[k]);
        if (host::objects::require(members[k]).part != parent || members[k] == template_instance)
            call.fail(HOST_ERR_BAD_ARGUMENT, "member %u is no other instance of the template's part", members[k]);
        a.copies.push_back(members[k]);
    }
    return ha::make_array(a);
}

// Mode 1 puts the template in front of the copies, mode 0 leaves it out. The list ends with a 0
// that the returned count does not include, and deleted copies are skipped.
int OCC_ask_instances_of_array(unsigned int array, int mode, unsigned int** instances) {
    auto call = HOST_ENTRY(array, mode, instances);
    call.need(instances, "the instances output");
    const ha::Array& a = ha::require_array(call, array);
    if (mode != 0 && mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    std::vector<unsigned int> out;
    if (mode == 1 && a.templ != 0 && host::objects::is_alive(a.templ)) out.push_back(a.templ);
    for (unsigned int c : ha::live_copies(a)) out.push_back(c);
    ha::alloc_out(out, instances, true);
    return static_cast<int>(out.size());
}

// Mode 0 finds the arrays in which the instance is template or copy, mode 1 only those in which it
// is the template. The list has no terminator and is null when empty, so the caller must go by the
// count.
int OCC_ask_arrays_of_instance(unsigned int instance, int mode, unsigned int** arrays_out) {
    auto call = HOST_ENTRY(instance, mode, arrays_out);
    call.need(arrays_out, "the arrays output");
    host::assembly::detail::require_instance(call, instance);
    if (mode != 0 && mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    std::vector<unsigned int> out;
    for (unsigned int t : ha::arrays_of_part(host::objects::require(instance).part)) {
        const ha::Array& a = *ha::arrays.find(t);
        const bool copy = std::find(a.copies.begin(), a.copies.end(), instance) != a.copies.end();
        if (a.templ == instance || (mode == 0 && copy)) out.push_back(t);
    }
    ha::alloc_out(out, arrays_out, false);
    return static_cast<int>(out.size());
}

// Mode 0 gives all arrays of the part, mode 1 only those not suppressed.
int OCC_ask_arrays_of_part(unsigned int part, int mode, unsigned int** arrays_out) {
    auto call = HOST_ENTRY(part, mode, arrays_out);
    call.need(arrays_out, "the arrays output");
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    if (mode != 0 && mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    std::vector<unsigned int> out;
    for (unsigned int t : ha::arrays_of_part(part))
        if (mode == 0 || !ha::arrays.find(t)->suppressed) out.push_back(t);
    ha::alloc_out(out, arrays_out, false);
    return static_cast<int>(out.size());
}

// Option 0 removes the array and leaves its copies as ordinary components; option 1 also removes
// the copies. The template stays in both cases, and so do the members of an instance array, since
// they existed before it.
void OCC_delete_array(unsigned int array, int option, int flag) {
    auto call = HOST_ENTRY(array, option, flag);
    const ha::Array& a = ha::require_array(call, array);
    if ((option != 0 && option != 1) || flag != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "option %d, flag %d", option, flag);
    // The copies, the rule test and the part are read before the erase below, which ends the life
    // of the entry that a refers to and is followed by the loss of the array's tag.
    const std::vector<unsigned int> copies = ha::live_copies(a);
    const bool rule = ha::has_rule(a);
    const unsigned int part = host::objects::require(array).part;
    ha::arrays.erase(array);
    host::objects::destroy(array);
    if (option == 1 && rule)
        for (unsigned int c : copies) ASSY_remove_component(c);
    host::parts::mark_modified(part);
}

int ASSY_suppress_array(unsigned int array, int suppress) {
    auto call = HOST_ENTRY(array, suppress);
    int status;
    if (call.status(status)) return status;
    const ha::Array& a = ha::require_array(call, array);
    if (suppress != 0 && suppress != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "suppress %d", suppress);
    if (a.suppressed != (suppress == 1)) {
        ha::arrays[array].suppressed = suppress == 1;
        host::parts::mark_modified(host::objects::require(array).part);
    }
    // Runs even when the flag was already right, so asking again also reaches copies that were
    // switched one by one. The template keeps its own state.
    ha::set_suppressed(ha::live_copies(*ha::arrays.find(array)), suppress == 1);
    return 0;
}

int ASSY_check_status_of_array(unsigned int array, int mode) {
    auto call = HOST_ENTRY(array, mode);
    int status;
    if (call.status(status)) return status;
    const ha::Array& a = ha::require_array(call, array);
    if (mode != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    std::vector<ha::Place> want;
    // Tested first, because up_to_date also returns false for a missing template or set, and such
    // an array would then be reported as merely out of date. An array without a rule is up to date
    // as long as its template lives.
    if (!ha::wanted_places(array, a, &want)) return ASSY_ERR_ARRAY_BROKEN;
    return ha::up_to_date(array, a) ? 0 : ASSY_ERR_ARRAY_OUT_OF_DATE;
}

}  // extern "C"

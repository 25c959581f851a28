// The host's sweep features (sweeps.h): their definitions, their creation,
// and the update's follower that makes a sweep again when its curves,
// values or trim faces changed.
#include "host/apps/modeling/sweep/sweeps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/apps/modeling/sweep/sweep_rows.h"
#include "host/apps/modeling/udf/udf.h"
#include "host/apps/modeling/udf/udf_defs.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/handout.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/swept_regions.h"
#include "host/kernel/ops/through_curves.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/body_makers.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/model/feature/kind_check.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/host_lists.h"
#include "host/base/service_state.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace host::sweep {

namespace hf = host::feature;
namespace ff = host::freeform;

// The table is allocated on first use and has no matching delete, so static initialisers elsewhere
// may call rows() in any order and the reference stays good while the process shuts down.
TagTable<SweepRow>& rows() {
    static auto* const t = new TagTable<SweepRow>("sweep definitions");
    return *t;
}

namespace {

// Calls rows() during static initialisation so that the table exists before any sweep is made or
// read; the comma operator drops the reference and leaves true.
const bool registered = (rows(), true);

// One list for the whole process, shared by kx_clear_feature_list, kx_put_feature and
// kx_ask_feature. Creating sweeps does not fill it.
std::vector<tag_t>& feature_list() {
    static std::vector<tag_t> list;
    return list;
}

// Kinds are grouped by half-open hundreds: 199 still counts as an extrusion and 200 is already a
// revolution. These tests only classify a number; whether the kind exists at all is for known_kind
// to say.
bool is_extrusion(int kind) { return kind >= 100 && kind < 200; }
bool is_revolution(int kind) { return kind >= 200 && kind < 300; }

// The result goes to the kernel as spec.trim and also tells how many faces a kind needs: 0 needs
// none, 1 and 2 need one, 3 needs two. The creator and the part file reader both derive their face
// count from it, so a new trimmed kind must be added here as well as in known_kind.
int trim_of(int kind) {
    switch (kind) {
    case SWEEP_KIND_EXTRUDE_TO:
    case SWEEP_KIND_REVOLVE_TO: return 1;
    case SWEEP_KIND_EXTRUDE_FROM: return 2;
    case SWEEP_KIND_EXTRUDE_BETWEEN:
    case SWEEP_KIND_REVOLVE_BETWEEN: return 3;
    default: return 0;
    }
}

// The gate for numbers from outside, used by the creator and by the part file reader. It has to
// run before type_of, which has an answer for every number.
bool known_kind(int kind) {
    switch (kind) {
    case SWEEP_KIND_EXTRUDE_DEFAULT:
    case SWEEP_KIND_EXTRUDE:
    case SWEEP_KIND_EXTRUDE_TO:
    case SWEEP_KIND_EXTRUDE_FROM:
    case SWEEP_KIND_EXTRUDE_BETWEEN:
    case SWEEP_KIND_REVOLVE:
    case SWEEP_KIND_REVOLVE_TO:
    case SWEEP_KIND_REVOLVE_BETWEEN:
    case SWEEP_KIND_PATH:
    case SWEEP_KIND_TUBE: return true;
    default: return false;
    }
}

// Tag 0 stands for no expression and gives 0, so an absent taper, limit or offset acts like one
// whose value is zero.
double value_of(tag_t exp) {
    double v = 0;
    if (exp != 0) EXP_ask_value_of_exp(exp, &v);
    return v;
}

// An object that is not found has type 0, which lets callers compare with a wanted type without
// testing for existence first.
int object_type(tag_t o) {
    const host::objects::Object* ob = host::objects::find(o);
    return ob ? ob->type : 0;
}

// References whose object is gone are left out, so the result can be shorter than the input and
// its positions need not match. hand_out_objects keeps a 0 in the place instead.
std::vector<tag_t> objects_now(const std::vector<ff::SubRef>& subs) {
    std::vector<tag_t> out;
    for (const ff::SubRef& s : subs) {
        const tag_t o = ff::object_of(s);
        if (o != 0) out.push_back(o);
    }
    return out;
}

// The returned struct owns nothing: it points at the caller's count and at the vector's data, so
// both must outlive it and the vector must not grow meanwhile. An empty vector becomes a list of
// no strings, not one string of length 0.
ZQ_strings_t view(const std::vector<tag_t>& objects, int* count) {
    *count = static_cast<int>(objects.size());
    return ZQ_strings_t{objects.empty() ? 0 : 1, count, objects.data()};
}

}  // namespace

// Anything outside the two ranges and the path kind falls through to "TUBE", so an unchecked
// number would pass for a tube. live_row compares this text with the record's kind, so the names
// must stay the same as those registered below.
const char* type_of(int kind) {
    if (is_extrusion(kind)) return "EXTRUDED";
    if (is_revolution(kind)) return "REVOLVED";
    if (kind == SWEEP_KIND_PATH) return "SWEEP_ALONG_GUIDE";
    return "TUBE";
}

std::array<double, 3> direction_of(const SweepRow& r) {
    // Only the default kind works its direction out. Every other kind returns the stored one as it
    // is, so SWEEP_SENSE_REVERSED has no effect on it.
    if (r.kind != SWEEP_KIND_EXTRUDE_DEFAULT) return r.direction;
    const std::vector<tag_t> section = objects_now(r.section);
    double n[3] = {0, 0, 0}, p[3];
    bool found = false;
    // The first curve that belongs to a sketch with a normal decides. Edges and other solid
    // objects are passed over here; a section made only of them gets its direction from the plane
    // fitted below.
    for (tag_t o : section) {
        unsigned int sketch = 0;
        if (object_type(o) != HOST_TYPE_SOLID && ES_find_sketch_of_member(o, &sketch) && sketch != 0 &&
            sketch_normal(sketch, n)) {
            found = true;
            break;
        }
    }
    if (!found) {
        // The empty test comes first so that the plane search never gets a count of 0. A Call is
        // built on the spot because this function has no entry call of its own to raise through.
        if (section.empty() || !CMP_find_planar_normal(static_cast<int>(section.size()), section.data(), n, p))
            Call("SWEEP_make", nullptr).fail(KERNEL_ERR_DEGENERATE, "the section lies in no plane");
        double v[3];
        const unsigned int none = 0;
        get_sketch_data_(&none, n, v);
        std::copy(v, v + 3, n);
    }
    // The reversed bit turns whichever normal was found, from a sketch or from the plane: (0.6,
    // 0.64, 0.48) becomes (-0.6, -0.64, -0.48).
    const double s = (r.sense & SWEEP_SENSE_REVERSED) ? -1.0 : 1.0;
    return {s * n[0], s * n[1], s * n[2]};
}

namespace {

// The kernel's trim sense of an extrusion trimmed at one face.
int kernel_trim_sense(const SweepRow& r) {
    // Only the two extrusions trimmed at a single face pass a sense on; for every other kind the
    // row's trim_sense bits are kept but do not reach the kernel. The bits are translated one at a
    // time, so a row with both set gives both kernel flags.
    if (r.kind != SWEEP_KIND_EXTRUDE_TO && r.kind != SWEEP_KIND_EXTRUDE_FROM) return 0;
    return ((r.trim_sense & SWEEP_TRIM_SENSE_KEEP) ? ZQ_SWEEP_TRIM_BY_FACE : 0) |
           ((r.trim_sense & SWEEP_TRIM_SENSE_FLIP) ? ZQ_SWEEP_TRIM_AGAINST : 0);
}

}  // namespace

// Turns the row into a kernel spec with the values the expressions and objects have at this
// moment, so calling it again after an edit gives the current shape. The row is not changed:
// whoever calls this must store print_of in built_from, or the next update makes the body again.
int make_body(const SweepRow& r) {
    const std::vector<tag_t> section = objects_now(r.section), guide = objects_now(r.guide);
    int n_section = 0, n_guide = 0;
    const ZQ_strings_t s = view(section, &n_section), g = view(guide, &n_guide);
    ZQ_SWEEP_spec_t spec{};
    spec.kind = is_extrusion(r.kind)    ? ZQ_SWEEP_EXTRUDE
                : is_revolution(r.kind) ? ZQ_SWEEP_REVOLVE
                : r.kind == SWEEP_KIND_PATH ? ZQ_SWEEP_PATH
                                            : ZQ_SWEEP_TUBE;
    // The spec holds pointers to the locals s and g, which in turn point to the two counts and
    // vectors above. All of them must stay in scope until ZQ_SWEEP_make has returned.
    spec.section = &s;
    spec.guide = &g;
    spec.region_set = r.region_set ? 1 : 0;
    std::copy(r.region.begin(), r.region.end(), spec.region);
    spec.solid = r.solid ? 1 : 0;
    std::copy(r.point.begin(), r.point.end(), spec.point);
    const std::array<double, 3> along = direction_of(r);
    std::copy(along.begin(), along.end(), spec.direction);
    for (int i = 0; i < 2; ++i) {
        spec.limits[i] = value_of(r.limits[i]);
        spec.offsets[i] = value_of(r.offsets[i]);
    }
    spec.taper = value_of(r.taper);
    spec.trim = trim_of(r.kind);
    spec.trim_sense = kernel_trim_sense(r);
    // The kernel spec has room for two faces. The slots start at 0, so a missing reference and one
    // whose face is gone look alike in the test that follows: an extrusion between two faces with
    // only the first left holds {face, 0} and is refused, while kinds with one face look at the
    // first slot only.
    for (std::size_t i = 0; i < r.trims.size() && i < 2; ++i) spec.trims[i] = ff::entity_of(r.trims[i]);
    if (spec.trim != 0 && (spec.trims[0] == 0 || (spec.trim == 3 && spec.trims[1] == 0)))
        Call("SWEEP_make", nullptr).fail(KERNEL_ERR_NO_ENTITY, "a trim face of the sweep is gone");
    int body = 0;
    ZQ_SWEEP_make(&spec, &body);
    return body;
}

// Flattens everything that make_body reads into numbers, which follow_sweeps compares exactly with
// built_from. An input added to make_body must be added here too, or changing it will not make the
// body again. The sign, trim flag and tolerances are left out because make_body does not use them.
std::vector<double> print_of(const SweepRow& r) {
    std::vector<double> out;
    for (const auto* subs : {&r.section, &r.guide}) {
        const std::vector<tag_t> objects = objects_now(*subs);
        int n = 0;
        const ZQ_strings_t v = view(objects, &n);
        const std::vector<double> p = host::kernel::skin_samples(v);
        // The count goes before the samples, so that losing or gaining an object changes the
        // print.
        out.push_back(static_cast<double>(objects.size()));
        out.insert(out.end(), p.begin(), p.end());
    }
    for (const ff::SubRef& t : r.trims) ff::add_print(out, ff::entity_of(t));
    // Values are stored, not tags: exchanging an expression for another of equal value leaves the
    // print as it was.
    for (tag_t e : {r.taper, r.limits[0], r.limits[1], r.offsets[0], r.offsets[1]}) out.push_back(value_of(e));
    out.insert(out.end(), r.region.begin(), r.region.end());
    out.insert(out.end(), r.point.begin(), r.point.end());
    // The direction actually used is stored instead of the row's own, so turning the sketch of a
    // default extrusion changes the print although no field of the row changed. The reversed bit
    // is covered in the same way.
    const std::array<double, 3> along = direction_of(r);
    out.insert(out.end(), along.begin(), along.end());
    out.push_back(r.region_set ? 1 : 0);
    out.push_back(r.solid ? 1 : 0);
    out.push_back(r.kind);
    out.push_back(kernel_trim_sense(r));
    return out;
}

namespace {

// The sweep's row while the feature is of its sweep's type.
const SweepRow* live_row(tag_t feature) {
    // The row is looked up only when there is a record, so a non-null r implies a non-null rec and
    // the last line can read rec->kind. The result is null for a feature without a record, without
    // a row, or whose record has since taken another type.
    const hf::Record* rec = hf::find(feature);
    const SweepRow* r = rec ? rows().find(feature) : nullptr;
    return r && rec->kind == type_of(r->kind) ? r : nullptr;
}

}  // namespace

const SweepRow& row_of(const Call& call, tag_t feature) {
    // A dead tag is raised by call.live first, so SWEEP_ERR_NOT_A_SWEEP is raised only for objects
    // that exist.
    call.live(feature);
    const SweepRow* r = live_row(feature);
    if (!r) call.fail(SWEEP_ERR_NOT_A_SWEEP, "object %u is no sweep feature", feature);
    return *r;
}

bool is_sweep(tag_t feature) { return live_row(feature) != nullptr; }

// The direction handed out is the stored one, not the result of direction_of. For a default
// extrusion the two agree only after SWEEP__persist_parms has stored the derived one.
std::optional<ExtrusionView> extrusion_view(tag_t feature) {
    const SweepRow* r = live_row(feature);
    if (!r || !is_extrusion(r->kind)) return std::nullopt;
    ExtrusionView v;
    v.method = r->kind;
    v.sign = r->sign;
    // Taper, two limits, two offsets: print_of and the part file use the same order.
    v.exps = {r->taper, r->limits[0], r->limits[1], r->offsets[0], r->offsets[1]};
    v.region_set = r->region_set;
    v.region = r->region;
    v.direction = r->direction;
    for (std::size_t i = 0; i < r->trims.size() && i < 2; ++i) {
        const tag_t face = ff::object_of(r->trims[i]);
        // The slot number is kept when a face is gone: with the first of two faces lost the result
        // is {0, reference}, so the second is not mistaken for the first.
        v.trim_refs[i] = face ? FREF_ask_fref_of_face(face) : 0;
    }
    for (const ff::SubRef& s : r->section) {
        const tag_t o = ff::object_of(s);
        if (o == 0) continue;
        if (ES_solid_is_a_edge(o)) v.profile.emplace_back(0, EREF_ask_eref_of_edge(o));
        else v.profile.emplace_back(o, 0);
    }
    v.hung = r->hung;
    return v;
}

void set_hung(tag_t feature, std::uintptr_t block) {
    // A feature that is no live sweep is passed over without an error. The block is neither in
    // print_of nor in the part file, so hanging one on a sweep does not cause its body to be made
    // again.
    if (live_row(feature)) rows().edit(feature)->hung = block;
}

namespace {

// A sweep linked to a datum axis takes the axis's direction (a revolution
// also its point) when the axis moved.
void follow_axis(tag_t f, const SweepRow* r) {
    // A sweep with no axis, with one not yet linked, or with one since deleted keeps the direction
    // it last had.
    if (r->axis == 0 || !r->axis_linked || !host::objects::is_alive(r->axis)) return;
    double p[3], d[3];
    if (!host::profiles::direction_data(r->axis, p, d)) return;
    // The comparison is exact and the row is opened for editing only when something differs, so an
    // update in which the axis stayed still does not touch the row.
    const bool turn = !std::equal(d, d + 3, r->direction.begin());
    // The axis point matters to a revolution only. An extrusion whose axis shifts without turning
    // is left as it is.
    const bool move = is_revolution(r->kind) && !std::equal(p, p + 3, r->point.begin());
    if (!turn && !move) return;
    SweepRow* w = rows().edit(f);
    std::copy(d, d + 3, w->direction.begin());
    if (is_revolution(w->kind)) std::copy(p, p + 3, w->point.begin());
}

// After the bodies are made again: a sweep whose curves, values or trim
// faces changed makes its body (or its tool of the target) again, in time
// order.
void follow_sweeps() {
    for (tag_t part : parts::loaded_parts())
        for (tag_t f : hf::features_of_part(part)) {
            // Skipped features keep their old built_from. When one of them becomes active again,
            // its print is compared with the inputs of its last body, so changes made in the
            // meantime are still noticed.
            const SweepRow* r = live_row(f);
            const hf::Record* rec = hf::find(f);
            if (!r || !rec || rec->detached || hf::is_inactive(f) || !hf::can_be_made_again(f, *rec)) continue;
            // Read from a file: the bodies read with the part are made
            // again by now, their edges and faces are held by reference.
            if (ff::unsettled(r->section) || ff::unsettled(r->guide) || ff::unsettled(r->trims)) {
                // Settling changes the references, so it needs the editable row. r was taken
                // before that edit and is looked up again instead of being reused.
                SweepRow* w = rows().edit(f);
                ff::settle(w->section);
                ff::settle(w->guide);
                ff::settle(w->trims);
                r = rows().find(f);
            }
            // The axis has to be followed before the print is taken; otherwise a turned axis would
            // show up one update late.
            follow_axis(f, r);
            r = rows().find(f);
            // The print is taken before the body is made and stored only afterwards. If make_body
            // raises, built_from still holds the old print and the sweep stays due. A row read
            // from a file has an empty built_from, which no print equals because each begins with
            // a count, so its body is made in the first update that reaches it.
            std::vector<double> print = print_of(*r);
            if (print == r->built_from) continue;
            hf::put_made_again(f, *rec, make_body(*r));
            rows().edit(f)->built_from = std::move(print);
        }
}

// The bool exists for its initialiser, which adds the follower while the program is loading. The
// two registrations further down work in the same way.
const bool follower_added = (hf::add_follower(follow_sweeps), true);

// ---- the part file ------------------------------------------------------------
// Section "SWEP", a row per sweep feature (a feature of the sweep table;
// records of the same types made otherwise have no row): i32 kind; the
// section's objects (curves and edges), the guide's, the trim faces (each
// a u32 count and object numbers); the taper, the two limits and the two
// offsets (object numbers of expressions, kNotSaved for none); u8 region
// set, f64 x3 region point; u8 solid; f64 x3 axis point, f64 x3
// direction; i32 sign; i32 trim flag; f64 x2 tolerances; the datum axis
// of its guide (object number), u8 linked to it, i32 sense, i32 trim
// sense (rows of older files end before the axis). A sweep whose
// curves, faces or expressions did not all go into the file goes without
// its row (and is then no sweep when read back). What the inputs were when
// the body was made is not saved: the update after reading makes each
// sweep's body again from its definition, once the bodies read with the
// part are made again (so that edges and faces it keeps are the new
// bodies').
//
// The feature service makes the sweeps' records again from the file as it
// does its own kinds: the body read with the part, step by step (each
// sweep's step copied as the file keeps it).

namespace pf = host::part_file;
namespace fields = host::part_file::fields;

constexpr const char* kWhat = "a sweep definition";

bool subs_saved(const pf::SaveContext& ctx, const std::vector<ff::SubRef>& subs) { return ff::all_saved(ctx, subs); }

void write_sweeps(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t f) {
        // All reasons to leave a sweep out are tested before the first field is written. Returning
        // with nothing written is what leaves the feature without a row, so a new check must not
        // come after row.i32.
        const SweepRow* r = live_row(f);
        if (!r) return;
        if (!subs_saved(ctx, r->section) || !subs_saved(ctx, r->guide) || !subs_saved(ctx, r->trims)) return;
        const std::array<tag_t, 5> exps{r->taper, r->limits[0], r->limits[1], r->offsets[0], r->offsets[1]};
        // A tag of 0 is no obstacle, since the sweep simply has no such value. One expression that
        // exists but is not written drops the whole row.
        for (tag_t e : exps)
            if (e != 0 && !ctx.written(e)) return;
        row.i32(r->kind);
        ff::put_subs(row, ctx, r->section);
        ff::put_subs(row, ctx, r->guide);
        ff::put_subs(row, ctx, r->trims);
        for (tag_t e : exps) fields::put_object(row, ctx, e);
        row.u8(r->region_set ? 1 : 0);
        for (double d : r->region) row.f64(d);
        row.u8(r->solid ? 1 : 0);
        for (double d : r->point) row.f64(d);
        for (double d : r->direction) row.f64(d);
        row.i32(r->sign);
        row.i32(r->trim_flag);
        for (double d : r->tolerances) row.f64(d);
        // Unlike a curve or an expression, an axis that is not written does not cost the sweep its
        // row: it is stored as none. The linked flag must then go out as 0 too, because the reader
        // refuses a sweep linked to no axis.
        fields::put_object(row, ctx, r->axis != 0 && ctx.written(r->axis) ? r->axis : 0);
        row.u8(r->axis_linked && r->axis != 0 && ctx.written(r->axis) ? 1 : 0);
        row.i32(r->sense);
        row.i32(r->trim_sense);
    });
}

// Curves and edges of a section or guide, read as references held by
// their objects.
std::vector<ff::SubRef> read_string(pf::Reader& in, const pf::LoadContext& ctx) {
    std::vector<ff::SubRef> out;
    // An object that cannot be found makes both tests false and is refused like one of a wrong
    // type.
    for (tag_t t : fields::get_objects(in, ctx, kWhat)) {
        const host::objects::Object* o = host::objects::find(t);
        const bool curve = o && (o->type == HOST_TYPE_LINE || o->type == HOST_TYPE_ARC || o->type == HOST_TYPE_CONIC ||
                                 o->type == HOST_TYPE_SPLINE);
        const bool edge = o && o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_EDGE;
        if (!curve && !edge) throw pf::FormatError("a sweep's string names no curve or edge");
        // The reference holds only the object for now. follow_sweeps settles it after the bodies
        // read with the part have been made again.
        out.push_back(ff::SubRef{0, t});
    }
    return out;
}

std::array<double, 3> read_point(pf::Reader& in) {
    std::array<double, 3> p{};
    // Each number is tested as it is read, so a NaN or an infinity stops the load before anything
    // is computed from it. Region point, axis point and direction all pass through here.
    for (double& d : p) {
        d = in.f64();
        if (!std::isfinite(d)) throw pf::FormatError("a sweep definition with a number that is not finite");
    }
    return p;
}

bool read_flag(pf::Reader& in) {
    // Exactly 0 or 1 is accepted, so any other byte, such as one from a misaligned row, stops the
    // load instead of being taken for true.
    const std::uint8_t b = in.u8();
    if (b > 1) throw pf::FormatError("a sweep definition's flag is neither 0 nor 1");
    return b == 1;
}

void read_sweeps(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and moved into the table only after all of them have been read. A
    // FormatError in a later row therefore leaves the table without any sweep of this file.
    std::vector<std::pair<tag_t, SweepRow>> made;
    pf::read_rows(in, ctx, {kWhat, 4, false}, [&](tag_t f, pf::Reader& row) {
        ff::require_feature(f, kWhat);
        SweepRow r;
        r.kind = row.i32();
        // This must come before type_of is asked for the expected type, since an unknown number
        // would there count as a tube.
        if (!known_kind(r.kind)) throw pf::FormatError("a sweep definition of no sweep kind");
        hf::expect_kind_when_read(ctx, f, {type_of(r.kind)}, "a sweep row of a feature of another kind");
        r.section = read_string(row, ctx);
        r.guide = read_string(row, ctx);
        r.trims.clear();
        for (tag_t t : fields::get_objects(row, ctx, kWhat)) {
            const host::objects::Object* o = host::objects::find(t);
            if (!o || o->type != HOST_TYPE_SOLID || o->subtype != HOST_SUBTYPE_FACE)
                throw pf::FormatError("a sweep's trim object is no face");
            r.trims.push_back(ff::SubRef{0, t});
        }
        const bool along = r.kind == SWEEP_KIND_PATH || r.kind == SWEEP_KIND_TUBE;
        // Two faces for trim 3, one for trim 1 or 2, none for 0. An extrusion between faces must
        // hold exactly two, an extrusion from a face exactly one, and a plain one with any face at
        // all is refused.
        const std::size_t trims = trim_of(r.kind) == 3 ? 2u : trim_of(r.kind) != 0 ? 1u : 0u;
        // A tube has a guide and no section, a path has both, and the remaining kinds need a
        // section and may have a guide. The creator keeps the same rule, so rows it made pass.
        if ((r.kind != SWEEP_KIND_TUBE && r.section.empty()) || (r.kind == SWEEP_KIND_TUBE && !r.section.empty()) ||
            (along && r.guide.empty()) || r.trims.size() != trims)
            throw pf::FormatError("a sweep definition's strings or faces are not those of its kind");
        std::array<tag_t, 5> exps{};
        for (tag_t& e : exps) {
            e = fields::get_object(row, ctx, kWhat);
            const host::objects::Object* o = e ? host::objects::find(e) : nullptr;
            if (e != 0 && (!o || o->cls != OM_CLASS_EXPRESSION))
                throw pf::FormatError("a sweep definition names no expression for a value");
        }
        // The creator ignores a taper given for other kinds, so no row it wrote has one.
        if (exps[0] != 0 && !is_extrusion(r.kind)) throw pf::FormatError("a taper on a sweep that is no extrusion");
        r.taper = exps[0];
        r.limits = {exps[1], exps[2]};
        r.offsets = {exps[3], exps[4]};
        r.region_set = read_flag(row);
        r.region = read_point(row);
        r.solid = read_flag(row);
        r.point = read_point(row);
        r.direction = read_point(row);
        // The direction need not be a unit vector, only longer than 1e-12: (0, 3, 4) has length 5
        // and is accepted as it is.
        const double length = std::sqrt(r.direction[0] * r.direction[0] + r.direction[1] * r.direction[1] +
                                        r.direction[2] * r.direction[2]);
        // Paths and tubes go along their guide: their direction is unread.
        if ((is_extrusion(r.kind) || is_revolution(r.kind)) && !(length > 1e-12))
            throw pf::FormatError("a sweep's direction has no length");
        r.sign = row.i32();
        // The signs are tested as a range, which relies on NEW being the lowest and INTERSECT the
        // highest of the sign constants.
        if (r.sign < FEAT_SIGN_NEW || r.sign > FEAT_SIGN_INTERSECT) throw pf::FormatError("a sweep of no boolean sign");
        r.trim_flag = row.i32();
        for (double& d : r.tolerances) {
            d = row.f64();
            if (!std::isfinite(d) || d < 0) throw pf::FormatError("a sweep tolerance that is not a distance or angle");
        }
        // Files written before sweeps kept an axis and senses end here.
        if (!row.done()) {
            // object_type gives 0 for an object that is not found, so an axis number that leads
            // nowhere fails the same test as one of a wrong type.
            r.axis = fields::get_object(row, ctx, kWhat);
            if (r.axis != 0 && object_type(r.axis) != HOST_TYPE_DATUM_AXIS)
                throw pf::FormatError("a sweep's guide axis is no datum axis");
            r.axis_linked = read_flag(row);
            if (r.axis_linked && r.axis == 0) throw pf::FormatError("a sweep linked to no axis");
            r.sense = row.i32();
            r.trim_sense = row.i32();
        }
        made.emplace_back(f, std::move(r));
    });
    // built_from is still empty in these rows, which marks each sweep as due in the next update
    // that reaches it.
    for (auto& [f, r] : made) rows()[f] = std::move(r);
}

const bool section_registered = (pf::register_section({{'S', 'W', 'E', 'P'}, write_sweeps, read_sweeps}), true);

// The records of the sweep types are made again from the part file as the
// file keeps their steps; the follower then makes each sweep again from its
// definition. Records of these types that are no sweeps (no row in the
// table) have no body: the service never builds them.
void build_from_file(const Call& call, hf::Record& r, const std::vector<double>&) {
    ff::copy_step_from_file(call, r, "sweep feature");
}

std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

const bool kinds_registered = [] {
    // The list has to match the names type_of can return; a type missing here would have neither a
    // kind nor a body maker.
    for (const char* type : {"EXTRUDED", "REVOLVED", "SWEEP_ALONG_GUIDE", "TUBE"}) {
        hf::Kind k{type, {}, 0, 0, 0, false, build_from_file, no_numbers};
        k.any_parameters = true;
        hf::register_service_kind(k);
        // A sweep makes its body from its definition; a plain record of
        // the type has none to make it from.
        hf::register_body_maker(type, {[](tag_t f) { return is_sweep(f); }, [](tag_t f) -> tag_t {
                                           // The Call only gives row_of something to raise
                                           // through, since a body maker runs without an entry
                                           // call. The predicate beside it has already turned away
                                           // records without a live sweep row.
                                           const Call call("SWEEP_make", nullptr);
                                           const SweepRow& r = row_of(call, f);
                                           int body = make_body(r);
                                           tag_t object = 0;
                                           pxlook_(&body, &object);
                                           // Storing the print with the new body keeps
                                           // follow_sweeps from making the same body a second time
                                           // while the inputs stay as they are.
                                           rows().edit(f)->built_from = print_of(*rows().find(f));
                                           return object;
                                       }});
    }
    return true;
}();

// The first string of a string list, as objects.
std::vector<tag_t> first_string(const Call& call, const CMP_strings_t* s) {
    // Only the first string counts. With lengths {3, 2} the first three objects are taken and the
    // other two are not looked at. A null list or one without strings gives an empty result, not
    // an error, and the caller decides whether that is allowed; a negative length or a dead object
    // raises.
    std::vector<tag_t> out;
    if (!s || s->count <= 0) return out;
    call.need(s->per_string, "the objects per string");
    call.need(s->objects, "the objects");
    if (s->per_string[0] < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a string of %d objects", s->per_string[0]);
    out.assign(s->objects, s->objects + s->per_string[0]);
    for (tag_t o : out) call.live(o);
    return out;
}

std::vector<ff::SubRef> subs_of(const std::vector<tag_t>& objects) {
    std::vector<ff::SubRef> out;
    for (tag_t o : objects) out.push_back(ff::sub_ref(o));
    return out;
}

struct Refused {
    int code;
};

}  // namespace

}  // namespace host::sweep

namespace hs = host::sweep;

extern "C" {

// Makes one feature per region of the section, all or none. The arguments and the target are
// checked first, then the section is split, and the features are made inside a guarded block whose
// failure restores the model. Bad values come back as codes, and an error code leaves records and
// count unwritten. reserved1 and reserved2 are not read.
int SWEEP_create_kx_sweeps(int kind, const CMP_strings_t* section, const CMP_strings_t* guide,
                           const unsigned int* trim_objects, int n_trim, int reserved1, int reserved2,
                           const char* taper, const char* const limits[2], const char* const offsets[2],
                           int region_set, int solid, const double region[3], const double axis_point[3],
                           const double direction[3], int sign, int trim_flag, unsigned int** records, int* count) {
    auto call = HOST_ENTRY(kind, section, sign, trim_flag);
    int status;
    if (call.status(status)) return status;
    call.need(records, "the records output");
    call.need(count, "the count output");
    if (!hs::known_kind(kind) || sign < FEAT_SIGN_NEW || sign > FEAT_SIGN_INTERSECT || n_trim < 0)
        return FEAT_ERR_BAD_PARAMETERS;
    if (n_trim > 0) call.need(trim_objects, "the trim objects");
    const std::vector<hs::tag_t> sec = hs::first_string(call, section), gde = hs::first_string(call, guide);
    if ((kind != SWEEP_KIND_TUBE && sec.empty()) ||
        ((kind == SWEEP_KIND_PATH || kind == SWEEP_KIND_TUBE) && gde.empty()))
        return FEAT_ERR_BAD_PARAMETERS;
    const hs::tag_t part = host::parts::work_part();
    hs::tag_t target = 0;
    // Every sign but NEW combines with the work part's current target, which must also have a
    // kernel body. This is settled before the snapshot, so refusing here leaves nothing to undo.
    if (sign != FEAT_SIGN_NEW) {
        target = BREF_ask_current_target(part);
        if (target == 0 || ES_solid_ask_fermalith_tag(target) == 0) return 875288;
    }
    // The regions of the section: the curves of each feature.
    std::vector<std::vector<hs::tag_t>> features;
    // The whole section stays one feature for a tube, which has no section to divide, for a sheet,
    // and when the caller gives a region point.
    if (kind == SWEEP_KIND_TUBE || region_set || !solid) {
        features.push_back(sec);
    } else {
        int n = 0, *of = nullptr;
        int cnt = 0;
        const ZQ_strings_t v = hs::view(sec, &cnt);
        ZQ_SWEEP_regions(&v, &n, &of);
        // The kernel's array is copied and freed at once, so a raise further down cannot leak it.
        // A null array gives an empty copy, which is read only when there are regions.
        const std::vector<int> region_of(of, of + (of ? sec.size() : 0));
        SM_free(of);
        if (n == 0) features.push_back(sec);
        for (int g = 0; g < n; ++g) {
            std::vector<hs::tag_t> mine;
            // Curves keep their order within a region: for sec {a, b, c, d} numbered {0, 1, 0, 1}
            // the features get {a, c} and {b, d}. A curve whose number is outside 0 to n-1 goes
            // into no feature.
            for (std::size_t i = 0; i < sec.size(); ++i)
                if (region_of[i] == g) mine.push_back(sec[i]);
            features.push_back(std::move(mine));
        }
    }
    // Expressions, bodies, booleans and features made below all come after this snapshot, so a
    // failure at the second region takes the finished first one back as well.
    const host::ModelSnapshot before = host::snapshot_model();
    std::vector<hs::tag_t> made;
    std::string text;
    const int code = host::feature::caught(
        [&] {
            for (const std::vector<hs::tag_t>& curves : features) {
                hs::SweepRow r;
                r.kind = kind;
                // A section passed along with a tube is dropped, because the part file reader
                // refuses a tube that has one.
                r.section = hs::subs_of(kind == SWEEP_KIND_TUBE ? std::vector<hs::tag_t>{} : curves);
                r.guide = hs::subs_of(gde);
                const int trims = hs::trim_of(kind) == 3 ? 2 : hs::trim_of(kind) != 0 ? 1 : 0;
                // Fewer trim objects than the kind needs is an error; further ones are ignored.
                if (n_trim < trims) call.fail(FEAT_ERR_BAD_PARAMETERS, "the sweep needs %d trim objects", trims);
                for (int i = 0; i < trims; ++i) {
                    if (!ES_solid_is_a_face(trim_objects[i]))
                        call.fail(FEAT_ERR_BAD_PARAMETERS, "trim object %u is no face", trim_objects[i]);
                    r.trims.push_back(host::freeform::sub_ref(trim_objects[i]));
                }
                std::vector<hs::tag_t> exps;
                // A null formula gives tag 0 and makes no expression. Those made are also
                // collected in exps, which becomes the feature's own list below. The lambda runs
                // anew for each region, so two regions with the same taper formula get an
                // expression each and can be edited apart.
                const auto exp_of = [&](const char* formula) -> hs::tag_t {
                    if (!formula) return 0;
                    hs::tag_t e = 0;
                    if (int c = host::expr::create_system(part, formula, &e)) call.fail(c, "the formula \"%s\"", formula);
                    exps.push_back(e);
                    return e;
                };
                r.taper = hs::is_extrusion(kind) ? exp_of(taper) : 0;
                for (int i = 0; i < 2; ++i) r.limits[i] = limits ? exp_of(limits[i]) : 0;
                for (int i = 0; i < 2; ++i) r.offsets[i] = offsets ? exp_of(offsets[i]) : 0;
                r.region_set = region_set != 0;
                // A null region, axis point or direction leaves the row's default: the origin for
                // the points and (0, 0, 1) for the direction.
                if (region) std::copy(region, region + 3, r.region.begin());
                r.solid = solid != 0;
                if (axis_point) std::copy(axis_point, axis_point + 3, r.point.begin());
                if (direction) std::copy(direction, direction + 3, r.direction.begin());
                r.sign = sign;
                r.trim_flag = trim_flag;
                const int body = hs::make_body(r);
                hs::tag_t body_object = 0, tool = 0;
                pxlook_(&body, &body_object);
                int step = 0, placed = FEAT_SIGN_NEW;
                // With a sign other than NEW the swept body becomes the tool and the feature is
                // attached to the target. For NEW the swept body itself is attached, with tool and
                // step left at 0.
                if (sign != FEAT_SIGN_NEW) {
                    int type = 0;
                    ZQ_BODY_ask_type(body, &type);
                    if (type != ZQ_BODY_SOLID) call.fail(FEAT_ERR_BAD_PARAMETERS, "a sheet cannot combine with the target");
                    const int t = ES_solid_ask_fermalith_tag(target);
                    tool = body_object;
                    ZQ_BODY_boolean(t, body, sign);
                    // Asked after the boolean, the count includes the step just added. Lowered by
                    // one it is that step's index from zero: a count of 3 gives step 2.
                    ZQ_BODY_ask_step_count(t, &step);
                    --step;
                    body_object = target;
                    placed = sign;
                }
                const hs::tag_t f = host::feature::create(part, hs::type_of(kind));
                host::feature::detail::edit(f)->exps = exps;
                host::freeform::attach_body(f, body_object, tool, step, placed);
                // Taken last, once the body is attached and any boolean is done, so that the next
                // update compares with the model as this sweep left it.
                r.built_from = hs::print_of(r);
                hs::rows()[f] = std::move(r);
                made.push_back(f);
            }
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        return code;
    }
    host::memory::Handout out;
    std::vector<unsigned int> recs;
    // Callers get the record objects, not the feature tags; kx_put_feature takes a record and
    // turns it back.
    for (hs::tag_t f : made) recs.push_back(CM_ask_object_of_eid(f));
    *records = out.tags(recs);
    out.done();
    *count = static_cast<int>(made.size());
    return 0;
}

void kx_clear_feature_list(void) {
    HOST_ENTRY();
    hs::feature_list().clear();
}

void kx_put_feature(unsigned int record) {
    auto call = HOST_ENTRY(record);
    const hs::tag_t f = CM_ask_eid_of_object(record);
    call.live(f);
    // The list keeps the order of the calls, and a feature put twice is in it twice.
    hs::feature_list().push_back(f);
}

void kx_ask_feature(int* count, unsigned int** features) {
    auto call = HOST_ENTRY(count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    host::memory::Handout out;
    // The caller gets a copy, and asking does not empty the list; only kx_clear_feature_list does.
    unsigned int* t = out.tags(hs::feature_list());
    out.done();
    *features = t;
    *count = static_cast<int>(hs::feature_list().size());
}

int SWEEP_is_a_sweep_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    // A dead tag is answered with 0, where the other queries of a sweep raise.
    return host::objects::is_alive(feature) && hs::is_sweep(feature) ? 1 : 0;
}

int SWEEP_ask_method(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    return hs::row_of(call, feature).kind;
}

// The flag is kept as the creator received it; make_body does not read it, so it has no influence
// on the shape.
int SWEEP_ask_trim_flag(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    return hs::row_of(call, feature).trim_flag;
}

// ---- curves ---------------------------------------------------------------------

namespace {

// The objects a sweep keeps stand for themselves as references.
unsigned int* hand_out_objects(const std::vector<host::freeform::SubRef>& subs, int* n) {
    // An object that is gone is handed out as 0 in its place, so the count and the positions agree
    // with the stored string.
    std::vector<unsigned int> refs;
    for (const host::freeform::SubRef& r : subs) refs.push_back(host::freeform::object_of(r));
    host::memory::Handout out;
    unsigned int* t = out.tags(refs);
    out.done();
    *n = static_cast<int>(refs.size());
    return t;
}

// The editing data of a sweep: the feature it is hung on.
struct EditingAp {
    hs::tag_t feature = 0;
};

// The editing data of the sweeps being edited, by feature (process state:
// a block per edit that no failure can leave behind).
std::map<hs::tag_t, EditingAp>& editing_aps() {
    // The address of a map element goes to callers as the editing data. A std::map keeps its
    // elements where they are while others are added or erased; a vector or a hash table with open
    // slots would break pointers already handed out.
    static std::map<hs::tag_t, EditingAp> aps;
    return aps;
}

EditingAp& ap_of(const host::Call& call, void* ap) {
    // The pointer is cast without any means of checking it, so it must come from
    // SWEEP__ask_editing_ap and not have been freed yet. What is checked is that its feature is
    // still a sweep, since that may have been deleted during the edit.
    call.need(ap, "the editing data");
    auto* e = static_cast<EditingAp*>(ap);
    if (!hs::is_sweep(e->feature)) call.fail(SWEEP_ERR_NOT_A_SWEEP, "the editing data's sweep is gone");
    return *e;
}

}  // namespace

void SWEEP_ask_profile_guide(unsigned int feature, int* n_section, unsigned int** section, int* n_guide,
                             unsigned int** guide) {
    auto call = HOST_ENTRY(feature, n_section, section, n_guide);
    call.need(n_section, "the section count");
    call.need(section, "the section output");
    call.need(n_guide, "the guide count");
    call.need(guide, "the guide output");
    const hs::SweepRow& r = hs::row_of(call, feature);
    int ns = 0, ng = 0;
    unsigned int* s = hand_out_objects(r.section, &ns);
    unsigned int* g = nullptr;
    // If the second array cannot be made, the first is freed before the exception goes on. The
    // outputs are written only after both exist, so the caller never gets just one of them.
    try {
        g = hand_out_objects(r.guide, &ng);
    } catch (...) {
        SM_free(s);
        throw;
    }
    *n_section = ns;
    *section = s;
    *n_guide = ng;
    *guide = g;
}

void SWEEP_gref_to_jq_eids(int n, const unsigned int* refs, unsigned int** objects) {
    auto call = HOST_ENTRY(n, refs, objects);
    call.need(objects, "the objects output");
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d references", n);
    if (n > 0) call.need(refs, "the references");
    std::vector<unsigned int> out;
    // A live reference stands for itself and a dead one becomes 0 in the same position, so the
    // result always has n entries.
    for (int i = 0; i < n; ++i) out.push_back(host::objects::is_alive(refs[i]) ? refs[i] : 0);
    host::memory::Handout h;
    *objects = h.tags(out);
    h.done();
}

void* SWEEP__ask_editing_ap(unsigned int feature, int* flag, int* error) {
    auto call = HOST_ENTRY(feature, flag, error);
    call.need(flag, "the flag output");
    call.need(error, "the error output");
    // Called only for its check: a feature that is no sweep raises before a block is made for it.
    hs::row_of(call, feature);
    // There is one block per feature, so asking again before it is freed returns the same pointer,
    // and freeing it once ends both uses.
    EditingAp* ap = &editing_aps()[feature];
    ap->feature = feature;
    *flag = 1;
    *error = 0;
    return ap;
}

void SWEEP__set_default_profile(void* ap) {
    auto call = HOST_ENTRY(ap);
    ap_of(call, ap);  // the host's sweeps keep their profile: nothing to make
}

void SWEEP__check_default_ext_dir(void* ap) {
    auto call = HOST_ENTRY(ap);
    const hs::SweepRow& r = hs::row_of(call, ap_of(call, ap).feature);
    // This looks at the stored direction, not at the one a default extrusion derives from its
    // section. Writing the test as a negated comparison makes it fail for a NaN too.
    const auto& d = r.direction;
    if (!(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > 1e-12))
        call.fail(KERNEL_ERR_DEGENERATE, "the extrusion's direction has no length");
}

void SWEEP__edit_string_objects(void* ap, int which, int add, int count, const unsigned int* objects, int* error) {
    auto call = HOST_ENTRY(ap, which, add, count);
    call.need(error, "the error output");
    const hs::tag_t feature = ap_of(call, ap).feature;
    if (which < 0 || which > 1 || count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "string %d, %d objects", which, count);
    if (count > 0) call.need(objects, "the objects");
    // The edit works on a copy that is written back at the end, so an object that raises halfway
    // leaves the sweep as it was. The body is not made here; the next update finds the changed
    // print.
    hs::SweepRow r = hs::row_of(call, feature);
    std::vector<host::freeform::SubRef>& subs = which == 0 ? r.section : r.guide;
    for (int i = 0; i < count; ++i) {
        const hs::tag_t o = objects[i];
        call.live(o);
        if (add) {
            // Added objects go to the end, and one already in the string is added again. Removal
            // takes out the first match only.
            subs.push_back(host::freeform::sub_ref(o));
            continue;
        }
        const auto it = std::find_if(subs.begin(), subs.end(),
                                     [&](const host::freeform::SubRef& s) { return host::freeform::object_of(s) == o; });
        if (it == subs.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u is not in the sweep's string", o);
        subs.erase(it);
    }
    *hs::rows().edit(feature) = std::move(r);
    *error = 0;
}

int SWEEP__ask_string_count(const void* ap, int which) {
    auto call = HOST_ENTRY(ap, which);
    const hs::SweepRow& r = hs::row_of(call, ap_of(call, const_cast<void*>(ap)).feature);
    // Only 0 selects the section; any other number counts the guide. References whose object is
    // gone are counted as well.
    return static_cast<int>((which == 0 ? r.section : r.guide).size());
}

void SWEEP__free_ap_frec(void* ap) {
    auto call = HOST_ENTRY(ap);
    // ap_of is not used here because it raises when the sweep is gone, and the block must be
    // freeable then too. The pointer is dead after this call.
    call.need(ap, "the editing data");
    editing_aps().erase(static_cast<EditingAp*>(ap)->feature);
}

void DIM_FEAT_delete_all(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    call.live(feature);
}

int UPDATE_is_object_logged(unsigned int object) {
    auto call = HOST_ENTRY(object);
    int status;
    if (call.status(status)) return status;
    // An object without a feature record counts as not logged, so plain geometry gives 0 instead
    // of an error.
    const host::feature::Record* r = host::feature::find(object);
    return r && r->out_of_date ? 1 : 0;
}

// ---- axis and tolerances -------------------------------------------------------

int SWEEP_ask_axis(unsigned int feature, double point[3], double direction[3], int* special) {
    auto call = HOST_ENTRY(feature, point, direction, special);
    int status;
    if (call.status(status)) return status;
    call.need(point, "the point output");
    call.need(direction, "the direction output");
    call.need(special, "the special-case output");
    const hs::SweepRow& r = hs::row_of(call, feature);
    // For an extrusion the point handed out is its region point, for the other kinds the axis
    // point. Paths and tubes set special to 1 but still get their stored point and direction. The
    // direction is the stored one, which for a default extrusion need not be the one it is made
    // along.
    const bool axis = hs::is_extrusion(r.kind) || hs::is_revolution(r.kind);
    const auto& p = hs::is_extrusion(r.kind) ? r.region : r.point;
    std::copy(p.begin(), p.end(), point);
    std::copy(r.direction.begin(), r.direction.end(), direction);
    *special = axis ? 0 : 1;
    return 0;
}

void SWEEP_set_axis(unsigned int feature, const double point[3], const double direction[3]) {
    auto call = HOST_ENTRY(feature, point, direction);
    call.need(point, "the point");
    call.need(direction, "the direction");
    hs::SweepRow r = hs::row_of(call, feature);
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    // The negated comparison also catches a NaN length. Adding the three coordinates tests them
    // together: a NaN or an infinity in any of them keeps the sum from being finite.
    if (!(length > 1e-12) || !std::isfinite(length) || !std::isfinite(point[0] + point[1] + point[2]))
        call.fail(KERNEL_ERR_DEGENERATE, "the axis has no direction");
    // The direction is stored as a unit vector: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    for (int i = 0; i < 3; ++i) r.direction[i] = direction[i] / length;
    // An extrusion takes only the direction. Its point is still checked above but not stored.
    if (hs::is_revolution(r.kind)) std::copy(point, point + 3, r.point.begin());
    // An axis given outright ends the sweep's following of a datum axis.
    r.axis = 0;
    r.axis_linked = false;
    *hs::rows().edit(feature) = std::move(r);
}

void SWEEP_set_tolerance(unsigned int feature, const double tolerances[2], int* changed) {
    auto call = HOST_ENTRY(feature, tolerances, changed);
    call.need(tolerances, "the tolerances");
    call.need(changed, "the changed output");
    const hs::SweepRow& r = hs::row_of(call, feature);
    *changed = r.tolerances[0] != tolerances[0] || r.tolerances[1] != tolerances[1] ? 1 : 0;
    // The row is opened for editing only when a tolerance differs. The tolerances are not part of
    // print_of, so this alone does not make the body again.
    if (*changed) hs::rows().edit(feature)->tolerances = {tolerances[0], tolerances[1]};
}

void SWEEP_ask_tolerance(unsigned int feature, double tolerances[2]) {
    auto call = HOST_ENTRY(feature, tolerances);
    call.need(tolerances, "the tolerances");
    const hs::SweepRow& r = hs::row_of(call, feature);
    tolerances[0] = r.tolerances[0];
    tolerances[1] = r.tolerances[1];
}

// ---- user-defined features ------------------------------------------------------

int UDF_has_guide_curves(unsigned int udf, unsigned int* sweep) {
    auto call = HOST_ENTRY(udf, sweep);
    int status;
    if (call.status(status)) return status;
    call.need(sweep, "the sweep output");
    call.live(udf);
    *sweep = 0;
    // A placed user-defined feature is made of its tool: it holds no sweep.
    if (UDF_frec_is_a_udf(udf)) return 0;
    int n = 0;
    unsigned int* features = nullptr;
    if (UDFS_ask_udf_features(udf, &n, &features) != 0)
        call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no user-defined feature", udf);
    // The list is copied and freed before the search, so nothing that raises in the loop can leak
    // it.
    const std::vector<unsigned int> held(features, features + n);
    SM_free(features);
    for (unsigned int f : held) {
        // This test also guarantees that the lookup on the next line finds a row. The first path
        // or tube in the list is the answer; extrusions and revolutions are passed over.
        if (!hs::is_sweep(f)) continue;
        const int kind = hs::rows().find(f)->kind;
        if (kind == SWEEP_KIND_PATH || kind == SWEEP_KIND_TUBE) {
            *sweep = f;
            return 1;
        }
    }
    return 0;
}

// ---- replacing strings -----------------------------------------------------------

void SWEEP_replace_sweep_strings(unsigned int feature, int which, int n_old, const unsigned int* old_objects,
                                 int n_new, const unsigned int* new_objects, int update, int* replaced,
                                 int* error) {
    auto call = HOST_ENTRY(feature, which, n_old, n_new);
    call.need(replaced, "the replaced output");
    call.need(error, "the error output");
    if (which < 0 || which > 1 || n_old < 0 || n_new < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "string %d, %d old and %d new objects", which, n_old, n_new);
    if (n_old > 0) call.need(old_objects, "the old objects");
    if (n_new > 0) call.need(new_objects, "the new objects");
    // All changes go to a copy, so any refusal before the write near the end leaves the sweep
    // untouched.
    hs::SweepRow r = hs::row_of(call, feature);
    for (int i = 0; i < n_old; ++i) call.live(old_objects[i]);
    for (int i = 0; i < n_new; ++i) call.live(new_objects[i]);
    // Reports what the sweep itself cannot accept through the error output, with nothing replaced.
    // Malformed arguments and dead objects raise instead.
    const auto refuse = [&](int code) {
        *replaced = 0;
        *error = code;
    };
    if (which == 0 && r.kind == SWEEP_KIND_TUBE) return refuse(HOST_ERR_BAD_ARGUMENT);
    for (int i = 0; i < n_new; ++i) {
        const host::objects::Object* o = host::objects::find(new_objects[i]);
        const bool curve = o && (o->type == HOST_TYPE_LINE || o->type == HOST_TYPE_ARC || o->type == HOST_TYPE_CONIC ||
                                 o->type == HOST_TYPE_SPLINE);
        const bool edge = o && o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_EDGE;
        if (!curve && !edge) return refuse(SWEEP_ERR_BAD_CURVE);
    }
    std::vector<host::freeform::SubRef>& subs = which == 0 ? r.section : r.guide;
    // This becomes the lowest position from which an old object is taken, and the new ones go in
    // there. Take {A, B, C, D} with old {C, B} and new {X, Y}: C sets it to 2, B lowers it to 1,
    // {A, D} remains, and the result is {A, X, Y, D}.
    std::size_t at = subs.size();
    int gone = 0;
    // Naming no old objects means replacing the whole string.
    if (n_old == 0) {
        gone = static_cast<int>(subs.size());
        subs.clear();
        at = 0;
    }
    for (int i = 0; i < n_old; ++i) {
        const auto it = std::find_if(subs.begin(), subs.end(), [&](const host::freeform::SubRef& s) {
            return host::freeform::object_of(s) == old_objects[i];
        });
        if (it == subs.end()) return refuse(HOST_ERR_BAD_ARGUMENT);
        at = std::min(at, static_cast<std::size_t>(it - subs.begin()));
        subs.erase(it);
        ++gone;
    }
    at = std::min(at, subs.size());
    std::vector<host::freeform::SubRef> put;
    for (int i = 0; i < n_new; ++i) put.push_back(host::freeform::sub_ref(new_objects[i]));
    subs.insert(subs.begin() + static_cast<std::ptrdiff_t>(at), put.begin(), put.end());
    const bool along = r.kind == SWEEP_KIND_PATH || r.kind == SWEEP_KIND_TUBE;
    // With no new objects the call only removes, so what is left must still satisfy the kind: a
    // section for all but tubes, a guide for paths and tubes.
    if (r.kind != SWEEP_KIND_TUBE && r.section.empty()) return refuse(SWEEP_ERR_NO_SECTION);
    if (along && r.guide.empty()) return refuse(SWEEP_ERR_NO_GUIDE);
    const host::ModelSnapshot before = host::snapshot_model();
    std::string text;
    // The row is written inside the guarded block, so a failing update restores the old strings
    // along with the model. Without the update flag the sweep is only logged, and its body stays
    // as it is until a later update.
    const int code = host::feature::caught(
        [&] {
            *hs::rows().edit(feature) = std::move(r);
            UPDATE_log_object_to_update(feature);
            if (update) host::feature::update();
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        return refuse(code);
    }
    *replaced = gone;
    *error = 0;
}


// ---- extrusions along a datum axis ------------------------------------------------

namespace {

// Profile sub-objects: their references, by handle (session state).
struct Profiles {
    // Handles start at 1, which keeps 0 free from the start.
    unsigned int next = 1;
    std::map<unsigned int, std::vector<unsigned int>> refs;
};
Profiles& profiles() { return host::service_state<Profiles>("sweep profile sub-objects"); }

}  // namespace

unsigned int CM_create_sub_object(int cls) {
    auto call = HOST_ENTRY(cls);
    if (cls != CM_profile_c) call.fail(HOST_ERR_BAD_ARGUMENT, "class %d makes no sub-object", cls);
    Profiles& p = profiles();
    const unsigned int made = p.next++;
    // The bare index expression inserts an empty list under the handle; CM_PROFILE_set_grefs
    // accepts only handles it can find there.
    p.refs[made];
    return made;
}

void CM_PROFILE_set_grefs(unsigned int profile, int count, const unsigned int* refs) {
    auto call = HOST_ENTRY(profile, count, refs);
    auto it = profiles().refs.find(profile);
    if (it == profiles().refs.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "%u is no profile sub-object", profile);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d references", count);
    if (count > 0) call.need(refs, "the references");
    // All references are tested before the old list is replaced, so a dead one leaves the profile
    // as it was. A second call replaces the list instead of adding to it, and a count of 0 empties
    // it.
    for (int i = 0; i < count; ++i) call.live(refs[i]);
    it->second.assign(refs, refs + count);
}

void SWEEP_set_guide_profile(unsigned int feature, unsigned int profile) {
    auto call = HOST_ENTRY(feature, profile);
    const hs::SweepRow& r = hs::row_of(call, feature);
    const auto it = profiles().refs.find(profile);
    if (it == profiles().refs.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "%u is no profile sub-object", profile);
    if (r.kind == SWEEP_KIND_PATH || r.kind == SWEEP_KIND_TUBE)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "a sweep along a path keeps its own guide");
    // The axis is tested again although CM_PROFILE_set_grefs did so, since it may have been
    // deleted between the two calls.
    if (it->second.size() != 1 || !host::objects::is_alive(it->second[0]) ||
        hs::object_type(it->second[0]) != HOST_TYPE_DATUM_AXIS)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "the guide of an extrusion or revolution is one datum axis");
    hs::SweepRow* w = hs::rows().edit(feature);
    w->axis = it->second[0];
    // Naming the axis does not yet make the sweep follow it. Until CMP_fix_up_usedby_link is
    // called, follow_axis ignores it and SWEEP_ask_guide_axis returns 0.
    w->axis_linked = false;
    // The handle is used up by a successful call; another sweep needs a new profile.
    profiles().refs.erase(profile);
}

void CMP_fix_up_usedby_link(int mode, unsigned int ref, unsigned int feature) {
    auto call = HOST_ENTRY(mode, ref, feature);
    const hs::SweepRow& r = hs::row_of(call, feature);
    call.live(ref);
    // The axis must already have been set by SWEEP_set_guide_profile, and only that same axis can
    // be linked.
    if (mode != 1 || r.axis != ref) call.fail(HOST_ERR_BAD_ARGUMENT, "sweep %u uses no reference %u", feature, ref);
    hs::rows().edit(feature)->axis_linked = true;
}

unsigned int SWEEP_ask_guide_axis(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hs::SweepRow& r = hs::row_of(call, feature);
    return r.axis_linked ? r.axis : 0;
}

// ---- the default direction ---------------------------------------------------------

int SWEEP_extract_greps(unsigned int object, int mode, int curves, int faces) {
    auto call = HOST_ENTRY(object, mode, curves, faces);
    int status;
    if (call.status(status)) return status;
    if (mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    // Both lists are required up front, so a bad handle fails even when the object would have gone
    // into the other one.
    host::lists::require(call, curves);
    host::lists::require(call, faces);
    call.live(object);
    const host::objects::Object& o = host::objects::require(object);
    // An object that names no part is let through; one from a part other than the work part is
    // turned away. A result of 0 means the object went into one of the lists, and any other result
    // means neither list changed.
    if (o.part != 0 && o.part != host::parts::work_part()) return 7;
    switch (o.type) {
    case HOST_TYPE_LINE:
    case HOST_TYPE_ARC:
    case HOST_TYPE_CONIC:
    case HOST_TYPE_SPLINE: host::lists::append(call, curves, object); return 0;
    case HOST_TYPE_DATUM_AXIS:
    case HOST_TYPE_DATUM_PLANE:
    case HOST_TYPE_PLANE: return 3;
    case HOST_TYPE_POINT: return 4;
    case HOST_TYPE_SOLID:
        if (o.subtype == HOST_SUBTYPE_EDGE) {
            host::lists::append(call, curves, object);
            return 0;
        }
        if (o.subtype == HOST_SUBTYPE_FACE) {
            host::lists::append(call, faces, object);
            return 0;
        }
        return 6;
    default: return 1;
    }
}

int SWEEP_get_erefs_from_faces(int curves, int faces) {
    auto call = HOST_ENTRY(curves, faces);
    int status;
    if (call.status(status)) return status;
    host::lists::require(call, curves);
    const std::vector<unsigned int> of = host::lists::require(call, faces);
    // The edges of all faces are gathered before a list is touched, so a face without a kernel
    // entity or without edges gives 0 with both lists as they were. An edge shared by two of the
    // faces is gathered once for each: two neighbouring faces of a cube give 8 entries for 7
    // edges.
    std::vector<unsigned int> edges;
    for (unsigned int face : of) {
        call.live(face);
        int* of_face = nullptr;
        int n = 0;
        const int entity = host::kernel::entity_of(face);
        if (entity == 0 || KI_idcoen_sm(entity, ZQ_CLASS_EDGE, &of_face, &n) != 0 || n == 0) {
            SM_free(of_face);
            return 0;
        }
        const std::vector<int> mine(of_face, of_face + n);
        SM_free(of_face);
        for (int e : mine) edges.push_back(host::kernel::object_of(e));
    }
    for (unsigned int e : edges) host::lists::append(call, curves, e);
    // The faces have been turned into edges and their list is emptied, while curves already in the
    // other list stay in front of the new edges.
    host::lists::replace(call, faces, {});
    return 1;
}

void SWEEP_ask_parms(unsigned int feature, int* method, int* sense, int* trim_sense) {
    auto call = HOST_ENTRY(feature, method, sense, trim_sense);
    call.need(method, "the method output");
    call.need(sense, "the sense output");
    call.need(trim_sense, "the trim sense output");
    const hs::SweepRow& r = hs::row_of(call, feature);
    *method = r.kind;
    *sense = r.sense;
    *trim_sense = r.trim_sense;
}

void SWEEP_set_parms(unsigned int feature, int method, int sense, int trim_sense) {
    auto call = HOST_ENTRY(feature, method, sense, trim_sense);
    const hs::SweepRow& r = hs::row_of(call, feature);
    // The one change of kind allowed is from a plain extrusion to the default one; the way back is
    // refused. Both are of type "EXTRUDED" and need no trim face, so the record and the row still
    // fit each other afterwards.
    if (method != r.kind && !(method == SWEEP_KIND_EXTRUDE_DEFAULT && r.kind == SWEEP_KIND_EXTRUDE))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "sweep %u of method %d cannot take method %d", feature, r.kind, method);
    hs::SweepRow* w = hs::rows().edit(feature);
    w->kind = method;
    w->sense = sense;
    w->trim_sense = trim_sense;
    UPDATE_log_object_to_update(feature);
}

void SWEEP__persist_parms(void* ap) {
    auto call = HOST_ENTRY(ap);
    const hs::tag_t feature = ap_of(call, ap).feature;
    // Stores the direction the sweep is really made along, so that SWEEP__ask_direction,
    // SWEEP_ask_axis and extrusion_view report it. For kinds other than the default extrusion this
    // writes the same value back. It raises when the section of a default extrusion gives no
    // direction.
    const std::array<double, 3> d = hs::direction_of(hs::row_of(call, feature));
    hs::rows().edit(feature)->direction = d;
}

void SWEEP__ask_direction(void* ap, double direction[3]) {
    auto call = HOST_ENTRY(ap, direction);
    call.need(direction, "the direction output");
    // Reads the stored direction. For a default extrusion SWEEP__persist_parms has to be called
    // first, and again after the sketch has turned, for this to be the derived one.
    const hs::SweepRow& r = hs::row_of(call, ap_of(call, ap).feature);
    std::copy(r.direction.begin(), r.direction.end(), direction);
}

}  // extern "C"

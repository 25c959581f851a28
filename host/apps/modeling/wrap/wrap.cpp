// Wraps (host/apps/modeling/wrap/wrap.h).
#include "host/apps/modeling/wrap/wrap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/measure.h"
#include "host/kernel/mesh/facet.h"
#include "host/kernel/ops/hull.h"
#include "host/kernel/ops/sheet_slab.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/follow_rows.h"
#include "host/model/feature/feature_parms.h"
#include "host/model/feature/kind_check.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/records.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"
#include "host/store/parts/rm.h"

namespace {

namespace hf = host::feature;
namespace ff = host::freeform;
namespace pf = host::part_file;
namespace fields = host::part_file::fields;
using host::Call;
using tag_t = unsigned int;

// Curves are followed turning at most this many degrees between points.
constexpr double kCurveAngle = 10.0;

// What a wrap keeps beside its record (whose expressions are its three
// offsets).
struct WrapRow {
    // Only 0 passes check and read_section, so no other option reaches the solid.
    int option = 0;
    // The chord for faceting bodies and following curves when above 0; at 0 chord_of falls back on
    // the first tolerance. With value 0 and tolerances {0.1, ...} the chord is 0.1.
    double value = 0;
    std::vector<double> tolerances;  // three
    std::vector<tag_t> objects, splits;
    // Runs beside objects and splits, one entry per tag and each of them 0. Keep the lengths
    // equal: the part file refuses a row where they differ.
    std::vector<int> object_entries, split_entries;
    std::vector<double> built_from;  // what its inputs were when its solid was last made
};

// Made on first use and never deleted, so it can be reached from static initialisers and during
// shutdown alike.
host::TagTable<WrapRow>& rows() {
    static auto* const t = new host::TagTable<WrapRow>("wrap definitions");
    return *t;
}

bool is_kind(const std::string& kind) { return kind == GWRAP_GEOMETRY_KIND || kind == GWRAP_ASSEMBLY_KIND; }

// ---- the solid ------------------------------------------------------------------

double chord_of(const WrapRow& row) { return row.value > 0 ? row.value : row.tolerances.at(0); }

bool is_curve_type(int type) {
    return type == HOST_TYPE_LINE || type == HOST_TYPE_ARC || type == HOST_TYPE_CONIC || type == HOST_TYPE_SPLINE;
}

// 0 when the object is one a wrap takes points of, else a code.
int object_refused(tag_t object) {
    // A solid must be a body that also has a kernel body behind it, since add_points facets that
    // kernel body.
    const host::objects::Object* o = host::objects::find(object);
    if (!o || !o->alive) return HOST_ERR_BAD_ARGUMENT;
    if (o->type == HOST_TYPE_POINT || o->type == HOST_TYPE_FACETED || is_curve_type(o->type)) return 0;
    if (o->type == HOST_TYPE_SOLID && ES_solid_is_a_body(object) && ES_solid_ask_fermalith_tag(object) != 0) return 0;
    return HOST_ERR_BAD_ARGUMENT;
}

// The plane object a splitting object stands for: a datum plane feature
// stands for its datum plane.
tag_t plane_object(tag_t object) {
    // An object that is no feature stands for itself. An error raised while asking a feature for
    // its datum is caught and answered as 0, so callers see "no plane" instead of an exception.
    if (!hf::find(object)) return object;
    tag_t datum = 0;
    if (hf::caught([&] { datum = FPARMS_ask_datum_of_frec(object, HOST_TYPE_DATUM_PLANE); }) != 0) return 0;
    return datum;
}

// The kernel body of a sheet body object, else 0.
int sheet_entity(tag_t object) {
    const host::objects::Object* o = host::objects::find(object);
    // A solid body that is not a sheet answers 0 here as well, which sends callers on to the plane
    // test, where its type is refused.
    if (!o || !o->alive || o->type != HOST_TYPE_SOLID || !ES_solid_is_a_body(object) || !ES_solid_is_a_sheet_body(object))
        return 0;
    return ES_solid_ask_fermalith_tag(object);
}

// The sheet test comes first because a sheet is used as given, while anything else must lead to a
// live plane that yields a point and a direction. inputs_of depends on the same order.
int split_refused(tag_t given) {
    if (sheet_entity(given) != 0) return 0;
    const tag_t object = plane_object(given);
    const host::objects::Object* o = host::objects::find(object);
    if (!o || !o->alive || (o->type != HOST_TYPE_DATUM_PLANE && o->type != HOST_TYPE_PLANE)) return HOST_ERR_BAD_ARGUMENT;
    double p[3], n[3];
    return host::profiles::direction_data(object, p, n) ? 0 : HOST_ERR_BAD_ARGUMENT;
}

// The points of one object, three numbers each, added to out.
void add_points(const Call& call, tag_t object, double chord, std::vector<double>& out) {
    // Must stay ahead of the type lookup below, which dereferences the object found. It also runs
    // at each update, so an input that has died since the wrap was made is reported there.
    if (object_refused(object)) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u is nothing a wrap takes points of", object);
    const int type = host::objects::find(object)->type;
    if (type == HOST_TYPE_POINT) {
        double p[3];
        ES_ask_coordinates_of_point(object, p);
        out.insert(out.end(), p, p + 3);
    } else if (type == HOST_TYPE_FACETED) {
        // The buffer is sized once for the largest facet, with room for at least a triangle, and
        // used again for each facet.
        const int most = std::max(FACET_ask_max_fct_verts_in_topl(object), 3);
        std::vector<double> corners(3 * static_cast<std::size_t>(most));
        // The walk ends at the first negative facet id; 0 is a valid one.
        for (int f = FACET_ask_first_facet_id(object); f >= 0; f = FACET_ask_next_facet_id(object, f)) {
            const int n = FACET_ask_vertices_of_facet(object, f, reinterpret_cast<double(*)[3]>(corners.data()));
            // The clamp keeps the copy inside the buffer whatever count comes back: a facet of 4
            // vertices adds 12 numbers, a negative count adds none.
            out.insert(out.end(), corners.begin(), corners.begin() + 3 * std::clamp(n, 0, most));
        }
    } else if (is_curve_type(type)) {
        int n = 0;
        double* points = nullptr;
        MODL_ask_curve_points(object, chord, kCurveAngle, 0, &n, &points);
        // The points are copied out before the array goes back to the host's allocator.
        out.insert(out.end(), points, points + 3 * static_cast<std::size_t>(n));
        SM_free(points);
    } else {
        int n = 0;
        double* triangles = nullptr;
        ZQ_BODY_facet(ES_solid_ask_fermalith_tag(object), chord, &n, &triangles);
        // Nine numbers a triangle, three corners of three coordinates: 2 triangles add 18. Corners
        // shared by triangles are repeated, which does not change the hull.
        out.insert(out.end(), triangles, triangles + 9 * static_cast<std::size_t>(n));
        SM_free(triangles);
    }
}

// All that the solid depends on, read afresh from the model. make_solid builds from it and
// print_of flattens it to tell whether anything has changed.
struct Inputs {
    std::vector<double> points;
    double offset = 0, gap = 0;
    std::vector<double> planes;  // point and unit normal of each cut by a plane
    std::vector<int> sheets;     // the kernel bodies of the cuts by sheets
    std::vector<double> sheet_marks;  // what the sheets are now: box and area of each
};

// Takes the offsets in the order of the record's expressions: 0 is the additional offset, 2 the
// split gap. The one at 1 is not used. Points come in the order of the row's objects, so the order
// of the objects is part of the print.
Inputs inputs_of(const Call& call, const WrapRow& row, const std::vector<double>& offsets) {
    Inputs in;
    for (tag_t o : row.objects) add_points(call, o, chord_of(row), in.points);
    in.offset = offsets.at(0);
    in.gap = offsets.at(2);
    for (tag_t s : row.splits) {
        // Sheets are told from planes afresh each time, by the same test that split_refused uses.
        if (const int sheet = sheet_entity(s)) {
            in.sheets.push_back(sheet);
            double box[6], props[ZQ_MP_COUNT] = {};
            ZQ_TOPOL_find_box(sheet, box);
            ZQ_BODY_ask_mass_props(sheet, props);
            // Seven numbers a sheet. The kernel body's number may stay the same when the sheet
            // changes shape, so the box and area are what let follow_wraps see a change.
            in.sheet_marks.insert(in.sheet_marks.end(), box, box + 6);
            in.sheet_marks.push_back(props[ZQ_MP_AREA]);
            continue;
        }
        double p[3], n[3];
        // A splitting object that was a plane when the wrap was made may be gone by now, so it is
        // tested again before its point and normal are read.
        if (split_refused(s) || !host::profiles::direction_data(plane_object(s), p, n))
            call.fail(HOST_ERR_BAD_ARGUMENT, "splitting object %u is no plane or sheet", s);
        in.planes.insert(in.planes.end(), {p[0], p[1], p[2], n[0], n[1], n[2]});
    }
    return in;
}

// A new kernel solid: the hull, offset, cut.
int make_solid(const Call& call, const Inputs& in) {
    // The order matters: the offset grows the hull first and the cuts come after, so the gap
    // between the pieces is the split offset itself and is not narrowed by the growth.
    int body = 0;
    // The kernel wants the number of points, not of coordinates: 24 numbers are 8 points.
    ZQ_BODY_make_hull(static_cast<int>(in.points.size() / 3), in.points.data(), &body);
    // An offset of 0 leaves the hull as it is and skips the kernel call.
    if (in.offset > 0) ZQ_BODY_offset(body, in.offset);
    // Each plane takes six numbers, a point and then its unit normal, hence the step of 6.
    for (std::size_t i = 0; i < in.planes.size(); i += 6) {
        const double* p = &in.planes[i];
        const double* n = &in.planes[i + 3];
        // A slab of the gap's thickness about the plane, wider than the
        // solid wherever the plane meets it, is taken away.
        double box[6];
        // Asked again for each plane, since the cuts before it have changed the body.
        ZQ_TOPOL_find_box(body, box);
        double reach = 0;
        for (int k = 0; k < 3; ++k) {
            // The farther of the two box faces along this axis; the three squares add up to the
            // squared distance from the plane's point to the farthest corner of the box.
            const double far = std::max(std::fabs(box[k] - p[k]), std::fabs(box[k + 3] - p[k]));
            reach += far * far;
        }
        // Twice that distance plus the gap. For a box from 0 to 10 on each axis, a point at its
        // middle and a gap of 1: the sum is 75, its root about 8.66, the reach about 18.32.
        reach = 2 * std::sqrt(reach) + in.gap;
        // The base sits half a gap behind the plane so that the slab lies evenly about it. With a
        // plane at z = 5, normal +z and a gap of 2, the slab runs from z = 4 to z = 6.
        const double base[3] = {p[0] - n[0] * in.gap / 2, p[1] - n[1] * in.gap / 2, p[2] - n[2] * in.gap / 2};
        int slab = 0;
        ZQ_BODY_make_prism(base, n, reach, 4, in.gap, &slab);
        ZQ_BODY_boolean(body, slab, ZQ_SUBTRACT);
    }
    // A sheet takes away a slab of the gap's thickness about it.
    for (int sheet : in.sheets) {
        int slab = 0;
        ZQ_SHEET_make_slab(sheet, in.gap, &slab);
        ZQ_BODY_boolean(body, slab, ZQ_SUBTRACT);
    }
    // The feature's body is made again as a whole from its inputs: one step.
    ZQ_BODY_flatten(body);
    (void)call;
    return body;
}

// Keeps the order of the record's expressions, which inputs_of reads by index.
std::vector<double> offsets_of(const hf::Record& r) {
    std::vector<double> v;
    for (tag_t e : r.exps) v.push_back(host::expr::value(e));
    return v;
}

// One flat list that can be compared with ==. Eight points, one plane and no sheet give 24 + 2 + 6
// = 32 numbers. Anything new that shapes the solid has to go in here too, or follow_wraps will
// miss its changes.
std::vector<double> print_of(const Inputs& in) {
    std::vector<double> out = in.points;
    out.push_back(in.offset);
    out.push_back(in.gap);
    out.insert(out.end(), in.planes.begin(), in.planes.end());
    out.insert(out.end(), in.sheet_marks.begin(), in.sheet_marks.end());
    return out;
}

// ---- the update ---------------------------------------------------------------

void follow_wraps() {
    // Goes over the wraps that have a row and makes a solid again only where its inputs differ
    // from those it was last built from.
    const Call call("GWRAP_follow", nullptr);
    hf::follow_rows(
        call, rows(), [](tag_t, const hf::Record& r) { return is_kind(r.kind); },
        [&](tag_t f, const hf::Record& r, const WrapRow& row) {
            const Inputs in = inputs_of(call, row, offsets_of(r));
            std::vector<double> print = print_of(in);
            // The comparison is exact, with no tolerance. A row just read from a file has an empty
            // built_from, which never equals a print, as a print holds at least the offset and the
            // gap.
            if (print == row.built_from) return;
            hf::put_made_again(f, r, make_solid(call, in));
            // Set only after the new solid is in place: if the build raises an error, the old
            // print stays and the wrap still counts as changed.
            rows().edit(f)->built_from = std::move(print);
        });
}

void start_following() {
    // The static is initialised once, so the follower is added a single time however often this is
    // called. Creating, reading and building wraps can each call it without a check.
    static const bool added = (hf::add_follower(follow_wraps), true);
    (void)added;
}

void build_from_file(const Call& call, hf::Record& r, const std::vector<double>&) {
    // A session that only reads wraps never passes through GWRAP_create_frec, so following has to
    // be started here too.
    start_following();
    ff::copy_step_from_file(call, r, "wrap");
}

std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

const bool kinds_registered = [] {
    // Makes the table before the kinds are registered. The three labels below stand in the order
    // of the record's expressions, the same order as texts_of.
    rows();
    for (const char* kind : {GWRAP_GEOMETRY_KIND, GWRAP_ASSEMBLY_KIND})
        hf::register_service_kind(
            {kind, {"Additional Offset", "Third Offset", "Split Offset"}, 0, 0, 0, false, build_from_file, no_numbers});
    return true;
}();

// ---- the part file ----------------------------------------------------------------
// Section "GWRP", a row per wrap: i32 option; reals {value, the three
// tolerances}; objects; reals of their entries; splitting objects; reals of
// their entries. A wrap whose objects did not all go into the file goes
// without its row and keeps the solid it was saved with. What the inputs
// were is not saved: the update after reading makes the solid again.

constexpr const char* kWhat = "a wrap definition";

std::vector<double> reals_of(const std::vector<int>& v) { return {v.begin(), v.end()}; }

std::vector<int> entries_of(const std::vector<double>& v, std::size_t n) {
    // The count must match the list read just before it, so that entries and tags stay paired.
    if (v.size() != n) throw pf::FormatError("a wrap's entries do not fit its objects");
    std::vector<int> out;
    for (double d : v) {
        // A NaN compares unequal to 0 and is refused as well.
        if (d != 0) throw pf::FormatError("a wrap entry that is not 0");
        out.push_back(0);
    }
    return out;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t f) {
        const WrapRow* r = rows().find(f);
        const hf::Record* record = hf::find(f);
        // Returning before anything is written to the row is what leaves the wrap without one.
        if (!r || !record || !is_kind(record->kind)) return;
        // Both lists are tested in full before the first field goes out, so a row is never left
        // half written.
        for (const auto* list : {&r->objects, &r->splits})
            for (tag_t t : *list)
                if (!ctx.written(t)) return;
        // read_section takes the fields in exactly this order; a change here needs the same change
        // there.
        row.i32(r->option);
        fields::put_reals(row, {r->value, r->tolerances.at(0), r->tolerances.at(1), r->tolerances.at(2)});
        fields::put_objects(row, ctx, r->objects);
        fields::put_reals(row, reals_of(r->object_entries));
        fields::put_objects(row, ctx, r->splits);
        fields::put_reals(row, reals_of(r->split_entries));
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and reach the table only once the whole section has been read, so a
    // format error in a later row leaves no wraps of this file in the table.
    std::vector<std::pair<tag_t, WrapRow>> made;
    pf::read_rows(in, ctx, {kWhat, 4, false}, [&](tag_t f, pf::Reader& row) {
        hf::expect_kind_when_read(ctx, f, {GWRAP_GEOMETRY_KIND, GWRAP_ASSEMBLY_KIND}, "a wrap definition of no wrap");
        WrapRow r;
        r.option = row.i32();
        const std::vector<double> numbers = fields::get_reals(row, kWhat);
        // The negated comparison refuses a NaN as well as a negative value. The four numbers are
        // the value and three tolerances.
        if (r.option != 0 || numbers.size() != 4 || !(numbers[0] >= 0))
            throw pf::FormatError("a wrap definition's numbers are not those of a wrap");
        r.value = numbers[0];
        r.tolerances.assign(numbers.begin() + 1, numbers.end());
        r.objects = fields::get_objects(row, ctx, kWhat);
        r.object_entries = entries_of(fields::get_reals(row, kWhat), r.objects.size());
        r.splits = fields::get_objects(row, ctx, kWhat);
        r.split_entries = entries_of(fields::get_reals(row, kWhat), r.splits.size());
        if (r.objects.empty()) throw pf::FormatError("a wrap of no objects");
        // A tag of 0 would mean a wrap built from fewer objects than it was saved with, so the
        // file is refused instead.
        for (tag_t t : r.objects)
            if (t == 0) throw pf::FormatError("a wrap's object is none");
        for (tag_t t : r.splits)
            if (t == 0) throw pf::FormatError("a wrap's splitting object is none");
        made.emplace_back(f, std::move(r));
    });
    if (!made.empty()) start_following();
    // built_from is left empty on purpose, which makes the first update build the solid.
    for (auto& [f, r] : made) rows()[f] = std::move(r);
}

const bool section_registered = (pf::register_section({{'G', 'W', 'R', 'P'}, write_section, read_section}), true);
// A wrap keeps its objects beside the record: it is not copied.
const bool not_copied = [] {
    hf::register_data_beside(GWRAP_GEOMETRY_KIND, nullptr);
    hf::register_data_beside(GWRAP_ASSEMBLY_KIND, nullptr);
    return true;
}();

// ---- the record ---------------------------------------------------------------

bool text_ok(const char* text) { return std::memchr(text, '\0', GWRAP_TEXT_CHARS) != nullptr; }

int list_refused(const GWRAP_list_t& list, int (*refused)(tag_t)) {
    // An empty list may have a null tags pointer; a list with a count may not.
    if (list.count < 0 || (list.count > 0 && !list.tags)) return HOST_ERR_BAD_ARGUMENT;
    for (int i = 0; i < list.count; ++i) {
        if (int code = refused(list.tags[i])) return code;
        // A null entries pointer counts as all zeros; entries() fills them in.
        if (list.entries && list.entries[i] != 0) return HOST_ERR_BAD_ARGUMENT;
    }
    return 0;
}

// Used for the third list, which must be empty: whatever tag it holds, list_refused answers an
// error.
int none_taken(tag_t) { return HOST_ERR_BAD_ARGUMENT; }

int check(const GWRAP_data_t& d) {
    // The negated comparison catches NaN, which would pass a plain "< 0" test; infinity needs the
    // separate isfinite test.
    if (d.wrap_option != 0 || !(d.wrap_value >= 0) || !std::isfinite(d.wrap_value)) return HOST_ERR_BAD_ARGUMENT;
    if (d.assembly != 0 && d.assembly != 1) return HOST_ERR_BAD_ARGUMENT;
    // Each text needs its terminator inside its own array, because texts_of reads it as a C
    // string.
    if (!text_ok(d.add_offset) || !text_ok(d.third_offset) || !text_ok(d.split_offset)) return HOST_ERR_BAD_ARGUMENT;
    if (!(d.add_value >= 0) || d.third_value != 0 || !(d.split_value >= 0)) return HOST_ERR_BAD_ARGUMENT;
    if (d.objects.count < 1) return HOST_ERR_BAD_ARGUMENT;
    if (int code = list_refused(d.objects, object_refused)) return code;
    if (int code = list_refused(d.splits, split_refused)) return code;
    // The cut is a slab of the gap's thickness, so splitting needs a gap above 0, while without
    // splits a gap of 0 is fine.
    if (d.splits.count > 0 && !(d.split_value > 0)) return HOST_ERR_BAD_ARGUMENT;
    if (d.third.count != 0) return list_refused(d.third, none_taken);
    return 0;
}

std::vector<int> entries(const GWRAP_list_t& list) {
    std::vector<int> out(static_cast<std::size_t>(list.count), 0);
    if (list.entries) std::copy(list.entries, list.entries + list.count, out.begin());
    return out;
}

// Call only after check has passed: it trusts the counts and the objects pointer. built_from is
// left empty for the caller to fill in.
WrapRow row_of(const GWRAP_data_t& d) {
    WrapRow r;
    r.option = d.wrap_option;
    r.value = d.wrap_value;
    r.tolerances.assign(d.tolerances, d.tolerances + 3);
    r.objects.assign(d.objects.tags, d.objects.tags + d.objects.count);
    r.object_entries = entries(d.objects);
    // With a count of 0 the tags pointer may be null, so it is not touched.
    if (d.splits.count > 0) r.splits.assign(d.splits.tags, d.splits.tags + d.splits.count);
    r.split_entries = entries(d.splits);
    return r;
}

// The order fixes the meaning of the record's expressions: 0 additional, 1 third, 2 split. The
// edit and read calls pair them by index in the same way.
std::vector<std::string> texts_of(const GWRAP_data_t& d) { return {d.add_offset, d.third_offset, d.split_offset}; }

// A block of the host's allocator, given back unless handed on.
struct Block {
    void* p = nullptr;
    explicit Block(std::size_t bytes) : p(SM_alloc(bytes)) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
        if (p) SM_free(p);
    }
    // Leaves null behind, so the destructor does not free what now belongs to someone else.
    void* release() { return std::exchange(p, nullptr); }
};

// The tags and entries of a list as new blocks: made whole, or none of them
// is left (an allocation that fails gives back those made before it).
struct ListBlocks {
    // Held by pointer because a Block can be neither copied nor moved, which a growing vector of
    // Blocks would need.
    std::vector<std::unique_ptr<Block>> blocks;
    void put(GWRAP_list_t& list, const std::vector<tag_t>& tags, const std::vector<int>& entries) {
        list.count = static_cast<int>(tags.size());
        // An empty list keeps the pointers it came with; GWRAP_read_frec has cleared them to null.
        if (tags.empty()) return;
        blocks.push_back(std::make_unique<Block>(sizeof(unsigned int) * tags.size()));
        list.tags = static_cast<unsigned int*>(blocks.back()->p);
        std::copy(tags.begin(), tags.end(), list.tags);
        blocks.push_back(std::make_unique<Block>(sizeof(int) * tags.size()));
        list.entries = static_cast<int*>(blocks.back()->p);
        std::copy(entries.begin(), entries.end(), list.entries);
    }
    // From here on the caller owns the blocks and frees them with SM_free.
    void hand_on() {
        for (auto& b : blocks) b->release();
    }
};

}  // namespace

extern "C" {

int GWRAP_is_wrap(unsigned int feature, int* assembly) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature, assembly);
    const hf::Record* r = hf::find(feature);
    // A wrap read without its row answers 0 here, so it can be neither edited nor read through
    // these calls. *assembly is written only when the answer is 1.
    if (!r || !is_kind(r->kind) || !rows().find(feature)) return 0;
    if (assembly) *assembly = r->kind == GWRAP_ASSEMBLY_KIND ? 1 : 0;
    return 1;
}

int GWRAP__check_data(const GWRAP_data_t* data) {
    auto call = HOST_ENTRY(data);
    int status;
    if (call.status(status)) return status;
    // A null pointer is answered as a code here, while the create, edit and read calls go through
    // call.need.
    if (!data) return HOST_ERR_NULL_ARGUMENT;
    return check(*data);
}

int GWRAP_create_frec(GWRAP_data_t* data, char message[GWRAP_MESSAGE_CHARS]) {
    auto call = HOST_ENTRY(data, message);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the wrap data");
    call.need(message, "the message output");
    // Both outputs are cleared before the first test, so a failure leaves feature at 0 and a
    // success leaves the message empty.
    message[0] = '\0';
    data->feature = 0;
    if (int code = check(*data)) {
        std::snprintf(message, GWRAP_MESSAGE_CHARS, "The wrap data is not valid");
        return code;
    }
    start_following();
    // Taken before the first expression is made, so that a failure at any later step takes back
    // the expressions, the body and the feature together.
    const host::ModelSnapshot before = host::snapshot_model();
    const WrapRow row = row_of(*data);
    tag_t made = 0;
    std::string text;
    const int code = hf::caught(
        [&] {
            const tag_t part = host::parts::work_part();
            std::vector<tag_t> exps;
            for (const std::string& formula : texts_of(*data)) {
                tag_t e = 0;
                if (int c = host::expr::create_system(part, formula, &e)) call.fail(c, "the offset \"%s\"", formula.c_str());
                exps.push_back(e);
            }
            // The middle offset is passed as 0 because inputs_of does not read it; it only holds
            // the place so that the gap stays at index 2.
            const Inputs in = inputs_of(call, row, {host::expr::value(exps[0]), 0, host::expr::value(exps[2])});
            const int entity = make_solid(call, in);
            tag_t body = 0;
            pxlook_(&entity, &body);
            // The feature is made only after the solid has been built, since bad inputs show up in
            // the steps before it.
            made = hf::create(part, data->assembly ? GWRAP_ASSEMBLY_KIND : GWRAP_GEOMETRY_KIND);
            hf::detail::edit(made)->exps = exps;
            ff::attach_body(made, body, 0, 0, FEAT_SIGN_NEW);
            WrapRow kept = row;
            // The print of the very inputs used, so the next update finds nothing changed and does
            // not build the same solid twice.
            kept.built_from = print_of(in);
            rows()[made] = std::move(kept);
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        std::snprintf(message, GWRAP_MESSAGE_CHARS, "%s", text.c_str());
        return code;
    }
    data->feature = made;
    return 0;
}

int GWRAP_edit_frec(GWRAP_data_t* data) {
    auto call = HOST_ENTRY(data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the wrap data");
    const tag_t feature = data->feature;
    int assembly = 0;
    // An edit cannot turn a geometry wrap into an assembly wrap or back; the flag must match the
    // feature's kind.
    if (!GWRAP_is_wrap(feature, &assembly) || assembly != data->assembly) return HOST_ERR_BAD_ARGUMENT;
    if (int code = check(*data)) return code;
    // A feature read from a file is made again first, as it was saved.
    if (int code = hf::caught([&] { hf::attach(host::objects::find(feature)->part); })) return code;
    // Taken after the attach, so a failed edit goes back to the attached feature and not to its
    // state before that.
    const host::ModelSnapshot before = host::snapshot_model();
    const std::vector<std::string> texts = texts_of(*data);
    // A copy of the tags, so the loop does not depend on the record staying put while expressions
    // are edited.
    const std::vector<tag_t> exps = hf::find(feature)->exps;
    for (std::size_t i = 0; i < exps.size() && i < texts.size(); ++i)
        if (int code = host::expr::edit(exps[i], texts[i])) {
            // Undoes the expressions already edited too: when the third text is refused, the first
            // two get their old formulas back.
            host::restore_model(before);
            return code;
        }
    WrapRow row = row_of(*data);
    // The old print describes the solid that still stands. The update compares the new inputs with
    // it and builds again only if they differ, for example not when just an unused tolerance was
    // changed.
    row.built_from = rows().find(feature)->built_from;
    rows()[feature] = std::move(row);
    // No solid is made here; the feature is only logged, and follow_wraps makes the new solid
    // during the update.
    UPDATE_log_object_to_update(feature);
    return 0;
}

int GWRAP_read_frec(unsigned int feature, GWRAP_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the wrap data");
    int assembly = 0;
    if (!GWRAP_is_wrap(feature, &assembly)) return HOST_ERR_BAD_ARGUMENT;
    // Both lookups can be dereferenced because GWRAP_is_wrap has just found the record and the
    // row.
    const hf::Record& r = *hf::find(feature);
    const WrapRow& row = *rows().find(feature);
    // Whatever is not filled in below reads as zero, empty text or null, the third list among
    // them. Pointers the caller left in the record are overwritten, not freed.
    std::memset(data, 0, sizeof *data);
    data->feature = feature;
    data->wrap_option = row.option;
    data->wrap_value = row.value;
    std::copy(row.tolerances.begin(), row.tolerances.end(), data->tolerances);
    data->assembly = assembly;
    char* texts[3] = {data->add_offset, data->third_offset, data->split_offset};
    double* values[3] = {&data->add_value, &data->third_value, &data->split_value};
    for (std::size_t i = 0; i < 3 && i < r.exps.size(); ++i) {
        char* formula = nullptr;
        if (EXP_ask_exp_str_of_exp(r.exps[i], &formula) == 0) {
            // Cuts a longer formula to the array's size and always ends it with a terminator. The
            // formula is the host's copy and is freed after.
            std::snprintf(texts[i], GWRAP_TEXT_CHARS, "%s", formula);
            SM_free(formula);
        }
        *values[i] = host::expr::value(r.exps[i]);
    }
    // The lists go into a copy first: if an allocation fails midway, the blocks are given back and
    // the caller's record holds no pointers to them.
    GWRAP_data_t filled = *data;
    ListBlocks blocks;
    blocks.put(filled.objects, row.objects, row.object_entries);
    blocks.put(filled.splits, row.splits, row.split_entries);
    // Ownership is let go only when both lists are complete; the plain struct copy that follows
    // cannot fail.
    blocks.hand_on();
    *data = filled;
    return 0;
}

}  // extern "C"

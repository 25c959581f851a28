// Datum targets (tolerance_targets.h); the rows are those of
// tolerance_store.h (a datum row with its target).
#include "host/apps/tolerancing/tolerance_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_geometry.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/ops/through_curves.h"
#include "host/model/expr/expr.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"

namespace ht = host::tolerancing;
namespace hobj = host::objects;

namespace {

using host::Call;
using tag_t = unsigned int;
using Vec3 = ht::Vec3;

// The kinds whose target may hold a sheet and a solid body; check_target_type refuses either tag
// on the other kinds. A cylindrical target is not among them, although its kind lies between the
// diametrical and the user-defined one.
bool is_area(int kind) {
    return kind == TOL_DATUM_RECTANGULAR_TARGET || kind == TOL_DATUM_DIAMETRICAL_TARGET ||
           kind == TOL_DATUM_USER_TARGET;
}

// Points each kind takes.
int points_of_kind(int kind) {
    // A user-defined target falls to the default and takes no points, since its curves bound it;
    // the count is also how many entries of points[] check_target_type verifies.
    switch (kind) {
    case TOL_DATUM_POINT_TARGET:
    case TOL_DATUM_RECTANGULAR_TARGET:
    case TOL_DATUM_DIAMETRICAL_TARGET: return 1;
    case TOL_DATUM_LINE_TARGET:
    case TOL_DATUM_CYLINDRICAL_TARGET: return 2;
    default: return 0;
    }
}

// The tag must be live before its row is looked up, so a dead tag and a live object of another
// class are refused separately. A datum row without a target, such as a datum identifier, is
// refused as well, so callers may dereference d.target without a test.
const ht::Datum& need_target(const Call& call, tag_t t) {
    call.live(t);
    const ht::Datum* d = ht::datum_row(t);
    if (!d || !d->target) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a datum target", t);
    return *d;
}

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The argument must have a length above 0, as the division is not guarded. The one caller passes a
// plane's normal and a world axis less its part along that normal.
Vec3 unit(const Vec3& a) {
    const double n = std::sqrt(dot(a, a));
    return {a[0] / n, a[1] / n, a[2] / n};
}

// The point of the transform's plane at (x, y).
Vec3 at(const double m[12], double x, double y) {
    // The transform is stored by rows of four, so the X axis is read from entries 0, 4 and 8, the
    // Y axis from 1, 5 and 9, and the origin from 3, 7 and 11. With world axes and origin (2, 3,
    // 5), the point at (10, 5) is (12, 8, 5).
    return {m[3] + x * m[0] + y * m[1], m[7] + x * m[4] + y * m[5], m[11] + x * m[8] + y * m[9]};
}

// The model object of a new kernel body (made in the work part).
tag_t object_of(int body) {
    tag_t object = 0;
    int status = 0;
    es7008_(&body, &object, &status);
    return object;
}

// Goes from the tag of a model object to the kernel's own number for it, which the ZQ_ routines
// take. Serves for faces as well as bodies.
int kernel_of(const Call& call, tag_t object) {
    int entity = 0;
    es7010_(&object, &entity);
    if (entity == 0) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no body of the solid kernel", object);
    return entity;
}

// A step that answers its code instead of raising, the model as before
// when it fails.
template <class F>
int answered(F&& work) {
    // The snapshot has to be taken before the work starts, since the work may create or cut
    // several objects before one step fails. Only the model is put back: output arguments are the
    // caller's memory, which is why the sheet routines clear theirs before calling this.
    const host::ModelSnapshot before = host::snapshot_model();
    const int code = host::caught(work);
    if (code != 0) host::restore_model(before);
    return code;
}

using host::tolerancing::transient_array;

// Copies the caller's record into the form kept in a datum row. The curves go into a vector of the
// row's own, so the caller may release its block afterwards. The kind is not carried here;
// create_target puts it in the row beside the target.
ht::Target target_of_type(const TOL_FEAT_target_type_t& t) {
    ht::Target out;
    out.datum = t.datum;
    out.points = {t.points[0], t.points[1]};
    out.target_item = t.target_item;
    out.area_item = t.area_item;
    out.skip_geometry = t.skip_geometry != 0;
    out.values = {t.values[0], t.values[1]};
    if (t.num_curves > 0 && t.curves) out.curves.assign(t.curves, t.curves + t.num_curves);
    out.sheet = t.sheet;
    out.body = t.body;
    out.no_trim_point = t.no_trim_point != 0;
    std::copy(t.trim_point, t.trim_point + 3, out.trim_point.begin());
    out.trim_item = t.trim_item;
    std::copy(t.trim_vector, t.trim_vector + 3, out.trim_vector.begin());
    return out;
}

// What a target's type must be; raises on behalf of the call.
void check_target_type(const Call& call, const TOL_FEAT_target_type_t& t) {
    if (!ht::is_target_kind(t.kind)) call.fail(HOST_ERR_BAD_ARGUMENT, "datum kind %d is no target", t.kind);
    const ht::Datum* d = ht::datum_row(t.datum);
    // Only a datum identifier can be established, so a target can never hang from another target.
    if (!d || d->kind != TOL_DATUM_IDENTIFIER)
        call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a datum identifier", t.datum);
    // Only the points the kind uses are checked. A point target's points[1] is neither looked at
    // nor refused, and target_of_type still copies it.
    for (int i = 0; i < points_of_kind(t.kind); ++i) {
        const hobj::Object& p = call.live(t.points[i]);
        if (p.type != HOST_TYPE_POINT) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a point", t.points[i]);
    }
    if (t.kind == TOL_DATUM_USER_TARGET) {
        // The count is held to 1 to 64 before the pointer is needed and the array read, so the
        // loop below runs over a bounded number of tags.
        if (t.num_curves < 1 || t.num_curves > TOL_FEAT_MAX_TARGET_CURVES)
            call.fail(HOST_ERR_BAD_ARGUMENT, "%d curves bound the area", t.num_curves);
        call.need(t.curves, "the curves");
        for (int i = 0; i < t.num_curves; ++i) call.live(t.curves[i]);
    }
    // Inch and millimetre groups are both checked, whatever the kind. Only finite numbers and
    // decimal places of 0 or more are asked for here, so an inner diameter of 0, meaning a full
    // circle, passes.
    for (const TOL_value_t& v : t.values)
        for (const TOL_value_group_t* g : {&v.inch, &v.mm})
            if (!std::isfinite(g->value) || g->decimal_places < 0)
                call.fail(HOST_ERR_BAD_ARGUMENT, "a target value %g", g->value);
    for (double c : t.trim_vector)
        if (!std::isfinite(c)) call.fail(HOST_ERR_BAD_ARGUMENT, "a trim vector");
    for (double c : t.trim_point)
        if (!std::isfinite(c)) call.fail(HOST_ERR_BAD_ARGUMENT, "a trim point");
    // From here on a tag of 0 stands for no body, so an area made with skip_geometry passes the
    // remaining tests with both tags 0.
    if (!is_area(t.kind) && (t.sheet != 0 || t.body != 0))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a datum target of kind %d has no area", t.kind);
    if (t.sheet != 0 && !ES_solid_is_a_sheet_body(t.sheet))
        call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a sheet body", t.sheet);
    // A sheet body counts as a body too, so the second test is what keeps a sheet out of the
    // solid's place.
    if (t.body != 0 && (!ES_solid_is_a_body(t.body) || ES_solid_is_a_sheet_body(t.body)))
        call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a solid body", t.body);
}

}  // namespace

namespace host::tolerancing {

bool is_target_kind(int kind) {
    // Point and line are named one by one because other datum kinds lie between them and the area
    // kinds. The range covers 5 to 8 and relies on those four constants staying consecutive.
    return kind == TOL_DATUM_POINT_TARGET || kind == TOL_DATUM_LINE_TARGET ||
           (kind >= TOL_DATUM_RECTANGULAR_TARGET && kind <= TOL_DATUM_USER_TARGET);
}

// Puts a deep copy of the caller's target record into the datum data, which then owns it.
// Everything that can be refused is checked before the data is touched.
void set_target_type(const Call& call, TOL_FEAT_datum_data_t* data, const TOL_FEAT_datum_type_t& type) {
    call.need(type.target, "the target type");
    if (type.target->kind != type.kind)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a target type of kind %d for datum kind %d", type.target->kind, type.kind);
    check_target_type(call, *type.target);
    // The new block first, so that a failure leaves the data as it was.
    auto* copy = transient_array<TOL_FEAT_target_type_t>(1);
    *copy = *type.target;
    // The plain copy above brought the caller's pointer along. It must be cleared before anything
    // else, or with no curves the data would keep that pointer and free_target_block would later
    // release a block belonging to the caller.
    copy->curves = nullptr;
    if (type.target->num_curves > 0) {
        try {
            copy->curves = transient_array<unsigned int>(static_cast<std::size_t>(type.target->num_curves));
        } catch (...) {
            // The new record is not yet reachable from the data, so it has to be released here
            // when the curves cannot be allocated.
            SM_free(copy);
            throw;
        }
        std::copy(type.target->curves, type.target->curves + type.target->num_curves, copy->curves);
    }
    // The old block goes only once the new one is complete. This order also lets a caller hand in
    // the very record the data already holds, as it has been copied by now.
    free_target_block(data->target);
    data->target = copy;
    data->kind = type.kind;
    // Clears what an earlier type may have left, so that the data describes the new target alone.
    data->existing = 0;
    data->item = 0;
    data->has_type = 1;
}

void free_target_block(TOL_FEAT_target_type_s* target) {
    if (!target) return;
    // The record goes also when its curves cannot.
    try {
        // The curves go first, because their pointer is stored in the record and could not be read
        // after the record is released.
        if (target->curves) SM_free(target->curves);
    } catch (...) {
        SM_free(target);
        throw;
    }
    SM_free(target);
}

// Makes the datum object and its row from data that must already hold a target; data.target is
// dereferenced without a test.
tag_t create_target(const Call& call, tag_t part, const TOL_FEAT_datum_data_t& data) {
    const TOL_FEAT_target_type_t& t = *data.target;
    // Checked again although set_target_type did so: the datum, a point or a curve may have died
    // between filling the data and creating the target.
    check_target_type(call, t);
    const tag_t datum = t.datum;
    if (hobj::require(datum).part != part) call.fail(HOST_ERR_BAD_ARGUMENT, "datum %u is not of part %u", datum, part);
    // The check above has shown that the datum has a row, so the lookup cannot answer null here.
    const Datum& d = *datum_row(datum);
    // The link must hold both ways: the datum names its feature and that feature names this datum.
    const Feature* f = feature_row(d.feature);
    if (!f || f->datum != datum) call.fail(HOST_ERR_BAD_ARGUMENT, "datum %u has no datum feature", datum);
    Datum row;
    // The target belongs to the same feature as the datum it establishes.
    row.feature = d.feature;
    row.kind = t.kind;
    row.item = t.target_item;
    row.target = target_of_type(t);
    // The object is made only after every check has passed and the row is filled, so a refused
    // call leaves no object without a row.
    const tag_t made = hobj::create({datum_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_DATUM, part});
    datums[made] = std::move(row);
    return made;
}

}  // namespace host::tolerancing

extern "C" {

int TOL_FEAT_is_target(unsigned int object) {
    HOST_ENTRY(object);
    // No live check here, unlike the other queries: a tag without a datum row answers 0 instead of
    // raising.
    const ht::Datum* d = ht::datum_row(object);
    return d && d->target ? 1 : 0;
}

void TOL_FEAT_ask_datum_type(unsigned int target, TOL_FEAT_target_type_t* type) {
    auto call = HOST_ENTRY(target, type);
    const ht::Datum& d = need_target(call, target);
    call.need(type, "the target type output");
    const ht::Target& t = *d.target;
    // The answer is built in a local record and handed over at the end, so a call that raises
    // leaves the caller's record as it was.
    TOL_FEAT_target_type_t out{};
    out.kind = d.kind;
    // A datum that has died reads as 0, as do the sheet and the body below. Points and curves are
    // answered as stored, without such a test.
    out.datum = ht::datum_row(t.datum) ? t.datum : 0;
    out.points[0] = t.points[0];
    out.points[1] = t.points[1];
    out.target_item = t.target_item;
    out.area_item = t.area_item;
    out.skip_geometry = t.skip_geometry ? 1 : 0;
    out.values[0] = t.values[0];
    out.values[1] = t.values[1];
    // Values with an expression read its current number.
    for (TOL_value_t& v : out.values)
        for (TOL_value_group_t* g : {&v.inch, &v.mm}) {
            double value = 0;
            // Only the answer is refreshed, not the stored row. When the expression has died or
            // cannot be evaluated, the number stored with the target stands.
            if (g->expression != 0 && hobj::find(g->expression) &&
                EXP_ask_value_of_exp_tag(g->expression, &value) == 0)
                g->value = value;
        }
    // Allocated after the expressions have been evaluated, so that what follows is only copying
    // into the block.
    out.curves = transient_array<unsigned int>(t.curves.size());
    std::copy(t.curves.begin(), t.curves.end(), out.curves);
    out.num_curves = static_cast<int>(t.curves.size());
    out.sheet = hobj::find(t.sheet) ? t.sheet : 0;
    out.body = hobj::find(t.body) ? t.body : 0;
    out.no_trim_point = t.no_trim_point ? 1 : 0;
    std::copy(t.trim_point.begin(), t.trim_point.end(), out.trim_point);
    out.trim_item = t.trim_item;
    std::copy(t.trim_vector.begin(), t.trim_vector.end(), out.trim_vector);
    *type = out;
}

void TOL_FEAT_free_target_type(TOL_FEAT_target_type_t* type) {
    HOST_ENTRY(type);
    if (!type) return;
    // Only the curves are released; the record itself is the caller's. With the pointer cleared
    // and the count 0, a second call on the same record does nothing.
    if (type->curves) SM_free(type->curves);
    type->curves = nullptr;
    type->num_curves = 0;
}

unsigned int TOL_FEAT_ask_datum_of_target(unsigned int target) {
    auto call = HOST_ENTRY(target);
    const tag_t datum = need_target(call, target).target->datum;
    return ht::datum_row(datum) ? datum : 0;
}

void TOL_FEAT_ask_targets_of_datum(unsigned int datum, int* count, unsigned int** targets) {
    auto call = HOST_ENTRY(datum, count, targets);
    call.live(datum);
    // A target has a datum row as well, so it is accepted here and answers an empty list, since
    // targets refer only to datum identifiers.
    if (!ht::datum_row(datum)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a datum", datum);
    call.need(count, "the count output");
    call.need(targets, "the targets output");
    std::vector<tag_t> found;
    // Scans every object of the datum's part, as the datum keeps no list of its targets. The order
    // of the answer is the order of this scan, and the cost grows with the size of the part.
    for (tag_t t : hobj::objects_of_part(hobj::require(datum).part)) {
        const ht::Datum* d = ht::datum_row(t);
        if (d && d->target && d->target->datum == datum) found.push_back(t);
    }
    unsigned int* out = transient_array<unsigned int>(found.size());
    std::copy(found.begin(), found.end(), out);
    *count = static_cast<int>(found.size());
    *targets = out;
}

int TOL_FEAT_target_infer_xform(unsigned int feature, unsigned int point, double xform[12]) {
    auto call = HOST_ENTRY(feature, point, xform);
    call.live(feature);
    const ht::Feature* f = ht::feature_row(feature);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", feature);
    const hobj::Object& p = call.live(point);
    if (p.type != HOST_TYPE_POINT) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a point", point);
    call.need(xform, "the transform output");
    for (tag_t face : f->faces) {
        // Dead faces and faces that are not planes are passed over, so the first live planar face
        // in the feature's own order decides.
        if (!hobj::find(face)) continue;
        const auto g = ht::face_geometry(face);
        if (!g || g->kind != ZQ_SURF_PLANE) continue;
        Vec3 at_point{};
        ES_ask_coordinates_of_point(point, at_point.data());
        const Vec3 z = unit(g->direction);
        // The signed height of the point over the plane; taking it off along the normal drops the
        // point onto the plane. For a plane through (0, 0, 5) with normal (0, 0, 1), the point (2,
        // 3, 9) has height 4 and the origin becomes (2, 3, 5).
        const double h = dot(sub(at_point, g->point), z);
        const Vec3 origin{at_point[0] - h * z[0], at_point[1] - h * z[1], at_point[2] - h * z[2]};
        // The world axis most across the normal.
        int k = 0;
        // Strictly less, so on a tie the earlier axis wins. The normal (0, 0, 1) gives world X;
        // the normal (1, 0, 0) gives world Y, since Y and Z tie at 0.
        for (int i = 1; i < 3; ++i)
            if (std::fabs(z[i]) < std::fabs(z[k])) k = i;
        Vec3 axis{};
        axis[k] = 1;
        // Takes the part along the normal off the axis. The smallest component of a unit normal is
        // at most 1/√3, so what remains is at least about 0.8 long and unit() has a length to
        // divide by.
        const Vec3 x = unit(sub(axis, {dot(axis, z) * z[0], dot(axis, z) * z[1], dot(axis, z) * z[2]}));
        // Z cross X, in this order, makes the three axes right-handed.
        const Vec3 y = cross(z, x);
        for (int r = 0; r < 3; ++r) {
            // Axes go into columns and the origin into the fourth, the layout at() and
            // TOL_FEAT_sheet_make_curves read.
            xform[4 * r + 0] = x[r];
            xform[4 * r + 1] = y[r];
            xform[4 * r + 2] = z[r];
            xform[4 * r + 3] = origin[r];
        }
        return 1;
    }
    return 0;
}

int TOL_FEAT_sheet_make_sheet(unsigned int feature, int num_faces, const unsigned int* faces, unsigned int* sheet) {
    auto call = HOST_ENTRY(feature, num_faces, faces, sheet);
    int status;
    if (call.status(status)) return status;
    // A null output raises directly, as it lies outside answered(); the failures inside come back
    // as a code.
    call.need(sheet, "the sheet output");
    *sheet = 0;
    return answered([&] {
        call.live(feature);
        if (num_faces < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d faces", num_faces);
        call.need(faces, "the faces");
        std::vector<int> kernel_faces;
        int body = 0;
        for (int i = 0; i < num_faces; ++i) {
            const int k = kernel_of(call, faces[i]);
            const int b = host::kernel::body_of(k);
            // A body of 0 means no face has been seen yet. The copy below takes faces of a single
            // body, so a mix is refused before the kernel is called.
            if (body != 0 && b != body) call.fail(HOST_ERR_BAD_ARGUMENT, "faces of two bodies");
            body = b;
            kernel_faces.push_back(k);
        }
        int made = 0;
        ZQ_BODY_copy_faces(body, num_faces, kernel_faces.data(), nullptr, 0, hobj::require(feature).part, &made);
        *sheet = object_of(made);
    });
}

int TOL_FEAT_sheet_make_curves(const double xform[12], int diametrical, const double values[2], int* count,
                               unsigned int curves[4]) {
    auto call = HOST_ENTRY(xform, diametrical, values, count);
    int status;
    if (call.status(status)) return status;
    call.need(count, "the count output");
    call.need(curves, "the curves output");
    *count = 0;
    // All four entries are cleared, so those beyond the count answered read 0.
    std::fill(curves, curves + 4, 0u);
    return answered([&] {
        call.need(xform, "the transform");
        call.need(values, "the values");
        // The negated comparisons also refuse a value that is not a number. With diametrical set,
        // 10 and 0 pass as one full circle and 10 and 10 are refused; a rectangle needs both
        // values above 0.
        if (!(values[0] > 0) || !std::isfinite(values[0]) || !(values[1] >= 0) || !std::isfinite(values[1]) ||
            (!diametrical && !(values[1] > 0)) || (diametrical && !(values[1] < values[0])))
            call.fail(HOST_ERR_BAD_ARGUMENT, "area values %g and %g", values[0], values[1]);
        const tag_t part = host::parts::work_part();
        int n = 0;
        if (!diametrical) {
            // Half sizes, as the rectangle is centred on the origin: 20 by 10 gives corners at
            // (-10, -5), (10, -5), (10, 5) and (-10, 5).
            const double a = values[0] / 2, b = values[1] / 2;
            const Vec3 corners[4] = {at(xform, -a, -b), at(xform, a, -b), at(xform, a, b), at(xform, -a, b)};
            for (int k = 0; k < 4; ++k) {
                const Vec3& p = corners[k];
                // The remainder brings the fourth line back to the first corner. Each line starts
                // where the one before ends, which trimming needs to take them as one closed
                // chain.
                const Vec3& q = corners[(k + 1) % 4];
                const double ends[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
                ES_create_line_in_part(part, ends, &curves[n++]);
            }
        } else {
            // Full circles about the origin in the transform's XY plane: the
            // arcs' matrix has the transform's axes as rows.
            const double rows[9] = {xform[0], xform[4], xform[8], xform[1], xform[5], xform[9],
                                    xform[2], xform[6], xform[10]};
            const Vec3 o = at(xform, 0, 0);
            // The outer circle must come first, because trimming takes the second circle as the
            // hole.
            for (double diameter : {values[0], values[1]}) {
                // An inner diameter of 0 makes no curve, leaving a count of 1.
                if (!(diameter > 0)) continue;
                unsigned int matrix = 0;
                ES_create_matrix_in_part(part, rows, 3, &matrix);
                // Start and end angle, the centre in the matrix's own axes, then the radius. The
                // centre is therefore the origin's product with each row: axes X (0, 1, 0), Y (0,
                // 0, 1), Z (1, 0, 0) and origin (2, 3, 5) give (3, 5, 2).
                const double data[6] = {0,
                                        2 * std::numbers::pi,
                                        rows[0] * o[0] + rows[1] * o[1] + rows[2] * o[2],
                                        rows[3] * o[0] + rows[4] * o[1] + rows[5] * o[2],
                                        rows[6] * o[0] + rows[7] * o[1] + rows[8] * o[2],
                                        diameter / 2};
                ES_create_arc(data, matrix, &curves[n++]);
            }
        }
        *count = n;
    });
}

int TOL_FEAT_sheet_trim_with_curves(unsigned int sheet, int count, const unsigned int* curves) {
    // Without a point there is no side to test, so the inside of the curves is kept.
    return TOL_FEAT_sheet_trim_to_side(sheet, count, curves, nullptr);
}

int TOL_FEAT_sheet_trim_to_side(unsigned int sheet, int count, const unsigned int* curves, const double* point) {
    auto call = HOST_ENTRY(sheet, count, curves, point);
    int status;
    if (call.status(status)) return status;
    return answered([&] {
        if (!ES_solid_is_a_sheet_body(sheet)) call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a sheet body", sheet);
        if (count < 1 || count > TOL_FEAT_MAX_TARGET_CURVES)
            call.fail(HOST_ERR_BAD_ARGUMENT, "%d boundary curves", count);
        call.need(curves, "the curves");
        if (point && !(std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2])))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a trim point");
        // Stays true only for one or two curves that are all arcs. Three arcs, or an arc with a
        // line, count as one chain.
        bool circles = count <= 2;
        for (int i = 0; i < count; ++i) {
            const hobj::Object& c = call.live(curves[i]);
            if (c.type != HOST_TYPE_LINE && c.type != HOST_TYPE_ARC)
                call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no line or arc", curves[i]);
            circles = circles && c.type == HOST_TYPE_ARC;
        }
        // Circles each close a string (the first the outer boundary, the
        // second a hole); lines make one string in order.
        std::vector<int> per_string = circles ? std::vector<int>(static_cast<std::size_t>(count), 1)
                                              : std::vector<int>{count};
        // The record only points at the counts and the curves, so per_string has to live until the
        // region is made. Four lines give one string of 4; two arcs give two strings of 1.
        const ZQ_strings_t strings{static_cast<int>(per_string.size()), per_string.data(), curves};
        int region = 0;
        ZQ_SKIN_plane(&strings, &region);
        const int target = kernel_of(call, sheet);
        if (point) {
            // The point's side: within the region when it is no farther
            // from the region than from the sheet itself. The kernel cuts
            // a sheet only to a region inside it: the outside is refused.
            int acorn = 0;
            // The point becomes a temporary kernel body so that distances can be measured from it;
            // it is deleted before the test below can raise.
            ZQ_BODY_make_acorn(point, &acorn);
            double to_region = 0, to_sheet = 0, a[3], b[3];
            ZQ_ENTITY_ask_min_distance(acorn, region, &to_region, a, b);
            ZQ_ENTITY_ask_min_distance(acorn, target, &to_sheet, a, b);
            ZQ_ENTITY_delete(acorn);
            // Comparing the two distances lets the point lie off the plane: 2 above the kept area
            // it is 2 from both and passes, while on the sheet but 3 outside the curves it is 3
            // against 0 and refused. The slack is at least 1e-9.
            if (to_region > to_sheet + std::max(srfc1_[0], 1e-9))
                call.fail(HOST_ERR_BAD_ARGUMENT, "the trim point lies outside the curves: only their inside is kept");
        }
        // The sheet is the body being cut and the region the tool, so the result stays in the
        // caller's sheet.
        ZQ_BODY_boolean(target, region, ZQ_INTERSECT);
    });
}

int TOL_FEAT_sheet_thicken_sheet(unsigned int sheet, double thickness, unsigned int* body) {
    auto call = HOST_ENTRY(sheet, thickness, body);
    int status;
    if (call.status(status)) return status;
    call.need(body, "the body output");
    *body = 0;
    return answered([&] {
        if (!ES_solid_is_a_sheet_body(sheet)) call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a sheet body", sheet);
        // Written as a negation so that a thickness that is not a number is refused along with 0
        // and negative ones.
        if (!(thickness > 0) || !std::isfinite(thickness))
            call.fail(HOST_ERR_BAD_ARGUMENT, "thickness %g", thickness);
        int copy = 0;
        // Thickening turns the body it is given into the solid, so it works on a copy and the
        // caller's sheet remains.
        ZQ_BODY_copy(kernel_of(call, sheet), nullptr, 0, &copy);
        ZQ_BODY_thicken(copy, thickness);
        *body = object_of(copy);
    });
}

int TOL_FEAT_sheet_convert_sheet_error(int code) {
    HOST_ENTRY(code);
    switch (code) {
    case KERNEL_ERR_NO_ENTITY:
    case KERNEL_ERR_WRONG_ENTITY:
    case KERNEL_ERR_DEGENERATE:
    case KERNEL_ERR_DISJOINT:
    case KERNEL_ERR_EMPTY_RESULT: return KERNEL_ERR_NOT_DONE;
    default: return code;
    }
}

void TOL_FEAT_rename_model_features(unsigned int body) {
    auto call = HOST_ENTRY(body);
    call.live(body);
    if (!ES_solid_is_a_body(body)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a body", body);
    // Sets the name of this one body object and touches no feature. The name is fixed, so several
    // bodies can carry it.
    hobj::set_name(body, "DATUM_TARGET");
}

char* EXP_create_system_name(unsigned int part) {
    auto call = HOST_ENTRY(part);
    const hobj::Object& p = call.live(part);
    if (p.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a part", part);
    char name[32];
    // Takes the first free number from 1 up, filling gaps: with p1 and p3 in the part the answer
    // is p2. The name is not reserved, so a second call before the expression is made answers the
    // same one.
    for (int n = 1;; ++n) {
        std::snprintf(name, sizeof name, "p%d", n);
        if (EXP_ask_exp_tag_of_var(part, name) == 0) break;
    }
    const std::size_t len = std::strlen(name);
    // One more than the length, for the terminating zero that the copy below includes.
    char* out = transient_array<char>(len + 1);
    std::memcpy(out, name, len + 1);
    return out;
}

}  // extern "C"

// The host's trimmed sheets (trimmed_sheet.h).
#include "host/apps/modeling/freeform/trimmed_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/freeform/enlarge.h"
#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/base/hook.h"
#include "host/kernel/ops/trimmed_sheets.h"
#include "host/kernel/bsurf/bsurf.h"
#include "host/store/entities/curve_entities.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

namespace hf = host::feature;
using tag_t = unsigned int;

// What a trimmed sheet is rebuilt from: create fills it, edit replaces it, and regenerate hands it
// to make_sheet at a model update. The objects are held as host tags, not kernel tags, so the
// kernel entities are looked up anew at each build.
struct TrimRow {
    // The body that gets cut, not the trimmed result. Edit carries it over from the old row, since
    // its caller passes none.
    tag_t sheet = 0;
    std::vector<tag_t> bounds;
    // The method decides which union member may be read: the three reals for 0 and 3, the object
    // for 1 and 4, neither for 2 and 5.
    ST_projection_t projection{};
    std::vector<double> points;  // three per point
    int region = 0;
    // Distance first, then angle. make_sheet passes just the distance on to the kernel; the angle
    // is stored, saved and answered by ask.
    std::array<double, 2> tolerances{};
};

// The table is made on the first call and is not destroyed at exit, so code that runs during
// static initialisation or shutdown can still reach it.
host::TagTable<TrimRow>& rows() {
    static auto* const t = new host::TagTable<TrimRow>("trimmed sheet definitions");
    return *t;
}

// The projection direction of the record (false: along the normal).
bool direction_of(const host::Call& call, const ST_projection_t& p, std::array<double, 3>& d) {
    // d is written only where the answer is true. For an object the direction is read from the
    // geometry at every call, so a rebuilt sheet follows a face or edge that has turned since.
    switch (p.method) {
    case 0:
    case 3: d = {p.u.direction[0], p.u.direction[1], p.u.direction[2]}; return true;
    case 1:
    case 4: {
        const int entity = host::kernel::entity_of(p.u.object);
        int cls = 0;
        if (entity != 0) ZQ_ENTITY_ask_class(entity, &cls);
        double point[3], dir[3], r = 0, r2 = 0;
        int type = 0;
        // Only a planar face or a straight edge has one direction for its whole extent, so the
        // surface or curve type is checked before dir is used.
        if (cls == ZQ_CLASS_FACE) {
            int sense = 0;
            ZQ_FACE_ask_data(entity, &type, point, dir, &r, &r2, &sense);
            if (type != ZQ_SURF_PLANE) call.fail(ST_ERR_BAD_INPUT, "face %u is not planar", p.u.object);
        } else if (cls == ZQ_CLASS_EDGE) {
            ZQ_EDGE_ask_curve_data(entity, &type, point, dir, &r);
            if (type != ZQ_CURVE_LINE) call.fail(ST_ERR_BAD_INPUT, "edge %u is not straight", p.u.object);
        } else {
            call.fail(ST_ERR_BAD_INPUT, "object %u gives no direction", p.u.object);
        }
        d = {dir[0], dir[1], dir[2]};
        return true;
    }
    case 2:
    case 5: return false;
    default: call.fail(ST_ERR_BAD_INPUT, "projection method %d", p.method);
    }
}

// The sheet of the definition (kernel tag of a new body).
int make_sheet(const host::Call& call, const TrimRow& r) {
    // Also run at every update, so a sheet that has lost its kernel body since the feature was
    // made is caught here and not passed on as entity 0.
    const int sheet = host::kernel::entity_of(r.sheet);
    if (sheet == 0) call.fail(ST_ERR_BAD_INPUT, "object %u has no kernel body", r.sheet);
    std::array<double, 3> d{};
    const bool along = direction_of(call, r.projection, d);
    int body = 0;
    // A null direction asks for projection along the normal. Points are counted in triples: 6
    // reals are 2 points. The result is a body of its own, which the caller either registers as a
    // new object or puts in place of the old result.
    ZQ_FF_trim(sheet, static_cast<int>(r.bounds.size()), r.bounds.data(), along ? d.data() : nullptr,
               static_cast<int>(r.points.size() / 3), r.points.data(), r.region, r.tolerances[0], &body);
    return body;
}

// Checks and copies the arguments that create and edit share. The sheet is left at 0 for the
// caller to fill in. The arrays are copied, so the caller may free its own afterwards.
TrimRow row_from(const host::Call& call, int n_bounds, const unsigned int* bounds, const ST_projection_t* projection,
                 int n_points, const double* points, int region, double distance, double angle) {
    // These checks must come before the copies below, which read through all three pointers. They
    // rely on call.fail leaving the function by a raise.
    if (n_bounds < 1 || n_points < 1 || !bounds || !points || !projection)
        call.fail(ST_ERR_BAD_INPUT, "no bounding objects, no region points or a null array");
    if (projection->method < 0 || projection->method > 5)
        call.fail(ST_ERR_BAD_INPUT, "projection method %d", projection->method);
    if (region != 0 && region != 1) call.fail(ST_ERR_BAD_INPUT, "region flag %d", region);
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused along with 0 and negative values.
    if (!(distance > 0) || !(angle > 0)) call.fail(ST_ERR_BAD_INPUT, "a tolerance not above 0");
    TrimRow r;
    r.bounds.assign(bounds, bounds + n_bounds);
    r.projection = *projection;
    // The count is widened before the multiplication: 800,000,000 points give 2,400,000,000 reals,
    // more than a 32-bit int holds.
    r.points.assign(points, points + 3 * static_cast<std::size_t>(n_points));
    r.region = region;
    r.tolerances = {distance, angle};
    return r;
}

// The tag is checked for life first, so that a dead tag gets its own code and not the one for a
// wrong kind of object. Both the definition and the feature record must exist. The answer refers
// into the table, so copy what you need before the row is assigned again.
const TrimRow& row_of(const host::Call& call, tag_t feature) {
    call.live(feature);
    const TrimRow* r = rows().find(feature);
    if (!r || !hf::find(feature)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no trimmed sheet", feature);
    return *r;
}

// Runs the work; a raise leaves the model as it was and answers its code.
template <class F>
int answered(F&& work) {
    // Taken before the work starts, since the work may already have changed bodies or features
    // when it raises. Callers set their outputs at the end of the work, so that a failure leaves
    // those at their initial values.
    const host::ModelSnapshot before = host::snapshot_model();
    const int code = hf::caught(work);
    if (code != 0) host::restore_model(before);
    return code;
}

// A feature read from a file without its definition keeps the sheet it was
// saved with.
void regenerate(const host::Call& call, tag_t feature) {
    if (const TrimRow* r = rows().find(feature)) host::freeform::replace_result_body(feature, make_sheet(call, *r));
}

// ---- the part file ------------------------------------------------------------
// Section "STRM", a row per trimmed sheet: the sheet body (object); the
// bounding curves and edges (objects); i32 projection method, then per
// method three reals (0, 3), an object (1, 4) or nothing (2, 5); the region
// points (reals, three each); i32 region flag; f64 distance and angle
// tolerances. A trimmed sheet whose objects did not all go into the file
// goes without its row (and keeps the sheet it was saved with).

namespace pf = host::part_file;
namespace fields = host::part_file::fields;
constexpr const char* kWhat = "a trimmed sheet";

bool along_object(int method) { return method == 1 || method == 4; }
bool along_direction(int method) { return method == 0 || method == 3; }

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // All objects are checked before the first field is put, so a definition that is left out has
    // written nothing into its row.
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t f) {
        const TrimRow* r = rows().find(f);
        if (!r || !hf::find(f) || !ctx.written(r->sheet)) return;
        for (tag_t b : r->bounds)
            if (!ctx.written(b)) return;
        const int method = r->projection.method;
        if (along_object(method) && !ctx.written(r->projection.u.object)) return;
        fields::put_object(row, ctx, r->sheet);
        fields::put_objects(row, ctx, r->bounds);
        // The method goes ahead of the direction or object because the reader needs it to know
        // which of them follows, if either. Any change of field order here must be matched in
        // read_section.
        row.i32(method);
        if (along_direction(method))
            for (double d : r->projection.u.direction) row.f64(d);
        if (along_object(method)) fields::put_object(row, ctx, r->projection.u.object);
        fields::put_reals(row, r->points);
        row.i32(r->region);
        row.f64(r->tolerances[0]);
        row.f64(r->tolerances[1]);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and moved into the table only after the last one has been read, so a
    // format error halfway leaves the table as it was.
    std::vector<std::pair<tag_t, TrimRow>> made;
    pf::read_rows(in, ctx, {kWhat, 8, false}, [&](tag_t f, pf::Reader& row) {
        host::freeform::require_feature(f, kWhat);
        TrimRow r;
        r.sheet = host::freeform::get_object_of(row, ctx, kWhat, -1, HOST_SUBTYPE_BODY);
        r.bounds = fields::get_objects(row, ctx, kWhat);
        // A 0 among the bounds stands for no object, and the kernel could not be given such a list
        // at the next update, so the whole row is refused.
        if (r.bounds.empty() || std::find(r.bounds.begin(), r.bounds.end(), 0u) != r.bounds.end())
            throw pf::FormatError("a trimmed sheet without its bounding curves");
        r.projection.method = row.i32();
        const int method = r.projection.method;
        // Checked before the method is used to choose the fields to read; a wrong one would put
        // the reader out of step with the row.
        if (method < 0 || method > 5) throw pf::FormatError("a trimmed sheet of no projection method");
        if (along_direction(method))
            for (double& d : r.projection.u.direction) d = row.f64();
        if (along_object(method)) {
            r.projection.u.object = fields::get_object(row, ctx, kWhat);
            if (r.projection.u.object == 0) throw pf::FormatError("a trimmed sheet projected along no object");
        }
        r.points = host::freeform::get_finite_reals(row, kWhat);
        r.region = row.i32();
        // A braced list is evaluated from left to right, so the distance is read before the angle,
        // as written. Ordinary function arguments would not promise that order.
        r.tolerances = {row.f64(), row.f64()};
        // Only methods 0 and 3 have a direction in the file; for the others the test passes
        // without looking at the union.
        const bool direction_fits = !along_direction(method) || (std::isfinite(r.projection.u.direction[0]) &&
                                                                 std::isfinite(r.projection.u.direction[1]) &&
                                                                 std::isfinite(r.projection.u.direction[2]));
        // The same rules that row_from applies to a caller's arguments, with finite values
        // required as well. A list of 7 reals is refused, for example, because it does not divide
        // into points of three.
        if (r.points.empty() || r.points.size() % 3 != 0 || (r.region != 0 && r.region != 1) || !direction_fits ||
            !(r.tolerances[0] > 0) || !(r.tolerances[1] > 0) || !std::isfinite(r.tolerances[0]) ||
            !std::isfinite(r.tolerances[1]))
            throw pf::FormatError("a trimmed sheet's points, region or tolerances are out of range");
        made.emplace_back(f, std::move(r));
    });
    for (auto& [f, r] : made) rows()[f] = std::move(r);
}

// The comma expression runs the registration for its effect and yields true, which lets it happen
// while the program's static objects are initialised.
const bool section_registered = (pf::register_section({{'S', 'T', 'R', 'M'}, write_section, read_section}), true);

const bool kind_registered = [] {
    // Makes the definition table at start-up, before the kind that depends on it is registered,
    // and not at the first trimmed sheet.
    rows();
    hf::Kind k{ST_KIND, {}, 0, 0, 0, false, nullptr, nullptr};
    k.regenerate = regenerate;
    hf::register_kind(k);
    return true;
}();

}  // namespace

namespace host::freeform {

void replace_result_body(unsigned int feature, int made) {
    const hf::Record* r = hf::find(feature);
    // Only the first result counts: create gives a trimmed sheet exactly one, its body.
    const tag_t old = r && !r->results.empty() ? r->results.front() : 0;
    const int old_entity = old ? host::kernel::entity_of(old) : 0;
    if (old_entity != 0) {
        // The new geometry goes into the old body, so features, selections and callers that hold
        // its tag still find it. The results list needs no change in that case.
        ZQ_FF_replace_sheet(old_entity, made);
        return;
    }
    tag_t object = 0;
    // With no old body left to fill, the kernel tag is turned into a host object, which becomes
    // the feature's only result.
    pxlook_(&made, &object);
    hf::set_results(feature, {object});
}

}  // namespace host::freeform

extern "C" {

int ST_kx_create_trimmed_sheet(unsigned int sheet, int n_bounds, const unsigned int* bounds,
                               const ST_projection_t* projection, int n_points, const double* points, int region,
                               double distance_tolerance, double angle_tolerance, unsigned int* body, int* n_faces,
                               unsigned int* feature) {
    // The outputs are cleared before the work and set as its last step, so after a failure they
    // read 0. The input sheet is not altered; the feature gets a body of its own.
    auto call = HOST_ENTRY(sheet, n_bounds, n_points, region);
    int status;
    if (call.status(status)) return status;
    call.need(body, "the body output");
    call.need(n_faces, "the face count output");
    call.need(feature, "the feature output");
    *body = 0, *n_faces = 0, *feature = 0;
    return answered([&] {
        TrimRow r = row_from(call, n_bounds, bounds, projection, n_points, points, region, distance_tolerance,
                             angle_tolerance);
        call.live(sheet);
        r.sheet = sheet;
        // Building comes before the feature is created, so a sheet that the kernel cannot trim
        // raises before there is any feature to take back.
        const int made = make_sheet(call, r);
        tag_t object = 0;
        pxlook_(&made, &object);
        const tag_t f = hf::create(host::parts::work_part(), ST_KIND, {}, {object});
        char tolerance[EXP_VALUE_CHARS];
        EXP_format_value(distance_tolerance, tolerance);
        // The distance tolerance is kept with the feature as text too, separately from the number
        // in the definition row.
        host::freeform::keep_sheet_parms(f, SS_KIND_TRIMMED, 0, tolerance);
        // r is moved from here, so nothing below may read it; the outputs use made, object and f
        // instead.
        rows()[f] = std::move(r);
        *body = object;
        *n_faces = static_cast<int>(host::kernel::faces_of(made).size());
        *feature = f;
    });
}

// Only the definition changes here. The body is made again by regenerate when the logged feature
// is updated, so a projection that the kernel cannot carry out shows up then and not in this
// answer.
int ST_kx_edit_trimmed_sheet(unsigned int feature, int n_bounds, const unsigned int* bounds,
                             const ST_projection_t* projection, int n_points, const double* points, int region,
                             double distance_tolerance, double angle_tolerance) {
    auto call = HOST_ENTRY(feature, n_bounds, n_points, region);
    int status;
    if (call.status(status)) return status;
    return answered([&] {
        const TrimRow& was = row_of(call, feature);
        TrimRow r = row_from(call, n_bounds, bounds, projection, n_points, points, region, distance_tolerance,
                             angle_tolerance);
        // was refers to the very row that the next statement overwrites, so the sheet has to be
        // copied out first.
        r.sheet = was.sheet;
        rows()[feature] = std::move(r);
        UPDATE_log_object_to_update(feature);
    });
}

int ST_kx_ask_trimmed_sheet(unsigned int feature, unsigned int* sheet, int* n_bounds, unsigned int** bounds,
                            ST_projection_t* projection, int* n_points, double** points, int* region,
                            double tolerances[2]) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    // All eight outputs are required, and are checked before anything is allocated or written.
    for (const void* p : {static_cast<const void*>(sheet), static_cast<const void*>(n_bounds),
                          static_cast<const void*>(bounds), static_cast<const void*>(projection),
                          static_cast<const void*>(n_points), static_cast<const void*>(points),
                          static_cast<const void*>(region), static_cast<const void*>(tolerances)})
        call.need(p, "an output");
    return answered([&] {
        const TrimRow& r = row_of(call, feature);
        // Both arrays are allocated before any output is set. If the second allocation raises, the
        // first is freed and the caller is left with no half-filled answer. On success the caller
        // owns both.
        unsigned int* b = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * r.bounds.size()));
        double* p = nullptr;
        try {
            p = static_cast<double*>(SM_alloc(sizeof(double) * r.points.size()));
        } catch (...) {
            SM_free(b);
            throw;
        }
        std::copy(r.bounds.begin(), r.bounds.end(), b);
        std::copy(r.points.begin(), r.points.end(), p);
        *sheet = r.sheet;
        *n_bounds = static_cast<int>(r.bounds.size());
        *bounds = b;
        *projection = r.projection;
        // A test may give the method that comes back.
        projection->method = static_cast<int>(call.int_out(0, projection->method));
        *n_points = static_cast<int>(r.points.size() / 3);
        *points = p;
        *region = r.region;
        tolerances[0] = r.tolerances[0];
        tolerances[1] = r.tolerances[1];
    });
}

}  // extern "C"

namespace {

// The sheet's features that are not B-rep features become B-rep features:
// the trimmed shape is the body's from now on.
void keep_as_brep(const host::Call& call, tag_t sheet) {
    int n = 0;
    unsigned int* features = nullptr;
    FREC_ask_body_features(sheet, &n, &features);
    // The list is copied and freed at once, so that a raise in the loop below cannot leak it.
    std::vector<tag_t> fs(features, features + n);
    SM_free(features);
    for (tag_t f : fs) {
        char* type = FREC_ask_feature_type(f);
        const bool brep = type && std::string(type) == "BREP";
        // The type text is compared and freed before the conversion for the same reason. A feature
        // with no type text counts as not B-rep and is converted.
        SM_free(type);
        if (brep) continue;
        if (int code = convert_to_brep_feature(f)) call.fail(code, "feature %u cannot keep the trim", f);
    }
}

// The body's region points (three doubles each).
std::vector<double> coordinates_of(const unsigned int* points, int n) {
    // Points (1,2,3) and (4,5,6) become 1,2,3,4,5,6, the layout ZQ_FF_trim takes. With n 0 the
    // pointer is not read and may be null.
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        double at[3];
        ES_ask_coordinates_of_point(points[i], at);
        out.insert(out.end(), at, at + 3);
    }
    return out;
}

}  // namespace

// Trims in up to three steps, each working on the result of the one before: curves along the
// normal, curves along the vector, then planes. The counts are, in order, normal curves, vector
// curves, points and planes; the first three go with the three lists. All steps share one
// snapshot, so a failure in a later one also undoes the earlier ones.
extern "C" int TS_trim_sheet_kx(unsigned int sheet, const int counts[4], const unsigned int* const lists[3],
                                const int* planes, const double vector[3], int flag, int count, int value,
                                double tolerance, int* status, int* n_out, unsigned int** out) {
    auto call = HOST_ENTRY(sheet, flag, count, value);
    call.need(status, "the status output");
    call.need(n_out, "the count output");
    call.need(out, "the output array");
    *status = 0, *n_out = 0, *out = nullptr;
    int scripted;
    if (call.status(scripted)) return *status = scripted;
    call.need(counts, "the counts");
    // Lives outside the work so that the number of pieces outlasts the raise that reports it.
    int kept = 0;
    const int code = answered([&] {
        call.live(sheet);
        for (int i = 0; i < 4; ++i)
            if (counts[i] < 0) call.fail(ST_ERR_BAD_INPUT, "a negative count");
        // counts[2] is left out of the sum because points only choose a region; alone they cut
        // nothing.
        if (counts[0] + counts[1] + counts[3] < 1) call.fail(ST_ERR_BAD_INPUT, "no curves or planes");
        // A null list is accepted where its count is 0, so a caller with only planes may pass no
        // lists at all.
        for (int i = 0; i < 3; ++i)
            if (counts[i] > 0 && (!lists || !lists[i])) call.fail(ST_ERR_BAD_INPUT, "a null list");
        if (counts[3] > 0 && !planes) call.fail(ST_ERR_BAD_INPUT, "a null list of planes");
        if ((flag != 0 && flag != 1) || count < 1 || (value != 0 && value != 1) || !(tolerance > 0))
            call.fail(ST_ERR_BAD_INPUT, "a flag, count, output kind or tolerance out of range");
        if (counts[1] > 0 && !vector) call.fail(ST_ERR_BAD_INPUT, "no projection vector");
        const int body = host::kernel::entity_of(sheet);
        int type = 0;
        if (body != 0) PX_body_ask_type(sheet, &type);
        if (type != ZQ_BODY_SHEET) call.fail(ST_ERR_BAD_INPUT, "object %u is no sheet body", sheet);
        // The list is looked up only when there are points, since lists itself may be null
        // otherwise.
        const std::vector<double> points = coordinates_of(counts[2] > 0 ? lists[2] : nullptr, counts[2]);
        const int n_points = counts[2];
        // Curves: projected along the normal, then along the vector.
        for (int pass = 0; pass < 2; ++pass) {
            if (counts[pass] == 0) continue;
            if (n_points == 0) call.fail(TS_TRIM_NOTHING_LEFT, "curves trim without region points");
            int made = 0;
            ZQ_FF_trim(body, counts[pass], lists[pass], pass == 0 ? nullptr : vector, n_points, points.data(), flag,
                       tolerance, &made);
            // Putting the result back into the same body keeps its kernel tag valid, so the next
            // pass and the planes go on from the trimmed shape.
            ZQ_FF_replace_sheet(body, made);
        }
        if (counts[3] > 0) {
            // The kernel's codes are translated into the trim's own answers. KERNEL_ERR_NOT_DONE
            // means too many pieces only when the reported number exceeds count; otherwise it is
            // passed on unchanged.
            const int c = KI_trim_sheet_by_planes(body, counts[3], planes, flag, count, tolerance, &kept);
            if (c == KERNEL_ERR_DISJOINT) call.fail(TS_TRIM_PLANE_MISSES, "a plane misses the sheet");
            if (c == KERNEL_ERR_EMPTY_RESULT) call.fail(TS_TRIM_NOTHING_LEFT, "nothing is left");
            if (c == KERNEL_ERR_NOT_DONE && kept > count) call.fail(TS_TRIM_TOO_MANY_PIECES, "%d pieces", kept);
            if (c != 0) call.fail(c, "the planes do not trim the sheet");
        }
        // Read after the last trim, because the faces from before it are no longer those of the
        // sheet.
        const std::vector<int> faces = host::kernel::faces_of(body);
        // Without planes the pieces are counted here, one per face: with count 1 and 3 faces the
        // answer is 1060 and *n_out becomes 3. With planes the limit was already handed to the
        // kernel.
        if (static_cast<int>(faces.size()) > count && counts[3] == 0) {
            kept = static_cast<int>(faces.size());
            call.fail(TS_TRIM_TOO_MANY_PIECES, "%d pieces", kept);
        }
        // Done once the trim has been accepted but still inside the guarded work, so a feature
        // that cannot be converted takes the trim back too. Left as they were, the features would
        // rebuild the untrimmed sheet at the next update.
        keep_as_brep(call, sheet);
        std::vector<unsigned int> objects;
        if (value == 0) objects.push_back(sheet);
        else
            for (int f : faces) {
                unsigned int o = 0;
                pxlook_(&f, &o);
                objects.push_back(o);
            }
        // The allocation is the last step that can fail, so the caller gets either a complete
        // array to free or a null one.
        auto* array = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * objects.size()));
        std::copy(objects.begin(), objects.end(), array);
        *out = array;
        *n_out = static_cast<int>(objects.size());
    });
    // The one failure that sets an output besides the status: the count is reported while the
    // array stays null, so *n_out must not be used to read *out unless the status is 0.
    if (code == TS_TRIM_TOO_MANY_PIECES) *n_out = kept;
    *status = code;
    return code;
}

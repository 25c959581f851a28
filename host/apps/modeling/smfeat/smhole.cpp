// Sheet-metal holes and slots (smhole.h): one engine for both, the form's
// outline given by its shape. The tool is a form tool of the kernel (a
// turned outline for the hole, a swept one for the slot) subtracted from
// the placement face's body, one step of that body's recipe whose numbers
// the update edits.
#include "host/apps/modeling/smfeat/smhole.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/form/form_detail.h"
#include "host/apps/modeling/smfeat/sm_origin.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/tool_shapes.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/model/feature/redefine_rows.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"

// Makes, edits, saves and reloads hole and slot features, with the C entries only choosing the
// shape. Each form is kept twice: as a feature record with expressions, numbers and kernel
// references, and as a row holding the caller's data. The functions that create or change a form
// write both, and find_form brings the row's references in line with the record. The registered
// callbacks pass the expression values to tool_of, which checks them and returns the tool as a
// list of numbers. Loading restores the rows in two stages, because references can be made only
// once the whole part is read.
HOST_CODE_TEXTS(HOST_SMDF_CODES);

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace form = host::feature::form;

enum class Shape { hole, slot };

// The two shapes number their depth types differently, so a depth type means nothing without its
// shape.
struct ShapeOf {
    const char* kind;
    int to_depth;        // the depth type that runs to a depth
    int depth_parameter; // its depth's expression
};
// A hole of depth type 0 takes its depth from v[1], and a slot of depth type 2 from v[2]. Without
// a through face, any other type runs through the whole body.
constexpr ShapeOf kHole{"SM_HOLE", 0, 1};
constexpr ShapeOf kSlot{"SM_SLOT", 2, 2};
const ShapeOf& of(Shape s) { return s == Shape::hole ? kHole : kSlot; }

// Fixed numbers: the depth type, the direction, the length direction.
enum { kDepthType, kDir, kLengthDir = 4, kNumbers = 7 };
// References: the placement face, the two edges, the through face.
enum { kFace, kEdge1, kEdge2, kThrough };

// The table is created on first use and never destroyed, so it stays usable while other statics
// are torn down. Its key is the feature tag.
host::TagTable<SMDF_simple_data_t>& rows() {
    static auto* const t = new host::TagTable<SMDF_simple_data_t>("sheet-metal form data");
    return *t;
}
// Forces the table into existence at load time instead of at the first form.
const bool registered = (rows(), true);

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scales v to length 1 in place. A vector that is nearly zero, infinite or NaN returns false and
// is left unchanged; the negated comparison is what catches NaN.
bool unit(double v[3]) {
    const double n = std::sqrt(dot(v, v));
    if (!(n > 1e-10) || !std::isfinite(n)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= n;
    return true;
}

// Any unit vector across d.
void across(const double d[3], double x[3]) {
    // Starts from the x axis, or from the y axis when d lies within about 26 degrees of x, so that
    // enough remains once the part along d is taken away. d must have unit length; d = (0, 0, 1)
    // gives x = (1, 0, 0).
    const double a[3] = {std::fabs(d[0]) < 0.9 ? 1.0 : 0.0, std::fabs(d[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    const double k = dot(a, d);
    for (int i = 0; i < 3; ++i) x[i] = a[i] - k * d[i];
    unit(x);
}

// The form's tool for the parameter values (hole: Diameter, Depth, Tip
// Angle; slot: Width, Length, Depth; then Distance 1 and 2).
std::vector<double> tool_of(Shape shape, const Call& call, const hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the form's body has no kernel body");
    // Checked before any indexing, because a record read back from a file may hold no references.
    if (r.refs.size() < 3 || r.numbers.size() != kNumbers) call.fail(FEAT_ERR_BAD_REFERENCE, "a form needs its face and edges");
    form::Place p{};
    // Both shapes keep Distance 1 and 2 at v[3] and v[4], so the placement needs no case for the
    // shape. Results below 3 are accepted as a valid origin.
    const int placed = host::smfeat::origin_of(body, r.refs[kFace], r.refs[kEdge1], r.refs[kEdge2], v[3], v[4], p.at, false);
    if (placed >= 3) call.fail(SMDF_ERR_NO_REFERENCE, "the edges place the form on no point of its face (%d)", placed);
    for (int i = 0; i < 3; ++i) p.dir[i] = r.numbers[kDir + i];
    if (!unit(p.dir)) call.fail(SMDF_ERR_DIRECTION, "the form's direction is a zero vector");
    const int depth_type = static_cast<int>(r.numbers[kDepthType]);
    // The outline's reach from the axis, and how far a slanted tool must
    // start above the face (and run past a through face's plane) for its
    // whole end to clear it.
    const double reach = shape == Shape::hole ? v[0] / 2 : std::max(v[0], v[1]) / 2;
    // Gives reach times the tangent of the angle between the tool's axis and the face normal: 0
    // for a square face, and 5 for a reach of 5 at 45 degrees. A face running along the axis gives
    // 0, which avoids a division by almost zero, and the max keeps rounding from putting a
    // negative number under the root.
    const auto slant = [&](int face) {
        int type = 0, sense = 0;
        double q[3], n[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(face, &type, q, n, &r1, &r2, &sense);
        const double c = std::fabs(dot(n, p.dir)) / std::sqrt(dot(n, n));
        return c > 1e-9 && std::isfinite(reach) ? reach * std::sqrt(std::max(0.0, 1 - c * c)) / c : 0.0;
    };
    double depth = 0;
    // A through face takes precedence over the depth type, so the Depth expression is not read
    // while one is present.
    if (r.refs.size() > kThrough) {
        depth = form::through_distance(call, form::Bound{r.refs[kThrough], 0}, p.at, p.dir);
        if (!(depth > 0)) call.fail(SMDF_ERR_THROUGH_FACE, "the through face lies behind the form's origin");
        // The distance is measured along the axis, so a tilted face needs the extra: 10 to the
        // face plus a slant of 5 makes a depth of 15.
        depth += slant(r.refs[kThrough]);
    } else if (depth_type == of(shape).to_depth) {
        depth = v[of(shape).depth_parameter];
        // Written as a negated comparison so that NaN is refused too.
        if (!(depth > 0) || !std::isfinite(depth)) call.fail(SMDF_ERR_BAD_SIZE, "the depth %g is not above 0", depth);
    } else {
        // Through: past the whole body.
        double box[6];
        ZQ_TOPOL_find_box(body, box);
        // No two points of the body lie farther apart than the diagonal of its box, so this depth
        // leaves it in any direction. A box of 30 by 40 by 120 gives 130, plus the lead.
        depth = std::hypot(box[3] - box[0], box[4] - box[1], box[5] - box[2]) + form::kLead;
    }
    // The tool starts this far before the origin, so that its whole end lies clear of a tilted
    // placement face.
    const double lead = form::kLead + slant(r.refs[kFace]);
    if (shape == Shape::hole) {
        const double radius = v[0] / 2;
        if (!(radius > 0) || !std::isfinite(radius)) call.fail(SMDF_ERR_BAD_SIZE, "the diameter %g is not above 0", v[0]);
        double tip = 0;
        // Only a hole that runs to a depth gets a tip; in a through hole the Tip Angle is neither
        // used nor checked.
        if (depth_type == kHole.to_depth && r.refs.size() <= kThrough) {
            if (!(v[2] >= 0 && v[2] < 180)) call.fail(SMDF_ERR_BAD_SIZE, "the tip angle %g is not within [0, 180)", v[2]);
            // Dividing by 360 turns the full angle into half of it in radians. Diameter 10 with a
            // tip angle of 90 gives 5 / tan(45 degrees) = 5; an angle of 0 means a flat end.
            tip = v[2] == 0 ? 0 : radius / std::tan(v[2] * std::numbers::pi / 360);
        }
        // A turned shape looks the same from every side, so any direction across the axis will do.
        across(p.dir, p.xdir);
        std::vector<double> t = form::tool_head(ZQ_FORM_REVOLVE, p, p.dir, p.xdir, 0, 0);
        // The points are pairs of radius and position along the axis. Diameter 10, depth 20 and a
        // 90 degree tip give (0, -lead), (5, -lead), (5, 20) and (0, 25): Depth counts to the end
        // of the full diameter, and the tip comes on top.
        form::add_point(t, 0, -lead);
        form::add_point(t, radius, -lead);
        form::add_point(t, radius, depth);
        form::add_point(t, 0, depth + tip);
        return t;
    }
    const double width = v[0], length = v[1];
    if (!(width > 0) || !std::isfinite(width)) call.fail(SMDF_ERR_BAD_SIZE, "the width %g is not above 0", width);
    // The length includes both round ends, so it must exceed the width for any straight side to
    // remain.
    if (!(length > width) || !std::isfinite(length))
        call.fail(SMDF_ERR_BAD_SIZE, "the length %g is not above the width %g", length, width);
    for (int i = 0; i < 3; ++i) p.xdir[i] = r.numbers[kLengthDir + i];
    // Removes the part of the length direction that runs along the tool's axis. If nothing is left
    // the two are parallel and the slot has no orientation, which the unit check below reports.
    const double k = dot(p.xdir, p.dir);
    for (int i = 0; i < 3; ++i) p.xdir[i] -= k * p.dir[i];
    if (!unit(p.xdir)) call.fail(SMDF_ERR_LENGTH_DIRECTION, "the length direction runs along the direction");
    std::vector<double> t = form::tool_head(ZQ_FORM_PRISM_Z, p, p.dir, p.xdir, -lead, depth + lead);
    // Length 30 and width 10 give s = 10 and rad = 5, so the ends reach to 15 on either side of
    // the origin.
    const double s = (length - width) / 2, rad = width / 2;
    for (int pass = 0; pass < 2; ++pass) {
        // Bottom and top outlines alike: straight sides, half-circle ends.
        const double pts[6][3] = {{-s, -rad, 0}, {s, -rad, 0}, {s + rad, 0, -1},
                                  {s, rad, 0},   {-s, rad, 0}, {-s - rad, 0, -1}};
        for (const auto& q : pts) {
            // The first outline goes in through form::add_point and the second as plain triples
            // right after it, with the same values in the same order.
            if (pass == 0) {
                form::add_point(t, q[0], q[1], q[2]);
            } else {
                t.insert(t.end(), {q[0], q[1], q[2]});
            }
        }
    }
    return t;
}

template <Shape S>
void build(const Call& call, hf::Record& r, const std::vector<double>& v) {
    // The shape is a template parameter so that each kind registers a plain function of its own
    // with the fixed signature.
    form::build_tool(call, r, tool_of(S, call, r, v), false);
}

template <Shape S>
std::vector<std::pair<int, double>> numbers_of(const hf::Record& r, const std::vector<double>& v) {
    // This callback is handed no Call, yet tool_of needs one to report its failures, so one is
    // made here.
    const Call call("host::smfeat::numbers_of", nullptr);
    return form::all_numbers(tool_of(S, call, r, v));
}

// A part file keeps a form's references beside it (its feature record keeps
// the places its boolean step works on: none), so a record read back may
// hold none.
const bool kinds_made = [] {
    // The order of the names fixes the index of each value in tool_of and must match formulas_of.
    // Moving a name would, for instance, make a depth be read as a diameter.
    hf::register_kind({kHole.kind, {"Diameter", "Depth", "Tip Angle", "Distance 1", "Distance 2"}, kNumbers, 0, 4, true,
                       build<Shape::hole>, numbers_of<Shape::hole>});
    hf::register_kind({kSlot.kind, {"Width", "Length", "Depth", "Distance 1", "Distance 2"}, kNumbers, 0, 4, true,
                       build<Shape::slot>, numbers_of<Shape::slot>});
    // The data name references of the original's faces: a copy is not made.
    hf::register_data_beside(kHole.kind, nullptr);
    hf::register_data_beside(kSlot.kind, nullptr);
    return true;
}();

// Returns null for a tag that is no feature, is of the other shape, or has no row. Although it
// reads like a lookup, it can also write to the row.
const SMDF_simple_data_t* find_form(Shape s, tag_t feature) {
    const hf::Record* r = hf::find(feature);
    if (!r || r->kind != of(s).kind) return nullptr;
    const SMDF_simple_data_t* d = rows().find(feature);
    // A feature read back and made again stands on new kernel faces and
    // edges: its record holds them, the row follows.
    if (!d || r->detached || r->refs.size() < kThrough) return d;
    // The fourth reference is compared only when both the row and the record have a through face;
    // otherwise the row keeps its own value.
    const bool through = d->through != 0 && r->refs.size() > kThrough;
    const unsigned int now[4] = {static_cast<unsigned int>(r->refs[kFace]), static_cast<unsigned int>(r->refs[kEdge1]),
                                 static_cast<unsigned int>(r->refs[kEdge2]),
                                 through ? static_cast<unsigned int>(r->refs[kThrough]) : d->through};
    // The row is opened for editing only when a reference really differs, so ordinary lookups
    // leave the table alone.
    if (d->placement == now[0] && d->edges[0] == now[1] && d->edges[1] == now[2] && d->through == now[3]) return d;
    SMDF_simple_data_t* e = rows().edit(feature);
    e->placement = now[0];
    e->edges[0] = now[1];
    e->edges[1] = now[2];
    e->through = now[3];
    return e;
}

// Each text must hold its terminator within the array, since formulas_of builds strings from it
// and would otherwise read past its end.
bool fits(const char (&slot)[SMDF_TEXT_CHARS]) { return std::memchr(slot, '\0', SMDF_TEXT_CHARS) != nullptr; }

// The three expressions come first and then the two distances, in the order registered for the
// kinds; edit pairs them with the record's expressions by position.
std::vector<std::string> formulas_of(const SMDF_simple_data_t& d) {
    return {d.expression[0], d.expression[1], d.expression[2], d.distance[0], d.distance[1]};
}
// The layout must match the index constants above: the depth type at 0, the direction at 1 to 3,
// the length direction at 4 to 6.
std::vector<double> numbers_in(const SMDF_simple_data_t& d) {
    return {double(d.depth_type),    d.direction[0],        d.direction[1],       d.direction[2],
            d.length_direction[0], d.length_direction[1], d.length_direction[2]};
}

// The face and edge objects of the data's references; false when one
// resolves to none.
bool objects_of(const SMDF_simple_data_t& d, std::vector<tag_t>& out) {
    // The order must be that of kFace, kEdge1 and kEdge2, because callers pass the list on as the
    // record's references.
    out = {FREF_ask_face_of_fref(d.placement), EREF_ask_edge_of_eref(d.edges[0]), EREF_ask_edge_of_eref(d.edges[1])};
    for (tag_t o : out)
        if (o == 0) return false;
    return true;
}

// Bad texts and references come back as codes before anything is created. Both outputs are cleared
// first, so they are 0 after such a return.
int construct(Shape s, const Call& call, const SMDF_simple_data_t* data, tag_t* feature, tag_t* record) {
    call.need(data, "the form data");
    call.need(feature, "the feature output");
    call.need(record, "the record output");
    *feature = *record = 0;
    for (const auto& t : data->expression)
        if (!fits(t)) return SMDF_ERR_BAD_SIZE;
    for (const auto& t : data->distance)
        if (!fits(t)) return SMDF_ERR_BAD_SIZE;
    std::vector<tag_t> refs;
    if (!objects_of(*data, refs)) return SMDF_ERR_NO_REFERENCE;
    // The form belongs to the body of its placement face, and that body's part receives the
    // feature.
    const tag_t body = ES_solid_ask_body(refs[kFace]);
    const host::objects::Object* o = host::objects::find(body);
    if (body == 0 || !o) return SMDF_ERR_NO_REFERENCE;
    tag_t made = 0;
    // A failure returns before the row is written, so no row is left for a feature that was not
    // made.
    if (int code = hf::create_built(o->part, of(s).kind, formulas_of(*data), numbers_in(*data), refs, body,
                                    FEAT_SIGN_NEW, &made))
        return code;
    SMDF_simple_data_t kept = *data;
    // The through face is the form's once create_through gives it.
    kept.through = 0;
    rows()[made] = kept;
    *feature = *record = made;
    return 0;
}

// A feature read from a file is made again as saved first, so that its
// references and step lie on the body the kernel holds.
int attached(tag_t feature) {
    // Needs a tag already accepted by find_form, because the record is used without a null check.
    if (!hf::find(feature)->detached) return 0;
    return host::caught([&] { hf::attach(host::objects::require(feature).part); });
}

// Second stage for a form that construct has already made: it adds the face where the tool ends.
// The data is checked for null, but its contents are not read.
int create_through(Shape s, const Call& call, tag_t record, const SMDF_simple_data_t* data, tag_t face) {
    call.need(data, "the form data");
    if (!find_form(s, record)) return SMDF_ERR_NOT_A_FORM;
    // Must come before the body comparison below, since attaching makes the features again on the
    // body the kernel holds.
    if (int code = attached(record)) return code;
    const hf::Record& r = *hf::find(record);
    if (!ES_solid_is_a_face(face) || ES_solid_ask_body(face) != r.body) return SMDF_ERR_THROUGH_FACE;
    // The record, the row and the update change together; any failure afterwards puts the model
    // back to this state.
    const host::ModelSnapshot before = host::snapshot_model();
    const int code = host::caught([&] {
        hf::Record* e = hf::detail::edit(record);
        // Cuts the list back to the face and two edges, so a second call replaces the earlier
        // through face instead of adding a fifth entry.
        e->refs.resize(kThrough);
        e->refs.push_back(ES_solid_ask_fermalith_tag(face));
        rows().edit(record)->through = FREF_ask_fref_of_face(face);
        UPDATE_log_object_to_update(record);
        // The tool is rebuilt inside the guarded block, so a through face behind the origin shows
        // up here as a code and is rolled back.
        hf::update();
    });
    if (code != 0) host::restore_model(before);
    return code;
}

// Replaces texts, numbers and references together. Unlike create_through it does not call
// hf::update itself.
int edit(Shape s, const Call& call, tag_t record, const SMDF_simple_data_t* data) {
    call.need(data, "the form data");
    if (!find_form(s, record)) return SMDF_ERR_NOT_A_FORM;
    for (const auto& t : data->expression)
        if (!fits(t)) return SMDF_ERR_BAD_SIZE;
    for (const auto& t : data->distance)
        if (!fits(t)) return SMDF_ERR_BAD_SIZE;
    std::vector<tag_t> refs;
    if (!objects_of(*data, refs)) return SMDF_ERR_NO_REFERENCE;
    if (int code = attached(record)) return code;
    const hf::Record& r = *hf::find(record);
    // A form cannot move to another body by an edit: the face and both edges must lie on the one
    // it already cuts.
    for (tag_t o : refs)
        if (ES_solid_ask_body(o) != r.body) return SMDF_ERR_NO_REFERENCE;
    tag_t through = 0;
    // Only depth type 1 keeps a through face. With any other type the reference in the data is
    // ignored and the form loses it.
    if (data->depth_type == 1 && data->through != 0) {
        through = FREF_ask_face_of_fref(data->through);
        if (through == 0 || ES_solid_ask_body(through) != r.body) return SMDF_ERR_THROUGH_FACE;
    }
    const host::ModelSnapshot before = host::snapshot_model();
    const std::vector<std::string> f = formulas_of(*data);
    const int code = host::caught([&] {
        for (std::size_t i = 0; i < f.size(); ++i) {
            const tag_t exp = hf::find(record)->exps.at(i);
            // Expressions whose text is unchanged are skipped, so only real changes are evaluated.
            if (host::expr::find(exp)->formula == f[i]) continue;
            if (int c = host::expr::edit(exp, f[i])) call.fail(c, "a text of the form does not evaluate");
        }
        hf::Record* e = hf::detail::edit(record);
        e->numbers = numbers_in(*data);
        e->refs.clear();
        // The record takes kernel entity numbers, not object tags, in the order the reference
        // constants expect.
        for (tag_t o : refs) e->refs.push_back(ES_solid_ask_fermalith_tag(o));
        if (through != 0) e->refs.push_back(ES_solid_ask_fermalith_tag(through));
        SMDF_simple_data_t kept = *data;
        // Keeps the row in step with the record, which has just three references in this case.
        if (through == 0) kept.through = 0;
        rows()[record] = kept;
    });
    if (code != 0) host::restore_model(before);
    return code;
}

// Checks the caller's directions against the placement face and normalises them in place, without
// touching any feature.
int apply_do_vectors(Shape s, const Call& call, tag_t placement_face, SMDF_simple_data_t* data) {
    call.need(data, "the form data");
    const int f = ES_solid_is_a_face(placement_face) ? ES_solid_ask_fermalith_tag(placement_face) : 0;
    if (f == 0) return SMDF_ERR_NO_REFERENCE;
    int type = 0, sense = 0;
    double p[3], n[3], r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(f, &type, p, n, &r1, &r2, &sense);
    if (type != ZQ_SURF_PLANE) return SMDF_ERR_DIRECTION;
    double d[3] = {data->direction[0], data->direction[1], data->direction[2]};
    // The direction must run against the face normal as oriented by sense. With n = (0, 0, 1) and
    // sense 1, (0, 0, -2) is accepted as (0, 0, -1), while (0, 0, 2) or a direction lying in the
    // face is refused.
    if (!unit(d) || !(dot(d, n) * sense < -1e-9)) return SMDF_ERR_DIRECTION;
    double l[3] = {data->length_direction[0], data->length_direction[1], data->length_direction[2]};
    if (s == Shape::slot) {
        const double k = dot(l, d);
        // Only the part of the length direction across d is kept: d = (0, 0, -1) and l = (3, 0, 4)
        // give k = -4, then (3, 0, 0), and finally (1, 0, 0).
        for (int i = 0; i < 3; ++i) l[i] -= k * d[i];
        if (!std::isfinite(k) || !unit(l)) return SMDF_ERR_LENGTH_DIRECTION;
    }
    // Written only after every check has passed, so a refused call leaves the data unchanged. A
    // hole's length direction is never altered.
    for (int i = 0; i < 3; ++i) {
        data->direction[i] = d[i];
        if (s == Shape::slot) data->length_direction[i] = l[i];
    }
    return 0;
}

}  // namespace

extern "C" {

int SMHOLE_construct_simple_feature(const SMDF_simple_data_t* data, unsigned int* feature, unsigned int* record) {
    auto call = HOST_ENTRY(data, feature, record);
    int status;
    if (call.status(status)) return status;
    return construct(Shape::hole, call, data, feature, record);
}
int SMSLOT_construct_simple_feature(const SMDF_simple_data_t* data, unsigned int* feature, unsigned int* record) {
    auto call = HOST_ENTRY(data, feature, record);
    int status;
    if (call.status(status)) return status;
    return construct(Shape::slot, call, data, feature, record);
}

int SMHOLE_create_through(unsigned int record, const SMDF_simple_data_t* data, unsigned int face) {
    auto call = HOST_ENTRY(record, data, face);
    int status;
    if (call.status(status)) return status;
    return create_through(Shape::hole, call, record, data, face);
}
int SMSLOT_create_through(unsigned int record, const SMDF_simple_data_t* data, unsigned int face) {
    auto call = HOST_ENTRY(record, data, face);
    int status;
    if (call.status(status)) return status;
    return create_through(Shape::slot, call, record, data, face);
}

// A slot's record passed here gives SMDF_ERR_NOT_A_FORM, because find_form compares the kind.
int SMHOLE_edit_simple_parms(unsigned int record, const SMDF_simple_data_t* data) {
    auto call = HOST_ENTRY(record, data);
    int status;
    if (call.status(status)) return status;
    return edit(Shape::hole, call, record, data);
}
int SMSLOT_edit_simple_parms(unsigned int record, const SMDF_simple_data_t* data) {
    auto call = HOST_ENTRY(record, data);
    int status;
    if (call.status(status)) return status;
    return edit(Shape::slot, call, record, data);
}

// The pointer leads into the table and is not a copy, so the caller must not free it. It is null
// when the record is no hole.
const SMDF_simple_data_t* SMHOLE_populate_simple_pdata(unsigned int record) {
    HOST_ENTRY(record);
    return find_form(Shape::hole, record);
}
const SMDF_simple_data_t* SMSLOT_populate_simple_pdata(unsigned int record) {
    HOST_ENTRY(record);
    return find_form(Shape::slot, record);
}

int SMHOLE_apply_do_vectors(unsigned int placement_face, SMDF_simple_data_t* data) {
    auto call = HOST_ENTRY(placement_face, data);
    int status;
    if (call.status(status)) return status;
    return apply_do_vectors(Shape::hole, call, placement_face, data);
}
int SMSLOT_apply_do_vectors(unsigned int placement_face, SMDF_simple_data_t* data) {
    auto call = HOST_ENTRY(placement_face, data);
    int status;
    if (call.status(status)) return status;
    return apply_do_vectors(Shape::slot, call, placement_face, data);
}

}  // extern "C"

// ---- part-file section "SMSF": the forms' data --------------------------------
//
// Payload: rows (part_file::write_rows), one per form: the data's bytes
// with its references and objects cleared, then as objects
// (fields::put_object) the placement face, the two edges, the through face,
// the direction objects and the entry and exit faces.
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;

void write_forms(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> forms;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (rows().find(f)) forms.push_back(f);
    pf::write_rows(out, ctx, forms, [&](pf::Writer& row, tag_t t) {
        const SMDF_simple_data_t& kept = *rows().find(t);
        // Works on a copy, because the live row must keep its references after the save.
        SMDF_simple_data_t d = kept;
        d.placement = d.edges[0] = d.edges[1] = d.through = 0;
        d.direction_object = d.length_direction_object = d.entry_face = d.exit_face = 0;
        // The structure is stored byte for byte, so a change to its size makes read_forms refuse
        // rows saved before it.
        row.str(std::string(reinterpret_cast<const char*>(&d), sizeof d));
        // read_forms takes these eight objects back purely by position, so both lists must change
        // together.
        for (tag_t o : {FREF_ask_face_of_fref(kept.placement), EREF_ask_edge_of_eref(kept.edges[0]),
                        EREF_ask_edge_of_eref(kept.edges[1]), kept.through ? FREF_ask_face_of_fref(kept.through) : 0u,
                        kept.direction_object, kept.length_direction_object, kept.entry_face, kept.exit_face})
            fl::put_object(row, ctx, o);
    });
}

void read_forms(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, SMDF_simple_data_t>> read;
    pf::read_rows(in, ctx, {"sheet-metal form row", 1, false}, [&](tag_t t, pf::Reader& row) {
        const std::string bytes = row.str();
        if (bytes.size() != sizeof(SMDF_simple_data_t)) throw pf::FormatError("a form row of the wrong size");
        SMDF_simple_data_t d;
        std::memcpy(&d, bytes.data(), sizeof d);
        // Bytes from a file may lack a terminator, and the texts are later read as C strings.
        for (const auto& x : d.expression)
            if (!fits(x)) throw pf::FormatError("a form row holds a text without its end");
        for (const auto& x : d.distance)
            if (!fits(x)) throw pf::FormatError("a form row holds a text without its end");
        const tag_t face = fl::get_object(row, ctx, "a form");
        const tag_t e1 = fl::get_object(row, ctx, "a form");
        const tag_t e2 = fl::get_object(row, ctx, "a form");
        const tag_t through = fl::get_object(row, ctx, "a form");
        // Objects for now: their references once the whole part is read.
        d.placement = face;
        d.edges[0] = e1;
        d.edges[1] = e2;
        d.through = through;
        d.direction_object = fl::get_object(row, ctx, "a form");
        d.length_direction_object = fl::get_object(row, ctx, "a form");
        d.entry_face = fl::get_object(row, ctx, "a form");
        d.exit_face = fl::get_object(row, ctx, "a form");
        // Rows are only collected here; nothing enters the table until the check below runs.
        read.emplace_back(t, d);
    });
    // The list is captured by value, because the check runs after this function has returned and
    // its locals are gone.
    ctx.checks.push_back([read]() -> const char* {
        // Each pair is copied, so the changes to d below affect only the loop's own copy.
        for (auto [t, d] : read) {
            // The feature record keeps the places its kernel step works on,
            // and the form's boolean works on none: its face and edges go
            // to the feature by their objects, for the update that makes it
            // again on the body read back.
            hf::FormFaces kept{{d.placement, d.edges[0], d.edges[1]}};
            // The list holds three objects, or four with a through face, in the order of the
            // reference constants.
            if (d.through) kept.objects.push_back(d.through);
            // Must happen before the next lines, while the fields still hold objects; afterwards
            // they hold references.
            hf::form_faces()[t] = std::move(kept);
            // An object that was absent stays 0 instead of being looked up.
            d.placement = d.placement ? FREF_ask_fref_of_face(d.placement) : 0;
            d.edges[0] = d.edges[0] ? EREF_ask_eref_of_edge(d.edges[0]) : 0;
            d.edges[1] = d.edges[1] ? EREF_ask_eref_of_edge(d.edges[1]) : 0;
            d.through = d.through ? FREF_ask_fref_of_face(d.through) : 0;
            rows()[t] = d;
        }
        return nullptr;
    });
}

// Registers the section at load time, before any part can be saved or read; the constant exists
// only to run the call.
const bool section_registered = (pf::register_section({{'S', 'M', 'S', 'F'}, write_forms, read_forms}), true);

}  // namespace

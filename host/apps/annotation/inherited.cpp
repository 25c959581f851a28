// Inherited feature data (inherited.h): the template part loaded and
// unloaded, the annotations its attributes name made in the views, and
// what inheritance made kept (section "AINH").
#include "host/apps/annotation/inherited.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/numeric/curves.h"
#include "host/store/attributes/attributes.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using tag_t = unsigned int;
using P3 = std::array<double, 3>;

// Compared with how far the absolute cosine between axis and view direction is from 1. For a small
// tilt t that difference is about t*t/2, so 1e-9 lets through a tilt of roughly 4.5e-5 radians,
// about 0.0026 degrees.
constexpr double kAlong = 1e-9;  // a circle's axis along the view's direction

// What inheritance made: per dimension, the expression that drives its size
// and the feature it stands for.
struct Made {
    tag_t expression = 0, feature = 0;
};
// Keyed by the dimension's tag. Nothing here erases a row when its dimension or feature is
// deleted, so code that reads the map has to test for live objects itself.
struct MadeByInheritance {
    std::map<tag_t, Made> of;
};
// The key under which the map lives in the model. Reading through made() and writing through
// host::model_state must both use it, or they would reach different values.
const char* const kMade = "annotations made by inheritance";
const MadeByInheritance& made() { return host::model_value<MadeByInheritance>(kMade).read(); }
const bool taking_part = (made(), true);

// Session state: the inputs of the last inheritance, and the template parts
// opened by the load (others stay at the unload).
InheritedInputs& inputs() { return host::service_state<InheritedInputs>("inherited inputs"); }
// Membership decides what the unload may close: a part that was already loaded when the template
// was asked for is not entered here.
struct OpenedTemplates {
    std::set<tag_t> parts;
};
OpenedTemplates& opened() { return host::service_state<OpenedTemplates>("inheritance templates opened"); }
// The comma expression calls both accessors once during static initialisation, so the two states
// exist before the first entry point runs.
const bool reset_registered = (inputs(), opened(), true);

// The template's word: per kind, the annotation names in upper case.
std::map<std::string, std::vector<std::string>> template_of(tag_t part) {
    std::map<std::string, std::vector<std::string>> out;
    for (const host::attributes::Attribute& a : host::attributes::of(part)) {
        if (a.type != ATTR_STRING) continue;
        // Attributes sharing a title add to one list. The title is kept as spelled, while the
        // words are upper-cased, so the later lookup by feature kind is sensitive to case.
        std::vector<std::string>& names = out[a.title];
        std::string word;
        // The added comma ends the last word, which would otherwise never be pushed. "Diameter,
        // depth" gives DIAMETER and DEPTH; the space after the comma finds an empty word and adds
        // nothing.
        for (char c : a.text + ",") {
            if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
                if (!word.empty()) names.push_back(word);
                word.clear();
            } else {
                word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            }
        }
    }
    return out;
}

// The axis is the cross product of the arc's two axis vectors and is not normalised here; users
// divide by its length.
struct Circle {
    tag_t edge = 0;
    P3 centre{0, 0, 0}, axis{0, 0, 0};
    double radius = 0;
};

// The circular edges of the faces the feature made on its body.
std::vector<Circle> circles_of(const feature::Record& r) {
    std::vector<Circle> out;
    // A feature without a body or without a valid step has no faces to search; the empty result
    // makes the caller create no dimension.
    if (r.body == 0 || r.step < 0) return out;
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) return out;
    // Two faces of the same feature can share an edge, which then turns up once per face. This
    // list keeps such a circle from being taken twice.
    std::vector<tag_t> seen;
    for (int face : host::kernel::faces_made_by_step(body, r.step)) {
        int* raw = nullptr;
        int n = 0;
        if (KI_idcoen_sm(face, ZQ_CLASS_EDGE, &raw, &n) != 0) {
            SM_free(raw);
            continue;
        }
        // The edges are copied so that the service's array can be released at once, before the
        // loop below with its several early continues.
        const std::vector<int> edges(raw, raw + n);
        SM_free(raw);
        for (int e : edges) {
            const tag_t t = host::kernel::object_of(e);
            if (t == 0 || std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
            seen.push_back(t);
            const auto c = host::curves::curve_of(t);
            // This test must stay ahead of the cast below, which reads the record's data as an
            // arc's.
            if (!c || c->record().type != CURVE_ARC) continue;
            const auto* d = static_cast<const curve_arc_data*>(c->record().data);
            Circle k;
            k.edge = t, k.radius = d->radius;
            k.centre = {d->center[0], d->center[1], d->center[2]};
            const double* x = d->x_axis;
            const double* y = d->y_axis;
            // The cross product x by y: x = (1,0,0) and y = (0,1,0) give (0,0,1), the normal of
            // the circle's plane.
            k.axis = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
            out.push_back(k);
        }
    }
    return out;
}

// The expression of the feature's diameter parameter (0 when its kind has
// none).
tag_t diameter_expression(const feature::Record& r) {
    const feature::Kind* kind = feature::find_kind(r.kind);
    if (!kind) return 0;
    // Parameter names and expressions are matched by position, and the loop stops at the shorter
    // list. With parameters "Depth", "Diameter" the second expression is answered. The first name
    // containing "diameter" in any case wins, so the order matters for a kind with several.
    for (std::size_t i = 0; i < kind->parameters.size() && i < r.exps.size(); ++i) {
        std::string p = kind->parameters[i];
        std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return std::tolower(c); });
        if (p.find("diameter") != std::string::npos) return r.exps[i];
    }
    return 0;
}

// The second operand is a bare pointer so that one row of a view's nine-number matrix can be
// passed as it stands.
double dot(const P3& a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A diameter dimension of the feature's circle in each view that shows it
// as a circle; a refusal of the dimension service is raised.
void make_diameters(const Call& call, tag_t feature, const feature::Record& r, const std::vector<tag_t>& views) {
    const std::vector<Circle> circles = circles_of(r);
    if (circles.empty()) return;
    // May be 0; the dimension is still made, and its row then records no driving expression.
    const tag_t exp = diameter_expression(r);
    for (tag_t view : views) {
        // Used as three rows of three: the view's x, its y and, from element 6, its z direction.
        // Dotting a model point with the first two gives its coordinates in the view.
        double rows[9];
        VIEW_ask_orientation(view, rows);
        const double* z = rows + 6;
        const Circle* best = nullptr;
        for (const Circle& c : circles) {
            const double n = std::sqrt(dot(c.axis, c.axis.data()));
            // The inner absolute value accepts an axis pointing towards or away from the viewer.
            // The zero-length test comes first because n is a divisor.
            if (n == 0 || std::abs(std::abs(dot(c.axis, z)) / n - 1) > kAlong) continue;
            // Of several matching circles the one furthest along the view's z is kept; on a tie
            // the earlier one stays. For a hole with rims at z 0 and 20 seen along z = (0,0,1),
            // the rim at 20 is dimensioned.
            if (!best || dot(c.centre, z) > dot(best->centre, z)) best = &c;
        }
        if (!best) continue;
        // The text beside the circle, up and to the right of it.
        const std::array<double, 2> at{dot(best->centre, rows), dot(best->centre, rows + 3)};
        const std::array<double, 2> centre = host::drawing::view_point_to_sheet(view, at);
        // A second point one radius away goes through the same mapping, so the radius is measured
        // on the sheet with the view's scale included.
        const std::array<double, 2> rim =
            host::drawing::view_point_to_sheet(view, {at[0] + best->radius, at[1]});
        // If a radius of 5 is drawn at twice its size with its centre at (100,80), the rim falls
        // at (110,80), reach is 10 + 10 = 20, and the text origin becomes (120,100).
        const double reach = std::hypot(rim[0] - centre[0], rim[1] - centre[1]) + 10;
        ANN_assoc_object_t arc{};
        arc.object = best->edge, arc.view = view, arc.type = 10, arc.modifier = 25;  // a point on the curve, a quarter of the way round
        DIM_dim_data_t dim;
        DIM_init_dim_data(&dim);
        ANN_ann_data_t ann;
        ANN_init_ann_data(&ann);
        ann.origin[0] = centre[0] + reach, ann.origin[1] = centre[1] + reach, ann.origin[2] = 0;
        unsigned int dimension = 0;
        if (const int st = DIM_DIAM_create_dimension(&arc, &dim, &ann, &dimension); st != 0)
            call.fail(st, "no diameter dimension of feature %u in view %u", feature, view);
        // Recorded after the service has accepted the dimension, so a refused one leaves no row.
        host::model_state<MadeByInheritance>(kMade).of[dimension] = Made{exp, feature};
    }
}

// ---- part files -------------------------------------------------------------------
//
// "AINH": one row per dimension inheritance made whose feature is written
// with the part: the expression (0 when not written) and the feature.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // A dimension whose feature is dead or not written gets no row, because the reader refuses a
    // row with feature index 0.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (const auto f = made().of.find(t);
            f != made().of.end() && objects::is_alive(t) && objects::is_alive(f->second.feature) &&
            ctx.written(f->second.feature))
            rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Made& m = made().of.at(t);
        // Losing the expression does not cost the row: index 0 is written, and the reader turns it
        // back into "no expression".
        const bool exp = m.expression != 0 && objects::is_alive(m.expression) && ctx.written(m.expression);
        row.u32(exp ? ctx.index(m.expression) : 0u);
        row.u32(ctx.index(m.feature));
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here first and entered in the model after all have passed their checks, so
    // a format error halfway leaves the map as it was.
    std::vector<std::pair<tag_t, Made>> read;
    // The 8 matches the two 32-bit indices read per row; it has to change together with the fields
    // in write_section.
    pf::read_rows(in, ctx, {"inherited annotations", 8, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).type != HOST_TYPE_DIMENSION) throw pf::FormatError("an inherited row of no dimension");
        const std::uint32_t e = row.u32(), f = row.u32();
        if (f == 0) throw pf::FormatError("an inherited dimension of no feature");
        Made m;
        m.expression = e == 0 ? 0 : ctx.tag_of(e);
        m.feature = ctx.tag_of(f);
        if (objects::require(m.feature).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("an inherited dimension of an object that is no feature");
        if (m.expression != 0 && objects::require(m.expression).cls != OM_CLASS_EXPRESSION)
            throw pf::FormatError("an inherited dimension driven by no expression");
        read.emplace_back(t, m);
    });
    if (read.empty()) return;
    MadeByInheritance& m = host::model_state<MadeByInheritance>(kMade);
    for (const auto& [t, row] : read) m.of[t] = row;
}

const bool section_registered = (pf::register_section({{'A', 'I', 'N', 'H'}, write_section, read_section}), true);

// A null array is accepted when its count is 0, so callers can leave out views, features or
// sketches altogether.
void need_array(const Call& call, int n, const void* array, const char* what) {
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%s: a negative count", what);
    if (n > 0) call.need(array, what);
}

}  // namespace

const InheritedInputs& last_inherited_inputs() { return inputs(); }

// Answers 0 for a dead or unrelated tag without raising, unlike ANN_INH_ask_exp_tag_of_dim, which
// demands a live dimension.
unsigned int inherited_feature_of(unsigned int dimension) {
    const auto f = made().of.find(dimension);
    return f != made().of.end() && objects::is_alive(dimension) ? f->second.feature : 0;
}

}  // namespace host::annotation

namespace han = host::annotation;

#pragma GCC visibility push(default)
extern "C" {

void ANN_INH_load_template_part(const char* name, unsigned int* part, int* status) {
    auto call = HOST_ENTRY_TEXT(name, part, status);
    call.need(part, "the part output");
    call.need(status, "the status output");
    *part = 0;
    *status = 0;
    // Taken before the template is opened, so that both can be put back afterwards.
    const unsigned int display = host::parts::display_part(), work = host::parts::work_part();
    if (name && *name) {
        // A part already in the session is answered directly and not entered among the opened
        // templates, so the unload will leave it open.
        if (const unsigned int loaded = PART_ask_part_of_filename(name); loaded != 0) {
            *part = loaded;
            return;
        }
    }
    PART_load_status_t load{};
    const unsigned int opened = BASE_open_part_quietly(name, &load);
    int code = 0;
    if (load.failed && load.n_parts > 0 && load.statuses) code = load.statuses[0];
    // Each name is released before the array holding it. All of this precedes the test for
    // failure, so both outcomes free the load status.
    for (int i = 0; i < load.n_parts && load.file_names; ++i) SM_free(load.file_names[i]);
    SM_free(load.file_names);
    SM_free(load.statuses);
    if (opened == 0) {
        *status = code != 0 ? code : PART_ERR_FILE_NOT_FOUND;
        return;
    }
    han::opened().parts.insert(opened);
    // The template is neither the work part nor the displayed one.
    host::parts::set_display_part(display);
    host::parts::set_work_part(work);
    *part = opened;
}

void ANN_INH_inherit_feature_data(unsigned int template_part, int n_views, const unsigned int* views, int n_features,
                                  const unsigned int* features, const int* feature_values, int n_sketches,
                                  const unsigned int* sketches, const int* sketch_values) {
    auto call = HOST_ENTRY(template_part, n_views, n_features, n_sketches);
    han::need_array(call, n_views, views, "the views");
    han::need_array(call, n_features, features, "the features");
    han::need_array(call, n_features, feature_values, "the feature values");
    han::need_array(call, n_sketches, sketches, "the sketches");
    han::need_array(call, n_sketches, sketch_values, "the sketch values");
    call.live_of_class(template_part, OM_CLASS_PART, "a part");
    // The pointer arithmetic relies on need_array having already refused negative counts and null
    // arrays.
    const std::vector<unsigned int> shown(views, views + n_views);
    for (unsigned int v : shown) call.live_of_type(v, HOST_TYPE_VIEW);
    for (int i = 0; i < n_features; ++i) call.live_of_class(features[i], OM_CLASS_FEATURE, "a feature");
    for (int i = 0; i < n_sketches; ++i) {
        const host::objects::Object& o = call.live_of_type(sketches[i], HOST_TYPE_SKETCH);
        if (o.subtype != 0) call.fail(HOST_ERR_WRONG_CLASS, "%u is no old sketch", sketches[i]);
    }
    han::InheritedInputs taken;
    for (int i = 0; i < n_features; ++i) taken.features.emplace_back(features[i], feature_values[i]);
    for (int i = 0; i < n_sketches; ++i) taken.sketches.emplace_back(sketches[i], sketch_values[i]);
    // Replaced as a whole once all arguments have been checked; a call refused for a bad tag keeps
    // the previous inputs.
    han::inputs() = taken;
    const auto words = han::template_of(template_part);
    // A kind the template does not mention yields an empty list, so its features are passed over.
    auto names = [&](const std::string& kind) {
        const auto w = words.find(kind);
        return w != words.end() ? w->second : std::vector<std::string>{};
    };
    for (const auto& [feature, value] : taken.features) {
        const host::feature::Record* r = host::feature::find(feature);
        if (!r) continue;
        // A copy, so that making dimensions does not depend on the pointer into the feature store
        // staying valid.
        const host::feature::Record record = *r;
        for (const std::string& n : names(record.kind))
            if (n == "DIAMETER") han::make_diameters(call, feature, record, shown);
    }
    // Old sketches: nothing this host makes for them.
}

void ANN_INH_unload_template_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    call.live_of_class(part, OM_CLASS_PART, "a part");
    // Parts the load did not open itself are left alone without an error.
    if (han::opened().parts.count(part) == 0) return;
    const unsigned int display = host::parts::display_part(), work = host::parts::work_part();
    // A failed close raises before the erase below, so the part stays listed and a later unload
    // can try again.
    if (const int st = base_Part_Close(part, 0, 1); st != 0) call.fail(st, "the template part %u did not close", part);
    han::opened().parts.erase(part);
    // Restored unless it was the part just closed, whose tag no longer names an open part.
    if (display != part) host::parts::set_display_part(display);
    if (work != part) host::parts::set_work_part(work);
}

unsigned int ANN_INH_ask_exp_tag_of_dim(unsigned int dimension) {
    auto call = HOST_ENTRY(dimension);
    call.live_of_type(dimension, HOST_TYPE_DIMENSION);
    const auto f = han::made().of.find(dimension);
    // The answer is 0 for a dimension inheritance did not make, for one recorded without an
    // expression, and for one whose expression has since been deleted.
    if (f == han::made().of.end() || !host::objects::is_alive(f->second.expression)) return 0;
    return f->second.expression;
}

}  // extern "C"
#pragma GCC visibility pop

// Scale features (host/apps/modeling/bodyops/scale.h): the kernel scales the feature's
// body by its factors; the update makes it again from them.
#include "host/apps/modeling/bodyops/scale.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/rm.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/kind_check.h"
#include "host/model/feature/records.h"
#include "host/model/expr/expr.h"
#include "host/store/parts/part_file.h"
#include "host/base/model.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

constexpr const char* kKinds[3] = {"SCALE", "SCALE_AXIAL", "SCALE_GENERAL"};
constexpr int kFirstText[3] = {0, 1, 3};
constexpr int kTexts[3] = {1, 2, 3};

// Numbers of a scale feature: the centre, the type, the axis; a scale in a
// coordinate system adds the system's axes (rows X, Y, Z), along which a
// general scale runs.
enum { kCentre = 0, kType = 3, kAxis = 4, kNumbers = 7, kFrame = 7, kFramedNumbers = 16 };

bool framed(const hf::Record& r) { return r.numbers.size() == kFramedNumbers; }

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

void need_factors(const Call& call, const std::vector<double>& v) {
    for (double f : v)
        if (!(f > 0) || !std::isfinite(f)) call.fail(FEAT_ERR_BAD_PARAMETERS, "a scale factor of %g is not above 0", f);
}

// The affine map (3 rows of 4) of an axial or general scale about the centre.
std::vector<double> matrix_of(const hf::Record& r, const std::vector<double>& v) {
    double m[3][3] = {};
    if (static_cast<int>(r.numbers[kType]) == 1) {
        const double* a = &r.numbers[kAxis];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = (i == j ? v[1] : 0.0) + (v[0] - v[1]) * a[i] * a[j];
    } else if (framed(r)) {
        // Along the system's axes: sum over k of v[k] X_k X_k^T.
        const double* x = &r.numbers[kFrame];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) m[i][j] += v[static_cast<std::size_t>(k)] * x[3 * k + i] * x[3 * k + j];
    } else {
        for (int i = 0; i < 3; ++i) m[i][i] = v[static_cast<std::size_t>(i)];
    }
    std::vector<double> out(12);
    const double* c = &r.numbers[kCentre];
    for (int i = 0; i < 3; ++i) {
        double t = c[i];
        for (int j = 0; j < 3; ++j) {
            out[static_cast<std::size_t>(4 * i + j)] = m[i][j];
            t -= m[i][j] * c[j];
        }
        out[static_cast<std::size_t>(4 * i + 3)] = t;
    }
    return out;
}

void build_scale(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the scale's body has no kernel body");
    if (r.numbers.size() != kNumbers && !framed(r))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "a scale of %zu numbers", r.numbers.size());
    need_factors(call, v);
    if (static_cast<int>(r.numbers[kType]) == 0) ZQ_BODY_scale(body, &r.numbers[kCentre], v[0]);
    else ZQ_BODY_transform(body, matrix_of(r, v).data());
    r.step = step_count(body) - 1;
}

std::vector<std::pair<int, double>> scale_numbers(const hf::Record& r, const std::vector<double>& v) {
    const Call call("SCALE_make_scale", nullptr);
    need_factors(call, v);
    // The kernel's scale step: the centre, then the factor.
    if (static_cast<int>(r.numbers[kType]) == 0)
        return {{0, r.numbers[kCentre]}, {1, r.numbers[kCentre + 1]}, {2, r.numbers[kCentre + 2]}, {3, v[0]}};
    const std::vector<double> m = matrix_of(r, v);
    std::vector<std::pair<int, double>> out;
    for (int i = 0; i < 12; ++i) out.emplace_back(i, m[static_cast<std::size_t>(i)]);
    return out;
}

const bool kinds_made = [] {
    // Seven numbers, or sixteen in a coordinate system (the build checks).
    const int n = hf::kAnyNumbers;
    hf::register_kind({kKinds[0], {"Scale Factor"}, n, 0, 0, true, build_scale, scale_numbers});
    hf::register_kind({kKinds[1], {"Axial Factor", "Radial Factor"}, n, 0, 0, true, build_scale, scale_numbers});
    hf::register_kind({kKinds[2], {"X Factor", "Y Factor", "Z Factor"}, n, 0, 0, true, build_scale, scale_numbers});
    return true;
}();

// The axes (rows X, Y, Z) of a coordinate system, checked to be a right-
// handed orthonormal frame.
void frame_of(const Call& call, tag_t csys, double origin[3], double rows[9]) {
    if (RM_ask_entity_type(csys) != HOST_TYPE_CSYS)
        call.fail(HOST_ERR_BAD_ARGUMENT, "object %u is no coordinate system", csys);
    ES_ask_csys_origin(csys, origin);
    unsigned int matrix = 0;
    ES_ask_matrix_tag_of_entity(csys, &matrix);
    if (matrix == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "coordinate system %u has no matrix", csys);
    ES_ask_elements_of_matrix(matrix, rows);
    const auto dot = [&](int a, int b) {
        return rows[3 * a] * rows[3 * b] + rows[3 * a + 1] * rows[3 * b + 1] + rows[3 * a + 2] * rows[3 * b + 2];
    };
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (std::fabs(dot(a, b) - (a == b ? 1.0 : 0.0)) > 1e-9)
                call.fail(HOST_ERR_BAD_ARGUMENT, "the axes of coordinate system %u are not orthonormal", csys);
}

// The centre and axis numbers of the record's tags. In a coordinate system
// the centre is its origin and the axis its Z unless a point or line says
// otherwise; a general scale runs along its axes.
std::vector<double> numbers_of(const Call& call, const SCALE_record_t& rec) {
    std::vector<double> n(kNumbers, 0.0);
    n[kType] = rec.type;
    n[kAxis + 2] = 1.0;
    if (rec.csys) {
        double origin[3], rows[9];
        frame_of(call, rec.csys, origin, rows);
        for (int i = 0; i < 3; ++i) {
            n[static_cast<std::size_t>(kCentre + i)] = origin[i];
            n[static_cast<std::size_t>(kAxis + i)] = rows[6 + i];
        }
        n.insert(n.end(), rows, rows + 9);
    }
    if (rec.point) {
        if (RM_ask_entity_type(rec.point) != HOST_TYPE_POINT)
            call.fail(HOST_ERR_BAD_ARGUMENT, "object %u is no point", rec.point);
        ES_ask_coordinates_of_point(rec.point, n.data());
    }
    if (rec.axis) {
        if (RM_ask_entity_type(rec.axis) != HOST_TYPE_LINE)
            call.fail(HOST_ERR_BAD_ARGUMENT, "object %u is no line", rec.axis);
        double a[3], b[3];
        ES_ask_coordinates_of_line(rec.axis, a, b);
        const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (!(len > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "the axis line has no length");
        for (int i = 0; i < 3; ++i) n[static_cast<std::size_t>(kAxis + i)] = d[i] / len;
    }
    return n;
}

// The point, axis and coordinate system a scale was made or last edited
// with, by feature: an edit that leaves them as they were keeps the place
// and axes the feature has.
struct ScaleTags {
    tag_t point = 0, axis = 0, csys = 0;
    bool operator==(const ScaleTags&) const = default;
};
host::TagTable<ScaleTags>& tag_rows() {
    static auto* const t = new host::TagTable<ScaleTags>("scale placements");
    return *t;
}
const bool tags_registered = (tag_rows(), true);

// A copy of a scale keeps its point, axis and coordinate system (objects of
// no body: they stay themselves).
void copy_tags(tag_t from, tag_t to, const std::function<tag_t(tag_t)>&) {
    if (const ScaleTags* kept = tag_rows().find(from)) tag_rows()[to] = *kept;
}
const bool tags_copied = [] {
    for (const char* kind : kKinds) hf::register_data_beside(kind, copy_tags);
    return true;
}();

ScaleTags tags_of(tag_t feature) {
    const ScaleTags* t = tag_rows().find(feature);
    return t ? *t : ScaleTags{};
}

// Section "SCLT", a row per scale feature that has placement objects: the
// numbers of its point, axis and coordinate system (u32 each; objects not
// written, or none, as the not-written number).
namespace pf = host::part_file;

void write_tags(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t f) {
        const ScaleTags* t = tag_rows().find(f);
        if (!t || !hf::find(f)) return;
        for (tag_t o : {t->point, t->axis, t->csys})
            row.u32(o != 0 && host::objects::find(o) ? ctx.index(o) : pf::SaveContext::kNotWritten);
    });
}

void read_tags(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, ScaleTags>> made;
    pf::read_rows(in, ctx, {"scale placements", 4 * 3, false}, [&](tag_t f, pf::Reader& row) {
        hf::expect_kind_when_read(ctx, f, {kKinds[0], kKinds[1], kKinds[2]}, "a scale placement of no scale feature");
        ScaleTags t;
        for (tag_t* o : {&t.point, &t.axis, &t.csys}) {
            const std::uint32_t n = row.u32();
            *o = n == pf::SaveContext::kNotWritten ? 0 : ctx.tag_of(n);
        }
        made.emplace_back(f, t);
    });
    for (auto& [f, t] : made) tag_rows()[f] = t;
}

const bool section_registered = (pf::register_section({{'S', 'C', 'L', 'T'}, write_tags, read_tags}), true);

int type_of_kind(const std::string& kind) {
    for (int t = 0; t < 3; ++t)
        if (kind == kKinds[t]) return t;
    return -1;
}

// Changes the scale feature named by record->editing (see scale.h).
int edit_scale(const Call& call, const SCALE_record_t& rec, const std::vector<std::string>& texts, unsigned int** features,
               int* n) {
    const tag_t feature = rec.editing;
    const hf::Record* r = hf::find(feature);
    if (!r || type_of_kind(r->kind) < 0) return HOST_ERR_BAD_ARGUMENT;
    // A uniform scale is one factor of the kernel's scale, the others a map
    // of the body: an edit keeps to its side.
    if ((type_of_kind(r->kind) == 0) != (rec.type == 0)) return HOST_ERR_BAD_ARGUMENT;
    // A feature read from a file is made again first, as it was saved.
    if (int code = hf::caught([&] { hf::attach(host::objects::find(feature)->part); })) return code;
    r = hf::find(feature);
    const ScaleTags tags{rec.point, rec.axis, rec.csys};
    std::vector<double> numbers = r->numbers;
    if (tags != tags_of(feature)) numbers = numbers_of(call, rec);
    numbers[kType] = rec.type;
    const tag_t part = host::objects::find(feature)->part;
    std::vector<tag_t> exps = r->exps;
    std::vector<tag_t> dropped;
    if (exps.size() == texts.size()) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (int code = host::expr::edit(exps[i], texts[i])) return code;
    } else {
        dropped = exps;
        exps.clear();
        for (const std::string& t : texts) {
            tag_t e = 0;
            if (int code = host::expr::create_system(part, t, &e)) return code;
            exps.push_back(e);
        }
    }
    hf::Record& w = *hf::detail::edit(feature);
    // A new kind or new place and axes change what the body is made with:
    // its step is made again at once, so that the record always tells how
    // its body was made (a part saved before the update is made again from
    // it when read back). New factors alone wait for the update, and until
    // then the values the body was made with stay.
    const bool remade = w.kind != kKinds[rec.type] || w.numbers != numbers;
    w.kind = kKinds[rec.type];
    w.exps = exps;
    w.numbers = std::move(numbers);
    if (remade) {
        const int body = host::kernel::entity_of(w.body);
        if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the scale's body has no kernel body");
        const std::vector<double> values = hf::detail::values_of(w);
        for (const auto& [index, v] : scale_numbers(w, values)) ZQ_BODY_edit_parameter(body, w.step, index, v);
        ZQ_BODY_regenerate(body);
        w.built = values;
    }
    w.out_of_date = !remade;
    for (tag_t e : dropped)
        if (host::expr::find(e)) EXP_delete_exp(e);
    if (tags == ScaleTags{}) {
        if (tag_rows().find(feature)) tag_rows().erase(feature);
    } else {
        tag_rows()[feature] = tags;
    }
    UPDATE_log_object_to_update(feature);
    auto* out = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    out[0] = feature;
    *features = out;
    *n = 1;
    return 0;
}

}  // namespace

extern "C" int SCALE_read_frec_data(unsigned int feature, SCALE_record_t* record) {
    auto call = HOST_ENTRY(feature, record);
    int status;
    if (call.status(status)) return status;
    call.need(record, "the scale record");
    const hf::Record* r = hf::find(feature);
    const int type = r ? type_of_kind(r->kind) : -1;
    if (type < 0) return HOST_ERR_BAD_ARGUMENT;
    const ScaleTags tags = tags_of(feature);
    record->type = type;
    record->type_again = type;
    record->point = tags.point;
    record->axis = tags.axis;
    record->csys = tags.csys;
    for (int i = 0; i < kTexts[type] && static_cast<std::size_t>(i) < r->exps.size(); ++i) {
        char* formula = nullptr;
        if (int code = EXP_ask_exp_str_of_exp(r->exps[static_cast<std::size_t>(i)], &formula)) return code;
        std::snprintf(record->factors[kFirstText[type] + i], SCALE_FACTOR_CHARS, "%s", formula);
        SM_free(formula);
    }
    auto* bodies = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    bodies[0] = r->body;
    record->bodies = bodies;
    record->n_bodies = 1;
    record->editing = feature;
    return 0;
}

extern "C" int SCALE_make_scale(const SCALE_record_t* record, unsigned int** features, int* n) {
    auto call = HOST_ENTRY(record, features, n);
    int status;
    if (call.status(status)) return status;
    call.need(record, "the scale record");
    call.need(features, "the features output");
    call.need(n, "the count output");
    *features = nullptr;
    *n = 0;
    const int type = record->type;
    if (type < 0 || type > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "no scale of type %d", type);
    if (record->n_bodies < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no bodies to scale");
    call.need(record->bodies, "the bodies");
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts[type]; ++i) {
        const char* t = record->factors[kFirstText[type] + i];
        if (!std::memchr(t, '\0', SCALE_FACTOR_CHARS)) call.fail(HOST_ERR_BAD_ARGUMENT, "a factor text is too long");
        texts.emplace_back(t);
    }
    if (record->editing != 0) return edit_scale(call, *record, texts, features, n);
    const std::vector<double> numbers = numbers_of(call, *record);
    std::vector<tag_t> made;
    for (int i = 0; i < record->n_bodies; ++i) {
        const tag_t body = record->bodies[i];
        const tag_t part = host::objects::find(body) ? host::objects::find(body)->part : 0;
        tag_t f = 0;
        if (int code = hf::create_built(part, kKinds[type], texts, numbers, {}, body, FEAT_SIGN_NEW, &f)) return code;
        made.push_back(f);
        if (const ScaleTags t{record->point, record->axis, record->csys}; t != ScaleTags{}) tag_rows()[f] = t;
    }
    auto* out = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * made.size()));
    for (std::size_t i = 0; i < made.size(); ++i) out[i] = made[i];
    *features = out;
    *n = static_cast<int>(made.size());
    return 0;
}

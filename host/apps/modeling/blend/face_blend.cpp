// Face blends of the modelling library (host/apps/modeling/blend/face_blend.h): blend
// features between two face sets made from the dialog's data, and the data
// kept with each feature and read back.
#include "host/apps/modeling/blend/face_blend.h"
#include "host/store/parts/row_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/law/law.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/store/parts/part_file.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/kept_law.h"
#include "host/model/feature/records.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/face_blend.h"
#include "host/base/model.h"
#include "host/numeric/curves.h"
#include "host/numeric/evc.h"
#include "host/numeric/tolerances.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

using tag_t = unsigned int;
namespace hf = host::feature;

constexpr const char* kKind = "FACE_BLEND";

// The trim codes in the order of the numbers a feature stores for them
// (stored 0 and 1 both mean no trimming).
constexpr std::array<int, 7> kStoredTrim = {BLEF_TRIM_ALL,  BLEF_TRIM_ALL,   BLEF_TRIM_BOTH,     BLEF_TRIM_ALL_SHORT,
                                            BLEF_TRIM_FIRST, BLEF_TRIM_SECOND, BLEF_TRIM_ALL_LONG};

using hf::copy_in;
using hf::copy_out;
using Law = hf::KeptLaw;

// What the feature keeps of the data it was made from.
struct FaceBlendRow {
    std::array<std::vector<tag_t>, 2> faces;  // the objects as given
    std::array<unsigned char, 5> flags{};
    std::array<unsigned char, 3> options{};
    std::vector<tag_t> aux;
    std::array<std::array<std::vector<tag_t>, 2>, 2> curves;
    int stored_trim = 0;
    int law_flag = 0, variation = 0, kind = 0;
    std::string tolerance;
    std::array<Law, 3> laws;
    int radius_slot = -1;  // the law whose first value is the radius
    std::array<unsigned char, 3> limits_active{};
    std::array<double, BLEF_LIMIT_DOUBLES> limits{};
};
host::TagTable<FaceBlendRow>& rows() {
    static auto* const t = new host::TagTable<FaceBlendRow>("face blends");
    return *t;
}
const bool registered = (rows(), true);

void put_text(char (&field)[BLEF_TEXT_CHARS], const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool text_of(const char (&field)[BLEF_TEXT_CHARS], std::string* out) {
    const void* end = std::memchr(field, '\0', sizeof field);
    if (!end) return false;
    *out = std::string(field, static_cast<const char*>(end));
    return true;
}

bool is_face_blend(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kKind && rows().find(feature);
}

// The face of place i in the blend's sets: the object kept, else (a face
// whose object was not saved with the part) the face the feature works on.
tag_t face_of(tag_t feature, const FaceBlendRow& row, std::size_t i) {
    const std::size_t n0 = row.faces[0].size();
    const tag_t kept = i < n0 ? row.faces[0][i] : row.faces[1][i - n0];
    if (kept != 0) return kept;
    const hf::Record* r = hf::find(feature);
    if (!r || r->detached || i >= r->refs.size()) return 0;
    return host::kernel::object_of(r->refs[i]);
}

// Law types the blend follows: every law of the law service (constant,
// linear and cubic from a first value to a second, linear and cubic
// through values at points along a spine, linear from the value of one
// expression to that of another, a law curve).
constexpr int kConstantLaw = 1, kLinearLaw = 2, kByExpressions = 5;
// Stations at which a varying law is handed to the kernel, evenly along
// each edge (and at every point a law by points gives a value); the
// kernel's law runs smoothly through them (with 65 the blend's contact
// lines on a 100 long edge lie within 1e-5 of the law's).
constexpr int kStations = 65;

// A law as the blend runs it: the law service's evaluator, t from 0 (the
// blend's start) to 1 (its end); knots: the places inside where the pieces
// of a law through points meet.
struct Profile {
    std::shared_ptr<const host::law::Evaluator> law;
    std::vector<double> knots;
    bool constant = false;
};

double profile_at(const Profile& p, double t) { return p.law->at(t); }

// How the blend runs a law: 0, FEAT_ERR_BAD_PARAMETERS for a law the law
// service cannot evaluate (no such type, no points, a spine or law curve
// that is no single curve, a base object without a direction), or the
// code another service raised (an expression that has no value). ends,
// when given, stands for the two values of a law by two expressions.
int profile_of(const Law& law, Profile* out, const double* ends = nullptr) {
    Law run = law;
    if (ends && law.head.type == kByExpressions) {
        run.head.type = kLinearLaw;
        run.head.n_values = 2;
        run.parameters = {0, 1};
        run.values = {ends[0], ends[1]};
    }
    // The record seen over the kept arrays (nothing is allocated).
    host_law view = run.head;
    const auto at = [](std::vector<double>& v) { return v.empty() ? nullptr : v.data(); };
    view.positions = at(run.positions);
    view.parameters = at(run.parameters);
    view.values = at(run.values);
    view.expressions = run.expressions.empty() ? nullptr : run.expressions.data();
    if (run.head.n_values > static_cast<int>(run.values.size()) ||
        ((run.head.type == 4 || run.head.type == 6) && run.parameters.size() < run.values.size()))
        return FEAT_ERR_BAD_PARAMETERS;
    Profile p;
    if (int code = host::caught([&] { p.law = std::make_shared<const host::law::Evaluator>(view); }))
        return code == HOST_ERR_BAD_ARGUMENT ? static_cast<int>(FEAT_ERR_BAD_PARAMETERS) : code;
    p.knots = p.law->knots();
    p.constant = run.head.type == kConstantLaw;
    *out = std::move(p);
    return 0;
}

// The fixed numbers of the blend's feature: the size of the first set and,
// for a law of any type but constant, the count of the stations and their
// (t, radius) pairs; *start the radius at the start. False for a law
// that gives no positive radius at every station.
bool feature_numbers(int n_first, const Profile& law, std::vector<double>* numbers, double* start) {
    *numbers = {static_cast<double>(n_first)};
    *start = profile_at(law, 0);
    if (!(*start > 0)) return false;
    if (law.constant) return true;
    std::vector<double> places;
    for (int j = 0; j < kStations; ++j) places.push_back(static_cast<double>(j) / (kStations - 1));
    for (double a : law.knots)
        if (a > 0 && a < 1) places.push_back(a);
    std::sort(places.begin(), places.end());
    std::vector<double> kept;
    for (double t : places)
        if (kept.empty() || t - kept.back() > 1e-6) kept.push_back(t);
    if (kept.back() < 1) kept.back() = 1;
    numbers->push_back(static_cast<double>(kept.size()));
    for (double t : kept) {
        const double r = profile_at(law, t);
        if (!std::isfinite(r) || r <= 0) return false;
        numbers->push_back(t);
        numbers->push_back(r);
    }
    return true;
}

// The distance from the middle of a curve (or edge) to the nearest of the
// kernel edges.
double distance_to_edges(const host::Call& call, tag_t curve, const std::vector<int>& edges) {
    const unsigned int ev = evcrvu_p(curve);
    if (ev == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u carries no curve", curve);
    double range[2] = {0, 0}, point[3] = {0, 0, 0};
    evcrvp(ev, range);
    evcrve(ev, 0, (range[0] + range[1]) / 2, point);
    evcrvf(ev);
    double best = std::numeric_limits<double>::infinity();
    for (int e : edges) {
        double t = 0, d = 0;
        ZQ_EDGE_ask_closest_parameter(e, point, &t, &d);
        best = std::min(best, d);
    }
    return best;
}

// The kernel edges that a face of the first set shares with one of the
// second.
std::vector<int> shared_edges(const std::array<std::vector<tag_t>, 2>& sets) {
    std::array<std::set<int>, 2> edges;
    for (int s = 0; s < 2; ++s)
        for (tag_t f : sets[s]) {
            int* found = nullptr;
            int n = 0;
            if (KI_idcoen_sm(host::kernel::entity_of(f), ZQ_CLASS_EDGE, &found, &n) == 0)
                edges[s].insert(found, found + n);
            SM_free(found);
        }
    std::vector<int> out;
    std::set_intersection(edges[0].begin(), edges[0].end(), edges[1].begin(), edges[1].end(), std::back_inserter(out));
    return out;
}

// The finest fit the kernel keeps to (its resolution).
constexpr double kFinestFit = 1e-7;

// The kernel's trim for a trim option (see face_blend.h).
int kernel_trim(int trim_option) {
    switch (trim_option) {
        case BLEF_TRIM_FIRST: return ZQ_FACE_BLEND_TRIM_FIRST;
        case BLEF_TRIM_SECOND: return ZQ_FACE_BLEND_TRIM_SECOND;
        default: return ZQ_FACE_BLEND_TRIM_BOTH;
    }
}

// A feature's fixed numbers past its radius stations: the kernel's trim
// and the fit, when they are not both and 0.
std::vector<double> numbers_tail(int trim, double fit) {
    if (trim == ZQ_FACE_BLEND_TRIM_BOTH && fit == 0) return {};
    return {static_cast<double>(trim), fit};
}
std::vector<double> numbers_tail(const std::vector<double>& numbers) {
    if (numbers.size() == 3) return {numbers[1], numbers[2]};
    if (numbers.size() < 2 || !(numbers[1] >= 2 && numbers[1] <= 1e5)) return {};
    const auto end = 2 + 2 * static_cast<std::size_t>(numbers[1]);
    return end < numbers.size() ? std::vector<double>(numbers.begin() + static_cast<std::ptrdiff_t>(end), numbers.end())
                                : std::vector<double>{};
}

// The data checked and read into the row the blend keeps, with the
// radius text the kernel's blend takes, the body, its part and the faces.
struct Prepared {
    FaceBlendRow row;
    std::string radius;
    std::vector<double> numbers;  // the feature's fixed numbers
    int trim = ZQ_FACE_BLEND_TRIM_BOTH;  // the kernel's trim
    double fit = 0;                      // the fit of an approximated blend
    tag_t body = 0, part = 0;
    std::vector<tag_t> refs;
};

Prepared prepare(const host::Call& call, const BLEF_ui_data_t& d) {
    const auto fail = [&](int code) { call.fail(code, "the face blend cannot be made"); };
    for (int s = 0; s < 2; ++s)
        if (d.number_of_faces[s] < 1 || !d.faces[s]) fail(FEAT_ERR_BAD_PARAMETERS);
    Prepared p;
    const tag_t first = d.faces[0][0];
    if (!host::objects::is_alive(first) || !ES_solid_is_a_face(first)) fail(FEAT_ERR_BAD_REFERENCE);
    p.body = ES_solid_ask_body(first);
    p.part = host::objects::require(p.body).part;
    FaceBlendRow& row = p.row;
    for (int s = 0; s < 2; ++s) {
        row.faces[s] = copy_in(d.number_of_faces[s], d.faces[s]);
        for (tag_t f : row.faces[s])
            if (!host::objects::is_alive(f) || !ES_solid_is_a_face(f) || ES_solid_ask_body(f) != p.body)
                fail(FEAT_ERR_BAD_REFERENCE);
        p.refs.insert(p.refs.end(), row.faces[s].begin(), row.faces[s].end());
    }
    const int stored = BLEF_stored_trim(d.trim_option);
    if (stored < 0) fail(FEAT_ERR_BAD_PARAMETERS);
    std::string tolerance;
    if (!text_of(d.radius, &p.radius) || !text_of(d.tolerance, &tolerance)) fail(FEAT_ERR_BAD_PARAMETERS);
    for (int i = 0; i < 3; ++i) row.laws[i] = hf::keep_law(d.laws[i]);
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 2; ++k) row.curves[g][k] = copy_in(d.number_of_curves[g][k], d.curves[g][k]);
    if (d.kind == 1) {
        // Curve-driven: the blend's edge on the faces runs at the first
        // curve, so the radius is the curve's distance from the edges the
        // blend runs along (exact where the faces meet at right angles).
        tag_t curve = 0;
        for (int g = 0; g < 2 && curve == 0; ++g)
            for (int k = 0; k < 2 && curve == 0; ++k)
                if (!row.curves[g][k].empty()) curve = row.curves[g][k][0];
        if (curve == 0) fail(FEAT_ERR_BAD_PARAMETERS);
        const std::vector<int> edges = shared_edges(row.faces);
        if (edges.empty()) fail(FEAT_ERR_BAD_PARAMETERS);
        const double r = distance_to_edges(call, curve, edges);
        if (!std::isfinite(r) || r <= 0) fail(FEAT_ERR_BAD_PARAMETERS);
        char text[EXP_VALUE_CHARS];
        EXP_format_value(r, text);
        p.radius = text;
    } else if (d.kind != 0) {
        // The laws give the radius: the main law, else a range law, the
        // first that gives a radius above 0 at its start; the radius
        // follows it along the blend's edges.
        double r = 0;
        Profile law;
        for (int i = 0; i < 3 && row.radius_slot < 0; ++i) {
            if (!row.laws[i].present) continue;
            const int code = profile_of(row.laws[i], &law);
            if (code != 0 && code != FEAT_ERR_BAD_PARAMETERS) call.fail(code, "the face blend's law has no value");
            if (code == 0 && profile_at(law, 0) > 0) row.radius_slot = i;
        }
        if (row.radius_slot < 0) fail(FEAT_ERR_BAD_PARAMETERS);
        if (!feature_numbers(d.number_of_faces[0], law, &p.numbers, &r)) fail(FEAT_ERR_BAD_PARAMETERS);
        char text[EXP_VALUE_CHARS];
        EXP_format_value(r, text);
        p.radius = text;
    }
    if (p.numbers.empty()) p.numbers = {static_cast<double>(d.number_of_faces[0])};
    // The tolerance: the fit of a blend whose radius follows a law (its
    // stations' radii all above it); a constant blend is exact.
    double fit = 0;
    if (EXP_ask_value_of_exp_str(p.part, tolerance.c_str(), &fit) != 0 || !std::isfinite(fit) || fit < 0 ||
        (fit > 0 && fit < kFinestFit))
        call.fail(KERNEL_ERR_BAD_TOLERANCE, "the face blend's tolerance is no fit the kernel can keep to");
    if (p.numbers.size() > 1) {
        for (std::size_t i = 3; i < p.numbers.size(); i += 2)
            if (fit >= p.numbers[i])
                call.fail(KERNEL_ERR_BAD_TOLERANCE, "the face blend's tolerance %g is not below its radius %g", fit,
                          p.numbers[i]);
        p.fit = fit;
    }
    if (!BLEF_is_trim_option_valid(d.trim_option, &d)) fail(FEAT_ERR_BAD_PARAMETERS);
    if (!BLEF_flags_are_realisable(&d)) fail(FEAT_ERR_BAD_PARAMETERS);
    p.trim = kernel_trim(d.trim_option);
    std::memcpy(row.flags.data(), d.flags, 5);
    std::memcpy(row.options.data(), d.options, 3);
    row.aux = copy_in(d.number_of_aux_objects, d.aux_objects);
    row.stored_trim = stored;
    row.law_flag = d.law_flag;
    row.variation = d.variation;
    row.kind = d.kind;
    row.tolerance = tolerance;
    std::memcpy(row.limits_active.data(), d.limits_active, 3);
    std::copy(std::begin(d.limits), std::end(d.limits), row.limits.begin());
    return p;
}

}  // namespace

extern "C" {

void BLEF_init_ui_data(BLEF_ui_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the face blend data");
    std::memset(data, 0, sizeof *data);
    data->flags[0] = data->flags[1] = data->flags[4] = 1;
    data->options[0] = data->options[1] = data->options[2] = 1;
    data->trim_option = BLEF_TRIM_ALL;
    std::strcpy(data->radius, "0.25");
    char text[EXP_VALUE_CHARS];
    EXP_format_value(srfc1_[0], text);
    put_text(data->tolerance, text);
}

void BLEF_clean_ui_data(BLEF_ui_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the face blend data");
    // The data is left as BLEF_init_ui_data makes it and every block given
    // back, also when giving back one of them fails; the first failure is
    // raised after.
    const BLEF_ui_data_t owned = *data;
    for (unsigned int*& set : data->faces) set = nullptr;
    data->aux_objects = nullptr;
    for (auto& group : data->curves)
        for (unsigned int*& slot : group) slot = nullptr;
    for (host_law*& law : data->laws) law = nullptr;
    hf::each_then_raise([&] { hf::each_item_then_raise(owned.faces, [](unsigned int* set) { SM_free(set); }); },
                        [&] { SM_free(owned.aux_objects); },
                        [&] {
                            hf::each_item_then_raise(owned.curves, [](auto& group) {
                                hf::each_item_then_raise(group, [](unsigned int* slot) { SM_free(slot); });
                            });
                        },
                        [&] { hf::each_item_then_raise(owned.laws, [](host_law* law) { BLEF_free_law(law); }); },
                        [&] { BLEF_init_ui_data(data); });
}

void BLEF_fill_faces_set(BLEF_ui_data_t* data, int set, int n, const unsigned int faces[]) {
    auto call = HOST_ENTRY(data, set, n, faces);
    call.need(data, "the face blend data");
    if (set < 0 || set > 1 || n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no face set %d of %d faces", set, n);
    if (n > 0) call.need(faces, "the faces");
    SM_free(data->faces[set]);
    data->faces[set] = copy_out(copy_in(n, faces));
    data->number_of_faces[set] = n;
}

int BLEF_is_trim_option_valid(int trim_option, const BLEF_ui_data_t* data) {
    auto call = HOST_ENTRY(trim_option, data);
    call.need(data, "the face blend data");
    if (BLEF_stored_trim(trim_option) < 0) return 0;
    if (data->number_of_faces[0] < 1 || data->number_of_faces[1] < 1 || !data->faces[0] || !data->faces[1]) return 0;
    if (kernel_trim(trim_option) == ZQ_FACE_BLEND_TRIM_BOTH) return 1;
    // A blend made as faces (an active limit) trims nothing.
    if (data->limits_active[0] || data->limits_active[1] || data->limits_active[2]) return 1;
    // Only a sheet can keep a set untrimmed.
    const tag_t face = data->faces[0][0];
    if (!host::objects::is_alive(face) || !ES_solid_is_a_face(face)) return 1;  // refused when the blend is made
    return ES_solid_is_a_sheet_body(ES_solid_ask_body(face)) ? 1 : 0;
}

int BLEF_flags_are_realisable(const BLEF_ui_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the face blend data");
    const unsigned char* f = data->flags;
    return f[0] == 1 && f[1] == 1 && f[2] == 0 && f[4] == 1 ? 1 : 0;
}

int BLEF_stored_trim(int trim_option) {
    HOST_ENTRY(trim_option);
    if (trim_option == BLEF_TRIM_ALL) return 0;
    for (std::size_t i = 2; i < kStoredTrim.size(); ++i)
        if (kStoredTrim[i] == trim_option) return static_cast<int>(i);
    return -1;
}

int BLEF_trim_of_stored(int stored) {
    HOST_ENTRY(stored);
    return stored >= 0 && static_cast<std::size_t>(stored) < kStoredTrim.size() ? kStoredTrim[stored] : 0;
}

int BLEF_is_face_blend(unsigned int feature) {
    HOST_ENTRY(feature);
    return is_face_blend(feature) ? 1 : 0;
}

void BLEF_create_feature(BLEF_ui_data_t* data, unsigned int* feature, int* error) {
    auto call = HOST_ENTRY(data, feature, error);
    call.need(data, "the face blend data");
    call.need(feature, "the feature output");
    call.need(error, "the error output");
    *feature = 0;
    *error = hf::caught([&] {
        Prepared p = prepare(call, *data);
        for (double v : numbers_tail(p.trim, p.fit)) p.numbers.push_back(v);
        tag_t made = 0;
        if (int code =
                host::feature::create_built(p.part, kKind, {p.radius}, p.numbers, p.refs, p.body, FEAT_SIGN_NEW, &made))
            call.fail(code, "the face blend cannot be made");
        rows()[made] = std::move(p.row);
        *feature = made;
    });
}

void BLEF_create_blend(BLEF_ui_data_t* data, int* n_faces, unsigned int** faces, int* n_met, unsigned int** met,
                       int* error) {
    auto call = HOST_ENTRY(data, n_faces, n_met, error);
    call.need(data, "the face blend data");
    call.need(n_faces, "the face count output");
    call.need(faces, "the faces output");
    call.need(n_met, "the met face count output");
    call.need(met, "the met faces output");
    call.need(error, "the error output");
    *n_faces = *n_met = 0;
    *faces = *met = nullptr;
    std::vector<tag_t> made, meets;
    *error = hf::caught([&] {
        Prepared p = prepare(call, *data);
        double radius = 0;
        if (int code = EXP_ask_value_of_exp_str(p.part, p.radius.c_str(), &radius))
            call.fail(code, "the face blend's radius is no value");
        std::vector<int> sets;
        for (tag_t f : p.refs) sets.push_back(host::kernel::entity_of(f));
        const int n_first = data->number_of_faces[0];
        int sheet = 0, n = 0;
        int* met_faces = nullptr;
        const int n_stations = p.numbers.size() > 1 ? static_cast<int>(p.numbers[1]) : 0;
        ZQ_BODY_blend_face_sets_by_law_as_faces(host::kernel::entity_of(p.body), n_first, sets.data(),
                                                static_cast<int>(sets.size()) - n_first, sets.data() + n_first, radius,
                                                n_stations, n_stations > 0 ? p.numbers.data() + 2 : nullptr, p.fit,
                                                data->limits_active, data->limits, &sheet, &n, &met_faces);
        for (int i = 0; i < n; ++i) meets.push_back(host::kernel::object_of(met_faces[i]));
        SM_free(met_faces);
        for (int f : host::kernel::faces_of(sheet)) made.push_back(host::kernel::object_of(f));
    });
    if (*error != 0) return;
    unsigned int* first = copy_out(made);
    try {
        *met = copy_out(meets);
    } catch (...) {
        SM_free(first);
        throw;
    }
    *faces = first;
    *n_faces = static_cast<int>(made.size());
    *n_met = static_cast<int>(meets.size());
}

void BLEF_load_ui_data_from_parms(unsigned int feature, BLEF_ui_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the face blend data");
    if (!is_face_blend(feature)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no face blend", feature);
    BLEF_init_ui_data(data);
    const FaceBlendRow& row = *rows().find(feature);
    const hf::Record& r = *hf::find(feature);
    const host::expr::Expression* radius = host::expr::find(r.exps[0]);
    put_text(data->radius, radius ? radius->formula : "");
    std::size_t at = 0;
    for (int s = 0; s < 2; ++s) {
        std::vector<tag_t> set;
        for (std::size_t i = 0; i < row.faces[s].size(); ++i) set.push_back(face_of(feature, row, at++));
        data->faces[s] = copy_out(set);
        data->number_of_faces[s] = static_cast<int>(set.size());
    }
    std::memcpy(data->flags, row.flags.data(), 5);
    std::memcpy(data->options, row.options.data(), 3);
    data->aux_objects = copy_out(row.aux);
    data->number_of_aux_objects = static_cast<int>(row.aux.size());
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 2; ++k) {
            data->curves[g][k] = copy_out(row.curves[g][k]);
            data->number_of_curves[g][k] = static_cast<int>(row.curves[g][k].size());
        }
    data->trim_option = BLEF_trim_of_stored(row.stored_trim);
    data->law_flag = row.law_flag;
    data->variation = row.variation;
    data->kind = row.kind;
    put_text(data->tolerance, row.tolerance);
    for (int i = 0; i < 3; ++i) data->laws[i] = hf::give_law(row.laws[i]);
    std::memcpy(data->limits_active, row.limits_active.data(), 3);
    std::copy(row.limits.begin(), row.limits.end(), data->limits);
}

host_law* BLEF_new_law(void) {
    HOST_ENTRY();
    auto* law = static_cast<host_law*>(SM_alloc(sizeof(host_law)));
    std::memset(law, 0, sizeof *law);
    return law;
}

void BLEF_free_law(host_law* law) {
    HOST_ENTRY(law);
    hf::free_law(law);
}

int BLEF_ask_law_reals(unsigned int feature, int slot, int* n, double** reals) {
    auto call = HOST_ENTRY(feature, slot, n, reals);
    call.need(n, "the count output");
    call.need(reals, "the reals output");
    *n = 0;
    *reals = nullptr;
    if (!is_face_blend(feature)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no face blend", feature);
    if (slot < 0 || slot > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "no law slot %d", slot);
    const Law& law = rows().find(feature)->laws[slot];
    if (!law.present || law.values.empty()) return 0;
    std::vector<double> out(law.values.begin(), law.values.end());
    if (law.head.type == kConstantLaw) out.resize(1);
    // A law by two expressions holds their values.
    if (law.head.type == kByExpressions) {
        out.assign(2, 0.0);
        for (int i = 0; i < 2; ++i)
            if (int code = EXP_ask_value_of_exp(i == 0 ? law.head.exp_a : law.head.exp_b, &out[i])) return code;
    }
    *reals = copy_out(out);
    *n = static_cast<int>(out.size());
    return 0;
}

int BLEF_set_law_reals(unsigned int feature, int slot, int n, const double reals[]) {
    auto call = HOST_ENTRY(feature, slot, n, reals);
    if (!is_face_blend(feature)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no face blend", feature);
    if (slot < 0 || slot > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "no law slot %d", slot);
    const FaceBlendRow& now = *rows().find(feature);
    const Law& law = now.laws[slot];
    if (!law.present || law.values.empty() || n < 1 || !reals) return FEAT_ERR_BAD_PARAMETERS;
    const bool constant = law.head.type == kConstantLaw;
    if (constant ? n != 1 : static_cast<std::size_t>(n) != law.values.size()) return FEAT_ERR_BAD_PARAMETERS;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(reals[i])) return FEAT_ERR_BAD_PARAMETERS;
    const bool by_expressions = law.head.type == kByExpressions;
    std::vector<double> values(reals, reals + n);
    if (constant) values.push_back(reals[0]);
    Law edited = law;
    // A law by two expressions takes the values into its expressions; its
    // own reals stay as they were.
    if (!by_expressions) edited.values = values;
    const unsigned int part = host::objects::require(feature).part;
    // Steps made, undone in reverse when a later one fails.
    std::vector<std::function<void()>> made;
    const auto undo = [&] {
        for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)();
    };
    const auto edit_exp = [&](unsigned int exp, double value) {
        const host::expr::Expression* e = host::expr::find(exp);
        if (!e) return static_cast<int>(FEAT_ERR_BAD_PARAMETERS);
        const std::string old = e->formula;
        char text[EXP_VALUE_CHARS];
        EXP_format_value(value, text);
        if (int code = EXP_edit_exp(part, exp, text)) return code;
        made.emplace_back([=] { EXP_edit_exp(part, exp, old.c_str()); });
        return 0;
    };
    if (now.radius_slot == slot) {
        // The law gives the feature its radius stations again (the blend
        // follows at the next update), then the radius expression its
        // value at the start.
        Profile profile;
        if (int code = profile_of(edited, &profile, by_expressions ? values.data() : nullptr)) return code;
        const hf::Record& r = *hf::find(feature);
        const std::vector<double> old_numbers = r.numbers;
        std::vector<double> numbers;
        double start = 0;
        const auto n_first = static_cast<int>(old_numbers.empty() ? now.faces[0].size() : old_numbers[0]);
        if (!feature_numbers(n_first, profile, &numbers, &start)) return FEAT_ERR_BAD_PARAMETERS;
        const std::vector<double> tail = numbers_tail(old_numbers);
        // The fit stays below every radius.
        if (tail.size() == 2)
            for (std::size_t i = 3; i < numbers.size(); i += 2)
                if (tail[1] >= numbers[i]) return FEAT_ERR_BAD_PARAMETERS;
        numbers.insert(numbers.end(), tail.begin(), tail.end());
        if (numbers != old_numbers) {
            if (int code = FEAT_redefine(feature, 0, nullptr, static_cast<int>(numbers.size()), numbers.data()))
                return code;
            made.emplace_back([=] {
                FEAT_redefine(feature, 0, nullptr, static_cast<int>(old_numbers.size()), old_numbers.data());
            });
        }
        if (int code = edit_exp(r.exps[0], start)) {
            undo();
            return code;
        }
    }
    if (by_expressions)
        for (int i = 0; i < 2; ++i)
            if (int code = edit_exp(i == 0 ? law.head.exp_a : law.head.exp_b, values[i])) {
                undo();
                return code;
            }
    if (!by_expressions) rows()[feature].laws[slot].values = std::move(values);
    return 0;
}

}  // extern "C"

// ---- part-file section "BLFB": what face blends keep ------------------------
//
// Payload: rows (part_file::write_rows), one per face blend:
//   2 x (u32 count + u32 object numbers)  the face sets
//   5 x u8 flags, 3 x u8 options
//   u32 count + u32 object numbers         auxiliary objects
//   4 x (u32 count + u32 object numbers)   the curve slots, group by group
//   i32 stored trim, law flag, variation, kind, radius law slot
//   str tolerance text
//   3 laws, each as write_kept_law writes a kept law
//   3 x u8 limits active, 15 x f64 limits
//   then, for each of the 3 laws, its spine and its law curve, each as
//   u32 string count + i32 objects per string + i32 direction per string
//   + the objects (u32 count + u32 object numbers); 0 strings: none
//   (rows written before these fields read back without them)
// An object that was not saved with the part is written as 0xFFFFFFFF and
// read back as 0.
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;
using fl::put_object;
using fl::put_objects;
using fl::put_reals;
constexpr std::string_view kWhat = "a face blend";



void write_face_blends(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> blends;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (is_face_blend(f)) blends.push_back(f);
    pf::write_rows(out, ctx, blends, [&](pf::Writer& row, tag_t t) {
        const FaceBlendRow& r = *rows().find(t);
        for (const auto& set : r.faces) put_objects(row, ctx, set);
        for (unsigned char f : r.flags) row.u8(f);
        for (unsigned char o : r.options) row.u8(o);
        put_objects(row, ctx, r.aux);
        for (const auto& group : r.curves)
            for (const auto& slot : group) put_objects(row, ctx, slot);
        for (int v : {r.stored_trim, r.law_flag, r.variation, r.kind, r.radius_slot}) row.i32(v);
        row.str(r.tolerance);
        for (const Law& law : r.laws) hf::write_kept_law(row, ctx, law);
        for (unsigned char a : r.limits_active) row.u8(a);
        for (double d : r.limits) row.f64(d);
        for (const Law& law : r.laws) hf::write_law_curves(row, ctx, law);
    });
}

void read_face_blends(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, FaceBlendRow>> read;
    pf::read_rows(in, ctx, {"face blend row", 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a face blend row of an object that is no feature");
        FaceBlendRow r;
        for (auto& set : r.faces) set = fl::get_objects(row, ctx, kWhat);
        for (unsigned char& f : r.flags) f = row.u8();
        for (unsigned char& o : r.options) o = row.u8();
        r.aux = fl::get_objects(row, ctx, kWhat);
        for (auto& group : r.curves)
            for (auto& slot : group) slot = fl::get_objects(row, ctx, kWhat);
        for (int* v : {&r.stored_trim, &r.law_flag, &r.variation, &r.kind, &r.radius_slot}) *v = row.i32();
        if (r.stored_trim < 0 || static_cast<std::size_t>(r.stored_trim) >= kStoredTrim.size() || r.radius_slot < -1 ||
            r.radius_slot > 2 || r.faces[0].empty() || r.faces[1].empty())
            throw pf::FormatError("a face blend's trim, law slot or face sets are not ones it can have");
        r.tolerance = row.str();
        for (Law& law : r.laws) law = hf::read_kept_law(row, ctx);
        for (unsigned char& a : r.limits_active) a = row.u8();
        for (double& d : r.limits) d = row.f64();
        // The laws' spines and law curves, as curve-manager objects again.
        for (Law& law : r.laws) hf::read_law_curves(row, ctx, law, kWhat);
        read.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

const bool section_registered =
    (pf::register_section({{'B', 'L', 'F', 'B'}, write_face_blends, read_face_blends}), true);
// A face blend keeps its laws, limits and trimming beside the record,
// which a copy does not map: it is not copied.
const bool not_copied = (hf::register_data_beside("FACE_BLEND", nullptr), true);

}  // namespace

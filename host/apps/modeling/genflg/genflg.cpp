// General flanges (host/apps/modeling/genflg/genflg.h): the general-flange
// data, its laws, and the feature built on the kernel's flange step with
// the sheet-metal record that gives its bend allowance and forming state.
#include "host/apps/modeling/genflg/genflg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/law/law.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/kept_law.h"
#include "host/model/feature/records.h"
#include "host/model/smart/smart.h"
#include "host/numeric/tolerances.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

HOST_CODE_TEXTS(HOST_GENFLG_CODES);

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace hp = host::profiles;

constexpr const char* kKind = "SM_GENERAL_FLANGE_BODY";
// The most bend edges one general flange runs along.
constexpr int kMaxBendEdges = 64;
enum { kLength, kAngle, kRadius, kThickness, kAllowance, kStart, kEnd, kParams };
constexpr const char* kParamNames[kParams] = {"Length", "Angle", "Radius", "Thickness", "Allowance", "Start", "End"};
// The triples' laws: radius, angle, length.
enum { kLawRadius, kLawAngle, kLawLength };

// ---- the data as the model keeps it ----------------------------------------------

struct Row {
    std::vector<tag_t> target_faces, shaping_faces, bend_edges, spine, sections;
    std::string tolerance, thickness, r_value, extra, start_text, min_sample_points;
    int reversible[2] = {0, 0};
    int default_r = 0, kind = 0, option_word = 0, general_options[3] = {0, 0, 0};
    hf::KeptLaw start_law;
    std::vector<std::array<std::string, 3>> texts;
    std::vector<std::array<hf::KeptLaw, 3>> laws;
    std::vector<int> station_ids;
    int thickness_inferred = 0, no_spine = 0, side_flag = 0, curve_options[2] = {0, 0}, bend_side = 0,
        option_mask = 0;
    tag_t direction = 0;
    hp::Strings profiles[3];
};

host::TagTable<Row>& rows() {
    static auto* const t = new host::TagTable<Row>("general flange data");
    return *t;
}
const bool registered = (rows(), true);

template <std::size_t N>
void put(char (&slot)[N], const std::string& text) {
    std::strncpy(slot, text.c_str(), N - 1);
    slot[N - 1] = '\0';
}

std::vector<tag_t> vec(int n, const tag_t* items) { return hf::copy_in(n, items); }
void out(const std::vector<tag_t>& v, int* n, tag_t** items) {
    *n = static_cast<int>(v.size());
    *items = hf::copy_out(v);
}

Row row_of(const GENFLG_data_t& d) {
    Row r;
    r.target_faces = vec(d.n_target_faces, d.target_faces);
    r.shaping_faces = vec(d.n_shaping_faces, d.shaping_faces);
    r.bend_edges = vec(d.n_bend_edges, d.bend_edges);
    r.spine = vec(d.n_spine, d.spine);
    r.sections = vec(d.n_sections, d.sections);
    r.tolerance = d.tolerance;
    r.thickness = d.thickness;
    r.r_value = d.r_value;
    r.extra = d.extra_expression;
    r.start_text = d.start_text;
    r.min_sample_points = d.min_sample_points;
    r.reversible[0] = d.reversible[0];
    r.reversible[1] = d.reversible[1];
    r.default_r = d.default_r;
    r.kind = d.kind;
    r.option_word = d.option_word;
    std::copy(d.general_options, d.general_options + 3, r.general_options);
    r.start_law = hf::keep_law(d.start_law);
    const int n = std::min(d.n_stations, d.capacity);
    for (int s = 0; s < n; ++s) {
        std::array<std::string, 3> t;
        std::array<hf::KeptLaw, 3> l;
        for (int k = 0; k < 3; ++k) {
            t[k] = d.texts[k][s];
            l[k] = hf::keep_law(d.laws[k][s]);
        }
        r.texts.push_back(t);
        r.laws.push_back(l);
        r.station_ids.push_back(d.station_ids[s]);
    }
    r.thickness_inferred = d.thickness_inferred;
    r.no_spine = d.no_spine;
    r.side_flag = d.side_flag;
    r.curve_options[0] = d.curve_options[0];
    r.curve_options[1] = d.curve_options[1];
    r.bend_side = d.bend_side;
    r.option_mask = d.option_mask;
    r.direction = d.direction;
    for (int p = 0; p < 3; ++p) r.profiles[p] = hp::strings_of_cm(d.profiles[p]);
    return r;
}

void fill(const Row& r, tag_t feature, GENFLG_data_t& d) {
    d.feature = feature;
    const hf::Record* rec = hf::find(feature);
    d.body = rec ? rec->body : 0;
    out(r.target_faces, &d.n_target_faces, &d.target_faces);
    out(r.shaping_faces, &d.n_shaping_faces, &d.shaping_faces);
    out(r.bend_edges, &d.n_bend_edges, &d.bend_edges);
    out(r.spine, &d.n_spine, &d.spine);
    out(r.sections, &d.n_sections, &d.sections);
    put(d.tolerance, r.tolerance);
    put(d.thickness, r.thickness);
    put(d.r_value, r.r_value);
    put(d.extra_expression, r.extra);
    put(d.start_text, r.start_text);
    put(d.min_sample_points, r.min_sample_points);
    d.reversible[0] = r.reversible[0];
    d.reversible[1] = r.reversible[1];
    d.default_r = r.default_r;
    d.kind = r.kind;
    d.option_word = r.option_word;
    std::copy(r.general_options, r.general_options + 3, d.general_options);
    d.start_law = hf::give_law(r.start_law);
    GENFLG_size_stations(&d, static_cast<int>(r.texts.size()));
    d.n_stations = static_cast<int>(r.texts.size());
    for (std::size_t s = 0; s < r.texts.size(); ++s) {
        for (int k = 0; k < 3; ++k) {
            put(d.texts[k][s], r.texts[s][k]);
            d.laws[k][s] = hf::give_law(r.laws[s][k]);
        }
        d.station_ids[s] = r.station_ids[s];
    }
    d.thickness_inferred = r.thickness_inferred;
    d.no_spine = r.no_spine;
    d.side_flag = r.side_flag;
    d.curve_options[0] = r.curve_options[0];
    d.curve_options[1] = r.curve_options[1];
    d.bend_side = r.bend_side;
    d.option_mask = r.option_mask;
    d.direction = r.direction;
    for (int p = 0; p < 3; ++p) d.profiles[p] = r.profiles[p].objects.empty() ? 0 : hp::make_cm(r.profiles[p]);
}

tag_t part_of(tag_t object) {
    const host::objects::Object* o = host::objects::find(object);
    return o ? o->part : 0;
}

std::string formatted(double v) {
    char text[EXP_VALUE_CHARS];
    EXP_format_value(v, text);
    return text;
}

// ---- the flange's sizes from the laws ----------------------------------------------

// The value of one size at the station's place: a law's value there, or
// its text's value; false when the text does not evaluate.
bool station_value(const GENFLG_data_t& d, int which, int s, double u, double* v) {
    const host_law* law = d.laws[which][s];
    if (law) {
        *v = host::law::value_at(*law, u);
        return std::isfinite(*v);
    }
    return EXP_ask_value_of_exp_str(part_of(d.body), d.texts[which][s], v) == 0;
}

// Where station s stands along the bend (0 at its start, 1 at its end).
double station_place(const GENFLG_data_t& d, int s) { return d.n_stations > 1 ? double(s) / (d.n_stations - 1) : 0.0; }

// A size at u along the bend (0 its start, 1 its end). One station: its
// law along the whole bend. Several: station i stands at i / (n - 1) with
// its law's value there, the size running straight between two stations.
bool size_at(const GENFLG_data_t& d, int which, double u, double* v) {
    if (d.n_stations == 1) return station_value(d, which, 0, u, v);
    const double x = std::clamp(u, 0.0, 1.0) * (d.n_stations - 1);
    const int i = std::min(static_cast<int>(std::floor(x)), d.n_stations - 2);
    double a = 0, b = 0;
    if (!station_value(d, which, i, station_place(d, i), &a) ||
        !station_value(d, which, i + 1, station_place(d, i + 1), &b))
        return false;
    *v = a + (b - a) * (x - i);
    return true;
}

// 1 when the size holds one value along the bend, 0 when it varies; -1
// when a text does not evaluate.
int size_is_constant(const GENFLG_data_t& d, int which) {
    double first = 0;
    for (int s = 0; s < d.n_stations; ++s) {
        double a = 0, b = 0;
        if (!station_value(d, which, s, 0.0, &a) || !station_value(d, which, s, 1.0, &b)) return -1;
        if (s == 0) first = a;
        const double tol = 1e-9 * std::max(1.0, std::fabs(first));
        if (std::fabs(a - b) > tol || std::fabs(a - first) > tol) return 0;
    }
    return 1;
}

// The formula of one size: the text of a constant law, or the law's value
// at the start of the bend. GENFLG_ERR_VARYING_LAW when it varies along
// the bend and may not (the radius and the angle).
int size_formula(const GENFLG_data_t& d, int which, bool may_vary, std::string* formula) {
    const int constant = size_is_constant(d, which);
    if (constant < 0) return GENFLG_ERR_BAD_SIZE;
    if (constant == 0 && !may_vary) return GENFLG_ERR_VARYING_LAW;
    const host_law* law = d.laws[which][0];
    double a = 0;
    if (!size_at(d, which, 0.0, &a)) return GENFLG_ERR_BAD_SIZE;
    const bool text = constant == 1 && (!law || law->type == MODL_LAW_CONSTANT) && d.texts[which][0][0];
    *formula = text ? std::string(d.texts[which][0]) : formatted(a);
    return 0;
}

// A bend edge as the kernel's flange step sees it: its first and last
// points (the step measures along it from the first) and its length.
struct EdgeEnds {
    double p[2][3];
    double length;
};
EdgeEnds ends_of_edge(tag_t edge) {
    EdgeEnds e{};
    const int k = ES_solid_ask_fermalith_tag(edge);
    double range[2];
    ZQ_CURVE_ask_interval(k, range);
    for (int i = 0; i < 2; ++i) {
        double o[9];
        ZQ_EDGE_eval(k, range[i], 0, o);
        std::copy(o, o + 3, e.p[i]);
    }
    e.length = FLANGE_edge_ask_length(edge);
    return e;
}
double gap(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The feature's numbers past its forming factor: empty for one bend edge
// and a web of one length, else for each bend edge the span of its
// flange (its whole length), the count of web lengths and the pairs
// (distance along the edge, web length) at which the kernel's step takes
// them. The bend runs along the edges in their order, each edge turned to
// follow on from the one before. GENFLG_ERR_BAD_SIZE for a web length
// that is no size, GENFLG_ERR_EDGE_NOT_ON_TARGET for edges that do not
// form a chain.
int spans_of(const GENFLG_data_t& d, std::vector<double>* spans) {
    spans->clear();
    const int constant = size_is_constant(d, kLawLength);
    const int radius_constant = size_is_constant(d, kLawRadius), angle_constant = size_is_constant(d, kLawAngle);
    if (constant < 0 || radius_constant < 0 || angle_constant < 0) return GENFLG_ERR_BAD_SIZE;
    // A bend whose radius or angle varies: stations of four numbers.
    const bool bend_varies = radius_constant == 0 || angle_constant == 0;
    if (constant == 1 && !bend_varies && d.n_bend_edges == 1) return 0;
    const int n = d.n_bend_edges;
    std::vector<EdgeEnds> ends;
    for (int i = 0; i < n; ++i) ends.push_back(ends_of_edge(d.bend_edges[i]));
    if (constant == 1 && !bend_varies) {
        // One length: each edge its flange, whether the edges meet or not.
        double l = 0;
        if (!size_at(d, kLawLength, 0.0, &l) || !(l > 0)) return GENFLG_ERR_BAD_SIZE;
        for (const auto& e : ends) spans->insert(spans->end(), {0.0, e.length, 2.0, 0.0, l, e.length, l});
        return 0;
    }
    // Each edge's sense along the chain: reversed when its last point does
    // not meet the next edge (or its first point meets the one before).
    const double tol = 1e-6;
    std::vector<bool> reversed(n, false);
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n) {
            const auto& x = ends[i];
            const auto& y = ends[i + 1];
            const bool last_meets = gap(x.p[1], y.p[0]) < tol || gap(x.p[1], y.p[1]) < tol;
            const bool first_meets = gap(x.p[0], y.p[0]) < tol || gap(x.p[0], y.p[1]) < tol;
            if (!last_meets && !first_meets) return GENFLG_ERR_EDGE_NOT_ON_TARGET;
            reversed[i] = !last_meets;
        } else if (i > 0) {
            const double* joint = ends[i - 1].p[reversed[i - 1] ? 0 : 1];
            reversed[i] = gap(ends[i].p[1], joint) < tol;
        }
    }
    double total = 0;
    for (const auto& e : ends) total += e.length;
    if (!(total > 0)) return GENFLG_ERR_BAD_SIZE;
    // The places along the bend where the sizes are taken: the stations,
    // and places between for laws that are not straight lines and for an
    // angle that varies (the sections between two places are joined by
    // ruled faces, exact for a radius and a length running straight, not
    // for a turning web).
    std::vector<double> places = {0.0, 1.0};
    for (int s = 0; s < d.n_stations; ++s) places.push_back(station_place(d, s));
    bool curved = false;
    for (int s = 0; s < d.n_stations; ++s)
        for (int k : {kLawRadius, kLawAngle, kLawLength}) {
            const host_law* law = d.laws[k][s];
            if (law && law->type != MODL_LAW_CONSTANT && law->type != MODL_LAW_LINEAR &&
                law->type != MODL_LAW_BY_EXPRESSION && !(d.n_stations > 1))
                curved = true;
        }
    // A turning web: 12 pieces (a chord of 1/12 of the turn sags by
    // (turn / 12)^2 / 8 of the web's length); a curved law: 48.
    const int pieces = curved ? 48 : angle_constant == 0 ? 12 : 1;
    for (int i = 1; i < pieces; ++i) places.push_back(double(i) / pieces);
    const int width = bend_varies ? 4 : 2;
    double before = 0;
    for (int i = 0; i < n; ++i) {
        const double len = ends[i].length;
        const double lo = before / total, hi = (before + len) / total;
        std::vector<double> at = {lo, hi};
        for (double u : places)
            if (u > lo && u < hi) at.push_back(u);
        std::sort(at.begin(), at.end());
        std::vector<std::array<double, 4>> taken;
        for (double u : at) {
            double l = 0, r = 0, a = 0;
            if (!size_at(d, kLawLength, u, &l) || !(l > 0)) return GENFLG_ERR_BAD_SIZE;
            if (bend_varies && (!size_at(d, kLawRadius, u, &r) || !size_at(d, kLawAngle, u, &a) || !(r > 0) ||
                                !(a > 0 && a <= 180)))
                return GENFLG_ERR_BAD_SIZE;
            double w = std::clamp((u - lo) * total, 0.0, len);
            if (reversed[i]) w = len - w;
            if (!taken.empty() && std::fabs(w - taken.back()[0]) < 1e-9) continue;
            taken.push_back({w, l, r, a});
        }
        std::sort(taken.begin(), taken.end());
        const double count = static_cast<double>(taken.size());
        spans->insert(spans->end(), {0.0, len, bend_varies ? -count : count});
        for (const auto& row : taken) spans->insert(spans->end(), row.begin(), row.begin() + width);
        before += len;
    }
    return 0;
}

// The formulas of the feature's expressions for the data; 0 or a code.
int formulas_of(const GENFLG_data_t& d, double thickness, double edge_length, std::vector<std::string>* f) {
    if (d.n_stations < 1) return GENFLG_ERR_BAD_SIZE;
    if (d.n_bend_edges < 1) return FEAT_ERR_BAD_REFERENCE;
    f->assign(kParams, "");
    if (int c = size_formula(d, kLawRadius, true, &(*f)[kRadius])) return c;
    if (int c = size_formula(d, kLawAngle, true, &(*f)[kAngle])) return c;
    if (int c = size_formula(d, kLawLength, true, &(*f)[kLength])) return c;
    const tag_t part = part_of(d.body);
    double r = 0, a = 0, l = 0;
    EXP_ask_value_of_exp_str(part, (*f)[kRadius].c_str(), &r);
    EXP_ask_value_of_exp_str(part, (*f)[kAngle].c_str(), &a);
    EXP_ask_value_of_exp_str(part, (*f)[kLength].c_str(), &l);
    if (!(r > 0) || !(a > 0 && a <= 180) || !(l > 0)) return GENFLG_ERR_BAD_SIZE;
    (*f)[kThickness] = formatted(thickness);
    (*f)[kStart] = "0";
    (*f)[kEnd] = formatted(edge_length);
    return 0;
}

// ---- the kinds: shaping faces, a direction, section curves ------------------------

// The plane of a planar face and its outward normal; false for a face
// that is no plane.
bool plane_of(tag_t face, double point[3], double normal[3]) {
    const int k = ES_solid_ask_fermalith_tag(face);
    if (k == 0) return false;
    int type = 0, sense = 1;
    double r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(k, &type, point, normal, &r1, &r2, &sense);
    if (type != ZQ_SURF_PLANE) return false;
    for (int i = 0; i < 3; ++i) normal[i] *= sense;
    return true;
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The frame of the flange across a bend edge of the target face: the
// edge's first point, its direction, the face's outward normal and the
// direction out of the face over the edge (away from the face's middle).
struct Across {
    double start[3], along[3], normal[3], out[3], length;
};
bool across_of(tag_t face, tag_t edge, Across* a) {
    double point[3];
    if (!plane_of(face, point, a->normal)) return false;
    const EdgeEnds e = ends_of_edge(edge);
    a->length = gap(e.p[0], e.p[1]);
    if (!(a->length > 0)) return false;
    for (int i = 0; i < 3; ++i) {
        a->start[i] = e.p[0][i];
        a->along[i] = (e.p[1][i] - e.p[0][i]) / a->length;
    }
    const double* n = a->normal;
    const double* t = a->along;
    const double out[3] = {t[1] * n[2] - t[2] * n[1], t[2] * n[0] - t[0] * n[2], t[0] * n[1] - t[1] * n[0]};
    double box[6];
    ZQ_TOPOL_find_box(ES_solid_ask_fermalith_tag(face), box);
    double to_middle[3];
    for (int i = 0; i < 3; ++i) to_middle[i] = (box[i] + box[i + 3]) / 2 - (e.p[0][i] + e.p[1][i]) / 2;
    const double sign = dot(out, to_middle) > 0 ? -1 : 1;
    for (int i = 0; i < 3; ++i) a->out[i] = sign * out[i];
    return true;
}

// General-flange data of laws (kind 0) that builds what the data of another
// kind describes; its station arrays its own.
struct Sized {
    struct Text {
        GENFLG_text_t t;
    };
    GENFLG_data_t d{};
    std::vector<Text> texts[3];
    std::vector<host_law*> laws[3];
    std::vector<int> ids;
    void size(int n) {
        for (int k = 0; k < 3; ++k) {
            texts[k].assign(n, Text{});
            laws[k].assign(n, nullptr);
            d.texts[k] = reinterpret_cast<GENFLG_text_t*>(texts[k].data());
            d.laws[k] = laws[k].data();
        }
        ids.assign(n, 0);
        d.station_ids = ids.data();
        d.capacity = d.n_stations = n;
    }
};

// The web's turn towards the smart direction, in degrees: the direction
// seen across the edge, measured from out of the face towards its normal.
int direction_angle(const GENFLG_data_t& d, double* angle) {
    if (d.direction == 0 || d.n_target_faces < 1 || d.n_bend_edges < 1) return GENFLG_ERR_BAD_SIZE;
    double v[3] = {0, 0, 0};
    DIRR_ask_direction(d.direction, v);
    Across a;
    if (!across_of(d.target_faces[0], d.bend_edges[0], &a)) return GENFLG_ERR_BAD_SIZE;
    *angle = std::atan2(dot(v, a.normal), dot(v, a.out)) * 180 / M_PI;
    if (!(*angle > 1e-9 && *angle <= 180)) return GENFLG_ERR_BAD_SIZE;
    return 0;
}

// The bend radius of the kinds that give no radius law: the r value.
int r_value_of(const GENFLG_data_t& d, double* r) {
    const char* text = d.default_r || !d.r_value[0] ? "1.0" : d.r_value;
    if (EXP_ask_value_of_exp_str(part_of(d.body), text, r) != 0 || !(*r > 0)) return GENFLG_ERR_BAD_SIZE;
    return 0;
}

// The laws the data of kind 0, 2 or 4 builds with (kind 0: its own).
// Kind 4: the stations with the angle the smart direction gives. Kind 2
// (one bend edge): a bend of the r value's radius turned square, its web
// running up to the first shaping face's plane at both ends of the edge
// (its middle line meets the plane), straight between them.
int sized_of(const GENFLG_data_t& in, double thickness, Sized* s) {
    s->d = in;
    if (in.kind == 0) return 0;
    s->d.kind = 0;
    if (in.kind == 4) {
        double angle = 0;
        if (int c = direction_angle(in, &angle)) return c;
        const int n = std::min(in.n_stations, in.capacity);
        s->size(n);
        for (int st = 0; st < n; ++st) {
            for (int k = 0; k < 3; ++k) {
                std::memcpy(s->d.texts[k][st], in.texts[k][st], sizeof(GENFLG_text_t));
                s->d.laws[k][st] = in.laws[k][st];
            }
            put(s->d.texts[kLawAngle][st], formatted(angle));
            s->d.laws[kLawAngle][st] = nullptr;
        }
        return 0;
    }
    if (in.kind != 2) return GENFLG_ERR_KIND_NOT_BUILT;
    if (in.n_bend_edges != 1 || in.n_target_faces < 1) return GENFLG_ERR_KIND_NOT_BUILT;
    if (in.n_shaping_faces < 1 || !in.shaping_faces) return FEAT_ERR_BAD_REFERENCE;
    double r = 0;
    if (int c = r_value_of(in, &r)) return c;
    double q[3], m[3];
    Across a;
    if (!plane_of(in.shaping_faces[0], q, m) || !across_of(in.target_faces[0], in.bend_edges[0], &a))
        return GENFLG_ERR_BAD_SIZE;
    const double toward = dot(a.normal, m);
    if (std::fabs(toward) < 1e-9) return GENFLG_ERR_BAD_SIZE;
    s->size(2);
    for (int end = 0; end < 2; ++end) {
        double p[3], qp[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = a.start[i] + a.along[i] * a.length * end + a.out[i] * (r + thickness / 2) + a.normal[i] * r;
            qp[i] = q[i] - p[i];
        }
        const double l = dot(qp, m) / toward;
        if (!(l > 0)) return GENFLG_ERR_BAD_SIZE;
        put(s->d.texts[kLawRadius][end], formatted(r));
        put(s->d.texts[kLawAngle][end], "90");
        put(s->d.texts[kLawLength][end], formatted(l));
    }
    return 0;
}

// The distance of point p from the line through a and b (collinear a, m,
// b) or from the circle through a, m and b.
double off_segment(const double* a, const double* m, const double* b, const double* p) {
    double u[3], v[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = m[i] - a[i];
        v[i] = b[i] - a[i];
        w[i] = p[i] - a[i];
    }
    const auto cross = [](const double* x, const double* y, double* z) {
        z[0] = x[1] * y[2] - x[2] * y[1];
        z[1] = x[2] * y[0] - x[0] * y[2];
        z[2] = x[0] * y[1] - x[1] * y[0];
    };
    double n[3];
    cross(u, v, n);
    const double nn = dot(n, n), vv = dot(v, v);
    if (nn < 1e-18 * vv * vv) {
        // A line: the distance from it.
        double c[3];
        cross(w, v, c);
        return std::sqrt(dot(c, c) / vv);
    }
    // The circle's centre: a + ((|u|^2 v - |v|^2 u) x n) / (2 |n|^2) ... in
    // the plane of a, m, b.
    double t1[3], t2[3], centre[3];
    for (int i = 0; i < 3; ++i) t1[i] = dot(u, u) * v[i] - dot(v, v) * u[i];
    cross(t1, n, t2);
    for (int i = 0; i < 3; ++i) centre[i] = a[i] + t2[i] / (2 * nn);
    double r[3], q[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = a[i] - centre[i];
        q[i] = p[i] - centre[i];
    }
    const double height = dot(q, n) / std::sqrt(nn);
    const double in_plane = std::sqrt(std::max(0.0, dot(q, q) - height * height));
    return std::hypot(height, in_plane - std::sqrt(dot(r, r)));
}

// A section flange (kind 1, one bend edge): the section curves as the
// kernel's segments (start, middle, end), after -1 and their count; each
// a line or an arc (its points at a quarter and three quarters of its
// range on the line or circle its ends and middle give).
int section_numbers(const GENFLG_data_t& d, std::vector<double>* numbers) {
    if (d.n_bend_edges != 1) return GENFLG_ERR_KIND_NOT_BUILT;
    if (d.n_sections < 1 || !d.sections) return FEAT_ERR_BAD_REFERENCE;
    numbers->assign({-1.0, static_cast<double>(d.n_sections)});
    for (int i = 0; i < d.n_sections; ++i) {
        const unsigned int curve = d.sections[i];
        const unsigned int ev = evcrvu_p(curve);
        if (ev == 0) return FEAT_ERR_BAD_REFERENCE;
        double w1[CRV_WORK_DOUBLES] = {}, w2[CRV_WORK_DOUBLES] = {};
        double at[5][3];
        const int code = host::caught([&] {
            e7009_(&curve, w1, w2);
            const double t0 = w1[2], t1 = w1[3];
            for (int j = 0; j < 5; ++j) evcrve(ev, 0, t0 + (t1 - t0) * j / 4, at[j]);
        });
        evcrvf(ev);
        if (code != 0) return code;
        const double size = gap(at[0], at[4]) + gap(at[0], at[2]);
        if (off_segment(at[0], at[2], at[4], at[1]) > 1e-7 * std::max(1.0, size) ||
            off_segment(at[0], at[2], at[4], at[3]) > 1e-7 * std::max(1.0, size))
            return GENFLG_ERR_KIND_NOT_BUILT;
        for (int j : {0, 2, 4}) numbers->insert(numbers->end(), at[j], at[j] + 3);
    }
    return 0;
}

// The feature's formulas and the numbers past its forming factor for the
// data on a plate of the thickness: laws (kind 0, and kinds 2 and 4 as
// the laws they give) or a section (kind 1: its Radius the r value, its
// Angle square, its Length 0; the section's shape is its curves').
int plan_of(const GENFLG_data_t& d, double thickness, double edge_length, std::vector<std::string>* f,
            std::vector<double>* numbers) {
    if (d.kind == 1) {
        if (int c = section_numbers(d, numbers)) return c;
        double r = 0;
        if (int c = r_value_of(d, &r)) return c;
        f->assign(kParams, "");
        (*f)[kRadius] = formatted(r);
        (*f)[kAngle] = "90";
        (*f)[kLength] = "0";
        (*f)[kThickness] = formatted(thickness);
        (*f)[kStart] = "0";
        (*f)[kEnd] = formatted(edge_length);
        return 0;
    }
    if (d.kind != 0 && d.kind != 2 && d.kind != 4) return GENFLG_ERR_KIND_NOT_BUILT;
    Sized s;
    if (int c = sized_of(d, thickness, &s)) return c;
    if (int c = formulas_of(s.d, thickness, edge_length, f)) return c;
    return spans_of(s.d, numbers);
}

std::string allowance_for(const hf::Record& r, const std::string& formula) {
    // Radius, Thickness, Angle: the order allowance_text takes the names in
    // is Thickness, Radius, Angle.
    const std::string texts[3] = {host::expr::find(r.exps.at(kThickness))->name,
                                  host::expr::find(r.exps.at(kRadius))->name,
                                  host::expr::find(r.exps.at(kAngle))->name};
    return host::sheetmetal::allowance_text(formula, texts);
}

// ---- the feature kind ---------------------------------------------------------------

// The record's numbers: the forming factor, then the spans (spans_of).
std::vector<std::pair<int, double>> kernel_numbers(const hf::Record& r, const std::vector<double>& v) {
    const double factor = r.numbers.empty() ? 1.0 : r.numbers[0];
    std::vector<std::pair<int, double>> n = {{0, v[kRadius]},    {1, v[kAngle]}, {2, v[kLength]}, {3, factor},
                                             {4, v[kAllowance]}, {5, v[kStart]}, {6, v[kEnd]},    {7, 0.0}};
    for (std::size_t i = 1; i < r.numbers.size(); ++i) n.emplace_back(static_cast<int>(ZQ_FLANGE_NUMBERS + i - 1), r.numbers[i]);
    return n;
}

void build(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the general flange's body has no kernel body");
    if (r.refs.size() < 2) call.fail(FEAT_ERR_BAD_REFERENCE, "a general flange takes a face and its bend edges");
    const auto pairs = kernel_numbers(r, v);
    std::vector<double> numbers(pairs.size());
    for (const auto& [i, x] : pairs) numbers.at(i) = x;
    if (numbers.size() == ZQ_FLANGE_NUMBERS && r.refs.size() == 2)
        ZQ_BODY_sheet_flange(body, r.refs[0], r.refs[1], numbers.data());
    else
        ZQ_BODY_sheet_flanges(body, r.refs[0], static_cast<int>(r.refs.size() - 1), r.refs.data() + 1,
                              static_cast<int>(numbers.size()), numbers.data());
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    r.step = n - 1;
}

const bool kind_made = [] {
    hf::register_kind({kKind, std::vector<std::string>(kParamNames, kParamNames + kParams), hf::kAnyNumbers, 2,
                       kMaxBendEdges + 1, true, build,
                       kernel_numbers});
    // Its laws, profiles and sheet-metal record are kept beside the
    // record, which a copy does not map: general flanges are not copied.
    hf::register_data_beside(kKind, nullptr);
    return true;
}();

bool has_body(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kKind && r->body != 0;
}
void reform(tag_t feature, double factor) {
    auto& numbers = hf::detail::edit(feature)->numbers;
    if (numbers.empty()) numbers = {factor};
    else numbers[0] = factor;
    UPDATE_log_object_to_update(feature);
}
int set_formula(tag_t feature, const char* formula) {
    const hf::Record& r = *hf::find(feature);
    return host::sheetmetal::set_allowance(r.exps.at(kAllowance), allowance_for(r, formula));
}
const bool hooks_made = (host::sheetmetal::register_bodies({has_body, reform, set_formula}), true);

const Row& need(const Call& call, tag_t feature) {
    const hf::Record* r = hf::find(feature);
    const Row* row = r && r->kind == kKind ? rows().find(feature) : nullptr;
    if (!row) call.fail(GENFLG_ERR_NOT_A_GENFLG, "object %u is no general flange", feature);
    return *row;
}


}  // namespace

extern "C" {

void GENFLG_init_general_flange(unsigned int feature, GENFLG_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the general-flange data");
    *data = GENFLG_data_t{};
    if (feature != 0) fill(need(call, feature), feature, *data);
}

void GENFLG_size_stations(GENFLG_data_t* data, int n) {
    auto call = HOST_ENTRY(data, n);
    call.need(data, "the general-flange data");
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a station count of %d", n);
    if (n == data->capacity) return;
    const int keep = std::min(n, data->capacity);
    // Every new array is made before any old one goes: a failure half-way
    // gives back what was made and leaves the data as it was.
    std::vector<void*> made;
    const auto block = [&](std::size_t bytes) {
        void* b = SM_alloc(bytes);
        made.push_back(b);
        return b;
    };
    GENFLG_text_t* texts[3] = {};
    host_law** laws[3] = {};
    int* ids = nullptr;
    try {
        for (int k = 0; k < 3 && n > 0; ++k) {
            texts[k] = static_cast<GENFLG_text_t*>(block(n * sizeof(GENFLG_text_t)));
            laws[k] = static_cast<host_law**>(block(n * sizeof(host_law*)));
        }
        if (n > 0) ids = static_cast<int*>(block(n * sizeof(int)));
    } catch (...) {
        hf::each_item_then_raise(made, [](void* b) { SM_free(b); });
        throw;
    }
    std::vector<host_law*> dropped;
    std::vector<void*> old;
    for (int k = 0; k < 3; ++k) {
        for (int s = 0; s < n; ++s) {
            texts[k][s][0] = '\0';
            laws[k][s] = nullptr;
        }
        for (int s = 0; s < keep; ++s) {
            std::memcpy(texts[k][s], data->texts[k][s], sizeof(GENFLG_text_t));
            laws[k][s] = data->laws[k][s];
        }
        for (int s = keep; s < data->capacity; ++s) dropped.push_back(data->laws[k][s]);
        if (data->texts[k]) old.push_back(data->texts[k]);
        if (data->laws[k]) old.push_back(data->laws[k]);
        data->texts[k] = texts[k];
        data->laws[k] = laws[k];
    }
    for (int s = 0; s < n; ++s) ids[s] = s < keep ? data->station_ids[s] : 0;
    if (data->station_ids) old.push_back(data->station_ids);
    data->station_ids = ids;
    data->capacity = n;
    data->n_stations = std::min(data->n_stations, n);
    hf::each_then_raise([&] { hf::each_item_then_raise(dropped, [](host_law* l) { hf::free_law(l); }); },
                        [&] { hf::each_item_then_raise(old, [](void* b) { SM_free(b); }); });
}

// A release: every block goes, also when giving back one of them fails
// (that failure is raised after the others are given back).
void GENFLG_free_data(GENFLG_data_t* data) {
    if (!data) return;
    GENFLG_data_t d = *data;
    *data = GENFLG_data_t{};
    std::vector<host_law*> laws = {d.start_law};
    std::vector<void*> blocks;
    for (int k = 0; k < 3; ++k) {
        if (d.laws[k])
            for (int s = 0; s < d.capacity; ++s) laws.push_back(d.laws[k][s]);
        blocks.push_back(d.texts[k]);
        blocks.push_back(d.laws[k]);
    }
    for (void* a : {static_cast<void*>(d.target_faces), static_cast<void*>(d.shaping_faces),
                    static_cast<void*>(d.bend_edges), static_cast<void*>(d.spine), static_cast<void*>(d.sections),
                    static_cast<void*>(d.station_ids)})
        blocks.push_back(a);
    hf::each_then_raise([&] { hf::each_item_then_raise(laws, [](host_law* l) { hf::free_law(l); }); },
                        [&] {
                            hf::each_item_then_raise(blocks, [](void* b) {
                                if (b) SM_free(b);
                            });
                        });
}

int GENFLG_find_target_faces_from_bend(GENFLG_data_t* data, const unsigned int* edges, int n, unsigned int face,
                                       int side_flag) {
    auto call = HOST_ENTRY(data, edges, n, face);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the general-flange data");
    if (n > 0) call.need(edges, "the bend edges");
    const int f = ES_solid_ask_fermalith_tag(face);
    for (int i = 0; i < n; ++i) {
        const int e = ES_solid_ask_fermalith_tag(edges[i]);
        if (f == 0 || e == 0 || !PX_zr_edge_is_on_face(e, f)) return GENFLG_ERR_EDGE_NOT_ON_TARGET;
    }
    if (data->bend_edges) SM_free(data->bend_edges);
    out(vec(n, edges), &data->n_bend_edges, &data->bend_edges);
    if (data->target_faces) SM_free(data->target_faces);
    out({face}, &data->n_target_faces, &data->target_faces);
    data->body = ES_solid_ask_body(face);
    data->bend_side = side_flag == 1 ? 1 : 0;
    return 0;
}

void GENFLG__check_spine_tags(GENFLG_data_t* data, const unsigned int* curves, int n, int* non_g1) {
    auto call = HOST_ENTRY(data, curves, n, non_g1);
    call.need(data, "the general-flange data");
    call.need(non_g1, "the non-G1 output");
    if (n > 0) call.need(curves, "the spine curves");
    if (data->spine) SM_free(data->spine);
    out(vec(n, curves), &data->n_spine, &data->spine);
    *non_g1 = 0;
    double distance = srfc1_[0];
    double v = 0;
    if (EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), data->tolerance, &v) == 0 && v > distance) distance = v;
    const double angle = srfc1_[1] * M_PI / 180.0;
    // Each curve's ends: point and unit tangent in the curve's sense.
    struct End {
        double p[3], t[3];
    };
    const auto ends_of = [&](unsigned int c, End (&e)[2]) {
        const int k = ES_solid_ask_fermalith_tag(c);
        if (k == 0) return false;
        double range[2];
        ZQ_CURVE_ask_interval(k, range);
        for (int i = 0; i < 2; ++i) {
            double o[9];
            ZQ_EDGE_eval(k, range[i], 1, o);
            const double len = std::sqrt(o[3] * o[3] + o[4] * o[4] + o[5] * o[5]);
            if (!(len > 0)) return false;
            for (int j = 0; j < 3; ++j) {
                e[i].p[j] = o[j];
                e[i].t[j] = o[3 + j] / len;
            }
        }
        return true;
    };
    for (int i = 0; i + 1 < n; ++i) {
        End a[2], b[2];
        if (!ends_of(curves[i], a) || !ends_of(curves[i + 1], b)) {
            *non_g1 = 1;
            return;
        }
        bool smooth = false;
        for (int x = 0; x < 2 && !smooth; ++x)
            for (int y = 0; y < 2 && !smooth; ++y) {
                double d2 = 0, dot = 0;
                for (int j = 0; j < 3; ++j) {
                    d2 += (a[x].p[j] - b[y].p[j]) * (a[x].p[j] - b[y].p[j]);
                    dot += a[x].t[j] * b[y].t[j];
                }
                // Leaving one curve and entering the next: the tangents
                // agree when the ends are an end and a start, and are
                // opposite when both are ends or both starts.
                if (x == y) dot = -dot;
                smooth = std::sqrt(d2) <= distance && dot >= std::cos(angle);
            }
        if (!smooth) {
            *non_g1 = 1;
            return;
        }
    }
}

void GENFLG__create_constant_td_law(const char* text, host_law** law) {
    auto call = HOST_ENTRY(law);
    call.need(law, "the law output");
    *law = nullptr;
    double v = 0;
    if (!text || EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text, &v) != 0 || !std::isfinite(v)) return;
    hf::KeptLaw k;
    k.present = true;
    host_law* td = MODL_law_new_td(MODL_LAW_CONSTANT);
    k.head = *td;
    SM_free(td);
    k.head.n_values = 2;
    k.parameters = {0.0, 1.0};
    k.values = {v, v};
    k.expressions = {0u, 0u};
    *law = hf::give_law(k);
}

void GENFLG__free_td_law(host_law** law) {
    if (!law || !*law) return;
    host_law* l = *law;
    *law = nullptr;
    hf::free_law(l);
}

void GENFLG__ask_td_law_parms(const host_law* law, int* kind, double* start, double* end) {
    auto call = HOST_ENTRY(law, kind);
    call.need(kind, "the kind output");
    *kind = 0;
    if (start) *start = 0;
    if (end) *end = 0;
    if (!law) return;
    *kind = law->type == MODL_LAW_CONSTANT ? 0 : law->type;
    if (start) *start = host::law::value_at(*law, 0.0);
    if (end) *end = host::law::value_at(*law, 1.0);
}

int GENFLG_create_general_flange(GENFLG_data_t* data, int retry, unsigned int* feature) {
    auto call = HOST_ENTRY(data, retry, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the general-flange data");
    call.need(feature, "the feature output");
    *feature = 0;
    if (data->n_target_faces < 1 || data->n_bend_edges < 1) return FEAT_ERR_BAD_REFERENCE;
    const tag_t face = data->target_faces[0], edge = data->bend_edges[0];
    double thickness = 0;
    if (EXP_ask_value_of_exp_str(part_of(data->body), data->thickness, &thickness) != 0 || !(thickness > 0))
        return GENFLG_ERR_BAD_SIZE;
    double plate = 0;
    if (int code = SMDF_infer_thickness(face, &plate)) return code;
    // The kernel builds the flange of the plate behind the face.
    if (std::fabs(plate - thickness) > 1e-6 * std::max(1.0, plate)) return GENFLG_ERR_BAD_SIZE;
    if (data->n_bend_edges > kMaxBendEdges) return GENFLG_ERR_BAD_SIZE;
    std::vector<std::string> f;
    std::vector<double> numbers = {1.0};
    {
        std::vector<double> spans;
        if (int code = plan_of(*data, plate, FLANGE_edge_ask_length(edge), &f, &spans)) return code;
        numbers.insert(numbers.end(), spans.begin(), spans.end());
    }
    std::vector<tag_t> refs = {face};
    refs.insert(refs.end(), data->bend_edges, data->bend_edges + data->n_bend_edges);
    f[kAllowance] = host::sheetmetal::allowance_text(
        FLANGE_DEFAULT_BAF, {"(" + f[kThickness] + ")", "(" + f[kRadius] + ")", "(" + f[kAngle] + ")"});
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    if (int code = hf::create_built(part_of(data->body), kKind, f, numbers, refs, data->body, FEAT_SIGN_NEW,
                                    &made))
        return code;
    const int code = host::caught([&] {
        const hf::Record& r = *hf::find(made);
        if (int c = host::expr::edit(r.exps.at(kAllowance), allowance_for(r, FLANGE_DEFAULT_BAF)))
            call.fail(c, "the general flange's allowance does not evaluate");
        host::sheetmetal::adopt_general_flange(made, FLANGE_DEFAULT_BAF);
        rows()[made] = row_of(*data);
    });
    if (code != 0) {
        host::restore_model(before);
        return code;
    }
    *feature = made;
    return 0;
}

void GENFLG_ask_general_flange(unsigned int feature, GENFLG_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the general-flange data");
    const Row& r = need(call, feature);
    GENFLG_free_data(data);
    fill(r, feature, *data);
}

int GENFLG_edit_general_flange(const GENFLG_data_t* data, unsigned int feature) {
    auto call = HOST_ENTRY(data, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the general-flange data");
    const Row old = need(call, feature);
    const hf::Record& r = *hf::find(feature);
    GENFLG_data_t d = *data;
    // The place is the feature's own: its body, and its bend edges unless
    // one edge is given for a flange along one (the flange moves there).
    d.body = r.body;
    const bool one = old.bend_edges.size() == 1;
    std::vector<tag_t> edges = old.bend_edges;
    if (one && data->n_bend_edges > 0 && data->bend_edges) edges = {data->bend_edges[0]};
    d.n_bend_edges = static_cast<int>(edges.size());
    d.bend_edges = edges.data();
    std::vector<tag_t> faces = vec(data->target_faces ? data->n_target_faces : 0, data->target_faces);
    if (faces.empty()) faces = old.target_faces;
    d.n_target_faces = static_cast<int>(faces.size());
    d.target_faces = faces.data();
    std::vector<std::string> f;
    std::vector<double> spans;
    if (int code = plan_of(d, host::expr::value(r.exps.at(kThickness)), host::expr::value(r.exps.at(kEnd)), &f,
                           &spans))
        return code;
    // A new face or bend edge moves the flange: the kernel's step takes
    // them at the update, the end of the web follows the new edge, and the
    // plate behind the new face must be of the flange's thickness.
    const tag_t face = data->n_target_faces > 0 && data->target_faces ? data->target_faces[0] : old.target_faces.at(0);
    const tag_t edge = edges.at(0);
    const bool moved = face != old.target_faces.at(0) || edge != old.bend_edges.at(0);
    if (moved) {
        if (ES_solid_ask_body(face) != r.body || ES_solid_ask_body(edge) != r.body) return FEAT_ERR_BAD_REFERENCE;
        const int fe = ES_solid_ask_fermalith_tag(face), ee = ES_solid_ask_fermalith_tag(edge);
        if (fe == 0 || ee == 0 || !PX_zr_edge_is_on_face(ee, fe)) return GENFLG_ERR_EDGE_NOT_ON_TARGET;
        double plate = 0;
        if (int code = SMDF_infer_thickness(face, &plate)) return code;
        const double thickness = host::expr::value(r.exps.at(kThickness));
        if (std::fabs(plate - thickness) > 1e-6 * std::max(1.0, plate)) return GENFLG_ERR_BAD_SIZE;
        f[kEnd] = formatted(FLANGE_edge_ask_length(edge));
    }
    std::vector<double> numbers = {r.numbers.empty() ? 1.0 : r.numbers[0]};
    numbers.insert(numbers.end(), spans.begin(), spans.end());
    const host::ModelSnapshot before = host::snapshot_model();
    if (moved || numbers != r.numbers) {
        std::vector<unsigned int> refs;
        if (moved) refs = {face, edge};
        // The kernel's step takes as many numbers as the web's lengths need.
        if (numbers.size() != r.numbers.size()) {
            // Its first numbers as the feature's expressions hold them now.
            const int body = host::kernel::entity_of(r.body);
            std::vector<double> values;
            for (tag_t e : r.exps) values.push_back(host::expr::value(e));
            hf::Record now = r;
            now.numbers = numbers;
            std::vector<double> kernel(ZQ_FLANGE_NUMBERS + numbers.size() - 1, 0.0);
            for (const auto& [i, x] : kernel_numbers(now, values)) kernel.at(i) = x;
            if (int code = hf::caught([&] {
                    ZQ_BODY_set_flange_numbers(body, r.step, static_cast<int>(kernel.size()), kernel.data());
                })) {
                host::restore_model(before);
                return code;
            }
        }
        if (int code = FEAT_redefine(feature, static_cast<int>(refs.size()), refs.data(),
                                     static_cast<int>(numbers.size()), numbers.data())) {
            host::restore_model(before);
            return code;
        }
    }
    for (int i : {kLength, kAngle, kRadius, kEnd}) {
        if (i == kEnd && !moved) continue;
        const tag_t exp = hf::find(feature)->exps.at(i);
        if (host::expr::find(exp)->formula == f[i]) continue;
        if (int code = host::expr::edit(exp, f[i])) {
            host::restore_model(before);
            return code;
        }
    }
    Row row = row_of(*data);
    row.bend_edges = edges;
    if (row.target_faces.empty()) row.target_faces = old.target_faces;
    row.target_faces.at(0) = face;
    rows()[feature] = row;
    return 0;
}

int GENFLG_is_a_genflg_frec(unsigned int feature) {
    HOST_ENTRY(feature);
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kKind && rows().find(feature) ? 1 : 0;
}

}  // extern "C"

// ---- part-file section "GFLG": the general-flange data ------------------------------
//
// Payload: rows (part_file::write_rows), one per general flange: the
// objects (target faces, shaping faces, bend edges, spine, sections, the
// smart direction), the texts, the words, the start law, the stations
// (count, then each its three texts, three laws and its word), the three
// profiles (strings), and the laws' spines and law curves last.
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;

void write_row(pf::Writer& w, const pf::SaveContext& ctx, const Row& r) {
    for (const auto* v : {&r.target_faces, &r.shaping_faces, &r.bend_edges, &r.spine, &r.sections})
        fl::put_objects(w, ctx, *v);
    fl::put_object(w, ctx, r.direction);
    for (const std::string* s : {&r.tolerance, &r.thickness, &r.r_value, &r.extra, &r.start_text,
                                 &r.min_sample_points})
        w.str(*s);
    for (int x : {r.reversible[0], r.reversible[1], r.default_r, r.kind, r.option_word, r.general_options[0],
                  r.general_options[1], r.general_options[2], r.thickness_inferred, r.no_spine, r.side_flag,
                  r.curve_options[0], r.curve_options[1], r.bend_side, r.option_mask})
        w.i32(x);
    hf::write_kept_law(w, ctx, r.start_law);
    w.u32(static_cast<std::uint32_t>(r.texts.size()));
    for (std::size_t s = 0; s < r.texts.size(); ++s) {
        for (int k = 0; k < 3; ++k) w.str(r.texts[s][k]);
        for (int k = 0; k < 3; ++k) hf::write_kept_law(w, ctx, r.laws[s][k]);
        w.i32(r.station_ids[s]);
    }
    for (const auto& p : r.profiles) hf::write_strings(w, ctx, p);
    hf::write_law_curves(w, ctx, r.start_law);
    for (const auto& l : r.laws)
        for (const auto& k : l) hf::write_law_curves(w, ctx, k);
}

Row read_row(pf::Reader& in, const pf::LoadContext& ctx) {
    constexpr const char* what = "a general flange";
    Row r;
    for (auto* v : {&r.target_faces, &r.shaping_faces, &r.bend_edges, &r.spine, &r.sections})
        *v = fl::get_objects(in, ctx, what);
    r.direction = fl::get_object(in, ctx, what);
    for (std::string* s : {&r.tolerance, &r.thickness, &r.r_value, &r.extra, &r.start_text, &r.min_sample_points}) {
        *s = in.str();
        if (s->size() >= GENFLG_TEXT_CHARS) throw pf::FormatError("a general flange's text is longer than its slot");
    }
    for (int* x : {&r.reversible[0], &r.reversible[1], &r.default_r, &r.kind, &r.option_word, &r.general_options[0],
                   &r.general_options[1], &r.general_options[2], &r.thickness_inferred, &r.no_spine, &r.side_flag,
                   &r.curve_options[0], &r.curve_options[1], &r.bend_side, &r.option_mask})
        *x = in.i32();
    r.start_law = hf::read_kept_law(in, ctx);
    const std::uint32_t n = in.u32();
    if (n > in.left()) throw pf::FormatError("a general flange of more stations than its row holds");
    for (std::uint32_t s = 0; s < n; ++s) {
        std::array<std::string, 3> t;
        std::array<hf::KeptLaw, 3> l;
        for (int k = 0; k < 3; ++k) {
            t[k] = in.str();
            if (t[k].size() >= GENFLG_TEXT_CHARS)
                throw pf::FormatError("a general flange's text is longer than its slot");
        }
        for (int k = 0; k < 3; ++k) l[k] = hf::read_kept_law(in, ctx);
        r.texts.push_back(t);
        r.laws.push_back(l);
        r.station_ids.push_back(in.i32());
    }
    for (auto& p : r.profiles) p = hf::read_strings(in, ctx, what);
    hf::read_law_curves(in, ctx, r.start_law, what);
    for (auto& l : r.laws)
        for (auto& k : l) hf::read_law_curves(in, ctx, k, what);
    return r;
}

void write_all(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> kept;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (rows().find(f)) kept.push_back(f);
    pf::write_rows(out, ctx, kept, [&](pf::Writer& row, tag_t t) { write_row(row, ctx, *rows().find(t)); });
}

void read_all(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Row>> read;
    pf::read_rows(in, ctx, {"general flange row", 1, false},
                  [&](tag_t t, pf::Reader& row) { read.emplace_back(t, read_row(row, ctx)); });
    for (auto& [t, r] : read) rows()[t] = r;
}

const bool section_registered = (pf::register_section({{'G', 'F', 'L', 'G'}, write_all, read_all}), true);

}  // namespace

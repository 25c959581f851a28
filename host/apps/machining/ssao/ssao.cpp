// Section-analysis objects (ssao.h): the class SSAO_c, its values, the
// family of planes and the sections, and the part-file section "SSAO".
#include "host/apps/machining/ssao/ssao.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/plane_sections.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/numeric/curves.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

static_assert(sizeof(SSAO_parms_t) == 208, "the host's structure is 208 bytes");

namespace {

using tag_t = unsigned int;
namespace hk = host::kernel;
namespace ho = host::objects;
namespace hf = host::feature;

constexpr int kMaxColor = 216;
constexpr int kMaxFont = 7;

// An object's values: the structure without its arrays, and the arrays.
struct Row {
    SSAO_parms_t head{};
    std::vector<tag_t> profiles, faces;
    std::vector<std::vector<tag_t>> sections;
    // The plane of each section (none: not known, as in a part saved
    // without them).
    std::vector<hk::CutPlane> planes;
    // The line and the plane objects the line and the plane were set from
    // (0: none, or a value of the caller's record): the update follows them.
    tag_t line_source = 0, plane_source = 0;
    int base_color = 0;  // the colour the part gave the sections when made
    // Whether sections were made, and the range of positions they were
    // made for: the update makes them again over it.
    bool made = false;
    double from = 0, to = 0;
};

host::TagTable<Row>& rows() {
    static auto* t = new host::TagTable<Row>("section-analysis objects");  // lives as long as the process
    return *t;
}

OM_class_t ssao_class() {
    static const OM_class_t c = [] {
        const OM_class_t k = ho::register_class("SSAO_c", OM_CLASS_RM_ENTITY);
        ho::set_class_creator(k, SSAO_create_object);
        return k;
    }();
    return c;
}
const bool registered = (rows(), ssao_class(), true);

// ---- values -------------------------------------------------------------------------

struct Axis {
    double point[3];
    double dir[3];
};

Axis axis_of(const unsigned char block[48]) {
    Axis a;
    std::memcpy(a.point, block, 24);
    std::memcpy(a.dir, block + 24, 24);
    return a;
}
void store_axis(unsigned char block[48], const double point[3], const double dir[3]) {
    std::memcpy(block, point, 24);
    std::memcpy(block + 24, dir, 24);
}

bool unit(double v[3]) {
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 1e-12) || !std::isfinite(len)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= len;
    return true;
}

bool axis_ok(const unsigned char block[48]) {
    Axis a = axis_of(block);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(a.point[i]) || !std::isfinite(a.dir[i])) return false;
    const double len = std::sqrt(a.dir[0] * a.dir[0] + a.dir[1] * a.dir[1] + a.dir[2] * a.dir[2]);
    return std::fabs(len - 1) < 1e-9;
}

int type_of(tag_t t) {
    const ho::Object* o = ho::find(t);
    return o ? o->type : 0;
}
bool is_curve(tag_t t) {
    const int k = type_of(t);
    return k == HOST_TYPE_LINE || k == HOST_TYPE_ARC || k == HOST_TYPE_CONIC || k == HOST_TYPE_SPLINE;
}
bool is_face_object(tag_t t) {
    const ho::Object* o = ho::find(t);
    return o && o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_FACE;
}
bool is_plane_object(tag_t t) { return type_of(t) == HOST_TYPE_PLANE || type_of(t) == HOST_TYPE_DATUM_PLANE; }

// The line's origin and unit direction; raises for no line.
Axis line_axis(const host::Call& call, tag_t line) {
    call.live_of_type(line, HOST_TYPE_LINE);
    Axis a;
    double end[3];
    ES_ask_coordinates_of_line(line, a.point, end);
    for (int i = 0; i < 3; ++i) a.dir[i] = end[i] - a.point[i];
    if (!unit(a.dir)) call.fail(HOST_ERR_BAD_ARGUMENT, "line %u has no length", line);
    return a;
}

Axis plane_axis(const host::Call& call, tag_t plane) {
    call.live(plane);
    Axis a;
    if (!is_plane_object(plane) || !host::profiles::direction_data(plane, a.point, a.dir) || !unit(a.dir))
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no plane or datum plane", plane);
    return a;
}

// The line's or the plane's values now, false when the object is no longer
// a line of some length, or a plane or datum plane.
bool source_axis(tag_t source, bool line, Axis* a) {
    if (!ho::is_alive(source)) return false;
    if (line) {
        if (type_of(source) != HOST_TYPE_LINE) return false;
        double end[3];
        ES_ask_coordinates_of_line(source, a->point, end);
        for (int i = 0; i < 3; ++i) a->dir[i] = end[i] - a->point[i];
        return unit(a->dir);
    }
    return is_plane_object(source) && host::profiles::direction_data(source, a->point, a->dir) && unit(a->dir);
}

void check_faces(const host::Call& call, int count, const tag_t* faces) {
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d faces", count);
    if (count > 0) call.need(faces, "the faces");
    for (int i = 0; i < count; ++i) {
        call.live(faces[i]);
        if (!is_face_object(faces[i]) || hk::entity_of(faces[i]) == 0)
            call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no face", faces[i]);
    }
}

bool curves_ok(int count, const tag_t* curves) {
    if (count < 1 || !curves) return false;
    for (int i = 0; i < count; ++i)
        if (!ho::is_alive(curves[i]) || !is_curve(curves[i])) return false;
    return true;
}

// The error word of a mode for the values.
int mode_word(const Row& r, int mode) {
    switch (mode) {
        case SSAO_MODE_NONE: return 0;
        case SSAO_MODE_LINE: return r.head.line_set ? 0 : SSAO_MODE_ERR_NO_LINE;
        case SSAO_MODE_PROFILE: return r.head.profiles_set && !r.profiles.empty() ? 0 : SSAO_MODE_ERR_NO_PROFILE;
        case SSAO_MODE_PLANE: return r.head.plane_set ? 0 : SSAO_MODE_ERR_NO_PLANE;
        default: return SSAO_MODE_ERR_UNKNOWN;
    }
}

const Row& row_of(const host::Call& call, tag_t ssao) {
    call.live_of_class(ssao, ssao_class(), "a section-analysis object");
    const Row* r = rows().find(ssao);
    if (!r) call.fail(HOST_ERR_WRONG_CLASS, "tag %u has no section-analysis values", ssao);
    return *r;
}
Row& edit_row(const host::Call& call, tag_t ssao) {
    row_of(call, ssao);
    return *rows().edit(ssao);
}

// ---- display ------------------------------------------------------------------------

void show(const Row& r, tag_t curve) { ES_write_blank_status(curve, r.head.shown ? 0 : 1); }
void paint(const Row& r, tag_t curve, bool color, bool font, bool width) {
    ES_cfw_change_t change{r.head.own_color ? r.head.color : r.base_color, r.head.font, r.head.thick ? 1 : 0,
                           color ? 1 : 0, font ? 1 : 0, width ? 1 : 0};
    ES_change_color_font_width(curve, &change);
}
template <class F>
void each_curve(const Row& r, F&& f) {
    for (const auto& section : r.sections)
        for (tag_t c : section)
            if (ho::is_alive(c)) f(c);
}

// ---- the family of planes -----------------------------------------------------------

hk::CutPlane cut_plane(const double p[3], const double n[3]) {
    hk::CutPlane c;
    for (int i = 0; i < 3; ++i) c.point[i] = p[i], c.normal[i] = n[i];
    return c;
}

std::vector<int> face_entities(const Row& r) {
    std::vector<int> out;
    for (tag_t f : r.faces)
        if (ho::is_alive(f))
            if (int e = hk::entity_of(f)) out.push_back(e);
    return out;
}

struct ProfileCurve {
    hostnum::Curve curve;
    double limits[2];
    double length;
    const curve_struct& record() const { return curve.record(); }
};

ProfileCurve profile_of(const host::Call& call, tag_t curve) {
    auto c = host::curves::curve_of(curve);
    if (!c) call.fail(HOST_ERR_WRONG_CLASS, "object %u has no curve", curve);
    ProfileCurve p{std::move(*c), {0, 0}, 0};
    hostnum::curve_limits(p.record(), p.limits);
    hostnum::curve_arc_length(p.record(), p.limits[0], p.limits[1], &p.length);
    return p;
}

// The parameter at the arc length s from the curve's start.
double parameter_at(const ProfileCurve& p, double s) {
    double lo = p.limits[0], hi = p.limits[1];
    for (int i = 0; i < 60 && hi - lo > 1e-12 * std::max(1.0, std::fabs(hi)); ++i) {
        const double mid = (lo + hi) / 2;
        double len = 0;
        hostnum::curve_arc_length(p.record(), p.limits[0], mid, &len);
        (len < s ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// The span of positions the family covers (the position limits).
std::array<double, 2> span_of(const host::Call& call, const Row& r) {
    switch (r.head.mode) {
        case SSAO_MODE_LINE:
        case SSAO_MODE_PLANE: {
            const Axis a = axis_of(r.head.mode == SSAO_MODE_LINE ? r.head.line : r.head.plane);
            return hk::extent_along(face_entities(r), cut_plane(a.point, a.dir));
        }
        case SSAO_MODE_PROFILE: {
            double longest = 0;
            for (tag_t c : r.profiles)
                if (ho::is_alive(c)) longest = std::max(longest, profile_of(call, c).length);
            return {0, longest};
        }
        default: return {0, 0};
    }
}

// Positions position + k * interval within [lo, hi] (inside it strictly
// when `open`) and within [from, to].
std::vector<double> positions(const host::Call& call, const Row& r, double lo, double hi, bool open, double from,
                              double to) {
    const double tol = 1e-7 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
    if (open) lo += tol, hi -= tol;
    else lo -= tol, hi += tol;
    lo = std::max(lo, std::min(from, to) - tol);
    hi = std::min(hi, std::max(from, to) + tol);
    std::vector<double> out;
    if (hi < lo) return out;
    const double step = r.head.interval, at = r.head.position;
    const double first = std::ceil((lo - at) / step), last = std::floor((hi - at) / step);
    if (last - first > 4.0 * SSAO_MAX_SECTIONS)
        call.fail(HOST_ERR_BAD_ARGUMENT, "interval %g gives more than %d sections", step, 4 * SSAO_MAX_SECTIONS);
    for (double k = first; k <= last; k += 1) out.push_back(at + k * step);
    return out;
}

std::vector<hk::CutPlane> family(const host::Call& call, const Row& r, double from, double to) {
    std::vector<hk::CutPlane> out;
    switch (r.head.mode) {
        case SSAO_MODE_LINE:
        case SSAO_MODE_PLANE: {
            const Axis a = axis_of(r.head.mode == SSAO_MODE_LINE ? r.head.line : r.head.plane);
            const std::array<double, 2> span = span_of(call, r);
            for (double s : positions(call, r, span[0], span[1], true, from, to)) {
                double p[3];
                for (int i = 0; i < 3; ++i) p[i] = a.point[i] + a.dir[i] * s;
                out.push_back(cut_plane(p, a.dir));
            }
            break;
        }
        case SSAO_MODE_PROFILE:
            for (tag_t c : r.profiles) {
                if (!ho::is_alive(c)) continue;
                const ProfileCurve pc = profile_of(call, c);
                for (double s : positions(call, r, 0, pc.length, false, from, to)) {
                    double p[3], d[3];
                    hostnum::curve_evaluate(pc.record(), 1, parameter_at(pc, std::clamp(s, 0.0, pc.length)), p, d);
                    if (!unit(d)) continue;
                    out.push_back(cut_plane(p, d));
                }
            }
            break;
        default: break;
    }
    return out;
}

// The curves of a cut without repeats: a plane through an edge that two of
// the faces share meets it once from each face (either way along it); the
// second copy goes. Curves are compared by their ends and middle.
std::array<double, 9> marks_of(tag_t curve) {
    std::array<double, 9> m{};
    const auto c = host::curves::curve_of(curve);
    if (!c) return m;
    double lim[2];
    hostnum::curve_limits(c->record(), lim);
    const double at[3] = {lim[0], lim[1], (lim[0] + lim[1]) / 2};
    for (int i = 0; i < 3; ++i) hostnum::curve_evaluate(c->record(), 0, at[i], &m[static_cast<std::size_t>(3 * i)], nullptr);
    return m;
}
bool same_curve(const std::array<double, 9>& a, const std::array<double, 9>& b) {
    const auto near = [](const double* p, const double* q) {
        return std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) < 1e-7;
    };
    const bool ends = (near(&a[0], &b[0]) && near(&a[3], &b[3])) || (near(&a[0], &b[3]) && near(&a[3], &b[0]));
    return ends && near(&a[6], &b[6]);
}
std::vector<tag_t> distinct(const std::vector<tag_t>& curves) {
    std::vector<tag_t> kept;
    std::vector<std::array<double, 9>> seen;
    for (tag_t c : curves) {
        const std::array<double, 9> m = marks_of(c);
        if (std::any_of(seen.begin(), seen.end(), [&](const auto& k) { return same_curve(k, m); })) {
            ho::destroy(c);
            continue;
        }
        kept.push_back(c);
        seen.push_back(m);
    }
    return kept;
}

// Checks a whole structure as the setters would; null when it may make an
// object, else why not.
// The display size D and the flags E to H shape a view display of the
// object itself, which this host does not draw: only their defaults (size
// 1, flags 0) are taken.
constexpr double kDisplaySize = 1;
bool display_defaults(const SSAO_parms_t& p) {
    return p.display_size == kDisplaySize && p.disp_e == 0 && p.disp_f == 0 && p.disp_g == 0 && p.disp_h == 0;
}

const char* refusal(const SSAO_parms_t& p) {
    if (p.line_set && !axis_ok(p.line)) return "the line";
    if (p.plane_set && !axis_ok(p.plane)) return "the plane";
    if (p.profiles_set && !curves_ok(p.n_profiles, p.profiles)) return "the profile curves";
    if (p.n_faces < 0 || (p.n_faces > 0 && !p.faces)) return "the faces";
    for (int i = 0; i < p.n_faces; ++i)
        if (!is_face_object(p.faces[i]) || hk::entity_of(p.faces[i]) == 0) return "the faces";
    if (!std::isfinite(p.position)) return "the position";
    if (!(p.interval > 0) || !std::isfinite(p.interval)) return "the interval";
    if (p.color < 1 || p.color > kMaxColor || p.font < 1 || p.font > kMaxFont) return "the display";
    if (!display_defaults(p)) return "a display size or display flag E to H other than the default";
    if (p.option_18 || p.option_20 || p.option_22 || p.option_24 || p.option_26) return "a reserved flag";
    return nullptr;
}

bool same_plane(const hk::CutPlane& a, const hk::CutPlane& b) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::fabs(a.point[i] - b.point[i]) > 1e-9 * std::max(1.0, std::fabs(a.point[i])) ||
            std::fabs(a.normal[i] - b.normal[i]) > 1e-12)
            return false;
    return true;
}

// A section made again at the plane of an earlier one keeps the earlier
// curves' tags, so that the tags a caller holds stay valid: when both hold
// as many curves and each new curve is a line or an arc as the earlier one
// at its place is, the earlier curves take the new ones' geometry and the
// new ones go. False, nothing changed, otherwise (the new curves stand).
bool keep_tags(const std::vector<tag_t>& old, const std::vector<tag_t>& made) {
    if (old.size() != made.size()) return false;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const int k = ho::is_alive(old[i]) ? type_of(old[i]) : 0;
        if (k != type_of(made[i]) || (k != HOST_TYPE_LINE && k != HOST_TYPE_ARC)) return false;
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (type_of(old[i]) == HOST_TYPE_LINE) {
            double start[3], end[3];
            ES_ask_coordinates_of_line(made[i], start, end);
            LINE_set_end_points(old[i], start, end);
        } else {
            double data[6];
            ES_ask_data_of_arc(made[i], data);
            ES_set_matrix_of_entity(old[i], CURVE_ask_matrix_of_entity(made[i]));
            ARC_set_data(old[i], data);
        }
        ho::destroy(made[i]);
    }
    return true;
}

// The object's sections made anew from its faces at the planes of its
// family between `from` and `to`, in place of those it had (a section at
// the plane of an earlier one keeps its curves' tags where it can).
void make_sections(const host::Call& call, tag_t ssao, double from, double to) {
    const Row& r = *rows().find(ssao);
    const std::vector<hk::CutPlane> planes = family(call, r, from, to);
    const std::vector<int> faces = face_entities(r);
    std::vector<std::vector<tag_t>> made;
    std::vector<hk::CutPlane> made_planes;
    int base_color = 0;
    std::vector<bool> kept(r.sections.size(), false);
    for (const hk::CutPlane& plane : planes) {
        std::vector<tag_t> curves = distinct(hk::section_curves(faces, plane));
        if (curves.empty()) continue;
        if (base_color == 0) base_color = ES_ask_entity_color(curves.front());
        for (std::size_t j = 0; j < r.planes.size() && j < r.sections.size(); ++j)
            if (!kept[j] && same_plane(r.planes[j], plane) && keep_tags(r.sections[j], curves)) {
                kept[j] = true;
                curves = r.sections[j];
                break;
            }
        made.push_back(std::move(curves));
        made_planes.push_back(plane);
    }
    std::vector<tag_t> old;
    for (std::size_t j = 0; j < r.sections.size(); ++j)
        if (!kept[j])
            for (tag_t c : r.sections[j])
                if (ho::is_alive(c)) old.push_back(c);
    for (tag_t c : old) ho::destroy(c);
    Row& w = *rows().edit(ssao);
    w.sections = std::move(made);
    w.planes = std::move(made_planes);
    w.made = true;
    w.from = from;
    w.to = to;
    w.base_color = base_color;
    for (const auto& section : w.sections)
        for (tag_t c : section) {
            show(w, c);
            paint(w, c, true, true, true);
        }
}

// The line and the plane follow the objects they were set from: their
// values as they are now, where they changed. A source deleted since (or no
// longer a line of some length, a plane) leaves the value it last gave, and
// the object keeps it as its own from then on.
void follow_sources(tag_t ssao) {
    for (const bool line : {true, false}) {
        const Row& r = *rows().find(ssao);
        const tag_t source = line ? r.line_source : r.plane_source;
        if (source == 0) continue;
        Axis a{};
        if (!source_axis(source, line, &a)) {
            Row& w = *rows().edit(ssao);
            (line ? w.line_source : w.plane_source) = 0;
            continue;
        }
        unsigned char block[48];
        store_axis(block, a.point, a.dir);
        if (std::memcmp(block, line ? r.head.line : r.head.plane, 48) == 0) continue;
        Row& w = *rows().edit(ssao);
        std::memcpy(line ? w.head.line : w.head.plane, block, 48);
    }
}

// At each model update every object's line and plane follow the objects
// they were set from, and the sections of every object that has made them
// follow its line, plane, faces and profile curves (as they are now), over
// the range they were made for; the sections are made in the object's part
// (the work part for the while). A failure fails the update.
void follow_sections() {
    const host::Call call("UPDATE_do_update", nullptr);
    const tag_t work = CONTEXT_ask_work_part();
    for (tag_t t : ho::objects_of_type(HOST_TYPE_ANALYSIS)) {
        if (!rows().find(t)) continue;
        follow_sources(t);
        const Row* r = rows().find(t);
        if (!r->made) continue;
        const tag_t part = ho::require(t).part;
        if (part != work) CONTEXT_set_work_part_quietly(part);
        const int code = hf::caught([&] { make_sections(call, t, r->from, r->to); });
        if (part != work) CONTEXT_set_work_part_quietly(work);
        if (code != 0) call.fail(code, "section-analysis object %u cannot follow its faces", t);
    }
}
const bool followed = (hf::add_follower(follow_sections), true);

// ---- part files: section "SSAO" -------------------------------------------------------
//
// One row per section-analysis object (part_file::write_rows):
//   i32 mode, f64 position, f64 interval
//   u8 line set, 6 f64 line; u8 plane set, 6 f64 plane
//   u8 profile curves set; u32 count + object number per curve
//   u32 count + object number per face
//   u8 shown, own colour, thick, flags E, F, G, H, from record
//   i32 colour, i32 font, f64 display size, i32 the part's colour
//   u32 count of sections; per section u32 count + object number per curve
//   u8 sections made, f64 from, f64 to (the range they were made for; a
//      row without them: none made)
//   u32 line source, u32 plane source: object numbers of the line and the
//      plane object followed, 0 none (a row without them: none)
//   u32 count of section planes (0 or the count of sections) and 6 f64
//      per plane, point and unit normal (a row without them: none known)
// Objects that are not written with the part (dead faces, an export of
// some objects) are left out of the lists. The reader refuses a row of an
// object of another class, values a setter would refuse, and object
// numbers of the wrong kind.

namespace pf = host::part_file;

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> objects;
    for (tag_t t : ctx.objects)
        if (rows().find(t) && ho::is_alive(t)) objects.push_back(t);
    const auto list = [&](pf::Writer& row, const std::vector<tag_t>& tags) {
        std::vector<std::uint32_t> numbers;
        for (tag_t t : tags)
            if (ho::is_alive(t) && ctx.written(t)) numbers.push_back(ctx.index(t));
        row.u32(static_cast<std::uint32_t>(numbers.size()));
        for (std::uint32_t n : numbers) row.u32(n);
    };
    const auto block = [](pf::Writer& row, const unsigned char b[48]) {
        const Axis a = axis_of(b);
        for (double d : a.point) row.f64(d);
        for (double d : a.dir) row.f64(d);
    };
    pf::write_rows(out, ctx, objects, [&](pf::Writer& row, tag_t t) {
        const Row& r = *rows().find(t);
        const SSAO_parms_t& h = r.head;
        row.i32(h.mode);
        row.f64(h.position);
        row.f64(h.interval);
        row.u8(h.line_set);
        block(row, h.line);
        row.u8(h.plane_set);
        block(row, h.plane);
        row.u8(h.profiles_set);
        list(row, r.profiles);
        list(row, r.faces);
        for (unsigned char b : {h.shown, h.own_color, h.thick, h.disp_e, h.disp_f, h.disp_g, h.disp_h, h.from_record})
            row.u8(b);
        row.i32(h.color);
        row.i32(h.font);
        row.f64(h.display_size);
        row.i32(r.base_color);
        row.u32(static_cast<std::uint32_t>(r.sections.size()));
        for (const auto& section : r.sections) list(row, section);
        row.u8(r.made ? 1 : 0);
        row.f64(r.from);
        row.f64(r.to);
        for (tag_t source : {r.line_source, r.plane_source})
            row.u32(source != 0 && ho::is_alive(source) && ctx.written(source) ? ctx.index(source) : 0);
        const bool planes = r.planes.size() == r.sections.size();
        row.u32(planes ? static_cast<std::uint32_t>(r.planes.size()) : 0);
        if (planes)
            for (const hk::CutPlane& c : r.planes) {
                for (double d : c.point) row.f64(d);
                for (double d : c.normal) row.f64(d);
            }
    });
}

std::vector<tag_t> read_list(pf::Reader& in, const pf::LoadContext& ctx) {
    const std::uint32_t n = in.u32();
    if (n > in.left() / 4) throw pf::FormatError("a section-analysis count beyond its row");
    std::vector<tag_t> out;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = in.u32();
        if (k == 0) throw pf::FormatError("a section-analysis object refers to the part as an object");
        out.push_back(ctx.tag_of(k));
    }
    return out;
}

void read_block(pf::Reader& in, unsigned char b[48]) {
    double p[3], d[3];
    for (double& x : p) x = in.f64();
    for (double& x : d) x = in.f64();
    store_axis(b, p, d);
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Row>> read;
    pf::read_rows(in, ctx, {"section-analysis row", 8, false}, [&](tag_t t, pf::Reader& row) {
        const ho::Object& o = ho::require(t);
        if (o.cls != ssao_class() || o.type != HOST_TYPE_ANALYSIS || o.subtype != HOST_SUBTYPE_SECTION_ANALYSIS)
            throw pf::FormatError("a section-analysis row of an object of another kind");
        Row r;
        SSAO_parms_t& h = r.head;
        h.mode = row.i32();
        h.position = row.f64();
        h.interval = row.f64();
        h.line_set = row.u8();
        read_block(row, h.line);
        h.plane_set = row.u8();
        read_block(row, h.plane);
        h.profiles_set = row.u8();
        r.profiles = read_list(row, ctx);
        r.faces = read_list(row, ctx);
        for (unsigned char* b : {&h.shown, &h.own_color, &h.thick, &h.disp_e, &h.disp_f, &h.disp_g, &h.disp_h,
                                 &h.from_record})
            *b = row.u8();
        h.color = row.i32();
        h.font = row.i32();
        h.display_size = row.f64();
        r.base_color = row.i32();
        const std::uint32_t n = row.u32();
        if (n > row.left() / 4) throw pf::FormatError("a section-analysis count beyond its row");
        for (std::uint32_t i = 0; i < n; ++i) r.sections.push_back(read_list(row, ctx));
        if (row.left() > 0) {
            const std::uint8_t made = row.u8();
            r.from = row.f64();
            r.to = row.f64();
            if (made > 1 || !std::isfinite(r.from) || !std::isfinite(r.to))
                throw pf::FormatError("a section-analysis range that the object cannot take");
            r.made = made == 1;
        }
        if (row.left() > 0) {
            const std::uint32_t line = row.u32(), plane = row.u32();
            r.line_source = line == 0 ? 0 : ctx.tag_of(line);
            r.plane_source = plane == 0 ? 0 : ctx.tag_of(plane);
            if ((r.line_source != 0 && type_of(r.line_source) != HOST_TYPE_LINE) ||
                (r.plane_source != 0 && !is_plane_object(r.plane_source)))
                throw pf::FormatError("a section-analysis line or plane followed that is no line or plane");
        }
        if (row.left() > 0) {
            const std::uint32_t n = row.u32();
            if ((n != 0 && n != r.sections.size()) || n > row.left() / 48)
                throw pf::FormatError("section-analysis planes that match no sections");
            for (std::uint32_t i = 0; i < n; ++i) {
                double p[3], d[3];
                for (double& x : p) x = row.f64();
                for (double& x : d) x = row.f64();
                if (!unit(d) || !std::isfinite(p[0] + p[1] + p[2]))
                    throw pf::FormatError("a section-analysis plane that is no plane");
                r.planes.push_back(cut_plane(p, d));
            }
        }
        // The same rules as at creation (the faces by their kind alone: the
        // kernel's bodies may be read after this section).
        for (tag_t c : r.profiles)
            if (!is_curve(c)) throw pf::FormatError("a section-analysis profile that is no curve");
        for (tag_t f : r.faces)
            if (!is_face_object(f)) throw pf::FormatError("a section-analysis face that is no face");
        for (const auto& s : r.sections)
            for (tag_t c : s)
                if (!is_curve(c)) throw pf::FormatError("a section that is no curve");
        h.n_profiles = static_cast<int>(r.profiles.size());
        h.n_faces = static_cast<int>(r.faces.size());
        if ((h.line_set && !axis_ok(h.line)) || (h.plane_set && !axis_ok(h.plane)) ||
            (h.profiles_set && r.profiles.empty()) || !std::isfinite(h.position) || !(h.interval > 0) ||
            !std::isfinite(h.interval) || h.color < 1 || h.color > kMaxColor || h.font < 1 || h.font > kMaxFont ||
            !display_defaults(h) || mode_word(r, h.mode) != 0)
            throw pf::FormatError("section-analysis values the object cannot take");
        h.n_profiles = 0;
        h.n_faces = 0;
        read.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

const bool section_registered = [] {
    host::part_rules::register_known_kind(ssao_class(), HOST_TYPE_ANALYSIS, HOST_SUBTYPE_SECTION_ANALYSIS,
                                          HOST_SUBTYPE_SECTION_ANALYSIS, "SSAO");
    pf::register_section({{'S', 'S', 'A', 'O'}, write_section, read_section});
    return true;
}();

// The display setters: check, store, apply to the sections.
template <class Check, class Store, class Apply>
void set_display(const host::Call& call, tag_t ssao, Check&& check, Store&& store, Apply&& apply) {
    row_of(call, ssao);
    check();
    Row& r = *rows().edit(ssao);
    store(r.head);
    const Row& now = r;
    each_curve(now, [&](tag_t c) { apply(now, c); });
}

}  // namespace

extern "C" {

OM_class_t SSAO_ask_class(void) {
    HOST_ENTRY();
    return ssao_class();
}

void SSAO_init_parm_struct(SSAO_parms_t* parms) {
    auto call = HOST_ENTRY(parms);
    call.need(parms, "the parameter structure");
    *parms = SSAO_parms_t{};
    parms->interval = 10;
    parms->shown = 1;
    parms->own_color = 1;
    parms->color = 6;
    parms->font = 1;
    parms->display_size = kDisplaySize;
}

void* SSAO_create_object(const void* parms) {
    auto call = HOST_ENTRY(parms);
    call.need(parms, "the parameter structure");
    const SSAO_parms_t& p = *static_cast<const SSAO_parms_t*>(parms);
    const tag_t part = CONTEXT_ask_work_part();
    if (part == 0 || refusal(p)) return nullptr;
    Row r;
    r.head = p;
    if (p.profiles_set) r.profiles.assign(p.profiles, p.profiles + p.n_profiles);
    if (p.n_faces > 0) r.faces.assign(p.faces, p.faces + p.n_faces);
    r.head.profiles = nullptr;
    r.head.faces = nullptr;
    r.head.n_profiles = 0;
    r.head.n_faces = 0;
    if (mode_word(r, p.mode) != 0) return nullptr;
    ho::NewObject spec;
    spec.cls = ssao_class();
    spec.type = HOST_TYPE_ANALYSIS;
    spec.subtype = HOST_SUBTYPE_SECTION_ANALYSIS;
    spec.part = part;
    const tag_t t = ho::create(spec);
    rows()[t] = std::move(r);
    return TAG_ask_pointer_of_tag(t);
}

void SSAO_ask_parms(unsigned int ssao, SSAO_parms_t* parms) {
    auto call = HOST_ENTRY(ssao, parms);
    call.need(parms, "the parameter structure");
    const Row& r = row_of(call, ssao);
    SSAO_parms_t out = r.head;
    out.from_record = 0;
    out.profiles = nullptr;
    out.faces = nullptr;
    if (!r.profiles.empty()) {
        out.profiles = static_cast<unsigned int*>(SM_alloc(r.profiles.size() * sizeof(unsigned int)));
        std::copy(r.profiles.begin(), r.profiles.end(), out.profiles);
        out.n_profiles = static_cast<int>(r.profiles.size());
    }
    if (!r.faces.empty()) {
        try {
            out.faces = static_cast<unsigned int*>(SM_alloc(r.faces.size() * sizeof(unsigned int)));
        } catch (...) {
            SM_free(out.profiles);
            throw;
        }
        std::copy(r.faces.begin(), r.faces.end(), out.faces);
        out.n_faces = static_cast<int>(r.faces.size());
    }
    *parms = out;
}

void SSAO_set_line(unsigned int ssao, unsigned int line) {
    auto call = HOST_ENTRY(ssao, line);
    row_of(call, ssao);
    const Axis a = line_axis(call, line);
    Row& r = edit_row(call, ssao);
    store_axis(r.head.line, a.point, a.dir);
    r.head.line_set = 1;
    r.line_source = line;
}

void SSAO_set_plane(unsigned int ssao, unsigned int plane) {
    auto call = HOST_ENTRY(ssao, plane);
    row_of(call, ssao);
    const Axis a = plane_axis(call, plane);
    Row& r = edit_row(call, ssao);
    store_axis(r.head.plane, a.point, a.dir);
    r.head.plane_set = 1;
    r.plane_source = plane;
}

int SSAO_set_profile_curves(unsigned int ssao, int count, const unsigned int* curves) {
    auto call = HOST_ENTRY(ssao, count, curves);
    row_of(call, ssao);
    if (!curves_ok(count, curves)) return 0;
    Row& r = edit_row(call, ssao);
    r.profiles.assign(curves, curves + count);
    r.head.profiles_set = 1;
    return 1;
}

void SSAO_set_faces(unsigned int ssao, int count, const unsigned int* faces) {
    auto call = HOST_ENTRY(ssao, count, faces);
    row_of(call, ssao);
    check_faces(call, count, faces);
    Row& r = edit_row(call, ssao);
    r.faces.assign(faces, faces + count);
}

int SSAO_set_mode(unsigned int ssao, int mode) {
    auto call = HOST_ENTRY(ssao, mode);
    if (const int word = mode_word(row_of(call, ssao), mode)) return word;
    edit_row(call, ssao).head.mode = mode;
    return 0;
}

void SSAO_set_position(unsigned int ssao, double position) {
    auto call = HOST_ENTRY(ssao, position);
    row_of(call, ssao);
    if (!std::isfinite(position)) call.fail(HOST_ERR_BAD_ARGUMENT, "position %g", position);
    edit_row(call, ssao).head.position = position;
}

void SSAO_set_interval(unsigned int ssao, double interval) {
    auto call = HOST_ENTRY(ssao, interval);
    row_of(call, ssao);
    if (!(interval > 0) || !std::isfinite(interval)) call.fail(HOST_ERR_BAD_ARGUMENT, "interval %g", interval);
    edit_row(call, ssao).head.interval = interval;
}

void SSAO_ask_position_limits(unsigned int ssao, double limits[2]) {
    auto call = HOST_ENTRY(ssao, limits);
    call.need(limits, "the limits");
    const std::array<double, 2> span = span_of(call, row_of(call, ssao));
    limits[0] = span[0];
    limits[1] = span[1];
}

void SSAO_ask_interval_limits(unsigned int ssao, double limits[2]) {
    auto call = HOST_ENTRY(ssao, limits);
    call.need(limits, "the limits");
    const std::array<double, 2> span = span_of(call, row_of(call, ssao));
    const double width = span[1] - span[0];
    limits[0] = width / SSAO_MAX_SECTIONS;
    limits[1] = width;
}

void SSAO_create_sections(unsigned int ssao, double from, double to) {
    auto call = HOST_ENTRY(ssao, from, to);
    row_of(call, ssao);
    if (!std::isfinite(from) || !std::isfinite(to)) call.fail(HOST_ERR_BAD_ARGUMENT, "a range that is not finite");
    const tag_t part = ho::require(ssao).part;
    if (part != CONTEXT_ask_work_part())
        call.fail(HOST_ERR_BAD_ARGUMENT, "the object's part is not the work part");
    make_sections(call, ssao, from, to);
}

void SSAO_ask_sections(unsigned int ssao, int* n_sections, int** counts, unsigned int** curves) {
    auto call = HOST_ENTRY(ssao, n_sections, counts, curves);
    call.need(n_sections, "the count");
    call.need(counts, "the counts");
    call.need(curves, "the curves");
    const Row& r = row_of(call, ssao);
    std::vector<int> n;
    std::vector<tag_t> all;
    for (const auto& s : r.sections) {
        n.push_back(static_cast<int>(s.size()));
        all.insert(all.end(), s.begin(), s.end());
    }
    int* c = n.empty() ? nullptr : static_cast<int*>(SM_alloc(n.size() * sizeof(int)));
    unsigned int* t = nullptr;
    if (!all.empty()) {
        try {
            t = static_cast<unsigned int*>(SM_alloc(all.size() * sizeof(unsigned int)));
        } catch (...) {
            SM_free(c);
            throw;
        }
    }
    std::copy(n.begin(), n.end(), c);
    std::copy(all.begin(), all.end(), t);
    *n_sections = static_cast<int>(n.size());
    *counts = c;
    *curves = t;
}

int SSAO_ask_shown(unsigned int ssao) {
    auto call = HOST_ENTRY(ssao);
    return row_of(call, ssao).head.shown;
}
void SSAO_set_shown(unsigned int ssao, int shown) {
    auto call = HOST_ENTRY(ssao, shown);
    set_display(
        call, ssao, [] {}, [&](SSAO_parms_t& h) { h.shown = shown ? 1 : 0; },
        [](const Row& r, tag_t c) { show(r, c); });
}

int SSAO_ask_color(unsigned int ssao) {
    auto call = HOST_ENTRY(ssao);
    return row_of(call, ssao).head.color;
}
void SSAO_set_color(unsigned int ssao, int color) {
    auto call = HOST_ENTRY(ssao, color);
    set_display(
        call, ssao,
        [&] {
            if (color < 1 || color > kMaxColor) call.fail(HOST_ERR_BAD_ARGUMENT, "colour %d", color);
        },
        [&](SSAO_parms_t& h) { h.color = color; }, [](const Row& r, tag_t c) { paint(r, c, true, false, false); });
}

int SSAO_ask_own_color(unsigned int ssao) {
    auto call = HOST_ENTRY(ssao);
    return row_of(call, ssao).head.own_color;
}
void SSAO_set_own_color(unsigned int ssao, int own) {
    auto call = HOST_ENTRY(ssao, own);
    set_display(
        call, ssao, [] {}, [&](SSAO_parms_t& h) { h.own_color = own ? 1 : 0; },
        [](const Row& r, tag_t c) { paint(r, c, true, false, false); });
}

double SSAO_ask_display_size(unsigned int ssao) {
    auto call = HOST_ENTRY(ssao);
    return row_of(call, ssao).head.display_size;
}
void SSAO_set_display_size(unsigned int ssao, double size) {
    auto call = HOST_ENTRY(ssao, size);
    set_display(
        call, ssao,
        [&] {
            if (size != kDisplaySize)
                call.fail(HOST_ERR_BAD_ARGUMENT, "display size %g: this host draws no view display of the object",
                          size);
        },
        [&](SSAO_parms_t& h) { h.display_size = size; }, [](const Row&, tag_t) {});
}

int SSAO_ask_display_flag(unsigned int ssao, int which) {
    auto call = HOST_ENTRY(ssao, which);
    const SSAO_parms_t& h = row_of(call, ssao).head;
    switch (which) {
        case 0: return h.disp_e;
        case 1: return h.disp_f;
        case 2: return h.disp_g;
        case 3: return h.disp_h;
        default: call.fail(HOST_ERR_BAD_ARGUMENT, "display flag %d", which);
    }
}
void SSAO_set_display_flag(unsigned int ssao, int which, int value) {
    auto call = HOST_ENTRY(ssao, which, value);
    set_display(
        call, ssao,
        [&] {
            if (which < 0 || which > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "display flag %d", which);
            if (value != 0)
                call.fail(HOST_ERR_BAD_ARGUMENT, "display flag %d set to %d: this host draws no view display of the object",
                          which, value);
        },
        [&](SSAO_parms_t& h) {
            unsigned char* flags[4] = {&h.disp_e, &h.disp_f, &h.disp_g, &h.disp_h};
            *flags[which] = static_cast<unsigned char>(value);
        },
        [](const Row&, tag_t) {});
}

int SSAO_ask_font(unsigned int ssao) {
    auto call = HOST_ENTRY(ssao);
    return row_of(call, ssao).head.font;
}
void SSAO_set_font(unsigned int ssao, int font) {
    auto call = HOST_ENTRY(ssao, font);
    set_display(
        call, ssao,
        [&] {
            if (font < 1 || font > kMaxFont) call.fail(HOST_ERR_BAD_ARGUMENT, "font %d", font);
        },
        [&](SSAO_parms_t& h) { h.font = font; }, [](const Row& r, tag_t c) { paint(r, c, false, true, false); });
}

int SSAO_ask_thick(unsigned int ssao) {
    auto call = HOST_ENTRY(ssao);
    return row_of(call, ssao).head.thick;
}
void SSAO_set_thick(unsigned int ssao, int thick) {
    auto call = HOST_ENTRY(ssao, thick);
    set_display(
        call, ssao, [] {}, [&](SSAO_parms_t& h) { h.thick = thick ? 1 : 0; },
        [](const Row& r, tag_t c) { paint(r, c, false, false, true); });
}

}  // extern "C"

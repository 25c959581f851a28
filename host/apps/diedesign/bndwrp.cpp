// Binder wraps (bndwrp.h): validation, the sheet made by the kernel's
// filling, the feature kind "BINDER_WRAP", its records and the part-file
// section "BWRP".
#include "host/apps/diedesign/bndwrp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/trimcurve/trim_curves.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/curves/derived_curves.h"
#include "host/kernel/ops/derived_sheets.h"
#include "host/kernel/ops/height_fit.h"
#include "host/kernel/ops/through_curves.h"
#include "host/numeric/curves.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

HOST_CODE_TEXTS(HOST_BNDWRP_CODES);

namespace {

using tag_t = unsigned int;
namespace ho = host::objects;
namespace hk = host::kernel;
namespace hf = host::feature;
namespace pf = host::part_file;
using V = std::array<double, 3>;

// A wrap's definition, kept beside its feature record.
struct Wrap {
    std::vector<int> per_string, dir;
    std::vector<tag_t> chain;  // the chain's lines, string after string
    std::vector<tag_t> faces;
    double first_value = 0, second_value = 0;
    int flag = 0;
    std::string name;
};

host::TagTable<Wrap>& wraps() {
    static auto* t = new host::TagTable<Wrap>("binder wraps");  // lives as long as the process
    return *t;
}
const bool made_table = (wraps(), true);

V sub(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V add(const V& a, const V& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V scale(const V& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(const V& a, const V& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const V& a) { return std::sqrt(dot(a, a)); }
V unit(const V& a) { return scale(a, 1 / norm(a)); }

// ---- the chain ----

// A curve or edge object of a chain: a line, an arc, a conic, a spline or
// an edge of a kernel body.
bool is_chain_object(const ho::Object* o) {
    if (!o || !o->alive) return false;
    switch (o->type) {
        case HOST_TYPE_LINE:
        case HOST_TYPE_ARC:
        case HOST_TYPE_CONIC:
        case HOST_TYPE_SPLINE: return true;
        case HOST_TYPE_SOLID: return o->subtype == HOST_SUBTYPE_EDGE;
        default: return false;
    }
}

// Segments a curve of the chain is taken in to test its plane and its
// crossings (a straight one is its chord).
constexpr int kCurveSegments = 48;

struct Outline {
    std::vector<V> points;  // points along the chain in its order
    V normal{};             // unit, the right hand about the order
    std::vector<hostnum::Curve> curves;  // the chain's curves in its order
};

V point_at(const hostnum::Curve& c, double t) {
    V p{};
    hostnum::curve_evaluate(c.record(), 0, t, p.data(), nullptr);
    return p;
}

// Whether the segments ab and pq of the plane meet (touching included).
bool segments_meet(std::array<double, 2> a, std::array<double, 2> b, std::array<double, 2> p, std::array<double, 2> q) {
    const auto orient = [](std::array<double, 2> u, std::array<double, 2> v, std::array<double, 2> w) {
        return (v[0] - u[0]) * (w[1] - u[1]) - (v[1] - u[1]) * (w[0] - u[0]);
    };
    constexpr double eps = 1e-12;
    const double d1 = orient(a, b, p), d2 = orient(a, b, q), d3 = orient(p, q, a), d4 = orient(p, q, b);
    if (std::fabs(d1) < eps && std::fabs(d2) < eps && std::fabs(d3) < eps && std::fabs(d4) < eps) {
        // On one line: they meet when their spans overlap.
        const int k = std::fabs(b[0] - a[0]) + std::fabs(q[0] - p[0]) >= std::fabs(b[1] - a[1]) + std::fabs(q[1] - p[1]) ? 0 : 1;
        return std::max(std::min(a[k], b[k]), std::min(p[k], q[k])) <=
               std::min(std::max(a[k], b[k]), std::max(p[k], q[k])) + DIE_BNDWRP_CHAIN_TOLERANCE;
    }
    return ((d1 > 0) != (d2 > 0) || std::fabs(d1) < eps || std::fabs(d2) < eps) &&
           ((d3 > 0) != (d4 > 0) || std::fabs(d3) < eps || std::fabs(d4) < eps);
}

// The chain's points and curves: each curve meets the next end to end;
// the last meets the first (a single curve closes on itself). Answers 0
// or a code.
int chain_outline(const std::vector<tag_t>& chain, Outline& out) {
    if (chain.empty()) return DIE_BNDWRP_ERR_NO_INPUT;
    struct Piece {
        hostnum::Curve curve;
        double t0, t1;
        V a, b;
    };
    std::vector<Piece> pieces;
    for (tag_t t : chain) {
        if (!is_chain_object(ho::find(t))) return DIE_BNDWRP_ERR_NOT_CURVE;
        std::optional<hostnum::Curve> c = host::kernel::curvefeat::curve_record(t);
        if (!c) return DIE_BNDWRP_ERR_NOT_CURVE;
        double lim[2];
        hostnum::curve_limits(c->record(), lim);
        const V a = point_at(*c, lim[0]), b = point_at(*c, lim[1]);
        pieces.push_back({std::move(*c), lim[0], lim[1], a, b});
    }
    const double tol = DIE_BNDWRP_CHAIN_TOLERANCE;
    // Each piece run from the end the chain reaches first: the first one
    // toward the end the second meets.
    if (pieces.size() > 1 && norm(sub(pieces[0].b, pieces[1].a)) > tol && norm(sub(pieces[0].b, pieces[1].b)) > tol) {
        std::swap(pieces[0].a, pieces[0].b);
        std::swap(pieces[0].t0, pieces[0].t1);
    }
    const V start = pieces[0].a;
    V at = pieces[0].b;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        if (norm(sub(at, p.b)) <= tol && norm(sub(at, p.a)) > tol) {
            std::swap(p.a, p.b);
            std::swap(p.t0, p.t1);
        } else if (norm(sub(at, p.a)) > tol) {
            return DIE_BNDWRP_ERR_OPEN_CHAIN;
        }
        at = p.b;
    }
    if (norm(sub(at, start)) > tol) return DIE_BNDWRP_ERR_OPEN_CHAIN;
    // The points: each piece from its first end, its chord when straight.
    std::vector<V> points;
    for (const Piece& p : pieces) {
        std::vector<V> along;
        bool straight = true;
        const V chord = sub(p.b, p.a);
        const double chord_length = norm(chord);
        for (int j = 0; j < kCurveSegments; ++j) {
            along.push_back(point_at(p.curve, p.t0 + (p.t1 - p.t0) * j / kCurveSegments));
            const V off = sub(along.back(), p.a);
            const double across = chord_length > tol ? norm(cross(off, chord)) / chord_length : norm(off);
            straight = straight && across <= tol;
            if (chord_length <= tol) straight = false;
        }
        if (straight) points.push_back(p.a);
        else points.insert(points.end(), along.begin(), along.end());
    }
    const std::size_t k = points.size();
    if (k < 3) return DIE_BNDWRP_ERR_OPEN_CHAIN;
    // Newell's normal, and every point on the plane.
    V n{0, 0, 0}, c{0, 0, 0};
    for (std::size_t i = 0; i < k; ++i) {
        const V& p = points[i];
        const V& q = points[(i + 1) % k];
        n = add(n, {(p[1] - q[1]) * (p[2] + q[2]), (p[2] - q[2]) * (p[0] + q[0]), (p[0] - q[0]) * (p[1] + q[1])});
        c = add(c, p);
    }
    // A chain whose turns cancel (a bow tie) has no Newell normal: its plane
    // is that of its first two sides that are not parallel.
    for (std::size_t i = 1; !(norm(n) > tol) && i + 1 < k; ++i)
        n = cross(sub(points[1], points[0]), sub(points[i + 1], points[i]));
    if (!(norm(n) > tol)) return DIE_BNDWRP_ERR_NOT_PLANAR;
    n = unit(n);
    c = scale(c, 1.0 / static_cast<double>(k));
    for (const V& p : points)
        if (std::fabs(dot(sub(p, c), n)) > tol) return DIE_BNDWRP_ERR_NOT_PLANAR;
    // No two sides that are not neighbours meet (in the plane's frame).
    const V u = unit(sub(points[1], points[0])), w = cross(n, u);
    const auto flat = [&](const V& p) { return std::array<double, 2>{dot(p, u), dot(p, w)}; };
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = i + 1; j < k; ++j) {
            if (j == i + 1 || (i == 0 && j == k - 1)) continue;
            if (segments_meet(flat(points[i]), flat(points[(i + 1) % k]), flat(points[j]), flat(points[(j + 1) % k])))
                return DIE_BNDWRP_ERR_SELF_CROSSING;
        }
    out.points = std::move(points);
    out.normal = n;
    out.curves.clear();
    for (Piece& p : pieces) out.curves.push_back(std::move(p.curve));
    return 0;
}

// ---- the sheet ----

// The sheet's normal at the middle of its face.
V sheet_normal(int body) {
    const std::vector<int> faces = hk::faces_of(body);
    if (faces.empty()) return {0, 0, 0};
    double box[4];
    ZQ_FACE_ask_uv_box(faces[0], box);
    void* ev = evsrfu(hk::object_of(faces[0]));
    if (!ev) return {0, 0, 0};
    const double uv[2] = {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2};
    double r[36];
    evsrfe(ev, 1024, uv, r);
    evsrff(ev);
    return {r[33], r[34], r[35]};
}

// Builds the wrap's sheet (a new body object): 0 and the sheet, or a code
// (a kernel failure raises).
int build(const Wrap& w, tag_t* sheet) {
    V want{};
    int body = 0;
    if (!w.chain.empty()) {
        Outline o;
        if (const int st = chain_outline(w.chain, o)) return st;
        std::vector<const curve_struct*> records;
        for (const hostnum::Curve& c : o.curves) records.push_back(&c.record());
        ZQ_SKIN_plane_records(static_cast<int>(records.size()), records.data(), w.first_value, &body);
        want = o.normal;
    } else {
        // The kernel's height field over the faces; a fit beyond the
        // tolerance makes nothing.
        std::vector<int> faces;
        for (tag_t f : w.faces) faces.push_back(hk::entity_of(f));
        double deviation = 0;
        ZQ_BODY_fit_faces(static_cast<int>(faces.size()), faces.data(), w.first_value, w.second_value, &body,
                          want.data(), &deviation);
        if (body == 0) return DIE_BNDWRP_ERR_NO_FIT;
    }
    if (w.flag == 1) want = scale(want, -1);
    // The kernel's sheet faces its own way: turned over when that is
    // against the normal asked.
    if (dot(sheet_normal(body), want) < 0) ZQ_FFS_reverse(body);
    *sheet = hk::object_of(body);
    return 0;
}

// ---- records ----

// The chain of the record's table (slot 0), as strings.
void chain_of(int table, Wrap& w) {
    CMP_strings_t s{};
    CMP_RT_to_string(table, 0, &s);
    int at = 0;
    for (int i = 0; i < s.count; ++i) {
        w.per_string.push_back(s.per_string[i]);
        w.dir.push_back(s.dir ? s.dir[i] : 1);
        for (int j = 0; j < s.per_string[i]; ++j) w.chain.push_back(s.objects[at + j]);
        at += s.per_string[i];
    }
    SM_free(s.per_string);
    SM_free(s.dir);
    SM_free(s.objects);
}

// The record's definition, or a code.
int wrap_of(const DIE_BNDWRP_PARMS_t& r, Wrap& w) {
    if (!std::isfinite(r.first_value) || r.first_value < 0 || !std::isfinite(r.second_value) ||
        r.second_value < 0 || (r.flag != 0 && r.flag != 1) || r.word_1 != 0 || r.word_2 != 0 ||
        r.object_count < 0 || (r.object_count > 0 && !r.objects) || r.sheet != 0)
        return DIE_BNDWRP_ERR_BAD_VALUE;
    if (std::memchr(r.name, 0, sizeof r.name) == nullptr) return DIE_BNDWRP_ERR_BAD_VALUE;
    w = Wrap{};
    w.first_value = r.first_value;
    w.second_value = r.second_value;
    w.flag = r.flag;
    w.name = r.name;
    if (r.table != 0) chain_of(r.table, w);
    w.faces.assign(r.objects, r.objects + r.object_count);
    if (w.faces.empty() == w.chain.empty()) return DIE_BNDWRP_ERR_NO_INPUT;
    // Faces are fitted within the tolerance: it must leave room.
    if (!w.faces.empty() && !(w.second_value > 0)) return DIE_BNDWRP_ERR_BAD_VALUE;
    for (tag_t f : w.faces) {
        const ho::Object* o = ho::find(f);
        if (!o || !o->alive || o->type != HOST_TYPE_SOLID || o->subtype != HOST_SUBTYPE_FACE)
            return DIE_BNDWRP_ERR_NOT_FACE;
    }
    if (!w.chain.empty()) {
        Outline o;
        if (const int st = chain_outline(w.chain, o)) return st;
    }
    return 0;
}

tag_t sheet_of(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && !r->results.empty() ? r->results[0] : 0;
}

void replace_sheet(tag_t feature, tag_t sheet) {
    const tag_t old = sheet_of(feature);
    hf::set_results(feature, {sheet});
    if (old != 0 && ho::is_alive(old))
        if (const int e = hk::entity_of(old)) ZQ_ENTITY_delete(e);
}

bool is_wrap(tag_t feature) {
    return feature != 0 && ho::is_alive(feature) && wraps().find(feature) != nullptr && hf::find(feature) != nullptr;
}

void regenerate(const host::Call& call, tag_t feature) {
    const Wrap* w = wraps().find(feature);
    if (!w) return;
    const Wrap copy = *w;
    tag_t sheet = 0;
    if (const int code = build(copy, &sheet)) call.fail(code, "the binder wrap cannot be made again");
    replace_sheet(feature, sheet);
}

const bool kind_registered = [] {
    hf::Kind k{DIE_BNDWRP_KIND, {}, 0, 0, 0, false, nullptr, nullptr};
    k.regenerate = regenerate;
    hf::register_kind(k);
    return true;
}();

// ---- part files: section "BWRP" ----
//
// One row per binder wrap feature (part_file::write_rows):
//   f64 first value, f64 second value, i32 flag, str name,
//   u32 count + object number per face,
//   u32 strings; per string i32 object count, i32 direction;
//   u32 count + object number per line of the chain
// A wrap whose faces or lines were not written with the part is left out
// (it keeps its sheet as last made and no longer follows). The reader
// refuses values a wrap cannot take and objects that are no faces or
// lines.

bool all_written(const pf::SaveContext& ctx, const Wrap& w) {
    for (const auto* list : {&w.faces, &w.chain})
        for (tag_t t : *list)
            if (!ho::is_alive(t) || !ctx.written(t)) return false;
    return true;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> features;
    for (tag_t t : ctx.objects)
        if (const Wrap* w = wraps().find(t); w && ho::is_alive(t) && all_written(ctx, *w)) features.push_back(t);
    pf::write_rows(out, ctx, features, [&](pf::Writer& row, tag_t t) {
        const Wrap& w = *wraps().find(t);
        row.f64(w.first_value);
        row.f64(w.second_value);
        row.i32(w.flag);
        row.str(w.name);
        row.u32(static_cast<std::uint32_t>(w.faces.size()));
        for (tag_t f : w.faces) row.u32(ctx.index(f));
        row.u32(static_cast<std::uint32_t>(w.per_string.size()));
        for (std::size_t i = 0; i < w.per_string.size(); ++i) {
            row.i32(w.per_string[i]);
            row.i32(w.dir[i]);
        }
        row.u32(static_cast<std::uint32_t>(w.chain.size()));
        for (tag_t l : w.chain) row.u32(ctx.index(l));
    });
}

std::vector<tag_t> read_objects(pf::Reader& row, const pf::LoadContext& ctx, int type, int subtype) {
    const std::uint32_t n = row.u32();
    if (n > row.left() / 4) throw pf::FormatError("a binder wrap count beyond its row");
    std::vector<tag_t> out;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = row.u32();
        const ho::Object* o = k == 0 ? nullptr : ho::find(ctx.tag_of(k));
        // type -1: a curve or edge of a chain.
        if (!o || (type < 0 ? !is_chain_object(o) : o->type != type || (subtype >= 0 && o->subtype != subtype)))
            throw pf::FormatError("a binder wrap object of the wrong kind");
        out.push_back(o->tag);
    }
    return out;
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Wrap>> read;
    pf::read_rows(in, ctx, {"binder wrap row", 8 + 8 + 4 + 4 + 4 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (ho::require(t).type != HOST_TYPE_FEATURE) throw pf::FormatError("a binder wrap row of no feature");
        Wrap w;
        w.first_value = row.f64();
        w.second_value = row.f64();
        w.flag = row.i32();
        w.name = row.str();
        w.faces = read_objects(row, ctx, HOST_TYPE_SOLID, HOST_SUBTYPE_FACE);
        const std::uint32_t strings = row.u32();
        if (strings > row.left() / 8) throw pf::FormatError("a binder wrap count beyond its row");
        std::int64_t sum = 0;
        for (std::uint32_t i = 0; i < strings; ++i) {
            w.per_string.push_back(row.i32());
            w.dir.push_back(row.i32());
            if (w.per_string.back() < 0) throw pf::FormatError("a binder wrap string of fewer than no lines");
            sum += w.per_string.back();
        }
        w.chain = read_objects(row, ctx, -1, -1);
        if (static_cast<std::int64_t>(w.chain.size()) != sum)
            throw pf::FormatError("a binder wrap's strings do not add up to its lines");
        if (!std::isfinite(w.first_value) || w.first_value < 0 || !std::isfinite(w.second_value) ||
            w.second_value < 0 || (w.flag != 0 && w.flag != 1) || w.name.size() > DIE_BNDWRP_NAME_CHARS ||
            w.faces.empty() == w.chain.empty() || (!w.faces.empty() && !(w.second_value > 0)))
            throw pf::FormatError("binder wrap values a wrap cannot take");
        read.emplace_back(t, std::move(w));
    });
    for (auto& [t, w] : read) wraps()[t] = std::move(w);
}

const bool section_registered = (pf::register_section({{'B', 'W', 'R', 'P'}, write_section, read_section}), true);

}  // namespace

extern "C" {

int DIE_BNDWRP_validate_input(DIE_BNDWRP_PARMS_t* record) {
    auto call = HOST_ENTRY(record);
    if (int status; call.status(status)) return status;
    call.need(record, "the binder wrap record");
    Wrap w;
    return wrap_of(*record, w);
}

int DIEENG_create_frec(const char* cls, DIE_BNDWRP_PARMS_t* record, int mode, unsigned int* feature) {
    auto call = HOST_ENTRY_TEXT(cls ? cls : "", record, mode, feature);
    if (int status; call.status(status)) return status;
    call.need(record, "the binder wrap record");
    call.need(feature, "the feature output");
    if (!cls || std::strcmp(cls, DIE_BNDWRP_CLASS_NAME) != 0 || mode != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "no die-engineering feature of class %s, mode %d", cls ? cls : "(null)",
                  mode);
    const tag_t part = CONTEXT_ask_work_part();
    if (part == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no work part");
    Wrap w;
    if (const int st = wrap_of(*record, w)) return st;
    tag_t sheet = 0;
    if (const int st = build(w, &sheet)) return st;
    const tag_t f = hf::create(part, DIE_BNDWRP_KIND, {}, {sheet});
    wraps()[f] = std::move(w);
    *feature = CM_ask_object_of_eid(f);
    return 0;
}

int DIEENG_update_frec(unsigned int feature, DIE_BNDWRP_PARMS_t* record) {
    auto call = HOST_ENTRY(feature, record);
    if (int status; call.status(status)) return status;
    call.need(record, "the binder wrap record");
    if (!is_wrap(feature)) return DIE_BNDWRP_ERR_NOT_WRAP;
    Wrap w;
    if (const int st = wrap_of(*record, w)) return st;
    tag_t sheet = 0;
    if (const int st = build(w, &sheet)) return st;
    replace_sheet(feature, sheet);
    wraps()[feature] = std::move(w);
    return 0;
}

int DIE_BNDWRP_read_frec(unsigned int feature, int mode, DIE_BNDWRP_PARMS_t* record) {
    auto call = HOST_ENTRY(feature, mode, record);
    if (int status; call.status(status)) return status;
    call.need(record, "the binder wrap record");
    if (!is_wrap(feature)) return DIE_BNDWRP_ERR_NOT_WRAP;
    const Wrap w = *wraps().find(feature);
    record->first_value = w.first_value;
    record->second_value = w.second_value;
    record->extension = w.first_value;
    record->flag = w.flag;
    std::snprintf(record->name, sizeof record->name, "%s", w.name.c_str());
    record->word_1 = 0;
    record->word_2 = 0;
    record->object_count = static_cast<int>(w.faces.size());
    record->objects = nullptr;
    record->table = 0;
    if (!w.faces.empty()) {
        record->objects = static_cast<unsigned int*>(SM_alloc(w.faces.size() * sizeof(unsigned int)));
        std::copy(w.faces.begin(), w.faces.end(), record->objects);
    } else {
        record->table_slots = 1;
        CMP_RT_init(record->table_slots, &record->table);
        const CMP_strings_t s{static_cast<int>(w.per_string.size()), const_cast<int*>(w.per_string.data()),
                              const_cast<int*>(w.dir.data()), const_cast<unsigned int*>(w.chain.data())};
        const double tolerances[2] = {w.first_value, w.second_value};
        CMP_RT_from_string(&s, tolerances, 2, 0, record->table);
    }
    return 0;
}

int DIE_BNDWRP_is_a_bndwrp_frec(unsigned int feature) {
    HOST_ENTRY(feature);
    return is_wrap(feature) ? 1 : 0;
}

}  // extern "C"

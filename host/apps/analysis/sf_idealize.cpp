// Idealization features (host/apps/analysis/sf_idealize.h): holes and blends
// below a size taken off a body or a region of its faces, found again on the
// body at every update.
#include "host/apps/analysis/sf_idealize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/face_edits.h"
#include "host/kernel/ops/simplify.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

// Takes small holes and blends off a body through one kernel step that removes faces, and searches
// the body for them anew at each update. Callers gather limits, kept faces and a region in
// handles; the create routines copy these into an Idealize record and pass it to idl_create, which
// makes the feature and, where it can, its step. idl_rebuild then skips the step, regenerates the
// body, measures the details and gives the step the faces to remove; updates and edits run it
// again. Edges of details the kernel refuses are kept as failing. Records are model state, handles
// are not.
struct IDEALIZE_parms_s {
    unsigned int hole = 0, blend = 0;
    std::vector<unsigned int> keep;
};
struct IDEALIZE_region_s {
    unsigned int seed = 0, bound_1 = 0, bound_2 = 0;
    int with_bounds = 0;
};
// Holds its own copy of the parameters, so changing or freeing the parms handle after
// IDEALIZE_create_trial does not alter what IDEALIZE_check looks at.
struct IDEALIZE_trial_s {
    int cls = 0;
    IDEALIZE_parms_s parms;
    unsigned int entity = 0, bound_1 = 0, bound_2 = 0;
};

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace hk = host::kernel;
namespace ho = host::objects;

// ---- handles the caller owns (not model state) ----
std::set<const void*>& idl_live_handles() {
    // Made on the heap and not deleted, so it still stands while other static objects are torn
    // down. The handles live outside the model: restoring a snapshot neither revives nor removes
    // one.
    static auto* const s = new std::set<const void*>;
    return *s;
}
template <class T>
T* idl_need_handle(const Call& call, T* handle) {
    if (!handle || !idl_live_handles().count(handle))
        call.fail(IDEALIZE_ERR_BAD_HANDLE, "%p is no live idealization handle", static_cast<const void*>(handle));
    return handle;
}
template <class T>
T* idl_own(T* made) {
    idl_live_handles().insert(made);
    return made;
}
template <class T>
void idl_drop(T* handle) {
    idl_live_handles().erase(handle);
    delete handle;
}

// ---- the features' data (model state) ----
struct Idealize {
    tag_t hole = 0, blend = 0;        // limit expressions (0: none)
    // Runs parallel to keep_tags, which is shorter when the record came from a part file; readers
    // test the index and fall back to tag 0, that is, to the object.
    std::vector<tag_t> keep;          // faces to keep (objects)
    bool on_region = false;
    tag_t seed = 0, bound_1 = 0, bound_2 = 0;
    int with_bounds = 0;
    tag_t body = 0;                   // the body object
    std::vector<tag_t> failing;       // failing edges (objects)
    // The kernel tags of the faces kept and of the region's faces: a face
    // that the feature takes off and gets back when the body is made again
    // keeps its kernel tag but not its object. 0: not known (read from a
    // part file), the object's face then.
    std::vector<int> keep_tags;
    int seed_tag = 0, bound_1_tag = 0, bound_2_tag = 0;
};
host::TagTable<Idealize>& idealizations() {
    static auto* const t = new host::TagTable<Idealize>("idealization features");
    return *t;
}
const bool idl_table_made = (idealizations(), true);

const Idealize* idealize_of(tag_t feature) {
    const hf::Record* r = feature && ho::is_alive(feature) ? hf::find(feature) : nullptr;
    return r && r->kind == IDEALIZE_KIND ? idealizations().find(feature) : nullptr;
}

// ---- finding holes and blends ----
bool idl_contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

std::vector<int> idl_around(int entity, int cls) {
    int* e = nullptr;
    int n = 0;
    // A failed question reads as no neighbours. The kernel's array is copied and freed here, so
    // callers hold plain vectors.
    if (KI_idcoen_sm(entity, cls, &e, &n) != 0) return {};
    std::vector<int> out(e, e + n);
    SM_free(e);
    return out;
}

int idl_live_entity(tag_t object) { return object && ho::is_alive(object) ? hk::entity_of(object) : 0; }

// A face by its kernel tag while a face has it, else by its object.
int idl_face(tag_t object, int kernel_tag) {
    if (kernel_tag != 0 && hk::object_of(kernel_tag) != 0) return kernel_tag;
    return idl_live_entity(object);
}
int idl_tag_of(tag_t object) { return idl_live_entity(object); }
// The object of a face now (the one given when no face has its tag).
tag_t idl_object_now(tag_t object, int kernel_tag) {
    const tag_t now = kernel_tag != 0 ? hk::object_of(kernel_tag) : 0;
    return now != 0 ? now : object;
}

double idl_value(tag_t exp) {
    double v = 0;
    // 0 stands for no expression, a dead one or one that does not evaluate. Sizes are compared
    // with a strict less-than, so a limit of 0 takes nothing off.
    if (exp == 0 || !ho::is_alive(exp) || EXP_ask_value_of_exp(exp, &v) != 0) return 0;
    return v;
}

struct IdlFace {
    int face = 0;
    int type = 0;
    std::array<double, 3> point{}, axis{};
    double radius = 0, radius2 = 0;
};

double idl_dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Points of the face over its parameter box (n x n), with their normals.
std::vector<std::array<double, 6>> idl_samples(int face, int n) {
    double box[4];
    ZQ_FACE_ask_uv_box(face, box);
    std::vector<std::array<double, 6>> out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Samples sit at cell middles, off the box's borders: n = 1 gives the one middle
            // point, n = 2 the points a quarter and three quarters along. The box is walked, not
            // the face's outline within it.
            const double u = box[0] + (box[1] - box[0]) * (i + 0.5) / n;
            const double v = box[2] + (box[3] - box[2]) * (j + 0.5) / n;
            double eval[18] = {}, normal[3] = {};
            ZQ_SURF_eval(face, u, v, 0, eval, normal);
            out.push_back({eval[0], eval[1], eval[2], normal[0], normal[1], normal[2]});
        }
    return out;
}

// The part of p - point across the axis (unit).
std::array<double, 3> idl_across(const double* p, const IdlFace& f) {
    // Subtracting the share along the axis needs a unit axis. With the point at the origin and the
    // axis along z, p = (3, 4, 5) gives (3, 4, 0), whose length 5 is the distance from the axis.
    const double d[3] = {p[0] - f.point[0], p[1] - f.point[1], p[2] - f.point[2]};
    const double along = idl_dot(d, f.axis.data());
    return {d[0] - along * f.axis[0], d[1] - along * f.axis[1], d[2] - along * f.axis[2]};
}

// True when the cylinder face looks at its axis.
bool idl_looks_inward(const IdlFace& f) {
    // One sample will do, as a cylinder's normals all point to the axis or all away from it. A
    // negative product of the radial direction and the face's normal means that the face looks at
    // the axis, as a hole's wall does.
    const auto s = idl_samples(f.face, 1)[0];
    const auto r = idl_across(s.data(), f);
    return r[0] * s[3] + r[1] * s[4] + r[2] * s[5] < 0;
}

// The angles round the axis that the faces cover, in 20 degree bins (a
// face is sampled at most 15 degrees apart).
bool idl_full_ring(const std::vector<IdlFace>& faces) {
    // A face that goes all the way round has its 24 samples 15 degrees apart, less than the width
    // of a bin, so no bin is missed by chance. A quarter round that starts at angle 0 fills bins 0
    // to 4 and leaves 13 empty.
    std::vector<bool> bins(18, false);
    // Two directions across the axis.
    const IdlFace& f0 = faces[0];
    double x[3] = {1, 0, 0};
    // Starting from the x direction fails when the axis nearly is x, as almost nothing remains
    // after taking off the part along it; y is used then. What is left before scaling is at least
    // about 0.43 long.
    if (std::fabs(f0.axis[0]) > 0.9) x[0] = 0, x[1] = 1;
    const double a = idl_dot(x, f0.axis.data());
    double e1[3] = {x[0] - a * f0.axis[0], x[1] - a * f0.axis[1], x[2] - a * f0.axis[2]};
    const double l = std::sqrt(idl_dot(e1, e1));
    for (double& c : e1) c /= l;
    const double e2[3] = {f0.axis[1] * e1[2] - f0.axis[2] * e1[1], f0.axis[2] * e1[0] - f0.axis[0] * e1[2],
                          f0.axis[0] * e1[1] - f0.axis[1] * e1[0]};
    for (const IdlFace& f : faces)
        for (const auto& s : idl_samples(f.face, 24)) {
            const auto r = idl_across(s.data(), f0);
            double angle = std::atan2(idl_dot(r.data(), e2), idl_dot(r.data(), e1)) * 180.0 / M_PI;
            // atan2 answers -180 to 180; shifted, -30 becomes 330 and falls in bin 16. The min
            // below catches a tiny negative angle that rounds to exactly 360 and would index bin
            // 18.
            if (angle < 0) angle += 360.0;
            bins[std::min(17, static_cast<int>(angle / 20.0))] = true;
        }
    return std::all_of(bins.begin(), bins.end(), [](bool b) { return b; });
}

bool idl_same_cylinder(const IdlFace& a, const IdlFace& b) {
    // The radius tolerance is relative above 1 and absolute below. Axes may run opposite ways,
    // hence the inner fabs, and b's point must lie on a's axis line; where along it does not
    // matter, so the split faces of one bore match.
    if (std::fabs(a.radius - b.radius) > 1e-6 * std::max(1.0, a.radius)) return false;
    if (std::fabs(std::fabs(idl_dot(a.axis.data(), b.axis.data())) - 1.0) > 1e-9) return false;
    const auto r = idl_across(b.point.data(), a);
    return std::sqrt(idl_dot(r.data(), r.data())) < 1e-6;
}

// One hole or blend: its faces and its size (a hole's diameter, a blend's
// radius).
struct IdlDetail {
    std::vector<int> faces;
    bool hole = false;
    double size = 0;
};

// The region's faces (kernel tags) on the body as it is.
std::vector<int> idl_region_faces(const Idealize& d) {
    // No seed left means an empty region, and idl_below_limits then takes nothing. Bounds that are
    // gone are dropped; with none left the region is the seed alone.
    const int seed = idl_face(d.seed, d.seed_tag);
    if (seed == 0) return {};
    std::vector<int> bounds;
    for (const int e : {idl_face(d.bound_1, d.bound_1_tag), idl_face(d.bound_2, d.bound_2_tag)})
        if (e != 0) bounds.push_back(e);
    if (bounds.empty()) return {seed};
    // Grows over shared edges and stops at the bounding faces. In a row of faces A, B, C, D with
    // seed A and bound C the region is A and B, and C joins it when with_bounds is set. Where the
    // bounds do not close the seed in, the growth goes round them.
    std::vector<int> region{seed}, todo{seed};
    while (!todo.empty()) {
        const int f = todo.back();
        todo.pop_back();
        for (int e : idl_around(f, ZQ_CLASS_EDGE))
            for (int g : idl_around(e, ZQ_CLASS_FACE))
                if (!idl_contains(region, g) && !idl_contains(bounds, g)) {
                    region.push_back(g);
                    todo.push_back(g);
                }
    }
    if (d.with_bounds)
        for (int b : bounds)
            if (!idl_contains(region, b)) region.push_back(b);
    return region;
}

// Every hole and blend of the body (with their sizes). Cylinder faces are
// grouped by their cylinder and the way they look (at the axis or away):
// a full ring looking in is a hole (with the faces lying wholly inside it,
// a floor), a full ring looking out a boss or shaft (no detail); the faces
// of a ring that is not full are blends.
std::vector<IdlDetail> idl_details(int body) {
    std::vector<std::pair<IdlFace, bool>> cylinders;  // the face, looking in
    std::vector<IdlDetail> out;
    const std::vector<int> faces = hk::faces_of(body);
    for (int face : faces) {
        IdlFace f;
        f.face = face;
        int sense = 0;
        ZQ_FACE_ask_data(face, &f.type, f.point.data(), f.axis.data(), &f.radius, &f.radius2, &sense);
        // A torus counts as a blend whatever its extent. Cylinders wait, since one face alone does
        // not show whether its ring is closed.
        if (f.type == ZQ_SURF_CYLINDER) cylinders.emplace_back(f, idl_looks_inward(f));
        else if (f.type == ZQ_SURF_TORUS) out.push_back(IdlDetail{{face}, false, f.radius2});
    }
    std::vector<bool> used(cylinders.size(), false);
    for (std::size_t i = 0; i < cylinders.size(); ++i) {
        if (used[i]) continue;
        std::vector<IdlFace> group{cylinders[i].first};
        const bool inward = cylinders[i].second;
        used[i] = true;
        // Two half cylinders of one bore are gathered here, so that together they make a full
        // ring. The way they look must match too, so an outward face of the same radius and axis
        // stays in a group of its own.
        for (std::size_t j = i + 1; j < cylinders.size(); ++j)
            if (!used[j] && cylinders[j].second == inward && idl_same_cylinder(cylinders[i].first, cylinders[j].first)) {
                group.push_back(cylinders[j].first);
                used[j] = true;
            }
        if (!idl_full_ring(group)) {
            // An open ring gives one blend per face, each sized by its radius, so that one face
            // the kernel refuses does not hold back the others.
            for (const IdlFace& f : group) out.push_back(IdlDetail{{f.face}, false, f.radius});
            continue;
        }
        if (!inward) continue;
        IdlDetail hole{{}, true, 2 * group[0].radius};
        for (const IdlFace& f : group) hole.faces.push_back(f.face);
        for (int face : faces) {
            if (idl_contains(hole.faces, face)) continue;
            // A face joins when no edge of it borders a face outside the hole. The flat end of a
            // blind hole does; the top of a block, which also borders the block's sides, stays
            // out.
            bool inside = true;
            for (int e : idl_around(face, ZQ_CLASS_EDGE))
                for (int g : idl_around(e, ZQ_CLASS_FACE))
                    if (g != face && !idl_contains(hole.faces, g)) inside = false;
            if (inside) hole.faces.push_back(face);
        }
        out.push_back(std::move(hole));
    }
    return out;
}

// The details the feature takes off: below its limits, in its region,
// holding no face to keep. `all` takes every size.
std::vector<IdlDetail> idl_below_limits(int body, const Idealize& d, bool all) {
    const double hole = idl_value(d.hole), blend = idl_value(d.blend);
    std::vector<int> keep;
    for (std::size_t i = 0; i < d.keep.size(); ++i)
        if (const int e = idl_face(d.keep[i], i < d.keep_tags.size() ? d.keep_tags[i] : 0)) keep.push_back(e);
    const std::vector<int> region = d.on_region ? idl_region_faces(d) : std::vector<int>{};
    std::vector<IdlDetail> out;
    for (IdlDetail& x : idl_details(body)) {
        // The comparison is strict: with a hole limit of 6, a radius of 2.5 (size 5) is taken off
        // and a radius of 3 (size 6) stays. Without an expression for its kind a detail does not
        // count as small.
        const bool small = x.hole ? (d.hole != 0 && x.size < hole) : (d.blend != 0 && x.size < blend);
        if (!all && !small) continue;
        // One face to keep spares the whole detail; the region test below asks that all of its
        // faces lie inside. Both hold for `all` too, which lifts the size test alone.
        if (std::any_of(x.faces.begin(), x.faces.end(), [&](int f) { return idl_contains(keep, f); })) continue;
        if (d.on_region &&
            !std::all_of(x.faces.begin(), x.faces.end(), [&](int f) { return idl_contains(region, f); }))
            continue;
        out.push_back(std::move(x));
    }
    return out;
}

std::vector<int> idl_flat(const std::vector<IdlDetail>& details) {
    std::vector<int> out;
    for (const IdlDetail& x : details) out.insert(out.end(), x.faces.begin(), x.faces.end());
    return out;
}

int idl_step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// Runs f; a kernel failure is answered (and acknowledged), not raised.
template <class F>
int idl_try(F&& f) {
    const int code = hf::caught(std::forward<F>(f));
    if (code != 0) ERROR_acknowledge_handled(code);
    return code;
}

// The step takes the faces (none: it is skipped) and the body is made again.
void idl_set_step(int body, int step, const std::vector<int>& faces) {
    // The regenerate comes last, as it is what applies the new faces and the skip flag. Callers
    // that catch a failure here set the step again, as the refused faces were already handed to
    // it.
    if (faces.empty()) {
        ZQ_BODY_skip_step(body, step, 1);
    } else {
        ZQ_BODY_set_step_refs(body, step, static_cast<int>(faces.size()), faces.data());
        ZQ_BODY_skip_step(body, step, 0);
    }
    ZQ_BODY_regenerate(body);
}

// Finds the details below the limits again on the body before the feature
// and takes off those the kernel can; the others' edges are the failing
// edges.
void idl_rebuild(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    const Idealize* d = idealizations().find(feature);
    if (!r || !d) return;
    const int body = idl_live_entity(d->body);
    if (body == 0) return;
    std::vector<IdlDetail> failing;
    // A feature that got no step can take nothing off: all that is below the limits counts as
    // failing.
    if (r->step < 1) {
        failing = idl_below_limits(body, *d, false);
    } else {
        // With the step skipped, the regenerated body shows the faces it had taken off. Without
        // this a changed limit would be tested against a body whose small details are gone
        // already.
        ZQ_BODY_skip_step(body, r->step, 1);
        ZQ_BODY_regenerate(body);
        const std::vector<IdlDetail> wanted = idl_below_limits(body, *d, false);
        std::vector<int> taken = idl_flat(wanted);

        // One try with all faces comes first. On a refusal the faces are added detail by detail,
        // keeping what worked: of A, B, C with B refused, the tries are A, then A and B, then A
        // and C, and B ends up failing.
        if (!taken.empty() && idl_try([&] { idl_set_step(body, r->step, taken); }) != 0) {
            // One detail at a time: those the kernel cannot take off stay.
            taken.clear();
            idl_set_step(body, r->step, {});
            for (const IdlDetail& x : wanted) {
                std::vector<int> more = taken;
                more.insert(more.end(), x.faces.begin(), x.faces.end());
                if (idl_try([&] { idl_set_step(body, r->step, more); }) == 0) taken = std::move(more);
                else failing.push_back(x);
            }
        }
        // Set once more because the last try may have been a refused one; the body must end with
        // the faces that worked.
        idl_set_step(body, r->step, taken);
        // build_idealize reads these refs when the update makes the step again, so the record has
        // to follow what was really taken. With nothing taken the old refs stay.
        if (!taken.empty()) hf::detail::edit(feature)->refs = taken;
    }
    // Asked after the last regenerate, while the failing details still stand on the body. An edge
    // between two failing faces is listed once.
    std::vector<tag_t> edges;
    for (const IdlDetail& x : failing)
        for (int f : x.faces)
            for (int e : idl_around(f, ZQ_CLASS_EDGE))
                if (const tag_t o = hk::object_of(e); o && std::find(edges.begin(), edges.end(), o) == edges.end())
                    edges.push_back(o);
    if (edges != d->failing) idealizations().edit(feature)->failing = std::move(edges);
}

// The step takes the faces of its record (made again by the update; the
// feature then finds its details again).
void build_idealize(const Call& call, hf::Record& r, const std::vector<double>&) {
    const int body = hk::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the idealization's body has no kernel body");
    ZQ_BODY_remove_faces(body, static_cast<int>(r.refs.size()), r.refs.data());
    // The removal has just added a step, so its index is the count less one: with 4 steps now,
    // step 3.
    r.step = idl_step_count(body) - 1;
}
std::vector<std::pair<int, double>> idl_no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

const bool idl_kind_made = [] {
    hf::register_kind({IDEALIZE_KIND, {}, 0, 1, 1 << 20, true, build_idealize, idl_no_numbers});
    hf::register_data_beside(IDEALIZE_KIND, nullptr);
    return true;
}();

// At every update, after the bodies are made again: each idealization finds
// its details again.
void follow_idealizations() {
    if (idealizations().size() == 0) return;
    // Inactive and detached features are passed over, so their failing edges stay as last found.
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t f : hf::features_of_part(part))
            if (idealize_of(f) && !hf::is_inactive(f) && !hf::find(f)->detached) idl_rebuild(f);
}
const bool idl_followed = (hf::add_follower(follow_idealizations), true);

// The feature on the body: its step made from the details below the limits
// (or, with none the kernel can take, any detail: the step waits skipped),
// then its details found as at an update. No step at all when the kernel
// can take off no detail of the body.
tag_t idl_create(const Call& call, Idealize d) {
    const int body = idl_live_entity(d.body);
    if (body == 0) call.fail(IDEALIZE_ERR_CLASS, "the idealization has no body");
    const tag_t part = ho::require(d.body).part;
    const host::ModelSnapshot snapshot = host::snapshot_model();
    try {
        // What counts here is getting a step made; idl_rebuild replaces its faces afterwards. With
        // A and B below the limits and C above, the tries are A with B, then A, B, and then A, B,
        // C one by one. Details with a kept face or a face outside the region are not tried even
        // in the last round.
        std::vector<std::vector<int>> tries;
        const std::vector<IdlDetail> wanted = idl_below_limits(body, d, false);
        if (!wanted.empty()) tries.push_back(idl_flat(wanted));
        for (const IdlDetail& x : wanted) tries.push_back(x.faces);
        for (const IdlDetail& x : idl_below_limits(body, d, true)) tries.push_back(x.faces);
        tag_t made = 0;
        for (const std::vector<int>& faces : tries) {
            std::vector<tag_t> refs;
            for (int f : faces) refs.push_back(hk::object_of(f));
            const int code = hf::create_built(part, IDEALIZE_KIND, {}, {}, refs, d.body, FEAT_SIGN_NEW, &made);
            if (code == 0) break;
            // The kernel could not take these faces off: the next try.
            ERROR_acknowledge_handled(code);
            made = 0;
        }
        if (made == 0) made = hf::create(part, IDEALIZE_KIND);
        // Has to be stored before idl_rebuild, which looks the record up by the feature's tag and
        // returns without a word when there is none.
        idealizations()[made] = std::move(d);
        idl_rebuild(made);
        return made;
    } catch (...) {
        host::restore_model(snapshot);
        throw;
    }
}

bool idl_is_face_of(tag_t face, int body) {
    const int e = idl_live_entity(face);
    if (e == 0 || !ES_solid_is_a_face(face)) return false;
    int b = 0;
    ZQ_ENTITY_ask_body(e, &b);
    return b == body;
}

int idl_body_of(tag_t object) {
    const int e = idl_live_entity(object);
    if (e == 0) return 0;
    int b = 0;
    ZQ_ENTITY_ask_body(e, &b);
    return b;
}

Idealize idl_data(const IDEALIZE_parms_s& p) {
    Idealize d;
    d.hole = p.hole;
    d.blend = p.blend;
    d.keep = p.keep;
    // Asked now, while the faces are on the body: the tag is what finds a face again after the
    // feature has taken it off and the body was made anew.
    for (tag_t k : p.keep) d.keep_tags.push_back(idl_tag_of(k));
    return d;
}

const Idealize& idl_need_feature(const Call& call, tag_t feature) {
    const Idealize* d = idealize_of(feature);
    if (!d) call.fail(IDEALIZE_ERR_NOT_FEATURE, "%u is no idealization feature", feature);
    return *d;
}

// ---- part files ----
// Section "IDLZ": per idealization feature its two limit expressions, its
// faces to keep, u8 1 on a region, the seed and bounding faces, u8 the
// bounds' flag, its body and its failing edges (objects).
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

// Objects that are dead or do not go into the file are written as 0; in lists they are left out,
// so a list may come back shorter.
tag_t idl_written(const pf::SaveContext& ctx, tag_t o) { return o && ho::is_alive(o) && ctx.written(o) ? o : 0; }
std::vector<tag_t> idl_written(const pf::SaveContext& ctx, const std::vector<tag_t>& objects) {
    std::vector<tag_t> out;
    for (tag_t o : objects)
        if (idl_written(ctx, o)) out.push_back(o);
    return out;
}

void write_idealizations(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (idealize_of(f) && ctx.written(f)) rows.push_back(f);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t f) {
        // read_idealizations takes the fields in this same order. The kernel tags are not written,
        // so a loaded record finds its faces by their objects.
        const Idealize& d = *idealize_of(f);
        fields::put_object(row, ctx, idl_written(ctx, d.hole));
        fields::put_object(row, ctx, idl_written(ctx, d.blend));
        fields::put_objects(row, ctx, idl_written(ctx, d.keep));
        row.u8(d.on_region ? 1 : 0);
        fields::put_object(row, ctx, idl_written(ctx, d.seed));
        fields::put_object(row, ctx, idl_written(ctx, d.bound_1));
        fields::put_object(row, ctx, idl_written(ctx, d.bound_2));
        row.u8(static_cast<std::uint8_t>(d.with_bounds));
        fields::put_object(row, ctx, idl_written(ctx, d.body));
        fields::put_objects(row, ctx, idl_written(ctx, d.failing));
    });
}

void read_idealizations(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered first and entered after the last one is read, so a format error part way
    // leaves the table as it was.
    std::vector<std::pair<tag_t, Idealize>> read;
    pf::read_rows(in, ctx, {"idealization features", 4 * 9 + 2, false}, [&](tag_t f, pf::Reader& row) {
        if (ho::require(f).cls != OM_CLASS_FEATURE) throw pf::FormatError("an idealization row of no feature");
        Idealize d;
        d.hole = fields::get_object(row, ctx, "an idealization");
        d.blend = fields::get_object(row, ctx, "an idealization");
        d.keep = fields::get_objects(row, ctx, "an idealization");
        const std::uint8_t on_region = row.u8();
        if (on_region > 1) throw pf::FormatError("an idealization's region flag");
        d.on_region = on_region == 1;
        d.seed = fields::get_object(row, ctx, "an idealization");
        d.bound_1 = fields::get_object(row, ctx, "an idealization");
        d.bound_2 = fields::get_object(row, ctx, "an idealization");
        const std::uint8_t with_bounds = row.u8();
        if (with_bounds > 1) throw pf::FormatError("an idealization's bounds flag");
        d.with_bounds = with_bounds;
        d.body = fields::get_object(row, ctx, "an idealization");
        d.failing = fields::get_objects(row, ctx, "an idealization");
        read.emplace_back(f, std::move(d));
    });
    for (auto& [f, d] : read) idealizations()[f] = std::move(d);
}

const bool idl_section_registered =
    (pf::register_section({{'I', 'D', 'L', 'Z'}, write_idealizations, read_idealizations}), true);

unsigned int* idl_block(const std::vector<tag_t>& v) {
    if (v.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(v.size() * sizeof(unsigned int)));
    std::copy(v.begin(), v.end(), out);
    return out;
}

void idl_need_expression_parm(const Call& call, int parm) {
    if (parm != IDEALIZE_PARM_HOLE_DIAMETER && parm != IDEALIZE_PARM_BLEND_RADIUS)
        call.fail(IDEALIZE_ERR_BAD_PARM, "parameter %d takes no expression", parm);
}
void idl_need_faces_parm(const Call& call, int parm) {
    if (parm != IDEALIZE_PARM_KEEP_FACES) call.fail(IDEALIZE_ERR_BAD_PARM, "parameter %d takes no faces", parm);
}

}  // namespace

extern "C" {

IDEALIZE_parms_t* IDEALIZE_alloc_parms(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    return idl_own(new IDEALIZE_parms_s);
}

void IDEALIZE_free_parms(IDEALIZE_parms_t* parms) {
    auto call = HOST_ENTRY(parms);
    if (parms) idl_drop(idl_need_handle(call, parms));
}

unsigned int IDEALIZE_ask_parm(const IDEALIZE_parms_t* parms, int parm) {
    auto call = HOST_ENTRY(parms, parm);
    idl_need_handle(call, parms);
    idl_need_expression_parm(call, parm);
    return parm == IDEALIZE_PARM_HOLE_DIAMETER ? parms->hole : parms->blend;
}

void IDEALIZE_set_parm(IDEALIZE_parms_t* parms, int parm, unsigned int exp) {
    auto call = HOST_ENTRY(parms, parm, exp);
    idl_need_handle(call, parms);
    idl_need_expression_parm(call, parm);
    // 0 clears the limit. The value is not looked at here: it may change before it is used, and
    // IDEALIZE_check tests it.
    if (exp != 0 && (!ho::is_alive(exp) || !EXP_is_a_system_exp(exp)))
        call.fail(IDEALIZE_ERR_NOT_SYSTEM_EXP, "%u is no system expression", exp);
    (parm == IDEALIZE_PARM_HOLE_DIAMETER ? parms->hole : parms->blend) = exp;
}

int IDEALIZE_ask_parm_faces(const IDEALIZE_parms_t* parms, int parm, unsigned int** faces) {
    auto call = HOST_ENTRY(parms, parm, faces);
    call.need(faces, "the faces output");
    idl_need_handle(call, parms);
    idl_need_faces_parm(call, parm);
    *faces = idl_block(parms->keep);
    return static_cast<int>(parms->keep.size());
}

void IDEALIZE_set_parm_faces(IDEALIZE_parms_t* parms, int parm, int count, const unsigned int faces[]) {
    auto call = HOST_ENTRY(parms, parm, count, faces);
    idl_need_handle(call, parms);
    idl_need_faces_parm(call, parm);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a face count of %d", count);
    if (count > 0) call.need(faces, "the faces");
    // All faces are checked before the list is replaced, so one bad face leaves the earlier list
    // whole. A count of 0 empties it, and faces may be null then.
    for (int i = 0; i < count; ++i)
        if (!ho::is_alive(faces[i]) || !ES_solid_is_a_face(faces[i]))
            call.fail(IDEALIZE_ERR_KEEP_FACE, "%u is no face", faces[i]);
    parms->keep.assign(faces, faces + count);
}

IDEALIZE_region_t* IDEALIZE_alloc_region(unsigned int seed, unsigned int bound_1, unsigned int bound_2,
                                         int with_bounds) {
    auto call = HOST_ENTRY(seed, bound_1, bound_2, with_bounds);
    if (with_bounds != 0 && with_bounds != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a bounds flag of %d", with_bounds);
    return idl_own(new IDEALIZE_region_s{seed, bound_1, bound_2, with_bounds});
}

void IDEALIZE_free_region(IDEALIZE_region_t* region) {
    auto call = HOST_ENTRY(region);
    if (region) idl_drop(idl_need_handle(call, region));
}

void IDEALIZE_ask_region(const IDEALIZE_region_t* region, unsigned int* seed, unsigned int* bound_1,
                         unsigned int* bound_2, int* with_bounds) {
    auto call = HOST_ENTRY(region, seed, bound_1, bound_2);
    idl_need_handle(call, region);
    if (seed) *seed = region->seed;
    if (bound_1) *bound_1 = region->bound_1;
    if (bound_2) *bound_2 = region->bound_2;
    if (with_bounds) *with_bounds = region->with_bounds;
}

int IDEALIZE_class_of(unsigned int entity, int region) {
    [[maybe_unused]] auto call = HOST_ENTRY(entity, region);
    const int body = idl_body_of(entity);
    int type = 0;
    if (body) ZQ_BODY_ask_type(body, &type);
    const bool sheet = type == ZQ_BODY_SHEET;
    if (region) return sheet ? IDEALIZE_CLASS_REGION_SHEET : IDEALIZE_CLASS_REGION_SOLID;
    return sheet ? IDEALIZE_CLASS_BODY_SHEET : IDEALIZE_CLASS_BODY_SOLID;
}

IDEALIZE_trial_t* IDEALIZE_create_trial(int cls, const IDEALIZE_parms_t* parms, unsigned int entity,
                                        unsigned int bound_1, unsigned int bound_2) {
    auto call = HOST_ENTRY(cls, parms, entity, bound_1);
    idl_need_handle(call, parms);
    if (cls < IDEALIZE_CLASS_BODY_SHEET || cls > IDEALIZE_CLASS_REGION_SOLID)
        call.fail(HOST_ERR_BAD_ARGUMENT, "no idealization class %d", cls);
    return idl_own(new IDEALIZE_trial_s{cls, *parms, entity, bound_1, bound_2});
}

int IDEALIZE_check(const IDEALIZE_trial_t* trial, int mode) {
    auto call = HOST_ENTRY(trial, mode);
    idl_need_handle(call, trial);
    // Findings are answered as codes, not raised; a bad handle still raises. The first one found
    // is answered, in the order mode, class, limits, faces to keep, bounds. The create routines do
    // not call this check.
    if (mode != 1) return IDEALIZE_ERR_BAD_MODE;
    // Counts on the region classes being numbered above the body classes.
    const bool region = trial->cls >= IDEALIZE_CLASS_REGION_SHEET;
    const int body = idl_body_of(trial->entity);
    const bool is_face = trial->entity && ho::is_alive(trial->entity) && ES_solid_is_a_face(trial->entity);
    const bool is_body = trial->entity && ho::is_alive(trial->entity) && ES_solid_is_a_body(trial->entity);
    int type = 0;
    if (body) ZQ_BODY_ask_type(body, &type);
    const bool sheet = trial->cls == IDEALIZE_CLASS_BODY_SHEET || trial->cls == IDEALIZE_CLASS_REGION_SHEET;
    if (body == 0 || (region ? !is_face : !is_body) || type != (sheet ? ZQ_BODY_SHEET : ZQ_BODY_SOLID))
        return IDEALIZE_ERR_CLASS;
    if (trial->parms.hole == 0 && trial->parms.blend == 0) return IDEALIZE_ERR_NO_LIMIT;
    for (tag_t exp : {trial->parms.hole, trial->parms.blend}) {
        if (exp == 0) continue;
        double v = 0;
        // A limit of 0 passes, though it takes nothing off; negative, infinite and NaN values do
        // not.
        if (!ho::is_alive(exp) || EXP_ask_value_of_exp(exp, &v) != 0 || !std::isfinite(v) || v < 0)
            return IDEALIZE_ERR_BAD_LIMIT;
    }
    for (tag_t k : trial->parms.keep)
        if (!idl_is_face_of(k, body)) return IDEALIZE_ERR_KEEP_FACE;
    // A bound of 0 means none and is passed over. The seed needs no test here, having been found
    // to be a face above.
    if (region)
        for (tag_t b : {trial->bound_1, trial->bound_2})
            if (b != 0 && !idl_is_face_of(b, body)) return IDEALIZE_ERR_BAD_REGION;
    return 0;
}

void IDEALIZE_delete_trial(IDEALIZE_trial_t* trial) {
    auto call = HOST_ENTRY(trial);
    if (trial) idl_drop(idl_need_handle(call, trial));
}

unsigned int IDEALIZE_create_body_frec(unsigned int body, const IDEALIZE_parms_t* parms) {
    auto call = HOST_ENTRY(body, parms);
    idl_need_handle(call, parms);
    if (!body || !ho::is_alive(body) || !ES_solid_is_a_body(body))
        call.fail(IDEALIZE_ERR_CLASS, "%u is no body", body);
    Idealize d = idl_data(*parms);
    d.body = body;
    return idl_create(call, std::move(d));
}

unsigned int IDEALIZE_create_region_frec(const IDEALIZE_region_t* region, const IDEALIZE_parms_t* parms) {
    auto call = HOST_ENTRY(region, parms);
    idl_need_handle(call, region);
    idl_need_handle(call, parms);
    if (!region->seed || !ho::is_alive(region->seed) || !ES_solid_is_a_face(region->seed))
        call.fail(IDEALIZE_ERR_BAD_REGION, "%u is no face", region->seed);
    Idealize d = idl_data(*parms);
    d.on_region = true;
    d.seed = region->seed;
    d.bound_1 = region->bound_1;
    d.bound_2 = region->bound_2;
    d.with_bounds = region->with_bounds;
    // The kernel tags of seed and bounds are noted before the step is made, since the feature may
    // take these very faces off and idl_region_faces has to find them at the next update.
    d.seed_tag = idl_tag_of(d.seed);
    d.bound_1_tag = idl_tag_of(d.bound_1);
    d.bound_2_tag = idl_tag_of(d.bound_2);
    d.body = ES_solid_ask_body(region->seed);
    return idl_create(call, std::move(d));
}

int IDEALIZE_ask_frec_failing_edges(unsigned int feature, unsigned int** edges) {
    auto call = HOST_ENTRY(feature, edges);
    const Idealize& d = idl_need_feature(call, feature);
    // Edges may have died since the last search; they are left out, and the count matches the
    // block handed back. A null edges asks for the count alone.
    std::vector<tag_t> live;
    for (tag_t e : d.failing)
        if (ho::is_alive(e)) live.push_back(e);
    if (edges) *edges = idl_block(live);
    return static_cast<int>(live.size());
}

void IDEALIZE_ask_frec(unsigned int feature, IDEALIZE_region_t** region, unsigned int* body,
                       IDEALIZE_parms_t** parms) {
    auto call = HOST_ENTRY(feature, region, body, parms);
    const Idealize& d = idl_need_feature(call, feature);
    IDEALIZE_region_s* made_region = nullptr;
    // A feature on a whole body answers a null region. The faces are given as their objects of
    // now, which may differ from those stored.
    if (region && d.on_region)
        made_region = new IDEALIZE_region_s{idl_object_now(d.seed, d.seed_tag), idl_object_now(d.bound_1, d.bound_1_tag),
                                            idl_object_now(d.bound_2, d.bound_2_tag), d.with_bounds};
    IDEALIZE_parms_s* made_parms = nullptr;
    // Both handles are made before either output is written, so a failed allocation here frees the
    // region and leaves the outputs as they were. They become the caller's, to be freed with
    // IDEALIZE_free_region and IDEALIZE_free_parms.
    try {
        std::vector<tag_t> keep;
        for (std::size_t i = 0; i < d.keep.size(); ++i)
            keep.push_back(idl_object_now(d.keep[i], i < d.keep_tags.size() ? d.keep_tags[i] : 0));
        if (parms) made_parms = new IDEALIZE_parms_s{d.hole, d.blend, std::move(keep)};
    } catch (...) {
        delete made_region;
        throw;
    }
    if (region) *region = made_region ? idl_own(made_region) : nullptr;
    if (parms) *parms = idl_own(made_parms);
    if (body) *body = d.body;
}

void IDEALIZE_edit_frec(unsigned int feature, const IDEALIZE_parms_t* parms, int update) {
    auto call = HOST_ENTRY(feature, parms, update);
    idl_need_feature(call, feature);
    idl_need_handle(call, parms);
    if (update != 0 && update != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "an update flag of %d", update);
    const host::ModelSnapshot snapshot = host::snapshot_model();
    try {
        Idealize& d = *idealizations().edit(feature);
        d.hole = parms->hole;
        d.blend = parms->blend;
        d.keep = parms->keep;
        // Tags of the former faces would otherwise pair with the new ones by index and lead to the
        // wrong faces.
        d.keep_tags.clear();
        for (tag_t k : parms->keep) d.keep_tags.push_back(idl_tag_of(k));
        UPDATE_log_object_to_update(feature);
        // 0 updates at once; 1 leaves the feature logged for a later update. The feature's region
        // and body settings are not changed by an edit.
        if (update == 0) {
            hf::update();
            // An update finds nothing of the body out of date when only the
            // limits changed: the feature finds its details again itself.
            if (!hf::is_inactive(feature)) idl_rebuild(feature);
        }
    } catch (...) {
        host::restore_model(snapshot);
        throw;
    }
}

int IDEALIZE_is_frec(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    return idealize_of(feature) ? 1 : 0;
}

}  // extern "C"

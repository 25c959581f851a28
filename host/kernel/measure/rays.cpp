// Rays cast at bodies, and sheets made of faces (rays.h).
#include "host/kernel/measure/rays.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"

namespace hd = host::kernel::detail;

namespace host::kernel {

namespace {

// Stands both for a box that is missed and for no hit so far, so plain comparisons cover these
// cases.
constexpr double kFar = std::numeric_limits<double>::infinity();

// The intersector is built once per face and used again for each ray. Perform changes its state,
// so targets cannot be shared between rays cast at the same time.
struct FaceTarget {
    int tag = 0;
    Bnd_Box box;
    std::unique_ptr<IntCurvesFace_Intersector> meet;
};

struct BodyTarget {
    Bnd_Box box;
    std::vector<FaceTarget> faces;
};

// Where the ray enters the box (its parameter, 0 when it starts inside),
// or infinity when it misses it.
double entry(const Bnd_Box& box, const Ray& ray) {
    if (box.IsVoid()) return kFar;
    double lo[3], hi[3];
    box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    // Narrows the parameter range axis by axis. From (0,3,3) along x, a box 2..4 on each axis
    // gives 2..4 and returns 2. Starting t0 at 0 yields 0 for a start inside and a miss for a box
    // behind.
    double t0 = 0, t1 = kFar;
    for (int i = 0; i < 3; ++i) {
        const double o = ray.from[static_cast<std::size_t>(i)], d = ray.along[static_cast<std::size_t>(i)];
        // A ray parallel to this pair of sides would divide by zero; its start alone decides
        // whether it can hit.
        if (std::abs(d) < 1e-300) {
            if (o < lo[i] || o > hi[i]) return kFar;
            continue;
        }
        double a = (lo[i] - o) / d, b = (hi[i] - o) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return kFar;
    }
    return t0;
}

BodyTarget target_of(const Call& call, int body) {
    const hd::Body b = hd::require_body(call, body);
    BodyTarget t;
    BRepBndLib::Add(b->shape, t.box);
    // The margin gives flat boxes some thickness, so that rounding in entry does not drop a face
    // the ray would meet.
    t.box.Enlarge(1e-6);
    for (TopExp_Explorer e(b->shape, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face f = TopoDS::Face(e.Current());
        FaceTarget ft;
        ft.tag = b->tag_of(f);
        BRepBndLib::Add(f, ft.box);
        ft.box.Enlarge(1e-6);
        ft.meet = std::make_unique<IntCurvesFace_Intersector>(f, 1e-7);
        t.faces.push_back(std::move(ft));
    }
    return t;
}

}  // namespace

std::array<double, 6> body_box(int body) {
    const Call call("body_box", nullptr);
    hd::ensure_started();
    const hd::Body b = hd::require_body(call, body);
    Bnd_Box box;
    BRepBndLib::Add(b->shape, box);
    std::array<double, 6> out{};
    // Get raises on a void box, so a body without extent returns six zeros.
    if (!box.IsVoid()) box.Get(out[0], out[1], out[2], out[3], out[4], out[5]);
    return out;
}

std::vector<int> first_faces_hit(const std::vector<int>& bodies, const std::vector<Ray>& rays) {
    const Call call("first_faces_hit", nullptr);
    hd::ensure_started();
    std::vector<BodyTarget> targets;
    targets.reserve(bodies.size());
    // The targets are built before any ray is cast: a bad tag ends the call at once, and the cost
    // of the intersectors is paid once for all rays.
    for (int body : bodies) targets.push_back(target_of(call, body));
    std::vector<int> hits(rays.size(), 0);
    std::vector<std::pair<double, std::size_t>> near;
    for (std::size_t r = 0; r < rays.size(); ++r) {
        const Ray& ray = rays[r];
        const double len = std::sqrt(ray.along[0] * ray.along[0] + ray.along[1] * ray.along[1] +
                                     ray.along[2] * ray.along[2]);
        // A ray without direction keeps its 0, so the hits stay aligned with the rays.
        if (len < 1e-300) continue;
        Ray unit = ray;
        // With unit length, box parameters and face parameters are both distances and can be
        // compared. With along (0,0,2), a box 6 away would otherwise enter at 3, while gp_Dir
        // normalises and reports the face at 6.
        for (double& d : unit.along) d /= len;
        near.clear();
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (const double t = entry(targets[i].box, unit); t < kFar) near.emplace_back(t, i);
        std::sort(near.begin(), near.end());
        const gp_Lin line(gp_Pnt(unit.from[0], unit.from[1], unit.from[2]),
                          gp_Dir(unit.along[0], unit.along[1], unit.along[2]));
        double best = kFar;
        int face = 0;
        for (const auto& [t_box, i] : near) {
            // The boxes are sorted by entry, so the ones left start farther off than the hit
            // already found.
            if (t_box > best) break;
            for (FaceTarget& f : targets[i].faces) {
                const double t_face = entry(f.box, unit);
                // A face cannot be hit before its box is entered. While nothing is found, best is
                // infinite and this also skips the boxes that are missed.
                if (t_face >= best) continue;
                // The search ends at the best hit so far; 1e100 stands in for infinity as a finite
                // bound.
                hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] { f.meet->Perform(line, 0.0, best == kFar ? 1e100 : best); });
                if (!f.meet->IsDone()) continue;
                for (int k = 1; k <= f.meet->NbPnt(); ++k) {
                    const double w = f.meet->WParameter(k);
                    // A start lying on a face counts as a hit at 0. With equal distances, as on a
                    // shared edge, the face found first stays.
                    if (w >= 0 && w < best) {
                        best = w;
                        face = f.tag;
                    }
                }
            }
        }
        hits[r] = face;
    }
    return hits;
}

}  // namespace host::kernel

extern "C" {

void ZQ_FACES_make_sheet(int n, const int faces[], int* sheet) {
    auto call = HOST_ENTRY(n, faces, sheet);
    call.need(sheet, "the sheet output");
    *sheet = 0;
    // The count is tested before the array, so a call with no faces gets this error whatever the
    // pointer is.
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces to make a sheet of");
    call.need(faces, "the faces");
    hd::ensure_started();
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    for (int i = 0; i < n; ++i) builder.Add(all, hd::require_sub(call, faces[i], ZQ_CLASS_FACE).shape);
    const TopoDS_Shape made = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
        // One copy of the whole keeps the edges the faces share shared.
        const TopoDS_Shape copy = BRepBuilderAPI_Copy(all).Shape();
        TopoDS_Shell shell;
        builder.MakeShell(shell);
        // Nothing is sewn here: faces that merely coincide along an edge, without sharing it, stay
        // unjoined in the shell.
        for (TopExp_Explorer e(copy, TopAbs_FACE); e.More(); e.Next()) builder.Add(shell, e.Current());
        return shell;
    });
    hd::Step s;
    s.result = made;
    // The names are made before the commit, because the step is moved into it.
    s.named = std::make_shared<hd::Named>(hd::name_result(made, {}, nullptr, s.names, false));
    *sheet = hd::commit_result(std::move(s));
}

}  // extern "C"

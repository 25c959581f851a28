// Two bodies at places of their own, on moved copies (placed_pairs.h).
#include "host/kernel/measure/placed_pairs.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"

namespace hd = host::kernel::detail;

namespace {

// A copy of the body moved by the matrix (a copy as it is for none): the
// kernel's algorithms mark the shapes they read, and the model's shapes
// stay as they are.
TopoDS_Shape moved_copy(const host::Call& call, int body, const double* m) {
    // Fetching the shape comes first, so a bad tag is reported ahead of a bad matrix. The copy is
    // made even without a matrix, with t left as the identity.
    const TopoDS_Shape shape = hd::require_body(call, body)->shape;
    gp_Trsf t;
    if (m) {
        // Elements 3, 7 and 11 hold the translation, so the rotation comes from the other nine,
        // row by row.
        const gp_Mat r(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
        const gp_Mat q = r.Multiplied(r.Transposed());
        // Both tests are needed. Mirroring z gives q as the identity but a determinant of -1,
        // while a shear with rows (1,1,0), (0,1,0), (0,0,1) has determinant 1 but q(1,1) = 2.
        bool rigid = std::fabs(r.Determinant() - 1.0) < 1e-9;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) rigid = rigid && std::fabs(q(i, j) - (i == j ? 1.0 : 0.0)) < 1e-9;
        if (!rigid) call.fail(KERNEL_ERR_DEGENERATE, "a placement that is no rigid motion");
        // gp_Trsf can also carry a scale or a mirror, so it would not refuse such a matrix by
        // itself; the check above has to come before this.
        t.SetValues(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
    }
    return hd::guarded(call, KERNEL_ERR_EXCEPTION,
                       [&] { return BRepBuilderAPI_Transform(shape, t, Standard_True).Shape(); });
}

}  // namespace

extern "C" void ZQ_BODY_ask_placed_common(int first, const double first_matrix[12], int second,
                                          const double second_matrix[12], int keep, double* volume, int* n,
                                          double centre[3], int** bodies, int* ifail) {
    auto call = HOST_ENTRY(first, second, keep);
    call.need(volume, "the volume output");
    call.need(n, "the count output");
    call.need(centre, "the centre output");
    call.need(bodies, "the bodies output");
    call.need(ifail, "the failure output");
    *volume = 0;
    *n = 0;
    // The outputs get their empty values before any work, so the early returns below leave a
    // complete answer behind.
    centre[0] = centre[1] = centre[2] = 0;
    *bodies = nullptr;
    *ifail = 0;
    hd::ensure_started();
    const TopoDS_Shape a = moved_copy(call, first, first_matrix);
    const TopoDS_Shape b = moved_copy(call, second, second_matrix);
    std::vector<TopoDS_Shape> solids;
    GProp_GProps all;
    try {
        BRepAlgoAPI_Common common;
        TopTools_ListOfShape args, tools;
        args.Append(a);
        tools.Append(b);
        common.SetArguments(args);
        common.SetTools(tools);
        common.SetNonDestructive(Standard_True);
        common.Build();
        // A failed boolean is reported through ifail and not raised, unlike a bad tag or matrix,
        // which moved_copy has dealt with by now.
        if (!common.IsDone() || common.HasErrors()) {
            *ifail = KERNEL_ERR_NOT_DONE;
            return;
        }
        for (TopExp_Explorer x(common.Shape(), TopAbs_SOLID); x.More(); x.Next()) {
            GProp_GProps p;
            // With unit density the mass is the volume. The limit of 1e-7 is thus in volume units,
            // and a solid of negative volume is left out too.
            BRepGProp::VolumeProperties(x.Current(), p);
            // A solid of no volume is where the bodies only touch.
            if (p.Mass() <= Precision::Confusion()) continue;
            // Adding weights each solid by its volume: volumes 2 at x = 0 and 6 at x = 4 give a
            // total of 8 and a centre at x = 3.
            all.Add(p);
            solids.push_back(x.Current());
        }
    } catch (const Standard_Failure&) {
        *ifail = KERNEL_ERR_NOT_DONE;
        // Solids found before the exception are dropped: the count, volume and bodies are written
        // only after the loop has ended.
        return;
    }
    *n = static_cast<int>(solids.size());
    // No common solid is a valid answer, so ifail stays 0 and the centre stays at the origin.
    if (solids.empty()) return;
    *volume = all.Mass();
    const gp_Pnt c = all.CentreOfMass();
    centre[0] = c.X();
    centre[1] = c.Y();
    centre[2] = c.Z();
    if (keep == 0) return;
    std::vector<int> made;
    for (const TopoDS_Shape& s : solids) {
        hd::BodyState body = hd::imported_body(call, s);
        // The tag is read before the body is moved into commit, as the moved-from state cannot be
        // relied on.
        made.push_back(body.tag);
        hd::commit(std::move(body), {}, false);
    }
    *bodies = static_cast<int*>(SM_alloc(made.size() * sizeof(int)));
    // At least one solid was kept here, so the array is never empty; it passes to the caller.
    std::memcpy(*bodies, made.data(), made.size() * sizeof(int));
}

extern "C" void ZQ_BODY_ask_placed_distance(int first, const double first_matrix[12], int second,
                                            const double second_matrix[12], double* distance, double point_1[3],
                                            double point_2[3]) {
    auto call = HOST_ENTRY(first, second);
    call.need(distance, "the distance output");
    call.need(point_1, "the first point output");
    call.need(point_2, "the second point output");
    hd::ensure_started();
    const TopoDS_Shape a = moved_copy(call, first, first_matrix);
    const TopoDS_Shape b = moved_copy(call, second, second_matrix);
    hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        BRepExtrema_DistShapeShape d(a, b);
        // The outputs are written only after this test, so without a solution they keep what the
        // caller had in them.
        if (!d.IsDone() || d.NbSolution() == 0) call.fail(KERNEL_ERR_NOT_DONE, "no distance between the bodies");
        *distance = d.Value();
        // Several pairs can be equally near, as between parallel faces; the first (indices start
        // at 1) is taken. Unit cubes 0..1 and 3..4 in x give distance 2, with points at x = 1 and
        // x = 3, both in the placed position.
        const gp_Pnt p = d.PointOnShape1(1), q = d.PointOnShape2(1);
        const double pa[3] = {p.X(), p.Y(), p.Z()}, pb[3] = {q.X(), q.Y(), q.Z()};
        std::memcpy(point_1, pa, sizeof pa);
        std::memcpy(point_2, pb, sizeof pb);
    });
}

// Where bodies touch (weld_contacts.h): the kernel's distances and its
// common of an edge with a body.
#include "host/kernel/ops/weld_contacts.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/step_support.h"

namespace hd = host::kernel::detail;

namespace {

void put(double* out, const gp_XYZ& v) {
    out[0] = v.X();
    out[1] = v.Y();
    out[2] = v.Z();
}

struct Stretch {
    double t0, t1;  // parameters on the edge's curve, t0 < t1
};

}  // namespace

extern "C" {

void ZQ_FACE_ask_point_distance(int face, const double point[3], double* distance, double foot[3], double normal[3]) {
    auto call = HOST_ENTRY(face, point, distance);
    call.need(point, "the point");
    call.need(distance, "the distance output");
    call.need(foot, "the foot output");
    call.need(normal, "the normal output");
    hd::need_finite(call, {point[0], point[1], point[2]});
    int cls = 0;
    const TopoDS_Shape s = hd::shape_of(call, face, &cls);
    if (cls != ZQ_CLASS_FACE) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no face", face);
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        const TopoDS_Vertex v = BRepBuilderAPI_MakeVertex(hd::point(point));
        BRepExtrema_DistShapeShape d(s, v);
        if (!d.IsDone() || d.NbSolution() < 1) call.fail(KERNEL_ERR_NO_ANSWER, "no distance to face %d", face);
        *distance = d.Value();
        const gp_Pnt p = d.PointOnShape1(1);
        put(foot, p.XYZ());
        // The outward normal at the foot: the surface's normal at its
        // parameters, turned with the face.
        const TopoDS_Face f = TopoDS::Face(s);
        double u = 0, w = 0;
        if (d.SupportTypeShape1(1) == BRepExtrema_IsInFace) {
            d.ParOnFaceS1(1, u, w);
        } else {
            // On an edge or vertex of the face: the parameters of the
            // nearest point of the surface.
            BRepExtrema_DistShapeShape onto(f, BRepBuilderAPI_MakeVertex(p));
            if (onto.IsDone() && onto.NbSolution() > 0 && onto.SupportTypeShape1(1) == BRepExtrema_IsInFace)
                onto.ParOnFaceS1(1, u, w);
            else {
                double u0, u1, w0, w1;
                BRepTools::UVBounds(f, u0, u1, w0, w1);
                u = (u0 + u1) / 2, w = (w0 + w1) / 2;
            }
        }
        BRepGProp_Face props(f);
        gp_Pnt at;
        gp_Vec n;
        props.Normal(u, w, at, n);  // turned with the face already
        if (n.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "face %d has no normal there", face);
        put(normal, n.Normalized().XYZ());
    });
}

void ZQ_EDGE_ask_contact(int edge, int body, double tolerance, int* n, double** ends) {
    auto call = HOST_ENTRY(edge, body, tolerance, ends);
    call.need(n, "the count output");
    call.need(ends, "the ends output");
    if (!(tolerance > 0) || !std::isfinite(tolerance))
        call.fail(KERNEL_ERR_DEGENERATE, "the tolerance %g is not positive", tolerance);
    int cls = 0;
    const TopoDS_Shape e = hd::shape_of(call, edge, &cls);
    if (cls != ZQ_CLASS_EDGE) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no edge", edge);
    const TopoDS_Shape b = hd::shape_of(call, body, &cls);
    if (cls != ZQ_CLASS_BODY) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no body", body);
    std::vector<Stretch> found;
    BRepAdaptor_Curve curve(TopoDS::Edge(e));
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        // The common of the edge with the body keeps the pieces of the edge
        // inside the body and on its faces.
        // On copies, non-destructive: the boolean sets flags of the shapes
        // it meets, and the body's shapes are what undo marks keep.
        BRepAlgoAPI_Common common;
        TopTools_ListOfShape arguments, tools;
        arguments.Append(BRepBuilderAPI_Copy(e).Shape());
        tools.Append(BRepBuilderAPI_Copy(b).Shape());
        common.SetArguments(arguments);
        common.SetTools(tools);
        common.SetFuzzyValue(tolerance);
        common.SetNonDestructive(Standard_True);
        common.SetRunParallel(Standard_False);
        common.Build();
        if (common.HasErrors() || !common.IsDone())
            call.fail(KERNEL_ERR_NOT_DONE, "the contact of edge %d failed", edge);
        for (TopExp_Explorer x(common.Shape(), TopAbs_EDGE); x.More(); x.Next()) {
            const TopoDS_Edge piece = TopoDS::Edge(x.Current());
            TopoDS_Vertex v0, v1;
            TopExp::Vertices(piece, v0, v1);
            if (v0.IsNull() || v1.IsNull()) continue;
            // The pieces lie on the edge's curve: their ends' parameters.
            double t[2];
            const TopoDS_Vertex vs[2] = {v0, v1};
            for (int i = 0; i < 2; ++i) {
                BRepExtrema_DistShapeShape d(vs[i], e);
                if (!d.IsDone() || d.NbSolution() < 1) call.fail(KERNEL_ERR_NO_ANSWER, "a contact end is off the edge");
                if (d.SupportTypeShape2(1) == BRepExtrema_IsOnEdge) d.ParOnEdgeS2(1, t[i]);
                else {
                    const gp_Pnt p = BRep_Tool::Pnt(vs[i]);
                    t[i] =
                        p.Distance(curve.Value(curve.FirstParameter())) < p.Distance(curve.Value(curve.LastParameter()))
                            ? curve.FirstParameter()
                            : curve.LastParameter();
                }
            }
            if (std::abs(t[1] - t[0]) < hd::kLinear) continue;
            found.push_back({std::min(t[0], t[1]), std::max(t[0], t[1])});
        }
    });
    // Joined where they meet (the common splits the edge where it crosses
    // the body's edges).
    std::sort(found.begin(), found.end(), [](const Stretch& a, const Stretch& b) { return a.t0 < b.t0; });
    std::vector<Stretch> joined;
    for (const Stretch& s : found) {
        if (!joined.empty() && curve.Value(joined.back().t1).Distance(curve.Value(s.t0)) <= tolerance)
            joined.back().t1 = std::max(joined.back().t1, s.t1);
        else joined.push_back(s);
    }
    *n = static_cast<int>(joined.size());
    *ends = nullptr;
    if (joined.empty()) return;
    auto* out = static_cast<double*>(SM_alloc(sizeof(double) * 6 * joined.size()));
    for (std::size_t i = 0; i < joined.size(); ++i) {
        put(out + 6 * i, curve.Value(joined[i].t0).XYZ());
        put(out + 6 * i + 3, curve.Value(joined[i].t1).XYZ());
    }
    *ends = out;
}

}  // extern "C"

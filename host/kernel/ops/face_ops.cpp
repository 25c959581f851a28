// The kernel's operations of the whole-body features (body_ops.h): the
// hollow with faces of their own thickness, the sew of two bodies at faces
// taken out of each, the division of a face by curves, each one step of the
// body's recipe; and a saved step run again on a body made anew.
#include "host/kernel/ops/face_ops.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepLib.hxx>
#include <BRepProj_Projection.hxx>
#include <BRepTools_History.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <BRepTools_ReShape.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Lin.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Precision.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/step_support.h"
#include "host/base/services/error.h"

namespace host::kernel::detail::steps {
extern const StepKind hollow_faces, sew_faces, subdivide_face, merge_faces, join_faces;
}  // namespace host::kernel::detail::steps

namespace host::kernel::detail {

namespace {

std::vector<TopoDS_Face> faces_of_tags(const Call& call, const Named* named, const std::vector<int>& tags) {
    std::vector<TopoDS_Face> out;
    for (const TopoDS_Shape& f : faces_by_tag(call, named, tags)) out.push_back(TopoDS::Face(f));
    return out;
}

// A thick solid whose faces of their own get their own offsets before the
// solid is made (the kernel's thick solid sets one offset for all).
class ThickByFaces : public BRepOffsetAPI_MakeThickSolid {
public:
    bool run(const TopoDS_Shape& before, const TopTools_ListOfShape& open, const std::vector<TopoDS_Face>& own,
             const std::vector<double>& values, double thickness) {
        myOffsetShape.Initialize(before, -thickness, 1e-6);
        for (TopTools_ListOfShape::Iterator it(open); it.More(); it.Next())
            myOffsetShape.AddFace(TopoDS::Face(it.Value()));
        for (std::size_t i = 0; i < own.size(); ++i) myOffsetShape.SetOffsetOnFace(own[i], -values[i]);
        myOffsetShape.MakeThickSolid();
        if (!myOffsetShape.IsDone()) return false;
        myShape = myOffsetShape.Shape();
        myLastUsedAlgo = OffsetAlgo_JOIN;
        Done();
        return true;
    }
};

void need_thickness(const Call& call, double t) {
    if (!(t > 0) || !std::isfinite(t)) call.fail(KERNEL_ERR_DEGENERATE, "a wall thickness of %g is not above 0", t);
}

}  // namespace

Copied::Copied(const TopoDS_Shape& from, const Named* from_named) {
    BRepBuilderAPI_Copy copier(from, Standard_True, Standard_False);
    shape = copier.Shape();
    if (from_named) named = *from_named;
    for (Sub& sub : named.faces) sub.shape = copier.ModifiedShape(sub.shape);
    for (Sub& sub : named.edges) sub.shape = copier.ModifiedShape(sub.shape);
}

// step.p: the wall thickness, the number of faces to open, then the
// thickness of each face of its own; step.refs: the faces to open, then
// the faces of their own.
void hollow_faces_step(const Call& call, Step& step, const TopoDS_Shape& shape, const Named* shape_named) {
    // The offset works on a copy (it widens tolerances).
    const Copied in(shape, shape_named);
    const TopoDS_Shape& before = in.shape;
    const Named* before_named = &in.named;
    const std::vector<double>& p = step.p;
    if (p.size() < 2) call.fail(KERNEL_ERR_BAD_PARAMETER, "a hollow takes its thickness and face count");
    const double thickness = p[0];
    need_thickness(call, thickness);
    const auto n_open = static_cast<std::size_t>(p[1]);
    if (n_open > step.refs.size() || p.size() - 2 != step.refs.size() - n_open)
        call.fail(KERNEL_ERR_BAD_PARAMETER, "the hollow's faces and thicknesses do not match");
    const std::vector<int> open_tags(step.refs.begin(), step.refs.begin() + static_cast<long>(n_open));
    const std::vector<int> own_tags(step.refs.begin() + static_cast<long>(n_open), step.refs.end());
    TopTools_ListOfShape open;
    for (const TopoDS_Face& f : faces_of_tags(call, before_named, open_tags)) open.Append(f);
    const std::vector<TopoDS_Face> own = faces_of_tags(call, before_named, own_tags);
    // Each face of its own may have been split: every piece takes the
    // thickness of the face it came from.
    std::vector<double> own_values;
    for (std::size_t i = 0; i < own_tags.size(); ++i) {
        need_thickness(call, p[2 + i]);
        const std::vector<TopoDS_Face> pieces = faces_of_tags(call, before_named, {own_tags[i]});
        for (std::size_t k = 0; k < pieces.size(); ++k) own_values.push_back(p[2 + i]);
    }
    TopoDS_Shape result;
    ThickByFaces thick;
    if (!open.IsEmpty()) {
        if (!thick.run(before, open, own, own_values, thickness))
            call.fail(KERNEL_ERR_NOT_DONE, "the hollow cannot be made");
        result = thick.Shape();
        if (result.ShapeType() == TopAbs_SHELL) result = BRepBuilderAPI_MakeSolid(TopoDS::Shell(result)).Solid();
    } else {
        // A closed hollow: the solid less the inward offset of its skin.
        BRepOffset_MakeOffset offset;
        offset.Initialize(before, -thickness, 1e-6);
        for (std::size_t i = 0; i < own.size(); ++i) offset.SetOffsetOnFace(own[i], -own_values[i]);
        offset.MakeOffsetShape();
        if (!offset.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the hollow's inner skin cannot be made");
        TopExp_Explorer sh(offset.Shape(), TopAbs_SHELL);
        if (!sh.More()) call.fail(KERNEL_ERR_NOT_DONE, "the hollow's inner skin cannot be made");
        BRepBuilderAPI_MakeSolid solid;
        for (TopExp_Explorer outer(before, TopAbs_SHELL); outer.More(); outer.Next())
            solid.Add(TopoDS::Shell(outer.Current()));
        TopoDS_Shell inner = TopoDS::Shell(sh.Current());
        inner.Reverse();
        solid.Add(inner);
        result = solid.Solid();
    }
    if (!BRepCheck_Analyzer(result).IsValid()) call.fail(KERNEL_ERR_INVALID_RESULT, "the hollow gives no valid body");
    GProp_GProps g;
    BRepGProp::VolumeProperties(result, g);
    if (!(g.Mass() > 0)) call.fail(KERNEL_ERR_INVALID_RESULT, "the hollow comes out inside out");
    step.result = result;
    step.named = std::make_shared<Named>(
        name_result(result, {before_named}, open.IsEmpty() ? nullptr : &thick, step.names, true));
}


namespace {

int count_of(const TopoDS_Shape& s, TopAbs_ShapeEnum kind) {
    int n = 0;
    for (TopExp_Explorer e(s, kind); e.More(); e.Next()) ++n;
    return n;
}

}  // namespace

// step.p: the tolerance, then the places of the tool's faces in its list
// of faces (places stay what they are in a part file, where tags are
// given anew); step.refs: the body's faces; step.other: the tool.
void sew_faces_step(const Call& call, Step& step, const TopoDS_Shape& shape, const Named* shape_named) {
    if (step.p.size() < 2 || step.refs.empty())
        call.fail(KERNEL_ERR_BAD_PARAMETER, "a sew of faces takes its tolerance and faces");
    const double tolerance = step.p[0];
    if (!(tolerance > 0)) call.fail(KERNEL_ERR_DEGENERATE, "the tolerance %g is not above 0", tolerance);
    const Copied body(shape, shape_named);
    const Copied tool(step.other, step.other_named.get());
    TopTools_MapOfShape gone;
    for (const TopoDS_Shape& f : faces_by_tag(call, &body.named, step.refs)) gone.Add(f);
    for (std::size_t i = 1; i < step.p.size(); ++i) {
        const double place = step.p[i];
        if (place < 0 || place >= static_cast<double>(tool.named.faces.size()))
            call.fail(KERNEL_ERR_NO_ENTITY, "the tool has no face %g", place);
        gone.Add(tool.named.faces[static_cast<std::size_t>(place)].shape);
    }
    BRepBuilderAPI_Sewing sewing(tolerance);
    for (const TopoDS_Shape* s : {&body.shape, &tool.shape})
        for (TopExp_Explorer f(*s, TopAbs_FACE); f.More(); f.Next())
            if (!gone.Contains(f.Current())) sewing.Add(f.Current());
    sewing.Perform();
    const TopoDS_Shape sewn = sewing.SewedShape();
    if (sewn.IsNull() || count_of(sewn, TopAbs_SHELL) != 1)
        call.fail(KERNEL_ERR_DISJOINT, "the bodies do not meet at the faces given");
    const TopoDS_Shell shell = TopoDS::Shell(TopExp_Explorer(sewn, TopAbs_SHELL).Current());
    TopoDS_Shape result = shell;
    if (BRep_Tool::IsClosed(shell)) {
        TopoDS_Solid solid = BRepBuilderAPI_MakeSolid(shell).Solid();
        BRepLib::OrientClosedSolid(solid);
        result = solid;
    } else if (body_type(shape) == ZQ_BODY_SOLID) {
        call.fail(KERNEL_ERR_DISJOINT, "the faces left do not close up into a solid");
    }
    need_valid(call, result);
    SewHistory history(sewing, &gone);
    finish_step(step, result, {&body.named, &tool.named}, &history);
}

// step.p: the projection; step.refs: the face; step.other: the wires.
void subdivide_face_step(const Call& call, Step& step, const TopoDS_Shape& shape, const Named* shape_named) {
    if (step.p.size() != 1 || step.refs.size() != 1)
        call.fail(KERNEL_ERR_BAD_PARAMETER, "a face division takes one face and its projection");
    const Copied in(shape, shape_named);
    // The face with the pieces it was split into since.
    const std::vector<TopoDS_Face> faces = faces_of_tags(call, &in.named, step.refs);
    TopoDS_Shape cutting = step.other;
    if (step.p[0] != 0) {
        BRepGProp_Face props(faces[0]);
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        props.Bounds(u0, u1, v0, v1);
        gp_Pnt middle;
        gp_Vec normal;
        props.Normal((u0 + u1) / 2, (v0 + v1) / 2, middle, normal);
        if (normal.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the face has no normal at its middle");
        BRep_Builder builder;
        TopoDS_Compound on_face;
        builder.MakeCompound(on_face);
        for (const TopoDS_Face& f : faces)
            for (TopExp_Explorer e(step.other, TopAbs_EDGE); e.More(); e.Next()) {
                BRepProj_Projection projection(e.Current(), f, gp_Dir(normal));
                if (projection.IsDone()) builder.Add(on_face, projection.Shape());
            }
        cutting = on_face;
    }
    if (count_of(cutting, TopAbs_EDGE) == 0) call.fail(KERNEL_ERR_NOT_DONE, "the curves do not meet the face");
    BRepAlgoAPI_Splitter splitter;
    const TopoDS_Shape result = divide_faces(call, splitter, in.shape, cutting, faces, "the face cannot be divided",
                                             "the curves do not divide the face");
    need_valid(call, result);
    finish_step(step, result, {&in.named}, &splitter);
}

}  // namespace host::kernel::detail

namespace hd = host::kernel::detail;


extern "C" void ZQ_BODY_hollow_faces(int body, double thickness, int n_open, const int open[], int n_own,
                                     const int own[], const double own_thickness[]) {
    auto call = HOST_ENTRY(body, thickness, n_open, n_own);
    if (n_open < 0 || n_own < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a negative count of faces");
    if (n_open > 0) call.need(open, "the faces to open");
    if (n_own > 0) {
        call.need(own, "the faces of their own thickness");
        call.need(own_thickness, "their thicknesses");
    }
    hd::Step step;
    step.kind = &hd::steps::hollow_faces;
    step.p = {thickness, static_cast<double>(n_open)};
    for (int i = 0; i < n_own; ++i) step.p.push_back(own_thickness[i]);
    step.refs.assign(open, open + n_open);
    for (int i = 0; i < n_own; ++i) step.refs.push_back(own[i]);
    hd::edit_body(call, body, std::move(step));
}

extern "C" void ZQ_BODY_sew_faces(int body, int n, const int faces[], int tool, int n_tool, const int tool_faces[],
                                  double tolerance) {
    auto call = HOST_ENTRY(body, n, tool, tolerance);
    if (n < 1 || n_tool < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces to sew");
    call.need(faces, "the body's faces");
    call.need(tool_faces, "the tool's faces");
    if (tool == body) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d is sewn to itself", body);
    const hd::Body t = hd::require_body(call, tool);
    hd::Step step;
    step.kind = &hd::steps::sew_faces;
    step.p = {tolerance};
    for (int i = 0; i < n_tool; ++i) {
        const auto& subs = t->named().faces;
        const auto at = std::find_if(subs.begin(), subs.end(), [&](const hd::Sub& f) { return f.tag == tool_faces[i]; });
        if (at == subs.end()) call.fail(KERNEL_ERR_NO_ENTITY, "kernel tag %d is no face of the tool", tool_faces[i]);
        step.p.push_back(static_cast<double>(at - subs.begin()));
    }
    step.refs.assign(faces, faces + n);
    step.other = t->shape;
    step.other_named = t->shared_named();
    hd::edit_body(call, body, std::move(step), {tool});
}

extern "C" void ZQ_BODY_edit_sew_faces(int body, int step, int n, const unsigned int faces[], int n_tool,
                                       const unsigned int tool_faces[], int refs[]) {
    auto call = HOST_ENTRY(body, step, n, n_tool);
    if (n < 0 || n_tool < 0 || n + n_tool < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces to sew");
    if (n > 0) {
        call.need(faces, "the body's faces");
        call.need(refs, "the references output");
    }
    if (n_tool > 0) call.need(tool_faces, "the tool's faces");
    const hd::Body old = hd::require_body(call, body);
    if (step < 1 || step >= static_cast<int>(old->steps.size()) || !old->steps[step]->is(hd::steps::sew_faces))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d is no sew of faces", step, body);
    const hd::Step& was = *old->steps[step];
    // The face of the object in the list (null for none).
    const auto face_of = [](const hd::Named* named, unsigned int object) -> const hd::Sub* {
        if (!named || object == 0) return nullptr;
        const auto at = std::find_if(named->faces.begin(), named->faces.end(),
                                     [&](const hd::Sub& f) { return f.object == object; });
        return at == named->faces.end() ? nullptr : &*at;
    };
    const hd::Named* before = old->steps[step - 1]->named.get();
    auto edited = std::make_shared<hd::Step>(was);
    if (n > 0) {
        edited->refs.clear();
        for (int i = 0; i < n; ++i) {
            const hd::Sub* f = face_of(before, faces[i]);
            if (!f) call.fail(KERNEL_ERR_NO_ENTITY, "object %u is no face of body %d before step %d", faces[i], body, step);
            edited->refs.push_back(f->tag);
        }
    }
    if (n_tool > 0) {
        edited->p.resize(1);
        for (int i = 0; i < n_tool; ++i) {
            const hd::Sub* f = face_of(was.other_named.get(), tool_faces[i]);
            if (!f) call.fail(KERNEL_ERR_NO_ENTITY, "object %u is no face of the tool", tool_faces[i]);
            edited->p.push_back(static_cast<double>(f - was.other_named->faces.data()));
        }
    }
    edited->edited = true;
    if (n > 0) std::copy(edited->refs.begin(), edited->refs.end(), refs);
    hd::BodyState b = *old;
    b.steps[step] = std::move(edited);
    hd::commit({std::move(b)}, {});
}

namespace {

// The wire bodies as one compound: the curves a face division divides by.
TopoDS_Compound division_wires(const host::Call& call, int n, const int wires[]) {
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no curves to divide the face by");
    call.need(wires, "the wires");
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    for (int i = 0; i < n; ++i) builder.Add(all, hd::require_body(call, wires[i])->shape);
    return all;
}

// True when the edges of the two shapes, in order, run through the same
// points (sampled along each at the same fractions of its range).
bool same_edges(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    constexpr double kSame = 1e-9;
    constexpr int kSamples = 5;
    TopExp_Explorer x(a, TopAbs_EDGE), y(b, TopAbs_EDGE);
    for (; x.More() && y.More(); x.Next(), y.Next()) {
        const BRepAdaptor_Curve p(TopoDS::Edge(x.Current())), q(TopoDS::Edge(y.Current()));
        for (int i = 0; i < kSamples; ++i) {
            const double t = static_cast<double>(i) / (kSamples - 1);
            const gp_Pnt at = p.Value(p.FirstParameter() + t * (p.LastParameter() - p.FirstParameter()));
            const gp_Pnt to = q.Value(q.FirstParameter() + t * (q.LastParameter() - q.FirstParameter()));
            if (at.Distance(to) > kSame) return false;
        }
    }
    return !x.More() && !y.More();
}

}  // namespace

namespace host::kernel::detail {

namespace {

// The faces and edges with those of `keep` first, in its order: the naming
// gives a merged face or edge the tag of its first piece.
std::vector<Sub> kept_first(const std::vector<Sub>& subs, const std::vector<int>& keep) {
    std::vector<Sub> out;
    for (int t : keep)
        for (const Sub& s : subs)
            if (s.tag == t) out.push_back(s);
    for (const Sub& s : subs)
        if (std::find(keep.begin(), keep.end(), s.tag) == keep.end()) out.push_back(s);
    return out;
}

}  // namespace

namespace {

// True when both faces lie on one surface: the same surface, two planes
// that coincide, or two cylinders of one axis and radius (within tol).
bool same_surface(const TopoDS_Face& a, const TopoDS_Face& b, double tol) {
    const Handle(Geom_Surface) sa = BRep_Tool::Surface(a), sb = BRep_Tool::Surface(b);
    if (sa.IsNull() || sb.IsNull()) return false;
    if (sa == sb) return true;
    constexpr double kAngle = 1e-9;
    const Handle(Geom_Plane) pa = Handle(Geom_Plane)::DownCast(sa), pb = Handle(Geom_Plane)::DownCast(sb);
    if (!pa.IsNull() && !pb.IsNull())
        return pa->Pln().Axis().IsParallel(pb->Pln().Axis(), kAngle) && pa->Pln().Distance(pb->Pln().Location()) <= tol;
    const Handle(Geom_CylindricalSurface) ca = Handle(Geom_CylindricalSurface)::DownCast(sa);
    const Handle(Geom_CylindricalSurface) cb = Handle(Geom_CylindricalSurface)::DownCast(sb);
    if (!ca.IsNull() && !cb.IsNull())
        return std::fabs(ca->Radius() - cb->Radius()) <= tol && ca->Axis().IsParallel(cb->Axis(), kAngle) &&
               gp_Lin(ca->Axis()).Distance(cb->Axis().Location()) <= tol;
    return false;
}

}  // namespace

namespace {

// ---- two faces of two surfaces made one B-surface face ----

// Samples across each face and along the common edge: enough that a
// quarter circle of the faces' own size is fitted to well under 1e-5 of
// its radius.
constexpr int kAcross = 17, kAlong = 17;

// A point `s` of the way along the edge from its vertex `from` (the
// edge's own parameter, which on lines and circles is its length).
gp_Pnt along_edge(const TopoDS_Edge& e, const TopoDS_Vertex& from, double s) {
    const BRepAdaptor_Curve c(e);
    // The parameters run from the edge's first vertex whatever its
    // orientation.
    const bool forward = TopExp::FirstVertex(e).IsSame(from);
    const double a = c.FirstParameter(), b = c.LastParameter();
    return c.Value(forward ? a + s * (b - a) : b - s * (b - a));
}

TopoDS_Vertex other_vertex(const TopoDS_Edge& e, const TopoDS_Vertex& v) {
    const TopoDS_Vertex first = TopExp::FirstVertex(e), last = TopExp::LastVertex(e);
    return first.IsSame(v) ? last : first;
}

// A face of four edges seen from its common edge: the edge across from it
// and the two sides, the side at v0 first; the edges after the common edge
// in the face's loop, as the face holds them.
struct Quad {
    TopoDS_Face face;
    TopoDS_Edge opposite, side0, side1;
    std::vector<TopoDS_Edge> loop;
};

bool quad_of(const TopoDS_Face& face, const TopoDS_Edge& common, const TopoDS_Vertex& v0, Quad* q) {
    std::vector<TopoDS_Edge> edges;
    int wires = 0;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
        ++wires;
        for (BRepTools_WireExplorer e(TopoDS::Wire(w.Current()), face); e.More(); e.Next()) edges.push_back(e.Current());
    }
    if (wires != 1 || edges.size() != 4) return false;
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size(); ++j)
            if (edges[i].IsSame(edges[j])) return false;  // a seam
    const auto at = std::find_if(edges.begin(), edges.end(), [&](const TopoDS_Edge& e) { return e.IsSame(common); });
    if (at == edges.end()) return false;
    std::rotate(edges.begin(), at, edges.end());
    q->face = face;
    q->loop.assign(edges.begin() + 1, edges.end());
    const TopoDS_Vertex v1 = other_vertex(common, v0);
    for (const TopoDS_Edge& e : q->loop) {
        TopoDS_Vertex a, b;
        TopExp::Vertices(e, a, b);
        const bool at0 = a.IsSame(v0) || b.IsSame(v0), at1 = a.IsSame(v1) || b.IsSame(v1);
        if (at0 && at1) return false;
        if (at0) q->side0 = e;
        else if (at1) q->side1 = e;
        else q->opposite = e;
    }
    return !q->side0.IsNull() && !q->side1.IsNull() && !q->opposite.IsNull();
}

// The point of the face at (s, t): s from the edge across (0) to the
// common edge (1), t from v0 to v1; the blend of its four sides, put onto
// its surface.
gp_Pnt quad_point(const Quad& q, const TopoDS_Edge& common, const TopoDS_Vertex& v0, double s, double t) {
    const TopoDS_Vertex v1 = other_vertex(common, v0);
    const TopoDS_Vertex w0 = other_vertex(q.side0, v0), w1 = other_vertex(q.side1, v1);
    const gp_XYZ c = along_edge(common, v0, t).XYZ(), o = along_edge(q.opposite, w0, t).XYZ();
    const gp_XYZ a = along_edge(q.side0, w0, s).XYZ(), b = along_edge(q.side1, w1, s).XYZ();
    const gp_XYZ p00 = BRep_Tool::Pnt(w0).XYZ(), p01 = BRep_Tool::Pnt(w1).XYZ();
    const gp_XYZ p10 = BRep_Tool::Pnt(v0).XYZ(), p11 = BRep_Tool::Pnt(v1).XYZ();
    const gp_XYZ blend = (1 - s) * o + s * c + (1 - t) * a + t * b -
                         ((1 - s) * (1 - t) * p00 + (1 - s) * t * p01 + s * (1 - t) * p10 + s * t * p11);
    const gp_Pnt p(blend);
    if (s == 0 || s == 1 || t == 0 || t == 1) return p;  // on its edges already
    GeomAPI_ProjectPointOnSurf on(p, BRep_Tool::Surface(q.face));
    return on.NbPoints() > 0 ? on.NearestPoint() : p;
}

// A cubic through the points at the parameters, or null.
Handle(Geom_BSplineCurve) through(const std::vector<gp_Pnt>& points, const std::vector<double>& at) {
    Handle(TColgp_HArray1OfPnt) p = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
    Handle(TColStd_HArray1OfReal) u = new TColStd_HArray1OfReal(1, static_cast<int>(at.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        p->SetValue(static_cast<int>(i) + 1, points[i]);
        u->SetValue(static_cast<int>(i) + 1, at[i]);
    }
    try {
        GeomAPI_Interpolate fit(p, u, Standard_False, 1e-12);
        fit.Perform();
        return fit.IsDone() ? fit.Curve() : Handle(Geom_BSplineCurve)();
    } catch (const Standard_Failure&) {
        return {};
    }
}

struct Knots {
    std::vector<double> at;
    std::vector<int> mult;
};

Knots knots_of(const Handle(Geom_BSplineCurve) & c) {
    Knots k;
    for (int i = 1; i <= c->NbKnots(); ++i) {
        k.at.push_back(c->Knot(i));
        k.mult.push_back(c->Multiplicity(i));
    }
    return k;
}

bool same_knots(const Handle(Geom_BSplineCurve) & a, const Handle(Geom_BSplineCurve) & b) {
    if (a->Degree() != b->Degree() || a->NbPoles() != b->NbPoles() || a->NbKnots() != b->NbKnots()) return false;
    for (int i = 1; i <= a->NbKnots(); ++i)
        if (std::fabs(a->Knot(i) - b->Knot(i)) > 1e-12 || a->Multiplicity(i) != b->Multiplicity(i)) return false;
    return true;
}

// One B-surface over the faces a and b, which share the edge `common`: u
// runs along the common edge, v across a (0 to its width) and on across b,
// meeting the common edge at the width of a, where the surface may bend.
// The surface passes through the grid of points it is made from, each on
// the faces; null when the faces are not of four sides each.
Handle(Geom_BSplineSurface) surface_over(const Quad& a, const Quad& b, const TopoDS_Edge& common,
                                          const TopoDS_Vertex& v0, double* across_a) {
    std::vector<double> s(kAcross), t(kAlong);
    for (int i = 0; i < kAcross; ++i) s[i] = static_cast<double>(i) / (kAcross - 1);
    // Across each face u goes as far as its sides are long, so that the
    // surface runs as fast on both sides of the common edge.
    const auto across = [](const Quad& q) {
        return (GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(q.side0)) +
                GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(q.side1))) / 2;
    };
    const double la = across(a), lb = across(b);
    if (!(la > Precision::Confusion()) || !(lb > Precision::Confusion())) return {};
    *across_a = la;
    for (int j = 0; j < kAlong; ++j) t[j] = static_cast<double>(j) / (kAlong - 1);
    // Each section across both faces, as two cubics joined at the common
    // edge; the same parameters for every section give them one knot
    // vector.
    std::vector<std::vector<gp_Pnt>> poles;  // [section][pole]
    Handle(Geom_BSplineCurve) first_a, first_b;
    for (int j = 0; j < kAlong; ++j) {
        std::vector<gp_Pnt> pa, pb;
        for (int i = 0; i < kAcross; ++i) {
            pa.push_back(quad_point(a, common, v0, s[i], t[j]));
            pb.push_back(quad_point(b, common, v0, 1 - s[i], t[j]));
        }
        std::vector<double> sa(kAcross), sb(kAcross);
        for (int i = 0; i < kAcross; ++i) {
            sa[i] = la * s[i];
            sb[i] = la + lb * s[i];
        }
        const Handle(Geom_BSplineCurve) ca = through(pa, sa), cb = through(pb, sb);
        if (ca.IsNull() || cb.IsNull() || ca->Degree() != cb->Degree()) return {};
        if (j == 0) first_a = ca, first_b = cb;
        else if (!same_knots(ca, first_a) || !same_knots(cb, first_b)) return {};
        std::vector<gp_Pnt> row;
        for (int k = 1; k <= ca->NbPoles(); ++k) row.push_back(ca->Pole(k));
        for (int k = 2; k <= cb->NbPoles(); ++k) row.push_back(cb->Pole(k));
        poles.push_back(std::move(row));
    }
    // Across: the knots of both halves, the common edge a knot of full
    // multiplicity but one (the section's pole there is its point).
    const int degree_u = first_a->Degree();
    Knots ku = knots_of(first_a), kb = knots_of(first_b);
    ku.mult.back() = degree_u;
    ku.at.insert(ku.at.end(), kb.at.begin() + 1, kb.at.end());
    ku.mult.insert(ku.mult.end(), kb.mult.begin() + 1, kb.mult.end());
    // Along: each column of poles through the sections.
    const int n_u = static_cast<int>(poles[0].size());
    std::vector<Handle(Geom_BSplineCurve)> columns;
    for (int k = 0; k < n_u; ++k) {
        std::vector<gp_Pnt> column;
        for (int j = 0; j < kAlong; ++j) column.push_back(poles[j][k]);
        Handle(Geom_BSplineCurve) c = through(column, t);
        if (c.IsNull() || (!columns.empty() && !same_knots(c, columns[0]))) return {};
        columns.push_back(c);
    }
    const Knots kv = knots_of(columns[0]);
    const int n_v = columns[0]->NbPoles();
    TColgp_Array2OfPnt net(1, n_u, 1, n_v);
    for (int k = 0; k < n_u; ++k)
        for (int l = 1; l <= n_v; ++l) net.SetValue(k + 1, l, columns[k]->Pole(l));
    TColStd_Array1OfReal uk(1, static_cast<int>(ku.at.size())), vk(1, static_cast<int>(kv.at.size()));
    TColStd_Array1OfInteger um(1, static_cast<int>(ku.at.size())), vm(1, static_cast<int>(kv.at.size()));
    for (std::size_t i = 0; i < ku.at.size(); ++i) {
        uk.SetValue(static_cast<int>(i) + 1, ku.at[i]);
        um.SetValue(static_cast<int>(i) + 1, ku.mult[i]);
    }
    for (std::size_t i = 0; i < kv.at.size(); ++i) {
        vk.SetValue(static_cast<int>(i) + 1, kv.at[i]);
        vm.SetValue(static_cast<int>(i) + 1, kv.mult[i]);
    }
    try {
        Handle(Geom_BSplineSurface) surface =
            new Geom_BSplineSurface(net, uk, vk, um, vm, degree_u, columns[0]->Degree());
        // Along the common edge first: the kernel integrates a face across
        // its first parameter at one order, which a bend across it upsets,
        // and along its edges piece by piece, which a bend between two of
        // its edges does not.
        surface->ExchangeUV();
        return surface;
    } catch (const Standard_Failure&) {
        return {};
    }
}

// The largest distance of the surface from the faces, at the points of
// each face half way between those it was made through, and on its edges
// (the surface at the parameters of each point: a point off by as much in
// position is off by no less).
double fit_error(const Handle(Geom_BSplineSurface) & surface, const Quad& a, const Quad& b, const TopoDS_Edge& common,
                 const TopoDS_Vertex& v0, double across_a) {
    double u0 = 0, u1 = 0, w0 = 0, w1 = 0;
    surface->Bounds(u0, u1, w0, w1);
    const double across_b = w1 - across_a;
    std::vector<double> s{0}, t{0, 1};
    for (int i = 0; i + 1 < kAcross; ++i) s.push_back((i + 0.5) / (kAcross - 1));
    for (int j = 0; j + 1 < kAlong; ++j) t.push_back((j + 0.5) / (kAlong - 1));
    double worst = 0;
    for (double si : s)
        for (double tj : t) {
            worst = std::max(worst, surface->Value(tj, across_a * si).Distance(quad_point(a, common, v0, si, tj)));
            worst = std::max(worst, surface->Value(tj, across_a + across_b * (1 - si))
                                        .Distance(quad_point(b, common, v0, si, tj)));
        }
    return worst;
}

// Two faces of four sides each that share one edge, and the B-surface
// over them.
struct Fitted {
    TopoDS_Edge common;
    TopoDS_Vertex v0;
    Quad a, b;
    Handle(Geom_BSplineSurface) surface;
    double across_a = 0;  // where u meets the common edge
};

// Whether one B-surface fits both faces within `fit` (nothing changes).
bool fit_over(const TopoDS_Face& fa, const TopoDS_Face& fb, double fit, Fitted* f) {
    TopTools_IndexedMapOfShape ea, eb;
    TopExp::MapShapes(fa, TopAbs_EDGE, ea);
    TopExp::MapShapes(fb, TopAbs_EDGE, eb);
    for (int i = 1; i <= ea.Extent(); ++i)
        if (eb.Contains(ea(i))) f->common = TopoDS::Edge(ea(i));
    if (f->common.IsNull() || BRep_Tool::Degenerated(f->common)) return false;
    f->v0 = TopExp::FirstVertex(f->common);
    if (!quad_of(fa, f->common, f->v0, &f->a) || !quad_of(fb, f->common, f->v0, &f->b)) return false;
    f->surface = surface_over(f->a, f->b, f->common, f->v0, &f->across_a);
    return !f->surface.IsNull() && fit_error(f->surface, f->a, f->b, f->common, f->v0, f->across_a) <= fit;
}

// The face of the fitted B-surface bounded by the edges of both faces but
// their common one, facing as the first face in its shell; null when it
// cannot be made. `context` takes the edges the face's repair changed, for
// the body to take them too.
TopoDS_Face bsurface_face(const Fitted& f, double fit, const Handle(ShapeBuild_ReShape) & context) {
    const Quad &a = f.a, &b = f.b;
    const TopoDS_Face& fa = a.face;
    // The loop: a's edges after the common one, then b's.
    BRepBuilderAPI_MakeWire wire;
    for (const Quad* q : {&a, &b})
        for (const TopoDS_Edge& e : q->loop) wire.Add(e);
    if (!wire.IsDone()) return {};
    BRepBuilderAPI_MakeFace make(f.surface, wire.Wire(), Standard_True);
    if (!make.IsDone()) return {};
    ShapeFix_Face repair(make.Face());
    repair.SetContext(context);
    repair.SetPrecision(fit);
    repair.FixAddNaturalBoundMode() = Standard_False;
    repair.Perform();
    TopoDS_Face face = repair.Face();
    // Facing as a: the normals at the middle of a.
    const gp_Pnt mid = quad_point(a, f.common, f.v0, 0.5, 0.5);
    BRepGProp_Face old_side(fa), new_side(face);
    GeomAPI_ProjectPointOnSurf on_a(mid, BRep_Tool::Surface(fa));
    if (on_a.NbPoints() == 0) return {};
    double ua = 0, va = 0;
    on_a.LowerDistanceParameters(ua, va);
    gp_Pnt p;
    gp_Vec na, nb;
    old_side.Normal(ua, va, p, na);
    new_side.Normal(0.5, f.across_a / 2, p, nb);
    if (na.Magnitude() <= gp::Resolution() || nb.Magnitude() <= gp::Resolution()) return {};
    if (na.Dot(nb) < 0) face.Reverse();
    return face;
}

}  // namespace

static int join_group(const Call& call, const TopoDS_Shape& shape, const Named* named, int mode, const std::vector<int>& tags,
               double tol, std::vector<TopoDS_Face>* group) {
    // Each face once (a split face's tag stands for its pieces too), as
    // the body holds it (its orientation in its shell).
    std::vector<TopoDS_Face> given;
    for (const TopoDS_Face& g : faces_of_tags(call, named, tags)) {
        if (std::any_of(given.begin(), given.end(), [&](const TopoDS_Face& f) { return f.IsSame(g); })) continue;
        given.push_back(g);
        for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
            if (f.Current().IsSame(g)) {
                given.back() = TopoDS::Face(f.Current());
                break;
            }
    }
    if (given.empty() || (mode != 1 && given.size() != 2)) return ZQ_JOIN_NOT_FITTED;
    group->assign(1, given[0]);
    if (mode == 1) {
        TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
        TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
        for (TopExp_Explorer e(given[0], TopAbs_EDGE); e.More(); e.Next())
            for (const TopoDS_Shape& g : faces_of_edge.FindFromKey(e.Current()))
                if (!g.IsSame(given[0]) && same_surface(given[0], TopoDS::Face(g), tol) &&
                    std::none_of(group->begin(), group->end(), [&](const TopoDS_Face& f) { return f.IsSame(g); }))
                    group->push_back(TopoDS::Face(g));
        return group->size() < 2 ? ZQ_JOIN_NOT_ADJACENT : 0;
    }
    if (given[0].IsSame(given[1])) return ZQ_JOIN_NOT_ADJACENT;
    TopTools_IndexedMapOfShape ea, eb;
    TopExp::MapShapes(given[0], TopAbs_EDGE, ea);
    TopExp::MapShapes(given[1], TopAbs_EDGE, eb);
    int common = 0;
    for (int i = 1; i <= ea.Extent(); ++i)
        if (eb.Contains(ea(i))) ++common;
    if (common == 0) return ZQ_JOIN_NOT_ADJACENT;
    if (common != 1) return ZQ_JOIN_PART_SIDE;
    // Faces of two surfaces take one B-surface over both.
    Fitted fitted;
    if (!same_surface(given[0], given[1], tol) && !fit_over(given[0], given[1], tol, &fitted))
        return ZQ_JOIN_NO_BSURFACE;
    group->push_back(given[1]);
    return 0;
}

// step.refs: the faces to join (mode 1: the first with its neighbours on
// its surface); p[0] the tolerance. The joined face keeps the first's tag;
// its outer edges stay the edges its neighbours share.
void join_faces_step(const Call& call, Step& step, const TopoDS_Shape& shape, const Named* shape_named) {
    const Copied in(shape, shape_named);
    const double tol = step.p.empty() ? 1e-7 : step.p[0];
    std::vector<TopoDS_Face> group;
    if (join_group(call, in.shape, &in.named, step.mode, step.refs, tol, &group) != 0)
        call.fail(KERNEL_ERR_NOT_DONE, "the faces cannot be joined");
    TopoDS_Shape result;
    Handle(BRepTools_History) history;
    Fitted fitted;
    if (group.size() == 2 && !same_surface(group[0], group[1], tol)) {
        // One B-surface face in place of both; their common edge goes.
        if (!fit_over(group[0], group[1], tol, &fitted)) call.fail(KERNEL_ERR_NOT_DONE, "no B-surface fits the faces");
        Handle(ShapeBuild_ReShape) context = new ShapeBuild_ReShape;
        const TopoDS_Face face = bsurface_face(fitted, tol, context);
        if (face.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the faces do not make one face");
        context->Replace(group[0], face);
        context->Remove(group[1]);
        result = context->Apply(in.shape);
        // The face as the body holds it (edges the repair changed are
        // changed in it too): the face of the fitted surface.
        TopoDS_Shape made;
        for (TopExp_Explorer e(result, TopAbs_FACE); e.More() && made.IsNull(); e.Next())
            if (BRep_Tool::Surface(TopoDS::Face(e.Current())) == fitted.surface) made = e.Current();
        if (made.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the faces do not make one face");
        history = new BRepTools_History;
        for (const TopoDS_Face& f : group) history->AddModified(f, made);
        history->Remove(fitted.common);
    } else {
        TopoDS_Shell shell;
        BRep_Builder builder;
        builder.MakeShell(shell);
        for (const TopoDS_Face& f : group) builder.Add(shell, f);
        ShapeUpgrade_UnifySameDomain unify(shell, Standard_False, Standard_True, Standard_False);
        unify.SetLinearTolerance(tol);
        unify.Build();
        std::vector<TopoDS_Face> merged;
        for (TopExp_Explorer f(unify.Shape(), TopAbs_FACE); f.More(); f.Next())
            merged.push_back(TopoDS::Face(f.Current()));
        if (merged.size() != 1) call.fail(KERNEL_ERR_NOT_DONE, "the faces do not make one face");
        Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
        reshape->Replace(group[0], merged[0]);
        for (std::size_t i = 1; i < group.size(); ++i) reshape->Remove(group[i]);
        result = reshape->Apply(in.shape);
        history = unify.History();
    }
    need_valid(call, result);
    Named ordered;
    ordered.faces = kept_first(in.named.faces, step.refs);
    ordered.edges = in.named.edges;
    ordered.pieces = in.named.pieces;
    MergeHistory merged(history);
    finish_step(step, result, {&ordered}, &merged);
}

// step.refs: the faces and edges whose tags win on merged ones.
void merge_faces_step(const Call& call, Step& step, const TopoDS_Shape& shape, const Named* shape_named) {
    const Copied in(shape, shape_named);
    ShapeUpgrade_UnifySameDomain unify(in.shape, Standard_True, Standard_True, Standard_False);
    unify.Build();
    const TopoDS_Shape result = unify.Shape();
    if (result.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the faces cannot be merged");
    need_valid(call, result);
    Named ordered;
    ordered.faces = kept_first(in.named.faces, step.refs);
    ordered.edges = kept_first(in.named.edges, step.refs);
    ordered.pieces = in.named.pieces;
    MergeHistory history(unify.History());
    finish_step(step, result, {&ordered}, &history);
}

}  // namespace host::kernel::detail

extern "C" int ZQ_BODY_ask_face_join(int body, int mode, int n, const int faces[], double tolerance) {
    auto call = HOST_ENTRY(body, mode, n, tolerance);
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a count of %d faces to join", n);
    call.need(faces, "the faces");
    const hd::Body b = hd::require_body(call, body);
    std::vector<TopoDS_Face> group;
    return hd::join_group(call, b->shape, &b->named(), mode, std::vector<int>(faces, faces + n), tolerance, &group);
}

extern "C" void ZQ_BODY_join_faces(int body, int mode, int n, const int faces[], double tolerance) {
    auto call = HOST_ENTRY(body, mode, n, tolerance);
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a count of %d faces to join", n);
    call.need(faces, "the faces");
    hd::Step step;
    step.kind = &hd::steps::join_faces;
    step.mode = mode;
    step.refs.assign(faces, faces + n);
    step.p = {tolerance};
    hd::edit_body(call, body, std::move(step));
}

extern "C" void ZQ_BODY_merge_faces(int body, int n, const int keep[]) {
    auto call = HOST_ENTRY(body, n);
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a count of %d faces to keep", n);
    if (n > 0) call.need(keep, "the faces to keep");
    hd::Step step;
    step.kind = &hd::steps::merge_faces;
    if (n > 0) step.refs.assign(keep, keep + n);
    hd::edit_body(call, body, std::move(step));
}

extern "C" void ZQ_BODY_subdivide_face(int body, int face, int n, const int wires[], int project) {
    auto call = HOST_ENTRY(body, face, n, project);
    const TopoDS_Compound all = division_wires(call, n, wires);
    if (project != 0 && project != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no projection %d", project);
    hd::Step step;
    step.kind = &hd::steps::subdivide_face;
    step.p = {static_cast<double>(project)};
    step.refs = {face};
    step.other = all;
    hd::edit_body(call, body, std::move(step));
}

extern "C" void ZQ_BODY_divide_face_again(int body, int step, int n, const int wires[], int* changed) {
    auto call = HOST_ENTRY(body, step, n, changed);
    call.need(changed, "the changed output");
    *changed = 0;
    const TopoDS_Compound all = division_wires(call, n, wires);
    const hd::Body old = hd::require_body(call, body);
    if (step < 1 || step >= static_cast<int>(old->steps.size()) ||
        !old->steps[static_cast<std::size_t>(step)]->is(hd::steps::subdivide_face))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d is no face division", step, body);
    if (same_edges(old->steps[static_cast<std::size_t>(step)]->other, all)) return;
    hd::BodyState b = *old;
    auto edited = std::make_shared<hd::Step>(*b.steps[static_cast<std::size_t>(step)]);
    edited->other = all;
    edited->edited = true;
    b.steps[static_cast<std::size_t>(step)] = std::move(edited);
    hd::commit({std::move(b)}, {});
    *changed = 1;
}

extern "C" void ZQ_BODY_run_step_again(int body, int from, int step, int n, const int refs[]) {
    auto call = HOST_ENTRY(body, from, step, n);
    if (n > 0) call.need(refs, "the faces or edges");
    const hd::Body saved = hd::require_body(call, from);
    if (step < 1 || step >= static_cast<int>(saved->steps.size()) || n < 0 ||
        static_cast<std::size_t>(n) > saved->steps[static_cast<std::size_t>(step)]->refs.size())
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d cannot be made again here", step, from);
    hd::Step s = *saved->steps[static_cast<std::size_t>(step)];
    std::copy(refs, refs + n, s.refs.begin());
    s.edited = s.skipped = false;
    hd::edit_body(call, body, std::move(s));
}

namespace host::kernel::detail {

namespace steps {
const StepKind hollow_faces = {41, "hollow_faces", hd::hollow_faces_step, 0};
const StepKind sew_faces = {42, "sew_faces", hd::sew_faces_step, 0};
const StepKind subdivide_face = {43, "subdivide_face", hd::subdivide_face_step, 0};
const StepKind merge_faces = {44, "merge_faces", hd::merge_faces_step, 0};
const StepKind join_faces = {46, "join_faces", hd::join_faces_step, 0};
}  // namespace steps

const StepKindRegistration registered{steps::hollow_faces, steps::sew_faces, steps::subdivide_face, steps::merge_faces,
                                      steps::join_faces};

}  // namespace host::kernel::detail

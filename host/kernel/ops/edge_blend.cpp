// Edges blended or chamfered: a constant radius (or two), a radius that
// varies along the edge (the kernel's fillet with a radius law through
// points), one or two chamfer distances; and the nearest point of an edge.
#include "host/kernel/ops/edge_blend.h"
#include "host/kernel/ops/chained_history.h"
#include "host/kernel/ops/tool_shapes.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeHalfSpace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Precision.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <Extrema_ExtPC.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "host/kernel/engine/step_support.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace host::kernel::detail {

namespace hd = host::kernel::detail;

namespace {

constexpr double kSmall = 1e-7;

bool good_radius(double r) { return std::isfinite(r) && r > kSmall; }

}  // namespace

std::size_t varying_blend_size(const std::vector<double>& p, std::size_t edges) {
    std::size_t at = 1;
    for (std::size_t i = 0; i < edges; ++i) {
        if (at >= p.size()) return 0;
        const double k = p[at];
        if (!(k >= 0) || k > 1e6 || k != std::floor(k)) return 0;
        at += 1 + 2 * static_cast<std::size_t>(k);
    }
    return at;
}

namespace {

// Gives the fillet one edge with its radius: the default when it has no
// points, a constant radius for one point, a law through the points (held
// constant before the first and after the last) for more.
void add_edge(const Call& call, BRepFilletAPI_MakeFillet& algo, const TopoDS_Edge& edge, double radius,
              std::vector<std::pair<double, double>> points) {
    for (const auto& [t, r] : points) {
        if (!(t >= 0 && t <= 1)) call.fail(KERNEL_ERR_DEGENERATE, "the point parameter %g is not within 0..1", t);
        if (!good_radius(r)) call.fail(KERNEL_ERR_DEGENERATE, "the radius %g is not a positive size", r);
    }
    if (points.empty()) {
        algo.Add(radius, edge);
        return;
    }
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t j = 1; j < points.size(); ++j)
        if (points[j].first - points[j - 1].first < kSmall)
            call.fail(KERNEL_ERR_DEGENERATE, "two points of an edge share the parameter %g", points[j].first);
    if (points.size() == 1) {
        algo.Add(points[0].second, edge);
        return;
    }
    // The law runs over the whole edge: the end radii are held to the
    // edge's ends.
    if (points.front().first > kSmall) points.insert(points.begin(), {0.0, points.front().second});
    if (points.back().first < 1 - kSmall) points.push_back({1.0, points.back().second});
    double first = 0, last = 0;
    BRep_Tool::Range(edge, first, last);
    TColgp_Array1OfPnt2d law(1, static_cast<int>(points.size()));
    for (std::size_t j = 0; j < points.size(); ++j)
        law.SetValue(static_cast<int>(j) + 1, gp_Pnt2d(first + points[j].first * (last - first), points[j].second));
    algo.Add(law, edge);
}

}  // namespace

void add_varying_blends(const Call& call, BRepFilletAPI_MakeFillet& algo, const std::vector<TopoDS_Shape>& edges,
                        const std::vector<double>& p) {
    if (p.empty() || varying_blend_size(p, edges.size()) != p.size())
        call.fail(KERNEL_ERR_DEGENERATE, "the blend's points do not match its %zu edges", edges.size());
    if (!good_radius(p[0])) call.fail(KERNEL_ERR_DEGENERATE, "the radius %g is not a positive size", p[0]);
    std::size_t at = 1;
    for (const TopoDS_Shape& shape : edges) {
        const auto k = static_cast<std::size_t>(p[at++]);
        std::vector<std::pair<double, double>> points;
        for (std::size_t j = 0; j < k; ++j, at += 2) points.emplace_back(p[at], p[at + 1]);
        add_edge(call, algo, TopoDS::Edge(shape), p[0], std::move(points));
    }
}

// ---- blends bounded by limits or by a cliff edge --------------------------------

namespace {

// One edge of a bounded blend step, read from its numbers.
struct BoundedEdge {
    std::vector<std::pair<double, double>> points;  // parameter 0..1, radius
    double from = -1, to = -1;  // distances from the edge's start and from its end (-1: none)
    int cliff = 0;                                  // kernel tag of the cliff edge (0: none)
};

// The numbers of a bounded blend step: the default radius, the tolerance
// (0: the kernel's own), the edge count n, and per edge its count k of
// points, k pairs (parameter, radius), the two limits and 1 when a cliff
// edge follows the edges in the step's references (0 otherwise). Four
// switches may follow the edges: the chain switch (1: a blend runs on
// along the edges that continue its edge tangentially, as the fillet does;
// 0: a tangent chain beyond the given edges is refused) and the three
// overflow switches (smooth, cliff, notch; 1 allowed, 0 not): with the
// smooth one 0, a built blend that meets a face beyond the faces of its
// edges is refused; the fillet itself carries no blend over onto other
// faces, so a blend that needs an overflow fails whatever the switches say.
// Without them (a step made before they were kept) the chain is followed
// and overflows are allowed.
struct Bounded {
    double radius = 0, tolerance = 0;
    std::vector<BoundedEdge> edges;
    bool chain = true;           // the blend runs on along tangent chains
    bool smooth_overflow = true; // the blend may run onto a face beyond its own
};

Bounded read_bounded(const Call& call, const Step& step) {
    const std::vector<double>& p = step.p;
    const auto bad = [&] { call.fail(KERNEL_ERR_DEGENERATE, "the numbers of the bounded blend do not fit its edges"); };
    if (p.size() < 3) bad();
    Bounded b;
    b.radius = p[0];
    b.tolerance = p[1];
    const double n = p[2];
    if (!(n >= 1) || n != std::floor(n) || n > 1e6) bad();
    if (!good_radius(b.radius)) call.fail(KERNEL_ERR_DEGENERATE, "the radius %g is not a positive size", b.radius);
    if (!std::isfinite(b.tolerance) || b.tolerance < 0)
        call.fail(KERNEL_ERR_BAD_TOLERANCE, "the blend tolerance %g is no value of at least 0", b.tolerance);
    std::size_t at = 3, cliff_at = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        if (at >= p.size()) bad();
        const double k = p[at++];
        if (!(k >= 0) || k != std::floor(k) || k > 1e6 || at + 2 * static_cast<std::size_t>(k) + 3 > p.size()) bad();
        BoundedEdge e;
        for (std::size_t j = 0; j < static_cast<std::size_t>(k); ++j, at += 2) e.points.emplace_back(p[at], p[at + 1]);
        e.from = p[at++];
        e.to = p[at++];
        const double cliff = p[at++];
        if (cliff != 0 && cliff != 1) bad();
        if (cliff == 1) {
            if (cliff_at >= step.refs.size()) bad();
            e.cliff = step.refs[cliff_at++];
        }
        b.edges.push_back(std::move(e));
    }
    if (at + 4 == p.size()) {
        // The chain switch and the three overflow switches.
        for (std::size_t k = at; k < p.size(); ++k)
            if (p[k] != 0 && p[k] != 1) bad();
        b.chain = p[at] == 1;
        b.smooth_overflow = p[at + 1] == 1;
        at += 4;
    }
    if (at != p.size() || cliff_at != step.refs.size()) bad();
    return b;
}

using Chain = host::kernel::detail::ChainedHistory;

void set_tolerance(BRepFilletAPI_MakeFillet& algo, double tolerance) {
    // The blend tolerance is the fit of the blend surfaces the kernel
    // approximates (a radius law, blends between curved faces) and the
    // sag allowed in their walk; 0 keeps the kernel's own values.
    if (tolerance > 0)
        algo.SetParams(1e-2, 1e-4, 1e-5, tolerance, 1e-5, 1e-6);
}

// A fillet given its edges takes only those when the blend does not follow
// tangent chains: an edge of a contour that is none of them is refused.
void check_chain(const Call& call, const BRepFilletAPI_MakeFillet& algo, const std::vector<TopoDS_Edge>& given) {
    for (int c = 1; c <= algo.NbContours(); ++c)
        for (int j = 1; j <= algo.NbEdges(c); ++j) {
            const TopoDS_Edge& e = algo.Edge(c, j);
            if (std::none_of(given.begin(), given.end(), [&](const TopoDS_Edge& g) { return g.IsSame(e); }))
                call.fail(KERNEL_ERR_BLEND_FAILED,
                          "the blend would run on along a tangent chain beyond its edges, which it does not follow");
        }
}

// A built fillet whose new faces (blends and their corners) meet only the
// faces of its edges, the faces at their ends and each other: with smooth
// overflows not allowed, a new face that meets any other face of the body
// ran off the faces it rolls on.
void check_no_overflow(const Call& call, BRepFilletAPI_MakeFillet& algo, const TopoDS_Shape& before) {
    TopTools_IndexedDataMapOfShapeListOfShape edge_faces, vertex_faces;
    TopExp::MapShapesAndAncestors(before, TopAbs_EDGE, TopAbs_FACE, edge_faces);
    TopExp::MapShapesAndAncestors(before, TopAbs_VERTEX, TopAbs_FACE, vertex_faces);
    TopTools_IndexedMapOfShape own;  // in the body before the blend
    const auto add_faces = [&](const TopTools_IndexedDataMapOfShapeListOfShape& m, const TopoDS_Shape& key) {
        if (m.Contains(key))
            for (const TopoDS_Shape& f : m.FindFromKey(key)) own.Add(f);
    };
    for (int c = 1; c <= algo.NbContours(); ++c)
        for (int j = 1; j <= algo.NbEdges(c); ++j) {
            const TopoDS_Edge& e = algo.Edge(c, j);
            add_faces(edge_faces, e);
            add_faces(vertex_faces, TopExp::FirstVertex(e));
            add_faces(vertex_faces, TopExp::LastVertex(e));
        }
    // The images of the body's faces: of its own faces, and of the others.
    TopTools_IndexedMapOfShape old_images, foreign;
    for (TopExp_Explorer x(before, TopAbs_FACE); x.More(); x.Next()) {
        if (algo.IsDeleted(x.Current())) continue;
        TopTools_ListOfShape images = algo.Modified(x.Current());
        if (images.IsEmpty()) images.Append(x.Current());
        for (const TopoDS_Shape& f : images) {
            old_images.Add(f);
            if (!own.Contains(x.Current())) foreign.Add(f);
        }
    }
    TopTools_IndexedDataMapOfShapeListOfShape result_faces;
    TopExp::MapShapesAndAncestors(algo.Shape(), TopAbs_EDGE, TopAbs_FACE, result_faces);
    for (TopExp_Explorer x(algo.Shape(), TopAbs_FACE); x.More(); x.Next()) {
        if (old_images.Contains(x.Current())) continue;  // no face the blend made
        for (TopExp_Explorer y(x.Current(), TopAbs_EDGE); y.More(); y.Next()) {
            if (!result_faces.Contains(y.Current())) continue;
            for (const TopoDS_Shape& g : result_faces.FindFromKey(y.Current()))
                if (foreign.Contains(g))
                    call.fail(KERNEL_ERR_BLEND_FAILED,
                              "the blend runs off the faces of its edges, and smooth overflows are not allowed");
        }
    }
}

// The switches applied to a fillet: before the build its contours, after
// it its faces.
void check_before_build(const Call& call, const Bounded& b, const BRepFilletAPI_MakeFillet& algo,
                        const std::vector<TopoDS_Edge>& given) {
    if (!b.chain) check_chain(call, algo, given);
}
void check_after_build(const Call& call, const Bounded& b, BRepFilletAPI_MakeFillet& algo, const TopoDS_Shape& before) {
    if (!b.smooth_overflow) check_no_overflow(call, algo, before);
}

// The one image of an edge of the step's input in the shape the chain has
// made so far.
TopoDS_Edge image_of(const Call& call, Chain& chain, const TopoDS_Shape& edge, const char* what) {
    const TopTools_ListOfShape images = chain.follow(edge);
    if (images.Extent() != 1 || images.First().ShapeType() != TopAbs_EDGE)
        call.fail(KERNEL_ERR_BLEND_FAILED, "the %s is no longer one edge when its blend is made", what);
    return TopoDS::Edge(images.First());
}

std::unique_ptr<BRepAlgoAPI_BooleanOperation> boolean(const Call& call, const TopoDS_Shape& a, const TopoDS_Shape& b,
                                                      bool common) {
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
    if (common) op = std::make_unique<BRepAlgoAPI_Common>();
    else op = std::make_unique<BRepAlgoAPI_Cut>();
    TopTools_ListOfShape args, tools;
    args.Append(a);
    tools.Append(b);
    op->SetArguments(args);
    op->SetTools(tools);
    op->SetNonDestructive(Standard_True);
    op->Build();
    if (op->HasErrors() || !op->IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "the bounded blend cannot be cut");
    return op;
}

// What a cliff-edge blend of radius r takes off a straight edge between
// two planar faces: the blend is tangent to the face that does not hold
// the cliff edge and meets the other face along the cliff edge (it rolls
// over it). The section, from the edge's point at `from` to the one at
// `to`, is swept along the edge.
TopoDS_Shape cliff_cut(const Call& call, const TopoDS_Shape& body, const TopoDS_Edge& edge, const TopoDS_Edge& cliff,
                       double r, double from, double to) {
    const BRepAdaptor_Curve ec(edge), cc(cliff);
    if (ec.GetType() != GeomAbs_Line || cc.GetType() != GeomAbs_Line)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "a cliff-edge blend takes a straight edge and a straight cliff edge");
    const gp_Dir d = ec.Line().Direction();
    if (!d.IsParallel(cc.Line().Direction(), 1e-9))
        call.fail(KERNEL_ERR_WRONG_ENTITY, "the cliff edge does not run along the blended edge");
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
    TopExp::MapShapesAndAncestors(body, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
    if (!faces_of_edge.Contains(edge) || faces_of_edge.FindFromKey(edge).Extent() != 2)
        call.fail(KERNEL_ERR_BLEND_FAILED, "the blended edge does not join two faces");
    const TopoDS_Face f1 = TopoDS::Face(faces_of_edge.FindFromKey(edge).First());
    const TopoDS_Face f2 = TopoDS::Face(faces_of_edge.FindFromKey(edge).Last());
    TopTools_IndexedMapOfShape edges_of_f1, edges_of_f2;
    TopExp::MapShapes(f1, TopAbs_EDGE, edges_of_f1);
    TopExp::MapShapes(f2, TopAbs_EDGE, edges_of_f2);
    TopoDS_Face tangent, cliff_face;
    if (edges_of_f2.Contains(cliff) && !edges_of_f1.Contains(cliff)) tangent = f1, cliff_face = f2;
    else if (edges_of_f1.Contains(cliff) && !edges_of_f2.Contains(cliff)) tangent = f2, cliff_face = f1;
    else call.fail(KERNEL_ERR_WRONG_ENTITY, "the cliff edge bounds neither face of the blended edge");
    gp_Dir nt, nc;
    if (!plane_normal(tangent, &nt) || !plane_normal(cliff_face, &nc))
        call.fail(KERNEL_ERR_WRONG_ENTITY, "a cliff-edge blend takes an edge between two planar faces");
    // In the section normal to the edge: u runs into the tangent face, v
    // into the cliff face, both away from the edge.
    gp_Vec u = gp_Vec(d).Crossed(gp_Vec(nt)), v = gp_Vec(d).Crossed(gp_Vec(nc));
    if (u.Magnitude() < kSmall || v.Magnitude() < kSmall)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "the faces of the blended edge do not meet at an angle");
    u.Normalize();
    v.Normalize();
    if (u.Dot(gp_Vec(nc)) > 0) u.Reverse();
    if (v.Dot(gp_Vec(nt)) > 0) v.Reverse();
    const double cos_a = u.Dot(v);
    gp_Vec n1 = v - u * cos_a;
    if (n1.Magnitude() < 1e-9) call.fail(KERNEL_ERR_WRONG_ENTITY, "the faces of the blended edge are tangent");
    n1.Normalize();
    const double sin_a = v.Dot(n1);
    const gp_Pnt start = ec.Value(GCPnts_AbscissaPoint(ec, from, ec.FirstParameter()).Parameter());
    // The edge must be convex: the material lies between u and v.
    const double probe = std::min(r, 1.0) * 1e-3;
    BRepClass3d_SolidClassifier inside(body, start.Translated((u + v) * probe + gp_Vec(d) * ((to - from) / 2)),
                                       Precision::Confusion());
    if (inside.State() != TopAbs_IN) call.fail(KERNEL_ERR_WRONG_ENTITY, "a cliff-edge blend takes a convex edge");
    const double w = gp_Vec(ec.Value(ec.FirstParameter()), cc.Value(cc.FirstParameter())).Dot(v);
    const double height = w * sin_a;  // of the cliff edge above the tangent face
    // The arc touches the tangent face s from the edge and passes through
    // the cliff edge. It stays inside the cliff face up to the cliff edge
    // while s >= w, that is while w <= r / tan(a / 2) (where the plain
    // round of the two faces touches the cliff face); farther out it would
    // cross the cliff face before reaching the cliff edge.
    const double rise = 2 * r * height - height * height;
    const double s = w * cos_a + std::sqrt(std::max(0.0, rise));
    if (!(w > kSmall) || rise < 0 || s < w - kSmall)
        call.fail(KERNEL_ERR_BLEND_FAILED, "the cliff edge lies beyond the reach of the radius %g", r);
    const gp_Pnt t = start.Translated(u * s), p = start.Translated(v * w);
    const gp_Pnt centre = t.Translated(n1 * r);
    gp_Vec mid(centre, gp_Pnt((t.XYZ() + p.XYZ()) / 2));
    if (mid.Magnitude() < kSmall) call.fail(KERNEL_ERR_BLEND_FAILED, "the cliff-edge blend has no section");
    const gp_Pnt m = centre.Translated(mid.Normalized() * r);
    BRepBuilderAPI_MakeWire wire(BRepBuilderAPI_MakeEdge(GC_MakeSegment(start, t).Value()).Edge(),
                                 BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(t, m, p).Value()).Edge(),
                                 BRepBuilderAPI_MakeEdge(GC_MakeSegment(p, start).Value()).Edge());
    if (!wire.IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "the cliff-edge blend has no section");
    BRepBuilderAPI_MakeFace section(wire.Wire(), Standard_True);
    if (!section.IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "the cliff-edge blend has no section");
    BRepPrimAPI_MakePrism prism(section.Face(), gp_Vec(d) * (to - from));
    prism.Build();
    if (!prism.IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "the cliff-edge blend cannot be swept");
    return prism.Shape();
}

}  // namespace

namespace steps {
extern const StepKind blend, chamfer, varying_blend, bounded_blend;
}  // namespace steps

namespace {

void blend(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    const std::vector<TopoDS_Shape> edges = subs_by_tag(call, before_named, step.refs, false);
    guarded(call, KERNEL_ERR_BLEND_FAILED, [&] {
        if (step.is(steps::blend) || step.is(steps::varying_blend)) {
            BRepFilletAPI_MakeFillet algo(before);
            if (step.is(steps::varying_blend)) add_varying_blends(call, algo, edges, step.p);
            for (const TopoDS_Shape& e : step.is(steps::blend) ? edges : std::vector<TopoDS_Shape>{}) {
                if (step.p[0] == step.p[1]) algo.Add(step.p[0], TopoDS::Edge(e));
                else algo.Add(step.p[0], step.p[1], TopoDS::Edge(e));
            }
            algo.Build();
            need_done(call, algo, KERNEL_ERR_BLEND_FAILED);
            need_valid(call, algo.Shape(), KERNEL_ERR_BLEND_FAILED);
            finish_step(step, algo.Shape(), {before_named}, &algo);
        } else {
            BRepFilletAPI_MakeChamfer algo(before);
            TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
            if (step.p.size() > 1) TopExp::MapShapesAndAncestors(before, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
            for (const TopoDS_Shape& e : edges) {
                if (step.p.size() > 1 && faces_of_edge.Contains(e) && !faces_of_edge.FindFromKey(e).IsEmpty())
                    algo.Add(step.p[0], step.p[1], TopoDS::Edge(e), TopoDS::Face(faces_of_edge.FindFromKey(e).First()));
                else
                    algo.Add(step.p[0], TopoDS::Edge(e));
            }
            algo.Build();
            need_done(call, algo, KERNEL_ERR_BLEND_FAILED);
            need_valid(call, algo.Shape(), KERNEL_ERR_BLEND_FAILED);
            finish_step(step, algo.Shape(), {before_named}, &algo);
        }
    });
}

void rounded(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    for (double r : step.p) need_positive(call, r, "radius");
    blend(call, step, before, before_named);
}

void chamfered(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    for (double d : step.p) need_positive(call, d, "distance");
    blend(call, step, before, before_named);
}

// The solid that keeps what lies on the side of the plane through `at`
// that `towards` points to.
TopoDS_Shape half_space(const gp_Pnt& at, const gp_Dir& towards) {
    const TopoDS_Face plane = BRepBuilderAPI_MakeFace(gp_Pln(at, towards)).Face();
    return BRepPrimAPI_MakeHalfSpace(plane, at.Translated(gp_Vec(towards))).Solid();
}

// An edge whose blend stops at a limit, or rolls over a cliff edge, is
// taken off the body on its own: the material its blend would take (a
// fillet of that edge alone, or the cliff-edge section swept along it)
// between the planes normal to the edge at its limits. The edges blended
// over their whole length between their two faces then go into one fillet.
void bounded_blend(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    const Bounded b = read_bounded(call, step);
    const std::size_t n = b.edges.size();
    std::vector<TopoDS_Shape> edges, cliffs(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<TopoDS_Shape> found = subs_by_tag(call, before_named, {step.refs[i]}, false);
        if (found.size() != 1) call.fail(KERNEL_ERR_BLEND_FAILED, "edge %d of the blend is no longer one edge", step.refs[i]);
        edges.push_back(found[0]);
        if (b.edges[i].cliff != 0) {
            const std::vector<TopoDS_Shape> c = subs_by_tag(call, before_named, {b.edges[i].cliff}, false);
            if (c.size() != 1) call.fail(KERNEL_ERR_BLEND_FAILED, "the cliff edge %d is no longer one edge", b.edges[i].cliff);
            cliffs[i] = c[0];
        }
    }
    guarded(call, KERNEL_ERR_BLEND_FAILED, [&] {
        // Where each edge's blend runs: [from, to] along it.
        std::vector<std::pair<double, double>> spans;
        std::vector<bool> whole;
        for (std::size_t i = 0; i < n; ++i) {
            const BoundedEdge& e = b.edges[i];
            const BRepAdaptor_Curve curve(TopoDS::Edge(edges[i]));
            const double length = GCPnts_AbscissaPoint::Length(curve);
            for (double limit : {e.from, e.to})
                if (limit != -1 && !(limit > 0 && limit < length))
                    call.fail(KERNEL_ERR_DEGENERATE, "the limit %g lies outside the edge of length %g", limit, length);
            const double from = e.from == -1 ? 0 : e.from, to = e.to == -1 ? length : length - e.to;
            if (!(to - from > kLinear))
                call.fail(KERNEL_ERR_DEGENERATE, "the limits %g and %g leave no blend along the edge", from, to);
            const bool limited = from > kLinear || to < length - kLinear;
            if (limited && curve.GetType() != GeomAbs_Line)
                call.fail(KERNEL_ERR_WRONG_ENTITY, "limits stop the blend of a straight edge only");
            double smallest = b.radius;
            if (!e.points.empty()) {
                smallest = e.points[0].second;
                for (const auto& pt : e.points) smallest = std::min(smallest, pt.second);
            }
            if (b.tolerance >= smallest)
                call.fail(KERNEL_ERR_BAD_TOLERANCE, "the blend tolerance %g is not below the radius %g", b.tolerance,
                          smallest);
            if (e.cliff != 0 && e.points.size() > 1)
                call.fail(KERNEL_ERR_WRONG_ENTITY, "a cliff-edge blend takes a constant radius");
            spans.emplace_back(from, to);
            whole.push_back(!limited && e.cliff == 0);
        }
        Chain history;
        TopoDS_Shape shape = before;
        for (std::size_t i = 0; i < n; ++i) {
            if (whole[i]) continue;
            const BoundedEdge& e = b.edges[i];
            const TopoDS_Edge edge = image_of(call, history, edges[i], "blended edge");
            const auto [from, to] = spans[i];
            TopoDS_Shape cut;
            if (e.cliff != 0) {
                const TopoDS_Edge cliff = image_of(call, history, cliffs[i], "cliff edge");
                cut = cliff_cut(call, shape, edge, cliff, e.points.empty() ? b.radius : e.points[0].second, from, to);
            } else {
                BRepFilletAPI_MakeFillet alone(shape);
                set_tolerance(alone, b.tolerance);
                add_edge(call, alone, edge, b.radius, e.points);
                check_before_build(call, b, alone, {edge});
                alone.Build();
                need_done(call, alone, KERNEL_ERR_BLEND_FAILED);
                check_after_build(call, b, alone, shape);
                cut = boolean(call, shape, alone.Shape(), false)->Shape();
                const BRepAdaptor_Curve curve(edge);
                const gp_Dir d = curve.Line().Direction();
                const auto at = [&](double s) {
                    return curve.Value(GCPnts_AbscissaPoint(curve, s, curve.FirstParameter()).Parameter());
                };
                const double length = GCPnts_AbscissaPoint::Length(curve);
                if (from > kLinear) cut = boolean(call, cut, half_space(at(from), d), true)->Shape();
                if (to < length - kLinear) cut = boolean(call, cut, half_space(at(to), d.Reversed()), true)->Shape();
            }
            auto take = boolean(call, shape, cut, false);
            shape = take->Shape();
            history.add(std::move(take));
        }
        // The booleans keep the edges they do not touch: the whole edges'
        // fillet comes last, on their images.
        if (std::find(whole.begin(), whole.end(), true) != whole.end()) {
            auto algo = std::make_unique<BRepFilletAPI_MakeFillet>(shape);
            set_tolerance(*algo, b.tolerance);
            std::vector<TopoDS_Edge> given;
            for (std::size_t i = 0; i < n; ++i)
                if (whole[i]) {
                    given.push_back(image_of(call, history, edges[i], "blended edge"));
                    add_edge(call, *algo, given.back(), b.radius, b.edges[i].points);
                }
            check_before_build(call, b, *algo, given);
            algo->Build();
            need_done(call, *algo, KERNEL_ERR_BLEND_FAILED);
            check_after_build(call, b, *algo, shape);
            shape = algo->Shape();
            history.add(std::move(algo));
        }
        int solids = 0;
        TopoDS_Shape only;
        for (TopExp_Explorer x(shape, TopAbs_SOLID); x.More(); x.Next(), ++solids) only = x.Current();
        if (solids != 1) call.fail(KERNEL_ERR_BLEND_FAILED, "the bounded blend does not leave one solid");
        need_valid(call, only, KERNEL_ERR_BLEND_FAILED);
        finish_step(step, only, {before_named}, &history);
    });
}

}  // namespace

namespace steps {
const StepKind blend = {12, "blend", hd::rounded, 0};
const StepKind chamfer = {13, "chamfer", hd::chamfered, 0};
const StepKind varying_blend = {34, "varying_blend", hd::blend, 0};
const StepKind bounded_blend = {57, "bounded_blend", hd::bounded_blend, 0};
}  // namespace steps

const StepKindRegistration registered{steps::blend, steps::chamfer, steps::varying_blend, steps::bounded_blend};

}  // namespace host::kernel::detail

using namespace host::kernel::detail;

extern "C" {

void ZQ_BODY_blend_edges(int body, int n, const int edges[], double r1, double r2) {
    auto call = HOST_ENTRY(body, n, r1, r2);
    edit_at(call, body, steps::blend, {r1, r2}, n, edges, "edges to blend");
}

void ZQ_BODY_blend_edges_varying(int body, int n, const int edges[], int n_numbers, const double numbers[]) {
    auto call = HOST_ENTRY(body, n, n_numbers);
    if (n_numbers < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no radius given");
    call.need(numbers, "the radii");
    edit_at(call, body, steps::varying_blend, std::vector<double>(numbers, numbers + n_numbers), n, edges,
            "edges to blend");
}

void ZQ_BODY_blend_edges_bounded(int body, int n, const int refs[], int n_numbers, const double numbers[]) {
    auto call = HOST_ENTRY(body, n, n_numbers);
    if (n_numbers < 3) call.fail(HOST_ERR_BAD_ARGUMENT, "no radius, tolerance and edge count given");
    call.need(numbers, "the blend's numbers");
    edit_at(call, body, steps::bounded_blend, std::vector<double>(numbers, numbers + n_numbers), n, refs,
            "edges to blend");
}

void ZQ_BODY_chamfer_edges(int body, int n, const int edges[], double distance) {
    auto call = HOST_ENTRY(body, n, distance);
    edit_at(call, body, steps::chamfer, {distance}, n, edges, "edges to chamfer");
}

void ZQ_BODY_chamfer_edges2(int body, int n, const int edges[], double d1, double d2) {
    auto call = HOST_ENTRY(body, n, d1, d2);
    edit_at(call, body, steps::chamfer, d1 == d2 ? std::vector<double>{d1} : std::vector<double>{d1, d2}, n, edges,
            "edges to chamfer");
}

}  // extern "C"

extern "C" void ZQ_EDGE_ask_closest_parameter(int edge, const double point[3], double* parameter, double* distance) {
    namespace hd = host::kernel::detail;
    auto call = HOST_ENTRY(edge, point, parameter, distance);
    call.need(point, "the point");
    call.need(parameter, "the parameter output");
    call.need(distance, "the distance output");
    const TopoDS_Edge e = TopoDS::Edge(hd::require_sub(call, edge, ZQ_CLASS_EDGE).shape);
    const BRepAdaptor_Curve curve(e);
    const double first = curve.FirstParameter(), last = curve.LastParameter();
    const gp_Pnt p(point[0], point[1], point[2]);
    // The ends count as well as the curve's own extrema.
    double best_u = first, best = p.Distance(curve.Value(first));
    if (const double d = p.Distance(curve.Value(last)); d < best) best = d, best_u = last;
    Extrema_ExtPC ext(p, curve);
    if (ext.IsDone())
        for (int i = 1; i <= ext.NbExt(); ++i)
            if (const double d = std::sqrt(ext.SquareDistance(i)); d < best)
                best = d, best_u = ext.Point(i).Parameter();
    *parameter = last > first ? (best_u - first) / (last - first) : 0;
    *distance = best;
}

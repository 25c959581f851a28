// Sheet-metal flanges: a bend and a web added to a plate along an edge of
// one of its planar faces, united with the plate as one step.
//
// The step's numbers (ZQ_BODY_edit_parameter indices): 0 the inner radius
// R, 1 the angle (degrees, 0 < angle <= 180), 2 the web's length L, 3 the
// forming factor (0 to 1), 4 the bend's developed length D, 5 and 6 where
// the flange starts and ends along the edge (distances from the edge's
// first vertex), 7 the inset (the bend moved that far inside the edge, the
// plate cut back to it over the flange's width). Its refs: the face, then
// the edge.
//
// In the plane across the edge (u out of the face over the edge, n the
// face's outward normal, origin on the edge moved in by the inset) the bend
// turns towards n: formed, its inner face is the cylinder of radius R about
// the axis at n R, its outer face that of radius R + T (T the plate's
// thickness, found from the face: the nearest parallel face behind it).
// At a factor f the bend turns through f times the angle, the fibre at the
// depth D / angle - R below its inner face keeping the length D; at 0 it
// lies flat, a strip D long, and the web beyond it.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "host/kernel/ops/sheet_flange.h"

#include "host/kernel/engine/step_support.h"

namespace host::kernel::detail {

namespace hd = host::kernel::detail;

namespace steps {
extern const StepKind sheet_flange;
extern const StepKind sheet_bend;
}  // namespace steps

namespace {

enum { kRadius, kAngle, kLength, kFactor, kDeveloped, kStart, kEnd, kInset, kNumbers };

// A bend turned so little that its arcs sag less than this lies flat.
constexpr double kFlatSag = 1e-6;

// What becomes of the plate's faces and edges through two operations in a
// row (the cut back for an inset, then the union), in the form naming reads.
class ChainHistory : public BRepBuilderAPI_MakeShape {
public:
    ChainHistory(BRepBuilderAPI_MakeShape& first, BRepBuilderAPI_MakeShape& second) : first_(first), second_(second) {}
    const TopTools_ListOfShape& Modified(const TopoDS_Shape& s) override {
        myGenerated.Clear();
        if (first_.IsDeleted(s)) return myGenerated;
        TopTools_ListOfShape images = first_.Modified(s);
        const bool changed = !images.IsEmpty();
        if (!changed) images.Append(s);
        for (const TopoDS_Shape& i : images) {
            if (second_.IsDeleted(i)) continue;
            const TopTools_ListOfShape& m = second_.Modified(i);
            if (!m.IsEmpty())
                for (const TopoDS_Shape& x : m) myGenerated.Append(x);
            else if (changed)
                myGenerated.Append(i);
        }
        return myGenerated;
    }
    const TopTools_ListOfShape& Generated(const TopoDS_Shape& s) override {
        TopTools_ListOfShape out;
        for (const TopoDS_Shape& g : first_.Generated(s)) {
            if (second_.IsDeleted(g)) continue;
            const TopTools_ListOfShape& m = second_.Modified(g);
            if (m.IsEmpty()) out.Append(g);
            else
                for (const TopoDS_Shape& x : m) out.Append(x);
        }
        for (const TopoDS_Shape& g : second_.Generated(s)) out.Append(g);
        myGenerated = out;
        return myGenerated;
    }
    Standard_Boolean IsDeleted(const TopoDS_Shape& s) override {
        if (first_.IsDeleted(s)) return Standard_True;
        const TopTools_ListOfShape images = first_.Modified(s);
        if (images.IsEmpty()) return second_.IsDeleted(s);
        for (const TopoDS_Shape& i : images)
            if (!second_.IsDeleted(i)) return Standard_False;
        return Standard_True;
    }

private:
    BRepBuilderAPI_MakeShape& first_;
    BRepBuilderAPI_MakeShape& second_;
};

// The frame of a planar face and a straight edge of it.
struct Frame {
    gp_Pnt start;  // the edge's first vertex
    gp_Vec along;  // unit, along the edge
    gp_Vec out;    // unit, in the face's plane, out of the face over the edge
    gp_Vec normal; // the face's outward normal
    double length = 0;
};

Frame frame_of(const Call& call, const TopoDS_Face& face, const TopoDS_Edge& edge) {
    gp_Dir outward;
    if (!plane_normal(face, &outward)) call.fail(KERNEL_ERR_WRONG_ENTITY, "the flange's face is not planar");
    const gp_Vec n(outward);
    BRepAdaptor_Curve curve(edge);
    if (curve.GetType() != GeomAbs_Line) call.fail(KERNEL_ERR_WRONG_ENTITY, "the flange's edge is not straight");
    Frame f;
    f.start = curve.Value(curve.FirstParameter());
    const gp_Pnt end = curve.Value(curve.LastParameter());
    f.length = f.start.Distance(end);
    if (f.length < kLinear) call.fail(KERNEL_ERR_DEGENERATE, "the flange's edge has no length");
    f.along = gp_Vec(f.start, end) / f.length;
    f.normal = n;
    if (std::fabs(f.along.Dot(n)) > 1e-9) call.fail(KERNEL_ERR_WRONG_ENTITY, "the edge does not lie in the face's plane");
    // Out of the face: away from the face's centre of area.
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    const gp_Pnt mid = f.start.Translated(f.along * (f.length / 2));
    f.out = f.along.Crossed(n);
    if (gp_Vec(mid, props.CentreOfMass()).Dot(f.out) > 0) f.out.Reverse();
    return f;
}

// The plate's thickness behind a planar face: the distance to the nearest
// planar face of the shape that faces the other way.
double thickness_behind(const Call& call, const TopoDS_Shape& shape, const TopoDS_Face& face, const gp_Pnt& on,
                        const gp_Vec& normal) {
    double best = -1;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face other = TopoDS::Face(e.Current());
        if (other.IsSame(face)) continue;
        gp_Dir m;
        gp_Pnt at;
        if (!plane_normal(other, &m, &at)) continue;
        if (gp_Vec(m).Dot(normal) > -1 + 1e-9) continue;
        const double d = gp_Vec(at, on).Dot(normal);
        if (d > kLinear && (best < 0 || d < best)) best = d;
    }
    if (best < 0) call.fail(KERNEL_ERR_NO_ANSWER, "no face of the plate stands behind the flange's face");
    return best;
}

TopoDS_Edge line(const gp_Pnt& a, const gp_Pnt& b) { return BRepBuilderAPI_MakeEdge(a, b); }
TopoDS_Edge arc(const gp_Pnt& a, const gp_Pnt& m, const gp_Pnt& b) {
    return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(a, m, b).Value());
}

// The outline of the bend and web across the edge at the origin.
TopoDS_Wire section_wire(const Call& call, const Frame& f, const gp_Pnt& origin, double t,
                         const std::vector<double>& p) {
    const double r = p[kRadius], full = p[kAngle] * std::numbers::pi / 180, l = p[kLength], d = p[kDeveloped];
    const double turn = p[kFactor] * full;
    const auto at = [&](double a, double b) { return origin.Translated(f.out * a + f.normal * b); };
    BRepBuilderAPI_MakeWire wire;
    if (d * turn / 8 < kFlatSag) {
        BRepBuilderAPI_MakePolygon poly(at(0, 0), at(d + l, 0), at(d + l, -t), at(0, -t), Standard_True);
        return poly.Wire();
    }
    const double depth = d / full - r;
    const double inner = d / turn - depth, outer = inner + t;
    if (!(inner > kLinear)) call.fail(KERNEL_ERR_DEGENERATE, "the bend's inner radius %g is no size", inner);
    const auto on = [&](double radius, double phi, double web) {
        return at(radius * std::sin(phi) + web * std::cos(turn), inner - radius * std::cos(phi) + web * std::sin(turn));
    };
    wire.Add(arc(on(outer, 0, 0), on(outer, turn / 2, 0), on(outer, turn, 0)));
    wire.Add(line(on(outer, turn, 0), on(outer, turn, l)));
    wire.Add(line(on(outer, turn, l), on(inner, turn, l)));
    wire.Add(line(on(inner, turn, l), on(inner, turn, 0)));
    wire.Add(arc(on(inner, turn, 0), on(inner, turn / 2, 0), on(inner, 0, 0)));
    wire.Add(line(on(inner, 0, 0), on(outer, 0, 0)));
    if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bend's section does not close");
    return wire.Wire();
}

// The bend and web across the edge at its start, as a face to sweep along.
TopoDS_Face section(const Call& call, const Frame& f, const gp_Pnt& origin, double t, const std::vector<double>& p) {
    return BRepBuilderAPI_MakeFace(section_wire(call, f, origin, t, p), Standard_True);
}

// A bend whose radius and angle vary along the edge: the sections of bend
// and web at the stations (distance along the edge, web length, radius,
// angle) joined by ruled faces. Each station's bend keeps the step's
// fibre depth (its developed length that fibre's length at its angle).
TopoDS_Shape varying_flange(const Call& call, const Frame& f, double t, const std::vector<double>& p,
                            const std::vector<std::array<double, 4>>& stations) {
    const double depth = p[kDeveloped] / (p[kAngle] * std::numbers::pi / 180) - p[kRadius];
    BRepOffsetAPI_ThruSections loft(Standard_True, Standard_True);
    loft.CheckCompatibility(Standard_False);
    for (const auto& [w, l, r, a] : stations) {
        std::vector<double> q = p;
        q[kLength] = l;
        q[kRadius] = r;
        q[kAngle] = a;
        q[kDeveloped] = a * std::numbers::pi / 180 * (r + depth);
        if (!(q[kDeveloped] > kLinear)) call.fail(KERNEL_ERR_DEGENERATE, "a bend of developed length %g", q[kDeveloped]);
        loft.AddWire(section_wire(call, f, f.start.Translated(f.along * w), t, q));
    }
    loft.Build();
    need_done(call, loft, KERNEL_ERR_NOT_DONE);
    return loft.Shape();
}

// The bend alone across the edge (no web), as a face to sweep along.
TopoDS_Face bend_section(const Call& call, const Frame& f, const gp_Pnt& origin, double t,
                         const std::vector<double>& p) {
    const double r = p[kRadius], full = p[kAngle] * std::numbers::pi / 180, d = p[kDeveloped];
    const double turn = p[kFactor] * full;
    const auto at = [&](double a, double b) { return origin.Translated(f.out * a + f.normal * b); };
    if (d * turn / 8 < kFlatSag) {
        BRepBuilderAPI_MakePolygon poly(at(0, 0), at(d, 0), at(d, -t), at(0, -t), Standard_True);
        return BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True);
    }
    const double depth = d / full - r;
    const double inner = d / turn - depth, outer = inner + t;
    if (!(inner > kLinear)) call.fail(KERNEL_ERR_DEGENERATE, "the bend's inner radius %g is no size", inner);
    const auto on = [&](double radius, double phi) {
        return at(radius * std::sin(phi), inner - radius * std::cos(phi));
    };
    BRepBuilderAPI_MakeWire wire;
    wire.Add(arc(on(outer, 0), on(outer, turn / 2), on(outer, turn)));
    wire.Add(line(on(outer, turn), on(inner, turn)));
    wire.Add(arc(on(inner, turn), on(inner, turn / 2), on(inner, 0)));
    wire.Add(line(on(inner, 0), on(outer, 0)));
    if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bend's section does not close");
    return BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True);
}

// The web of varying length beyond the bend: in the web's own plane a
// polygon (distance along the edge, distance from the bend's end) through
// the lengths given at distances along the edge, grown by the thickness.
TopoDS_Shape web_of(const Call& call, const Frame& f, const gp_Pnt& origin, double t, const std::vector<double>& p,
                    const std::vector<std::pair<double, double>>& lengths) {
    const double r = p[kRadius], full = p[kAngle] * std::numbers::pi / 180, d = p[kDeveloped];
    const double turn = p[kFactor] * full;
    const auto at = [&](double a, double b) { return origin.Translated(f.out * a + f.normal * b); };
    gp_Pnt root;    // the web's root on the outer side, at the span's start
    gp_Vec ahead;   // unit, along the web away from the bend
    gp_Vec through; // from the outer side to the inner, t long
    if (d * turn / 8 < kFlatSag) {
        root = at(d, 0);
        ahead = f.out;
        through = f.normal * -t;
    } else {
        const double depth = d / full - r;
        const double inner = d / turn - depth, outer = inner + t;
        if (!(inner > kLinear)) call.fail(KERNEL_ERR_DEGENERATE, "the bend's inner radius %g is no size", inner);
        root = at(outer * std::sin(turn), inner - outer * std::cos(turn));
        ahead = f.out * std::cos(turn) + f.normal * std::sin(turn);
        through = (f.out * -std::sin(turn) + f.normal * std::cos(turn)) * t;
    }
    const gp_Pnt base = root.Translated(f.along * -lengths.front().first);
    const auto pt = [&](double w, double l) { return base.Translated(f.along * w + ahead * l); };
    BRepBuilderAPI_MakePolygon poly;
    poly.Add(pt(lengths.front().first, 0));
    for (const auto& [w, l] : lengths) poly.Add(pt(w, l));
    poly.Add(pt(lengths.back().first, 0));
    poly.Close();
    if (!poly.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "the web's outline does not close");
    BRepPrimAPI_MakePrism web(BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True), through);
    need_done(call, web, KERNEL_ERR_NOT_DONE);
    return web.Shape();
}

// A flange of a section given by its outline: segments (start, middle,
// end: a line when the middle lies on the chord, else the arc through the
// three), chained into one closed plane loop standing across the edge,
// swept along the whole edge (the loop moved along it to the edge's first
// vertex) and united with the plate.
TopoDS_Shape section_sweep(const Call& call, const Frame& f, const std::vector<double>& p, std::size_t at,
                           std::size_t k) {
    struct Segment {
        gp_Pnt a, m, b;
        bool used = false;
    };
    std::vector<Segment> segs;
    for (std::size_t i = 0; i < k; ++i, at += 9)
        segs.push_back({gp_Pnt(p[at], p[at + 1], p[at + 2]), gp_Pnt(p[at + 3], p[at + 4], p[at + 5]),
                        gp_Pnt(p[at + 6], p[at + 7], p[at + 8])});
    const double tol = 1e-6;
    const auto edge_of = [&](const gp_Pnt& a, const gp_Pnt& m, const gp_Pnt& b) {
        const gp_Vec chord(a, b);
        if (chord.Magnitude() < kLinear) call.fail(KERNEL_ERR_DEGENERATE, "a section segment has no length");
        const double off = gp_Vec(a, m).Crossed(chord).Magnitude() / chord.Magnitude();
        return off < tol ? line(a, b) : arc(a, m, b);
    };
    // Chained from the first segment on, each next one the segment that
    // starts or ends where the loop has got to.
    BRepBuilderAPI_MakeWire wire;
    segs[0].used = true;
    wire.Add(edge_of(segs[0].a, segs[0].m, segs[0].b));
    gp_Pnt reached = segs[0].b;
    for (std::size_t n = 1; n < k; ++n) {
        bool found = false;
        for (Segment& s : segs) {
            if (s.used) continue;
            if (s.a.Distance(reached) < tol) {
                wire.Add(edge_of(reached, s.m, s.b));
                reached = s.b;
            } else if (s.b.Distance(reached) < tol) {
                wire.Add(edge_of(reached, s.m, s.a));
                reached = s.a;
            } else {
                continue;
            }
            s.used = found = true;
            break;
        }
        if (!found || !wire.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "the flange's section curves form no chain");
    }
    if (reached.Distance(segs[0].a) > tol) call.fail(KERNEL_ERR_DEGENERATE, "the flange's section does not close");
    BRepBuilderAPI_MakeFace face(wire.Wire(), Standard_True);
    if (!face.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "the flange's section lies in no plane");
    gp_Dir normal;
    if (!plane_normal(face.Face(), &normal) || std::fabs(std::fabs(gp_Vec(normal).Dot(f.along)) - 1) > 1e-9)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "the flange's section does not stand across its edge");
    gp_Trsf to_start;
    to_start.SetTranslation(f.along * -gp_Vec(f.start, segs[0].a).Dot(f.along));
    const TopoDS_Shape placed = BRepBuilderAPI_Transform(face.Face(), to_start, Standard_True).Shape();
    BRepPrimAPI_MakePrism sweep(placed, f.along * f.length);
    need_done(call, sweep, KERNEL_ERR_NOT_DONE);
    return sweep.Shape();
}

// One flange of the step: an edge with its span and the web's lengths
// along it (empty: the step's length over the whole span).
struct Span {
    double start = 0, end = 0;
    std::vector<std::pair<double, double>> lengths;
    std::vector<std::array<double, 4>> stations;  // a varying bend: (distance, length, radius, angle)
};

void sheet_flange(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    need_finite(call, step.p);
    if (step.p.size() < kNumbers || step.refs.size() < 2 || (step.p.size() == kNumbers && step.refs.size() != 2))
        call.fail(KERNEL_ERR_BAD_DATA, "a flange takes %d numbers, a face and an edge", kNumbers);
    const std::vector<double>& p = step.p;
    if (p.size() > kNumbers + 1 && p[kNumbers] == -1) {
        // A section flange: -1, the count k of segments, k x 9 numbers.
        const double k = p[kNumbers + 1];
        if (step.refs.size() != 2 || !(k >= 1 && k == std::floor(k)) ||
            p.size() != kNumbers + 2 + 9 * static_cast<std::size_t>(k))
            call.fail(KERNEL_ERR_BAD_DATA, "a section flange takes a face, an edge and its segments");
        const std::vector<TopoDS_Shape> faces = subs_by_tag(call, before_named, {step.refs[0]}, true);
        const std::vector<TopoDS_Shape> edges = subs_by_tag(call, before_named, {step.refs[1]}, false);
        if (faces.size() != 1 || edges.size() != 1) call.fail(KERNEL_ERR_WRONG_ENTITY, "the flange's face or edge is split");
        const Frame f = frame_of(call, TopoDS::Face(faces[0]), TopoDS::Edge(edges[0]));
        BRepAlgoAPI_Fuse fuse;
        TopTools_ListOfShape args, tools;
        args.Append(before);
        tools.Append(section_sweep(call, f, p, kNumbers + 2, static_cast<std::size_t>(k)));
        fuse.SetArguments(args);
        fuse.SetTools(tools);
        fuse.SetNonDestructive(Standard_True);
        fuse.Build();
        if (fuse.HasErrors() || !fuse.IsDone())
            call.fail(KERNEL_ERR_NOT_DONE, "the flange cannot be united with the plate");
        const TopoDS_Shape result = fuse.Shape();
        if (count(result, TopAbs_SOLID) != count(before, TopAbs_SOLID))
            call.fail(KERNEL_ERR_DISJOINT, "the flange does not meet the plate");
        need_valid(call, result);
        finish_step(step, result, {before_named}, &fuse);
        return;
    }
    need_positive(call, p[kRadius], "bend radius");
    need_positive(call, p[kLength], "web length");
    need_positive(call, p[kDeveloped], "developed length");
    if (!(p[kAngle] > 0 && p[kAngle] <= 180)) call.fail(KERNEL_ERR_DEGENERATE, "a bend angle of %g", p[kAngle]);
    if (!(p[kFactor] >= 0 && p[kFactor] <= 1)) call.fail(KERNEL_ERR_DEGENERATE, "a forming factor of %g", p[kFactor]);
    if (p[kInset] < 0) call.fail(KERNEL_ERR_DEGENERATE, "an inset of %g", p[kInset]);
    const std::vector<TopoDS_Shape> faces = subs_by_tag(call, before_named, {step.refs[0]}, true);
    if (faces.size() != 1) call.fail(KERNEL_ERR_WRONG_ENTITY, "the flange's face is split");
    const TopoDS_Face face = TopoDS::Face(faces[0]);
    const std::size_t n_edges = step.refs.size() - 1;
    // The spans: the step's own for one edge and no more numbers, else
    // each edge's (start, end, count, then count pairs of distance along
    // the edge and web length, the distances rising within the span).
    std::vector<Span> spans(n_edges);
    if (p.size() == kNumbers) {
        spans[0].start = p[kStart];
        spans[0].end = p[kEnd];
    } else {
        if (p[kInset] > kLinear) call.fail(KERNEL_ERR_BAD_DATA, "a flange of varying length takes no inset");
        std::size_t at = kNumbers;
        for (Span& s : spans) {
            if (at + 3 > p.size()) call.fail(KERNEL_ERR_BAD_DATA, "the flange's spans are cut short");
            s.start = p[at];
            s.end = p[at + 1];
            const double m = p[at + 2];
            at += 3;
            if (m <= -2 && m == std::floor(m) && at + 4 * static_cast<std::size_t>(-m) <= p.size()) {
                // A varying bend: -m stations of four numbers.
                for (int i = 0; i < static_cast<int>(-m); ++i, at += 4) {
                    need_positive(call, p[at + 1], "web length");
                    need_positive(call, p[at + 2], "bend radius");
                    if (!(p[at + 3] > 0 && p[at + 3] <= 180))
                        call.fail(KERNEL_ERR_DEGENERATE, "a bend angle of %g", p[at + 3]);
                    if (!s.stations.empty() && !(p[at] > s.stations.back()[0] + kLinear))
                        call.fail(KERNEL_ERR_DEGENERATE, "the bend's stations are not in order along the edge");
                    s.stations.push_back({p[at], p[at + 1], p[at + 2], p[at + 3]});
                }
                if (std::fabs(s.stations.front()[0] - s.start) > kLinear ||
                    std::fabs(s.stations.back()[0] - s.end) > kLinear)
                    call.fail(KERNEL_ERR_DEGENERATE, "the bend's stations do not span the flange");
                continue;
            }
            if (!(m >= 2 && m == std::floor(m) && at + 2 * static_cast<std::size_t>(m) <= p.size()))
                call.fail(KERNEL_ERR_BAD_DATA, "a span of %g web lengths", m);
            for (int i = 0; i < static_cast<int>(m); ++i, at += 2) {
                need_positive(call, p[at + 1], "web length");
                if (!s.lengths.empty() && !(p[at] > s.lengths.back().first + kLinear))
                    call.fail(KERNEL_ERR_DEGENERATE, "the web's lengths are not in order along the edge");
                s.lengths.emplace_back(p[at], p[at + 1]);
            }
            if (std::fabs(s.lengths.front().first - s.start) > kLinear ||
                std::fabs(s.lengths.back().first - s.end) > kLinear)
                call.fail(KERNEL_ERR_DEGENERATE, "the web's lengths do not span the flange");
        }
        if (at != p.size()) call.fail(KERNEL_ERR_BAD_DATA, "the flange holds %zu numbers too many", p.size() - at);
    }

    TopoDS_Shape plate = before;
    BRepAlgoAPI_Cut cut;
    const bool inset = p[kInset] > kLinear;
    TopTools_ListOfShape pieces;
    for (std::size_t i = 0; i < n_edges; ++i) {
        const std::vector<TopoDS_Shape> edges = subs_by_tag(call, before_named, {step.refs[1 + i]}, false);
        if (edges.size() != 1) call.fail(KERNEL_ERR_WRONG_ENTITY, "the flange's edge is split");
        const Frame f = frame_of(call, face, TopoDS::Edge(edges[0]));
        const double start = spans[i].start, end = spans[i].end;
        if (!(start >= -kLinear && end <= f.length + kLinear && end - start > kLinear))
            call.fail(KERNEL_ERR_DEGENERATE, "the flange spans %g to %g along an edge %g long", start, end, f.length);
        const double t = thickness_behind(call, before, face, f.start, f.normal);
        const gp_Pnt origin = f.start.Translated(f.along * start - f.out * p[kInset]);
        const gp_Vec width = f.along * (end - start);
        if (inset) {
            // The plate cut back to the bend over the flange's width.
            const auto at = [&](double a, double b) { return origin.Translated(f.out * a + f.normal * b); };
            BRepBuilderAPI_MakePolygon poly(at(0, 1), at(p[kInset] + 1, 1), at(p[kInset] + 1, -t - 1),
                                            at(0, -t - 1), Standard_True);
            const TopoDS_Shape slab =
                BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True), width);
            TopTools_ListOfShape args, tools;
            args.Append(before);
            tools.Append(slab);
            cut.SetArguments(args);
            cut.SetTools(tools);
            cut.SetNonDestructive(Standard_True);
            cut.Build();
            if (cut.HasErrors() || !cut.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the plate cannot be cut back");
            plate = cut.Shape();
        }
        if (!spans[i].stations.empty()) {
            pieces.Append(varying_flange(call, f, t, p, spans[i].stations));
        } else if (spans[i].lengths.empty()) {
            BRepPrimAPI_MakePrism bend(section(call, f, origin, t, p), width);
            need_done(call, bend, KERNEL_ERR_NOT_DONE);
            pieces.Append(bend.Shape());
        } else {
            BRepPrimAPI_MakePrism bend(bend_section(call, f, origin, t, p), width);
            need_done(call, bend, KERNEL_ERR_NOT_DONE);
            pieces.Append(bend.Shape());
            pieces.Append(web_of(call, f, origin, t, p, spans[i].lengths));
        }
    }
    BRepAlgoAPI_Fuse fuse;
    TopTools_ListOfShape args;
    args.Append(plate);
    fuse.SetArguments(args);
    fuse.SetTools(pieces);
    fuse.SetNonDestructive(Standard_True);
    fuse.Build();
    if (fuse.HasErrors() || !fuse.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the flange cannot be united with the plate");
    TopoDS_Shape result = fuse.Shape();
    if (count(result, TopAbs_SOLID) != count(before, TopAbs_SOLID))
        call.fail(KERNEL_ERR_DISJOINT, "the flange does not meet the plate");
    need_valid(call, result);
    if (inset) {
        ChainHistory history(cut, fuse);
        finish_step(step, result, {before_named}, &history);
    } else {
        finish_step(step, result, {before_named}, &fuse);
    }
}

// ---- bends -------------------------------------------------------------------

enum { kBendRadius, kBendAngle, kBendFactor, kBendDeveloped, kLinePoint, kLineDirection = kLinePoint + 3, kBendNumbers = kLineDirection + 3 };

// The shape's part in the slab between the distances a and b along `out`
// from the origin (a slab as wide and high as `big` on both sides), by
// `common` (its history tells what became of the shape's faces).
TopoDS_Shape slab_part(const Call& call, BRepAlgoAPI_Common& common, const TopoDS_Shape& shape, const gp_Pnt& origin,
                       const gp_Vec& out, const gp_Vec& along, const gp_Vec& normal, double a, double b, double big) {
    const auto at = [&](double u, double v) { return origin.Translated(out * a + along * u + normal * v); };
    BRepBuilderAPI_MakePolygon poly(at(-big, -big), at(big, -big), at(big, big), at(-big, big), Standard_True);
    const TopoDS_Shape slab = BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True), out * (b - a));
    TopTools_ListOfShape args, tools;
    args.Append(shape);
    tools.Append(slab);
    common.SetArguments(args);
    common.SetTools(tools);
    common.SetNonDestructive(Standard_True);
    common.Build();
    if (common.HasErrors() || !common.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the plate cannot be split at the bend");
    return common.Shape();
}

void sheet_bend(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    need_finite(call, step.p);
    if (step.p.size() != kBendNumbers || step.refs.size() != 1)
        call.fail(KERNEL_ERR_BAD_DATA, "a bend takes %d numbers and a face", kBendNumbers);
    const std::vector<double>& p = step.p;
    need_positive(call, p[kBendRadius], "bend radius");
    need_positive(call, p[kBendDeveloped], "developed length");
    if (!(p[kBendAngle] > 0 && p[kBendAngle] <= 180)) call.fail(KERNEL_ERR_DEGENERATE, "a bend angle of %g", p[kBendAngle]);
    if (!(p[kBendFactor] >= 0 && p[kBendFactor] <= 1))
        call.fail(KERNEL_ERR_DEGENERATE, "a forming factor of %g", p[kBendFactor]);
    const std::vector<TopoDS_Shape> faces = subs_by_tag(call, before_named, {step.refs[0]}, true);
    if (faces.size() != 1) call.fail(KERNEL_ERR_WRONG_ENTITY, "the bend's face is split");
    const TopoDS_Face face = TopoDS::Face(faces[0]);
    gp_Dir outward;
    gp_Pnt on_face;
    if (!plane_normal(face, &outward, &on_face)) call.fail(KERNEL_ERR_WRONG_ENTITY, "the bend's face is not planar");
    const gp_Vec n(outward);
    gp_Vec along(p[kLineDirection], p[kLineDirection + 1], p[kLineDirection + 2]);
    if (along.Magnitude() < kLinear) call.fail(KERNEL_ERR_DEGENERATE, "the bend line has no direction");
    along.Normalize();
    if (std::fabs(along.Dot(n)) > 1e-9) call.fail(KERNEL_ERR_WRONG_ENTITY, "the bend line is not in the face's plane");
    gp_Pnt origin(p[kLinePoint], p[kLinePoint + 1], p[kLinePoint + 2]);
    if (std::fabs(gp_Vec(on_face, origin).Dot(n)) > 1e-6)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "the bend line is not in the face's plane");
    const gp_Vec out = along.Crossed(n);
    const double d = p[kBendDeveloped], full = p[kBendAngle] * std::numbers::pi / 180, turn = p[kBendFactor] * full;
    const double t = thickness_behind(call, before, face, origin, n);
    Bnd_Box box;
    BRepBndLib::Add(before, box);
    const double big = 2 * std::sqrt(box.SquareExtent()) + origin.Distance(box.CornerMin()) + d;

    BRepAlgoAPI_Common strip_cut, near_cut, far_cut;
    const TopoDS_Shape strip = slab_part(call, strip_cut, before, origin, out, along, n, -d / 2, d / 2, big);
    double lo = 0, hi = -1;
    for (TopExp_Explorer e(strip, TopAbs_VERTEX); e.More(); e.Next()) {
        const double u = gp_Vec(origin, BRep_Tool::Pnt(TopoDS::Vertex(e.Current()))).Dot(along);
        if (hi < lo) lo = hi = u;
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    if (!(hi - lo > kLinear)) call.fail(KERNEL_ERR_DISJOINT, "the bend's strip misses the plate");
    if (d * turn / 8 < kFlatSag) {
        // Flat: the plate as it is.
        finish_step(step, before, {before_named}, nullptr);
        return;
    }
    const TopoDS_Shape near = slab_part(call, near_cut, before, origin, out, along, n, -big, -d / 2, big);
    const TopoDS_Shape far = slab_part(call, far_cut, before, origin, out, along, n, d / 2, big, big);
    // The fibre at the formula's depth below the inner face keeps its length.
    const double depth = d / full - p[kBendRadius];
    const double inner = d / turn - depth, outer = inner + t;
    if (!(inner > kLinear)) call.fail(KERNEL_ERR_DEGENERATE, "the bend's inner radius %g is no size", inner);
    const gp_Pnt axis = origin.Translated(out * (-d / 2) + n * inner + along * lo);
    const auto arc_at = [&](double radius, double phi) {
        return axis.Translated(out * (radius * std::sin(phi)) - n * (radius * std::cos(phi)));
    };
    BRepBuilderAPI_MakeWire wire;
    wire.Add(arc(arc_at(outer, 0), arc_at(outer, turn / 2), arc_at(outer, turn)));
    wire.Add(line(arc_at(outer, turn), arc_at(inner, turn)));
    wire.Add(arc(arc_at(inner, turn), arc_at(inner, turn / 2), arc_at(inner, 0)));
    wire.Add(line(arc_at(inner, 0), arc_at(outer, 0)));
    if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bend's section does not close");
    BRepPrimAPI_MakePrism shell(BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True), along * (hi - lo));
    need_done(call, shell, KERNEL_ERR_NOT_DONE);
    // The far side: moved back by the strip, then turned about the axis.
    gp_Trsf back, round;
    back.SetTranslation(out * -d);
    round.SetRotation(gp_Ax1(axis, gp_Dir(-along)), turn);
    const TopoDS_Shape turned = BRepBuilderAPI_Transform(far, round * back, Standard_True).Shape();
    BRepAlgoAPI_Fuse fuse;
    TopTools_ListOfShape args, tools;
    args.Append(near);
    tools.Append(shell.Shape());
    if (count(far, TopAbs_SOLID) > 0) tools.Append(turned);
    fuse.SetArguments(args);
    fuse.SetTools(tools);
    fuse.Build();
    if (fuse.HasErrors() || !fuse.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bend cannot be joined to the plate");
    const TopoDS_Shape result = fuse.Shape();
    if (count(result, TopAbs_SOLID) != count(before, TopAbs_SOLID))
        call.fail(KERNEL_ERR_DISJOINT, "the bend does not join the plate's sides");
    need_valid(call, result);
    // The near side's faces keep their names (the face bent on among them).
    ChainHistory history(near_cut, fuse);
    finish_step(step, result, {before_named}, &history);
}

}  // namespace

namespace steps {
const StepKind sheet_flange = {91, "sheet_flange", hd::sheet_flange, 0};
const StepKind sheet_bend = {93, "sheet_bend", hd::sheet_bend, 0};
}  // namespace steps

const StepKindRegistration registered{steps::sheet_flange};
const StepKindRegistration registered_bend{steps::sheet_bend};

}  // namespace host::kernel::detail

using namespace host::kernel::detail;

extern "C" {

void ZQ_BODY_sheet_flange(int body, int face, int edge, const double numbers[ZQ_FLANGE_NUMBERS]) {
    auto call = HOST_ENTRY(body, face, edge, numbers);
    call.need(numbers, "the flange's numbers");
    const int refs[2] = {face, edge};
    edit_at(call, body, steps::sheet_flange, std::vector<double>(numbers, numbers + kNumbers), 2, refs,
            "the flange's face and edge");
}

void ZQ_BODY_sheet_flanges(int body, int face, int n_edges, const int* edges, int n_numbers, const double* numbers) {
    auto call = HOST_ENTRY(body, face, n_edges, n_numbers);
    call.need(numbers, "the flange's numbers");
    call.need(edges, "the flange's edges");
    if (n_edges < 1 || n_numbers < kNumbers) call.fail(KERNEL_ERR_BAD_DATA, "a flange of %d edges and %d numbers", n_edges, n_numbers);
    std::vector<int> refs = {face};
    refs.insert(refs.end(), edges, edges + n_edges);
    edit_at(call, body, steps::sheet_flange, std::vector<double>(numbers, numbers + n_numbers),
            static_cast<int>(refs.size()), refs.data(), "the flange's face and edges");
}

void ZQ_BODY_set_flange_numbers(int body, int step, int n_numbers, const double* numbers) {
    auto call = HOST_ENTRY(body, step, n_numbers, numbers);
    if (n_numbers < kNumbers || !numbers) call.fail(KERNEL_ERR_BAD_DATA, "a flange of %d numbers", n_numbers);
    change_step(call, body, step, [&](Step& s) {
        if (s.kind != &steps::sheet_flange) call.fail(KERNEL_ERR_WRONG_ENTITY, "step %d is no flange", step);
        s.p.assign(numbers, numbers + n_numbers);
    });
}

void ZQ_BODY_sheet_bend(int body, int face, const double numbers[ZQ_BEND_NUMBERS]) {
    auto call = HOST_ENTRY(body, face, numbers);
    call.need(numbers, "the bend's numbers");
    edit_at(call, body, steps::sheet_bend, std::vector<double>(numbers, numbers + kBendNumbers), 1, &face,
            "the bend's face");
}

void ZQ_FACE_ask_sheet_thickness(int face, double* thickness) {
    auto call = HOST_ENTRY(face, thickness);
    call.need(thickness, "the thickness output");
    Body owner;
    const TopoDS_Shape shape = shape_of(call, face, nullptr, &owner);
    if (shape.ShapeType() != TopAbs_FACE || !owner) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no face", face);
    const TopoDS_Face f = TopoDS::Face(shape);
    gp_Dir outward;
    if (!plane_normal(f, &outward)) call.fail(KERNEL_ERR_WRONG_ENTITY, "face %d is not planar", face);
    const gp_Vec n(outward);
    GProp_GProps props;
    BRepGProp::SurfaceProperties(f, props);
    *thickness = thickness_behind(call, owner->shape, f, props.CentreOfMass(), n);
}

}  // extern "C"

extern "C" {

int PX_zr_edge_is_on_face(int edge, int face) {
    auto call = HOST_ENTRY(edge, face);
    const TopoDS_Shape f = shape_of(call, face);
    const TopoDS_Shape e = shape_of(call, edge);
    if (f.ShapeType() != TopAbs_FACE || e.ShapeType() != TopAbs_EDGE) return 0;
    for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next())
        if (x.Current().IsSame(e)) return 1;
    return 0;
}

}  // extern "C"

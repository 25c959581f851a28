// Styled blends (styled_blend.h): conic sections at stations along the
// chain of edges where two sets of faces meet, a face lofted through them,
// and the corner beyond that face cut away.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRepGProp_Face.hxx>
#include <GProp_GProps.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Surface.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "host/kernel/ops/styled_blend.h"
#include "host/kernel/engine/step_support.h"

namespace host::kernel::detail {

namespace hd = host::kernel::detail;

namespace steps {
extern const StepKind styled_blend;
}  // namespace steps

namespace {

constexpr double kSmall = 1e-7;
constexpr int kSectionsPerEdge = 8;

struct Numbers {
    double rho[2], k[2];
    std::vector<std::array<double, 3>> stations;  // (t, s_1, s_2), t ascending
    // The strings, one a side (points along each, end to end), from which
    // the stations' setbacks are measured: the section meets each face at
    // the setback beyond the point where its plane crosses the side's
    // string.
    bool strings = false;
    std::vector<gp_Pnt> string[2];
};

// p[0] is the size of the first set; the rest as ZQ_BODY_styled_blend
// takes them.
Numbers numbers_of(const Call& call, const std::vector<double>& p) {
    need_finite(call, p);
    if (p.size() < 6) call.fail(HOST_ERR_BAD_ARGUMENT, "a styled blend takes at least six numbers");
    Numbers n{{p[1], p[2]}, {p[3], p[4]}, {}, false, {}};
    for (int i = 0; i < 2; ++i) {
        if (n.rho[i] >= 1 || (n.rho[i] >= 0 && n.rho[i] < kSmall))
            call.fail(HOST_ERR_BAD_ARGUMENT, "the rho %g is not within 0..1", n.rho[i]);
        if (n.k[i] < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a rho's weight %g is below 0", n.k[i]);
    }
    const double m = p[5];
    if (!(m >= 2) || m > 1e5 || m != std::floor(m) || p.size() < 6 + 3 * static_cast<std::size_t>(m))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the blend's setback stations do not match their count");
    const std::size_t end = 6 + 3 * static_cast<std::size_t>(m);
    // The strings: none, or (use, q) and q points a side.
    if (p.size() != end) {
        const double q = end + 1 < p.size() ? p[end + 1] : -1;
        if (!(q >= 2) || q > 1e5 || q != std::floor(q) || p.size() != end + 2 + 6 * static_cast<std::size_t>(q) ||
            (p[end] != 0 && p[end] != 1))
            call.fail(HOST_ERR_BAD_ARGUMENT, "the blend's strings do not match their count");
        n.strings = p[end] == 1;
        const std::size_t nq = static_cast<std::size_t>(q);
        for (std::size_t side = 0; side < 2 && n.strings; ++side)
            for (std::size_t j = 0; j < nq; ++j) {
                const std::size_t at = end + 2 + 3 * (side * nq + j);
                n.string[side].emplace_back(p[at], p[at + 1], p[at + 2]);
            }
    }
    for (std::size_t i = 6; i < end; i += 3) {
        if (!(p[i] >= 0 && p[i] <= 1)) call.fail(HOST_ERR_BAD_ARGUMENT, "the station %g is not within 0..1", p[i]);
        for (std::size_t j = 1; j <= 2; ++j) {
            // Beyond a string a setback may be none.
            if (n.strings && p[i + j] < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a setback beyond a string is below 0");
            if (!n.strings) need_positive(call, p[i + j], "setback");
        }
        n.stations.push_back({p[i], p[i + 1], p[i + 2]});
    }
    // Stations at one place count once (the first given).
    std::stable_sort(n.stations.begin(), n.stations.end(),
                     [](const auto& a, const auto& b) { return a[0] < b[0]; });
    std::vector<std::array<double, 3>> once;
    for (const auto& st : n.stations)
        if (once.empty() || st[0] - once.back()[0] >= kSmall) once.push_back(st);
    n.stations = std::move(once);
    if (n.stations.front()[0] > kSmall || n.stations.back()[0] < 1 - kSmall)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the setback stations do not run from 0 to 1");
    return n;
}

// The distance from p to the nearest point where the string crosses the
// plane through p square to tan.
double string_crossing(const Call& call, const std::vector<gp_Pnt>& string, int side, const gp_Pnt& p,
                       const gp_Vec& tan) {
    double best = -1;
    for (std::size_t j = 0; j + 1 < string.size(); ++j) {
        const double d0 = gp_Vec(p, string[j]).Dot(tan), d1 = gp_Vec(p, string[j + 1]).Dot(tan);
        if ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0) || d0 == d1) continue;
        const gp_Pnt x(string[j].XYZ() + (string[j + 1].XYZ() - string[j].XYZ()) * (d0 / (d0 - d1)));
        const double d = x.Distance(p);
        if (best < 0 || d < best) best = d;
    }
    if (best < 0)
        call.fail(KERNEL_ERR_BLEND_FAILED, "string %d does not reach the section at (%g, %g, %g)", side + 1, p.X(),
                  p.Y(), p.Z());
    return best;
}

// The setbacks at t, linear between the stations.
std::pair<double, double> setbacks_at(const Numbers& n, double t) {
    const auto& s = n.stations;
    if (t <= s.front()[0]) return {s.front()[1], s.front()[2]};
    for (std::size_t i = 1; i < s.size(); ++i)
        if (t <= s[i][0]) {
            const double f = (t - s[i - 1][0]) / (s[i][0] - s[i - 1][0]);
            return {s[i - 1][1] + f * (s[i][1] - s[i - 1][1]), s[i - 1][2] + f * (s[i][2] - s[i - 1][2])};
        }
    return {s.back()[1], s.back()[2]};
}

bool before_point(const gp_Pnt& a, const gp_Pnt& b) {
    for (int i = 1; i <= 3; ++i)
        if (std::abs(a.Coord(i) - b.Coord(i)) > kSmall) return a.Coord(i) < b.Coord(i);
    return false;
}

// One edge of the chain: its faces on each side, the parameters of its
// start and end in the chain's direction, and its share of the chain.
struct Link {
    TopoDS_Edge edge;
    TopoDS_Face face[2];
    double u0 = 0, u1 = 0;  // chain direction: from u0 to u1
    double t0 = 0, t1 = 0;  // fractions of the chain's length
};

// Orders the edges into one chain, first end first by x, then y, then z;
// a chain without free ends closes on itself (closed set), and starts at
// its first vertex by x, y, z.
std::vector<Link> chain_of(const Call& call, std::vector<Link> links, bool& closed) {
    // The edges' end points in their curve's direction.
    const auto ends = [](const Link& l, gp_Pnt& a, gp_Pnt& b) {
        double f = 0, g = 0;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(l.edge, f, g);
        a = c->Value(f);
        b = c->Value(g);
    };
    std::vector<Link> out;
    std::vector<bool> used(links.size(), false);
    // The start: an end that no other edge shares, the first by x, y, z;
    // with none, the first end of all.
    gp_Pnt start, first;
    bool have = false, any = false;
    for (std::size_t i = 0; i < links.size(); ++i) {
        gp_Pnt a, b;
        ends(links[i], a, b);
        for (const gp_Pnt& q : {a, b}) {
            int shared = 0;
            for (std::size_t j = 0; j < links.size(); ++j) {
                gp_Pnt c, d;
                ends(links[j], c, d);
                shared += (c.Distance(q) < 1e-6) + (d.Distance(q) < 1e-6);
            }
            if (shared == 1 && (!have || before_point(q, start))) start = q, have = true;
            if (!any || before_point(q, first)) first = q, any = true;
        }
    }
    closed = !have;
    if (closed) start = first;
    gp_Pnt at = start;
    for (std::size_t k = 0; k < links.size(); ++k) {
        bool found = false;
        for (std::size_t i = 0; i < links.size() && !found; ++i) {
            if (used[i]) continue;
            gp_Pnt a, b;
            ends(links[i], a, b);
            double f = 0, g = 0;
            BRep_Tool::Range(links[i].edge, f, g);
            if (a.Distance(at) < 1e-6) links[i].u0 = f, links[i].u1 = g, at = b, found = true;
            else if (b.Distance(at) < 1e-6) links[i].u0 = g, links[i].u1 = f, at = a, found = true;
            if (found) used[i] = true, out.push_back(links[i]);
        }
        if (!found) call.fail(KERNEL_ERR_BLEND_FAILED, "the edges where the faces meet make no single chain");
    }
    if (closed && at.Distance(start) >= 1e-6)
        call.fail(KERNEL_ERR_BLEND_FAILED, "the edges where the faces meet make no single chain");
    std::vector<double> lengths;
    double total = 0;
    for (const Link& l : out) {
        BRepAdaptor_Curve c(l.edge);
        lengths.push_back(GCPnts_AbscissaPoint::Length(c));
        total += lengths.back();
    }
    if (total < kSmall) call.fail(KERNEL_ERR_BLEND_FAILED, "the edges where the faces meet have no length");
    double run = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].t0 = run / total;
        run += lengths[i];
        out[i].t1 = run / total;
    }
    out.back().t1 = 1;
    return out;
}

// The outward normal of the face at its point nearest p, and that point.
gp_Vec normal_near(const TopoDS_Face& face, const gp_Pnt& p, gp_Pnt& on) {
    const Handle(Geom_Surface) s = BRep_Tool::Surface(face);
    ShapeAnalysis_Surface sas(s);
    const gp_Pnt2d uv = sas.ValueOfUV(p, 1e-7);
    BRepGProp_Face g(face);
    gp_Vec n;
    g.Normal(uv.X(), uv.Y(), on, n);
    return n.Magnitude() > 0 ? n.Normalized() : n;
}

gp_Vec unit(const Call& call, const gp_Vec& v, const char* what) {
    if (v.Magnitude() < 1e-12) call.fail(KERNEL_ERR_BLEND_FAILED, "the blend's %s has no direction", what);
    return v.Normalized();
}

// The closed section at the edge's point p (tangent tan): the conic from
// the setback point on the first face to the one on the second, then the
// faces' lines back through their apex.
TopoDS_Wire section(const Call& call, const Link& l, const gp_Pnt& p, const gp_Vec& tan, double s1, double s2,
                    const Numbers& n, const gp_Vec& shift) {
    gp_Pnt foot[2];
    const gp_Vec n1 = normal_near(l.face[0], p, foot[0]), n2 = normal_near(l.face[1], p, foot[1]);
    // Into each face, away from the edge, square to it: the direction
    // square to the edge and the face's normal that leads away from the
    // other face.
    gp_Vec d1 = unit(call, tan.Crossed(n1), "direction on the first face");
    gp_Vec d2 = unit(call, tan.Crossed(n2), "direction on the second face");
    if (d1.Dot(n2) > 0) d1.Reverse();
    if (d2.Dot(n1) > 0) d2.Reverse();
    const double setback[2] = {s1, s2};
    const TopoDS_Face* faces[2] = {&l.face[0], &l.face[1]};
    const gp_Vec d[2] = {d1, d2};
    gp_Pnt s[2];
    gp_Vec line[2], out[2];
    for (int i = 0; i < 2; ++i) {
        gp_Pnt q = p.Translated(d[i] * setback[i]);
        gp_Pnt on;
        const gp_Vec nq = normal_near(*faces[i], q, on);
        const gp_Pnt2d uv = ShapeAnalysis_Surface(BRep_Tool::Surface(*faces[i])).ValueOfUV(on, 1e-7);
        BRepClass_FaceClassifier inside(*faces[i], uv, 1e-6);
        if (on.Distance(q) > 0.5 * setback[i] || inside.State() == TopAbs_OUT)
            call.fail(KERNEL_ERR_BLEND_FAILED, "a setback of %g leaves its face", setback[i]);
        s[i] = on;
        out[i] = unit(call, nq - tan * nq.Dot(tan), "face's normal");
        line[i] = unit(call, tan.Crossed(nq), "tangent");
        if (line[i].Dot(gp_Vec(s[i], p)) < 0) line[i].Reverse();
    }
    // The apex: where the lines meet (the middle of their closest points).
    const gp_Vec w0(s[1], s[0]);
    const double a = 1, b = line[0].Dot(line[1]), c = 1, dd = line[0].Dot(w0), e = line[1].Dot(w0);
    const double den = a * c - b * b;
    if (den < 1e-9) call.fail(KERNEL_ERR_BLEND_FAILED, "the faces meet tangent: no corner to blend");
    const double sc = (b * e - c * dd) / den, tc = (a * e - b * dd) / den;
    if (sc <= kSmall || tc <= kSmall) call.fail(KERNEL_ERR_BLEND_FAILED, "the faces' lines meet behind the setbacks");
    const gp_Pnt c0 = s[0].Translated(line[0] * sc), c1 = s[1].Translated(line[1] * tc);
    const gp_Pnt apex((c0.XYZ() + c1.XYZ()) * 0.5);
    // The rho of each side; below 0 the circle's: weight sin(phi / 2).
    const double phi = gp_Vec(apex, s[0]).Angle(gp_Vec(apex, s[1]));
    const double w_circle = std::sin(phi / 2);
    double rho[2];
    for (int i = 0; i < 2; ++i) rho[i] = n.rho[i] < 0 ? w_circle / (1 + w_circle) : n.rho[i];
    const double ksum = n.k[0] + n.k[1];
    const double r = ksum > 0 ? (n.k[0] * rho[0] + n.k[1] * rho[1]) / ksum : 0.5 * (rho[0] + rho[1]);
    const double weight = r / (1 - r);
    TColgp_Array1OfPnt poles(1, 3);
    poles.SetValue(1, s[0].Translated(shift));
    poles.SetValue(2, apex.Translated(shift));
    poles.SetValue(3, s[1].Translated(shift));
    TColStd_Array1OfReal weights(1, 3);
    weights.SetValue(1, 1);
    weights.SetValue(2, weight);
    weights.SetValue(3, 1);
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0);
    knots.SetValue(2, 1);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 3);
    mults.SetValue(2, 3);
    Handle(Geom_BSplineCurve) conic = new Geom_BSplineCurve(poles, weights, knots, mults, 2);
    // The section closes outside the body, clear of the faces: a tool that
    // only touches them along their whole width (a loft that approximates a
    // curved face) may take nothing off.
    const double m = 0.5 * std::min(setback[0], setback[1]);
    const gp_Pnt q1 = poles(3).Translated(out[1] * m), q0 = poles(1).Translated(out[0] * m);
    const gp_Pnt qa = poles(2).Translated((out[0] + out[1]) * m);
    BRepBuilderAPI_MakeWire wire;
    wire.Add(BRepBuilderAPI_MakeEdge(conic).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(poles(3), q1).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(q1, qa).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(qa, q0).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(q0, poles(1)).Edge());
    if (!wire.IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "the blend's section does not close");
    return wire.Wire();
}

// The corner of one edge: the solid lofted through its sections, and at
// the chain's ends its end section carried straight on beyond the faces it
// meets (the tools go to `tools`). An edge that closes on itself alone
// (loop) gives a closed loft: its last section is its first.
void corner(const Call& call, const Link& l, const Numbers& n, bool first, bool last, bool loop, double reach,
            TopTools_ListOfShape& tools) {
    BRepAdaptor_Curve c(l.edge);
    const int sections = loop ? 2 * kSectionsPerEdge : kSectionsPerEdge;
    std::vector<double> ts;
    for (int i = 0; i <= sections; ++i) ts.push_back(l.t0 + (l.t1 - l.t0) * i / sections);
    for (const auto& st : n.stations)
        if (st[0] > l.t0 + kSmall && st[0] < l.t1 - kSmall) ts.push_back(st[0]);
    std::sort(ts.begin(), ts.end());
    // Sections closer than the kernel's loft can tell apart count once.
    ts.erase(std::unique(ts.begin(), ts.end(), [](double a, double b) { return b - a < 1e-4; }), ts.end());
    const auto at = [&](double t, gp_Pnt& p, gp_Vec& tan) {
        const double f = l.t1 > l.t0 ? (t - l.t0) / (l.t1 - l.t0) : 0;
        const double u = l.u0 + f * (l.u1 - l.u0);
        c.D1(u, p, tan);
        if (l.u1 < l.u0) tan.Reverse();
        tan = unit(call, tan, "edge");
    };
    const auto beyond = [&](const TopoDS_Wire& w, const gp_Vec& along) {
        BRepBuilderAPI_MakeFace face(w, Standard_True);
        if (!face.IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "the blend's end section is not planar");
        tools.Append(BRepPrimAPI_MakePrism(face.Face(), along).Shape());
    };
    std::vector<TopoDS_Wire> wires;
    for (std::size_t i = 0; i < ts.size(); ++i) {
        if (loop && i + 1 == ts.size()) {
            wires.push_back(wires.front());
            break;
        }
        gp_Pnt p;
        gp_Vec tan;
        at(ts[i], p, tan);
        auto [s1, s2] = setbacks_at(n, ts[i]);
        if (n.strings) {
            s1 += string_crossing(call, n.string[0], 0, p, tan);
            s2 += string_crossing(call, n.string[1], 1, p, tan);
        }
        wires.push_back(section(call, l, p, tan, s1, s2, n, gp_Vec(0, 0, 0)));
        if (i == 0 && first) beyond(wires.back(), tan * -reach);
        if (i + 1 == ts.size() && last) beyond(wires.back(), tan * reach);
    }
    // A loop lofts in two halves, each an ordinary solid: a loft closed on
    // itself takes nothing off in the boolean.
    const std::size_t mid = loop ? wires.size() / 2 : wires.size() - 1;
    for (const auto& [from, to] : {std::pair{std::size_t{0}, mid}, std::pair{mid, wires.size() - 1}}) {
        if (to <= from) continue;
        BRepOffsetAPI_ThruSections loft(Standard_True, Standard_False, 1e-6);
        loft.CheckCompatibility(Standard_False);
        for (std::size_t i = from; i <= to; ++i) loft.AddWire(wires[i]);
        loft.Build();
        if (!loft.IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "no face passes through the blend's sections");
        // Sections that turn the other way about the edge (a chain running
        // clockwise seen from outside) loft a solid inside out.
        TopoDS_Shape solid = loft.Shape();
        GProp_GProps mass;
        BRepGProp::VolumeProperties(solid, mass);
        if (mass.Mass() < 0) solid.Reverse();
        tools.Append(solid);
    }
}

// A styled blend between two sets of faces (refs: the first set, then the
// second; p as numbers_of reads it).
void styled_blend(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    const Numbers n = numbers_of(call, step.p);
    const std::size_t n_first = static_cast<std::size_t>(step.p[0]);
    if (step.refs.size() < 2 || n_first < 1 || n_first >= step.refs.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "a styled blend takes two sets of faces");
    const std::vector<int> set_1(step.refs.begin(), step.refs.begin() + static_cast<std::ptrdiff_t>(n_first));
    const std::vector<int> set_2(step.refs.begin() + static_cast<std::ptrdiff_t>(n_first), step.refs.end());
    const std::vector<TopoDS_Shape> first = subs_by_tag(call, before_named, set_1, true);
    const std::vector<TopoDS_Shape> second = subs_by_tag(call, before_named, set_2, true);
    std::vector<Link> links;
    for (const TopoDS_Shape& f : first)
        for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next())
            for (const TopoDS_Shape& g : second)
                for (TopExp_Explorer y(g, TopAbs_EDGE); y.More(); y.Next())
                    if (x.Current().IsSame(y.Current())) {
                        bool known = false;
                        for (const Link& l : links) known = known || l.edge.IsSame(x.Current());
                        if (known || BRep_Tool::Degenerated(TopoDS::Edge(x.Current()))) continue;
                        Link l;
                        l.edge = TopoDS::Edge(x.Current());
                        l.face[0] = TopoDS::Face(f);
                        l.face[1] = TopoDS::Face(g);
                        links.push_back(l);
                    }
    if (links.empty()) call.fail(KERNEL_ERR_BLEND_FAILED, "faces %d and %d do not meet along an edge", set_1[0], set_2[0]);
    guarded(call, KERNEL_ERR_BLEND_FAILED, [&] {
        bool closed = false;
        const std::vector<Link> chain = chain_of(call, links, closed);
        if (closed) {
            // Around a closed chain the setbacks come back to where they began.
            const auto [a1, a2] = setbacks_at(n, 0);
            const auto [b1, b2] = setbacks_at(n, 1);
            if (std::abs(a1 - b1) > kSmall || std::abs(a2 - b2) > kSmall)
                call.fail(KERNEL_ERR_BLEND_FAILED, "around the closed chain the setbacks end where they did not begin");
        }
        double reach = 1;
        for (const auto& st : n.stations) reach = std::max({reach, st[1], st[2]});
        for (const auto& string : n.string)
            for (std::size_t j = 1; j < string.size(); ++j) reach = std::max(reach, string[j].Distance(string[0]));
        // Only a corner that the body fills can be blended away.
        {
            const Link& l = chain.front();
            BRepAdaptor_Curve c(l.edge);
            gp_Pnt p;
            gp_Vec tan;
            c.D1(0.5 * (l.u0 + l.u1), p, tan);
            gp_Pnt on;
            const gp_Vec n1 = normal_near(l.face[0], p, on), n2 = normal_near(l.face[1], p, on);
            const double eps = 1e-3 * reach;
            BRepClass3d_SolidClassifier inside(before, p.Translated((n1 + n2) * -eps), 1e-9);
            if (inside.State() != TopAbs_IN)
                call.fail(KERNEL_ERR_BLEND_FAILED, "the faces meet at a concave edge");
        }
        TopTools_ListOfShape args, tools;
        args.Append(before);
        for (std::size_t i = 0; i < chain.size(); ++i)
            corner(call, chain[i], n, !closed && i == 0, !closed && i + 1 == chain.size(), closed && chain.size() == 1,
                   reach, tools);
        BRepAlgoAPI_Cut cut;
        cut.SetArguments(args);
        cut.SetTools(tools);
        cut.SetNonDestructive(Standard_True);
        cut.Build();
        if (cut.HasErrors() || !cut.IsDone()) call.fail(KERNEL_ERR_BLEND_FAILED, "the corner cannot be cut away");
        need_valid(call, cut.Shape(), KERNEL_ERR_BLEND_FAILED);
        finish_step(step, cut.Shape(), {before_named}, &cut);
    });
}

// The ordered edges of a string of objects (curves or edges of bodies) end
// to end in any order; none when they do not run end to end.
std::vector<TopoDS_Edge> string_edges(const Call& call, int n, const unsigned int objects[]) {
    std::vector<TopoDS_Edge> edges;
    for (int i = 0; i < n; ++i) hd::object_edges(call, objects[i], edges);
    TopTools_ListOfShape list;
    for (const TopoDS_Edge& e : edges) list.Append(e);
    BRepBuilderAPI_MakeWire wire;
    wire.Add(list);
    if (!wire.IsDone()) return {};
    std::vector<TopoDS_Edge> ordered;
    for (BRepTools_WireExplorer x(wire.Wire()); x.More(); x.Next()) ordered.push_back(x.Current());
    if (ordered.size() != edges.size()) return {};
    return ordered;
}

}  // namespace

namespace steps {
const StepKind styled_blend = {71, "styled_blend", hd::styled_blend, 0};
}  // namespace steps

const StepKindRegistration registered_styled_blend{steps::styled_blend};

}  // namespace host::kernel::detail

using namespace host::kernel::detail;

extern "C" {

void ZQ_BODY_styled_blend(int body, int n_first, const int first[], int n_second, const int second[], int n_numbers,
                          const double numbers[]) {
    auto call = HOST_ENTRY(body, n_first, n_second, n_numbers);
    if (n_first < 1 || n_second < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a face set is empty");
    call.need(first, "the first faces");
    call.need(second, "the second faces");
    if (n_numbers < 5) call.fail(HOST_ERR_BAD_ARGUMENT, "a styled blend takes at least five numbers");
    call.need(numbers, "the numbers");
    std::vector<double> p{static_cast<double>(n_first)};
    p.insert(p.end(), numbers, numbers + n_numbers);
    std::vector<int> faces(first, first + n_first);
    faces.insert(faces.end(), second, second + n_second);
    edit_at(call, body, steps::styled_blend, p, static_cast<int>(faces.size()), faces.data(), "faces to blend");
}

void ZQ_BODY_styled_blend_strings(int body, int step, int n_numbers, const double numbers[]) {
    auto call = HOST_ENTRY(body, step, n_numbers);
    call.need(numbers, "the numbers");
    const std::vector<double> given(numbers, numbers + std::max(n_numbers, 0));
    need_finite(call, given);
    change_step(call, body, step, [&](Step& s) {
        if (s.kind != &steps::styled_blend) call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d is no styled blend", step);
        const std::size_t end = 6 + 3 * static_cast<std::size_t>(s.p.size() > 5 ? s.p[5] : 0);
        if (s.p.size() != end + given.size() || n_numbers < 2)
            call.fail(KERNEL_ERR_BAD_PARAMETER, "the styled blend's strings take other numbers");
        std::vector<double> p = s.p;
        std::copy(given.begin(), given.end(), p.begin() + static_cast<std::ptrdiff_t>(end));
        numbers_of(call, p);
        s.p = std::move(p);
    });
}

void ZQ_BODY_styled_blend_string(int n_objects, const unsigned int objects[], int n_faces, const int faces[],
                                 double tolerance, int n_points, double points[], int* on) {
    auto call = HOST_ENTRY(n_objects, n_faces, tolerance, n_points);
    call.need(on, "the answer");
    *on = 0;
    if (n_objects < 1 || n_faces < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a string or its faces are empty");
    call.need(objects, "the string's objects");
    call.need(faces, "the faces");
    call.need(points, "the points");
    if (!(tolerance > 0) || !std::isfinite(tolerance)) call.fail(HOST_ERR_BAD_ARGUMENT, "the tolerance %g", tolerance);
    std::vector<TopoDS_Face> surfaces;
    for (int i = 0; i < n_faces; ++i) {
        int cls = 0;
        const TopoDS_Shape f = hd::shape_of(call, faces[i], &cls);
        if (f.ShapeType() != TopAbs_FACE) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no face", faces[i]);
        surfaces.push_back(TopoDS::Face(f));
    }
    guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        const std::vector<TopoDS_Edge> edges = string_edges(call, n_objects, objects);
        if (edges.empty()) {
            *on = -1;
            return;
        }
        const int n_edges = static_cast<int>(edges.size());
        if (n_points < 2 * n_edges + 1)
            call.fail(HOST_ERR_BAD_ARGUMENT, "%d points cannot follow a string of %d curves", n_points, n_edges);
        // Each curve two pieces at least, the rest shared by length.
        std::vector<double> lengths;
        double total = 0;
        for (const TopoDS_Edge& e : edges) {
            BRepAdaptor_Curve c(e);
            lengths.push_back(GCPnts_AbscissaPoint::Length(c));
            total += lengths.back();
        }
        const int spare = n_points - 1 - 2 * n_edges;
        std::vector<int> pieces(edges.size(), 2);
        int given = 0;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const int more = total > 0 ? static_cast<int>(std::floor(spare * lengths[i] / total)) : 0;
            pieces[i] += more;
            given += more;
        }
        pieces.back() += spare - given;
        std::vector<gp_Pnt> out;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            BRepAdaptor_Curve c(edges[i]);
            double f = c.FirstParameter(), g = c.LastParameter();
            if (edges[i].Orientation() == TopAbs_REVERSED) std::swap(f, g);
            for (int k = i == 0 ? 0 : 1; k <= pieces[i]; ++k) out.push_back(c.Value(f + (g - f) * k / pieces[i]));
        }
        *on = 1;
        for (std::size_t j = 0; j < out.size(); ++j) {
            points[3 * j] = out[j].X();
            points[3 * j + 1] = out[j].Y();
            points[3 * j + 2] = out[j].Z();
            bool near = false;
            for (const TopoDS_Face& face : surfaces) {
                ShapeAnalysis_Surface sas(BRep_Tool::Surface(face));
                sas.ValueOfUV(out[j], tolerance);
                near = near || sas.Gap() <= tolerance;
            }
            if (!near) *on = 0;
        }
    });
}

}  // extern "C"

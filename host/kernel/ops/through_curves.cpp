// The solid kernel's skins (through_curves.h): strings of curves turned into wires,
// and the kernel's lofts, planar faces, pipe shells and fillings over them.
#include "host/kernel/ops/through_curves.h"

#include <BRepAdaptor_Curve.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Ax2.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <BRepAdaptor_CompCurve.hxx>
#include <Law_Interpol.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeCircle.hxx>
#include <ElCLib.hxx>
#include <Geom_Circle.hxx>
#include <gp_Circ.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <gp_Ax3.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Builder.hxx>
#include <Law_Constant.hxx>
#include <Law_Linear.hxx>
#include <Law_S.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Compound.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "host/kernel/engine/brep.h"
#include "host/kernel/curves/derived_curves.h"
#include "host/kernel/engine/kernel.h"
#include "host/numeric/curve_geometry.h"
#include "host/numeric/curve_kernel.h"
#include "host/numeric/curves.h"
#include "host/base/services/error.h"

namespace hk = host::kernel;
namespace hd = host::kernel::detail;

namespace {

using Call = host::Call;

// The wires of the strings, one per string; a string that makes no chain
// fails, or (lenient) gives no wires at all.
std::vector<TopoDS_Wire> wires_of(const Call& call, const ZQ_strings_t* s, bool lenient = false) {
    call.need(s, "the strings");
    std::vector<TopoDS_Wire> out;
    // An empty set of strings is no error here: it gives an empty vector before the inner arrays
    // are asked for, and the callers decide what it means. A loft refuses it for having fewer than
    // two sections, while the area of its wires comes out as 0.
    if (s->count <= 0) return out;
    call.need(s->per_string, "the objects per string");
    call.need(s->objects, "the objects");
    // The objects of the strings lie end to end in one flat array, and `at` is where the current
    // string begins. With per_string {2, 3} the first string reads objects 0 and 1, then `at`
    // becomes 2 and the second reads objects 2 to 4.
    int at = 0;
    for (int i = 0; i < s->count; ++i) {
        std::vector<TopoDS_Edge> edges;
        for (int j = 0; j < s->per_string[i]; ++j) hd::object_edges(call, s->objects[at + j], edges);
        at += s->per_string[i];
        // The lenient answer is all or nothing: wires already made for earlier strings are dropped
        // too, so a caller can't mistake part of a boundary for the whole of it.
        if (edges.empty() && lenient) return {};
        if (edges.empty()) call.fail(KERNEL_ERR_NOT_DONE, "string %d has no curves", i + 1);
        BRepBuilderAPI_MakeWire wire;
        for (const TopoDS_Edge& e : edges) {
            // An edge can join the wire only where it touches what has been built so far, so the
            // objects of a string must be listed in chain order. Testing after each edge, not once
            // at the end, stops at the first gap and lets the message name the string.
            wire.Add(e);
            if (!wire.IsDone() && lenient) return {};
            if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the curves of string %d do not run end to end", i + 1);
        }
        out.push_back(wire.Wire());
    }
    return out;
}

bool closed(const TopoDS_Wire& w, double tolerance) {
    TopoDS_Vertex a, b;
    TopExp::Vertices(w, a, b);
    // Without end vertices there is no gap to measure, so the wire's own flag decides. Otherwise
    // ends within the tolerance count as closed even when they are two separate vertices: a gap of
    // 5e-7 is closed at a tolerance of 1e-6 but open at 1e-7, unless the flag is set.
    if (a.IsNull() || b.IsNull()) return w.Closed();
    return BRep_Tool::Pnt(a).Distance(BRep_Tool::Pnt(b)) <= tolerance || w.Closed();
}

int commit(const Call& call, const TopoDS_Shape& shape) { return hd::commit_checked(call, shape, "skin"); }

// The plane of all the wires, when they have one.
bool plane_of(const std::vector<TopoDS_Wire>& wires, double tolerance, gp_Pln& plane) {
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (const TopoDS_Wire& w : wires) b.Add(c, w);
    // The wires are searched as one compound, so the plane found has to hold them together; two
    // wires that are flat in different planes find none. The last argument asks for planes only,
    // and on failure the caller's `plane` is left as it was.
    BRepLib_FindSurface find(c, tolerance, Standard_True);
    if (!find.Found()) return false;
    const Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(find.Surface());
    if (p.IsNull()) return false;
    plane = p->Pln();
    return true;
}

// The planar face bounded by the wires (null when they bound none).
TopoDS_Face try_plane_face(const std::vector<TopoDS_Wire>& wires) {
    // The order of the wires carries meaning: wires[0] is the outer boundary and the rest become
    // holes in it. No wires, wires sharing no plane within 1e-6, or a first wire that makes no
    // face give a null face, not an error.
    gp_Pln plane;
    if (wires.empty() || !plane_of(wires, 1e-6, plane)) return {};
    BRepBuilderAPI_MakeFace face(plane, wires[0], Standard_True);
    if (!face.IsDone()) return {};
    // A hole runs against the outer boundary, hence the reversal. The curves may have been given
    // in either sense, though, so the fixer afterwards settles the orientation of the wires;
    // without it a hole drawn the other way round could bound the wrong side.
    for (std::size_t i = 1; i < wires.size(); ++i) face.Add(TopoDS::Wire(wires[i].Reversed()));
    ShapeFix_Face fix(face.Face());
    fix.FixOrientation();
    fix.Perform();
    return TopoDS::Face(fix.Face());
}

TopoDS_Face plane_face(const Call& call, const std::vector<TopoDS_Wire>& wires) {
    // This is the failing form of try_plane_face, for callers whose result is the face itself.
    // Where a missing face is just an answer, as in the area and the outward offset, the
    // null-returning form is called directly.
    const TopoDS_Face f = try_plane_face(wires);
    if (f.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the boundaries bound no planar face");
    return f;
}


// ---- laws of a sweep along one guide ----

constexpr int kLawSamples = 48;

// How a fraction of the sweep is found on a guide: at that fraction of
// the guide's parameter range, or of its length.
constexpr int kByParameter = ZQ_SKIN_ALIGN_PARAMETER;
constexpr int kByLength = ZQ_SKIN_ALIGN_LENGTH;
// The kernel's pipe runs the laws given to it over its guide's parameter.
constexpr int kPipeLaws = kByParameter;

// The parameter of a curve at a fraction of the sweep.
double parameter_at(const BRepAdaptor_CompCurve& c, double fraction, int alignment, double length) {
    const double a = c.FirstParameter(), b = c.LastParameter();
    // Anything but alignment by length runs linearly over the parameter range: over a range of 2
    // to 6 a fraction of 0.25 gives 3. The length is not read in this case, so a caller may pass 0
    // for it.
    if (alignment != kByLength) return a + (b - a) * fraction;
    // The ends are returned exactly and spare the search along the curve. A fraction that rounding
    // has pushed past 1 therefore can't ask for a point beyond the end of the guide.
    if (fraction <= 0) return a;
    if (fraction >= 1) return b;
    // The search starts at the first parameter and goes forward by an arc length, so `length` must
    // be the full length of this same curve. Passing the length of another guide would shift the
    // points found.
    GCPnts_AbscissaPoint at(c, fraction * length, a);
    if (!at.IsDone()) throw Standard_Failure("no point along a guide");
    return at.Parameter();
}

// Points and unit tangents of a guide at equal steps of the sweep's
// fraction (of the guide's parameter or of its length, as aligned), with
// a frame across it that turns as little as it can (each normal the last
// one made square to the next tangent). `laws` holds, for each, the value
// at which the kernel's pipe takes its laws there: the fraction of the
// guide's parameter range, which it follows (kPipeLaws).
struct GuideSamples {
    // The four arrays run in step: index i stands for the fraction i / 48 of the sweep in all of
    // them, and both ends are included, which makes 49 entries. Code that pairs a value or a frame
    // with a point relies on this.
    std::vector<gp_Pnt> points;
    std::vector<gp_Dir> tangents, normals;
    std::vector<double> laws;
    // The full arc length of the guide, which also sets the scale of the tolerances and of the
    // sideways offset of the auxiliary curves.
    double length = 0;
    int alignment = kByParameter;
};

// Failures here are thrown as Standard_Failure, since no call is at hand to report them through.
// The sweep therefore runs this inside hd::guarded.
GuideSamples sample_guide(const TopoDS_Wire& wire, int alignment) {
    BRepAdaptor_CompCurve c(wire);
    GuideSamples g;
    g.alignment = alignment;
    g.length = GCPnts_AbscissaPoint::Length(c);
    const double a = c.FirstParameter(), b = c.LastParameter();
    for (int i = 0; i <= kLawSamples; ++i) {
        gp_Pnt p;
        gp_Vec t;
        const double u = parameter_at(c, static_cast<double>(i) / kLawSamples, alignment, g.length);
        c.D1(u, p, t);
        // A vanishing derivative has no direction, and gp_Dir can't be made from a zero vector, so
        // the test has to come before the tangent is stored.
        if (t.Magnitude() < 1e-12) throw Standard_Failure("the guide has no direction");
        g.points.push_back(p);
        g.tangents.emplace_back(t);
        const double f = static_cast<double>(i) / kLawSamples;
        // Aligned by parameter, the pipe's place is the fraction itself. Aligned by length it is
        // where u falls in the parameter range: if half the length of a guide running from 0 to 10
        // is reached at u = 4, the fraction is 0.5 but the law's place is 0.4.
        const double law = alignment == kPipeLaws ? f
                           : kPipeLaws == kByParameter ? (u - a) / (b - a)
                                                       : GCPnts_AbscissaPoint::Length(c, a, u) / g.length;
        // The two ends are pinned to exactly 0 and 1, so that rounding in the division can't leave
        // a law that starts late or stops short of the pipe's range.
        g.laws.push_back(i == 0 ? 0.0 : i == kLawSamples ? 1.0 : law);
    }
    // The first normal: any direction square to the first tangent.
    const gp_Dir& t0 = g.tangents.front();
    // The helper axis is switched when the tangent comes near Z, so the cross product can't
    // vanish. With |z| below 0.9 its length is at least about 0.44, and with |z| of 0.9 or more
    // the X axis gives at least 0.9.
    gp_Vec n = gp_Vec(t0).Crossed(std::abs(t0.Z()) < 0.9 ? gp_Vec(0, 0, 1) : gp_Vec(1, 0, 0));
    for (const gp_Dir& t : g.tangents) {
        // Taking away the part along the new tangent tilts the last normal just enough to be
        // square again, which adds no spin about the guide. `n` itself is carried on without being
        // normalised, while gp_Dir normalises the stored copy. Round a full circle in the XY
        // plane, in 48 steps of 7.5 degrees, it shrinks to about 0.66 of its first length; a turn
        // of 90 degrees in one step, within the plane of `n`, would reduce it to nothing.
        n -= gp_Vec(t) * n.Dot(gp_Vec(t));
        if (n.Magnitude() < 1e-12) throw Standard_Failure("the guide turns back on itself");
        g.normals.emplace_back(n);
    }
    return g;
}

// A wire through the points (a curve interpolating them).
TopoDS_Wire wire_through(const std::vector<gp_Pnt>& points) {
    // The kernel's arrays count from 1, hence the shift by one when they are filled. The fit is
    // open, not periodic, and neighbouring points must lie farther apart than the 1e-9 tolerance.
    Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) pts->SetValue(static_cast<int>(i) + 1, points[i]);
    GeomAPI_Interpolate fit(pts, Standard_False, 1e-9);
    fit.Perform();
    if (!fit.IsDone()) throw Standard_Failure("no curve runs beside the guide");
    return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(fit.Curve()).Edge()).Wire();
}

// The offset of the auxiliary curves beside the guide.
double beside(const GuideSamples& g) { return std::max(g.length / 4, 1e-3); }

// An auxiliary curve that keeps the direction toward the point in the
// section: beside the guide, toward the point, in each normal plane.
TopoDS_Wire facing_point(const Call& call, const GuideSamples& g, const double point[3]) {
    // The point may lie anywhere off the tangent lines: only its direction across the guide
    // matters, because the auxiliary curve is laid at a fixed distance from the guide and not
    // through the point.
    const gp_Pnt p(point[0], point[1], point[2]);
    std::vector<gp_Pnt> out;
    for (std::size_t i = 0; i < g.points.size(); ++i) {
        gp_Vec to(g.points[i], p);
        // Removing the part along the tangent leaves the direction within the normal plane, where
        // the section lies. The limit below it grows with the guide, being 1e-7 for a length of
        // 100, and it guards the normalisation that follows.
        to -= gp_Vec(g.tangents[i]) * to.Dot(gp_Vec(g.tangents[i]));
        if (to.Magnitude() < 1e-9 * std::max(1.0, g.length))
            call.fail(KERNEL_ERR_BAD_PARAMETER, "the point faced lies on the guide's tangent");
        // The offset is the same at every sample, a quarter of the guide's length: 25 for a guide
        // of 100. How near the point lies therefore has no effect on how well the auxiliary curve
        // is separated from the guide.
        out.push_back(g.points[i].Translated(to.Normalized() * beside(g)));
    }
    return wire_through(out);
}

// An auxiliary curve that turns about the guide by the angle law (degrees,
// linear from the start to the end) from the least-turning frame.
TopoDS_Wire twisting(const Call& call, const GuideSamples& g, const double angles[2]) {
    if (!std::isfinite(angles[0]) || !std::isfinite(angles[1]))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "twist angles %g and %g", angles[0], angles[1]);
    std::vector<gp_Pnt> out;
    const std::size_t n = g.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The angle runs evenly over the sample index, which is the fraction of the sweep, so it
        // follows parameter or length as the guide was sampled. For angles of 0 and 90 the middle
        // sample, index 24, is turned by 45 degrees.
        const double f = static_cast<double>(i) / static_cast<double>(n - 1);
        const double a = (angles[0] + (angles[1] - angles[0]) * f) * std::numbers::pi / 180;
        // The normal and tangent x normal span the plane across the guide, so a positive angle
        // turns right-handed about the direction of travel. Equal angles give a steady offset from
        // the least-turning frame, not a fixed direction in space.
        const gp_Vec nv(g.normals[i]), bv = gp_Vec(g.tangents[i]).Crossed(nv);
        out.push_back(g.points[i].Translated((nv * std::cos(a) + bv * std::sin(a)) * beside(g)));
    }
    return wire_through(out);
}

// A law through the samples' values, each at its sample's place in the
// kernel's pipe.
Handle(Law_Function) law_through(const GuideSamples& g, const std::vector<double>& values) {
    // `values` must hold one entry per sample in the guide's order, as it is paired with g.laws by
    // index. Those places increase along the guide, which the interpolation needs.
    TColgp_Array1OfPnt2d pts(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) pts.SetValue(static_cast<int>(i) + 1, gp_Pnt2d(g.laws[i], values[i]));
    Handle(Law_Interpol) law = new Law_Interpol();
    law->Set(pts);
    return law;
}

// A law of the sweep's fraction as the kernel's pipe takes it: as it is
// when the pipe runs it over the same fraction, else through its values at
// the samples.
Handle(Law_Function) aligned(const GuideSamples& g, const Handle(Law_Function)& law) {
    // A law sampled by parameter already speaks the pipe's variable and passes through untouched,
    // without the small error of interpolation. Otherwise its value at each fraction is moved to
    // that sample's place: a linear law from 1 to 3 has the value 2 at half the length, and that 2
    // is stored at 0.4 if the parameter there is 0.4 of the range.
    if (g.alignment == kPipeLaws) return law;
    std::vector<double> values;
    for (int i = 0; i <= kLawSamples; ++i) values.push_back(law->Value(static_cast<double>(i) / kLawSamples));
    return law_through(g, values);
}

// The scale that follows the distance to a curve (at the same fraction of
// the sweep, of its parameter range or of its length as aligned) relative
// to the start.
Handle(Law_Function) by_curve(const Call& call, const GuideSamples& g, const TopoDS_Wire& wire) {
    BRepAdaptor_CompCurve c(wire);
    // The scaling curve is measured by its own length, so it and the guide are matched at equal
    // fractions even when one is much longer. Half way along a curve of 50 is paired with half way
    // along a guide of 200.
    const double length = GCPnts_AbscissaPoint::Length(c);
    std::vector<double> d;
    for (std::size_t i = 0; i < g.points.size(); ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(g.points.size() - 1);
        d.push_back(c.Value(parameter_at(c, f, g.alignment, length)).Distance(g.points[i]));
        // Written as a negated comparison so that a distance that is not a number is refused along
        // with one that is too small. It also keeps the division by the first distance sound.
        if (!(d.back() > 1e-9)) call.fail(KERNEL_ERR_BAD_PARAMETER, "the scaling curve touches the guide");
    }
    const double start = d.front();
    // Distances of 10, 15 and 5 become scales of 1, 1.5 and 0.5, so the section keeps its own size
    // at the start, whatever its distance from the curve there.
    for (double& v : d) v /= start;
    return law_through(g, d);
}

// The scale that follows the distance to a point relative to the start.
Handle(Law_Function) by_point(const Call& call, const GuideSamples& g, const double point[3]) {
    const gp_Pnt p(point[0], point[1], point[2]);
    std::vector<double> d;
    for (const gp_Pnt& q : g.points) {
        d.push_back(q.Distance(p));
        // The check covers the sample points, the first of which becomes the divisor below. As in
        // by_curve, the negated form also refuses a distance that is not a number.
        if (!(d.back() > 1e-9)) call.fail(KERNEL_ERR_BAD_PARAMETER, "the scaling point lies on the guide");
    }
    const double start = d.front();
    for (double& v : d) v /= start;
    return law_through(g, d);
}

// The scale that makes the section's area run linearly between the two
// areas, of a section of the area `own`.
Handle(Law_Function) by_area(const GuideSamples& g, const double areas[2], double own) {
    std::vector<double> s;
    for (int i = 0; i <= kLawSamples; ++i) {
        const double f = static_cast<double>(i) / kLawSamples;
        // Area grows with the square of the scale, hence the root. For a section of area 100 swept
        // from 100 to 400 the scale is 1 at the start, sqrt(250 / 100) or about 1.58 half way, and
        // 2 at the end. The caller must have checked that both areas and `own` are positive.
        s.push_back(std::sqrt((areas[0] + (areas[1] - areas[0]) * f) / own));
    }
    return law_through(g, s);
}

// The area of the planar face the wires bound (the first the outer
// boundary, the others holes), 0 when they bound none.
double area_of_wires(const std::vector<TopoDS_Wire>& wires) {
    try {
        // A kernel exception while the face is built or measured is read as "no area", the same as
        // wires that bound no face. Callers therefore have one value to test, and the sweep turns
        // 0 into its own message.
        const TopoDS_Face f = try_plane_face(wires);
        if (f.IsNull()) return 0;
        GProp_GProps props;
        BRepGProp::SurfaceProperties(f, props);
        return std::abs(props.Mass());
    } catch (const Standard_Failure&) {
        return 0;
    }
}

// ---- sweeps along two or three guides by sections placed at stations ----

constexpr int kStationStep = 3;  // every third law sample is a station
// The step must divide kLawSamples evenly. With 48 and 3 there are 16 intervals and so 17 placed
// sections, and station i falls exactly on sample 3i, since i / 16 equals 3i / 48.
constexpr int kStations = kLawSamples / kStationStep;

// The point at a fraction of the sweep along a wire (of its parameter
// range or of its length, as aligned).
gp_Pnt point_along(const TopoDS_Wire& wire, double fraction, int alignment) {
    BRepAdaptor_CompCurve c(wire);
    // The length is measured only when the alignment needs it, because parameter_at ignores it
    // otherwise.
    const double length = alignment == kByLength ? GCPnts_AbscissaPoint::Length(c) : 0.0;
    return c.Value(parameter_at(c, fraction, alignment, length));
}

// A surface (a solid when asked and the sections are closed) through the
// placed sections, in order. The sections are images of one wire, so their
// edges and vertices correspond as they are.
TopoDS_Shape loft_of(const Call& call, const std::vector<TopoDS_Wire>& placed, bool solid) {
    BRepOffsetAPI_ThruSections algo(solid, Standard_False);
    // Left on, the compatibility step may re-cut the wires or move their starting points to match
    // them up. That would undo the correspondence the placed copies already have, and could twist
    // the surface.
    algo.CheckCompatibility(Standard_False);
    for (const TopoDS_Wire& w : placed) algo.AddWire(w);
    algo.Build();
    if (!algo.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no surface runs through the placed sections");
    return algo.Shape();
}

// Two guides, the section's plane set by the orientation (along a vector:
// it holds the vector, square to the guide as far as it can; parallel: it
// keeps the first section's plane): at each station the section turns in
// that plane so that its direction toward the second guide (at the same
// fraction of the sweep) holds its place, and takes the scale of the law.
TopoDS_Shape steered_by_two(const Call& call, const GuideSamples& g, const TopoDS_Wire& second,
                            const TopoDS_Wire& section, const ZQ_SKIN_sweep_law_t& l,
                            const Handle(Law_Function)& scale, bool solid) {
    const gp_Vec along(l.direction[0], l.direction[1], l.direction[2]);
    // `k` and `f` must name the same place, with f equal to k / 48: the first guide is read from
    // its samples and the second is evaluated at the fraction. The frame returned sits on the
    // first guide, with Z normal to the section's plane and X toward the second guide.
    const auto frame = [&](std::size_t k, double f) {
        gp_Vec n(l.orientation == ZQ_SKIN_ORIENT_PARALLEL ? g.tangents.front() : g.tangents[k]);
        // Taking the vector's part out of the tangent leaves the normal nearest to the tangent
        // whose plane still contains the vector. Where the guide runs along the vector nothing is
        // left, hence the failure. The vector's own length has been checked by the sweep before
        // this is called.
        if (l.orientation == ZQ_SKIN_ORIENT_VECTOR) {
            const gp_Vec v = along.Normalized();
            n -= v * n.Dot(v);
            if (n.Magnitude() < 1e-9) call.fail(KERNEL_ERR_BAD_PARAMETER, "the guide runs along the orientation direction");
        }
        gp_Vec to(g.points[k], point_along(second, f, g.alignment));
        // The second guide's point is projected into the section's plane, so only its bearing
        // steers the section; its distance does not resize it. A point straight along the normal
        // has no bearing, and gp_Ax3 could not be built from it.
        to -= n.Normalized() * to.Dot(n.Normalized());
        if (to.Magnitude() < 1e-9 * std::max(1.0, g.length))
            call.fail(KERNEL_ERR_BAD_PARAMETER, "the second guide lies on the section's normal");
        return gp_Ax3(g.points[k], gp_Dir(n), gp_Dir(to));
    };
    const gp_Ax3 start = frame(0, 0);
    std::vector<TopoDS_Wire> placed;
    for (int i = 0; i <= kStations; ++i) {
        const double f = static_cast<double>(i) / kStations;
        const std::size_t k = static_cast<std::size_t>(i * kStationStep);
        gp_Trsf move, size;
        // The displacement carries the starting frame onto the station's frame, so the section
        // keeps the position it was drawn in relative to the guide. At station 0 the two frames
        // coincide and nothing moves.
        move.SetDisplacement(start, frame(k, f));
        // In the product size * move the move acts first, so the scale is taken about the guide's
        // point at the station after the section has arrived there. The law is read at g.laws[k],
        // the pipe's variable, and not at the fraction f, because that is how the laws were built.
        size.SetScale(g.points[k], scale.IsNull() ? 1.0 : scale->Value(g.laws[k]));
        placed.push_back(TopoDS::Wire(BRepBuilderAPI_Transform(section, size * move, Standard_True).Shape()));
    }
    return loft_of(call, placed, solid);
}

// Three guides: at each station (the same fraction of the sweep on every
// guide) the section is carried by the affine map that takes the guides'
// first points to their points there (and the unit normal of their plane to
// the unit normal there), so that it keeps passing through all three.
TopoDS_Shape through_three(const Call& call, const std::vector<TopoDS_Wire>& guides, const TopoDS_Wire& section,
                           int alignment, bool solid) {
    // The three points give two edge vectors u and v from the first guide, and their unit normal
    // completes a basis, returned as the columns of a matrix. The three points must not lie on one
    // line, or that matrix could not be inverted.
    const auto frame = [&](double f, gp_XYZ& origin) {
        const gp_XYZ a = point_along(guides[0], f, alignment).XYZ(), b = point_along(guides[1], f, alignment).XYZ(),
                     c = point_along(guides[2], f, alignment).XYZ();
        const gp_XYZ u = b - a, v = c - a;
        gp_XYZ n = u.Crossed(v);
        if (n.Modulus() < 1e-9 * std::max(1.0, u.Modulus() * v.Modulus()))
            call.fail(KERNEL_ERR_BAD_PARAMETER, "the three guides meet or line up at %g of their length", f);
        // Normalising keeps the scale across the guides' plane at 1: guides that spread apart
        // widen the section within the plane, but a part standing out of the plane keeps its
        // height.
        n.Normalize();
        origin = a;
        return gp_Mat(u, v, n);
    };
    gp_XYZ a0;
    // The inverse takes the first station's basis to the unit axes and the station's matrix takes
    // those to the new basis, so the product sends the old edge vectors and normal to the new
    // ones. It is computed once, as the start is common to all stations.
    const gp_Mat back = frame(0, a0).Inverted();
    // The section as drawn serves as the first station, where the map would be the identity, so
    // the loop starts at 1.
    std::vector<TopoDS_Wire> placed{section};
    for (int i = 1; i <= kStations; ++i) {
        gp_XYZ a;
        const gp_Mat m = frame(static_cast<double>(i) / kStations, a) * back;
        gp_GTrsf map;
        map.SetVectorialPart(m);
        // The linear part acts about the world origin, so the shift has to make up for where it
        // sends a0. If it doubles lengths, with a0 at x = 1 and `a` at x = 5, the shift is 5 - 2 =
        // 3, and a0 then lands on 2 + 3 = 5 as it should.
        map.SetTranslationPart(a - a0.Multiplied(m));
        placed.push_back(TopoDS::Wire(BRepBuilderAPI_GTransform(section, map, Standard_True).Shape()));
    }
    return loft_of(call, placed, solid);
}

}  // namespace

extern "C" {

void ZQ_SKIN_through(const ZQ_strings_t* sections, int solid, int ruled, int* body) {
    auto call = HOST_ENTRY(solid, ruled, body);
    call.need(body, "the body output");
    hd::ensure_started();
    const std::vector<TopoDS_Wire> wires = wires_of(call, sections);
    if (wires.size() < 2) call.fail(KERNEL_ERR_NOT_DONE, "%zu sections: two or more are needed", wires.size());
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        // The wires are joined in the order given. Unlike loft_of, this leaves the kernel's
        // compatibility step on, because these sections are independent curves that may differ in
        // their number of edges and in where they start.
        BRepOffsetAPI_ThruSections algo(solid != 0, ruled != 0);
        for (const TopoDS_Wire& w : wires) algo.AddWire(w);
        algo.Build();
        if (!algo.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no surface runs through the sections");
        return commit(call, algo.Shape());
    });
}

void ZQ_SKIN_through_records(int n, const curve_struct* const records[], int ruled, int* body) {
    auto call = HOST_ENTRY(n, ruled, body);
    call.need(body, "the body output");
    if (n < 2) call.fail(KERNEL_ERR_NOT_DONE, "%d sections: two or more are needed", n);
    call.need(records, "the records");
    hd::ensure_started();
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        // The first argument is fixed at false, so the records give a sheet even when the sections
        // are closed.
        BRepOffsetAPI_ThruSections algo(false, ruled != 0);
        for (int i = 0; i < n; ++i) {
            call.need(records[i], "a record");
            const auto k = hostnum::geometry::build(*records[i]);
            if (!k) call.fail(KERNEL_ERR_NOT_DONE, "section %d is no curve", i + 1);
            double lim[2];
            hostnum::curve_limits(*records[i], lim);
            BRepBuilderAPI_MakeWire wire;
            for (std::size_t p = 0; p < k->pieces.size(); ++p) {
                double u0 = 0, u1 = 0;
                // A piece with no stretch within the record's limits adds no edge. If that holds
                // for every piece the wire stays empty and not done, which the test after the loop
                // reports as a section without a stretch.
                if (!k->stretch(p, lim[0], lim[1], &u0, &u1)) continue;
                wire.Add(BRepBuilderAPI_MakeEdge(k->pieces[p].curve, u0, u1).Edge());
                if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "section %d does not run end to end", i + 1);
            }
            if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "section %d has no stretch", i + 1);
            algo.AddWire(wire.Wire());
        }
        algo.Build();
        if (!algo.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no surface runs through the sections");
        return commit(call, algo.Shape());
    });
}

void ZQ_SKIN_plane_records(int n, const curve_struct* const records[], double offset, int* body) {
    auto call = HOST_ENTRY(n, records, offset, body);
    call.need(body, "the body output");
    if (n < 1) call.fail(KERNEL_ERR_NOT_DONE, "%d curves bound no sheet", n);
    call.need(records, "the records");
    hd::ensure_started();
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        BRepBuilderAPI_MakeWire wire;
        for (int i = 0; i < n; ++i) {
            call.need(records[i], "a record");
            const auto k = hostnum::geometry::build(*records[i]);
            if (!k) call.fail(KERNEL_ERR_NOT_DONE, "curve %d is no curve", i + 1);
            double lim[2];
            hostnum::curve_limits(*records[i], lim);
            for (std::size_t p = 0; p < k->pieces.size(); ++p) {
                double u0 = 0, u1 = 0;
                // The limits are put in order first, so a record trimmed from high to low gives
                // the same edges as one trimmed from low to high. The swap below does the same for
                // the stretch, and spans of 1e-12 or less are dropped because an edge can't be
                // made of them.
                if (!k->stretch(p, std::min(lim[0], lim[1]), std::max(lim[0], lim[1]), &u0, &u1)) continue;
                if (u0 > u1) std::swap(u0, u1);
                if (!(u1 - u0 > 1e-12)) continue;
                wire.Add(BRepBuilderAPI_MakeEdge(k->pieces[p].curve, u0, u1).Edge());
                if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "curve %d does not meet the chain", i + 1);
            }
        }
        if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the curves make no chain");
        TopoDS_Face face = plane_face(call, {wire.Wire()});
        // An offset of zero or less leaves the face exactly as its curves bound it.
        if (offset > 0) {
            // Outward: of the kernel's offsets either way, the larger face.
            const auto area = [](const TopoDS_Face& f) {
                GProp_GProps p;
                BRepGProp::SurfaceProperties(f, p);
                return p.Mass();
            };
            TopoDS_Face grown;
            // Which sign leads outward depends on how the face is oriented, so both are tried and
            // must beat the area of the face itself. A 10 by 10 square offset by 1, with its
            // corners extended to meet, gives 12 x 12 = 144 one way and 8 x 8 = 64 the other; only
            // 144 exceeds 100.
            double most = area(face);
            for (const double sense : {1.0, -1.0}) {
                try {
                    BRepOffsetAPI_MakeOffset mo(face, GeomAbs_Intersection);
                    mo.Perform(sense * offset);
                    if (!mo.IsDone()) continue;
                    std::vector<TopoDS_Wire> wires;
                    for (TopExp_Explorer w(mo.Shape(), TopAbs_WIRE); w.More(); w.Next())
                        wires.push_back(TopoDS::Wire(w.Current()));
                    // An offset that falls apart into several loops, or leaves none, is not a
                    // single grown boundary and this sense is passed over.
                    if (wires.size() != 1) continue;
                    const TopoDS_Face f = try_plane_face(wires);
                    if (f.IsNull()) continue;
                    if (const double a = area(f); a > most) {
                        most = a;
                        grown = f;
                    }
                } catch (const Standard_Failure&) {
                    // One sense may fail in the kernel, for example when the inward offset uses up
                    // a narrow face. That must not end the call, since the other sense can still
                    // succeed.
                    continue;
                }
            }
            if (grown.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the boundary has no outward offset of %g", offset);
            face = grown;
        }
        return commit(call, face);
    });
}

void ZQ_SKIN_ruled_pieces(int n, const int counts[], const double points[], int* body) {
    auto call = HOST_ENTRY(n, counts, points, body);
    call.need(body, "the body output");
    if (n < 1) call.fail(KERNEL_ERR_DEGENERATE, "%d pieces", n);
    call.need(counts, "the point counts");
    call.need(points, "the points");
    // `total` counts the points of one chain. The array holds two chains with the same counts, one
    // after the other, at three numbers a point: counts {2, 3} give 5 points a chain and 30
    // numbers in all, with the second chain starting at point 5.
    std::size_t total = 0;
    for (int i = 0; i < n; ++i) {
        if (counts[i] < 2) call.fail(KERNEL_ERR_DEGENERATE, "piece %d has %d points", i + 1, counts[i]);
        total += static_cast<std::size_t>(counts[i]);
    }
    // Checked before any geometry is built, because a value that is not a number would slip
    // through distance tests written as "greater than".
    for (std::size_t k = 0; k < 3 * 2 * total; ++k)
        if (!std::isfinite(points[k])) call.fail(KERNEL_ERR_DEGENERATE, "a point is not finite");
    hd::ensure_started();
    const auto pnt = [&](std::size_t k) { return gp_Pnt(points[3 * k], points[3 * k + 1], points[3 * k + 2]); };
    // The edge of one piece: its points from `first` on.
    const auto edge_of = [&](std::size_t first, int count, const gp_Pnt& start, const gp_Pnt& end) -> TopoDS_Edge {
        const double scale = std::max(1.0, start.Distance(end));
        if (count == 2) {
            if (start.Distance(end) < 1e-9) call.fail(KERNEL_ERR_DEGENERATE, "a straight piece has no length");
            return BRepBuilderAPI_MakeEdge(start, end).Edge();
        }
        // A point must be within tolerance of the circle and also of its plane. The tolerance is
        // 1e-8 times the chord, with the chord counted as at least 1, so points that merely come
        // near an arc are left to the interpolation below.
        const auto on_circle = [&](const gp_Circ& circ) {
            bool on = true;
            for (int j = 0; j < count && on; ++j)
                on = std::abs(circ.Distance(pnt(first + static_cast<std::size_t>(j)))) <= 1e-9 * scale * 10 &&
                     std::abs(circ.Axis().Direction().Dot(gp_Vec(circ.Location(), pnt(first + static_cast<std::size_t>(j))))) <=
                         1e-9 * scale * 10;
            return on;
        };
        // Four points are the least that work: with 3 the second pick, index 2, would be the end
        // point, which is the start again. With 7 the picks are 2 and 4, well spread round the
        // circle.
        if (start.Distance(end) < 1e-9 && count >= 4) {
            // A whole circle: the one through three points a third apart,
            // run from the start the way the points go.
            const gp_Pnt p1 = pnt(first + static_cast<std::size_t>(count / 3)),
                         p2 = pnt(first + static_cast<std::size_t>(2 * count / 3));
            GC_MakeCircle whole(start, p1, p2);
            if (whole.IsDone()) {
                const Handle(Geom_Circle) c = whole.Value();
                if (on_circle(c->Circ())) {
                    // The edge starts at the parameter of the piece's own start and runs one full
                    // turn, so its vertex sits where the chain expects it and not at the circle's
                    // own zero.
                    const double u0 = ElCLib::Parameter(c->Circ(), start);
                    BRepBuilderAPI_MakeEdge e(c, u0, u0 + 2 * std::numbers::pi);
                    if (e.IsDone()) return e.Edge();
                }
            }
        }
        // The middle point by index tells which of the arcs between the ends is meant: index 1 of
        // 3 points, 2 of 5. The arc is accepted only if the remaining points lie on its circle
        // too, so a curve that just happens to pass through three of its points is not turned into
        // an arc.
        const gp_Pnt mid = pnt(first + static_cast<std::size_t>(count / 2));
        GC_MakeArcOfCircle arc(start, mid, end);
        if (start.Distance(end) >= 1e-9 && arc.IsDone()) {
            const Handle(Geom_TrimmedCurve) c = arc.Value();
            const gp_Circ circ = Handle(Geom_Circle)::DownCast(c->BasisCurve())->Circ();
            bool on = on_circle(circ);
            if (on) {
                BRepBuilderAPI_MakeEdge e(c);
                if (e.IsDone()) return e.Edge();
            }
        }
        Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, count);
        for (int j = 0; j < count; ++j) pts->SetValue(j + 1, pnt(first + static_cast<std::size_t>(j)));
        // The end points are replaced by the corners handed in. A piece's last point may differ
        // slightly from the next piece's first, and without this the two edges would not meet
        // exactly.
        pts->SetValue(1, start);
        pts->SetValue(count, end);
        GeomAPI_Interpolate fit(pts, Standard_False, 1e-9);
        fit.Perform();
        if (!fit.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no curve runs through the points of a piece");
        return BRepBuilderAPI_MakeEdge(fit.Curve()).Edge();
    };
    const auto chain = [&](std::size_t from) {
        BRepBuilderAPI_MakeWire wire;
        std::size_t at = from;
        const gp_Pnt first = pnt(from);
        for (int i = 0; i < n; ++i) {
            const std::size_t next = at + static_cast<std::size_t>(counts[i]);
            const bool last = i + 1 == n;
            // The last piece is led back to the chain's first point, so a chain is always a closed
            // loop and the solid's ends can be capped.
            const gp_Pnt end = last ? first : pnt(next);
            // The gap allowed is 1e-6 times the piece's chord, with the chord counted as at least
            // 1. For a piece 50 long that is 5e-5. A larger gap means the points are not one loop,
            // and moving the corner would distort the piece.
            if (pnt(next - 1).Distance(end) > 1e-6 * std::max(1.0, pnt(at).Distance(end)))
                call.fail(KERNEL_ERR_DEGENERATE, "piece %d does not end where the next starts", i + 1);
            wire.Add(edge_of(at, counts[i], i == 0 ? first : pnt(at), end));
            if (!wire.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "piece %d does not meet the one before", i + 1);
            at = next;
        }
        return wire.Wire();
    };
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        const TopoDS_Wire a = chain(0), b = chain(total);
        BRepOffsetAPI_ThruSections algo(Standard_True, Standard_True);
        // Both chains have one edge per piece, so edge i of one already faces edge i of the other.
        // The matching step is kept off so that it can't change these pairs.
        algo.CheckCompatibility(Standard_False);
        algo.AddWire(a);
        algo.AddWire(b);
        algo.Build();
        if (!algo.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no solid runs between the chains");
        return commit(call, algo.Shape());
    });
}

void ZQ_SKIN_plane(const ZQ_strings_t* boundaries, int* body) {
    auto call = HOST_ENTRY(body);
    call.need(body, "the body output");
    hd::ensure_started();
    // The first string is the outer boundary and later ones are its holes, the order in which the
    // planar face takes them.
    const std::vector<TopoDS_Wire> wires = wires_of(call, boundaries);
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] { return commit(call, plane_face(call, wires)); });
}

void ZQ_SKIN_sweep(const ZQ_strings_t* guides, const ZQ_strings_t* sections, int solid, int* body) {
    [[maybe_unused]] auto call = HOST_ENTRY(solid, body);
    ZQ_SKIN_sweep_with(guides, sections, solid, nullptr, body);
}

void ZQ_SKIN_sweep_with(const ZQ_strings_t* guides, const ZQ_strings_t* sections, int solid,
                        const ZQ_SKIN_sweep_law_t* law, int* body) {
    auto call = HOST_ENTRY(solid, law, body);
    call.need(body, "the body output");
    hd::ensure_started();
    const std::vector<TopoDS_Wire> path = wires_of(call, guides);
    const std::vector<TopoDS_Wire> profiles = wires_of(call, sections);
    if (path.empty() || profiles.empty()) call.fail(KERNEL_ERR_NOT_DONE, "a sweep needs a guide and a section");
    // The law used when none is given: no turning rule, a constant scale of 1 and alignment by
    // parameter. It meets the checks below for one, two or three guides.
    const ZQ_SKIN_sweep_law_t plain{ZQ_SKIN_ORIENT_FIXED, {0, 0, 0}, nullptr, ZQ_SKIN_SCALE_CONSTANT, 0, {1, 1},
                                    {0, 0}, {0, 0, 0}, nullptr, ZQ_SKIN_ALIGN_PARAMETER};
    const ZQ_SKIN_sweep_law_t& l = law ? *law : plain;
    // An alignment of 0 is read as parameter, so a law whose field was left zeroed still sweeps.
    // The message below reports the value the caller gave.
    const int alignment = l.alignment == 0 ? ZQ_SKIN_ALIGN_PARAMETER : l.alignment;
    if (alignment != ZQ_SKIN_ALIGN_PARAMETER && alignment != ZQ_SKIN_ALIGN_LENGTH)
        call.fail(KERNEL_ERR_BAD_PARAMETER, "alignment %d cannot be swept", l.alignment);
    const auto one_curve = [&](const ZQ_strings_t* strings, const char* what) {
        const std::vector<TopoDS_Wire> c = strings ? wires_of(call, strings) : std::vector<TopoDS_Wire>{};
        if (c.empty()) call.fail(KERNEL_ERR_BAD_PARAMETER, "the %s curve is missing", what);
        return c[0];
    };
    // A solid needs closed sections. If one is open, a request for a solid is not refused: the
    // sweep gives a sheet instead.
    const bool all_closed = std::all_of(profiles.begin(), profiles.end(), [](const TopoDS_Wire& w) { return closed(w, 1e-6); });
    if (path.size() > 3) call.fail(KERNEL_ERR_BAD_PARAMETER, "%zu guides: one to three are swept", path.size());
    if (path.size() == 3) {
        // The guides place, turn and size the section: no method of its own.
        if (l.orientation != ZQ_SKIN_ORIENT_FIXED)
            call.fail(KERNEL_ERR_BAD_PARAMETER, "three guides turn the section: orientation %d cannot", l.orientation);
        // A constant factor of exactly 1 is let through because it asks for no scaling, and the
        // default law carries it.
        if (l.scaling != ZQ_SKIN_SCALE_GUIDE && !(l.scaling == ZQ_SKIN_SCALE_CONSTANT && l.factors[0] == 1))
            call.fail(KERNEL_ERR_BAD_PARAMETER, "three guides size the section: scaling %d cannot", l.scaling);
        if (profiles.size() != 1) call.fail(KERNEL_ERR_BAD_PARAMETER, "a sweep along three guides takes one section");
        *body = hd::guarded(call, KERNEL_ERR_NOT_DONE,
                            [&] { return commit(call, through_three(call, path, profiles[0], alignment, solid && all_closed)); });
        return;
    }
    // With two guides the second turns the section about the first: the
    // orientation may only set the section's plane.
    const bool two = path.size() == 2;
    if (two && l.orientation != ZQ_SKIN_ORIENT_FIXED && l.orientation != ZQ_SKIN_ORIENT_VECTOR &&
        l.orientation != ZQ_SKIN_ORIENT_PARALLEL)
        call.fail(KERNEL_ERR_BAD_PARAMETER, "the second guide turns the section: orientation %d cannot", l.orientation);
    // With two guides there are two routes. When the orientation sets the section's plane, copies
    // are placed at stations and lofted; otherwise the second guide becomes the pipe's auxiliary
    // curve.
    const bool placed = two && l.orientation != ZQ_SKIN_ORIENT_FIXED;
    // From here on a null `aux` means that no curve turns the section. Later tests read it so, and
    // a set one takes precedence over the orientation method when the pipe is configured.
    TopoDS_Wire aux;
    if (two) {
        if (!placed) aux = path[1];
    } else if (l.orientation == ZQ_SKIN_ORIENT_CURVE) {
        aux = one_curve(l.curve, "orientation");
    } else if (l.orientation < ZQ_SKIN_ORIENT_FIXED || l.orientation > ZQ_SKIN_ORIENT_PARALLEL) {
        call.fail(KERNEL_ERR_BAD_PARAMETER, "orientation method %d cannot be swept", l.orientation);
    }
    const gp_Vec along(l.direction[0], l.direction[1], l.direction[2]);
    // Tested before the direction is normalised, both for the pipe and for the sections steered by
    // two guides, since a zero vector has no direction.
    if (aux.IsNull() && l.orientation == ZQ_SKIN_ORIENT_VECTOR && along.Magnitude() < 1e-12)
        call.fail(KERNEL_ERR_BAD_PARAMETER, "the orientation direction has no length");
    // The samples are taken even when no law is asked for: the parallel orientation needs the
    // first point and tangent, and a guide without direction is caught here.
    const GuideSamples guide = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] { return sample_guide(path[0], alignment); });
    // For this method the law's direction field carries the coordinates of the point faced, not a
    // vector.
    if (aux.IsNull() && l.orientation == ZQ_SKIN_ORIENT_POINT)
        aux = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] { return facing_point(call, guide, l.direction); });
    if (aux.IsNull() && l.orientation == ZQ_SKIN_ORIENT_ANGLE)
        aux = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] { return twisting(call, guide, l.angles); });
    Handle(Law_Function) scale;
    if (l.scaling == ZQ_SKIN_SCALE_CONSTANT) {
        if (!(l.factors[0] > 0)) call.fail(KERNEL_ERR_BAD_PARAMETER, "scale factor %g", l.factors[0]);
        // A factor of 1 leaves `scale` null. That matters beyond saving work, because a null scale
        // takes the route that accepts several sections, while a scaled sweep is limited to one.
        if (l.factors[0] != 1) {
            Handle(Law_Constant) c = new Law_Constant();
            c->Set(l.factors[0], 0, 1);
            scale = c;
        }
    } else if (l.scaling == ZQ_SKIN_SCALE_LAW && (l.law == 1 || l.law == 2)) {
        if (!(l.factors[0] > 0) || !(l.factors[1] > 0))
            call.fail(KERNEL_ERR_BAD_PARAMETER, "scale factors %g and %g", l.factors[0], l.factors[1]);
        // Law 1 runs straight between the two factors, so 1 and 3 give 2 half way. Law 2 follows
        // an S that leaves and arrives level, which avoids a sudden change of size at the ends.
        // Both are defined over 0 to 1 of the sweep and then fitted to the pipe's variable.
        if (l.law == 1) {
            Handle(Law_Linear) c = new Law_Linear();
            c->Set(0, l.factors[0], 1, l.factors[1]);
            scale = aligned(guide, c);
        } else {
            Handle(Law_S) c = new Law_S();
            c->Set(0, l.factors[0], 1, l.factors[1]);
            scale = aligned(guide, c);
        }
    } else if (l.scaling == ZQ_SKIN_SCALE_CURVE || l.scaling == ZQ_SKIN_SCALE_GUIDE) {
        TopoDS_Wire by;
        if (l.scaling == ZQ_SKIN_SCALE_GUIDE) {
            if (path.size() < 2) call.fail(KERNEL_ERR_BAD_PARAMETER, "scaling by the second guide needs one");
            by = path[1];
        } else {
            by = one_curve(l.scale_curve, "scaling");
        }
        // Guarded because finding points along the scaling curve can throw a kernel exception, for
        // instance when it has no point at the length asked for.
        scale = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] { return by_curve(call, guide, by); });
    } else if (l.scaling == ZQ_SKIN_SCALE_POINT) {
        scale = by_point(call, guide, l.point);
    } else if (l.scaling == ZQ_SKIN_SCALE_AREA) {
        if (!(l.factors[0] > 0) || !(l.factors[1] > 0))
            call.fail(KERNEL_ERR_BAD_PARAMETER, "section areas %g and %g", l.factors[0], l.factors[1]);
        if (profiles.size() != 1) call.fail(KERNEL_ERR_BAD_PARAMETER, "a scaled sweep takes one section");
        // The section's own area is the divisor of the scale law, so an open or non-planar
        // section, whose area comes back as 0, has to be refused before the law is built.
        const double own = area_of_wires({profiles[0]});
        if (!(own > 0)) call.fail(KERNEL_ERR_BAD_PARAMETER, "the section bounds no area to scale");
        scale = by_area(guide, l.factors, own);
    } else if (l.scaling != ZQ_SKIN_SCALE_NONE) {
        call.fail(KERNEL_ERR_BAD_PARAMETER, "scaling method %d (law %d) cannot be swept", l.scaling, l.law);
    }
    // The pipe takes a scaling law together with a single profile, so several sections and a scale
    // can't be combined. The check comes after all the scaling methods, once it is known whether a
    // scale is really there.
    if (!scale.IsNull() && profiles.size() > 1)
        call.fail(KERNEL_ERR_BAD_PARAMETER, "a scaled sweep takes one section");
    if (placed) {
        if (profiles.size() != 1) call.fail(KERNEL_ERR_BAD_PARAMETER, "a sweep steered by two guides takes one section");
        *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
            return commit(call, steered_by_two(call, guide, path[1], profiles[0], l, scale, solid && all_closed));
        });
        return;
    }
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        BRepOffsetAPI_MakePipeShell pipe(path[0]);
        // A second guide or an orientation curve is met where the section's
        // plane cuts it, or, aligned by length, at the same fraction of its
        // length as of the guide's (the auxiliary curves built here beside
        // the guide are met in the section's plane).
        const bool met_by_length = alignment == kByLength && (two || l.orientation == ZQ_SKIN_ORIENT_CURVE);
        // One mode is set, and an auxiliary curve comes first. The fixed orientation without such
        // a curve sets none and so keeps the pipe's default frame.
        if (!aux.IsNull()) pipe.SetMode(aux, met_by_length ? Standard_True : Standard_False);
        else if (l.orientation == ZQ_SKIN_ORIENT_FRENET) pipe.SetMode(Standard_True);
        else if (l.orientation == ZQ_SKIN_ORIENT_VECTOR) pipe.SetMode(gp_Dir(along));
        else if (l.orientation == ZQ_SKIN_ORIENT_PARALLEL) pipe.SetMode(gp_Ax2(guide.points.front(), guide.tangents.front()));
        if (scale.IsNull()) {
            for (const TopoDS_Wire& w : profiles) pipe.Add(w);
        } else {
            // Both flags are off, so the section is swept from where it was drawn, neither moved
            // to touch the guide nor turned square to it. Sections added without a law get the
            // same treatment by default.
            pipe.SetLaw(profiles[0], scale, Standard_False, Standard_False);
        }
        pipe.Build();
        if (!pipe.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the sections cannot be swept along the guide");
        // The caps can be added only to a shell that has been built, so this has to follow Build
        // and its check.
        if (solid && all_closed) pipe.MakeSolid();
        return commit(call, pipe.Shape());
    });
}

void ZQ_SKIN_mesh(const ZQ_strings_t* primary, const ZQ_strings_t* cross, int* body) {
    auto call = HOST_ENTRY(body);
    call.need(body, "the body output");
    hd::ensure_started();
    const std::vector<TopoDS_Wire> p = wires_of(call, primary), c = wires_of(call, cross);
    if (p.size() < 2 || c.size() < 2) call.fail(KERNEL_ERR_NOT_DONE, "a mesh needs two strings each way");
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        // Both directions are tested for a common plane together, because flat strings one way may
        // still be crossed by strings that leave their plane.
        std::vector<TopoDS_Wire> all(p);
        all.insert(all.end(), c.begin(), c.end());
        gp_Pln plane;
        if (plane_of(all, 1e-6, plane)) {
            // A planar mesh: the plane bounded by the outer strings.
            BRepBuilderAPI_MakeWire outer;
            for (const TopoDS_Wire* w : {&p.front(), &c.back(), &p.back(), &c.front()})
                for (TopExp_Explorer e(*w, TopAbs_EDGE); e.More(); e.Next()) outer.Add(TopoDS::Edge(e.Current()));
            if (!outer.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the outer strings do not close");
            return commit(call, plane_face(call, {outer.Wire()}));
        }
        // The order first primary, last cross, last primary, first cross walks once round the
        // mesh, so the first and last string of each direction must be its borders. Their edges
        // are added as bounds of the surface, joined by position only.
        BRepOffsetAPI_MakeFilling fill;
        for (const TopoDS_Wire* w : {&p.front(), &c.back(), &p.back(), &c.front()})
            for (TopExp_Explorer e(*w, TopAbs_EDGE); e.More(); e.Next())
                fill.Add(TopoDS::Edge(e.Current()), GeomAbs_C0, Standard_True);
        // The inner strings are constraints that the surface passes through, not borders of it.
        // Writing i + 1 < size skips the first and last string, and with just two strings nothing
        // is added.
        for (std::size_t i = 1; i + 1 < p.size(); ++i)
            for (TopExp_Explorer e(p[i], TopAbs_EDGE); e.More(); e.Next())
                fill.Add(TopoDS::Edge(e.Current()), GeomAbs_C0, Standard_False);
        for (std::size_t i = 1; i + 1 < c.size(); ++i)
            for (TopExp_Explorer e(c[i], TopAbs_EDGE); e.More(); e.Next())
                fill.Add(TopoDS::Edge(e.Current()), GeomAbs_C0, Standard_False);
        fill.Build();
        if (!fill.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no surface spans the mesh");
        return commit(call, fill.Shape());
    });
}

int ZQ_SKIN_is_closed(const ZQ_strings_t* strings, double tolerance) {
    auto call = HOST_ENTRY(tolerance);
    int status;
    if (call.status(status)) return status;
    const std::vector<TopoDS_Wire> wires = wires_of(call, strings);
    for (const TopoDS_Wire& w : wires)
        if (!closed(w, tolerance)) return 0;
    // No strings at all count as not closed, since there is no loop to speak of; the loop above
    // would otherwise let an empty set pass.
    return wires.empty() ? 0 : 1;
}

int ZQ_SKIN_planarity(const ZQ_strings_t* strings, double tolerance) {
    auto call = HOST_ENTRY(tolerance);
    int status;
    if (call.status(status)) return status;
    hd::ensure_started();
    const std::vector<TopoDS_Wire> wires = wires_of(call, strings);
    gp_Pln plane;
    // The result 1 stands for no strings or no common plane, 2 for an open string or a hole that
    // is not inside, and 0 for boundaries that pass. The tolerance is raised to at least 1e-7 for
    // the plane search, so a caller's 0 does not rule out flat curves over rounding.
    if (wires.empty() || !plane_of(wires, std::max(tolerance, 1e-7), plane)) return 1;
    for (const TopoDS_Wire& w : wires)
        if (!closed(w, tolerance)) return 2;
    if (wires.size() == 1) return 0;
    const TopoDS_Face outer = BRepBuilderAPI_MakeFace(plane, wires[0], Standard_True).Face();
    // Each hole lies wholly inside the first boundary and outside the others.
    for (std::size_t i = 1; i < wires.size(); ++i)
        for (TopExp_Explorer v(wires[i], TopAbs_VERTEX); v.More(); v.Next()) {
            // A vertex on the outer boundary counts as a failure as well as one outside it, so a
            // hole that touches the rim gives 2.
            BRepClass_FaceClassifier in(outer, BRep_Tool::Pnt(TopoDS::Vertex(v.Current())), tolerance);
            if (in.State() != TopAbs_IN) return 2;
        }
    return 0;
}

void ZQ_SKIN_replace_first(int body, int made) {
    auto call = HOST_ENTRY(body, made);
    if (body == made) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d takes its own place", body);
    const hd::Body old = hd::require_body(call, body);
    const hd::Body m = hd::require_body(call, made);
    // The swap is made on the body's first step, so that step must be an imported shape and must
    // carry the names whose tags may have to be passed on.
    if (old->steps.empty() || !old->steps.front()->is(hd::steps::imported) || !old->steps.front()->named)
        call.fail(KERNEL_ERR_BAD_PARAMETER, "body %d was not made by a skin", body);
    hd::Named named = m->named();
    const hd::Named& was = *old->steps.front()->named;
    // Faces and edges are matched by index, and only when both counts agree. The new shape then
    // takes over the old tags, so references held by tag go on finding their faces and edges. With
    // different counts the indices can't be paired, and the new shape keeps its own tags.
    if (named.faces.size() == was.faces.size() && named.edges.size() == was.edges.size()) {
        for (std::size_t i = 0; i < named.faces.size(); ++i) named.faces[i].tag = was.faces[i].tag;
        for (std::size_t i = 0; i < named.edges.size(); ++i) named.edges[i].tag = was.edges[i].tag;
        named.pieces.clear();
    }
    for (auto* subs : {&named.faces, &named.edges})
        for (hd::Sub& x : *subs) x.object = 0;
    hd::BodyState b = *old;
    // The copied body state still shares its steps with the old one through pointers, so the first
    // step is cloned and the clone is changed. Writing through the shared pointer would alter the
    // old state as well. The later steps stay in the list as they are.
    auto first = std::make_shared<hd::Step>(*b.steps.front());
    first->other = m->shape;
    first->other_named = std::make_shared<hd::Named>(std::move(named));
    first->edited = true;
    b.steps.front() = std::move(first);
    hd::commit({std::move(b)}, {made});
}

double ZQ_SKIN_enclosed_area(const ZQ_strings_t* string) {
    auto call = HOST_ENTRY(string);
    hd::ensure_started();
    // The strings are gathered leniently, so curves that form no chain give an area of 0 and not
    // an error.
    return area_of_wires(wires_of(call, string, true));
}

}  // extern "C"

std::vector<double> hk::skin_samples(const ZQ_strings_t& strings) {
    // At least 2 is needed, because the spacing below divides by one less than this.
    constexpr int kSamples = 5;
    const Call call("ZQ_SKIN_samples", nullptr);
    hd::ensure_started();
    std::vector<double> out;
    if (strings.count <= 0 || !strings.per_string || !strings.objects) return out;
    int total = 0;
    for (int i = 0; i < strings.count; ++i) total += strings.per_string[i];
    for (int i = 0; i < total; ++i) {
        std::vector<TopoDS_Edge> edges;
        hd::object_edges(call, strings.objects[i], edges);
        for (const TopoDS_Edge& e : edges) {
            const BRepAdaptor_Curve c(e);
            const double a = c.FirstParameter(), b = c.LastParameter();
            for (int k = 0; k < kSamples; ++k) {
                // The points fall at 0, 1/4, 1/2, 3/4 and 1 of the edge's parameter range: 0.5 for
                // k = 1 on a range of 0 to 2. An edge adds 15 numbers, and where two edges meet
                // the shared corner appears twice. Multiplying by the range first keeps the
                // division in floating point.
                const gp_Pnt p = c.Value(a + (b - a) * k / (kSamples - 1));
                out.insert(out.end(), {p.X(), p.Y(), p.Z()});
            }
        }
    }
    return out;
}

void hd::object_edges(const host::Call& call, unsigned int object, std::vector<TopoDS_Edge>& out) {
    const int entity = hk::entity_of(object);
    // An object that stands for an entity of a body must be an edge and is passed on as it is. One
    // with no entity is looked up as a curve record and may yield several edges. Edges are added
    // to `out` without clearing it, which is how wires_of gathers the objects of a string.
    if (entity != 0) {
        int cls = 0;
        const TopoDS_Shape s = hd::shape_of(call, entity, &cls);
        if (cls != ZQ_CLASS_EDGE) call.fail(KERNEL_ERR_WRONG_ENTITY, "object %u is no edge", object);
        out.push_back(TopoDS::Edge(s));
        return;
    }
    const auto rec = hk::curvefeat::curve_record(object);
    if (!rec) call.fail(KERNEL_ERR_WRONG_ENTITY, "object %u is no curve", object);
    const auto k = hostnum::geometry::build(rec->record());
    if (!k) call.fail(KERNEL_ERR_WRONG_ENTITY, "the kernel takes no curve of object %u", object);
    double lim[2];
    hostnum::curve_limits(rec->record(), lim);
    for (std::size_t p = 0; p < k->pieces.size(); ++p) {
        double u0 = 0, u1 = 0;
        // Pieces outside the curve's limits are skipped, so a curve can add no edges without
        // failing here; wires_of then reports a string that has none.
        if (!k->stretch(p, lim[0], lim[1], &u0, &u1)) continue;
        BRepBuilderAPI_MakeEdge edge(k->pieces[p].curve, u0, u1);
        if (!edge.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "curve %u has no length", object);
        out.push_back(edge.Edge());
    }
}

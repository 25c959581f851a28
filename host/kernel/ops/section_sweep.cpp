// The solid kernel's bead (bead_sweep.h): the section swept along the
// guide, bounded, and united with the body as one step of its recipe.
#include "host/kernel/ops/section_sweep.h"

#include <BRepAdaptor_CompCurve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <gp_Ax1.hxx>
#include <gp_XY.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepPrimAPI_MakeHalfSpace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/kernel/engine/step_support.h"
#include "host/kernel/curves/derived_curves.h"
#include "host/numeric/curve_kernel.h"
#include "host/numeric/curves.h"
#include "host/base/services/error.h"

namespace host::kernel::detail::steps {
extern const StepKind section_sweep;
}  // namespace host::kernel::detail::steps

namespace host::kernel::detail {
namespace {


// The face of a tag in the body before the step (a split face: its first
// piece).
TopoDS_Face face_of(const Call& call, const Named* named, int tag) {
    if (named)
        for (const Sub& s : named->faces) {
            bool piece = false;
            for (const auto& [p, from] : named->pieces) piece = piece || (p == s.tag && from == tag);
            if (s.tag == tag || piece) return TopoDS::Face(s.shape);
        }
    call.fail(KERNEL_ERR_NO_ENTITY, "kernel tag %d is no face of the body", tag);
}

// The face's outward normal at the point of it nearest p.
gp_Vec normal_near(const Call& call, const TopoDS_Face& f, const gp_Pnt& p) {
    const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
    GeomAPI_ProjectPointOnSurf proj(p, s);
    if (!proj.IsDone() || proj.NbPoints() == 0) call.fail(KERNEL_ERR_NOT_DONE, "no point of the face is near the bead");
    double u = 0, v = 0;
    proj.LowerDistanceParameters(u, v);
    GeomLProp_SLProps props(s, u, v, 1, 1e-9);
    if (!props.IsNormalDefined()) call.fail(KERNEL_ERR_DEGENERATE, "the face has no normal near the bead");
    gp_Vec n(props.Normal());
    if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
    return n;
}

// The face's normal at the middle of its parameter box.
gp_Vec middle_normal(const Call& call, const TopoDS_Face& f) {
    BRepAdaptor_Surface a(f);
    const double u = (a.FirstUParameter() + a.LastUParameter()) / 2;
    const double v = (a.FirstVParameter() + a.LastVParameter()) / 2;
    return normal_near(call, f, a.Value(u, v));
}

// The guide: the curves' edges joined end to end.
TopoDS_Wire guide_of(const Call& call, int n, const unsigned int curves[]) {
    BRepBuilderAPI_MakeWire wire;
    for (int i = 0; i < n; ++i) {
        const auto rec = curvefeat::curve_record(curves[i]);
        if (!rec) call.fail(KERNEL_ERR_WRONG_ENTITY, "object %u is no curve", curves[i]);
        const auto k = hostnum::geometry::build(rec->record());
        if (!k) call.fail(KERNEL_ERR_WRONG_ENTITY, "the kernel takes no curve of object %u", curves[i]);
        double lim[2];
        hostnum::curve_limits(rec->record(), lim);
        for (std::size_t p = 0; p < k->pieces.size(); ++p) {
            double u0 = 0, u1 = 0;
            if (!k->stretch(p, lim[0], lim[1], &u0, &u1)) continue;
            BRepBuilderAPI_MakeEdge edge(k->pieces[p].curve, u0, u1);
            if (!edge.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "curve %u has no length", curves[i]);
            wire.Add(edge.Edge());
            if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the section curves do not run end to end");
        }
    }
    if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the section curves make no chain");
    return wire.Wire();
}

// A point of a section outline (x across, y up) and how it is reached
// from the point before it: a line, or an arc through (mx, my).
struct Node {
    gp_XY at;
    bool arc = false;
    gp_XY mid{};
};
using Path = std::vector<Node>;

// A corner of a polygonal outline and the radius that rounds it (0: sharp).
struct Corner {
    gp_XY at;
    double r = 0;
};

// How far a blend of radius r runs along each line from a corner whose
// lines go off along e1 and e2 (unit vectors).
double reach_of(const gp_XY& e1, const gp_XY& e2, double r) {
    const double angle = std::acos(std::clamp(e1 * e2, -1.0, 1.0));
    return r / std::tan(angle / 2);
}

// The closed polygon with its corners rounded: each blend touches both
// lines and must leave room for the blends at the lines' other ends.
Path rounded(const Call& call, const std::vector<Corner>& c) {
    const std::size_t n = c.size();
    std::vector<double> reach(n, 0.0);
    const auto prev = [&](std::size_t i) { return c[(i + n - 1) % n].at; };
    const auto next = [&](std::size_t i) { return c[(i + 1) % n].at; };
    for (std::size_t i = 0; i < n; ++i) {
        if (c[i].r < 0) call.fail(KERNEL_ERR_DEGENERATE, "a bead radius of %g", c[i].r);
        if (c[i].r == 0) continue;
        reach[i] = reach_of((prev(i) - c[i].at).Normalized(), (next(i) - c[i].at).Normalized(), c[i].r);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (reach[i] + reach[(i + 1) % n] >= (next(i) - c[i].at).Modulus() - 1e-7)
            call.fail(KERNEL_ERR_DEGENERATE, "the bead's blends do not fit on its section");
    Path path;
    for (std::size_t i = 0; i < n; ++i) {
        if (reach[i] == 0) {
            path.push_back({c[i].at});
            continue;
        }
        const gp_XY e1 = (prev(i) - c[i].at).Normalized(), e2 = (next(i) - c[i].at).Normalized();
        const gp_XY bisector = (e1 + e2).Normalized();
        const double half = std::acos(std::clamp(e1 * e2, -1.0, 1.0)) / 2;
        const gp_XY centre = c[i].at + bisector * (c[i].r / std::sin(half));
        path.push_back({c[i].at + e1 * reach[i]});
        path.push_back({c[i].at + e2 * reach[i], true, centre - bisector * c[i].r});
    }
    return path;
}

// The section's outline in its plane: its base on the face (y = 0), sunk
// by `sink` below it, rising by the depth; w the half width at the face.
Path outline(const Call& call, const std::vector<double>& p, double w, double sink) {
    const double d = p[ZQ_BEAD_DEPTH];
    const double rt = p[ZQ_BEAD_TOP_BLEND] != 0 ? p[ZQ_BEAD_TOP_RADIUS] : 0;
    const double rb = p[ZQ_BEAD_BOT_BLEND] != 0 ? p[ZQ_BEAD_BOT_RADIUS] : 0;
    if (rt < 0 || rb < 0) call.fail(KERNEL_ERR_DEGENERATE, "a bead radius below 0");
    const int shape = static_cast<int>(p[ZQ_BEAD_SHAPE]);
    if (shape == 0) {
        if (rt > 0) call.fail(KERNEL_ERR_DEGENERATE, "a round section has no top corner to blend");
        const double big = (w * w + d * d) / (2 * d);
        const gp_XY centre(0, d - big);
        if (rb == 0)
            return {{gp_XY(w, -sink)}, {gp_XY(w, 0)}, {gp_XY(-w, 0), true, gp_XY(0, d)}, {gp_XY(-w, -sink)}};
        // The foot blend: a circle on the face touching the section's arc
        // from outside.
        const double dy = rb - centre.Y();
        const double x = std::sqrt((big + rb) * (big + rb) - dy * dy);
        const gp_XY f(x, rb);
        const gp_XY on_arc = centre + (f - centre) * (big / (big + rb));
        const gp_XY mid = f + ((gp_XY(x, 0) - f) + (on_arc - f)).Normalized() * rb;
        const auto mirror = [](const gp_XY& q) { return gp_XY(-q.X(), q.Y()); };
        const double wide = x + sink;
        return {{gp_XY(wide, -sink)},
                {gp_XY(wide, 0)},
                {gp_XY(x, 0)},
                {on_arc, true, mid},
                {mirror(on_arc), true, gp_XY(0, d)},
                {mirror(gp_XY(x, 0)), true, mirror(mid)},
                {gp_XY(-wide, 0)},
                {gp_XY(-wide, -sink)}};
    }
    std::vector<gp_XY> top;
    if (shape == 1) {
        const double half_top = w - d * std::tan(p[ZQ_BEAD_ANGLE] * std::numbers::pi / 180);
        if (!(half_top > 1e-6) || !(p[ZQ_BEAD_ANGLE] >= 0) || !(p[ZQ_BEAD_ANGLE] < 90))
            call.fail(KERNEL_ERR_DEGENERATE, "the U section's sides meet below its depth");
        top = {gp_XY(half_top, d), gp_XY(-half_top, d)};
    } else if (shape == 2) {
        top = {gp_XY(0, d)};
    } else {
        call.fail(KERNEL_ERR_DEGENERATE, "no bead section of shape %g", p[ZQ_BEAD_SHAPE]);
    }
    std::vector<Corner> c;
    // A blended foot stands on a strip of the face as wide as its blend
    // reaches (and the sink beyond), so that the blend meets the face.
    double wide = w;
    if (rb > 0) {
        const gp_XY side = (top.front() - gp_XY(w, 0)).Normalized();
        wide = w + reach_of(gp_XY(1, 0), side, rb) + sink;
        c.push_back({gp_XY(wide, -sink)});
        c.push_back({gp_XY(wide, 0)});
    } else {
        c.push_back({gp_XY(w, -sink)});
    }
    c.push_back({gp_XY(w, 0), rb});
    for (const gp_XY& q : top) c.push_back({q, rt});
    c.push_back({gp_XY(-w, 0), rb});
    if (rb > 0) c.push_back({gp_XY(-wide, 0)});
    c.push_back({gp_XY(-wide, -sink)});
    return rounded(call, c);
}

// The half width at the face of the section's width (measured at the face
// or at half the depth).
double half_width(const Call& call, const std::vector<double>& p) {
    const double m = p[ZQ_BEAD_WIDTH] / 2, d = p[ZQ_BEAD_DEPTH];
    if (p[ZQ_BEAD_WIDTH_MID] == 0) return m;
    switch (static_cast<int>(p[ZQ_BEAD_SHAPE])) {
        case 0:
            if (!(2 * m * m > d * d / 2)) call.fail(KERNEL_ERR_DEGENERATE, "a round section this deep is never so wide");
            return std::sqrt(2 * m * m - d * d / 2);
        case 1: return m + d / 2 * std::tan(p[ZQ_BEAD_ANGLE] * std::numbers::pi / 180);
        default: return 2 * m;
    }
}

// A frame of the section: its middle at o, s across and u up.
struct Frame {
    gp_Pnt o;
    gp_Vec s, u;
    gp_Pnt at(const gp_XY& q) const { return o.Translated(s * q.X() + u * q.Y()); }
};

TopoDS_Wire wire_of(const Call& call, const Path& path, const Frame& f) {
    BRepBuilderAPI_MakeWire wire;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const Node& from = path[i];
        const Node& to = path[(i + 1) % path.size()];
        if (to.arc) {
            GC_MakeArcOfCircle arc(f.at(from.at), f.at(to.mid), f.at(to.at));
            if (!arc.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "the bead section has no arc");
            wire.Add(BRepBuilderAPI_MakeEdge(arc.Value()).Edge());
        } else {
            wire.Add(BRepBuilderAPI_MakeEdge(f.at(from.at), f.at(to.at)).Edge());
        }
    }
    if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bead section does not close");
    return wire.Wire();
}

TopoDS_Shape common(const Call& call, const TopoDS_Shape& a, const TopoDS_Shape& b) {
    BRepAlgoAPI_Common op(a, b);
    if (op.HasErrors() || !op.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bead cannot be bounded");
    return op.Shape();
}

// The sweep kept over the bounding faces: their prisms along their
// normals, reaching `reach` to either side.
TopoDS_Shape over_faces(const Call& call, const TopoDS_Shape& sweep, const std::vector<TopoDS_Face>& faces,
                        double reach) {
    TopoDS_Shape kept;
    for (const TopoDS_Face& f : faces) {
        const gp_Vec n = middle_normal(call, f).Normalized();
        gp_Trsf back;
        back.SetTranslation(n * -reach);
        const TopoDS_Shape start = BRepBuilderAPI_Transform(f, back, true).Shape();
        BRepPrimAPI_MakePrism prism(start, n * (2 * reach));
        if (!prism.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bounding face makes no prism");
        const TopoDS_Shape piece = common(call, sweep, prism.Shape());
        if (kept.IsNull()) {
            kept = piece;
        } else {
            BRepAlgoAPI_Fuse op(kept, piece);
            if (op.HasErrors() || !op.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bead cannot be bounded");
            kept = op.Shape();
        }
    }
    return kept;
}

int solids(const TopoDS_Shape& s) {
    int n = 0;
    for (TopExp_Explorer x(s, TopAbs_SOLID); x.More(); x.Next()) ++n;
    return n;
}

// The section's frame at a point of the guide with the tangent t, rising
// along `up` (made square to t), moved `offset` across.
Frame frame_at(const Call& call, const gp_Pnt& o, gp_Vec t, gp_Vec up, double offset) {
    if (t.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the section curves have no direction");
    t.Normalize();
    up -= t * up.Dot(t);
    if (up.Magnitude() < 1e-9) call.fail(KERNEL_ERR_DEGENERATE, "the bead would rise along its curves");
    up.Normalize();
    const gp_Vec s = t.Crossed(up);
    return {o.Translated(s * offset), s, up};
}

TopoDS_Face face_of_wire(const Call& call, const TopoDS_Wire& w) {
    BRepBuilderAPI_MakeFace face(w, true);
    if (!face.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bead section makes no face");
    return face.Face();
}

// True when the point lies inside one of the faces (not on an edge).
bool inside_faces(const std::vector<TopoDS_Face>& faces, const gp_Pnt& q) {
    for (const TopoDS_Face& f : faces) {
        BRepClass_FaceClassifier c(f, q, 1e-6);
        if (c.State() == TopAbs_IN) return true;
    }
    return false;
}

// The cap at one end of the bead: f the section's frame there, t the
// curves' direction there (square to the rise), out the way out of the
// bead (+1 along t, -1 against it).
TopoDS_Shape cap_of(const Call& call, const std::vector<double>& p, const Frame& f, const gp_Vec& t, double out,
                    const Path& path) {
    const TopoDS_Face section = face_of_wire(call, wire_of(call, path, f));
    const int cap = static_cast<int>(p[ZQ_BEAD_END_CAP]);
    if (cap == 1) {
        // The half on +s, turned about the middle line away from the bead.
        const TopoDS_Face cut = BRepBuilderAPI_MakeFace(gp_Pln(f.o, gp_Dir(f.s))).Face();
        const TopoDS_Shape half = common(call, section, BRepPrimAPI_MakeHalfSpace(cut, f.o.Translated(f.s)).Solid());
        // s turned about u by a positive angle heads along t.
        BRepPrimAPI_MakeRevol turn(half, gp_Ax1(f.o, gp_Dir(f.u)), out * std::numbers::pi);
        if (!turn.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bead's round end cannot be made");
        return turn.Shape();
    }
    const double d = p[ZQ_BEAD_DEPTH];
    const double length = cap == 2 ? p[ZQ_BEAD_END_LENGTH] : d / std::tan(p[ZQ_BEAD_END_ANGLE] * std::numbers::pi / 180);
    BRepPrimAPI_MakePrism prism(section, t * (out * length));
    if (!prism.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bead's ramp cannot be made");
    // Kept below the plane from the top at the end to the face at the
    // ramp's length.
    const gp_Pnt top = f.o.Translated(f.u * d), foot = f.o.Translated(t * (out * length));
    const gp_Vec n = gp_Vec(top, foot).Crossed(f.s);
    const TopoDS_Face slope = BRepBuilderAPI_MakeFace(gp_Pln(top, gp_Dir(n))).Face();
    return common(call, prism.Shape(), BRepPrimAPI_MakeHalfSpace(slope, f.o.Translated(f.u * -d)).Solid());
}

TopoDS_Shape fused(const Call& call, const TopoDS_Shape& a, const TopoDS_Shape& b) {
    BRepAlgoAPI_Fuse op(a, b);
    if (op.HasErrors() || !op.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bead's end cannot be joined to it");
    return op.Shape();
}

void check_ends(const Call& call, const std::vector<double>& p) {
    const double cap = p[ZQ_BEAD_END_CAP];
    if (!(cap == 0 || cap == 1 || cap == 2 || cap == 3)) call.fail(KERNEL_ERR_DEGENERATE, "no bead end cap %g", cap);
    if (cap == 2 && !(p[ZQ_BEAD_END_LENGTH] > 0))
        call.fail(KERNEL_ERR_DEGENERATE, "a bead's end length of %g", p[ZQ_BEAD_END_LENGTH]);
    if (cap == 3 && !(p[ZQ_BEAD_END_ANGLE] > 0 && p[ZQ_BEAD_END_ANGLE] < 90))
        call.fail(KERNEL_ERR_DEGENERATE, "a bead's end angle of %g", p[ZQ_BEAD_END_ANGLE]);
    if (!std::isfinite(p[ZQ_BEAD_OFFSET])) call.fail(KERNEL_ERR_DEGENERATE, "a bead's offset that is no number");
}

// The sizes a bead's section is made of: width and depth above 0, its
// ends, and an outline that its radii and side angle let close.
void check_sizes(const Call& call, const std::vector<double>& p) {
    if (!(p[ZQ_BEAD_WIDTH] > 0) || !(p[ZQ_BEAD_DEPTH] > 0))
        call.fail(KERNEL_ERR_DEGENERATE, "the bead's width %g and depth %g must be above 0", p[ZQ_BEAD_WIDTH],
                  p[ZQ_BEAD_DEPTH]);
    check_ends(call, p);
    outline(call, p, half_width(call, p), std::min(p[ZQ_BEAD_DEPTH], p[ZQ_BEAD_WIDTH]) / 4);
}

}  // namespace

void bead_step(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named) {
    if (step.p.size() != ZQ_BEAD_NUMBERS && step.p.size() != ZQ_BEAD_OLD_NUMBERS)
        call.fail(KERNEL_ERR_BAD_PARAMETER, "a bead takes %d numbers", ZQ_BEAD_NUMBERS);
    std::vector<double> p = step.p;
    p.resize(ZQ_BEAD_NUMBERS, 0.0);
    const auto n_place = static_cast<std::size_t>(p[ZQ_BEAD_N_PLACEMENT]);
    if (n_place < 1 || n_place > step.refs.size()) call.fail(KERNEL_ERR_NO_ENTITY, "a bead needs a placement face");
    check_sizes(call, p);
    const TopoDS_Wire guide = TopoDS::Wire(step.other);
    BRepAdaptor_CompCurve path(guide);
    gp_Pnt o;
    gp_Vec t;
    path.D1(path.FirstParameter(), o, t);
    if (t.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the section curves have no direction at the start");
    const gp_Vec normal = normal_near(call, face_of(call, before_named, step.refs[0]), o);
    gp_Vec u = normal;
    bool sunk = false;
    if (p[ZQ_BEAD_HAS_RISE] != 0) {
        u = gp_Vec(p[ZQ_BEAD_RISE], p[ZQ_BEAD_RISE + 1], p[ZQ_BEAD_RISE + 2]);
        sunk = u.Dot(normal) < 0;
    }
    // The offset goes to the same side whether the bead rises or sinks.
    const double offset = sunk ? -p[ZQ_BEAD_OFFSET] : p[ZQ_BEAD_OFFSET];
    // The section's plane: square to the curves, or the one given (its
    // normal turned to run along them).
    gp_Vec across = t;
    if (p[ZQ_BEAD_HAS_PLANE] != 0) {
        across = gp_Vec(p[ZQ_BEAD_SECTION_NORM], p[ZQ_BEAD_SECTION_NORM + 1], p[ZQ_BEAD_SECTION_NORM + 2]);
        if (across.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the section plane has no normal");
        across.Normalize();
        if (std::abs(across.Dot(t.Normalized())) < 1e-6)
            call.fail(KERNEL_ERR_DEGENERATE, "the section plane holds the curves' direction");
        if (across.Dot(t) < 0) across.Reverse();
    }
    const Frame start = frame_at(call, o, across, u, offset);
    const double sink = std::min(p[ZQ_BEAD_DEPTH], p[ZQ_BEAD_WIDTH]) / 4;
    const Path outline_path = outline(call, p, half_width(call, p), sink);
    const TopoDS_Wire section = wire_of(call, outline_path, start);
    BRepOffsetAPI_MakePipeShell pipe(guide);
    pipe.SetMode(gp_Dir(start.u));
    pipe.Add(section);
    pipe.Build();
    if (!pipe.IsDone() || !pipe.MakeSolid()) call.fail(KERNEL_ERR_NOT_DONE, "the bead section cannot be swept");
    TopoDS_Shape tool = pipe.Shape();
    if (p[ZQ_BEAD_END_CAP] != 0) {
        std::vector<TopoDS_Face> placement;
        for (std::size_t i = 0; i < n_place; ++i) placement.push_back(face_of(call, before_named, step.refs[i]));
        if (inside_faces(placement, o))
            tool = fused(call, tool, cap_of(call, p, start, (t - start.u * t.Dot(start.u)).Normalized(), -1, outline_path));
        gp_Pnt e;
        gp_Vec te;
        path.D1(path.LastParameter(), e, te);
        if (inside_faces(placement, e)) {
            // The section's plane at the end: turned about the rise as the
            // curve turns (the sweep keeps the rise).
            const gp_Vec ts = (t - start.u * t.Dot(start.u)).Normalized();
            gp_Vec tn = te - start.u * te.Dot(start.u);
            if (tn.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the section curves end along the rise");
            tn.Normalize();
            const gp_Vec a = across;
            const gp_Vec at_end = tn * a.Dot(ts) + start.u * a.Dot(start.u) +
                                  start.u.Crossed(tn) * a.Dot(start.u.Crossed(ts));
            tool = fused(call, tool, cap_of(call, p, frame_at(call, e, at_end, start.u, offset), tn, 1, outline_path));
        }
    }
    switch (static_cast<int>(p[ZQ_BEAD_BOUND])) {
        case 0: break;
        case 1: {
            std::vector<TopoDS_Face> faces;
            for (std::size_t i = n_place; i < step.refs.size(); ++i)
                faces.push_back(face_of(call, before_named, step.refs[i]));
            if (faces.empty())
                for (std::size_t i = 0; i < n_place; ++i) faces.push_back(face_of(call, before_named, step.refs[i]));
            tool = over_faces(call, tool, faces, 2 * (p[ZQ_BEAD_DEPTH] + p[ZQ_BEAD_WIDTH]) + 1);
            break;
        }
        case 2: {
            const gp_Pnt q(p[ZQ_BEAD_PLANE_POINT], p[ZQ_BEAD_PLANE_POINT + 1], p[ZQ_BEAD_PLANE_POINT + 2]);
            const gp_Vec n(p[ZQ_BEAD_PLANE_NORM], p[ZQ_BEAD_PLANE_NORM + 1], p[ZQ_BEAD_PLANE_NORM + 2]);
            if (n.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the bounding plane has no normal");
            const TopoDS_Face plane = BRepBuilderAPI_MakeFace(gp_Pln(q, gp_Dir(n))).Face();
            tool = common(call, tool, BRepPrimAPI_MakeHalfSpace(plane, o).Solid());
            break;
        }
        default: call.fail(KERNEL_ERR_BAD_PARAMETER, "no bead bound %g", p[ZQ_BEAD_BOUND]);
    }
    if (solids(tool) == 0) call.fail(KERNEL_ERR_EMPTY_RESULT, "nothing of the bead lies within its bounds");
    // A sunk bead is cut from the body.
    BRepAlgoAPI_BooleanOperation op;
    op.SetOperation(sunk ? BOPAlgo_CUT : BOPAlgo_FUSE);
    TopTools_ListOfShape args, tools;
    args.Append(before);
    tools.Append(tool);
    op.SetArguments(args);
    op.SetTools(tools);
    op.SetNonDestructive(Standard_True);
    op.Build();
    if (op.HasErrors() || !op.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the bead cannot be united with the body");
    const TopoDS_Shape result = op.Shape();
    if (solids(result) != solids(before)) call.fail(KERNEL_ERR_DISJOINT, "the bead does not meet the body");
    if (sunk) {
        // A groove that takes nothing from the body does not meet it.
        GProp_GProps was, is;
        BRepGProp::VolumeProperties(before, was);
        BRepGProp::VolumeProperties(result, is);
        if (was.Mass() - is.Mass() <= 1e-9 * std::abs(was.Mass()))
            call.fail(KERNEL_ERR_DISJOINT, "the sunk bead does not meet the body");
    }
    if (!BRepCheck_Analyzer(result).IsValid()) call.fail(KERNEL_ERR_INVALID_RESULT, "the bead gives no valid body");
    step.result = result;
    step.named = std::make_shared<Named>(name_result(result, {before_named}, &op, step.names, true));
}

}  // namespace host::kernel::detail

namespace hd = host::kernel::detail;

namespace {

// The body of a bead's inputs, checked.
hd::Body checked_inputs(const host::Call& call, int body, int n_curves, const unsigned int curves[], int n_refs,
                        const int refs[], const double numbers[]) {
    if (n_curves < 1 || n_refs < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a bead needs curves and faces");
    call.need(curves, "the section curves");
    call.need(refs, "the faces");
    call.need(numbers, "the bead's numbers");
    hd::ensure_started();
    return hd::require_body(call, body);
}

}  // namespace

namespace {

// Runs a bead step of the numbers, faces and guide on the body.
void add_bead(const host::Call& call, const hd::Body& old, const TopoDS_Shape& guide, int n_refs, const int refs[],
              const double numbers[]) {
    hd::Step step;
    step.kind = &hd::steps::section_sweep;
    step.p.assign(numbers, numbers + ZQ_BEAD_NUMBERS);
    step.refs.assign(refs, refs + n_refs);
    step.other = guide;
    hd::run_step(call, step, old->shape, &old->named());
    hd::BodyState b = *old;
    b.shape = step.result;
    b.set_named(step.named);
    b.add_step(std::move(step));
    hd::name_small(b, old.get());
    hd::commit({std::move(b)}, {});
}

// The bead step `step` of the body.
const hd::Step& bead_of(const host::Call& call, const hd::Body& body, int step) {
    if (step < 0 || step >= static_cast<int>(body->steps.size()) || !body->steps[step]->is(hd::steps::section_sweep))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "step %d of body %d is no bead", step, body->tag);
    return *body->steps[step];
}

}  // namespace

extern "C" void ZQ_BODY_bead(int body, int n_curves, const unsigned int curves[], int n_refs, const int refs[],
                             const double numbers[ZQ_BEAD_NUMBERS]) {
    auto call = HOST_ENTRY(body, n_curves, n_refs);
    const hd::Body old = checked_inputs(call, body, n_curves, curves, n_refs, refs, numbers);
    TopoDS_Shape guide;
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] { guide = hd::guide_of(call, n_curves, curves); });
    add_bead(call, old, guide, n_refs, refs, numbers);
}

extern "C" void ZQ_BODY_bead_again(int body, int from, int step, int n_refs, const int refs[],
                                   const double numbers[ZQ_BEAD_NUMBERS]) {
    auto call = HOST_ENTRY(body, from, step, n_refs);
    const unsigned int no_curve = 0;
    const hd::Body old = checked_inputs(call, body, 1, &no_curve, n_refs, refs, numbers);
    const hd::Body saved = hd::require_body(call, from);
    add_bead(call, old, bead_of(call, saved, step).other, n_refs, refs, numbers);
}

extern "C" void ZQ_BEAD_check_numbers(const double numbers[ZQ_BEAD_NUMBERS]) {
    auto call = HOST_ENTRY(numbers);
    call.need(numbers, "the bead's numbers");
    hd::guarded(call, KERNEL_ERR_EXCEPTION,
                [&] { hd::check_sizes(call, std::vector<double>(numbers, numbers + ZQ_BEAD_NUMBERS)); });
}

extern "C" void ZQ_BODY_set_bead_inputs(int body, int step, int n_curves, const unsigned int curves[], int n_refs,
                                        const int refs[], const double numbers[ZQ_BEAD_NUMBERS]) {
    auto call = HOST_ENTRY(body, step, n_curves, n_refs);
    const hd::Body old = checked_inputs(call, body, n_curves, curves, n_refs, refs, numbers);
    auto edited = std::make_shared<hd::Step>(bead_of(call, old, step));
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] { edited->other = hd::guide_of(call, n_curves, curves); });
    edited->p.assign(numbers, numbers + ZQ_BEAD_NUMBERS);
    edited->refs.assign(refs, refs + n_refs);
    edited->edited = true;
    hd::BodyState b = *old;
    b.steps[step] = std::move(edited);
    hd::commit({std::move(b)}, {});
}

namespace host::kernel::detail {

namespace steps {
const StepKind section_sweep = {36, "section_sweep", hd::bead_step, 0};
}  // namespace steps

const StepKindRegistration registered{steps::section_sweep};

}  // namespace host::kernel::detail

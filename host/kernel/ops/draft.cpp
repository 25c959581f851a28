// Drafts of the solid kernel (host/kernel/ops/draft.h): faces tilted about
// their neutral planes by the kernel's taper-adding algorithm.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepOffsetAPI_DraftAngle.hxx>
#include <BRepTools.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "host/kernel/ops/draft.h"
#include "host/kernel/ops/chained_history.h"
#include "host/kernel/engine/step_support.h"
#include "host/base/services/error.h"

namespace host::kernel::detail::steps {
extern const StepKind draft;
}  // namespace host::kernel::detail::steps

namespace host::kernel::detail {
namespace {

constexpr double kDegrees = M_PI / 180;

// The outward normal of a face at the middle of its parameter box.
bool normal_of(const TopoDS_Face& f, gp_Dir& n) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    const BRepAdaptor_Surface s(f);
    BRepLProp_SLProps props(s, (u0 + u1) / 2, (v0 + v1) / 2, 1, 1e-9);
    if (!props.IsNormalDefined()) return false;
    n = props.Normal();
    if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
    return true;
}

bool can_tilt(const TopoDS_Face& f) {
    const GeomAbs_SurfaceType t = BRepAdaptor_Surface(f).GetType();
    return t == GeomAbs_Plane || t == GeomAbs_Cylinder || t == GeomAbs_Cone;
}

// The lowest point of a face along the direction: of its vertices and of
// points along its edges (read from the face's geometry only: the face is
// shared with the body's earlier states, which must stay as they are).
gp_Pnt lowest(const TopoDS_Shape& s, const gp_Dir& d) {
    gp_Pnt best;
    double low = std::numeric_limits<double>::infinity();
    const auto consider = [&](const gp_Pnt& q) {
        const double h = gp_Vec(q.XYZ()).Dot(gp_Vec(d));
        if (h < low) low = h, best = q;
    };
    for (TopExp_Explorer x(s, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge e = TopoDS::Edge(x.Current());
        if (BRep_Tool::Degenerated(e)) continue;
        const BRepAdaptor_Curve c(e);
        constexpr int kSamples = 16;
        for (int i = 0; i <= kSamples; ++i)
            consider(c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / kSamples));
    }
    return best;
}

// The draft's record of what became of each face and edge, in the form
// that naming reads: the algorithm answers Modified for faces only, so
// every face and edge is looked up as the modification made it.
class DraftHistory : public BRepBuilderAPI_MakeShape {
public:
    explicit DraftHistory(BRepOffsetAPI_DraftAngle& draft) : draft_(draft) {}
    const TopTools_ListOfShape& Modified(const TopoDS_Shape& s) override {
        myGenerated.Clear();
        TopoDS_Shape m;
        try {
            m = draft_.ModifiedShape(s);
        } catch (const Standard_Failure&) {
            m.Nullify();
        }
        if (!m.IsNull() && !m.IsSame(s)) myGenerated.Append(m);
        return myGenerated;
    }
    const TopTools_ListOfShape& Generated(const TopoDS_Shape& s) override { return draft_.Generated(s); }
    Standard_Boolean IsDeleted(const TopoDS_Shape& s) override { return draft_.IsDeleted(s); }

private:
    BRepOffsetAPI_DraftAngle& draft_;
};


struct Tilt {
    TopoDS_Face face;
    double angle;  // radians
    gp_Pln plane;
};

// The two drafts of a split body, one per side, in the form that naming
// reads: a face or edge is what the side that has it made of it.
class SidesHistory : public BRepBuilderAPI_MakeShape {
public:
    SidesHistory(BRepOffsetAPI_DraftAngle& a, BRepOffsetAPI_DraftAngle& b) : a_(a), b_(b) {}
    const TopTools_ListOfShape& Modified(const TopoDS_Shape& s) override {
        myGenerated.Clear();
        for (BRepOffsetAPI_DraftAngle* d : {&a_, &b_}) {
            TopoDS_Shape m;
            try {
                m = d->ModifiedShape(s);
            } catch (const Standard_Failure&) {
                continue;
            }
            if (m.IsNull()) continue;
            if (!m.IsSame(s)) myGenerated.Append(m);
            break;
        }
        return myGenerated;
    }
    const TopTools_ListOfShape& Generated(const TopoDS_Shape&) override {
        myGenerated.Clear();
        return myGenerated;
    }
    Standard_Boolean IsDeleted(const TopoDS_Shape&) override { return Standard_False; }

private:
    BRepOffsetAPI_DraftAngle &a_, &b_;
};

// One face hinged on a straight edge with the angle running linearly from
// a0 at the edge's start to a1 at its end: the face becomes the ruled
// surface between the edge and the face's top moved in by h tan a at each
// end (h the face's height along the direction). The body is cut by the
// ruled solid between the face's plane and that surface, reaching a
// little past the face on every side but the ruled one.
void vary(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named, const gp_Dir& dir,
          double tol, double across, double a0, double a1) {
    for (double a : {a0, a1})
        if (!(std::fabs(a) < 90 * kDegrees)) call.fail(KERNEL_ERR_DEGENERATE, "a draft angle is not inside (-90, 90)");
    // The cut takes material away only: an angle that would add it is refused.
    if (a0 < 0 || a1 < 0) call.fail(KERNEL_ERR_WRONG_ENTITY, "a varying angle along an edge that adds material");
    const std::vector<TopoDS_Shape> edges = subs_by_tag(call, before_named, step.refs, false);
    if (edges.size() != 1) call.fail(KERNEL_ERR_WRONG_ENTITY, "the edge to hinge on was split or is gone");
    const TopoDS_Edge e = TopoDS::Edge(edges[0]);
    const BRepAdaptor_Curve c(e);
    if (c.GetType() != GeomAbs_Line) call.fail(KERNEL_ERR_WRONG_ENTITY, "a varying angle along an edge that is not straight");
    const gp_Pnt start = c.Value(c.FirstParameter()), end = c.Value(c.LastParameter());
    const gp_Pln hinge(start, dir);
    if (hinge.Distance(end) > tol) call.fail(KERNEL_ERR_WRONG_ENTITY, "an edge leaves its neutral plane");
    TopTools_IndexedDataMapOfShapeListOfShape beside;
    TopExp::MapShapesAndAncestors(before, TopAbs_EDGE, TopAbs_FACE, beside);
    const int at_e = beside.FindIndex(e);
    if (at_e == 0) call.fail(KERNEL_ERR_WRONG_ENTITY, "an edge of no face");
    TopoDS_Face face;
    for (const TopoDS_Shape& s : beside(at_e)) {
        const TopoDS_Face f = TopoDS::Face(s);
        gp_Dir n;
        if (!normal_of(f, n)) continue;
        if (n.Angle(dir) < across || n.Angle(dir.Reversed()) < across) continue;
        if (!face.IsNull()) call.fail(KERNEL_ERR_WRONG_ENTITY, "two faces beside the edge to tilt along it");
        face = f;
    }
    if (face.IsNull()) call.fail(KERNEL_ERR_WRONG_ENTITY, "an edge beside no face to tilt");
    const BRepAdaptor_Surface surface(face);
    if (surface.GetType() != GeomAbs_Plane)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "an angle varies along an edge of a face that is not planar");
    gp_Dir out;
    normal_of(face, out);
    // The face stands along the direction: its outward normal at right
    // angles to it and to the edge.
    const gp_Vec along(start, end);
    const double length = along.Magnitude();
    if (length <= tol || std::fabs(gp_Vec(out).Dot(gp_Vec(dir))) > 1e-9 ||
        std::fabs(gp_Vec(out).Dot(along)) > 1e-9 * length)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "the face along a varying edge does not stand along the direction");
    Bnd_Box box;
    BRepBndLib::Add(face, box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    double h = 0;
    for (double x : {x0, x1})
        for (double y : {y0, y1})
            for (double z : {z0, z1}) h = std::max(h, gp_Vec(start, gp_Pnt(x, y, z)).Dot(gp_Vec(dir)));
    if (h <= tol) call.fail(KERNEL_ERR_WRONG_ENTITY, "the face does not rise above its hinge");
    // Sections at right angles to the edge, a little past each end, where
    // the inward offset at height z is z tan a, tan a linear along the edge.
    const gp_Dir u(along);
    const double reach = 0.05 * length + 10 * tol, top = 1.05 * h + 10 * tol, below = 0.05 * h + 10 * tol,
                 outside = 0.05 * h + 10 * tol;
    const double t0 = std::tan(a0), t1 = std::tan(a1);
    const auto section = [&](double s) {
        const double t = t0 + (t1 - t0) * s / length;
        const gp_Pnt base = start.Translated(gp_Vec(u) * s);
        const auto point = [&](double z, double o) { return base.Translated(gp_Vec(dir) * z + gp_Vec(out) * o); };
        BRepBuilderAPI_MakePolygon poly(point(-below, below * t), point(top, -top * t), point(top, outside + top * std::fabs(t)),
                                        point(-below, outside + top * std::fabs(t)), Standard_True);
        return poly.Wire();
    };
    TopoDS_Shape cut;
    try {
        BRepOffsetAPI_ThruSections tool(Standard_True, Standard_True);
        tool.AddWire(section(-reach));
        tool.AddWire(section(length + reach));
        tool.Build();
        if (!tool.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot build the ruled solid");
        BRepAlgoAPI_Cut algo(before, tool.Shape());
        if (!algo.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot cut the ruled solid");
        cut = algo.Shape();
        need_valid(call, cut);
        finish_step(step, cut, {before_named}, &algo);
    } catch (const Standard_Failure&) {
        call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot build the varying draft");
    }
}

// The split-line taper: the body is split by the plane, the pieces of each
// face to tilt on either side tilt away from the plane (those beyond it
// along the direction as the direction draws, those before it against
// it), and the two sides are united again.
void split_and_tilt(const Call& call, Step& step, const TopoDS_Shape& before, const Named* before_named,
                    const std::vector<Tilt>& tilts, const gp_Pln& plane, const gp_Dir& dir) {
    Bnd_Box box;
    BRepBndLib::Add(before, box);
    const double size = std::sqrt(box.SquareExtent()) + 1;
    BRepAlgoAPI_Splitter split;
    BRepAlgoAPI_Fuse fuse;
    BRepOffsetAPI_DraftAngle sides[2];
    try {
        // The cutter: the plane about the foot of the body's middle on it.
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        const gp_Pnt c((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
        const gp_Pnt foot = c.Translated(gp_Vec(dir) * -gp_Vec(plane.Location(), c).Dot(gp_Vec(dir)));
        const TopoDS_Face cutter = BRepBuilderAPI_MakeFace(gp_Pln(foot, dir), -size, size, -size, size).Face();
        TopTools_ListOfShape args, tools;
        args.Append(before);
        tools.Append(cutter);
        split.SetArguments(args);
        split.SetTools(tools);
        split.SetNonDestructive(Standard_True);
        split.Build();
        if (split.HasErrors() || !split.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the body cannot be split");
        // The side of each solid: beyond the plane along the direction (0) or before it (1).
        TopoDS_Shape solid[2];
        for (TopExp_Explorer x(split.Shape(), TopAbs_SOLID); x.More(); x.Next()) {
            Bnd_Box sb;
            BRepBndLib::Add(x.Current(), sb);
            double x0, y0, z0, x1, y1, z1;
            sb.Get(x0, y0, z0, x1, y1, z1);
            const gp_Pnt middle((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
            const int k = gp_Vec(plane.Location(), middle).Dot(gp_Vec(dir)) > 0 ? 0 : 1;
            if (!solid[k].IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the plane splits the body into more than two");
            solid[k] = x.Current();
        }
        if (solid[0].IsNull() || solid[1].IsNull())
            call.fail(KERNEL_ERR_WRONG_ENTITY, "the split object does not cross the body");
        for (int k = 0; k < 2; ++k) sides[k].Init(solid[k]);
        int added = 0;
        for (const Tilt& t : tilts) {
            TopTools_ListOfShape images = split.Modified(t.face);
            if (images.IsEmpty()) images.Append(t.face);
            for (const TopoDS_Shape& f : images)
                for (int k = 0; k < 2; ++k) {
                    bool in = false;
                    for (TopExp_Explorer x(solid[k], TopAbs_FACE); x.More() && !in; x.Next()) in = x.Current().IsSame(f);
                    if (!in) continue;
                    sides[k].Add(TopoDS::Face(f), k == 0 ? dir : dir.Reversed(), t.angle, plane, Standard_True);
                    if (!sides[k].AddDone()) call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot tilt a face so");
                    ++added;
                }
        }
        if (added == 0) call.fail(KERNEL_ERR_WRONG_ENTITY, "the split object does not cross the faces to tilt");
        for (auto& d : sides) {
            d.Build();
            if (!d.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot build the draft");
        }
        TopTools_ListOfShape a, b;
        a.Append(sides[0].Shape());
        b.Append(sides[1].Shape());
        fuse.SetArguments(a);
        fuse.SetTools(b);
        fuse.SetNonDestructive(Standard_True);
        fuse.Build();
        if (fuse.HasErrors() || !fuse.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the two sides cannot be united");
    } catch (const Standard_Failure&) {
        call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot build the split-line draft");
    }
    TopoDS_Shape result;
    int solids = 0;
    for (TopExp_Explorer x(fuse.Shape(), TopAbs_SOLID); x.More(); x.Next(), ++solids) result = x.Current();
    if (solids != 1) call.fail(KERNEL_ERR_NOT_DONE, "the split-line draft does not make one solid");
    need_valid(call, result);
    SidesHistory middle(sides[0], sides[1]);
    host::kernel::detail::ChainedHistory history;
    history.borrow(split);
    history.borrow(middle);
    history.borrow(fuse);
    finish_step(step, result, {before_named}, &history);
}

}  // namespace

void draft(const Call& call, Step& step, const TopoDS_Shape& shared, const Named* shared_named) {
    // The algorithm marks the shapes it works on (their check flags): it
    // works on a copy, as the body's earlier states share the input.
    const Copied copy(shared, shared_named);
    const TopoDS_Shape& before = copy.shape;
    const Named* before_named = &copy.named;
    const std::vector<double>& p = step.p;
    if (p.size() < ZQ_DRAFT_NUMBERS) call.fail(KERNEL_ERR_DEGENERATE, "a draft with %zu numbers", p.size());
    need_finite(call, p);
    const int mode = static_cast<int>(p[1]);
    if (mode != p[1] || mode < ZQ_DRAFT_FACES || mode > ZQ_DRAFT_SPLIT)
        call.fail(KERNEL_ERR_DEGENERATE, "no draft mode %g", p[1]);
    const gp_Dir dir = direction(call, &p[5], "the draft direction");
    const gp_Pnt at(p[2], p[3], p[4]);
    const double tol = std::max(p[8], kLinear);
    const double across = std::max(p[9], 1e-6) * kDegrees;
    const double sense = p[10] != 0 ? -1 : 1;
    const auto m = static_cast<std::size_t>(p[11]);
    if (p[11] < 0 || p[11] != static_cast<double>(m) || p.size() < ZQ_DRAFT_NUMBERS + 2 * m)
        call.fail(KERNEL_ERR_DEGENERATE, "the draft's own angles do not match their count");
    // After the pairs, optionally v and v triples (reference, angle at the
    // edge's start, angle at its end).
    const std::size_t tail = ZQ_DRAFT_NUMBERS + 2 * m;
    std::size_t v = 0;
    if (p.size() != tail) {
        v = static_cast<std::size_t>(p[tail]);
        if (p[tail] < 1 || p[tail] != static_cast<double>(v) || p.size() != tail + 1 + 3 * v)
            call.fail(KERNEL_ERR_DEGENERATE, "the draft's varying angles do not match their count");
    }
    if (v > 0) {
        if (mode != ZQ_DRAFT_EDGES || v != 1 || m != 0 || step.refs.size() != 1 || p[tail + 1] != 0)
            call.fail(KERNEL_ERR_WRONG_ENTITY, "an angle varies along an edge that is not the taper's only edge");
        vary(call, step, before, before_named, dir, tol, across, sense * p[tail + 2] * kDegrees,
             sense * p[tail + 3] * kDegrees);
        return;
    }
    std::vector<double> angles(step.refs.size(), p[0]);
    for (std::size_t k = 0; k < m; ++k) {
        const double i = p[ZQ_DRAFT_NUMBERS + 2 * k];
        if (i < 0 || i >= static_cast<double>(angles.size()) || i != std::floor(i))
            call.fail(KERNEL_ERR_DEGENERATE, "an angle of no reference %g", i);
        angles[static_cast<std::size_t>(i)] = p[ZQ_DRAFT_NUMBERS + 2 * k + 1];
    }
    for (double a : angles)
        if (!(std::fabs(a) < 90)) call.fail(KERNEL_ERR_DEGENERATE, "the draft angle %g is not inside (-90, 90)", a);
    std::vector<Tilt> tilts;
    const auto add = [&](const TopoDS_Face& f, double angle, const gp_Pln& plane) {
        for (const Tilt& t : tilts)
            if (t.face.IsSame(f)) {
                if (std::fabs(t.angle - angle) > 1e-12)
                    call.fail(KERNEL_ERR_WRONG_ENTITY, "a face is tilted by two angles");
                return;
            }
        if (!can_tilt(f)) call.fail(KERNEL_ERR_WRONG_ENTITY, "a face to tilt is neither planar, cylindrical nor conical");
        tilts.push_back({f, angle, plane});
    };
    if (mode == ZQ_DRAFT_FACES || mode == ZQ_DRAFT_TANGENT) {
        const std::vector<TopoDS_Shape> faces = faces_by_tag(call, before_named, step.refs);
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const TopoDS_Face f = TopoDS::Face(faces[i]);
            const gp_Pnt o = mode == ZQ_DRAFT_FACES ? at : lowest(f, dir);
            add(f, sense * angles[std::min(i, angles.size() - 1)] * kDegrees, gp_Pln(o, dir));
        }
    } else {
        TopTools_IndexedDataMapOfShapeListOfShape beside;
        TopExp::MapShapesAndAncestors(before, TopAbs_EDGE, TopAbs_FACE, beside);
        const std::vector<TopoDS_Shape> edges = subs_by_tag(call, before_named, step.refs, false);
        if (edges.size() != step.refs.size())
            call.fail(KERNEL_ERR_WRONG_ENTITY, "an edge to hinge on was split or is gone");
        bool have_plane = false;
        gp_Pln common;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const TopoDS_Edge e = TopoDS::Edge(edges[i]);
            const BRepAdaptor_Curve c(e);
            const gp_Pnt a = c.Value(c.FirstParameter()), b = c.Value(c.LastParameter()),
                         mid = c.Value((c.FirstParameter() + c.LastParameter()) / 2);
            const gp_Pln own(mid, dir);
            if (mode == ZQ_DRAFT_SPLIT) common = gp_Pln(at, dir), have_plane = true;
            else if (!have_plane || mode == ZQ_DRAFT_EDGES) common = own, have_plane = true;
            if (mode != ZQ_DRAFT_SPLIT)
                for (const gp_Pnt& q : {a, b, mid})
                    if (common.Distance(q) > tol) call.fail(KERNEL_ERR_WRONG_ENTITY, "an edge leaves its neutral plane");
            bool any = false;
            const int at_e = beside.FindIndex(e);
            if (at_e == 0) call.fail(KERNEL_ERR_WRONG_ENTITY, "an edge of no face");
            for (const TopoDS_Shape& s : beside(at_e)) {
                const TopoDS_Face f = TopoDS::Face(s);
                gp_Dir n;
                if (!normal_of(f, n)) continue;
                // A floor or a top lies across the direction: it stays.
                if (n.Angle(dir) < across || n.Angle(dir.Reversed()) < across) continue;
                add(f, sense * angles[i] * kDegrees, common);
                any = true;
            }
            if (!any) call.fail(KERNEL_ERR_WRONG_ENTITY, "an edge beside no face to tilt");
        }
    }
    if (mode == ZQ_DRAFT_SPLIT) {
        split_and_tilt(call, step, before, before_named, tilts, gp_Pln(at, dir), dir);
        return;
    }
    BRepOffsetAPI_DraftAngle algo(before);
    try {
        for (const Tilt& t : tilts) {
            algo.Add(t.face, dir, t.angle, t.plane, Standard_True);
            if (!algo.AddDone()) call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot tilt a face so");
        }
        algo.Build();
    } catch (const Standard_Failure&) {
        call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot build the draft");
    }
    need_done(call, algo, KERNEL_ERR_NOT_DONE);
    const TopoDS_Shape result = algo.Shape();
    need_valid(call, result);
    DraftHistory history(algo);
    finish_step(step, result, {before_named}, &history);
}

}  // namespace host::kernel::detail

namespace hd = host::kernel::detail;

extern "C" {

void ZQ_BODY_draft(int body, int n, const int refs[], int n_numbers, const double numbers[]) {
    auto call = HOST_ENTRY(body, n, refs, numbers);
    if (n_numbers < ZQ_DRAFT_NUMBERS) call.fail(HOST_ERR_BAD_ARGUMENT, "a draft needs %d numbers", ZQ_DRAFT_NUMBERS);
    call.need(numbers, "the draft's numbers");
    hd::edit_at(call, body, hd::steps::draft, std::vector<double>(numbers, numbers + n_numbers), n, refs,
                "faces or edges to tilt");
}

}  // extern "C"

namespace host::kernel::detail {

namespace steps {
// 92: far from the numbers the other operations count up from.
const StepKind draft = {92, "draft", hd::draft, 0};
}  // namespace steps

const StepKindRegistration registered{steps::draft};

}  // namespace host::kernel::detail

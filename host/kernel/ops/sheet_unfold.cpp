// Unfolding a formed sheet into its flat: the faces on the stationary
// face's side of the sheet are walked from it, planar faces moving rigidly
// and each cylindrical bend between two of them opening into a strip of its
// developed length; the pieces, laid in the stationary face's plane, are
// united into one planar face.
//
// Across a bend from planar face P (already placed by T_P) to planar face
// Q: L1 and L2 are the bend's straight edges on P and Q, c the axis point
// level with a point o1 of L1, r1 = o1 - c and r2 the radius vector of L2.
// In P's plane d, the part of r2 square to r1, points from L1 into the
// bend; in Q's plane e, the part of -r1 square to r2, points from L2 away
// from the bend. The flat maps the frame (o2 = c + r2, axis a, e) onto
// (o1 + D d, a, d): Q lies D beyond L1 in P's plane, as the strip leaves
// it, and its side of the sheet stays on P's side.
#include <BRepAdaptor_Curve.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Tool.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax3.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <deque>
#include <map>
#include <numbers>
#include <vector>

#include "host/kernel/ops/sheet_unfold.h"

#include "host/kernel/engine/step_support.h"

namespace hd = host::kernel::detail;

namespace {

constexpr double kParallel = 1e-9;  // 1 - |cos| of directions taken as parallel
constexpr double kOnLine = 1e-6;    // distances taken as none

struct Line {
    gp_Pnt a, b;
    gp_Dir dir() const { return gp_Dir(gp_Vec(a, b)); }
};

bool straight(const TopoDS_Edge& e, Line* out) {
    BRepAdaptor_Curve c(e);
    if (c.GetType() != GeomAbs_Line) return false;
    out->a = c.Value(c.FirstParameter());
    out->b = c.Value(c.LastParameter());
    return out->a.Distance(out->b) > kOnLine;
}

bool parallel(const gp_Dir& a, const gp_Dir& b) { return 1 - std::abs(a.Dot(b)) < kParallel; }

// The point of the axis level with p.
gp_Pnt on_axis(const gp_Ax1& axis, const gp_Pnt& p) {
    const gp_Vec v(axis.Location(), p);
    return axis.Location().Translated(gp_Vec(axis.Direction()) * v.Dot(gp_Vec(axis.Direction())));
}

void put(double* out, const gp_Pnt& a, const gp_Pnt& b) {
    const double v[6] = {a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z()};
    std::memcpy(out, v, sizeof v);
}

// The points of a curved edge of the outline whose chords stay within
// `chord` of it and turn by at most `angle` (radians) from one to the next.
// An arc is cut evenly: n chords of an arc of radius r through the sweep s
// with n the least count for which s / n is at most the angle, at most a
// quarter turn, and at most 2 acos(1 - chord / r) (the chord's height
// within the chord tolerance). Other curves are cut where their tangent
// turns or they leave their chords by the tolerances.
std::vector<gp_Pnt> chords_of(const TopoDS_Edge& e, double chord, double angle) {
    BRepAdaptor_Curve c(e);
    const double u0 = c.FirstParameter(), u1 = c.LastParameter();
    std::vector<gp_Pnt> out;
    if (c.GetType() == GeomAbs_Circle) {
        const double r = c.Circle().Radius(), sweep = std::abs(u1 - u0);
        const double step = std::min({angle, std::numbers::pi / 2, chord < 2 * r ? 2 * std::acos(1 - chord / r) : 4.0});
        const int n = std::max(1, static_cast<int>(std::ceil(sweep / step - 1e-9)));
        for (int i = 0; i <= n; ++i) out.push_back(c.Value(u0 + (u1 - u0) * i / n));
    } else {
        GCPnts_TangentialDeflection points(c, angle, chord, 2);
        for (int i = 1; i <= points.NbPoints(); ++i) out.push_back(points.Value(i));
    }
    if (e.Orientation() == TopAbs_REVERSED) std::reverse(out.begin(), out.end());
    return out;
}

struct Walker {
    const host::Call& call;
    const TopoDS_Shape& body;
    const hd::BodyState& state;
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
    double thickness = 0;
    ZQ_developed_length_fn developed = nullptr;
    void* context = nullptr;
    std::vector<TopoDS_Shape> pieces;  // placed in the flat
    std::vector<ZQ_SHEET_bend_t> bends;
    TopTools_MapOfShape seen;

    TopoDS_Face other_face(const TopoDS_Edge& e, const TopoDS_Face& f) const {
        if (!faces_of_edge.Contains(e)) return {};
        for (const TopoDS_Shape& s : faces_of_edge.FindFromKey(e))
            if (!s.IsSame(f)) return TopoDS::Face(s);
        return {};
    }

    void walk(const TopoDS_Face& start) {
        std::deque<std::pair<TopoDS_Face, gp_Trsf>> queue{{start, gp_Trsf()}};
        seen.Add(start);
        while (!queue.empty()) {
            const auto [p, t] = queue.front();
            queue.pop_front();
            pieces.push_back(BRepBuilderAPI_Transform(p, t, true).Shape());
            gp_Dir np;
            hd::plane_normal(p, &np);
            for (TopExp_Explorer x(p, TopAbs_EDGE); x.More(); x.Next()) {
                const TopoDS_Edge e = TopoDS::Edge(x.Current());
                const TopoDS_Face n = other_face(e, p);
                if (n.IsNull() || seen.Contains(n)) continue;
                gp_Dir nn;
                if (hd::plane_normal(n, &nn)) {
                    // A planar neighbour in the same plane, facing the same
                    // way: the same flat portion, split.
                    if (nn.Dot(np) > 1 - kParallel) {
                        seen.Add(n);
                        queue.emplace_back(n, t);
                    }
                    continue;
                }
                gp_Trsf next;
                TopoDS_Face q;
                if (cross_bend(p, np, e, n, t, &q, &next)) {
                    seen.Add(n);
                    if (!seen.Contains(q)) {
                        seen.Add(q);
                        queue.emplace_back(q, next);
                    }
                }
            }
        }
    }

    // Across the bend `b` from planar face p over its edge e: false when b
    // is no bend tangent to p there.
    bool cross_bend(const TopoDS_Face& p, const gp_Dir& np, const TopoDS_Edge& e, const TopoDS_Face& b,
                    const gp_Trsf& tp, TopoDS_Face* q_out, gp_Trsf* tq) {
        BRepAdaptor_Surface s(b);
        if (s.GetType() != GeomAbs_Cylinder) return false;
        Line l1;
        if (!straight(e, &l1)) return false;
        const gp_Cylinder cyl = s.Cylinder();
        const gp_Ax1 axis = cyl.Axis();
        if (!parallel(l1.dir(), axis.Direction())) return false;
        const gp_Pnt o1 = l1.a;
        const gp_Pnt c = on_axis(axis, o1);
        const gp_Vec r1(c, o1);
        if (!parallel(gp_Dir(r1), np)) return false;  // not tangent: a side face
        // The bend's other straight edge and the planar face beyond it.
        for (TopExp_Explorer x(b, TopAbs_EDGE); x.More(); x.Next()) {
            const TopoDS_Edge e2 = TopoDS::Edge(x.Current());
            Line l2;
            if (e2.IsSame(e) || !straight(e2, &l2) || !parallel(l2.dir(), axis.Direction())) continue;
            const gp_Vec r2(on_axis(axis, l2.a), l2.a);
            if (r2.IsParallel(r1, 1e-9) && r2.Dot(r1) > 0) continue;  // the same line again
            const TopoDS_Face q = other_face(e2, b);
            gp_Dir nq;
            if (q.IsNull() || !hd::plane_normal(q, &nq) || !parallel(gp_Dir(r2), nq)) continue;
            const double radius = cyl.Radius();
            // The face's outward normal towards the axis: the bend's inner
            // face (the material lies away from the axis).
            const bool inner = gp_Vec(o1, c).Dot(gp_Vec(np)) > 0;
            const double inner_radius = inner ? radius : radius - thickness;
            if (!(inner_radius > -kOnLine)) hd::need_positive(call, -1, "the bend's inner radius");
            const double angle = r1.Angle(r2) * 180 / std::numbers::pi;
            const double length = developed(context, std::max(inner_radius, 0.0), thickness, angle, state.tag_of(b));
            if (!std::isfinite(length) || length < 0) call.fail(KERNEL_ERR_DEGENERATE, "a developed length of %g", length);
            gp_Vec d = r2 - r1.Normalized() * r2.Dot(r1.Normalized());
            gp_Vec ev = -r1 - r2.Normalized() * (-r1).Dot(r2.Normalized());
            const gp_Dir a(axis.Direction());
            const gp_Dir dd(d), de(ev);
            const gp_Pnt o2 = c.Translated(r2);
            const gp_Pnt at = o1.Translated(gp_Vec(dd) * length);
            gp_Trsf local;
            local.SetDisplacement(gp_Ax3(o2, a.Crossed(de), a), gp_Ax3(at, a.Crossed(dd), a));
            *tq = tp.Multiplied(local);
            *q_out = q;
            record(p, b, tp, l1, gp_Vec(dd), length, inner_radius, angle);
            return true;
        }
        return false;
    }

    void record(const TopoDS_Face& side, const TopoDS_Face& b, const gp_Trsf& tp, const Line& l1, const gp_Vec& d, double length,
                double radius, double angle) {
        ZQ_SHEET_bend_t bend{};
        bend.radius = radius;
        bend.angle = angle;
        bend.thickness = thickness;
        bend.developed = length;
        bend.face = state.tag_of(b);
        const auto at = [&](const gp_Pnt& p, double s) { return p.Translated(d * s).Transformed(tp); };
        put(bend.centre, at(l1.a, length / 2), at(l1.b, length / 2));
        put(bend.tangent[0], at(l1.a, 0), at(l1.b, 0));
        put(bend.tangent[1], at(l1.a, length), at(l1.b, length));
        bends.push_back(bend);
        if (length > kOnLine) {
            BRepBuilderAPI_MakePolygon strip(at(l1.a, 0), at(l1.b, 0), at(l1.b, length), at(l1.a, length), true);
            TopoDS_Face face = BRepBuilderAPI_MakeFace(strip.Wire(), true).Face();
            // Facing the way the faces on either side of it face.
            gp_Dir strip_normal, side_normal;
            hd::plane_normal(face, &strip_normal);
            hd::plane_normal(side, &side_normal);
            if (strip_normal.Dot(side_normal.Transformed(tp)) < 0) face.Reverse();
            pieces.push_back(face);
        }
    }
};

double thickness_of(const host::Call& call, const TopoDS_Shape& body, const TopoDS_Face& f, const gp_Dir& n,
                    const gp_Pnt& at) {
    double best = -1;
    for (TopExp_Explorer x(body, TopAbs_FACE); x.More(); x.Next()) {
        gp_Dir m;
        gp_Pnt on;
        const TopoDS_Face g = TopoDS::Face(x.Current());
        if (g.IsSame(f) || !hd::plane_normal(g, &m, &on) || m.Dot(n) > -1 + kParallel) continue;
        const double dist = gp_Vec(on, at).Dot(gp_Vec(n));
        if (dist > kOnLine && (best < 0 || dist < best)) best = dist;
    }
    if (best < 0) call.fail(KERNEL_ERR_NO_ANSWER, "no face lies behind the stationary face");
    return best;
}

}  // namespace

extern "C" void ZQ_FACE_unfold_sheet(int face, const double tolerances[2], ZQ_developed_length_fn developed,
                                     void* context, ZQ_SHEET_flat_t* result) {
    auto call = HOST_ENTRY(face);
    call.need(tolerances, "the tolerances");
    call.need(developed, "the developed-length routine");
    call.need(result, "the result");
    *result = ZQ_SHEET_flat_t{};
    const double chord = tolerances[0], angle = tolerances[1] * std::numbers::pi / 180;
    if (!(chord > 0) || !(angle > 0) || !std::isfinite(chord) || !std::isfinite(angle))
        call.fail(KERNEL_ERR_BAD_TOLERANCE, "tolerances %g and %g (both above 0)", tolerances[0], tolerances[1]);
    hd::Body owner;
    const TopoDS_Shape shape = hd::shape_of(call, face, nullptr, &owner);
    if (shape.ShapeType() != TopAbs_FACE || !owner) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no face", face);
    const TopoDS_Face start = TopoDS::Face(shape);
    gp_Dir n;
    gp_Pnt at;
    if (!hd::plane_normal(start, &n, &at)) call.fail(KERNEL_ERR_WRONG_ENTITY, "face %d is not planar", face);
    hd::ensure_started();
    Walker w{call, owner->shape, *owner, {}, 0, developed, context, {}, {}, {}};
    w.thickness = thickness_of(call, owner->shape, start, n, at);
    TopoDS_Shape flat;
    std::vector<double> outline;
    hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        TopExp::MapShapesAndAncestors(owner->shape, TopAbs_EDGE, TopAbs_FACE, w.faces_of_edge);
        w.walk(start);
        // United in the XY plane (the stationary face's plane moved there),
        // where the pieces share their plane exactly, and moved back.
        gp_Trsf to_xy;
        to_xy.SetTransformation(gp_Ax3(at, n));
        for (TopoDS_Shape& piece : w.pieces) piece = BRepBuilderAPI_Transform(piece, to_xy, true).Shape();
        if (w.pieces.size() == 1) {
            flat = w.pieces.front();
        } else {
            BRepAlgoAPI_Fuse fuse;
            TopTools_ListOfShape args, tools;
            args.Append(w.pieces.front());
            for (std::size_t i = 1; i < w.pieces.size(); ++i) tools.Append(w.pieces[i]);
            fuse.SetArguments(args);
            fuse.SetTools(tools);
            // Pieces placed through many bends meet to rounding, not exactly.
            fuse.SetFuzzyValue(kOnLine);
            fuse.Build();
            hd::need_done(call, fuse, KERNEL_ERR_NOT_DONE);
            // The pieces' planes, placed through many bends, agree to
            // rounding only: one plane within the distances and angles
            // taken as none.
            ShapeUpgrade_UnifySameDomain unify(fuse.Shape(), true, true, false);
            unify.SetLinearTolerance(kOnLine);
            unify.SetAngularTolerance(kParallel);
            unify.Build();
            flat = unify.Shape();
        }
        flat = BRepBuilderAPI_Transform(flat, to_xy.Inverted(), true).Shape();
        TopExp_Explorer one(flat, TopAbs_FACE);
        if (!one.More()) call.fail(KERNEL_ERR_NOT_DONE, "the flat has no face");
        flat = one.Current();
        one.Next();
        if (one.More()) call.fail(KERNEL_ERR_NOT_DONE, "the flat's pieces do not make one face");
        for (TopExp_Explorer x(flat, TopAbs_EDGE); x.More(); x.Next()) {
            const TopoDS_Edge e = TopoDS::Edge(x.Current());
            if (BRep_Tool::Degenerated(e)) continue;
            Line l;
            double v[6];
            if (straight(e, &l)) {
                put(v, l.a, l.b);
                outline.insert(outline.end(), v, v + 6);
                continue;
            }
            const std::vector<gp_Pnt> points = chords_of(e, chord, angle);
            for (std::size_t i = 1; i < points.size(); ++i) {
                if (points[i - 1].Distance(points[i]) <= kOnLine) continue;
                put(v, points[i - 1], points[i]);
                outline.insert(outline.end(), v, v + 6);
            }
        }
    });
    hd::need_valid(call, flat);
    hd::Step s;
    s.result = flat;
    s.named = std::make_shared<hd::Named>(hd::name_result(flat, {}, nullptr, s.names, false));
    result->sheet = hd::commit_result(std::move(s));
    result->n_bends = static_cast<int>(w.bends.size());
    if (!w.bends.empty()) {
        result->bends = new ZQ_SHEET_bend_t[w.bends.size()];
        std::memcpy(result->bends, w.bends.data(), w.bends.size() * sizeof(ZQ_SHEET_bend_t));
    }
    result->n_outline = static_cast<int>(outline.size() / 6);
    if (!outline.empty()) {
        result->outline = new double[outline.size()];
        std::memcpy(result->outline, outline.data(), outline.size() * sizeof(double));
    }
}

// The solid kernel's trimmed and enlarged sheets (trimmed_sheets.h).
#include "host/kernel/ops/trimmed_sheets.h"

#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepOffsetAPI_NormalProjection.hxx>
#include <BRepProj_Projection.hxx>
#include <BOPTools_AlgoTools.hxx>
#include <BOPTools_AlgoTools3D.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <GeomLib.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <IntTools_Context.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Lin.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BoundedSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/step_support.h"
#include "host/kernel/curves/derived_curves.h"
#include "host/kernel/engine/kernel.h"
#include "host/numeric/curve_kernel.h"
#include "host/numeric/curves.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace hk = host::kernel;
namespace hd = host::kernel::detail;

namespace {

using Call = host::Call;

// Makes sheet bodies by enlarging a face or trimming a sheet, puts one sheet in the place of
// another, and reads a face's surface out as B-spline data. Both trims take the same path: curves
// are projected onto a copy of the sheet, the sheet is split along them, and the pieces are
// chosen, by region points in one and by the faces they lie over in the other. Enlarging and the
// trim by points commit a new body, while the trim to faces adds a step to the body it is given,
// and its core serves both the entry point and the step kind.
int commit(const Call& call, const TopoDS_Shape& shape) { return hd::commit_checked(call, shape, "sheet"); }

// The length of the surface's iso-curve through the middle of the other
// direction, over its whole range.
double iso_length(const Handle(Geom_Surface)& s, bool in_u) {
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    // VIso holds v fixed and so runs along u, which is why the u length is measured on a v
    // iso-curve. The range must be finite, as it is for the bounded surfaces passed in here.
    const Handle(Geom_Curve) iso = in_u ? s->VIso(0.5 * (v0 + v1)) : s->UIso(0.5 * (u0 + u1));
    GeomAdaptor_Curve c(iso);
    return GCPnts_AbscissaPoint::Length(c);
}

// The surface made longer, where it ends, so that the box fits: each side
// the box passes is extended by the share of the iso-length it passes by.
Handle(Geom_Surface) extended(const Handle(Geom_Surface)& surface, const std::array<double, 4>& box, int type) {
    // The copy keeps the face's own surface unchanged. Planes, cylinders and other surfaces that
    // are not Geom_BoundedSurface fail the cast and are returned as they are, without a copy; the
    // caller then limits the box to their range.
    Handle(Geom_BoundedSurface) b = Handle(Geom_BoundedSurface)::DownCast(surface->Copy());
    if (b.IsNull()) return surface;
    const int continuity = type == 0 ? 2 : 1;
    // Sides 0 to 3 are low u, high u, low v and high v, the same order as the box.
    for (int side = 0; side < 4; ++side) {
        const bool in_u = side < 2, after = side % 2 == 1;
        if (in_u ? b->IsUPeriodic() : b->IsVPeriodic()) continue;
        double u0, u1, v0, v1;
        // The bounds are read again for each side, because extending an earlier side has already
        // changed the surface.
        b->Bounds(u0, u1, v0, v1);
        const double lo = in_u ? u0 : v0, hi = in_u ? u1 : v1;
        const double want = box[side];
        const double excess = after ? want - hi : lo - want;
        // Sides that the box does not pass, or passes by no more than rounding, are left alone;
        // the negated test also skips a NaN.
        if (!(excess > 1e-12 * std::max(1.0, hi - lo))) continue;
        // The extension wants a length in space, not a parameter. With a range of 0 to 10, a
        // wanted end of 12 and an iso-length of 50, the excess of 2 gives 2 / 10 * 50 = 10.
        const double length = excess / (hi - lo) * iso_length(b, in_u);
        if (!(length > 0)) continue;
        GeomLib::ExtendSurfByLength(b, length, continuity, in_u ? Standard_True : Standard_False,
                                    after ? Standard_True : Standard_False);
    }
    return b;
}

// The projections of the edges onto the sheet; with `made_out` their count
// there, none refused only without it.
TopoDS_Shape projected(const Call& call, const TopoDS_Shape& sheet, const std::vector<TopoDS_Edge>& edges,
                       const double* direction, double tolerance, int* made_out = nullptr) {
    BRep_Builder b;
    TopoDS_Compound out;
    b.MakeCompound(out);
    int made = 0;
    if (direction) {
        const gp_Vec d(direction[0], direction[1], direction[2]);
        // Tested before gp_Dir is built, which raises an error of its own for a vector without
        // length.
        if (d.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the projection direction has no length");
        for (const TopoDS_Edge& e : edges) {
            BRepProj_Projection p(e, sheet, gp_Dir(d));
            // An edge that cannot be projected is passed over; the others may still divide the
            // sheet.
            if (!p.IsDone()) continue;
            for (TopExp_Explorer x(p.Shape(), TopAbs_EDGE); x.More(); x.Next(), ++made) b.Add(out, x.Current());
        }
    } else {
        // Without a direction each edge is dropped along the sheet's normals, all edges in one
        // build. The floor of 1e-7 keeps the approximation usable when the caller's tolerance is
        // zero or negative.
        BRepOffsetAPI_NormalProjection p(sheet);
        for (const TopoDS_Edge& e : edges) p.Add(e);
        p.SetParams(std::max(tolerance, 1e-7), 1e-2, GeomAbs_C2, 14, 16);
        p.Build();
        if (p.IsDone())
            for (TopExp_Explorer x(p.Projection(), TopAbs_EDGE); x.More(); x.Next(), ++made) b.Add(out, x.Current());
    }
    // Whoever asks for the count has to deal with zero itself.
    if (made_out) *made_out = made;
    else if (made == 0) call.fail(KERNEL_ERR_NOT_DONE, "the curves project onto no part of the sheet");
    return out;
}

}  // namespace

namespace host::kernel::detail::steps {
extern const StepKind trim_to_faces;
}  // namespace host::kernel::detail::steps

namespace {

// Whether a piece of a sheet lies over one of the faces: the line along
// the sheet's normal through a point inside the piece meets one (within
// the tolerance of its outline).
bool over_faces(const TopoDS_Face& piece, const std::vector<TopoDS_Face>& faces, double tolerance,
                const Handle(IntTools_Context) & context) {
    gp_Pnt inside;
    gp_Pnt2d uv;
    // PointInFace returns 0 on success and gives a point clear of the piece's holes and outline,
    // which a centre of the parameter range would not promise. A piece with no such point counts
    // as not over the faces.
    if (BOPTools_AlgoTools3D::PointInFace(piece, inside, uv, context) != 0) return false;
    const BRepAdaptor_Surface surface(piece, Standard_False);
    gp_Pnt at;
    gp_Vec du, dv;
    surface.D1(uv.X(), uv.Y(), at, du, dv);
    const gp_Vec n = du.Crossed(dv);
    // Where the two derivatives are parallel or vanish, as at a pole, there is no normal to follow
    // and the piece is not kept.
    if (n.Magnitude() < 1e-12) return false;
    const gp_Lin normal_line(at, gp_Dir(n));
    for (const TopoDS_Face& f : faces) {
        IntCurvesFace_Intersector meet(f, tolerance);
        // The line runs both ways without a practical end, so a face counts on either side of the
        // sheet and at whatever distance.
        meet.Perform(normal_line, -1e100, 1e100);
        if (meet.IsDone() && meet.NbPnt() > 0) return true;
    }
    return false;
}

// The sheet `before` trimmed to the faces of step.other (trimmed_sheets.h):
// split along their outline projected onto it, the pieces over a face
// kept. step.p: the tolerance. False, the step not finished, when no piece
// lies over a face.
bool trimmed_to_faces(const Call& call, hd::Step& step, const TopoDS_Shape& before, const hd::Named* before_named) {
    // These checks stand here as well as in the entry point because the step kind's function also
    // leads here, with numbers taken from the step.
    if (step.p.size() != 1) call.fail(KERNEL_ERR_BAD_PARAMETER, "a trim to faces takes 1 number");
    const double tolerance = step.p[0];
    if (!hd::positive(tolerance)) call.fail(KERNEL_ERR_BAD_TOLERANCE, "a tolerance of %g", tolerance);
    std::vector<TopoDS_Face> faces;
    for (TopExp_Explorer f(step.other, TopAbs_FACE); f.More(); f.Next()) faces.push_back(TopoDS::Face(f.Current()));
    if (faces.empty()) call.fail(KERNEL_ERR_WRONG_ENTITY, "no faces to trim the sheet to");
    // The projection works on copies of the sheet and of the outline: it
    // would otherwise leave curves on surfaces on the inputs, which other
    // bodies and earlier states share.
    const TopoDS_Shape outline_copy = BRepBuilderAPI_Copy(step.other, Standard_True, Standard_False).Shape();
    TopTools_IndexedMapOfShape edge_map;
    // The map lists an edge shared by two of the faces once, so it is projected once. Such inner
    // edges divide the sheet too; the pieces on both sides are joined into one shell again further
    // down.
    TopExp::MapShapes(outline_copy, TopAbs_EDGE, edge_map);
    std::vector<TopoDS_Edge> edges;
    // Degenerated edges, such as the one at a sphere's pole, have no curve in space to project.
    for (int i = 1; i <= edge_map.Extent(); ++i)
        if (!BRep_Tool::Degenerated(TopoDS::Edge(edge_map(i)))) edges.push_back(TopoDS::Edge(edge_map(i)));
    const TopoDS_Shape sheet_copy = BRepBuilderAPI_Copy(before, Standard_True, Standard_False).Shape();
    // No projected edge is a valid case here: the faces may reach past the sheet on all sides, so
    // that their outline misses it. The count is therefore asked for, which keeps projected() from
    // refusing.
    int made = 0;
    const TopoDS_Shape outline = projected(call, sheet_copy, edges, nullptr, tolerance, &made);
    // Where the outline crosses the sheet, the sheet is split along it (the
    // outline and the sheet's edges within the tolerance taken as one).
    // The projected edges are joined first where they meet or cross: the
    // splitter divides a face only along edges that share their ends.
    BRepAlgoAPI_Splitter split;
    std::vector<TopoDS_Face> pieces;
    if (made > 0) {
        TopoDS_Shape joined = outline;
        BRepAlgoAPI_BuilderAlgo join;
        // A single edge has nothing to be joined with, and the builder needs at least two
        // arguments.
        if (made > 1) {
            TopTools_ListOfShape arguments;
            for (TopExp_Explorer x(outline, TopAbs_EDGE); x.More(); x.Next()) arguments.Append(x.Current());
            join.SetArguments(arguments);
            join.SetFuzzyValue(tolerance);
            // The edges to be joined are left unmodified; the builder works on its own copies
            // where it has to change something.
            join.SetNonDestructive(Standard_True);
            join.Build();
            if (join.HasErrors()) call.fail(KERNEL_ERR_NOT_DONE, "the faces' outline on the sheet cannot be joined");
            joined = join.Shape();
        }
        split.SetFuzzyValue(tolerance);
        // The sheet itself is split here, not the copy used for the projection: finish_step later
        // gets this splitter along with the names of `before`, and the two must speak of the same
        // faces.
        hd::split_along(call, split, before, joined, "the sheet cannot be split along the faces' outline");
        for (TopExp_Explorer x(split.Shape(), TopAbs_FACE); x.More(); x.Next()) pieces.push_back(TopoDS::Face(x.Current()));
    } else {
        // With nothing to split along, the sheet's own faces are the pieces, and each is kept or
        // dropped whole.
        for (TopExp_Explorer x(before, TopAbs_FACE); x.More(); x.Next()) pieces.push_back(TopoDS::Face(x.Current()));
    }
    // One context serves all the pieces, so what it has prepared for a face can be used again.
    const Handle(IntTools_Context) context = new IntTools_Context;
    BRep_Builder b;
    TopoDS_Compound kept_faces;
    b.MakeCompound(kept_faces);
    std::size_t kept = 0;
    for (const TopoDS_Face& piece : pieces)
        if (over_faces(piece, faces, tolerance, context)) b.Add(kept_faces, piece), ++kept;
    if (kept == 0) return false;
    // Nothing was split and nothing dropped, so the step ends with the very shape it began with
    // and no new shell is built.
    if (made == 0 && kept == pieces.size()) {
        hd::finish_step(step, before, {before_named}, nullptr);
        return true;
    }
    // One shell of each group of pieces that hang together (faces apart
    // from each other leave a sheet of several shells).
    TopTools_ListOfShape groups;
    // Pieces belong together when they share an edge. Two that touch at a vertex only come out as
    // two groups, and so as two shells.
    BOPTools_AlgoTools::MakeConnexityBlocks(kept_faces, TopAbs_EDGE, TopAbs_FACE, groups);
    TopoDS_Compound shells;
    b.MakeCompound(shells);
    TopoDS_Shape result;
    for (const TopoDS_Shape& group : groups) {
        TopoDS_Shell shell;
        b.MakeShell(shell);
        for (TopExp_Explorer x(group, TopAbs_FACE); x.More(); x.Next()) b.Add(shell, x.Current());
        // The shell is marked open, since it is a sheet and bounds no volume.
        shell.Closed(Standard_False);
        b.Add(shells, shell);
        result = shell;
    }
    // One group gives its shell as the result; two or more give the compound of all the shells.
    if (groups.Extent() != 1) result = shells;
    hd::need_valid(call, result);
    // The splitter has a history only if it ran. With made == 0 it was never built, so no
    // algorithm is passed.
    hd::finish_step(step, result, {before_named}, made > 0 ? &split : nullptr);
    return true;
}

// As a step, a trim that leaves nothing is an error, because the step must yield a shape. The
// entry point calls trimmed_to_faces directly and reports the same case as zero kept faces.
void trim_to_faces_step(const Call& call, hd::Step& step, const TopoDS_Shape& before, const hd::Named* before_named) {
    if (!trimmed_to_faces(call, step, before, before_named))
        call.fail(KERNEL_ERR_EMPTY_RESULT, "nothing of the sheet lies over the faces");
}

}  // namespace

namespace host::kernel::detail {
namespace steps {
const StepKind trim_to_faces = {131, "trim_to_faces", ::trim_to_faces_step, 0};
}  // namespace steps
const StepKindRegistration trim_to_faces_registered{steps::trim_to_faces};
}  // namespace host::kernel::detail

extern "C" {

// The answer is about the surface under the face, not the face's outline: a face covering half of
// a cylindrical surface still gives closed[0] = 1.
void ZQ_FF_ask_closed(int face, int closed[2]) {
    auto call = HOST_ENTRY(face, closed);
    call.need(closed, "the flags output");
    const TopoDS_Face f = TopoDS::Face(hd::require_sub(call, face, ZQ_CLASS_FACE).shape);
    const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
    closed[0] = s->IsUClosed() ? 1 : 0;
    closed[1] = s->IsVClosed() ? 1 : 0;
}

// The percentages are of the face's own parameter range, in the order low u, high u, low v, high
// v, and negative ones shrink it. The result is a full rectangle in parameters: trimmed corners
// and holes of the face are not carried over. The output is written only after the commit has
// succeeded.
void ZQ_FF_enlarge(int face, int type, const double percent[4], int* body) {
    auto call = HOST_ENTRY(face, type, body);
    call.need(percent, "the percentages");
    call.need(body, "the body output");
    hd::ensure_started();
    const TopoDS_Face f = TopoDS::Face(hd::require_sub(call, face, ZQ_CLASS_FACE).shape);
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        double u0, u1, v0, v1;
        BRepTools::UVBounds(f, u0, u1, v0, v1);
        const double du = u1 - u0, dv = v1 - v0;
        // For u from 0 to 10, percentages of 10 and 20 give a box from -1 to 12.
        std::array<double, 4> box = {u0 - percent[0] / 100.0 * du, u1 + percent[1] / 100.0 * du,
                                     v0 - percent[2] / 100.0 * dv, v1 + percent[3] / 100.0 * dv};
        // Two sides of -50 percent each meet in the middle and leave a width of 0, which is
        // refused; written as a negation, the test catches a NaN as well.
        if (!(box[1] - box[0] > 1e-12) || !(box[3] - box[2] > 1e-12))
            call.fail(KERNEL_ERR_DEGENERATE, "the face would shrink to nothing");
        Handle(Geom_Surface) s = BRep_Tool::Surface(f);
        // A trimmed surface would end at its trim and hold the enlargement back there, so the
        // surface beneath it is used.
        if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s); !t.IsNull()) s = t->BasisSurface();
        s = extended(s, box, type);
        // Periodic directions run one period at most; bounded ones end
        // where the surface ends.
        double s0, s1, t0, t1;
        s->Bounds(s0, s1, t0, t1);
        if (s->IsUPeriodic()) {
            // The low end stays and the high end gives way. A full turn of 0 to 6.28 enlarged by
            // 10 percent at both ends starts at -0.63 and stops at about 5.65, so the face never
            // overlaps itself.
            if (box[1] - box[0] > s->UPeriod()) box[1] = box[0] + s->UPeriod();
        } else {
            // Cuts the box back where the surface was not extended or ends short of the wanted
            // value. Infinite bounds leave it as it is.
            box[0] = std::max(box[0], s0);
            box[1] = std::min(box[1], s1);
        }
        if (s->IsVPeriodic()) {
            if (box[3] - box[2] > s->VPeriod()) box[3] = box[2] + s->VPeriod();
        } else {
            box[2] = std::max(box[2], t0);
            box[3] = std::min(box[3], t1);
        }
        BRepBuilderAPI_MakeFace made(s, box[0], box[1], box[2], box[3], 1e-7);
        if (!made.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the enlarged face cannot be made");
        TopoDS_Face g = made.Face();
        // The new face follows the surface's own normal, so it is turned over when the old face
        // was reversed, to keep the same side out.
        if (f.Orientation() == TopAbs_REVERSED) g.Reverse();
        return commit(call, g);
    });
}

// With keep == 0 the pieces marked by the region points stay; with another value they are removed
// and the rest stays. A null direction projects the curves along the sheet's normals. The trimmed
// sheet is committed as a new body.
void ZQ_FF_trim(int sheet, int n_bounds, const unsigned int bounds[], const double* direction, int n_points,
                const double points[], int keep, double tolerance, int* body) {
    auto call = HOST_ENTRY(sheet, n_bounds, n_points, keep);
    call.need(body, "the body output");
    if (n_bounds < 1 || n_points < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no curves or no region points");
    call.need(bounds, "the curves");
    call.need(points, "the region points");
    hd::ensure_started();
    int cls = 0;
    const TopoDS_Shape shape = hd::shape_of(call, sheet, &cls);
    if (cls != ZQ_CLASS_BODY || hd::body_type(shape) != ZQ_BODY_SHEET)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no sheet body", sheet);
    std::vector<TopoDS_Edge> edges;
    for (int i = 0; i < n_bounds; ++i) hd::object_edges(call, bounds[i], edges);
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        // The projection and the split work on copies of the sheet and of
        // the curves' edges: they would otherwise leave curves on surfaces,
        // tolerances and flags on the inputs, which stay as they were
        // whatever comes of the trim.
        const TopoDS_Shape sheet_copy = BRepBuilderAPI_Copy(shape, Standard_True, Standard_False).Shape();
        std::vector<TopoDS_Edge> edge_copies;
        edge_copies.reserve(edges.size());
        for (const TopoDS_Edge& e : edges)
            edge_copies.push_back(TopoDS::Edge(BRepBuilderAPI_Copy(e, Standard_True, Standard_False).Shape()));
        // No count is asked for, so curves that miss the sheet altogether end the trim here with
        // an error.
        const TopoDS_Shape tools = projected(call, sheet_copy, edge_copies, direction, tolerance);
        BRepAlgoAPI_Splitter split;
        split.SetNonDestructive(Standard_True);
        TopTools_ListOfShape args, tl;
        args.Append(sheet_copy);
        tl.Append(tools);
        split.SetArguments(args);
        split.SetTools(tl);
        // With zero or less the splitter keeps its default fuzzy value.
        if (tolerance > 0) split.SetFuzzyValue(tolerance);
        split.Build();
        if (!split.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the sheet cannot be split by the curves");
        std::vector<TopoDS_Face> pieces;
        for (TopExp_Explorer x(split.Shape(), TopAbs_FACE); x.More(); x.Next()) pieces.push_back(TopoDS::Face(x.Current()));
        // Each region point marks the piece nearest to it.
        std::vector<bool> marked(pieces.size(), false);
        for (int p = 0; p < n_points; ++p) {
            const TopoDS_Shape v =
                BRepBuilderAPI_MakeVertex(gp_Pnt(points[3 * p], points[3 * p + 1], points[3 * p + 2])).Vertex();
            // The point need not lie on the sheet, as the nearest piece is taken at any distance.
            // Of two equally near pieces the first wins, and several points may mark the same
            // piece. If no distance can be measured, `at` stays at pieces.size() and nothing is
            // marked.
            double best = std::numeric_limits<double>::max();
            std::size_t at = pieces.size();
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                BRepExtrema_DistShapeShape d(v, pieces[i]);
                if (d.IsDone() && d.Value() < best) best = d.Value(), at = i;
            }
            if (at < pieces.size()) marked[at] = true;
        }
        BRep_Builder b;
        TopoDS_Shell shell;
        b.MakeShell(shell);
        int kept = 0;
        // Of three pieces with only the second marked, keep == 0 takes the second, and keep == 1
        // takes the first and third.
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (marked[i] == (keep == 0)) b.Add(shell, pieces[i]), ++kept;
        if (kept == 0) call.fail(KERNEL_ERR_NOT_DONE, "no piece of the sheet is left to keep");
        shell.Closed(Standard_False);
        return commit(call, shell);
    });
}

// The record is made of four separate SM_alloc blocks, the struct and its three arrays, and they
// pass to the caller. The tolerance matters only when the surface has to be fitted.
BSRF_surface_t* ZQ_FF_surface_record(int face, double tolerance) {
    auto call = HOST_ENTRY(face, tolerance);
    hd::ensure_started();
    const TopoDS_Face f = TopoDS::Face(hd::require_sub(call, face, ZQ_CLASS_FACE).shape);
    // The data first, in the library's own memory; the host's blocks last.
    int nu = 0, nv = 0, ou = 0, ov = 0;
    std::vector<double> ku, kv, poles;
    hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        double u0, u1, v0, v1;
        BRepTools::UVBounds(f, u0, u1, v0, v1);
        // The surface is first cut to the face's parameter range, because an unbounded one such as
        // a plane has no B-spline form. The face's outline within that range is not part of the
        // record.
        const Handle(Geom_Surface) trimmed = new Geom_RectangularTrimmedSurface(BRep_Tool::Surface(f), u0, u1, v0, v1);
        Handle(Geom_BSplineSurface) b;
        try {
            // The exact conversion is tried first; only if it raises an error is the surface
            // approximated.
            b = GeomConvert::SurfaceToBSplineSurface(trimmed);
        } catch (const Standard_Failure&) {
            GeomConvert_ApproxSurface approx(trimmed, tolerance, GeomAbs_C1, GeomAbs_C1, 8, 8, 64, 0);
            if (!approx.HasResult()) call.fail(KERNEL_ERR_NOT_DONE, "the surface cannot be fitted");
            b = approx.Surface();
        }
        nu = b->NbUPoles(), nv = b->NbVPoles(), ou = b->UDegree() + 1, ov = b->VDegree() + 1;
        // Knots are written out with their repeats, as many as poles plus order: 4 poles of degree
        // 3 need 4 + 4 = 8.
        TColStd_Array1OfReal uk(1, nu + ou), vk(1, nv + ov);
        b->UKnotSequence(uk);
        b->VKnotSequence(vk);
        ku.assign(uk.begin(), uk.end());
        kv.assign(vk.begin(), vk.end());
        // u runs fastest, with four numbers to a pole: x, y, z and the weight, the coordinates not
        // multiplied by it. With nu = 3, pole (2, 2) starts at 4 * (3 + 1) = 16.
        for (int j = 1; j <= nv; ++j)
            for (int i = 1; i <= nu; ++i) {
                const gp_Pnt p = b->Pole(i, j);
                poles.insert(poles.end(), {p.X(), p.Y(), p.Z(), b->Weight(i, j)});
            }
    });
    // Every block is noted as it is allocated, so that a failure part of the way can release the
    // earlier ones.
    std::vector<void*> made;
    const auto block = [&](std::size_t bytes) { return made.emplace_back(SM_alloc(bytes)); };
    BSRF_surface_t* s = nullptr;
    try {
        s = static_cast<BSRF_surface_t*>(block(sizeof(BSRF_surface_t)));
        s->knots_u = static_cast<double*>(block(sizeof(double) * ku.size()));
        s->knots_v = static_cast<double*>(block(sizeof(double) * kv.size()));
        s->poles = static_cast<double*>(block(sizeof(double) * poles.size()));
    } catch (...) {
        for (void* m : made) SM_free(m);
        throw;
    }
    s->nu = nu, s->nv = nv, s->order_u = ou, s->order_v = ov;
    std::copy(ku.begin(), ku.end(), s->knots_u);
    std::copy(kv.begin(), kv.end(), s->knots_v);
    std::copy(poles.begin(), poles.end(), s->poles);
    return s;
}

// The body keeps its identity and takes over the shape of `made`, while its earlier steps are
// dropped.
void ZQ_FF_replace_sheet(int body, int made) {
    auto call = HOST_ENTRY(body, made);
    if (body == made) call.fail(HOST_ERR_BAD_ARGUMENT, "body %d replaces itself", body);
    const hd::Body old = hd::require_body(call, body);
    const hd::Body now = hd::require_body(call, made);
    hd::Step s;
    s.kind = &hd::steps::imported;
    s.result = now->shape;
    // The new shape is named against the old body's names, so that they can carry over; there is
    // no algorithm with a history between the two shapes, hence the nullptr.
    s.named = std::make_shared<hd::Named>(hd::name_result(now->shape, {&old->named()}, nullptr, s.names, true));
    // The step holds the shape as its own input too, since no numbers or earlier step could
    // produce it again.
    s.other = s.result;
    s.other_named = s.named;
    hd::BodyState state = *old;
    state.shape = s.result;
    state.set_named(s.named);
    // The old steps lead to the old shape, so they go, and the imported one becomes the first. It
    // is added last because the move empties `s`, whose result and names are read above.
    state.steps.clear();
    state.add_step(std::move(s));
    hd::name_small(state, old.get());
    hd::commit({std::move(state)}, {made});
}

// `kept` is set to 0 before the work starts and to the real count only after the commit, so 0 goes
// with an error as well as with a sheet that lies over none of the faces and is left unchanged.
void ZQ_BODY_trim_to_faces(int body, int n, const int faces[], double tolerance, int* kept) {
    auto call = HOST_ENTRY(body, n, tolerance);
    call.need(kept, "the kept faces output");
    *kept = 0;
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces to trim the sheet to");
    call.need(faces, "the faces");
    if (!hd::positive(tolerance)) call.fail(KERNEL_ERR_BAD_TOLERANCE, "a tolerance of %g", tolerance);
    hd::ensure_started();
    const hd::Body old = hd::require_body(call, body);
    if (hd::body_type(old->shape) != ZQ_BODY_SHEET) call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no sheet", body);
    hd::Step step;
    step.kind = &hd::steps::trim_to_faces;
    step.p = {tolerance};
    BRep_Builder b;
    TopoDS_Compound boundary;
    b.MakeCompound(boundary);
    // Copies of the faces: adding a body's own face to a compound would
    // mark it as held, a change to that body that no undo takes back.
    for (int i = 0; i < n; ++i) {
        const TopoDS_Shape& face = hd::require_sub(call, faces[i], ZQ_CLASS_FACE).shape;
        b.Add(boundary, hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
                  return BRepBuilderAPI_Copy(face, Standard_True, Standard_False).Shape();
              }));
    }
    // The step owns these copies, so it does not depend on the bodies the faces came from.
    step.other = boundary;
    const bool any = hd::guarded(call, KERNEL_ERR_NOT_DONE,
                                 [&] { return trimmed_to_faces(call, step, old->shape, &old->named()); });
    if (!any) return;  // the sheet as it was
    // The changes are made to a copy of the state; until the commit the body remains as it was.
    hd::BodyState s = *old;
    s.shape = step.result;
    s.set_named(step.named);
    s.add_step(std::move(step));
    hd::name_small(s, old.get());
    // Counted before `s` is moved into the commit.
    const int faces_kept = hd::count(s.shape, TopAbs_FACE);
    hd::commit(std::move(s), {});
    *kept = faces_kept;
}

}  // extern "C"

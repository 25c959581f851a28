// The B-surface bridge (host/kernel/bsurf/bsurf.h): B-spline surfaces of the
// kernel from flat knot vectors, sheets of them (whole, trimmed by loops
// of curves, with their edges), their repair and smoothing, surfaces
// through rows of points, and the surface of a face replaced.
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <ElSLib.hxx>
#include <Geom_Plane.hxx>
#include <Geom2d_Line.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomProjLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <math_Gauss.hxx>
#include <math_Matrix.hxx>
#include <math_Vector.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>
#include <map>
#include <vector>

#include "host/kernel/bsurf/bsurf.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/topology.h"
#include "host/numeric/curve_kernel.h"
#include "host/numeric/curves.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace hk = host::kernel;
namespace hd = host::kernel::detail;

namespace {

// Two flat knots no further apart than this count as one knot in split_knots.
// BSRF_fix_bsurf_knots_uw also passes it to InsertUKnot as the distance at which a new knot falls
// on an old one.
constexpr double kSnap = 1e-12;
// Handed to MakeFace in natural_face, where it decides when a side of the surface is short enough
// to become a degenerated edge.
constexpr double kFaceTolerance = 1e-7;
// Open CASCADE takes B-splines up to degree 25, and the order is the degree plus one. sizes_ok
// turns larger orders away before a surface is tried.
constexpr int kMaxOrder = 26;

// Kernel surfaces without a body, by their kernel tags.
struct Surfaces {
    // The handle keeps a surface alive while no body uses it. An entry goes when a sheet or face
    // takes the surface over (take_surface) or when KI_delent erases it.
    std::map<int, Handle(Geom_Surface)> table;
};
Surfaces& surfaces() { return host::service_state<Surfaces>("kernel surfaces"); }

// Switches that outlast a single call. check_self_int starts on and makes commit_sheet test a face
// before it becomes a body. hit_list is held for KI_error_ask_hit_list, which hands out a copy.
struct Session {
    bool check_self_int = true;
    std::vector<int> hit_list;
};
Session& session() { return host::service_state<Session>("kernel session switches"); }
// Calls both accessors while the program's static objects are being set up, so the two states are
// asked for before a routine of the interface uses them. The value itself carries nothing.
const bool registered = (surfaces(), session(), true);

// Puts a surface into the table under a fresh tag. surface_of reads one number either as a table
// surface or as a face, so the tag has to come from hd::new_tag and not from a counter of this
// table's own.
int new_surface(const Handle(Geom_Surface) & s) {
    const int tag = hd::new_tag();
    surfaces().table[tag] = s;
    return tag;
}

// The surface of a kernel tag: a surface of the table, or a face's.
Handle(Geom_Surface) surface_of(const host::Call& call, int tag) {
    // The table is asked first, and a number not found there must be a face: require_sub is called
    // with the face class.
    if (const auto it = surfaces().table.find(tag); it != surfaces().table.end()) return it->second;
    const hd::Sub& face = hd::require_sub(call, tag, ZQ_CLASS_FACE);
    TopLoc_Location loc;
    // This form of Surface gives the geometry in the face's local frame, with the placement in loc
    // apart from it.
    Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(face.shape), loc);
    if (s.IsNull()) call.fail(KERNEL_ERR_WRONG_ENTITY, "face %d has no surface", tag);
    // Transformed makes a moved copy. With an identity placement the handle is the face's own
    // geometry, so a caller must not change what it gets; PX_bsurf_ask copies before it drops
    // periodicity for this reason.
    if (!loc.IsIdentity()) s = Handle(Geom_Surface)::DownCast(s->Transformed(loc.Transformation()));
    return s;
}

// Peels off rectangular trims until another kind of surface is left, so that a down-cast to a
// B-spline or offset surface can succeed. The trim's limits are lost: the answer describes the
// whole basis surface.
Handle(Geom_Surface) unwrap(Handle(Geom_Surface) s) {
    while (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) s = t->BasisSurface();
    return s;
}

// ---- flat knots ------------------------------------------------------------

// Distinct knots and multiplicities of a flat knot vector.
void split_knots(const double* flat, int count, std::vector<double>& k, std::vector<int>& m) {
    k.clear();
    m.clear();
    for (int i = 0; i < count; ++i) {
        // The comparison is with the first knot of the run, not with the neighbour, so small steps
        // cannot add up to a long drift. The flat knots 0, 0, 0, 1, 1, 1 become the knots 0, 1
        // with multiplicities 3, 3. A knot that drops by more than kSnap starts an entry of its
        // own, and the kernel then refuses the sequence because it does not rise.
        if (!k.empty() && std::fabs(flat[i] - k.back()) <= kSnap) ++m.back();
        else {
            k.push_back(flat[i]);
            m.push_back(1);
        }
    }
}

// The kernel's arrays are set up here with bounds from 1, so element i of the vector lands at i +
// 1.
TColStd_Array1OfReal real_array(const std::vector<double>& v) {
    TColStd_Array1OfReal a(1, static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a.SetValue(static_cast<int>(i) + 1, v[i]);
    return a;
}

TColStd_Array1OfInteger int_array(const std::vector<int>& v) {
    TColStd_Array1OfInteger a(1, static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) a.SetValue(static_cast<int>(i) + 1, v[i]);
    return a;
}

// The reverse of split_knots: the knots 0, 1 with multiplicities 3, 3 give 0, 0, 0, 1, 1, 1. Knots
// that were merely close before the split come back exactly equal.
std::vector<double> flat_knots(const TColStd_Array1OfReal& k, const TColStd_Array1OfInteger& m) {
    std::vector<double> out;
    for (int i = k.Lower(); i <= k.Upper(); ++i) out.insert(out.end(), static_cast<std::size_t>(m(i)), k(i));
    return out;
}

// ---- surfaces of data --------------------------------------------------------

// B-surface data: poles weighted (w x, w y, w z, w) or not (x, y, z, w).
struct Grid {
    // Pole counts and orders (degree plus one) in u and v. The knot arrays must hold nu + ou and
    // nv + ov values and the pole array 4 * nu * nv, with u running fastest.
    int nu = 0, nv = 0, ou = 0, ov = 0;
    // Borrowed pointers: a Grid frees nothing, and the arrays must live until make_surface has
    // read them.
    const double* ku = nullptr;
    const double* kv = nullptr;
    const double* poles = nullptr;
    // True for the interface's records, whose coordinates are multiplied by the weight; false for
    // BSRF_surface_t, which keeps plain coordinates beside the weight.
    bool weighted = true;
};

// Looks at sizes and null pointers alone. Whether the knots rise and the weights are positive
// comes out later, in make_surface. A direction needs at least as many poles as its order, so that
// there is a full span to evaluate.
bool sizes_ok(const Grid& g) {
    return g.ou >= 2 && g.ov >= 2 && g.ou <= kMaxOrder && g.ov <= kMaxOrder && g.nu >= g.ou && g.nv >= g.ov && g.ku &&
           g.kv && g.poles;
}

// The kernel's surface of the data; a kernel exception passes on.
Handle(Geom_BSplineSurface) make_surface(const Grid& g) {
    TColgp_Array2OfPnt p(1, g.nu, 1, g.nv);
    TColStd_Array2OfReal w(1, g.nu, 1, g.nv);
    bool rational = false;
    for (int j = 0; j < g.nv; ++j)
        for (int i = 0; i < g.nu; ++i) {
            // Pole (i, j) starts at 4 * (j * nu + i): with nu = 3, the pole i = 1, j = 2 is number
            // 7 and starts at value 28.
            const double* q = g.poles + 4 * (static_cast<std::size_t>(j) * g.nu + i);
            const double wt = q[3];
            // Written as a negated comparison so that a NaN weight fails too. The test comes
            // before the division below, and try_surface turns the exception into a code.
            if (!(wt > 0) || !std::isfinite(wt)) throw Standard_ConstructionError("a weight is not above zero");
            // The kernel wants plain points beside their weights. A weighted pole (2, 4, 6, 2)
            // becomes the point (1, 2, 3) of weight 2; the same four numbers unweighted stay (2,
            // 4, 6) of weight 2.
            const double f = g.weighted ? 1 / wt : 1;
            p.SetValue(i + 1, j + 1, gp_Pnt(q[0] * f, q[1] * f, q[2] * f));
            w.SetValue(i + 1, j + 1, wt);
            // One weight other than exactly 1 makes the surface rational. With weights of 1
            // throughout, the polynomial constructor is used and the weights are dropped.
            rational = rational || wt != 1.0;
        }
    std::vector<double> uk, vk;
    std::vector<int> um, vm;
    // A flat knot vector is as long as the poles and the order together: 4 poles of order 4 need 8
    // knots.
    split_knots(g.ku, g.nu + g.ou, uk, um);
    split_knots(g.kv, g.nv + g.ov, vk, vm);
    const TColStd_Array1OfReal auk = real_array(uk), avk = real_array(vk);
    const TColStd_Array1OfInteger aum = int_array(um), avm = int_array(vm);
    // The kernel counts degrees where the data count orders, hence the minus one. Its constructor
    // copies the arrays, so the locals may go.
    if (rational) return new Geom_BSplineSurface(p, w, auk, avk, aum, avm, g.ou - 1, g.ov - 1);
    return new Geom_BSplineSurface(p, auk, avk, aum, avm, g.ou - 1, g.ov - 1);
}

// 0 with the surface, or the kernel's code for data it takes no surface of.
int try_surface(const Grid& g, Handle(Geom_BSplineSurface) & out) {
    // Bad sizes are answered before the kernel is started or an array is read.
    if (!sizes_ok(g)) return KERNEL_ERR_NOT_DONE;
    hd::ensure_started();
    // Whatever the kernel throws over knots, multiplicities or weights ends as one status code.
    // `out` is assigned only when the constructor has come through, so a caller that sees a code
    // must not use it.
    try {
        out = make_surface(g);
        return 0;
    } catch (...) {
        return KERNEL_ERR_NOT_DONE;
    }
}

// ---- sheets ------------------------------------------------------------------

// A new sheet body (with its objects) of a face; answers its object.
unsigned int commit_sheet(const host::Call& call, const TopoDS_Shape& face) {
    // The switch of ZQ_SESSION_set_check_self_int. With it off, the face is committed without this
    // test, and an unsound sheet shows up in whatever uses it next.
    if (session().check_self_int) {
        BRepCheck_Analyzer check(face);
        if (!check.IsValid()) call.fail(KERNEL_ERR_INVALID_RESULT, "the sheet would be invalid");
    }
    // The sheet starts with one step that holds the finished shape, not a recipe for it. No
    // earlier names are passed to name_result, as the face comes from no other body.
    hd::Step s;
    s.kind = &hd::steps::imported;
    s.result = face;
    s.named = std::make_shared<hd::Named>(hd::name_result(face, {}, nullptr, s.names, false));
    // The step is moved away here, so nothing may read `s` afterwards.
    const int body = hd::commit_result(std::move(s));
    return hk::object_of(body);
}

// Makes a face that covers the surface's whole parameter range, its sides being the surface's own
// bounds.
TopoDS_Face natural_face(const host::Call& call, const Handle(Geom_Surface) & s) {
    BRepBuilderAPI_MakeFace face(s, kFaceTolerance);
    if (!face.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the surface bounds no face");
    return face.Face();
}

// Runs f under a frame of its own, answering 0, or the code of a host
// error or kernel failure in it (the routine answers it as its status).
template <class F>
int answer(const host::Call& call, F&& f) {
    // The frame is armed before f runs, so that errors raised inside f are meant for this routine
    // and not for its caller.
    const int frame = host::arm_library_frame();
    try {
        hd::guarded(call, KERNEL_ERR_NOT_DONE, f);
    } catch (const host::HostError& e) {
        // An error not meant for a library frame belongs to someone further out and travels on
        // unchanged.
        if (!e.for_library_frame()) throw;
        return e.code();
    }
    // Reached when f has run to its end: the frame armed above is taken down before success is
    // answered.
    ERROR_cancel_handler(frame);
    return 0;
}

// The kernel edges of a host curve entity (in its own direction), between
// the record's limits.
std::vector<TopoDS_Edge> curve_edges(const host::Call& call, unsigned int curve) {
    // The host's curve is read through its record and may come apart into several kernel pieces.
    // The edges keep the order of the pieces, which loops_of relies on when it turns a curve
    // round.
    const std::optional<hostnum::Curve> c = host::curves::curve_of(curve);
    if (!c) call.fail(KERNEL_ERR_WRONG_ENTITY, "object %u has no curve", curve);
    const auto k = hostnum::kernel_curve_of(c->record());
    if (!k) call.fail(KERNEL_ERR_WRONG_ENTITY, "the kernel takes no curve of object %u", curve);
    double lim[2];
    hostnum::curve_limits(c->record(), lim);
    std::vector<TopoDS_Edge> out;
    for (std::size_t i = 0; i < k->pieces.size(); ++i) {
        double u0 = 0, u1 = 0;
        // A piece for which stretch answers false gives no edge. For the others it sets the part
        // u0 to u1 that becomes the edge.
        if (!k->stretch(i, lim[0], lim[1], &u0, &u1)) continue;
        BRepBuilderAPI_MakeEdge e(k->pieces[i].curve, u0, u1);
        if (!e.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the curve %u makes no edge", curve);
        out.push_back(e.Edge());
    }
    // If every piece was passed over there is nothing to bound a loop with. Failing here names the
    // curve, where a later failure would speak of the loop.
    if (out.empty()) call.fail(KERNEL_ERR_WRONG_ENTITY, "curve %u is empty", curve);
    return out;
}

// The edge of a B-curve entity read in the surface's parameter space.
TopoDS_Edge parameter_edge(const host::Call& call, unsigned int curve, const Handle(Geom_Surface) & s) {
    // The checks go from the object's type to its curve record and the record's own type, because
    // the cast below is right for CURVE_SPLINE data alone.
    call.live_of_type(curve, HOST_TYPE_SPLINE);
    const host::curves::Entity* e = host::curves::find(curve);
    if (!e || !e->other() || e->other()->record().type != CURVE_SPLINE)
        call.fail(KERNEL_ERR_WRONG_ENTITY, "object %u is no B-curve", curve);
    const auto& d = *static_cast<const curve_spline_data*>(e->other()->record().data);
    TColgp_Array1OfPnt2d p(1, d.n_poles);
    TColStd_Array1OfReal w(1, d.n_poles);
    bool rational = false;
    for (int i = 0; i < d.n_poles; ++i) {
        const double* q = d.poles + 4 * i;
        // The first two values of a pole, divided by its weight, are read as u and v; the third is
        // ignored. A pole (4, 2, 0, 2) is the parameter point (2, 1).
        p.SetValue(i + 1, gp_Pnt2d(q[0] / q[3], q[1] / q[3]));
        w.SetValue(i + 1, q[3]);
        rational = rational || q[3] != 1.0;
    }
    std::vector<double> k;
    std::vector<int> m;
    split_knots(d.knots, d.n_poles + d.order, k, m);
    const TColStd_Array1OfReal ak = real_array(k);
    const TColStd_Array1OfInteger am = int_array(m);
    Handle(Geom2d_BSplineCurve) c =
        rational ? new Geom2d_BSplineCurve(p, w, ak, am, d.order - 1) : new Geom2d_BSplineCurve(p, ak, am, d.order - 1);
    // An edge made this way has a curve in the parameters of `s`. trimmed_face finds it there and
    // has nothing to project, provided it is given the same surface.
    BRepBuilderAPI_MakeEdge edge(c, s);
    if (!edge.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the B-curve %u makes no edge on the surface", curve);
    TopoDS_Edge out = edge.Edge();
    // Works out the curve in space from the one in the parameters, for the later steps that need
    // both.
    BRepLib::BuildCurves3d(out);
    return out;
}

// The area a loop encloses in the surface's parameters, positive when it
// runs counter-clockwise (its edges' curves on the face sampled).
double signed_area(const TopoDS_Wire& wire, const TopoDS_Face& face) {
    // Chords per edge. The result has to give the right sign and the right order of sizes among
    // loops, not an exact area.
    constexpr int kSamples = 32;
    double area = 0;
    for (TopExp_Explorer x(wire, TopAbs_EDGE); x.More(); x.Next()) {
        // The explorer hands out each edge with the wire's orientation worked in, so a reversed
        // wire changes the sign of the area.
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        double f = 0, l = 0;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, face, f, l);
        if (pc.IsNull()) continue;
        // A reversed edge is walked from its last parameter to its first, so that the samples
        // follow the direction of the loop.
        const bool reversed = e.Orientation() == TopAbs_REVERSED;
        gp_Pnt2d prev = pc->Value(reversed ? l : f);
        for (int k = 1; k <= kSamples; ++k) {
            const double t = reversed ? l - (l - f) * k / kSamples : f + (l - f) * k / kSamples;
            const gp_Pnt2d p = pc->Value(t);
            // The shoelace sum. For the unit square from (0,0) by (1,0), (1,1) and (0,1) the four
            // sides give 0, 1, 1 and 0: the sum is 2 and the area 1. Walked the other way it is
            // -1.
            area += prev.X() * p.Y() - p.X() * prev.Y();
            prev = p;
        }
    }
    return area / 2;
}

// A face of the surface bounded by the loops of edges (each loop's edges
// in order, turned as their senses say): edges without a curve in the
// surface's parameters are put onto it within the tolerance. With
// `orient` the loops are turned so that the face lies inside its outer
// loop; without it they are taken as they come.
TopoDS_Face trimmed_face(const host::Call& call, const Handle(Geom_Surface) & s,
                         const std::vector<std::vector<TopoDS_Edge>>& loops, double tolerance, bool orient = true) {
    // The face starts as a surface without bounds. The wires are added at the end, once their
    // directions are settled.
    BRep_Builder b;
    TopoDS_Face face;
    b.MakeFace(face, s, Precision::Confusion());
    std::vector<TopoDS_Wire> wires;
    for (const std::vector<TopoDS_Edge>& loop : loops) {
        TopoDS_Wire wire;
        b.MakeWire(wire);
        // Edges made one by one end at vertices of their own: joined into
        // a loop, the ends that meet become one vertex.
        BRepBuilderAPI_MakeWire joined;
        for (const TopoDS_Edge& e : loop) {
            TopLoc_Location loc;
            double a = 0, z = 0;
            // Edges from parameter_edge pass straight through here. Edges from curves in space, or
            // from a face whose surface is being replaced, usually have no curve on `s` yet.
            if (BRep_Tool::CurveOnSurface(e, s, loc, a, z).IsNull()) {
                double f = 0, l = 0;
                Handle(Geom_Curve) c3 = BRep_Tool::Curve(e, f, l);
                if (c3.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "an edge of a loop has no curve");
                // A copy, because Curve2d takes the wanted tolerance in this variable and writes
                // back the one it reached.
                double tol = tolerance;
                Handle(Geom2d_Curve) pc = GeomProjLib::Curve2d(c3, f, l, s, tol);
                // The reached tolerance may go up to the caller's or 1e-6, whichever is larger.
                // With a tolerance of 1e-8 a reached 5e-7 still passes; with 1e-4 a reached 2e-3
                // means that the curve leaves the surface.
                if (pc.IsNull() || tol > std::max(tolerance, 1e-6))
                    call.fail(KERNEL_ERR_NOT_DONE, "a curve of a loop does not lie on the surface");
                // Writes into the edge's shared data, although `e` is const: whoever holds the
                // same edge sees the new curve. That is why pxresu_ hands in edges of a copied
                // body.
                b.UpdateEdge(e, pc, face, std::max(tol, Precision::Confusion()));
                // The two flags are cleared because the projected curve need not run at the same
                // speed as the curve in space. BRepLib::SameParameter passes over edges flagged as
                // matching, so without this the call at the end would leave them alone.
                b.SameRange(e, Standard_False);
                b.SameParameter(e, Standard_False);
            }
            // MakeWire may replace an edge by a copy in order to share a vertex. With orient off
            // the edges already share theirs and must stay the very same ones, so they go into a
            // plain wire.
            if (orient) joined.Add(e);
            else b.Add(wire, e);
        }
        if (orient) {
            // MakeWire wants each edge to meet the wire built so far. A gap or a wrong sense among
            // the loop's curves therefore ends here.
            if (!joined.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the curves of a loop do not meet end to end");
            wire = joined.Wire();
            // Edges can be joined end to end and still leave the loop open between the last and
            // the first.
            if (!BRep_Tool::IsClosed(wire)) call.fail(KERNEL_ERR_NOT_DONE, "a loop is not closed");
        }
        // Flags the wire as closed. A wire filled edge by edge through the builder needs this said
        // outright.
        wire.Closed(Standard_True);
        wires.push_back(wire);
    }
    if (orient) {
        // The loop that encloses the most of the parameter space is the
        // outer one and runs counter-clockwise there; the others are holes
        // and run clockwise.
        std::vector<double> areas;
        // Measured after all wires exist, since the outer loop is known only by comparison. The
        // face has no wires yet; it serves to find the edges' parameter curves.
        for (const TopoDS_Wire& w : wires) areas.push_back(signed_area(w, face));
        // Sizes are compared without their signs, because the loops may come in either direction.
        // Of two equal areas the earlier loop stays the outer one.
        std::size_t outer = 0;
        for (std::size_t i = 1; i < areas.size(); ++i)
            if (std::fabs(areas[i]) > std::fabs(areas[outer])) outer = i;
        // A loop is turned when its role and its sign disagree. Areas of -6 and +1: the first is
        // the outer loop but runs clockwise, the second is a hole but runs counter-clockwise, so
        // both are turned. With +6 and -1 neither is.
        for (std::size_t i = 0; i < wires.size(); ++i)
            if ((i == outer) != (areas[i] > 0)) wires[i].Reverse();
    }
    for (const TopoDS_Wire& w : wires) b.Add(face, w);
    // Brings the curve in space and the curve in the parameters of each flagged edge into step,
    // raising tolerances where they differ.
    BRepLib::SameParameter(face, std::max(tolerance, Precision::Confusion()));
    return face;
}

// Loops of edges from the curve tags, turned by their senses.
template <class EdgesOf>
std::vector<std::vector<TopoDS_Edge>> loops_of(int n_loops, const int* counts, const int* senses,
                                               const unsigned int* curves, EdgesOf&& edges_of) {
    std::vector<std::vector<TopoDS_Edge>> loops;
    // Runs on through all loops, as the curves and senses lie in one flat array. With counts 4 and
    // 1 the first loop takes curves 0 to 3 and the second takes curve 4.
    int k = 0;
    for (int i = 0; i < n_loops; ++i) {
        std::vector<TopoDS_Edge> loop;
        for (int j = 0; j < counts[i]; ++j, ++k) {
            std::vector<TopoDS_Edge> pieces = edges_of(curves[k]);
            // A curve against the loop needs both steps: its pieces a, b, c must be met as c, b,
            // a, and each of them walked backwards. Turning the edges without the order would
            // break the chain. A sense of 0 counts as forward.
            if (senses[k] < 0) {
                std::reverse(pieces.begin(), pieces.end());
                for (TopoDS_Edge& e : pieces) e.Reverse();
            }
            loop.insert(loop.end(), pieces.begin(), pieces.end());
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

// Must run before loops_of, which indexes the three arrays without looking. The sum of the counts
// is taken on trust as the length of curves and senses.
void check_loops(const host::Call& call, int n_loops, const int* counts, const int* senses,
                 const unsigned int* curves) {
    call.need(counts, "the curve counts");
    call.need(senses, "the senses");
    call.need(curves, "the curves");
    if (n_loops < 1) call.fail(KERNEL_ERR_NOT_DONE, "no loops");
    // A loop without curves would become an empty wire on the face.
    for (int i = 0; i < n_loops; ++i)
        if (counts[i] < 1) call.fail(KERNEL_ERR_NOT_DONE, "a loop without curves");
}

// Takes a surface of the table (it becomes the sheet's).
void take_surface(int tag) { surfaces().table.erase(tag); }

// A sheet of the surface bounded by the loops, whose curves edges_of(surface,
// tag) turns into edges; the surface is taken over on success. 0 or a code.
template <class EdgesOf>
int sheet_of_loops(const host::Call& call, int surface, int n_loops, const int* counts, const int* senses,
                   const unsigned int* curves, double tolerance, unsigned int* sheet, EdgesOf&& edges_of) {
    // The output is cleared right after it is known to exist, so that the early answers below
    // leave 0 in it.
    call.need(sheet, "the sheet output");
    *sheet = 0;
    int status;
    // When call.status answers true, `status` is the routine's answer and no work is done. The
    // other routines with this test follow the same pattern.
    if (call.status(status)) return status;
    hd::ensure_started();
    // The arrays are tested inside the frame, so an error in them comes back as the status and is
    // not raised past this routine.
    const int code = answer(call, [&] {
        check_loops(call, n_loops, counts, senses, curves);
        // Fetched before the curves, because parameter curves are turned into edges on this very
        // surface.
        const Handle(Geom_Surface) s = surface_of(call, surface);
        const auto loops = loops_of(n_loops, counts, senses, curves, [&](unsigned int c) { return edges_of(s, c); });
        *sheet = commit_sheet(call, trimmed_face(call, s, loops, tolerance));
    });
    // The surface leaves the table when the sheet exists and not before, so after a failure the
    // caller's tag still works for another try. For the tag of a face the erase finds nothing and
    // changes nothing.
    if (code == 0) take_surface(surface);
    else *sheet = 0;
    return code;
}

// ---- edges of a whole sheet ----------------------------------------------------

int sheet_with_edges(const host::Call& call, const Grid& g, unsigned int* sheet, unsigned int faces[2],
                     unsigned int edges[4]) {
    // Outputs are tested and cleared before the first way out, so a caller that ignores the status
    // finds zeros and not old values.
    call.need(sheet, "the sheet output");
    call.need(faces, "the face outputs");
    call.need(edges, "the edge outputs");
    *sheet = 0;
    std::fill(faces, faces + 2, 0u);
    std::fill(edges, edges + 4, 0u);
    int status;
    if (call.status(status)) return status;
    Handle(Geom_BSplineSurface) s;
    // Data that make no surface are answered before a frame is armed or a body begun.
    if (int code = try_surface(g, s)) return code;
    return answer(call, [&] {
        const TopoDS_Face face = natural_face(call, s);
        const unsigned int body = commit_sheet(call, face);
        const int kbody = hk::entity_of(body);
        // The sheet is one face, so its first face is the whole of it; at() throws if there should
        // be none.
        const int kface = hk::faces_of(kbody).at(0);
        double u0, u1, v0, v1;
        s->Bounds(u0, u1, v0, v1);
        for (int e : hk::edges_of(kbody)) {
            const TopoDS_Edge& edge = TopoDS::Edge(hd::require_sub(call, e, ZQ_CLASS_EDGE).shape);
            // A side shrunk to a point, such as the pole of a sphere, has no edge worth handing
            // out. Its entry stays 0.
            if (BRep_Tool::Degenerated(edge)) continue;
            const TopoDS_Face& f = TopoDS::Face(hd::require_sub(call, kface, ZQ_CLASS_FACE).shape);
            double a = 0, z = 0;
            Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(edge, f, a, z);
            if (pc.IsNull()) continue;
            // The middle of the edge decides its side. An end would not do: a corner lies on two
            // sides at once.
            const gp_Pnt2d m = pc->Value((a + z) / 2);
            // A millionth of each range, so the test works alike for a range of 1 and one of 1000.
            const double du = (u1 - u0) * 1e-6, dv = (v1 - v0) * 1e-6;
            // Sides are numbered round the parameter rectangle: 0 at low v, 1 at high u, 2 at high
            // v, 3 at low u. On a surface over u 0 to 2 and v 0 to 1, an edge with its middle at
            // (2, 0.5) is side 1.
            int side = -1;
            if (std::fabs(m.Y() - v0) <= dv) side = 0;
            else if (std::fabs(m.X() - u1) <= du) side = 1;
            else if (std::fabs(m.Y() - v1) <= dv) side = 2;
            else if (std::fabs(m.X() - u0) <= du) side = 3;
            if (side >= 0) edges[side] = hk::object_of(e);
        }
        *sheet = body;
        // The two face outputs name the same face in two ways: first its object, then its kernel
        // tag.
        faces[0] = hk::object_of(kface);
        faces[1] = static_cast<unsigned int>(kface);
    });
}

// ---- repair structures -------------------------------------------------------------

template <class T>
T* sm_copy(const T* from, std::size_t n) {
    // The copy lies in SM memory and belongs to the receiver, who gives it back with SM_free.
    T* to = static_cast<T*>(SM_alloc(n * sizeof(T)));
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (n) std::memcpy(to, from, n * sizeof(T));
    return to;
}

// Puts new arrays into a structure so that it is either replaced as a whole or left as it was. The
// new arrays are built beside it, and the old ones are freed only when nothing can fail any more.
void fill_structure(BSRF_surface_t* out, int nu, int nv, int ou, int ov, const std::vector<double>& ku,
                    const std::vector<double>& kv, const std::vector<double>& poles) {
    BSRF_surface_t made{};
    made.nu = nu;
    made.nv = nv;
    made.order_u = ou;
    made.order_v = ov;
    try {
        made.knots_u = sm_copy(ku.data(), ku.size());
        made.knots_v = sm_copy(kv.data(), kv.size());
        // The last allocation of the three. If it fails there are no poles to give back, so the
        // handler below frees the knots alone.
        made.poles = sm_copy(poles.data(), poles.size());
    } catch (...) {
        SM_free(made.knots_u);
        SM_free(made.knots_v);
        throw;
    }
    // Frees the arrays `out` still holds. It must therefore be a filled or an empty structure, and
    // not raw memory.
    ev4350(out);
    *out = made;
}

// A view of the structure without a copy: it goes stale as soon as fill_structure or ev4350
// changes the structure.
Grid grid_of(const BSRF_surface_t& s) {
    return Grid{s.nu, s.nv, s.order_u, s.order_v, s.knots_u, s.knots_v, s.poles, false};
}

// The structure of a kernel surface (unweighted poles).
void structure_of(const Handle(Geom_BSplineSurface) & s, BSRF_surface_t* out) {
    // The surface must not be periodic here. The structure's knot arrays are read as nu + order_u
    // and nv + order_v values, which holds for the clamped or open form; PX_bsurf_ask drops
    // periodicity first.
    const int nu = s->NbUPoles(), nv = s->NbVPoles();
    TColStd_Array1OfReal uk(1, s->NbUKnots()), vk(1, s->NbVKnots());
    TColStd_Array1OfInteger um(1, s->NbUKnots()), vm(1, s->NbVKnots());
    s->UKnots(uk);
    s->VKnots(vk);
    s->UMultiplicities(um);
    s->VMultiplicities(vm);
    std::vector<double> poles(4 * static_cast<std::size_t>(nu) * nv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const gp_Pnt p = s->Pole(i + 1, j + 1);
            // The same layout that make_surface reads: four values per pole, u running fastest.
            double* q = &poles[4 * (static_cast<std::size_t>(j) * nu + i)];
            q[0] = p.X();
            q[1] = p.Y();
            q[2] = p.Z();
            // A polynomial surface answers 1 for every weight, so the fourth value is right for it
            // as well.
            q[3] = s->Weight(i + 1, j + 1);
        }
    fill_structure(out, nu, nv, s->UDegree() + 1, s->VDegree() + 1, flat_knots(uk, um), flat_knots(vk, vm), poles);
}

// Knots within the tolerance of the one before become equal to it (a knot
// below it is raised to it); answers how many changed.
int merge_knots(double* k, int count, double tolerance, int direction, BC_states_t* states) {
    int changed = 0;
    // Each knot is compared with the one before as already repaired. With a tolerance of 0.01 the
    // knots 0, 0.005, 0.012 become 0, 0, 0.012: the third lies 0.012 above the mended second and
    // stays. A knot that falls back is raised however large the step, so 0.5, 0.3 becomes 0.5,
    // 0.5.
    for (int i = 1; i < count; ++i)
        if (k[i] != k[i - 1] && (k[i] < k[i - 1] || k[i] - k[i - 1] <= tolerance)) {
            // Reported before the knot is overwritten, so the state carries the value that was
            // wrong. The first number is the direction, 1 for u and 2 for v.
            const double v[3] = {double(direction), k[i], 0};
            BCEV_add_state(states, BSRF_STATE_KNOTS, v);
            k[i] = k[i - 1];
            ++changed;
        }
    return changed;
}

void add_state(BC_states_t* states, int code, double a, double b, double c) {
    const double v[3] = {a, b, c};
    BCEV_add_state(states, code, v);
}

// ---- interpolation through rows ---------------------------------------------------

// Averaged chord-length parameters over [0, 1] of `count` sequences of n
// points each; point(s, i) is point i of sequence s (3 doubles).
template <class Point>
std::vector<double> chord_parameters(int sequences, int n, Point&& point) {
    // All sequences share one parameter per position, which a tensor-product surface needs.
    // Lengths of 1 and 3 give 0, 0.25, 1; lengths of 2 and 2 give 0, 0.5, 1; together they give 0,
    // 0.375, 1.
    std::vector<double> t(static_cast<std::size_t>(n), 0.0);
    int used = 0;
    for (int s = 0; s < sequences; ++s) {
        std::vector<double> d(static_cast<std::size_t>(n), 0.0);
        double total = 0;
        for (int i = 1; i < n; ++i) {
            const double* a = point(s, i - 1);
            const double* b = point(s, i);
            total += std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                               (a[2] - b[2]) * (a[2] - b[2]));
            d[i] = total;
        }
        // A sequence drawn together in one point has no length to divide by and says nothing about
        // spacing. It is left out of the average, as for a row at a surface's tip.
        if (total <= 0) continue;
        for (int i = 0; i < n; ++i) t[i] += d[i] / total;
        ++used;
    }
    // With no sequence of any length the parameters are spread evenly: 0, 0.5, 1 for three points.
    if (used == 0) {
        for (int i = 0; i < n; ++i) t[i] = n > 1 ? double(i) / (n - 1) : 0;
        return t;
    }
    for (double& x : t) x /= used;
    // Rounding may leave the ends slightly off. They are set exactly, because the end knots are
    // taken from them and a parameter outside the knots could not be evaluated.
    t.front() = 0;
    t.back() = 1;
    return t;
}

// Clamped knots by averaging the parameters (degree p, n poles).
std::vector<double> averaged_knots(const std::vector<double>& t, int p) {
    // Needs at least p + 1 parameters, which grid_surface makes sure of. With exactly that many
    // there are no interior knots and the curve is a single span.
    const int n = static_cast<int>(t.size());
    std::vector<double> k(static_cast<std::size_t>(n + p + 1));
    // Each end is repeated p + 1 times, so the curve starts and ends on its first and last pole.
    for (int i = 0; i <= p; ++i) {
        k[i] = t.front();
        k[n + i] = t.back();
    }
    // An interior knot is the mean of p parameters in a row. For t = 0, 0.25, 0.5, 0.75, 1 and p =
    // 3 there is one, (0.25 + 0.5 + 0.75) / 3 = 0.5, between four zeros and four ones. Knots
    // placed so keep a parameter under each basis function, and the system solvable when the
    // parameters differ.
    for (int j = 1; j < n - p; ++j) {
        double s = 0;
        for (int i = j; i < j + p; ++i) s += t[i];
        k[j + p] = s / p;
    }
    return k;
}

// Solves the interpolation of `dim`-vectors at the parameters with the
// B-spline basis of the knots: rhs holds n rows of dim values, replaced by
// the poles. False when the system is singular.
bool interpolate(const std::vector<double>& t, const std::vector<double>& knots, int p, int dim,
                 std::vector<double>& rhs) {
    const int n = static_cast<int>(t.size());
    const TColStd_Array1OfReal flat = real_array(knots);
    // One row per point and one column per pole. At a given parameter no more than p + 1 basis
    // functions differ from 0; the rest of the row keeps its zero.
    math_Matrix a(1, n, 1, n, 0.0);
    for (int r = 0; r < n; ++r) {
        math_Matrix basis(1, 1, 1, p + 1);
        int first = 0;
        // Asks for the values without derivatives; the call takes the order, not the degree.
        // `first` receives the number, from 1, of the first function that is not 0.
        if (BSplCLib::EvalBsplineBasis(0, p + 1, flat, t[r], first, basis) != 0) return false;
        for (int c = 0; c <= p; ++c)
            if (first + c >= 1 && first + c <= n) a(r + 1, first + c) = basis(1, c + 1);
    }
    // The matrix depends on the parameters alone, so it is factored once and used for each
    // coordinate in turn. Two points at the same parameter give two equal rows and a singular
    // matrix, which is answered as false.
    math_Gauss gauss(a);
    if (!gauss.IsDone()) return false;
    for (int d = 0; d < dim; ++d) {
        math_Vector b(1, n), x(1, n);
        // Column d of the rows: with dim = 4 the loop solves for w x, w y, w z and w separately.
        for (int r = 0; r < n; ++r) b(r + 1) = rhs[static_cast<std::size_t>(r) * dim + d];
        gauss.Solve(b, x);
        for (int r = 0; r < n; ++r) rhs[static_cast<std::size_t>(r) * dim + d] = x(r + 1);
    }
    return true;
}

// The tensor-product interpolation of a grid of nu x nv homogeneous points
// (w x, w y, w z, w; u fastest) with the degrees: a surface whose poles
// interpolate them in homogeneous space, so that the surface passes
// through the points. A periodic direction is closed by repeating its
// first points at its end. 0 or a host code (1, 3).
int grid_surface(int nu, int nv, std::vector<double> h, int du, int dv, int pu, int pv, int* surface) {
    // Makes the grid one longer in a direction, the new last row or column being a copy of the
    // first.
    auto close = [&](bool in_u) {
        std::vector<double> g;
        const int nu2 = in_u ? nu + 1 : nu, nv2 = in_u ? nv : nv + 1;
        g.resize(4 * static_cast<std::size_t>(nu2) * nv2);
        for (int j = 0; j < nv2; ++j)
            for (int i = 0; i < nu2; ++i) {
                // The remainder sends the extra index back to the start: with nu = 4, i = 4 reads
                // point 0. The other direction is within its range and is not changed by it.
                const int si = i % nu, sj = j % nv;
                std::memcpy(&g[4 * (static_cast<std::size_t>(j) * nu2 + i)],
                            &h[4 * (static_cast<std::size_t>(sj) * nu + si)], 4 * sizeof(double));
            }
        // Swapped before nu and nv change, because the copying above reads the old grid with the
        // old sizes.
        h.swap(g);
        nu = nu2;
        nv = nv2;
    };
    bool rational = false;
    // Decided from the weights as given, before the solving below overwrites them with those of
    // the poles.
    for (std::size_t i = 3; i < h.size(); i += 4) rational = rational || h[i] != 1.0;
    // Closed in u first, so that closing v repeats a row that already has its extra point. The
    // result meets itself at the seam but is an ordinary clamped surface, not one the kernel marks
    // as periodic.
    if (pu) close(true);
    if (pv) close(false);
    // Counted after the closing: three points with a cubic degree are too few when open, but
    // enough when closed, as the repeated one makes four.
    if (nu < du + 1 || nv < dv + 1) return 1;
    // Lengths are measured between real points. The homogeneous values would let a heavy weight
    // stretch the spacing.
    std::vector<double> xyz(3 * static_cast<std::size_t>(nu) * nv);
    for (std::size_t i = 0; i < static_cast<std::size_t>(nu) * nv; ++i)
        for (int c = 0; c < 3; ++c) xyz[3 * i + c] = h[4 * i + c] / h[4 * i + 3];
    const auto at = [&](int i, int j) { return &xyz[3 * (static_cast<std::size_t>(j) * nu + i)]; };
    // The u parameters are averaged over the nv rows, the v parameters over the nu columns. Each
    // direction thus has a single knot vector, as the surface needs.
    const std::vector<double> tu = chord_parameters(nv, nu, [&](int s, int i) { return at(i, s); });
    const std::vector<double> tv = chord_parameters(nu, nv, [&](int s, int j) { return at(s, j); });
    const std::vector<double> ku = averaged_knots(tu, du), kv = averaged_knots(tv, dv);
    // Rows (u) first, then the columns of their poles (v).
    for (int j = 0; j < nv; ++j) {
        // The first pass turns each row of points into poles in u. The second treats those poles,
        // column by column, as points to pass through in v; what comes out are the surface's
        // poles. Both passes write back into h.
        std::vector<double> row(&h[4 * static_cast<std::size_t>(j) * nu], &h[4 * static_cast<std::size_t>(j + 1) * nu]);
        if (!interpolate(tu, ku, du, 4, row)) return 3;
        std::copy(row.begin(), row.end(), &h[4 * static_cast<std::size_t>(j) * nu]);
    }
    for (int i = 0; i < nu; ++i) {
        std::vector<double> col(4 * static_cast<std::size_t>(nv));
        for (int j = 0; j < nv; ++j)
            std::memcpy(&col[4 * j], &h[4 * (static_cast<std::size_t>(j) * nu + i)], 4 * sizeof(double));
        // A failure in either pass leaves h half turned, which does no harm: h is this function's
        // own copy.
        if (!interpolate(tv, kv, dv, 4, col)) return 3;
        for (int j = 0; j < nv; ++j)
            std::memcpy(&h[4 * (static_cast<std::size_t>(j) * nu + i)], &col[4 * j], 4 * sizeof(double));
    }
    // Points of weight 1 make a polynomial surface: its weights are 1
    // exactly, not as near as the solution comes.
    if (!rational)
        for (std::size_t i = 3; i < h.size(); i += 4) h[i] = 1;
    Handle(Geom_BSplineSurface) s;
    // The solved values are still multiplied by their weights, hence `true`. A pole weight that
    // comes out at 0 or below is refused by make_surface and ends as code 3.
    const Grid g{nu, nv, du + 1, dv + 1, ku.data(), kv.data(), h.data(), true};
    if (try_surface(g, s) != 0) return 3;
    *surface = new_surface(s);
    return 0;
}

// Answers 1 for degrees, counts or weights that cannot be used, 2 for rows of unequal length, 3
// when no surface comes of the points, and 0 with the surface's tag. A null array is raised as an
// error instead.
int through_rows(const host::Call& call, int n_rows, const int* counts, const double* const* rows, int du, int dv,
                 int pu, int pv, bool weighted, int* surface) {
    call.need(counts, "the counts");
    call.need(rows, "the rows");
    call.need(surface, "the surface output");
    *surface = 0;
    int status;
    if (call.status(status)) return status;
    if (n_rows < 1 || du < 1 || dv < 1) return 1;
    const int nu = counts[0];
    // The rows must form a full grid. The first row sets the length and the rest are held to it.
    for (int r = 0; r < n_rows; ++r)
        if (counts[r] != nu) return 2;
    std::vector<double> h(4 * static_cast<std::size_t>(nu) * n_rows);
    for (int r = 0; r < n_rows; ++r) {
        call.need(rows[r], "a row");
        for (int i = 0; i < nu; ++i) {
            const double* q = rows[r] + 4 * i;
            // Points along a row run in u, and the row number is v.
            double* o = &h[4 * (static_cast<std::size_t>(r) * nu + i)];
            std::memcpy(o, q, 4 * sizeof(double));
            // A point takes up four values in both forms. In the unweighted form the fourth is
            // skipped and the weight set to 1.
            if (!weighted) o[3] = 1;
            // grid_surface divides by the weight when it measures lengths, so weights that are not
            // above 0, NaN included, stop here.
            if (!(o[3] > 0)) return 1;
        }
    }
    hd::ensure_started();
    try {
        // h is moved, not copied: grid_surface works in place on it.
        return grid_surface(nu, n_rows, std::move(h), du, dv, pu, pv, surface);
    } catch (const host::HostError&) {
        // Host errors keep their own code and way out; whatever else the kernel throws becomes 3.
        throw;
    } catch (...) {
        return 3;
    }
}

// The face of a face object on a live kernel body.
int face_entity(const host::Call& call, unsigned int face) {
    // Tested from the general to the special: the object lives, it is a face, it has a kernel
    // entity. The answer is then a tag that is not 0.
    call.live(face);
    if (!ES_solid_is_a_face(face)) call.fail(HOST_ERR_WRONG_CLASS, "object %u is no face", face);
    const int e = hk::entity_of(face);
    if (e == 0) call.fail(KERNEL_ERR_NO_ENTITY, "face %u has no kernel face", face);
    return e;
}

// Makes `shape` (with its faces and edges named) the body's shape, given by
// one plain step from now on.
void make_plain(const hd::Body& old, const TopoDS_Shape& shape, hd::Named named) {
    // Drops the body's recipe. Its old steps are cleared and one imported step with the finished
    // shape takes their place, so parameters of the earlier steps can no longer be changed.
    hd::Step s;
    s.kind = &hd::steps::imported;
    s.result = shape;
    // The step and the body state share this one record of names.
    s.named = std::make_shared<hd::Named>(std::move(named));
    s.other = s.result;
    s.other_named = s.named;
    // A copy of the old state is changed and committed. The old one stays as it was for whoever
    // still holds it, such as the undo journal.
    hd::BodyState b = *old;
    b.shape = shape;
    // Has to come before the step is moved into the body two lines down, since it reads the step's
    // names.
    b.set_named(s.named);
    b.steps.clear();
    b.add_step(std::move(s));
    hd::name_small(b, old.get());
    hd::commit({std::move(b)}, {});
}

// ---- iso-parameter cuts ----

struct FaceBox {
    double lo[2], hi[2];  // u and v ranges of the face as it stands
};

FaceBox box_of(const TopoDS_Face& f) {
    FaceBox b{};
    // The bounds come from the face's edges, not from its surface: a quarter of a cylinder gives a
    // quarter turn in u, where the surface has a whole one.
    BRepTools::UVBounds(f, b.lo[0], b.hi[0], b.lo[1], b.hi[1]);
    return b;
}

// True when the iso line of the surface at `fixed` in direction `dir`
// (0: u fixed, 1: v fixed) over the face's other range is one point.
bool side_collapses(const BRepAdaptor_Surface& s, const FaceBox& b, int dir, double fixed) {
    const int other = 1 - dir;
    const auto at = [&](double t) { return dir == 0 ? s.Value(fixed, t) : s.Value(t, fixed); };
    // The points are compared with the first, not with their neighbours, so a very short but
    // growing line cannot pass in small steps.
    const gp_Pnt first = at(b.lo[other]);
    constexpr int kSamples = 8;
    // The points in between matter. On a closed line both ends fall together, but on a circle of
    // radius 1 the sample an eighth of the way round already lies about 0.77 from the start.
    for (int i = 1; i <= kSamples; ++i) {
        const double t = b.lo[other] + (b.hi[other] - b.lo[other]) * i / kSamples;
        if (first.Distance(at(t)) > 1e-6) return false;
    }
    return true;
}

// The face (kernel tag) of a face object on a body object that owns it.
int face_on_body(const host::Call& call, unsigned int face, unsigned int body) {
    // Makes sure that the face and the body named by the caller belong together, as the cut
    // changes the whole body.
    const int e = face_entity(call, face);
    unsigned int owner = 0;
    es7009_(&face, &owner);
    if (owner != body) call.fail(HOST_ERR_BAD_ARGUMENT, "face %u is not of body %u", face, body);
    return e;
}

// The body's shape with the face split along the iso line at the normalised
// parameter (direction 0: u, 1: v): the pieces below and above the line.
struct IsoSplit {
    hd::Body owner;
    // One table goes through all name_result calls of a cut, from the copy to the split and on to
    // what the caller makes of it.
    hd::NameTable names;
    hd::Named named;  // the split shape's faces and edges
    TopoDS_Shape shape;
    // Faces of `shape`, which is why give_tag and the removal of a piece can find them there.
    TopoDS_Face below, above;
};

void split_at(const host::Call& call, int e, int dir, double parameter, IsoSplit& out) {
    // Also fills in the owner, the body state that the cut starts from and that make_plain later
    // replaces.
    hd::require_sub(call, e, ZQ_CLASS_FACE, &out.owner);
    // The kernel may write into shapes while it splits them, and earlier states share the body's
    // shape. The copy takes the changes.
    BRepBuilderAPI_Copy copy(out.owner->shape);
    hd::Named named = hd::name_result(copy.Shape(), {&out.owner->named()}, &copy, out.names);
    TopoDS_Face old;
    // The face must be looked up again by its tag: the one in the owner is a different shape from
    // the one in the copy.
    for (const hd::Sub& f : named.faces)
        if (f.tag == e) old = TopoDS::Face(f.shape);
    if (old.IsNull()) call.fail(KERNEL_ERR_NO_ENTITY, "face %d is not on its body", e);
    const FaceBox b = box_of(old);
    // The parameter is a share of the face's own range. With u from 2 to 6, a parameter of 0.25
    // cuts at u = 3.
    const double at = b.lo[dir] + parameter * (b.hi[dir] - b.lo[dir]);
    TopLoc_Location loc;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(old, loc);
    const int other = 1 - dir;
    // The line crosses the other parameter at 0 and runs along it with unit speed. Its own
    // parameter is thus the face's other parameter, and the face's bounds can serve directly as
    // the ends of the edge.
    const gp_Pnt2d origin = dir == 0 ? gp_Pnt2d(at, 0) : gp_Pnt2d(0, at);
    const gp_Dir2d along = dir == 0 ? gp_Dir2d(0, 1) : gp_Dir2d(1, 0);
    BRepBuilderAPI_MakeEdge make(Handle(Geom2d_Curve)(new Geom2d_Line(origin, along)), surface, b.lo[other],
                                 b.hi[other]);
    if (!make.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no iso line at %g", parameter);
    TopoDS_Edge line = make.Edge();
    // The splitter works with curves in space, and so far the edge has one in the parameters
    // alone.
    BRepLib::BuildCurves3d(line);
    // The surface was read in the face's local frame, so the line lies there too. It is moved to
    // where the face stands after its curve is built.
    if (!loc.IsIdentity()) line.Move(loc);
    BRepAlgoAPI_Splitter split;
    split.SetNonDestructive(Standard_True);
    TopTools_ListOfShape args, tools;
    // The whole shape is split, not the single face. A neighbour that shares an edge cut by the
    // line then gets the same new vertex, and the two stay joined.
    args.Append(copy.Shape());
    tools.Append(line);
    split.SetArguments(args);
    split.SetTools(tools);
    split.SetFuzzyValue(1e-6);
    split.Build();
    if (!split.IsDone() || split.HasErrors()) call.fail(KERNEL_ERR_NOT_DONE, "the face cannot be split at %g", parameter);
    std::vector<TopoDS_Face> pieces;
    for (const TopoDS_Shape& p : split.Modified(old)) pieces.push_back(TopoDS::Face(p));
    // The line must cut the face into exactly two. A face that was missed gives no pieces, and a
    // notch or hole across the line can give three or more; neither has a clear below and above.
    if (pieces.size() != 2) call.fail(KERNEL_ERR_NOT_DONE, "the iso line at %g does not cut the face in two", parameter);
    const FaceBox first = box_of(pieces[0]);
    // The order in which the splitter lists the pieces says nothing about their place. The middle
    // of the first piece's range is compared with the cut: with a cut at 3, a piece from 2 to 3
    // has its middle at 2.5 and lies below.
    const bool first_below = (first.lo[dir] + first.hi[dir]) / 2 < at;
    out.below = first_below ? pieces[0] : pieces[1];
    out.above = first_below ? pieces[1] : pieces[0];
    out.shape = split.Shape();
    // Carries the tags from the copy over to the pieces, with the splitter's own history to tell
    // which face became which.
    out.named = hd::name_result(out.shape, {&named}, &split, out.names);
}

// The piece that takes the face's tag (the other piece's tag, when it had
// it, goes to the face's other image); further pieces of the face are
// forgotten.
void give_tag(hd::Named& named, const TopoDS_Face& keep, int e) {
    // Two passes, because the tag the kept piece had must be known before it is overwritten. If it
    // had 12 and the other piece had 7, the face's own tag, the kept piece ends with 7 and the
    // other with 12.
    int had = 0;
    for (hd::Sub& f : named.faces)
        if (f.shape.IsSame(keep)) had = f.tag;
    for (hd::Sub& f : named.faces) {
        // Tested first, so that the piece which has just been given e is not taken for the old
        // holder of it.
        if (f.shape.IsSame(keep)) f.tag = e;
        else if (f.tag == e) f.tag = had;
    }
    // The pairs hold a piece's tag and the tag it was split from. Without those of e, a later
    // lookup of e finds the kept piece alone.
    std::erase_if(named.pieces, [e](const std::pair<int, int>& p) { return p.second == e; });
}

}  // namespace

extern "C" {

// ---- surfaces and sheets from loose data ------------------------------------------------

int PX_cre_bs_tag(int nu, int nv, int ou, int ov, const double* knots_u, const double* knots_v, const double* poles,
                  int* surface, int option1, int option2) {
    // The two options go no further than the entry record and have no bearing on the surface.
    auto call = HOST_ENTRY(nu, nv, option1, option2);
    call.need(surface, "the surface output");
    *surface = 0;
    int status;
    if (call.status(status)) return status;
    Handle(Geom_BSplineSurface) s;
    // The kernel's surface copies the numbers, so the caller's arrays stay the caller's.
    if (int code = try_surface(Grid{nu, nv, ou, ov, knots_u, knots_v, poles, true}, s)) return code;
    *surface = new_surface(s);
    return 0;
}

unsigned int pxbsby_surf_brep(int surface, int* status) {
    auto call = HOST_ENTRY(surface, status);
    call.need(status, "the status output");
    *status = 0;
    int scripted;
    // The status goes out through the pointer, as the return value is the sheet's object, with 0
    // for none.
    if (call.status(scripted)) {
        *status = scripted;
        return 0;
    }
    unsigned int body = 0;
    *status = answer(call, [&] {
        const Handle(Geom_Surface) s = surface_of(call, surface);
        body = commit_sheet(call, natural_face(call, s));
    });
    // After a failure the surface stays in the table under its tag.
    if (*status == 0) take_surface(surface);
    return body;
}

// The same sheet as pxbsby_surf_brep, for callers without a status: a failure is raised as an
// error and not answered.
unsigned int pxbsby_brep(int surface, int word1, int word2) {
    auto call = HOST_ENTRY(surface, word1, word2);
    hd::ensure_started();
    const Handle(Geom_Surface) s = surface_of(call, surface);
    // An error leaves the routine from here, before take_surface, so the surface is kept for the
    // caller.
    const unsigned int body =
        hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] { return commit_sheet(call, natural_face(call, s)); });
    take_surface(surface);
    return body;
}

int PX_sheet_from_surf_curves(int surface, int n_loops, const int* counts, const int* senses,
                              const unsigned int* curves, int option, double tolerance, unsigned int* sheet) {
    auto call = HOST_ENTRY(surface, n_loops, option, tolerance);
    // The curves lie in space, so the surface plays no part in making their edges. trimmed_face
    // puts them onto it afterwards and fails for one that lies off it.
    return sheet_of_loops(call, surface, n_loops, counts, senses, curves, tolerance, sheet,
                          [&](const Handle(Geom_Surface)&, unsigned int c) { return curve_edges(call, c); });
}

int PX_sheet_from_2d_curves_surf(int surface, int n_loops, const int* counts, const int* senses,
                                 const unsigned int* curves, double tolerance, unsigned int* sheet) {
    auto call = HOST_ENTRY(surface, n_loops, tolerance, sheet);
    // Here the curves are drawn in the surface's parameters. Each gives one edge that has its
    // place on the surface from the start, so no projection is needed.
    return sheet_of_loops(call, surface, n_loops, counts, senses, curves, tolerance, sheet,
                          [&](const Handle(Geom_Surface) & s, unsigned int c) {
                              return std::vector<TopoDS_Edge>{parameter_edge(call, c, s)};
                          });
}

int PX_cre_bs_edges(int nu, int nv, int ou, int ov, const double* knots_u, const double* knots_v, const double* poles,
                    unsigned int* sheet, unsigned int faces[2], unsigned int edges[4], int option1, int option2) {
    auto call = HOST_ENTRY(nu, nv, option1, option2);
    return sheet_with_edges(call, Grid{nu, nv, ou, ov, knots_u, knots_v, poles, true}, sheet, faces, edges);
}

int PX_cre_bs_2d_edges(int nu, int nv, int ou, int ov, const double* knots_u, const double* knots_v,
                       const double* poles, unsigned int* sheet, unsigned int faces[2], unsigned int edges[4],
                       int option1, int option2) {
    // Goes the same way as PX_cre_bs_edges and gives the same outputs.
    auto call = HOST_ENTRY(nu, nv, option1, option2);
    return sheet_with_edges(call, Grid{nu, nv, ou, ov, knots_u, knots_v, poles, true}, sheet, faces, edges);
}

int KI_delent(int entity) {
    auto call = HOST_ENTRY(entity);
    int status;
    if (call.status(status)) return status;
    // A loose surface is erased from the table and needs no more. The handle in the table goes;
    // geometry still held elsewhere lives on.
    if (surfaces().table.erase(entity) > 0) return 0;
    // What is left must be a body. The tag of a face or an edge is refused, as those cannot be
    // deleted apart from their body.
    if (!hd::find_body(entity)) return KERNEL_ERR_NO_ENTITY;
    return answer(call, [&] { ZQ_ENTITY_delete(entity); });
}

void KI_error_set_hit_list(int n, const int* codes) {
    auto call = HOST_ENTRY(n, codes);
    if (n > 0) call.need(codes, "the codes");
    // Replaces the former list. A count of 0 or below gives an empty range and so clears it, and a
    // null pointer is accepted then.
    session().hit_list.assign(codes, codes + std::max(n, 0));
}

void KI_error_ask_hit_list(int* n, int** codes) {
    auto call = HOST_ENTRY(n, codes);
    call.need(n, "the count output");
    call.need(codes, "the codes output");
    // The caller gets a copy in SM memory to free, so later changes to the list do not reach it.
    // An empty list is answered with a null pointer and a count of 0.
    const std::vector<int>& h = session().hit_list;
    *codes = h.empty() ? nullptr : sm_copy(h.data(), h.size());
    *n = static_cast<int>(h.size());
}

int ZQ_SESSION_ask_check_self_int(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, session().check_self_int ? 1 : 0));
}

void ZQ_SESSION_set_check_self_int(int on) {
    HOST_ENTRY(on);
    // Governs the sheets made by commit_sheet from now on. pxresu_, the iso-parameter cuts and the
    // trim by planes test their results whatever it says.
    session().check_self_int = on != 0;
}

// ---- records ------------------------------------------------------------------------------

int PX_bsurface_create_fixed(int ou, int ov, int nu, int nv, const double* knots_u, const double* knots_v,
                             const double* poles, int* surface, BC_states_t* states) {
    auto call = HOST_ENTRY(ou, ov, nu, nv);
    call.need(surface, "the surface output");
    *surface = 0;
    int status;
    if (call.status(status)) return status;
    // Tested before the copies below, which read nu + ou and nv + ov knots and 4 * nu * nv pole
    // values.
    if (!knots_u || !knots_v || !poles || nu < ou || nv < ov || ou < 2 || ov < 2) return KERNEL_ERR_NOT_DONE;
    std::vector<double> ku(knots_u, knots_u + nu + ou), kv(knots_v, knots_v + nv + ov);
    // The tolerance grows with the size of the last knots: 1e-9 for knots up to 1, 1e-6 for knots
    // up to 1000.
    const double tol = 1e-9 * std::max({1.0, std::fabs(ku.back()), std::fabs(kv.back())});
    // Works on copies, so the caller's knots are not changed by the repair.
    merge_knots(ku.data(), nu + ou, tol, 1, states);
    merge_knots(kv.data(), nv + ov, tol, 2, states);
    // The same surface with its first weight 1.
    std::vector<double> p(poles, poles + 4 * static_cast<std::size_t>(nu) * nv);
    // Dividing all four values of each pole by the same number moves no point: (4, 2, 0, 2) and
    // (2, 1, 0, 1) are both the point (2, 1, 0). A first weight of 0 or below is left alone here
    // and refused by try_surface.
    const double w0 = p[3];
    if (w0 > 0 && w0 != 1.0) {
        for (std::size_t i = 0; i < p.size(); ++i) p[i] /= w0;
        // Reports the factor applied: a first weight of 2 gives 0.5.
        add_state(states, BSRF_STATE_WEIGHTS, 1 / w0, 0, 0);
    }
    Handle(Geom_BSplineSurface) s;
    if (int code = try_surface(Grid{nu, nv, ou, ov, ku.data(), kv.data(), p.data(), true}, s)) return code;
    *surface = new_surface(s);
    return 0;
}

void BSRF_from_bsurf_data_uw(int nu, int nv, int ou, int ov, const double* knots_u, const double* knots_v,
                             const double* poles, BSRF_surface_t* surface) {
    auto call = HOST_ENTRY(nu, nv, ou, ov);
    // The structure is overwritten without its old arrays being freed, so it may be raw memory.
    // One that is already filled has to go through ev4350 first.
    call.need(surface, "the structure output");
    call.need(knots_u, "the u knots");
    call.need(knots_v, "the v knots");
    call.need(poles, "the poles");
    *surface = BSRF_surface_t{};
    // Sizes that are not positive leave an empty structure, with null arrays and counts of 0, and
    // raise no error.
    if (nu <= 0 || nv <= 0 || ou <= 0 || ov <= 0) return;
    // The record's first three values of each pole are taken as its
    // coordinates: the structure is the record's data as they stand.
    const std::vector<double> p(poles, poles + 4 * static_cast<std::size_t>(nu) * nv);
    fill_structure(surface, nu, nv, ou, ov, std::vector<double>(knots_u, knots_u + nu + ou),
                   std::vector<double>(knots_v, knots_v + nv + ov), p);
}

void ev4350(BSRF_surface_t* surface) {
    if (!surface) return;
    // The structure is emptied before anything is freed. A second call then finds null pointers
    // and cannot free an array twice, even when the first call ended in an error.
    const BSRF_surface_t s = std::exchange(*surface, BSRF_surface_t{});
    // Every array goes, also when giving back one of them fails.
    std::exception_ptr failed;
    for (double* block : {s.knots_u, s.knots_v, s.poles}) try {
            SM_free(block);
        } catch (...) {
            // The first error is kept and raised after the loop; later ones are dropped.
            if (!failed) failed = std::current_exception();
        }
    if (failed) std::rethrow_exception(failed);
}

// Repairs the knots in the structure itself. Answers 0 when the kernel then takes the surface, and
// 1 when the sizes are wrong or it still refuses.
int BSRF_fix_bsurf_knots_uw(BSRF_surface_t* surface, double tolerance, BC_states_t* states) {
    auto call = HOST_ENTRY(surface, tolerance);
    call.need(surface, "the structure");
    int status;
    if (call.status(status)) return status;
    BSRF_surface_t& s = *surface;
    if (!sizes_ok(grid_of(s))) return 1;
    // The arrays are changed in place, and they stay changed when the answer below is 1.
    merge_knots(s.knots_u, s.nu + s.order_u, tolerance, 1, states);
    merge_knots(s.knots_v, s.nv + s.order_v, tolerance, 2, states);
    Handle(Geom_BSplineSurface) k;
    if (try_surface(grid_of(s), k) != 0) return 1;
    if (call.outputs() > 0) {
        // Scripted: u knots the repair inserts (the same surface, more poles).
        hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
            // A knot given here is inserted once. The shape stays the same, and the pole count
            // grows for a knot that is new.
            for (std::size_t i = 0; i < call.outputs(); ++i) k->InsertUKnot(call.real_out(i, 0), 1, kSnap);
            // The surface has other counts now, so the structure's arrays are replaced and not
            // patched.
            structure_of(k, surface);
        });
    }
    return 0;
}

int BSRF_fix_bsurf_degen_uw(BSRF_surface_t* surface, double tolerance, BC_states_t* states) {
    auto call = HOST_ENTRY(surface, tolerance);
    call.need(surface, "the structure");
    int status;
    if (call.status(status)) return status;
    BSRF_surface_t& s = *surface;
    const std::size_t n = static_cast<std::size_t>(s.nu) * s.nv;
    // The distance between two poles by their numbers in the array. Weights are left out; the
    // coordinates are plain points in this structure.
    const auto dist = [&](std::size_t a, std::size_t b) {
        double d = 0;
        for (int c = 0; c < 3; ++c)
            d += (s.poles[4 * a + c] - s.poles[4 * b + c]) * (s.poles[4 * a + c] - s.poles[4 * b + c]);
        return std::sqrt(d);
    };
    bool all = true;
    // If the poles all lie within the tolerance of the first one, the surface is a point, and no
    // removal of rows could mend it.
    for (std::size_t i = 1; i < n && all; ++i) all = dist(0, i) <= tolerance;
    if (all) return 1;
    // A row of poles that repeats the row before where the surface is
    // flat between them (order 2 in that direction) goes with its knot.
    if (s.order_u == 2)
        for (int i = s.nu - 1; i >= 1 && s.nu > 2; --i) {
            // The loop runs from the last row down, so taking out row i leaves the numbers of the
            // rows still to be looked at. `s` refers to the structure itself, so s.nu shrinks with
            // each removal, and the loop stops at two rows, the fewest that order 2 allows.
            bool same = true;
            for (int j = 0; j < s.nv && same; ++j)
                same = dist(static_cast<std::size_t>(j) * s.nu + i, static_cast<std::size_t>(j) * s.nu + i - 1) <=
                       tolerance;
            if (!same) continue;
            add_state(states, BSRF_STATE_DEGENERATE, 1, i, 0);
            // The remaining data are gathered in vectors first, because fill_structure frees the
            // arrays they are read from.
            std::vector<double> p;
            for (int j = 0; j < s.nv; ++j)
                for (int k = 0; k < s.nu; ++k)
                    if (k != i)
                        p.insert(p.end(), s.poles + 4 * (static_cast<std::size_t>(j) * s.nu + k),
                                 s.poles + 4 * (static_cast<std::size_t>(j) * s.nu + k) + 4);
            std::vector<double> ku(s.knots_u, s.knots_u + s.nu + s.order_u);
            // With order 2 the surface reaches pole i at flat knot i + 1. For four poles over 0,
            // 0, 1, 2, 3, 3, taking out pole 2 removes the knot 2 and leaves 0, 0, 1, 3, 3.
            ku.erase(ku.begin() + i + 1);
            std::vector<double> kv(s.knots_v, s.knots_v + s.nv + s.order_v);
            fill_structure(surface, s.nu - 1, s.nv, s.order_u, s.order_v, ku, kv, p);
        }
    return 0;
}

int BSRF_smooth_bsurf_data_uw(int smooth_u, int smooth_v, double tolerance, int word1, int word2,
                              BSRF_surface_t* surface, BC_states_t* states) {
    auto call = HOST_ENTRY(smooth_u, smooth_v, word1, word2);
    call.need(surface, "the structure");
    int status;
    if (call.status(status)) return status;
    Handle(Geom_BSplineSurface) s;
    // The structure is not touched until the smoothing is done; data the kernel refuses leave it
    // as it was.
    if (try_surface(grid_of(*surface), s) != 0) return 1;
    int failed = 0;
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        // Each interior knot held more often than the continuity allows
        // loses copies where the surface stays within the tolerance.
        const auto smooth = [&](bool in_u, int keep) {
            const int degree = in_u ? s->UDegree() : s->VDegree();
            // A knot of multiplicity m leaves degree - m continuous derivatives. To keep 2 in a
            // cubic, a knot may stand once; to keep 3 or more the target is 0 and the knot goes
            // altogether.
            const int target = std::max(0, degree - keep);
            const int n = in_u ? s->NbUKnots() : s->NbVKnots();
            // From the last interior knot down: when a knot vanishes entirely, the ones after it
            // move, and those have been dealt with. The end knots are left out, as they hold the
            // surface to its borders.
            for (int i = n - 1; i > 1; --i) {
                const int mult = in_u ? s->UMultiplicity(i) : s->VMultiplicity(i);
                if (i == n || mult <= target) continue;
                const double knot = in_u ? s->UKnot(i) : s->VKnot(i);
                // Takes the knot down to the target multiplicity if the surface moves by no more
                // than the tolerance; otherwise it answers false and the surface stays as it is.
                const bool done = in_u ? s->RemoveUKnot(i, target, tolerance) : s->RemoveVKnot(i, target, tolerance);
                add_state(states, done ? BSRF_STATE_SMOOTHED : BSRF_STATE_NOT_SMOOTH, in_u ? 1 : 2, knot, 0);
                // One stubborn knot makes the routine answer 1, but the others are still smoothed
                // and the result is still written back.
                if (!done) failed = 1;
            }
        };
        smooth(true, smooth_u);
        // Works on the surface as the u pass left it.
        smooth(false, smooth_v);
        structure_of(s, surface);
    });
    return failed;
}

int BSRF_fixed_from_bsurf_data(int nu, int nv, int ou, int ov, const double* knots_u, const double* knots_v,
                               const double* poles, double tolerance, BSRF_surface_t* surface) {
    auto call = HOST_ENTRY(nu, nv, tolerance, surface);
    call.need(surface, "the structure output");
    int status;
    if (call.status(status)) return status;
    // Weighted poles of the interface's record, made unweighted.
    std::vector<double> p(poles ? poles : knots_u,
                          poles ? poles + 4 * static_cast<std::size_t>(std::max(nu, 0)) * std::max(nv, 0) : knots_u);
    // The coordinates lose their weight while the weight itself stays: (4, 2, 0, 2) becomes (2, 1,
    // 0, 2). A pole whose weight is not above 0 is left as it came, and the knot repair then
    // answers 1 for it.
    for (std::size_t i = 0; i + 3 < p.size(); i += 4)
        if (p[i + 3] > 0)
            for (int c = 0; c < 3; ++c) p[i + c] /= p[i + 3];
    BSRF_from_bsurf_data_uw(nu, nv, ou, ov, knots_u, knots_v, poles ? p.data() : nullptr, surface);
    // The knots are repaired in the structure just filled. On an answer of 1 its arrays are still
    // there, and the caller has to free them.
    return BSRF_fix_bsurf_knots_uw(surface, tolerance, nullptr);
}

int BSRF_create_surf_with_pars(const BSRF_surface_t* surface, int* kernel_surface) {
    auto call = HOST_ENTRY(surface, kernel_surface);
    call.need(surface, "the structure");
    call.need(kernel_surface, "the surface output");
    *kernel_surface = 0;
    int status;
    if (call.status(status)) return status;
    Handle(Geom_BSplineSurface) s;
    // The structure is only read and stays the caller's to free.
    if (int code = try_surface(grid_of(*surface), s)) return code;
    *kernel_surface = new_surface(s);
    return 0;
}

// ---- queries ---------------------------------------------------------------------------

void PX_bsurf_ask(int surface, int* nu, int* nv, int* ou, int* ov, double** knots_u, double** knots_v, double** poles,
                  int* rational) {
    auto call = HOST_ENTRY(surface, nu, nv, poles);
    call.need(nu, "the u count output");
    call.need(nv, "the v count output");
    call.need(ou, "the u order output");
    call.need(ov, "the v order output");
    call.need(knots_u, "the u knots output");
    call.need(knots_v, "the v knots output");
    call.need(poles, "the poles output");
    call.need(rational, "the rational output");
    hd::ensure_started();
    // Takes a loose surface or a face's tag. Trims are peeled off, so the data describe the whole
    // B-surface under a trimmed one.
    Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(unwrap(surface_of(call, surface)));
    if (s.IsNull()) call.fail(KERNEL_ERR_WRONG_ENTITY, "surface %d is no B-surface", surface);
    if (s->IsUPeriodic() || s->IsVPeriodic()) {
        // The handle may be the table's or a face's own geometry. The change to the open form is
        // made on a copy, so that neither is altered.
        s = Handle(Geom_BSplineSurface)::DownCast(s->Copy());
        if (s->IsUPeriodic()) s->SetUNotPeriodic();
        if (s->IsVPeriodic()) s->SetVNotPeriodic();
    }
    BSRF_surface_t st{};
    // Makes the three arrays in SM memory. They are handed on to the outputs as they are, so the
    // caller owns them. On the way the coordinates are multiplied by the weights: the point (2, 1,
    // 0) of weight 2 goes out as (4, 2, 0, 2).
    structure_of(s, &st);
    // Weighted poles for the interface.
    for (std::size_t i = 0; i < static_cast<std::size_t>(st.nu) * st.nv; ++i)
        if (st.poles[4 * i + 3] != 1.0)
            for (int c = 0; c < 3; ++c) st.poles[4 * i + c] *= st.poles[4 * i + 3];
    *nu = st.nu;
    *nv = st.nv;
    *ou = st.order_u;
    *ov = st.order_v;
    *knots_u = st.knots_u;
    *knots_v = st.knots_v;
    *poles = st.poles;
    *rational = (s->IsURational() || s->IsVRational()) ? 1 : 0;
}

void KI_ouofsu(int surface, int* base) {
    auto call = HOST_ENTRY(surface, base);
    call.need(base, "the base output");
    *base = 0;
    // Each call puts the basis surface into the table under a new tag, even for the same offset
    // surface. It stays there until a sheet takes it or KI_delent erases it.
    const auto o = Handle(Geom_OffsetSurface)::DownCast(unwrap(surface_of(call, surface)));
    if (o.IsNull()) call.fail(KERNEL_ERR_WRONG_ENTITY, "surface %d is no offset surface", surface);
    *base = new_surface(o->BasisSurface());
}

// ---- through rows -------------------------------------------------------------------------

int em4320(int n_rows, const int* counts, const double* const* rows, int degree_u, int degree_v, int periodic_u,
           int periodic_v, int* surface) {
    auto call = HOST_ENTRY(n_rows, degree_u, degree_v, surface);
    // The fourth value of each point is not used: the rows are plain points.
    return through_rows(call, n_rows, counts, rows, degree_u, degree_v, periodic_u, periodic_v, false, surface);
}

int em4329(int n_rows, const int* counts, const double* const* rows, int degree_u, int degree_v, int periodic_u,
           int periodic_v, int* surface) {
    auto call = HOST_ENTRY(n_rows, degree_u, degree_v, surface);
    // The points are homogeneous, with coordinates multiplied by a weight that must be above 0.
    return through_rows(call, n_rows, counts, rows, degree_u, degree_v, periodic_u, periodic_v, true, surface);
}

void ES_write_def_grid_counts(unsigned int face) {
    auto call = HOST_ENTRY(face);
    // Called for its checks: an object that is no face is refused before the counts are set.
    face_entity(call, face);
    hk::set_grid_counts(face, BSRF_DEFAULT_GRID, BSRF_DEFAULT_GRID);
}

// ---- faces of features ----------------------------------------------------------------------

int j7043(unsigned int face, int* surface) {
    auto call = HOST_ENTRY(face, surface);
    call.need(surface, "the surface output");
    *surface = 0;
    // The answer is the face's own tag, not a new table entry. surface_of accepts a face's tag, so
    // it can be used where a surface is asked for, and take_surface finds nothing to erase for it.
    const int e = face_entity(call, face);
    const Handle(Geom_Surface) s = surface_of(call, e);
    if (s.IsNull()) return 0;
    *surface = e;
    return 1;
}

int pxresu_(unsigned int face, int surface) {
    auto call = HOST_ENTRY(face, surface);
    int status;
    if (call.status(status)) return status;
    // The face and the new surface are looked up outside the frame, so a wrong object is raised as
    // an error. Failures of the work itself are answered as the status.
    const int e = face_entity(call, face);
    hd::Body owner;
    hd::require_sub(call, e, ZQ_CLASS_FACE, &owner);
    const Handle(Geom_Surface) s = surface_of(call, surface);
    hd::ensure_started();
    return answer(call, [&] {
        // Works on a copy: the kernel's shapes of the body stay as they are
        // for the states that hold them (undo).
        BRepBuilderAPI_Copy copy(owner->shape);
        hd::NameTable names;
        // Gives the copy's faces and edges the tags of the originals, by which the face is found
        // again below.
        hd::Named named = hd::name_result(copy.Shape(), {&owner->named()}, &copy, names);
        TopoDS_Face old;
        for (const hd::Sub& f : named.faces)
            if (f.tag == e) old = TopoDS::Face(f.shape);
        if (old.IsNull()) call.fail(KERNEL_ERR_NO_ENTITY, "face %d is not on its body", e);
        std::vector<std::vector<TopoDS_Edge>> loops;
        // The face is taken in its forward sense, so the wires run as they do on the surface
        // itself and not as seen through a reversed face.
        for (TopExp_Explorer w(old.Oriented(TopAbs_FORWARD), TopAbs_WIRE); w.More(); w.Next()) {
            std::vector<TopoDS_Edge> loop;
            // Unlike a plain explorer, this one follows the wire from edge to edge, which gives
            // the loop in order.
            for (BRepTools_WireExplorer x(TopoDS::Wire(w.Current()), TopoDS::Face(old.Oriented(TopAbs_FORWARD)));
                 x.More(); x.Next())
                loop.push_back(x.Current());
            loops.push_back(std::move(loop));
        }
        // The old edges bound the new face, so the surface has to pass through them within 1e-6 or
        // the replacement fails. Orientation is off, so the same edges are used in their old
        // directions and the neighbours stay joined to them.
        const TopoDS_Face made = trimmed_face(call, s, loops, 1e-6, false);
        Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
        // The forward face is replaced by the forward new one. Where the body uses the face
        // reversed, the reshaper carries that over.
        reshape->Replace(old.Oriented(TopAbs_FORWARD), made);
        const TopoDS_Shape result = reshape->Apply(copy.Shape());
        // The names are led to the new shapes, so the face keeps its tag although its geometry is
        // another.
        for (hd::Sub& f : named.faces) f.shape = reshape->Value(f.shape);
        for (hd::Sub& x : named.edges) x.shape = reshape->Value(x.shape);
        if (!BRepCheck_Analyzer(result).IsValid()) call.fail(KERNEL_ERR_INVALID_RESULT, "the body would be invalid");
        make_plain(owner, result, std::move(named));
        // Last of all, when the body has been committed; a failure further up leaves the surface
        // in the table.
        take_surface(surface);
    });
}

int KI_copyen(int body, int* copy) {
    auto call = HOST_ENTRY(body, copy);
    call.need(copy, "the copy output");
    *copy = 0;
    int status;
    if (call.status(status)) return status;
    const hd::Body b = hd::require_body(call, body);
    hd::Step s;
    s.kind = &hd::steps::imported;
    // Both bodies hold the same kernel shape. That works because the routines here that reshape a
    // body do so on a copy.
    s.result = b->shape;
    // No earlier names are given, so the copy's entities are named apart from those of the
    // original.
    s.named = std::make_shared<hd::Named>(hd::name_result(b->shape, {}, nullptr, s.names, false));
    *copy = hd::commit_result(std::move(s));
    return 0;
}

void PX_body_make_plain(int body) {
    auto call = HOST_ENTRY(body);
    const hd::Body b = hd::require_body(call, body);
    // The shape and the names stay the same, and the body's recipe is replaced by one step that
    // holds them.
    make_plain(b, b->shape, b->named());
}

int PX_body_replace_shape(int body, int source) {
    auto call = HOST_ENTRY(body, source);
    int status;
    if (call.status(status)) return status;
    const hd::Body b = hd::require_body(call, body);
    const hd::Body s = hd::require_body(call, source);
    // A body put in its own place is already done, and its recipe is left alone.
    if (body == source) return 0;
    const auto solid = [](const TopoDS_Shape& shape) { return TopExp_Explorer(shape, TopAbs_SOLID).More(); };
    // A sheet may replace a sheet and a solid a solid, but not one the other.
    if (solid(b->shape) != solid(s->shape)) return KERNEL_ERR_INVALID_RESULT;
    hd::ensure_started();
    return answer(call, [&] {
        // The source is copied, so the two bodies share no shape and the source stays as it is.
        BRepBuilderAPI_Copy copy(s->shape);
        hd::NameTable names;
        // Named without reference to the old body: its shape has nothing to do with the new one,
        // so no faces could be matched.
        hd::Named named = hd::name_result(copy.Shape(), {}, nullptr, names, false);
        if (!BRepCheck_Analyzer(copy.Shape()).IsValid())
            call.fail(KERNEL_ERR_INVALID_RESULT, "the body would be invalid");
        make_plain(b, copy.Shape(), std::move(named));
    });
}

void PX_face_ask_rectangular(unsigned int face, int* rectangular) {
    auto call = HOST_ENTRY(face, rectangular);
    call.need(rectangular, "the output");
    *rectangular = 0;
    const TopoDS_Shape& f = hd::require_sub(call, face_entity(call, face), ZQ_CLASS_FACE).shape;
    int wires = 0, edges = 0;
    // Counts wires and, for the last one seen, its different edges. The number of edges matters
    // only when there is a single wire, so the overwriting does no harm.
    for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next()) {
        ++wires;
        // The map takes an edge once, whichever way it runs. The side of a full cylinder has a
        // wire of four uses but three edges, since the seam is walked twice, and so is not
        // rectangular.
        TopTools_IndexedMapOfShape own;
        TopExp::MapShapes(w.Current(), TopAbs_EDGE, own);
        edges = own.Extent();
    }
    *rectangular = static_cast<int>(call.int_out(0, wires == 1 && edges == 4 ? 1 : 0));
}

}  // extern "C"

// ---- iso-parameter cuts ----------------------------------------------------------------------

extern "C" {

int KI_enfapr(int face, int* n, double box[4]) {
    auto call = HOST_ENTRY(face);
    call.need(n, "the count output");
    call.need(box, "the box output");
    *n = 0;
    int status;
    if (call.status(status)) return status;
    const hd::Sub& f = hd::require_sub(call, face, ZQ_CLASS_FACE);
    const FaceBox b = box_of(TopoDS::Face(f.shape));
    // Low and high u, then low and high v: the order KI_ensupa uses for its sides.
    box[0] = b.lo[0], box[1] = b.hi[0], box[2] = b.lo[1], box[3] = b.hi[1];
    *n = static_cast<int>(call.int_out(0, 1));
    return 0;
}

int KI_ensupa(int face, KI_surface_params_t* params) {
    auto call = HOST_ENTRY(face);
    call.need(params, "the parameters output");
    *params = KI_surface_params_t{};
    int status;
    if (call.status(status)) return status;
    const hd::Sub& f = hd::require_sub(call, face, ZQ_CLASS_FACE);
    const TopoDS_Face& shape = TopoDS::Face(f.shape);
    // Built without the limits of the face, so the questions about closing concern the whole
    // surface. Half a cylinder still counts as periodic in u.
    const BRepAdaptor_Surface s(shape, Standard_False);
    const FaceBox b = box_of(shape);
    // A surface that closes on itself is cut as one that repeats.
    params->knots[0] = s.IsUPeriodic() || s.IsUClosed() ? KI_PERIODIC_KNOTS : 0;
    params->knots[1] = s.IsVPeriodic() || s.IsVClosed() ? KI_PERIODIC_KNOTS : 0;
    // Four sides in the order low u, high u, low v, high v. i / 2 gives the direction that is held
    // fixed: 0, 0, 1, 1. On a whole sphere the last two shrink to the poles and are marked.
    const double fixed[4] = {b.lo[0], b.hi[0], b.lo[1], b.hi[1]};
    for (int i = 0; i < 4; ++i) params->sides[i] = side_collapses(s, b, i / 2, fixed[i]) ? KI_DEGENERATE_SIDE : 0;
    return 0;
}

int j4329(unsigned int face, unsigned int body, int mode, int direction, double parameter, int side, int failed[2]) {
    auto call = HOST_ENTRY(face, body, direction, side);
    call.need(failed, "the failure output");
    failed[0] = failed[1] = 0;
    int status;
    if (call.status(status)) return status;
    // The ends 0 and 1 are excluded because a cut there would leave a piece of no width. The
    // negated comparisons turn a NaN away as well.
    if (mode != 2 || (direction != 1 && direction != 2) || (side != 1 && side != 2) || !(parameter > 0) ||
        !(parameter < 1))
        return HOST_ERR_BAD_ARGUMENT;
    const int e = face_on_body(call, face, body);
    hd::ensure_started();
    const int code = answer(call, [&] {
        IsoSplit cut;
        // The interface counts directions from 1, split_at from 0.
        split_at(call, e, direction - 1, parameter, cut);
        // Side 1 keeps the piece of lower parameter, side 2 the higher one.
        const TopoDS_Face& keep = side == 1 ? cut.below : cut.above;
        const TopoDS_Face& drop = side == 1 ? cut.above : cut.below;
        // Done before the other piece is removed, so that the face's tag lives on in the piece
        // that stays, even if the split had given it to the one dropped.
        give_tag(cut.named, keep, e);
        Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
        // Takes the piece out of the body, leaving its place open.
        reshape->Remove(drop);
        const TopoDS_Shape result = reshape->Apply(cut.shape);
        // A second round of naming, because the shape without the piece is a new one; the tags
        // settled above are carried over to it.
        hd::Named named = hd::name_result(result, {&cut.named}, nullptr, cut.names);
        if (!BRepCheck_Analyzer(result).IsValid()) call.fail(KERNEL_ERR_INVALID_RESULT, "the body would be invalid");
        make_plain(cut.owner, result, std::move(named));
    });
    // A cut that fails is told through this pair, a flag and the kernel's code, while the routine
    // itself answers 0. A caller has to look at both.
    if (code != 0) failed[0] = 1, failed[1] = code;
    return 0;
}

int j4339(unsigned int face, unsigned int body, int mode, int direction, double parameter, int degenerate,
          int* failed, int* word, unsigned int* new_face) {
    auto call = HOST_ENTRY(face, body, direction, degenerate);
    call.need(failed, "the failure output");
    call.need(word, "the word output");
    call.need(new_face, "the new face output");
    *failed = *word = 0;
    *new_face = 0;
    int status;
    if (call.status(status)) return status;
    if (mode != 2 || (direction != 1 && direction != 2) || (degenerate != 0 && degenerate != 1) ||
        !(parameter > 0) || !(parameter < 1))
        return HOST_ERR_BAD_ARGUMENT;
    const int e = face_on_body(call, face, body);
    hd::ensure_started();
    int other = 0;
    const int code = answer(call, [&] {
        // The face of the body as it stands, for the test of its side. It is only read; the cut
        // makes its own copy.
        const TopoDS_Face& old = TopoDS::Face(hd::require_sub(call, e, ZQ_CLASS_FACE).shape);
        if (degenerate == 1) {
            const FaceBox b = box_of(old);
            const BRepAdaptor_Surface s(old, Standard_False);
            // The caller's claim is tested before anything is cut: the face must run to a point at
            // its high end in the direction of the cut.
            if (!side_collapses(s, b, direction - 1, b.hi[direction - 1]))
                call.fail(KERNEL_ERR_WRONG_ENTITY, "the high side of face %d is not degenerate", e);
        }
        IsoSplit cut;
        split_at(call, e, direction - 1, parameter, cut);
        // The lower piece goes on as the face; the upper one gets the other tag.
        give_tag(cut.named, cut.below, e);
        // Read after give_tag, which may have swapped the tags of the two pieces.
        for (const hd::Sub& f : cut.named.faces)
            if (f.shape.IsSame(cut.above)) other = f.tag;
        if (!BRepCheck_Analyzer(cut.shape).IsValid()) call.fail(KERNEL_ERR_INVALID_RESULT, "the body would be invalid");
        make_plain(cut.owner, cut.shape, std::move(cut.named));
    });
    // As in j4329, a failed cut is told through the outputs and the answer stays 0. The new face
    // is then left at 0.
    if (code != 0) {
        *failed = 1, *word = code;
        return 0;
    }
    // The object of the upper piece is asked for after make_plain has committed the body that
    // contains it.
    pxlook_(&other, new_face);
    return 0;
}

}  // extern "C"

// ---- sheets trimmed by planes -------------------------------------------------------------------

extern "C" {

int KI_crplsu(const double point[3], const double normal[3], int* surface) {
    auto call = HOST_ENTRY(surface);
    call.need(point, "the point");
    call.need(normal, "the normal");
    call.need(surface, "the surface output");
    *surface = 0;
    int status;
    if (call.status(status)) return status;
    const gp_Vec n(normal[0], normal[1], normal[2]);
    // A normal of no length has no direction, and gp_Dir would throw on it. The sum tests three
    // coordinates in one go, since one NaN or infinity among them spoils it.
    if (!(n.Magnitude() > 1e-12) || !std::isfinite(point[0] + point[1] + point[2])) return KERNEL_ERR_DEGENERATE;
    hd::ensure_started();
    *surface = new_surface(new Geom_Plane(gp_Pnt(point[0], point[1], point[2]), gp_Dir(n)));
    return 0;
}

int KI_trim_sheet_by_planes(int sheet, int n_planes, const int planes[], int keep, int max_pieces, double tolerance,
                            int* n_kept) {
    auto call = HOST_ENTRY(sheet, n_planes, keep, max_pieces);
    call.need(n_kept, "the count output");
    *n_kept = 0;
    int status;
    if (call.status(status)) return status;
    if (n_planes < 1 || (keep != 0 && keep != 1) || max_pieces < 1 || !(tolerance > 0)) return HOST_ERR_BAD_ARGUMENT;
    call.need(planes, "the planes");
    const hd::Body owner = hd::require_body(call, sheet);
    // A solid inside the body makes it more than a sheet. Splitting it and removing faces would
    // leave it open.
    if (TopExp_Explorer(owner->shape, TopAbs_SOLID).More())
        call.fail(KERNEL_ERR_WRONG_ENTITY, "body %d is no sheet", sheet);
    // The planes are looked up and tested before any work starts, so one wrong tag stops the
    // routine with the sheet untouched.
    std::vector<Handle(Geom_Plane)> kernel_planes;
    for (int i = 0; i < n_planes; ++i) {
        Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(surface_of(call, planes[i]));
        if (p.IsNull()) call.fail(KERNEL_ERR_WRONG_ENTITY, "surface %d is no plane", planes[i]);
        kernel_planes.push_back(p);
    }
    hd::ensure_started();
    // Lives outside the work below so that the count goes out in failures too. With more pieces
    // than allowed, the caller learns how many there were.
    int kept_count = 0;
    const int code = answer(call, [&] {
        BRepBuilderAPI_Copy copy(owner->shape);
        hd::NameTable names;
        hd::Named named = hd::name_result(copy.Shape(), {&owner->named()}, &copy, names);
        Bnd_Box box;
        BRepBndLib::Add(copy.Shape(), box);
        // Four times the box's diagonal plus 1. The sheet lies within half a diagonal of the box's
        // centre, so a plane face reaching this far from it covers whatever the plane can meet.
        // For a diagonal of 5 it reaches 21 each way.
        const double reach = 4 * std::sqrt(box.SquareExtent()) + 1;
        TopTools_ListOfShape args, tools;
        args.Append(copy.Shape());
        for (const Handle(Geom_Plane)& p : kernel_planes) {
            // A plane face around the sheet's box: a plane that does not
            // meet the sheet cuts nothing.
            gp_Pnt centre = box.CornerMin().XYZ() * 0.5 + box.CornerMax().XYZ() * 0.5;
            double u = 0, v = 0;
            // The parameters of the centre's foot on the plane. A plane may be given by a point
            // far from the sheet, and a patch around that point could miss it.
            ElSLib::Parameters(p->Pln(), centre, u, v);
            const TopoDS_Face f = BRepBuilderAPI_MakeFace(p->Pln(), u - reach, u + reach, v - reach, v + reach).Face();
            // Each plane is tried by itself first. One that misses fails the whole call, even if
            // the others would cut.
            BRepAlgoAPI_Section meet(copy.Shape(), f);
            if (!meet.IsDone() || !TopExp_Explorer(meet.Shape(), TopAbs_EDGE).More())
                call.fail(KERNEL_ERR_DISJOINT, "a plane misses the sheet");
            tools.Append(f);
        }
        BRepAlgoAPI_Splitter split;
        split.SetNonDestructive(Standard_True);
        split.SetArguments(args);
        split.SetTools(tools);
        // The caller's tolerance, used as the distance at which the splitter takes parts for
        // touching.
        split.SetFuzzyValue(tolerance);
        split.Build();
        if (!split.IsDone() || split.HasErrors()) call.fail(KERNEL_ERR_NOT_DONE, "the sheet cannot be split");
        // Each piece lies wholly on one side of each plane: its centre of
        // area tells which.
        Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
        for (TopExp_Explorer x(split.Shape(), TopAbs_FACE); x.More(); x.Next()) {
            GProp_GProps props;
            BRepGProp::SurfaceProperties(x.Current(), props);
            // May lie off the face when the piece is curved, but a piece on one side of a plane
            // has its centre on that side too.
            const gp_Pnt c = props.CentreOfMass();
            bool inside = true;
            for (const Handle(Geom_Plane)& p : kernel_planes) {
                const gp_Ax3 ax = p->Position();
                // The distance from the plane, positive on the side its normal points to. keep 0
                // wants it above 0, keep 1 wants it not above 0. With the plane z = 0, its normal
                // up and a centre at z = 3, the piece stays for keep 0 and goes for keep 1. A
                // piece must pass for all planes.
                const double d = gp_Vec(ax.Location(), c).Dot(gp_Vec(ax.Direction()));
                if ((keep == 0) != (d > 0)) inside = false;
            }
            if (inside) ++kept_count;
            else reshape->Remove(x.Current());
        }
        // Checked before the reshaping, as a sheet without faces could not be committed.
        if (kept_count == 0) call.fail(KERNEL_ERR_EMPTY_RESULT, "no piece is left on the side kept");
        if (kept_count > max_pieces) call.fail(KERNEL_ERR_NOT_DONE, "%d pieces are left", kept_count);
        // The tags travel in two stages, through the split with the splitter's history and then
        // onto the shape without the dropped pieces.
        hd::Named cut = hd::name_result(split.Shape(), {&named}, &split, names);
        // The removals noted in the loop take effect here, together.
        const TopoDS_Shape result = reshape->Apply(split.Shape());
        hd::Named final_named = hd::name_result(result, {&cut}, nullptr, names);
        if (!BRepCheck_Analyzer(result).IsValid()) call.fail(KERNEL_ERR_INVALID_RESULT, "the sheet would be invalid");
        make_plain(owner, result, std::move(final_named));
    });
    *n_kept = kept_count;
    return code;
}

}  // extern "C"

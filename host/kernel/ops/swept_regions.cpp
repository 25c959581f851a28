// Sweeps of sections (swept_regions.h): the section's curves chained into
// loops, the loops nested into regions, and the kernel's prisms, revolutions,
// lofts and pipes over the regions' faces.
#include "host/kernel/ops/swept_regions.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepAdaptor_CompCurve.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRepPrimAPI_MakeHalfSpace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <BRepBndLib.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gce_MakeCirc.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/step_support.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace hd = host::kernel::detail;

namespace {

using Call = host::Call;
// Turns a section of curves into swept shapes and commits them as one body. The section's objects
// become pieces, pieces that meet are chained, chains become wires, and closed wires in one plane
// are nested into regions with holes. ZQ_SWEEP_regions reports that nesting per object;
// ZQ_SWEEP_make sweeps each chosen region face, or the bare wires for a sheet, and gathers the
// results. A tube skips the section and draws its own ring at the start of the guide. The joining
// tolerance here is shared by chaining, plane finding and the inside tests.
constexpr double kJoin = 1e-6;  // ends of curves closer than this meet
constexpr double kDegrees = std::numbers::pi / 180.0;

// One object of the section: its edges as the object runs.
struct Piece {
    // The edges are in running order, so start belongs to the first edge and end to the last.
    std::vector<TopoDS_Edge> edges;
    gp_Pnt start, end;
};

// The true argument makes the edge's orientation count: for a reversed edge the first vertex is
// where its curve ends.
gp_Pnt first_point(const TopoDS_Edge& e) { return BRep_Tool::Pnt(TopExp::FirstVertex(e, true)); }
gp_Pnt last_point(const TopoDS_Edge& e) { return BRep_Tool::Pnt(TopExp::LastVertex(e, true)); }

// Reads the first string only (per_string[0] objects). A null or empty list gives no pieces rather
// than an error, and the callers decide whether that is a failure.
std::vector<Piece> pieces_of(const Call& call, const ZQ_strings_t* s) {
    std::vector<Piece> out;
    if (!s || s->count <= 0) return out;
    call.need(s->per_string, "the objects per string");
    call.need(s->objects, "the objects");
    for (int j = 0; j < s->per_string[0]; ++j) {
        Piece p;
        hd::object_edges(call, s->objects[j], p.edges);
        if (p.edges.empty()) call.fail(KERNEL_ERR_NOT_DONE, "object %u has no curve", s->objects[j]);
        p.start = first_point(p.edges.front());
        p.end = last_point(p.edges.back());
        out.push_back(std::move(p));
    }
    return out;
}

// A chain of pieces end to end: the pieces in order, each reversed or not.
struct Chain {
    // Each pair is an index into the pieces and whether that piece is run backwards.
    std::vector<std::pair<int, bool>> pieces;
    bool closed = false;
    int first = 0;  // the lowest piece index in it
};

// Grows chains greedily: an unused piece seeds a chain, which is extended from its end until
// nothing fits, then from its start. Every piece lands in exactly one chain. Where three or more
// ends meet at a point, the lowest unused index is taken, so the order of the objects decides the
// branch.
std::vector<Chain> chains_of(const std::vector<Piece>& pieces) {
    std::vector<bool> used(pieces.size(), false);
    std::vector<Chain> out;
    const auto start_of = [&](int i, bool rev) { return rev ? pieces[i].end : pieces[i].start; };
    const auto end_of = [&](int i, bool rev) { return rev ? pieces[i].start : pieces[i].end; };
    for (std::size_t seed = 0; seed < pieces.size(); ++seed) {
        if (used[seed]) continue;
        Chain c;
        // Seeds are tried in rising order and lower indices are already used, so the seed is the
        // lowest index in its chain.
        c.first = static_cast<int>(seed);
        c.pieces.push_back({static_cast<int>(seed), false});
        used[seed] = true;
        // Forward from the seed's end, then backward from its start.
        for (int way = 0; way < 2; ++way) {
            for (;;) {
                // The end being extended: the chain's last point on the first pass, its first
                // point on the second. The opposite end is read below to see whether the two have
                // met.
                const gp_Pnt at = way == 0 ? end_of(c.pieces.back().first, c.pieces.back().second)
                                           : start_of(c.pieces.front().first, c.pieces.front().second);
                const gp_Pnt other = way == 0 ? start_of(c.pieces.front().first, c.pieces.front().second)
                                              : end_of(c.pieces.back().first, c.pieces.back().second);
                if (c.pieces.size() > 1 && at.Distance(other) <= kJoin) {
                    c.closed = true;
                    break;
                }
                // A single piece, such as a full circle, closes on itself. It needs its own test
                // because the one above asks for at least two pieces.
                if (c.pieces.size() == 1 && pieces[seed].start.Distance(pieces[seed].end) <= kJoin) {
                    c.closed = true;
                    break;
                }
                int found = -1;
                bool rev = false;
                for (std::size_t i = 0; i < pieces.size() && found < 0; ++i) {
                    if (used[i]) continue;
                    // For each pass, a is the end that joins without turning the piece. Going
                    // forward that is its start; going backward it is its end. A match on b means
                    // the piece has to be reversed.
                    const gp_Pnt a = way == 0 ? pieces[i].start : pieces[i].end;
                    const gp_Pnt b = way == 0 ? pieces[i].end : pieces[i].start;
                    if (a.Distance(at) <= kJoin) found = static_cast<int>(i);
                    else if (b.Distance(at) <= kJoin) found = static_cast<int>(i), rev = true;
                }
                if (found < 0) break;
                used[found] = true;
                if (way == 0) c.pieces.push_back({found, rev});
                else c.pieces.insert(c.pieces.begin(), {found, rev});
            }
            // A chain closed on the forward pass has no free start left to extend.
            if (c.closed) break;
        }
        out.push_back(std::move(c));
    }
    return out;
}

// Builds the wire in chain order. A reversed piece needs both its edge order and each edge's
// orientation flipped: edges A, B become B reversed, A reversed. This works on a copy, so the
// pieces stay as they were read.
TopoDS_Wire wire_of(const Call& call, const std::vector<Piece>& pieces, const Chain& c) {
    BRepBuilderAPI_MakeWire wire;
    for (const auto& [i, rev] : c.pieces) {
        std::vector<TopoDS_Edge> edges = pieces[i].edges;
        if (rev) {
            std::reverse(edges.begin(), edges.end());
            for (TopoDS_Edge& e : edges) e = TopoDS::Edge(e.Reversed());
        }
        for (const TopoDS_Edge& e : edges) {
            wire.Add(e);
            // Checked after each edge, so the first one that does not connect stops the build.
            if (!wire.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the section's curves do not run end to end");
        }
    }
    return wire.Wire();
}

// The absolute value keeps the face's orientation out of comparisons between loops.
double area_of(const TopoDS_Face& f) {
    GProp_GProps g;
    BRepGProp::SurfaceProperties(f, g);
    return std::fabs(g.Mass());
}

// Makes a planar face from an outer loop and its holes, or a null face when the outer loop bounds
// none. Holes go in reversed because they must run against the outer loop; the orientation fix
// then settles wires that arrived running either way.
TopoDS_Face face_in(const gp_Pln& plane, const TopoDS_Wire& outer, const std::vector<TopoDS_Wire>& holes) {
    BRepBuilderAPI_MakeFace make(plane, outer, Standard_True);
    if (!make.IsDone()) return {};
    for (const TopoDS_Wire& h : holes) make.Add(TopoDS::Wire(h.Reversed()));
    ShapeFix_Face fix(make.Face());
    fix.FixOrientation();
    fix.Perform();
    return TopoDS::Face(fix.Face());
}

// The loops of the section in one plane, with their regions.
struct Regions {
    // Chains and wires run in parallel: wires[i] is built from chains[i], whose entries index
    // pieces. The plane is set only when planar is true.
    std::vector<Piece> pieces;
    std::vector<Chain> chains;
    std::vector<TopoDS_Wire> wires;
    gp_Pln plane;
    bool planar = false;
    // Per region: its outer chain and its holes (indices into chains).
    struct Region {
        int outer = 0;
        std::vector<int> holes;
    };
    std::vector<Region> regions;  // in the section's order
};

// Nests the closed loops by counting how many others hold each one. Even depth starts a region,
// odd depth is a hole in the loop just around it. For three nested squares of areas 100, 36 and 4
// the depths are 0, 1, 2, which gives two regions: the 100 with the 36 as its hole, and the 4 by
// itself.
Regions regions_of(const Call& call, const ZQ_strings_t* section) {
    Regions r;
    r.pieces = pieces_of(call, section);
    if (r.pieces.empty()) call.fail(KERNEL_ERR_NOT_DONE, "the section has no curves");
    r.chains = chains_of(r.pieces);
    for (const Chain& c : r.chains) r.wires.push_back(wire_of(call, r.pieces, c));
    std::vector<int> closed;
    for (std::size_t i = 0; i < r.chains.size(); ++i)
        if (r.chains[i].closed) closed.push_back(static_cast<int>(i));
    // With open chains only there is no plane to find and no region. The wires are still returned
    // and can be swept as sheets.
    if (closed.empty()) return r;
    TopoDS_Compound all;
    BRep_Builder b;
    b.MakeCompound(all);
    for (int i : closed) b.Add(all, r.wires[i]);
    // All closed loops are searched together, and for a plane only, so loops that are each flat
    // but lie in different planes fail here. Open chains are not part of this test.
    BRepLib_FindSurface find(all, kJoin, Standard_True);
    const Handle(Geom_Plane) p = find.Found() ? Handle(Geom_Plane)::DownCast(find.Surface()) : nullptr;
    if (p.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the section's loops lie in no one plane");
    r.plane = p->Pln();
    r.planar = true;
    // Nesting: how many loops hold each loop, and the innermost one.
    std::vector<TopoDS_Face> faces;
    std::vector<double> areas;
    std::vector<Bnd_Box> boxes;
    for (int i : closed) {
        const TopoDS_Face f = face_in(r.plane, r.wires[i], {});
        if (f.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "a loop of the section bounds no face");
        faces.push_back(f);
        areas.push_back(area_of(f));
        Bnd_Box box;
        BRepBndLib::Add(f, box);
        // The box gives a cheap rejection before the classifier. It is widened by the tolerance so
        // that rounding cannot reject a point on its border.
        box.Enlarge(kJoin);
        boxes.push_back(box);
    }
    const std::size_t n = closed.size();
    // Depth, parent, areas, boxes and faces are indexed by position in closed, not by chain, so
    // results go back through closed[] when stored in a region.
    std::vector<int> depth(n, 0), parent(n, -1);
    for (std::size_t a = 0; a < n; ++a) {
        // One point stands for the whole loop, which is enough as long as the loops do not cross
        // each other.
        const gp_Pnt at = first_point(TopoDS::Edge(TopExp_Explorer(r.wires[closed[a]], TopAbs_EDGE).Current()));
        for (std::size_t o = 0; o < n; ++o) {
            // A loop can be held only by one of larger area. This also stops two equal loops from
            // each counting as inside the other.
            if (o == a || areas[o] <= areas[a] || boxes[o].IsOut(at)) continue;
            BRepClass_FaceClassifier inside(faces[o], at, kJoin);
            if (inside.State() != TopAbs_IN) continue;
            ++depth[a];
            // Of all the loops that hold this one, the smallest is its direct parent.
            if (parent[a] < 0 || areas[o] < areas[parent[a]]) parent[a] = static_cast<int>(o);
        }
    }
    for (std::size_t a = 0; a < n; ++a) {
        if (depth[a] % 2 != 0) continue;
        Regions::Region g;
        g.outer = closed[a];
        for (std::size_t h = 0; h < n; ++h)
            if (parent[h] == static_cast<int>(a) && depth[h] == depth[a] + 1) g.holes.push_back(closed[h]);
        r.regions.push_back(std::move(g));
    }
    // Region numbers follow the lowest object index in each outer loop, so they keep to the order
    // in which the section was given.
    std::stable_sort(r.regions.begin(), r.regions.end(), [&](const Regions::Region& x, const Regions::Region& y) {
        return r.chains[x.outer].first < r.chains[y.outer].first;
    });
    return r;
}

TopoDS_Face region_face(const Call& call, const Regions& r, const Regions::Region& g) {
    std::vector<TopoDS_Wire> holes;
    for (int h : g.holes) holes.push_back(r.wires[h]);
    const TopoDS_Face f = face_in(r.plane, r.wires[g.outer], holes);
    if (f.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "a region of the section bounds no face");
    return f;
}

// ---- faces offset in their plane ----

gp_Pln plane_of_face(const TopoDS_Face& f) {
    return Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(f))->Pln();
}

// The loop offset by d in the plane (positive: the area it bounds grows).
TopoDS_Wire offset_loop(const Call& call, const gp_Pln& plane, const TopoDS_Wire& loop, double d) {
    const TopoDS_Face alone = face_in(plane, loop, {});
    if (alone.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "a loop of the section bounds no face");
    BRepOffsetAPI_MakeOffset make(alone, GeomAbs_Intersection);
    make.Perform(d);
    if (!make.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the section cannot be offset by %g", d);
    TopoDS_Wire best;
    // Shrinking can split a loop into several wires, for instance at a narrow waist. The one
    // enclosing the largest area is kept and the rest are dropped.
    double largest = -1;
    for (TopExp_Explorer w(make.Shape(), TopAbs_WIRE); w.More(); w.Next()) {
        const TopoDS_Face f = face_in(plane, TopoDS::Wire(w.Current()), {});
        const double a = f.IsNull() ? 0 : area_of(f);
        if (a > largest) best = TopoDS::Wire(w.Current()), largest = a;
    }
    if (best.IsNull() || !(largest > 0)) call.fail(KERNEL_ERR_NOT_DONE, "the section offset by %g vanishes", d);
    return best;
}

// The face offset by d in its plane (positive: grown): its outer loop
// moved out by d, its holes in by d.
TopoDS_Face offset_face(const Call& call, const TopoDS_Face& face, double d) {
    if (d == 0) return face;
    const gp_Pln plane = plane_of_face(face);
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    std::vector<TopoDS_Wire> holes;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next())
        if (!w.Current().IsSame(outer)) holes.push_back(offset_loop(call, plane, TopoDS::Wire(w.Current()), -d));
    const TopoDS_Face f = face_in(plane, offset_loop(call, plane, outer, d), holes);
    if (f.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the section offset by %g bounds no face", d);
    return f;
}

TopoDS_Shape moved(const TopoDS_Shape& s, const gp_Vec& v) {
    gp_Trsf t;
    t.SetTranslation(v);
    // The last argument asks for a copy of the geometry, so the moved shape does not share it with
    // the original.
    return BRepBuilderAPI_Transform(s, t, Standard_True).Shape();
}

TopoDS_Shape cut(const Call& call, const TopoDS_Shape& a, const TopoDS_Shape& b) {
    BRepAlgoAPI_Cut c(a, b);
    if (!c.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the kernel cannot cut the sweep");
    return c.Shape();
}

// The band between the face offset by the two offsets.
TopoDS_Shape band_of(const Call& call, const TopoDS_Face& face, double o1, double o2) {
    const double lo = std::min(o1, o2), hi = std::max(o1, o2);
    return cut(call, offset_face(call, face, hi), offset_face(call, face, lo));
}

// A loft through two wires (ruled), as a solid or a sheet.
TopoDS_Shape loft(const Call& call, const TopoDS_Wire& a, const TopoDS_Wire& b, bool solid) {
    BRepOffsetAPI_ThruSections make(solid ? Standard_True : Standard_False, Standard_True);
    make.AddWire(a);
    make.AddWire(b);
    make.Build();
    if (!make.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the tapered sides cannot be made");
    return make.Shape();
}

// The middle of the bounding box, not the centroid; it serves to pair up holes.
gp_Pnt centre_of(const TopoDS_Wire& w) {
    Bnd_Box box;
    BRepBndLib::Add(w, box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
}

// The face swept from distance d0 to d1 along dir with the taper: each
// loop offset by -d tan(taper) at distance d.
TopoDS_Shape tapered(const Call& call, const TopoDS_Face& face, const gp_Dir& dir, double d0, double d1, double taper) {
    const double t = std::tan(taper * kDegrees);
    const TopoDS_Face low = TopoDS::Face(moved(offset_face(call, face, -d0 * t), gp_Vec(dir) * d0));
    const TopoDS_Face high = TopoDS::Face(moved(offset_face(call, face, -d1 * t), gp_Vec(dir) * d1));
    // Every loop runs the same way about the plane's normal, so that the
    // ruled sides join matching corners.
    const auto same_way = [&](const TopoDS_Face& on, const TopoDS_Wire& w) {
        return BRepTools::OuterWire(face_in(plane_of_face(on), w, {}));
    };
    const TopoDS_Wire low_outer = BRepTools::OuterWire(low), high_outer = BRepTools::OuterWire(high);
    TopoDS_Shape body = loft(call, same_way(low, low_outer), same_way(high, high_outer), true);
    for (TopExp_Explorer w(low, TopAbs_WIRE); w.More(); w.Next()) {
        const TopoDS_Wire hole = TopoDS::Wire(w.Current());
        if (hole.IsSame(low_outer)) continue;
        // The hole's wire at the top: the one nearest its centre moved up.
        const gp_Pnt c = centre_of(hole).Translated(gp_Vec(dir) * (d1 - d0));
        TopoDS_Wire best;
        double nearest = 0;
        for (TopExp_Explorer u(high, TopAbs_WIRE); u.More(); u.Next()) {
            const TopoDS_Wire h = TopoDS::Wire(u.Current());
            if (h.IsSame(high_outer)) continue;
            const double d = centre_of(h).Distance(c);
            if (best.IsNull() || d < nearest) best = h, nearest = d;
        }
        if (best.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "a hole of the section closes up under the taper");
        body = cut(call, body, loft(call, same_way(low, hole), same_way(high, best), true));
    }
    return body;
}

// ---- trims ----

TopoDS_Shape whole_surface(const Call& call, int face_tag, double big) {
    const TopoDS_Face f = TopoDS::Face(hd::shape_of(call, face_tag));
    const Handle(Geom_Surface) s = BRep_Tool::Surface(f);
    if (const Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(s); !p.IsNull())
        return BRepBuilderAPI_MakeFace(p->Pln()).Face();
    double u0, u1, v0, v1;
    s->Bounds(u0, u1, v0, v1);
    const auto clamp = [&](double& a, double& b) {
        a = std::max(a, -big);
        b = std::min(b, big);
    };
    clamp(u0, u1);
    clamp(v0, v1);
    BRepBuilderAPI_MakeFace make(s, u0, u1, v0, v1, kJoin);
    if (!make.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the trim face's surface cannot be taken whole");
    return make.Face();
}

double volume_of(const TopoDS_Shape& s) {
    GProp_GProps g;
    BRepGProp::VolumeProperties(s, g);
    return std::fabs(g.Mass());
}

// Also writes the length of the box's diagonal when a pointer is given.
gp_Pnt box_centre(const TopoDS_Shape& s, double* diagonal) {
    Bnd_Box box;
    BRepBndLib::Add(s, box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    if (diagonal) *diagonal = gp_Pnt(x0, y0, z0).Distance(gp_Pnt(x1, y1, z1));
    return gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
}

// The extrusion of `swept` (a face or band) cut back to its trim faces.
TopoDS_Shape trimmed(const Call& call, const ZQ_SWEEP_spec_t& s, const TopoDS_Shape& swept, const gp_Dir& given) {
    const int n = s.trim == 3 ? 2 : 1;
    double reach = 0;
    const gp_Pnt here = box_centre(swept, &reach);
    // The way along the direction that the trim sense takes.
    gp_Dir dir = given;
    if (s.trim == 1 || s.trim == 2) {
        if (s.trim_sense & ZQ_SWEEP_TRIM_BY_FACE) {
            // The signed distance along the given direction from the section's centre to the
            // face's. Trim 1 wants the face ahead and trim 2 wants it behind; the direction is
            // turned when the sign says otherwise. A face centre at -5 therefore reverses a trim 1
            // sweep. The against flag is applied afterwards and flips whatever was chosen.
            const double toward =
                gp_Vec(here, box_centre(hd::shape_of(call, s.trims[0]), nullptr)).Dot(gp_Vec(given));
            if ((s.trim == 1 && toward < -kJoin) || (s.trim == 2 && toward > kJoin)) dir.Reverse();
        }
        if (s.trim_sense & ZQ_SWEEP_TRIM_AGAINST) dir.Reverse();
    }
    for (int i = 0; i < n; ++i) {
        double d = 0;
        const gp_Pnt c = box_centre(hd::shape_of(call, s.trims[i]), &d);
        reach = std::max(reach, c.Distance(here) + d);
    }
    // Long enough to pass the trim faces from anywhere on the section. With a section diagonal of
    // 10, a face centre 20 away, a face diagonal of 5 and zero limits, reach is 25 and big is 200.
    const double big = 4 * (reach + std::fabs(s.limits[0]) + std::fabs(s.limits[1])) + 100;
    const double d0 = s.trim == 1 ? s.limits[0] : -big;
    const double d1 = s.trim == 2 ? s.limits[1] : big;
    const TopoDS_Shape start = moved(swept, gp_Vec(dir) * d0);
    BRepPrimAPI_MakePrism prism(start, gp_Vec(dir) * (d1 - d0));
    if (!prism.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the extrusion cannot be made");
    TopoDS_Shape body = prism.Shape();
    for (int i = 0; i < n; ++i) {
        // The face of trim 1 and the second face of trim 3 stop the sweep;
        // the others start it.
        const bool ahead = s.trim == 1 || i == 1;
        // The half space is the side of the surface holding this point, and it is what gets
        // removed: far ahead for a stopping face, far behind for a starting one.
        const gp_Pnt away = here.Translated(gp_Vec(dir) * (ahead ? big : -big));
        const TopoDS_Shape half =
            BRepPrimAPI_MakeHalfSpace(TopoDS::Face(whole_surface(call, s.trims[i], big)), away).Solid();
        // Comparing volumes shows whether the cut did anything. No change means the surface missed
        // the sweep; nothing left means the sweep lay wholly on the removed side. Both count as
        // never reaching the face.
        const double before = volume_of(body);
        body = cut(call, body, half);
        const double after = volume_of(body);
        if (!(after > 1e-9) || std::fabs(before - after) <= 1e-9 * before)
            call.fail(KERNEL_ERR_DISJOINT, "the extrusion never reaches trim face %d", i + 1);
    }
    return body;
}

// ---- the kinds ----

// The angle (degrees, in (0, 360]) from `from` to the middle of the face
// about the axis.
double angle_about(const Call& call, const gp_Ax1& axis, const gp_Pnt& from, int face) {
    const gp_Pnt to = box_centre(hd::shape_of(call, face), nullptr);
    const gp_Vec n(axis.Direction());
    // Drops the part along the axis, leaving the vector square to it, so height along the axis
    // does not affect the angle.
    const auto across = [&](const gp_Pnt& p) {
        const gp_Vec v(axis.Location(), p);
        return v - n * v.Dot(n);
    };
    const gp_Vec a = across(from), b = across(to);
    if (a.Magnitude() < kJoin || b.Magnitude() < kJoin)
        call.fail(KERNEL_ERR_DEGENERATE, "the trim face or the section lies on the axis");
    // AngleWithRef gives a signed angle within half a turn. Adding 360 to those not above zero
    // maps -90 to 270, and 0 to a full turn rather than an empty one.
    double angle = a.AngleWithRef(b, n) / kDegrees;
    if (angle <= 1e-9) angle += 360;
    return angle;
}

gp_Dir unit(const Call& call, const double* d, const char* what) { return hd::direction(call, d, what); }

// Runs before the kind is looked at, so fields that the kind does not use must be finite too.
void need_finite(const Call& call, const ZQ_SWEEP_spec_t& s) {
    std::vector<double> all(s.region, s.region + 3);
    all.insert(all.end(), s.point, s.point + 3);
    all.insert(all.end(), s.direction, s.direction + 3);
    all.insert(all.end(), {s.limits[0], s.limits[1], s.offsets[0], s.offsets[1], s.taper});
    for (double v : all)
        if (!std::isfinite(v)) call.fail(KERNEL_ERR_DEGENERATE, "a number of the sweep is not finite");
}

TopoDS_Wire guide_wire(const Call& call, const ZQ_strings_t* guide) {
    const std::vector<Piece> pieces = pieces_of(call, guide);
    if (pieces.empty()) call.fail(KERNEL_ERR_NOT_DONE, "the sweep has no guide");
    const std::vector<Chain> chains = chains_of(pieces);
    // A gap in the guide leaves more than one chain, and so does a branch. A guide that closes on
    // itself is accepted.
    if (chains.size() != 1) call.fail(KERNEL_ERR_NOT_DONE, "the guide's curves do not run end to end");
    return wire_of(call, pieces, chains[0]);
}

TopoDS_Shape pipe(const Call& call, const TopoDS_Wire& path, const TopoDS_Shape& profile) {
    BRepOffsetAPI_MakePipe make(path, profile);
    make.Build();
    if (!make.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the section cannot be swept along the guide");
    return make.Shape();
}

// What is swept: the regions' faces (the one holding the region point), or
// the loops themselves for a sheet.
std::vector<TopoDS_Shape> profiles_of(const Call& call, const ZQ_SWEEP_spec_t& s, const Regions& r) {
    std::vector<TopoDS_Shape> out;
    const bool faces = s.solid != 0 && !r.regions.empty();
    if (!faces) {
        for (const TopoDS_Wire& w : r.wires) out.push_back(w);
        return out;
    }
    for (const Regions::Region& g : r.regions) {
        const TopoDS_Face f = region_face(call, r, g);
        if (s.region_set) {
            const gp_Pnt p(s.region[0], s.region[1], s.region[2]);
            // Drops the point square onto the section's plane, since it may be given off it: for
            // the plane z = 0, the point (1, 2, 5) is tested as (1, 2, 0). A point in a hole or on
            // a border is not inside the region.
            const gp_Pnt on = p.Translated(gp_Vec(r.plane.Axis().Direction()) *
                                           -gp_Vec(r.plane.Location(), p).Dot(gp_Vec(r.plane.Axis().Direction())));
            BRepClass_FaceClassifier inside(f, on, kJoin);
            if (inside.State() != TopAbs_IN) continue;
        }
        out.push_back(f);
    }
    if (out.empty()) call.fail(KERNEL_ERR_NOT_DONE, "no region of the section holds the region point");
    return out;
}

// Sweeps one profile, a face or a wire. The path is read only in the default case, so it has to be
// filled for a guided sweep; tubes are handled before this is called.
TopoDS_Shape sweep_one(const Call& call, const ZQ_SWEEP_spec_t& s, const TopoDS_Shape& profile, const TopoDS_Wire* path) {
    switch (s.kind) {
    case ZQ_SWEEP_EXTRUDE: {
        const gp_Dir dir = unit(call, s.direction, "direction");
        TopoDS_Shape swept = profile;
        // Two different offsets leave just the band between them, which makes a hollow wall. Equal
        // ones move the whole border of the face instead.
        if (s.offsets[0] != s.offsets[1]) {
            if (profile.ShapeType() != TopAbs_FACE)
                call.fail(KERNEL_ERR_NOT_DONE, "only a closed section takes offsets");
            swept = band_of(call, TopoDS::Face(profile), s.offsets[0], s.offsets[1]);
        } else if (s.offsets[0] != 0 && profile.ShapeType() == TopAbs_FACE) {
            swept = offset_face(call, TopoDS::Face(profile), s.offsets[0]);
        }
        // A trimmed extrusion leaves here because faces set one or both of its ends; the forward
        // check below is for two plain limits.
        if (s.trim != 0) return trimmed(call, s, swept, dir);
        if (!(s.limits[1] > s.limits[0]))
            call.fail(KERNEL_ERR_DEGENERATE, "the limits %g and %g do not run forward", s.limits[0], s.limits[1]);
        if (s.taper != 0) {
            if (swept.ShapeType() == TopAbs_FACE) return tapered(call, TopoDS::Face(swept), dir, s.limits[0], s.limits[1], s.taper);
            if (swept.ShapeType() == TopAbs_WIRE) {
                // A sheet: the loop drawn in by the taper as a face would be.
                const TopoDS_Wire w = TopoDS::Wire(swept);
                const double t = std::tan(s.taper * kDegrees);
                if (BRep_Tool::IsClosed(w)) {
                    const TopoDS_Face f = face_in(Handle(Geom_Plane)::DownCast(BRepLib_FindSurface(w, kJoin, Standard_True).Surface())->Pln(), w, {});
                    const TopoDS_Face a = TopoDS::Face(moved(offset_face(call, f, -s.limits[0] * t), gp_Vec(dir) * s.limits[0]));
                    const TopoDS_Face b = TopoDS::Face(moved(offset_face(call, f, -s.limits[1] * t), gp_Vec(dir) * s.limits[1]));
                    return loft(call, BRepTools::OuterWire(a), BRepTools::OuterWire(b), false);
                }
            }
            call.fail(KERNEL_ERR_NOT_DONE, "an open section cannot be tapered");
        }
        // The profile is moved to the first limit and extruded by the difference: limits 2 and 7
        // give a move of 2 and a length of 5.
        const TopoDS_Shape start = moved(swept, gp_Vec(dir) * s.limits[0]);
        BRepPrimAPI_MakePrism prism(start, gp_Vec(dir) * (s.limits[1] - s.limits[0]));
        if (!prism.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the extrusion cannot be made");
        return prism.Shape();
    }
    case ZQ_SWEEP_REVOLVE: {
        // Limits are in degrees here. Trim angles are measured from the middle of the profile's
        // box, the same zero from which the start rotation below turns the profile.
        double from = s.limits[0], to = s.limits[1];
        if (s.trim != 0) {
            const gp_Ax1 about(gp_Pnt(s.point[0], s.point[1], s.point[2]), unit(call, s.direction, "axis"));
            const gp_Pnt mid = box_centre(profile, nullptr);
            if (s.trim == 3) from = angle_about(call, about, mid, s.trims[0]);
            to = angle_about(call, about, mid, s.trims[s.trim == 3 ? 1 : 0]);
            // The second face must come after the first in the turning direction. Faces at 300 and
            // 40 degrees become 300 and 400, a span of 100 across zero.
            if (s.trim == 3 && to <= from) to += 360;
        }
        const double span = to - from;
        if (!(span > 1e-9) || span > 360 + 1e-9)
            call.fail(KERNEL_ERR_DEGENERATE, "the angles %g and %g are not within a turn", s.limits[0], s.limits[1]);
        const gp_Ax1 axis(gp_Pnt(s.point[0], s.point[1], s.point[2]), unit(call, s.direction, "axis"));
        gp_Trsf turn;
        turn.SetRotation(axis, from * kDegrees);
        const TopoDS_Shape start = BRepBuilderAPI_Transform(profile, turn, Standard_True).Shape();
        // A span just over a full turn passes the check above, so it is capped here to keep the
        // kernel's angle within one turn.
        BRepPrimAPI_MakeRevol revol(start, axis, std::min(span, 360.0) * kDegrees);
        if (!revol.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the revolution cannot be made");
        return revol.Shape();
    }
    default: return pipe(call, *path, profile);
    }
}

TopoDS_Shape tube(const Call& call, const ZQ_SWEEP_spec_t& s, const TopoDS_Wire& path) {
    // The limits carry diameters for a tube, hence the halving below: 10 and 6 give radii 5 and 3,
    // a wall of 2. An inner diameter of 0 gives a solid rod.
    const double outer = s.limits[0], inner = s.limits[1];
    if (!(outer > 0) || inner < 0 || !(inner < outer))
        call.fail(KERNEL_ERR_DEGENERATE, "the diameters %g and %g make no tube", outer, inner);
    BRepAdaptor_CompCurve c(path);
    gp_Pnt p;
    gp_Vec t;
    c.D1(c.FirstParameter(), p, t);
    if (t.Magnitude() < 1e-12) call.fail(KERNEL_ERR_DEGENERATE, "the guide has no direction at its start");
    // The guide's tangent at its start is the normal of the ring's plane, so the section stands
    // square to the path.
    const gp_Ax2 frame(p, gp_Dir(t));
    const TopoDS_Wire ring =
        BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(frame, outer / 2)).Edge()).Wire();
    BRepBuilderAPI_MakeFace face(ring, Standard_True);
    if (inner > 0) {
        const TopoDS_Wire hole =
            BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(frame, inner / 2)).Edge()).Wire();
        face.Add(TopoDS::Wire(hole.Reversed()));
    }
    ShapeFix_Face fix(face.Face());
    fix.FixOrientation();
    fix.Perform();
    return pipe(call, path, fix.Face());
}

// A lone shape is passed through unwrapped; several are grouped side by side in a compound,
// without being fused.
TopoDS_Shape all_of(const std::vector<TopoDS_Shape>& shapes) {
    if (shapes.size() == 1) return shapes[0];
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (const TopoDS_Shape& s : shapes) b.Add(c, s);
    return c;
}

}  // namespace

extern "C" {

void ZQ_SWEEP_regions(const ZQ_strings_t* section, int* n, int** region_of) {
    auto call = HOST_ENTRY(section, n, region_of);
    call.need(section, "the section");
    call.need(n, "the region count");
    call.need(region_of, "the regions of the objects");
    hd::ensure_started();
    hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        const Regions r = regions_of(call, section);
        // Objects start at -1 and keep it when their chain is open. For a square of four lines, a
        // circle inside it and a loose line, the array is 0, 0, 0, 0, 0, -1 and the count is 1.
        std::vector<int> of(r.pieces.size(), -1);
        for (std::size_t g = 0; g < r.regions.size(); ++g) {
            std::vector<int> loops = r.regions[g].holes;
            loops.push_back(r.regions[g].outer);
            for (int c : loops)
                for (const auto& [i, rev] : r.chains[c].pieces) of[i] = static_cast<int>(g);
        }
        // The array comes from SM_alloc and passes to the caller. Both outputs are written last,
        // so a failure while finding the regions leaves them untouched.
        int* out = of.empty() ? nullptr : static_cast<int*>(SM_alloc(of.size() * sizeof(int)));
        std::copy(of.begin(), of.end(), out);
        *n = static_cast<int>(r.regions.size());
        *region_of = out;
    });
}

void ZQ_SWEEP_make(const ZQ_SWEEP_spec_t* spec, int* body) {
    auto call = HOST_ENTRY(spec, body);
    call.need(spec, "the sweep");
    call.need(body, "the body output");
    hd::ensure_started();
    const ZQ_SWEEP_spec_t& s = *spec;
    need_finite(call, s);
    if (s.kind < ZQ_SWEEP_EXTRUDE || s.kind > ZQ_SWEEP_TUBE) call.fail(KERNEL_ERR_BAD_PARAMETER, "sweep kind %d", s.kind);
    // Trims belong to extrusions and revolutions only, and a revolution does not take trim 2.
    // Rejecting the rest here lets the code below use the trim number without testing it again.
    if (s.trim < 0 || s.trim > 3 || (s.trim != 0 && s.kind > ZQ_SWEEP_REVOLVE) ||
        (s.kind == ZQ_SWEEP_REVOLVE && s.trim == 2))
        call.fail(KERNEL_ERR_BAD_PARAMETER, "trim %d of sweep kind %d", s.trim, s.kind);
    *body = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        TopoDS_Wire path;
        // For an extrusion or a revolution the path stays a null wire; its address is still passed
        // on, but those cases do not read it.
        if (s.kind == ZQ_SWEEP_PATH || s.kind == ZQ_SWEEP_TUBE) path = guide_wire(call, s.guide);
        TopoDS_Shape result;
        if (s.kind == ZQ_SWEEP_TUBE) {
            result = tube(call, s, path);
        } else {
            const Regions r = regions_of(call, s.section);
            std::vector<TopoDS_Shape> made;
            for (const TopoDS_Shape& p : profiles_of(call, s, r)) made.push_back(sweep_one(call, s, p, &path));
            result = all_of(made);
        }
        // All regions go into a single commit, so several separate sweeps still give one body
        // handle.
        return hd::commit_checked(call, hd::solid_if_closed(result), "sweep");
    });
}

}  // extern "C"

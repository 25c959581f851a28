// The shell mesher (fem_mesh.h): edges cut first, then each face meshed
// inside its edges' nodes, in the face's parameter plane, as triangles
// refined by longest-edge bisection or as a structured grid of
// quadrilaterals.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/kernel/engine/brep.h"
#include "host/kernel/mesh/fem_mesh.h"
#include "host/kernel/mesh/fem_mesh_detail.h"

namespace hd = host::kernel::detail;

namespace host::kernel::fem {

namespace {

using Uv = std::array<double, 2>;
using Xyz = std::array<double, 3>;

// A face of more points than this is refused: the size asked is too small
// for it to be meshed in memory.
constexpr std::size_t kMaxFacePoints = 20000000;

Xyz fm_point(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }

double fm_dist(const Xyz& a, const Xyz& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The nodes of one edge from its first vertex to its last (the edge's own
// direction) with their curve parameters.
struct FmEdgeCut {
    std::vector<int> nodes;
    std::vector<double> params;
};

// One face's boundary as met along its wires: each loop's points in the
// face's parameters with their nodes, and which consecutive pairs are sides
// along an edge (with that edge and the parameters of its two ends).
struct FmLoop {
    std::vector<int> nodes;
    std::vector<Uv> uv;
    std::vector<int> edge;  // side i (i to i+1): the edge's tag
    std::vector<std::pair<double, double>> side_params;
};

struct FmSide {
    int edge = 0;
    double t0 = 0, t1 = 0;
};

class ShellBuilder {
public:
    ShellBuilder(const Call& call, const ShellSpec& spec) : call_(call), spec_(spec) {}

    detail::ShellResult run(bool want_midsides) {
        if (!(spec_.size > 0) || !std::isfinite(spec_.size))
            call_.fail(KERNEL_ERR_DEGENERATE, "the element size %g is not above 0", spec_.size);
        if (spec_.faces.empty()) call_.fail(KERNEL_ERR_NO_ENTITY, "no face to mesh");
        std::set<int> seen;
        for (int tag : spec_.faces) {
            if (!seen.insert(tag).second) continue;  // a face named twice is meshed once
            hd::Body owner;
            const hd::Sub& sub = hd::require_sub(call_, tag, ZQ_CLASS_FACE, &owner);
            faces_.push_back({tag, TopoDS::Face(sub.shape), owner});
        }
        for (const EdgeDivision& d : spec_.edges) {
            hd::require_sub(call_, d.edge, ZQ_CLASS_EDGE);
            if (d.by_count ? !(d.value >= 1 && d.value == std::floor(d.value) && d.value < 1e7)
                           : !(d.value > 0 && std::isfinite(d.value)))
                call_.fail(KERNEL_ERR_DEGENERATE, "edge %d cannot be cut by %g", d.edge, d.value);
            divisions_[d.edge] = d;
        }
        want_midsides_ = want_midsides;
        count_edges();
        if (spec_.quadrilaterals) even_quad_sides();
        for (auto& [tag, e] : edges_) cut_edge(tag, e);
        for (const FaceIn& f : faces_) {
            if (spec_.quadrilaterals && quad_sides(f)) {
                mesh_quads(f);
            } else {
                mesh_triangles(f);
            }
        }
        return std::move(out_);
    }

private:
    struct FaceIn {
        int tag;
        TopoDS_Face face;
        hd::Body owner;
    };
    struct EdgeIn {
        TopoDS_Edge edge;  // in its own direction
        hd::Body owner;
        int count = 1;
        bool degenerate = false;
        FmEdgeCut cut;
    };

    // ---- edges ----

    void count_edges() {
        for (const FaceIn& f : faces_) {
            for (TopExp_Explorer x(f.face, TopAbs_EDGE); x.More(); x.Next()) {
                const TopoDS_Edge e = TopoDS::Edge(x.Current());
                const int tag = f.owner->tag_of(e);
                if (!tag) call_.fail(KERNEL_ERR_NO_ENTITY, "an edge of face %d has no tag", f.tag);
                if (edges_.count(tag)) continue;
                EdgeIn in;
                in.edge = TopoDS::Edge(e.Oriented(TopAbs_FORWARD));
                in.owner = f.owner;
                in.degenerate = BRep_Tool::Degenerated(in.edge);
                if (!in.degenerate) {
                    const BRepAdaptor_Curve c(in.edge);
                    const double length = GCPnts_AbscissaPoint::Length(c);
                    const auto d = divisions_.find(tag);
                    if (d != divisions_.end() && d->second.by_count) {
                        in.count = static_cast<int>(d->second.value);
                    } else {
                        const double step = d != divisions_.end() ? d->second.value : spec_.size;
                        in.count = std::max(1, static_cast<int>(std::ceil(length / step - 1e-9)));
                    }
                    if (in.count > 10000000) call_.fail(KERNEL_ERR_DEGENERATE, "edge %d would have too many nodes", tag);
                }
                edges_.emplace(tag, std::move(in));
            }
        }
    }

    // The node of a vertex, made on first use.
    int vertex_node(const TopoDS_Vertex& v, const hd::Body& owner) {
        const int tag = owner->tag_of(v);
        if (tag) {
            const auto it = vertex_nodes_.find(tag);
            if (it != vertex_nodes_.end()) return it->second;
        }
        out_.mesh.nodes.push_back({fm_point(BRep_Tool::Pnt(v)), On::vertex, tag});
        const int n = static_cast<int>(out_.mesh.nodes.size()) - 1;
        if (tag) vertex_nodes_[tag] = n;
        return n;
    }

    void cut_edge(int tag, EdgeIn& e) {
        TopoDS_Vertex v0, v1;
        TopExp::Vertices(e.edge, v0, v1);
        double first = 0, last = 0;
        BRep_Tool::Range(e.edge, first, last);
        e.cut.nodes.push_back(vertex_node(v0, e.owner));
        e.cut.params.push_back(first);
        if (!e.degenerate) {
            const BRepAdaptor_Curve c(e.edge);
            const double length = GCPnts_AbscissaPoint::Length(c);
            for (int i = 1; i < e.count; ++i) {
                const GCPnts_AbscissaPoint at(c, length * i / e.count, first);
                if (!at.IsDone()) call_.fail(KERNEL_ERR_NOT_DONE, "edge %d could not be cut", tag);
                const double t = at.Parameter();
                out_.mesh.nodes.push_back({fm_point(c.Value(t)), On::edge, tag});
                e.cut.nodes.push_back(static_cast<int>(out_.mesh.nodes.size()) - 1);
                e.cut.params.push_back(t);
            }
        }
        e.cut.nodes.push_back(vertex_node(v1, e.owner));
        e.cut.params.push_back(last);
    }

    // ---- a face's boundary ----

    std::vector<FmLoop> loops_of(const FaceIn& f) {
        std::vector<FmLoop> loops;
        const TopoDS_Face forward = TopoDS::Face(f.face.Oriented(TopAbs_FORWARD));
        for (TopExp_Explorer w(forward, TopAbs_WIRE); w.More(); w.Next()) {
            FmLoop loop;
            for (BRepTools_WireExplorer x(TopoDS::Wire(w.Current()), forward); x.More(); x.Next()) {
                const TopoDS_Edge e = x.Current();
                const int tag = f.owner->tag_of(e);
                const EdgeIn& in = edges_.at(tag);
                double a = 0, b = 0;
                const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, forward, a, b);
                if (pc.IsNull()) call_.fail(KERNEL_ERR_NOT_DONE, "edge %d has no curve on face %d", tag, f.tag);
                const bool reversed = e.Orientation() == TopAbs_REVERSED;
                const int n = static_cast<int>(in.cut.nodes.size());
                // Every node but the last: the next edge starts there.
                for (int k = 0; k + 1 < n; ++k) {
                    const int i = reversed ? n - 1 - k : k;
                    const int next = reversed ? i - 1 : i + 1;
                    const gp_Pnt2d p = pc->Value(in.cut.params[i]);
                    loop.nodes.push_back(in.cut.nodes[i]);
                    loop.uv.push_back({p.X(), p.Y()});
                    loop.edge.push_back(in.degenerate ? 0 : tag);
                    loop.side_params.emplace_back(in.cut.params[i], in.cut.params[next]);
                }
            }
            if (loop.nodes.size() >= 2) loops.push_back(std::move(loop));
        }
        if (loops.empty()) call_.fail(KERNEL_ERR_NOT_DONE, "face %d has no boundary to mesh", f.tag);
        return loops;
    }

    // ---- quadrilaterals ----

    // The four edges of a planar face bounded by one loop of four edges, in
    // the loop's order with their directions along it (false: not such a
    // face).
    bool quad_edges(const FaceIn& f, std::array<int, 4>& tags, std::array<bool, 4>& reversed) {
        if (BRepAdaptor_Surface(f.face).GetType() != GeomAbs_Plane) return false;
        const TopoDS_Face forward = TopoDS::Face(f.face.Oriented(TopAbs_FORWARD));
        int wires = 0, n = 0;
        for (TopExp_Explorer w(forward, TopAbs_WIRE); w.More(); w.Next()) {
            if (++wires > 1) return false;
            for (BRepTools_WireExplorer x(TopoDS::Wire(w.Current()), forward); x.More(); x.Next()) {
                if (n == 4) return false;
                const int tag = f.owner->tag_of(x.Current());
                if (edges_.at(tag).degenerate) return false;
                tags[n] = tag;
                reversed[n] = x.Current().Orientation() == TopAbs_REVERSED;
                ++n;
            }
        }
        return n == 4 && std::set<int>(tags.begin(), tags.end()).size() == 4;
    }

    // Opposite edges of a face meshed as quadrilaterals get the larger of
    // their two counts (a change may carry on to a neighbouring face).
    void even_quad_sides() {
        for (bool changed = true; changed;) {
            changed = false;
            for (const FaceIn& f : faces_) {
                std::array<int, 4> t{};
                std::array<bool, 4> r{};
                if (!quad_edges(f, t, r)) continue;
                for (int i = 0; i < 2; ++i) {
                    int& a = edges_.at(t[i]).count;
                    int& b = edges_.at(t[i + 2]).count;
                    if (a != b) {
                        a = b = std::max(a, b);
                        changed = true;
                    }
                }
            }
        }
    }

    bool quad_sides(const FaceIn& f) {
        std::array<int, 4> t{};
        std::array<bool, 4> r{};
        return quad_edges(f, t, r);
    }

    // The outward normal of a planar face.
    static gp_Dir plane_normal(const TopoDS_Face& face) {
        const BRepAdaptor_Surface s(face);
        gp_Dir n = s.Plane().Axis().Direction();
        if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
        return n;
    }

    void mesh_quads(const FaceIn& f) {
        std::array<int, 4> tags{};
        std::array<bool, 4> rev{};
        quad_edges(f, tags, rev);
        // Each side's nodes along the loop.
        std::array<std::vector<int>, 4> side;
        for (int i = 0; i < 4; ++i) {
            side[i] = edges_.at(tags[i]).cut.nodes;
            if (rev[i]) std::reverse(side[i].begin(), side[i].end());
        }
        const int nu = static_cast<int>(side[0].size()) - 1, nv = static_cast<int>(side[1].size()) - 1;
        auto at = [&](int n) { return out_.mesh.nodes[n].point; };
        auto bottom = [&](int i) { return side[0][i]; };
        auto right = [&](int j) { return side[1][j]; };
        auto top = [&](int i) { return side[2][nu - i]; };
        auto left = [&](int j) { return side[3][nv - j]; };
        const Xyz p00 = at(bottom(0)), p10 = at(bottom(nu)), p11 = at(top(nu)), p01 = at(top(0));
        std::vector<int> grid((nu + 1) * (nv + 1));
        for (int j = 0; j <= nv; ++j) {
            for (int i = 0; i <= nu; ++i) {
                int& g = grid[j * (nu + 1) + i];
                if (j == 0) { g = bottom(i); continue; }
                if (j == nv) { g = top(i); continue; }
                if (i == 0) { g = left(j); continue; }
                if (i == nu) { g = right(j); continue; }
                // Transfinite interpolation of the four sides (an affine
                // combination of points of the plane stays on it).
                const double s = static_cast<double>(i) / nu, t = static_cast<double>(j) / nv;
                const Xyz b = at(bottom(i)), tp = at(top(i)), l = at(left(j)), r = at(right(j));
                Xyz p{};
                for (int k = 0; k < 3; ++k)
                    p[k] = (1 - t) * b[k] + t * tp[k] + (1 - s) * l[k] + s * r[k] -
                           ((1 - s) * (1 - t) * p00[k] + s * (1 - t) * p10[k] + (1 - s) * t * p01[k] + s * t * p11[k]);
                out_.mesh.nodes.push_back({p, On::face, f.tag});
                g = static_cast<int>(out_.mesh.nodes.size()) - 1;
            }
        }
        const gp_Dir normal = plane_normal(f.face);
        for (int j = 0; j < nv; ++j) {
            for (int i = 0; i < nu; ++i) {
                std::vector<int> q = {grid[j * (nu + 1) + i], grid[j * (nu + 1) + i + 1], grid[(j + 1) * (nu + 1) + i + 1],
                                      grid[(j + 1) * (nu + 1) + i]};
                const Xyz a = at(q[0]), b = at(q[1]), c = at(q[2]), d = at(q[3]);
                const gp_Vec d1(c[0] - a[0], c[1] - a[1], c[2] - a[2]), d2(d[0] - b[0], d[1] - b[1], d[2] - b[2]);
                if (d1.Crossed(d2).Dot(gp_Vec(normal)) < 0) std::swap(q[1], q[3]);
                if (want_midsides_) {
                    // Sides of quadrilaterals lie on the plane: their
                    // midpoints too, edges' sides aside (straight lines).
                    for (int k = 0; k < 4; ++k) straight_midside(q[k], q[(k + 1) % 4], f.tag);
                }
                out_.mesh.elements.push_back({std::move(q), f.tag});
            }
        }
    }

    void straight_midside(int a, int b, int face) {
        const std::uint64_t key = detail::segment_key(a, b);
        if (out_.midsides.count(key)) return;
        const Xyz pa = out_.mesh.nodes[a].point, pb = out_.mesh.nodes[b].point;
        out_.midsides[key] = {{(pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2}, On::face, face};
    }

    // ---- triangles ----

    // The face's own points: its boundary's nodes and those it adds, in the
    // face's parameters scaled to lengths near the middle of the face.
    struct Local {
        std::vector<Uv> uv;      // parameters
        std::vector<Uv> scaled;  // scaled parameters (for shape tests)
        std::vector<Xyz> xyz;
        std::vector<int> node;
    };

    void mesh_triangles(const FaceIn& f) {
        std::vector<FmLoop> loops = loops_of(f);
        const BRepAdaptor_Surface surf(f.face);
        // Scale of the parameters near the middle of the face.
        double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
        for (const FmLoop& l : loops)
            for (const Uv& p : l.uv) {
                u0 = std::min(u0, p[0]), u1 = std::max(u1, p[0]);
                v0 = std::min(v0, p[1]), v1 = std::max(v1, p[1]);
            }
        gp_Pnt mid;
        gp_Vec su, sv;
        surf.D1((u0 + u1) / 2, (v0 + v1) / 2, mid, su, sv);
        const double ku = su.Magnitude() > 1e-12 ? su.Magnitude() : 1, kv = sv.Magnitude() > 1e-12 ? sv.Magnitude() : 1;

        Local loc;
        std::vector<std::vector<int>> polys;  // loops by local index
        std::map<std::pair<int, int>, FmSide> sides;  // boundary sides by local indices (ordered as in the loop)
        for (const FmLoop& l : loops) {
            std::vector<int> poly;
            const int first = static_cast<int>(loc.uv.size());
            const int n = static_cast<int>(l.nodes.size());
            for (int i = 0; i < n; ++i) {
                loc.uv.push_back(l.uv[i]);
                loc.scaled.push_back({l.uv[i][0] * ku, l.uv[i][1] * kv});
                loc.xyz.push_back(out_.mesh.nodes[l.nodes[i]].point);
                loc.node.push_back(l.nodes[i]);
                poly.push_back(first + i);
            }
            for (int i = 0; i < n; ++i)
                sides[{first + i, first + (i + 1) % n}] = {l.edge[i], l.side_params[i].first, l.side_params[i].second};
            polys.push_back(std::move(poly));
        }
        if (loc.uv.size() > kMaxFacePoints / 100)
            call_.fail(KERNEL_ERR_DEGENERATE, "the element size %g is too small for face %d", spec_.size, f.tag);
        std::vector<std::array<int, 3>> tris = triangulate(f, loc, polys);
        std::set<std::uint64_t> fixed;
        for (const auto& s : sides) fixed.insert(detail::segment_key(s.first.first, s.first.second));
        make_delaunay(loc, tris, fixed);
        refine(surf, loc, tris, fixed);

        // Nodes of the face's own points, then the elements.
        for (std::size_t i = 0; i < loc.node.size(); ++i) {
            if (loc.node[i] >= 0) continue;
            out_.mesh.nodes.push_back({loc.xyz[i], On::face, f.tag});
            loc.node[i] = static_cast<int>(out_.mesh.nodes.size()) - 1;
        }
        // Triangles run counter-clockwise in the parameters, that is about
        // the surface's normal: a reversed face turns them.
        const bool turn = f.face.Orientation() == TopAbs_REVERSED;
        for (const auto& t : tris) {
            std::vector<int> e = {loc.node[t[0]], loc.node[t[1]], loc.node[t[2]]};
            // A triangle on a pole (two corners at one node) has no area:
            // its two other sides are one side run both ways.
            if (e[0] == e[1] || e[1] == e[2] || e[2] == e[0]) continue;
            if (turn) std::swap(e[1], e[2]);
            if (want_midsides_) {
                for (int k = 0; k < 3; ++k) {
                    const int a = t[k], b = t[(k + 1) % 3];
                    const std::uint64_t key = detail::segment_key(loc.node[a], loc.node[b]);
                    if (out_.midsides.count(key)) continue;
                    auto s = sides.find({a, b});
                    if (s == sides.end()) s = sides.find({b, a});
                    if (s != sides.end() && s->second.edge) {
                        const EdgeIn& in = edges_.at(s->second.edge);
                        const BRepAdaptor_Curve c(in.edge);
                        const double t0 = s->second.t0, t1 = s->second.t1;
                        const double len = GCPnts_AbscissaPoint::Length(c, std::min(t0, t1), std::max(t0, t1));
                        const GCPnts_AbscissaPoint at(c, len / 2, std::min(t0, t1));
                        const double tm = at.IsDone() ? at.Parameter() : (t0 + t1) / 2;
                        out_.midsides[key] = {fm_point(c.Value(tm)), On::edge, s->second.edge};
                    } else {
                        const gp_Pnt p = surf.Value((loc.uv[a][0] + loc.uv[b][0]) / 2, (loc.uv[a][1] + loc.uv[b][1]) / 2);
                        out_.midsides[key] = {fm_point(p), On::face, f.tag};
                    }
                }
            }
            out_.mesh.elements.push_back({std::move(e), f.tag});
        }
    }

    static double fm_cross(const Uv& o, const Uv& a, const Uv& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    }

    static double fm_area(const Local& loc, const std::vector<int>& poly) {
        double s = 0;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Uv& a = loc.scaled[poly[i]];
            const Uv& b = loc.scaled[poly[(i + 1) % poly.size()]];
            s += a[0] * b[1] - a[1] * b[0];
        }
        return s / 2;
    }

    static bool fm_segments_cross(const Uv& a, const Uv& b, const Uv& c, const Uv& d) {
        const double d1 = fm_cross(a, b, c), d2 = fm_cross(a, b, d), d3 = fm_cross(c, d, a), d4 = fm_cross(c, d, b);
        return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
    }

    // Triangles (counter-clockwise in the scaled parameters) filling the
    // outer loop less the holes: the holes are joined to the outer loop by
    // bridges, and the one polygon is cut into ears.
    std::vector<std::array<int, 3>> triangulate(const FaceIn& f, const Local& loc, std::vector<std::vector<int>> polys) {
        std::size_t outer = 0;
        for (std::size_t i = 1; i < polys.size(); ++i)
            if (std::abs(fm_area(loc, polys[i])) > std::abs(fm_area(loc, polys[outer]))) outer = i;
        std::swap(polys[0], polys[outer]);
        if (fm_area(loc, polys[0]) < 0) std::reverse(polys[0].begin(), polys[0].end());
        for (std::size_t i = 1; i < polys.size(); ++i)
            if (fm_area(loc, polys[i]) > 0) std::reverse(polys[i].begin(), polys[i].end());
        // Holes from the rightmost in.
        auto right_most = [&](const std::vector<int>& p) {
            std::size_t k = 0;
            for (std::size_t i = 1; i < p.size(); ++i)
                if (loc.scaled[p[i]][0] > loc.scaled[p[k]][0]) k = i;
            return k;
        };
        std::vector<std::size_t> order;
        for (std::size_t i = 1; i < polys.size(); ++i) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return loc.scaled[polys[a][right_most(polys[a])]][0] > loc.scaled[polys[b][right_most(polys[b])]][0];
        });
        std::vector<int> poly = polys[0];
        for (std::size_t hi : order) {
            const std::vector<int>& hole = polys[hi];
            const std::size_t hk = right_most(hole);
            const Uv& hp = loc.scaled[hole[hk]];
            // The nearest vertex of the polygon that the hole's point sees.
            std::size_t best = poly.size();
            double best_d = 1e300;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const Uv& q = loc.scaled[poly[i]];
                const double d = (q[0] - hp[0]) * (q[0] - hp[0]) + (q[1] - hp[1]) * (q[1] - hp[1]);
                if (d >= best_d) continue;
                bool clear = true;
                auto blocked = [&](const std::vector<int>& p) {
                    for (std::size_t k = 0; k < p.size() && clear; ++k)
                        if (fm_segments_cross(hp, q, loc.scaled[p[k]], loc.scaled[p[(k + 1) % p.size()]])) clear = false;
                };
                blocked(poly);
                for (std::size_t o : order) blocked(polys[o]);
                if (clear) best = i, best_d = d;
            }
            if (best == poly.size()) call_.fail(KERNEL_ERR_NOT_DONE, "a hole of face %d could not be joined", f.tag);
            std::vector<int> joined(poly.begin(), poly.begin() + static_cast<long>(best) + 1);
            for (std::size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(hk + k) % hole.size()]);
            joined.insert(joined.end(), poly.begin() + static_cast<long>(best), poly.end());
            poly = std::move(joined);
        }
        // Ears: a convex corner whose triangle holds no other corner is cut
        // off, the search going on from there (the flips that follow make
        // the triangles Delaunay whichever ears were cut).
        std::vector<std::array<int, 3>> tris;
        std::size_t i = 0, misses = 0;
        while (poly.size() > 3) {
            const std::size_t n = poly.size();
            if (misses > n) call_.fail(KERNEL_ERR_NOT_DONE, "face %d could not be cut into triangles", f.tag);
            i %= n;
            const int a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
            const Uv &pa = loc.scaled[a], &pb = loc.scaled[b], &pc = loc.scaled[c];
            const double cr = fm_cross(pa, pb, pc);
            bool ear = cr > 1e-14 * (1 + std::abs(pa[0]) + std::abs(pa[1]));
            for (std::size_t k = 0; k < n && ear; ++k) {
                const int p = poly[k];
                if (p == a || p == b || p == c) continue;
                const Uv& pp = loc.scaled[p];
                if ((pp == pa) || (pp == pb) || (pp == pc)) continue;
                if (fm_cross(pa, pb, pp) >= 0 && fm_cross(pb, pc, pp) >= 0 && fm_cross(pc, pa, pp) >= 0) ear = false;
            }
            if (!ear) {
                ++i;
                ++misses;
                continue;
            }
            tris.push_back({a, b, c});
            poly.erase(poly.begin() + static_cast<long>(i));
            misses = 0;
            if (i > 0) --i;
        }
        if (poly.size() == 3 && fm_cross(loc.scaled[poly[0]], loc.scaled[poly[1]], loc.scaled[poly[2]]) > 0)
            tris.push_back({poly[0], poly[1], poly[2]});
        return tris;
    }

    // Whether d lies inside the circle through a, b, c (counter-clockwise).
    static bool in_circle(const Uv& a, const Uv& b, const Uv& c, const Uv& d) {
        const double ax = a[0] - d[0], ay = a[1] - d[1], bx = b[0] - d[0], by = b[1] - d[1], cx = c[0] - d[0],
                     cy = c[1] - d[1];
        const double det = (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
                           (cx * cx + cy * cy) * (ax * by - bx * ay);
        const double scale = (ax * ax + ay * ay + bx * bx + by * by + cx * cx + cy * cy);
        return det > 1e-12 * scale * scale;
    }

    // Flips sides that are not boundary until every pair of triangles is
    // Delaunay in the scaled parameters (the triangulation constrained by
    // the boundary).
    static void make_delaunay(const Local& loc, std::vector<std::array<int, 3>>& tris, const std::set<std::uint64_t>& fixed) {
        for (int pass = 0; pass < 200; ++pass) {
            std::unordered_map<std::uint64_t, std::vector<std::pair<int, int>>> around;  // side -> (triangle, corner)
            for (int t = 0; t < static_cast<int>(tris.size()); ++t)
                for (int k = 0; k < 3; ++k)
                    around[detail::segment_key(tris[t][k], tris[t][(k + 1) % 3])].emplace_back(t, k);
            std::vector<bool> touched(tris.size(), false);
            bool flipped = false;
            for (const auto& [key, ts] : around) {
                if (ts.size() != 2 || fixed.count(key)) continue;
                const auto [t1, k1] = ts[0];
                const auto [t2, k2] = ts[1];
                if (touched[t1] || touched[t2]) continue;
                const int a = tris[t1][k1], b = tris[t1][(k1 + 1) % 3], c = tris[t1][(k1 + 2) % 3];
                const int d = tris[t2][(k2 + 2) % 3];
                if (tris[t2][k2] != b || tris[t2][(k2 + 1) % 3] != a) continue;  // not a matching pair
                const Uv &pa = loc.scaled[a], &pb = loc.scaled[b], &pc = loc.scaled[c], &pd = loc.scaled[d];
                if (!in_circle(pa, pb, pc, pd)) continue;
                // The new pair (c, a, d) and (d, b, c) must both be proper.
                if (fm_cross(pc, pa, pd) <= 0 || fm_cross(pd, pb, pc) <= 0) continue;
                tris[t1] = {c, a, d};
                tris[t2] = {d, b, c};
                touched[t1] = touched[t2] = true;
                flipped = true;
            }
            if (!flipped) return;
        }
    }

    // Longest-edge bisection: the longest side in space above the limit
    // (boundary sides excepted: they keep their edges' nodes) is cut at the
    // middle of its parameters, the new point put on the surface, and both
    // triangles beside it split in two; until no side is longer. The limit
    // is the size, or the face's longest boundary side when that is longer
    // (an edge cut into fewer pieces than the size asks): a triangle on
    // such a side has another side at least half as long, which a cut would
    // only move to a new apex, without end.
    void refine(const BRepAdaptor_Surface& surf, Local& loc, std::vector<std::array<int, 3>>& tris,
                const std::set<std::uint64_t>& fixed) {
        double longest_fixed = 0;
        for (const std::uint64_t key : fixed) {
            const int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xffffffffu);
            longest_fixed = std::max(longest_fixed, fm_dist(loc.xyz[a], loc.xyz[b]));
        }
        const double limit = std::max(spec_.size, longest_fixed) * (1 + 1e-9);
        std::unordered_map<std::uint64_t, std::vector<int>> around;
        for (int t = 0; t < static_cast<int>(tris.size()); ++t)
            for (int k = 0; k < 3; ++k) around[detail::segment_key(tris[t][k], tris[t][(k + 1) % 3])].push_back(t);
        using Item = std::pair<double, std::uint64_t>;
        std::priority_queue<Item> queue;
        auto offer = [&](int a, int b) {
            const std::uint64_t key = detail::segment_key(a, b);
            if (fixed.count(key)) return;
            // The length along the surface, as far as the side's middle
            // shows it: a side across a whole period (a sphere's seam to
            // seam) has ends that meet in space but a middle far away.
            double len = fm_dist(loc.xyz[a], loc.xyz[b]);
            if (len <= limit) {
                const Xyz mid = fm_point(surf.Value((loc.uv[a][0] + loc.uv[b][0]) / 2, (loc.uv[a][1] + loc.uv[b][1]) / 2));
                len = std::max(len, fm_dist(loc.xyz[a], mid) + fm_dist(mid, loc.xyz[b]));
            }
            if (len > limit) queue.emplace(len, key);
        };
        for (const auto& entry : around) {
            const int a = static_cast<int>(entry.first >> 32), b = static_cast<int>(entry.first & 0xffffffffu);
            offer(a, b);
        }
        while (!queue.empty()) {
            const std::uint64_t key = queue.top().second;
            queue.pop();
            const auto it = around.find(key);
            if (it == around.end()) continue;  // split already
            const std::vector<int> ts = it->second;
            around.erase(it);
            const int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xffffffffu);
            const Uv uv = {(loc.uv[a][0] + loc.uv[b][0]) / 2, (loc.uv[a][1] + loc.uv[b][1]) / 2};
            const int m = static_cast<int>(loc.uv.size());
            loc.uv.push_back(uv);
            loc.scaled.push_back({(loc.scaled[a][0] + loc.scaled[b][0]) / 2, (loc.scaled[a][1] + loc.scaled[b][1]) / 2});
            loc.xyz.push_back(fm_point(surf.Value(uv[0], uv[1])));
            loc.node.push_back(-1);
            if (loc.uv.size() > kMaxFacePoints)
                call_.fail(KERNEL_ERR_DEGENERATE, "the element size %g is too small for the faces", spec_.size);
            for (int t : ts) {
                // Rotate the triangle so that it reads (p, q, r) with pq the side cut.
                std::array<int, 3> tri = tris[t];
                while (detail::segment_key(tri[0], tri[1]) != key) tri = {tri[1], tri[2], tri[0]};
                const int p = tri[0], q = tri[1], r = tri[2];
                const int t2 = static_cast<int>(tris.size());
                tris[t] = {p, m, r};
                tris.push_back({m, q, r});
                auto& qr = around[detail::segment_key(q, r)];
                std::replace(qr.begin(), qr.end(), t, t2);
                around[detail::segment_key(p, m)].push_back(t);
                around[detail::segment_key(m, q)].push_back(t2);
                auto& mr = around[detail::segment_key(m, r)];
                mr.push_back(t);
                mr.push_back(t2);
                offer(m, r);
            }
            offer(a, m);
            offer(m, b);
        }
    }

    const Call& call_;
    const ShellSpec& spec_;
    bool want_midsides_ = false;
    std::vector<FaceIn> faces_;
    std::map<int, EdgeDivision> divisions_;
    std::map<int, EdgeIn> edges_;
    std::unordered_map<int, int> vertex_nodes_;
    detail::ShellResult out_;
};

}  // namespace

namespace detail {

ShellResult mesh_shell_faces(const Call& call, const ShellSpec& spec, bool want_midsides) {
    hd::ensure_started();
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] { return ShellBuilder(call, spec).run(want_midsides); });
}

}  // namespace detail

Mesh mesh_shells(const ShellSpec& spec) {
    const Call call("FEM_mesh_shells", nullptr);
    return detail::mesh_shell_faces(call, spec, false).mesh;
}

}  // namespace host::kernel::fem

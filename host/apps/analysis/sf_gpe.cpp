// The planar mesh structure of a facetted sheet (sf_gpe.h): ids into a
// table of the service, dropped at a reset.
#include "host/apps/analysis/sf_gpe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/kernel/measure/measure.h"
#include "host/kernel/mesh/facet.h"

namespace {

using GpeVec = std::array<double, 3>;

// One planar mesh. GPE_create sets the model and leaves the rest empty, so both runs count 0 until
// GPE_build has filled them. Positions run straight through nodes: with boundary 4 and five nodes,
// positions 0 to 3 are boundary nodes and position 4 is the first interior one.
struct Gpe {
    unsigned int model = 0;
    std::vector<GPE_node_t> nodes;  // run 0, then run 1
    std::size_t boundary = 0;       // the length of run 0
};

// next counts up and GPE_delete does not turn it back, so a deleted id is not handed out again
// while this table lives. The two test settings wait here for the next build, whichever GPE that
// is for.
struct Gpes {
    std::map<int, Gpe> gpes;
    int next = 1;
    bool reverse_next = false;                        // tests: the next build turns its first facet over
    std::map<int, std::array<double, 2>> place_next;  // tests: node number -> point of the next build
};
Gpes& gpes() { return host::service_state<Gpes>("GPEs"); }
const bool gpes_registered = (gpes(), true);  // reset from the start

Gpe& gpe_of(const host::Call& call, int gpe) {
    const auto it = gpes().gpes.find(gpe);
    if (it == gpes().gpes.end()) call.fail(GPE_ERR_NO_GPE, "%d is no GPE", gpe);
    return it->second;
}

double gpe_dot(const GpeVec& a, const GpeVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
GpeVec gpe_cross(const GpeVec& a, const GpeVec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double gpe_length(const GpeVec& a) { return std::sqrt(gpe_dot(a, a)); }

// How the nodes of one face are laid out in the plane.
struct GpeLayout {
    bool planar = false;
    GpeVec origin{}, x{}, y{}, n{};  // planar: the face's frame
    double su = 1, sv = 1;           // curved: lengths of dS/du and dS/dv
    double sign = 1;                 // curved: -1 when the face is reversed against its surface
};

GpeLayout layout_of(const host::Call& call, unsigned int face, const std::array<double, 2>& middle) {
    double uv[2] = {middle[0], middle[1]};
    double point[3], du[3], dv[3], duu[3], dvv[3], normal[3], radii[2];
    if (MODL_ask_face_props(face, uv, point, du, dv, duu, dvv, normal, radii) != 0)
        call.fail(GPE_ERR_FACE_GEOMETRY, "face %u has no geometry to lay out", face);
    GpeLayout l;
    const GpeVec a{du[0], du[1], du[2]}, b{dv[0], dv[1], dv[2]}, n{normal[0], normal[1], normal[2]};
    l.planar = radii[0] == 0 && radii[1] == 0;
    l.su = gpe_length(a);
    l.sv = gpe_length(b);
    // dS/du x dS/dv is the surface's own normal. Where it points against the face's normal, v has
    // to be negated, or facets that run counter-clockwise seen from outside would come out
    // clockwise.
    l.sign = gpe_dot(gpe_cross(a, b), n) < 0 ? -1 : 1;
    l.origin = {point[0], point[1], point[2]};
    l.n = n;
    if (l.su > 0) l.x = {a[0] / l.su, a[1] / l.su, a[2] / l.su};
    // n x x completes a right-handed frame: with n = (0, 0, 1) and x = (1, 0, 0), y is (0, 1, 0).
    // Swapping the factors would mirror the whole layout.
    l.y = gpe_cross(n, l.x);
    return l;
}

void build_gpe(const host::Call& call, Gpe& g) {
    host::facet::Content c;
    if (!host::facet::content(g.model, c))
        call.fail(GPE_ERR_NOT_FACETED_BODY, "the facetted model %u is gone", g.model);
    // The middle of each face's parameters.
    std::map<int, std::array<double, 4>> boxes;  // face id -> u0, u1, v0, v1
    // First pass: the facets are all checked for a face before any node is laid, so a build that
    // fails here leaves the nodes of an earlier one in place. It also gives each face met its
    // parameter box, which boxes.at below relies on.
    for (const host::facet::FacetRow& f : c.facets) {
        if (f.face < 0 || static_cast<std::size_t>(f.face) >= c.faces.size() ||
            c.faces[static_cast<std::size_t>(f.face)] == 0)
            call.fail(GPE_ERR_NO_FACE, "facet %d lies on no face", f.id);
        auto [it, fresh] = boxes.try_emplace(
            f.face, std::array<double, 4>{f.params[0][0], f.params[0][0], f.params[0][1], f.params[0][1]});
        (void)fresh;
        for (const auto& p : f.params) {
            it->second[0] = std::min(it->second[0], p[0]);
            it->second[1] = std::max(it->second[1], p[0]);
            it->second[2] = std::min(it->second[2], p[1]);
            it->second[3] = std::max(it->second[3], p[1]);
        }
    }
    std::map<int, GpeLayout> layouts;
    // Lays a face out at its first use and keeps the answer. A box of u 0 to 4 and v 1 to 3 is
    // asked at (2, 2). References into a std::map stay valid as more faces are added, and the
    // pointer first below depends on that.
    const auto layout = [&](int face) -> const GpeLayout& {
        auto it = layouts.find(face);
        if (it == layouts.end()) {
            const std::array<double, 4>& box = boxes.at(face);
            it = layouts
                     .emplace(face, layout_of(call, c.faces[static_cast<std::size_t>(face)],
                                              {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2}))
                     .first;
        }
        return it->second;
    };
    // Each used vertex: its point in the plane (from its first facet) and
    // whether it ends an edge with no facet beyond.
    const std::size_t nv = c.points.size();
    std::vector<char> used(nv, 0), boundary(nv, 0);
    std::vector<GpeVec> laid(nv, GpeVec{});
    const GpeLayout* first = c.facets.empty() ? nullptr : &layout(c.facets.front().face);
    for (const host::facet::FacetRow& f : c.facets) {
        const std::size_t k = f.vertices.size();
        for (std::size_t i = 0; i < k; ++i) {
            const auto v = static_cast<std::size_t>(f.vertices[i]);
            // Edge i runs from vertex i to the next one round the facet. Both ends are marked
            // before the test of used, since a vertex may have been laid by an earlier facet in
            // which it touched no open edge.
            if (f.adjacent[i] < 0) boundary[v] = boundary[static_cast<std::size_t>(f.vertices[(i + 1) % k])] = 1;
            if (used[v]) continue;
            used[v] = 1;
            // The first face decides for the whole sheet. If it is planar, its one frame serves
            // the nodes of the other faces too, so coplanar faces fit together without a jump.
            // Inside this loop there is a facet, so first is not null.
            if (first->planar) {
                const GpeVec& p = c.points[v];
                const GpeVec d{p[0] - first->origin[0], p[1] - first->origin[1], p[2] - first->origin[2]};
                laid[v] = {gpe_dot(d, first->x), gpe_dot(d, first->y), gpe_dot(d, first->n)};
            } else {
                const GpeLayout& l = layout(f.face);
                // Curved: the scales are those of this facet's own face. With su 2, sv 3 and sign
                // -1, parameters (0.5, 1) give (1, -3, 0).
                laid[v] = {f.params[i][0] * l.su, l.sign * f.params[i][1] * l.sv, 0};
            }
        }
    }
    if (gpes().reverse_next && !c.facets.empty() && c.facets.front().vertices.size() >= 3) {
        gpes().reverse_next = false;
        const std::vector<int>& t = c.facets.front().vertices;
        const GpeVec& a = laid[static_cast<std::size_t>(t[0])];
        const GpeVec& b = laid[static_cast<std::size_t>(t[1])];
        GpeVec& p = laid[static_cast<std::size_t>(t[2])];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        // s places the foot of the perpendicular from p on the line through a and b, and the
        // mirrored point is twice the foot less p. For a = (0, 0), b = (2, 0), p = (1, 1): s is
        // 0.5, the foot (1, 0), the result (1, -1).
        const double s = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy);
        p[0] = 2 * (a[0] + s * dx) - p[0];
        p[1] = 2 * (a[1] + s * dy) - p[1];
    }
    for (const auto& [number, at] : gpes().place_next)
        if (number >= 0 && static_cast<std::size_t>(number) < nv) {
            laid[static_cast<std::size_t>(number)][0] = at[0];
            laid[static_cast<std::size_t>(number)][1] = at[1];
        }
    gpes().place_next.clear();
    std::vector<GPE_node_t> nodes;
    // Two passes over the vertices keep the numbers ascending within a run. If vertices 0 to 4 are
    // used and 2 is the one interior vertex, the nodes are 0, 1, 3, 4, 2 and boundary is 4.
    for (int run = GPE_BOUNDARY_RUN; run <= GPE_INTERIOR_RUN; ++run) {
        for (std::size_t v = 0; v < nv; ++v) {
            if (!used[v] || (boundary[v] != 0) != (run == GPE_BOUNDARY_RUN)) continue;
            GPE_node_t node{static_cast<int>(v), {laid[v][0], laid[v][1], laid[v][2]}};
            nodes.push_back(node);
        }
        if (run == GPE_BOUNDARY_RUN) g.boundary = nodes.size();
    }
    g.nodes = std::move(nodes);
}

}  // namespace

namespace host::analysis {
int live_gpes() { return static_cast<int>(gpes().gpes.size()); }
void reverse_first_triangle_of_next_gpe() { gpes().reverse_next = true; }
void place_nodes_of_next_gpe(const std::map<int, std::array<double, 2>>& points) { gpes().place_next = points; }
}  // namespace host::analysis

extern "C" {

int GPE_create(unsigned int model, unsigned int faceted_body, int option_1, int option_2, int option_3) {
    auto call = HOST_ENTRY(model, faceted_body, option_1, option_2);
    if (option_1 != 0 || option_2 != 0 || option_3 != 0)
        call.fail(GPE_ERR_BAD_OPTION, "options %d, %d, %d", option_1, option_2, option_3);
    if (!host::facet::is_model(model) || faceted_body != model)
        call.fail(GPE_ERR_NOT_FACETED_BODY, "%u is no facetted model of %u", faceted_body, model);
    Gpes& all = gpes();
    const int id = all.next++;
    all.gpes[id].model = model;
    return id;
}

void GPE_build(int gpe) {
    auto call = HOST_ENTRY(gpe);
    Gpe& g = gpe_of(call, gpe);
    build_gpe(call, g);
}

int GPE_ask_node_run(int gpe, int run, const GPE_node_t** nodes) {
    auto call = HOST_ENTRY(gpe, run, nodes);
    call.need(nodes, "the nodes output");
    const Gpe& g = gpe_of(call, gpe);
    if (run != GPE_BOUNDARY_RUN && run != GPE_INTERIOR_RUN) call.fail(HOST_ERR_BAD_ARGUMENT, "run %d", run);
    const std::size_t from = run == GPE_BOUNDARY_RUN ? 0 : g.boundary;
    const std::size_t to = run == GPE_BOUNDARY_RUN ? g.boundary : g.nodes.size();
    std::size_t count = to - from;
    // A test may script a shorter run (its first nodes).
    if (int st; call.status(st)) count = std::min(count, static_cast<std::size_t>(std::max(st, 0)));
    *nodes = count > 0 ? g.nodes.data() + from : nullptr;
    return static_cast<int>(count);
}

const double* GPE_ask_node_point(int gpe, int position) {
    auto call = HOST_ENTRY(gpe, position);
    const Gpe& g = gpe_of(call, gpe);
    // A position outside the nodes answers null instead of raising, so a caller can count up until
    // null comes.
    if (position < 0 || static_cast<std::size_t>(position) >= g.nodes.size()) return nullptr;
    return g.nodes[static_cast<std::size_t>(position)].point;
}

void GPE_delete(int gpe) {
    auto call = HOST_ENTRY(gpe);
    // Looked up for its check alone: an unknown id raises here, where erase would pass it over
    // silently.
    gpe_of(call, gpe);
    gpes().gpes.erase(gpe);
}

}  // extern "C"

// Hand-made deck models of boxes for the solver's tests and benchmark: a
// box cut into nx x ny x nz bricks, each brick into six tetrahedra around
// its diagonal (neighbours share their faces), 10-node elements with a
// midside node on every edge.
#ifndef TESTS_HOST_APPS_ANALYSIS_DECK_BOX_H
#define TESTS_HOST_APPS_ANALYSIS_DECK_BOX_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "host/apps/analysis/sf_deck.h"

namespace deck_box {

using host::analysis::DeckElement;
using host::analysis::DeckElementKind;
using host::analysis::DeckModel;
using host::analysis::DeckNode;

struct Box {
    double lx = 1, ly = 1, lz = 1;
    int nx = 1, ny = 1, nz = 1;
    bool quadratic = false;
};

// Fills nodes and elements (material 1) of the model.
inline void mesh_box(DeckModel& m, const Box& b) {
    auto corner = [&](int i, int j, int k) { return 1 + i + (b.nx + 1) * (j + (b.ny + 1) * k); };
    for (int k = 0; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                m.nodes.push_back({corner(i, j, k), {b.lx * i / b.nx, b.ly * j / b.ny, b.lz * k / b.nz}});
    std::map<std::pair<int, int>, int> mids;
    auto midside = [&](int a, int c) {
        const std::pair<int, int> key{std::min(a, c), std::max(a, c)};
        auto it = mids.find(key);
        if (it != mids.end()) return it->second;
        const auto& pa = m.nodes[static_cast<std::size_t>(a - 1)].x;
        const auto& pc = m.nodes[static_cast<std::size_t>(c - 1)].x;
        const int id = static_cast<int>(m.nodes.size()) + 1;
        m.nodes.push_back({id, {(pa[0] + pc[0]) / 2, (pa[1] + pc[1]) / 2, (pa[2] + pc[2]) / 2}});
        mids[key] = id;
        return id;
    };
    static constexpr int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    int next = 1;
    for (int k = 0; k < b.nz; ++k)
        for (int j = 0; j < b.ny; ++j)
            for (int i = 0; i < b.nx; ++i)
                for (const auto& p : perms) {
                    std::array<int, 3> at{i, j, k};
                    std::array<int, 4> t{};
                    t[0] = corner(at[0], at[1], at[2]);
                    for (int s = 0; s < 3; ++s) {
                        ++at[static_cast<std::size_t>(p[s])];
                        t[static_cast<std::size_t>(s + 1)] = corner(at[0], at[1], at[2]);
                    }
                    // Positive volume: det[b - a, c - a, d - a] > 0.
                    auto x = [&](int n) { return m.nodes[static_cast<std::size_t>(n - 1)].x; };
                    const auto a = x(t[0]), u = x(t[1]), v = x(t[2]), w = x(t[3]);
                    const double d1[3] = {u[0] - a[0], u[1] - a[1], u[2] - a[2]};
                    const double d2[3] = {v[0] - a[0], v[1] - a[1], v[2] - a[2]};
                    const double d3[3] = {w[0] - a[0], w[1] - a[1], w[2] - a[2]};
                    const double det = d1[0] * (d2[1] * d3[2] - d2[2] * d3[1]) -
                                       d1[1] * (d2[0] * d3[2] - d2[2] * d3[0]) +
                                       d1[2] * (d2[0] * d3[1] - d2[1] * d3[0]);
                    if (det < 0) std::swap(t[1], t[2]);
                    DeckElement e;
                    e.id = next++;
                    e.kind = b.quadratic ? DeckElementKind::tet10 : DeckElementKind::tet4;
                    e.nodes.assign(t.begin(), t.end());
                    e.material = 1;
                    if (b.quadratic) {
                        static constexpr int edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
                        for (const auto& ed : edges)
                            e.nodes.push_back(midside(t[static_cast<std::size_t>(ed[0])], t[static_cast<std::size_t>(ed[1])]));
                    }
                    m.elements.push_back(std::move(e));
                }
}

// The consistent nodal forces of a pressure p (force along +x) on the
// box's face x = lx: a 3-node triangle gives each corner a third of p A; a
// 6-node one gives its midside nodes a third each and its corners nothing.
inline void load_end_face(DeckModel& m, double lx, double p, int case_id) {
    std::map<int, double> fx;
    auto on_face = [&](int n) { return std::abs(m.nodes[static_cast<std::size_t>(n - 1)].x[0] - lx) < 1e-9 * lx; };
    static constexpr int faces[4][3] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
    static constexpr int face_mids[4][3] = {{4, 5, 6}, {4, 8, 7}, {5, 9, 8}, {6, 9, 7}};
    for (const DeckElement& e : m.elements)
        for (int f = 0; f < 4; ++f) {
            const int a = e.nodes[static_cast<std::size_t>(faces[f][0])], b = e.nodes[static_cast<std::size_t>(faces[f][1])],
                      c = e.nodes[static_cast<std::size_t>(faces[f][2])];
            if (!on_face(a) || !on_face(b) || !on_face(c)) continue;
            auto x = [&](int n) { return m.nodes[static_cast<std::size_t>(n - 1)].x; };
            const auto pa = x(a), pb = x(b), pc = x(c);
            const double area = std::abs((pb[1] - pa[1]) * (pc[2] - pa[2]) - (pb[2] - pa[2]) * (pc[1] - pa[1])) / 2;
            if (e.nodes.size() == 4) {
                for (int n : {a, b, c}) fx[n] += p * area / 3;
            } else {
                for (int k = 0; k < 3; ++k) fx[e.nodes[static_cast<std::size_t>(face_mids[f][k])]] += p * area / 3;
            }
        }
    for (const auto& [n, f] : fx) m.forces.push_back({case_id, n, {f, 0, 0}});
}

}  // namespace deck_box

#endif

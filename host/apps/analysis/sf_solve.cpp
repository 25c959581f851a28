// The built-in solver (sf_deck.h): linear statics and steady heat
// conduction on 4- and 10-node tetrahedra, one result set per case.
//
// Elements. A 10-node tetrahedron lists its corners a, b, c, d, then the
// midside nodes of ab, bc, ca, ad, bd, cd (the mesher's order). Shape
// functions in volume coordinates L1..L4: corners Li (2 Li - 1), midsides
// 4 Li Lj; 4-node: Li. Integration: 1 point for 4 nodes (exact: constant
// gradients), the 4-point rule of degree 2 for 10 nodes (exact for the
// stiffness and conduction of straight-sided elements).
//
// Statics: small strain, isotropic material (E, nu), three unknowns a node;
// heat: conductivity k, one unknown a node. Constrained unknowns are taken
// out of the system and their enforced values moved to the right side; the
// reduced symmetric positive-definite system is factored once a case with
// SimplicialLDLT and its fill-reducing (AMD) ordering. A model not held
// against rigid motion leaves a pivot of the factor at roundoff size
// relative to the greatest one (below 1e-9 of it, or not positive):
// SF_SOLVE_ERR_SINGULAR. Past kDirectLimit reduced unknowns (a factor that
// would not fit the memory the host allows a solve, some 2 GB at the fill
// of a tetrahedral mesh) conjugate gradients with a diagonal
// preconditioner solve instead (tolerance 1e-12 relative; no convergence
// within 10 n iterations is taken as a singular system).
//
// Element results: stresses (XX YY ZZ XY YZ ZX) and heat fluxes (q = -k
// grad T) are the averages of the element's integration-point values (for
// 4 nodes the centroid's value).
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/LU>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_post.h"
#include "host/base/services/error.h"

namespace host::analysis {
namespace {

constexpr long kDirectLimit = 1500000;  // reduced unknowns factored directly

using Triplet = Eigen::Triplet<double>;
using Sparse = Eigen::SparseMatrix<double>;

// Takes the message through "%s", so a percent sign in the text is not read as a conversion. Being
// noreturn, it lets callers go on without a fallback value after a failed check.
[[noreturn]] void solve_fail(int code, const std::string& what) {
    ERROR_raise("sf_solve", __LINE__, code, "%s", what.c_str());
}

// One integration point of an element. Only the first n rows of dx are filled, the rest stay zero.
// weight_det is the volume the point stands for, so the sum over a straight-sided element's points
// is its volume.
struct ShapeAt {
    int n = 0;
    std::array<std::array<double, 3>, 10> dx{};  // dN/dx
    double weight_det = 0;                       // weight x det J
};

// Gradients of the shape functions at volume coordinates L (4 values).
ShapeAt solve_shape(const std::vector<std::array<double, 3>>& x, const std::array<double, 4>& L, double weight) {
    const int n = static_cast<int>(x.size());
    // dN/dL_k
    std::array<std::array<double, 4>, 10> dl{};
    // With Ni = Li the derivative is 1 on the diagonal. L1..L4 are treated as independent here;
    // that they sum to 1 is brought in by the step to dxi below.
    if (n == 4) {
        for (int i = 0; i < 4; ++i) dl[i][i] = 1;
    } else {
        // Row e gives the two corners of midside node 4 + e, so its order must match the order in
        // which elements list their midside nodes. The derivative of 4 Li Lj by Li is 4 Lj, which
        // is why each entry below takes the other corner's L.
        static constexpr int edge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
        for (int i = 0; i < 4; ++i) dl[i][i] = 4 * L[i] - 1;
        for (int e = 0; e < 6; ++e) {
            dl[4 + e][edge[e][0]] = 4 * L[edge[e][1]];
            dl[4 + e][edge[e][1]] = 4 * L[edge[e][0]];
        }
    }
    // L1 = 1 - xi - eta - zeta, L2 = xi, L3 = eta, L4 = zeta.
    std::array<std::array<double, 3>, 10> dxi{};
    // Chain rule: raising one of xi, eta, zeta raises its own L and lowers L1 by as much, hence
    // the subtraction of column 0. For 4 nodes this gives (-1, -1, -1) for node 0 and (1, 0, 0)
    // for node 1.
    for (int a = 0; a < n; ++a)
        for (int m = 0; m < 3; ++m) dxi[a][m] = dl[a][m + 1] - dl[a][0];
    // The geometry is mapped with the same shape functions as the unknowns, so midside nodes off
    // the straight edge bend the element and make J vary from point to point.
    Eigen::Matrix3d J = Eigen::Matrix3d::Zero();  // J(m, d) = dx_d / dxi_m
    for (int a = 0; a < n; ++a)
        for (int m = 0; m < 3; ++m)
            for (int d = 0; d < 3; ++d) J(m, d) += dxi[a][m] * x[a][d];
    const double det = J.determinant();
    // Written as a negation so that a NaN determinant fails too. Corners (0,0,0), (1,0,0),
    // (0,1,0), (0,0,1) give 1; with the second and third swapped the determinant is -1 and the
    // element is refused, as is a flat one with 0.
    if (!(det > 0)) solve_fail(SF_SOLVE_ERR_BAD_ELEMENT, "an element has no positive volume");
    const Eigen::Matrix3d Ji = J.inverse();
    ShapeAt s;
    s.n = n;
    s.weight_det = weight * det;
    for (int a = 0; a < n; ++a) {
        // Row m of J holds the derivatives by xi_m, so dN/dxi = J dN/dx and the inverse applies
        // without a transpose.
        const Eigen::Vector3d g = Ji * Eigen::Vector3d(dxi[a][0], dxi[a][1], dxi[a][2]);
        s.dx[a] = {g[0], g[1], g[2]};
    }
    return s;
}

// The integration points of an element of n nodes.
std::vector<ShapeAt> solve_points(const std::vector<std::array<double, 3>>& x) {
    std::vector<ShapeAt> out;
    if (x.size() == 4) {
        // The reference tetrahedron has volume 1/6, so this one weight times det J is the
        // element's volume.
        out.push_back(solve_shape(x, {0.25, 0.25, 0.25, 0.25}, 1.0 / 6.0));
        return out;
    }
    // a + 3b = 1, as volume coordinates must. Each point leans towards one corner, and the four
    // weights of 1/24 again add up to 1/6.
    const double a = 0.5854101966249685, b = 0.1381966011250105;
    for (int p = 0; p < 4; ++p) {
        std::array<double, 4> L{b, b, b, b};
        L[p] = a;
        out.push_back(solve_shape(x, L, 1.0 / 24.0));
    }
    return out;
}

// The strain-displacement rows of node a (6 x 3).
Eigen::Matrix<double, 6, 3> solve_b(const ShapeAt& s, int a) {
    Eigen::Matrix<double, 6, 3> B = Eigen::Matrix<double, 6, 3>::Zero();
    const double gx = s.dx[a][0], gy = s.dx[a][1], gz = s.dx[a][2];
    B(0, 0) = gx;
    B(1, 1) = gy;
    B(2, 2) = gz;
    // The shear rows (XY, YZ, ZX) hold engineering strain, such as du/dy + dv/dx, without a factor
    // of one half. solve_elasticity relies on this by putting mu, not 2 mu, on the shear diagonal;
    // change one only with the other.
    B(3, 0) = gy;
    B(3, 1) = gx;
    B(4, 1) = gz;
    B(4, 2) = gy;
    B(5, 0) = gz;
    B(5, 2) = gx;
    return B;
}

// Builds D from the Lame constants, in the row order of solve_b. E = 210 and nu = 0.25 give lam =
// 84 and mu = 84, so 252 on the normal diagonal. nu = 0.5 or -1 would divide by zero, so
// solve_statics checks the materials before it calls this.
Eigen::Matrix<double, 6, 6> solve_elasticity(double E, double nu) {
    const double lam = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
    Eigen::Matrix<double, 6, 6> D = Eigen::Matrix<double, 6, 6>::Zero();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) D(i, j) = lam;
        D(i, i) = lam + 2 * mu;
        D(3 + i, 3 + i) = mu;
    }
    return D;
}

// The deck resolved to indices. element_nodes, xs and material run parallel to the model's
// elements, one entry each in deck order. The material pointers point into the model's own list,
// so the model must outlive this and stay unchanged.
struct Prepared {
    std::unordered_map<int, int> node_index;            // node id -> index
    std::vector<std::vector<int>> element_nodes;        // node indices
    std::vector<std::vector<std::array<double, 3>>> xs; // node coordinates
    std::vector<const DeckMaterial*> material;
};

// Solves the reduced system of a case: K u = f with the unknowns of `fixed`
// held at u's values. Raises SF_SOLVE_ERR_SINGULAR.
void solve_reduced(const std::vector<Triplet>& k, const std::vector<char>& fixed, const std::vector<double>& f,
                   std::vector<double>& u) {
    // u carries data both ways: on entry the enforced values of the fixed unknowns, on return the
    // whole solution. The triplets in k are those of the full, unreduced system and must hold both
    // triangles.
    const long n = static_cast<long>(fixed.size());
    // Full index to reduced index, -1 for a fixed unknown. fixed = {1, 0, 0, 1} gives map = {-1,
    // 0, 1, -1} and m = 2.
    std::vector<long> map(static_cast<std::size_t>(n), -1);
    long m = 0;
    for (long i = 0; i < n; ++i)
        if (!fixed[static_cast<std::size_t>(i)]) map[static_cast<std::size_t>(i)] = m++;
    // With every unknown held, u is already the answer, and no empty matrix reaches the solvers.
    if (m == 0) return;
    Eigen::VectorXd rhs(m);
    for (long i = 0; i < n; ++i)
        if (map[static_cast<std::size_t>(i)] >= 0) rhs[map[static_cast<std::size_t>(i)]] = f[static_cast<std::size_t>(i)];
    std::vector<Triplet> reduced;
    reduced.reserve(k.size());
    // The row of a fixed unknown is dropped. A fixed column in a free row becomes a known term on
    // the right side: a coefficient of 5 on an unknown held at 0.2 takes 1 off rhs. Several
    // triplets may share one position; each is subtracted by itself, so they need not be summed
    // first.
    for (const Triplet& t : k) {
        const long r = map[static_cast<std::size_t>(t.row())];
        if (r < 0) continue;
        const long c = map[static_cast<std::size_t>(t.col())];
        if (c >= 0) reduced.emplace_back(r, c, t.value());
        else rhs[r] -= t.value() * u[static_cast<std::size_t>(t.col())];
    }
    Sparse K(m, m);
    // The assembly proper happens here: setFromTriplets adds up the triplets that fall on the same
    // position, so elements sharing a node add their stiffness.
    K.setFromTriplets(reduced.begin(), reduced.end());
    Eigen::VectorXd x;
    if (m <= kDirectLimit) {
        Eigen::SimplicialLDLT<Sparse, Eigen::Lower, Eigen::AMDOrdering<int>> ldlt;
        ldlt.compute(K);
        bool singular = ldlt.info() != Eigen::Success;
        if (!singular) {
            // D of the LDL^T factor holds the pivots. With a greatest pivot of 4e5 the bound is
            // 4e-4, so a smallest one of 1e-6 counts as singular. The test is relative because
            // pivots scale with the material's stiffness and the units of the deck.
            const Eigen::VectorXd d = ldlt.vectorD();
            const double big = d.cwiseAbs().maxCoeff();
            singular = !(d.minCoeff() > 1e-9 * big);
        }
        if (singular) solve_fail(SF_SOLVE_ERR_SINGULAR, "the model is not held against rigid motion");
        x = ldlt.solve(rhs);
    } else {
        // Lower | Upper makes the products use the full stored matrix; K holds both triangles
        // because the elements emit both. The direct solver above reads only the lower one.
        Eigen::ConjugateGradient<Sparse, Eigen::Lower | Eigen::Upper, Eigen::DiagonalPreconditioner<double>> cg;
        cg.setTolerance(1e-12);
        cg.setMaxIterations(static_cast<Eigen::Index>(10 * m));
        cg.compute(K);
        x = cg.solve(rhs);
        if (cg.info() != Eigen::Success) solve_fail(SF_SOLVE_ERR_SINGULAR, "the iterative solve does not converge");
    }
    // Only free unknowns are written back, so the enforced values in u stay exactly as given.
    for (long i = 0; i < n; ++i)
        if (map[static_cast<std::size_t>(i)] >= 0) u[static_cast<std::size_t>(i)] = x[map[static_cast<std::size_t>(i)]];
}

// Checks the deck's nodes, elements and material references and turns ids into positions, so that
// the numeric code can index without further lookups. Loads and constraints are not checked here
// but in solve_statics and solve_heat.
Prepared solve_prepare(const DeckModel& model) {
    Prepared p;
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const DeckNode& nd = model.nodes[i];
        for (double c : nd.x)
            if (!std::isfinite(c)) solve_fail(SF_SOLVE_ERR_BAD_MODEL, "node " + std::to_string(nd.id) + " is not finite");
        // emplace leaves an existing entry alone and reports it, which is how a repeated id is
        // caught before two nodes could share one index.
        if (!p.node_index.emplace(nd.id, static_cast<int>(i)).second)
            solve_fail(SF_SOLVE_ERR_BAD_MODEL, "node " + std::to_string(nd.id) + " is listed twice");
    }
    std::unordered_map<int, const DeckMaterial*> mats;
    for (const DeckMaterial& m : model.materials) mats[m.id] = &m;
    for (const DeckElement& e : model.elements) {
        // Any kind other than tet4 is taken to have 10 nodes. That holds because solve_deck_model
        // turns away all but tetrahedra before it comes here.
        const std::size_t want = e.kind == DeckElementKind::tet4 ? 4 : 10;
        if (e.nodes.size() != want)
            solve_fail(SF_SOLVE_ERR_BAD_MODEL, "element " + std::to_string(e.id) + " has the wrong node count");
        std::vector<int> idx;
        std::vector<std::array<double, 3>> xs;
        for (int id : e.nodes) {
            auto it = p.node_index.find(id);
            if (it == p.node_index.end())
                solve_fail(SF_SOLVE_ERR_BAD_MODEL, "element " + std::to_string(e.id) + " names node " + std::to_string(id));
            idx.push_back(it->second);
            xs.push_back(model.nodes[static_cast<std::size_t>(it->second)].x);
        }
        auto m = mats.find(e.material);
        if (m == mats.end())
            solve_fail(SF_SOLVE_ERR_BAD_MODEL, "element " + std::to_string(e.id) + " names no material of the deck");
        p.element_nodes.push_back(std::move(idx));
        p.xs.push_back(std::move(xs));
        p.material.push_back(m->second);
    }
    return p;
}

int solve_node_of(const Prepared& p, int id) {
    auto it = p.node_index.find(id);
    if (it == p.node_index.end()) solve_fail(SF_SOLVE_ERR_BAD_MODEL, "a load names node " + std::to_string(id));
    return it->second;
}

void solve_check_case(const std::vector<int>& case_ids, int id) {
    for (int c : case_ids)
        if (c == id) return;
    solve_fail(SF_SOLVE_ERR_BAD_MODEL, "a load names case " + std::to_string(id));
}

// Ids in deck order, the order in which the element loops append their values; the two must match
// until solve_sort_set reorders both together.
std::vector<int> solve_element_ids(const DeckModel& model) {
    std::vector<int> ids;
    for (const DeckElement& e : model.elements) ids.push_back(e.id);
    return ids;
}

// Sorts a set's rows by id (decks need not list ids in order).
void solve_sort_set(ResultSet& s, int width) {
    // Sorts positions rather than the rows themselves, then copies each id with its width values.
    // For ids {7, 3} and width 3 the order is {1, 0}: id 3 comes first and values 3 to 5 move to
    // places 0 to 2. values must hold width entries for each id.
    std::vector<std::size_t> order(s.ids.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return s.ids[a] < s.ids[b]; });
    ResultSet out = s;
    for (std::size_t i = 0; i < order.size(); ++i) {
        out.ids[i] = s.ids[order[i]];
        for (int c = 0; c < width; ++c)
            out.values[i * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] =
                s.values[order[i] * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)];
    }
    s = std::move(out);
}

// The stiffness is assembled once and shared by all cases; a case brings its own constraints and
// forces. Since the held unknowns may differ, solve_reduced builds and factors a reduced matrix
// for each case.
void solve_statics(const DeckModel& model, const Prepared& p, ResultData& out) {
    for (const DeckElement& e : model.elements) {
        // The element's index is found from its address, so e must stay a reference into the
        // model's vector; a copy would give a meaningless index.
        const DeckMaterial& m = *p.material[static_cast<std::size_t>(&e - model.elements.data())];
        // Only materials that an element uses are checked. The negated comparisons also turn away
        // NaN.
        if (!(m.young > 0) || !std::isfinite(m.young) || !(m.poisson > -1 && m.poisson < 0.5))
            solve_fail(SF_SOLVE_ERR_BAD_MATERIAL, "material " + std::to_string(m.id) + " needs E > 0 and -1 < nu < 0.5");
    }
    const std::size_t nn = model.nodes.size(), ndof = 3 * nn;
    std::vector<Triplet> k;
    for (std::size_t e = 0; e < p.element_nodes.size(); ++e) {
        const auto D = solve_elasticity(p.material[e]->young, p.material[e]->poisson);
        const auto& nodes = p.element_nodes[e];
        const int n = static_cast<int>(nodes.size());
        // The element's matrix, the sum of B^T D B times the volume share over its points. Summing
        // before emitting keeps it to one triplet per entry: 144 for 4 nodes and 900 for 10,
        // however many points there are.
        Eigen::MatrixXd ke = Eigen::MatrixXd::Zero(3 * n, 3 * n);
        for (const ShapeAt& s : solve_points(p.xs[e]))
            for (int a = 0; a < n; ++a) {
                const Eigen::Matrix<double, 3, 6> BtD = solve_b(s, a).transpose() * D * s.weight_det;
                for (int b = 0; b < n; ++b) ke.block<3, 3>(3 * a, 3 * b) += BtD * solve_b(s, b);
            }
        // Local unknown a belongs to local node a / 3 and direction a % 3, and global unknowns are
        // numbered 3 x node index + direction. a = 7 is thus the y direction of local node 2.
        for (int a = 0; a < 3 * n; ++a)
            for (int b = 0; b < 3 * n; ++b)
                k.emplace_back(3 * nodes[static_cast<std::size_t>(a / 3)] + a % 3,
                               3 * nodes[static_cast<std::size_t>(b / 3)] + b % 3, ke(a, b));
    }
    std::vector<int> case_ids;
    for (const DeckCase& c : model.cases) case_ids.push_back(c.id);
    // Checked once before any case is solved. The loops below skip entries of other cases, so
    // without this a load naming an unknown case would be left out silently.
    for (const DeckConstraint& c : model.constraints) solve_check_case(case_ids, c.case_id), solve_node_of(p, c.node);
    for (const DeckForce& f : model.forces) solve_check_case(case_ids, f.case_id), solve_node_of(p, f.node);
    for (const DeckCase& c : model.cases) {
        std::vector<char> fixed(ndof, 0);
        std::vector<double> u(ndof, 0.0), f(ndof, 0.0);
        for (const DeckConstraint& con : model.constraints) {
            if (con.case_id != c.id) continue;
            const int i = solve_node_of(p, con.node);
            // Bits 0 to 2 of the mask hold x, y and z. If two constraints of a case hold the same
            // component, the later one's value stands, whereas forces on one node add up.
            for (int d = 0; d < 3; ++d)
                if (con.fixed & (1u << d)) {
                    fixed[static_cast<std::size_t>(3 * i + d)] = 1;
                    u[static_cast<std::size_t>(3 * i + d)] = con.value[static_cast<std::size_t>(d)];
                }
        }
        for (const DeckForce& fo : model.forces) {
            if (fo.case_id != c.id) continue;
            const int i = solve_node_of(p, fo.node);
            for (int d = 0; d < 3; ++d) f[static_cast<std::size_t>(3 * i + d)] += fo.force[static_cast<std::size_t>(d)];
        }
        solve_reduced(k, fixed, f, u);
        ResultSet disp{c.id, 1, SF_RES_DISPLACEMENT, SF_RES_AT_NODES, SF_RES_VECTOR, {}, u};
        // u is in the order of the model's nodes, so the ids are listed in that order too. The
        // sort works on the set; the stress loop below still reads u by node index.
        for (const DeckNode& nd : model.nodes) disp.ids.push_back(nd.id);
        solve_sort_set(disp, 3);
        ResultSet stress{c.id, 1, SF_RES_STRESS, SF_RES_AT_ELEMENTS, SF_RES_TENSOR, solve_element_ids(model), {}};
        for (std::size_t e = 0; e < p.element_nodes.size(); ++e) {
            const auto D = solve_elasticity(p.material[e]->young, p.material[e]->poisson);
            const auto& nodes = p.element_nodes[e];
            const auto points = solve_points(p.xs[e]);
            Eigen::Matrix<double, 6, 1> sig = Eigen::Matrix<double, 6, 1>::Zero();
            for (const ShapeAt& s : points) {
                Eigen::Matrix<double, 6, 1> eps = Eigen::Matrix<double, 6, 1>::Zero();
                for (std::size_t a = 0; a < nodes.size(); ++a) {
                    const std::size_t base = 3 * static_cast<std::size_t>(nodes[a]);
                    // Strain at the point: each node adds its B times its displacement, the
                    // enforced ones included.
                    eps += solve_b(s, static_cast<int>(a)) * Eigen::Vector3d(u[base], u[base + 1], u[base + 2]);
                }
                sig += D * eps;
            }
            // A plain mean, not weighted by volume. In a straight-sided element the points stand
            // for equal volumes, so the two agree.
            sig /= static_cast<double>(points.size());
            for (int i = 0; i < 6; ++i) stress.values.push_back(sig[i]);
        }
        solve_sort_set(stress, 6);
        out.sets.push_back(std::move(disp));
        out.sets.push_back(std::move(stress));
    }
}

// Follows the same course as solve_statics with one unknown a node, so the node index itself is
// the unknown's number and the conductivity takes the place of D.
void solve_heat(const DeckModel& model, const Prepared& p, ResultData& out) {
    for (const DeckElement& e : model.elements) {
        const DeckMaterial& m = *p.material[static_cast<std::size_t>(&e - model.elements.data())];
        if (!(m.conductivity > 0) || !std::isfinite(m.conductivity))
            solve_fail(SF_SOLVE_ERR_BAD_MATERIAL, "material " + std::to_string(m.id) + " needs a conductivity above 0");
    }
    const std::size_t nn = model.nodes.size();
    std::vector<Triplet> k;
    for (std::size_t e = 0; e < p.element_nodes.size(); ++e) {
        const double kc = p.material[e]->conductivity;
        const auto& nodes = p.element_nodes[e];
        // Triplets are emitted for each point without an element matrix, 400 for a 10-node
        // element; solve_reduced's assembly sums them.
        for (const ShapeAt& s : solve_points(p.xs[e]))
            for (std::size_t a = 0; a < nodes.size(); ++a)
                for (std::size_t b = 0; b < nodes.size(); ++b) {
                    const double v = kc * s.weight_det *
                                     (s.dx[a][0] * s.dx[b][0] + s.dx[a][1] * s.dx[b][1] + s.dx[a][2] * s.dx[b][2]);
                    k.emplace_back(nodes[a], nodes[b], v);
                }
    }
    std::vector<int> case_ids;
    for (const DeckCase& c : model.cases) case_ids.push_back(c.id);
    for (const DeckConstraint& c : model.constraints) solve_check_case(case_ids, c.case_id), solve_node_of(p, c.node);
    for (const DeckNodalValue& h : model.heat_loads) solve_check_case(case_ids, h.case_id), solve_node_of(p, h.node);
    for (const DeckNodalValue& t : model.temperatures) solve_check_case(case_ids, t.case_id), solve_node_of(p, t.node);
    for (const DeckCase& c : model.cases) {
        std::vector<char> fixed(nn, 0);
        std::vector<double> t(nn, 0.0), q(nn, 0.0);
        // Enforced temperatures: a constraint's temperature component, or
        // a temperature load of the case.
        for (const DeckConstraint& con : model.constraints)
            if (con.case_id == c.id && (con.fixed & (1u << 6))) {
                const int i = solve_node_of(p, con.node);
                fixed[static_cast<std::size_t>(i)] = 1;
                t[static_cast<std::size_t>(i)] = con.value[6];
            }
        // Runs after the constraints, so a temperature load wins where both name one node: held at
        // 20 by a constraint and at 50 by a load, the node is held at 50.
        for (const DeckNodalValue& tv : model.temperatures)
            if (tv.case_id == c.id) {
                const int i = solve_node_of(p, tv.node);
                fixed[static_cast<std::size_t>(i)] = 1;
                t[static_cast<std::size_t>(i)] = tv.value;
            }
        // Loads on one node add up. On a node with an enforced temperature they have no effect,
        // since solve_reduced drops that node's equation.
        for (const DeckNodalValue& h : model.heat_loads)
            if (h.case_id == c.id) q[static_cast<std::size_t>(solve_node_of(p, h.node))] += h.value;
        solve_reduced(k, fixed, q, t);
        ResultSet temp{c.id, 1, SF_RES_TEMPERATURE, SF_RES_AT_NODES, SF_RES_SCALAR, {}, t};
        for (const DeckNode& nd : model.nodes) temp.ids.push_back(nd.id);
        solve_sort_set(temp, 1);
        ResultSet flux{c.id, 1, SF_RES_HEAT_FLUX, SF_RES_AT_ELEMENTS, SF_RES_VECTOR, solve_element_ids(model), {}};
        for (std::size_t e = 0; e < p.element_nodes.size(); ++e) {
            const double kc = p.material[e]->conductivity;
            const auto& nodes = p.element_nodes[e];
            const auto points = solve_points(p.xs[e]);
            std::array<double, 3> g{};
            for (const ShapeAt& s : points)
                for (std::size_t a = 0; a < nodes.size(); ++a)
                    for (int d = 0; d < 3; ++d) g[static_cast<std::size_t>(d)] += s.dx[a][static_cast<std::size_t>(d)] * t[static_cast<std::size_t>(nodes[a])];
            // g is the sum of the gradients over the points, so the mean is taken here along with
            // the sign. With k = 50, 4 points and a sum of 8, the mean gradient is 2 and the flux
            // -100: heat flows towards the colder side.
            for (double gd : g) flux.values.push_back(-kc * gd / static_cast<double>(points.size()));
        }
        solve_sort_set(flux, 3);
        out.sets.push_back(std::move(temp));
        out.sets.push_back(std::move(flux));
    }
}

}  // namespace

// Problems end in two ways. A deck that is beyond this solver comes back with the reason in why,
// so the caller can turn to another solver; bad data in a deck it does accept raises an error from
// the steps below.
SolveOutcome solve_deck_model(const DeckModel& model, const std::string& result_file) {
    SolveOutcome outcome;
    if (model.analysis != DeckAnalysis::statics && model.analysis != DeckAnalysis::heat) {
        outcome.why = "the built-in solver solves linear statics and steady heat only: an outside solver is needed";
        return outcome;
    }
    // Must come before solve_prepare, which judges the node count on the assumption that only
    // tetrahedra are left.
    for (const DeckElement& e : model.elements)
        if (e.kind != DeckElementKind::tet4 && e.kind != DeckElementKind::tet10) {
            outcome.why = "element " + std::to_string(e.id) +
                          " is a shell: the built-in solver solves tetrahedra only, an outside solver is needed";
            return outcome;
        }
    if (model.elements.empty() || model.cases.empty()) {
        outcome.why = "the deck holds no elements or no load case: nothing to solve";
        return outcome;
    }
    const Prepared p = solve_prepare(model);
    ResultData data;
    data.job = model.job;
    data.analysis = model.analysis == DeckAnalysis::statics ? "statics" : "heat";
    for (const DeckCase& c : model.cases) data.cases.push_back({c.id, 1, c.name});
    // Only the list of cases is sorted by id; the result sets are appended in the deck's order of
    // cases.
    std::sort(data.cases.begin(), data.cases.end(), [](const ResultCase& a, const ResultCase& b) { return a.id < b.id; });
    if (model.analysis == DeckAnalysis::statics) solve_statics(model, p, data);
    else solve_heat(model, p, data);
    write_result_file(data, result_file);
    // Set only once the file is written, so an error raised on the way never leaves an outcome
    // marked solved.
    outcome.solved = true;
    outcome.result_file = result_file;
    return outcome;
}

}  // namespace host::analysis

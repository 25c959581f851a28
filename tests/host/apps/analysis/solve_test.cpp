// The built-in solver on hand-made deck models, against closed forms: a
// bar in tension (tip displacement sigma L / E, narrowing nu sigma b / E,
// von Mises sigma everywhere) and a block conducting heat between two
// faces (linear temperature, flux k dT/dx), on 4- and 10-node tetrahedra;
// the refusals; the result file written, read back and refused when
// malformed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_post.h"
#include "host/base/services/error.h"
#include "tests/host/apps/analysis/deck_box.h"

namespace sf_solve_test {

using namespace host::analysis;

// The process id in the name keeps test programs running at the same time apart. Within one
// process the same name gives the same path again, so each test removes what it has written.
std::string temp_file(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("kx_sfsolve_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// The bar 200 x 20 x 20, E 200,000, nu 0.3, 10 MPa on the end x = 200; the
// end x = 0 held along the bar, the origin across it and (0, 20, 0) in z.
DeckModel bar(bool quadratic, bool held = true) {
    DeckModel m;
    m.job = "bar";
    m.analysis = DeckAnalysis::statics;
    deck_box::mesh_box(m, {200, 20, 20, 10, 2, 2, quadratic});
    m.materials.push_back({1, 200000, 0.3, 7.85e-9, 0.05});
    m.cases.push_back({1, "Tension"});
    for (const DeckNode& n : m.nodes) {
        if (n.x[0] != 0) continue;
        // The mask has one bit per direction: 1 along x, 2 along y, 4 along z. The origin ends
        // with 1 | 6 = 7 and the node (0, 20, 0) with 1 | 4 = 5. Together they stop all six rigid
        // motions, yet none hinders the narrowing, since the exact v is 0 at y = 0 and the exact w
        // is 0 at z = 0. With held false the two sideways slides and the turn about x stay free.
        DeckConstraint c{1, n.id, 1u, {}};
        if (held && n.x[1] == 0 && n.x[2] == 0) c.fixed |= 6u;
        if (held && n.x[1] == 20 && n.x[2] == 0) c.fixed |= 4u;
        m.constraints.push_back(c);
    }
    deck_box::load_end_face(m, 200, 10, 1);
    return m;
}

// The 100 mm block, k = 0.045, 100 degrees on x = 0 and 0 on x = 100.
DeckModel block(bool quadratic) {
    DeckModel m;
    m.job = "block";
    m.analysis = DeckAnalysis::heat;
    deck_box::mesh_box(m, {100, 100, 100, 4, 3, 2, quadratic});
    m.materials.push_back({1, 70000, 0.33, 2.7e-9, 0.045});
    m.cases.push_back({1, "Hot face"});
    for (const DeckNode& n : m.nodes) {
        // The two faces fix their temperature in different ways, the hot one by an entry in
        // temperatures and the cold one by a constraint, so a solve of this model goes through
        // both.
        if (n.x[0] == 0) m.temperatures.push_back({1, n.id, 100});
        if (n.x[0] == 100) {
            // Temperature is bit 6 of the mask and its prescribed value sits at the same index,
            // value[6].
            DeckConstraint c{1, n.id, 1u << 6, {}};
            c.value[6] = 0;
            m.constraints.push_back(c);
        }
    }
    return m;
}

// Gives the first set of the quantity whatever its case, which is enough for models of one case.
// The reference points into d, so d must outlive it. A missing set throws, which fails the calling
// test.
const ResultSet& set_of(const ResultData& d, int quantity) {
    for (const ResultSet& s : d.sets)
        if (s.quantity == quantity) return s;
    throw std::runtime_error("no set");
}

// Expects the three normal stresses first and the three shears after them; the order among the
// shears does not matter, as each is squared and weighted alike. For a pure pull of 10 the sum is
// 0.5 * (100 + 0 + 100) = 100, so the result is 10.
double von_mises(const double* s) {
    return std::sqrt(0.5 * ((s[0] - s[1]) * (s[0] - s[1]) + (s[1] - s[2]) * (s[1] - s[2]) + (s[2] - s[0]) * (s[2] - s[0])) +
                     3 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}

// The parameter is the quadratic flag of bar() and block(): false for 4-node and true for 10-node
// tetrahedra. The exact fields of both models are linear in position, which either kind of element
// represents exactly, so the tolerances have to cover rounding and not the coarseness of the mesh.
class SolveKinds : public ::testing::TestWithParam<bool> {};

TEST_P(SolveKinds, BarInTensionMatchesTheClosedForms) {
    const DeckModel m = bar(GetParam());
    const std::string file = temp_file(GetParam() ? "bar10.res" : "bar4.res");
    const SolveOutcome out = solve_deck_model(m, file);
    ASSERT_TRUE(out.solved) << out.why;
    EXPECT_EQ(out.result_file, file);
    const ResultData d = read_result_file(file);
    // Removed before the checks, so that a failed assertion further down does not leave the file
    // behind.
    std::remove(file.c_str());
    const ResultSet& u = set_of(d, SF_RES_DISPLACEMENT);
    ASSERT_EQ(u.ids.size(), m.nodes.size());
    const double tip = 10.0 * 200 / 200000, narrowing = 0.3 * 10 * 20 / 200000;  // 0.01 and 3e-4
    for (std::size_t i = 0; i < u.ids.size(); ++i) {
        // Finds the node by its id, which holds only while the mesh numbers its nodes 1, 2, 3 and
        // so on in the order of m.nodes.
        const auto& x = m.nodes[static_cast<std::size_t>(u.ids[i] - 1)].x;
        // u = sigma x / E, v = -nu sigma y / E, w = -nu sigma z / E.
        EXPECT_NEAR(u.values[3 * i], tip * x[0] / 200, 1e-6 * tip) << u.ids[i];
        // The tolerance is scaled by the narrowing, 3e-4, and not by the much larger tip
        // displacement, so the sideways movement is held to the same relative accuracy. At y = 20
        // the expected value is -3e-4.
        EXPECT_NEAR(u.values[3 * i + 1], -narrowing * x[1] / 20, 1e-6 * narrowing) << u.ids[i];
        EXPECT_NEAR(u.values[3 * i + 2], -narrowing * x[2] / 20, 1e-6 * narrowing) << u.ids[i];
    }
    const ResultSet& s = set_of(d, SF_RES_STRESS);
    // One tensor of six values is expected for each element, with 10-node elements too, hence the
    // stride of 6 below.
    ASSERT_EQ(s.ids.size(), m.elements.size());
    for (std::size_t i = 0; i < s.ids.size(); ++i) {
        EXPECT_NEAR(von_mises(&s.values[6 * i]), 10, 1e-6 * 10) << s.ids[i];
        // Von Mises stress has no sign and would also be 10 in compression; this check settles
        // that the bar is pulled along x.
        EXPECT_NEAR(s.values[6 * i], 10, 1e-6 * 10) << s.ids[i];
    }
}

TEST_P(SolveKinds, BlockConductsLinearlyWithFluxKTimesTheGradient) {
    const DeckModel m = block(GetParam());
    const std::string file = temp_file(GetParam() ? "block10.res" : "block4.res");
    const SolveOutcome out = solve_deck_model(m, file);
    ASSERT_TRUE(out.solved) << out.why;
    const ResultData d = read_result_file(file);
    std::remove(file.c_str());
    EXPECT_EQ(d.analysis, "heat");
    const ResultSet& t = set_of(d, SF_RES_TEMPERATURE);
    ASSERT_EQ(t.ids.size(), m.nodes.size());
    for (std::size_t i = 0; i < t.ids.size(); ++i) {
        const double x = m.nodes[static_cast<std::size_t>(t.ids[i] - 1)].x[0];
        // For example, a node at x = 25 must have 100 * (1 - 0.25) = 75 degrees.
        EXPECT_NEAR(t.values[i], 100 * (1 - x / 100), 1e-9) << t.ids[i];
    }
    const ResultSet& q = set_of(d, SF_RES_HEAT_FLUX);
    ASSERT_EQ(q.ids.size(), m.elements.size());
    for (std::size_t i = 0; i < q.ids.size(); ++i) {
        // The flux is positive along x because heat runs from the hot face at x = 0 towards the
        // cold one, against the gradient of -1 degree per mm: 0.045 * 1 = 0.045.
        EXPECT_NEAR(q.values[3 * i], 0.045 * 100 / 100, 1e-9) << q.ids[i];
        EXPECT_NEAR(q.values[3 * i + 1], 0, 1e-9) << q.ids[i];
        EXPECT_NEAR(q.values[3 * i + 2], 0, 1e-9) << q.ids[i];
    }
}

// The generator gives the instances readable names, so a failure shows the kind of element as Tet4
// or Tet10 instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Tetrahedra, SolveKinds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Tet10") : std::string("Tet4"); });

TEST(Solve, RefusesWhatItCannotSolveWithACodeOrAReason) {
    // Held along the bar only: it may turn and slide across.
    std::string text;
    // The refusals below share this path, so finding no file there afterwards shows that none of
    // them left a partial result.
    const std::string file = temp_file("singular.res");
    EXPECT_EQ(host::caught([&] { solve_deck_model(bar(false, false), file); }, &text), SF_SOLVE_ERR_SINGULAR) << text;
    DeckModel unheld = block(false);
    unheld.temperatures.clear();
    // Both lists have to go: either face alone would still fix the temperature level. With
    // neither, any constant can be added to a solution and the equations have no unique answer.
    unheld.constraints.clear();
    EXPECT_EQ(host::caught([&] { solve_deck_model(unheld, file); }), SF_SOLVE_ERR_SINGULAR);
    EXPECT_FALSE(std::filesystem::exists(file));

    struct Case {
        const char* what;
        // A plain function pointer suffices because the edits capture nothing; each gets the model
        // to spoil as its argument.
        void (*edit)(DeckModel&);
        int code;
    };
    // At nu = 0.5 the factor 1 / (1 - 2 nu) of the elastic law divides by zero. Swapping two
    // corners of a tetrahedron reverses the sign of its volume, which is how the last case turns
    // an element inside out.
    const Case refused[] = {
        {"nu at its limit 0.5", [](DeckModel& m) { m.materials[0].poisson = 0.5; }, SF_SOLVE_ERR_BAD_MATERIAL},
        {"E of 0", [](DeckModel& m) { m.materials[0].young = 0; }, SF_SOLVE_ERR_BAD_MATERIAL},
        {"an element of a missing node", [](DeckModel& m) { m.elements[3].nodes[2] = 99999; }, SF_SOLVE_ERR_BAD_MODEL},
        {"a force of another case", [](DeckModel& m) { m.forces[0].case_id = 2; }, SF_SOLVE_ERR_BAD_MODEL},
        {"an element turned inside out",
         [](DeckModel& m) { std::swap(m.elements[0].nodes[1], m.elements[0].nodes[2]); }, SF_SOLVE_ERR_BAD_ELEMENT},
    };
    for (const Case& c : refused) {
        // A fresh bar for each case, so the edits do not pile up and each code answers to one
        // fault alone.
        DeckModel m = bar(false);
        c.edit(m);
        EXPECT_EQ(host::caught([&] { solve_deck_model(m, file); }), c.code) << c.what;
    }
    // nu just below 0.5 still solves.
    DeckModel nearly = bar(false);
    // Here 1 - 2 nu is 0.02, small but not zero, so the limit itself is refused and not the values
    // near it.
    nearly.materials[0].poisson = 0.49;
    EXPECT_TRUE(solve_deck_model(nearly, file).solved);
    // Must go before the next checks, which end by expecting that no file exists at this path.
    std::remove(file.c_str());

    DeckModel modes = bar(false);
    modes.analysis = DeckAnalysis::modes;
    // A model this solver does not handle is no error: the call returns normally with solved false
    // and the reason in why, whereas the faulty models above raise a code.
    SolveOutcome out = solve_deck_model(modes, file);
    EXPECT_FALSE(out.solved);
    EXPECT_NE(out.why.find("outside solver"), std::string::npos) << out.why;
    DeckModel shell = bar(false);
    // One triangle among the tetrahedra is enough for the whole model to be declined.
    shell.elements.push_back({9999, DeckElementKind::tri3, {1, 2, 3}, 1, 1});
    out = solve_deck_model(shell, file);
    EXPECT_FALSE(out.solved);
    EXPECT_NE(out.why.find("shell"), std::string::npos) << out.why;
    EXPECT_FALSE(std::filesystem::exists(file));
    // The bar itself can be solved, so this code can come only from writing into a directory that
    // does not exist.
    EXPECT_EQ(host::caught([&] { solve_deck_model(bar(false), "/nonexistent-dir/x.res"); }), SF_SOLVE_ERR_WRITE);
}

// The values are picked to be hard to write out: 1/3 and 6.0000000000000009, the next double above
// 6, come back unchanged only if 17 significant digits are written. The ids have gaps and one case
// has an empty name. The malformed texts further down search for pieces of this data as written,
// so a change here must be carried over to them.
ResultData sample_results() {
    ResultData d;
    d.job = "sample job";
    d.analysis = "statics";
    d.cases = {{1, 1, "First case"}, {4, 1, ""}};
    d.sets.push_back({1, 1, SF_RES_DISPLACEMENT, SF_RES_AT_NODES, SF_RES_VECTOR, {2, 7}, {0.1, -2.5e-7, 1.0 / 3, 4, 5, 6}});
    d.sets.push_back({4, 1, SF_RES_STRESS, SF_RES_AT_ELEMENTS, SF_RES_TENSOR, {3}, {1, 2, 3, 4, 5, 6.0000000000000009}});
    return d;
}

bool same(const ResultData& a, const ResultData& b) {
    // The sizes are compared first because the loops below index both sides by the length of a.
    if (a.job != b.job || a.analysis != b.analysis || a.cases.size() != b.cases.size() || a.sets.size() != b.sets.size())
        return false;
    for (std::size_t i = 0; i < a.cases.size(); ++i)
        if (a.cases[i].id != b.cases[i].id || a.cases[i].iterations != b.cases[i].iterations ||
            a.cases[i].name != b.cases[i].name)
            return false;
    for (std::size_t i = 0; i < a.sets.size(); ++i) {
        const ResultSet &x = a.sets[i], &y = b.sets[i];
        // Doubles are compared with no tolerance, since reading back must restore each value to
        // the last bit.
        if (x.case_id != y.case_id || x.iter != y.iter || x.quantity != y.quantity || x.location != y.location ||
            x.kind != y.kind || x.ids != y.ids || x.values != y.values)
            return false;
    }
    return true;
}

TEST(ResultFile, ReadsBackExactlyWhatWasWritten) {
    const ResultData d = sample_results();
    const std::string file = temp_file("sample.res");
    write_result_file(d, file);
    EXPECT_TRUE(same(read_result_file(file), d));
    std::remove(file.c_str());
    EXPECT_TRUE(same(parse_result_text(result_text(d)), d));
}

TEST(ResultFile, RefusesEveryMalformedText) {
    const std::string good = result_text(sample_results());
    // Changes the first match only. If the piece is not found the expectation fails and the
    // replace then throws, so a change of the written format cannot turn a case into a test of the
    // sound text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // A set line holds case, iteration, quantity, location, kind and count, so "set 4 1 2 1 2" is
    // the element stress of case 4. Ids must rise strictly: turning the row of node 7 into a
    // second 2 is refused as a repeat.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another signature", replaced("KXSFRES 1", "KXSFRES 2")},
        {"an unknown analysis", replaced("analysis statics", "analysis modes")},
        {"one case too many counted", replaced("cases 2", "cases 3")},
        {"case ids not ascending", replaced("case 4 1", "case 1 1")},
        {"a set of an unlisted case", replaced("set 4 1", "set 5 1")},
        {"a set of iteration 2 of a one-iteration case", replaced("set 4 1", "set 4 2")},
        {"a stress at nodes", replaced("set 4 1 2 1 2", "set 4 1 2 0 2")},
        {"a quantity 5", replaced("set 4 1 2 1 2", "set 4 1 5 1 2")},
        {"ids not ascending", replaced("\n7 ", "\n2 ")},
        {"a value that is not a number", replaced("0.10000000000000001", "0.1x")},
        {"an infinite value", replaced("0.10000000000000001", "inf")},
        {"a value missing", replaced(" 6.0000000000000009", "")},
        {"a value too many", replaced(" 6.0000000000000009", " 6 7")},
        {"a huge count", replaced("set 1 1 1 0 1 2", "set 1 1 1 0 1 2147483647")},
        {"a negative count", replaced("results 2", "results -1")},
        {"no end", good.substr(0, good.size() - 4)},
        {"text after the end", good + "more\n"},
        {"cut in a record", good.substr(0, good.size() / 2)},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(host::caught([&] { parse_result_text(c.text); }, &text), SF_POST_ERR_CORRUPT) << c.what;
        // Besides the code, the message must speak of a line, so that a user can find the damage
        // in the file.
        EXPECT_NE(text.find("line"), std::string::npos) << c.what << ": " << text;
    }
    // A file that cannot be opened has its own code, apart from that of damaged content.
    EXPECT_EQ(host::caught([&] { read_result_file(temp_file("missing.res")); }), SF_POST_ERR_READ);
}

}  // namespace sf_solve_test

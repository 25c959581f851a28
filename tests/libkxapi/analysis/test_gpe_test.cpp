// The sheet-body faceting test: planar, curved and turned-over sheets pass
// and their script holds the GPE's nodes and counter-clockwise triangles;
// two sheets leave the second's script; a part without sheets writes
// nothing; each failure message from its cause; a raised host error ends
// the test with nothing left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_gpe.h"
#include "host/base/services/objects.h"
#include "host/base/services/rt_hash.h"
#include "host/control/analysis.h"
#include "host/control/control.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/mesh/facet.h"
#include "host/store/entities/entity_types.h"
#include "kx_curve.h"
#include "kx_modl_cre_ff.h"
#include "kx_modl_cre_sweep.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace {

namespace ctl = host::control;

// The script as written: node points by number, elements' node numbers.
struct GpeScript {
    bool exists = false;
    std::vector<std::string> lines;
    std::map<int, std::array<double, 2>> nodes;
    int node_lines = 0;
    std::vector<std::array<int, 4>> elements;
};

GpeScript read_gpe_script() {
    GpeScript s;
    std::ifstream in("ansysmesh.log");
    if (!in) return s;
    s.exists = true;
    for (std::string line; std::getline(in, line);) {
        s.lines.push_back(line);
        int n = 0, a = 0, b = 0, c = 0, d = 0;
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "n,%d,%lf,%lf", &n, &x, &y) == 3) {
            s.nodes[n] = {x, y};
            ++s.node_lines;
        } else if (std::sscanf(line.c_str(), "e,%d,%d,%d,%d", &a, &b, &c, &d) == 4) {
            s.elements.push_back({a, b, c, d});
        }
    }
    return s;
}

class TestGpe : public sftest::SfTest {
protected:
    void SetUp() override {
        SfTest::SetUp();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("sheets.prt", KX_PART_METRIC, &part_), 0);
    }

    static tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
        line_data d{{x0, y0, z0}, {x1, y1, z1}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    // The rectangle [x0, x1] x [y0, y1] at height z as a bounded plane.
    static tag plane_sheet(double x0, double y0, double x1, double y1, double z) {
        tag lines[4] = {line(x0, y0, z, x1, y0, z), line(x1, y0, z, x1, y1, z), line(x1, y1, z, x0, y1, z),
                        line(x0, y1, z, x0, y0, z)};
        int per[1] = {4}, dir[1] = {1};
        string_list l{1, per, dir, lines};
        double tol[3] = {0.001, 0.5, 0.02};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_bplane(&l, tol, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    // A cylindrical patch: the upright line at radius r, height h, swept
    // about the z axis from 0 to `degrees`.
    static tag cylinder_sheet(double r, double h, const char* degrees) {
        tag_list* curves = nullptr;
        EXPECT_EQ(KX_MODL_create_list(&curves), 0);
        KX_MODL_put_list_item(curves, line(r, 0, 0, r, 0, h));
        char from[] = "0";
        std::string to = degrees;
        char* limits[2] = {from, to.data()};
        double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
        tag_list* features = nullptr;
        EXPECT_EQ(KX_MODL_create_revolved(curves, limits, origin, z, 0, &features), 0);
        tag feature = NULL_TAG, body = NULL_TAG;
        KX_MODL_ask_list_item(features, 0, &feature);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        KX_MODL_delete_list(&curves);
        KX_MODL_delete_list(&features);
        return body;
    }
    static tag turned_over(tag sheet) {
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_reverse_normal(sheet, 0, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }

    // Runs the test with a log; the log's text.
    static int run(std::string& log_text) {
        std::FILE* log = std::tmpfile();
        const int result = KX_SF_test_gpe(log);
        std::rewind(log);
        log_text.clear();
        for (int c; (c = std::fgetc(log)) != EOF;) log_text += static_cast<char>(c);
        std::fclose(log);
        return result;
    }
    static std::string testing(tag body) { return "\tTesting Sheet Body " + std::to_string(static_cast<int>(body)); }

    // Facets of the body as the test facets it, counted through the host.
    static int facets_of(tag body) {
        FACET_parms_t p{};
        FACET_ask_faceting_parms(CONTEXT_ask_work_part(), &p);
        unsigned int model = 0;
        int failure = 0;
        FACET_facet_body(body, "count", &p, &model, &failure);
        const int n = FACET_ask_num_facets_in_topol(model);
        FACET_delete_topology(model);
        return n;
    }
    // Nothing of the test is left: no GPE, no hash table, no facetted model.
    static void expect_nothing_left() {
        EXPECT_EQ(ctl::live_gpes(), 0);
        EXPECT_EQ(ctl::live_hash_tables(), 0);
        EXPECT_TRUE(host::objects::objects_of_type(HOST_TYPE_FACETED).empty());
    }
    // The script is well formed for `facets` facets: its frame lines, one
    // node line per node its elements use and no other, each element a
    // triangle with its last node repeated that turns counter-clockwise;
    // answers the triangles' area.
    static double check_script(const GpeScript& s, int facets) {
        EXPECT_TRUE(s.exists);
        if (s.lines.size() < 3) return 0;
        EXPECT_EQ(s.lines[0], "/prep7");
        EXPECT_EQ(s.lines[1], "et,1,63");
        EXPECT_EQ(s.lines.back(), "eplo");
        EXPECT_EQ(s.lines.size(), 3 + s.nodes.size() + s.elements.size());
        EXPECT_EQ(static_cast<std::size_t>(s.node_lines), s.nodes.size());  // each node once
        EXPECT_EQ(static_cast<int>(s.elements.size()), facets);
        std::set<int> used;
        double area = 0;
        for (const auto& e : s.elements) {
            EXPECT_EQ(e[3], e[2]);
            used.insert({e[0], e[1], e[2]});
            const auto &a = s.nodes.at(e[0]), &b = s.nodes.at(e[1]), &c = s.nodes.at(e[2]);
            const double turn = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
            EXPECT_GT(turn, 0) << e[0] << " " << e[1] << " " << e[2];
            area += turn / 2;
        }
        std::set<int> listed;
        for (const auto& [n, p] : s.nodes) listed.insert(n);
        EXPECT_EQ(listed, used);
        EXPECT_EQ(*listed.begin(), *used.begin());
        return area;
    }

    tag part_ = NULL_TAG;
};

// Each sheet alone passes; its script's triangles cover the sheet's area
// in the plane (a curved one: r x angle x h).
TEST_F(TestGpe, SheetsPassAndTheirScriptHoldsTheMesh) {
    struct Row {
        const char* name;
        tag (*make)();
        double area;
    };
    const Row rows[] = {
        {"plane 100 x 50", [] { return plane_sheet(0, 0, 100, 50, 5); }, 5000},
        {"cylinder r 40, h 30, 60 degrees", [] { return cylinder_sheet(40, 30, "60"); },
         40 * std::numbers::pi / 3 * 30},
        {"the cylinder turned over", [] { return turned_over(cylinder_sheet(40, 30, "60")); },
         40 * std::numbers::pi / 3 * 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("sheet.prt", KX_PART_METRIC, &part_), 0);
        const tag sheet = row.make();
        ASSERT_TRUE(ES_solid_is_a_sheet_body(sheet));
        std::string log;
        EXPECT_EQ(run(log), 0);
        EXPECT_EQ(log, testing(sheet) + " - Success\n");
        const GpeScript s = read_gpe_script();
        EXPECT_NEAR(check_script(s, facets_of(sheet)), row.area, 1e-3 * row.area);
        expect_nothing_left();
        std::filesystem::remove("ansysmesh.log");
    }
}

// Two sheets: a line pair each, in the part's order; the script is the
// second one's (its facet count and area).
TEST_F(TestGpe, TwoSheetsLeaveTheSecondOnesScript) {
    const tag first = cylinder_sheet(40, 30, "60");
    const tag second = plane_sheet(0, 0, 100, 50, 0);
    std::string log;
    EXPECT_EQ(run(log), 0);
    EXPECT_EQ(log, testing(first) + " - Success\n" + testing(second) + " - Success\n");
    EXPECT_NEAR(check_script(read_gpe_script(), facets_of(second)), 5000, 1e-6);
    expect_nothing_left();
}

// Solids are no sheets: 0, nothing on the log, no script; a null log and a
// script that cannot be opened still test the sheet.
TEST_F(TestGpe, NoSheetsWriteNothingAndTheLogAndScriptMayBeMissing) {
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"100", "50", "20"};
    tag block = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &block), 0);
    std::string log;
    EXPECT_EQ(run(log), 0);
    EXPECT_EQ(log, "");
    EXPECT_FALSE(std::filesystem::exists("ansysmesh.log"));

    const tag sheet = plane_sheet(0, 0, 100, 50, 0);
    EXPECT_EQ(KX_SF_test_gpe(nullptr), 0);
    EXPECT_TRUE(read_gpe_script().exists);
    std::filesystem::remove("ansysmesh.log");
    std::filesystem::create_directory("ansysmesh.log");  // cannot be opened for writing
    EXPECT_EQ(run(log), 0);
    EXPECT_EQ(log, testing(sheet) + " - Success\n");
    EXPECT_TRUE(std::filesystem::is_directory("ansysmesh.log"));
    expect_nothing_left();
}

// Each failure from its cause, on a 100 x 50 sheet beside a passing
// cylinder: the message, result 1, the other body still passes, the script
// written unless the faceting failed, nothing left.
TEST_F(TestGpe, FailureMessagesFromTheirCauses) {
    struct Row {
        const char* message;
        void (*cause)();
        bool script;
    };
    const Row rows[] = {
        {"inverted triangles generated", [] { ctl::reverse_first_triangle_of_next_gpe(); }, true},
        {"node hashing error", [] { ctl::return_status("RT_HASH_find_key", 0); }, true},
        {"NULL facet vertices found", [] { ctl::give_outputs("RT_HASH_find_key", {1000000}); }, true},
        {"No facets found", [] { ctl::return_status("FACET_ask_num_facets_in_topol", 0); }, true},
        {"No nodes found in gpe", [] { ctl::return_status("GPE_ask_node_run", 0); }, true},
        {"faceting failure", [] { ctl::give_outputs("FACET_facet_body", {KERNEL_ERR_EXCEPTION}); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("sheet.prt", KX_PART_METRIC, &part_), 0);
        const tag sheet = plane_sheet(0, 0, 100, 50, 0);
        row.cause();
        std::string log;
        EXPECT_EQ(run(log), 1);
        EXPECT_EQ(log, testing(sheet) + " - Failure: " + row.message + "\n");
        EXPECT_EQ(read_gpe_script().exists, row.script);
        ctl::clear_scripts();
        expect_nothing_left();
        // The cause was for one run only (the control's reversal) or is
        // cleared: the same sheet passes now.
        EXPECT_EQ(run(log), 0);
        std::filesystem::remove("ansysmesh.log");
    }
}

// The turn and edge rules at their limits, on the first triangle of a
// 100 x 50 sheet's two (its nodes placed through the control, the other
// triangle made its mirror through the shared edge's middle, so that it
// turns and measures the same): a turn of 1e-10 passes, one just below
// fails; an edge (from the first node to the second, or to the third) of
// length 1e-10 passes, one just below fails; a clockwise one fails.
TEST_F(TestGpe, TurnAndEdgeRulesAtTheirLimits) {
    const tag sheet = plane_sheet(0, 0, 100, 50, 0);
    std::string log;
    ASSERT_EQ(run(log), 0);
    const GpeScript plain = read_gpe_script();
    ASSERT_EQ(plain.elements.size(), 2u);
    const std::array<int, 4>&t1 = plain.elements[0], &t2 = plain.elements[1];
    const auto in_t2 = [&](int n) { return n == t2[0] || n == t2[1] || n == t2[2]; };
    int own = -1, other = -1;  // t1's node not in t2, t2's not in t1
    for (int k = 0; k < 3; ++k) {
        if (!in_t2(t1[k])) own = t1[k];
        if (t2[k] != t1[0] && t2[k] != t1[1] && t2[k] != t1[2]) other = t2[k];
    }
    ASSERT_NE(own, -1);
    ASSERT_NE(other, -1);
    struct Row {
        const char* name;
        std::array<double, 2> p[3];  // t1's nodes in its order
        const char* failure;         // null: passes
    };
    const char* inverted = "inverted triangles generated";
    const Row rows[] = {
        {"turn 1e-10", {{0, 0}, {1, 0}, {0.5, 1e-10}}, nullptr},
        {"turn 0.99e-10", {{0, 0}, {1, 0}, {0.5, 0.99e-10}}, inverted},
        {"clockwise", {{0, 0}, {1, 0}, {0.5, -1}}, inverted},
        {"first edge 1e-10", {{0, 0}, {1e-10, 0}, {0, 1000}}, nullptr},
        {"first edge 0.99e-10", {{0, 0}, {0.99e-10, 0}, {0, 1000}}, inverted},
        {"second edge 1e-10", {{0, 0}, {1000, 0}, {0, 1e-10}}, nullptr},
        {"second edge 0.99e-10", {{0, 0}, {1000, 0}, {0, 0.99e-10}}, inverted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::map<int, std::array<double, 2>> at;
        std::array<double, 2> shared_sum{0, 0}, mine{};
        for (int k = 0; k < 3; ++k) {
            at[t1[k] - 1] = row.p[k];
            if (t1[k] == own) {
                mine = row.p[k];
            } else {
                shared_sum[0] += row.p[k][0];
                shared_sum[1] += row.p[k][1];
            }
        }
        at[other - 1] = {shared_sum[0] - mine[0], shared_sum[1] - mine[1]};
        ctl::place_nodes_of_next_gpe(at);
        EXPECT_EQ(run(log), row.failure ? 1 : 0);
        EXPECT_EQ(log,
                  testing(sheet) + (row.failure ? std::string(" - Failure: ") + row.failure : " - Success") + "\n");
    }
    expect_nothing_left();
}

// A host error anywhere in a body's test: the failure line, result 1, no
// frame left armed, and the GPE, table and facetted model that existed
// deleted (a delete that fails is tried again on the way out).
TEST_F(TestGpe, RaisedHostErrorEndsTheTestWithNothingLeft) {
    const tag sheet = plane_sheet(0, 0, 100, 50, 0);
    const char* calls[] = {"FACET_facet_body",
                           "GPE_create",
                           "GPE_build",
                           "GPE_ask_node_run",
                           "FACET_ask_vertex_indices_of_fct",
                           "RT_HASH_create_table",
                           "RT_HASH_add_key",
                           "RT_HASH_find_key",
                           "GPE_ask_node_point",
                           "RT_HASH_delete_table",
                           "GPE_delete",
                           "FACET_delete_topology",
                           "ES_cycle_entities_by_type"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const int depth = ctl::frame_depth();
        ctl::raise_on(call, 670123, 1);
        std::string log;
        EXPECT_EQ(run(log), 1);
        const std::string failure = "\t\tFAILURE: error was thrown\n";
        if (std::string(call) == "ES_cycle_entities_by_type") EXPECT_EQ(log, failure);
        else EXPECT_EQ(log, testing(sheet) + failure);
        EXPECT_EQ(ctl::frame_depth(), depth);
        ctl::clear_scripts();
        expect_nothing_left();
    }
}

// No work part: no check is made, the cycle of its bodies raises.
TEST_F(TestGpe, NoWorkPartEndsWithTheFailureLine) {
    fresh();
    ASSERT_EQ(KX_initialize(), 0);
    std::string log;
    EXPECT_EQ(run(log), 1);
    EXPECT_EQ(log, "\t\tFAILURE: error was thrown\n");
    EXPECT_FALSE(std::filesystem::exists("ansysmesh.log"));
}

}  // namespace

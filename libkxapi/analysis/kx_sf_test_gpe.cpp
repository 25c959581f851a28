// The sheet-body faceting test: every sheet body of the work part is
// facetted, laid out in its plane as the host's planar mesh structure
// (GPE), written as a small preprocessor script "ansysmesh.log" in the
// current directory and checked triangle by triangle.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_gpe.h"
#include "host/base/services/rt_hash.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/mesh/facet.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "libkxapi/core/frame.h"

namespace {

constexpr double kGpeTiny = 1e-20;     // a squared length or cross product at most this is nothing
constexpr double kGpeTurning = 1e-10;  // a triangle's cross product below this does not turn counter-clockwise

// What one body holds of the host while it is tested: the facetted model,
// the GPE and the node table, each given back when the body is done or an
// error ends the test.
class GpeTestHold {
public:
    GpeTestHold() = default;
    GpeTestHold(const GpeTestHold&) = delete;
    GpeTestHold& operator=(const GpeTestHold&) = delete;
    ~GpeTestHold() {
        if (table_ != 0) kx::release([t = table_] { RT_HASH_delete_table(t); });
        if (gpe_ != 0) kx::release([g = gpe_] { GPE_delete(g); });
        if (model_ != 0) kx::release([m = model_] { FACET_delete_topology(m); });
    }
    void hold_model(unsigned int model) { model_ = model; }
    void hold_gpe(int gpe) { gpe_ = gpe; }
    void hold_table(int table) { table_ = table; }
    // The normal way out: the table, the GPE and the model deleted in turn
    // (a host error on the way leaves what is not deleted yet to the
    // destructor).
    void drop() {
        if (table_ != 0) RT_HASH_delete_table(table_);
        table_ = 0;
        if (gpe_ != 0) GPE_delete(gpe_);
        gpe_ = 0;
        if (model_ != 0) FACET_delete_topology(model_);
        model_ = 0;
    }

private:
    unsigned int model_ = 0;
    int gpe_ = 0;
    int table_ = 0;
};

struct ScriptFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The script of one body: the GPE's nodes, then each facet as a four-node
// element with its last node repeated. Nothing is written when the file
// cannot be opened.
void write_mesh_script(const std::vector<GPE_node_t>& nodes, const std::vector<std::array<int, 3>>& facets) {
    const std::unique_ptr<std::FILE, ScriptFileCloser> out(std::fopen("ansysmesh.log", "w"));
    if (!out) return;
    std::FILE* f = out.get();
    std::fputs("/prep7\n", f);
    std::fputs("et,1,63\n", f);
    for (const GPE_node_t& n : nodes) std::fprintf(f, "n,%d,%f,%f\n", n.number + 1, n.point[0], n.point[1]);
    for (const auto& t : facets) std::fprintf(f, "e,%d,%d,%d,%d\n", t[0] + 1, t[1] + 1, t[2] + 1, t[2] + 1);
    std::fputs("eplo\n", f);
}

// The checks of one body's triangles in the GPE's plane: "" when they pass.
std::string check_triangles(int gpe, const std::vector<GPE_node_t>& nodes,
                            const std::vector<std::array<int, 3>>& facets, GpeTestHold& hold) {
    const int table = RT_HASH_create_table(RT_HASH_INT_KEYS, 0, 0, 0, 0, static_cast<int>(nodes.size()), 3);
    hold.hold_table(table);
    for (std::size_t i = 0; i < nodes.size(); ++i) RT_HASH_add_key(table, nodes[i].number, static_cast<int>(i));
    for (const auto& t : facets) {
        const double* p[3] = {};
        for (int k = 0; k < 3; ++k) {
            int position = -1;
            if (!RT_HASH_find_key(table, t[static_cast<std::size_t>(k)], &position)) return "node hashing error";
            p[k] = GPE_ask_node_point(gpe, position);
        }
        if (!p[0] || !p[1] || !p[2]) return "NULL facet vertices found";
        const double e1x = p[1][0] - p[0][0], e1y = p[1][1] - p[0][1];
        const double e2x = p[2][0] - p[0][0], e2y = p[2][1] - p[0][1];
        if (e1x * e1x + e1y * e1y <= kGpeTiny || e2x * e2x + e2y * e2y <= kGpeTiny)
            return "inverted triangles generated";
        const double c = e1x * e2y - e1y * e2x;
        if (c * c <= kGpeTiny || c < kGpeTurning) return "inverted triangles generated";
    }
    return "";
}

// One sheet body: "" when it passed, else its failure message.
std::string test_sheet(unsigned int part, unsigned int body) {
    GpeTestHold hold;
    FACET_parms_t parms{};
    FACET_ask_faceting_parms(part, &parms);
    unsigned int faceted = 0;
    int failed = 0;
    FACET_facet_body(body, "KX_SF_test_gpe", &parms, &faceted, &failed);
    hold.hold_model(faceted);
    // A body whose faceting failed has nothing to lay out: no GPE, no script.
    if (failed != 0) {
        hold.drop();
        return "faceting failure";
    }
    const unsigned int model = FACET_ask_model_of_topol(faceted);
    const int gpe = GPE_create(model, faceted, 0, 0, 0);
    hold.hold_gpe(gpe);
    GPE_build(gpe);
    std::vector<GPE_node_t> nodes;
    for (int run : {GPE_BOUNDARY_RUN, GPE_INTERIOR_RUN}) {
        const GPE_node_t* first = nullptr;
        const int count = GPE_ask_node_run(gpe, run, &first);
        if (first) nodes.insert(nodes.end(), first, first + count);
    }
    const int facet_count = FACET_ask_num_facets_in_topol(faceted);
    std::vector<std::array<int, 3>> facets;
    if (facet_count > 0) {
        std::vector<int> indices(static_cast<std::size_t>(FACET_ask_max_fct_verts_in_topl(faceted)) + 3);
        for (int i = 0; i < facet_count; ++i) {
            FACET_ask_vertex_indices_of_fct(faceted, i, indices.data());
            facets.push_back({indices[0], indices[1], indices[2]});
        }
    }
    write_mesh_script(nodes, facets);
    std::string message;
    if (facet_count <= 0) message = "No facets found";
    else if (nodes.empty()) message = "No nodes found in gpe";
    else message = check_triangles(gpe, nodes, facets, hold);
    hold.drop();
    return message;
}

}  // namespace

KXAPI int KX_SF_test_gpe(FILE* log) {
    unsigned int part = 0;
    bool any_failed = false;
    const int st = kx::frame(
        kx::no_check, kx::on_error([&] {
            if (!log) return;
            std::fputs("\t\tFAILURE: error was thrown\n", log);
            std::fflush(log);
        }),
        [&] {
            part = CONTEXT_ask_work_part();
            return 0;
        },
        [&] {
            unsigned int body = 0;
            for (;;) {
                ES_cycle_entities_by_type(part, HOST_TYPE_SOLID, &body);
                if (body == 0) break;
                if (!ES_solid_is_a_sheet_body(body)) continue;
                if (log) {
                    std::fprintf(log, "\tTesting Sheet Body %d", static_cast<int>(body));
                    std::fflush(log);
                }
                const std::string message = test_sheet(part, body);
                any_failed = any_failed || !message.empty();
                if (log) {
                    if (message.empty()) std::fputs(" - Success\n", log);
                    else std::fprintf(log, " - Failure: %s\n", message.c_str());
                    std::fflush(log);
                }
            }
            return 0;
        });
    return st != 0 || any_failed ? 1 : 0;
}

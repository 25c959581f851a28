// A user program over the part library under fault simulation: the
// catalogue loaded, both views walked, the screws' table read every way,
// M8 x 30 matched and added to an assembly, then everything given back,
// with a host error at each host call: every run ends clean and leaves no
// handle or block behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kx_eplib.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/catalogue_builder.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

std::string g_file, g_dir;
unsigned int g_assembly = 0;

// fasteners.db, its M8 x 30 screw's part file and the assembly, displayed.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_dir = std::filesystem::current_path().string();
    g_file = g_dir + "/fasteners.db";
    catalogue::write(g_file, catalogue::screws_and_washers(g_dir));
    int zero = 0, result = 0;
    const std::string screw = catalogue::screw_file(g_dir, "M8", "30");
    unsigned int part = assem_story::part_with_block(screw.c_str(), "13", "13", "38");
    base_save_part(&part, &zero, &zero, &result);
    base_Part_Close(part, 0, 1);
    g_assembly = assem_story::part_with_block("assembly.prt", "60", "40", "10");
    PART_set_displayed_part(g_assembly);
    CONTEXT_set_work_part(g_assembly);
    host::control::clear_journal();
}

int expect(bool ok) { return ok ? 0 : 1; }

// Unloads the library on every way out of the story, so that a run that
// stops early leaves no handle behind.
struct LibraryHandle {
    int id = 0;
    ~LibraryHandle() {
        if (id) KX_EPLIB_unload_part_library(id);
    }
};

// Frees a text array handed out with its count.
void free_texts(char** texts, int n) {
    for (int i = 0; i < n; ++i) KX_free(texts[i]);
    KX_free(texts);
}

int browse_and_match() {
    STEP(KX_initialize());
    int lib = 0, type = 0, n_views = 0, n_tables = 0, n = 0, has = 0;
    char *name = nullptr, *external = nullptr, *text = nullptr;
    char** views = nullptr;
    LibraryHandle held;
    STEP(KX_EPLIB_load_part_library(g_file.c_str(), &lib, &type, &name, &external, &n_views, &views, &n_tables));
    held.id = lib;
    KX_free(name);
    KX_free(external);
    free_texts(views, n_views);
    // The library's own answers.
    STEP(KX_EPLIB_ask_plib_type(lib, &type));
    STEP(KX_EPLIB_ask_member_name(lib, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_part_name(lib, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_part_number(lib, &n));
    STEP(KX_EPLIB_ask_ext_plib(lib, &has, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_plib_view(lib, &text));
    KX_free(text);

    // "Metric": top, sub-nodes, the traversal and the screws' node.
    int view = 0, top = 0, table = 0;
    int* nodes = nullptr;
    STEP(KX_EPLIB_load_part_library_view(lib, &view));
    STEP(KX_EPLIB_ask_plib_view_name(view, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_plib_view_top(view, &top));
    STEP(KX_EPLIB_ask_plv_node_subnodes(top, &n, &nodes));
    KX_free(nodes);
    STEP(KX_EPLIB_traverse_plv_nodes(view, &n, &nodes));
    const int shcs = nodes[2];
    KX_free(nodes);
    STEP(KX_EPLIB_ask_plv_node_ident(shcs, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_plv_node_name(shcs, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_plv_node_bitmap(shcs, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_plv_node_filter(shcs, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_plv_node_table(shcs, &table));
    STEP(KX_EPLIB_unload_part_lib_view(view));
    // The other view, by name.
    STEP(KX_EPLIB_set_plib_view_name(lib, "By type"));

    // The table: header, then whole, read every way.
    int same = 0, rows = 0, cols = 0, state = 0, charx = 0, kind = 0;
    char** cells = nullptr;
    KX_EPLIB_column_t* columns = nullptr;
    STEP(KX_EPLIB_init_part_table("socket_head_cap_screws", &same));
    STEP(KX_EPLIB_load_part_table_header(table, &cols));
    STEP(KX_EPLIB_ask_part_table_name(table, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_part_table_desc(table, &text));
    KX_free(text);
    STEP(KX_EPLIB_ask_part_table_columns(table, &n, &columns));
    KX_free(columns);
    STEP(KX_EPLIB_ask_part_table_col_chx(table, 1, &charx, &kind));
    STEP(KX_EPLIB_load_part_table(table, &rows));
    STEP(KX_EPLIB_ask_part_table_n_rows(table, &rows));
    STEP(KX_EPLIB_ask_part_table_n_cols(table, &cols));
    STEP(KX_EPLIB_ask_part_table_size(table, &rows, &cols));
    STEP(KX_EPLIB_ask_part_table_loaded(table, &state));
    if (int st = step("KX_EPLIB_is_part_table_loaded", [&] { return expect(KX_EPLIB_is_part_table_loaded(table)); }))
        return st;
    STEP(KX_EPLIB_ask_part_table_data(table, &cells));
    free_texts(cells, rows * cols);
    STEP(KX_EPLIB_ask_part_table_row_dat(table, 6, &cells));
    free_texts(cells, cols);
    STEP(KX_EPLIB_ask_part_table_row_chx(table, 6, &n, &cells));
    free_texts(cells, n);
    STEP(KX_EPLIB_ask_part_table_col_dat(table, 1, &cells));
    free_texts(cells, rows);
    STEP(KX_EPLIB_ask_part_table_datum(table, 6, 4, &text));
    KX_free(text);

    // Matching: across the library, then M8 x 30 added to the assembly.
    const KX_EPLIB_charx_t m8{"Size", "M8"};
    KX_EPLIB_match_t* found = nullptr;
    int searched = 0;
    STEP(KX_EPLIB_match_charx_in_plib(lib, 1, &m8, &n, &found, &searched));
    STEP(KX_EPLIB_free_match_results(n, found));
    const KX_EPLIB_charx_t m8x30[] = {{"Size", "M8"}, {"Length", "30.0000001"}};
    STEP(KX_EPLIB_match_charx_in_table(table, 2, m8x30, &n, &found));
    load_status status{};
    tag instance = NULL_TAG;
    const double origin[3] = {15, -4, 22}, axes[6] = {1, 0, 0, 0, 1, 0};
    const int added = step("KX_ASSEM_add_part_to_assembly", [&] {
        return KX_ASSEM_add_part_to_assembly(g_assembly, found[0].part_file, "", "SCREW", origin, axes, 0, &instance,
                                             &status);
    });
    KX_free_string_array(status.n_parts, status.file_names);
    KX_free(status.statuses);
    if (added) {
        KX_EPLIB_free_match_results(n, found);
        return added;
    }
    STEP(KX_EPLIB_free_match_results(n, found));

    // Everything given back.
    STEP(KX_EPLIB_unload_part_table_data(table));
    STEP(KX_EPLIB_unload_part_table(table));
    STEP(KX_EPLIB_unload_part_library(lib));
    held.id = 0;
    return expect(KX_EPLIB_ask_plib_type(lib, &type) == 3410001);
}

TEST(EplibFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"part library", browse_and_match, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace

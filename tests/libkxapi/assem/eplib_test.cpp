// The part-library functions: the frame of all 42 from their table, and a
// user program's story over a catalogue of screws and washers, down to a
// matched part added to an assembly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/control/control.h"
#include "kx_eplib.h"
#include "kxapi.h"
#include "libkxapi/assem/kx_eplib_table.h"
#include "tests/libkxapi/assem/assem_fixture.h"
#include "tests/support/catalogue_builder.h"

namespace hc = host::control;

namespace {

// Calls an export with every argument zero or null: enough for a call that
// is refused before the host, or whose host operation raises on entry.
template <class R, class... A>
long long call_with_nothing(R (*f)(A...)) {
    return static_cast<long long>(f(A{}...));
}

struct Row {
    const char* name;
    const char* host;
    bool logical;
    long long (*call)();
};

#define KX_EPLIB_TEST_ROW(name, host, result, params, args)                                       \
    Row{"KX_EPLIB_" #name, "EPLIB_" #host, std::string(#result) == "logical",                      \
        [] { return call_with_nothing(&KX_EPLIB_##name); }},
const std::vector<Row> kRows = {KX_EPLIB_OPERATIONS(KX_EPLIB_TEST_ROW)};
#undef KX_EPLIB_TEST_ROW

class EplibTest : public assem_fixture::AssemTest {};

TEST_F(EplibTest, EveryExportIsTheFrameAroundItsHostOperation) {
    ASSERT_EQ(kRows.size(), 42u);
    int renamed = 0;
    for (const Row& r : kRows) renamed += std::string(r.name).substr(3) != r.host;
    EXPECT_EQ(renamed, 8);
    // A host error inside: its code is the status, false for the logical.
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        hc::clear_journal();
        hc::raise_on(r.host, 3410007);
        EXPECT_EQ(r.call(), r.logical ? 0 : 3410007);
        EXPECT_EQ(hc::call_count(r.host), 1);
        hc::clear_scripts();
    }
    // Before initialisation: 1105000 (false) and no host call.
    fresh();
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        hc::clear_journal();
        EXPECT_EQ(r.call(), r.logical ? 0 : 1105000);
        EXPECT_EQ(hc::call_count(r.host), 0);
    }
}

// Takes a caller's text and frees it.
std::string take(char* text) {
    std::string s = text ? text : "<null>";
    KX_free(text);
    return s;
}

std::vector<std::string> take(char** texts, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(take(texts[i]));
    KX_free(texts);
    return out;
}

// The story of a user program: the catalogue of screws and washers, its
// "Metric" view walked down to the socket head cap screws, their table
// read, M8 x 30 matched and added to an assembly.
TEST_F(EplibTest, AProgramFindsAScrewInTheCatalogueAndAddsItToAnAssembly) {
    make_leaves();  // block.prt stands for the screw's part file
    const std::string parts = path("");
    std::filesystem::copy_file(path("block.prt"), catalogue::screw_file(dir_, "M8", "30"));
    const std::string file = path("fasteners.db");
    catalogue::write(file, catalogue::screws_and_washers(dir_));
    const tag assembly = new_part("assembly.prt");

    int lib = 0, type = 0, n_views = 0, n_tables = 0;
    char *name = nullptr, *external = nullptr;
    char** views = nullptr;
    ASSERT_EQ(KX_EPLIB_load_part_library(file.c_str(), &lib, &type, &name, &external, &n_views, &views, &n_tables),
              0);
    EXPECT_EQ(take(name), "Fasteners");
    take(external);
    EXPECT_EQ(take(views, n_views), (std::vector<std::string>{"Metric", "By type"}));

    // The "Metric" view (the default), node by node in the documented order.
    int view = 0, n = 0;
    ASSERT_EQ(KX_EPLIB_load_part_library_view(lib, &view), 0);
    int* nodes = nullptr;
    ASSERT_EQ(KX_EPLIB_traverse_plv_nodes(view, &n, &nodes), 0);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        char* text = nullptr;
        ASSERT_EQ(KX_EPLIB_ask_plv_node_name(nodes[i], &text), 0);
        names.push_back(take(text));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Metric", "Screws", "Socket head cap screws", "Hexagon head screws",
                                               "Washers", "Plain washers"}));
    int table = 0;
    ASSERT_EQ(KX_EPLIB_ask_plv_node_table(nodes[2], &table), 0);
    EXPECT_EQ(KX_EPLIB_ask_plv_node_table(nodes[1], &table), 3410009);  // a node without a table; kept
    KX_free(nodes);

    int rows = 0, cols = 0;
    ASSERT_EQ(KX_EPLIB_load_part_table(table, &rows), 0);
    ASSERT_EQ(KX_EPLIB_ask_part_table_n_cols(table, &cols), 0);
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(cols, 5);
    KX_EPLIB_column_t* columns = nullptr;
    ASSERT_EQ(KX_EPLIB_ask_part_table_columns(table, &n, &columns), 0);
    std::vector<std::string> charx;
    for (int i = 0; i < n; ++i)
        if (columns[i].characteristic) charx.push_back(columns[i].name);
    KX_free(columns);
    EXPECT_EQ(charx, (std::vector<std::string>{"Size", "Length"}));
    char** cells = nullptr;
    ASSERT_EQ(KX_EPLIB_ask_part_table_data(table, &cells), 0);
    const std::vector<std::string> data = take(cells, rows * cols);

    // M8 x 30: one row, its part file opened and added to the assembly.
    const KX_EPLIB_charx_t m8x30[] = {{"Size", "M8"}, {"Length", "30"}};
    KX_EPLIB_match_t* found = nullptr;
    ASSERT_EQ(KX_EPLIB_match_charx_in_table(table, 2, m8x30, &n, &found), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(found[0].row, 6);
    EXPECT_EQ(found[0].part_file, catalogue::screw_file(dir_, "M8", "30"));
    load_status status{};
    tag instance = NULL_TAG;
    const double origin[3] = {15, -4, 22};
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(assembly, found[0].part_file, "", "SCREW", origin,
                                            assem_fixture::kIdentity, 0, &instance, &status),
              0);
    free_status(status);
    EXPECT_NE(instance, NULL_TAG);
    ASSERT_EQ(KX_EPLIB_free_match_results(n, found), 0);

    // Within the tolerance: the same row; "M8" alone across the library:
    // rows of the screws and of the washers.
    const KX_EPLIB_charx_t near[] = {{"Size", "M8"}, {"Length", "30.0000001"}};
    ASSERT_EQ(KX_EPLIB_match_charx_in_table(table, 2, near, &n, &found), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(found[0].row, 6);
    ASSERT_EQ(KX_EPLIB_free_match_results(n, found), 0);
    const KX_EPLIB_charx_t m8{"Size", "M8"};
    int searched = 0;
    ASSERT_EQ(KX_EPLIB_match_charx_in_plib(lib, 1, &m8, &n, &found, &searched), 0);
    std::vector<int> tables;
    for (int i = 0; i < n; ++i)
        if (tables.empty() || tables.back() != found[i].table) tables.push_back(found[i].table);
    EXPECT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.front(), table);
    ASSERT_EQ(KX_EPLIB_free_match_results(n, found), 0);

    // Unloaded: not loaded; loaded again: the same data.
    ASSERT_EQ(KX_EPLIB_unload_part_table(table), 0);
    EXPECT_FALSE(KX_EPLIB_is_part_table_loaded(table));
    ASSERT_EQ(KX_EPLIB_load_part_table(table, &rows), 0);
    EXPECT_TRUE(KX_EPLIB_is_part_table_loaded(table));
    ASSERT_EQ(KX_EPLIB_ask_part_table_data(table, &cells), 0);
    EXPECT_EQ(take(cells, rows * cols), data);

    ASSERT_EQ(KX_EPLIB_unload_part_lib_view(view), 0);
    ASSERT_EQ(KX_EPLIB_unload_part_library(lib), 0);
    EXPECT_FALSE(KX_EPLIB_is_part_table_loaded(table));  // a failure answers false too
    EXPECT_EQ(KX_EPLIB_ask_plib_type(lib, &type), 3410001);
}

// Refusals are the host's, with the outputs as they were.
TEST_F(EplibTest, RefusalsKeepTheOutputs) {
    const std::string file = path("fasteners.db");
    catalogue::write(file, catalogue::screws_and_washers(dir_));
    int lib = 77, type = 5, n_views = 3, n_tables = 4;
    char* name = reinterpret_cast<char*>(0x10);
    char* external = name;
    char** views = nullptr;
    EXPECT_EQ(KX_EPLIB_load_part_library(path("none.db").c_str(), &lib, &type, &name, &external, &n_views, &views,
                                         &n_tables),
              3410004);
    EXPECT_EQ(lib * 1000 + type * 100 + n_views * 10 + n_tables, 77534);
    EXPECT_EQ(KX_EPLIB_load_part_library(file.c_str(), nullptr, &type, &name, &external, &n_views, &views, &n_tables),
              3410010);
    EXPECT_EQ(name, reinterpret_cast<char*>(0x10));
}

}  // namespace

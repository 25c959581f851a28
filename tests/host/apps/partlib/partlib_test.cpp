// The part library's host service against catalogue files written by the
// test support's builder.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/partlib/partlib.h"
#include "host/base/services/memory.h"
#include "tests/host/host_test.h"
#include "tests/support/catalogue_builder.h"

namespace hc = host::control;
namespace fs = std::filesystem;

namespace {

// Takes a host text and frees it.
std::string take(char* text) {
    // Copies before freeing. A null text becomes a visible marker, as building a std::string from
    // a null pointer is undefined, and a comparison then fails with a readable value.
    std::string s = text ? text : "<null>";
    SM_free(text);
    return s;
}

// The texts and the array holding them are separate blocks, so both are freed. n must be the count
// that belongs to the array: too small a count leaks texts, too large a one reads past the end.
std::vector<std::string> take(char** texts, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(take(texts[i]));
    SM_free(texts);
    return out;
}

// Writes a new catalogue file for the test and removes its directory afterwards. Nothing is loaded
// by SetUp: a test calls load() first, and only then can table() find a table by name. ident() and
// traverse() turn node handles into names that can be compared.
class PartLibrary : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("partlib_host_" + std::to_string(getpid()));
        fs::create_directories(dir);
        file = (dir / "fasteners.db").string();
        catalogue::write(file, catalogue::screws_and_washers("/parts"));
    }
    void TearDown() override {
        // Takes the whole directory, so extra files a test wrote beside the catalogue go too.
        fs::remove_all(dir);
        HostTest::TearDown();
    }
    // Loads the library; answers its handle.
    int load(const std::string& path) {
        int lib = 0, type = 0, n_views = 0, n_tables = 0;
        char *name = nullptr, *external = nullptr;
        char** views = nullptr;
        EXPECT_EQ(EPLIB_load_part_library(path.c_str(), &lib, &type, &name, &external, &n_views, &views, &n_tables), 0);
        // The names and views belong to the caller, so they are freed here although only the
        // handle is wanted.
        take(name);
        take(external);
        take(views, n_views);
        return lib;
    }
    // Answers a handle by name without loading the table: its state is still 0 until a header or
    // data load.
    int table(const char* name) {
        int t = 0;
        EXPECT_EQ(EPLIB_init_part_table(name, &t), 0);
        return t;
    }
    std::string ident(int node) {
        char* text = nullptr;
        EXPECT_EQ(EPLIB_ask_plv_node_ident(node, &text), 0);
        return take(text);
    }
    // The array holds only handles, so it is freed with one call once the names have been asked.
    std::vector<std::string> traverse(int view) {
        int n = 0;
        int* nodes = nullptr;
        EXPECT_EQ(EPLIB_traverse_plib_view_nodes(view, &n, &nodes), 0);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(ident(nodes[i]));
        SM_free(nodes);
        return out;
    }
    fs::path dir;
    std::string file;
};

TEST_F(PartLibrary, LoadsTheLibraryWithItsNamesViewsAndParts) {
    int lib = 0, type = 0, n_views = 0, n_tables = 0;
    char *name = nullptr, *external = nullptr;
    char** views = nullptr;
    ASSERT_EQ(EPLIB_load_part_library(file.c_str(), &lib, &type, &name, &external, &n_views, &views, &n_tables), 0);
    EXPECT_GT(lib, 0);
    EXPECT_EQ(type, 2);
    // take() frees what it compares, so a text pointer must not be used again until another query
    // has filled it.
    EXPECT_EQ(take(name), "Fasteners");
    EXPECT_EQ(take(external), "ISO standard parts");
    EXPECT_EQ(take(views, n_views), (std::vector<std::string>{"Metric", "By type"}));
    EXPECT_EQ(n_tables, 3);

    int parts = 0, has = 0;
    char* text = nullptr;
    EXPECT_EQ(EPLIB_ask_part_number(lib, &parts), 0);
    // The rows of the three tables together, 18 parts.
    EXPECT_EQ(parts, 12 + 3 + 3);
    // The part name is the path of the catalogue file, while the member name below is the
    // library's own name.
    EXPECT_EQ(EPLIB_ask_part_name(lib, &text), 0);
    EXPECT_EQ(take(text), file);
    EXPECT_EQ(EPLIB_ask_member_name(lib, &text), 0);
    EXPECT_EQ(take(text), "Fasteners");
    EXPECT_EQ(EPLIB_ask_ext_plib(lib, &has, &text), 0);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(take(text), "ISO standard parts");
    EXPECT_EQ(EPLIB_ask_plib_type(lib, &type), 0);
    EXPECT_EQ(type, 2);
}

TEST_F(PartLibrary, ViewsWalkTheirNodesDepthFirstInTheirOrder) {
    const int lib = load(file);
    char* text = nullptr;
    // Straight after loading, the first view in the catalogue is the current one, and the view
    // load below takes the current one.
    ASSERT_EQ(EPLIB_ask_plib_view(lib, &text), 0);
    EXPECT_EQ(take(text), "Metric");
    int view = 0, top = 0;
    ASSERT_EQ(EPLIB_load_part_library_view(lib, &view), 0);
    // A parent comes before its children, and the whole screws branch before washers.
    EXPECT_EQ(traverse(view), (std::vector<std::string>{"metric", "metric.screws", "metric.screws.shcs",
                                                        "metric.screws.hex", "metric.washers",
                                                        "metric.washers.plain"}));
    ASSERT_EQ(EPLIB_ask_plib_view_top(view, &top), 0);
    int n = 0;
    int* subs = nullptr;
    // Gives the direct children only: two here, where the walk above gave six nodes.
    ASSERT_EQ(EPLIB_ask_plv_node_subnodes(top, &n, &subs), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(ident(subs[0]), "metric.screws");
    EXPECT_EQ(ident(subs[1]), "metric.washers");
    EXPECT_EQ(EPLIB_ask_plv_node_filter(subs[0], &text), 0);
    EXPECT_EQ(take(text), "Kind=screw");
    EXPECT_EQ(EPLIB_ask_plv_node_bitmap(subs[1], &text), 0);
    EXPECT_EQ(take(text), "washers.bmp");
    // A node without a table is refused; a leaf gives its table.
    int t = 0;
    // The code raised tells a node that merely groups others from an unknown handle.
    EXPECT_EQ(hc::raised_code([&] { EPLIB_ask_plv_node_table(subs[0], &t); }), EPLIB_ERR_NO_TABLE);
    SM_free(subs);

    // The other view, set by name; an unknown name changes nothing.
    EXPECT_EQ(hc::raised_code([&] { EPLIB_set_plib_view_name(lib, "Imperial"); }), EPLIB_ERR_UNKNOWN_VIEW);
    // The name has to be set before the next view load, which loads whichever view is current. The
    // view loaded earlier stays loaded beside it.
    ASSERT_EQ(EPLIB_set_plib_view_name(lib, "By type"), 0);
    int other = 0;
    ASSERT_EQ(EPLIB_load_part_library_view(lib, &other), 0);
    // Washers come before screws, so the order is the catalogue's and not alphabetical.
    EXPECT_EQ(traverse(other), (std::vector<std::string>{"type", "type.washers", "type.screws"}));
    EXPECT_EQ(EPLIB_ask_plib_view_name(other, &text), 0);
    EXPECT_EQ(take(text), "By type");

    // Unloading a view ends its nodes, not the other view's.
    ASSERT_EQ(EPLIB_unload_part_library_view(view), 0);
    // The top node was obtained from the unloaded view, so its handle has ended with it.
    EXPECT_EQ(hc::raised_code([&] { EPLIB_ask_plv_node_ident(top, &text); }), EPLIB_ERR_UNKNOWN_HANDLE);
    EXPECT_EQ(traverse(other).size(), 3u);
}

// Each query of the loaded table against the fixture's values.
TEST_F(PartLibrary, TableQueriesAnswerTheCataloguesValues) {
    load(file);
    const int t = table("socket_head_cap_screws");
    int rows = 0;
    ASSERT_EQ(EPLIB_load_part_table(t, &rows), 0);
    EXPECT_EQ(rows, 12);
    struct Case {
        int row, column;
        const char* text;
    };
    // The rows run in blocks of four lengths per size: M6 in 0 to 3, M8 in 4 to 7, M10 in 8 to 11.
    // Row 6 is therefore the third M8 length, 30. Rows 0 and 11 are the two ends of the table.
    for (const Case& c : {Case{0, 0, "M6"}, Case{6, 1, "30"}, Case{6, 3, "1.25"}, Case{11, 2, "16"},
                          Case{6, 4, "/parts/shcs_m8x30.prt"}, Case{11, 4, "/parts/shcs_m10x50.prt"}}) {
        char* text = nullptr;
        ASSERT_EQ(EPLIB_ask_part_table_datum(t, c.row, c.column, &text), 0);
        EXPECT_EQ(take(text), c.text) << c.row << "," << c.column;
    }
    int n_rows = 0, n_cols = 0, n = 0;
    EXPECT_EQ(EPLIB_ask_part_table_size(t, &n_rows, &n_cols), 0);
    // Checks both numbers at once: 12 * 100 + 5 = 1205.
    EXPECT_EQ(n_rows * 100 + n_cols, 1205);
    EPLIB_column_t* columns = nullptr;
    ASSERT_EQ(EPLIB_ask_part_table_columns(t, &n, &columns), 0);
    ASSERT_EQ(n, 5);
    EXPECT_STREQ(columns[1].name, "Length");
    EXPECT_EQ(columns[1].kind, EPLIB_KIND_NUMBER);
    EXPECT_EQ(columns[1].characteristic, 1);
    EXPECT_EQ(columns[4].kind, EPLIB_KIND_PART_FILE);
    EXPECT_EQ(columns[2].characteristic, 0);
    // The columns come as one block, unlike the cell texts, which take() frees one by one.
    SM_free(columns);
    char** cells = nullptr;
    // No count is answered here, so the caller must know the number of columns, 5. Row 9 is the
    // second M10 row, 8 + 1.
    ASSERT_EQ(EPLIB_ask_part_table_row_data(t, 9, &cells), 0);
    EXPECT_EQ(take(cells, 5), (std::vector<std::string>{"M10", "30", "16", "1.5", "/parts/shcs_m10x30.prt"}));
    // Answers only the cells of characteristic columns, which are Size and Length here, and gives
    // their number in n.
    ASSERT_EQ(EPLIB_ask_part_table_row_charx(t, 9, &n, &cells), 0);
    EXPECT_EQ(take(cells, n), (std::vector<std::string>{"M10", "30"}));
    // One text per row, so 12 must be freed.
    ASSERT_EQ(EPLIB_ask_part_table_col_data(t, 1, &cells), 0);
    EXPECT_EQ(take(cells, 12), (std::vector<std::string>{"16", "20", "25", "30", "20", "25", "30", "40", "25", "30",
                                                         "40", "50"}));
    ASSERT_EQ(EPLIB_ask_part_table_data(t, &cells), 0);
    // 12 rows of 5 cells make 60, stored row after row. Row 7, column 1 is at 5 * 7 + 1 = 36, the
    // M8 screw of length 40.
    const auto all = take(cells, 60);
    EXPECT_EQ(all[5 * 7 + 1], "40");
    int charx = -1, kind = 0;
    ASSERT_EQ(EPLIB_ask_part_table_col_charx(t, 3, &charx, &kind), 0);
    // With a characteristic flag of 0 the sum is just the kind; a flag of 1 would add 10.
    EXPECT_EQ(charx * 10 + kind, EPLIB_KIND_NUMBER);
    char* text = nullptr;
    EXPECT_EQ(EPLIB_ask_part_table_desc(t, &text), 0);
    EXPECT_EQ(take(text), "Socket head cap screws, metric coarse thread");
}

TEST_F(PartLibrary, RefusesHandlesIndicesAndOutputsOutOfRange) {
    const int lib = load(file);
    // Only the handle is taken here. The checks below depend on how far the table is loaded, so
    // the three groups of cases must run in this order.
    const int t = table("plain_washers");
    int n = 0;
    char* text = nullptr;
    char** cells = nullptr;
    // Holds a call to be made later, inside raised_code, which answers the code it raises. The
    // lambdas capture by reference and share the same outputs.
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    const Case header_first[] = {
        {"name before the header", [&] { EPLIB_ask_part_table_name(t, &text); }, EPLIB_ERR_TABLE_NOT_LOADED},
        {"rows before the header", [&] { EPLIB_ask_part_table_num_rows(t, &n); }, EPLIB_ERR_TABLE_NOT_LOADED},
    };
    for (const Case& c : header_first) EXPECT_EQ(hc::raised_code(c.call), c.code) << c.what;
    // The header load answers the number of columns, where the full load answers the number of
    // rows.
    ASSERT_EQ(EPLIB_load_part_table_header(t, &n), 0);
    EXPECT_EQ(n, 5);
    // With the header alone the columns are known, so column numbers can be checked against 0 to
    // 4, but cell data is still refused. Handles are checked by kind as well: the library's handle
    // is no table.
    const Case cases[] = {
        {"data with the header alone", [&] { EPLIB_ask_part_table_data(t, &cells); }, EPLIB_ERR_TABLE_NOT_LOADED},
        {"unknown table", [&] { EPLIB_ask_part_table_num_cols(t + 1000, &n); }, EPLIB_ERR_UNKNOWN_HANDLE},
        {"a library is no table", [&] { EPLIB_load_part_table(lib, &n); }, EPLIB_ERR_UNKNOWN_HANDLE},
        {"column below", [&] { EPLIB_ask_part_table_col_charx(t, -1, &n, &n); }, EPLIB_ERR_COLUMN_OUT_OF_RANGE},
        {"column past", [&] { EPLIB_ask_part_table_col_charx(t, 5, &n, &n); }, EPLIB_ERR_COLUMN_OUT_OF_RANGE},
        {"null output", [&] { EPLIB_ask_part_table_num_cols(t, nullptr); }, EPLIB_ERR_NULL_ARGUMENT},
        {"null text output", [&] { EPLIB_ask_member_name(lib, nullptr); }, EPLIB_ERR_NULL_ARGUMENT},
        {"unknown table name", [&] { EPLIB_init_part_table("nuts", &n); }, EPLIB_ERR_UNKNOWN_TABLE},
        {"unknown library", [&] { EPLIB_ask_plib_type(lib + 5000, &n); }, EPLIB_ERR_UNKNOWN_HANDLE},
    };
    for (const Case& c : cases) EXPECT_EQ(hc::raised_code(c.call), c.code) << c.what;
    ASSERT_EQ(EPLIB_load_part_table(t, &n), 0);
    // The table has three rows, 0 to 2, so -1 and 3 are the nearest numbers outside. These cases
    // need the data loaded, or they would raise the not-loaded code first.
    const Case rows[] = {
        {"row below", [&] { EPLIB_ask_part_table_datum(t, -1, 0, &text); }, EPLIB_ERR_ROW_OUT_OF_RANGE},
        {"row past", [&] { EPLIB_ask_part_table_row_data(t, 3, &cells); }, EPLIB_ERR_ROW_OUT_OF_RANGE},
        {"column past", [&] { EPLIB_ask_part_table_datum(t, 2, 5, &text); }, EPLIB_ERR_COLUMN_OUT_OF_RANGE},
    };
    for (const Case& c : rows) EXPECT_EQ(hc::raised_code(c.call), c.code) << c.what;
    ASSERT_EQ(EPLIB_ask_part_table_datum(t, 2, 4, &text), 0);  // the last row and column
    EXPECT_EQ(take(text), "2");
}

TEST_F(PartLibrary, TablesUnloadAndReloadTheSameData) {
    load(file);
    const int t = table("socket_head_cap_screws");
    int state = -1, n = 0;
    // Asks the state anew at each call: 0 for nothing loaded, 1 for the header alone, 2 for header
    // and data.
    const auto loaded = [&] {
        EXPECT_EQ(EPLIB_ask_part_table_loaded(t, &state), 0);
        return state;
    };
    EXPECT_EQ(loaded(), 0);
    ASSERT_EQ(EPLIB_load_part_table_header(t, &n), 0);
    EXPECT_EQ(loaded(), 1);
    // The yes-or-no query counts a table as loaded only with its data, so state 1 still answers 0.
    EXPECT_EQ(EPLIB_is_part_table_loaded(t), 0);
    ASSERT_EQ(EPLIB_load_part_table(t, &n), 0);
    EXPECT_EQ(loaded(), 2);
    EXPECT_EQ(EPLIB_is_part_table_loaded(t), 1);
    char** cells = nullptr;
    ASSERT_EQ(EPLIB_ask_part_table_data(t, &cells), 0);
    const auto before = take(cells, 60);
    // Dropping the data steps back to the header alone, while the full unload below goes to 0.
    ASSERT_EQ(EPLIB_unload_part_table_data(t), 0);
    EXPECT_EQ(loaded(), 1);
    ASSERT_EQ(EPLIB_unload_part_table(t), 0);
    EXPECT_EQ(loaded(), 0);
    // The table's handle outlives the unload and can be loaded again directly.
    ASSERT_EQ(EPLIB_load_part_table(t, &n), 0);
    ASSERT_EQ(EPLIB_ask_part_table_data(t, &cells), 0);
    EXPECT_EQ(take(cells, 60), before);
}

// One search and the row numbers it must find, in table order.
struct MatchCase {
    const char* what;
    std::vector<EPLIB_charx_t> criteria;
    std::vector<int> rows;
};

TEST_F(PartLibrary, MatchingInATableFindsRowsWithinTheTolerance) {
    load(file);
    const int t = table("socket_head_cap_screws");  // not loaded: matching reads the catalogue
    // The accepted lengths differ from 30 by 0.0000001 and 0.0000005, the refused one by 0.00001,
    // so for this value the tolerance lies between the last two. The third case also names Length
    // before Size, so the order of criteria does not matter. Length 25 occurs once in each size
    // block, at rows 2, 5 and 8.
    const MatchCase cases[] = {
        {"one row", {{"Size", "M8"}, {"Length", "30"}}, {6}},
        {"within the tolerance", {{"Size", "M8"}, {"Length", "30.0000001"}}, {6}},
        {"below it", {{"Length", "29.9999995"}, {"Size", "M8"}}, {6}},
        {"past the tolerance", {{"Size", "M8"}, {"Length", "30.00001"}}, {}},
        {"several rows", {{"Length", "25"}}, {2, 5, 8}},
        {"texts exactly", {{"Size", "m8"}}, {}},
        {"no criteria: every row", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const MatchCase& c : cases) {
        // Starts at -1 so that a count left unwritten cannot pass for an empty result.
        int n = -1;
        EPLIB_match_t* results = nullptr;
        ASSERT_EQ(EPLIB_match_charx_in_table(t, static_cast<int>(c.criteria.size()), c.criteria.data(), &n, &results),
                  0)
            << c.what;
        std::vector<int> rows;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(results[i].table, t);
            rows.push_back(results[i].row);
        }
        EXPECT_EQ(rows, c.rows) << c.what;
        // The cases with a single hit all expect row 6, so one file name serves them.
        if (n == 1) {
            EXPECT_STREQ(results[0].part_file, "/parts/shcs_m8x30.prt");
        }
        if (n == 0) {
            EXPECT_EQ(results, nullptr);
        }
        EXPECT_EQ(EPLIB_free_match_results(n, results), 0);  // no rows: nothing to give back
    }
    int n = 0;
    EPLIB_match_t* results = nullptr;
    // The column exists in this table but is not a characteristic, so it cannot be searched by.
    const EPLIB_charx_t head{"Head diameter", "13"};
    EXPECT_EQ(hc::raised_code([&] { EPLIB_match_charx_in_table(t, 1, &head, &n, &results); }),
              EPLIB_ERR_NOT_A_CHARACTERISTIC);
    // A number column needs a value that is a number throughout; trailing letters refuse it.
    const EPLIB_charx_t bad{"Length", "30mm"};
    EXPECT_EQ(hc::raised_code([&] { EPLIB_match_charx_in_table(t, 1, &bad, &n, &results); }), EPLIB_ERR_BAD_VALUE);
    // A null list is refused when the count says 1. The empty case above passes data() of an empty
    // vector, which may itself be null, with a count of 0.
    EXPECT_EQ(hc::raised_code([&] { EPLIB_match_charx_in_table(t, 1, nullptr, &n, &results); }),
              EPLIB_ERR_NULL_ARGUMENT);
}

TEST_F(PartLibrary, MatchingInALibrarySearchesTheTablesWithTheCharacteristics) {
    const int lib = load(file);
    const EPLIB_charx_t m8{"Size", "M8"};
    int n = 0, tables = 0;
    EPLIB_match_t* results = nullptr;
    ASSERT_EQ(EPLIB_match_charx_in_plib(lib, 1, &m8, &n, &results, &tables), 0);
    // All three tables have a Size, so all are searched, even the one that adds no row.
    EXPECT_EQ(tables, 3);
    ASSERT_EQ(n, 5);
    const int screws = table("socket_head_cap_screws"), washers = table("plain_washers");
    // The four M8 screws are rows 4 to 7, and one washer makes five results. The table handles are
    // asked for only after the search, yet must equal those in the results.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i].table * 100 + results[i].row, screws * 100 + 4 + i);
    EXPECT_EQ(results[4].table, washers);
    EXPECT_STREQ(results[4].part_file, "/parts/washer_m8.prt");
    // Given back once; a second time, or with another count, is refused.
    EXPECT_EQ(hc::raised_code([&] { EPLIB_free_match_results(4, results); }), EPLIB_ERR_UNKNOWN_RESULTS);
    ASSERT_EQ(EPLIB_free_match_results(n, results), 0);
    EXPECT_EQ(hc::raised_code([&] { EPLIB_free_match_results(n, results); }), EPLIB_ERR_UNKNOWN_RESULTS);
    // A table without one of the named characteristics is not searched.
    const EPLIB_charx_t inner[] = {{"Size", "M8"}, {"Inner diameter", "8.4"}};
    ASSERT_EQ(EPLIB_match_charx_in_plib(lib, 2, inner, &n, &results, &tables), 0);
    // One table searched and one row found: 1 * 10 + 1 = 11.
    EXPECT_EQ(tables * 10 + n, 11);
    EXPECT_EQ(EPLIB_free_match_results(n, results), 0);
}

TEST_F(PartLibrary, UnloadingALibraryEndsItsViewsNodesAndTables) {
    const int lib = load(file);
    int view = 0, top = 0, n = 0;
    // A view, a node and a table are all obtained before the unload, so that each kind of handle
    // can be tried once the library is gone.
    ASSERT_EQ(EPLIB_load_part_library_view(lib, &view), 0);
    ASSERT_EQ(EPLIB_ask_plib_view_top(view, &top), 0);
    const int t = table("plain_washers");
    ASSERT_EQ(EPLIB_unload_part_library(lib), 0);
    // The node call also passes a null output and still expects the handle's code, so the handle
    // is checked first.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { EPLIB_ask_plib_type(lib, &n); }, [&] { EPLIB_ask_plib_view_top(view, &n); },
             [&] { EPLIB_ask_plv_node_subnodes(top, &n, nullptr); }, [&] { EPLIB_load_part_table(t, &n); },
             [&] { EPLIB_unload_part_library(lib); }})
        EXPECT_EQ(hc::raised_code(call), EPLIB_ERR_UNKNOWN_HANDLE);
    // The table's name goes with the library, not just its handle.
    EXPECT_EQ(hc::raised_code([&] { EPLIB_init_part_table("plain_washers", &n); }), EPLIB_ERR_UNKNOWN_TABLE);
    // Loaded again: new handles, the same data.
    const int again = load(file);
    // Handles are not given out again, so one kept from before the unload cannot reach the new
    // data by chance.
    EXPECT_NE(again, lib);
    EXPECT_NE(table("plain_washers"), t);
}

// Files that are no catalogue of this version are refused, and nothing of
// them stays loaded.
TEST_F(PartLibrary, RefusesFilesThatAreNoCatalogueOfThisVersion) {
    const std::string missing = (dir / "missing.db").string();
    const std::string text = (dir / "notes.txt").string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the load reads it.
    std::ofstream(text) << "Socket head cap screws, M8 x 30, and a good deal more text than a database header";
    const std::string other = (dir / "v2.db").string();
    auto spec = catalogue::screws_and_washers("/parts");
    spec.schema_version = "2";
    catalogue::write(other, spec);
    const std::string no_columns = (dir / "no_columns.db").string();
    // Back to the accepted version, so that the missing column is the only thing wrong with the
    // next file.
    spec.schema_version = "1";
    spec.tables[2].columns.erase(spec.tables[2].columns.begin());  // no part-file column
    // The cell goes from each row along with its column, so the rows still fit the columns that
    // remain.
    for (auto& row : spec.tables[2].rows) row.erase(row.begin());
    catalogue::write(no_columns, spec);
    const std::string truncated = (dir / "truncated.db").string();
    fs::copy_file(file, truncated);
    // Half the file keeps its beginning, so it is still recognised as a database and refused as
    // damaged rather than as something else.
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    const std::string lost_node = (dir / "lost_node.db").string();
    // Starts from a new description because the last one has lost a column. The node
    // metric.screws.shcs then points to a table the catalogue does not have.
    spec = catalogue::screws_and_washers("/parts");
    spec.views[0].top.children[0].children[0].table = "nuts";
    catalogue::write(lost_node, spec);

    // path is a reference, and the temporary from dir.string() lives as long as the array because
    // it is bound in the braces. A directory is answered like a missing file.
    const struct {
        const std::string& path;
        int code;
    } cases[] = {{missing, EPLIB_ERR_FILE_NOT_FOUND},   {text, EPLIB_ERR_NOT_A_DATABASE},
                 {other, EPLIB_ERR_WRONG_VERSION},      {no_columns, EPLIB_ERR_DAMAGED},
                 {truncated, EPLIB_ERR_DAMAGED},        {lost_node, EPLIB_ERR_DAMAGED},
                 {dir.string(), EPLIB_ERR_FILE_NOT_FOUND}};
    // Counted after the files are written, so the comparison after the loop covers the refused
    // loads alone: what they allocated before failing must be freed again.
    const std::size_t blocks = hc::live_blocks();
    for (const auto& c : cases) {
        int lib = -1, type = 0, n_views = 0, n_tables = 0;
        char *name = nullptr, *external = nullptr;
        char** views = nullptr;
        EXPECT_EQ(hc::raised_code([&] {
                      EPLIB_load_part_library(c.path.c_str(), &lib, &type, &name, &external, &n_views, &views,
                                              &n_tables);
                  }),
                  c.code)
            << c.path;
        // The outputs keep their starting values when a load is refused, so a caller has nothing
        // to free.
        EXPECT_EQ(lib, -1) << c.path;
        EXPECT_EQ(name, nullptr);
    }
    EXPECT_EQ(hc::live_blocks(), blocks);
    int t = 0;
    // Several of the refused files hold this table, yet its name must not be found.
    EXPECT_EQ(hc::raised_code([&] { EPLIB_init_part_table("plain_washers", &t); }), EPLIB_ERR_UNKNOWN_TABLE);
}

TEST_F(PartLibrary, AResetUnloadsEverything) {
    const int lib = load(file);
    // No unload is called: the reset itself must end the library, after which its handle is
    // unknown.
    hc::reset();
    int type = 0;
    EXPECT_EQ(hc::raised_code([&] { EPLIB_ask_plib_type(lib, &type); }), EPLIB_ERR_UNKNOWN_HANDLE);
}

}  // namespace

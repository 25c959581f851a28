// Library queries, result sets and cutters through the interface, over one
// small tool library and one machine library that the test writes: queries
// and sort specifications as tables; the class lookup (a class reached
// only beneath others, a name of two classes); the map and the records of
// a result set; merge and delete; library references and attribute values
// of retrieved tools; a tool refreshed after its record changed; machines
// retrieved; the argument and class rules as one table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cam_fixture.h"
#include "host/apps/machining/cam_library.h"
#include "host/control/machining.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "kx_clsf.h"
#include "kx_cutter.h"
#include "kx_lib.h"
#include "kx_param.h"

namespace {

using namespace camtest;

// The expected codes are written here as numbers, not taken from a header, so a code that changes
// its value fails the tests. A null pointer or a class name the library lacks gives kLibBadInput.
// A handle of another kind gives kLibWrongKind.
constexpr int kLibBadInput = 1345000;
constexpr int kLibNoSession = 1345004;
constexpr int kLibWrongKind = 1345005;
constexpr int kLibNotATag = 1345006;
constexpr int kLibBadQuery = 1340060;
constexpr int kLibUnknownAttribute = 1340061;
constexpr int kLibNoEntry = 1340062;
constexpr int kLibBadSort = 1340064;
constexpr int kLibMismatch = 1340065;
// Answered for a record index past the end of a result set. A negative index is refused earlier,
// as kLibBadInput.
constexpr int kLibInternal = 670001;
// Parameter index handed to KX_PARAM_ask_double_value and KX_PARAM_set_double_value. It reads the
// parameter that the table's "PARAM diameter" fills: after EM_1025 is retrieved it gives 10.25.
constexpr int kLibDiameter = 100;

// The tool library of the tests. Every mill has the same attributes (a
// merge of end mills and ball mills works); the drills have others. The
// name CENTER_DRILL belongs to two classes: one three levels down beneath
// MILLING_DRILLING, which a depth-first search meets first, and a child of
// TURNING, which a search level by level would meet first.
constexpr const char* kLibToolTable = R"(# tools of the tests
CLASS MILLING_DRILLING
ATTR description STRING
CLASS MILLING_DRILLING/MILL
ATTR diameter DOUBLE PARAM diameter
ATTR corner_radius DOUBLE PARAM corner_radius
ATTR flutes INT PARAM flutes
ATTR flute_length DOUBLE
CLASS MILLING_DRILLING/MILL/END_MILL TEMPLATE mill_planar MILL
CLASS MILLING_DRILLING/MILL/BALL_MILL TEMPLATE mill_planar MILL
CLASS MILLING_DRILLING/DRILL
ATTR diameter DOUBLE PARAM diameter
ATTR point_angle DOUBLE
CLASS MILLING_DRILLING/DRILL/TWIST_DRILL TEMPLATE drill DRILLING_TOOL
CLASS MILLING_DRILLING/DRILL/CENTER_DRILL TEMPLATE drill DRILLING_TOOL
CLASS TURNING
ATTR diameter DOUBLE
CLASS TURNING/CENTER_DRILL
RECORD END_MILL EM_0795 diameter=7.95 flutes=3 flute_length=19 description="end mill 7.95"
RECORD END_MILL EM_08 diameter=8 corner_radius=0.4 flutes=3 flute_length=21.5 description="end mill 8 R0.4"
RECORD END_MILL EM_1025 diameter=10.25 flutes=4 flute_length=26 description="end mill 10.25"
RECORD END_MILL EM_12 diameter=12 flutes=2 flute_length=31.75
RECORD END_MILL EM_1205 diameter=12.05 corner_radius=1.5 flutes=4 flute_length=30 description="end mill 12.05 R1.5"
RECORD BALL_MILL BM_06 diameter=6 corner_radius=3 flutes=2 flute_length=13
RECORD BALL_MILL BM_11 diameter=11 corner_radius=5.5 flutes=3 flute_length=24 description="ball 11"
RECORD TWIST_DRILL DR_068 diameter=6.8 point_angle=118
RECORD TWIST_DRILL DR_102 diameter=10.2 point_angle=135
RECORD MILLING_DRILLING/DRILL/CENTER_DRILL CD_M315 diameter=3.15 point_angle=60
RECORD TURNING/CENTER_DRILL CD_T5 diameter=5
)";

// These attributes name no PARAM, so the machine test reads travel_x back through the library
// handle and not as a parameter of the machine object.
constexpr const char* kLibMachineTable = R"(# machines of the tests
CLASS MACHINE
ATTR axes INT
ATTR travel_x DOUBLE
CLASS MACHINE/VERTICAL_MILL TEMPLATE setup GENERIC_MACHINE
RECORD VERTICAL_MILL VM_650 axes=3 travel_x=650
RECORD VERTICAL_MILL VM_1020 axes=5 travel_x=1020
)";

// The texts of an array handed out, which it frees.
std::vector<std::string> lib_texts(int count, char** texts) {
    // The texts are copied into strings before the array goes back, so the result outlives it. An
    // entry must not be null, since a std::string cannot be built from a null pointer; a value
    // that is not set has to arrive as "".
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(texts[i]);
    // Frees the array and its texts together. The caller must not touch or free the pointer again,
    // though it still holds the old address.
    KX_free_string_array(count, texts);
    return out;
}

// Fixture that loads the tables above from the scratch directory before a test and unloads them
// after it. A test body calls tools() first for the session and db_, then builds result sets with
// query() and reads them with librefs() or column(). Result sets belong to the test, which has to
// delete them: many tests end by checking that none is live.
class LibTest : public CamTest {
protected:
    // The base comes first, because the files are written into the directory it provides. The
    // tables must be on disk before the reload reads that directory.
    void SetUp() override {
        CamTest::SetUp();
        write_file("tool_library.dat", kLibToolTable);
        write_file("machine_library.dat", kLibMachineTable);
        // These three libraries get a file with a comment line and no records, so the directory
        // holds a file for each of the five library names.
        for (const char* empty : {"tool_material_library.dat", "part_material_library.dat", "feeds_speeds_library.dat"})
            write_file(empty, "# none\n");
        // The reload answers a text, and anything but an empty one stops the test here, before
        // queries run against a library that was not loaded. It also discards what an earlier test
        // changed in the loaded records.
        ASSERT_EQ(host::control::reload_cam_libraries(scratch_.path().string()), "");
    }
    void TearDown() override {
        CamTest::TearDown();
        // The loaded libraries are not part of the fixture object and would outlast it. Reloading
        // from an empty path keeps this test's tables from reaching the next test.
        host::control::reload_cam_libraries("");
    }

    // The session and its tool database.
    void tools() {
        // An ASSERT that fails in here returns from tools() alone. Callers therefore wrap the call
        // in ASSERT_NO_FATAL_FAILURE; without that, the test body would go on with a null db_.
        ASSERT_NO_FATAL_FAILURE(session());
        ASSERT_EQ(KX_CAM_ask_cutter_db_object(&db_), 0);
        ASSERT_NE(db_, nullptr);
    }

    // A result set of the query on the class; its records' references.
    KX_LIB_rset_t query(const char* cls, const char* text) {
        // Starts at -1, which no query answers, so a count that was not written shows up in the
        // comparison below. The function returns a value and so cannot use ASSERT; on failure it
        // may return null, which callers test before going on.
        int count = -1;
        KX_LIB_rset_t rset = nullptr;
        EXPECT_EQ(KX_LIB_execute_query(db_, cls, text, &count, &rset), 0) << cls << ": " << text;
        // The count given with the query and the count asked of the set must agree. A null set has
        // already failed the expectation above and is not asked.
        if (rset) {
            int again = -1;
            EXPECT_EQ(KX_LIB_ask_rset_count(rset, &again), 0);
            EXPECT_EQ(again, count);
        }
        return rset;
    }
    // The value of one attribute of every record, in order.
    static std::vector<std::string> column(KX_LIB_rset_t rset, int attribute) {
        // Reads the set record by record through the interface and frees each record's texts
        // through lib_texts. The index follows the order of the result set's map: for the mills 0
        // is libref, 1 description and 2 diameter.
        std::vector<std::string> out;
        int n = 0;
        EXPECT_EQ(KX_LIB_ask_rset_count(rset, &n), 0);
        for (int r = 0; r < n; ++r) {
            int count = 0;
            char** values = nullptr;
            EXPECT_EQ(KX_LIB_ask_record_in_rset(rset, r, &count, &values), 0);
            const std::vector<std::string> v = lib_texts(count, values);
            // An index beyond the record gives "?", so a wrong column appears as a failed
            // comparison and not as a read outside the vector.
            out.push_back(attribute < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(attribute)] : "?");
        }
        return out;
    }
    // Attribute 0 is the reference, which the map puts ahead of the attributes declared in the
    // table.
    static std::vector<std::string> librefs(KX_LIB_rset_t rset) { return column(rset, 0); }

    // Puts one space between texts, which makes expected lists short to write. Empty texts are
    // hard to see in the result: {"", "a"} gives "a", and {"a", "", "b"} gives two spaces in a
    // row. Records with values not set are therefore compared as vectors.
    static std::string joined(const std::vector<std::string>& texts) {
        std::string out;
        for (const std::string& t : texts) out += (out.empty() ? "" : " ") + t;
        return out;
    }

    // Handle of the tool library, null until tools() has run. The fixture does not free it.
    KX_CAM_handle_t db_ = nullptr;
};

// ---- Queries ---------------------------------------------------------------------

struct LibQueryCase {
    const char* cls;
    const char* text;
    // Separated by single spaces, as joined() writes them. An empty text stands for a query that
    // matches nothing, which still succeeds and hands out a set.
    const char* librefs;  // in order of reference
};

// Runs each query twice, once for the count and once for a result set, and checks the two against
// each other and against the expected references.
TEST_F(LibTest, QueriesCountAndListTheMatchingRecords) {
    ASSERT_NO_FATAL_FAILURE(tools());
    // The two cases with parentheses and without tell the grouping apart. Read as flutes = 2 OR
    // (corner_radius > 1 AND flutes = 4), the query matches BM_06 and EM_12 by their 2 flutes and
    // EM_1205 by radius 1.5 with 4 flutes. With the OR grouped first, BM_06 and EM_12 drop out for
    // want of 4 flutes, and EM_1205 alone is left. The keywords work in lower case too, as "and"
    // shows.
    const LibQueryCase cases[] = {
        // Both limits in, 7.95 and 12.05 out.
        {"END_MILL", "diameter >= 8 AND diameter <= 12", "EM_08 EM_1025 EM_12"},
        // The class and those beneath it: the ball mill of 11 too.
        {"MILL", "diameter >= 8 AND diameter <= 12", "BM_11 EM_08 EM_1025 EM_12"},
        {"MILL", "diameter > 8 and diameter < 12", "BM_11 EM_1025"},
        // AND binds closer than OR; parentheses group.
        {"MILL", "flutes = 2 OR corner_radius > 1 AND flutes = 4", "BM_06 EM_12 EM_1205"},
        {"MILL", "(flutes = 2 OR corner_radius > 1) AND flutes = 4", "EM_1205"},
        {"MILL", "flutes != 3 AND diameter < 10.25", "BM_06"},
        // Texts in either quotes.
        {"END_MILL", "libref = 'EM_12' OR description = \"end mill 7.95\"", "EM_0795 EM_12"},
        {"BALL_MILL", "description = 'ball 11'", "BM_11"},
        // A class reached only beneath two others.
        {"TWIST_DRILL", "point_angle >= 118", "DR_068 DR_102"},
        // A name of two classes: the first depth first.
        {"CENTER_DRILL", "diameter > 0", "CD_M315"},
        {"TURNING", "diameter > 0", "CD_T5"},
        {"END_MILL", "diameter > 100", ""},
    };
    for (const LibQueryCase& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + ": " + c.text);
        int count = -1;
        // This count comes from the call that makes no result set. It is compared below with the
        // number of references read from a real set.
        ASSERT_EQ(KX_LIB_execute_query_for_count(db_, c.cls, c.text, &count), 0);
        KX_LIB_rset_t rset = query(c.cls, c.text);
        ASSERT_NE(rset, nullptr);
        const std::vector<std::string> refs = librefs(rset);
        EXPECT_EQ(joined(refs), c.librefs);
        EXPECT_EQ(count, static_cast<int>(refs.size()));
        EXPECT_EQ(KX_LIB_delete_rset(rset), 0);
    }
    // Counts the sets alive in the host, so a set left behind by a query or by a failed delete is
    // seen here.
    EXPECT_EQ(RSET_ask_live_count(), 0);
}

struct LibQueryRefusal {
    const char* cls;
    const char* text;
    int code;
};

// Covers queries that do not parse, attributes the class lacks and classes that do not exist.
// Neither call may hand out a set or a count, or leave an undo mark.
TEST_F(LibTest, QueriesThatCannotRunMakeNothing) {
    ASSERT_NO_FATAL_FAILURE(tools());
    // Taken after tools(), so that marks from setting up the session do not count as left behind
    // by the queries.
    const std::size_t marks = host::undo::marks().size();
    // point_angle exists, but on the drills, so END_MILL does not know it. MILLING_DRILLING has
    // diameter only in classes beneath it, and a query does not look downwards for attributes
    // although it does for records. "end_mill" fails because class names are matched with their
    // case.
    const LibQueryRefusal cases[] = {
        {"END_MILL", "diameter >= ", kLibBadQuery},
        {"END_MILL", "diameter >= 8 AND", kLibBadQuery},
        {"END_MILL", "(diameter >= 8", kLibBadQuery},
        {"END_MILL", "point_angle > 90", kLibUnknownAttribute},
        // Attributes of the class and above it only.
        {"MILLING_DRILLING", "diameter > 1", kLibUnknownAttribute},
        {"SLOT_MILL", "diameter > 1", kLibBadInput},
        {"end_mill", "diameter > 1", kLibBadInput},
    };
    for (const LibQueryRefusal& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + ": " + c.text);
        int count = 77;
        // Both outputs hold something that is not their failure value before the call: the set
        // some address, the count 77. Finding null and 0 afterwards shows that the function
        // cleared them itself. The address is not used as a set.
        KX_LIB_rset_t rset = reinterpret_cast<KX_LIB_rset_t>(&count);
        EXPECT_EQ(KX_LIB_execute_query(db_, c.cls, c.text, &count, &rset), c.code);
        EXPECT_EQ(rset, nullptr);
        EXPECT_EQ(count, 0);
        // Set again because the call before has just cleared it; otherwise a function that leaves
        // the count alone would pass.
        count = 77;
        EXPECT_EQ(KX_LIB_execute_query_for_count(db_, c.cls, c.text, &count), c.code);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(RSET_ask_live_count(), 0);
    EXPECT_EQ(host::undo::marks().size(), marks) << "no mark left behind";
}

// ---- Result sets ---------------------------------------------------------------------

TEST_F(LibTest, MapAndRecordsReadAsTexts) {
    ASSERT_NO_FATAL_FAILURE(tools());
    KX_LIB_rset_t rset = query("END_MILL", "diameter >= 8 AND diameter <= 12");
    ASSERT_NE(rset, nullptr);
    int count = 0;
    char** names = nullptr;
    char* types = nullptr;
    ASSERT_EQ(KX_LIB_ask_rset_map(rset, &count, &names, &types), 0);
    // Six attributes: libref, then those of the class chain from the top down, description from
    // MILLING_DRILLING and the four declared on MILL. END_MILL adds none of its own.
    ASSERT_EQ(count, 6);
    // One letter for each attribute, in the order of the names: s for text, d for DOUBLE, i for
    // INT. The string is built with a length of 6, so the check needs no terminator after the
    // letters.
    EXPECT_EQ(std::string(types, 6), "ssddid");
    std::vector<std::string> got(names, names + count);
    EXPECT_EQ(joined(got), "libref description diameter corner_radius flutes flute_length");
    // What is handed out must be persistent memory; the array, one of its texts and the types are
    // asked separately because they are blocks of their own.
    EXPECT_TRUE(host::memory::is_persistent(names) && host::memory::is_persistent(names[3]) &&
                host::memory::is_persistent(types));
    EXPECT_EQ(KX_LIB_free_rset_map(count, names, types), 0);

    // Values as text; a value the record does not set is "".
    char** values = nullptr;
    ASSERT_EQ(KX_LIB_ask_record_in_rset(rset, 0, &count, &values), 0);
    EXPECT_TRUE(host::memory::is_persistent(values));
    // Numbers come as their short text, 8 and not 8.0. The record's order in the table does not
    // matter: corner_radius comes after diameter because the class declares it there.
    EXPECT_EQ(joined(lib_texts(count, values)), "EM_08 end mill 8 R0.4 8 0.4 3 21.5");
    // The set holds EM_08, EM_1025 and EM_12, so index 2 is EM_12. It sets neither description nor
    // corner_radius, and both keep their place as "" so that the later values stay aligned with
    // the map.
    ASSERT_EQ(KX_LIB_ask_record_in_rset(rset, 2, &count, &values), 0);
    EXPECT_EQ(lib_texts(count, values), (std::vector<std::string>{"EM_12", "", "12", "", "2", "31.75"}));

    // A record past the last one is an internal error; nothing is handed out.
    count = 5;
    // A pointer that is not null, as with the count of 5, so that the checks below show both
    // outputs being cleared.
    values = reinterpret_cast<char**>(&count);
    // With three records the last index is 2, so 3 is the first one past the end.
    EXPECT_EQ(KX_LIB_ask_record_in_rset(rset, 3, &count, &values), kLibInternal);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(KX_LIB_delete_rset(rset), 0);
    EXPECT_EQ(RSET_ask_live_count(), 0);
}

struct LibSortCase {
    const char* spec;
    const char* librefs;
};

// Sorting hands out a new set and leaves its source as it was, so the cases can all start from the
// same set in order of reference.
TEST_F(LibTest, SortsBySpecification) {
    ASSERT_NO_FATAL_FAILURE(tools());
    KX_LIB_rset_t mills = query("MILL", "diameter > 0");
    ASSERT_NE(mills, nullptr);
    // Numbers are compared as numbers: 7.95 comes before 10.25 under diameter. Texts are compared
    // as texts: under description "end mill 10.25" comes before "end mill 7.95". In "flutes DESC,
    // diameter ASC" the second key orders the ties, so the mills with 3 flutes run 7.95, 8, 11.
    const LibSortCase cases[] = {
        {"diameter", "BM_06 EM_0795 EM_08 EM_1025 BM_11 EM_12 EM_1205"},
        {"diameter DESC", "EM_1205 EM_12 BM_11 EM_1025 EM_08 EM_0795 BM_06"},
        // Stable: equal flutes keep the order of reference.
        {"flutes", "BM_06 EM_12 BM_11 EM_0795 EM_08 EM_1025 EM_1205"},
        {"flutes DESC, diameter ASC", "EM_1025 EM_1205 EM_0795 EM_08 BM_11 BM_06 EM_12"},
        // Values not set come first.
        {"corner_radius, libref DESC", "EM_12 EM_1025 EM_0795 EM_08 EM_1205 BM_06 BM_11"},
        {"description", "BM_06 EM_12 BM_11 EM_1025 EM_1205 EM_0795 EM_08"},
    };
    for (const LibSortCase& c : cases) {
        SCOPED_TRACE(c.spec);
        KX_LIB_rset_t sorted = nullptr;
        ASSERT_EQ(KX_LIB_sort_rset(mills, c.spec, &sorted), 0);
        ASSERT_NE(sorted, nullptr);
        // The sorted set must be a set of its own, or deleting it below would take the source away
        // from the next case.
        EXPECT_NE(sorted, mills);
        EXPECT_EQ(joined(librefs(sorted)), c.librefs);
        EXPECT_EQ(KX_LIB_delete_rset(sorted), 0);
    }
    // An empty specification, a direction that is neither ASC nor DESC, an attribute the mills do
    // not have, and a comma with no key after it.
    for (const char* spec : {"", "diameter UP", "point_angle", "diameter,"}) {
        SCOPED_TRACE(spec);
        // Starts as the source set, so null afterwards shows that a refused sort clears its output
        // and does not hand the source back.
        KX_LIB_rset_t sorted = mills;
        EXPECT_EQ(KX_LIB_sort_rset(mills, spec, &sorted), kLibBadSort);
        EXPECT_EQ(sorted, nullptr);
    }
    EXPECT_EQ(joined(librefs(mills)), "BM_06 BM_11 EM_0795 EM_08 EM_1025 EM_12 EM_1205") << "the set is as it was";
    EXPECT_EQ(KX_LIB_delete_rset(mills), 0);
    EXPECT_EQ(RSET_ask_live_count(), 0);
}

// The merge appends the second set to the first without sorting again. Two sets can be merged when
// their attributes match, as end mills and ball mills do by inheriting them from MILL.
TEST_F(LibTest, MergeHoldsBothSets) {
    ASSERT_NO_FATAL_FAILURE(tools());
    KX_LIB_rset_t ends = query("END_MILL", "diameter >= 8 AND diameter <= 12");
    KX_LIB_rset_t balls = query("BALL_MILL", "flutes > 0");
    KX_LIB_rset_t drills = query("TWIST_DRILL", "diameter > 0");
    KX_LIB_rset_t merged = nullptr;
    ASSERT_EQ(KX_LIB_merge_rsets(ends, balls, &merged), 0);
    EXPECT_EQ(joined(librefs(merged)), "EM_08 EM_1025 EM_12 BM_06 BM_11");
    // Column 2 is the diameter. Reading 8, 10.25, 12 and then 6, 11 shows that the values moved
    // with their references.
    EXPECT_EQ(joined(column(merged, 2)), "8 10.25 12 6 11");
    int count = 0;
    EXPECT_EQ(KX_LIB_ask_rset_count(merged, &count), 0);
    EXPECT_EQ(count, 5);

    KX_LIB_rset_t refused = merged;
    // The drills have point_angle where the mills have corner_radius, flutes and flute_length, so
    // their records cannot share one map.
    EXPECT_EQ(KX_LIB_merge_rsets(ends, drills, &refused), kLibMismatch);
    EXPECT_EQ(refused, nullptr);
    // The three queried sets and the merged one; the refused merge has added none.
    EXPECT_EQ(RSET_ask_live_count(), 4);
    // The merged set is deleted last, after the sets it was made from, so it must not depend on
    // them.
    for (KX_LIB_rset_t r : {ends, balls, drills, merged}) EXPECT_EQ(KX_LIB_delete_rset(r), 0);
    EXPECT_EQ(RSET_ask_live_count(), 0);
    // A result set deleted is a handle of nothing.
    EXPECT_NE(KX_LIB_ask_rset_count(ends, &count), 0);
}

// Checks who owns the blocks by counting live ones: a successful call takes them, a refused call
// leaves them with the caller.
TEST_F(LibTest, FreeingAMapTakesEmptyArrays) {
    // Needs no initialisation; a count of 0 frees what it is given.
    const std::size_t live = host::memory::stats().live_blocks;
    auto* names = static_cast<char**>(SM_alloc_persistent(0));
    auto* types = static_cast<char*>(SM_alloc_persistent(0));
    EXPECT_EQ(KX_LIB_free_rset_map(0, names, types), 0);
    EXPECT_EQ(host::memory::stats().live_blocks, live);
    EXPECT_EQ(KX_LIB_free_rset_map(0, nullptr, nullptr), 0);
    // Refused: nothing freed.
    names = static_cast<char**>(SM_alloc_persistent(sizeof(char*)));
    names[0] = SM_string_copy_persistent("diameter");
    types = static_cast<char*>(SM_alloc_persistent(1));
    EXPECT_EQ(KX_LIB_free_rset_map(-1, names, types), kLibBadInput);
    EXPECT_EQ(KX_LIB_free_rset_map(1, nullptr, types), kLibBadInput);
    EXPECT_EQ(KX_LIB_free_rset_map(1, names, nullptr), kLibBadInput);
    // The three blocks are the array, its one text and the types. They are still whole after three
    // refusals, so the valid call that follows can free them.
    EXPECT_EQ(host::memory::stats().live_blocks, live + 3);
    EXPECT_EQ(KX_LIB_free_rset_map(1, names, types), 0);
    EXPECT_EQ(host::memory::stats().live_blocks, live);
}

// ---- Tools and machines -----------------------------------------------------------------

TEST_F(LibTest, RetrievedToolTakesItsRecordAndFollowsIt) {
    ASSERT_NO_FATAL_FAILURE(tools());
    tag tool = NULL_TAG;
    ASSERT_EQ(KX_CUTTER_retrieve("EM_1025", &tool), 0);
    ASSERT_NE(tool, NULL_TAG);
    double diameter = 0;
    ASSERT_EQ(KX_PARAM_ask_double_value(tool, kLibDiameter, &diameter), 0);
    // The value travels from the record's diameter to the tool parameter through the PARAM clause
    // on the class.
    EXPECT_DOUBLE_EQ(diameter, 10.25);

    char* libref = nullptr;
    ASSERT_EQ(KX_LIB_ask_libref(tool, &libref), 0);
    ASSERT_NE(libref, nullptr);
    EXPECT_STREQ(libref, "EM_1025");
    EXPECT_TRUE(host::memory::is_persistent(libref));
    KX_free(libref);

    // The values come back in the order asked for, which differs here from the order in the class,
    // where description is first. The casts are there because the interface takes char**; the
    // literals behind them must not be written to.
    char* wanted[3] = {const_cast<char*>("flutes"), const_cast<char*>("flute_length"),
                       const_cast<char*>("description")};
    char** values = nullptr;
    ASSERT_EQ(KX_LIB_ask_lib_attribute_values(db_, tool, 3, wanted, &values), 0);
    EXPECT_EQ(lib_texts(3, values), (std::vector<std::string>{"4", "26", "end mill 10.25"}));
    // No names: nothing to hand out.
    values = wanted;
    // values points at wanted before the call, so null afterwards is the function's doing. A count
    // of 0 succeeds even though an array of names is given.
    ASSERT_EQ(KX_LIB_ask_lib_attribute_values(db_, tool, 0, wanted, &values), 0);
    EXPECT_EQ(values, nullptr);

    // The record changes: the tool follows it only when it is updated.
    ctl::set_cam_library_value("LIBRARY_TOOL", "EM_1025", "diameter", "10.75");
    // Still 10.25: the tool holds its own copy of the value, and a changed record does not touch
    // it. Only the update below brings in 10.75.
    ASSERT_EQ(KX_PARAM_ask_double_value(tool, kLibDiameter, &diameter), 0);
    EXPECT_DOUBLE_EQ(diameter, 10.25);
    ASSERT_EQ(KX_CUTTER_update_from_lib(tool), 0);
    ASSERT_EQ(KX_PARAM_ask_double_value(tool, kLibDiameter, &diameter), 0);
    EXPECT_DOUBLE_EQ(diameter, 10.75);

    // A reference of no entry makes nothing.
    tag none = 5;
    // The output holds 5 beforehand, so NULL_TAG shows that a failed retrieval clears it.
    EXPECT_EQ(KX_CUTTER_retrieve("EM_99", &none), kLibNoEntry);
    EXPECT_EQ(none, NULL_TAG);
}

// Queries set an undo mark while they run, as MarksAreNamedByTheirFunctions shows. The number of
// marks being the same at the end means that those marks are taken away again.
TEST_F(LibTest, TheQueriesLeaveTheModelAndTheUndoListAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(tools());
    tag tool = NULL_TAG;
    // The tool is made before the objects and marks are recorded, because retrieving it adds to
    // the part.
    ASSERT_EQ(KX_CUTTER_retrieve("EM_1025", &tool), 0);
    const tag part = host::objects::require(tool).part;
    const std::vector<unsigned int> objects = host::objects::objects_of_part(part);
    const std::size_t marks = host::undo::marks().size();

    int count = -1;
    ASSERT_EQ(KX_LIB_execute_query_for_count(db_, "MILL", "diameter >= 8 AND diameter <= 12", &count), 0);
    KX_LIB_rset_t rset = query("MILL", "diameter >= 8 AND diameter <= 12");
    ASSERT_NE(rset, nullptr);
    int n = 0;
    char** names = nullptr;
    char* types = nullptr;
    ASSERT_EQ(KX_LIB_ask_rset_map(rset, &n, &names, &types), 0);
    ASSERT_EQ(KX_LIB_free_rset_map(n, names, types), 0);
    // Ties the separate count query to the set: both were given the same class and text.
    EXPECT_EQ(librefs(rset).size(), static_cast<std::size_t>(count));
    ASSERT_EQ(KX_LIB_delete_rset(rset), 0);
    char* libref = nullptr;
    ASSERT_EQ(KX_LIB_ask_libref(tool, &libref), 0);
    KX_free(libref);
    char* wanted[1] = {const_cast<char*>("flutes")};
    char** values = nullptr;
    ASSERT_EQ(KX_LIB_ask_lib_attribute_values(db_, tool, 1, wanted, &values), 0);
    EXPECT_EQ(lib_texts(1, values), std::vector<std::string>{"4"});

    // Compares the list of objects itself, not just its length, so an object replaced by another
    // would also be noticed.
    EXPECT_EQ(host::objects::objects_of_part(part), objects);
    EXPECT_EQ(host::undo::marks().size(), marks);
    double diameter = 0;
    ASSERT_EQ(KX_PARAM_ask_double_value(tool, kLibDiameter, &diameter), 0);
    EXPECT_DOUBLE_EQ(diameter, 10.25);
}

// A tool made from a template has no library reference. Its update succeeds and does nothing,
// unlike that of a tool whose record has been removed, which fails with kLibNoEntry.
TEST_F(LibTest, ToolWithoutLibraryEntryIsLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(tools());
    tag tool = NULL_TAG;
    ASSERT_EQ(KX_CUTTER_create("mill_planar", "MILL", &tool), 0);
    ASSERT_NE(tool, NULL_TAG);
    // 14.5 is in no record of the table, so it is clear whether the update has written over the
    // value.
    ASSERT_EQ(KX_PARAM_set_double_value(tool, kLibDiameter, 14.5), 0);
    EXPECT_EQ(KX_CUTTER_update_from_lib(tool), 0);
    double diameter = 0;
    ASSERT_EQ(KX_PARAM_ask_double_value(tool, kLibDiameter, &diameter), 0);
    EXPECT_DOUBLE_EQ(diameter, 14.5);

    // An address that is merely not null. Having no reference is a valid answer here: status 0 and
    // a null text.
    char* libref = reinterpret_cast<char*>(&tool);
    EXPECT_EQ(KX_LIB_ask_libref(tool, &libref), 0);
    EXPECT_EQ(libref, nullptr);
    char* wanted[1] = {const_cast<char*>("diameter")};
    char** values = &wanted[0];
    // The same tool is an error for this function, since there is no entry from which to read a
    // value.
    EXPECT_EQ(KX_LIB_ask_lib_attribute_values(db_, tool, 1, wanted, &values), kLibNoEntry);
    EXPECT_EQ(values, nullptr);

    tag made = 5;
    // The template part exists, but the subtype does not.
    EXPECT_EQ(KX_CUTTER_create("mill_planar", "NO_SUCH_TOOL", &made), 1345003);
    EXPECT_EQ(made, NULL_TAG);
}

TEST_F(LibTest, MachineRetrievedIntoThePart) {
    ASSERT_NO_FATAL_FAILURE(tools());
    tag machine = NULL_TAG;
    ASSERT_EQ(KX_MCT_retrieve("VM_1020", &machine), 0);
    ASSERT_NE(machine, NULL_TAG);
    char* libref = nullptr;
    ASSERT_EQ(KX_LIB_ask_libref(machine, &libref), 0);
    ASSERT_NE(libref, nullptr);
    EXPECT_STREQ(libref, "VM_1020");
    KX_free(libref);
    KX_CAM_handle_t machines = nullptr;
    // The machine library has a handle of its own, and the machine's values must be asked there.
    // Crossing the two is refused: RefusedArgumentsAndClasses asks for a tool in this library and
    // gets kLibWrongKind.
    ASSERT_EQ(KX_CAM_ask_mach_tool_db_object(&machines), 0);
    char* wanted[1] = {const_cast<char*>("travel_x")};
    char** values = nullptr;
    ASSERT_EQ(KX_LIB_ask_lib_attribute_values(machines, machine, 1, wanted, &values), 0);
    EXPECT_EQ(lib_texts(1, values), std::vector<std::string>{"1020"});

    tag none = 5;
    EXPECT_EQ(KX_MCT_retrieve("VM_0", &none), kLibNoEntry);
    EXPECT_EQ(none, NULL_TAG);
}

// ---- Arguments, classes and entry checks ----------------------------------------------------

struct LibRefusal {
    const char* what;
    // Holds the call with its arguments, so that functions of different signatures fit in one
    // table. The lambdas refer to locals of the test and run later, in its loop.
    std::function<int()> call;
    int code;
};

// One valid set, one valid tool and the two library handles serve as the good arguments; a case
// then spoils one of them. The valid ones matter, since a second bad argument could produce the
// expected code for the wrong reason.
TEST_F(LibTest, RefusedArgumentsAndClasses) {
    ASSERT_NO_FATAL_FAILURE(tools());
    KX_LIB_rset_t rset = query("END_MILL", "flutes > 2");
    ASSERT_NE(rset, nullptr);
    tag tool = NULL_TAG;
    ASSERT_EQ(KX_CUTTER_retrieve("BM_06", &tool), 0);
    int count = 0;
    char** names = nullptr;
    char* types = nullptr;
    char* libref = nullptr;
    KX_LIB_rset_t out = nullptr;
    tag t = NULL_TAG;
    char* wanted[1] = {const_cast<char*>("diameter")};
    // Genuine handles passed off as the other kind. The functions must look at what the handle is,
    // because the compiler no longer can after the cast.
    auto* other_db = reinterpret_cast<KX_CAM_handle_t>(rset);
    auto* other_rset = reinterpret_cast<KX_LIB_rset_t>(db_);
    // Handles of nothing: a result set deleted (its block is freed; the
    // sanitizer would see a read of it) and a block the host never made.
    KX_LIB_rset_t gone = query("BALL_MILL", "flutes > 0");
    ASSERT_EQ(KX_LIB_delete_rset(gone), 0);
    // Readable memory of 64 bytes, so a check that looks into the block finds values there and
    // does not fault on the address.
    std::uint64_t stray[8] = {3, 3, 3, 3, 3, 3, 3, 3};
    auto* stray_db = reinterpret_cast<KX_CAM_handle_t>(stray);
    auto* stray_rset = reinterpret_cast<KX_LIB_rset_t>(stray);
    KX_CAM_handle_t machines = nullptr;
    ASSERT_EQ(KX_CAM_ask_mach_tool_db_object(&machines), 0);
    // Tag 0 is refused in two ways: as a bad argument by KX_LIB_ask_libref and
    // KX_CUTTER_update_from_lib, but as no tag by KX_LIB_ask_lib_attribute_values. The cases with
    // tool + 100000 need that number to belong to no object.
    const LibRefusal cases[] = {
        {"count: null database", [&] { return KX_LIB_execute_query_for_count(nullptr, "MILL", "flutes > 1", &count); },
         kLibBadInput},
        {"count: null class", [&] { return KX_LIB_execute_query_for_count(db_, nullptr, "flutes > 1", &count); },
         kLibBadInput},
        {"count: null query", [&] { return KX_LIB_execute_query_for_count(db_, "MILL", nullptr, &count); },
         kLibBadInput},
        {"count: null count", [&] { return KX_LIB_execute_query_for_count(db_, "MILL", "flutes > 1", nullptr); },
         kLibBadInput},
        {"query: null set", [&] { return KX_LIB_execute_query(db_, "MILL", "flutes > 1", &count, nullptr); },
         kLibBadInput},
        {"query: null class", [&] { return KX_LIB_execute_query(db_, nullptr, "flutes > 1", &count, &out); },
         kLibBadInput},
        {"map: null set", [&] { return KX_LIB_ask_rset_map(nullptr, &count, &names, &types); }, kLibBadInput},
        {"map: null types", [&] { return KX_LIB_ask_rset_map(rset, &count, &names, nullptr); }, kLibBadInput},
        {"record: index -1", [&] { return KX_LIB_ask_record_in_rset(rset, -1, &count, &names); }, kLibBadInput},
        {"record: null values", [&] { return KX_LIB_ask_record_in_rset(rset, 0, &count, nullptr); }, kLibBadInput},
        {"sort: null spec", [&] { return KX_LIB_sort_rset(rset, nullptr, &out); }, kLibBadInput},
        {"merge: null second", [&] { return KX_LIB_merge_rsets(rset, nullptr, &out); }, kLibBadInput},
        {"delete: null", [&] { return KX_LIB_delete_rset(nullptr); }, kLibBadInput},
        {"count of set: null out", [&] { return KX_LIB_ask_rset_count(rset, nullptr); }, kLibBadInput},
        {"libref: tag 0", [&] { return KX_LIB_ask_libref(NULL_TAG, &libref); }, kLibBadInput},
        {"libref: null out", [&] { return KX_LIB_ask_libref(tool, nullptr); }, kLibBadInput},
        {"libref: no tag", [&] { return KX_LIB_ask_libref(tool + 100000, &libref); }, kLibNotATag},
        {"values: null names", [&] { return KX_LIB_ask_lib_attribute_values(db_, tool, 1, nullptr, &names); },
         kLibBadInput},
        {"values: null out", [&] { return KX_LIB_ask_lib_attribute_values(db_, tool, 1, wanted, nullptr); },
         kLibBadInput},
        {"values: null database", [&] { return KX_LIB_ask_lib_attribute_values(nullptr, tool, 1, wanted, &names); },
         kLibBadInput},
        {"values: count -1", [&] { return KX_LIB_ask_lib_attribute_values(db_, tool, -1, wanted, &names); },
         kLibBadInput},
        {"values: no tag", [&] { return KX_LIB_ask_lib_attribute_values(db_, 0, 1, wanted, &names); }, kLibNotATag},
        {"values: unknown attribute",
         [&] {
             // No class in the table declares helix_angle. The array lives inside the lambda,
             // which is long enough because the call is finished before it returns.
             char* bad[1] = {const_cast<char*>("helix_angle")};
             return KX_LIB_ask_lib_attribute_values(db_, tool, 1, bad, &names);
         },
         kLibUnknownAttribute},
        {"machine: null reference", [&] { return KX_MCT_retrieve(nullptr, &t); }, kLibBadInput},
        {"machine: null out", [&] { return KX_MCT_retrieve("VM_650", nullptr); }, kLibBadInput},
        {"cutter: null reference", [&] { return KX_CUTTER_retrieve(nullptr, &t); }, kLibBadInput},
        {"cutter: null out", [&] { return KX_CUTTER_retrieve("EM_08", nullptr); }, kLibBadInput},
        {"update: tag 0", [&] { return KX_CUTTER_update_from_lib(NULL_TAG); }, kLibBadInput},
        {"update: no tag", [&] { return KX_CUTTER_update_from_lib(tool + 100000); }, kLibNotATag},
        {"create: null subtype", [&] { return KX_CUTTER_create("mill_planar", nullptr, &t); }, kLibBadInput},
        // Handles of another class.
        {"count: result set as database",
         [&] { return KX_LIB_execute_query_for_count(other_db, "MILL", "flutes > 1", &count); }, kLibWrongKind},
        {"query: result set as database",
         [&] { return KX_LIB_execute_query(other_db, "MILL", "flutes > 1", &count, &out); }, kLibWrongKind},
        {"map: database as result set", [&] { return KX_LIB_ask_rset_map(other_rset, &count, &names, &types); },
         kLibWrongKind},
        {"record: database as result set", [&] { return KX_LIB_ask_record_in_rset(other_rset, 0, &count, &names); },
         kLibWrongKind},
        {"values: result set as database",
         [&] { return KX_LIB_ask_lib_attribute_values(other_db, tool, 1, wanted, &names); }, kLibWrongKind},
        {"map: a deleted result set", [&] { return KX_LIB_ask_rset_map(gone, &count, &names, &types); }, kLibWrongKind},
        {"record: a deleted result set", [&] { return KX_LIB_ask_record_in_rset(gone, 0, &count, &names); },
         kLibWrongKind},
        {"map: a block of nothing", [&] { return KX_LIB_ask_rset_map(stray_rset, &count, &names, &types); },
         kLibWrongKind},
        {"count: a block of nothing as database",
         [&] { return KX_LIB_execute_query_for_count(stray_db, "MILL", "flutes > 1", &count); }, kLibWrongKind},
        {"values: a block of nothing as database",
         [&] { return KX_LIB_ask_lib_attribute_values(stray_db, tool, 1, wanted, &names); }, kLibWrongKind},
        // The tool's reference asked in the machine library: not its
        // library, whatever that library holds.
        {"values: another library", [&] { return KX_LIB_ask_lib_attribute_values(machines, tool, 1, wanted, &names); },
         kLibWrongKind},
    };
    for (const LibRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Many cases use names as their output, whichever function they call. Clearing it for each
        // case keeps one failure from being reported again by those after it.
        names = nullptr;
        EXPECT_EQ(c.call(), c.code);
        EXPECT_EQ(names, nullptr);
    }
    EXPECT_EQ(KX_LIB_delete_rset(rset), 0);
    EXPECT_EQ(RSET_ask_live_count(), 0);
}

TEST_F(LibTest, EntryChecksComeAfterTheArgumentTests) {
    // Before the initialisation: the argument tests, then 1105000; the
    // functions on result sets need none.
    int count = 0;
    char** values = nullptr;
    // Not a result set at all. Index -1 is refused as an argument and index 0 reaches the
    // initialisation check, so in neither call is the handle itself judged; that would have given
    // kLibWrongKind.
    auto* fake = reinterpret_cast<KX_LIB_rset_t>(&count);
    EXPECT_EQ(KX_LIB_ask_record_in_rset(fake, -1, &count, &values), kLibBadInput);
    EXPECT_EQ(KX_LIB_ask_record_in_rset(fake, 0, &count, &values), 1105000);
    EXPECT_EQ(KX_LIB_free_rset_map(0, nullptr, nullptr), 0);
    // With a part but no session: 1345004 and two lines on the log.
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    tag t = NULL_TAG;
    EXPECT_EQ(KX_CUTTER_retrieve("EM_08", &t), kLibNoSession);
    EXPECT_EQ(KX_MCT_retrieve("VM_650", &t), kLibNoSession);
    // The missing session is found before the handle is looked at, so a false one will do.
    auto* fake_db = reinterpret_cast<KX_CAM_handle_t>(&count);
    EXPECT_EQ(KX_LIB_execute_query_for_count(fake_db, "MILL", "flutes > 1", &count), kLibNoSession);
    const std::vector<std::string> lines = ctl::log_lines();
    ASSERT_GE(lines.size(), 2u);
    // The two lines are read from the end of the log, because the two retrievals above have
    // written theirs before them.
    EXPECT_EQ(lines[lines.size() - 2], "CAM KESTRIX EXTENSION ERROR");
    EXPECT_EQ(lines.back(), "Function KX_LIB_execute_query_for_count called with no active CAM session");
}

// Without a session every function of the full checks answers 1345004 and
// writes the two lines naming itself.
TEST_F(LibTest, EachFunctionNamesItselfOnTheLog) {
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    int count = 0;
    char** texts = nullptr;
    char* types = nullptr;
    char* libref = nullptr;
    tag t = NULL_TAG;
    // The tag need not exist: the session is checked first, and a number other than 0 is enough to
    // pass the argument test.
    const tag some = 4711;
    char* wanted[1] = {const_cast<char*>("diameter")};
    auto* fake_db = reinterpret_cast<KX_CAM_handle_t>(&count);
    auto* fake_rset = reinterpret_cast<KX_LIB_rset_t>(&count);
    KX_LIB_rset_t out = nullptr;
    // The arguments have to pass the null tests, or the answer would be kLibBadInput and not the
    // missing session. The empty query is allowed for the same reason: its text is not read before
    // the session check.
    const std::pair<const char*, std::function<int()>> cases[] = {
        {"KX_LIB_execute_query_for_count", [&] { return KX_LIB_execute_query_for_count(fake_db, "MILL", "", &count); }},
        {"KX_LIB_execute_query", [&] { return KX_LIB_execute_query(fake_db, "MILL", "", &count, &out); }},
        {"KX_LIB_ask_rset_map", [&] { return KX_LIB_ask_rset_map(fake_rset, &count, &texts, &types); }},
        {"KX_LIB_ask_record_in_rset", [&] { return KX_LIB_ask_record_in_rset(fake_rset, 0, &count, &texts); }},
        {"KX_LIB_ask_libref", [&] { return KX_LIB_ask_libref(some, &libref); }},
        {"KX_LIB_ask_lib_attribute_values",
         [&] { return KX_LIB_ask_lib_attribute_values(fake_db, some, 1, wanted, &texts); }},
        {"KX_MCT_retrieve", [&] { return KX_MCT_retrieve("VM_650", &t); }},
        {"KX_CUTTER_retrieve", [&] { return KX_CUTTER_retrieve("EM_08", &t); }},
        {"KX_CUTTER_update_from_lib", [&] { return KX_CUTTER_update_from_lib(some); }},
        {"KX_CUTTER_create", [&] { return KX_CUTTER_create("mill_planar", "MILL", &t); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), kLibNoSession);
        // Read anew after each call, so the last two lines belong to the function just called.
        const std::vector<std::string> lines = ctl::log_lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "CAM KESTRIX EXTENSION ERROR");
        EXPECT_EQ(lines.back(), std::string("Function ") + name + " called with no active CAM session");
    }
}

// The undo mark each function sets: its own name (the record function's
// is "KX_LIB_ask_record_in_record_rset"), visible; the functions that only
// read a result set or free, and KX_LIB_ask_libref, set none.
TEST_F(LibTest, MarksAreNamedByTheirFunctions) {
    ASSERT_NO_FATAL_FAILURE(tools());
    KX_LIB_rset_t rset = query("END_MILL", "flutes > 2");
    ASSERT_NE(rset, nullptr);
    tag tool = NULL_TAG;
    ASSERT_EQ(KX_CUTTER_retrieve("EM_1025", &tool), 0);
    // Input for the KX_CLSF_import case, which needs a file it can import without error.
    write_file("marks.cls", "TOOL PATH/MK1\nGOTO/1,2,3\nEND-OF-PATH\n");
    int count = 0;
    char** texts = nullptr;
    char* types = nullptr;
    char* libref = nullptr;
    tag t = NULL_TAG;
    KX_LIB_rset_t out = nullptr;
    char* wanted[1] = {const_cast<char*>("diameter")};
    struct MarkCase {
        std::function<int()> call;
        const char* mark;  // null: none
        // Gives back what the call handed out. It runs once the marks have been read, so host
        // calls made while freeing cannot enter the comparison.
        std::function<void()> after;
    };
    const MarkCase cases[] = {
        {[&] { return KX_LIB_execute_query_for_count(db_, "MILL", "flutes > 2", &count); },
         "KX_LIB_execute_query_for_count", [] {}},
        {[&] { return KX_LIB_execute_query(db_, "MILL", "flutes > 2", &count, &out); }, "KX_LIB_execute_query",
         [&] { KX_LIB_delete_rset(out); }},
        {[&] { return KX_LIB_ask_rset_map(rset, &count, &texts, &types); }, "KX_LIB_ask_rset_map",
         [&] { KX_LIB_free_rset_map(count, texts, types); }},
        {[&] { return KX_LIB_ask_record_in_rset(rset, 0, &count, &texts); }, "KX_LIB_ask_record_in_record_rset",
         [&] { KX_free_string_array(count, texts); }},
        {[&] { return KX_LIB_ask_lib_attribute_values(db_, tool, 1, wanted, &texts); },
         "KX_LIB_ask_lib_attribute_values", [&] { KX_free_string_array(1, texts); }},
        {[&] { return KX_MCT_retrieve("VM_650", &t); }, "KX_MCT_retrieve", [] {}},
        {[&] { return KX_CUTTER_retrieve("EM_08", &t); }, "KX_CUTTER_retrieve", [] {}},
        {[&] { return KX_CUTTER_update_from_lib(tool); }, "KX_CUTTER_update_from_lib", [] {}},
        {[&] { return KX_CUTTER_create("mill_planar", "MILL", &t); }, "KX_CUTTER_create", [] {}},
        {[&] { return KX_CLSF_import("marks.cls", nullptr); }, "KX_CLSF_import", [] {}},
        {[&] { return KX_LIB_ask_libref(tool, &libref); }, nullptr, [&] { KX_free(libref); }},
        {[&] { return KX_LIB_ask_rset_count(rset, &count); }, nullptr, [] {}},
        {[&] { return KX_LIB_sort_rset(rset, "diameter DESC", &out); }, nullptr, [&] { KX_LIB_delete_rset(out); }},
        {[&] { return KX_LIB_merge_rsets(rset, rset, &out); }, nullptr, [&] { KX_LIB_delete_rset(out); }},
        {[&] { return KX_LIB_free_rset_map(0, nullptr, nullptr); }, nullptr, [] {}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.mark ? c.mark : "no mark");
        // Empties the record of host calls, so the marks found afterwards come from this case and
        // not from the setup or the clean-up of the case before.
        ctl::clear_journal();
        ASSERT_EQ(c.call(), 0);
        const auto marks = ctl::calls("UNDO_JQ_set_mark");
        if (!c.mark) {
            EXPECT_TRUE(marks.empty());
        } else {
            // Exactly one mark: a function that went through another public function with a mark
            // of its own would show two.
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_STREQ(marks[0].text, c.mark);
            EXPECT_EQ(marks[0].arg[0], 1);
        }
        c.after();
    }
    ctl::clear_journal();
    // The delete is checked outside the table, because the cases need this set until the loop is
    // over.
    EXPECT_EQ(KX_LIB_delete_rset(rset), 0);
    EXPECT_TRUE(ctl::calls("UNDO_JQ_set_mark").empty());
    EXPECT_EQ(RSET_ask_live_count(), 0);
}

TEST_F(LibTest, FailedRetrievalLeavesThePartAsItWas) {
    ASSERT_NO_FATAL_FAILURE(tools());
    tag first = NULL_TAG;
    ASSERT_EQ(KX_CUTTER_retrieve("EM_08", &first), 0);
    const std::size_t marks = host::undo::marks().size();
    // Takes the record out of the loaded library while the tool keeps its reference EM_08, which
    // now leads to nothing.
    ctl::remove_cam_library_record("LIBRARY_TOOL", "EM_08");
    // The tool's entry is gone: its update fails and changes nothing.
    ASSERT_EQ(KX_PARAM_set_double_value(first, kLibDiameter, 9.5), 0);
    // Expected to fail before any parameter is written. The 9.5 set above differs from the
    // record's 8, so either value would tell what happened.
    EXPECT_EQ(KX_CUTTER_update_from_lib(first), kLibNoEntry);
    double diameter = 0;
    ASSERT_EQ(KX_PARAM_ask_double_value(first, kLibDiameter, &diameter), 0);
    EXPECT_DOUBLE_EQ(diameter, 9.5);
    EXPECT_EQ(host::undo::marks().size(), marks) << "no mark left behind";
}

// ---- Host errors and unknown value types ---------------------------------------------------

struct LibHostFailure {
    const char* what;
    const char* routine;
    // Which call of the routine fails, counted from 1. A number above 1 lets the function collect
    // some results first, so that there is something to give back.
    int nth;
    std::function<int()> call;
    // False for the function that has no count among its outputs; the test's variable then keeps
    // the value it had.
    bool counts;  // the function answers a count
};

TEST_F(LibTest, HostErrorsHandOutNothing) {
    ASSERT_NO_FATAL_FAILURE(tools());
    KX_LIB_rset_t rset = query("MILL", "flutes >= 2");
    ASSERT_NE(rset, nullptr);
    tag tool = NULL_TAG;
    ASSERT_EQ(KX_CUTTER_retrieve("BM_11", &tool), 0);
    // A code handed to the host call as its error. The library must return it unchanged.
    constexpr int kLibInjected = 670005;
    int count = 0;
    char** texts = nullptr;
    char* types = nullptr;
    KX_LIB_rset_t out = nullptr;
    char* wanted[3] = {const_cast<char*>("diameter"), const_cast<char*>("flutes"), const_cast<char*>("libref")};
    const LibHostFailure cases[] = {
        // After the result set is made: it is deleted again.
        {"query", "RSET_ask_record_count", 1,
         [&] { return KX_LIB_execute_query(db_, "MILL", "flutes > 2", &count, &out); }, true},
        // After a name and a type: the arrays and the name go back.
        {"map", "RSET_ask_attribute_name", 3, [&] { return KX_LIB_ask_rset_map(rset, &count, &texts, &types); }, true},
        {"record", "RSET_ask_value_text", 4, [&] { return KX_LIB_ask_record_in_rset(rset, 1, &count, &texts); }, true},
        {"values", "DBC_ask_attribute_value", 2,
         [&] { return KX_LIB_ask_lib_attribute_values(db_, tool, 3, wanted, &texts); }, false},
    };
    for (const LibHostFailure& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken for each case with the outer result set already alive, so a difference afterwards
        // is what the failing call left behind.
        const std::size_t live = host::memory::stats().live_blocks;
        ctl::raise_on(c.routine, kLibInjected, c.nth);
        count = 9;
        EXPECT_EQ(c.call(), kLibInjected);
        // Switched off before the checks, so the host calls that follow, in this case and in the
        // next, run normally.
        ctl::clear_scripts();
        // Starting from 9, the functions with a count must write 0, while
        // KX_LIB_ask_lib_attribute_values leaves the variable alone.
        EXPECT_EQ(count, c.counts ? 0 : 9);
        EXPECT_EQ(texts, nullptr);
        EXPECT_EQ(types, nullptr);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(host::memory::stats().live_blocks, live) << "no block left";
        // The one set left is rset. In the query case a second set existed when the error came,
        // and it must be gone by now.
        EXPECT_EQ(RSET_ask_live_count(), 1) << "no result set left";
    }
    EXPECT_EQ(KX_LIB_delete_rset(rset), 0);
}

// The code of a value type the library does not know has its text once
// the manufacturing modules are in; a map of such a type hands out
// nothing.
TEST_F(LibTest, UnknownValueTypeHasItsText) {
    ASSERT_NO_FATAL_FAILURE(tools());
    char message[KX_MESSAGE_BUFSIZE] = "";
    EXPECT_EQ(KX_get_fail_message(1885002, message), 0);
    EXPECT_STREQ(message, "Unknown rset value type");
    KX_LIB_rset_t rset = query("MILL", "flutes >= 2");
    ASSERT_NE(rset, nullptr);
    const std::size_t live = host::memory::stats().live_blocks;
    // Makes the host answer 3 as the type of an attribute, which the map cannot turn into a
    // letter. The set is queried before this, so that it is built with the real types.
    ctl::return_status("RSET_ask_attribute_type", 3);
    int count = 9;
    char** names = nullptr;
    char* types = nullptr;
    EXPECT_EQ(KX_LIB_ask_rset_map(rset, &count, &names, &types), 1885002);
    // The script must be off before the set is deleted and later tests run, or they would meet the
    // false type as well.
    ctl::clear_scripts();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(types, nullptr);
    EXPECT_EQ(host::memory::stats().live_blocks, live) << "no block left";
    EXPECT_EQ(KX_LIB_delete_rset(rset), 0);
}

}  // namespace

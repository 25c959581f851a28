// The machining libraries: the text tables' reader, the class tree, queries
// (a table of cases over one small fixture library), result sets (sorts as
// a table, merge, delete), retrieval of tools and machines into the part,
// update from a changed record, undo, and the part file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/machining/cam_library.h"
#include "host/apps/machining/cam_library_store.h"
#include "host/apps/machining/cam_params.h"
#include "host/base/services/memory.h"
#include "host/control/machining.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_library_test {

namespace hl = host::cam::library;
namespace pf = host::part_file;
namespace ho = host::objects;

// The fixture's tool library: END_MILL is reached only as a grandchild of
// the root; em_10 sets no corner radius, em_7p5 and em_12p25 lie just
// outside 8..12; HOLDER makes no object.
constexpr const char* kTools = R"(# fixture tools
CLASS CUTTER
ATTR description STRING PARAM description
CLASS CUTTER/MILL TEMPLATE mill_planar MILL
ATTR diameter DOUBLE PARAM diameter
ATTR corner_radius DOUBLE PARAM corner_radius
ATTR flutes INT PARAM flutes
ATTR length DOUBLE
CLASS MILL/END_MILL
CLASS MILL/BALL_MILL
CLASS CUTTER/DRILL TEMPLATE drill DRILLING_TOOL
ATTR diameter DOUBLE PARAM diameter
ATTR point_angle DOUBLE PARAM point_angle
CLASS DRILL/TWIST_DRILL
CLASS CUTTER/HOLDER
ATTR taper STRING
RECORD END_MILL em_06 diameter=6 corner_radius=0 flutes=3 length=57 description="End mill 6"
RECORD END_MILL em_08 diameter=8 corner_radius=0.5 flutes=4 length=63 description="End mill 8"
RECORD END_MILL em_10 diameter=10 flutes=4 length=72 description="End mill 10"
RECORD END_MILL em_12 diameter=12 corner_radius=1 flutes=2 length=83 description="End mill 12"
RECORD END_MILL em_16 diameter=16 corner_radius=0 flutes=4 length=83 description="End mill 16"
RECORD END_MILL em_7p5 diameter=7.5 flutes=3 length=60
RECORD END_MILL em_12p25 diameter=12.25 flutes=3 length=80
RECORD BALL_MILL bm_08 diameter=8 corner_radius=4 flutes=2 length=63 description="Ball mill 8"
RECORD BALL_MILL bm_10 diameter=10 corner_radius=5 flutes=2 length=72 description="Ball mill 10"
RECORD TWIST_DRILL dr_8p5 diameter=8.5 point_angle=118 description="Drill 8.5"
RECORD HOLDER h_er32 taper=HSK63 description="Collet chuck"
)";

// Classes are numbered in the order of their declaration after the root, which is 0. MACHINE is
// therefore 1, MILL_3_AXIS 2 and MILL_5_AXIS 3, and some tests expect these numbers, so a class
// put in between would shift them.
constexpr const char* kMachines = R"(CLASS MACHINE TEMPLATE setup GENERIC_MACHINE
ATTR axes INT PARAM axes
ATTR description STRING PARAM description
CLASS MACHINE/MILL_3_AXIS
CLASS MACHINE/MILL_5_AXIS
RECORD MILL_3_AXIS m_3ax axes=3 description="Three-axis mill"
RECORD MILL_5_AXIS m_5ax axes=5 description="Five-axis mill"
)";

// Writes the fixture's tables into a directory of the test's own and
// loads the libraries from it; the shipped ones again afterwards.
class CamLibrary : public CamTest {
protected:
    // The directory carries the test's name, so two tests do not write to the same tables. The
    // libraries are loaded before init(), which the tests call themselves when they need a
    // session.
    void SetUp() override {
        CamTest::SetUp();
        dir_ = ::testing::TempDir() + "cam_library_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir_);
        write_table("tool_library.dat", kTools);
        write_table("machine_library.dat", kMachines);
        // The other three tables are written empty because a missing file is reported as an error,
        // while an empty one loads as a library without classes. The reload below must return no
        // error text.
        for (const char* f : {"tool_material_library.dat", "part_material_library.dat", "feeds_speeds_library.dat"})
            write_table(f, "");
        ASSERT_EQ(host::control::reload_cam_libraries(dir_), "");
    }
    // The loaded libraries outlast a test, so the default ones are loaded again before the
    // directory goes. The error code form of remove_all does not throw when something cannot be
    // removed.
    void TearDown() override {
        host::control::reload_cam_libraries("");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        CamTest::TearDown();
    }
    void write_table(const char* name, const std::string& text) const {
        // The stream is a temporary, so it is flushed and closed at the end of the statement and a
        // reload right after it reads the whole text. Binary mode writes the bytes as given.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // Asks the current session for a library, so init() must have run. Without a name it answers
    // the tool library, which most tests use.
    static void* db(const char* name = "LIBRARY_TOOL") {
        return CAM_session_ask_library_object(CAM_session_ask_current(), name);
    }
    // A class by name, depth first from the root; -1 for none.
    static int class_id(void* d, const std::string& name, int from = 0) {
        // Each level owns its array of children and frees it after the loop. The loop stops
        // through its condition and not by a return, so the array is freed when the class is found
        // early too.
        int* kids = nullptr;
        const int n = DBC_ask_child_classes(d, from, &kids);
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i) {
            if (DBC_ask_class_name(d, kids[i]) == name) found = kids[i];
            else found = class_id(d, name, kids[i]);
        }
        SM_free(kids);
        return found;
    }
    static std::vector<std::string> column(void* rs, const char* attribute = "libref") {
        std::vector<std::string> out;
        // Takes one text per record in the set's own order, so comparing the result checks both
        // the records and their order. A value that a record does not set comes out as an empty
        // text.
        for (int r = 0; r < RSET_ask_record_count(rs); ++r) out.emplace_back(RSET_ask_value_text(rs, r, attribute));
        return out;
    }
    // Runs a query on a class of the tool library. The query is released before the set is
    // returned, as the result set does not need it any more; the caller must delete the set.
    void* execute(const char* cls, const char* text) {
        void* q = QRY_trans_create(text);
        void* rs = QRY_trans_execute(q, db(), class_id(db(), cls));
        QRY_trans_release(q);
        return rs;
    }
    static std::vector<unsigned int> members(unsigned int group) { return row(group).members; }
    static unsigned int machine_root() {
        return OM_ask_object_tag(SETUP_ask_root(ptr(SETUP_ask_current_setup()), CAM_VIEW_MACHINE_TOOL));
    }
    static std::string text_param(void* object, const char* name) {
        const host::cam::Param* p = host::cam::find_param(row(OM_ask_object_tag(object)), name);
        // A missing parameter gives "(none)", which keeps it apart from one that is set to an
        // empty text.
        return p ? p->s : std::string("(none)");
    }
    std::string dir_;
};

// ---- the class tree ----

TEST_F(CamLibrary, ClassTreeInDeclarationOrder) {
    init();
    int* kids = nullptr;
    ASSERT_EQ(DBC_ask_child_classes(db(), 0, &kids), 1);
    // The root has the single child CUTTER. Its number is read from the answer and used to go one
    // level down.
    const int cutter = kids[0];
    SM_free(kids);
    EXPECT_STREQ(DBC_ask_class_name(db(), cutter), "CUTTER");
    ASSERT_EQ(DBC_ask_child_classes(db(), cutter, &kids), 3);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) names.emplace_back(DBC_ask_class_name(db(), kids[i]));
    SM_free(kids);
    EXPECT_EQ(names, (std::vector<std::string>{"MILL", "DRILL", "HOLDER"}));
    const int end_mill = class_id(db(), "END_MILL");
    // A class without children answers 0 and writes null. The pointer still holds the freed array
    // from before, so the null shows that the call sets it.
    EXPECT_EQ(DBC_ask_child_classes(db(), end_mill, &kids), 0);
    EXPECT_EQ(kids, nullptr);
    // The fixture's tool classes are numbered 0 for the root to 7 for HOLDER, so 13 lies past the
    // end. A bad class number raises, unlike a class without children.
    EXPECT_EQ(raised([&] { DBC_ask_class_name(db(), 13); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { DBC_ask_child_classes(db(), -1, &kids); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { DBC_ask_child_classes(db(), 0, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // The other databases are their own: the machines have their classes.
    EXPECT_EQ(class_id(db("LIBRARY_MACHINE"), "MILL_5_AXIS"), 3);
    EXPECT_EQ(class_id(db("LIBRARY_MACHINE"), "END_MILL"), -1);
}

TEST_F(CamLibrary, AttributeValuesAsText) {
    init();
    const auto value = [&](const char* ref, const char* attr) {
        // The text is allocated for the caller, so it is copied into a string and freed before the
        // lambda returns.
        char* v = DBC_ask_attribute_value(db(), ref, attr);
        std::string out = v;
        SM_free(v);
        return out;
    };
    EXPECT_EQ(value("em_12p25", "diameter"), "12.25");
    EXPECT_EQ(value("em_08", "flutes"), "4");
    EXPECT_EQ(value("em_10", "corner_radius"), "");  // not set
    EXPECT_EQ(value("bm_10", "description"), "Ball mill 10");
    EXPECT_EQ(value("dr_8p5", "libref"), "dr_8p5");
    // Three outcomes are kept apart: an attribute of the class that the record leaves unset is an
    // empty text, an attribute that the record's class does not have raises, and an unknown record
    // raises with another code. Here flutes belongs to MILL, which a drill is not under.
    EXPECT_EQ(raised([&] { DBC_ask_attribute_value(db(), "dr_8p5", "flutes"); }), CAM_ERR_UNKNOWN_ATTRIBUTE);
    EXPECT_EQ(raised([&] { DBC_ask_attribute_value(db(), "em_99", "diameter"); }), CAM_ERR_NO_LIBRARY_ENTRY);
    EXPECT_EQ(raised([&] { DBC_ask_attribute_value(db(), nullptr, "diameter"); }), HOST_ERR_NULL_ARGUMENT);
}

// Databases, queries and result sets all travel as void pointers, so the calls have to find out
// what they were given. This hands pointers of one kind to calls that expect another.
TEST_F(CamLibrary, PointersOfOtherKindsAreRefused) {
    init();
    void* rs = execute("END_MILL", "");
    void* q = QRY_trans_create("flutes = 2");
    int* kids = nullptr;
    EXPECT_EQ(raised([&] { DBC_ask_child_classes(rs, 0, &kids); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DBC_ask_child_classes(opt(), 0, &kids); }), HOST_ERR_WRONG_CLASS);
    // The query itself is valid here and the database argument is wrong; the next line has it the
    // other way round, so both arguments are checked.
    EXPECT_EQ(raised([&] { QRY_trans_count(q, q, 0); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { QRY_trans_count(rs, db(), 0); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { RSET_ask_record_count(db()); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { RSET_ask_record_count(q); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { LIB_libobj_ask_libref(rs); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(RSET_is_result_set(rs), 1);
    EXPECT_EQ(RSET_is_result_set(q), 0);
    EXPECT_EQ(RSET_is_result_set(db()), 0);
    // Their classes as the object service answers them.
    EXPECT_EQ(OM_ask_object_class(rs), cls().rset);
    EXPECT_EQ(OM_ask_object_class(q), cls().qry_trans);
    QRY_trans_release(q);
    RSET_delete(rs);
    // After the delete the pointer is no longer known as a result set. Asking answers 0 and a
    // second delete raises, so neither works on the freed set.
    EXPECT_EQ(RSET_is_result_set(rs), 0);
    EXPECT_EQ(raised([&] { RSET_delete(rs); }), HOST_ERR_WRONG_CLASS);
    // Releasing null is allowed, in contrast to the calls above.
    QRY_trans_release(nullptr);
}

// ---- queries ----

struct QueryCase {
    // The class the query starts from. Records of the classes below it count as well, so MILL
    // covers end mills and ball mills.
    const char* cls;
    const char* query;
    std::vector<std::string> librefs;  // in order of library reference
};

TEST_F(CamLibrary, QueriesListTheirRecords) {
    init();
    // Worked example for the precedence case: with AND first, em_12 matches by its 2 flutes and
    // em_06 by 3 flutes and diameter 6, while em_7p5 has 3 flutes but is not below 7. With OR
    // first, em_12 would drop out because 12 is not below 7.
    const std::vector<QueryCase> cases = {
        {"END_MILL", "diameter >= 8 AND diameter <= 12", {"em_08", "em_10", "em_12"}},
        {"MILL", "diameter >= 8 AND diameter <= 12", {"bm_08", "bm_10", "em_08", "em_10", "em_12"}},
        {"END_MILL", "diameter < 8 OR flutes = 2", {"em_06", "em_12", "em_7p5"}},
        // AND binds closer than OR; parentheses group.
        {"END_MILL", "flutes = 2 OR flutes = 3 AND diameter < 7", {"em_06", "em_12"}},
        {"MILL", "(diameter = 10 OR diameter = 8) AND flutes > 2", {"em_08", "em_10"}},
        {"END_MILL", "flutes >= 4 and diameter <= 10", {"em_08", "em_10"}},
        // Numbers by value (as text "10" < "7.5").
        {"END_MILL", "diameter > 7.5", {"em_08", "em_10", "em_12", "em_12p25", "em_16"}},
        {"END_MILL", "flutes = 4.0", {"em_08", "em_10", "em_16"}},
        // A record that does not set the attribute matches neither = nor !=.
        {"END_MILL", "corner_radius = 0", {"em_06", "em_16"}},
        {"END_MILL", "corner_radius != 0", {"em_08", "em_12"}},
        // Texts by bytes, in either quotes.
        {"CUTTER", "description = 'Ball mill 8'", {"bm_08"}},
        {"CUTTER", "description >= \"End\"", {"em_06", "em_08", "em_10", "em_12", "em_16"}},
        {"CUTTER", "libref = 'h_er32' OR libref = 'dr_8p5'", {"dr_8p5", "h_er32"}},
        {"DRILL", "diameter < 9", {"dr_8p5"}},
        {"END_MILL", "  ", {"em_06", "em_08", "em_10", "em_12", "em_12p25", "em_16", "em_7p5"}},
    };
    for (const QueryCase& c : cases) {
        const int cls_id = class_id(db(), c.cls);
        // class_id gives -1 for an unknown name and 0 is the root, so a valid class of this table
        // is above 0.
        ASSERT_GT(cls_id, 0) << c.cls;
        void* q = QRY_trans_create(c.query);
        // Counting and executing are separate calls, so both are held against the same list.
        EXPECT_EQ(QRY_trans_count(q, db(), cls_id), static_cast<int>(c.librefs.size())) << c.query;
        void* rs = QRY_trans_execute(q, db(), cls_id);
        EXPECT_EQ(column(rs), c.librefs) << c.cls << ": " << c.query;
        RSET_delete(rs);
        QRY_trans_release(q);
    }
    // Each case deleted its set, so a live one left here would come from the query calls
    // themselves.
    EXPECT_EQ(RSET_ask_live_count(), 0);
}

TEST_F(CamLibrary, ResultSetAttributesAreTheClassesInOrder) {
    init();
    void* rs = execute("END_MILL", "diameter >= 8 AND diameter <= 12");
    // The attributes come from the top down: libref from the root, description from CUTTER, then
    // the four of MILL. END_MILL adds none. Length is listed too, although it sets no parameter.
    ASSERT_EQ(RSET_ask_attribute_count(rs), 6);
    std::vector<std::string> names;
    std::vector<int> types;
    for (int i = 0; i < 6; ++i) {
        names.emplace_back(RSET_ask_attribute_name(rs, i));
        types.push_back(RSET_ask_attribute_type(rs, i));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"libref", "description", "diameter", "corner_radius", "flutes", "length"}));
    EXPECT_EQ(types, (std::vector<int>{RSET_TYPE_STRING, RSET_TYPE_STRING, RSET_TYPE_DOUBLE, RSET_TYPE_DOUBLE,
                                       RSET_TYPE_INT, RSET_TYPE_DOUBLE}));
    // The rows are em_08, em_10 and em_12, and em_10 sets no corner radius, so the middle value is
    // empty.
    EXPECT_EQ(column(rs, "corner_radius"), (std::vector<std::string>{"0.5", "", "1"}));
    EXPECT_EQ(column(rs, "flutes"), (std::vector<std::string>{"4", "4", "2"}));
    // A record number out of range or an attribute the set does not have gives null, which differs
    // from the empty text of an unset value. An attribute index out of range raises instead, as
    // the checks further down show.
    EXPECT_EQ(RSET_ask_value_text(rs, 3, "libref"), nullptr);
    EXPECT_EQ(RSET_ask_value_text(rs, -1, "libref"), nullptr);
    EXPECT_EQ(RSET_ask_value_text(rs, 0, "point_angle"), nullptr);
    EXPECT_EQ(raised([&] { RSET_ask_attribute_name(rs, 6); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { RSET_ask_attribute_type(rs, -1); }), HOST_ERR_BAD_ARGUMENT);
    RSET_delete(rs);
}

TEST_F(CamLibrary, BadQueriesMakeNothing) {
    init();
    const int live = RSET_ask_live_count();
    std::string deep = "diameter > 1";
    // Parentheses may nest 32 deep. This text has 33 pairs and is refused; the one after it has 32
    // and must still run.
    for (int i = 0; i < 33; ++i) deep = "(" + deep + ")";
    std::string at_limit = "diameter > 1";
    for (int i = 0; i < 32; ++i) at_limit = "(" + at_limit + ")";
    struct Bad {
        std::string text;
        int code;
    };
    // These texts fail when the query is made, before a database or class is known. That is why an
    // error in the writing and an unknown name are tested in separate tables.
    const std::vector<Bad> parse = {
        {"diameter >=", CAM_ERR_BAD_QUERY},
        {"diameter >= 8 AND", CAM_ERR_BAD_QUERY},
        {"(diameter > 8", CAM_ERR_BAD_QUERY},
        {"diameter > 8)", CAM_ERR_BAD_QUERY},
        {"diameter = 'open", CAM_ERR_BAD_QUERY},
        {"diameter 8", CAM_ERR_BAD_QUERY},
        {"diameter ! 8", CAM_ERR_BAD_QUERY},
        {"8 = diameter", CAM_ERR_BAD_QUERY},
        {"diameter = 1e999", CAM_ERR_BAD_QUERY},
        {"diameter = 8;", CAM_ERR_BAD_QUERY},
        {"diameter = 8 OR OR flutes = 2", CAM_ERR_BAD_QUERY},
        {"taper = HSK63", CAM_ERR_BAD_QUERY},
        {deep, CAM_ERR_BAD_QUERY},
        {"()", CAM_ERR_BAD_QUERY},
        {"diameter = 8 -- x", CAM_ERR_BAD_QUERY},
        // Decimal numbers only: no hex, no infinity.
        {"diameter = 0x10", CAM_ERR_BAD_QUERY},
        {"diameter < +inf", CAM_ERR_BAD_QUERY},
    };
    for (const Bad& b : parse) EXPECT_EQ(raised([&] { QRY_trans_create(b.text.c_str()); }), b.code) << b.text;
    EXPECT_EQ(raised([&] { QRY_trans_create(nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // Names are checked against the class the query runs on.
    const std::vector<std::pair<std::string, int>> run = {
        {"width > 3", CAM_ERR_UNKNOWN_ATTRIBUTE},
        {"point_angle > 3", CAM_ERR_UNKNOWN_ATTRIBUTE},  // a sibling's attribute
        {"diameter = 'ten'", CAM_ERR_BAD_QUERY},         // a text against a number
        {"flutes = 2 OR Diameter = 8", CAM_ERR_UNKNOWN_ATTRIBUTE},
    };
    const int end_mill = class_id(db(), "END_MILL");
    // The query can be made, and the call that brings in the class raises. Attribute names are
    // matched with their case, so Diameter is unknown, although the words AND and OR may be
    // written small.
    for (const auto& [text, code] : run) {
        void* q = QRY_trans_create(text.c_str());
        EXPECT_EQ(raised([&] { QRY_trans_count(q, db(), end_mill); }), code) << text;
        EXPECT_EQ(raised([&] { QRY_trans_execute(q, db(), end_mill); }), code) << text;
        QRY_trans_release(q);
    }
    void* ok = QRY_trans_create(at_limit.c_str());
    // The diameters of the seven end mills are all above 1, so the deepest nesting allowed gives
    // the full count.
    EXPECT_EQ(QRY_trans_count(ok, db(), end_mill), 7);
    EXPECT_EQ(raised([&] { QRY_trans_count(ok, db(), 99); }), HOST_ERR_BAD_ARGUMENT);
    QRY_trans_release(ok);
    // Neither the texts refused when made nor those refused when run may leave a result set
    // behind.
    EXPECT_EQ(RSET_ask_live_count(), live);
}

TEST_F(CamLibrary, UserTextNeverReachesTheSql) {
    init();
    const int cutter = class_id(db(), "CUTTER");
    // The quotes, the parentheses and the OR are part of one text value. No description equals
    // that text, so the count is 0; read as query syntax, 1=1 would have matched each record of
    // the class.
    void* q = QRY_trans_create("description = \"x') OR 1=1 OR ('\"");
    EXPECT_EQ(QRY_trans_count(q, db(), cutter), 0);
    QRY_trans_release(q);
    q = QRY_trans_create("description = 'Drill 8.5' OR description = \"'; DROP TABLE record; --\"");
    // The one match is the drill with that description. The second text equals no description, and
    // the library still answers the query after this one.
    EXPECT_EQ(QRY_trans_count(q, db(), cutter), 1);
    QRY_trans_release(q);
    // The root's only attribute is libref.
    q = QRY_trans_create("libref >= 'e'");
    // Compared by bytes: the seven em_ records and h_er32 are at or after "e", while the bm_ and
    // dr_ records come before it, which makes 8 of 11.
    EXPECT_EQ(QRY_trans_count(q, db(), 0), 8);
    QRY_trans_release(q);
}

// ---- sort, merge, delete ----

TEST_F(CamLibrary, SortOrders) {
    init();
    // bm_08 d8 r4 z2, bm_10 d10 r5 z2, em_08 d8 r0.5 z4, em_10 d10 (no r) z4,
    // em_12 d12 r1 z2.
    void* rs = execute("MILL", "diameter >= 8 AND diameter <= 12");
    // Equal keys keep the order of the set being sorted, which is by library reference. That is
    // why bm_08 stands before em_08 at diameter 8. A further key decides only among records that
    // are equal in the keys before it.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"diameter", {"bm_08", "em_08", "bm_10", "em_10", "em_12"}},  // stable
        {"diameter DESC, libref DESC", {"em_12", "em_10", "bm_10", "em_08", "bm_08"}},
        {"corner_radius", {"em_10", "em_08", "em_12", "bm_08", "bm_10"}},  // not set first
        {"corner_radius desc", {"bm_10", "bm_08", "em_12", "em_08", "em_10"}},
        {"flutes ASC, diameter DESC", {"em_12", "bm_10", "bm_08", "em_10", "em_08"}},
        {"description", {"bm_10", "bm_08", "em_10", "em_12", "em_08"}},  // bytes: "10" < "8"
        {" length ,diameter asc", {"bm_08", "em_08", "bm_10", "em_10", "em_12"}},
    };
    for (const auto& [text, order] : cases) {
        // Sorting makes a new set and leaves the old one as it was, so each case starts from the
        // same order and deletes just its own result.
        void* sorted = RSET_sort(rs, text);
        EXPECT_EQ(column(sorted), order) << text;
        RSET_delete(sorted);
    }
    for (const char* bad : {"", "diameter UP", "diameter,", ", diameter", "width", "diameter ASC DESC", "1diameter"})
        EXPECT_EQ(raised([&] { RSET_sort(rs, bad); }), CAM_ERR_BAD_SORT) << bad;
    EXPECT_EQ(raised([&] { RSET_sort(rs, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // Only the set from the query is left, so the refused sort texts made none.
    EXPECT_EQ(RSET_ask_live_count(), 1);
    RSET_delete(rs);
}

TEST_F(CamLibrary, MergeNeedsTheSameAttributes) {
    init();
    void* ends = execute("END_MILL", "diameter >= 8 AND diameter <= 12");
    void* balls = execute("BALL_MILL", "");
    void* drills = execute("TWIST_DRILL", "");
    // The second set is appended to the first without sorting: the end mills come first although
    // bm_08 precedes em_08 by library reference.
    void* both = RSET_merge(ends, balls);
    EXPECT_EQ(column(both), (std::vector<std::string>{"em_08", "em_10", "em_12", "bm_08", "bm_10"}));
    void* sorted = RSET_sort(both, "diameter, libref");
    EXPECT_EQ(column(sorted), (std::vector<std::string>{"bm_08", "em_08", "bm_10", "em_10", "em_12"}));
    // End mills and ball mills both have the attributes of MILL and so can be merged. A drill has
    // a point angle and no flutes.
    EXPECT_EQ(raised([&] { RSET_merge(ends, drills); }), CAM_ERR_RSET_MISMATCH);
    // The three queries, the merged set and the sorted set. The merge keeps its two inputs alive,
    // and the refused merge adds nothing.
    EXPECT_EQ(RSET_ask_live_count(), 5);
    for (void* r : {ends, balls, drills, both, sorted}) RSET_delete(r);
    EXPECT_EQ(RSET_ask_live_count(), 0);
}

TEST_F(CamLibrary, ResultSetsOutliveAnUndoAndGoWithAReset) {
    init();
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "query", &status);
    // The set is made after the mark, yet the undo leaves it in place with its records: it is no
    // part of the model that undo restores. The reset at the end of the test does remove it.
    void* rs = execute("END_MILL", "flutes = 4");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(column(rs), (std::vector<std::string>{"em_08", "em_10", "em_16"}));
    host::control::reset();
    EXPECT_EQ(RSET_ask_live_count(), 0);
    EXPECT_EQ(RSET_is_result_set(rs), 0);
}

// ---- the tables ----

TEST_F(CamLibrary, BadTablesAreRefusedWithTheirLine) {
    // The limits are tested from both sides: a library reference may have 63 characters and not
    // 64, and a line may have 1024 and not 1025, where the leading "# " counts for two.
    const std::string long_libref(64, 'r');
    const std::string max_libref(63, 'r');
    const std::string long_line = "# " + std::string(1023, 'x');
    const std::string max_line = "# " + std::string(1022, 'x');
    // Each text comes with the number of the line at fault, where blank lines count too. In the P
    // and Q case the name A fits two classes, so a record must give the path. The last text gets
    // its length of 8 spelled out, because a string built from the bare literal would end before
    // the zero byte.
    const std::vector<std::pair<std::string, int>> bad = {
        {"CLASS A\nATTR x FLOAT\n", 2},
        {"CLASS A\nRECORD B r1\n", 2},
        {"CLASS A\nATTR d DOUBLE\nRECORD A r1 d=abc\n", 3},
        {"CLASS A\nATTR n INT\n\nRECORD A r1 n=1.5\n", 4},
        {"CLASS A\nATTR n INT\nRECORD A r1 n=\"4\"\n", 3},
        {"CLASS A\nATTR d DOUBLE\nRECORD A r1 d=1e999\n", 3},
        {"CLASS A\nATTR d DOUBLE\nRECORD A r1 d=0x10\n", 3},
        {"CLASS A\nATTR d DOUBLE\nRECORD A r1 d=nan\n", 3},
        {"CLASS A\nATTR n INT\nRECORD A r1 n=9223372036854775808\n", 3},
        {"RECORD A r1\n", 1},
        {"CLASS A\nCLASS A\n", 2},
        {"CLASS A\nRECORD A r1\nRECORD A r1\n", 3},
        {"CLASS A\nATTR s STRING\nRECORD A r1 s=\"open\n", 3},
        {"CLASS A\nRECORD A r1\nATTR s STRING\n", 3},
        {"CLASS A\nATTR libref STRING\n", 2},
        {"CLASS A\nATTR d DOUBLE\nCLASS A/B\nATTR d INT\n", 4},
        {"CLASS A\nATTR d DOUBLE\nRECORD A r1 d=1 d=2\n", 3},
        {"CLASS A\nATTR d DOUBLE\nRECORD A r1 d 1\n", 3},
        {"CLASS A/B\n", 1},
        {"CLASS P\nCLASS P/A\nCLASS Q\nCLASS Q/A\nRECORD A r1\n", 5},
        {"CLASS A TEMPLATE mill\n", 1},
        {"FOO bar\n", 1},
        {"CLASS A\nRECORD A " + long_libref + "\n", 2},
        {"CLASS A\n" + long_line + "\n", 2},
        {"CLASS A\nRECORD A r1\n" + std::string("CLASS B\0", 8) + "\n", 3},
    };
    for (const auto& [text, line] : bad) {
        hl::Table t;
        std::string why;
        EXPECT_EQ(hl::read_table(text, t, &why), CAM_ERR_BAD_LIBRARY_TABLE) << text;
        // rfind with position 0 can only match at the start, so the message has to begin with the
        // line number.
        EXPECT_EQ(why.rfind("line " + std::to_string(line) + ": ", 0), 0u) << text << " -> " << why;
    }
    // At the limits, and a class reached by its path when its name is shared.
    hl::Table t;
    // The table is used again for the three reads. Each read replaces what was there, as the sizes
    // checked below show. The reason text is left out here because it is optional.
    EXPECT_EQ(hl::read_table("CLASS A\nRECORD A " + max_libref + "\n" + max_line + "\n", t), 0);
    EXPECT_EQ(hl::read_table("CLASS P\nCLASS P/A\nCLASS Q\nCLASS Q/A\nRECORD Q/A r1\n", t), 0);
    ASSERT_EQ(t.records.size(), 1u);
    // Numbered in order after the root: P is 1, P/A is 2, Q is 3 and Q/A is 4, so the path picked
    // the second class named A.
    EXPECT_EQ(t.records[0].cls, 4);
    EXPECT_EQ(hl::read_table("# only a comment\r\n\r\n", t), 0);
    // The root class exists even in a table that declares nothing. The text also has lines ending
    // in carriage return and line feed, which the reader takes.
    EXPECT_EQ(t.classes.size(), 1u);
}

TEST_F(CamLibrary, ABadTableLeavesItsLibraryEmptyAndTheOthers) {
    write_table("tool_library.dat", "CLASS A\nATTR d DOUBLE\nRECORD A r1 d=1..5\n");
    std::filesystem::remove(dir_ + "/part_material_library.dat");
    const std::string errors = host::control::reload_cam_libraries(dir_);
    EXPECT_NE(errors.find("tool_library.dat: line 3: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("part_material_library.dat: cannot be read"), std::string::npos) << errors;
    init();
    EXPECT_STREQ(CAM_library_ask_load_error(), errors.c_str());
    int* kids = nullptr;
    EXPECT_EQ(DBC_ask_child_classes(db(), 0, &kids), 0);
    EXPECT_EQ(class_id(db("LIBRARY_MACHINE"), "MILL_3_AXIS"), 2);
    // KX_CAM_LIBRARY_DIR names the directory when none is given.
    setenv("KX_CAM_LIBRARY_DIR", dir_.c_str(), 1);
    // An empty argument now leads to the same directory, so the same two errors come back.
    EXPECT_EQ(host::control::reload_cam_libraries(""), errors);
    // Must go before the next reload, which would otherwise read the spoilt directory again. It
    // would also reach the reload in TearDown.
    unsetenv("KX_CAM_LIBRARY_DIR");
    EXPECT_EQ(host::control::reload_cam_libraries(""), "");
}

// An attribute that sets a parameter has the parameter's type: a table
// that says otherwise is refused at its ATTR line when it loads.
TEST_F(CamLibrary, AttributesTakeTheirParametersType) {
    // The number is the line of the ATTR that disagrees: flutes is a whole number, diameter and
    // corner_radius are real numbers and description is a text. In the third case the wrong
    // attribute stands on a class below the first.
    const std::vector<std::pair<std::string, int>> bad = {
        {"CLASS A\nATTR n DOUBLE PARAM flutes\n", 2},
        {"CLASS A\nATTR s STRING\nATTR d INT PARAM diameter\n", 3},
        {"CLASS A\nCLASS A/B\nATTR d DOUBLE PARAM description\n", 3},
        {"CLASS A\nATTR t STRING PARAM corner_radius\n", 2},
    };
    for (const auto& [text, line] : bad) {
        // Overwrites the fixture's tool table, so each reload sees just the one case.
        write_table("tool_library.dat", text);
        const std::string errors = host::control::reload_cam_libraries(dir_);
        EXPECT_NE(errors.find("tool_library.dat: line " + std::to_string(line) + ": the attribute "), std::string::npos)
            << text << " -> " << errors;
    }
    // The same types, and a parameter the table does not know (kept by
    // name), load.
    write_table("tool_library.dat", "CLASS A\nATTR n INT PARAM flutes\nATTR d DOUBLE PARAM diameter\n"
                                    "ATTR s STRING PARAM description\nATTR w DOUBLE PARAM holder_gauge\n");
    EXPECT_EQ(host::control::reload_cam_libraries(dir_), "");
}

// A record's values go through the parameter table's ranges: an entry out
// of range is refused with nothing made; the limits themselves are taken.
TEST_F(CamLibrary, RecordValuesStayInTheirParametersRange) {
    write_table("tool_library.dat", std::string(kTools) +
                                        "RECORD END_MILL em_d0 diameter=0 flutes=2\n"
                                        "RECORD END_MILL em_rneg diameter=6 corner_radius=-0.5 flutes=2\n"
                                        "RECORD END_MILL em_f0 diameter=6 flutes=0\n"
                                        "RECORD END_MILL em_fbig diameter=6 flutes=3000000000\n"
                                        "RECORD TWIST_DRILL dr_180 diameter=6 point_angle=180\n"
                                        "RECORD TWIST_DRILL dr_179 diameter=6 point_angle=179.5\n"
                                        "RECORD END_MILL em_r0 diameter=0.01 corner_radius=0 flutes=1\n");
    write_table("machine_library.dat", std::string(kMachines) + "RECORD MILL_5_AXIS m_6ax axes=6\n"
                                                                "RECORD MILL_3_AXIS m_2ax axes=2\n");
    // The load succeeds although several records are out of range: at this point the values have
    // the right type, and the range is checked when a record is retrieved.
    ASSERT_EQ(host::control::reload_cam_libraries(dir_), "");
    init();
    const unsigned int root = machine_root();
    const auto before = members(root);
    const std::size_t objects = ho::objects_of_part(part_).size();
    // Among these, 3000000000 flutes is a valid whole number for the table but more than a 32-bit
    // int can hold.
    for (const char* libref : {"em_d0", "em_rneg", "em_f0", "em_fbig", "dr_180"})
        EXPECT_EQ(raised([&] { NCMCT_retrieve_tool(db(), libref); }), CAM_ERR_BAD_LIBRARY_TABLE) << libref;
    // Six axes and two axes are both refused, while the fixture's own machines with three and five
    // axes are taken elsewhere.
    for (const char* libref : {"m_6ax", "m_2ax"})
        EXPECT_EQ(raised([&] { NCMCT_lib_crea_and_rtrv_in_part(libref); }), CAM_ERR_BAD_LIBRARY_TABLE) << libref;
    // Both the machine tool group and the part are compared, so an object that was made and left
    // outside the group would be noticed as well.
    EXPECT_EQ(members(root), before);
    EXPECT_EQ(ho::objects_of_part(part_).size(), objects);
    void* drill = NCMCT_retrieve_tool(db(), "dr_179");
    // 179.5 is taken where 180 was refused, so the upper end of the point angle lies above the one
    // and excludes the other.
    EXPECT_EQ(PARAM_ask_double_value(drill, 104), 179.5);
    void* small = NCMCT_retrieve_tool(db(), "em_r0");
    EXPECT_EQ(PARAM_ask_double_value(small, 100), 0.01);
    EXPECT_EQ(PARAM_ask_int_value(small, 103), 1);
    // An update to a value out of range changes nothing, not even the
    // values in range beside it.
    void* tool = NCMCT_retrieve_tool(db(), "em_12");
    void** libobjs = nullptr;
    ASSERT_EQ(LIB_ask_libobjs_of_jqobject(tool, &libobjs), 1);
    // The library object stays valid after the array that listed it is freed; only the array
    // belongs to the caller.
    void* lo = libobjs[0];
    SM_free(libobjs);
    // The good value is changed along with the bad one. If the update wrote values one by one
    // until it failed, the corner radius could already be 0.7 when the diameter of -4 is refused.
    host::control::set_cam_library_value("LIBRARY_TOOL", "em_12", "corner_radius", "0.7");
    host::control::set_cam_library_value("LIBRARY_TOOL", "em_12", "diameter", "-4");
    EXPECT_EQ(raised([&] { LIB_libobj_update_object(lo, tool, 0, 0); }), CAM_ERR_BAD_LIBRARY_TABLE);
    EXPECT_EQ(PARAM_ask_double_value(tool, 100), 12.0);
    EXPECT_EQ(PARAM_ask_double_value(tool, 101), 1.0);
    host::control::set_cam_library_value("LIBRARY_TOOL", "em_12", "diameter", "12.4");
    LIB_libobj_update_object(lo, tool, 0, 0);
    EXPECT_EQ(PARAM_ask_double_value(tool, 100), 12.4);
    // The 0.7 was still waiting in the record, so once the diameter is valid a single update
    // brings both values over.
    EXPECT_EQ(PARAM_ask_double_value(tool, 101), 0.7);
}

TEST_F(CamLibrary, ShippedTablesLoad) {
    EXPECT_EQ(host::control::reload_cam_libraries(host::cam::template_directory()), "");
    init();
    void* q = QRY_trans_create("diameter >= 2 AND diameter <= 25");
    // Lower bounds and not exact counts, so records can be added to the shipped tables without
    // touching this test.
    EXPECT_GE(QRY_trans_count(q, db(), class_id(db(), "END_MILL")), 10);
    EXPECT_GE(QRY_trans_count(q, db(), class_id(db(), "DRILL")), 10);
    QRY_trans_release(q);
    for (const char* lib :
         {"LIBRARY_MACHINE", "LIBRARY_TOOL_MATERIAL", "LIBRARY_PART_MATERIAL", "LIBRARY_FEEDS_SPEEDS"}) {
        q = QRY_trans_create("");
        // Class 0 is the root and an empty query has no condition, so this counts the whole
        // library.
        EXPECT_GE(QRY_trans_count(q, db(lib), 0), 6) << lib;
        QRY_trans_release(q);
    }
    // Every tool of the shipped library can be retrieved.
    void* all = execute("MILLING_DRILLING", "");
    for (int r = 0; r < RSET_ask_record_count(all); ++r) {
        const char* ref = RSET_ask_value_text(all, r, "libref");
        // A raised code of 0 means that the retrieval went through. The record's reference is
        // printed on failure, since one bad entry among many would be hard to find.
        EXPECT_EQ(raised([&] { NCMCT_retrieve_tool(db(), ref); }), 0) << ref;
    }
    RSET_delete(all);
}

// ---- retrieval ----

TEST_F(CamLibrary, RetrievedToolTakesTheRecordsValues) {
    init();
    const unsigned int root = machine_root();
    void* tool = NCMCT_retrieve_tool(db(), "em_12");
    ASSERT_NE(tool, nullptr);
    const unsigned int t = OM_ask_object_tag(tool);
    EXPECT_EQ(OM_ask_object_class(tool), cls().ncmct);
    // MILL and its template are declared two levels up from the record: END_MILL has no template
    // of its own and takes the one of its parent class.
    EXPECT_EQ(row(t).type_name, "mill_planar");
    EXPECT_EQ(row(t).subtype_name, "MILL");
    EXPECT_EQ(PARAM_ask_double_value(tool, 100), 12.0);
    EXPECT_EQ(PARAM_ask_double_value(tool, 101), 1.0);
    EXPECT_EQ(PARAM_ask_int_value(tool, 103), 2);
    EXPECT_EQ(text_param(tool, "description"), "End mill 12");
    // The tool carries the name of its library and its reference as parameters, next to the values
    // from the record.
    EXPECT_EQ(text_param(tool, "library_class"), "LIBRARY_TOOL");
    EXPECT_EQ(text_param(tool, "library_reference"), "em_12");
    // The link is checked from both sides: the group lists the tool as its last member, and the
    // tool names the group as its parent.
    EXPECT_EQ(members(root).back(), t);
    EXPECT_EQ(row(t).parent, root);
    // The object's name is the library reference in capitals. When that name is taken a number is
    // added, as the second em_10 shows further down.
    EXPECT_EQ(ho::find(t)->name, "EM_12");
    // What the record does not set comes from the template: em_10 has no
    // corner radius, the MILL template's 0; a second em_10 gets a name of
    // its own.
    void* ten = NCMCT_retrieve_tool(db(), "em_10");
    EXPECT_EQ(PARAM_ask_double_value(ten, 101), 0.0);
    EXPECT_EQ(PARAM_ask_int_value(ten, 103), 4);
    EXPECT_EQ(ho::find(OM_ask_object_tag(NCMCT_retrieve_tool(db(), "em_10")))->name, "EM_10_1");
    // A drill: its class's template.
    void* drill = NCMCT_retrieve_tool(db(), "dr_8p5");
    EXPECT_EQ(row(OM_ask_object_tag(drill)).subtype_name, "DRILLING_TOOL");
    EXPECT_EQ(PARAM_ask_double_value(drill, 100), 8.5);
    EXPECT_EQ(PARAM_ask_double_value(drill, 104), 118.0);
    // Its library object answers the reference and the database.
    void** libobjs = nullptr;
    ASSERT_EQ(LIB_ask_libobjs_of_jqobject(tool, &libobjs), 1);
    EXPECT_STREQ(LIB_libobj_ask_libref(libobjs[0]), "em_12");
    EXPECT_EQ(LIB_libobj_ask_db(libobjs[0]), db());
    EXPECT_EQ(LIB_libobj_ask_object(libobjs[0]), nullptr);  // retrieved by the tool routine
    void** again = nullptr;
    ASSERT_EQ(LIB_ask_libobjs_of_jqobject(tool, &again), 1);
    EXPECT_EQ(again[0], libobjs[0]);  // one per reference
    SM_free(libobjs);
    SM_free(again);
}

TEST_F(CamLibrary, RetrievalThatFailsMakesNothing) {
    init();
    const unsigned int root = machine_root();
    const auto before = members(root);
    // Counts the objects of the part itself. The member list alone would miss an object that was
    // made but never placed.
    const auto count = [&] { return ho::objects_of_part(part_).size(); };
    const std::size_t objects = count();
    EXPECT_EQ(raised([&] { NCMCT_retrieve_tool(db(), "em_99"); }), CAM_ERR_NO_LIBRARY_ENTRY);
    // The record exists, but HOLDER and CUTTER above it name no template, so there is nothing to
    // make an object from. The code differs from that of an unknown reference.
    EXPECT_EQ(raised([&] { NCMCT_retrieve_tool(db(), "h_er32"); }), HOST_ERR_BAD_ARGUMENT);  // makes no object
    EXPECT_EQ(raised([&] { NCMCT_retrieve_tool(db(), nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { NCMCT_retrieve_tool(opt(), "em_12"); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { NCMCT_lib_crea_and_rtrv_in_part("m_9ax"); }), CAM_ERR_NO_LIBRARY_ENTRY);
    EXPECT_EQ(members(root), before);
    EXPECT_EQ(count(), objects);
}

// init() is left out on purpose. The fixture has loaded the libraries, so the missing session is
// what stops the call.
TEST_F(CamLibrary, NoSessionNoRetrieval) {
    EXPECT_EQ(raised([] { NCMCT_lib_crea_and_rtrv_in_part("m_3ax"); }), CAM_ERR_NO_SESSION);
}

TEST_F(CamLibrary, UpdateFromTheChangedRecord) {
    init();
    void* tool = NCMCT_retrieve_tool(db(), "em_12");
    PARAM_set_double_value(tool, 104, 135.0);  // no attribute of the record
    void** libobjs = nullptr;
    ASSERT_EQ(LIB_ask_libobjs_of_jqobject(tool, &libobjs), 1);
    void* lo = libobjs[0];
    SM_free(libobjs);
    // Changes the record in the loaded library and not the table file. The tool holds its own
    // values, so it stays at 12 until the update is asked for.
    host::control::set_cam_library_value("LIBRARY_TOOL", "em_12", "diameter", "12.7");
    host::control::set_cam_library_value("LIBRARY_TOOL", "em_12", "corner_radius", "");  // taken away
    EXPECT_EQ(PARAM_ask_double_value(tool, 100), 12.0);
    LIB_libobj_update_object(lo, tool, 0, 0);
    EXPECT_EQ(PARAM_ask_double_value(tool, 100), 12.7);
    EXPECT_EQ(PARAM_ask_double_value(tool, 101), 1.0);  // the record no longer sets it: left
    EXPECT_EQ(PARAM_ask_double_value(tool, 104), 135.0);
    // Each of the last two arguments is given once with a value that is refused.
    EXPECT_EQ(raised([&] { LIB_libobj_update_object(lo, tool, 1, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { LIB_libobj_update_object(lo, tool, 0, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { LIB_libobj_update_object(lo, nullptr, 0, 0); }), HOST_ERR_NULL_ARGUMENT);
    // The record gone: refused, the tool as it was.
    host::control::remove_cam_library_record("LIBRARY_TOOL", "em_12");
    // The update looks the record up anew by its reference, so a record that has gone makes it
    // fail. The tool itself does not depend on the record and keeps 12.7.
    EXPECT_EQ(raised([&] { LIB_libobj_update_object(lo, tool, 0, 0); }), CAM_ERR_NO_LIBRARY_ENTRY);
    EXPECT_EQ(PARAM_ask_double_value(tool, 100), 12.7);
    // The control's refusals.
    EXPECT_EQ(raised([] { host::control::set_cam_library_value("LIBRARY_TOOL", "em_08", "diameter", "wide"); }),
              HOST_ERR_BAD_ARGUMENT);
    // The attribute exists in the library, but on HOLDER and not on the class of em_08, so it
    // counts as unknown for this record.
    EXPECT_EQ(raised([] { host::control::set_cam_library_value("LIBRARY_TOOL", "em_08", "taper", "1"); }),
              CAM_ERR_UNKNOWN_ATTRIBUTE);
    EXPECT_EQ(raised([] { host::control::set_cam_library_value("LIBRARY_NONE", "em_08", "diameter", "1"); }),
              HOST_ERR_BAD_ARGUMENT);
}

TEST_F(CamLibrary, ObjectsNotFromALibraryHaveNone) {
    init();
    void* made = make_object_of("mill_planar", "MILL", cls().ncmct, "MY_MILL");
    // Starts as a non-null pointer, so the null checked below must have been written by the call.
    void** libobjs = reinterpret_cast<void**>(&made);
    EXPECT_EQ(LIB_ask_libobjs_of_jqobject(made, &libobjs), 0);
    EXPECT_EQ(libobjs, nullptr);
    // An object that has nothing to do with machining is answered with 0 as well, while a null
    // object raises.
    EXPECT_EQ(LIB_ask_libobjs_of_jqobject(ptr(block_), &libobjs), 0);
    EXPECT_EQ(raised([&] { LIB_ask_libobjs_of_jqobject(nullptr, &libobjs); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(CamLibrary, UndoTakesARetrievalBack) {
    init();
    const unsigned int root = machine_root();
    const auto before = members(root);
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "retrieve", &status);
    // This call answers the library object, and the machine is asked from it. With the tool
    // routine it is the other way round: that one returns the tool, and its library object names
    // no object.
    void* lo = NCMCT_lib_crea_and_rtrv_in_part("m_5ax");
    void* machine = LIB_libobj_ask_object(lo);
    ASSERT_NE(machine, nullptr);
    // The tag is taken while the machine is alive, because after the undo only the tag can still
    // be asked about.
    const unsigned int t = OM_ask_object_tag(machine);
    EXPECT_EQ(PARAM_ask_int_value(machine, 107), 5);
    EXPECT_EQ(row(t).subtype_name, "GENERIC_MACHINE");
    EXPECT_STREQ(LIB_libobj_ask_libref(lo), "m_5ax");
    EXPECT_EQ(LIB_libobj_ask_db(lo), db("LIBRARY_MACHINE"));
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(ho::is_alive(t));
    EXPECT_EQ(members(root), before);
    // The library object itself can still be asked after the undo, but the machine it led to is
    // gone, so it answers null and not a stale pointer.
    EXPECT_EQ(LIB_libobj_ask_object(lo), nullptr);
}

TEST_F(CamLibrary, SavedAndReopenedToolKeepsItsReference) {
    init();
    void* tool = NCMCT_retrieve_tool(db(), "bm_10");
    // The name is copied now, as the reset below removes the tool. It is what finds the tool in
    // the reopened part.
    const std::string name = ho::find(OM_ask_object_tag(tool))->name;
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    // The image is already decoded and held in memory. Clearing the session and the model before
    // the read makes sure that what is found afterwards came from the file.
    host::control::reset();
    int code = 0;
    const unsigned int part = pf::apply(image, "reopened.prt", &code);
    ASSERT_EQ(code, 0);
    const unsigned int again =
        ho::next_named(part, name, 0, [](const ho::Object& o) { return o.cls == host::cam::classes().ncmct; });
    ASSERT_NE(again, 0u);
    void** libobjs = nullptr;
    ASSERT_EQ(LIB_ask_libobjs_of_jqobject(ptr(again), &libobjs), 1);
    // The reference was saved with the tool, so a library object can be had for it again after the
    // reset. The corner radius of 5 below shows that the values taken from the record were saved
    // as well.
    EXPECT_STREQ(LIB_libobj_ask_libref(libobjs[0]), "bm_10");
    SM_free(libobjs);
    EXPECT_EQ(PARAM_ask_double_value(ptr(again), 101), 5.0);
}

}  // namespace cam_library_test

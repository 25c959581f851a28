// Assorted parts on the holed block's drawing: an aid and a dimension of
// two lines, one arc, two arrows and a text read back piece by piece; the
// pieces' counts at and past their limits and skipped at 0; bad records
// refused with nothing made and the entity file closed; the old entries
// writing into an open entity file; adding one assorted part to another
// annotation; undo and a save and reopen.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/assorted_parts.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "kx_core.h"
#include "kx_obj.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/part_files.h"

namespace drf_assortpart_test {
namespace {

namespace hc = host::control;
namespace han = host::annotation;

// Passes the null, count and limit checks, so a record holding it can only be refused for the
// value itself, which the rows below expect as 1175001.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The pieces: a line skipped (0 groups) between a line of one group and
// one of two; an arc skipped (0 pairs) before one of two pairs and one of
// one pair; arrows of
// types 0 and 7 (both the default); a text skipped (0 lines) before one
// of two lines. Values chosen so that no two coincide.
struct Pieces {
    // A group is four values, that is two points. A line of k groups has 2k points and makes 2k -
    // 1 segments, so these counts give 1 + 0 + 3 = 4 line blocks from 4 + 0 + 8 = 12 values.
    std::vector<int> line_counts{1, 0, 2};
    std::vector<double> line_data{10, 20, 35, 27, 40, 50, 47, 61, 59, 58, 63, 71};
    std::vector<int> arc_counts{0, 2, 1};
    // An arc takes centre x, centre y and radius, then a start and an end angle for each pair. The
    // two-pair arc uses 3 + 4 values and the one-pair arc 3 + 2, which is 12 here; the skipped arc
    // takes none.
    std::vector<double> arc_data{80, 90, 7.5, 0.3, 1.1, 2.0, 2.9, 130, 145, 4.25, 0.6, 1.9};
    std::vector<int> arrow_types{0, 7};
    // Three values per arrow: x, y and direction.
    std::vector<double> arrow_data{12, 34, 0.7, 56, 78, 2.1};
    std::vector<int> text_counts{0, 2};
    std::vector<std::string> strings{"ASSORTED", "PIECE 2"};
    // Holds pointers into the elements of strings, so it must be built again whenever strings
    // changes.
    std::vector<char*> text_lines;
    // One x, y pair for two texts: the skipped text has no place here. If it took one, the text of
    // two lines would be read from beyond the end.
    std::vector<double> positions{101, 117};

    assortpart_arc_data arcs{};
    assortpart_arrow_data arrows{};
    assortpart_line_data lines{};
    assortpart_text_data texts{};

    Pieces() { refresh(); }
    // The records point into this object's own vectors, and a copied object would still point into
    // the source's.
    Pieces(const Pieces&) = delete;
    // Points the records at the vectors (after a test changed them).
    void refresh() {
        // Without this a second call would append the lines again behind the old pointers.
        text_lines.clear();
        for (std::string& s : strings) text_lines.push_back(s.data());
        // The counts come from the vector sizes. Changing an element in place shows through the
        // record at once; a resized vector or an overwritten record field needs another refresh.
        arcs = {static_cast<int>(arc_counts.size()), arc_counts.data(), arc_data.data()};
        arrows = {static_cast<int>(arrow_types.size()), arrow_types.data(), arrow_data.data()};
        lines = {static_cast<int>(line_counts.size()), line_counts.data(), line_data.data()};
        texts = {static_cast<int>(text_counts.size()), text_counts.data(), text_lines.data(), positions.data()};
    }
};

using Creator = int (*)(const assortpart_arc_data*, const assortpart_arrow_data*, const assortpart_line_data*,
                        const assortpart_text_data*, tag*);

struct Line {
    double ends[6];
};

class DrfAssortpartTest : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        // A default arrow type that no formula gives by chance.
        ANN_GBL_line_arrow_t prefs{};
        // Read first and written back whole, so that only the first arrow type differs from the
        // current preferences.
        ANN_GBL_ask_line_arrow_preferences(&prefs);
        prefs.arrow_types[0] = 4;
        ANN_GBL_set_line_arrow_preferences(&prefs);
    }
    // Taken before and after a refused call, an equal number shows that no object was left behind
    // in the part.
    std::size_t made() const { return host::objects::objects_of_part(part).size(); }

    // The line blocks' two points each, in order.
    static std::vector<Line> lines_of(tag t) {
        drf_line_subentity* info = nullptr;
        const int n = KX_DRF__ask_line_subentity(t, &info);
        std::vector<Line> out;
        double(*points)[6] = nullptr;
        for (int i = 0; i < n; ++i) {
            // The points of a line hang on its entry with position 1. Later entries of the same
            // line find theirs by their own position in that array, so the pointer is kept until
            // the next position 1 comes.
            if (info[i].position == 1) points = info[i].points;
            Line l{};
            // The position counts from 1. The six values are the start x, y, z and then the end x,
            // y, z, which is why the checks read indices 0, 1, 3 and 4.
            if (points) std::memcpy(l.ends, points[info[i].position - 1], sizeof l.ends);
            out.push_back(l);
        }
        // Freed in a second pass because entries later in the list may still read the points held
        // by an earlier one.
        for (int i = 0; i < n; ++i) {
            KX_free(info[i].segments);
            KX_free(info[i].points);
        }
        KX_free(info);
        return out;
    }

    // The whole check of the standard pieces on an assorted part.
    static void expect_pieces(tag t) {
        const std::vector<Line> l = lines_of(t);
        // An ASSERT in here ends only this function; the calling test goes on with its next
        // statement.
        ASSERT_EQ(l.size(), 4u);  // 1 + 3 segments
        // The first row is the line of one group. The other three are the four points of the
        // second line, where a segment starts at the point that ended the one before it.
        const double want[4][4] = {{10, 20, 35, 27}, {40, 50, 47, 61}, {47, 61, 59, 58}, {59, 58, 63, 71}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(l[i].ends[0], want[i][0]) << i;
            EXPECT_DOUBLE_EQ(l[i].ends[1], want[i][1]) << i;
            EXPECT_DOUBLE_EQ(l[i].ends[3], want[i][2]) << i;
            EXPECT_DOUBLE_EQ(l[i].ends[4], want[i][3]) << i;
        }

        drf_arc_info* arcs = nullptr;
        const int n_arcs = KX_DRF__ask_arc_info(t, &arcs);
        // One block per angle pair: 0 + 2 + 1.
        ASSERT_EQ(n_arcs, 3);
        // Both blocks of the two-pair arc repeat its centre and radius and differ only in their
        // angles.
        for (int i = 0; i < 2; ++i) {
            EXPECT_DOUBLE_EQ(arcs[i].geometry[0], 80);
            EXPECT_DOUBLE_EQ(arcs[i].geometry[1], 90);
            EXPECT_DOUBLE_EQ(arcs[i].geometry[2], 7.5);
        }
        EXPECT_DOUBLE_EQ(arcs[0].start_angle, 0.3);
        EXPECT_DOUBLE_EQ(arcs[0].end_angle, 1.1);
        EXPECT_DOUBLE_EQ(arcs[1].end_angle, 2.9);
        // The arc after a two-pair arc starts 3 + 4 values further.
        EXPECT_DOUBLE_EQ(arcs[2].geometry[0], 130);
        EXPECT_DOUBLE_EQ(arcs[2].geometry[1], 145);
        EXPECT_DOUBLE_EQ(arcs[2].geometry[2], 4.25);
        EXPECT_DOUBLE_EQ(arcs[2].start_angle, 0.6);
        EXPECT_DOUBLE_EQ(arcs[2].end_angle, 1.9);
        for (int i = 0; i < n_arcs; ++i) KX_free(arcs[i].segments);
        // The segments are freed entry by entry, but assoc_info is given back once, through the
        // first entry.
        KX_free(arcs[0].assoc_info);
        KX_free(arcs);

        drf_arrow_info* arrows = nullptr;
        // This query takes the number of arrows as an argument and answers a status, whereas the
        // line and arc queries above return the count.
        ASSERT_EQ(KX_DRF__ask_arrow_info(t, 2, &arrows), 0);
        ASSERT_NE(arrows, nullptr);
        const double at[2][3] = {{12, 34, 0.7}, {56, 78, 2.1}};
        for (int i = 0; i < 2; ++i) {
            // The types given were 0 and 7. Both come back as the preference value that SetUp put
            // in place.
            EXPECT_EQ(arrows[i].arrow_type, 4) << i;
            EXPECT_DOUBLE_EQ(arrows[i].origin[0], at[i][0]) << i;
            EXPECT_DOUBLE_EQ(arrows[i].origin[1], at[i][1]) << i;
            EXPECT_DOUBLE_EQ(arrows[i].direction, at[i][2]) << i;
        }
        KX_free(arrows);

        const std::vector<han::TextBlockView> blocks = han::text_blocks(t);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{"ASSORTED", "PIECE 2"}));
        EXPECT_DOUBLE_EQ(blocks[0].format.position[0], 101);
        EXPECT_DOUBLE_EQ(blocks[0].format.position[1], 117);
    }

    static tag create(Creator c, Pieces& p) {
        tag t = NULL_TAG;
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // Callers that go on to use the tag check it against NULL_TAG themselves where it matters.
        EXPECT_EQ(c(&p.arcs, &p.arrows, &p.lines, &p.texts, &t), 0);
        EXPECT_EQ(ANN_EF_ask_state(), 0);
        return t;
    }
};

TEST_F(DrfAssortpartTest, InitialisersClearTheRecords) {
    int counts[1] = {3};
    double data[1] = {1};
    char* strings[1] = {nullptr};
    // Filled with a count and real pointers beforehand, so a field that an initialiser forgot
    // would show up below.
    assortpart_arc_data arcs{2, counts, data};
    assortpart_arrow_data arrows{2, counts, data};
    assortpart_line_data lines{2, counts, data};
    assortpart_text_data texts{2, counts, strings, data};
    EXPECT_EQ(KX_DRF_init_assortpart_arc(&arcs), 0);
    EXPECT_EQ(KX_DRF_init_assortpart_arrow(&arrows), 0);
    EXPECT_EQ(KX_DRF_init_assortpart_line(&lines), 0);
    EXPECT_EQ(KX_DRF_init_assortpart_text(&texts), 0);
    EXPECT_EQ(arcs.num_arcs, 0);
    EXPECT_EQ(arcs.num_pairs, nullptr);
    EXPECT_EQ(arcs.data, nullptr);
    EXPECT_EQ(arrows.num_arrows, 0);
    EXPECT_EQ(arrows.types, nullptr);
    EXPECT_EQ(arrows.data, nullptr);
    EXPECT_EQ(lines.num_lines, 0);
    EXPECT_EQ(lines.num_groups, nullptr);
    EXPECT_EQ(lines.data, nullptr);
    EXPECT_EQ(texts.num_texts, 0);
    EXPECT_EQ(texts.num_lines, nullptr);
    EXPECT_EQ(texts.lines, nullptr);
    EXPECT_EQ(texts.positions, nullptr);
    EXPECT_EQ(KX_DRF_init_assortpart_arc(nullptr), 1105004);
    EXPECT_EQ(KX_DRF_init_assortpart_text(nullptr), 1105004);
}

TEST_F(DrfAssortpartTest, AidReadsBackPieceForPiece) {
    Pieces p;
    hc::clear_journal();
    const tag aid = create(KX_DRF_create_assortpart_aid, p);
    ASSERT_NE(aid, NULL_TAG);
    int type = 0, subtype = 0;
    ASSERT_EQ(KX_OBJ_ask_type_and_subtype(aid, &type, &subtype), 0);
    EXPECT_EQ(type, 25);
    EXPECT_EQ(subtype, ANN_SUBTYPE_ASSORTED);
    expect_pieces(aid);
    EXPECT_EQ(DRF_ask_assortpart_open(aid), 1);
}

TEST_F(DrfAssortpartTest, DimensionReadsBackPieceForPiece) {
    Pieces p;
    // Any value but 0 will do. It makes the 0 read back further down the creator's doing and not a
    // leftover.
    ANN_TMP_set_dimension_type(5);
    hc::clear_journal();
    const tag dim = create(KX_DRF_create_assortpart_dim, p);
    ASSERT_NE(dim, NULL_TAG);
    int type = 0, subtype = 0;
    ASSERT_EQ(KX_OBJ_ask_type_and_subtype(dim, &type, &subtype), 0);
    EXPECT_EQ(type, 26);
    EXPECT_EQ(subtype, 15);
    // The temporary annotation data take dimension type 0 for it.
    int dimension_type = -1;
    ANN_TMP_ask_dimension_type(&dimension_type);
    EXPECT_EQ(dimension_type, 0);
    expect_pieces(dim);
    // Built through the entity file, closed at the end, its display made.
    EXPECT_EQ(hc::call_count("ANN_EF_open_entity_file"), 1);
    EXPECT_EQ(hc::call_count("ANN_EF_close_entity_file"), 1);
    EXPECT_EQ(hc::call_count("k25r3_"), 1);
    EXPECT_GE(hc::call_count("DSS_REGEN_regen_object"), 1);
}

// Counts at 0 (skipped), 1, the limit and past it, in both creators: the
// blocks made, or the refusal with nothing made and the file closed.
struct CountRow {
    const char* name;
    // Signed, so that the rows can also ask for negative counts.
    int arc_pairs, line_groups;
    int status;
    int arc_blocks, line_blocks;
};
// Fifteen pairs make 15 arc blocks. Fifty groups are 100 points and so 99 line blocks, and three
// groups are 6 points and 5 blocks. One more than either limit is refused whole, not cut short.
const CountRow kCounts[] = {
    {"one of each", 1, 1, 0, 1, 1},
    {"arcs at the limit", 15, 1, 0, 15, 1},
    {"lines at the limit", 1, 50, 0, 1, 99},
    {"arc skipped", 0, 3, 0, 0, 5},
    {"line skipped", 2, 0, 0, 2, 0},
    {"arcs past the limit", 16, 1, 670004, 0, 0},
    {"lines past the limit", 1, 51, 670004, 0, 0},
    {"negative arc", -1, 1, 670004, 0, 0},
    {"negative line", 1, -1, 670004, 0, 0},
};

TEST_F(DrfAssortpartTest, PieceCountsAtTheirLimits) {
    for (Creator c : {KX_DRF_create_assortpart_aid, KX_DRF_create_assortpart_dim}) {
        for (const CountRow& row : kCounts) {
            SCOPED_TRACE(row.name);
            std::vector<int> arc_counts{row.arc_pairs};
            std::vector<double> arc_data{30, 40, 5};
            // A negative count adds no pairs and leaves just centre and radius, so such a row must
            // be refused from the count alone.
            for (int i = 0; i < std::max(row.arc_pairs, 0); ++i) arc_data.push_back(0.1 * i), arc_data.push_back(0.1 * i + 0.05);
            std::vector<int> line_counts{row.line_groups};
            std::vector<double> line_data;
            // Four values per group, steadily rising, so no two points of the line coincide.
            for (int i = 0; i < 4 * std::max(row.line_groups, 0); ++i) line_data.push_back(3 + 1.5 * i);
            // Something to make when both are skipped.
            int arrow_type = 2;
            double arrow_data[3] = {5, 6, 0.25};
            const assortpart_arc_data arcs{1, arc_counts.data(), arc_data.data()};
            // With no groups the data pointer is null and the call must still succeed: a skipped
            // line needs no data. The bad records below show the same null refused with 670002
            // when there are groups to read.
            const assortpart_line_data lines{1, line_counts.data(), line_data.empty() ? nullptr : line_data.data()};
            const assortpart_arrow_data arrows{1, &arrow_type, arrow_data};
            const std::size_t before = made();
            // Starts as something other than NULL_TAG, so the check after a refusal proves that
            // the creator cleared it.
            tag t = 7;
            EXPECT_EQ(c(&arcs, &arrows, &lines, nullptr, &t), row.status);
            EXPECT_EQ(ANN_EF_ask_state(), 0);
            if (row.status != 0) {
                EXPECT_EQ(t, NULL_TAG);
                EXPECT_EQ(made(), before);
                continue;
            }
            EXPECT_EQ(ANN_ask_record_count(t, ANN_ARC_BLOCK), row.arc_blocks);
            EXPECT_EQ(ANN_ask_record_count(t, ANN_LINE_BLOCK), row.line_blocks);
            if (row.line_blocks > 0) {
                // The last block ends at the last point: the data were read
                // as 2k points.
                const std::vector<Line> l = lines_of(t);
                ASSERT_EQ(l.size(), static_cast<std::size_t>(row.line_blocks));
                // The last two values are the x and y of the last point. With 50 groups there are
                // 200 values, and indices 198 and 199 hold 300 and 301.5.
                EXPECT_DOUBLE_EQ(l.back().ends[3], line_data[line_data.size() - 2]);
                EXPECT_DOUBLE_EQ(l.back().ends[4], line_data.back());
            }
        }
    }
}

// Bad records: the host's refusal or 1175001, nothing made, the file
// closed, the texts given back.
struct BadRow {
    const char* name;
    // Runs on freshly built pieces whose records already point at the vectors, so it may change
    // either a record field or a vector element and the creator sees it without a refresh.
    void (*spoil)(Pieces&);
    int status;
};
// In these rows a null pointer answers 670002, a bad count or radius or an empty set of pieces
// 670004, and a value that is not finite 1175001.
const BadRow kBad[] = {
    {"negative arc count", [](Pieces& p) { p.arcs.num_arcs = -1; }, 670004},
    {"null arc counts", [](Pieces& p) { p.arcs.num_pairs = nullptr; }, 670002},
    {"null arc data", [](Pieces& p) { p.arcs.data = nullptr; }, 670002},
    {"radius not positive", [](Pieces& p) { p.arc_data[2] = -7.5; }, 670004},
    {"null arrow types", [](Pieces& p) { p.arrows.types = nullptr; }, 670002},
    {"arrow not finite", [](Pieces& p) { p.arrow_data[4] = kNaN; }, 1175001},
    {"negative line count", [](Pieces& p) { p.lines.num_lines = -2; }, 670004},
    {"null line data", [](Pieces& p) { p.lines.data = nullptr; }, 670002},
    {"line point not finite", [](Pieces& p) { p.line_data[9] = kNaN; }, 1175001},
    {"negative text lines", [](Pieces& p) { p.text_counts[0] = -1; }, 670004},
    {"null lines with a count", [](Pieces& p) { p.texts.lines = nullptr; }, 670002},
    {"null positions", [](Pieces& p) { p.texts.positions = nullptr; }, 670002},
    {"position not finite", [](Pieces& p) { p.positions[1] = kNaN; }, 1175001},
    {"no pieces",
     [](Pieces& p) {
         p.arcs.num_arcs = p.arrows.num_arrows = p.lines.num_lines = 0;
         // The texts record still announces two texts, both now of 0 lines. Texts that are skipped
         // do not count as something to make. The new list is as long as the old one, so the
         // record's pointer still fits.
         p.text_counts = {0, 0};
     },
     670004},
};

TEST_F(DrfAssortpartTest, BadRecordsMakeNothing) {
    for (Creator c : {KX_DRF_create_assortpart_aid, KX_DRF_create_assortpart_dim}) {
        for (const BadRow& row : kBad) {
            SCOPED_TRACE(row.name);
            // Built anew for every row, so that one row's damage cannot reach the next.
            Pieces p;
            row.spoil(p);
            const std::size_t before = made();
            hc::clear_journal();
            tag t = 7;
            EXPECT_EQ(c(&p.arcs, &p.arrows, &p.lines, &p.texts, &t), row.status);
            EXPECT_EQ(t, NULL_TAG);
            EXPECT_EQ(made(), before);
            EXPECT_EQ(ANN_EF_ask_state(), 0);
            // Texts can be made by two host routines, so both counts are added. The balance also
            // holds when a record is refused before any text was made, as 0 = 0.
            EXPECT_EQ(hc::call_count("TEXT_free"),
                      hc::call_count("TEXT_init_string") + hc::call_count("TEXT_create_string"));
        }
    }
    tag t = NULL_TAG;
    Pieces p;
    EXPECT_EQ(KX_DRF_create_assortpart_aid(&p.arcs, &p.arrows, &p.lines, &p.texts, nullptr), 1105013);
    EXPECT_EQ(KX_DRF_create_assortpart_dim(&p.arcs, &p.arrows, &p.lines, &p.texts, nullptr), 1105013);
    EXPECT_EQ(t, NULL_TAG);
}

// The entity file is closed on the failing way out, so the next dimension
// opens it again.
TEST_F(DrfAssortpartTest, FailedDimensionLeavesTheFileForTheNext) {
    Pieces p;
    p.arrows.data = nullptr;
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_assortpart_dim(&p.arcs, &p.arrows, &p.lines, &p.texts, &t), 670002);
    EXPECT_EQ(ANN_EF_ask_state(), 0);
    // Puts the arrow data pointer back, which leaves the earlier failure as the only thing that
    // could hinder the second creation.
    p.refresh();
    EXPECT_NE(create(KX_DRF_create_assortpart_dim, p), NULL_TAG);
}

// Texts made and given back alike on the good and the failing way.
TEST_F(DrfAssortpartTest, ConvertedTextsAreGivenBack) {
    for (Creator c : {KX_DRF_create_assortpart_aid, KX_DRF_create_assortpart_dim}) {
        for (bool fail : {false, true}) {
            Pieces p;
            // The spoiled value is in the arrows, yet at least two texts are expected below on
            // this way too: the texts have been converted by the time the arrow is refused.
            if (fail) p.arrow_data[0] = kNaN;
            hc::clear_journal();
            tag t = NULL_TAG;
            EXPECT_EQ(c(&p.arcs, &p.arrows, &p.lines, &p.texts, &t), fail ? 1175001 : 0);
            const int texts = hc::call_count("TEXT_init_string") + hc::call_count("TEXT_create_string");
            // The text of two lines needs at least two conversions. Without this check the next
            // one could pass as 0 = 0.
            EXPECT_GE(texts, 2);
            EXPECT_EQ(hc::call_count("TEXT_free"), texts);
        }
    }
}

// ---- the old entries ----

// The entity file as an old program opens it, for an assorted dimension,
// and the dimension it is written to.
class DrfAssortpartOldEntries : public DrfAssortpartTest {
protected:
    void open() {
        // The type and subtype go in before the file is opened, and they match those that write()
        // passes on. The file must be opened and initialised before the old entries can write into
        // it.
        drfcom_[0] = 26, drfcom_[1] = 15;
        ANN_EF_open_entity_file();
        k2619_();
        k2610_();
        ANN_EF_init_entity_file();
    }
    tag write() {
        // The contents go to the part first and the file is closed after that.
        const tag t = ANN_EF_write_ef_to_db(26, 15);
        ANN_EF_close_entity_file();
        return t;
    }
    void TearDown() override {
        // Also covers a test that stops between open() and write(), so the next test does not
        // start with an open file. After a normal write() this is a second close.
        ANN_EF_close_entity_file();
        DrfAssortpartTest::TearDown();
    }
};

TEST_F(DrfAssortpartOldEntries, LineTakesAtMostAHundredPoints) {
    struct Row {
        int n, blocks;
    };
    for (const Row row : {Row{150, 99}, Row{100, 99}, Row{2, 1}}) {
        std::vector<double> points;
        // These entries count single points of two values, not the groups of four that the
        // creators take.
        for (int i = 0; i < row.n; ++i) points.push_back(2.5 * i), points.push_back(100 - 0.75 * i);
        open();
        kx5561_(&row.n, points.data());
        // Something else, so that an empty stream still writes.
        int one = 1;
        const double arc[5] = {60, 70, 4, 0.5, 1.5};
        kx5562_(&one, arc);
        const tag t = write();
        EXPECT_EQ(ANN_ask_record_count(t, ANN_LINE_BLOCK), row.blocks) << row.n;
        const std::vector<Line> l = lines_of(t);
        ASSERT_FALSE(l.empty());
        // The hundredth point ends the line.
        const int last = std::min(row.n, 100) - 1;
        // For 150 points the line ends at index 99, at (247.5, 25.75); for two points it ends at
        // index 1, at (2.5, 99.25).
        EXPECT_DOUBLE_EQ(l.back().ends[3], 2.5 * last);
        EXPECT_DOUBLE_EQ(l.back().ends[4], 100 - 0.75 * last);
    }
}

TEST_F(DrfAssortpartOldEntries, ArcTakesAtMostFifteenPairsAndNothingForNone) {
    struct Row {
        int n, blocks;
    };
    // Where the creators refuse 16 pairs with 670004, the old entry cuts 20 down to 15 and writes
    // those. A count of 0 or below writes no arc.
    for (const Row row : {Row{20, 15}, Row{15, 15}, Row{1, 1}, Row{0, 0}, Row{-3, 0}}) {
        std::vector<double> arc{60, 70, 4};
        for (int i = 0; i < std::max(row.n, 0); ++i) arc.push_back(0.1 * i), arc.push_back(0.1 * i + 0.07);
        open();
        kx5562_(&row.n, arc.data());
        const int zero = 0, two = 2;
        const double line[4] = {1, 2, 3, 4};
        kx5561_(&zero, line);  // nothing
        // Gives the file its one line block, so there is something to write even in the rows whose
        // arc is left out.
        kx5561_(&two, line);
        const tag t = write();
        EXPECT_EQ(ANN_ask_record_count(t, ANN_ARC_BLOCK), row.blocks) << row.n;
        EXPECT_EQ(ANN_ask_record_count(t, ANN_LINE_BLOCK), 1) << row.n;
    }
}

// More lines than a fixed array of 300 words would hold, each of 132
// characters: every line arrives whole.
TEST_F(DrfAssortpartOldEntries, TextOfManyLongLines) {
    constexpr int kLines = 12;
    std::vector<drf_text_line> lines(kLines);
    std::vector<std::string> want;
    for (int i = 0; i < kLines; ++i) {
        std::string s(132, static_cast<char>('A' + i));
        s[0] = static_cast<char>('0' + i % 10);
        // The copy below brings 132 characters and no terminator; whatever follows them in the
        // buffer comes from this zero fill.
        std::memset(lines[i], 0, KX_DRF_LINE_SIZE);
        std::memcpy(lines[i], s.data(), s.size());
        want.push_back(s);
    }
    open();
    const double at[2] = {123.5, 87.25};
    // Cleared after open(), so the count below belongs to the text entry alone: one call for all
    // twelve lines together.
    hc::clear_journal();
    uc5563(kLines, lines[0], at);
    EXPECT_EQ(hc::call_count("j2535"), 1);
    const tag t = write();
    const std::vector<han::TextBlockView> blocks = han::text_blocks(t);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].lines.size(), want.size());
    // Only the 132 characters given are compared; what may follow them in the stored line is left
    // open.
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(blocks[0].lines[i].substr(0, 132), want[i]) << i;
    EXPECT_DOUBLE_EQ(blocks[0].format.position[0], 123.5);
    EXPECT_DOUBLE_EQ(blocks[0].format.position[1], 87.25);
    EXPECT_EQ(blocks[0].kind, 5);
}

// Without an initialised file the entries write nothing, report nothing
// but a line on the host log, and leave no error behind.
TEST_F(DrfAssortpartOldEntries, FailuresAreSwallowedAndNoted) {
    const int n = 2;
    const double line[4] = {1, 2, 3, 4};
    const auto lines = kxtest::lines_of({"X"});
    const double at[2] = {1, 2};
    const std::size_t log = hc::log_lines().size();
    // open() was not called in this test, so these three calls find no file to write into.
    kx5561_(&n, line);
    kx5562_(&n, line);
    uc5563(1, lines[0], at);
    // One log line for each of the three entries.
    EXPECT_EQ(hc::log_lines().size(), log + 3);
    EXPECT_EQ(ANN_EF_ask_state(), 0);
    // Nothing to write: no host call, nothing noted.
    hc::clear_journal();
    const int zero = 0;
    // A count of 0, a null count and a text of 0 lines are turned away before the host is reached,
    // which is why they add nothing to the log, unlike the failures above.
    kx5561_(&zero, line);
    kx5562_(nullptr, line);
    uc5563(0, lines[0], at);
    EXPECT_EQ(hc::call_count("ANN_EF_write_line_to_ef") + hc::call_count("ANN_EF_write_arc_to_ef") +
                  hc::call_count("ANN_EF_write_text_to_ef"),
              0);
    EXPECT_EQ(hc::log_lines().size(), log + 3);
}

TEST_F(DrfAssortpartTest, ArrowsAddedUntilClosed) {
    Pieces p;
    const tag aid = create(KX_DRF_create_assortpart_aid, p);
    const double arrow[3] = {33, 44, 1.25};
    // The arrow's type and its fill, as read back below. Type 3 is kept as given, whereas 0 and 7
    // are replaced by the default.
    const int pair[2] = {3, 0};
    kx5564_(&aid, arrow, pair);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(aid), 3);
    drf_arrow_info* info = nullptr;
    // The standard pieces brought two arrows, so the added one is the third, at index 2.
    ASSERT_EQ(KX_DRF__ask_arrow_info(aid, 3, &info), 0);
    EXPECT_EQ(info[2].arrow_type, 3);
    EXPECT_EQ(info[2].fill, 0);
    EXPECT_DOUBLE_EQ(info[2].origin[0], 33);
    EXPECT_DOUBLE_EQ(info[2].direction, 1.25);
    KX_free(info);
    kx5565_(&aid);
    EXPECT_EQ(DRF_ask_assortpart_open(aid), 0);
    // A closed part takes no arrow: swallowed, noted.
    const std::size_t log = hc::log_lines().size();
    kx5564_(&aid, arrow, pair);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(aid), 3);
    EXPECT_EQ(hc::log_lines().size(), log + 1);
    // Null tags only have to be survived; nothing is read back afterwards.
    kx5564_(nullptr, arrow, pair);
    kx5565_(nullptr);
}

// ---- adding to an annotation ----

TEST_F(DrfAssortpartTest, AddToAnnotationCodes) {
    Pieces p;
    const tag dim = create(KX_DRF_create_assortpart_dim, p);
    const tag aid = create(KX_DRF_create_assortpart_aid, p);
    hc::clear_journal();
    // A null annotation is refused before the host routine is reached, as the call count shows.
    EXPECT_EQ(KX_DRF_add_assortpart_to_ann(NULL_TAG, aid, 0), 1175063);
    EXPECT_EQ(hc::call_count("ANN_ASSORT_add_assortpart_to_ann"), 0);
    struct Row {
        const char* name;
        tag annotation, pieces;
        int mode, status;
    };
    // Pieces or a mode that cannot be used answer 1175093, and a target that is no annotation
    // answers 670006. The body stands in for an object of the wrong kind on either side.
    const Row rows[] = {
        {"itself", dim, dim, 0, 1175093},
        {"mode 2", dim, aid, 2, 1175093},
        {"mode -1", dim, aid, -1, 1175093},
        {"no pieces", dim, NULL_TAG, 0, 1175093},
        {"pieces a block", dim, body, 0, 1175093},
        {"annotation no annotation", body, aid, 0, 670006},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        hc::clear_journal();
        EXPECT_EQ(KX_DRF_add_assortpart_to_ann(r.annotation, r.pieces, r.mode), r.status);
        // The display is made again after a failure too.
        EXPECT_GE(hc::call_count("DSS_REGEN_regen_object"), 1);
        // Still the dimension's own four blocks, so a refused call has not added part of the
        // pieces.
        EXPECT_EQ(ANN_ask_record_count(dim, ANN_LINE_BLOCK), 4);
    }
    // Mode 0 keeps the pieces' part, mode 1 deletes it.
    ASSERT_EQ(KX_DRF_add_assortpart_to_ann(dim, aid, 0), 0);
    EXPECT_EQ(ANN_ask_record_count(dim, ANN_LINE_BLOCK), 8);
    EXPECT_EQ(ANN_ask_record_count(dim, ANN_ARC_BLOCK), 6);
    EXPECT_EQ(han::text_blocks(dim).size(), 2u);
    EXPECT_TRUE(host::objects::is_alive(aid));
    ASSERT_EQ(KX_DRF_add_assortpart_to_ann(dim, aid, 1), 0);
    EXPECT_EQ(ANN_ask_record_count(dim, ANN_LINE_BLOCK), 12);
    EXPECT_FALSE(host::objects::is_alive(aid));
    // The aid was deleted by the call with mode 1, so its tag is now a dead one given as the
    // annotation.
    EXPECT_EQ(KX_DRF_add_assortpart_to_ann(aid, dim, 0), 670003);
}

TEST_F(DrfAssortpartTest, UndoRemovesThemAndReopenKeepsThem) {
    Pieces p;
    int st = 0;
    // Set before both creations, so a single undo has to take the aid and the dimension away
    // together.
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "assorted", &st);
    const tag aid = create(KX_DRF_create_assortpart_aid, p);
    const tag dim = create(KX_DRF_create_assortpart_dim, p);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(aid));
    EXPECT_FALSE(host::objects::is_alive(dim));

    // Made again because the undo removed the first pair. Their tags are not kept: after the
    // reopening the objects are found by type and subtype.
    create(KX_DRF_create_assortpart_aid, p);
    create(KX_DRF_create_assortpart_dim, p);
    const std::string file = "drawings.prt";  // the fixture part's file
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    // Removed before the assertion, so a failed reopening leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    int aids = 0, dims = 0;
    for (tag t : host::objects::objects_of_part(read)) {
        int type = 0, subtype = 0;
        if (KX_OBJ_ask_type_and_subtype(t, &type, &subtype) != 0) continue;
        const bool aid_kind = type == 25 && subtype == ANN_SUBTYPE_ASSORTED;
        const bool dim_kind = type == 26 && subtype == 15;
        if (!aid_kind && !dim_kind) continue;
        aids += aid_kind, dims += dim_kind;
        expect_pieces(t);
    }
    // Exactly one of each. This also catches a reopened part without any of them, for which the
    // loop would have checked nothing.
    EXPECT_EQ(aids, 1);
    EXPECT_EQ(dims, 1);
}

}  // namespace
}  // namespace drf_assortpart_test

// Appended text of a dimension through the interface: the four locations
// and their host codes, the entries asked back in location order, the
// refusals that change nothing, the releases, undo and the part file; and
// the double flag of a cylindrical dimension on a cylinder of radius 15.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/dimensions.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/expr/display.h"
#include "host/model/expr/expr.h"
#include "kx_codes.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_undo.h"
#include "libkxapi/annotation/kx_drf_edit_dimension.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/part_files.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;
using Lines = std::vector<std::string>;

constexpr double kOrigin[3] = {150, 140, 0};

int live_blocks() {
    int words[SM_STATISTICS_WORDS];
    SM_ask_statistics(words);
    return words[4];
}

// Caller entries over lines kept by the test.
struct Entries {
    std::vector<Lines> kept;
    std::vector<std::vector<char*>> pointers;
    std::vector<appended_text> entries;
    Entries(std::initializer_list<std::pair<int, Lines>> given) {
        for (const auto& g : given) kept.push_back(g.second);
        pointers.resize(kept.size());
        std::size_t i = 0;
        for (const auto& g : given) {
            for (std::string& line : kept[i]) pointers[i].push_back(line.data());
            entries.push_back({g.first, static_cast<int>(pointers[i].size()),
                               pointers[i].empty() ? nullptr : pointers[i].data()});
            ++i;
        }
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    int count() const { return static_cast<int>(entries.size()); }
    const appended_text* data() const { return entries.data(); }
};

// What the dimension holds, by host location - 1.
std::array<Lines, 4> placed(tag d) { return ha::dimension(d).placed; }

class DrfAppendedTextTest : public DrfTest {
protected:
    tag horizontal(const Lines& appended = {}) {
        const tag bottom = edge_between({0, 0, 0}, {100, 0, 0});
        const annotation_assoc a = end_at(bottom, front, {0, 0, 0}), b = end_at(bottom, front, {100, 0, 0});
        std::vector<drf_text_line> lines(appended.size());
        for (std::size_t i = 0; i < appended.size(); ++i)
            std::snprintf(lines[i], sizeof lines[i], "%s", appended[i].c_str());
        const dimension_text text{nullptr, static_cast<int>(lines.size()), lines.empty() ? nullptr : lines.data()};
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &text, kOrigin, &d), 0);
        return d;
    }
    // A cylinder of radius 15 beside the block and a cylindrical dimension
    // across its base circle in the front view: "30" with the diameter text.
    tag cylindrical() {
        double origin[3] = {200, 25, 0}, up[3] = {0, 0, 1};
        tag cylinder = NULL_TAG, solid = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_cylinder(0, NULL_TAG, origin, "40", "30", up, &cylinder), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(cylinder, &solid), 0);
        EXPECT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
        const tag base = kxtest::rim_at(solid, 0);
        const annotation_assoc a{base, front, 3, 0, NULL_TAG, {0, 0}}, b{base, front, 3, 50, NULL_TAG, {0, 0}};
        const dimension_text none{nullptr, 0, nullptr};
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_cylindrical_dim(&a, &b, &none, kOrigin, &d), 0);
        return d;
    }
    static std::string shown(tag d) { return kxtest::text_line(d, 1); }
};

// The caller's locations and the host's, both ways; nothing outside.
TEST(AppendedLocations, CallerAndHostCodes) {
    const int host_of[] = {ANN_APPENDED_BELOW, ANN_APPENDED_ABOVE, ANN_APPENDED_BEFORE, ANN_APPENDED_AFTER};
    ASSERT_EQ(host_of[0], 3);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(kx::drf::host_appended_location(c), host_of[c]) << c;
        EXPECT_EQ(kx::drf::caller_appended_location(host_of[c]), c) << c;
    }
    EXPECT_EQ(kx::drf::host_appended_location(-1), 0);
    EXPECT_EQ(kx::drf::host_appended_location(4), 0);
    EXPECT_EQ(kx::drf::caller_appended_location(0), -1);
    EXPECT_EQ(kx::drf::caller_appended_location(5), -1);
}

// Each caller location lands where the host lays it out: 0 below (the
// creation's lines), 1 above, 2 before, 3 after; and reads back there.
TEST_F(DrfAppendedTextTest, EachLocationReachesItsHostLocation) {
    const int host_of[] = {ANN_APPENDED_BELOW, ANN_APPENDED_ABOVE, ANN_APPENDED_BEFORE, ANN_APPENDED_AFTER};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const tag d = horizontal();
        const Entries e{{c, {"LINE " + std::to_string(c), "TWO"}}};
        ASSERT_EQ(KX_DRF_set_appended_text(d, e.count(), e.data()), 0);
        const auto p = placed(d);
        const Lines given{"LINE " + std::to_string(c), "TWO"};
        for (int h = 1; h <= 4; ++h) EXPECT_EQ(p[h - 1], h == host_of[c] ? given : Lines{}) << h;
        int n = 0;
        appended_text* got = nullptr;
        ASSERT_EQ(KX_DRF_ask_appended_text(d, &n, &got), 0);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(got[0].location, c);
        ASSERT_EQ(got[0].num_lines, 2);
        EXPECT_STREQ(got[0].lines[1], "TWO");
        EXPECT_EQ(KX_DRF_free_appended_text(n, got), 0);
        KX_free(got);
    }
}

// Lines at locations 3 and 1 given in that order come back as two entries,
// location 1 first; the text box widens to the side the lines go, and the
// dimension is laid out again by the update.
TEST_F(DrfAppendedTextTest, AskedBackInLocationOrder) {
    const tag d = horizontal();
    const ha::DimensionView was = ha::dimension(d);
    const Entries e{{3, {"MAX"}}, {1, {"SEE NOTE 4", "B"}}};
    hc::clear_journal();
    ASSERT_EQ(KX_DRF_set_appended_text(d, e.count(), e.data()), 0);
    EXPECT_TRUE(hc::called_before("DIM_set_appended_text", "UPDATE_do_update"));
    EXPECT_EQ(hc::calls("DIM_set_appended_text").size(), 2u);
    const ha::DimensionView now = ha::dimension(d);
    EXPECT_GT(now.text_box[2], was.text_box[2]);  // after: to the right
    EXPECT_GT(now.text_box[3], was.text_box[3]);  // above: higher
    EXPECT_LT(now.text_box[0], was.text_box[0]);  // the wider line above is centred over the main text
    const int blocks = live_blocks();
    int n = -1;
    appended_text* got = nullptr;
    ASSERT_EQ(KX_DRF_ask_appended_text(d, &n, &got), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(got[0].location, 1);
    EXPECT_EQ(got[1].location, 3);
    ASSERT_EQ(got[0].num_lines, 2);
    EXPECT_STREQ(got[0].lines[0], "SEE NOTE 4");
    EXPECT_STREQ(got[1].lines[0], "MAX");
    EXPECT_EQ(KX_DRF_free_appended_text(n, got), 0);
    KX_free(got);
    EXPECT_EQ(live_blocks(), blocks);
}

// Four entries, the most a set takes (five are refused), one per location:
// all four come back, in location order.
TEST_F(DrfAppendedTextTest, FourEntriesFillEveryLocation) {
    const tag d = horizontal();
    const Entries four{{3, {"D"}}, {0, {"A"}}, {2, {"C"}}, {1, {"B"}}};
    ASSERT_EQ(KX_DRF_set_appended_text(d, four.count(), four.data()), 0);
    int n = 0;
    appended_text* got = nullptr;
    ASSERT_EQ(KX_DRF_ask_appended_text(d, &n, &got), 0);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].location, i);
        ASSERT_EQ(got[i].num_lines, 1);
        EXPECT_EQ(std::string(got[i].lines[0]), std::string(1, static_cast<char>('A' + i)));
    }
    EXPECT_EQ(KX_DRF_free_appended_text(n, got), 0);
    KX_free(got);
}

// The lines given at creation are location 0; a line count of 0 empties a
// location, the others stay.
TEST_F(DrfAppendedTextTest, ZeroLinesEmptyALocation) {
    const tag d = horizontal({"TYP", "2 PLACES"});
    const Entries add{{2, {"2X"}}};
    ASSERT_EQ(KX_DRF_set_appended_text(d, add.count(), add.data()), 0);
    int n = 0;
    appended_text* got = nullptr;
    ASSERT_EQ(KX_DRF_ask_appended_text(d, &n, &got), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(got[0].location, 0);
    EXPECT_STREQ(got[0].lines[1], "2 PLACES");
    KX_DRF_free_appended_text(n, got);
    KX_free(got);
    const Entries empty{{0, {}}};
    ASSERT_EQ(KX_DRF_set_appended_text(d, empty.count(), empty.data()), 0);
    EXPECT_TRUE(ha::dimension(d).appended.empty());
    EXPECT_EQ(placed(d)[ANN_APPENDED_BEFORE - 1], Lines{"2X"});
    EXPECT_EQ(kxtest::text_line(d, 2), "");
}

// Refusals, in the order they are checked: nothing changes, no host
// setter is called.
TEST_F(DrfAppendedTextTest, RefusedSetsChangeNothing) {
    const tag d = horizontal({"TYP"});
    const char* note_text[] = {"A NOTE"};
    tag note = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(1, note_text, kOrigin, 0, &note), 0);
    const annotation_assoc left = end_at(edge_between({0, 0, 20}, {100, 0, 20}), top, {0, 0, 20});
    tag origin = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_ordorigin(&left, top, 1, 0, 1, &origin), 0);
    tag expression_dim = NULL_TAG;
    {
        int n = 0;
        unsigned int* made = nullptr;
        ASSERT_EQ(EXP_DISP_display_expression(EXP_ask_exp_of_var(part, "len"), &n, &made), 0);
        expression_dim = made[0];
        SM_free(made);
    }
    const Entries one{{1, {"X"}}};
    const Entries twice{{2, {"A"}}, {2, {"B"}}};
    const Entries five{{0, {"A"}}, {1, {"B"}}, {2, {"C"}}, {3, {"D"}}, {0, {"E"}}};
    const Entries low{{-1, {"A"}}}, high{{4, {"A"}}};
    appended_text negative{1, -1, nullptr}, null_lines{1, 2, nullptr};
    struct Case {
        const char* name;
        tag object;
        int count;
        const appended_text* texts;
        int code;
    };
    const Case cases[] = {
        {"null tag", NULL_TAG, one.count(), one.data(), 1175005},
        {"no entries", d, 0, one.data(), 1105005},
        {"five entries", d, 5, five.data(), 1105005},
        {"null array", d, 1, nullptr, 1105006},
        {"location 2 twice", d, twice.count(), twice.data(), 1105006},
        {"location -1", d, 1, low.data(), 1105006},
        {"location 4", d, 1, high.data(), 1105006},
        {"negative line count", d, 1, &negative, 1105006},
        {"null line array", d, 1, &null_lines, 1105006},
        {"a note", note, one.count(), one.data(), 1175071},
        {"a drawing", sheet, one.count(), one.data(), 1175071},
        {"an ordinate origin", origin, one.count(), one.data(), 1175009},
        {"an expression's dimension", expression_dim, one.count(), one.data(), 1175009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = placed(c.object == NULL_TAG ? d : c.object);
        hc::clear_journal();
        EXPECT_EQ(KX_DRF_set_appended_text(c.object, c.count, c.texts), c.code);
        EXPECT_TRUE(hc::calls("DIM_set_appended_text").empty());
        EXPECT_EQ(placed(c.object == NULL_TAG ? d : c.object), before);
    }
    EXPECT_EQ(placed(d)[ANN_APPENDED_BELOW - 1], Lines{"TYP"});
}

// The inquiry clears its outputs first: a refusal hands out nothing.
TEST_F(DrfAppendedTextTest, AskRefusalsAndADimensionWithoutLines) {
    const tag d = horizontal();
    const char* note_text[] = {"A NOTE"};
    tag note = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(1, note_text, kOrigin, 0, &note), 0);
    appended_text dummy{};
    int n = 7;
    appended_text* got = &dummy;
    EXPECT_EQ(KX_DRF_ask_appended_text(NULL_TAG, &n, &got), 1175005);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, nullptr);
    n = 7, got = &dummy;
    EXPECT_EQ(KX_DRF_ask_appended_text(note, &n, &got), 1175071);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, nullptr);
    n = 7, got = &dummy;
    EXPECT_EQ(KX_DRF_ask_appended_text(d, &n, &got), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, nullptr);
}

// Releases: 0 entries is nothing to do even with a null array; counts
// outside 0..4 and a null array are refused.
TEST_F(DrfAppendedTextTest, FreeChecksItsArguments) {
    appended_text one{0, 0, nullptr};
    EXPECT_EQ(KX_DRF_free_appended_text(0, nullptr), 0);
    EXPECT_EQ(KX_DRF_free_appended_text(-1, &one), 1105004);
    EXPECT_EQ(KX_DRF_free_appended_text(5, &one), 1105004);
    EXPECT_EQ(KX_DRF_free_appended_text(1, nullptr), 1105005);
    EXPECT_EQ(KX_DRF_free_appended_text(1, &one), 0);
}

// Undo takes the lines back; the part file keeps them.
TEST_F(DrfAppendedTextTest, UndoneAndSavedWithThePart) {
    const tag d = horizontal({"TYP"});
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "appended", &mark), 0);
    const Entries e{{0, {}}, {2, {"2X"}}, {1, {"UP"}}};
    ASSERT_EQ(KX_DRF_set_appended_text(d, e.count(), e.data()), 0);
    const auto edited = placed(d);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(placed(d), (std::array<Lines, 4>{Lines{}, Lines{}, Lines{"TYP"}, Lines{}}));
    ASSERT_EQ(KX_DRF_set_appended_text(d, e.count(), e.data()), 0);
    const std::string file = "drawings.prt";  // the fixture part's name
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    tag again = NULL_TAG;
    for (tag t : host::objects::objects_of_part(read))
        if (ha::dimension(t).found) again = t;
    ASSERT_NE(again, NULL_TAG);
    EXPECT_EQ(placed(again), edited);
    int n = 0;
    appended_text* got = nullptr;
    ASSERT_EQ(KX_DRF_ask_appended_text(again, &n, &got), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(got[0].location, 1);
    EXPECT_STREQ(got[1].lines[0], "2X");
    KX_DRF_free_appended_text(n, got);
    KX_free(got);
}

// ---- the double flag ----

// 0 halves the cylinder's 30 to its radius 15, written and updated
// (change status 0); the same flag again writes nothing and runs no
// update (1); 1 brings the 30 back.
TEST_F(DrfAppendedTextTest, DoubleFlagOfACylindricalDimension) {
    const tag d = cylindrical();
    const std::string full = shown(d);
    ASSERT_EQ(full.substr(full.size() - 2), "30");
    const std::string prefix = full.substr(0, full.size() - 2);
    int status = -1;
    ASSERT_EQ(KX_DRF_set_cyl_dim(d, 0, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown(d), prefix + "15");
    hc::clear_journal();
    ASSERT_EQ(KX_DRF_set_cyl_dim(d, 0, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(hc::calls("UPDATE_do_update").empty());
    EXPECT_TRUE(hc::calls("rm432_").empty());
    hc::clear_journal();
    ASSERT_EQ(KX_DRF_set_cyl_dim(d, 1, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(hc::called_before("rm432_", "UPDATE_do_update"));
    EXPECT_EQ(shown(d), full);
}

// Refusals leave change status 2 and the flag as it was.
TEST_F(DrfAppendedTextTest, DoubleFlagRefusals) {
    const tag d = cylindrical();
    const tag h = horizontal();
    struct Case {
        const char* name;
        tag object;
        int flag;
        int code;
    };
    const Case cases[] = {
        {"null tag", NULL_TAG, 0, 1175063},
        {"flag -1", d, -1, 1175001},
        {"flag 2", d, 2, 1175001},
        {"a horizontal dimension", h, 0, 1175081},
        {"the drawing", sheet, 0, 1175081},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        EXPECT_EQ(KX_DRF_set_cyl_dim(c.object, c.flag, &status), c.code);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(shown(d).substr(shown(d).size() - 2), "30");
    }
    EXPECT_EQ(KX_DRF_set_cyl_dim(d, 0, nullptr), 1105006);
    EXPECT_EQ(shown(d).substr(shown(d).size() - 2), "30");
}

// A host error in the update: the flag and the text as they were, status 2.
TEST_F(DrfAppendedTextTest, DoubleFlagFailedUpdateTakesTheFlagBack) {
    const tag d = cylindrical();
    const std::string full = shown(d);
    hc::raise_on("UPDATE_do_update", 670005, 1);
    int status = -1;
    EXPECT_EQ(KX_DRF_set_cyl_dim(d, 0, &status), 670005);
    hc::clear_scripts();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ha::dimension(d).double_flag, 1);
    EXPECT_EQ(shown(d), full);
}

}  // namespace

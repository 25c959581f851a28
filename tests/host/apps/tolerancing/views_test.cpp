// Tolerancing views of the holed block's part: marking a model view keeps
// its orientation, what cannot be marked is refused with nothing marked,
// undo takes a mark back, and the part file keeps the marks ("TOLV").
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/view_display.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/apps/tolerancing/tolerance_views.h"
#include "host/base/services/error.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/tolerancing/holed_block.h"

namespace {

namespace pf = host::part_file;
using Matrix = std::array<double, 9>;

// Tests which views can carry a tolerancing mark and how the marks live on through undo and the
// part file. A mark stores a copy of the view's matrix at that moment, so the tests compare
// matrix_of, the view as it is now, with gdt_matrix, the copy kept by the mark. Asking for the
// copy raises an error while the view is not marked.
class GdtViews : public HoledBlockTest {
protected:
    unsigned int model_view(const char* name) const { return VIEW_ask_tag_of_view_name(part_, name); }
    static Matrix matrix_of(unsigned int view) {
        Matrix m{};
        VIEW_ask_matrix(view, m.data());
        return m;
    }
    static Matrix gdt_matrix(unsigned int view) {
        Matrix m{};
        TOL_FEAT_ask_gdt_view_matrix(view, m.data());
        return m;
    }
};

TEST_F(GdtViews, RefusedMarksMarkNothing) {
    const unsigned int drawing = host::views::make_drawing(part_, true);
    const unsigned int member = host::views::make_view(drawing, 0);
    const unsigned int iso = model_view("TFR-ISO");
    struct Case {
        const char* what;
        unsigned int object;
        int flag;
        int code;
    };
    const Case cases[] = {
        {"member view", member, 1, HOST_ERR_WRONG_CLASS},
        {"face", hole_, 1, HOST_ERR_WRONG_CLASS},
        {"null tag", 0, 1, HOST_ERR_DEAD_TAG},
        {"flag 2", iso, 2, HOST_ERR_BAD_ARGUMENT},
        {"flag -1", iso, -1, HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raised([&] { TOL_FEAT_set_gdt_view(c.object, c.flag); }), c.code) << c.what;
        // Counted after each case, so a call that raised its error only after storing a mark would
        // be caught.
        EXPECT_EQ(host::tolerancing::live_gdt_views(part_), 0) << c.what;
    }
    EXPECT_EQ(TOL_FEAT_is_gdt_view(member), 0);
    EXPECT_EQ(raised([&] { gdt_matrix(iso); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { TOL_FEAT_inherit_gdt_in_orientation(iso); }), HOST_ERR_WRONG_CLASS);
    // The view is checked before the output pointer: with no mark the answer is the class error
    // even for a null pointer, and the null error comes only once the view is marked.
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_gdt_view_matrix(iso, nullptr); }), HOST_ERR_WRONG_CLASS);
    TOL_FEAT_set_gdt_view(iso, 1);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_gdt_view_matrix(iso, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// Marking again takes the view's orientation anew; undo goes back to the
// mark as it was, and to no mark before it.
TEST_F(GdtViews, MarksFollowUndo) {
    const unsigned int iso = model_view("TFR-ISO");
    const Matrix first = matrix_of(iso);
    int status = 0;
    const unsigned int before = UNDO_JQ_set_mark(1, "before", &status);
    TOL_FEAT_set_gdt_view(iso, 1);
    const unsigned int marked = UNDO_JQ_set_mark(1, "marked", &status);
    // A rotation about z, exact enough to stay orthonormal since 0.28 squared plus 0.96 squared is
    // 0.0784 + 0.9216 = 1.
    const double turn[9] = {0.28, 0.96, 0, -0.96, 0.28, 0, 0, 0, 1};
    DSS_VIEW_apply_matrix(iso, turn);
    // Turning the view leaves the stored matrix behind, so the view is marked a second time to
    // take the new one.
    TOL_FEAT_set_gdt_view(iso, 1);
    EXPECT_NE(gdt_matrix(iso), first);
    EXPECT_EQ(gdt_matrix(iso), matrix_of(iso));
    // Takes back the turn and the second marking but not the first, whose matrix must return
    // unchanged.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(marked, nullptr), 0);
    EXPECT_EQ(gdt_matrix(iso), first);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before, nullptr), 0);
    EXPECT_EQ(TOL_FEAT_is_gdt_view(iso), 0);
}

// The marks and their matrices come back from the part file; a matrix value
// that is not finite makes the file corrupt.
TEST_F(GdtViews, PartFileKeepsMarks) {
    const unsigned int iso = model_view("TFR-ISO");
    const unsigned int right = model_view("RIGHT");
    TOL_FEAT_set_gdt_view(iso, 1);
    TOL_FEAT_set_gdt_view(right, 1);
    pf::Image sound;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), sound), 0);
    // The number of sections stands for not found, which the assertion after the loop rules out.
    std::size_t tolv = sound.sections.size();
    for (std::size_t i = 0; i < sound.sections.size(); ++i)
        if (sound.sections[i].first == "TOLV") tolv = i;
    ASSERT_LT(tolv, sound.sections.size());

    pf::Image broken = sound;
    std::string& payload = broken.sections[tolv].second;
    const Matrix m = matrix_of(iso);
    // The eight raw bytes of one matrix element are looked up in the payload and overwritten with
    // a NaN of the same length. The layout stays intact, so the value alone is what makes the load
    // fail.
    std::string value(8, '\0');
    std::memcpy(value.data(), &m[4], 8);
    const std::size_t at = payload.find(value);
    ASSERT_NE(at, std::string::npos);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(payload.data() + at, &nan, 8);
    int code = 0;
    EXPECT_EQ(pf::apply(broken, "tolv_broken.prt", &code), 0u);
    EXPECT_EQ(code, PART_ERR_CORRUPT);

    const unsigned int part = pf::apply(sound, "tolv.prt", &code);
    ASSERT_NE(part, 0u);
    EXPECT_EQ(host::tolerancing::live_gdt_views(part), 2);
    // The loaded part has views of its own, so the view is looked up again by name instead of by
    // its old tag.
    const unsigned int loaded = VIEW_ask_tag_of_view_name(part, "TFR-ISO");
    EXPECT_EQ(gdt_matrix(loaded), m);
    EXPECT_EQ(TOL_FEAT_is_gdt_view(VIEW_ask_tag_of_view_name(part, "TOP")), 0);
}

}  // namespace

// Drawings through the interface: creation, information, plot data,
// display states, member views, deletion, renaming, undo and part files.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/services/objects.h"
#include "host/control/faultsim.h"
#include "host/model/display/layout.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/platform/system/system.h"
#include "kx_undo.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "tests/support/part_files.h"

namespace {

// Comparisons with NaN are false, so a check written as "value below 0" would let it through. The
// tables use it to show that such input is refused as well.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity passes a plain "greater than 0" check, so it needs rows of its own beside NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts through the interface. The start value of -1 shows up in a comparison if the call fails
// without writing its answer, and the failed status is reported too.
int drawing_count() {
    int n = -1;
    EXPECT_EQ(KX_DRAW_ask_num_drawings(&n), 0);
    return n;
}

// Asks the host directly, because the tests want the stored view type. The -1 remains if nothing
// is written.
int type_of(tag view) {
    int type = -1;
    VIEW_ask_type(view, &type);
    return type;
}

// The host writes the current drawing into a plain int, hence the cast. The tests compare the
// result with NULL_TAG to see that no drawing is current.
tag current() {
    int d = 0;
    dsp800_(&d);
    return static_cast<tag>(d);
}

// Runs one table of names and records through creation. Accepted drawings stay in the part for the
// following rows, so each accepted row needs a name of its own, and the count is compared with the
// one taken just before the call.
TEST_F(DrawTest, CreationTable) {
    drawing("SHEET1");
    // The view lies on another drawing than SHEET1. Its name is free among drawings yet taken
    // among views, which gives the separate code 1405092 in the table.
    const tag side = member(drawing("OTHER"), "SIDE", 50, 50);
    ASSERT_NE(side, NULL_TAG);
    // The height and width are read for accepted rows only, so refused rows carry zeros. They
    // stand in the order in which the host reports a size, height first.
    struct Case {
        const char* what;
        std::string name;
        drawing_info_record info;
        int status;
        double height, width;
    };
    // The two lengths on either side of the limit: 30 characters are accepted and 31 refused. The
    // sheet view's name is two characters longer than the drawing's, so 30 becomes 32 there.
    const std::string thirty(30, 'D'), thirty_one(31, 'D');
    // The units, and not just the size state, decide what a code yields. English code 3 with
    // metric units gives 420 by 594, and metric code 4 with English units gives 22 by 34. English
    // codes 6 and 8 are refused with metric units, although code 8 is accepted with English ones.
    const Case cases[] = {
        {"30 characters", thirty, coded(0, 4), 0, 297, 420},
        {"31 characters", thirty_one, coded(0, 4), 1405084, 0, 0},
        {"empty name", "", coded(0, 4), 1405084, 0, 0},
        {"existing drawing", "SHEET1", coded(0, 4), 1405091, 0, 0},
        {"existing view", "SIDE", coded(0, 4), 1405092, 0, 0},
        {"invalid name", "TWO WORDS", coded(0, 4), 1405084, 0, 0},
        {"units 3", "U3", coded(0, 4, 3), 1405095, 0, 0},
        {"projection 0", "P0", coded(0, 4, 1, 1.0, 0), 1405046, 0, 0},
        {"metric code 1", "M1", coded(0, 1), 0, 841, 1189},
        {"metric code 5", "M5", coded(0, 5), 0, 210, 297},
        {"metric code 0", "M0", coded(0, 0), 1405096, 0, 0},
        {"metric code 6", "M6", coded(0, 6), 1405096, 0, 0},
        {"English code 1", "E1", coded(1, 1, 2), 0, 8.5, 11},
        {"English code 8", "E8", coded(1, 8, 2), 0, 34, 55},
        {"English code 9", "E9", coded(1, 9, 2), 1405096, 0, 0},
        {"English code 6, metric units", "EM6", coded(1, 6, 1), 1405096, 0, 0},
        {"English code 8, metric units", "EM8", coded(1, 8, 1), 1405096, 0, 0},
        {"English code 3, metric units", "EM3", coded(1, 3, 1), 0, 420, 594},
        {"metric code 4, English units", "ME4", coded(0, 4, 2), 0, 22, 34},
        {"custom", "C1", custom(300, 420), 0, 300, 420},
        {"custom height 0", "C2", custom(0, 420), 1405097, 0, 0},
        {"custom width below 0", "C3", custom(300, -1), 1405097, 0, 0},
        {"custom NaN", "C4", custom(kNaN, 420), 1405097, 0, 0},
        {"custom infinite", "C5", custom(300, kInf), 1405097, 0, 0},
        {"size state 3", "S3", coded(3, 1), 1405097, 0, 0},
        {"scale 0", "K0", coded(0, 4, 1, 0.0), 1405046, 0, 0},
        {"scale below 0", "K1", coded(0, 4, 1, -2.0), 1405046, 0, 0},
        {"scale NaN", "K2", coded(0, 4, 1, kNaN), 1405046, 0, 0},
    };
    for (const Case& c : cases) {
        const int before = drawing_count();
        // A value that is neither null nor a result, so that a null tag after a refusal proves the
        // call wrote it.
        tag d = 77;
        EXPECT_EQ(KX_DRAW_create_drawing(c.name.c_str(), &c.info, &d), c.status) << c.what;
        if (c.status != 0) {
            EXPECT_EQ(drawing_count(), before) << c.what;
            // The row with the empty name is left out, so the table says nothing about the output
            // tag in that case.
            if (!c.name.empty()) {
                EXPECT_EQ(d, NULL_TAG) << c.what;
            }
            continue;
        }
        // Stops the test here because the host calls below take this tag.
        ASSERT_NE(d, NULL_TAG) << c.what;
        EXPECT_EQ(drawing_count(), before + 1) << c.what;
        double size[2] = {0, 0};
        DWG_ask_size(d, size);
        EXPECT_DOUBLE_EQ(size[0], c.height) << c.what;
        EXPECT_DOUBLE_EQ(size[1], c.width) << c.what;
        // Creating a drawing also creates its sheet view, named after the drawing with @0 added:
        // drawing M1 gets M1@0.
        EXPECT_EQ(name_of(DWG_ask_drawing_view(d)), c.name + "@0") << c.what;
    }
    // A null pointer is reported by its position in the argument list: the second argument gives
    // 1105005 and the third 1105006. The first call fails, so the name X is still free for the
    // second, which would otherwise stop at the name check.
    tag d = NULL_TAG;
    EXPECT_EQ(KX_DRAW_create_drawing("X", nullptr, &d), 1105005);
    const drawing_info_record a3 = coded(0, 3);
    EXPECT_EQ(KX_DRAW_create_drawing("X", &a3, nullptr), 1105006);
}

// Two states of the session that forbid creation whatever the arguments are, so the name and the
// record are good ones and the refusal can come from the state alone.
TEST_F(DrawTest, CreationRefusedInContextAndInExpandedView) {
    const drawing_info_record a3 = coded(0, 3);
    tag d = NULL_TAG;
    host::parts::set_view_expanded(true);
    EXPECT_EQ(KX_DRAW_create_drawing("X", &a3, &d), 1405058);
    // Must be taken back before the second half, or an expanded view would still be in force when
    // the other refusal is tested.
    host::parts::set_view_expanded(false);
    const unsigned int piece = host::parts::create("piece.prt");
    host::parts::set_display_part(part);
    // The work part now differs from the displayed part, which is the condition for 1405085.
    host::parts::set_work_part(piece);
    EXPECT_EQ(KX_DRAW_create_drawing("X", &a3, &d), 1405085);
    EXPECT_EQ(d, NULL_TAG);
}

// A program's whole path: create, open, rename, information, lookup, plot.
TEST_F(DrawTest, SheetOpenedRenamedAndFound) {
    // Opening makes the drawing current, and from then on a null tag stands for it in the rename
    // and information calls. The test mixes both forms to show that they reach the same drawing.
    const tag d = drawing("SHEET1");
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    EXPECT_EQ(current(), d);
    ASSERT_EQ(KX_DRAW_rename_drawing(NULL_TAG, "MAIN"), 0);
    EXPECT_EQ(name_of(d), "MAIN");
    const tag sheet = DWG_ask_drawing_view(d);
    EXPECT_EQ(name_of(sheet), "MAIN@0");

    drawing_info_record info{};
    ASSERT_EQ(KX_DRAW_ask_drawing_info(d, &info), 0);
    EXPECT_EQ(info.size_state, KX_DRAW_METRIC_SIZE);
    EXPECT_EQ(info.size.size_code, 4);
    EXPECT_EQ(info.units, 1);
    EXPECT_EQ(info.projection_angle, 1);
    // No member view lies on this sheet, so the new size has nothing to collide with and the
    // status is a plain 0.
    const drawing_info_record wide = custom(300, 420);
    ASSERT_EQ(KX_DRAW_set_drawing_info(NULL_TAG, &wide), 0);
    ASSERT_EQ(KX_DRAW_ask_drawing_info(NULL_TAG, &info), 0);
    EXPECT_EQ(info.size_state, KX_DRAW_CUSTOM_SIZE);
    EXPECT_DOUBLE_EQ(info.size.custom_size.height, 300);
    EXPECT_DOUBLE_EQ(info.size.custom_size.width, 420);

    // This lookup takes a counted name and its kind by address and reports through pointers. The
    // outputs start at -1 so that the expected 0 and 1 cannot be leftovers. Here cur is 1 because
    // the drawing found is the open one.
    const counted_name main_name = counted("MAIN");
    const int drawings = KX_VIEW_CONTEXT_DRAWINGS;
    tag found = NULL_TAG;
    int seq = -1, cur = -1, status = -1;
    kx0640_(&main_name, &drawings, &found, &seq, &cur, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(found, d);
    EXPECT_EQ(cur, 1);
    EXPECT_EQ(seq, 1);  // the sheet view's
    tag view = NULL_TAG;
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("MAIN@0", &view), 0);
    EXPECT_EQ(view, sheet);
    tag of = NULL_TAG;
    EXPECT_EQ(KX_DRAW_ask_drawing_of_view(sheet, &of), 0);
    EXPECT_EQ(of, d);

    plot_data_record plot{};
    // The name is exactly 16 characters long, the most that is kept, so it must come back whole.
    std::strcpy(plot.name, "PLOTTER_A3_LEFT7");
    plot.plot_scale = 0.5;
    plot.copies = 3;
    ASSERT_EQ(KX_DRAW_set_plotter_data(d, &plot), 0);
    plot_data_record back{};
    ASSERT_EQ(KX_DRAW_ask_plotter_data(d, &back), 0);
    EXPECT_STREQ(back.name, "PLOTTER_A3_LEFT7");
    EXPECT_DOUBLE_EQ(back.plot_scale, 0.5);
    EXPECT_EQ(back.copies, 3);
    // A drawing that was given no plot data answers 1 here, so 0 shows that the record has been
    // stored.
    EXPECT_EQ(back.no_plot_data, 0);
}

// Sets four records on the same drawing, one after another, and reads each back. Going from metric
// to English to custom on one drawing also shows that nothing of the former size remains in the
// answer.
TEST_F(DrawTest, InformationRoundTrips) {
    const tag d = drawing("INFO");
    struct Case {
        const char* what;
        drawing_info_record in;
    };
    const Case cases[] = {
        {"metric A1 at 2.5", coded(0, 2, 1, 2.5)},
        {"English 34 x 55", coded(1, 8, 2, 0.75)},
        {"English 8.5 x 11, second projection", coded(1, 1, 2, 1.0, 2)},
        {"custom 300 x 420", custom(300, 420, 1, 0.2)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(KX_DRAW_set_drawing_info(d, &c.in), 0) << c.what;
        drawing_info_record out{};
        ASSERT_EQ(KX_DRAW_ask_drawing_info(d, &out), 0) << c.what;
        EXPECT_EQ(out.size_state, c.in.size_state) << c.what;
        // The size state tells which member of size holds the answer, so just that member is
        // compared.
        if (c.in.size_state == KX_DRAW_CUSTOM_SIZE) {
            EXPECT_DOUBLE_EQ(out.size.custom_size.height, c.in.size.custom_size.height) << c.what;
            EXPECT_DOUBLE_EQ(out.size.custom_size.width, c.in.size.custom_size.width) << c.what;
        } else {
            EXPECT_EQ(out.size.size_code, c.in.size.size_code) << c.what;
        }
        EXPECT_DOUBLE_EQ(out.drawing_scale, c.in.drawing_scale) << c.what;
        EXPECT_EQ(out.units, c.in.units) << c.what;
        EXPECT_EQ(out.projection_angle, c.in.projection_angle) << c.what;
    }
    // The host keeps the numbering reversed.
    double size[2], scale[2];
    // The last row set units 1 and projection 1, and the host answers 2 for both. Code that reads
    // the host directly must swap 1 and 2, while callers of the interface see their own numbers.
    // The second scale value is 1.0 although the drawing scale was set to 0.2.
    int units = 0, projection = 0, count = 0;
    char text[DWG_TEXT_MAX];
    DWG_ask_parms(d, size, scale, &units, &projection, text, &count);
    EXPECT_EQ(units, 2);
    EXPECT_EQ(projection, 2);
    EXPECT_DOUBLE_EQ(scale[1], 1.0);
}

// Each refused record must leave size, scale and projection as they were, which means the checks
// have to be finished before anything is stored. The drawing starts at scale 1.5, unlike the
// helpers' default of 1.0, so a stored scale would be noticed.
TEST_F(DrawTest, SetterRefusalsLeaveTheDrawing) {
    const tag d = drawing("REFUSE", coded(0, 3, 1, 1.5));
    // The view's type and place both matter: type 4 blocks a change of projection, and the
    // position (40, 40) lies outside a 30 by 30 sheet.
    member(d, "AUX", 40, 40, 4);
    struct Case {
        const char* what;
        drawing_info_record in;
        int status;
    };
    // Rows with two bad values fix the order of the checks. Units 0 wins over English code 9, and
    // a projection change blocked by the view wins over a bad size code or a NaN height.
    const Case cases[] = {
        {"projection changed with a type-4 view", coded(0, 3, 1, 1.5, 2), 1405046},
        {"scale 0", coded(0, 3, 1, 0.0), 1405046},
        {"scale infinite", coded(0, 3, 1, kInf), 1405046},
        {"units 0", coded(0, 3, 0), 1405095},
        {"projection 3", coded(0, 3, 1, 1.0, 3), 1405046},
        {"metric code 7", coded(0, 7), 1405096},
        {"English code 0", coded(1, 0, 2), 1405096},
        {"custom NaN", custom(kNaN, 10), 1405097},
        {"custom 0", custom(0, 10), 1405097},
        {"too small for the view", custom(30, 30), 1405097},
        // The views are examined for a new projection before the size.
        {"metric code 7 and a new projection", coded(0, 7, 1, 1.5, 2), 1405046},
        {"custom NaN and a new projection", [] {
             // The helper sets projection 1 in custom records, so the row changes it afterwards to
             // combine both errors.
             drawing_info_record i = custom(kNaN, 10);
             i.projection_angle = 2;
             return i;
         }(), 1405046},
        {"English code 9 and units 0", coded(1, 9, 0), 1405095},
    };
    // The drawing is read back after each row and not just at the end, so a change is blamed on
    // the row that made it.
    for (const Case& c : cases) {
        EXPECT_EQ(KX_DRAW_set_drawing_info(d, &c.in), c.status) << c.what;
        drawing_info_record out{};
        ASSERT_EQ(KX_DRAW_ask_drawing_info(d, &out), 0);
        EXPECT_EQ(out.size_state, KX_DRAW_METRIC_SIZE) << c.what;
        EXPECT_EQ(out.size.size_code, 3) << c.what;
        EXPECT_DOUBLE_EQ(out.drawing_scale, 1.5) << c.what;
        EXPECT_EQ(out.projection_angle, 1) << c.what;
    }
    // The same projection never looks at the views; the plain check lets a
    // sheet smaller than the view's position through.
    const drawing_info_record same = coded(0, 3, 1, 2.0);
    // The type-4 view is still there, yet this is accepted: the projection stays 1 and the scale
    // alone goes from 1.5 to 2.0.
    EXPECT_EQ(KX_DRAW_set_drawing_info(d, &same), 0);
    // The same 30 by 30 sheet that the table saw refused with 1405097. The view at (40, 40) now
    // lies outside it.
    const drawing_info_record small = custom(30, 30, 1, 2.0);
    EXPECT_EQ(KX_DRAW_set_dwg_info_nocheck(d, &small), 0);
    // No drawing has been opened in this test, so the null tag has no current drawing to stand
    // for.
    EXPECT_EQ(KX_DRAW_set_drawing_info(NULL_TAG, &same), 1405048);
    EXPECT_EQ(KX_DRAW_set_drawing_info(d, nullptr), 1105005);
}

// Code 1405900 is a report and not a refusal: the new scale is stored and the view has followed
// it. A caller that treats each nonzero status as "nothing happened" would be wrong here.
TEST_F(DrawTest, AssociativeViewScaleWarnsAfterTheChange) {
    const tag d = drawing("ASSOC");
    const tag v = member(d, "FOLLOW", 100, 100, 1, 1.0, true);
    // The log is a running count, so the test compares it with the value before the call.
    const int before = host::drawing::display_log().border_unhighlights;
    const drawing_info_record half = coded(0, 4, 1, 0.5);
    EXPECT_EQ(KX_DRAW_set_drawing_info(d, &half), 1405900);
    drawing_info_record out{};
    ASSERT_EQ(KX_DRAW_ask_drawing_info(d, &out), 0);
    EXPECT_DOUBLE_EQ(out.drawing_scale, 0.5);
    EXPECT_EQ(host::drawing::display_log().border_unhighlights, before + 1);
    // The view's scale followed: its borders shrink about its reference point.
    double b[4];
    // The clip rectangle runs from -20 to 30 and from -10 to 15 around the reference point (100,
    // 100). At scale 0.5 the left edge is 100 - 20 * 0.5 = 90 and the top edge is 100 + 15 * 0.5 =
    // 107.5.
    ASSERT_EQ(KX_DRAW_ask_view_borders(v, b), 0);
    EXPECT_DOUBLE_EQ(b[0], 100 - 10);
    EXPECT_DOUBLE_EQ(b[3], 100 + 7.5);
}

// Follows one drawing's plot data from empty, through a full record and several refusals, to
// partial updates. The order matters, because each part checks against what the earlier one
// stored.
TEST_F(DrawTest, PlotDataCases) {
    const tag d = drawing("PLOT");
    plot_data_record fresh{};
    ASSERT_EQ(KX_DRAW_ask_plotter_data(d, &fresh), 0);
    EXPECT_EQ(fresh.no_plot_data, 1);
    EXPECT_STREQ(fresh.name, "");
    plot_data_record first{};
    std::strcpy(first.name, "PEN");
    first.plot_scale = 2.5;
    first.copies = 4;
    first.value1 = 7.25;
    first.value2 = -3;
    // Copies 16 characters without the terminating zero, so the block must not be read as a C
    // string.
    std::memcpy(first.block1, "0123456789abcdef", 16);
    // With option 1 the first three pens count: the other twelve are zero in this record and it is
    // still accepted. The values include 255, the highest pen the test shows to be accepted.
    first.pen_option = 1;
    first.pens[0] = 1, first.pens[1] = 128, first.pens[2] = 255;
    ASSERT_EQ(KX_DRAW_set_plotter_data(d, &first), 0);
    struct Case {
        const char* what;
        void (*edit)(plot_data_record&);
        int status;
    };
    const Case cases[] = {
        {"scale below 0", [](plot_data_record& p) { p.plot_scale = -1; }, 1405098},
        {"copies below 0", [](plot_data_record& p) { p.copies = -1; }, 1405099},
        {"pen option 3", [](plot_data_record& p) { p.pen_option = 3; }, 1405100},
        {"pen 256", [](plot_data_record& p) { p.pen_option = 1, p.pens[2] = 256; }, 1405101},
        {"pen 0 of fifteen",
         [](plot_data_record& p) {
             // Pens 1 to 14 are good and the fifteenth is set back to 0, so under option 2 the
             // check has to reach the last entry to refuse the record.
             p.pen_option = 2;
             for (int i = 0; i < 15; ++i) p.pens[i] = i + 1;
             p.pens[14] = 0;
         },
         1405101},
    };
    // Each row starts from a zeroed record with its own edit applied. The name and a pen are then
    // compared with the first record, to show that a refused call stored nothing.
    for (const Case& c : cases) {
        plot_data_record p{};
        c.edit(p);
        EXPECT_EQ(KX_DRAW_set_plotter_data(d, &p), c.status) << c.what;
        plot_data_record back{};
        ASSERT_EQ(KX_DRAW_ask_plotter_data(d, &back), 0);
        EXPECT_STREQ(back.name, "PEN") << c.what;
        EXPECT_EQ(back.pens[1], 128) << c.what;
    }
    // Scale 0, copies 0, option 0 and an empty name keep what was there;
    // a longer name is cut to 16 characters in the host and in the record.
    plot_data_record keep{};
    // An all-zero record is accepted as "no change" for these fields, so a caller cannot use it to
    // clear them. The plain values are different: value1 drops from 7.25 to 0.
    ASSERT_EQ(KX_DRAW_set_plotter_data(d, &keep), 0);
    plot_data_record back{};
    ASSERT_EQ(KX_DRAW_ask_plotter_data(d, &back), 0);
    EXPECT_STREQ(back.name, "PEN");
    EXPECT_DOUBLE_EQ(back.plot_scale, 2.5);
    EXPECT_EQ(back.copies, 4);
    EXPECT_EQ(back.pen_option, 1);
    EXPECT_DOUBLE_EQ(back.value1, 0);  // passed through as written
    plot_data_record longer{};
    // The name has 19 letters, A to S, and comes back as the 16 from A to P. The setter shortens
    // the caller's own record, which therefore has to be writable.
    std::strcpy(longer.name, "ABCDEFGHIJKLMNOPQRS");
    ASSERT_EQ(KX_DRAW_set_plotter_data(d, &longer), 0);
    EXPECT_STREQ(longer.name, "ABCDEFGHIJKLMNOP");
    ASSERT_EQ(KX_DRAW_ask_plotter_data(d, &back), 0);
    EXPECT_STREQ(back.name, "ABCDEFGHIJKLMNOP");
    plot_data_record blanks{};
    // A blank inside a plotter name is kept, whereas a blank in a drawing name is refused with
    // 1405084.
    std::strcpy(blanks.name, "HP 7");
    ASSERT_EQ(KX_DRAW_set_plotter_data(d, &blanks), 0);
    ASSERT_EQ(KX_DRAW_ask_plotter_data(d, &back), 0);
    EXPECT_STREQ(back.name, "HP 7");
    EXPECT_EQ(KX_DRAW_set_plotter_data(NULL_TAG, &blanks), 1405048);
    EXPECT_EQ(KX_DRAW_ask_plotter_data(d, nullptr), 1105005);
}

// Switches between the two display states under several applications. Which host calls do the work
// depends on the application, so the test counts calls by name as well as reading the state.
TEST_F(DrawTest, DisplayStatesOverApplications) {
    const tag d = drawing("SHOWN");
    int state = 0;
    // No drawing shown yet: the drawing display has nothing to show.
    EXPECT_EQ(KX_DRAW_set_display_state(2), 1405090);
    // The refused switch must not have changed the state, so it still answers 1.
    ASSERT_EQ(KX_DRAW_ask_display_state(&state), 0);
    EXPECT_EQ(state, 1);
    // The rows need a drawing that has been shown, because state 2 brings that one back.
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    struct Case {
        int application;
        const char* leave;
        const char* enter;  // null: the state is set without a display step
    };
    // Application 1 uses the same host call in both directions, while 0, 47 and 48 have separate
    // ones for leaving and entering. Application 5 leaves like these three but has no call for
    // entering.
    const Case cases[] = {
        {0, "DC_exit_draft_env", "DC_enter_draft_env"},
        {1, "DWG_set_display", "DWG_set_display"},
        {47, "DC_exit_draft_env", "DC_enter_draft_env"},
        {48, "DC_exit_draft_env", "DC_enter_draft_env"},
        {5, "DC_exit_draft_env", nullptr},
    };
    for (const Case& c : cases) {
        host::sys::set_current_application(c.application);
        // The journal is cleared before each switch so that a count of 1 belongs to that switch
        // alone. For application 1 the two directions could not be told apart otherwise.
        host::control::clear_journal();
        ASSERT_EQ(KX_DRAW_set_display_state(1), 0) << c.application;
        EXPECT_EQ(host::control::call_count(c.leave), 1) << c.application;
        EXPECT_EQ(current(), NULL_TAG) << c.application;
        ASSERT_EQ(KX_DRAW_ask_display_state(&state), 0);
        EXPECT_EQ(state, 1);
        host::control::clear_journal();
        ASSERT_EQ(KX_DRAW_set_display_state(2), 0) << c.application;
        ASSERT_EQ(KX_DRAW_ask_display_state(&state), 0);
        EXPECT_EQ(state, 2);
        // Without an entering step the state answers 2 although no drawing is current. The drawing
        // is then opened by hand, because a row begins by leaving a shown drawing.
        if (c.enter) {
            EXPECT_EQ(host::control::call_count(c.enter), 1) << c.application;
            EXPECT_EQ(current(), d) << c.application;
        } else {
            EXPECT_EQ(current(), NULL_TAG) << c.application;
            ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
        }
    }
    EXPECT_EQ(KX_DRAW_set_display_state(3), 1405046);
    EXPECT_EQ(KX_DRAW_ask_display_state(nullptr), 1105004);
}

// Moving a reference point shifts the view's annotations by the same distance, and the target has
// to lie on the sheet of the current drawing.
TEST_F(DrawTest, ReferencePointMovesTheViewAndItsAnnotations) {
    const tag d = drawing("REF");
    const tag v = member(d, "PLAN", 100, 80);
    const tag note = host::drawing::make_annotation(v, 110, 95);
    const double to[2] = {150, 121};
    // Only on the current drawing.
    EXPECT_EQ(KX_DRAW_set_drawing_ref_pt(d, v, to), 1405038);
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    ASSERT_EQ(KX_DRAW_set_drawing_ref_pt(NULL_TAG, v, to), 0);
    double at[2];
    ASSERT_EQ(KX_DRAW_ask_drawing_ref_pt(v, at), 0);
    EXPECT_DOUBLE_EQ(at[0], 150);
    EXPECT_DOUBLE_EQ(at[1], 121);
    host::drawing::annotation_position(note, at);
    // The view moved from (100, 80) to (150, 121), which is 50 across and 41 up. The note at (110,
    // 95) therefore ends at (160, 136).
    EXPECT_DOUBLE_EQ(at[0], 160);
    EXPECT_DOUBLE_EQ(at[1], 136);
    struct Case {
        const char* what;
        double point[2];
        int status;
    };
    // The sheet is 420 wide and 297 high, and its edges belong to it: the corner (420, 297) is
    // accepted, while 421 across or half a unit below 0 is refused. Points are given as x and y,
    // in contrast to sizes, which put the height first.
    const Case cases[] = {
        {"beyond the width", {421, 10}, 1405088},
        {"below the sheet", {10, -0.5}, 1405088},
        {"NaN", {kNaN, 10}, 1405088},
        {"infinite", {10, kInf}, 1405088},
        {"on the far corner", {420, 297}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KX_DRAW_set_drawing_ref_pt(d, v, c.point), c.status) << c.what;
    // Creating a drawing does not open it, so REF remains current and the refusal is due to the
    // view lying on another sheet.
    const tag other = member(drawing("ELSEWHERE"), "SIDEVIEW", 10, 10);
    EXPECT_EQ(KX_DRAW_set_drawing_ref_pt(d, other, to), 1405072);
    // The sheet view belongs to the drawing but is not one of its member views, so it has no
    // reference point to set or ask for.
    EXPECT_EQ(KX_DRAW_set_drawing_ref_pt(d, DWG_ask_drawing_view(d), to), 1405057);
    EXPECT_EQ(KX_DRAW_ask_drawing_ref_pt(NULL_TAG, at), 1405057);  // the work view is the sheet
    EXPECT_EQ(KX_DRAW_set_drawing_ref_pt(d, v, nullptr), 1105006);
}

// Takes one member view through its borders, its status and its place in the display, then shows
// what is refused for views that are not members of a drawing.
TEST_F(DrawTest, BordersAndStatusOfMemberViews) {
    const tag d = drawing("STATUS");
    const tag v = member(d, "HALF", 100, 80, 1, 0.5);
    double b[4];
    ASSERT_EQ(KX_DRAW_ask_view_borders(v, b), 0);
    // At scale 0.5 around (100, 80), the clip -20 to 30 gives 90 to 115 across, and -10 to 15
    // gives 75 to 87.5 upwards. The four values come as left, bottom, right, top.
    EXPECT_DOUBLE_EQ(b[0], 90);
    EXPECT_DOUBLE_EQ(b[1], 75);
    EXPECT_DOUBLE_EQ(b[2], 115);
    EXPECT_DOUBLE_EQ(b[3], 87.5);
    int status = 0;
    ASSERT_EQ(KX_DRAW_ask_view_status(v, &status), 0);
    EXPECT_EQ(status, KX_DRAW_ACTIVE_VIEW);
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    // The call takes the address of a tag that it may write to, so it gets a copy and not the
    // constant v.
    tag seq_view = v;
    int seq = 0;
    ASSERT_EQ(KX_VIEW__find_view_seq(&seq_view, &seq), 0);
    // The sheet view holds number 1 on the open drawing, so its first member view gets 2.
    EXPECT_EQ(seq, 2);
    host::control::clear_journal();
    ASSERT_EQ(KX_DRAW_set_view_status(v, KX_DRAW_REFERENCE_VIEW), 0);
    // The log names the removed view by its sequence number, which is why the number was looked up
    // while the view was still displayed.
    EXPECT_EQ(host::drawing::display_log().removed_seqs.back(), 2);
    ASSERT_EQ(KX_DRAW_ask_view_status(v, &status), 0);
    EXPECT_EQ(status, KX_DRAW_REFERENCE_VIEW);
    EXPECT_EQ(KX_VIEW__find_view_seq(&seq_view, &seq), 1170000);  // no longer displayed
    ASSERT_EQ(KX_DRAW_set_view_status(v, KX_DRAW_ACTIVE_VIEW), 0);
    EXPECT_EQ(host::drawing::display_log().added_active.back(), v);
    // Setting the status it has does nothing.
    host::control::clear_journal();
    // The status alone would look the same if the host had been called again, so the test counts
    // the host calls since the journal was cleared.
    ASSERT_EQ(KX_DRAW_set_view_status(v, KX_DRAW_ACTIVE_VIEW), 0);
    EXPECT_EQ(host::control::call_count("VIEW_set_member_view_state"), 0);
    EXPECT_EQ(KX_DRAW_set_view_status(v, 3), 1405046);
    // A modelling view lies on no drawing; the sheet is no member view.
    tag top = NULL_TAG;
    // The view comes from the modelling layout that the fixture sets up. It is a genuine view, so
    // the refusals below concern its lack of a drawing and not a bad tag.
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
    EXPECT_EQ(KX_DRAW_ask_view_status(top, &status), 1405057);
    EXPECT_EQ(KX_DRAW_ask_view_borders(top, b), 1405057);
    EXPECT_EQ(KX_DRAW_set_view_status(DWG_ask_drawing_view(d), 2), 1405057);
    tag of = NULL_TAG;
    EXPECT_EQ(KX_DRAW_ask_drawing_of_view(top, &of), 1405057);
    // A null view is not taken as the work view here and has its own code, unlike in the question
    // for a reference point.
    EXPECT_EQ(KX_DRAW_ask_drawing_of_view(NULL_TAG, &of), 1405047);
    ASSERT_EQ(KX_DRAW_ask_drawing_of_view(v, &of), 0);
    EXPECT_EQ(of, d);
    int n = 0;
    tag* views = nullptr;
    // The null tag means the open drawing. The list holds member views and leaves out the sheet
    // view, so the count is 1. The caller frees the array.
    ASSERT_EQ(KX_DRAW_ask_views(NULL_TAG, &n, &views), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(views[0], v);
    KX_free(views);
}

// A displayed drawing cannot be deleted. Opening another one closes it, after which the same call
// succeeds.
TEST_F(DrawTest, DeleteOnlyWhatIsNotDisplayed) {
    const tag first = drawing("FIRST");
    const tag second = drawing("SECOND");
    const tag v = member(first, "GONE", 10, 10);
    ASSERT_EQ(KX_DRAW_open_drawing(first), 0);
    EXPECT_EQ(KX_DRAW_delete_drawing(first), 1405093);
    ASSERT_EQ(KX_DRAW_open_drawing(second), 0);
    EXPECT_EQ(host::drawing::display_log().closes, 1);  // the first one's display closed
    ASSERT_EQ(KX_DRAW_delete_drawing(first), 0);
    EXPECT_EQ(drawing_count(), 1);
    // The member view goes with its drawing: its tag no longer leads to an object, so tags kept
    // from before the deletion must not be used.
    EXPECT_EQ(TAG_ask_pointer_of_tag(v), nullptr);
    // SECOND is open at this point, yet the null tag is refused. Deletion wants its drawing named
    // and does not fall back to the current one.
    EXPECT_EQ(KX_DRAW_delete_drawing(NULL_TAG), 1405045);
    EXPECT_EQ(KX_DRAW_delete_drawing(v), 1405022);
    EXPECT_EQ(KX_DRAW_open_drawing(DWG_ask_drawing_view(second)), 1405022);
}

// The new name has to be free among drawings and views alike, with a different code for each
// clash. The refused calls run first, and the name is compared afterwards to show that they left
// it alone.
TEST_F(DrawTest, RenameRules) {
    const tag d = drawing("NAMED");
    drawing("TAKEN");
    member(d, "FRONTAL", 10, 10);
    EXPECT_EQ(KX_DRAW_rename_drawing(NULL_TAG, "X"), 1405048);
    // A drawing's own name counts as taken, so renaming it to the name it already has is an error
    // and not a silent success.
    EXPECT_EQ(KX_DRAW_rename_drawing(d, "NAMED"), 1405091);
    EXPECT_EQ(KX_DRAW_rename_drawing(d, "TAKEN"), 1405091);
    // The name belongs to a member view of this very drawing, which does not make it available.
    EXPECT_EQ(KX_DRAW_rename_drawing(d, "FRONTAL"), 1405092);
    EXPECT_EQ(KX_DRAW_rename_drawing(d, "TOP"), 1405092);  // a modelling view
    EXPECT_EQ(KX_DRAW_rename_drawing(d, ""), 1405084);
    EXPECT_EQ(KX_DRAW_rename_drawing(d, nullptr), 1405084);
    EXPECT_EQ(KX_DRAW_rename_drawing(d, std::string(31, 'R').c_str()), 1405084);
    EXPECT_EQ(KX_DRAW_rename_drawing(d, "A B"), 1405084);
    EXPECT_EQ(name_of(d), "NAMED");
    const std::string thirty(30, 'R');
    // The same limit as at creation: 30 characters pass, while 31 were refused above.
    ASSERT_EQ(KX_DRAW_rename_drawing(d, thirty.c_str()), 0);
    EXPECT_EQ(name_of(d), thirty);
}

// An argument bad in two ways at once: the check made first decides the
// code, and nothing changes.
TEST_F(DrawTest, RefusalsComeInTheOrderOfTheirChecks) {
    const tag d = drawing("ORDERED", coded(0, 3, 1, 2.5));
    const tag v = member(d, "LEFTSIDE", 120, 90);
    tag top = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
    const std::string long_name(31, 'Q');
    // Records with one or two faults each, used to see which check speaks first. The next one
    // joins scale 0 with units 7, and the plot record joins copies -4 with pen option 9.
    const drawing_info_record a2 = coded(0, 2), units3 = coded(0, 2, 3);
    drawing_info_record scale0 = coded(0, 2, 7, 0.0);
    plot_data_record plot{};
    plot.copies = -4;
    plot.pen_option = 9;
    tag out = 77;
    // The calls are stored and not made while the table is built, so that each can be run between
    // two looks at the model. Since the lambdas capture by reference, the objects they use must
    // outlive the loop.
    struct Case {
        const char* what;
        int status;  // the code of the check that comes first
        std::function<int()> call;
    };
    // Creation checks the name before the record, so a name of 31 characters wins over a null
    // record. The information call checks scale, then units, then whether the tag is a drawing:
    // the same view gives 1405046, 1405095 and 1405022 as the earlier faults are removed. For
    // several questions about views, the view is examined before the output pointer.
    const Case cases[] = {
        {"31-character name, no record", 1405084, [&] { return KX_DRAW_create_drawing(long_name.c_str(), nullptr, &out); }},
        {"empty name, no output", 1405084, [&] { return KX_DRAW_create_drawing("", &a2, nullptr); }},
        {"taken name, units 3", 1405091, [&] { return KX_DRAW_create_drawing("ORDERED", &units3, &out); }},
        {"free name, no record", 1105005, [&] { return KX_DRAW_create_drawing("FREE", nullptr, &out); }},
        {"rename a view to an empty name", 1405084, [&] { return KX_DRAW_rename_drawing(top, ""); }},
        {"rename a view to a taken name", 1405091, [&] { return KX_DRAW_rename_drawing(top, "ORDERED"); }},
        {"rename a view to a free name", 1405022, [&] { return KX_DRAW_rename_drawing(top, "FRESH"); }},
        {"drawing of a drawing", 1405057, [&] { return KX_DRAW_ask_drawing_of_view(d, &out); }},
        {"drawing of no view, no output", 1405047, [&] { return KX_DRAW_ask_drawing_of_view(NULL_TAG, nullptr); }},
        {"drawing of a modelling view, no output", 1405057, [&] { return KX_DRAW_ask_drawing_of_view(top, nullptr); }},
        {"plot data of a view, copies -4", 1405099, [&] { return KX_DRAW_set_plotter_data(v, &plot); }},
        {"information of a view, scale 0 and units 7", 1405046, [&] { return KX_DRAW_set_drawing_info(v, &scale0); }},
        {"information of a view, units 3", 1405095, [&] { return KX_DRAW_set_drawing_info(v, &units3); }},
        {"information of a view", 1405022, [&] { return KX_DRAW_set_drawing_info(v, &a2); }},
        {"reference point of the sheet, no point", 1405057, [&] {
             // With a valid member view the null point would give 1105006, so the answer 1405057
             // shows that the view is checked first.
             return KX_DRAW_set_drawing_ref_pt(d, DWG_ask_drawing_view(d), nullptr);
         }},
        {"reference point of a modelling view, no output", 1405057, [&] { return KX_DRAW_ask_drawing_ref_pt(top, nullptr); }},
        {"borders of a modelling view, no output", 1405057, [&] { return KX_DRAW_ask_view_borders(top, nullptr); }},
        {"status of a modelling view, no output", 1405057, [&] { return KX_DRAW_ask_view_status(top, nullptr); }},
        {"views of a view, no count", 1405022, [&] { return KX_DRAW_ask_views(v, nullptr, nullptr); }},
        {"sectioning of no component, no output", 1405045, [&] {
             return KX_DRAW_ask_comp_section_in_view(NULL_TAG, v, nullptr);
         }},
        {"group of no curve, no outputs", 1405045, [&] {
             return KX_DRAW_ask_group_of_curve(NULL_TAG, nullptr, nullptr, nullptr);
         }},
    };
    // With no current drawing, its absence comes before the record's.
    ASSERT_EQ(current(), NULL_TAG);
    EXPECT_EQ(KX_DRAW_set_plotter_data(NULL_TAG, nullptr), 1405048);
    EXPECT_EQ(KX_DRAW_set_drawing_info(NULL_TAG, nullptr), 1405048);
    EXPECT_EQ(KX_DRAW_ask_views(NULL_TAG, nullptr, nullptr), 1405048);
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    // Taken after the opening, so that nothing but the refused calls lies between this picture and
    // the comparisons.
    const auto before = host::control::model_state();
    for (const Case& c : cases) {
        out = 77;
        EXPECT_EQ(c.call(), c.status) << c.what;
        EXPECT_TRUE(host::control::model_state() == before) << c.what;
    }
}

// The rename changes two names, the drawing's and its sheet view's. Going back to a single mark
// must restore both, or the pair would no longer match.
TEST_F(DrawTest, OneUndoTakesTheRenameBack) {
    const tag d = drawing("BEFORE");
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "rename", &mark), 0);
    ASSERT_EQ(KX_DRAW_rename_drawing(d, "AFTER"), 0);
    EXPECT_EQ(name_of(DWG_ask_drawing_view(d)), "AFTER@0");
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(name_of(d), "BEFORE");
    EXPECT_EQ(name_of(DWG_ask_drawing_view(d)), "BEFORE@0");
}

// Writes a part with a drawing, a view, an annotation and plot data, reads it into a fresh session
// and checks what came back. The values differ from the helpers' defaults, so a setting that was
// lost would not go unnoticed.
TEST_F(DrawTest, SaveAndReopenFindTheDrawingsAgain) {
    const std::string file = "drawings.prt";
    const tag d = drawing("KEPT", coded(1, 8, 2, 0.25, 2));
    const tag v = member(d, "DETAIL", 12.5, 20.25, 6, 2.0);
    host::drawing::make_annotation(v, 13, 21);
    ASSERT_EQ(KX_DRAW_set_view_status(v, KX_DRAW_REFERENCE_VIEW), 0);
    plot_data_record plot{};
    std::strcpy(plot.name, "KEPT-PLOT");
    plot.copies = 2;
    plot.pen_option = 1;
    plot.pens[0] = 3, plot.pens[1] = 4, plot.pens[2] = 5;
    ASSERT_EQ(KX_DRAW_set_plotter_data(d, &plot), 0);
    // The fresh session makes the earlier tags useless, so everything below is looked up again by
    // name. The file is removed before the result is checked, so a failed reading does not leave
    // it behind.
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    const counted_name kept = counted("KEPT");
    const int drawings = KX_VIEW_CONTEXT_DRAWINGS;
    tag found = NULL_TAG;
    int seq = 0, cur = 0, status = -1;
    kx0640_(&kept, &drawings, &found, &seq, &cur, &status);
    ASSERT_EQ(status, 0);
    drawing_info_record info{};
    ASSERT_EQ(KX_DRAW_ask_drawing_info(found, &info), 0);
    EXPECT_EQ(info.size_state, KX_DRAW_ENGLISH_SIZE);
    EXPECT_EQ(info.size.size_code, 8);
    EXPECT_DOUBLE_EQ(info.drawing_scale, 0.25);
    EXPECT_EQ(info.projection_angle, 2);
    tag detail = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("DETAIL", &detail), 0);
    // Reuses found, which now holds the sheet view and no longer the drawing. The calls below go
    // back from it to the drawing where they need one.
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("KEPT@0", &found), 0);
    EXPECT_EQ(type_of(found), HOST_VIEW_TYPE_SHEET);
    EXPECT_EQ(type_of(detail), 6);
    int view_status = 0;
    ASSERT_EQ(KX_DRAW_ask_view_status(detail, &view_status), 0);
    EXPECT_EQ(view_status, KX_DRAW_REFERENCE_VIEW);
    double at[2];
    ASSERT_EQ(KX_DRAW_ask_drawing_ref_pt(detail, at), 0);
    EXPECT_DOUBLE_EQ(at[0], 12.5);
    EXPECT_DOUBLE_EQ(at[1], 20.25);
    plot_data_record back{};
    ASSERT_EQ(KX_DRAW_ask_plotter_data(DWG_ask_drawing_of_view(found), &back), 0);
    EXPECT_STREQ(back.name, "KEPT-PLOT");
    EXPECT_EQ(back.pens[2], 5);
    // The modelling views came back oriented and shown by the layout.
    tag top = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("FRONT", &top), 0);
    double m[9];
    VIEW_ask_matrix(top, m);
    // An identity matrix would have 0 in this place, so -1 shows that the view's orientation was
    // restored.
    EXPECT_DOUBLE_EQ(m[7], -1);
    // A view read back is deleted from its drawing like one made in the
    // session.
    const tag kept_drawing = DWG_ask_drawing_of_view(found);
    // The member view can be removed only while its drawing is current, and nothing has been
    // opened since the file was read.
    ASSERT_EQ(KX_DRAW_open_drawing(kept_drawing), 0);
    ASSERT_EQ(kx::draw::delete_drawing_member_view(detail, 6), 0);
    int n = -1;
    ASSERT_EQ(KX_DRAW_ask_num_views(kept_drawing, &n), 0);
    EXPECT_EQ(n, 0);
}

// Checks the two thread settings of a view: storing them, refusing bad input without changing
// them, and the order of the session and view checks.
TEST_F(DrawTest, ThreadSettingsOfAView) {
    const tag v = member(drawing("THREADS"), "THREADED", 30, 30);
    int method = -1;
    double pitch = -1;
    ASSERT_EQ(KX_DRAW_set_view_thd_meth(v, 2), 0);
    ASSERT_EQ(KX_DRAW_ask_view_thd_meth(v, &method), 0);
    EXPECT_EQ(method, 2);
    ASSERT_EQ(KX_DRAW_set_view_thd_app_pitch(v, 0.75), 0);
    ASSERT_EQ(KX_DRAW_ask_view_thd_app_pitch(v, &pitch), 0);
    EXPECT_DOUBLE_EQ(pitch, 0.75);
    struct Case {
        const char* what;
        int status;
        int got;
    };
    const tag sheet = DWG_ask_drawing_view(drawing("OTHER"));
    // These calls run while the table is being built, in the order of the rows, and the loop
    // merely compares the statuses they returned. The reads after the loop then cover all the
    // refusals together: method 2 and pitch 0.75 must have survived.
    const Case cases[] = {
        {"null view", 1405045, KX_DRAW_set_view_thd_meth(NULL_TAG, 1)},
        {"no view", 1405026, KX_DRAW_set_view_thd_meth(DWG_ask_drawing_of_view(sheet), 1)},
        {"method 3", 670004, KX_DRAW_set_view_thd_meth(v, 3)},
        {"pitch below 0", 670004, KX_DRAW_set_view_thd_app_pitch(v, -0.5)},
        {"pitch NaN", 670004, KX_DRAW_set_view_thd_app_pitch(v, kNaN)},
        {"null method output", 1105005, KX_DRAW_ask_view_thd_meth(v, nullptr)},
        {"null pitch", 1405045, KX_DRAW_ask_view_thd_app_pitch(NULL_TAG, &pitch)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.status) << c.what;
    ASSERT_EQ(KX_DRAW_ask_view_thd_meth(v, &method), 0);
    EXPECT_EQ(method, 2);
    ASSERT_EQ(KX_DRAW_ask_view_thd_app_pitch(v, &pitch), 0);
    EXPECT_DOUBLE_EQ(pitch, 0.75);
    // The session is checked before the view: without one, a null view and
    // a tag that is no view answer 1105000.
    const tag no_view = DWG_ask_drawing_of_view(sheet);
    // The tag that is not a view has to be fetched before this reset, since the calls below are
    // made without a session. Each of them also has a bad argument, so 1105000 proves which check
    // comes first.
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_DRAW_set_view_thd_meth(NULL_TAG, 1), 1105000);
    EXPECT_EQ(KX_DRAW_ask_view_thd_meth(no_view, nullptr), 1105000);
    EXPECT_EQ(KX_DRAW_set_view_thd_app_pitch(NULL_TAG, 0.5), 1105000);
    EXPECT_EQ(KX_DRAW_ask_view_thd_app_pitch(NULL_TAG, nullptr), 1105000);
}

// For each view a component is sectioned (1), not sectioned (0) or left unspecified (2), and the
// host keeps the first two as separate sets. Two components are followed so that a change to one
// that also affects the other is seen.
TEST_F(DrawTest, ComponentSectioningPerView) {
    const tag view = member(drawing("SECTIONS"), "SECTION_A", 60, 60, 5);
    const tag pin = host::views::make_component(part), bolt = host::views::make_component(part);
    auto property = [&](tag c) {
        int p = -1;
        EXPECT_EQ(KX_DRAW_ask_comp_section_in_view(c, view, &p), 0);
        return p;
    };
    EXPECT_EQ(property(pin), KX_DRAW_NOT_VIEW_SPECIFIED);
    struct Step {
        tag component;
        int set;
        int pin, bolt;  // what each then answers
    };
    // Each row gives the answers for both components after its call. In the first row the pin
    // becomes 1 while the bolt still answers 2, and in the last row both are back at 2.
    const Step steps[] = {
        {pin, KX_DRAW_SECTIONED, 1, 2},           {bolt, KX_DRAW_NOT_SECTIONED, 1, 0},
        {pin, KX_DRAW_NOT_SECTIONED, 0, 0},  // moves from one set to the other
        {pin, KX_DRAW_NOT_SECTIONED, 0, 0},  // already there
        {bolt, KX_DRAW_NOT_VIEW_SPECIFIED, 0, 2}, {pin, KX_DRAW_NOT_VIEW_SPECIFIED, 2, 2},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(KX_DRAW_set_comp_section_in_view(s.component, view, s.set), 0);
        EXPECT_EQ(property(pin), s.pin);
        EXPECT_EQ(property(bolt), s.bolt);
    }
    // After the moves back and forth the component must not be listed in both sets, which would
    // make its property ambiguous.
    EXPECT_FALSE(VIEW_sxcomp_found(pin, 0, view) && VIEW_sxcomp_found(pin, 1, view));
    EXPECT_EQ(KX_DRAW_set_comp_section_in_view(pin, view, 3), 1405046);
    EXPECT_EQ(KX_DRAW_set_comp_section_in_view(NULL_TAG, view, 1), 1405045);
    // A null view is an error here. It does not stand for the work view.
    EXPECT_EQ(KX_DRAW_set_comp_section_in_view(pin, NULL_TAG, 1), 1405045);
    int p = 0;
    EXPECT_EQ(KX_DRAW_ask_comp_section_in_view(pin, view, nullptr), 1105006);
    EXPECT_EQ(KX_DRAW_ask_comp_section_in_view(NULL_TAG, view, &p), 1405045);
}

// A curve outside any group is a normal case: the status is 0, the group is null and both numbers
// are 0. The outputs start with other values or are left over from the first question, so the
// zeros must have been written.
TEST_F(DrawTest, CurveGroupOfACurve) {
    const tag in = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    const tag out = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_ARC, 0, part});
    const tag g = host::drawing::make_curve_group(part, {in}, 3, 7);
    tag group = 77;
    int type = -1, subtype = -1;
    ASSERT_EQ(KX_DRAW_ask_group_of_curve(in, &group, &type, &subtype), 0);
    EXPECT_EQ(group, g);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(subtype, 7);
    ASSERT_EQ(KX_DRAW_ask_group_of_curve(out, &group, &type, &subtype), 0);
    EXPECT_EQ(group, NULL_TAG);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(subtype, 0);
    EXPECT_EQ(KX_DRAW_ask_group_of_curve(NULL_TAG, &group, &type, &subtype), 1405045);
    // One missing output is enough for a refusal. It is the third argument, hence 1105006.
    EXPECT_EQ(KX_DRAW_ask_group_of_curve(in, &group, nullptr, &subtype), 1105006);
}

// Works through the conditions for removing a view: its drawing must be current, it must not be
// the sheet view, and no view may be expanded. Each obstacle is tried alone before the removal
// succeeds.
TEST_F(DrawTest, MemberViewDeletionStep) {
    const tag d = drawing("REMOVE");
    const tag v = member(d, "LEAVING", 20, 20);
    // A view of a drawing that is not current stays.
    EXPECT_EQ(kx::draw::delete_drawing_member_view(v, 1), 1405086);
    ASSERT_EQ(KX_DRAW_open_drawing(d), 0);
    EXPECT_EQ(kx::draw::delete_drawing_member_view(DWG_ask_drawing_view(d), HOST_VIEW_TYPE_SHEET), 1405062);
    host::parts::set_view_expanded(true);
    EXPECT_EQ(kx::draw::delete_drawing_member_view(v, 1), 1405058);
    // The flag has to be cleared first, or the removal below would be refused for the same reason
    // as the one above.
    host::parts::set_view_expanded(false);
    ASSERT_EQ(kx::draw::delete_drawing_member_view(v, 1), 0);
    int n = -1;
    ASSERT_EQ(KX_DRAW_ask_num_views(d, &n), 0);
    // The sheet view is still there but does not count, so a drawing without member views answers
    // 0.
    EXPECT_EQ(n, 0);
}

// The switch of automatic view update: asked with nowhere to put the
// answer, the call is refused rather than answered.
TEST_F(DrawTest, SuppressViewUpdateSwitch) {
    // Neither 0 nor 1, so the answer read below must have been written by the call.
    unsigned char flag = 7;
    ASSERT_EQ(KX_DRAW_set_suppress_view_updat(1), 0);
    ASSERT_EQ(KX_DRAW_ask_suppress_view_updat(&flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(KX_DRAW_ask_suppress_view_updat(nullptr), 1105004);
    // Tried in both directions, because a question that answered 1 regardless would pass the first
    // half.
    ASSERT_EQ(KX_DRAW_set_suppress_view_updat(0), 0);
    ASSERT_EQ(KX_DRAW_ask_suppress_view_updat(&flag), 0);
    EXPECT_EQ(flag, 0);
}

}  // namespace

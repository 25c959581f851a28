// Weld symbols on the holed block's drawing: the weld record read back as
// made and as edited, the label that shows it, the leader orientation it
// takes, top and side seams (a side seam's point follows its curve), the
// boundary count export, and the refusals that leave the model as it was.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/welds.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "libkxapi/core/kx_session.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
namespace han = host::annotation;

// Copies size() + 1 bytes so that the terminator goes along. The destination's length is not
// checked, so the text must be shorter than the array it goes to, as the short literals used here
// are.
void put_weld_text(char* to, const std::string& text) {
    std::memcpy(to, text.c_str(), text.size() + 1);
}

// A record whose every field has a value of its own.
weld_symbol_data weld_record(int kind1, int kind2, double size) {
    // Starting from a zeroed record means that the bytes behind each short text are zero too.
    weld_symbol_data d{};
    for (int s = 0; s < 2; ++s) {
        // Side 1 gets codes 13, 14, 15 and side 2 gets 23, 24, 25, so a swapped side or a shifted
        // index shows up as a mismatch.
        for (int i = 0; i < 3; ++i) d.sides[s].codes[i] = 10 * (s + 1) + i + 3;
        d.sides[s].kind = s == 0 ? kind1 : kind2;
        // Texts are named by side and position, counted from 1: sides[1].texts[2] holds "S2T3".
        // The label's expected lines in the first test rely on this pattern.
        for (int i = 0; i < KX_DRF_WELD_TEXTS; ++i)
            put_weld_text(d.sides[s].texts[i], "S" + std::to_string(s + 1) + "T" + std::to_string(i + 1));
    }
    d.values[0] = 41, d.values[1] = -42;
    d.symbol_flag = 1;
    d.more_values[0] = 43, d.more_values[1] = 44;
    // The reserved word and the label value are set non-zero on purpose: expect_same_weld wants 0
    // for both, which a plain echo of the input would not give.
    d.reserved = 99;
    d.value = 45;
    put_weld_text(d.label_text, "FILLET");
    d.label_value = 46;
    d.size = size;
    return d;
}

// The fields that read back as made (the reserved word and the label
// value do not).
void expect_same_weld(const weld_symbol_data& was, const weld_symbol_data& got) {
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got.sides[s].codes[i], was.sides[s].codes[i]);
        EXPECT_EQ(got.sides[s].kind, was.sides[s].kind);
        for (int i = 0; i < KX_DRF_WELD_TEXTS; ++i) EXPECT_STREQ(got.sides[s].texts[i], was.sides[s].texts[i]);
    }
    EXPECT_EQ(got.values[0], was.values[0]);
    EXPECT_EQ(got.values[1], was.values[1]);
    EXPECT_EQ(got.symbol_flag, was.symbol_flag);
    EXPECT_EQ(got.more_values[0], was.more_values[0]);
    EXPECT_EQ(got.more_values[1], was.more_values[1]);
    EXPECT_EQ(got.value, was.value);
    EXPECT_STREQ(got.label_text, was.label_text);
    // Sizes are compared exactly, without a tolerance, so a size such as 3.175 or 1e-3 must come
    // back as the same double. A NaN size could not pass here, since NaN is unequal to itself.
    EXPECT_EQ(got.size, was.size);
    EXPECT_EQ(got.reserved, 0);
    EXPECT_EQ(got.label_value, 0);
}

// Takes the lines of the first text entry as std::string copies, so the result stays usable after
// KX_DRF_free_label. A null label or one without text gives an empty list.
std::vector<std::string> weld_label_lines(const label_info* info) {
    std::vector<std::string> out;
    if (!info || info->num_text < 1) return out;
    const draft_aid_text_info& t = info->text_info[0];
    for (int i = 0; i < t.num_lines; ++i) out.emplace_back(t.lines[i].full_text);
    return out;
}

// Counts the UNDO_set_mark calls recorded in the host journal. The count starts from the last
// clear_journal, so a test clears the journal just before the call it wants to judge.
int weld_undo_marks() {
    int n = 0;
    for (const auto& r : hc::journal())
        if (std::strcmp(r.name, "UNDO_set_mark") == 0) ++n;
    return n;
}

// Adds to the shared drawing fixture the two things these tests start from: an association with a
// block edge, and a symbol made on it. Both use the fixture's body, top view and part.
class DrfWeldTest : public DrfTest {
protected:
    // The front top edge of the block, shown in the top view.
    annotation_assoc on_edge() const {
        annotation_assoc a{};
        // The structure is put into its initial state first; the fields set below would be lost if
        // this came after them.
        KX_DRF_init_object_structure(&a);
        a.object = edge_between({0, 0, 20}, {100, 0, 20});
        a.object_view = top;
        a.assoc_type = 1;
        a.assoc_modifier = 1;
        return a;
    }
    // Makes a symbol at a fixed origin with the reference number 7, which the first test reads
    // back from the host. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value; a caller that cannot go on without the symbol asserts on the tag itself.
    tag weld(const weld_symbol_data& d, int attachment = 1) {
        const annotation_assoc a = on_edge();
        const double origin[3] = {137, 228, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_weld_symbol(7, origin, &a, attachment, &d, &t), 0);
        return t;
    }
    // Tests compare this count before and after a refused call. It is a count, not a list, so it
    // tells that nothing was added or lost on balance.
    std::size_t objects() const { return host::objects::objects_of_part(part).size(); }
};

TEST_F(DrfWeldTest, ASymbolOnTheBlockEdgeReadsBackAsMade) {
    const weld_symbol_data d = weld_record(2, 5, 6.35);
    // Cleared right before the creation, so that the count of undo marks below covers this one
    // call and not the fixture's set-up.
    hc::clear_journal();
    const tag t = weld(d);
    ASSERT_NE(t, NULL_TAG);
    EXPECT_EQ(weld_undo_marks(), 0);
    int type = 0, subtype = 0;
    ASSERT_EQ(KX_OBJ_ask_type_and_subtype(t, &type, &subtype), 0);
    EXPECT_EQ(type, 25);
    EXPECT_EQ(subtype, 2);

    double origin[3] = {};
    label_info* info = nullptr;
    weld_symbol_data got{};
    // Fills the record with a non-zero pattern, so a field that the inquiry leaves unwritten fails
    // the comparison, including the two that must read 0.
    std::memset(&got, 0x5a, sizeof got);
    ASSERT_EQ(KX_DRF_ask_weld_symbol(t, origin, &info, &got), 0);
    expect_same_weld(d, got);
    EXPECT_EQ(origin[0], 137);
    EXPECT_EQ(origin[1], 228);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->num_leaders, 1);
    EXPECT_EQ(info->num_arrows, 1);
    // The label: its text, its size, then the texts of both sides.
    const std::vector<std::string> lines = weld_label_lines(info);
    // Ten lines in a fixed order: the label text, the size printed as "6.35", then four texts for
    // side 1 and four for side 2.
    const std::vector<std::string> want{"FILLET", "6.35", "S1T1", "S1T2", "S1T3", "S1T4",
                                        "S2T1",   "S2T2", "S2T3", "S2T4"};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(KX_DRF_free_label(&info), 0);
    // Freeing also clears the caller's pointer, so it cannot be used by mistake afterwards.
    EXPECT_EQ(info, nullptr);

    // What the host keeps: kinds from 1, the size with its scale, the
    // leader on the edge in the top view.
    const han::WeldSymbolView v = han::weld_symbol(t);
    ASSERT_TRUE(v.found);
    // The host's kind is one more than the record's: 2 is kept as 3 and 5 as 6. The inquiry above
    // gave 2 and 5 again, so the shift is undone on the way out.
    EXPECT_EQ(v.attributes.sides[0].kind, 3);
    EXPECT_EQ(v.attributes.sides[1].kind, 6);
    EXPECT_EQ(v.attributes.scale, 1.0);
    // The host does keep the label value, although the inquiry reports 0 for it.
    EXPECT_EQ(v.attributes.label_value, 46);
    EXPECT_EQ(v.reference, 7);
    EXPECT_EQ(v.label.free_leader, 0);
    EXPECT_EQ(v.label.object, on_edge().object);
    EXPECT_EQ(v.label.view, top);
    EXPECT_EQ(v.label.symbol_flag, 1);
}

// Every code and kind a side may take, and texts and label text at their
// longest, read back through an edit of one symbol.
TEST_F(DrfWeldTest, TheRecordRoundTripsOverCodesAndKinds) {
    // One symbol serves all rows. Each edit replaces the whole record of the row before, so a
    // value left over from an earlier row would show in the comparison.
    const tag t = weld(weld_record(0, 0, 1));
    ASSERT_NE(t, NULL_TAG);
    struct Row {
        int kind1, kind2;
        std::array<int, 3> codes;
        double size;
    } rows[] = {
        {0, 1, {0, 0, 0}, 3.175},  {1, 0, {1, 2, 3}, 12.7},      {4, 9, {-1, 7, 2}, 0.8},
        {13, 2, {5, 0, 11}, 25.4}, {-1, 30, {100, 200, 300}, 0}, {7, 7, {3, 3, 3}, 1e-3},
    };
    for (const Row& r : rows) {
        // Gives each row a number of its own in a failure message: kinds 4 and 9 show as 409,
        // kinds -1 and 30 as -70.
        SCOPED_TRACE(r.kind1 * 100 + r.kind2);
        weld_symbol_data d = weld_record(r.kind1, r.kind2, r.size);
        // The row's codes go to side 2, while side 1 keeps 13, 14, 15 from weld_record; an edit
        // that mixed up the sides would be caught.
        for (int i = 0; i < 3; ++i) d.sides[1].codes[i] = r.codes[static_cast<std::size_t>(i)];
        // The longest text that fits: one character less than the array, with the last place left
        // for the terminator.
        std::memset(d.sides[0].texts[2], 'W', KX_DRF_LINE_SIZE - 1);
        d.sides[0].texts[2][KX_DRF_LINE_SIZE - 1] = '\0';
        std::memset(d.label_text, 'L', KX_DRF_WELD_LABEL_SIZE - 1);
        d.label_text[KX_DRF_WELD_LABEL_SIZE - 1] = '\0';
        // The second kind doubles as the symbol flag, so the flag is tried with 1, 0, 9, 2, 30 and
        // 7.
        d.symbol_flag = r.kind2;
        ASSERT_EQ(KX_DRF_edit_weld_symbol(t, &d), 0);
        double origin[3];
        label_info* info = nullptr;
        weld_symbol_data got{};
        ASSERT_EQ(KX_DRF_ask_weld_symbol(t, origin, &info, &got), 0);
        expect_same_weld(d, got);
        EXPECT_EQ(weld_label_lines(info).at(0), std::string(KX_DRF_WELD_LABEL_SIZE - 1, 'L'));
        // Each inquiry hands out its own label, so it is freed in every round.
        KX_DRF_free_label(&info);
    }
}

// A text without its terminator is cut at its last character.
TEST_F(DrfWeldTest, TextsWithoutTerminatorAreCut) {
    weld_symbol_data d = weld_record(1, 2, 4);
    // Fills the whole array and leaves no terminator. This record must not go to expect_same_weld,
    // whose string comparison would run on past the array; the results are compared with built
    // strings instead.
    std::memset(d.sides[1].texts[0], 'X', KX_DRF_LINE_SIZE);
    std::memset(d.label_text, 'Y', KX_DRF_WELD_LABEL_SIZE);
    const tag t = weld(d);
    double origin[3];
    label_info* info = nullptr;
    weld_symbol_data got{};
    ASSERT_EQ(KX_DRF_ask_weld_symbol(t, origin, &info, &got), 0);
    // The last character makes room for the terminator, so the text that comes back is one shorter
    // than the array.
    EXPECT_EQ(std::string(got.sides[1].texts[0]), std::string(KX_DRF_LINE_SIZE - 1, 'X'));
    EXPECT_EQ(std::string(got.label_text), std::string(KX_DRF_WELD_LABEL_SIZE - 1, 'Y'));
    KX_DRF_free_label(&info);
}

TEST_F(DrfWeldTest, TheLeaderOrientationFollowsTheGlobalSetting) {
    // Settings 2 and 5 give label orientations 1 and 2; settings 1, 3 and 4 all give 0.
    const struct {
        int global, label;
    } rows[] = {{1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.global);
        // Set before the symbol is made, and a new symbol is made for each row, so each label
        // shows the setting in force at its own creation.
        ANN_GBL_set_leader_orientation(r.global);
        const tag t = weld(weld_record(1, 1, 2));
        EXPECT_EQ(han::weld_symbol(t).label.leader_orientation, r.label);
    }
}

TEST_F(DrfWeldTest, AFreeLeaderEndsAtTheDrawingPosition) {
    annotation_assoc a = on_edge();
    // The association still names the edge and its view. With attachment 2 in the call below the
    // drawing position is used instead, and the host label ends up with no object.
    a.drawing_position[0] = 61.5, a.drawing_position[1] = 172.25;
    const double origin[3] = {90, 150, 0};
    const weld_symbol_data d = weld_record(1, 1, 2);
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_weld_symbol(0, origin, &a, 2, &d, &t), 0);
    const han::WeldSymbolView v = han::weld_symbol(t);
    EXPECT_EQ(v.label.free_leader, 1);
    EXPECT_EQ(v.label.object, 0u);
    EXPECT_EQ(v.label.leader_point[0], 61.5);
    EXPECT_EQ(v.label.leader_point[1], 172.25);
    EXPECT_EQ(v.attributes.ref_point[0], 0);
}

// A side seam lies where the curve comes nearest the reference point, and
// stays at that fraction of the curve when the curve changes.
TEST_F(DrfWeldTest, ASideSeamFollowsItsCurve) {
    const tag t = weld(weld_record(1, 2, 3));
    const tag curve = line(0, 0, 100, 0);
    // A line apart from the curve, so that the checks can tell the seam's entity from the curve
    // that carries its point.
    const tag entity = line(0, 40, 100, 40);
    // The nearest point of the curve to (30, 5) is (30, 0), which lies at 30 / 100 = 0.3 of its
    // length.
    const double reference[3] = {30, 5, 0};
    const weld_symbol_data d = weld_record(1, 2, 3);
    hc::clear_journal();
    ASSERT_EQ(KX_DRF_create_side_seam(t, entity, curve, reference, &d), 0);
    EXPECT_EQ(weld_undo_marks(), 0);
    const han::WeldSymbolView v = han::weld_symbol(t);
    ASSERT_EQ(v.seams.size(), 1u);
    const han::WeldSeam& s = v.seams[0];
    EXPECT_EQ(s.kind, 3);
    EXPECT_EQ(s.entity, entity);
    EXPECT_EQ(s.curve, curve);
    double p[3] = {};
    ASSERT_EQ(KX_CURVE_ask_point_data(s.point, p), 0);
    EXPECT_NEAR(p[0], 30, 1e-9);
    EXPECT_NEAR(p[1], 0, 1e-9);

    // The line doubles in length from the same start, so the fraction 0.3 now falls at 0.3 * 200 =
    // 60. A point that had merely kept its coordinates would still read 30.
    line_data longer{{0, 0, 0}, {200, 0, 0}};
    ASSERT_EQ(KX_CURVE_edit_line_data(curve, &longer), 0);
    // The model is updated before the point is read again, so that the point can take its new
    // place on the edited curve.
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_CURVE_ask_point_data(s.point, p), 0);
    EXPECT_NEAR(p[0], 60, 1e-9);
    EXPECT_NEAR(p[1], 0, 1e-9);
    EXPECT_NEAR(p[2], 0, 1e-9);
    // The weld data stays as it was made.
    EXPECT_EQ(han::weld_symbol(t).attributes.sides[1].kind, 3);
}

TEST_F(DrfWeldTest, ATopSeamTakesPointsAndCurvesButASideSeamNoPoint) {
    const tag t = weld(weld_record(1, 2, 3));
    const tag curve = line(0, 0, 100, 0);
    double at[3] = {12, 34, 0};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    const weld_symbol_data d = weld_record(1, 2, 3);
    // Three sorts of object in one call: a curve, a point and an edge of the block.
    const tag marked[3] = {curve, point, edge_between({0, 0, 0}, {100, 0, 0})};
    ASSERT_EQ(KX_DRF_create_top_seam(t, curve, 3, marked, 1, &d), 0);
    han::WeldSymbolView v = han::weld_symbol(t);
    ASSERT_EQ(v.seams.size(), 1u);
    EXPECT_EQ(v.seams[0].kind, 1);
    // Compares the order as well as the members: the host must keep the objects as they were
    // passed.
    EXPECT_EQ(v.seams[0].objects, std::vector<unsigned int>(marked, marked + 3));
    EXPECT_TRUE(v.seams[0].top);

    const double reference[3] = {12, 30, 0};
    // Taken after the valid seam and its point exist, so the comparison below covers the refused
    // calls alone.
    const std::size_t before = objects();
    EXPECT_EQ(KX_DRF_create_side_seam(t, curve, point, reference, &d), 1175093);
    // A face is neither a curve nor a point.
    tag face = NULL_TAG;
    {
        tag_list* faces = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_faces(body, &faces), 0);
        // Any face will do, so the first is taken. Its tag is copied out before the list that
        // holds it is deleted.
        face = faces->item;
        KX_MODL_delete_list(&faces);
    }
    // The valid curve comes first, so the refusal shows that one unfit object further on rejects
    // the whole call and no part of it is kept.
    const tag with_face[2] = {curve, face};
    EXPECT_EQ(KX_DRF_create_top_seam(t, curve, 2, with_face, 0, &d), 1175093);
    EXPECT_EQ(KX_DRF_create_side_seam(t, curve, face, reference, &d), 1175093);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(han::weld_symbol(t).seams.size(), 1u);
}

// The checks keep the first failure: no creation, no block left behind.
TEST_F(DrfWeldTest, RefusedSeamsMakeNothingAndLeaveNoBlock) {
    const tag t = weld(weld_record(1, 2, 3));
    const tag curve = line(0, 0, 100, 0);
    const weld_symbol_data d = weld_record(1, 2, 3);
    const double reference[3] = {30, 5, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bad_ref[3] = {30, nan, 0};
    // Side seam rows use the first entry of their object list as the curve, so one table can drive
    // both functions.
    const tag marked[2] = {curve, curve};
    tag face = NULL_TAG;
    {
        tag_list* faces = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_faces(body, &faces), 0);
        face = faces->item;
        KX_MODL_delete_list(&faces);
    }
    const tag not_curve[1] = {face};
    // The rows with two faults fix the order of the checks: a null symbol is reported ahead of a
    // null seam or a null record. A null record has its own code in each function, 1105014 for the
    // top seam and 1105013 for the side seam.
    struct Row {
        const char* what;
        bool side;
        tag symbol, seam;
        const tag* objects;
        const double* reference;
        const weld_symbol_data* data;
        int code;
    } rows[] = {
        {"top: null symbol", false, NULL_TAG, curve, marked, reference, &d, 1175063},
        {"top: null symbol before a null seam", false, NULL_TAG, NULL_TAG, marked, reference, &d, 1175063},
        {"top: null seam", false, t, NULL_TAG, marked, reference, &d, 1105005},
        {"top: a face among the objects", false, t, curve, not_curve, reference, &d, 1175093},
        {"top: null record", false, t, curve, marked, reference, nullptr, 1105014},
        {"top: null symbol and null record", false, NULL_TAG, curve, marked, reference, nullptr, 1175063},
        {"side: null symbol", true, NULL_TAG, curve, marked, reference, &d,
         1175063},
        {"side: null seam", true, t, NULL_TAG, marked, reference, &d, 1105005},
        {"side: a face", true, t, curve, not_curve, reference, &d, 1175093},
        {"side: no reference", true, t, curve, marked, nullptr, &d, 1105007},
        {"side: a reference not finite", true, t, curve, marked, bad_ref, &d,
         1105007},
        {"side: null record", true, t, curve, marked, reference, nullptr,
         1105013},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::size_t before = objects();
        // Measured anew for each row, so a block left behind is blamed on the row that left it.
        const std::size_t blocks = hc::live_blocks();
        hc::clear_journal();
        // The count has to match the array: not_curve holds one tag and marked holds two, so
        // passing 2 for both would read past the end of not_curve.
        const int st = !r.side
                           ? KX_DRF_create_top_seam(r.symbol, r.seam, r.objects == not_curve ? 1 : 2, r.objects, 1,
                                                    r.data)
                           : KX_DRF_create_side_seam(r.symbol, r.seam, r.objects[0], r.reference, r.data);
        EXPECT_EQ(st, r.code);
        EXPECT_EQ(objects(), before);
        EXPECT_EQ(hc::live_blocks(), blocks);
        // The refusal must come before the host is asked to create anything; a seam that was made
        // and then removed would pass the object count but not this check.
        for (const auto& j : hc::journal()) {
            EXPECT_STRNE(j.name, "WELD_SYM_create_top_seam");
            EXPECT_STRNE(j.name, "WELD_SYM_create_side_seam");
        }
    }
    EXPECT_TRUE(han::weld_symbol(t).seams.empty());
}

TEST_F(DrfWeldTest, BadCreationsAndEditsChangeNothing) {
    const weld_symbol_data d = weld_record(2, 3, 4);
    const tag t = weld(d);
    const annotation_assoc a = on_edge();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double origin[3] = {137, 228, 0}, no_x[3] = {nan, 228, 0}, far_z[3] = {137, 228, inf};
    // When out is false the loop passes a null output pointer. The second row has two faults and
    // shows that the object record is checked ahead of the weld record.
    struct Row {
        const char* what;
        const double* origin;
        const annotation_assoc* object;
        const weld_symbol_data* data;
        bool out;
        int code;
    } rows[] = {
        {"null object record", origin, nullptr, &d, true, 1175002},
        {"null object record before a null record", origin, nullptr, nullptr, true, 1175002},
        {"null origin", nullptr, &a, &d, true, 1105005},
        {"an origin not finite", no_x, &a, &d, true, 1105005},
        {"an infinite origin", far_z, &a, &d, true, 1105005},
        {"null record", origin, &a, nullptr, true, 1105013},
        {"null output", origin, &a, &d, false, 1105014},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::size_t before = objects();
        // Starts from a non-zero value, so the check for NULL_TAG proves that a refused creation
        // clears the output.
        tag out = 77;
        EXPECT_EQ(KX_DRF_create_weld_symbol(1, r.origin, r.object, 1, r.data, r.out ? &out : nullptr), r.code);
        if (r.out) EXPECT_EQ(out, NULL_TAG);
        EXPECT_EQ(objects(), before);
    }
    // Its kinds and size differ from those of d, so an edit that took hold even in part would show
    // in the final comparison.
    weld_symbol_data other = weld_record(8, 9, 10);
    EXPECT_EQ(KX_DRF_edit_weld_symbol(NULL_TAG, &other), 1175063);
    EXPECT_EQ(KX_DRF_edit_weld_symbol(NULL_TAG, nullptr), 1175063);
    EXPECT_EQ(KX_DRF_edit_weld_symbol(t, nullptr), 1105005);
    // A size the host cannot keep is its refusal; the symbol stays.
    other.size = nan;
    // The test asks for some failure rather than a fixed code, as the code comes from the host and
    // not from the checks on the arguments.
    EXPECT_NE(KX_DRF_edit_weld_symbol(t, &other), 0);
    // Not a weld symbol: a plain note.
    const char* note_lines[] = {"NOTE"};
    tag note = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(1, note_lines, origin, 0, &note), 0);
    EXPECT_NE(KX_DRF_edit_weld_symbol(note, &d), 0);
    double o[3];
    label_info* info = nullptr;
    weld_symbol_data got{};
    EXPECT_EQ(KX_DRF_ask_weld_symbol(NULL_TAG, o, &info, &got), 1175063);
    EXPECT_NE(KX_DRF_ask_weld_symbol(note, o, &info, &got), 0);
    // A failed inquiry hands out no label, so there is nothing to free on that path.
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(KX_DRF_ask_weld_symbol(t, nullptr, &info, &got), 1105005);
    EXPECT_EQ(KX_DRF_ask_weld_symbol(t, o, nullptr, &got), 1105006);
    EXPECT_EQ(KX_DRF_ask_weld_symbol(t, o, &info, nullptr), 1105007);
    // After all the refused edits the symbol must still read back as first made.
    ASSERT_EQ(KX_DRF_ask_weld_symbol(t, o, &info, &got), 0);
    expect_same_weld(d, got);
    KX_DRF_free_label(&info);
}

TEST_F(DrfWeldTest, EveryOneButTheBoundaryCountNeedsTheSession) {
    const weld_symbol_data d = weld_record(1, 1, 1);
    const tag t = weld(d);
    const char* note_lines[] = {"NOTE"};
    const double origin[3] = {10, 10, 0};
    tag note = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(1, note_lines, origin, 0, &note), 0);
    // The symbol and the note are made before this point, because creation needs the session that
    // is dropped here.
    kx_reset_session_for_tests();
    const annotation_assoc a = on_edge();
    tag out = 5;
    EXPECT_EQ(KX_DRF_create_weld_symbol(1, origin, &a, 1, &d, &out), 1105000);
    EXPECT_EQ(KX_DRF_edit_weld_symbol(t, &d), 1105000);
    double o[3];
    label_info* info = nullptr;
    weld_symbol_data got{};
    EXPECT_EQ(KX_DRF_ask_weld_symbol(t, o, &info, &got), 1105000);
    const tag objects[1] = {a.object};
    EXPECT_EQ(KX_DRF_create_top_seam(t, a.object, 1, objects, 0, &d), 1105000);
    EXPECT_EQ(KX_DRF_create_side_seam(t, a.object, a.object, origin, &d), 1105000);
    // Starts at -1, so a count of 0 must have been written by the call.
    int count = -1;
    EXPECT_EQ(KX_DRF_cnt_bndry(note, &count), 1);
    EXPECT_EQ(count, 0);
}

TEST_F(DrfWeldTest, TheBoundaryCountOfANoteIsOneWithNone) {
    const char* note_lines[] = {"NOTE"};
    const double origin[3] = {10, 10, 0};
    tag note = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(1, note_lines, origin, 0, &note), 0);
    int count = -1;
    EXPECT_EQ(KX_DRF_cnt_bndry(note, &count), 1);
    EXPECT_EQ(count, 0);
    // The weld symbol is a label: no fill either.
    count = -1;
    // The return value 1 is the normal answer for an object without boundaries, not a failure; the
    // count of 0 says the same.
    EXPECT_EQ(KX_DRF_cnt_bndry(weld(weld_record(1, 1, 1)), &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KX_DRF_cnt_bndry(note, nullptr), 1105005);
}

// Undo takes a symbol and its seams back.
TEST_F(DrfWeldTest, UndoTakesTheSymbolAndItsSeamBack) {
    // The tests set their own marks, as creating a symbol or a side seam sets none. This one comes
    // before the symbol, so undoing to it removes the symbol and all that was marked on it.
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "weld", &mark), 0);
    const tag t = weld(weld_record(1, 2, 3));
    const tag curve = line(0, 0, 100, 0);
    const weld_symbol_data d = weld_record(1, 2, 3);
    const tag marked[1] = {curve};
    ASSERT_EQ(KX_DRF_create_top_seam(t, curve, 1, marked, 0, &d), 0);
    KX_UNDO_mark_id_t m2 = 0;
    // Set between the two seams: undoing to it drops the side seam and leaves the top seam, so the
    // count goes from 2 to 1.
    ASSERT_EQ(KX_UNDO_set_mark(1, "seam", &m2), 0);
    const double reference[3] = {50, -5, 0};
    ASSERT_EQ(KX_DRF_create_side_seam(t, curve, curve, reference, &d), 0);
    ASSERT_EQ(han::weld_symbol(t).seams.size(), 2u);
    ASSERT_EQ(KX_UNDO_undo_to_mark(m2, nullptr), 0);
    EXPECT_EQ(han::weld_symbol(t).seams.size(), 1u);
    // The earlier mark is still usable after the undo to the later one, so the steps can be taken
    // back in two stages.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(han::weld_symbol(t).found);
}

// The inquiry is a query: on a saved part it leaves the part unmodified and
// sets no undo mark.
TEST_F(DrfWeldTest, TheInquiryLeavesTheSavedPartAsItWas) {
    // Made before the save, so the part file is written in a scratch working directory.
    const kxtest::ScratchCwd scratch("kxweldquery");
    const tag t = weld(weld_record(2, 5, 6.35));
    ASSERT_NE(t, NULL_TAG);
    ASSERT_EQ(kxtest::save_part(part), 0);
    // The part must read as unmodified here, or the same check after the inquiry would say nothing
    // about the inquiry.
    ASSERT_EQ(PART_ask_modified(part), 0);
    // Taken after the creation and the save, so any difference at the end comes from the two
    // queries.
    const int marks_before = UNDO_JQ_ask_number_of_marks(1);
    double origin[3] = {};
    label_info* info = nullptr;
    weld_symbol_data back{};
    ASSERT_EQ(KX_DRF_ask_weld_symbol(t, origin, &info, &back), 0);
    EXPECT_EQ(KX_DRF_free_label(&info), 0);
    int count = -1;
    EXPECT_EQ(KX_DRF_cnt_bndry(t, &count), 1);
    EXPECT_EQ(PART_ask_modified(part), 0);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks_before);
}

}  // namespace

// General pockets and pads: what they remove and add, what they read back,
// edits and updates, undo, and the refusals of the records.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/store/entities/wcs.h"
#include "tests/libkxapi/modl/pktpad/pktpad_fixture.h"

namespace {

constexpr double kBlock = 100.0 * 50.0 * 20.0;

// The draft of the 40 x 20 outline run 10 deep at 10 degrees.
double drafted() {
    const double t = std::tan(10.0 * std::acos(-1.0) / 180.0);
    return 8000 - 6000 * t + 4000.0 / 3.0 * t * t;
}

struct VolumeCase {
    const char* name;
    bool pad;
    bool second_outline;  // a 20 x 10 outline at the target
    const char* side;     // the side angle
    double amount;        // removed (pocket) or added (pad)
};

class PocketPadVolume : public PocketPadTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(PocketPadVolume, RemovesOrAddsTheAmountOfItsTool) {
    const VolumeCase& c = GetParam();
    // A pocket runs down to a datum plane 10 below the top, a pad up to one
    // 10 above it.
    const double end = c.pad ? 30 : 10;
    target_plane(end);
    if (c.second_outline) two(rectangle(40, 20, 20), rectangle(20, 10, end));
    else one(rectangle(40, 20, 20));
    std::strcpy(side.u.expression, c.side);
    tag made = NULL_TAG;
    ASSERT_EQ(create(c.pad, &made), 0);
    EXPECT_NE(made, NULL_TAG);
    EXPECT_NEAR(volume(), kBlock + (c.pad ? c.amount : -c.amount), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(DoneWhen, PocketPadVolume,
                         ::testing::Values(VolumeCase{"PocketPrism", false, false, "0", 8000},
                                           VolumeCase{"PocketFrustum", false, true, "0", 14000.0 / 3},
                                           VolumeCase{"PocketDrafted", false, false, "10", drafted()},
                                           VolumeCase{"PadPrism", true, false, "0", 8000},
                                           VolumeCase{"PadFrustum", true, true, "0", 14000.0 / 3},
                                           VolumeCase{"PadDrafted", true, false, "10", drafted()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PocketPadTest, DraftedPocketMatchesItsClosedForm) {
    EXPECT_NEAR(drafted(), 6983.49, 0.005);
}

}  // namespace

namespace {

// A law along a spine (method 1) from a to b, linear.
struct SpineLaw {
    tag curve[1];
    int per[1] = {1}, dir[1] = {1};
    spine_law law{};
    KX_MODL_parm parm{};
    SpineLaw(tag spine, const char* a, const char* b) : curve{spine} {
        law.spine = string_list{1, per, dir, curve};
        law.law.method = 1;
        std::strcpy(law.law.u.values.start_value, a);
        std::strcpy(law.law.u.values.end_value, b);
        parm.method = 1;
        parm.u.law = &law;
    }
};

TEST_F(PocketPadTest, AskedRecordGivesBackWhatItWasGivenAndEditsUnchanged) {
    target_plane(10);
    one(rectangle(40, 20, 20));
    std::strcpy(side.u.expression, "10");
    std::strcpy(target.expression, "0");
    tag made = NULL_TAG;
    ASSERT_EQ(create(false, &made), 0);
    const double after = volume();
    const std::size_t blocks = host::control::live_blocks();

    KX_MODL_general_faces p{};
    KX_MODL_general_target t{};
    KX_MODL_general_outline o{};
    KX_MODL_parm a{}, b{};
    ASSERT_EQ(KX_MODL_ask_general_pocket(made, &p, &t, &o, &a, &b), 0);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.objects[0], top);  // face tags, not kernel faces
    ASSERT_NE(t.faces, nullptr);
    ASSERT_EQ(t.faces->count, 1);
    EXPECT_EQ(t.faces->objects[0], plane);
    EXPECT_EQ(o.outline_type, 0);
    EXPECT_EQ(o.u.one.outline_end, 0);
    EXPECT_EQ(o.u.one.side_kind, 0);
    ASSERT_EQ(o.u.one.outline->count, 4);
    EXPECT_EQ(o.u.one.outline->curves[2], curves[0][2]);
    EXPECT_EQ(o.u.one.side_parms->method, 0);
    // The expression's assignment: its name, "=" and the formula given.
    const std::string side_text = o.u.one.side_parms->u.expression;
    EXPECT_EQ(side_text.substr(side_text.find('=') + 1), "10") << side_text;
    EXPECT_EQ(a.method, 0);

    // The asked record edits the feature unchanged.
    ASSERT_EQ(KX_MODL_edit_general_pocket(made, &p, &t, &o, &a, &b), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), after, 1e-6);
    // A steeper side, and the tool follows at the update.
    std::strcpy(o.u.one.side_parms->u.expression, "20");
    ASSERT_EQ(KX_MODL_edit_general_pocket(made, &p, &t, &o, &a, &b), 0);
    EXPECT_NEAR(volume(), after, 1e-6);  // an edit only rewrites the record
    ASSERT_EQ(KX_MODL_update(), 0);
    const double t20 = std::tan(20.0 * std::acos(-1.0) / 180.0);
    EXPECT_NEAR(volume(), kBlock - (8000 - 6000 * t20 + 4000.0 / 3.0 * t20 * t20), 1e-6);

    ASSERT_EQ(KX_MODL_free_general_pocket(&p, &t, &o, &a, &b), 0);
    EXPECT_EQ(host::control::live_blocks(), blocks);
}

TEST_F(PocketPadTest, UndoTakesTheFeatureAndItsEditBack) {
    target_plane(10);
    one(rectangle(40, 20, 20));
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag made = NULL_TAG;
    ASSERT_EQ(create(false, &made), 0);
    EXPECT_NEAR(volume(), kBlock - 8000, 1e-6);
    KX_UNDO_mark_id_t edited = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "edited", &edited), 0);
    std::strcpy(first.u.expression, "5");  // 5 past the target: 15 deep
    ASSERT_EQ(KX_MODL_edit_general_pocket(made, &placement, &target, &outline, &first, &second), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlock - 12000, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(edited, nullptr), 0);
    EXPECT_NEAR(volume(), kBlock - 8000, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_NEAR(volume(), kBlock, 1e-6);
    KX_MODL_general_faces p{};
    KX_MODL_general_target t{};
    KX_MODL_general_outline o{};
    KX_MODL_parm a{}, b{};
    EXPECT_EQ(KX_MODL_ask_general_pocket(made, &p, &t, &o, &a, &b), 875008);  // gone with the undo
}

TEST_F(PocketPadTest, TargetEqualToThePlacementInBothFormsRunsByTheFirstParameter) {
    one(rectangle(40, 20, 20));
    std::strcpy(first.u.expression, "7");
    // The placement record itself, and the same face listed again.
    tag again[1] = {top};
    KX_MODL_general_faces same{1, again, 3};
    for (KX_MODL_general_faces* faces : {&placement, &same}) {
        target.faces = faces;
        KX_UNDO_mark_id_t mark = 0;
        ASSERT_EQ(KX_UNDO_set_mark(1, "try", &mark), 0);
        tag made = NULL_TAG;
        ASSERT_EQ(create(false, &made), 0);
        EXPECT_NEAR(volume(), kBlock - 40 * 20 * 7, 1e-6);
        KX_MODL_general_faces p{};
        KX_MODL_general_target t{};
        KX_MODL_general_outline o{};
        KX_MODL_parm a{}, b{};
        ASSERT_EQ(KX_MODL_ask_general_pocket(made, &p, &t, &o, &a, &b), 0);
        EXPECT_EQ(t.faces, &p);  // reads back as the placement record
        EXPECT_EQ(KX_MODL_free_general_pocket(&p, &t, &o, &a, &b), 0);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    }
}

TEST_F(PocketPadTest, OutlineAtTheTargetReadsBackItsEndByKind) {
    // The 40 x 20 outline drawn on the datum plane: the tool runs from it
    // back up to the top; a pocket made with end 2 reads back 1.
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "pad" : "pocket");
        const double end = pad ? 30 : 10;
        target_plane(end);
        one(rectangle(40, 20, end));
        outline.u.one.outline_end = 2;
        KX_UNDO_mark_id_t mark = 0;
        ASSERT_EQ(KX_UNDO_set_mark(1, "try", &mark), 0);
        tag made = NULL_TAG;
        ASSERT_EQ(create(pad, &made), 0);
        EXPECT_NEAR(volume(), kBlock + (pad ? 8000 : -8000), 1e-6);
        KX_MODL_general_faces p{};
        KX_MODL_general_target t{};
        KX_MODL_general_outline o{};
        KX_MODL_parm a{}, b{};
        ASSERT_EQ(pad ? KX_MODL_ask_general_pad(made, &p, &t, &o, &a, &b)
                      : KX_MODL_ask_general_pocket(made, &p, &t, &o, &a, &b),
                  0);
        EXPECT_EQ(o.u.one.outline_end, pad ? 2 : 1);
        // The other kind's ask refuses it.
        KX_MODL_general_faces p2{};
        KX_MODL_general_target t2{};
        KX_MODL_general_outline o2{};
        KX_MODL_parm a2{}, b2{};
        EXPECT_EQ(pad ? KX_MODL_ask_general_pocket(made, &p2, &t2, &o2, &a2, &b2)
                      : KX_MODL_ask_general_pad(made, &p2, &t2, &o2, &a2, &b2),
                  875004);
        EXPECT_EQ(KX_MODL_free_general_pocket(&p, &t, &o, &a, &b), 0);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    }
}

TEST_F(PocketPadTest, SideKindsMeasureTheAngleFromTheToolOrTheSideVector) {
    // Kind 0: 10 degrees from the tool direction. Kind 1: 0 degrees from a
    // side vector tilted 10 degrees inward on every piece is no shared
    // vector; a side vector along the tool direction gives kind 0's tool.
    // Kinds 2 and 3: a law per curve (method 1), 10 degrees along each.
    target_plane(10);
    KX_MODL_general_curves* rect = rectangle(40, 20, 20);
    std::vector<SpineLaw> laws;
    laws.reserve(4);
    for (int i = 0; i < 4; ++i) laws.emplace_back(curves[0][static_cast<std::size_t>(i)], "10", "10");
    KX_MODL_parm per[4];
    for (int i = 0; i < 4; ++i) per[i] = laws[static_cast<std::size_t>(i)].parm;
    KX_MODL_vector down{};
    down.type = 0;
    down.u.components[2] = -1;
    std::strcpy(side.u.expression, "10");
    for (int kind = 0; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        one(rect, kind);
        if (kind >= 2) outline.u.one.side_parms = per;
        if (kind == 1 || kind == 3) outline.u.one.side_vector = &down;
        KX_UNDO_mark_id_t mark = 0;
        ASSERT_EQ(KX_UNDO_set_mark(1, "try", &mark), 0);
        tag made = NULL_TAG;
        ASSERT_EQ(create(false, &made), 0);
        EXPECT_NEAR(volume(), kBlock - drafted(), 1e-6);
        KX_MODL_general_faces p{};
        KX_MODL_general_target t{};
        KX_MODL_general_outline o{};
        KX_MODL_parm a{}, b{};
        ASSERT_EQ(KX_MODL_ask_general_pocket(made, &p, &t, &o, &a, &b), 0);
        EXPECT_EQ(o.u.one.side_kind, kind);
        if (kind >= 2) {
            EXPECT_EQ(o.u.one.side_parms[3].method, 1);
            ASSERT_EQ(KX_MODL_edit_general_pocket(made, &p, &t, &o, &a, &b), 0);
            ASSERT_EQ(KX_MODL_update(), 0);
            EXPECT_NEAR(volume(), kBlock - drafted(), 1e-6);
        }
        const std::size_t blocks = host::control::live_blocks();
        (void)blocks;
        EXPECT_EQ(KX_MODL_free_general_pocket(&p, &t, &o, &a, &b), 0);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    }
    // A law per curve of another method is refused.
    one(rect, 2);
    KX_MODL_parm bad[4] = {per[0], per[1], side, per[3]};
    outline.u.one.side_parms = bad;
    tag made = NULL_TAG;
    EXPECT_EQ(create(false, &made), 875244);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_NEAR(volume(), kBlock, 1e-6);
}

// ---- refusals -----------------------------------------------------------------

struct Refusal {
    const char* name;
    void (*spoil)(PocketPadTest& t);
    int code;
};

class PocketPadRefusal : public PocketPadTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PocketPadRefusal, LeavesTheModelAndTheOutputClear) {
    target_plane(10);
    one(rectangle(40, 20, 20));
    GetParam().spoil(*this);
    const std::string before = host::control::model_fingerprint();
    tag made = 99;
    EXPECT_EQ(create(false, &made), GetParam().code);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(host::control::model_fingerprint(), before);
}

tag g_two_planes[2];

INSTANTIATE_TEST_SUITE_P(
    Codes, PocketPadRefusal,
    ::testing::Values(
        Refusal{"FaceKind", [](PocketPadTest& t) { t.placement.face_kind = 5; }, 875241},
        Refusal{"TargetFaceKind", [](PocketPadTest& t) { t.target_faces.face_kind = -1; }, 875241},
        Refusal{"NoCurves", [](PocketPadTest& t) { t.outlines.back().count = 0; }, 875242},
        Refusal{"NegativeCurves", [](PocketPadTest& t) { t.outlines.back().count = -1; }, 875242},
        Refusal{"EndOutsideRange", [](PocketPadTest& t) { t.outline.u.one.outline_end = 3; }, 875242},
        Refusal{"OutlineFlag", [](PocketPadTest& t) { t.outline.u.one.outline_flag = 2; }, 875243},
        Refusal{"SideKind", [](PocketPadTest& t) { t.outline.u.one.side_kind = 4; }, 875244},
        Refusal{"NegativePlacementCount", [](PocketPadTest& t) { t.placement.count = -1; }, 875245},
        Refusal{"EmptyTarget", [](PocketPadTest& t) { t.target_faces.count = 0; }, 875245},
        Refusal{"UseVector", [](PocketPadTest& t) { t.target.use_vector = 2; }, 875246},
        Refusal{"HasVector", [](PocketPadTest& t) { t.outlines.back().has_vector = -1; }, 875193},
        Refusal{"PlacementNotAFace", [](PocketPadTest& t) { t.placement.objects = &t.curves[0][0]; }, 875288},
        Refusal{"PlaneAndFaces",
                [](PocketPadTest& t) {
                    g_two_planes[0] = t.plane;
                    g_two_planes[1] = t.bottom;
                    t.target_faces = KX_MODL_general_faces{2, g_two_planes, 0};
                },
                671131},
        Refusal{"TwoPlanes",
                [](PocketPadTest& t) {
                    g_two_planes[0] = t.plane;
                    g_two_planes[1] = t.datum_at(5);
                    t.target_faces = KX_MODL_general_faces{2, g_two_planes, 0};
                },
                671132}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PocketPadTest, NullRecordsGiveTheirArgumentsCode) {
    target_plane(10);
    one(rectangle(40, 20, 20));
    tag made = 7;
    EXPECT_EQ(KX_MODL_create_general_pocket(&placement, &target, &outline, &first, &second, nullptr), 1105014);
    EXPECT_EQ(KX_MODL_create_general_pocket(nullptr, &target, &outline, &first, &second, &made), 1105004);
    EXPECT_EQ(made, NULL_TAG);  // cleared before anything else
    EXPECT_EQ(KX_MODL_create_general_pad(&placement, nullptr, &outline, &first, &second, &made), 1105005);
    EXPECT_EQ(KX_MODL_create_general_pad(&placement, &target, nullptr, &first, &second, &made), 1105006);
    EXPECT_EQ(KX_MODL_create_general_pad(&placement, &target, &outline, nullptr, &second, &made), 1105007);
    EXPECT_EQ(KX_MODL_create_general_pad(&placement, &target, &outline, &first, nullptr, &made), 1105013);
    KX_MODL_general_faces p{};
    KX_MODL_general_target t{};
    KX_MODL_general_outline o{};
    KX_MODL_parm a{}, b{};
    EXPECT_EQ(KX_MODL_free_general_pad(&p, &t, &o, nullptr, &b), 1105007);
    // The records are looked at after the feature and its kind, and the
    // output after the records convert: each of these is bad twice over
    // and answers the earlier check.
    const struct {
        const char* name;
        int got, want;
    } order[] = {
        {"edit: another kind, no placement",
         KX_MODL_edit_general_pocket(block, nullptr, &target, &outline, &first, &second), 875004},
        {"edit: no object, no placement",
         KX_MODL_edit_general_pocket(NULL_TAG, nullptr, &target, &outline, &first, &second), 875008},
        {"ask: another kind, no outline", KX_MODL_ask_general_pocket(block, &p, &t, nullptr, &a, &b), 875004},
        {"ask: no object, no outline", KX_MODL_ask_general_pocket(NULL_TAG, &p, &t, nullptr, &a, &b), 875008},
    };
    for (const auto& c : order) EXPECT_EQ(c.got, c.want) << c.name;
    outline.u.one.outline_flag = 2;
    EXPECT_EQ(KX_MODL_create_general_pocket(&placement, &target, &outline, &first, &second, nullptr), 875243);
    outline.u.one.outline_flag = 0;
    // On a pocket of the export's kind the records' own codes show.
    ASSERT_EQ(KX_MODL_create_general_pocket(&placement, &target, &outline, &first, &second, &made), 0);
    const tag pocket = made;
    EXPECT_EQ(KX_MODL_edit_general_pocket(pocket, nullptr, &target, &outline, &first, &second), 1105005);
    EXPECT_EQ(KX_MODL_ask_general_pocket(pocket, &p, &t, nullptr, &a, &b), 1105007);
    // A tag of no object, and a feature of another kind.
    EXPECT_EQ(KX_MODL_ask_general_pocket(NULL_TAG, &p, &t, &o, &a, &b), 875008);
    EXPECT_EQ(KX_MODL_ask_general_pocket(block, &p, &t, &o, &a, &b), 875004);
    EXPECT_EQ(KX_MODL_edit_general_pad(block, &placement, &target, &outline, &first, &second), 875004);
    // Before initialisation: 1105000, the output cleared first.
    fresh();
    made = 7;
    EXPECT_EQ(KX_MODL_create_general_pocket(&placement, &target, &outline, &first, &second, &made), 1105000);
    EXPECT_EQ(made, NULL_TAG);
}

}  // namespace

namespace {

TEST_F(PocketPadTest, SideGivenAsALawDraftsAsItsValue) {
    // A constant law of 10 degrees (method 2) drafts as the expression does;
    // read back, it is a law again and edits the feature unchanged.
    target_plane(10);
    one(rectangle(40, 20, 20));
    KX_MODL_law law{};
    law.method = 0;
    std::strcpy(law.u.values.start_value, "10");
    side = KX_MODL_parm{};
    side.method = 2;
    side.u.law = &law;
    tag made = NULL_TAG;
    ASSERT_EQ(create(false, &made), 0);
    EXPECT_NEAR(volume(), kBlock - drafted(), 1e-6);
    KX_MODL_general_faces p{};
    KX_MODL_general_target t{};
    KX_MODL_general_outline o{};
    KX_MODL_parm a{}, b{};
    ASSERT_EQ(KX_MODL_ask_general_pocket(made, &p, &t, &o, &a, &b), 0);
    ASSERT_EQ(o.u.one.side_parms->method, 2);
    EXPECT_EQ(static_cast<KX_MODL_law*>(o.u.one.side_parms->u.law)->method, 0);
    ASSERT_EQ(KX_MODL_edit_general_pocket(made, &p, &t, &o, &a, &b), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlock - drafted(), 1e-6);
    EXPECT_EQ(KX_MODL_free_general_pocket(&p, &t, &o, &a, &b), 0);
}

TEST_F(PocketPadTest, TargetExpressionReadsBackCutToItsField) {
    // 132 characters of formula: its assignment ("p<n>=" and the formula)
    // is longer than the field and reads back cut to 132 characters.
    target_plane(10);
    one(rectangle(40, 20, 20));
    std::string formula = "0";
    while (formula.size() + 2 <= 132) formula += "+0";
    ASSERT_LE(formula.size(), 132u);
    std::strcpy(target.expression, formula.c_str());
    tag made = NULL_TAG;
    ASSERT_EQ(create(false, &made), 0);
    EXPECT_NEAR(volume(), kBlock - 8000, 1e-6);
    KX_MODL_general_faces p{};
    KX_MODL_general_target t{};
    KX_MODL_general_outline o{};
    KX_MODL_parm a{}, b{};
    ASSERT_EQ(KX_MODL_ask_general_pocket(made, &p, &t, &o, &a, &b), 0);
    EXPECT_EQ(std::strlen(t.expression), 132u);
    const std::string got = t.expression;
    const auto eq = got.find('=');
    ASSERT_NE(eq, std::string::npos) << got;
    // The assignment's first 132 characters: its name and the formula's head.
    EXPECT_EQ(got, (got.substr(0, eq + 1) + formula).substr(0, 132));
    EXPECT_EQ(KX_MODL_free_general_pocket(&p, &t, &o, &a, &b), 0);
}

}  // namespace

namespace {

TEST_F(PocketPadTest, TargetFacesAndOutlinesOfOtherCurveCounts) {
    // Down to the block's bottom face: through, 40 x 20 x 20 go.
    one(rectangle(40, 20, 20));
    target_faces = KX_MODL_general_faces{1, &bottom, 2};
    target.faces = &target_faces;
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "try", &mark), 0);
    tag made = NULL_TAG;
    ASSERT_EQ(create(false, &made), 0);
    EXPECT_NEAR(volume(), kBlock - 16000, 1e-6);
    KX_MODL_general_faces p{};
    KX_MODL_general_target t{};
    KX_MODL_general_outline o{};
    KX_MODL_parm a{}, b{};
    ASSERT_EQ(KX_MODL_ask_general_pocket(made, &p, &t, &o, &a, &b), 0);
    ASSERT_NE(t.faces, &p);
    ASSERT_EQ(t.faces->count, 1);
    EXPECT_EQ(t.faces->objects[0], bottom);
    EXPECT_EQ(t.faces->face_kind, 2);  // the face kind as given
    EXPECT_EQ(KX_MODL_free_general_pocket(&p, &t, &o, &a, &b), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);

    // Two outlines of four and five lines (one side of the second split in
    // two): the frustum all the same.
    target_plane(10);
    KX_MODL_general_curves* upper = rectangle(40, 20, 20);
    auto& c = curves.emplace_back();
    c = {line(40, 20, 10, 50, 20, 10), line(50, 20, 10, 60, 20, 10), line(60, 20, 10, 60, 30, 10),
         line(60, 30, 10, 40, 30, 10)};
    static tag closing[5];
    for (int i = 0; i < 4; ++i) closing[i] = c[static_cast<std::size_t>(i)];
    closing[4] = line(40, 30, 10, 40, 20, 10);
    auto& lower = outlines.emplace_back();
    lower = KX_MODL_general_curves{5, closing, 0, nullptr};
    two(upper, &lower);
    ASSERT_EQ(create(false, &made), 0);
    EXPECT_NEAR(volume(), kBlock - 14000.0 / 3, 1e-6);
}

}  // namespace

namespace {

constexpr double kPi = 3.14159265358979323846;

// Outlines of arcs on the top of the block: the tool follows the curves
// themselves, so the amounts are those of the round solids.
struct RoundCase {
    const char* name;
    bool pad;
    bool slot;      // two lines of 15 and two half circles of 7.5, else a circle of 7.5
    double angle;   // side angle, degrees
};

// Arcs about the z axis at height z (the block's top by default).
class PocketPadArcs : public PocketPadTest {
public:
    tag arc(double cx, double cy, double from, double to, double r, double z = 20) {
        if (matrix == 0) {
            const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            ES_create_matrix_in_part(part, identity, 3, &matrix);
        }
        arc_data a{};
        a.matrix_tag = matrix;
        a.start_angle = from;
        a.end_angle = to;
        a.arc_center[0] = cx;
        a.arc_center[1] = cy;
        a.arc_center[2] = z;
        a.radius = r;
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_arc(&a, &t), 0);
        return t;
    }
    unsigned int matrix = 0;
    std::array<tag, 4> round{};
    KX_MODL_general_curves round_outline{};
};

class PocketPadRound : public PocketPadArcs, public ::testing::WithParamInterface<RoundCase> {};

// The volume of a straight-sided tool of section area A and perimeter P
// whose side runs in by s over the height h: A h - P h s / 2 + pi s^2 h / 3
// for an outline whose curves turn once round (circle and slot alike).
double drafted_round(double area, double perimeter, double h, double angle) {
    const double s = h * std::tan(angle * kPi / 180);
    return area * h - perimeter * s * h / 2 + kPi * s * s * h / 3;
}

TEST_P(PocketPadRound, FollowsTheArcsOfItsOutline) {
    const RoundCase& c = GetParam();
    const double r = 7.5, h = 10, len = 15;
    target_plane(c.pad ? 30 : 10);
    if (c.slot) {
        round = {line(50 - len / 2, 25 - r, 20, 50 + len / 2, 25 - r, 20), arc(50 + len / 2, 25, -kPi / 2, kPi / 2, r),
                 line(50 + len / 2, 25 + r, 20, 50 - len / 2, 25 + r, 20),
                 arc(50 - len / 2, 25, kPi / 2, 3 * kPi / 2, r)};
        round_outline = KX_MODL_general_curves{4, round.data(), 0, nullptr};
    } else {
        round[0] = arc(50, 25, 0, 2 * kPi, r);
        round_outline = KX_MODL_general_curves{1, round.data(), 0, nullptr};
    }
    one(&round_outline);
    char text[32];
    std::snprintf(text, sizeof text, "%g", c.angle);
    std::strcpy(side.u.expression, text);
    tag made = NULL_TAG;
    ASSERT_EQ(create(c.pad, &made), 0);
    const double area = kPi * r * r + (c.slot ? 2 * r * len : 0);
    const double perimeter = 2 * kPi * r + (c.slot ? 2 * len : 0);
    double amount = drafted_round(area, perimeter, h, c.angle);
    if (!c.slot) {
        // The frustum's own formula.
        const double rr = r - h * std::tan(c.angle * kPi / 180);
        EXPECT_NEAR(amount, kPi * h / 3 * (r * r + r * rr + rr * rr), 1e-9);
    }
    EXPECT_NEAR(volume(), kBlock + (c.pad ? amount : -amount), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Arcs, PocketPadRound,
                         ::testing::Values(RoundCase{"PocketCircle", false, false, 0},
                                           RoundCase{"PocketCircleDrafted", false, false, 10},
                                           RoundCase{"PocketSlot", false, true, 0},
                                           RoundCase{"PocketSlotDrafted", false, true, 10},
                                           RoundCase{"PadCircle", true, false, 0},
                                           RoundCase{"PadCircleDrafted", true, false, 10},
                                           RoundCase{"PadSlot", true, true, 0},
                                           RoundCase{"PadSlotDrafted", true, true, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Two outlines of as many curves: each curve is ruled to its partner, so a
// circle of 7.5 over one of 4 makes the cone's frustum, and a slot over a
// slot of the same shape scaled about its middle makes the prismatoid
// h / 3 (A + a + sqrt(A a)). The second slot is given from another curve
// and the other way round: the pairing finds the curves that lie over
// each other. Two circles that start at different angles are ruled
// without a twist (a twist of the rulings would make a smaller solid).
struct PairedCase {
    const char* name;
    bool pad;
    bool slot;
    double lower_start = 0;  // where the second circle starts, radians
    int lower_arcs = 1;      // the second circle given as this many arcs
};

class PocketPadPaired : public PocketPadArcs, public ::testing::WithParamInterface<PairedCase> {};

TEST_P(PocketPadPaired, RulesEachCurveToItsPartner) {
    const PairedCase& c = GetParam();
    const double big = 7.5, small = 4, h = 10;
    const double far_z = c.pad ? 30 : 10;
    target_plane(far_z);
    static std::array<tag, 4> lower_curves;
    static KX_MODL_general_curves lower{};
    // A slot of half width r and straight length 2 r about (50, 25).
    const auto slot = [&](double r, double z) {
        const double len = 2 * r;
        return std::array<tag, 4>{line(50 - len / 2, 25 - r, z, 50 + len / 2, 25 - r, z),
                                  arc(50 + len / 2, 25, -kPi / 2, kPi / 2, r, z),
                                  line(50 + len / 2, 25 + r, z, 50 - len / 2, 25 + r, z),
                                  arc(50 - len / 2, 25, kPi / 2, 3 * kPi / 2, r, z)};
    };
    double amount = 0;
    if (c.slot) {
        round = slot(big, 20);
        round_outline = KX_MODL_general_curves{4, round.data(), 0, nullptr};
        const std::array<tag, 4> s = slot(small, far_z);
        lower_curves = {s[2], s[1], s[0], s[3]};
        lower = KX_MODL_general_curves{4, lower_curves.data(), 0, nullptr};
        const double a1 = kPi * big * big + 4 * big * big, a2 = kPi * small * small + 4 * small * small;
        amount = h / 3 * (a1 + a2 + std::sqrt(a1 * a2));
    } else {
        round[0] = arc(50, 25, 0, 2 * kPi, big);
        round_outline = KX_MODL_general_curves{1, round.data(), 0, nullptr};
        // Outlines of different curve counts are cut where either has a
        // curve end, so the arcs stay arcs.
        const double step = 2 * kPi / c.lower_arcs;
        for (int k = 0; k < c.lower_arcs; ++k)
            lower_curves[static_cast<std::size_t>(k)] =
                arc(50, 25, c.lower_start + k * step, c.lower_start + (k + 1) * step, small, far_z);
        lower = KX_MODL_general_curves{c.lower_arcs, lower_curves.data(), 0, nullptr};
        amount = kPi * h / 3 * (big * big + big * small + small * small);
    }
    two(&round_outline, &lower);
    tag made = NULL_TAG;
    ASSERT_EQ(create(c.pad, &made), 0);
    // The kernel's own rounding over a body of 1e5 (polygons would miss
    // by whole units).
    EXPECT_NEAR(volume(), kBlock + (c.pad ? amount : -amount), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(TwoOutlines, PocketPadPaired,
                         ::testing::Values(PairedCase{"PocketCircles", false, false},
                                           PairedCase{"PadCircles", true, false},
                                           PairedCase{"PocketCirclesStartedElsewhere", false, false, 2.0},
                                           PairedCase{"PadCirclesStartedElsewhere", true, false, -2.6},
                                           PairedCase{"PocketCircleOverTwoArcs", false, false, 0, 2},
                                           PairedCase{"PadCircleOverThreeArcs", true, false, 0, 3},
                                           PairedCase{"PocketSlotsTurned", false, true},
                                           PairedCase{"PadSlotsTurned", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Sews read back: a sew of sheets answers its target, tools and
// tolerance; a sew of faces the faces it took; a feature of another kind
// leaves every output alone; null outputs are refused by position.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/bodyops/body_ops.h"
#include "host/control/control.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/queries.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/body_ops_fixture.h"
#include "tests/libkxapi/modl/damaged_rows.h"
#include "tests/libkxapi/modl/ff_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/sew_sheets.h"

namespace {

using kxtest::face_at;
using kxtest::kernel_block;
using kxtest::square_sheet;
using ff_test::Strings;

// Each test starts from a new session and part holding a 100 x 50 x 20 block at the origin. The
// Curves base supplies the circles and rectangles that the bounded plane tests draw.
class SewParms : public ::testing::Test, protected ff_test::Curves {
protected:
    void SetUp() override {
        ASSERT_EQ(kxtest::fresh_session("sews.prt", &part_), 0);
        use_part(part_);
        const char* sizes[] = {"100", "50", "20"};
        const double origin[] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block_), 0);
        // Sews of faces need the body, while block_ stays the feature tag that serves as a wrong
        // kind.
        body_ = FREC_ask_body(block_);
    }
    // Starts over after each test, so that scripted state, open parts and tags do not reach the
    // next one.
    void TearDown() override { kxtest::fresh_process(); }

    // The vectors are taken by value because the call wants writable arrays. The list of made
    // objects is deleted here and the feature alone is handed back; it stays NULL_TAG if the call
    // writes none, so callers check it before going on.
    static tag sew(std::vector<tag> targets, std::vector<tag> tools, double tolerance) {
        tag_list* made = nullptr;
        tag feature = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_sew(0, static_cast<int>(targets.size()), targets.data(),
                                     static_cast<int>(tools.size()), tools.data(), tolerance, 0, &made, &feature),
                  0);
        KX_MODL_delete_list(&made);
        return feature;
    }
    // A sew of faces: the end face of the block against a block beside it.
    tag face_sew(tag* target_face, tag* tool_face) {
        // The second block starts at x = 100, where the first one ends, so the two faces picked at
        // x = 100 lie on each other and can be sewn within 0.002.
        const tag tool = kernel_block({100, 0, 0}, {20, 50, 20});
        *target_face = face_at(body_, 0, 100);
        *tool_face = face_at(tool, 0, 100);
        return sew({*target_face}, {*tool_face}, 0.002);
    }

    // block_ is the block's feature and body_ the body it made.
    unsigned int part_ = 0, block_ = 0;
    tag body_ = NULL_TAG;
};

TEST_F(SewParms, SheetSewAnswersItsTargetToolsAndTolerance) {
    const kxtest::SewSheets sheets = kxtest::sew_sheets();
    const tag target = sheets.target, a = sheets.tools[0], b = sheets.tools[1];
    // The tolerance differs from the values used by the other helpers, so a default answered in
    // its place would be noticed.
    const tag feature = sew({target}, {a, b}, 0.005);
    ASSERT_NE(feature, NULL_TAG);
    tag body = NULL_TAG, *tools = nullptr;
    int n = 0;
    double tolerance = 0;
    ASSERT_EQ(KX_MODL_ask_sew_sheet_body(feature, &body, &n, &tools, &tolerance), 0);
    EXPECT_EQ(body, target);
    ASSERT_EQ(n, 2);
    // The tools are answered in the order they were given to the sew.
    EXPECT_EQ(tools[0], a);
    EXPECT_EQ(tools[1], b);
    EXPECT_DOUBLE_EQ(tolerance, 0.005);
    KX_free(tools);
    // A frame depth of zero shows that the query closed whatever error frames it opened.
    EXPECT_EQ(host::control::frame_depth(), 0);
}

// One call makes two sew features on the same target. Each must answer its own tool and not both.
TEST_F(SewParms, MultipleSewsAnswerOneToolEach) {
    const kxtest::SewSheets sheets = kxtest::sew_sheets();
    const tag target = sheets.target, a = sheets.tools[0], b = sheets.tools[1];
    tag_list *sews = nullptr, *bodies = nullptr;
    ASSERT_EQ(KX_MODL_create_multiple_sews(target, a, NULL_TAG, b, NULL_TAG, &sews, &bodies), 0);
    const tag expected[] = {a, b};
    // The list of sews follows the order of the tools, so entry 0 is checked against a and entry 1
    // against b.
    for (int i = 0; i < 2; ++i) {
        tag feature = NULL_TAG, body = NULL_TAG, *tools = nullptr;
        KX_MODL_ask_list_item(sews, i, &feature);
        int n = 0;
        double tolerance = 0;
        ASSERT_EQ(KX_MODL_ask_sew_sheet_body(feature, &body, &n, &tools, &tolerance), 0);
        EXPECT_EQ(body, target);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(tools[0], expected[i]);
        // The create call was given no tolerance, so the check asks for a positive one and not for
        // a certain value.
        EXPECT_GT(tolerance, 0);
        KX_free(tools);
    }
    // Both lists belong to the caller and are deleted separately.
    KX_MODL_delete_list(&sews);
    KX_MODL_delete_list(&bodies);
}

TEST_F(SewParms, FaceSewAnswersTheFacesItTook) {
    tag target_face = NULL_TAG, tool_face = NULL_TAG;
    const tag feature = face_sew(&target_face, &tool_face);
    ASSERT_NE(feature, NULL_TAG);
    // Starting at -1 means a count the query failed to write cannot pass for a real one.
    int n_targets = -1, n_tools = -1;
    tag *targets = nullptr, *tools = nullptr;
    double tolerance = 0;
    ASSERT_EQ(KX_MODL_ask_sew_solid_body(feature, &n_targets, &targets, &n_tools, &tools, &tolerance), 0);
    ASSERT_EQ(n_targets, 1);
    ASSERT_EQ(n_tools, 1);
    EXPECT_EQ(targets[0], target_face);
    EXPECT_EQ(tools[0], tool_face);
    // The tolerance is the one fixed in face_sew.
    EXPECT_DOUBLE_EQ(tolerance, 0.002);
    KX_free(targets);
    KX_free(tools);
}

TEST_F(SewParms, FaceSewOfInstancesAnswersTheFacesItTook) {
    // The host keeps the faces of a sew of instance faces apart; the query
    // hands them out all the same.
    const tag tool = kernel_block({100, 0, 0}, {20, 50, 20});
    const tag target_face = face_at(body_, 0, 100), tool_face = face_at(tool, 0, 100);
    int bodies = 0, targets_list = 0, tools_list = 0, results = 0;
    // The host call takes its input as kernel lists: both bodies in the first, one face each in
    // the next two, and an empty list for results.
    KI_crlist(KI_LIST_KERNEL, &bodies);
    KI_crlist(KI_LIST_KERNEL, &targets_list);
    KI_crlist(KI_LIST_KERNEL, &tools_list);
    KI_crlist(KI_LIST_KERNEL, &results);
    KI_pttgli(bodies, 0, 1, host::kernel::entity_of(body_));
    KI_pttgli(bodies, 0, 1, host::kernel::entity_of(tool));
    KI_pttgli(targets_list, 0, 1, host::kernel::entity_of(target_face));
    KI_pttgli(tools_list, 0, 1, host::kernel::entity_of(tool_face));
    unsigned int feature = 0;
    ASSERT_EQ(SEW_create_frec(0.001, 0, 1, bodies, targets_list, tools_list, results, &feature), 0);
    // The lists are deleted before the query runs, so the faces it answers must come from the
    // feature itself.
    for (int list : {bodies, targets_list, tools_list, results}) {
        int ifail = 0;
        KI_delist(&list, &ifail);
    }
    // Makes sure this really is an instance sew; otherwise the checks below would quietly repeat
    // the ordinary sew of faces.
    ASSERT_EQ(SEW_is_instance_sew(feature), 1);
    int n_targets = 0, n_tools = 0;
    tag *targets = nullptr, *tools = nullptr;
    double tolerance = 0;
    ASSERT_EQ(KX_MODL_ask_sew_solid_body(feature, &n_targets, &targets, &n_tools, &tools, &tolerance), 0);
    ASSERT_EQ(n_targets, 1);
    ASSERT_EQ(n_tools, 1);
    EXPECT_EQ(targets[0], target_face);
    EXPECT_EQ(tools[0], tool_face);
    EXPECT_DOUBLE_EQ(tolerance, 0.001);
    KX_free(targets);
    KX_free(tools);
}

// Each query is asked about the other kind of sew, about a block and about NULL_TAG, and after
// each call every output must still hold its filler.
TEST_F(SewParms, AnotherKindLeavesEveryOutputAlone) {
    tag target_face = NULL_TAG, tool_face = NULL_TAG;
    const tag face_sew_feature = face_sew(&target_face, &tool_face);
    const tag sheet_sew = sew({square_sheet(2, 0)}, {square_sheet(0, 0)}, 0.001);
    // A pointer value no allocation would give. It is only compared and never followed.
    tag* const untouched = reinterpret_cast<tag*>(0x10);
    struct Row {
        tag feature;
        int code;
    };
    // A sew of faces and a block are no sews of sheets; a dead tag is the
    // host's error.
    for (const Row& r : {Row{face_sew_feature, 875004}, Row{block_, 875004}, Row{NULL_TAG, HOST_ERR_DEAD_TAG}}) {
        tag body = 7, *tools = untouched;
        int n = -1;
        double tolerance = -1;
        EXPECT_EQ(KX_MODL_ask_sew_sheet_body(r.feature, &body, &n, &tools, &tolerance), r.code);
        EXPECT_EQ(body, 7u);
        EXPECT_EQ(n, -1);
        EXPECT_EQ(tools, untouched);
        EXPECT_EQ(tolerance, -1);
    }
    // The roles are swapped here: the sew of sheets is the wrong kind for the face query.
    for (const Row& r : {Row{sheet_sew, 875004}, Row{block_, 875004}, Row{NULL_TAG, HOST_ERR_DEAD_TAG}}) {
        int n_targets = -1, n_tools = -1;
        tag *targets = untouched, *tools = untouched;
        double tolerance = -1;
        EXPECT_EQ(KX_MODL_ask_sew_solid_body(r.feature, &n_targets, &targets, &n_tools, &tools, &tolerance), r.code);
        EXPECT_EQ(n_targets, -1);
        EXPECT_EQ(n_tools, -1);
        EXPECT_EQ(targets, untouched);
        EXPECT_EQ(tools, untouched);
        EXPECT_EQ(tolerance, -1);
    }
    EXPECT_EQ(host::control::frame_depth(), 0);
}

// The outputs are set to null one at a time while the others stay valid, so each code can be
// traced to one argument. Both queries share the scheme: 1105005 for the second argument, 1105006
// for the third, 1105007 for the fourth, 1105013 for the fifth.
TEST_F(SewParms, NullOutputsAreRefusedByPosition) {
    const tag feature = sew({square_sheet(2, 0)}, {square_sheet(0, 0)}, 0.001);
    tag body = NULL_TAG, *tools = nullptr;
    int n = 0;
    double tolerance = 0;
    EXPECT_EQ(KX_MODL_ask_sew_sheet_body(feature, nullptr, &n, &tools, &tolerance), 1105005);
    EXPECT_EQ(KX_MODL_ask_sew_sheet_body(feature, &body, nullptr, &tools, &tolerance), 1105006);
    EXPECT_EQ(KX_MODL_ask_sew_sheet_body(feature, &body, &n, nullptr, &tolerance), 1105007);
    EXPECT_EQ(KX_MODL_ask_sew_sheet_body(feature, &body, &n, &tools, nullptr), 1105013);
    int n2 = 0;
    tag* faces = nullptr;
    EXPECT_EQ(KX_MODL_ask_sew_solid_body(feature, nullptr, &faces, &n2, &tools, &tolerance), 1105005);
    EXPECT_EQ(KX_MODL_ask_sew_solid_body(feature, &n, nullptr, &n2, &tools, &tolerance), 1105006);
    EXPECT_EQ(KX_MODL_ask_sew_solid_body(feature, &n, &faces, nullptr, &tools, &tolerance), 1105007);
    EXPECT_EQ(KX_MODL_ask_sew_solid_body(feature, &n, &faces, &n2, nullptr, &tolerance), 1105013);
    // Only the face query has a sixth argument, and its code continues the row with 1105014.
    EXPECT_EQ(KX_MODL_ask_sew_solid_body(feature, &n, &faces, &n2, &tools, nullptr), 1105014);
    // Zero calls show that the null checks come before the host is asked anything.
    EXPECT_EQ(host::control::call_count("SEW_ask_sew_sheet_body"), 0);
    EXPECT_EQ(host::control::call_count("SEW_ask_solid_faces"), 0);
    EXPECT_EQ(body, NULL_TAG);
    EXPECT_EQ(tools, nullptr);
    EXPECT_EQ(faces, nullptr);
}

TEST_F(SewParms, UninitialisedCallsAreRefused) {
    // The feature is made first, so the tag belonged to a real sew. After the fresh process the
    // answer is 1105000 and not the code for a dead tag.
    const tag feature = sew({square_sheet(2, 0)}, {square_sheet(0, 0)}, 0.001);
    kxtest::fresh_process();
    tag body = NULL_TAG, *tools = nullptr;
    int n = 0, n2 = 0;
    double tolerance = 0;
    EXPECT_EQ(KX_MODL_ask_sew_sheet_body(feature, &body, &n, &tools, &tolerance), 1105000);
    // One pointer can stand for both arrays here because a refused call writes neither.
    EXPECT_EQ(KX_MODL_ask_sew_solid_body(feature, &n, &tools, &n2, &tools, &tolerance), 1105000);
    EXPECT_EQ(tools, nullptr);
}

// What a sew query answers, as plain values.
struct SewAnswer {
    // Filled for a sew of sheets; a sew of faces leaves it NULL_TAG.
    tag body = NULL_TAG;
    // first holds the target faces and stays empty for a sew of sheets; second holds the tools of
    // either kind.
    std::vector<tag> first, second;
    double tolerance = 0;
};
// The tools are copied out before the block is freed, so the answer outlives the session it was
// read in and can be compared after reopening.
SewAnswer sheet_answer(tag feature) {
    SewAnswer a;
    tag* tools = nullptr;
    int n = 0;
    EXPECT_EQ(KX_MODL_ask_sew_sheet_body(feature, &a.body, &n, &tools, &a.tolerance), 0);
    a.second.assign(tools, tools + n);
    KX_free(tools);
    return a;
}
// Both arrays are separate blocks, so each is copied and then freed. The body keeps its NULL_TAG,
// since this query has none to give.
SewAnswer face_answer(tag feature) {
    SewAnswer a;
    tag *targets = nullptr, *tools = nullptr;
    int n_targets = 0, n_tools = 0;
    EXPECT_EQ(KX_MODL_ask_sew_solid_body(feature, &n_targets, &targets, &n_tools, &tools, &a.tolerance), 0);
    a.first.assign(targets, targets + n_targets);
    a.second.assign(tools, tools + n_tools);
    KX_free(targets);
    KX_free(tools);
    return a;
}
// The answer with the objects as the reopened part names them: what the
// sew consumed was not saved and comes back as NULL_TAG.
SewAnswer mapped(const SewAnswer& a, const std::map<unsigned int, unsigned int>& read) {
    // The count is tested first because at() throws for a tag that was not saved.
    const auto map = [&](tag t) { return read.count(t) ? read.at(t) : NULL_TAG; };
    SewAnswer out = a;
    // An answer without a body stays without one and is not looked up.
    out.body = a.body == NULL_TAG ? NULL_TAG : map(a.body);
    for (tag& t : out.first) t = map(t);
    for (tag& t : out.second) t = map(t);
    return out;
}
// Tags must match exactly and in order; the tolerance may differ by the few last-place units that
// EXPECT_DOUBLE_EQ allows.
void expect_same(const SewAnswer& got, const SewAnswer& want) {
    EXPECT_EQ(got.body, want.body);
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.second, want.second);
    EXPECT_DOUBLE_EQ(got.tolerance, want.tolerance);
}

TEST_F(SewParms, SewsAnswerTheSameAfterReopening) {
    const tag target = square_sheet(2, 0), kept_tool = square_sheet(0, 0);
    const tag sheet_sew = sew({target}, {kept_tool}, 0.005);
    tag target_face = NULL_TAG, tool_face = NULL_TAG;
    const tag faces_sew = face_sew(&target_face, &tool_face);
    // Read before reopening, because the old tags mean nothing in the new session.
    const SewAnswer sheet = sheet_answer(sheet_sew), faces = face_answer(faces_sew);
    // Guards the later comparison: two empty answers would also be equal.
    ASSERT_EQ(sheet.second.size(), 1u);
    ASSERT_EQ(faces.first.size(), 1u);
    // The lambda gives reopen_part a fresh process to read the file in. The map leads from each
    // old tag to the new one.
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { kxtest::fresh_process(); });
    const tag sheet_again = read.at(sheet_sew), faces_again = read.at(faces_sew);
    const SewAnswer sheet_want = mapped(sheet, read), faces_want = mapped(faces, read);
    // The target must survive the save. Without this check a lost target would map to NULL_TAG and
    // could match an equally empty answer.
    EXPECT_NE(sheet_want.body, NULL_TAG);
    expect_same(sheet_answer(sheet_again), sheet_want);
    expect_same(face_answer(faces_again), faces_want);
    // Each kind still refuses the other's query.
    tag body = 7, *tools = nullptr;
    int n = -1;
    double tolerance = -1;
    EXPECT_EQ(KX_MODL_ask_sew_sheet_body(faces_again, &body, &n, &tools, &tolerance), 875004);
    // The update makes the sew of faces again; the answers stay.
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    expect_same(sheet_answer(sheet_again), sheet_want);
    expect_same(face_answer(faces_again), faces_want);
    // Saving and updating must not turn an ordinary sew of faces into an instance sew.
    EXPECT_EQ(SEW_is_instance_sew(faces_again), 0);
}

// The sewn sheet's area, face and edge count.
struct Sheet {
    double area = 0;
    std::size_t faces = 0, edges = 0;
};
// Measures the body as the kernel holds it now, so the result shows what a rebuild did and not
// what the feature recorded. Call it again after each update.
Sheet sheet_of(tag body) {
    const int entity = host::kernel::entity_of(body);
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(entity, p);
    return {p[ZQ_MP_AREA], host::kernel::faces_of(entity).size(), host::kernel::edges_of(entity).size()};
}

// Bounded planes of 10 x 10 with a hole of radius 2 and of 7 x 10 beside
// it, sewn: read back in a fresh process, the sew is made again with its
// sheet, is left out and back in, and follows the hole's circle.
TEST_F(SewParms, SewOfFeatureSheetsIsMadeAgainWithItsSheetAfterReopening) {
    // The circle's tag is kept because the last step edits it through the reopened part.
    const tag hole = circle(4, 5, -30, 2);
    Strings first({rectangle(0, 0, 10, 10, -30), {hole}}), second({rectangle(10, 0, 17, 10, -30)});
    double tolerances[3] = {0.001, 0.5, 0.02};
    tag a = NULL_TAG, b = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_bplane(&first, tolerances, &a), 0);
    ASSERT_EQ(KX_MODL_create_bplane(&second, tolerances, &b), 0);
    const tag target = FREC_ask_body(a), tool = FREC_ask_body(b);
    const tag feature = sew({target}, {tool}, 0.001);
    ASSERT_NE(feature, NULL_TAG);
    const Sheet made = sheet_of(target);
    // The two rectangles cover 100 + 70 = 170, and the hole of radius 2 takes away 4 pi.
    EXPECT_NEAR(made.area, 170 - 4 * std::numbers::pi, 1e-6);
    const SewAnswer answer = sheet_answer(feature);
    ASSERT_EQ(answer.second.size(), 1u);
    int sheet_type = 0;
    ASSERT_EQ(KX_MODL_ask_body_type(target, &sheet_type), 0);

    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { kxtest::fresh_process(); });
    const tag again = read.at(feature), body = read.at(target);
    // Compares area, face count, edge count and the query's answer with the values from before the
    // save. It captures by reference and measures anew on each call.
    const auto expect_as_made = [&] {
        const Sheet now = sheet_of(body);
        EXPECT_NEAR(now.area, made.area, 1e-6);
        EXPECT_EQ(now.faces, made.faces);
        EXPECT_EQ(now.edges, made.edges);
        expect_same(sheet_answer(again), mapped(answer, read));
    };
    int type = 0;
    ASSERT_EQ(KX_MODL_ask_body_type(body, &type), 0);
    // The sewn result must still be the same type of body as before the save.
    EXPECT_EQ(type, sheet_type);
    expect_as_made();
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    expect_as_made();
    // Left out, the first sheet is alone; back in, sewn as made.
    ASSERT_EQ(FREC_set_suppressed(again, 1), 0);
    // The suppress flag is followed by an update before the sheet is measured, since the update is
    // what rebuilds the body.
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(sheet_of(body).area, 100 - 4 * std::numbers::pi, 1e-6);
    ASSERT_EQ(FREC_set_suppressed(again, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    expect_as_made();
    // The hole grows to 3.5: the sewn sheet loses pi (3.5^2 - 2^2).
    arc_data d{};
    // The arc is read in full first, so that changing the radius leaves its centre, plane and
    // angles alone.
    ASSERT_EQ(KX_CURVE_ask_arc_data(read.at(hole), &d), 0);
    d.radius = 3.5;
    ASSERT_EQ(KX_CURVE_edit_arc_data(read.at(hole), &d), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    const Sheet grown = sheet_of(body);
    // The new hole takes 3.5 * 3.5 = 12.25 pi from the 170. The face and edge counts stay, as only
    // the size of the hole changed.
    EXPECT_NEAR(grown.area, 170 - 12.25 * std::numbers::pi, 1e-6);
    EXPECT_EQ(grown.faces, made.faces);
    EXPECT_EQ(grown.edges, made.edges);
    expect_same(sheet_answer(again), mapped(answer, read));
}

// The sew follows its tools: a bounded plane of 10 x 10 with a hole of
// radius 2 sewn with two beside it, one of 10 x 4 and one of 7 x 10 with
// a hole of radius 1.5 of its own. The second tool's hole grows to 2.5,
// then (after save and reopen) to 3; at each update the sew takes that
// tool made again, the other sheets as they were.
TEST_F(SewParms, SewTakesItsToolMadeAgainAlsoAfterReopening) {
    constexpr double kPi = std::numbers::pi;
    // The centre leaves room to grow: at radius 3 the circle spans x from 10.5 to 16.5 and y from
    // 1 to 7, still inside the rectangle from (10, 0) to (17, 10).
    const tag tool_hole = circle(13.5, 4, -30, 1.5);
    Strings first({rectangle(0, 0, 10, 10, -30), {circle(4, 5, -30, 2)}}), strip({rectangle(0, 10, 10, 14, -30)}),
        second({rectangle(10, 0, 17, 10, -30), {tool_hole}});
    double tolerances[3] = {0.001, 0.5, 0.02};
    tag a = NULL_TAG, c = NULL_TAG, b = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_bplane(&first, tolerances, &a), 0);
    ASSERT_EQ(KX_MODL_create_bplane(&strip, tolerances, &c), 0);
    ASSERT_EQ(KX_MODL_create_bplane(&second, tolerances, &b), 0);
    const tag target = FREC_ask_body(a);
    // The tool that will change is given second, so the update must find the right one among
    // several and keep the order.
    const tag feature = sew({target}, {FREC_ask_body(c), FREC_ask_body(b)}, 0.001);
    ASSERT_NE(feature, NULL_TAG);
    const Sheet made = sheet_of(target);
    // The rectangles add up to 100 + 40 + 70 = 210. The holes take 4 pi from the target and 1.5 *
    // 1.5 = 2.25 pi from the second tool.
    EXPECT_NEAR(made.area, 210 - 4 * kPi - 2.25 * kPi, 1e-6);
    EXPECT_EQ(made.faces, 3u);
    const SewAnswer answer = sheet_answer(feature);
    // Edits the radius and updates in one step. A failed ASSERT leaves only this lambda, not the
    // test, so the area check after each call is still needed to see the effect.
    const auto grow = [](tag hole, double radius) {
        arc_data d{};
        ASSERT_EQ(KX_CURVE_ask_arc_data(hole, &d), 0);
        d.radius = radius;
        ASSERT_EQ(KX_CURVE_edit_arc_data(hole, &d), 0);
        ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    };
    grow(tool_hole, 2.5);
    Sheet now = sheet_of(target);
    // Just the tool's share changes, from 2.25 pi to 2.5 * 2.5 = 6.25 pi; the target's 4 pi stays.
    EXPECT_NEAR(now.area, 210 - 4 * kPi - 6.25 * kPi, 1e-6);
    EXPECT_EQ(now.faces, made.faces);
    EXPECT_EQ(now.edges, made.edges);
    // No mapping is needed here, because the part has not been reopened and the tags are
    // unchanged.
    expect_same(sheet_answer(feature), answer);
    // An update without changes leaves it.
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(sheet_of(target).area, 210 - 4 * kPi - 6.25 * kPi, 1e-6);

    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { kxtest::fresh_process(); });
    const tag body = read.at(target);
    // Measured before the update to check the sheet as it was read, and again after it to check
    // the sheet as it was rebuilt.
    EXPECT_NEAR(sheet_of(body).area, 210 - 4 * kPi - 6.25 * kPi, 1e-6);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(sheet_of(body).area, 210 - 4 * kPi - 6.25 * kPi, 1e-6);
    // The circle is reached through its new tag, which proves that the link from curve to tool to
    // sew was restored with the part.
    grow(read.at(tool_hole), 3);
    now = sheet_of(body);
    EXPECT_NEAR(now.area, 210 - 4 * kPi - 9 * kPi, 1e-6);
    EXPECT_EQ(now.faces, made.faces);
    EXPECT_EQ(now.edges, made.edges);
    // answer dates from before both edits, so the feature must still name the same target and
    // tools after being rebuilt twice.
    expect_same(sheet_answer(read.at(feature)), mapped(answer, read));
}

// Parts saved while a sew of sheets was a record without a body of its own
// (the kernel's sew step only in the body's steps) still open with the
// sheet sewn.
TEST_F(SewParms, SheetSewSavedAsARecordWithoutBodyOpens) {
    const tag target = square_sheet(2, 0), tool = square_sheet(0, 0);
    const int sheet = host::kernel::entity_of(tool);
    // The sew is done directly in the kernel, outside any feature, to imitate such a part. The
    // record made next refers to the target but holds no sew data of its own.
    ZQ_BODY_sew(host::kernel::entity_of(target), 1, &sheet, 0.005);
    const tag feature = host::feature::create(part_, "SEW", {}, {target});
    const double area = sheet_of(target).area;
    // 200 is the area of both sheets together, so the target already holds the tool before the
    // part is saved.
    EXPECT_NEAR(area, 200, 1e-6);
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { kxtest::fresh_process(); });
    // Checked first because read.at would throw if the record had been dropped on opening.
    ASSERT_TRUE(read.count(feature));
    EXPECT_NE(host::feature::find(read.at(feature)), nullptr);
    EXPECT_NEAR(sheet_of(read.at(target)).area, area, 1e-6);
}

// Two cases share one saved part: rows with damaged bytes must be refused, while a part without
// the section must still open.
TEST_F(SewParms, FilesWithoutSewRowsOpenAndDamagedRowsAreRefused) {
    const tag sheet_sew = sew({square_sheet(2, 0)}, {square_sheet(0, 0)}, 0.005);
    namespace pf = host::part_file;
    pf::Image image;
    const std::string rows = kxtest::section_payload(part_, "SEWS", image);
    // The damage below reaches byte 28, the last of the four bytes at offset 25, so the payload
    // must hold at least 29 bytes.
    ASSERT_GE(rows.size(), 29u);
    // The first row: its number, then flags, tolerance, target, tools.
    const std::string own = rows.substr(4, 4), target = rows.substr(21, 4);
    // Each entry gives a name, the section, a byte offset, the bytes expected there and the bytes
    // to put in. The flags take one byte at 12, the tolerance eight at 13, the target four at 21
    // and the tool count four at 25.
    const kxtest::RowDamage damages[] = {
        {"flags out of range", "SEWS", 12, std::string(1, '\0'), std::string(1, '\x09')},
        {"a tolerance that is not a number", "SEWS", 13, kxtest::f64_bytes(0.005), kxtest::f64_bytes(NAN)},
        {"a negative tolerance", "SEWS", 13, kxtest::f64_bytes(0.005), kxtest::f64_bytes(-1)},
        {"a target that is the feature", "SEWS", 21, target, own},
        {"tools beyond the row", "SEWS", 25, rows.substr(25, 4), kxtest::le32(1000)},
    };
    kxtest::expect_damaged_rows_refused(part_, damages);
    // Works on a copy with the whole section removed, which differs from an empty or damaged
    // section.
    pf::Image old = image;
    std::erase_if(old.sections, [](const auto& s) { return s.first == "SEWS"; });
    int code = -1;
    const tag opened = pf::apply(old, "sews.old.prt", &code);
    ASSERT_NE(opened, NULL_TAG) << code;
    // The part was opened from an image without a map of tags, so the feature is found again by
    // its display name.
    const tag again = FREC_ask_frec_from_name(opened, host::feature::display_name(sheet_sew).c_str());
    ASSERT_NE(again, NULL_TAG);
    tag body = NULL_TAG, *tools = nullptr;
    int n = 0;
    double tolerance = 0;
    // The feature itself is there, but without its row it has no target or tools to answer, so the
    // query refuses it as it would another kind.
    EXPECT_EQ(KX_MODL_ask_sew_sheet_body(again, &body, &n, &tools, &tolerance), 875004);
}

}  // namespace

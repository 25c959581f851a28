// Edits of sews: a sew of six sheets loses a tool and becomes a sheet, an
// open one gains its lid and becomes a solid, a new tolerance is kept; an
// edit that changes nothing logs nothing; the checks; and the temporary
// mark when a host step fails.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/bodyops/body_ops.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/body_ops_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/sew_sheets.h"

namespace {

using kxtest::face_at;
using kxtest::kernel_block;
using kxtest::square_sheet;

class SewEdit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kxtest::fresh_session("sew_edits.prt", &part_), 0);
        // The faces of the cube [0, 10]^3: the target on z = 0, its sides,
        // and the lid on z = 10.
        target_ = square_sheet(2, 0);
        sides_ = {square_sheet(0, 0), square_sheet(1, 0), square_sheet(0, 10), square_sheet(1, 10)};
        lid_ = square_sheet(2, 10);
    }
    void TearDown() override { kxtest::fresh_process(); }

    static tag sew(tag target, std::vector<tag> tools, double tolerance) {
        tag_list* made = nullptr;
        tag feature = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_sew(0, 1, &target, static_cast<int>(tools.size()), tools.data(), tolerance, 0, &made,
                                     &feature),
                  0);
        KX_MODL_delete_list(&made);
        return feature;
    }
    struct Asked {
        tag target = NULL_TAG;
        std::vector<tag> tools;
        double tolerance = 0;
    };
    static Asked ask(tag feature) {
        Asked a;
        int n = 0;
        tag* tools = nullptr;
        EXPECT_EQ(KX_MODL_ask_sew_sheet_body(feature, &a.target, &n, &tools, &a.tolerance), 0);
        a.tools.assign(tools, tools + n);
        KX_free(tools);
        return a;
    }
    static int body_type(tag body) {
        int type = 0;
        EXPECT_EQ(KX_MODL_ask_body_type(body, &type), 0);
        return type;
    }
    static int face_count(tag body) {
        return static_cast<int>(host::kernel::faces_of(host::kernel::entity_of(body)).size());
    }
    static std::vector<double> props(tag body) {
        std::vector<double> p(ZQ_MP_COUNT);
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p.data());
        return p;
    }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1) + UNDO_JQ_ask_number_of_marks(0); }
    std::vector<tag> with(std::vector<tag> a, std::vector<tag> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    unsigned int part_ = 0;
    tag target_ = NULL_TAG, lid_ = NULL_TAG;
    std::vector<tag> sides_;
};

TEST_F(SewEdit, ASewOfSixSheetsLosesItsLidAndBecomesASheet) {
    const std::vector<tag> all = with(sides_, {lid_});
    const tag feature = sew(target_, all, 0.01);
    ASSERT_EQ(body_type(target_), 5601);
    ASSERT_EQ(KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 4, sides_.data(), 0.025), 0);
    Asked a = ask(feature);
    EXPECT_EQ(a.tools, sides_);
    EXPECT_DOUBLE_EQ(a.tolerance, 0.025);
    EXPECT_EQ(a.target, target_);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(body_type(target_), 5602);
    EXPECT_EQ(face_count(target_), 5);
    // Five squares of side 10; the lid came back as a sheet of its own: the
    // part holds the open box and one square.
    EXPECT_NEAR(props(target_)[ZQ_MP_AREA], 500, 1e-6);
    int n_bodies = 0;
    for (tag b = NULL_TAG; KX_OBJ_cycle_objs_in_part(part_, 70, &b) == 0 && b != NULL_TAG;)
        if (int type = 0, subtype = -1; KX_OBJ_ask_type_and_subtype(b, &type, &subtype) == 0 && subtype == 0 &&
                                         b != target_) {
            ++n_bodies;
            EXPECT_EQ(body_type(b), 5602);
            EXPECT_NEAR(props(b)[ZQ_MP_AREA], 100, 1e-6);
        }
    EXPECT_EQ(n_bodies, 1);
    EXPECT_DOUBLE_EQ(ask(feature).tolerance, 0.025);
}

TEST_F(SewEdit, AnOpenBoxGainsItsLidAndBecomesASolid) {
    const tag feature = sew(target_, {sides_[0], sides_[2]}, 0.01);
    ASSERT_EQ(body_type(target_), 5602);
    // Two sides taken off and three sheets added, in one edit: the tools
    // are those kept, then those added, in the order given.
    const std::vector<tag> given = {sides_[1], lid_, sides_[3], sides_[0], sides_[2]};
    ASSERT_EQ(KX_MODL_edit_sew_sheet_body(feature, target_, 5, const_cast<tag*>(given.data()), 0.01), 0);
    EXPECT_EQ(ask(feature).tools, (std::vector<tag>{sides_[0], sides_[2], sides_[1], lid_, sides_[3]}));
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(body_type(target_), 5601);
    EXPECT_EQ(face_count(target_), 6);
    // As much as the six sheets sewn at once (the kernel's sense of the
    // closed shell included).
    const double volume = props(target_)[ZQ_MP_VOLUME];
    EXPECT_NEAR(std::fabs(volume), 1000, 1e-6);
    const tag again = square_sheet(2, 0);
    std::vector<tag> six;
    for (auto [axis, at] : {std::pair{0, 0.0}, {1, 0.0}, {0, 10.0}, {1, 10.0}, {2, 10.0}}) six.push_back(square_sheet(axis, at));
    sew(again, six, 0.01);
    EXPECT_NEAR(props(again)[ZQ_MP_VOLUME], volume, 1e-6);
}

// Another target takes the sew: its body gains it (with a sheet added in
// the same edit the box closes on it), the old target's body loses it and
// is its one square again; a part file keeps both.
TEST_F(SewEdit, AnotherTargetTakesTheSewAndTheOldOneLosesIt) {
    const tag feature = sew(target_, sides_, 0.01);
    ASSERT_EQ(face_count(target_), 5);
    const tag bottom = square_sheet(2, 0);
    const std::vector<tag> given = with(sides_, {bottom});
    ASSERT_EQ(KX_MODL_edit_sew_sheet_body(feature, lid_, 5, const_cast<tag*>(given.data()), 0.02), 0);
    EXPECT_EQ(marks(), 0);
    Asked a = ask(feature);
    EXPECT_EQ(a.target, lid_);
    EXPECT_EQ(a.tools, given);
    EXPECT_DOUBLE_EQ(a.tolerance, 0.02);
    ASSERT_EQ(KX_MODL_update(), 0);
    // The lid and five sheets: the cube of side 10; the old target is the
    // square on z = 0 alone.
    const auto check = [&](tag new_target, tag old_target, const char* when) {
        EXPECT_EQ(body_type(new_target), 5601) << when;
        EXPECT_EQ(face_count(new_target), 6) << when;
        EXPECT_NEAR(std::fabs(props(new_target)[ZQ_MP_VOLUME]), 1000, 1e-6) << when;
        EXPECT_EQ(body_type(old_target), 5602) << when;
        EXPECT_EQ(face_count(old_target), 1) << when;
        EXPECT_NEAR(props(old_target)[ZQ_MP_AREA], 100, 1e-6) << when;
    };
    check(lid_, target_, "after the update");
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { kxtest::fresh_process(); });
    const tag new_target = read.at(lid_), old_target = read.at(target_);
    ASSERT_EQ(KX_MODL_update(), 0);
    check(new_target, old_target, "after reopening");
    EXPECT_EQ(ask(read.at(feature)).target, new_target);
}

TEST_F(SewEdit, AnUnchangedSewChangesNothingAndLogsNothing) {
    const tag feature = sew(target_, sides_, 0.01);
    struct Row {
        const char* what;
        tag target;
        double tolerance;
        bool logs;
    };
    const Row rows[] = {
        {"the same tools and tolerance", NULL_TAG, 0.01, false},
        {"its own target", target_, 0.01, false},
        {"a tolerance within 1e-10", NULL_TAG, 0.01 + 0.5e-10, false},
        {"a tolerance 2e-10 off", NULL_TAG, 0.01 + 2e-10, true},
    };
    for (const Row& r : rows) {
        const std::string before = host::control::model_fingerprint();
        host::control::set_journal(true);
        host::control::clear_journal();
        ASSERT_EQ(KX_MODL_edit_sew_sheet_body(feature, r.target, 4, sides_.data(), r.tolerance), 0) << r.what;
        EXPECT_EQ(host::control::call_count("UPDATE_log_object_to_update"), r.logs ? 1 : 0) << r.what;
        EXPECT_EQ(host::control::call_count("CMERR_set_temp_undo_mark"), 1) << r.what;
        host::control::set_journal(false);
        if (!r.logs) {
            EXPECT_EQ(host::control::model_fingerprint(), before) << r.what;
        }
        EXPECT_EQ(marks(), 0) << r.what;
    }
}

TEST_F(SewEdit, EveryCheckCode) {
    const tag feature = sew(target_, sides_, 0.01);
    const tag other = square_sheet(2, 30);
    const tag block = kernel_block({40, 0, 0}, {5, 6, 7});
    tag target_face = face_at(block, 0, 45);
    const tag tool_block = kernel_block({45, 0, 0}, {5, 6, 7});
    tag tool_face = face_at(tool_block, 0, 45);
    tag_list* made = nullptr;
    tag faces = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_sew(1, 1, &target_face, 1, &tool_face, 0.01, 0, &made, &faces), 0);
    KX_MODL_delete_list(&made);
    std::vector<tag> with_target = with(sides_, {target_});
    std::vector<tag> twice = with(sides_, {other, other});
    struct Row {
        const char* what;
        int got;
        int code;
    };
    const Row rows[] = {
        {"sheets: count below 0", KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, -1, sides_.data(), 0.01), 1105006},
        {"sheets: no tools for a count", KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 2, nullptr, 0.01), 1105007},
        {"sheets: a sew of faces", KX_MODL_edit_sew_sheet_body(faces, NULL_TAG, 4, sides_.data(), 0.01), 875004},
        {"sheets: a solid as target", KX_MODL_edit_sew_sheet_body(feature, block, 4, sides_.data(), 0.01), 670533},
        {"sheets: a tool as target", KX_MODL_edit_sew_sheet_body(feature, sides_[1], 4, sides_.data(), 0.01), 670533},
        {"sheets: no tools left", KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 0, nullptr, 0.01), 670533},
        {"sheets: the target as a tool",
         KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 5, with_target.data(), 0.01), 670533},
        {"sheets: a sheet twice", KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 6, twice.data(), 0.01), 670533},
        {"sheets: a tolerance of 0", KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 4, sides_.data(), 0), 670533},
        {"faces: count below 0", KX_MODL_edit_sew_solid_body(faces, -1, &target_face, 0, nullptr, 0.01), 1105005},
        {"faces: no faces for a count", KX_MODL_edit_sew_solid_body(faces, 1, nullptr, 0, nullptr, 0.01), 1105006},
        {"faces: tool count below 0", KX_MODL_edit_sew_solid_body(faces, 0, nullptr, -2, &tool_face, 0.01), 1105007},
        {"faces: no tool faces", KX_MODL_edit_sew_solid_body(faces, 0, nullptr, 1, nullptr, 0.01), 1105013},
        {"faces: a sew of sheets", KX_MODL_edit_sew_solid_body(feature, 0, nullptr, 0, nullptr, 0.01), 875004},
        {"faces: other faces", KX_MODL_edit_sew_solid_body(faces, 1, &tool_face, 0, nullptr, 0.01), 670533},
        {"faces: the same faces", KX_MODL_edit_sew_solid_body(faces, 1, &target_face, 1, &tool_face, 0.01), 0},
        {"faces: a tolerance of 0", KX_MODL_edit_sew_solid_body(faces, 0, nullptr, 0, nullptr, 0), 670533},
        // The feature answers before the counts and arrays given.
        {"sheets: a sew of faces, count below 0", KX_MODL_edit_sew_sheet_body(faces, NULL_TAG, -1, nullptr, 0.01),
         875004},
        {"sheets: a sew of faces, no tools for a count", KX_MODL_edit_sew_sheet_body(faces, NULL_TAG, 3, nullptr, 0.01),
         875004},
        {"faces: a sew of sheets, count below 0", KX_MODL_edit_sew_solid_body(feature, -1, nullptr, -2, nullptr, 0.01),
         875004},
        {"faces: a sew of sheets, no faces for a count",
         KX_MODL_edit_sew_solid_body(feature, 1, nullptr, 1, nullptr, 0.01), 875004},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.code) << r.what;
    EXPECT_EQ(marks(), 0);
    // A sew of faces takes a new tolerance.
    ASSERT_EQ(KX_MODL_edit_sew_solid_body(faces, 0, nullptr, 0, nullptr, 0.004), 0);
    int n[4] = {};
    unsigned int* a[4] = {};
    double tolerance = 0;
    ASSERT_EQ(SEW_ask_solid_faces(faces, &n[0], &a[0], &n[1], &a[1], &n[2], &a[2], &n[3], &a[3], &tolerance), 0);
    for (unsigned int* p : a) KX_free(p);
    EXPECT_DOUBLE_EQ(tolerance, 0.004);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_terminate(), 0);
    EXPECT_EQ(KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 4, sides_.data(), 0.01), 1105000);
    EXPECT_EQ(KX_MODL_edit_sew_solid_body(faces, 0, nullptr, 0, nullptr, 0.01), 1105000);
}

// A sew of faces takes other face lists: an open box (a sheet: its bottom
// on z = 0 and four sides) sewn to the block [0, 10]^2 x [10, 14] on top
// of it; the box gives up its bottom, the block its bottom. Edited to give
// up the sides on x = 0 too, the sheet loses a side of each: from 4 + 5
// faces of area 400 + 260 to 3 + 4 faces of area 300 + 220. Undo takes the
// edit back; a part file keeps it.
TEST_F(SewEdit, ASewOfFacesTakesOtherFaceLists) {
    sew(target_, sides_, 0.01);
    const tag block = kernel_block({0, 0, 10}, {10, 10, 4});
    tag box_faces[2] = {face_at(target_, 2, 0), face_at(target_, 0, 0)};
    tag block_faces[2] = {face_at(block, 2, 10), face_at(block, 0, 0)};
    for (tag f : box_faces) ASSERT_NE(f, NULL_TAG);
    for (tag f : block_faces) ASSERT_NE(f, NULL_TAG);
    tag_list* made = nullptr;
    tag faces = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_sew(1, 1, box_faces, 1, block_faces, 0.01, 0, &made, &faces), 0);
    KX_MODL_delete_list(&made);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto check = [](tag body, int n_faces, double area, const char* when) {
        EXPECT_EQ(body_type(body), 5602) << when;
        EXPECT_EQ(face_count(body), n_faces) << when;
        EXPECT_NEAR(props(body)[ZQ_MP_AREA], area, 1e-6) << when;
    };
    check(target_, 9, 660, "sewn");
    const auto lists = [](tag feature) {
        int n[4] = {};
        unsigned int* a[4] = {};
        double tolerance = 0;
        EXPECT_EQ(SEW_ask_solid_faces(feature, &n[0], &a[0], &n[1], &a[1], &n[2], &a[2], &n[3], &a[3], &tolerance), 0);
        std::pair<std::vector<tag>, std::vector<tag>> out{{a[0], a[0] + n[0]}, {a[1], a[1] + n[1]}};
        for (unsigned int* p : a) KX_free(p);
        return out;
    };
    // The tool list alone first (the target list kept), then both.
    ASSERT_EQ(KX_MODL_edit_sew_solid_body(faces, 0, nullptr, 2, block_faces, 0.01), 0);
    EXPECT_EQ(lists(faces).first, std::vector<tag>(box_faces, box_faces + 1));
    ASSERT_EQ(KX_MODL_update(), 0);
    check(target_, 8, 620, "the tool list edited");
    ASSERT_EQ(KX_MODL_edit_sew_solid_body(faces, 2, box_faces, 2, block_faces, 0.01), 0);
    EXPECT_EQ(lists(faces).first, std::vector<tag>(box_faces, box_faces + 2));
    EXPECT_EQ(lists(faces).second, std::vector<tag>(block_faces, block_faces + 2));
    ASSERT_EQ(KX_MODL_update(), 0);
    check(target_, 7, 520, "both lists edited");
    // A face the sew cannot take changes nothing.
    tag stray = kernel_block({30, 0, 0}, {3, 4, 5});
    tag stray_face = face_at(stray, 2, 0);
    const std::string before = host::control::model_fingerprint();
    EXPECT_EQ(KX_MODL_edit_sew_solid_body(faces, 1, &stray_face, 0, nullptr, 0.01), 670533);
    EXPECT_EQ(KX_MODL_edit_sew_solid_body(faces, 0, nullptr, 1, &stray_face, 0.01), 670533);
    tag twice[2] = {box_faces[1], box_faces[1]};
    EXPECT_EQ(KX_MODL_edit_sew_solid_body(faces, 2, twice, 0, nullptr, 0.01), 670533);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { kxtest::fresh_process(); });
    ASSERT_EQ(KX_MODL_update(), 0);
    check(read.at(target_), 7, 520, "after reopening");
    EXPECT_EQ(lists(read.at(faces)).first.size(), 2u);
    EXPECT_EQ(lists(read.at(faces)).second.size(), 2u);
}

// Undo takes an edit of the face lists back with the body.
TEST_F(SewEdit, UndoTakesBackAnEditOfTheFaceLists) {
    sew(target_, sides_, 0.01);
    const tag block = kernel_block({0, 0, 10}, {10, 10, 4});
    tag box_faces[2] = {face_at(target_, 2, 0), face_at(target_, 0, 0)};
    tag block_faces[2] = {face_at(block, 2, 10), face_at(block, 0, 0)};
    tag_list* made = nullptr;
    tag faces = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_sew(1, 1, box_faces, 1, block_faces, 0.01, 0, &made, &faces), 0);
    KX_MODL_delete_list(&made);
    ASSERT_EQ(KX_MODL_update(), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "before the edit", &mark), 0);
    const std::string before = host::control::model_fingerprint();
    ASSERT_EQ(KX_MODL_edit_sew_solid_body(faces, 2, box_faces, 2, block_faces, 0.01), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(face_count(target_), 7);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    EXPECT_EQ(face_count(target_), 9);
    EXPECT_NEAR(props(target_)[ZQ_MP_AREA], 660, 1e-6);
}

// The temporary mark: a host step that fails, by raising or answering,
// leaves the model and the marks as before the call.
TEST_F(SewEdit, AFailingHostStepLeavesTheModelAndNoMark) {
    const tag feature = sew(target_, with(sides_, {lid_}), 0.01);
    const char* routines[] = {"CMERR_set_temp_undo_mark", "SEW_ask_sew_sheet_body", "SEW_edit_sheet_tools",
                              "ZQ_BODY_edit_sew_sheets", "UPDATE_log_object_to_update", "UNDO_JQ_delete_to_mark",
                              "SM_alloc"};
    for (const char* routine : routines) {
        for (bool raise : {true, false}) {
            if (!raise && std::string(routine) != "SEW_edit_sheet_tools") continue;
            const std::string before = host::control::model_fingerprint();
            if (raise) host::control::raise_on(routine, 670099, 1);
            else host::control::return_status(routine, 670088);
            const int st = KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 4, sides_.data(), 0.02);
            host::control::clear_scripts();
            EXPECT_EQ(st, raise ? 670099 : 670088) << routine;
            EXPECT_EQ(host::control::model_fingerprint(), before) << routine;
            EXPECT_EQ(marks(), 0) << routine;
        }
    }
    ASSERT_EQ(KX_MODL_edit_sew_sheet_body(feature, NULL_TAG, 4, sides_.data(), 0.02), 0);
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(ask(feature).tools, sides_);
}

}  // namespace

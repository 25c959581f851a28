// Mirror, trim, split and sew on the kernel's bodies: volumes and
// centroids against closed forms, the sew's target and tool rules, the
// split's type checks, and roll-back of failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <cmath>
#include <map>
#include <vector>

#include "host/control/control.h"
#include "host/apps/modeling/bodyops/body_ops.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/feature.h"
#include "host/apps/modeling/form/form_features.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/queries.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "tests/support/part_files.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/body_ops_fixture.h"
#include "host/base/services/memory.h"
#include "tests/support/fresh_process.h"
#include "tests/support/sew_sheets.h"

namespace {

using kxtest::face_at;
using kxtest::kernel_block;
using kxtest::square_sheet;

// The volume checks mostly allow 1e-6 of this, which is 0.1 on a volume of 100000.
constexpr double kBlock = 100.0 * 50 * 20;

// Each test starts with a block made by a feature and a datum plane across it at x = 30, which
// parts the volume into 30 x 50 x 20 = 30000 and 70 x 50 x 20 = 70000. Tests that go through rows
// call SetUp() again to get an unchanged block, so SetUp() has to work more than once within a
// test and must set every field anew.
class BodyOps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kxtest::fresh_session("bodyops.prt", &part_), 0);
        body_ = block({0, 0, 0}, {100, 50, 20});
        const double at[3] = {30, 0, 0}, x[3] = {1, 0, 0};
        plane_ = host::profiles::create_direction_object(part_, HOST_TYPE_DATUM_PLANE, at, x);
    }
    void TearDown() override { kxtest::fresh_process(); }
    // Gives an initialized session without a part, for callers that read a part back or create
    // their own. It returns nothing because ASSERT_EQ can only leave a void function.
    static void fresh() {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    }

    // A sew (option 0, tolerance 0.001) that hands back one body: that body.
    static tag sew(int n_targets, tag* targets, int n_tools, tag* tools, tag* feature) {
        tag_list* made = nullptr;
        EXPECT_EQ(KX_MODL_create_sew(0, n_targets, targets, n_tools, tools, 0.001, 0, &made, feature), 0);
        int count = 0;
        KX_MODL_ask_list_count(made, &count);
        tag sewn = NULL_TAG;
        // With no body or several in the list the answer stays NULL_TAG, so a caller that compares
        // it with the body it expects fails there. The tag is read before the list is deleted.
        if (count == 1) KX_MODL_ask_list_item(made, 0, &sewn);
        KX_MODL_delete_list(&made);
        return sewn;
    }
    static std::size_t face_count(tag body) { return host::kernel::faces_of(host::kernel::entity_of(body)).size(); }

    // Makes the block through a feature, with its sizes as expression texts, so that a test can
    // edit them later and update. The size needs three values.
    tag block(std::vector<double> origin, std::vector<double> size) {
        std::vector<std::string> texts;
        for (double s : size) texts.push_back(std::to_string(s));
        // The pointers are taken only after the last push_back, since a growing vector moves its
        // strings and would leave earlier pointers dangling. The texts live until the feature is
        // made.
        const char* formulas[3] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str()};
        unsigned int feature = 0;
        EXPECT_EQ(FEAT_create(part_, "BLOCK", 3, formulas, 3, origin.data(), 0, nullptr, 0, FEAT_SIGN_NEW, &feature),
                  0);
        return FREC_ask_body(feature);
    }
    // Gives the whole array of mass properties, to be indexed with the ZQ_MP_ constants; the
    // centroid takes three places in a row from ZQ_MP_CENTROID, for x, y and z.
    static std::vector<double> props(tag body) {
        std::vector<double> p(ZQ_MP_COUNT);
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p.data());
        return p;
    }

    unsigned int part_ = 0;
    // A part read back gives its objects other tags, so tests that reopen the part assign this
    // again from the map.
    tag body_ = NULL_TAG;
    tag plane_ = NULL_TAG;
};

TEST_F(BodyOps, SplitByPlaneGivesTwoBodiesThatAddUp) {
    int n = 0;
    tag* results = nullptr;
    ASSERT_EQ(KX_MODL_split_body(1, &body_, plane_, &n, &results), 0);
    ASSERT_EQ(n, 2);
    // The body given keeps its tag and becomes the piece below x = 30; the piece beyond the plane
    // is the second result, under a tag of its own.
    EXPECT_EQ(results[0], body_);
    EXPECT_NEAR(props(results[0])[ZQ_MP_VOLUME], 30000, 1e-6 * kBlock);
    EXPECT_NEAR(props(results[1])[ZQ_MP_VOLUME], 70000, 1e-6 * kBlock);
    KX_free(results);
}

TEST_F(BodyOps, SplitChecksItsArguments) {
    int n = 7;
    tag* results = nullptr;
    EXPECT_EQ(KX_MODL_split_body(0, &body_, plane_, &n, &results), 1105004);
    EXPECT_EQ(n, 7);  // nothing is written before the count check
    EXPECT_EQ(KX_MODL_split_body(1, nullptr, plane_, &n, &results), 1105005);
    const tag face = host::kernel::object_of(host::kernel::faces_of(host::kernel::entity_of(body_))[0]);
    struct Row {
        tag body;
        tag tool;
        int code;
    };
    // The first two rows fail on the body: a datum plane and a face are both refused as the thing
    // to split, although the tool is good. The last two have a good body and fail on the tool,
    // with one code for an object of the wrong type and another for a tag that names no object.
    const Row rows[] = {
        {plane_, plane_, 875032}, {face, plane_, 875032}, {body_, face, 875051}, {body_, 0xFFFFF, 875033}};
    for (const Row& r : rows) {
        // The function takes a pointer to a tag it could write, so it gets a copy of the constant
        // row.
        tag b = r.body;
        EXPECT_EQ(KX_MODL_split_body(1, &b, r.tool, &n, &results), r.code);
        EXPECT_EQ(results, nullptr);
    }
    // After all the refusals the block still has its full volume, and no error frame is left open.
    EXPECT_NEAR(props(body_)[ZQ_MP_VOLUME], kBlock, 1e-6 * kBlock);
    EXPECT_EQ(host::control::frame_depth(), 0);
}

TEST_F(BodyOps, MirrorKeepsTheVolumeAndMirrorsTheCentroid) {
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_mirror_body(body_, plane_, &feature), 0);
    EXPECT_NE(feature, NULL_TAG);
    const std::vector<double> p = props(body_);
    EXPECT_NEAR(p[ZQ_MP_VOLUME], kBlock, 1e-6 * kBlock);
    // The block's centre at x = 50 goes to 2 * 30 - 50 = 10, so the body now spans x = -40 to 60.
    // The plane is normal to X, so y stays at 25. It is body_ itself that moved; no second body is
    // looked for.
    EXPECT_NEAR(p[ZQ_MP_CENTROID], 2 * 30 - 50, 1e-6);
    EXPECT_NEAR(p[ZQ_MP_CENTROID + 1], 25, 1e-6);
    // The update makes it again the same way.
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(props(body_)[ZQ_MP_CENTROID], 10, 1e-6);
    // A tag that is no plane: the host refuses, nothing changes.
    EXPECT_EQ(KX_MODL_create_mirror_body(body_, body_, &feature), 670533);
    // The variable still held the mirror made above, so NULL_TAG shows that a refused call clears
    // its output.
    EXPECT_EQ(feature, NULL_TAG);
    // As many undo marks were deleted as were set, over the call that worked and the one that was
    // refused.
    EXPECT_EQ(host::control::call_count("UNDO_JQ_delete_mark"), host::control::call_count("UNDO_JQ_set_mark"));
}

TEST_F(BodyOps, TrimKeepsTheSideAsked) {
    struct Row {
        int side;
        double volume;
    };
    for (const Row& r : {Row{0, 30000}, Row{1, 70000}}) {
        // A trim cuts body_ itself, so each row needs a new block. The last row leaves the 70000
        // piece, and the refused sides below are checked against that volume.
        SetUp();
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_trim_body(body_, plane_, r.side, &feature), 0);
        EXPECT_NE(feature, NULL_TAG);
        EXPECT_NEAR(props(body_)[ZQ_MP_VOLUME], r.volume, 1e-6 * kBlock);
    }
    // Sides 0 and 1 are the only ones: a step past either is refused.
    for (int side : {2, -1}) {
        // The value 5 is there to be overwritten: a refused trim must set the feature to NULL_TAG.
        tag feature = 5;
        EXPECT_EQ(KX_MODL_trim_body(body_, plane_, side, &feature), 670533) << side;
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_NEAR(props(body_)[ZQ_MP_VOLUME], 70000, 1e-6 * kBlock);
    }
    EXPECT_EQ(host::control::frame_depth(), 0);
}

TEST_F(BodyOps, PartFileKeepsMirrorAndTrimAndTheyFollowEditsAfterwards) {
    struct Row {
        const char* what;
        int trim_side;  // -1: a mirror
        const char* parameter;
        const char* value;
        double volume, centroid_x;        // read back
        double edited_volume, edited_x;  // after the edit
    };
    // Shortening the block to 80 moves its centre to 40, which mirrors to 60 - 40 = 20, with 80 x
    // 50 x 20 = 80000. Narrowing the trimmed block to 40 leaves 30 x 40 x 20 = 24000 and does not
    // move the centre in x, since x still runs from 0 to 30.
    const Row rows[] = {
        {"mirror", -1, "Length (XC)", "80", kBlock, 10, 80000, 20},
        {"trim", 0, "Width (YC)", "40", 30000, 15, 24000, 15},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        // The feature that made the block is asked for before the part is saved, because its tag
        // then has to go through the map like the others. Its expression is the one edited below.
        const unsigned int block_feature = FREC_ask_root_frec_of_body(body_);
        tag feature = NULL_TAG;
        if (r.trim_side < 0) ASSERT_EQ(KX_MODL_create_mirror_body(body_, plane_, &feature), 0);
        else ASSERT_EQ(KX_MODL_trim_body(body_, plane_, r.trim_side, &feature), 0);
        // The map leads from the tags in the saved part to those in the part read back. The
        // callback ends the old session, so no old tag may be used after this without the map.
        const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { fresh(); });
        body_ = read.at(body_);
        // The update comes before the first check, so the volume and centre are those of the
        // features as made again and not only those of the geometry in the file.
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NE(host::feature::find(read.at(feature)), nullptr);
        EXPECT_NEAR(props(body_)[ZQ_MP_VOLUME], r.volume, 1e-6 * kBlock);
        EXPECT_NEAR(props(body_)[ZQ_MP_CENTROID], r.centroid_x, 1e-6);
        // The edit changes the block beneath the mirror or trim, so the second update gives the
        // expected numbers only if the later feature is applied again to the changed block.
        ASSERT_EQ(EXP_edit_exp(part_, FREC_ask_parm_exp(read.at(block_feature), r.parameter), r.value), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_NEAR(props(body_)[ZQ_MP_VOLUME], r.edited_volume, 1e-6 * kBlock);
        EXPECT_NEAR(props(body_)[ZQ_MP_CENTROID], r.edited_x, 1e-6);
    }
}

TEST_F(BodyOps, SixSquaresSewIntoACube) {
    // The squares lie at 0 and 10 on each of the three axes and close a cube of 10 x 10 x 10. The
    // one on z = 0 is the target, and the sewn body keeps its tag.
    const tag target = square_sheet(2, 0);
    tag tools[5] = {square_sheet(2, 10), square_sheet(0, 0), square_sheet(0, 10), square_sheet(1, 0),
                    square_sheet(1, 10)};
    // Were the solid read, the sew would be refused as in SewTargetAndToolRules.
    tag targets[2] = {target, body_};  // a later target is not read
    tag feature = NULL_TAG;
    const tag sewn = sew(2, targets, 5, tools, &feature);
    EXPECT_NE(feature, NULL_TAG);
    EXPECT_EQ(sewn, target);
    // The size of the volume alone is checked, so a cube whose faces point inwards passes too.
    EXPECT_NEAR(std::abs(props(sewn)[ZQ_MP_VOLUME]), 1000, 1e-6);
}

TEST_F(BodyOps, SewTargetAndToolRules) {
    const tag sheet = square_sheet(2, 0), other = square_sheet(2, 10);
    const tag block_face = host::kernel::object_of(host::kernel::faces_of(host::kernel::entity_of(body_))[0]);
    const tag block_face2 = host::kernel::object_of(host::kernel::faces_of(host::kernel::entity_of(body_))[1]);
    // The two kernel blocks give tool faces that belong to different bodies, which one of the rows
    // below needs.
    const tag k1_face = face_at(kernel_block({100, 0, 0}, {10, 10, 10}), 0, 100);
    const tag k2_face = face_at(kernel_block({200, 0, 0}, {10, 10, 10}), 0, 200);
    struct Row {
        std::vector<tag> targets;
        std::vector<tag> tools;
        int code;
    };
    // Faults of the targets give 672248 and faults of the tools 670374. The row with a body after
    // faces also has a body as tool for a face target, and it still gives the target code, so the
    // targets are judged first.
    const Row rows[] = {
        {{}, {other}, 672248},                   // no targets
        {{sheet}, {}, 670374},                   // no tools
        {{NULL_TAG}, {other}, 672248},           // a null target
        {{body_}, {other}, 672248},              // a solid target
        {{block_face, sheet}, {other}, 672248},  // a body after faces
        {{sheet}, {NULL_TAG}, 670374},           // a null tool
        {{sheet}, {body_}, 670374},              // a solid tool
        {{sheet}, {block_face}, 670374},         // a face tool with a body target
        {{block_face}, {block_face2}, 670374},   // a tool face of the target's body
        {{block_face}, {other}, 670374},         // a body tool with face targets
        {{block_face}, {k1_face, k2_face}, 670374},  // tool faces of two bodies
        {{block_face}, {k1_face, sheet}, 670374},    // a body among tool faces
    };
    for (const Row& r : rows) {
        std::vector<tag> t = r.targets, u = r.tools;
        // Both outputs start with values that no refusal may leave behind. The pointer is never
        // followed; it only shows that the call wrote a null list.
        tag_list* made = reinterpret_cast<tag_list*>(0x1);
        tag feature = 9;
        EXPECT_EQ(KX_MODL_create_sew(0, static_cast<int>(t.size()), t.data(), static_cast<int>(u.size()), u.data(),
                                     0.001, 0, &made, &feature),
                  r.code);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(feature, NULL_TAG);
    }
    // Each row was refused before a sew feature was begun, so there was nothing to roll back.
    EXPECT_EQ(host::control::call_count("SEW_create_frec"), 0);
    EXPECT_EQ(host::control::frame_depth(), 0);
    tag t[1] = {sheet};
    tag_list* made = nullptr;
    tag feature = NULL_TAG;
    // A negative count is an argument error with its own code, unlike the count of zero in the
    // rows above. Each of these calls breaks a single argument.
    EXPECT_EQ(KX_MODL_create_sew(0, -1, t, 1, t, 0.001, 0, &made, &feature), 1105005);
    EXPECT_EQ(KX_MODL_create_sew(0, 1, nullptr, 1, t, 0.001, 0, &made, &feature), 1105006);
    EXPECT_EQ(KX_MODL_create_sew(0, 1, t, -1, t, 0.001, 0, &made, &feature), 1105007);
    EXPECT_EQ(KX_MODL_create_sew(0, 1, t, 1, t, 0.001, 0, nullptr, &feature), 1105016);
    EXPECT_EQ(KX_MODL_create_sew(0, 1, t, 1, t, 0.001, 0, &made, nullptr), 1105027);
}

std::string stored(tag body) { return kxtest::stored_body_bytes(body); }

// A sew that fails at any host call after the kernel's sew leaves both
// sheets byte for byte as they were: the kernel sews copies.
TEST_F(BodyOps, FailedSewLeavesItsSheetsByteForByte) {
  // Both gaps are within the sew's tolerance of 0.001. With 0.0004 the edges do not coincide, so
  // the sew has a real gap to close and not just edges to match.
  for (const double gap : {0.0, 0.0004}) {
    SCOPED_TRACE(gap);
    std::vector<std::string> after_sew;
    // Pass 0 runs without an error and records the calls that follow the kernel's sew; pass k then
    // takes entry k - 1 of that list. With three entries the passes are 0 to 3.
    for (std::size_t k = 0;; ++k) {
        SCOPED_TRACE(k);
        // An earlier pass may have sewn the sheets, so each pass makes its own session, part and
        // sheets.
        fresh();
        part_ = host::parts::create("sewn.prt");
        host::parts::set_work_part(part_);
        // Two sheets, 10 x 10 on z = 0 and 10 x 10 on x = 0: they meet
        // along the y axis.
        tag target = square_sheet(2, 0), tool = square_sheet(0, -gap);
        const std::string target_bytes = stored(target), tool_bytes = stored(tool);
        // The journal is emptied once the sheets are made and stored, so the names read in pass 0
        // begin with the sew and not with the setup.
        host::control::clear_journal();
        if (k > 0) {
            const std::string& name = after_sew[k - 1];
            int nth = 0;
            // A name can occur more than once in the list, so the entry's place among its equals
            // is counted. For the names A, B, A and k = 3 the name is A and nth is 2.
            for (std::size_t i = 0; i < k; ++i) nth += after_sew[i] == name;
            host::control::raise_on(name.c_str(), 670099, nth);
        }
        tag_list* made = nullptr;
        tag feature = NULL_TAG;
        const int st = KX_MODL_create_sew(0, 1, &target, 1, &tool, 0.001, 0, &made, &feature);
        // The scripts are cleared before the list is released and the sheets are stored again, so
        // an error that was not raised during the sew cannot strike those calls.
        host::control::clear_scripts();
        KX_MODL_delete_list(&made);
        if (k == 0) {
            ASSERT_EQ(st, 0);
            const std::vector<std::string> names = host::control::call_names();
            const auto sewn = std::find(names.begin(), names.end(), "ZQ_BODY_sew");
            ASSERT_NE(sewn, names.end());
            // The frame's own calls (arming, cancelling) are not steps.
            for (auto it = sewn + 1; it != names.end(); ++it)
                if (it->rfind("ERROR_", 0) != 0) after_sew.push_back(*it);
            // An empty list has to stop the test here, as pass 1 would read its first entry.
            ASSERT_FALSE(after_sew.empty());
            continue;
        }
        if (st != 0) {  // (an error of a release may be taken by the function)
            EXPECT_EQ(stored(target), target_bytes);
            EXPECT_EQ(stored(tool), tool_bytes);
        }
        // The end is tested after the pass, because k equal to the size still stands for the last
        // entry.
        if (k == after_sew.size()) break;
    }
  }
}

TEST_F(BodyOps, SewOfFacesJoinsTwoSolidsWhereTheyMeet) {
    // A 20 x 50 x 20 block against the end of the 100 x 50 x 20 block.
    const tag tool = kernel_block({100, 0, 0}, {20, 50, 20});
    tag targets[1] = {face_at(body_, 0, 100)}, tools[1] = {face_at(tool, 0, 100)};
    tag feature = NULL_TAG;
    // The target face's body takes in the other block and keeps its tag; the tool body and the
    // target face are no longer alive afterwards.
    EXPECT_EQ(sew(1, targets, 1, tools, &feature), body_);
    EXPECT_NE(feature, NULL_TAG);
    EXPECT_NEAR(props(body_)[ZQ_MP_VOLUME], 120000, 1e-6);
    // Six faces each, less the two sewn, makes 10. The side faces that now lie in one plane are
    // not merged, or there would be 6.
    EXPECT_EQ(face_count(body_), 10u);  // the two faces sewn are gone
    EXPECT_FALSE(host::objects::is_alive(tool));
    EXPECT_FALSE(host::objects::is_alive(targets[0]));
    EXPECT_EQ(SEW_is_instance_sew(feature), 0);
    // The sew lives on the body: the update and a part file make it again.
    ASSERT_EQ(KX_MODL_update(), 0);
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { fresh(); });
    body_ = read.at(body_);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(props(body_)[ZQ_MP_VOLUME], 120000, 1e-6);
    EXPECT_EQ(face_count(body_), 10u);
    EXPECT_NE(host::feature::find(read.at(feature)), nullptr);
}

// The blocks are 30 apart with a tolerance of 0.001. The faces themselves are valid, so the
// arguments pass and the error comes from the kernel; the tool, which a sew that works would
// consume, must then still be alive.
TEST_F(BodyOps, SewOfFacesThatDoNotMeetLeavesTheModel) {
    const tag tool = kernel_block({130, 0, 0}, {20, 50, 20});
    tag targets[1] = {face_at(body_, 0, 100)}, tools[1] = {face_at(tool, 0, 130)};
    tag_list* made = nullptr;
    tag feature = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_sew(0, 1, targets, 1, tools, 0.001, 0, &made, &feature), KERNEL_ERR_DISJOINT);
    EXPECT_EQ(feature, NULL_TAG);
    KX_MODL_delete_list(&made);
    EXPECT_TRUE(host::objects::is_alive(tool));
    EXPECT_NEAR(props(body_)[ZQ_MP_VOLUME], kBlock, 1e-6);
    EXPECT_EQ(face_count(body_), 6u);
    EXPECT_EQ(host::control::call_count("UNDO_JQ_delete_mark"), host::control::call_count("UNDO_JQ_set_mark"));
}

TEST_F(BodyOps, OptionOneMarksASewOfInstanceFaces) {
    // Each of two blocks with a hole copied by a linear instance set; the
    // faces of the copies are faces of instances.
    const auto holed = [&](double x) {
        const tag b = block({x, 0, 0}, {100, 50, 20});
        const char* at[] = {nullptr, "10", "20"};
        // The text is kept in a variable because the array holds only a pointer to it, which must
        // last until the hole is made.
        const std::string ax = std::to_string(x + 10);
        at[0] = ax.c_str();
        const char* down[] = {"0", "0", "-1"};
        const char* parms[] = {"6", "10", "0"};
        int status = 0;
        FORMF_create_simple_hole(at, down, parms, face_at(b, 2, 20), 0, &status);
        EXPECT_EQ(status, 0);
        // The call that makes the hole returns only a status, so the feature is asked for directly
        // afterwards, before anything else is created.
        const tag hole = FORMF_ask_created_frec();
        // The call for the instance set names no body, and in the second use there are two blocks,
        // so the target is set first.
        BREF_set_current_target(b);
        tag_list* list = nullptr;
        KX_MODL_create_list(&list);
        KX_MODL_put_list_item(list, hole);
        tag set = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_linear_iset(0, "2", "30", "1", "0", list, &set), 0);
        KX_MODL_delete_list(&list);
        int n = 0;
        int* faces = nullptr;
        ZQ_GROUP_ask_entities(set, &n, &faces);
        EXPECT_GT(n, 0);
        // The first entity of the set stands for a face of a copy. The count is tested so that an
        // empty set fails the check above without reading the array.
        const tag copy = n > 0 ? host::kernel::object_of(faces[0]) : NULL_TAG;
        SM_free(faces);
        return std::pair<tag, tag>{b, copy};
    };
    // The blocks span x = 0 to 100 and 200 to 300, so they do not touch.
    const auto [a, a_copy] = holed(0);
    const auto [b, b_copy] = holed(200);
    struct Row {
        int option;
        tag target, tool;
        long flag;
    };
    // The flag is 1 only when the option is 1 and both faces belong to copies. The last row keeps
    // the option but takes an ordinary end face as target, and the flag is 0.
    const Row rows[] = {
        {1, a_copy, b_copy, 1},
        {0, a_copy, b_copy, 0},
        {1, face_at(a, 0, 100), b_copy, 0},
    };
    for (const Row& r : rows) {
        // Emptied for each row, so that the one call counted below is this row's.
        host::control::clear_journal();
        tag targets[1] = {r.target}, tools[1] = {r.tool};
        tag_list* made = nullptr;
        tag feature = NULL_TAG;
        // The result is not checked, since the faces lie far apart. What matters is the flag that
        // reaches SEW_create_frec.
        KX_MODL_create_sew(r.option, 1, targets, 1, tools, 0.001, 0, &made, &feature);
        KX_MODL_delete_list(&made);
        const std::vector<host::JournalRecord> sews = host::control::calls("SEW_create_frec");
        ASSERT_EQ(sews.size(), 1u);
        EXPECT_EQ(sews[0].arg[1], r.flag) << r.option;
    }
}

TEST_F(BodyOps, MultipleSewsReturnWhatTheyMade) {
    const kxtest::SewSheets sheets = kxtest::sew_sheets();
    const tag target = sheets.target, a = sheets.tools[0], b = sheets.tools[1];
    tag_list* sews = nullptr;
    tag_list* bodies = nullptr;
    // An empty place between the tools is passed over: two tools in four places make two sew
    // features, which both work on the one body of the target.
    ASSERT_EQ(KX_MODL_create_multiple_sews(target, a, NULL_TAG, b, NULL_TAG, &sews, &bodies), 0);
    int n = 0;
    KX_MODL_ask_list_count(sews, &n);
    EXPECT_EQ(n, 2);
    KX_MODL_ask_list_count(bodies, &n);
    EXPECT_EQ(n, 1);
    KX_MODL_delete_list(&sews);
    KX_MODL_delete_list(&bodies);
    // A failing sew (a solid as a tool) still hands out the sews made before it.
    const tag c = square_sheet(1, 10);
    // The sheet is sewn first and the solid fails after it, so one sew is in the list although the
    // call returns an error; the caller still has to delete that list. The code is the kernel's,
    // not the 670374 that a single sew gives for a solid tool.
    ASSERT_EQ(KX_MODL_create_multiple_sews(target, c, body_, NULL_TAG, NULL_TAG, &sews, &bodies),
              KERNEL_ERR_WRONG_ENTITY);
    KX_MODL_ask_list_count(sews, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(bodies, nullptr);
    KX_MODL_delete_list(&sews);
    // The body must be a sheet.
    EXPECT_EQ(KX_MODL_create_multiple_sews(body_, a, NULL_TAG, NULL_TAG, NULL_TAG, &sews, &bodies), 672248);
    EXPECT_EQ(sews, nullptr);
    EXPECT_EQ(KX_MODL_create_multiple_sews(target, a, NULL_TAG, NULL_TAG, NULL_TAG, nullptr, &bodies), 1105014);
}

}  // namespace

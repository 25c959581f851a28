// Hollows: the kernel shells the block (closed forms for the walls opened
// at the top, with an end face of its own thickness, and closed), the
// update follows an edited thickness, and the refusals and failures leave
// the model and the undo marks as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/support/fresh_process.h"
#include <tuple>
#include "tests/libkxapi/modl/host_block.h"

namespace {

// 100,000 cubic units; the volume checks allow 1e-6 of this, that is 0.1, either way.
constexpr double kBlock = 100.0 * 50 * 20;

// Three of the tests call SetUp() again inside a loop to get a new block for the next row. That
// replaces part_ and body_, so face tags must be asked for after the call, not carried over from
// the row before.
class Hollow : public ::testing::Test {
protected:
    void SetUp() override {
        unsigned int block = 0;
        std::tie(part_, block) = fresh_host_block("hollow.prt");
        ASSERT_EQ(KX_initialize(), 0);
        body_ = FREC_ask_body(block);
        ASSERT_NE(body_, 0u);
    }
    void TearDown() override { kxtest::fresh_process(); }

    // The entity is looked up from body_ at each call, so the same tag can be measured before and
    // after a hollow, an update or an undo.
    double volume() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body_), p);
        return p[ZQ_MP_VOLUME];
    }
    // The face of the block on the plane where coordinate `axis` is `at`.
    tag face_at(int axis, double at) const {
        // A face lies in the plane when its box has no extent along the axis and sits at the
        // wanted value. For top(), box[2] and box[5] must both be 20; a side face runs from 0 to
        // 20 in z and is passed over. NULL_TAG comes back when no face fits.
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[axis] - at) < 1e-6 && std::abs(box[axis + 3] - at) < 1e-6)
                return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }
    tag top() const { return face_at(2, 20); }
    tag end() const { return face_at(0, 100); }

    unsigned int part_ = 0;
    tag body_ = NULL_TAG;
};

TEST_F(Hollow, ShellsMatchTheirClosedForms) {
    struct Row {
        const char* what;
        // 1 goes through the face list call, 2 gives the end face its own thickness, 3 opens no
        // face.
        int kind;
        double volume;
    };
    // The cavity is subtracted from the block. Walls of 2 on both sides leave 100 - 4 = 96 by 50 -
    // 4 = 46; an open top loses only the floor, 20 - 2 = 18, while a closed one loses 4 and leaves
    // 16. With the end face at 5 the length is 100 - 2 - 5 = 93.
    const Row rows[] = {
        {"top open, walls of 2", 1, kBlock - 96.0 * 46 * 18},     // 20512
        {"top open, end face at 5", 2, kBlock - 93.0 * 46 * 18},  // 22996
        {"closed, walls of 2", 3, kBlock - 96.0 * 46 * 16},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The row before has already hollowed its block, so this one needs a whole block again
        // before top() and end() are asked.
        SetUp();
        tag feature = NULL_TAG;
        tag open[1] = {top()}, own[1] = {end()};
        // The interface takes the thickness texts as char**, so the text sits in a writable array
        // rather than a literal.
        char five[] = "5";
        char* texts[1] = {five};
        if (r.kind == 1) {
            tag_list* list = nullptr;
            KX_MODL_create_list(&list);
            KX_MODL_put_list_item(list, open[0]);
            ASSERT_EQ(KX_MODL_create_hollow("2", list, &feature), 0);
            KX_MODL_delete_list(&list);
        } else if (r.kind == 2) {
            ASSERT_EQ(KX_MODL_create_variable_hollow(0.001, "2", 1, open, 0, nullptr, 1, own, texts, &feature), 0);
        } else {
            // With no open face to lead to a body, the hollow takes the current target.
            BREF_set_current_target(body_);
            ASSERT_EQ(KX_MODL_create_variable_hollow(0.001, "2", 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &feature),
                      0);
        }
        EXPECT_NE(feature, NULL_TAG);
        EXPECT_NEAR(volume(), r.volume, 1e-6 * kBlock);
    }
}

TEST_F(Hollow, EditedThicknessIsFollowedAtTheUpdate) {
    tag open[1] = {top()};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_variable_hollow(0.001, "2", 1, open, 0, nullptr, 0, nullptr, nullptr, &feature), 0);
    ASSERT_EQ(EXP_edit_exp(part_, FREC_ask_parm_exp(feature, "Thickness"), "3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // Walls of 3 leave 100 - 6 = 94 by 50 - 6 = 44 by 20 - 3 = 17, so 29,688 remains.
    EXPECT_NEAR(volume(), kBlock - 94.0 * 44 * 17, 1e-6 * kBlock);
}

TEST_F(Hollow, PartFileKeepsTheHollowAndItFollowsEditsAfterwards) {
    tag open[1] = {top()}, own[1] = {end()};
    char five[] = "5";
    char* texts[1] = {five};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_variable_hollow(0.001, "2", 1, open, 0, nullptr, 1, own, texts, &feature), 0);
    // The map leads from tags before the reopening to those after it. The callback starts a fresh
    // process, so KX_initialize has to run again before further calls.
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
    });
    // body_ must be translated before volume() is used again; at() throws if the body did not come
    // back.
    body_ = read.at(body_);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlock - 93.0 * 46 * 18, 1e-6 * kBlock);
    ASSERT_EQ(EXP_edit_exp(part_, FREC_ask_parm_exp(read.at(feature), "Thickness"), "3"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // Only the general thickness changed: the end face keeps its 5, so the length is 100 - 3 - 5 =
    // 92, with 44 and 17 for the other two.
    EXPECT_NEAR(volume(), kBlock - 92.0 * 44 * 17, 1e-6 * kBlock);
}

// The kernel's offset widens tolerances of the shapes it works on: the
// body before the hollow, kept by the undo mark, must come back unchanged.
TEST_F(Hollow, BodyBeforeTheHollowIsLeftAsItWas) {
    const std::string file = ::testing::TempDir() + "hollow-before.brep";
    // Comparing the exported text shows changes, such as a widened tolerance, that the volume
    // would not.
    const auto exported = [&] {
        const int b = host::kernel::entity_of(body_);
        ZQ_BODY_export(1, &b, file.c_str());
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    struct Row {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so each row gets the face
        // and works out the body from it.
        void (*hollow)(tag face);
    };
    const Row rows[] = {
        {"the hollow feature",
         [](tag face) {
             tag open[1] = {face};
             tag feature = NULL_TAG;
             EXPECT_EQ(
                 KX_MODL_create_variable_hollow(0.001, "2", 1, open, 0, nullptr, 0, nullptr, nullptr, &feature), 0);
         }},
        {"the kernel's plain hollow",
         [](tag face) {
             const int f = host::kernel::entity_of(face);
             ZQ_BODY_hollow(host::kernel::entity_of(ES_solid_ask_body(face)), 1, &f, 2);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        // The text is taken before the mark is set and before the hollow touches the body, and is
        // compared once the undo has run.
        const std::string before = exported();
        int status = 0;
        const unsigned int mark = UNDO_JQ_set_mark(1, "before", &status);
        r.hollow(top());
        // This proves the hollow really happened; otherwise the comparison after the undo would
        // pass without testing anything.
        EXPECT_NEAR(volume(), kBlock - 96.0 * 46 * 18, 1e-6 * kBlock);
        ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "before"), 0);
        EXPECT_NEAR(volume(), kBlock, 1e-6 * kBlock);
        EXPECT_EQ(exported(), before);
    }
    std::remove(file.c_str());
}

TEST_F(Hollow, WithoutFacesOrTargetThereIsNoBody) {
    // A value other than NULL_TAG, so the check below shows that a refused call clears the output.
    tag feature = 5;
    tag_list* empty = nullptr;
    KX_MODL_create_list(&empty);
    EXPECT_EQ(KX_MODL_create_hollow("2", empty, &feature), 875032);
    EXPECT_EQ(feature, NULL_TAG);
    KX_MODL_delete_list(&empty);
    // With a target, a thickness that is no expression above the tolerance.
    BREF_set_current_target(body_);
    for (const char* bad : {"0", "-1", "no_such_name"})
        EXPECT_EQ(KX_MODL_create_variable_hollow(0.001, bad, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &feature),
                  875013)
            << bad;
    // The refusals come before a hollow feature record is asked for, so there is nothing to roll
    // back.
    EXPECT_EQ(host::control::call_count("HOLLOW_create_frec"), 0);
}

// A wall, the hollow's own or a face's, is thicker than the tolerance: at
// the tolerance it is refused, a step above it is made (closed forms for
// walls of 0.6 with a tolerance of 0.5).
TEST_F(Hollow, WallsMustBeThickerThanTheTolerance) {
    struct Row {
        const char* what;
        int kind;  // 1 top open, 2 top open and the end face its own, 3 closed
        const char* thickness;
        const char* own;
        int code;
        double volume;
    };
    // 0.5 is exact in binary, so the rows at the tolerance test true equality. Walls of 0.6 leave
    // 98.8 by 48.8, and 18.8 closed or 19.4 open in height; an end face of 0.6 against a wall of 2
    // leaves 97.4. The refusal code differs between the closed rows and those with an open face.
    const Row rows[] = {
        {"closed at the tolerance", 3, "0.5", nullptr, 875013, kBlock},
        {"closed below the tolerance", 3, "0.4", nullptr, 875013, kBlock},
        {"closed above the tolerance", 3, "0.6", nullptr, 0, kBlock - 98.8 * 48.8 * 18.8},
        {"open at the tolerance", 1, "0.5", nullptr, FEAT_ERR_BAD_PARAMETERS, kBlock},
        {"open above the tolerance", 1, "0.6", nullptr, 0, kBlock - 98.8 * 48.8 * 19.4},
        {"end face at the tolerance", 2, "2", "0.5", FEAT_ERR_BAD_PARAMETERS, kBlock},
        {"end face above the tolerance", 2, "2", "0.6", 0, kBlock - 97.4 * 46 * 18},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        tag open[1] = {top()}, own[1] = {end()};
        char* texts[1] = {const_cast<char*>(r.own)};
        if (r.kind == 3) BREF_set_current_target(body_);
        tag feature = 5;
        // The counts pick the kind: a count of 0 goes with an array that is still passed, even
        // where its text is null.
        EXPECT_EQ(KX_MODL_create_variable_hollow(0.5, r.thickness, r.kind == 3 ? 0 : 1, open, 0, nullptr,
                                                 r.kind == 2 ? 1 : 0, own, texts, &feature),
                  r.code);
        // Holds in both directions: a tag on success, NULL_TAG on refusal.
        EXPECT_EQ(feature == NULL_TAG, r.code != 0);
        EXPECT_NEAR(volume(), r.volume, 1e-6 * kBlock);
    }
}

TEST_F(Hollow, BadArgumentsAreRefusedWithTheirCodes) {
    tag f[1] = {top()};
    char two[] = "2";
    char* texts[1] = {two};
    tag feature = 5;
    const std::string long_text(256, '2');
    struct Row {
        int n1;
        tag* f1;
        int n3;
        tag* f3;
        char** t3;
        const char* thickness;
        int code;
    };
    // Each row spoils one argument and leaves the others usable, so the code can be tied to that
    // argument. An overlong thickness text and a null one share a code.
    const Row rows[] = {
        {-1, f, 0, nullptr, nullptr, "2", 1105006},   {1, nullptr, 0, nullptr, nullptr, "2", 1105007},
        {1, f, -2, f, texts, "2", 1105015},           {1, f, 1, nullptr, texts, "2", 1105016},
        {1, f, 1, f, nullptr, "2", 1105027},          {1, f, 0, nullptr, nullptr, long_text.c_str(), 875013},
        {1, f, 0, nullptr, nullptr, nullptr, 875013},
    };
    for (const Row& r : rows) {
        feature = 5;
        EXPECT_EQ(
            KX_MODL_create_variable_hollow(0.001, r.thickness, r.n1, r.f1, 0, nullptr, r.n3, r.f3, r.t3, &feature),
            r.code);
        EXPECT_EQ(feature, NULL_TAG);
    }
    // The second face list's count and the output pointer have no field in Row, so they are tried
    // apart from the table.
    EXPECT_EQ(KX_MODL_create_variable_hollow(0.001, "2", 1, f, -1, nullptr, 0, nullptr, nullptr, &feature), 1105013);
    EXPECT_EQ(KX_MODL_create_variable_hollow(0.001, "2", 1, f, 0, nullptr, 0, nullptr, nullptr, nullptr), 1105028);
    EXPECT_EQ(KX_MODL_create_hollow("2", nullptr, nullptr), 1105006);
    EXPECT_NEAR(volume(), kBlock, 1e-6 * kBlock);
}

TEST_F(Hollow, KernelFailureRollsBackToTheMark) {
    tag open[1] = {top()};
    tag feature = NULL_TAG;
    // Walls thicker than the block cannot be made.
    EXPECT_NE(KX_MODL_create_variable_hollow(0.001, "30", 1, open, 0, nullptr, 0, nullptr, nullptr, &feature), 0);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_NEAR(volume(), kBlock, 1e-6 * kBlock);
    // Set only now, so that the first failure is the kernel's own and the second is the raised
    // one, whose code must reach the caller unchanged.
    host::control::raise_on("ZQ_BODY_hollow_faces", 670004);
    EXPECT_EQ(KX_MODL_create_variable_hollow(0.001, "2", 1, open, 0, nullptr, 0, nullptr, nullptr, &feature), 670004);
    EXPECT_EQ(host::control::frame_depth(), 0);
    EXPECT_EQ(host::control::call_count("UNDO_JQ_delete_mark"), host::control::call_count("UNDO_JQ_set_mark"));
    // One for each of the two failed calls above: the list is freed on the failure path too.
    EXPECT_EQ(host::control::call_count("HOLLOW_free_list"), 2);
    EXPECT_NEAR(volume(), kBlock, 1e-6 * kBlock);
}

}  // namespace

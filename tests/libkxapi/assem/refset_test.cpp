// Reference sets through the interface: a set of BLOCK that holds one of
// its two bodies places and thins the component that shows BLOCK through
// it; members, the sets of an object or instance, the default names, and
// the refusals of bad names, frames and members.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/refsets.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/occurrences.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// LEFT's frame: origin (10, 0, 0), axes turned 90 degrees about Z.
const double kLeftOrigin[3] = {10, 0, 0};
const double kLeftRows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

class RefSetTest : public AssemTest {
protected:
    // BLOCK gets a second body, a 30 x 20 x 10 block at (0, 0, 40); the
    // work part is BLOCK.
    void make_block_with_two_bodies() {
        make_leaves();
        tag previous = NULL_TAG;
        ASSERT_EQ(KX_ASSEM_set_work_part_quietly(block_, &previous), 0);
        block_body_ = body_of_part(block_);
        double corner[3] = {0, 0, 40};
        const char* edges[3] = {"30", "20", "10"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &small_body_), 0);
        ASSERT_NE(block_body_, small_body_);
    }
    static tag body_of_part(tag part) {
        for (tag t : host::objects::objects_of_part(part)) {
            const host::objects::Object& o = host::objects::require(t);
            if (o.type == 70 && o.subtype == 0 && !OCC_is_occurrence(t)) return t;
        }
        return NULL_TAG;
    }
    static std::vector<tag> members(tag set) {
        int n = -1;
        tag* m = nullptr;
        EXPECT_EQ(KX_ASSEM_ask_ref_set_members(set, &n, &m), 0);
        std::vector<tag> out(m, m + n);
        KX_free(m);
        return out;
    }
    static std::vector<tag> sets(tag object) {
        int n = -1;
        tag* s = nullptr;
        EXPECT_EQ(KX_ASSEM_ask_ref_sets(object, &n, &s), 0);
        std::vector<tag> out(s, s + n);
        KX_free(s);
        EXPECT_EQ(KX_ASSEM_count_ref_sets_in(object), n);
        return out;
    }
    tag block_body_ = NULL_TAG, small_body_ = NULL_TAG;
};

TEST_F(RefSetTest, SetPlacesAndThinsTheComponent) {
    make_block_with_two_bodies();
    const tag one[1] = {block_body_};
    tag left = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_ref_set("Left", kLeftOrigin, kLeftRows, one, 1, &left), 0);
    // The name is kept upper case and compared so.
    tag again = NULL_TAG;
    EXPECT_EQ(KX_ASSEM_create_ref_set("left", kLeftOrigin, kLeftRows, one, 1, &again), KX_ASSEM_ERR_REF_SET_EXISTS);
    EXPECT_EQ(again, NULL_TAG);
    char name[31];
    double origin[3], rows[9];
    int n = 0;
    tag* m = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_ref_set_data(left, name, origin, rows, &n, &m), 0);
    EXPECT_STREQ(name, "LEFT");
    ASSERT_EQ(n, 1);
    EXPECT_EQ(m[0], block_body_);
    KX_free(m);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(origin[k], kLeftOrigin[k]);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(rows[k], kLeftRows[k]);
    ASSERT_EQ(KX_PART_save(), 0);

    // SUB shows BLOCK through LEFT, the set's frame at (50, 20, 5).
    sub_ = new_part("sub.prt");
    ASSERT_EQ(KX_PART_set_display_part(sub_), 0);
    load_status st{};
    const double at[3] = {50, 20, 5};
    tag inst = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(sub_, path("block.prt").c_str(), "left", "", at, kIdentity, 0, &inst, &st),
              0);
    char file[300], set[31], iname[31];
    double o[3], csys[9], transform[16];
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, iname, o, csys, transform), 0);
    EXPECT_STREQ(set, "LEFT");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(o[k], at[k], 1e-9) << k;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(csys[k], k % 4 == 0 ? 1.0 : 0.0, 1e-9) << k;
    // Only the member occurs: one body, BLOCK's big one, whose centroid
    // (50, 25, 10) is (25, -40, 10) in LEFT's frame, so (75, -20, 15).
    const tag occ = child_named(host::assembly::root_occurrence(), "block.prt");
    ASSERT_NE(occ, NULL_TAG);
    EXPECT_EQ(KX_ASSEM_count_ents_in_part_occ(occ), 1);
    double props[ZQ_MP_COUNT];
    ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 100000.0, 1e-6);
    const double centroid[3] = {75, -20, 15};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(props[ZQ_MP_CENTROID + k], centroid[k], 1e-9) << k;
    // Through no set both bodies occur.
    ASSERT_EQ(KX_ASSEM_replace_refset(1, &inst, "None"), 0);
    ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 106000.0, 1e-6);
}

TEST_F(RefSetTest, MembersAnswerTheLivingAndFollowRemoval) {
    make_block_with_two_bodies();
    const tag both[2] = {block_body_, small_body_};
    tag set = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_ref_set("BOTH", kLeftOrigin, kLeftRows, both, 2, &set), 0);
    EXPECT_EQ(members(set), (std::vector<tag>{block_body_, small_body_}));
    // A face as a member stands for its body: removing one of the small
    // body's faces takes the small body out.
    tag_list* faces = nullptr;
    ASSERT_EQ(KX_MODL_ask_body_faces(small_body_, &faces), 0);
    tag face = NULL_TAG;
    KX_MODL_ask_list_item(faces, 2, &face);
    KX_MODL_delete_list(&faces);
    ASSERT_EQ(KX_ASSEM_remove_ref_set_members(set, 1, &face), 0);
    EXPECT_EQ(members(set), (std::vector<tag>{block_body_}));
    ASSERT_EQ(KX_ASSEM_add_ref_set_members(set, 1, &face), 0);
    EXPECT_EQ(members(set), (std::vector<tag>{block_body_, small_body_}));
    // A deleted member is left out, and the count says so.
    ASSERT_EQ(KX_OBJ_delete_object(small_body_), 0);
    EXPECT_EQ(members(set), (std::vector<tag>{block_body_}));
    logical in = 1;
    ASSERT_EQ(KX_ASSEM_is_ref_set_member(block_body_, &in), 0);
    EXPECT_TRUE(in);
    // An object in no set: false with status 0.
    double p[3] = {1, 2, 3};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(p, &point), 0);
    ASSERT_EQ(KX_ASSEM_is_ref_set_member(point, &in), 0);
    EXPECT_FALSE(in);
}

TEST_F(RefSetTest, SetsOfAnObjectAndOfAnInstance) {
    make_assembly();
    // In SUB: FIRST holds the block instance, SECOND the pin and block
    // instances, THIRD the pin instance alone.
    tag previous = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(sub_, &previous), 0);
    tag first = NULL_TAG, second = NULL_TAG, third = NULL_TAG;
    const tag block_only[1] = {sub_block_}, both[2] = {sub_pin_, sub_block_}, pin_only[1] = {sub_pin_};
    ASSERT_EQ(KX_ASSEM_create_ref_set("FIRST", kLeftOrigin, kLeftRows, block_only, 1, &first), 0);
    ASSERT_EQ(KX_ASSEM_create_ref_set("SECOND", kLeftOrigin, kLeftRows, both, 2, &second), 0);
    ASSERT_EQ(KX_ASSEM_create_ref_set("THIRD", kLeftOrigin, kLeftRows, pin_only, 1, &third), 0);
    const tag sub_occ = child_named(host::assembly::root_occurrence(), "sub.prt");
    const tag block_occ = child_named(sub_occ, "block.prt");
    ASSERT_NE(block_occ, NULL_TAG);
    struct Row {
        tag object;
        std::vector<tag> want;
    };
    const Row rows[] = {
        {sub_block_, {first, second}},  // an instance: the parent's sets, in order
        {block_occ, {first, second}},   // a part occurrence: its instance's
        {sub_pin_, {second, third}},
        {top_sub_, {}},  // an instance of TOP, whose part has no sets
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sets(r.object), r.want) << r.object;
        for (std::size_t k = 0; k < r.want.size(); ++k)
            EXPECT_EQ(KX_ASSEM_get_ref_set_inst(r.object, static_cast<int>(k) + 1), r.want[k]);
        EXPECT_EQ(KX_ASSEM_get_ref_set_inst(r.object, static_cast<int>(r.want.size()) + 1), NULL_TAG);
        EXPECT_EQ(KX_ASSEM_get_ref_set_inst(r.object, 0), NULL_TAG);
    }
    EXPECT_EQ(KX_ASSEM_get_ref_set_inst(sub_block_, 3), NULL_TAG);
    // Ordinary objects: the links.
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(block_, &previous), 0);
    const tag body = body_of_part(block_);
    tag a = NULL_TAG, b = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_ref_set("A", kLeftOrigin, kLeftRows, &body, 1, &a), 0);
    ASSERT_EQ(KX_ASSEM_create_ref_set("B", kLeftOrigin, kLeftRows, nullptr, 0, &b), 0);
    ASSERT_EQ(KX_ASSEM_add_ref_set_members(b, 1, &body), 0);
    EXPECT_EQ(sets(body), (std::vector<tag>{a, b}));
    EXPECT_EQ(KX_ASSEM_get_ref_set_inst(body, 2), b);
    EXPECT_EQ(KX_ASSEM_get_ref_set_inst(body, 3), NULL_TAG);
    // Bad objects: the frame's code, 0 and NULL_TAG from the counters.
    int n = 7;
    tag* s = nullptr;
    EXPECT_NE(KX_ASSEM_ask_ref_sets(NULL_TAG, &n, &s), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KX_ASSEM_count_ref_sets_in(NULL_TAG), 0);
    EXPECT_EQ(KX_ASSEM_get_ref_set_inst(NULL_TAG, 1), NULL_TAG);
}

TEST_F(RefSetTest, RefusalsLeaveTheSetAsItWas) {
    make_block_with_two_bodies();
    tag set = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_ref_set("FRAME", kLeftOrigin, kLeftRows, &block_body_, 1, &set), 0);
    const double skew[9] = {1, 0, 0, 0.6, 0.8, 0, 0, 0, 1};
    const double near_edge[9] = {1, 0, 0, 0, 1, 2e-10, 0, 0, 1};
    const double left_handed[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    const double inf_rows[9] = {INFINITY, 0, 0, 0, 1, 0, 0, 0, 1};
    const double nan_origin[3] = {NAN, 0, 0};
    const double turned[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1}, moved[3] = {-4, 9.5, 2};
    struct Case {
        const char* what;
        const double* rows;
        const double* origin;
        int code;
    };
    const Case cases[] = {
        {"skew", skew, moved, KX_PART_ERR_BAD_ORIENTATION},
        {"off by 2e-10", near_edge, moved, KX_PART_ERR_BAD_ORIENTATION},
        {"left-handed", left_handed, moved, KX_PART_ERR_BAD_ORIENTATION},
        {"infinite", inf_rows, moved, KX_PART_ERR_BAD_ORIENTATION},
        {"origin not a number", turned, nan_origin, KX_PART_ERR_BAD_ORIENTATION},
        {"good", turned, moved, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KX_ASSEM_edit_ref_set_data(set, c.origin, c.rows), c.code) << c.what;
        double o[3], r[9];
        ASSERT_EQ(KX_ASSEM_ask_orientation(set, o, r), 0);
        const double* want_r = c.code == 0 ? turned : kLeftRows;
        const double* want_o = c.code == 0 ? moved : kLeftOrigin;
        for (int k = 0; k < 9; ++k) EXPECT_EQ(r[k], want_r[k]) << c.what;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(o[k], want_o[k]) << c.what;
    }
    // Creation: names and frames.
    const std::string thirty(30, 'N'), thirty_one(31, 'N');
    tag made = NULL_TAG;
    EXPECT_EQ(KX_ASSEM_create_ref_set(nullptr, kLeftOrigin, kLeftRows, nullptr, 0, &made), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_ASSEM_create_ref_set(thirty_one.c_str(), kLeftOrigin, kLeftRows, nullptr, 0, &made),
              KX_ASSEM_ERR_NAME_TOO_LONG);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(KX_ASSEM_create_ref_set("SKEW", kLeftOrigin, skew, nullptr, 0, &made), KX_PART_ERR_BAD_ORIENTATION);
    const std::size_t objects = host::objects::objects_of_part(block_).size();
    EXPECT_EQ(KX_ASSEM_create_ref_set("SKEW", kLeftOrigin, skew, nullptr, 0, &made), KX_PART_ERR_BAD_ORIENTATION);
    EXPECT_EQ(host::objects::objects_of_part(block_).size(), objects);  // nothing made, not even the matrix
    ASSERT_EQ(KX_ASSEM_create_ref_set(thirty.c_str(), kLeftOrigin, kLeftRows, nullptr, 0, &made), 0);
    // Members of another part, and the set itself, are refused whole.
    tag pin_body = body_of_part(pin_);
    const tag mixed[2] = {small_body_, pin_body};
    EXPECT_NE(KX_ASSEM_add_ref_set_members(set, 2, mixed), 0);
    EXPECT_NE(KX_ASSEM_add_ref_set_members(set, 1, &set), 0);
    EXPECT_EQ(members(set), (std::vector<tag>{block_body_}));
    // Bad tags: the host's codes through the frame.
    double o[3], r[9];
    EXPECT_NE(KX_ASSEM_ask_orientation(NULL_TAG, o, r), 0);
    EXPECT_NE(KX_ASSEM_ask_orientation(block_body_, o, r), 0);
    int n = 0;
    tag* m = nullptr;
    EXPECT_NE(KX_ASSEM_ask_ref_set_members(block_body_, &n, &m), 0);
    EXPECT_EQ(m, nullptr);
}

TEST_F(RefSetTest, AnExistingNameIsRefusedBeforeTheRestIsLookedAt) {
    make_block_with_two_bodies();
    tag set = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_ref_set("FRAME", kLeftOrigin, kLeftRows, &block_body_, 1, &set), 0);
    const std::size_t objects = host::objects::objects_of_part(block_).size();
    // The name is compared first (upper-cased): a set of it exists, whatever
    // else is missing; a new name is then refused for the first missing
    // argument, in the order of the arguments.
    struct Case {
        const char* what;
        const char* name;
        const double* origin;
        const double* rows;
        const tag* members;
        int count;
        bool out;
        int code;
    };
    const Case cases[] = {
        {"existing name, nothing else", "frame", nullptr, nullptr, nullptr, 2, false, KX_ASSEM_ERR_REF_SET_EXISTS},
        {"existing name, count -1", "Frame", kLeftOrigin, kLeftRows, nullptr, -1, true, KX_ASSEM_ERR_REF_SET_EXISTS},
        {"new name, no origin", "SIDE", nullptr, nullptr, nullptr, 2, false, KX_ERR_BAD_PARAM_2},
        {"new name, no frame", "SIDE", kLeftOrigin, nullptr, nullptr, 2, false, KX_ERR_BAD_PARAM_3},
        {"new name, no members", "SIDE", kLeftOrigin, kLeftRows, nullptr, 2, false, KX_ERR_BAD_PARAM_4},
        {"new name, count -1", "SIDE", kLeftOrigin, kLeftRows, &small_body_, -1, false, KX_ERR_BAD_PARAM_5},
        {"new name, no output", "SIDE", kLeftOrigin, kLeftRows, &small_body_, 1, false, KX_ERR_BAD_PARAM_6},
        {"no name at all, nothing else", nullptr, nullptr, nullptr, nullptr, -1, false, KX_ERR_BAD_PARAM_1},
    };
    for (const Case& c : cases) {
        tag made = 9;
        EXPECT_EQ(KX_ASSEM_create_ref_set(c.name, c.origin, c.rows, c.members, c.count, c.out ? &made : nullptr),
                  c.code)
            << c.what;
        if (c.out) EXPECT_EQ(made, NULL_TAG) << c.what;
        EXPECT_EQ(host::objects::objects_of_part(block_).size(), objects) << c.what;
    }
    // An empty name is the host's to refuse; nothing is made either.
    tag made = 9;
    EXPECT_NE(KX_ASSEM_create_ref_set("", kLeftOrigin, kLeftRows, nullptr, 0, &made), 0);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(host::objects::objects_of_part(block_).size(), objects);
    EXPECT_EQ(members(set), (std::vector<tag>{block_body_}));
}

TEST_F(RefSetTest, SetDataAnswersTheFirstFailingStep) {
    make_block_with_two_bodies();
    // A set without a name answers 0 with an empty name.
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tag unnamed = host::assembly::make_ref_set(block_, "", kLeftOrigin, id);
    char name[31] = "stale";
    double o[3], r[9];
    int n = -1;
    tag* m = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_ref_set_data(unnamed, name, o, r, &n, &m), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(n, 0);
    // A body is no set: the orientation step's code, never 0.
    EXPECT_NE(KX_ASSEM_ask_ref_set_data(block_body_, name, o, r, &n, &m), 0);
    EXPECT_EQ(m, nullptr);
}

TEST_F(RefSetTest, DefaultNamesBelongToTheWorkPart) {
    make_leaves();
    tag previous = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(block_, &previous), 0);
    int n = -1;
    char** names = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_default_ref_sets(&n, &names), 0);
    EXPECT_EQ(n, 0);
    const char* wanted[3] = {"MODEL", "Left side", "LIGHT"};
    ASSERT_EQ(KX_ASSEM_set_default_ref_sets(3, wanted), 0);
    const std::string long_name(31, 'x');
    const char* refused[2] = {"OK", long_name.c_str()};
    EXPECT_EQ(KX_ASSEM_set_default_ref_sets(2, refused), KX_ASSEM_ERR_NAME_TOO_LONG);
    ASSERT_EQ(KX_ASSEM_ask_default_ref_sets(&n, &names), 0);
    ASSERT_EQ(n, 3);
    for (int k = 0; k < 3; ++k) EXPECT_STREQ(names[k], wanted[k]);
    KX_free_string_array(n, names);
    // Another work part has its own.
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(pin_, &previous), 0);
    ASSERT_EQ(KX_ASSEM_ask_default_ref_sets(&n, &names), 0);
    EXPECT_EQ(n, 0);
}

// A component added without a set name is shown through the first of its
// parent's default names that the child holds; with none held, the whole
// child.
TEST_F(RefSetTest, AComponentAddedWithoutASetTakesTheFirstDefaultItsChildHolds) {
    make_block_with_two_bodies();
    const tag one[1] = {block_body_};
    tag left = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_ref_set("LEFT", kLeftOrigin, kLeftRows, one, 1, &left), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    sub_ = new_part("sub.prt");
    ASSERT_EQ(KX_PART_set_display_part(sub_), 0);
    tag previous = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_set_work_part_quietly(sub_, &previous), 0);
    const char* defaults[3] = {"RIGHT", "left", "MODEL"};
    ASSERT_EQ(KX_ASSEM_set_default_ref_sets(3, defaults), 0);
    const double at[3] = {50, 20, 5};
    load_status st{};
    tag inst = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(sub_, path("block.prt").c_str(), "", "", at, kIdentity, 0, &inst, &st), 0);
    char file[300], set[31], iname[31];
    double o[3], csys[9], transform[16];
    ASSERT_EQ(KX_ASSEM_ask_component_data(inst, file, set, iname, o, csys, transform), 0);
    EXPECT_STREQ(set, "LEFT");
    double props[ZQ_MP_COUNT];
    ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 100000.0, 1e-6);
    // Defaults the child does not hold: the whole child, both bodies.
    const char* others[1] = {"RIGHT"};
    ASSERT_EQ(KX_ASSEM_set_default_ref_sets(1, others), 0);
    tag second = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(sub_, path("block.prt").c_str(), "", "B2", at, kIdentity, 0, &second, &st),
              0);
    ASSERT_EQ(KX_ASSEM_ask_component_data(second, file, set, iname, o, csys, transform), 0);
    EXPECT_STREQ(set, "");
    ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 206000.0, 1e-6);
}

}  // namespace

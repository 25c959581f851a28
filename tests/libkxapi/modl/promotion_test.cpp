// Promotions: a block part used twice in an assembly, one occurrence moved
// by (10, 0, 0); the promotion of the moved one, objects mapped both ways,
// its path, the feature and body answering each other, the promoted body
// following the component's block at the update, answers for objects of
// another kind, the traceback setting put back, and undo.
#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "host/apps/modeling/bodybuild/promotion.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/io/kernel_io.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "kx_core.h"
#include "kx_obj.h"
#include "kx_modl.h"
#include "kx_modl_body_build.h"
#include "kx_undo.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/fresh_process.h"

namespace {

namespace ctl = host::control;

class Promotion : public ::testing::Test {
protected:
    void SetUp() override {
        std::tie(component_, block_) = fresh_host_block("promo_block.prt");
        ASSERT_EQ(KX_initialize(), 0);
        base_ = FREC_ask_body(block_);
        assembly_ = host::parts::create("promo_assembly.prt");
        host::parts::set_work_part(assembly_);
        still_ = host::occurrences::create_part_occurrence(assembly_, component_);
        const double moved[3] = {10, 0, 0};
        moved_ = host::occurrences::create_part_occurrence(assembly_, component_, nullptr, moved);
        occurrence_ = OCC_find_occurrence(moved_, base_);
        ASSERT_NE(occurrence_, NULL_TAG);
    }
    void TearDown() override { kxtest::fresh_process(); }

    static std::array<double, ZQ_MP_COUNT> props(tag body) {
        std::array<double, ZQ_MP_COUNT> p{};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p.data());
        return p;
    }
    // The base block's face whose outward normal is +X.
    tag base_face_x() const {
        for (int f : host::kernel::faces_of(host::kernel::entity_of(base_))) {
            int type = 0, sense = 0;
            double p[3], d[3], r1 = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
            if (type == ZQ_SURF_PLANE && d[0] * sense > 0.999) return host::kernel::object_of(f);
        }
        return NULL_TAG;
    }

    unsigned int component_ = 0, block_ = 0, assembly_ = 0, still_ = 0, moved_ = 0;
    tag base_ = NULL_TAG, occurrence_ = NULL_TAG;
};

TEST_F(Promotion, MovedOccurrenceIsPromotedAndObjectsMapBothWays) {
    tag feature = 77;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    tag solid = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
    ASSERT_NE(solid, NULL_TAG);
    EXPECT_NE(solid, base_);
    const auto p = props(solid);
    EXPECT_NEAR(p[ZQ_MP_VOLUME], 100000, 1e-6);
    // The block (0..100, 0..50, 0..20) moved by 10 along X.
    EXPECT_NEAR(p[ZQ_MP_CENTROID + 0], 60, 1e-6);
    EXPECT_NEAR(p[ZQ_MP_CENTROID + 1], 25, 1e-6);
    tag back = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_prom_feat_of_solid(solid, &back), 0);
    EXPECT_EQ(back, feature);
    EXPECT_TRUE(KX_OBJ_is_object_a_promotion(solid));

    // A face up and back down to itself; its occurrence maps up too.
    const tag face = base_face_x();
    tag up = NULL_TAG, down = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(face, feature, &up), 0);
    ASSERT_NE(up, NULL_TAG);
    EXPECT_NE(up, face);
    ASSERT_EQ(KX_MODL_prom_map_object_down(up, &down), 0);
    EXPECT_EQ(down, face);
    tag from_occurrence = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(OCC_find_occurrence(moved_, face), feature, &from_occurrence), 0);
    EXPECT_EQ(from_occurrence, up);
    ASSERT_EQ(KX_MODL_ask_prom_feat_of_solid(up, &back), 0);
    EXPECT_EQ(back, feature);

    // The path lists the instance; the full path starts at the root.
    tag* instances = nullptr;
    int count = -1;
    ASSERT_EQ(KX_MODL_ask_promotion_path(up, false, &instances, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(instances[0], moved_);
    KX_free(instances);
    ASSERT_EQ(KX_MODL_ask_promotion_path(solid, true, &instances, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(instances[0], OCC_ask_root_of_occ_part(assembly_));
    EXPECT_EQ(instances[1], moved_);
    KX_free(instances);
}

TEST_F(Promotion, PromotedBodyFollowsTheComponentsBlockAtTheUpdate) {
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    tag solid = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
    const tag face = base_face_x();
    tag up = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(face, feature, &up), 0);
    // The block grows to 130 along X.
    int n = 0;
    unsigned int* exps = nullptr;
    FREC_ask_system_exps_of_frec(block_, &n, &exps);
    ASSERT_GE(n, 1);
    const unsigned int length = exps[0];
    SM_free(exps);
    ASSERT_EQ(EXP_edit_exp(component_, length, "130"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const auto p = props(solid);
    EXPECT_NEAR(p[ZQ_MP_VOLUME], 130000, 1e-6);
    EXPECT_NEAR(p[ZQ_MP_CENTROID + 0], 75, 1e-6);
    // The face keeps its partner through the update.
    tag again = NULL_TAG, down = NULL_TAG;
    ASSERT_EQ(KX_MODL_prom_map_object_up(base_face_x(), feature, &again), 0);
    EXPECT_EQ(again, up);
    ASSERT_EQ(KX_MODL_prom_map_object_down(again, &down), 0);
    EXPECT_EQ(down, base_face_x());
}

TEST_F(Promotion, ObjectsOfAnotherKindAnswerNothingAndTracebackIsPutBack) {
    ERROR_set_traceback(0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    EXPECT_EQ(ERROR_ask_traceback(), 0);
    tag out = 77;
    EXPECT_EQ(KX_MODL_prom_map_object_up(base_face_x(), block_, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_MODL_prom_map_object_down(base_, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_MODL_ask_prom_feat_of_solid(base_, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    out = 77;
    EXPECT_EQ(KX_MODL_ask_solid_of_prom_feat(block_, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    tag* instances = reinterpret_cast<tag*>(this);
    int count = 5;
    EXPECT_EQ(KX_MODL_ask_promotion_path(base_, true, &instances, &count), 0);
    EXPECT_EQ(instances, nullptr);
    EXPECT_EQ(count, 0);
    // No occurrence of a body: the host's code, nothing made, no mark.
    const int marks = static_cast<int>(ctl::call_count("UNDO_JQ_set_mark"));
    EXPECT_EQ(KX_MODL_create_promotion(moved_, &out), 670006);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(ctl::call_count("UNDO_JQ_undo_to_mark"), 1u);
    EXPECT_EQ(static_cast<int>(ctl::call_count("UNDO_JQ_set_mark")), marks + 1);
    EXPECT_EQ(ERROR_ask_traceback(), 0);
    // A host error on the way: its code, traceback put back, model rolled back.
    ctl::raise_on("PROM_FEAT_ask_frec_of_object", 670044, 1);
    EXPECT_EQ(KX_MODL_create_promotion(occurrence_, &out), 670044);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(ERROR_ask_traceback(), 0);
    ERROR_set_traceback(1);
    EXPECT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &out), 0);
    EXPECT_EQ(ERROR_ask_traceback(), 1);
    EXPECT_EQ(KX_MODL_create_promotion(occurrence_, nullptr), 1105005);
}

TEST_F(Promotion, UndoTakesThePromotionBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_promotion(occurrence_, &feature), 0);
    tag solid = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &solid), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    tag out = 77;
    EXPECT_EQ(KX_MODL_ask_solid_of_prom_feat(feature, &out), 0);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_FALSE(host::objects::is_alive(solid));
}

}  // namespace

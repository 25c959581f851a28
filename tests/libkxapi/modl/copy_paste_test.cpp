// Copy and paste of features: copyability, the outside references of a
// group of features, and the paste onto another block with the positioning
// routine placing the new features.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "host/apps/modeling/copy/feature_copy.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/positioning.h"
#include "kx_curve.h"
#include "kx_modl_copy.h"
#include "kx_modl_cre_sweep.h"
#include "kx_modl_parms.h"
#include "kx_modl_sets.h"
#include "kx_modl_udfs.h"
#include "kx_modl_body_ops.h"
#include "kx_modl_dfo.h"
#include "kx_modl_taper.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/sets/instance_clocks.h"
#include "tests/support/planar_face.h"

namespace {

using form_test::kBlockVolume;
using form_test::kPi;

// Pocket 30 x 14 x 6 and flat holes of diameters 7 and 5, depths 9 and 11.
const double kPocket = 30.0 * 14.0 * 6.0;
const double kHoles = kPi * 3.5 * 3.5 * 9 + kPi * 2.5 * 2.5 * 11;

std::vector<tag> g_positioned;
tag g_edge = NULL_TAG;  // the edge the positioning routine measures from
int g_answer = 0;

// Places each new hole 60 from the second block's left edge along X.
int place_holes(tag feature) {
    g_positioned.push_back(feature);
    char* type = FREC_ask_feature_type(feature);
    const bool hole = std::strcmp(type, "SIMPLE HOLE") == 0;
    SM_free(type);
    if (g_answer != 0) return g_answer;
    if (!hole) return 0;
    unsigned int c = 0;
    return RPO_create_dimension(feature, RPO_DIM_HORIZONTAL, g_edge, 0, "60", &c);
}

class CopyPaste : public form_test::FormFeature {
protected:
    void SetUp() override {
        form_test::FormFeature::SetUp();
        g_positioned.clear();
        g_answer = 0;
        double at[] = {30, 25, 20}, into[] = {0, 0, -1}, along_x[] = {1, 0, 0};
        const char* sizes[] = {"30", "14", "6"};
        ASSERT_EQ(KX_MODL_create_rect_pocket(at, into, along_x, sizes, "0", "0", "0", top_, &pocket_), 0);
        double h1[] = {70, 15, 20}, h2[] = {80, 38, 20};
        ASSERT_EQ(KX_MODL_create_simple_hole(h1, into, "7", "9", "0", top_, NULL_TAG, &hole1_), 0);
        ASSERT_EQ(KX_MODL_create_simple_hole(h2, into, "5", "11", "0", top_, NULL_TAG, &hole2_), 0);
        const char* block_sizes[] = {"100", "50", "20"};
        const double origin[] = {200, 0, 0};
        unsigned int block = 0;
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, block_sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        body2_ = FREC_ask_body(block);
        top2_ = top_of(body2_);
        g_edge = left_top_edge(body2_);
    }
    void TearDown() override {
        KX_MODL_unregister_rpo_routine();
        form_test::FormFeature::TearDown();
    }
    static tag top_of(tag body) {
        return kxtest::host_planar_face(body, 0, 0, 1);
    }
    // The edge of the top face at the body's smallest X (along Y).
    static tag left_top_edge(tag body) {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
            int type = 0;
            double p[3], d[3], r = 0;
            ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
            if (std::fabs(std::fabs(d[1]) - 1) < 1e-9 && std::fabs(p[0] - 200) < 1e-9 && std::fabs(p[2] - 20) < 1e-9)
                return host::kernel::object_of(e);
        }
        return NULL_TAG;
    }
    static double volume_of(tag body) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
        return p[ZQ_MP_VOLUME];
    }
    std::vector<tag> features() const {
        int n = 0;
        unsigned int* fs = nullptr;
        FREC_ask_features_of_part(part_, &n, &fs);
        std::vector<tag> out(fs, fs + n);
        SM_free(fs);
        return out;
    }
    // The features made after the known ones.
    std::vector<tag> new_features(const std::vector<tag>& before) const {
        std::vector<tag> out;
        for (tag f : features())
            if (std::find(before.begin(), before.end(), f) == before.end()) out.push_back(f);
        return out;
    }
    tag group_[3] = {};

public:
    tag* group() {
        group_[0] = pocket_;
        group_[1] = hole1_;
        group_[2] = hole2_;
        return group_;
    }

protected:

    tag pocket_ = NULL_TAG, hole1_ = NULL_TAG, hole2_ = NULL_TAG, body2_ = NULL_TAG, top2_ = NULL_TAG;
};

TEST_F(CopyPaste, GroupIsListedWithItsPlacementFaceAndPastedOntoAnotherBlock) {
    ASSERT_NEAR(volume(), kBlockVolume - kPocket - kHoles, 1e-6 * kBlockVolume);
    tag* refs = nullptr;
    char** texts = nullptr;
    int n = -1;
    ASSERT_EQ(KX_MODL_ask_references_of_features(group(), 3, &refs, &texts, &n), 0);
    ASSERT_EQ(n, 1);  // the three stand on the top face only
    EXPECT_EQ(refs[0], top_);
    EXPECT_EQ(std::string(texts[0]), "Placement face of RECT_POCKET(2)");
    KX_free(texts[0]);
    KX_free(texts);
    KX_free(refs);

    const std::vector<tag> before = features();
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    ASSERT_EQ(KX_MODL_paste_features(group(), 3, old_refs, new_refs, 1, 0, 0), 0);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume - kPocket - kHoles, 1e-6 * kBlockVolume);
    EXPECT_NEAR(volume(), kBlockVolume - kPocket - kHoles, 1e-6 * kBlockVolume);  // the first block as it was
    const std::vector<tag> made = new_features(before);
    ASSERT_EQ(made.size(), 3u);
    // Carried with the face: the holes stand where they stood on the first.
    double at[3];
    ASSERT_EQ(KX_MODL_ask_feat_location(made[1], at), 0);
    EXPECT_NEAR(at[0], 270, 1e-9);
    EXPECT_NEAR(at[1], 15, 1e-9);
    EXPECT_EQ(marks(), 0);
}

TEST_F(CopyPaste, PositioningRoutinePlacesEveryNewFeature) {
    ASSERT_NE(g_edge, NULL_TAG);
    ASSERT_EQ(KX_MODL_register_rpo_routine(place_holes), 0);
    const std::vector<tag> before = features();
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    ASSERT_EQ(KX_MODL_paste_features(group(), 3, old_refs, new_refs, 1, 0, 0), 0);
    const std::vector<tag> made = new_features(before);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(g_positioned, made);
    // Both holes now 60 from the left edge: one keeps its Y, the volume stays.
    for (int i : {1, 2}) {
        double at[3];
        ASSERT_EQ(KX_MODL_ask_feat_location(made[static_cast<std::size_t>(i)], at), 0);
        EXPECT_NEAR(at[0], 260, 1e-6) << i;
    }
    EXPECT_NEAR(volume_of(body2_), kBlockVolume - kPocket - kHoles, 1e-6 * kBlockVolume);
}

TEST_F(CopyPaste, RefusingRoutineLeavesTheModelAsBefore) {
    g_answer = 5;
    ASSERT_EQ(KX_MODL_register_rpo_routine(place_holes), 0);
    const std::vector<tag> before = features();
    const int calls_marks = marks();
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    EXPECT_EQ(KX_MODL_paste_features(group(), 3, old_refs, new_refs, 1, 0, 0), 5);
    EXPECT_EQ(features(), before);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume, 1e-6 * kBlockVolume);
    EXPECT_EQ(marks(), calls_marks);
    EXPECT_EQ(g_positioned.size(), 1u);  // the first refusal ends the paste
}

TEST_F(CopyPaste, LaterPairOverridesEarlierAndNullKeepsTheParent) {
    struct Row {
        const char* name;
        std::vector<tag> old_refs, new_refs;
        bool onto_second;
    };
    for (const Row& r : std::vector<Row>{
             {"new_then_null", {top_, top_}, {top2_, NULL_TAG}, false},
             {"null_then_new", {top_, top_}, {NULL_TAG, top2_}, true},
         }) {
        ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark_), 0);
        tag one[] = {hole1_};
        std::vector<tag> o = r.old_refs, n = r.new_refs;
        ASSERT_EQ(KX_MODL_paste_features(one, 1, o.data(), n.data(), 2, 0, 0), 0) << r.name;
        const double hole = kPi * 3.5 * 3.5 * 9;
        EXPECT_NEAR(volume_of(body2_), kBlockVolume - (r.onto_second ? hole : 0), 1e-6 * kBlockVolume) << r.name;
        // A copy left on the first block stands where the hole stands: no more is cut.
        EXPECT_NEAR(volume(), kBlockVolume - kPocket - kHoles, 1e-6 * kBlockVolume) << r.name;
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
        ASSERT_EQ(KX_UNDO_delete_mark(mark_, nullptr), 0);
    }
}

TEST_F(CopyPaste, BadArgumentsRefusedBeforeAnyChange) {
    const std::vector<tag> before = features();
    tag refs[] = {top_};
    struct Row {
        const char* name;
        int code;
        int (*call)(CopyPaste&, tag*);
    };
    for (const Row& r : std::vector<Row>{
             {"null_features", 1105004,
              [](CopyPaste&, tag* refs) { return KX_MODL_paste_features(nullptr, 2, refs, refs, 1, 0, 0); }},
             {"negative_features", 1105005,
              [](CopyPaste& t, tag* refs) { return KX_MODL_paste_features(t.group(), -1, refs, refs, 1, 0, 0); }},
             {"null_old", 1105006,
              [](CopyPaste& t, tag* refs) { return KX_MODL_paste_features(t.group(), 3, nullptr, refs, 1, 0, 0); }},
             {"null_new", 1105007,
              [](CopyPaste& t, tag* refs) { return KX_MODL_paste_features(t.group(), 3, refs, nullptr, 1, 0, 0); }},
             {"negative_refs", 1105013,
              [](CopyPaste& t, tag* refs) { return KX_MODL_paste_features(t.group(), 3, refs, refs, -1, 0, 0); }},
             {"ask_null_features", 1105004,
              [](CopyPaste&, tag*) {
                  tag* r = nullptr;
                  char** d = nullptr;
                  int n = 0;
                  return KX_MODL_ask_references_of_features(nullptr, 1, &r, &d, &n);
              }},
             {"ask_negative", 1105005,
              [](CopyPaste& t, tag*) {
                  tag* r = nullptr;
                  char** d = nullptr;
                  int n = 0;
                  return KX_MODL_ask_references_of_features(t.group(), -2, &r, &d, &n);
              }},
         }) {
        EXPECT_EQ(r.call(*this, refs), r.code) << r.name;
        EXPECT_EQ(features(), before) << r.name;
    }
    // Zero counts with null arrays are no fault: nothing to copy.
    EXPECT_EQ(KX_MODL_paste_features(nullptr, 0, nullptr, nullptr, 0, 0, 0), 0);
    tag* r = reinterpret_cast<tag*>(1);
    char** d = reinterpret_cast<char**>(1);
    int n = 7;
    EXPECT_EQ(KX_MODL_ask_references_of_features(nullptr, 0, &r, &d, &n), 0);
    EXPECT_EQ(r, nullptr);  // never left stale
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(CopyPaste, CopyabilityByKind) {
    tag members[] = {hole1_};
    tag set = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_set_of_feature("holes", members, 1, 0, &set), 0);
    struct Row {
        const char* name;
        tag feature;
        logical copyable;
    };
    for (const Row& r : std::vector<Row>{
             {"pocket", pocket_, 1},
             {"hole_in_a_group", hole1_, 1},
             {"group", set, 0},
         }) {
        logical answer = 2;
        ASSERT_EQ(KX_MODL_feature_can_be_copied(r.feature, &answer), 0) << r.name;
        EXPECT_EQ(answer, r.copyable) << r.name;
    }
    logical answer = 2;
    EXPECT_EQ(KX_MODL_feature_can_be_copied(NULL_TAG, &answer), 1105004);
    EXPECT_EQ(KX_MODL_feature_can_be_copied(0x7fff0001u, &answer), 1105004);  // names no object
    EXPECT_EQ(KX_MODL_feature_can_be_copied(pocket_, nullptr), 1105005);
    // A group among the pasted features: nothing is copied.
    const std::vector<tag> before = features();
    tag with_group[] = {hole2_, set};
    EXPECT_EQ(KX_MODL_paste_features(with_group, 2, nullptr, nullptr, 0, 0, 0), 671254);
    EXPECT_EQ(features(), before);
    // Copyability comes before the reference arrays: a group with arrays
    // that are missing or a count below 0 still answers 671254.
    tag refs[] = {top_};
    struct Conflict {
        const char* name;
        tag* old_refs;
        tag* new_refs;
        int n;
    };
    for (const Conflict& c : std::vector<Conflict>{
             {"no old references", nullptr, refs, 1},
             {"no new references", refs, nullptr, 2},
             {"negative count", refs, refs, -1},
         }) {
        EXPECT_EQ(KX_MODL_paste_features(with_group, 2, c.old_refs, c.new_refs, c.n, 0, 0), 671254) << c.name;
        EXPECT_EQ(features(), before) << c.name;
    }
}

TEST_F(CopyPaste, ReferencesAnsweredAsEdgesFacesAndBodies) {
    // A chamfer of the second block's edge, a cylinder united with it.
    tag_list* edges = nullptr;
    ASSERT_EQ(KX_MODL_create_list(&edges), 0);
    ASSERT_EQ(KX_MODL_put_list_item(edges, g_edge), 0);
    tag chamfer = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_chamfer(1, "2", "2", "45", edges, &chamfer), 0);
    KX_MODL_delete_list(&edges);
    const char* sizes[] = {"10", "8"};
    const double placed[] = {250, 25, 20, 0, 0, 1};
    unsigned int cylinder = 0;
    ASSERT_EQ(FEAT_create(part_, "CYLINDER", 2, sizes, 6, placed, 0, nullptr, body2_, FEAT_SIGN_UNITE, &cylinder), 0);
    tag group[] = {hole1_, chamfer, cylinder};
    tag* refs = nullptr;
    char** texts = nullptr;
    int n = 0;
    ASSERT_EQ(KX_MODL_ask_references_of_features(group, 3, &refs, &texts, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(refs[0], top_);
    // The chamfered edge is gone from the body: the model holds no object
    // of it, so it is answered as NULL_TAG (with its description).
    EXPECT_EQ(refs[1], NULL_TAG);
    for (int i = 0; i < n; ++i)
        if (refs[i] != NULL_TAG) {
            EXPECT_TRUE(host::objects::is_alive(refs[i])) << i;
        }
    EXPECT_EQ(refs[2], body2_);
    EXPECT_EQ(std::string(texts[1]).rfind("Edge of CHAMFER(", 0), 0u) << texts[1];
    EXPECT_EQ(std::string(texts[2]).rfind("Target body of CYLINDER(", 0), 0u) << texts[2];
    for (int i = 0; i < n; ++i) KX_free(texts[i]);
    KX_free(texts);
    KX_free(refs);
}

// The host's copy honours the positioning callback's result word.
int g_result = 0;
int report(unsigned int, int* result) {
    *result = g_result;
    return 0;
}

TEST_F(CopyPaste, HostCopyHonoursTheCallbacksResult) {
    struct Row {
        int result;
        int code;
    };
    for (const Row& r : std::vector<Row>{{FREC_COPY_NOT_POSITIONED, 0},
                                         {FREC_COPY_POSITIONED, 0},
                                         {FREC_COPY_FAILED_POSITION, FEAT_ERR_BAD_REFERENCE},
                                         {FREC_COPY_FAILED_UDF, FEAT_ERR_BAD_REFERENCE}}) {
        g_result = r.result;
        const std::vector<tag> before = features();
        const int map = CMCP_create_map();
        CMCP_map_insert(map, top_, top2_);
        static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        unsigned int one[] = {hole2_};
        EXPECT_EQ(FREC_copy_features(0, 0, identity, one, 1, map, 0, report, nullptr, nullptr), r.code) << r.result;
        EXPECT_EQ(new_features(before).size(), r.code == 0 ? 1u : 0u) << r.result;
        CMCP_delete_map(map);
    }
    EXPECT_EQ(CMCP_map_count(), 0);
}

// Copyability of what a user-defined-feature definition holds and of
// instance sets: a definition's members and the definition itself are not
// copied on their own; an instance set and its instances neither (their
// copies are made from sources the set keeps beside it, which the copy
// does not map); the sources themselves are.
TEST_F(CopyPaste, CopyabilityOfDefinitionComponentsAndInstanceSets) {
    udf_definition_record r;
    std::memset(&r, 0, sizeof(r));
    tag members[] = {hole2_};
    r.features = members;
    r.feature_count = 1;
    tag definition = NULL_TAG;
    ASSERT_EQ(KX_MODL_udfs_create_def(&definition, &r), 0);
    tag_list* list = nullptr;
    ASSERT_EQ(KX_MODL_create_list(&list), 0);
    ASSERT_EQ(KX_MODL_put_list_item(list, hole1_), 0);
    tag set = NULL_TAG;
    BREF_set_current_target(body_);
    const int made = KX_MODL_create_linear_iset(0, "2", "12", "1", "0", list, &set);
    KX_MODL_delete_list(&list);
    ASSERT_EQ(made, 0);
    int n = 0;
    unsigned int* raw = nullptr;
    ISET_ask_instances_of_iset(set, &n, &raw);
    std::vector<tag> instances(raw, raw + n);
    SM_free(raw);
    ASSERT_EQ(instances.size(), 2u);
    // An extrusion: its service makes it from its section, which a copy
    // made from the record's values does not carry.
    tag_list* section = nullptr;
    ASSERT_EQ(KX_MODL_create_list(&section), 0);
    const double corners[4][2] = {{300, 0}, {340, 0}, {340, 20}, {300, 20}};
    for (int i = 0; i < 4; ++i) {
        line_data l{{corners[i][0], corners[i][1], 0}, {corners[(i + 1) % 4][0], corners[(i + 1) % 4][1], 0}};
        tag line = NULL_TAG;
        ASSERT_EQ(KX_CURVE_create_line(&l, &line), 0);
        KX_MODL_put_list_item(section, line);
    }
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("7")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag_list* extruded = nullptr;
    ASSERT_EQ(KX_MODL_create_extruded(section, const_cast<char*>("0"), limits, at, z, 0, &extruded), 0);
    tag extrusion = NULL_TAG;
    KX_MODL_ask_list_item(extruded, 0, &extrusion);
    KX_MODL_delete_list(&extruded);
    KX_MODL_delete_list(&section);
    struct Row {
        const char* name;
        tag feature;
        logical copyable;
    };
    for (const Row& row : std::vector<Row>{
             {"definition_member", hole2_, 0},
             {"definition", definition, 0},
             {"instance_set", set, 0},
             {"instance_at_the_sets_place", instances[0], 0},
             {"moved_instance", instances[1], 0},
             {"instance_sets_source", hole1_, 1},
             {"pocket_beside_them", pocket_, 1},
             {"extrusion", extrusion, 0},
         }) {
        logical answer = 2;
        ASSERT_EQ(KX_MODL_feature_can_be_copied(row.feature, &answer), 0) << row.name;
        EXPECT_EQ(answer, row.copyable) << row.name;
        if (row.copyable) continue;
        // Pasted among others, nothing is copied.
        const std::vector<tag> before = features();
        tag with[] = {pocket_, row.feature};
        tag old_refs[] = {top_}, new_refs[] = {top2_};
        EXPECT_EQ(KX_MODL_paste_features(with, 2, old_refs, new_refs, 1, 0, 0), 671254) << row.name;
        EXPECT_EQ(features(), before) << row.name;
        EXPECT_NEAR(volume_of(body2_), kBlockVolume, 1e-6 * kBlockVolume) << row.name;
    }
    // The source pasted alone is copied as a hole of its own.
    tag one[] = {hole1_};
    tag old_refs[] = {top_}, new_refs[] = {top2_};
    ASSERT_EQ(KX_MODL_paste_features(one, 1, old_refs, new_refs, 1, 0, 0), 0);
    EXPECT_NEAR(volume_of(body2_), kBlockVolume - kPi * 3.5 * 3.5 * 9, 1e-6 * kBlockVolume);
}

// A pasted feature's positioning dimensions come with it: a dimension
// whose target edge is mapped is made again on the copy from the new edge
// with its formula, and moves the copy when it changes; one whose target
// maps to nothing of the new body is left out (the copy stands where it
// was carried).
TEST_F(CopyPaste, PositioningDimensionsComeWithTheirTargetsMapped) {
    const auto left_top = [](tag body, double x) {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
            int type = 0;
            double p[3], d[3], r = 0;
            ZQ_EDGE_ask_curve_data(e, &type, p, d, &r);
            if (std::fabs(std::fabs(d[1]) - 1) < 1e-9 && std::fabs(p[0] - x) < 1e-9 && std::fabs(p[2] - 20) < 1e-9)
                return static_cast<tag>(host::kernel::object_of(e));
        }
        return NULL_TAG;
    };
    const tag edge1 = left_top(body_, 0);
    ASSERT_NE(edge1, NULL_TAG);
    unsigned int dimension = 0;
    ASSERT_EQ(RPO_create_dimension(hole1_, RPO_DIM_HORIZONTAL, edge1, 0, "70", &dimension), 0);
    // The dimensions of a feature, as (kind, target, formula).
    struct Dim {
        int kind;
        tag target;
        unsigned int exp;
    };
    const auto dimensions = [](tag feature) {
        int n = 0;
        unsigned int* cons = nullptr;
        RPO_ask_constraints(feature, &n, &cons);
        std::vector<Dim> out;
        for (int i = 0; i < n; ++i) {
            const char* cls = RPO_ask_constraint_class(cons[i]);
            if (!cls || std::string(cls) != RPO_DIM_CLASS_NAME) continue;
            Dim d{};
            unsigned int target = 0, tool = 0;
            int sides[2] = {};
            RPO_ask_dimension(cons[i], &d.kind, &d.exp, &target, &tool, sides);
            d.target = target;
            out.push_back(d);
        }
        SM_free(cons);
        return out;
    };
    struct Row {
        const char* name;
        bool edge_mapped;
    };
    for (const Row& row : std::vector<Row>{{"edge_mapped", true}, {"edge_not_mapped", false}}) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark_), 0);
        const std::vector<tag> before = features();
        tag one[] = {hole1_};
        tag old_refs[] = {top_, edge1}, new_refs[] = {top2_, g_edge};
        ASSERT_EQ(KX_MODL_paste_features(one, 1, old_refs, new_refs, row.edge_mapped ? 2 : 1, 0, 0), 0);
        const std::vector<tag> made = new_features(before);
        ASSERT_EQ(made.size(), 1u);
        double at[3];
        ASSERT_EQ(KX_MODL_ask_feat_location(made[0], at), 0);
        EXPECT_NEAR(at[0], 270, 1e-6);
        const std::vector<Dim> dims = dimensions(made[0]);
        ASSERT_EQ(dims.size(), row.edge_mapped ? 1u : 0u);
        if (row.edge_mapped) {
            EXPECT_EQ(dims[0].kind, RPO_DIM_HORIZONTAL);
            EXPECT_EQ(dims[0].target, g_edge);
            EXPECT_EQ(host::expr::find(dims[0].exp)->formula, "70");
            // The copy's dimension moves the copy, not the original.
            ASSERT_EQ(host::expr::edit(dims[0].exp, "55"), 0);
            ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
            ASSERT_EQ(KX_MODL_ask_feat_location(made[0], at), 0);
            EXPECT_NEAR(at[0], 255, 1e-6);
            ASSERT_EQ(KX_MODL_ask_feat_location(hole1_, at), 0);
            EXPECT_NEAR(at[0], 70, 1e-6);
        }
        EXPECT_NEAR(volume_of(body2_), kBlockVolume - kPi * 3.5 * 3.5 * 9, 1e-6 * kBlockVolume);
        ASSERT_EQ(KX_UNDO_undo_to_mark(mark_, nullptr), 0);
        ASSERT_EQ(KX_UNDO_delete_mark(mark_, nullptr), 0);
    }
}

}  // namespace

namespace {

// An edge that the feature itself took away (a chamfer's, a blend's) is
// listed with its description and NULL_TAG: the model holds no object of
// it. Asking leaves the body as it was (closed-form volumes).
TEST_F(CopyPaste, ConsumedEdgeAnsweredAsNullTag) {
    struct Row {
        const char* name;
        int (*make)(tag_list*, tag*);
        double cut;  // the volume the feature takes along the 50 long edge
    };
    const Row rows[] = {
        {"chamfer 2 x 2", [](tag_list* l, tag* f) { return KX_MODL_create_chamfer(1, "2", "2", "45", l, f); },
         0.5 * 2 * 2 * 50},
        {"blend 3", [](tag_list* l, tag* f) { return KX_MODL_create_blend("3", l, 0, 0, 0, 0.01, f); },
         (1 - kPi / 4) * 3 * 3 * 50},
    };
    double y = 400;
    for (const Row& row : rows) {
        const char* sizes[] = {"100", "50", "20"};
        const double origin[] = {200, y, 0};
        y += 200;
        unsigned int block = 0;
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0) << row.name;
        const tag body = FREC_ask_body(block);
        tag_list* edges = nullptr;
        ASSERT_EQ(KX_MODL_create_list(&edges), 0);
        ASSERT_EQ(KX_MODL_put_list_item(edges, left_top_edge(body)), 0);
        tag feature = NULL_TAG;
        ASSERT_EQ(row.make(edges, &feature), 0) << row.name;
        KX_MODL_delete_list(&edges);
        ASSERT_NEAR(volume_of(body), kBlockVolume - row.cut, 1e-6) << row.name;

        tag group[] = {feature};
        tag* refs = nullptr;
        char** texts = nullptr;
        int n = 0;
        ASSERT_EQ(KX_MODL_ask_references_of_features(group, 1, &refs, &texts, &n), 0) << row.name;
        ASSERT_EQ(n, 1) << row.name;
        EXPECT_EQ(refs[0], NULL_TAG) << row.name;
        EXPECT_EQ(std::string(texts[0]).rfind("Edge of ", 0), 0u) << texts[0];
        KX_free(texts[0]);
        KX_free(texts);
        KX_free(refs);
        EXPECT_NEAR(volume_of(body), kBlockVolume - row.cut, 1e-6) << row.name;
    }
}

}  // namespace

namespace {

// A block of its own (sizes and origin), its body.
tag make_block(tag part, const char* x, const char* y, const char* z, double ox, double oy) {
    const char* sizes[] = {x, y, z};
    const double origin[] = {ox, oy, 0};
    unsigned int block = 0;
    EXPECT_EQ(FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
    return FREC_ask_body(block);
}

// The body's edge along `axis` (0 X, 1 Y) at its top, nearest its origin.
tag top_edge_along(tag body, int axis) {
    tag best = NULL_TAG;
    double best_at = 1e300;
    for (int e : host::kernel::edges_of(host::kernel::entity_of(body))) {
        double box[6];
        ZQ_TOPOL_find_box(e, box);
        const int other = 1 - axis;
        if (box[3 + axis] - box[axis] < 1e-6 || box[3 + other] - box[other] > 1e-6) continue;
        if (std::fabs(box[2] - box[5]) > 1e-6) continue;
        const double at = box[other] - box[2] * 1e6;  // highest first, then nearest
        if (at < best_at) {
            best_at = at;
            best = host::kernel::object_of(e);
        }
    }
    return best;
}

// A chamfer or an edge blend pasted alone: its edge is gone from the model
// (listed as NULL_TAG) and takes the edge the caller gives at its place in
// the pair list; the new block, 30 x 20 x 10, loses the closed-form volume
// along its 30 long edge. Given no edge, another class of object, or no
// pair at all, the paste is refused and nothing changes.
TEST_F(CopyPaste, ConsumedEdgeTakesTheEdgeGivenForIt) {
    struct Row {
        const char* name;
        int (*make)(tag_list*, tag*);
        double cut_per_length;  // the section the feature takes from the edge
    };
    const Row rows[] = {
        {"chamfer 2 x 3", [](tag_list* l, tag* f) { return KX_MODL_create_chamfer(2, "2", "3", nullptr, l, f); },
         2.0 * 3.0 / 2},
        {"blend 3", [](tag_list* l, tag* f) { return KX_MODL_create_blend("3", l, 0, 0, 0, 0.01, f); },
         (1 - kPi / 4) * 3 * 3},
    };
    double y = 400;
    for (const Row& row : rows) {
        const tag first = make_block(part_, "100", "50", "20", 200, y);
        const tag second = make_block(part_, "30", "20", "10", 400, y);
        y += 200;
        tag_list* edges = nullptr;
        ASSERT_EQ(KX_MODL_create_list(&edges), 0);
        ASSERT_EQ(KX_MODL_put_list_item(edges, top_edge_along(first, 1)), 0);
        tag feature = NULL_TAG;
        ASSERT_EQ(row.make(edges, &feature), 0) << row.name;
        KX_MODL_delete_list(&edges);
        const double first_volume = volume_of(first);
        ASSERT_NEAR(first_volume, kBlockVolume - row.cut_per_length * 50, 1e-6) << row.name;

        tag group[] = {feature};
        tag* refs = nullptr;
        char** texts = nullptr;
        int n = 0;
        ASSERT_EQ(KX_MODL_ask_references_of_features(group, 1, &refs, &texts, &n), 0) << row.name;
        ASSERT_EQ(n, 1) << row.name;
        ASSERT_EQ(refs[0], NULL_TAG) << row.name;
        KX_free(texts[0]);
        KX_free(texts);
        KX_free(refs);

        // Refused: no edge given, a face given for the edge, no pair.
        const std::vector<tag> before = features();
        tag old_refs[] = {NULL_TAG};
        tag none[] = {NULL_TAG};
        tag a_face[] = {top_of(second)};
        EXPECT_EQ(KX_MODL_paste_features(group, 1, old_refs, none, 1, 0, 0), 670533) << row.name;
        EXPECT_EQ(KX_MODL_paste_features(group, 1, old_refs, a_face, 1, 0, 0), 670533) << row.name;
        EXPECT_EQ(KX_MODL_paste_features(group, 1, nullptr, nullptr, 0, 0, 0), 670533) << row.name;
        EXPECT_EQ(features(), before) << row.name;
        EXPECT_NEAR(volume_of(second), 30.0 * 20 * 10, 1e-6) << row.name;

        // The 30 long edge given: the copy takes it there.
        tag given[] = {top_edge_along(second, 0)};
        ASSERT_NE(given[0], NULL_TAG);
        ASSERT_EQ(KX_MODL_paste_features(group, 1, old_refs, given, 1, 0, 0), 0) << row.name;
        const std::vector<tag> made = new_features(before);
        ASSERT_EQ(made.size(), 1u) << row.name;
        EXPECT_EQ(FREC_ask_body(made[0]), second) << row.name;
        EXPECT_NEAR(volume_of(second), 30.0 * 20 * 10 - row.cut_per_length * 30, 1e-6) << row.name;
        EXPECT_NEAR(volume_of(first), first_volume, 1e-6) << row.name;
    }
}

}  // namespace

namespace {

// Every kind the host knows answers whether its features can be copied: a
// kind whose service keeps data beside the record is copied with that data
// or not at all. A copyable kind added later must be decided here.
TEST(CopyKinds, EveryKindIsDecided) {
    // Copied: kinds built from their record alone, and those whose data
    // beside it is handed on (edge blends, flanges, bent plates, tapers,
    // scales). A placed user-defined feature's records are refused as its
    // components, not by kind.
    const std::map<std::string, bool> expected = {
        {"BALL_GROOVE", true}, {"BALL_SLOT", true}, {"BLEND", true}, {"BLOCK", true}, {"BOSS", true},
        {"CBORE_HOLE", true}, {"CHAMFER", true}, {"CONE", true}, {"CSUNK_HOLE", true}, {"CYLINDER", true},
        {"CYL_POCKET", true}, {"DOVE_TAIL_SLOT", true}, {"EDGE_TAPER", true},
        {"HOLLOW", true}, {"MIRROR_BODY", true}, {"OFFSET", true}, {"RECT_GROOVE", true}, {"RECT_PAD", true},
        {"RECT_POCKET", true}, {"RECT_SLOT", true}, {"SCALE", true}, {"SCALE_AXIAL", true}, {"SCALE_GENERAL", true},
        {"SIMPLE HOLE", true}, {"SM_BEND", true}, {"SM_BENT_PLATE", true}, {"SM_FLANGE", true}, {"SM_INSET_FLANGE", true},
        {"SPHERE", true}, {"TAPER", true}, {"TRIM_BODY", true}, {"T_SLOT", true}, {"UDF", true}, {"UDF_TOOL", true},
        {"U_GROOVE", true}, {"U_SLOT", true},
        // Not copied: built by their own service or only from what a part
        // file keeps (sweeps, sheets, datums, booleans, B-rep and body
        // features, instance sets), or keeping data beside the record that
        // a copy does not map (beads, face and styled blends, direct face
        // operations, rough offsets, sews, face divisions, mirror sets,
        // patches).
        // A face extraction names the original's face by its kernel number.
        {"EXTRACT_FACE", false}, {"ABSOLUTE_DATUM_AXIS", false}, {"ABSOLUTE_DATUM_PLANE", false}, {"BEAD", false}, {"BODY", false},
        {"BREP", false}, {"BRIDGE_SURFACE", false}, {"CIRCULAR_ISET", false}, {"ENLARGE", false},
        {"EXTRUDED", false}, {"FACE_BLEND", false}, {"FACE_CONSTRAINT", false}, {"FLIP_NORMAL", false},
        {"FRENET_DATUM_AXIS", false}, {"JOIN_FACE", false}, {"GENERAL_PAD", false}, {"GENERAL_POCKET", false}, {"INTERSECT", false},
        {"LINEAR_ISET", false}, {"LOCAL_SCALE", false}, {"MIRROR_SET", false}, {"MOVE_REGION", false},
        {"OFFSET_REGION", false}, {"PATCH_BODY", false}, {"PATTERN_FACE", false}, {"RELATIVE_DATUM_AXIS", false},
        {"RELATIVE_DATUM_PLANE", false}, {"REPLACE_FACE", false}, {"RESIZE_FACE", false}, {"REVOLVED", false},
        {"ROUGH_OFFSET", false}, {"SECTION_SURFACE", false}, {"SEW", false}, {"SKIN", false}, {"SS", false},
        // Sheet-metal brackets, joggles and reliefs: placed by frames found
        // on the original's faces.
        {"SM_BRACKET", false}, {"SM_JOGGLE", false}, {"SM_RELIEF", false},
        // Cutouts and punches: their curves, faces and direction objects
        // are kept beside the record, which a copy does not map.
        {"SM_CUTOUT", false}, {"SM_PUNCH", false}, {"SM_PUNCH_CUP", false},
        // General flanges: laws, profiles and their sheet-metal record.
        {"SM_GENERAL_FLANGE_BODY", false},
        // Sheet-metal holes and slots: their placement rows.
        {"SM_HOLE", false}, {"SM_SLOT", false},
        // Linked exteriors and their regions: made and followed by their
        // own service from faces kept beside the record.
        {"LINKED_EXTERIOR", false}, {"EXTRACT_REGION", false},
        // Midsurfaces and face pairs: their faces and sheets are kept beside
        // the record.
        {"MIDSURFACE", false}, {"FACE_PAIR", false},
        {"STYLED_BLEND", false}, {"SUBDIVIDE_FACE", false},
        // Isocline subdivisions: their direction objects are their own.
        {"SUBDIV_ISOCLINE", false},
        // Simplify and imprints: their lists are kept beside the record.
        // Wraps: their objects are kept beside the record.
        {"WRAP_GEOMETRY", false}, {"WRAP_ASSEMBLY", false},
        // Quilts: their targets, driver and strings are kept beside the record.
        {"QUILT", false},
        {"SIMPLIFY", false}, {"IMPRINT_LOOP", false}, {"IMPRINT_FACES", false}, {"SUBTRACT", false}, {"SURFACE_FROM_CLOUD", false},
        {"SWEEP_ALONG_GUIDE", false}, {"SYMBOLIC_THREAD", false}, {"THICKEN_SHEET", false}, {"THRU_CURVE", false},
        {"THRU_CURVE_MESH", false}, {"TRIMMED_SHEET", false}, {"TRIM_CURVE", false}, {"TUBE", false},
        {"UNITE", false}, {"VARIABLE_OFFSET", false},
    };
    std::vector<std::string> undecided;
    for (const std::string& kind : host::feature::kind_names()) {
        const auto it = expected.find(kind);
        if (it == expected.end()) {
            // Kinds registered when first used (intersection curves ...)
            // may be met or not: one left out must not be copied.
            if (host::feature::copy::kind_copyable(kind)) undecided.push_back(kind);
            continue;
        }
        EXPECT_EQ(host::feature::copy::kind_copyable(kind), it->second) << kind;
    }
    std::string names;
    for (const std::string& u : undecided) names += "\n" + u;
    EXPECT_TRUE(undecided.empty()) << names;
}

// Kinds copied with their data rebuild on a block like the first to the
// volume the original gave; a kind whose data is not copied is answered so
// and its paste refused with the model unchanged.
// The outward normals of a block's sides.
constexpr double kSides[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

TEST_F(CopyPaste, KindsWithDataBesideTheRecord) {
    struct Row {
        const char* name;
        int (*make)(tag body, tag* feature);
        bool copyable;
        double volume;  // the closed form where there is one (0: the original's)
    };
    const Row rows[] = {
        {"face taper",
         [](tag body, tag* f) {
             tag_list* list = nullptr;
             KX_MODL_create_list(&list);
             for (const auto& n : kSides) KX_MODL_put_list_item(list, kxtest::host_planar_face(body, n[0], n[1], n[2]));
             double box[6];
             ZQ_TOPOL_find_box(host::kernel::entity_of(body), box);
             double at[3] = {box[0] + 7, box[1] + 3, 0}, dir[3] = {0, 0, 2};
             const int st = KX_MODL_create_face_taper(at, dir, "5", list, f);
             KX_MODL_delete_list(&list);
             return st;
         },
         true, 0},
        {"uniform scale",
         [](tag body, tag* f) {
             char slots[3][KX_MODL_SCALE_SLOT_CHARS] = {"1.5"};
             tag* made = nullptr;
             tag bodies[] = {body};
             const int st = KX_MODL_create_scale(0, bodies, 1, NULL_TAG, NULL_TAG, NULL_TAG, slots, &made);
             if (st == 0) {
                 *f = made[0];
                 KX_free(made);
             }
             return st;
         },
         true, 1.5 * 1.5 * 1.5 * kBlockVolume},
        {"offset region",
         [](tag body, tag* f) {
             tag top[] = {kxtest::host_planar_face(body, 0, 0, 1)};
             dfo_region r{};
             r.seed_faces = top;
             r.number_of_seed_faces = 1;
             return KX_MODL_create_offset_region(&r, "5", f);
         },
         false, 0},
    };
    double y = 1000;
    for (const Row& row : rows) {
        const tag first = make_block(part_, "100", "50", "20", 200, y);
        const tag second = make_block(part_, "100", "50", "20", 400, y);
        y += 200;
        // Old faces (taken before the feature tilts or moves them) to new
        // ones by their normals, the body to the body.
        std::vector<tag> olds{first}, news{second};
        for (const auto& n : kSides) {
            olds.push_back(kxtest::host_planar_face(first, n[0], n[1], n[2]));
            news.push_back(kxtest::host_planar_face(second, n[0], n[1], n[2]));
        }
        olds.push_back(kxtest::host_planar_face(first, 0, 0, 1));
        news.push_back(kxtest::host_planar_face(second, 0, 0, 1));
        tag feature = NULL_TAG;
        ASSERT_EQ(row.make(first, &feature), 0) << row.name;
        logical answer = 2;
        ASSERT_EQ(KX_MODL_feature_can_be_copied(feature, &answer), 0) << row.name;
        EXPECT_EQ(answer, row.copyable ? 1 : 0) << row.name;
        tag group[] = {feature};
        const std::vector<tag> before = features();
        const int pasted =
            KX_MODL_paste_features(group, 1, olds.data(), news.data(), static_cast<int>(olds.size()), 0, 0);
        if (!row.copyable) {
            EXPECT_EQ(pasted, 671254) << row.name;
            EXPECT_EQ(features(), before) << row.name;
            EXPECT_NEAR(volume_of(second), kBlockVolume, 1e-6) << row.name;
            continue;
        }
        ASSERT_EQ(pasted, 0) << row.name;
        const std::vector<tag> made = new_features(before);
        ASSERT_EQ(made.size(), 1u) << row.name;
        EXPECT_EQ(FREC_ask_body(made[0]), second) << row.name;
        const double original = volume_of(first);
        EXPECT_GT(std::fabs(original - kBlockVolume), 1) << row.name;
        EXPECT_NEAR(volume_of(second), original, 1e-6) << row.name;
        if (row.volume != 0) EXPECT_NEAR(original, row.volume, 1e-6) << row.name;
    }
}

}  // namespace

// The feature model's story: a block driven by expressions, a hole through
// it and two blended edges; edits and updates measured against the closed
// form, suppression, reorder, failures naming their feature, undo.
#include <cstring>
#include <map>
#include <string>

#include "host/model/feature/undo.h"
#include "host/base/services/error.h"
#include "host/control/faultsim.h"
#include "feature_model_test.h"

namespace {

// Drives the block, hole and blend model through edits, suppression, reorder, deletion, failures
// and undo, and measures the outcome mostly by the volume of the kernel body. A test calls build,
// changes an expression or a feature, calls update and then reads the body again through the tag
// it took at the start. Where nothing should have been recomputed the volume must be exactly
// equal; after a regeneration it must match the closed form within a tolerance. Other tests cover
// refused creations, bad requests to the kernel's steps, and host errors raised in the middle of
// an update, after which an undo mark must restore the model.
class Regeneration : public FeatureModelTest {};

TEST_F(Regeneration, EditedLengthRegeneratesWithTheBlendOnTheSameEdges) {
    build();
    const int body = body_of(block_);
    EXPECT_NEAR(volume(body), closed_form(100, 50, 20, 5), 1e-6 * closed_form(100, 50, 20, 5));
    // The name comes back as an allocated string, which the caller frees with SM_free.
    char* name = FREC_ask_name(blend_);
    EXPECT_STREQ(name, "BLEND(3)");
    SM_free(name);

    ASSERT_EQ(set("length", "100*1.2"), 0);
    EXPECT_EQ(value("length"), 120);
    ASSERT_EQ(update(), 0);
    // Regeneration keeps the kernel tag of the body, which is why the tests can take it once and
    // go on using it.
    EXPECT_EQ(body_of(block_), body);
    EXPECT_NEAR(volume(body), closed_form(120, 50, 20, 5), 1e-6 * closed_form(120, 50, 20, 5));
    // The blend's faces sit on the corner edges at the new length.
    const auto rounds = round_faces(body, 5);
    ASSERT_EQ(rounds.size(), 2u);
    // One radius in from the moved end face: 120 - 5 = 115.
    for (const auto& axis : rounds) EXPECT_NEAR(axis[0], 115, 1e-6);
    // The blend still refers to the edge tags recorded at build time, although the edges
    // themselves have moved.
    EXPECT_EQ(blend_refs(), edges_);

    // Again: the features before the first changed one keep their results.
    ASSERT_EQ(set("width", "60"), 0);
    ASSERT_EQ(update(), 0);
    // The length of 120 from the first edit has to hold while only the width changes.
    EXPECT_NEAR(volume(body), closed_form(120, 60, 20, 5), 1e-6 * closed_form(120, 60, 20, 5));
    EXPECT_EQ(blend_refs(), edges_);
}

TEST_F(Regeneration, NothingOutOfDateChangesNothing) {
    build();
    const double before = volume(body_of(block_));
    int n = -1;
    unsigned int* stale = nullptr;
    FREC_ask_out_of_date_features_of_part(part_, &n, &stale);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(update(), 0);
    // Compared exactly: an update with nothing to do must not touch the body, while a rebuild
    // could differ in the last digits.
    EXPECT_EQ(volume(body_of(block_)), before);

    // An edit marks the features whose values it changes; a log marks one
    // by itself; the update clears both.
    ASSERT_EQ(set("height", "25"), 0);
    UPDATE_log_object_to_update(blend_);
    FREC_ask_out_of_date_features_of_part(part_, &n, &stale);
    // The height edit accounts for block_ and hole_, the log for blend_. The list comes in feature
    // order, not in the order of marking.
    EXPECT_EQ(std::vector<unsigned int>(stale, stale + n), (std::vector<unsigned int>{block_, hole_, blend_}));
    SM_free(stale);
    ASSERT_EQ(update(), 0);
    FREC_ask_out_of_date_features_of_part(part_, &n, &stale);
    EXPECT_EQ(n, 0);
    EXPECT_NEAR(volume(body_of(block_)), closed_form(100, 50, 25, 5), 1e-6 * before);  // the hole follows the height
}

TEST_F(Regeneration, SuppressingTheBlendGivesItsVolumeBackAndItsEdgesReturn) {
    build();
    // The length is changed before the suppression, so the edges that return stand at 120 while
    // edges_ was recorded at 100. Equal tags then show that edges are matched by identity and not
    // by position.
    ASSERT_EQ(set("length", "120"), 0);
    ASSERT_EQ(update(), 0);
    const int body = body_of(block_);
    ASSERT_EQ(FREC_set_suppressed(blend_, 1), 0);
    // The flag reads back at once; the body is measured only after the update.
    EXPECT_EQ(FREC_is_suppressed(blend_), 1);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(volume(body), closed_form(120, 50, 20, 0), 1e-6 * closed_form(120, 50, 20, 0));
    EXPECT_EQ(vertical_edges_at(body, 120), edges_);  // the edges come back with their tags

    ASSERT_EQ(FREC_set_suppressed(blend_, 0), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(volume(body), closed_form(120, 50, 20, 5), 1e-6 * closed_form(120, 50, 20, 5));
}

TEST_F(Regeneration, SuppressionByExpression) {
    build();
    ASSERT_EQ(make("rounded=0"), 0);
    // The value of the expression decides: 0 suppresses the blend, 1 brings it back.
    ASSERT_EQ(FREC_set_suppression_exp(blend_, exp("rounded")), 0);
    ASSERT_EQ(update(), 0);
    const int body = body_of(block_);
    EXPECT_NEAR(volume(body), closed_form(100, 50, 20, 0), 1e-6 * closed_form(100, 50, 20, 0));
    // Driving a suppression counts as a use, so the expression cannot be deleted even while the
    // blend is suppressed.
    EXPECT_EQ(EXP_delete_exp(exp("rounded")), EXP_ERR_IN_USE);
    ASSERT_EQ(set("rounded", "1"), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(volume(body), closed_form(100, 50, 20, 5), 1e-6 * closed_form(100, 50, 20, 5));
}

TEST_F(Regeneration, TheFeatureThatMakesTheBodyIsNotSuppressed) {
    build();
    EXPECT_EQ(FREC_set_suppressed(block_, 1), FEAT_ERR_BASE_FEATURE);
    // The refused call must leave the flag as it was.
    EXPECT_EQ(FREC_is_suppressed(block_), 0);
}

TEST_F(Regeneration, ReorderChangesTheResult) {
    ASSERT_EQ(make("length=100"), 0);
    const unsigned int block = feature("BLOCK", {"length", "50", "20"}, {0, 0, 0});
    const unsigned int body = FREC_ask_body(block);
    // Diameter 20 and length 22, starting at z = -1: the cylinder runs from -1 to 21 and so passes
    // clean through both faces of the block, which is 20 high.
    const unsigned int hole = feature("CYLINDER", {"20", "22"}, {50, 25, -1, 0, 0, 1}, {}, body, FEAT_SIGN_SUBTRACT);
    // A plug that fills the hole again, made after it.
    const unsigned int plug = feature("CYLINDER", {"20", "20"}, {50, 25, 0, 0, 0, 1}, {}, body, FEAT_SIGN_UNITE);
    const int k = body_of(block);
    // Block, hole, plug: the plug fills the hole exactly, which leaves the full 100 * 50 * 20 =
    // 100000. The tolerance is 0.1.
    EXPECT_NEAR(volume(k), 100 * 50 * 20, 1e-6 * 1e5);

    ASSERT_EQ(FREC_reorder(plug, hole, 0), 0);  // the plug before the hole
    // Time stamps are places in the feature order, so the move swaps them: the plug goes from 3 to
    // 2 and the hole from 2 to 3.
    EXPECT_EQ(FREC_ask_time_stamp(plug), 2);
    EXPECT_EQ(FREC_ask_time_stamp(hole), 3);
    // A result of 1 says that the first argument now comes later than the second.
    EXPECT_EQ(FREC_sort_frecs(hole, plug), 1);
    ASSERT_EQ(update(), 0);
    // The plug now joins solid material and changes nothing, and the hole is cut last: 100000 less
    // pi * 10 * 10 * 20, about 93717.
    EXPECT_NEAR(volume(k), 100 * 50 * 20 - kPi * 100 * 20, 1e-6 * 1e5);

    // Putting the hole before the block, or the block behind the plug, would take first place from
    // the feature that makes the body the others work on.
    EXPECT_EQ(FREC_reorder(hole, block, 0), FEAT_ERR_BASE_FEATURE);
    EXPECT_EQ(FREC_reorder(block, plug, 1), FEAT_ERR_BASE_FEATURE);
}

TEST_F(Regeneration, TheCurrentFeatureLeavesTheLaterOnesOut) {
    build();
    // The volume is checked without an update in between, so this call has to regenerate the body
    // itself, both when it moves back and when it moves on.
    ASSERT_EQ(FREC_make_current_feature(hole_), 0);
    EXPECT_EQ(FREC_ask_current_feature(part_), hole_);
    const int body = body_of(block_);
    EXPECT_NEAR(volume(body), closed_form(100, 50, 20, 0), 1e-6 * closed_form(100, 50, 20, 0));
    ASSERT_EQ(FREC_make_current_feature(blend_), 0);
    EXPECT_NEAR(volume(body), closed_form(100, 50, 20, 5), 1e-6 * closed_form(100, 50, 20, 5));
}

// A failure at each feature: an impossible value for one parameter.
struct FailureRow {
    const char* title;
    int feature;  // 0 block, 1 hole, 2 blend
    // Index into the expressions the feature made for its own parameters, in the order
    // FREC_ask_system_exps_of_frec lists them.
    int parameter;
    const char* formula;
    const char* named;  // the feature the failure names
};

class RegenerationFailure : public Regeneration, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(RegenerationFailure, NamesTheFeatureAndLeavesModelExpressionsAndMarksAsBefore) {
    const FailureRow& row = GetParam();
    build();
    const int body = body_of(block_);
    const double before = volume(body);
    int st = 0;
    // Set before the edit, so that undoing to it takes back the changed formula as well as any
    // effect of the update.
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "edit", &st);
    // Counted with the mark above included. The same count after the failed update shows that the
    // update left no mark of its own behind.
    const int marks = UNDO_JQ_ask_number_of_marks(UNDO_VISIBLE);
    const unsigned int features[] = {block_, hole_, blend_};
    int n = 0;
    unsigned int* exps = nullptr;
    FREC_ask_system_exps_of_frec(features[row.feature], &n, &exps);
    // Guards the index used just below.
    ASSERT_GT(n, row.parameter);
    const unsigned int edited = exps[row.parameter];
    SM_free(exps);
    const std::string assignment = host::expr::assignment(edited);
    // The edit itself succeeds, since the formula is a valid one. The value proves impossible only
    // when the update hands it to the feature.
    ASSERT_EQ(EXP_edit_exp(part_, edited, row.formula), 0);

    EXPECT_EQ(update(), FEAT_ERR_UPDATE_FAILED);
    EXPECT_NE(std::strstr(FREC_ask_update_failure_message(), row.named), nullptr) << FREC_ask_update_failure_message();
    // The message is for the user; this record gives the same answer as a tag.
    EXPECT_EQ(host::feature::last_failure().feature, features[row.feature]);
    // The model stays as it was built; the caller's mark takes the edit back.
    EXPECT_EQ(volume(body), before);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(UNDO_VISIBLE), marks);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(host::expr::assignment(edited), assignment);
    EXPECT_EQ(volume(body), before);
    // After the undo nothing may still be marked out of date, so this update succeeds and leaves
    // the volume exactly as it was.
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(volume(body), before);
}

// Each row spoils the first parameter of one feature: a negative length, a hole of diameter 400 in
// a block of 100 by 50, and a blend radius of 200, larger than any side of the block. The last
// field must name the feature picked by the index.
INSTANTIATE_TEST_SUITE_P(AtEachFeature, RegenerationFailure,
                         ::testing::Values(FailureRow{"BlockOfNoLength", 0, 0, "-5", "BLOCK(1)"},
                                           FailureRow{"HoleThatTakesEverything", 1, 0, "400", "CYLINDER(2)"},
                                           FailureRow{"BlendTooLargeForItsEdges", 2, 0, "200", "BLEND(3)"}),
                         [](const ::testing::TestParamInfo<FailureRow>& info) {
                             return std::string(info.param.title);
                         });

TEST_F(Regeneration, UndoTakesFeaturesExpressionsAndBodiesBackTogether) {
    build();
    const int body = body_of(block_);
    const double before = volume(body);
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "edit", &st);
    ASSERT_EQ(set("length", "150"), 0);
    ASSERT_EQ(FREC_set_suppressed(blend_, 1), 0);
    ASSERT_EQ(update(), 0);
    // Makes sure the edit really changed the body; otherwise the undo below would have nothing to
    // prove.
    EXPECT_NE(volume(body), before);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(value("length"), 100);
    EXPECT_EQ(FREC_is_suppressed(blend_), 0);
    // Exactly equal, so the undo brings the earlier body back and not merely one close to it.
    EXPECT_EQ(volume(body), before);
    ASSERT_EQ(update(), 0);  // nothing is out of date
    EXPECT_EQ(volume(body), before);
}

TEST_F(Regeneration, RecordsTellKindsNamesExpressionsAndRelations) {
    build();
    char* kind = FREC_ask_feature_type(hole_);
    EXPECT_STREQ(kind, "CYLINDER");
    SM_free(kind);
    EXPECT_EQ(FREC_ask_frec_from_name(part_, "CYLINDER(2)"), hole_);
    EXPECT_EQ(FREC_ask_time_stamp(block_), 1);
    EXPECT_EQ(FREC_is_browseable(blend_), 1);
    EXPECT_EQ(FREC_is_a_meta_frec(blend_), 0);
    EXPECT_EQ(FREC_is_a_controlled_frec(blend_), 0);

    unsigned int* objects = nullptr;
    char** descriptors = nullptr;
    int n = 0;
    // Two parallel arrays come back, and the caller owns both. The descriptors are separate
    // strings and are freed one by one before their array.
    ASSERT_EQ(FMI_invoke_ask_exps(block_, &objects, &descriptors, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(descriptors[0], "Length (XC)");
    // The block does not refer to length directly. It owns an expression of its own for each
    // parameter, and the formula of the first one is just the name length.
    EXPECT_EQ(host::expr::assignment(objects[0]), host::expr::find(objects[0])->name + "=length");
    for (int i = 0; i < n; ++i) SM_free(descriptors[i]);
    SM_free(descriptors);
    SM_free(objects);

    unsigned int* children = nullptr;
    FREC_ask_children(block_, &n, &children);
    // Both later features count as children of the block, because they work on the body it made.
    EXPECT_EQ(std::vector<unsigned int>(children, children + n), (std::vector<unsigned int>{hole_, blend_}));
    SM_free(children);
    unsigned int* users = nullptr;
    ASSERT_EQ(EXP_ask_features_of_exp(exp("height"), &n, &users), 0);
    EXPECT_EQ(n, 0);  // the block's own expressions use it, not the block
    SM_free(users);
    // No feature uses height directly, but the block's own expression does, and that is enough to
    // refuse the deletion.
    EXPECT_EQ(EXP_delete_exp(exp("height")), EXP_ERR_IN_USE);

    // References resolve through the kernel's tags.
    const unsigned int edge = host::kernel::object_of(edges_[0]);
    EXPECT_EQ(edge, 0u);  // blended away
    const int face = host::kernel::faces_of(body_of(block_))[0];
    // From the object of a face to its reference and back: the three lookups that follow must end
    // at the same object, and the fourth at the kernel tag of the face.
    const unsigned int fref = FREF_ask_fref_of_face(host::kernel::object_of(face));
    EXPECT_EQ(FREF_ask_face_of_fref(fref), host::kernel::object_of(face));
    EXPECT_EQ(FREF_ask_jq_eid_of_fref(fref), host::kernel::object_of(face));
    EXPECT_EQ(ASSO_ask_jq_eid_of_fref(fref), host::kernel::object_of(face));
    EXPECT_EQ(ASSO_ask_zr_tag_of_fref(fref), face);
    // The kernel tag of an edge serves as its reference here. The blend has consumed the edge, so
    // both lookups answer 0.
    EXPECT_EQ(EREF_ask_edge_of_eref(static_cast<unsigned int>(edges_[0])), 0u);  // blended away
    EXPECT_EQ(ASSO_ask_zr_tag_of_eref(static_cast<unsigned int>(edges_[0])), 0);
    // The hole makes no body of its own; its body reference is the body of the block it cuts.
    EXPECT_EQ(BREF_ask_bref_of_frec(hole_), FREC_ask_body(block_));
    unsigned int* on_body = nullptr;
    BREF_ask_all_frecs_of_bref(BREF_ask_bref_of_frec(hole_), &n, &on_body);
    // The block, the hole and the blend.
    EXPECT_EQ(n, 3);
    SM_free(on_body);
    EXPECT_EQ(CM_ask_eid_of_object(CM_ask_object_of_eid(blend_)), blend_);
}

TEST_F(Regeneration, DeletingAnEditTakesItOutAndDeletingTheBaseTakesTheBody) {
    build();
    const int body = body_of(block_);
    int list = 0, st = -1;
    ASSERT_EQ(KI_crlist(KI_LIST_FEATURES, &list), 0);
    // Deletion works on a list of entity ids, not of tags, so the tag is converted before it goes
    // in.
    CM_ptcmtgli(list, 0, 1, CM_ask_object_of_eid(blend_));
    ASSERT_EQ(raised([&] { ui_delete_feature_(&list, &st); }), 0);
    KI_free_list(list);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(host::feature::find(blend_), nullptr);
    // The deletion regenerates the body by itself; no update is called here.
    EXPECT_NEAR(volume(body), closed_form(100, 50, 20, 0), 1e-6 * closed_form(100, 50, 20, 0));

    ASSERT_EQ(KI_crlist(KI_LIST_FEATURES, &list), 0);
    CM_ptcmtgli(list, 0, 1, CM_ask_object_of_eid(block_));
    // Only the block is in the list. The hole goes with it, since the body it cuts is gone.
    ASSERT_EQ(raised([&] { ui_delete_feature_(&list, &st); }), 0);
    KI_free_list(list);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(host::feature::find(hole_), nullptr);
    EXPECT_EQ(host::kernel::bodies(), std::vector<int>{});
    EXPECT_EQ(exp("length") != 0, true);  // named expressions stay
}

struct RefusalRow {
    const char* title;
    const char* kind;
    // The counts passed to FEAT_create are the sizes of these vectors, so a row can be wrong by
    // its number of entries as well as by their content.
    std::vector<const char*> formulas;
    std::vector<double> numbers;
    int code;
};

class FeatureRefusal : public Regeneration, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(FeatureRefusal, LeavesNothing) {
    const RefusalRow& row = GetParam();
    ASSERT_EQ(make("length=100"), 0);
    // Counted after length was made, so that any difference later comes from the refused creation
    // alone.
    const std::size_t objects = host::objects::objects_of_part(part_).size();
    // Starts at a value other than 0, so the check below shows that a refusal writes 0.
    unsigned int f = 7;
    EXPECT_EQ(FEAT_create(part_, row.kind, int(row.formulas.size()), row.formulas.data(), int(row.numbers.size()),
                          row.numbers.data(), 0, nullptr, 0, 0, &f),
              row.code);
    EXPECT_EQ(f, 0u);
    EXPECT_EQ(host::objects::objects_of_part(part_).size(), objects);
}

// The rows fail at different depths. In UnknownName the first formula is good and the second is
// not; in KernelRefusesTheSize all three formulas read well and only the kernel turns down the
// zero width. Whatever was made up to that point must be gone again.
INSTANTIATE_TEST_SUITE_P(
    Table, FeatureRefusal,
    ::testing::Values(RefusalRow{"UnknownKind", "WIDGET", {}, {}, FEAT_ERR_UNKNOWN_KIND},
                      RefusalRow{"TooFewFormulas", "BLOCK", {"1", "2"}, {0, 0, 0}, FEAT_ERR_BAD_PARAMETERS},
                      RefusalRow{"NoOrigin", "BLOCK", {"1", "2", "3"}, {}, FEAT_ERR_BAD_PARAMETERS},
                      RefusalRow{"UnknownName", "BLOCK", {"length", "wide", "3"}, {0, 0, 0}, EXP_ERR_UNKNOWN_NAME},
                      RefusalRow{"BadFormula", "BLOCK", {"length", "2+", "3"}, {0, 0, 0}, EXP_ERR_SYNTAX},
                      RefusalRow{
                          "KernelRefusesTheSize", "BLOCK", {"length", "0", "3"}, {0, 0, 0}, KERNEL_ERR_DEGENERATE},
                      RefusalRow{"BlendWithoutEdges", "BLEND", {"1"}, {}, FEAT_ERR_BAD_PARAMETERS}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.title); });

}  // namespace

namespace {

// The kernel's steps as the update drives them: refusals of bad requests.
TEST_F(Regeneration, KernelStepRequestsOutOfRangeAreRefused) {
    build();
    const int body = body_of(block_);
    int steps = 0;
    ZQ_BODY_ask_step_count(body, &steps);
    // Steps are numbered from 0: the block, the hole, the blend.
    ASSERT_EQ(steps, 3);
    // Step 3 is one past the end.
    EXPECT_EQ(raised([&] { ZQ_BODY_skip_step(body, 3, 1); }), KERNEL_ERR_BAD_PARAMETER);
    // Step 0 makes the body and has to stay first; the move after it is refused because its
    // target, 3, lies past the last step.
    EXPECT_EQ(raised([&] { ZQ_BODY_move_step(body, 0, 2); }), KERNEL_ERR_BAD_PARAMETER);
    EXPECT_EQ(raised([&] { ZQ_BODY_move_step(body, 1, 3); }), KERNEL_ERR_BAD_PARAMETER);
    int n = 0;
    int* places = nullptr;
    // The first step has no earlier body whose edges it could refer to.
    EXPECT_EQ(raised([&] { ZQ_BODY_ask_step_refs(body, 0, &n, &places); }), KERNEL_ERR_BAD_PARAMETER);
    // The blend step refers to the two edges it rounds.
    ZQ_BODY_ask_step_refs(body, 2, &n, &places);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) EXPECT_EQ(places[i] % 2, 1);  // edges of the body before the blend
    SM_free(places);
    // A body of another shape cannot take the body's place.
    const double origin[3] = {0, 0, 0}, size[3] = {1, 2, 3};
    int other = 0;
    // A plain block of one step, against the three steps of the model.
    ZQ_BODY_make_block(origin, size, &other);
    EXPECT_EQ(raised([&] { ZQ_BODY_adopt(other, body); }), KERNEL_ERR_WRONG_ENTITY);
    // Adopting a body into itself is a bad argument, which is a different code from a mismatch of
    // shape.
    EXPECT_EQ(raised([&] { ZQ_BODY_adopt(body, body); }), HOST_ERR_BAD_ARGUMENT);
}

}  // namespace

namespace {

TEST_F(Regeneration, ParameterObjectsHaveAClassOfTheTreeAndNamedAttributes) {
    build();
    const FREC_parms_t* p = FREC_ask_parms_of_frec(block_);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(OM_ask_class_name(p->cls), "BLOCK_parms_c");
    // Code that knows only the common parameter class can therefore accept the parameters of a
    // block.
    EXPECT_TRUE(OM_is_subclass(p->cls, OM_ask_class_of_name("FEATURE_parms_c")));
    ASSERT_EQ(p->count, 3);
    EXPECT_STREQ(p->names[1], "Width (YC)");
    // names and exps run in parallel, so the lookup by name must give the expression at the same
    // index.
    EXPECT_EQ(FREC_ask_parm_exp(block_, "Width (YC)"), p->exps[1]);
    EXPECT_EQ(host::expr::find(p->exps[1])->formula, "width");
    // An attribute the kind does not have answers 0 and raises nothing.
    EXPECT_EQ(FREC_ask_parm_exp(block_, "Depth"), 0u);
    const FREC_parms_t* q = FREC_ask_parms_of_frec(hole_);
    EXPECT_NE(q->cls, p->cls);
    // A record made directly, without parameters, has no parameter object.
    EXPECT_EQ(FREC_ask_parms_of_frec(host::feature::create(part_, "NOTE")), nullptr);
}


// An edit and an update, with a host error raised at each host call they
// make in turn: every run ends with the error's code or with the update
// done, and the caller's mark gives the model back as it was.
TEST_F(Regeneration, AHostErrorAtAnyCallOfAnEditAndUpdateLeavesTheModelAsBefore) {
    build();
    const auto story = [&] {
        ASSERT_EQ(set("length", "130"), 0);
        UPDATE_do_update();
    };
    const std::string before = host::control::model_fingerprint();
    host::control::set_journal(true);
    host::control::clear_journal();
    int st = 0;
    unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "story", &st);
    // Cleared again after the mark is set, so that the journal holds only the calls of the story.
    host::control::clear_journal();
    // A first run without errors, which collects the calls to be disturbed. It is then undone and
    // the fingerprint compared, because the later runs must start from the same state to make the
    // same calls.
    ASSERT_EQ(raised(story), 0);
    const std::vector<std::string> names = host::control::call_names();
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(UNDO_JQ_delete_mark(mark, nullptr), 0);
    ASSERT_EQ(host::control::model_fingerprint(), before);
    // With an almost empty journal the loop would pass without testing anything.
    ASSERT_GT(names.size(), 3u);
    std::map<std::string, int> seen;
    for (const std::string& name : names) {
        if (name.rfind("ERROR_", 0) == 0) continue;  // the error service itself
        // Counts the calls of the same name. A journal of A, B, A gives three runs, with errors at
        // the first A, the first B and the second A.
        const int nth = ++seen[name];
        mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "story", &st);
        host::control::raise_on(name.c_str(), 875399, nth);
        const int code = raised(story);
        // Cleared before the undo, so that no error still waiting can strike the undo's own calls.
        host::control::clear_scripts();
        // Two codes pass: the raised one coming through unchanged, or the update's own failure
        // code in its place.
        EXPECT_TRUE(code == 875399 || code == FEAT_ERR_UPDATE_FAILED) << name << " #" << nth << ": " << code;
        ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
        // Each run removes its mark, so marks do not pile up from one run to the next.
        ASSERT_EQ(UNDO_JQ_delete_mark(mark, nullptr), 0);
        EXPECT_EQ(host::control::model_fingerprint(), before) << name << " #" << nth;
        // An error that leaves through several calls must still take down the frames they had
        // opened.
        EXPECT_EQ(host::control::frame_depth(), 0);
    }
}

}  // namespace

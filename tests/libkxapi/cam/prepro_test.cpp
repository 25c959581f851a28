// Marking a facetted model as a manufacturing model: the ten checks of its
// faceting parameters against the manufacturing defaults (each tried on the
// side that refuses), the tolerances at their limit with the root part's
// scale factor, a model out of date with its solid, and the mark itself:
// saved with the part, undone, gone with the model.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/apps/machining/cam_facets.h"
#include "host/base/services/error.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"
#include "kx_cam_prepro.h"
#include "tests/libkxapi/cam/cam_fixture.h"

namespace prepro_test {

// The one status these tests expect for both kinds of refusal: a faceting parameter that fails its
// check and a model out of date with its solid. A tag of the wrong kind answers other codes.
constexpr int kNotForCam = 1930001;
// The entity type of a facetted model.
constexpr int kFacetModelType = 139;

// The host's length factor that the mark reads as S, set for a scope.
class ScaleFactor {
public:
    // The old factor is kept before the new one is written, and the destructor puts it back, so an
    // early return from a failed ASSERT can't carry a scale into the next test.
    explicit ScaleFactor(double s) : kept_(pxsfac_[1]) { pxsfac_[1] = s; }
    ~ScaleFactor() { pxsfac_[1] = kept_; }
    // A copy would write the kept factor back a second time when it ends, perhaps over a value set
    // in between.
    ScaleFactor(const ScaleFactor&) = delete;
    ScaleFactor& operator=(const ScaleFactor&) = delete;

private:
    double kept_;
};

// Each test starts with a new metric part holding one block, its edges 100, 60 and 20 from the
// origin. The tests facet body_, the solid of that feature, and mark the result. The part's tag
// goes into part_, which comes from the base fixture.
class Prepro : public camtest::CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("cam_block.prt", KX_PART_METRIC, &part_), 0);
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"100", "60", "20"};
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &block_), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(block_, &body_), 0);
    }

    // The manufacturing defaults in the interface's record.
    static facet_parameters defaults() {
        // The values come from the host at run time and are copied field by field, so a test
        // changes one field of a record that would otherwise pass and holds no literal defaults.
        // The two arguments after the record are the chordal tolerance and the precision kind,
        // here 1.
        FACET_parms_t h{};
        CAMFACETS_ask_default_parms(&h, CAMFACETS_CHORDAL_TOLERANCE, 1, 0, 0, 0, 0, 0);
        facet_parameters p{};
        p.version = KX_FACET_PARAMETERS_VERSION;
        p.limit_count = h.limit_count;
        p.tolerance_1_set = static_cast<char>(h.tolerance_1_set);
        p.tolerance_1_distance = h.tolerance_1_distance;
        p.tolerance_1_angle = h.tolerance_1_angle;
        p.tolerance_2_set = static_cast<char>(h.tolerance_2_set);
        p.tolerance_2_distance = h.tolerance_2_distance;
        p.tolerance_2_angle = h.tolerance_2_angle;
        p.max_length = h.max_length;
        p.option_1 = static_cast<char>(h.option_1);
        p.option_2 = static_cast<char>(h.option_2);
        p.option_3 = static_cast<char>(h.option_3);
        p.precision_kind = h.precision_kind;
        for (int i = 0; i < 3; ++i) p.direction[i] = h.direction[i];
        return p;
    }
    // A model of the block faceted with the parameters.
    tag model_with(facet_parameters p) {
        // The record is taken by value, so the caller's copy stays as it was. EXPECT is used
        // because ASSERT can't return from a function with a result; after a failure the test goes
        // on with the tag as it stands.
        tag model = NULL_TAG;
        EXPECT_EQ(KX_FACET_facet_solid(body_, &p, &model), 0);
        EXPECT_NE(model, NULL_TAG);
        return model;
    }
    // This asks the host and not the interface, so it still answers after KX_terminate. An answer
    // other than 1 counts as not marked.
    static bool marked(tag model) { return CAMFACETS_is_marked_as_cam(model) == 1; }

    tag block_ = NULL_TAG;
    tag body_ = NULL_TAG;
};

TEST_F(Prepro, AModelMadeAtTheManufacturingDefaultsIsMarked) {
    const tag model = model_with(defaults());
    EXPECT_FALSE(marked(model));
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    EXPECT_TRUE(marked(model));
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0) << "a marked model is marked again";
    EXPECT_TRUE(marked(model));
}

TEST_F(Prepro, TheDefaultsAreAskedForTheModelsChordalToleranceAndPrecision) {
    facet_parameters p = defaults();
    // Precision kind 2 differs from the 1 that defaults() asks with, so the last checks can tell
    // the model's own values from fixed ones.
    p.tolerance_1_distance = 0.0035;
    p.precision_kind = 2;
    const tag model = model_with(p);
    // Cleared after the faceting, so that the journal holds just the host calls of the mark.
    host::control::clear_journal();
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    std::vector<std::string> order;
    for (const auto& r : host::control::journal()) {
        const std::string name = r.name;
        // The rfind at position 0 is a test for the prefix. Host calls outside this filter are
        // ignored, but a second call of a listed one would make the comparison fail.
        if (name == "CONTEXT_ask_root_part" || name == "PART_ask_zr_scale_factors" ||
            name == "FACET_is_topology_out_of_date" || name == "FACET_ask_parms_of_topology" ||
            name.rfind("CAMFACETS_", 0) == 0)
            order.push_back(name);
    }
    // The order is part of the contract: scale and state are read first, then the model's
    // parameters, then the defaults to compare with. The mark is written last, once the checks
    // have passed.
    EXPECT_EQ(order, (std::vector<std::string>{"CONTEXT_ask_root_part", "PART_ask_zr_scale_factors",
                                               "FACET_is_topology_out_of_date", "FACET_ask_parms_of_topology",
                                               "CAMFACETS_ask_default_parms", "CAMFACETS_mark_facets_as_cam"}));
    const auto asked = host::control::calls("CAMFACETS_ask_default_parms");
    // Must be fatal, as the next lines index the first call.
    ASSERT_EQ(asked.size(), 1u);
    // Compared exactly: the tolerance is to reach the host as it was stored, neither scaled nor
    // rounded.
    EXPECT_EQ(asked[0].real(1), 0.0035);
    EXPECT_EQ(asked[0].arg[2], 2);
}

TEST_F(Prepro, EachOfTheTenChecksRefusesTheModel) {
    struct Case {
        const char* what;
        // A std::function, since the last four changes capture the excess and a plain function
        // pointer couldn't hold them.
        std::function<void(facet_parameters&)> change;
    };
    // Twice the slack of 1e-10 that the next test shows to pass, so each of the four tolerances
    // lands just beyond its limit.
    const double over = 2e-10;
    const Case cases[] = {
        {"four vertices a facet", [](facet_parameters& p) { p.limit_count = 4; }},
        {"tolerance 1 unset", [](facet_parameters& p) { p.tolerance_1_set = 0; }},
        {"tolerance 2 unset", [](facet_parameters& p) { p.tolerance_2_set = 0; }},
        {"option 1 unset", [](facet_parameters& p) { p.option_1 = 0; }},
        {"option 2 unset", [](facet_parameters& p) { p.option_2 = 0; }},
        {"option 3 unset", [](facet_parameters& p) { p.option_3 = 0; }},
        {"chordal tolerance", [&](facet_parameters& p) { p.tolerance_1_distance += over; }},
        {"cutting tolerance", [&](facet_parameters& p) { p.tolerance_2_distance += over; }},
        {"normal angle", [&](facet_parameters& p) { p.tolerance_1_angle += over; }},
        {"surface angle", [&](facet_parameters& p) { p.tolerance_2_angle += over; }},
    };
    for (const Case& c : cases) {
        // Starting from new defaults in each round leaves one changed field, so the refusal can
        // come from that field alone.
        facet_parameters p = defaults();
        c.change(p);
        const tag model = model_with(p);
        EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), kNotForCam) << c.what;
        EXPECT_FALSE(marked(model)) << c.what;
    }
}

TEST_F(Prepro, TolerancesPassWithinTheSlackOfTheScaledDefaults) {
    struct Case {
        const char* what;
        double made_at;  // the default distance times this, plus the excess
        double excess;
        double scale;  // S
        int status;
    };
    // The limit is the default times S plus 1e-10, and the slack itself is not scaled: at S = 2.5
    // an excess of 2e-10 is refused, though a scaled slack of 2.5e-10 would let it pass. Twice the
    // default passes at S = 2.5, and the plain default fails at S = 0.5, where the limit is about
    // half of it.
    const Case cases[] = {
        {"at the limit", 1, 1e-10, 1, 0},
        {"past it", 1, 2e-10, 1, kNotForCam},
        {"at the scaled limit", 2.5, 1e-10, 2.5, 0},
        {"past the scaled limit", 2.5, 2e-10, 2.5, kNotForCam},
        {"within the scaled limit, past the plain one", 2, 0, 2.5, 0},
        {"the default past a limit scaled down", 1, 0, 0.5, kNotForCam},
    };
    for (const Case& c : cases) {
        for (bool chordal : {true, false}) {
            facet_parameters p = defaults();
            double& distance = chordal ? p.tolerance_1_distance : p.tolerance_2_distance;
            // The right side still reads the default through the reference, so made_at 2.5 with
            // excess 1e-10 gives 2.5 times the default plus 1e-10. The other distance stays at its
            // default.
            distance = c.made_at * distance + c.excess;
            const tag model = model_with(p);
            // Set after the faceting, so the model is made under the usual factor and just the
            // mark sees S. It ends with the round, before the next model is made.
            const ScaleFactor s(c.scale);
            EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), c.status) << c.what << (chordal ? " chordal" : " cut");
        }
    }
    // The angles are not scaled.
    facet_parameters p = defaults();
    // Were the limit multiplied by 2.5, an excess of 1e-3 would fit for a default angle of 0.00067
    // or more, so the refusal shows the angle compared unscaled.
    p.tolerance_1_angle += 1e-3;
    const tag model = model_with(p);
    const ScaleFactor s(2.5);
    EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), kNotForCam);
}

TEST_F(Prepro, AModelOutOfDateWithItsSolidIsRefused) {
    const tag model = model_with(defaults());
    // The second block starts inside the first and reaches z = 22, past the top at 20. It changes
    // body_ after the model was made from it.
    double at[3] = {30, 20, 12};
    const char* size[3] = {"25", "15", "10"};
    tag pocket = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(2, body_, at, size, &pocket), 0);
    // Preset to 1, so that the 0 expected below must have been written by the call.
    char up_to_date = 1;
    ASSERT_EQ(KX_FACET_is_model_up_to_date(model, &up_to_date), 0);
    ASSERT_EQ(up_to_date, 0);
    EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), kNotForCam);
    EXPECT_FALSE(marked(model));
    // A null record is accepted here. The second update then hands over the defaults outright, so
    // the mark that follows is tried on known parameters.
    ASSERT_EQ(KX_FACET_update_model(model, nullptr), 0);
    facet_parameters again = defaults();
    ASSERT_EQ(KX_FACET_update_model(model, &again), 0);
    EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0) << "faceted again, it is marked";
}

TEST_F(Prepro, AMarkDoesNotOutliveTheFacetsItWasGivenFor) {
    const tag model = model_with(defaults());
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    facet_parameters quads = defaults();
    // A limit of 4 is one of the refused parameters, so a mark that stayed would vouch for facets
    // the checks would turn down.
    quads.limit_count = 4;
    ASSERT_EQ(KX_FACET_update_model(model, &quads), 0);
    EXPECT_FALSE(marked(model)) << "faceted again in quadrilaterals";
    EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), kNotForCam);
    // Back to the defaults and marked again, so that the second half starts from a marked model.
    facet_parameters again = defaults();
    ASSERT_EQ(KX_FACET_update_model(model, &again), 0);
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    // The solid changes under the marked model.
    double at[3] = {30, 20, 12};
    const char* size[3] = {"25", "15", "10"};
    tag pocket = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(2, body_, at, size, &pocket), 0);
    // No update of the model comes between, so the change of the solid is enough to end the mark.
    EXPECT_FALSE(marked(model)) << "out of date with its solid";
}

TEST_F(Prepro, MarkingMarksThePartModified) {
    const tag model = model_with(defaults());
    // Saving clears the modified flag, so the 1 seen after marking can come from the mark alone.
    // The second save does the same for the repeated mark.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(PART_ask_modified(part_), 0);
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    EXPECT_EQ(PART_ask_modified(part_), 1);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    EXPECT_EQ(PART_ask_modified(part_), 0) << "marked again: the mark did not change";
}

TEST_F(Prepro, AModelIsNotMarkedThroughAnOccurrence) {
    const tag model = model_with(defaults());
    // The rows permute the axes in a cycle, a proper rotation, and the origin is off zero, so the
    // occurrence sits apart from its prototype.
    const double rows[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0}, origin[3] = {-7.5, 40, 2};
    const tag occ = host::views::make_occurrence_of(part_, model, rows, origin);
    ASSERT_NE(occ, NULL_TAG);
    // Writing through the occurrence is refused and leaves the prototype unmarked, while reading
    // through it further down answers with the prototype's mark.
    EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(occ), HOST_ERR_WRONG_CLASS);
    EXPECT_FALSE(marked(model));
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    EXPECT_TRUE(marked(occ)) << "asked through the occurrence, the prototype's mark";
}

TEST_F(Prepro, OtherObjectsAndAClosedInterfaceAreRefused) {
    EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(body_), 1165001);
    EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(NULL_TAG), 1165001);
    const tag model = model_with(defaults());
    ASSERT_EQ(KX_terminate(), 0);
    // Cleared after the interface is closed, so lines logged by closing it aren't taken for the
    // refusal's.
    host::control::clear_log();
    EXPECT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 1105000);
    EXPECT_FALSE(marked(model));
    EXPECT_TRUE(host::control::log_lines().empty()) << "refused without a log line";
}

TEST_F(Prepro, TheMarkIsUndoneGoneWithTheModelAndSavedWithThePart) {
    const tag model = model_with(defaults());
    KX_UNDO_mark_id_t mark = 0;
    // The undo mark is set after the faceting, so undoing takes back the marking but keeps the
    // model, which is marked again below.
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "before the mark", &mark), 0);
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(marked(model));

    const tag other = model_with(defaults());
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(model), 0);
    ASSERT_EQ(KX_CAM_PREPRO_mark_model_as_cam(other), 0);
    ASSERT_EQ(KX_OBJ_delete_object(other), 0);
    // The tag now names a deleted object, and the question must still answer without claiming a
    // mark.
    EXPECT_FALSE(marked(other));
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);
    tag part = NULL_TAG;
    load_status load{};
    ASSERT_EQ(KX_PART_open("cam_block.prt", &part, &load), 0);
    int models = 0, marks = 0;
    tag t = NULL_TAG;
    // The cycle starts from NULL_TAG and ends when it hands NULL_TAG back. Tags are asked anew
    // because the part was closed and opened again.
    while (KX_OBJ_cycle_objs_in_part(part, kFacetModelType, &t) == 0 && t != NULL_TAG) {
        ++models;
        marks += marked(t) ? 1 : 0;
    }
    // Two models were marked and one deleted before the save, so one model with one mark must come
    // back.
    EXPECT_EQ(models, 1);
    EXPECT_EQ(marks, 1);
}

}  // namespace prepro_test

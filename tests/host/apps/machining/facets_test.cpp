// Manufacturing facets: the defaults manufacturing asks of a facetted model,
// and the mark of its facets, which is model state (undone, dropped with the
// model) saved in the part file's section "CAMF".
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "host/apps/machining/cam_facets.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_facets_test {

namespace ho = host::objects;
namespace pf = host::part_file;

// Each test facets the fixture's block through the manufacturing defaults, then marks, unmarks,
// refacets, deletes, saves or reopens the resulting model and asks whether the mark holds. A mark
// is tied to the facet parameters the model had when it was marked, so refaceting can suspend it
// and bring it back without another marking call. Saving is checked on a decoded image, whose
// sections can be inspected or altered before a second part is built from it in the same session.
// Calls expected to fail go through the fixture's error-catching helper, which yields 0 when
// nothing was raised.
class CamFacets : public CamTest {
protected:
    // A model of the block faceted at the manufacturing defaults.
    unsigned int model_of_block(const char* name = "CAM_MODEL") {
        // Expectations rather than assertions are used here because googletest's fatal assertions
        // only compile in functions returning void. A failed faceting is reported and the test
        // runs on with the tag it got, so the naming below is guarded against 0.
        FACET_parms_t p{};
        CAMFACETS_ask_default_parms(&p, 0, 1, 0, 0, 0, 0, 0);
        unsigned int model = 0;
        // Starts at -1 so that a faceting call that never writes its result cannot pass for
        // success.
        int failure = -1;
        FACET_facet_body(FREC_ask_body(block_), name, &p, &model, &failure);
        EXPECT_EQ(failure, 0);
        EXPECT_NE(model, 0u);
        // The name is what lets a test find this model again in a reopened part, where the objects
        // are new ones.
        if (model != 0) ho::set_name(model, name);
        return model;
    }
    // Encodes the part and decodes it straight back, so a test sees what a save would hold,
    // section by section.
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    // Gives the index of the first section with this id, or the number of sections when there is
    // none; callers compare with the size before using it as an index.
    static std::size_t section_at(const pf::Image& image, const char* id) {
        for (std::size_t i = 0; i < image.sections.size(); ++i)
            if (image.sections[i].first == id) return i;
        return image.sections.size();
    }
};

TEST_F(CamFacets, DefaultsAreFineTrianglesWithTheOptionsSet) {
    FACET_parms_t p{};
    CAMFACETS_ask_default_parms(&p, 0.0625, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(p.limit_count, 3);
    EXPECT_EQ(p.tolerance_1_set, 1);
    EXPECT_EQ(p.tolerance_1_distance, 0.005);
    // The angles are in radians and converted from degrees, hence the small slack; the distances
    // are compared exactly.
    EXPECT_NEAR(p.tolerance_1_angle, 15 * std::numbers::pi / 180, 1e-15);
    EXPECT_EQ(p.tolerance_2_set, 1);
    EXPECT_EQ(p.tolerance_2_distance, 0.02);
    EXPECT_NEAR(p.tolerance_2_angle, 30 * std::numbers::pi / 180, 1e-15);
    EXPECT_EQ(p.max_length, 250);  // 4000 chordal tolerances of 0.0625
    // With options of 0 or 1, a sum of 3 means the first three are all on, and a sum of 0 that the
    // last two are both off.
    EXPECT_EQ(p.option_1 + p.option_2 + p.option_3, 3);
    EXPECT_EQ(p.option_4 + p.option_5, 0);
    EXPECT_EQ(p.precision_kind, 1);
    EXPECT_EQ(p.direction[2], 1);
}

TEST_F(CamFacets, TheChordalToleranceAndPrecisionShapeTheDefaults) {
    struct Case {
        double t1;
        int precision;
        double max_length;
        int kind;
    };
    // Comparisons such as less-than are false for NaN, so a plain range test could let it through;
    // its row demands the same edge limit as no tolerance at all.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The positive tolerances are powers of two, so products such as 4000 x 0.03125 = 125 are
    // exact and the lengths can be compared without slack.
    const Case cases[] = {
        {0.03125, 2, 125, 2},  // single precision kept
        {0.25, 1, 1000, 1},    // 4000 x 0.25 is past the service's longest edge
        {0.03125, 0, 125, 1},  // any other precision is double
        {0, 1, 1000, 1},       // no chordal tolerance: the service's longest edge
        {-0.5, 1, 1000, 1},
        {nan, 1, 1000, 1},
    };
    for (const Case& c : cases) {
        FACET_parms_t p{};
        CAMFACETS_ask_default_parms(&p, c.t1, c.precision, 0, 0, 0, 0, 0);
        EXPECT_EQ(p.max_length, c.max_length) << c.t1;
        EXPECT_EQ(p.precision_kind, c.kind) << c.t1;
        // The tolerance passed in moves only the edge length: the first tolerance distance stays
        // at the constant in every row, even for 0.25 or NaN.
        EXPECT_EQ(p.tolerance_1_distance, CAMFACETS_CHORDAL_TOLERANCE) << c.t1;
    }
}

TEST_F(CamFacets, TheIntegersTheRecordHasNoPlaceForMustBeZero) {
    FACET_parms_t p{};
    // A value the defaults would overwrite with 3, so any writing done before the refusal shows
    // up.
    p.limit_count = -8;
    // One integer at a time is nonzero, so each of the five needs its own check; a test of the
    // first alone would fail at the second pass.
    for (int i = 0; i < 5; ++i) {
        int r[5] = {};
        r[i] = 7;
        EXPECT_EQ(raised([&] { CAMFACETS_ask_default_parms(&p, 0.1, 1, r[0], r[1], r[2], r[3], r[4]); }),
                  HOST_ERR_BAD_ARGUMENT)
            << i;
        EXPECT_EQ(p.limit_count, -8) << "nothing answered";
    }
    EXPECT_EQ(raised([] { CAMFACETS_ask_default_parms(nullptr, 0.1, 1, 0, 0, 0, 0, 0); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(CamFacets, AMarkIsSetClearedAndRefusedOnOtherObjects) {
    const unsigned int model = model_of_block();
    const unsigned int other = model_of_block("OTHER_MODEL");
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 0);
    // Any nonzero value marks: 5 goes in, yet the question below answers 1.
    ASSERT_EQ(raised([&] { CAMFACETS_mark_facets_as_cam(model, 5); }), 0);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 1);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(other), 0);
    ASSERT_EQ(raised([&] { CAMFACETS_mark_facets_as_cam(model, 1); }), 0);  // marking again keeps it
    ASSERT_EQ(raised([&] { CAMFACETS_mark_facets_as_cam(model, 0); }), 0);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 0);
    const unsigned int body = FREC_ask_body(block_);
    EXPECT_EQ(raised([&] { CAMFACETS_mark_facets_as_cam(body, 1); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { CAMFACETS_mark_facets_as_cam(0, 1); }), HOST_ERR_DEAD_TAG);
    // The question answers 0 for a body, for tag 0 and for an arbitrary large tag, where marking
    // raises an error for the first two.
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(body), 0);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(0), 0);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(0x7FFFFFF0u), 0);
}

TEST_F(CamFacets, UndoTakesTheMarkBackAndTheModelsDeathDropsIt) {
    const unsigned int model = model_of_block();
    int status = 0;
    // Set after the model is made and before it is marked, so undoing removes the mark and leaves
    // the model alive to be asked.
    const unsigned int mark = UNDO_JQ_set_mark(1, "mark", &status);
    ASSERT_EQ(status, 0);
    CAMFACETS_mark_facets_as_cam(model, 1);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 0);

    CAMFACETS_mark_facets_as_cam(model, 1);
    // This undo mark comes after the marking, so going back to it reverses only the deletion; the
    // model must return under the same tag with its mark.
    const unsigned int before_delete = UNDO_JQ_set_mark(1, "delete", &status);
    ho::destroy(model);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 0);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before_delete, nullptr), 0);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 1) << "the model came back with its mark";
}

TEST_F(CamFacets, SaveAndReopenKeepTheMarkOfEachModel) {
    const unsigned int marked = model_of_block("MARKED");
    model_of_block("PLAIN");
    CAMFACETS_mark_facets_as_cam(marked, 1);
    const pf::Image image = saved(part_);
    ASSERT_LT(section_at(image, "CAMF"), image.sections.size());
    int code = 0;
    const unsigned int part = pf::apply(image, "reopened_facets.prt", &code);
    ASSERT_EQ(code, 0);
    ASSERT_NE(part, 0u);
    // The first part is still in the session, so the reopened models are separate objects with
    // other tags and are looked up by name.
    const unsigned int again = ho::next_named(part, "MARKED", 0, [](const ho::Object&) { return true; });
    const unsigned int plain = ho::next_named(part, "PLAIN", 0, [](const ho::Object&) { return true; });
    ASSERT_NE(again, 0u);
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(again), 1);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(plain), 0);
    // A part without marks writes no section.
    CAMFACETS_mark_facets_as_cam(marked, 0);
    const pf::Image none = saved(part_);
    EXPECT_EQ(section_at(none, "CAMF"), none.sections.size());
}

// The mark is weighed against the current facet parameters whenever it is asked for or saved;
// refaceting does not erase it. Marking again replaces the remembered parameters.
TEST_F(CamFacets, AMarkHoldsOnlyForTheFacetsItWasGiven) {
    const unsigned int model = model_of_block();
    FACET_parms_t marked_with{};
    FACET_ask_parms_of_topology(model, &marked_with);
    CAMFACETS_mark_facets_as_cam(model, 1);
    FACET_parms_t quads = marked_with;
    quads.limit_count = 4;
    FACET_parms_t finer = marked_with;
    finer.tolerance_1_distance = 0.0035;  // would pass the checks too, but was not checked
    // Each pass ends with the original parameters restored, so the second also starts from a mark
    // that holds.
    for (const FACET_parms_t* other : {&quads, &finer}) {
        FACET_refacet_body_with_parms(model, other);
        EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 0) << other->limit_count;
        const pf::Image stale = saved(part_);
        EXPECT_EQ(section_at(stale, "CAMF"), stale.sections.size()) << "a mark that does not hold is not saved";
        // Faceted again as it was marked, the mark holds again.
        FACET_refacet_body_with_parms(model, &marked_with);
        EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 1) << other->limit_count;
    }
    // Marking again takes the facets' parameters of the moment.
    FACET_refacet_body_with_parms(model, &finer);
    CAMFACETS_mark_facets_as_cam(model, 1);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 1);
    // The parameters of the first marking no longer count, because the second marking remembered
    // the finer ones instead.
    FACET_refacet_body_with_parms(model, &marked_with);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 0);
}

TEST_F(CamFacets, AChangedMarkMarksThePartModified) {
    const unsigned int marked = model_of_block("MARKED");
    model_of_block("PLAIN");
    CAMFACETS_mark_facets_as_cam(marked, 1);
    int code = 0;
    const unsigned int part = pf::apply(saved(part_), "modified_facets.prt", &code);
    ASSERT_EQ(code, 0);
    // The checks below mean something only if a freshly reopened part starts out unmodified.
    ASSERT_EQ(PART_ask_modified(part), 0);
    const unsigned int again = ho::next_named(part, "MARKED", 0, [](const ho::Object&) { return true; });
    const unsigned int plain = ho::next_named(part, "PLAIN", 0, [](const ho::Object&) { return true; });
    // Marking a marked model, or unmarking a plain one, changes nothing.
    CAMFACETS_mark_facets_as_cam(again, 1);
    CAMFACETS_mark_facets_as_cam(plain, 0);
    EXPECT_EQ(PART_ask_modified(part), 0);
    CAMFACETS_mark_facets_as_cam(plain, 1);
    EXPECT_EQ(PART_ask_modified(part), 1);
    // The part above is already modified, so unmarking needs a fresh copy whose flag is still 0.
    const unsigned int reread = pf::apply(saved(part_), "unmarked_facets.prt", &code);
    ASSERT_EQ(code, 0);
    CAMFACETS_mark_facets_as_cam(ho::next_named(reread, "MARKED", 0, [](const ho::Object&) { return true; }), 0);
    EXPECT_EQ(PART_ask_modified(reread), 1) << "unmarking is a change too";
}

TEST_F(CamFacets, AnOccurrenceIsAskedButNotMarked) {
    const unsigned int model = model_of_block();
    // A quarter turn about z plus a shift, so the occurrence is placed differently from its
    // prototype.
    const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, origin[3] = {12.5, -4, 3};
    const unsigned int occ = host::views::make_occurrence_of(part_, model, rows, origin);
    ASSERT_NE(occ, 0u);
    EXPECT_EQ(raised([&] { CAMFACETS_mark_facets_as_cam(occ, 1); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 0);
    CAMFACETS_mark_facets_as_cam(model, 1);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(occ), 1) << "the prototype's mark";
    // Clearing is refused like setting, and the prototype's mark must survive the attempt.
    EXPECT_EQ(raised([&] { CAMFACETS_mark_facets_as_cam(occ, 0); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 1);
}

TEST_F(CamFacets, MarksTheFileCannotHoldMakeItCorrupt) {
    const unsigned int model = model_of_block();
    CAMFACETS_mark_facets_as_cam(model, 1);
    const pf::Image sound = saved(part_);
    const std::size_t camf = section_at(sound, "CAMF");
    ASSERT_LT(camf, sound.sections.size());
    // The payload: u32 rows, then per row u32 object number, u32 size, u8 1.
    const std::string& payload = sound.sections[camf].second;
    // One row takes 4 + 4 + 4 + 1 = 13 bytes, which puts the model's object number at offset 4.
    ASSERT_EQ(payload.size(), 13u);
    ASSERT_EQ(le_word_at(payload, 0), 1u);
    const unsigned int model_number = le_word_at(payload, 4);
    // Objects are numbered from 1 in the order of the file; the block's
    // objects come before the model made on it: number 1 is no model.
    const unsigned int other_number = 1;
    ASSERT_GT(model_number, other_number);

    struct Case {
        const char* what;
        std::string payload;
    };
    // The 12 bytes before the flag: one row, the model's number, a size of 1. The cases add the
    // flag as a char, since a string literal holding only a zero byte would append nothing.
    const std::string row_head = le_words({1, model_number, 1});
    const Case cases[] = {
        {"a mark of 2", row_head + '\x02'},
        {"a mark of 0", row_head + '\x00'},
        {"a byte left over in the row", le_words({1, model_number, 2}) + "\x01\x01"},
        {"a row cut short", le_words({1, model_number, 0})},
        {"the part's own row", le_words({1, 0, 1}) + '\x01'},
        {"another object's row", le_words({1, other_number, 1}) + '\x01'},
        {"two rows of the model", le_words({2, model_number, 1}) + '\x01' + le_words({model_number, 1}) + '\x01'},
    };
    // Only the marks section differs from the sound image, so a refusal can come from nothing
    // else. In the last case both rows are valid by themselves; only the repeated model is wrong.
    for (const Case& c : cases) {
        pf::Image image = sound;
        image.sections[camf].second = c.payload;
        // Counted before each attempt, because a refused file must leave no partly built objects
        // in the session.
        const std::size_t live = ho::live_objects().size();
        int code = 0;
        EXPECT_EQ(pf::apply(image, "camf.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
    EXPECT_EQ(CAMFACETS_is_marked_as_cam(model), 1) << "the part in the session keeps its mark";
}

}  // namespace cam_facets_test

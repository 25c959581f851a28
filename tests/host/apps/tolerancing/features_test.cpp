// Tolerance features: made on real faces and read back, refused on bad
// input with nothing made, their tolerances, datums, deletion, undo, the
// part's settings and the part file.
#include <cstring>
#include <limits>
#include <string>

#include "host/base/services/error.h"
#include "host/store/entities/entity_types.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

// Checks tolerance features through the TOL_FEAT and FCF calls, on a part and faces that the base
// fixture supplies. A test fills a record, passes the plain struct inside it to a create or set
// call and reads the result back through the matching ask call, often releasing what it got and
// comparing block counts. Refusals are caught as error codes, mostly followed by a check that
// nothing was stored. Later tests add datums and frames to a feature, undo to a mark that has to
// be set before the change, and reopen a saved part in which references and expressions must still
// link up.
class Features : public ToleranceFeatureTest {};

TEST_F(Features, AFeatureOnTheHoleReadsBackAsMade) {
    FeatureRecord r({hole_}, 7, 2);
    r.ids = {TOL_FEAT_WALL_TWO};
    r.keywords = {{2, {}}, {17, {}}};
    // The two escaped bytes are a single é in UTF-8, so the comparison further down also shows
    // that bytes above 0x7f come back unchanged.
    char bore[] = "bore \xc3\xa9";
    r.data.description.first = bore;
    r.data.definition = {5, 4, 12.5, 3, {}};
    // The same count is expected at the end while the feature is still alive, so the feature must
    // add nothing to it, and a buffer handed out by an ask call and not released would show as a
    // difference.
    const std::size_t before = blocks();
    const unsigned int f = TOL_FEAT_create_feature(part_, r.get());

    ASSERT_EQ(TOL_FEAT_is_tolerance_feature(f), 1);
    EXPECT_EQ(TOL_FEAT_is_tolerance_feature(hole_), 0);
    EXPECT_EQ(host::objects::require(f).type, HOST_TYPE_TOL_FEATURE);
    EXPECT_EQ(OM_ask_class(f), TOL_FEAT_ask_feature_class());
    EXPECT_EQ(TOL_FEAT_ask_feature_type(f), 7);
    EXPECT_EQ(TOL_FEAT_ask_pattern_type(f), 2);
    TOL_FEAT_output_data_t* out = TOL_FEAT_ask_output_data(f);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->data.description.first, "bore \xc3\xa9");
    EXPECT_EQ(out->data.description.second, nullptr);
    EXPECT_EQ(out->data.description.settings[0], 2);
    ASSERT_EQ(out->data.faces.num_faces, 1);
    EXPECT_EQ(out->data.faces.faces[0], hole_);
    EXPECT_EQ(out->data.faces.ref_ids[0], TOL_FEAT_WALL_TWO);
    ASSERT_EQ(out->data.num_keywords, 2);
    EXPECT_EQ(out->data.keywords[0].keyword, 2);
    EXPECT_EQ(out->data.keywords[1].keyword, 17);
    EXPECT_EQ(out->data.definition.kind, 5);
    EXPECT_EQ(out->data.definition.item, 4);
    EXPECT_EQ(out->data.definition.value, 12.5);
    EXPECT_EQ(out->data.definition.kind3_item, 3);
    EXPECT_EQ(out->datum, 0u);
    // Two releases in this order: the first frees what the struct points to and has to read the
    // struct to do it, the second frees the struct, which the ask call allocated.
    TOL_FEAT_free_output_data(out);
    SM_free(out);

    int n = 0;
    unsigned int* faces = nullptr;
    TOL_FEAT_ask_faces(f, &n, &faces);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(faces[0], hole_);
    SM_free(faces);
    EXPECT_EQ(blocks(), before);
}

struct BadFeature {
    const char* what;
    // A plain function pointer takes only lambdas without captures, and those cannot reach part_,
    // so the part's tag comes in as an argument.
    void (*spoil)(FeatureRecord&, unsigned int part);
    int code;
};

TEST_F(Features, BadInputIsRefusedAndNothingIsMade) {
    const unsigned int other = host::parts::create("other.prt");
    // Definition kind 4 is a gap and not an end of the range, since kinds 2, 5 and 6 make features
    // in other tests here. Keyword 8 is refused although 2, 17 and 19 are taken: it lies between 6
    // and 12, which the keyword table further down gives to frames alone.
    const BadFeature cases[] = {
        {"no faces", [](FeatureRecord& r, unsigned int) { r.faces.clear(), r.ids.clear(); }, HOST_ERR_BAD_ARGUMENT},
        {"the part as a face", [](FeatureRecord& r, unsigned int p) { r.faces[1] = p; }, TOL_ERR_BAD_FACE},
        {"a dead tag as a face", [](FeatureRecord& r, unsigned int) { r.faces[1] = 999999; }, TOL_ERR_BAD_FACE},
        {"feature type 26", [](FeatureRecord& r, unsigned int) { r.data.feature_type = 26; }, HOST_ERR_BAD_ARGUMENT},
        {"feature type -1", [](FeatureRecord& r, unsigned int) { r.data.feature_type = -1; }, HOST_ERR_BAD_ARGUMENT},
        {"pattern type 4", [](FeatureRecord& r, unsigned int) { r.data.pattern_type = 4; }, HOST_ERR_BAD_ARGUMENT},
        {"wall 2", [](FeatureRecord& r, unsigned int) { r.ids[0] = 2; }, HOST_ERR_BAD_ARGUMENT},
        {"definition kind 4", [](FeatureRecord& r, unsigned int) { r.data.definition.kind = 4; }, HOST_ERR_BAD_ARGUMENT},
        {"definition kind 7", [](FeatureRecord& r, unsigned int) { r.data.definition.kind = 7; }, HOST_ERR_BAD_ARGUMENT},
        {"keyword 21", [](FeatureRecord& r, unsigned int) { r.keywords = {{21, {}}}; }, HOST_ERR_BAD_ARGUMENT},
        {"a frame's keyword", [](FeatureRecord& r, unsigned int) { r.keywords = {{8, {}}}; }, HOST_ERR_BAD_ARGUMENT},
    };
    for (const BadFeature& c : cases) {
        // Built anew for each case so that one spoiling cannot leak into the next, and with two
        // faces because some cases overwrite faces[1].
        FeatureRecord r({top_, bottom_});
        c.spoil(r, part_);
        // Counted after the spoiling, so that whatever the record itself gains or loses by it
        // stays out of the comparison and just the refused call is measured.
        const std::size_t before = blocks();
        EXPECT_EQ(raised([&] { TOL_FEAT_create_feature(part_, r.get()); }), c.code) << c.what;
        EXPECT_EQ(host::tolerancing::live_objects(part_), 0) << c.what;
        EXPECT_EQ(blocks(), before) << c.what;
    }
    FeatureRecord r({hole_});
    // The record is good this time and the target is at fault: hole_ lives in part_, so for
    // another part it is a bad face, and a face given in place of the part is the wrong class.
    EXPECT_EQ(raised([&] { TOL_FEAT_create_feature(other, r.get()); }), TOL_ERR_BAD_FACE);
    EXPECT_EQ(raised([&] { TOL_FEAT_create_feature(hole_, r.get()); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { TOL_FEAT_create_feature(part_, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(host::tolerancing::live_objects(other), 0);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_feature_type(top_); }), HOST_ERR_WRONG_CLASS);
}

// The accepted side of the range checks: the largest feature type, pattern type and keyword,
// keyword 0, and definition kind 6, whose neighbour 7 is refused above.
TEST_F(Features, TheLimitsOfEachRangeAreTaken) {
    FeatureRecord r({top_, bottom_}, TOL_FEAT_MAX_FEATURE_TYPE, TOL_FEAT_MAX_PATTERN_TYPE);
    r.ids = {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO};
    r.keywords = {{0, {}}, {TOL_FEAT_MAX_KEYWORD, {}}};
    r.data.definition.kind = 6;
    const unsigned int f = TOL_FEAT_create_feature(part_, r.get());
    EXPECT_EQ(TOL_FEAT_ask_feature_type(f), TOL_FEAT_MAX_FEATURE_TYPE);
    EXPECT_EQ(TOL_FEAT_ask_pattern_type(f), TOL_FEAT_MAX_PATTERN_TYPE);
}

// A size tolerance whose upper value follows the expression "upper" in
// millimetres.
struct SizeRecord {
    TOL_FEAT_size_tolerance_t data{};
    // Holds the array that data.keywords points to, so the record has to outlive the calls that
    // are given its data. Keyword 14 lies between 13 and 15, which the keyword table further down
    // takes for size tolerances.
    std::vector<TOL_FEAT_keyword_t> keywords{{14, {}}};
    TEXT_p_t line = TEXT_create_string("2X");
    // With 0 for upper_exp there is no expression to follow; tests that want such a record
    // accepted then set upper.no_expression to 1.
    SizeRecord(unsigned int upper_exp) {
        data.size_value_type = 1;
        data.display_kind = 4;
        data.inch_decimal_places = 4;
        data.mm_decimal_places = 2;
        data.upper = mm_value(0.05, 2);
        // Just the mm group gets the expression. The inch group keeps the number mm_value gave it,
        // which is how the next test can tell a followed value from a stored one.
        data.upper.mm.expression = upper_exp;
        data.upper.no_expression = 0;
        data.lower = mm_value(-0.02, 2);
        data.tol_format = 4;
        data.appended[1] = {1, &line};
        data.num_keywords = 1;
        data.keywords = keywords.data();
    }
    ~SizeRecord() { TEXT_free(line); }
};

TEST_F(Features, ASizeToleranceReadsItsExpressionAsItStands) {
    ASSERT_EQ(make("upper=0.05"), 0);
    const unsigned int hole = make_feature({hole_});
    SizeRecord s(exp("upper"));
    char designation[] = "H";
    TOL_FEAT_limits_and_fits_t fit{designation, nullptr, 0, 7, 2};
    TOL_FEAT_set_size_tolerance(hole, &s.data, &fit);
    // Changed after the tolerance is stored, so the source of the answer shows: a stored number
    // would still be 0.05, while the expression read at the time of asking gives 0.125. The inch
    // value has no expression and must stay at 0.05 / TOL_INCH_TO_MM.
    ASSERT_EQ(set("upper", "0.125"), 0);

    const std::size_t before = blocks();
    const int texts = host::text::live_texts();
    TOL_FEAT_size_tolerance_t out{};
    ASSERT_EQ(TOL_FEAT_ask_size_tolerance(hole, &out), 1);
    TOL_FEAT_limits_and_fits_t asked{};
    ASSERT_EQ(TOL_FEAT_ask_limits_and_fits(hole, &asked), 1);
    EXPECT_STREQ(asked.metric_designation, "H");
    EXPECT_EQ(asked.inch_class, nullptr);
    EXPECT_EQ(asked.metric_value, 7);
    EXPECT_EQ(asked.fit_type, 2);
    TOL_FEAT_free_limits_and_fits(&asked);
    EXPECT_EQ(out.upper.mm.expression, exp("upper"));
    EXPECT_DOUBLE_EQ(out.upper.mm.value, 0.125);
    EXPECT_DOUBLE_EQ(out.upper.inch.value, 0.05 / TOL_INCH_TO_MM);  // the other group as given
    EXPECT_EQ(out.upper.no_expression, 0);
    EXPECT_DOUBLE_EQ(out.lower.mm.value, -0.02);
    EXPECT_EQ(out.lower.no_expression, 1);
    EXPECT_EQ(out.display_kind, 4);
    EXPECT_EQ(out.inch_decimal_places, 4);
    EXPECT_EQ(out.mm_decimal_places, 2);
    EXPECT_EQ(out.tol_format, 4);
    ASSERT_EQ(out.appended[1].count, 1);
    char line[8] = {};
    EXPECT_STREQ(TEXT_strcpy(line, out.appended[1].lines[0]), "2X");
    EXPECT_EQ(out.appended[0].count, 0);
    ASSERT_EQ(out.num_keywords, 1);
    EXPECT_EQ(out.keywords[0].keyword, 14);
    TOL_FEAT_free_size_tolerance(&out);
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(host::text::live_texts(), texts);
    EXPECT_EQ(TOL_FEAT_has_size_tolerance(hole), 1);
    EXPECT_EQ(TOL_FEAT_has_depth_tolerance(hole), 0);
    EXPECT_EQ(TOL_FEAT_ask_depth_tolerance(hole, &out), 0);
}

TEST_F(Features, ASizeToleranceNeedsAFeatureOfSize) {
    // The very data refused here for top_ is accepted near the end for hole_, so the face decides
    // and not the data.
    const unsigned int top = make_feature({top_});
    SizeRecord s(0);
    s.data.upper.no_expression = 1;
    EXPECT_EQ(raised([&] { TOL_FEAT_set_size_tolerance(top, &s.data, nullptr); }), TOL_ERR_NOT_FEATURE_OF_SIZE);
    EXPECT_EQ(TOL_FEAT_has_size_tolerance(top), 0);
    // A depth tolerance has no such rule; its checks are the size tolerance's.
    TOL_FEAT_set_depth_tolerance(top, &s.data);
    EXPECT_EQ(TOL_FEAT_has_depth_tolerance(top), 1);
    const unsigned int hole = make_feature({hole_});
    struct Case {
        const char* what;
        void (*spoil)(TOL_FEAT_size_tolerance_t&);
    } cases[] = {
        {"display kind 5", [](TOL_FEAT_size_tolerance_t& d) { d.display_kind = 5; }},
        {"format 8", [](TOL_FEAT_size_tolerance_t& d) { d.tol_format = 8; }},
        {"size value type 6", [](TOL_FEAT_size_tolerance_t& d) { d.size_value_type = 6; }},
        {"an infinite value", [](TOL_FEAT_size_tolerance_t& d) { d.lower.mm.value = std::numeric_limits<double>::infinity(); }},
        {"a frame keyword", [](TOL_FEAT_size_tolerance_t& d) { d.keywords[0].keyword = 8; }},
        {"a dead expression", [](TOL_FEAT_size_tolerance_t& d) { d.upper.inch.expression = 999999; }},
    };
    for (const Case& c : cases) {
        // A new record for each case matters here: the keyword case writes through data.keywords
        // into the record's own vector, and would otherwise carry over.
        SizeRecord bad(0);
        c.spoil(bad.data);
        EXPECT_EQ(raised([&] { TOL_FEAT_set_size_tolerance(hole, &bad.data, nullptr); }), HOST_ERR_BAD_ARGUMENT) << c.what;
        EXPECT_EQ(TOL_FEAT_has_size_tolerance(hole), 0) << c.what;
    }
    // Fit type 4 is one past the 3 that is taken below. The size data passed with it is good, yet
    // none of it may be stored when the fit is refused.
    TOL_FEAT_limits_and_fits_t fit{nullptr, nullptr, 0, 0, 4};
    EXPECT_EQ(raised([&] { TOL_FEAT_set_size_tolerance(hole, &s.data, &fit); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(TOL_FEAT_has_size_tolerance(hole), 0);
    // Removing what the feature does not hold is refused; what it holds goes.
    EXPECT_EQ(raised([&] { TOL_FEAT_set_size_tolerance(hole, nullptr, nullptr); }), TOL_ERR_NO_TOLERANCE_DATA);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_depth_tolerance(hole, nullptr); }), TOL_ERR_NO_TOLERANCE_DATA);
    fit.fit_type = 3;
    TOL_FEAT_set_size_tolerance(hole, &s.data, &fit);
    // Removing the size tolerance takes the fit along, as the ask for limits and fits below
    // answers 0.
    TOL_FEAT_set_size_tolerance(hole, nullptr, nullptr);
    EXPECT_EQ(TOL_FEAT_has_size_tolerance(hole), 0);
    TOL_FEAT_limits_and_fits_t none{};
    EXPECT_EQ(TOL_FEAT_ask_limits_and_fits(hole, &none), 0);
    TOL_FEAT_set_depth_tolerance(top, nullptr);
    EXPECT_EQ(TOL_FEAT_has_depth_tolerance(top), 0);
}

TEST_F(Features, ADimensionSpecificationKeepsItsFacesAndTolerance) {
    const unsigned int f = make_feature({left_, right_});
    SizeRecord s(0);
    s.data.upper.no_expression = 1;
    TOL_FEAT_dimension_spec_t spec;
    TOL_FEAT_init_dimension_spec(&spec);
    unsigned int faces[2] = {left_, right_};
    int ids[2] = {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO};
    spec.direction_kind = 1;
    spec.faces = {2, faces, ids};
    spec.definition = {3, 2, 100.0, 1, {}};
    spec.tolerance = &s.data;
    EXPECT_EQ(TOL_FEAT_has_directed_dimension(f), 0);
    TOL_FEAT_set_dimension_spec(f, &spec);
    EXPECT_EQ(TOL_FEAT_has_directed_dimension(f), 1);

    // Taken with the specification already stored, so the count covers what the ask call hands
    // out: the face lists and the nested tolerance.
    const std::size_t before = blocks();
    TOL_FEAT_dimension_spec_t out;
    ASSERT_EQ(TOL_FEAT_ask_dimension_spec(f, &out), 1);
    EXPECT_EQ(out.direction_kind, 1);
    ASSERT_EQ(out.faces.num_faces, 2);
    EXPECT_EQ(out.faces.faces[1], right_);
    EXPECT_EQ(out.faces.ref_ids[1], TOL_FEAT_WALL_TWO);
    EXPECT_EQ(out.definition.kind, 3);
    EXPECT_EQ(out.definition.value, 100.0);
    ASSERT_NE(out.tolerance, nullptr);
    EXPECT_DOUBLE_EQ(out.tolerance->upper.mm.value, 0.05);
    TOL_FEAT_free_dimension_spec(&out);
    // The free call also clears the pointer, so out is not left pointing at released memory.
    EXPECT_EQ(out.tolerance, nullptr);
    EXPECT_EQ(blocks(), before);

    // The rest of spec is what was accepted above, so the direction kind alone is the cause of the
    // refusal.
    spec.direction_kind = 2;
    EXPECT_EQ(raised([&] { TOL_FEAT_set_dimension_spec(f, &spec); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(Features, AFeatureHoldsOneDatum) {
    const unsigned int f = make_feature({top_}, 1);
    EXPECT_EQ(TOL_FEAT_is_datum_feature(f), 0);
    char label[] = "A";
    TOL_FEAT_datum_data_t d{};
    d.kind = TOL_DATUM_RECTANGULAR_TARGET;
    d.label = label;
    d.item = 6;
    const unsigned int datum = TOL_FEAT_add_datum(f, &d);
    EXPECT_EQ(TOL_FEAT_is_datum(datum), 1);
    EXPECT_EQ(TOL_FEAT_is_datum(f), 0);
    EXPECT_EQ(OM_ask_class(datum), TOL_FEAT_ask_datum_class());
    EXPECT_EQ(TOL_FEAT_is_datum_feature(f), 1);
    EXPECT_EQ(TOL_FEAT_ask_datum_of_feature(f), datum);
    EXPECT_EQ(TOL_FEAT_ask_feature_of_datum(datum), f);
    TOL_FEAT_datum_data_t out{};
    TOL_FEAT_ask_datum_data(datum, &out);
    EXPECT_EQ(out.kind, TOL_DATUM_RECTANGULAR_TARGET);
    EXPECT_STREQ(out.label, "A");
    EXPECT_EQ(out.item, 6);
    TOL_FEAT_free_datum_data(&out);
    TOL_FEAT_output_data_t* data = TOL_FEAT_ask_output_data(f);
    EXPECT_EQ(data->datum, datum);
    TOL_FEAT_free_output_data(data);
    SM_free(data);

    // The same data made a datum a moment ago, so it can just be the datum already on the feature
    // that makes this call fail.
    EXPECT_EQ(raised([&] { TOL_FEAT_add_datum(f, &d); }), HOST_ERR_BAD_ARGUMENT);
    const unsigned int g = make_feature({bottom_}, 1);
    d.kind = TOL_DATUM_USER_TARGET + 1;
    EXPECT_EQ(raised([&] { TOL_FEAT_add_datum(g, &d); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(TOL_FEAT_is_datum_feature(g), 0);

    // A datum that dies by the generic deletion leaves its feature a plain one.
    host::objects::destroy(datum);
    EXPECT_EQ(TOL_FEAT_is_datum_feature(f), 0);
    EXPECT_EQ(TOL_FEAT_ask_datum_of_feature(f), 0u);
    d.kind = TOL_DATUM_IDENTIFIER;
    EXPECT_NE(TOL_FEAT_add_datum(f, &d), 0u);
}

TEST_F(Features, DeletingAFeatureTakesItsFramesAndDatum) {
    const unsigned int f = make_feature({top_}, 1);
    const unsigned int datum = make_datum(f, "A");
    FcfRecord frame(3);
    const unsigned int fcf = TOL_FEAT_add_fcf(f, frame.get());
    // A bystander: it must live through the deletion and is the 1 that live_objects reports
    // afterwards, out of four with the other feature, its datum and its frame.
    const unsigned int keep = make_feature({bottom_}, 1);
    int n = 0;
    unsigned int* features = nullptr;
    TOL_FEAT_ask_referencing_features(datum, &n, &features);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(features[0], f);
    SM_free(features);

    int st = 0;
    // Set when all is in place, so the undo takes back the deletion alone and not the making of
    // the objects.
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "delete", &st);
    TOL_FEAT_delete_feature(f);
    EXPECT_FALSE(host::objects::is_alive(f));
    EXPECT_FALSE(host::objects::is_alive(fcf));
    EXPECT_FALSE(host::objects::is_alive(datum));
    EXPECT_EQ(host::tolerancing::live_objects(part_), 1);
    EXPECT_EQ(TOL_FEAT_is_tolerance_feature(keep), 1);
    EXPECT_EQ(raised([&] { TOL_FEAT_delete_feature(f); }), HOST_ERR_DEAD_TAG);

    // Undone, the feature has its frame and datum again.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "delete"), 0);
    // The tags from before the deletion are used again: undo has to bring the objects back under
    // the same ones, with the links between them.
    EXPECT_EQ(TOL_FEAT_ask_datum_of_feature(f), datum);
    EXPECT_EQ(FCF_ask_feature(fcf), f);
    EXPECT_EQ(FCF_is_fcf(fcf), 1);
}

TEST_F(Features, UndoTakesAFeatureAwayWithItsFramesAndDatum) {
    const unsigned int kept = make_feature({bottom_});
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "tolerancing", &st);
    ASSERT_EQ(st, 0);
    const unsigned int f = make_feature({top_}, 1);
    make_datum(f, "A");
    FcfRecord frame(3);
    TOL_FEAT_add_fcf(f, frame.get());
    // A setting of the part and not an object: it adds nothing to live_objects, but the undo has
    // to put it back to 0 all the same.
    TOL_FEAT_set_gdt_standard(part_, 4);
    FcfRecord second(3);
    TOL_FEAT_add_fcf(kept, second.get());
    // Five: the two features, the datum, and one frame on each feature.
    ASSERT_EQ(host::tolerancing::live_objects(part_), 5);

    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "tolerancing"), 0);
    EXPECT_EQ(host::tolerancing::live_objects(part_), 1);
    EXPECT_EQ(TOL_FEAT_is_tolerance_feature(f), 0);
    EXPECT_EQ(TOL_FEAT_ask_gdt_standard(part_), 0);
    // Starts at -1 so that a call that never wrote the count would not pass for an empty list. An
    // empty list is a count of 0 and a null array, with nothing to free.
    int n = -1;
    unsigned int* fcfs = nullptr;
    TOL_FEAT_ask_fcfs(kept, &n, &fcfs);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(fcfs, nullptr);
}

TEST_F(Features, ThePartKeepsItsStandardAndKeywordTable) {
    EXPECT_EQ(TOL_FEAT_ask_gdt_standard(part_), 0);
    TOL_FEAT_set_gdt_standard(part_, TOL_FEAT_MAX_STANDARD);
    EXPECT_EQ(TOL_FEAT_ask_gdt_standard(part_), TOL_FEAT_MAX_STANDARD);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_gdt_standard(part_, TOL_FEAT_MAX_STANDARD + 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_gdt_standard(part_, -1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(TOL_FEAT_ask_gdt_standard(part_), TOL_FEAT_MAX_STANDARD);
    // keyword: frame, size tolerance, tolerance feature
    const int table[][4] = {{0, 1, 1, 1},  {5, 1, 1, 1},  {6, 1, 0, 0},  {12, 1, 0, 0}, {13, 0, 1, 0},
                            {15, 0, 1, 0}, {16, 1, 1, 1}, {20, 1, 1, 1}, {21, 0, 0, 0}, {-1, 0, 0, 0}};
    // The rows stand at the points where the answers change: 5 is taken by all three and 6 by
    // frames alone, 12 by frames and 13 by size tolerances, 15 by size tolerances and 16 by all
    // again, 20 by all and 21 by none. A keyword out of range gives 0 and not an error.
    for (const auto& row : table) {
        EXPECT_EQ(TOL_FEAT_is_valid_fcf_keyword(part_, row[0]), row[1]) << row[0];
        EXPECT_EQ(TOL_FEAT_is_valid_tos_keyword(part_, row[0]), row[2]) << row[0];
        EXPECT_EQ(TOL_FEAT_is_valid_tf_keyword(part_, row[0]), row[3]) << row[0];
    }
    EXPECT_EQ(raised([&] { TOL_FEAT_is_valid_fcf_keyword(top_, 0); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(Features, TheRestrictingReleaseIsThePartsOfTheObject) {
    const unsigned int f = make_feature({top_});
    // Tag 0 stands for the work part: it answers 1 once part_ has the release, and 0 again when
    // the work part changes to the other one.
    EXPECT_EQ(TOL_FEAT_has_v18_qrm_proj_release(0), 0);
    EXPECT_EQ(TOL_FEAT_has_v18_qrm_proj_release(f), 0);
    host::tolerancing::set_restricting_release(part_, true);
    EXPECT_EQ(TOL_FEAT_has_v18_qrm_proj_release(0), 1);
    EXPECT_EQ(TOL_FEAT_has_v18_qrm_proj_release(part_), 1);
    EXPECT_EQ(TOL_FEAT_has_v18_qrm_proj_release(f), 1);
    const unsigned int other = host::parts::create("other.prt");
    EXPECT_EQ(TOL_FEAT_has_v18_qrm_proj_release(other), 0);
    CONTEXT_set_work_part(other);
    EXPECT_EQ(TOL_FEAT_has_v18_qrm_proj_release(0), 0);
    EXPECT_EQ(raised([&] { TOL_FEAT_has_v18_qrm_proj_release(999999); }), HOST_ERR_DEAD_TAG);
}

TEST_F(Features, ASavedPartKeepsItsTolerancing) {
    ASSERT_EQ(make("flat=0.02"), 0);
    FeatureRecord r({hole_}, 3, 1);
    char first[] = "bore";
    r.data.description.first = first;
    r.keywords = {{19, {}}};
    r.data.definition = {2, 5, 7.5, 1, {}};
    const unsigned int hole = TOL_FEAT_create_feature(part_, r.get());
    // The upper value is tied to flat, so three numbers can be told apart after reopening: 0.05 as
    // given in the record, 0.02 when flat was made, 0.03 as set just before saving. The last is
    // the one expected.
    SizeRecord s(exp("flat"));
    char inch_class[] = "LC";
    // Just the inch side is filled, so the null metric designation has to come back as null and
    // not as an empty string.
    TOL_FEAT_limits_and_fits_t fit{nullptr, inch_class, 4, 0, 3};
    TOL_FEAT_set_size_tolerance(hole, &s.data, &fit);
    TOL_FEAT_set_depth_tolerance(hole, &s.data);
    make_datums();
    FrameRecord refs(datum_a_, datum_b_);
    refs.modifiers[1] = {16, 22};
    refs.data.references[1].option = 2;
    char text[] = "first";
    refs.data.first_text = text;
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, refs.get());
    // Made from drf with 1, it reads back at the end with datum_a_ in the first reference and
    // nothing in the second.
    const unsigned int composite = TOL_FEAT_create_drf_composite(part_, drf, 1);
    FcfRecord frame(9);
    frame.with_second();
    frame.data.first.drf = drf;
    frame.second.drf = composite;
    frame.data.first.zone.value.mm.expression = exp("flat");
    frame.keywords = {3};
    TOL_FEAT_add_fcf(hole, frame.get());
    TOL_FEAT_set_gdt_standard(part_, 2);
    host::tolerancing::set_restricting_release(part_, true);
    const unsigned int datum_feature = TOL_FEAT_ask_feature_of_datum(datum_a_);
    ASSERT_EQ(set("flat", "0.03"), 0);
    const int objects = host::tolerancing::live_objects(part_);
    // Eids are noted because the tags held here are not used in the reopened part: tag_of_eid
    // turns each into the tag its object has there.
    const std::uint32_t hole_eid = host::objects::require(hole).eid;
    const std::uint32_t face_eid = host::objects::require(hole_).eid;
    const std::uint32_t datum_feature_eid = host::objects::require(datum_feature).eid;

    const std::string file = ::testing::TempDir() + "tolerancing_saved.prt";
    // Asserted apart from the reopening, so a failed write is not taken for a failed load; the
    // message then shows what unkept_object reports.
    ASSERT_EQ(host::part_file::write_part(file, part_, nullptr, true), 0) << host::part_file::unkept_object(part_, nullptr);
    const unsigned int part = save_and_reopen(part_, file);
    ASSERT_NE(part, 0u);
    EXPECT_EQ(host::tolerancing::live_objects(part), objects);
    EXPECT_EQ(TOL_FEAT_ask_gdt_standard(part), 2);
    EXPECT_EQ(TOL_FEAT_has_v18_qrm_proj_release(part), 1);
    const unsigned int f = host::objects::tag_of_eid(hole_eid, part);
    const unsigned int face = host::objects::tag_of_eid(face_eid, part);
    ASSERT_EQ(TOL_FEAT_is_tolerance_feature(f), 1);
    TOL_FEAT_output_data_t* out = TOL_FEAT_ask_output_data(f);
    EXPECT_STREQ(out->data.description.first, "bore");
    ASSERT_EQ(out->data.faces.num_faces, 1);
    EXPECT_EQ(out->data.faces.faces[0], face);
    EXPECT_EQ(out->data.feature_type, 3);
    EXPECT_EQ(out->data.pattern_type, 1);
    ASSERT_EQ(out->data.num_keywords, 1);
    EXPECT_EQ(out->data.keywords[0].keyword, 19);
    EXPECT_EQ(out->data.definition.value, 7.5);
    TOL_FEAT_free_output_data(out);
    SM_free(out);
    const unsigned int flat = EXP_ask_exp_of_var(part, "flat");
    TOL_FEAT_size_tolerance_t size{};
    ASSERT_EQ(TOL_FEAT_ask_size_tolerance(f, &size), 1);
    TOL_FEAT_limits_and_fits_t asked{};
    ASSERT_EQ(TOL_FEAT_ask_limits_and_fits(f, &asked), 1);
    EXPECT_EQ(asked.metric_designation, nullptr);
    EXPECT_STREQ(asked.inch_class, "LC");
    EXPECT_EQ(asked.inch_value, 4);
    EXPECT_EQ(asked.fit_type, 3);
    TOL_FEAT_free_limits_and_fits(&asked);
    EXPECT_EQ(size.upper.mm.expression, flat);
    EXPECT_DOUBLE_EQ(size.upper.mm.value, 0.03);
    EXPECT_EQ(size.appended[1].count, 1);
    TOL_FEAT_free_size_tolerance(&size);
    EXPECT_EQ(TOL_FEAT_has_depth_tolerance(f), 1);

    int n = 0;
    unsigned int* fcfs = nullptr;
    TOL_FEAT_ask_fcfs(f, &n, &fcfs);
    ASSERT_EQ(n, 1);
    const unsigned int fcf = fcfs[0];
    SM_free(fcfs);
    EXPECT_EQ(FCF_is_fcf(fcf), 1);
    EXPECT_EQ(FCF_ask_feature(fcf), f);
    FCF_data_t data{};
    FCF_ask_data(fcf, &data);
    EXPECT_EQ(data.characteristic, 9);
    EXPECT_DOUBLE_EQ(data.first.zone.value.mm.value, 0.03);
    ASSERT_NE(data.second, nullptr);
    ASSERT_EQ(data.num_keywords, 1);
    EXPECT_EQ(data.keywords[0], 3);
    // Both tags are taken before FCF_free_data, since data.second lies in memory that the call
    // releases.
    const unsigned int drf2 = data.first.drf, composite2 = data.second->drf;
    FCF_free_data(&data);
    EXPECT_EQ(TOL_FEAT_is_datum_reference_frame(drf2), 1);
    TOL_FEAT_frame_data_t frame_data{};
    TOL_FEAT_ask_frame_data(drf2, &frame_data);
    EXPECT_STREQ(frame_data.first_text, "first");
    EXPECT_EQ(frame_data.second_text, nullptr);
    const unsigned int a = frame_data.references[0].datum;
    // Goes from the frame to its datum and on to the datum's feature, so the whole chain of
    // references has to have come through the file.
    EXPECT_EQ(TOL_FEAT_ask_feature_of_datum(a), host::objects::tag_of_eid(datum_feature_eid, part));
    ASSERT_EQ(frame_data.references[1].num_material_modifiers, 2);
    EXPECT_EQ(frame_data.references[1].material_modifiers[1], 22);
    EXPECT_EQ(frame_data.references[1].option, 2);
    EXPECT_EQ(frame_data.references[2].datum, 0u);
    TOL_FEAT_free_frame_data(&frame_data);
    TOL_FEAT_ask_frame_data(composite2, &frame_data);
    EXPECT_EQ(frame_data.references[0].datum, a);
    EXPECT_EQ(frame_data.references[1].datum, 0u);
    TOL_FEAT_free_frame_data(&frame_data);
    TOL_FEAT_datum_data_t datum{};
    TOL_FEAT_ask_datum_data(a, &datum);
    EXPECT_STREQ(datum.label, "A");
    TOL_FEAT_free_datum_data(&datum);
    std::remove(file.c_str());
}

}  // namespace

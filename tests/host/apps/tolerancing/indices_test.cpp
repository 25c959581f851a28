// Face and tolerance indices, callout rules and strings, the tolerancing
// settings and the part file's section "TOLN" on the holed block.
#include <memory>
#include <string>
#include <vector>

#include "host/apps/annotation/symbols.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_keywords.h"
#include "host/base/model.h"
#include "host/base/services/class_descriptors.h"
#include "host/store/entities/curve_entities.h"
#include "host/model/expr/expr.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

namespace pf = host::part_file;

// Checks how faces and tolerances of the holed block get their numbers, how long they keep them,
// and what the callout strings, settings and part file make of them. The tests make tolerance
// features and frames, then ask the service by face, object or number. Numbers are handed out in
// the order things are made, so the expected values depend on the order of the calls in each test,
// and an added call shifts those after it. The helpers copy results handed out by the service into
// standard types and release the originals, so the expectations hold no host memory.
class Indices : public ToleranceFeatureTest {
protected:
    static std::string taken(char* s) {
        // The holder frees the string after the return value has been built from it, so the copy
        // comes first. A null pointer becomes "<null>", which keeps it apart from an empty string;
        // several tests expect the empty one.
        std::unique_ptr<char, void (*)(void*)> held(s, SM_free);
        return s ? std::string(s) : std::string("<null>");
    }
    static std::string all_indices(unsigned int face) { return taken(TOL_FEAT_ask_all_face_indices(face)); }
    static int tol_index(unsigned int object) {
        // Starts at a value no test expects, so a call that leaves the output alone shows up as -7
        // and is not mistaken for the answer 0.
        int n = -7;
        TOL_FEAT_ask_tol_index(object, &n);
        return n;
    }
    static std::vector<std::string> frame_strings(unsigned int fcf) {
        FCF_callout_data_t data{};
        FCF_ask_callout_data(fcf, &data);
        // The strings belong to the callout data, so they are copied before it is freed. With the
        // zeroed data and no strings the range is empty.
        std::vector<std::string> out(data.strings, data.strings + data.num_strings);
        FCF_free_callout_data(&data);
        return out;
    }
    // A plain size tolerance +upper / lower (mm, 3 places).
    static void give_size(unsigned int feature, double upper, double lower) {
        TOL_FEAT_size_tolerance_t s{};
        s.size_value_type = 1;
        s.display_kind = 3;
        s.upper = mm_value(upper);
        // With this display kind the lower value goes in as a magnitude: 0.02 given here is shown
        // as -0.020 in the size callout.
        s.lower = mm_value(lower);
        s.tol_format = 3;
        TOL_FEAT_set_size_tolerance(feature, &s, nullptr);
    }
    // Edits the through hole's diameter and updates the model.
    void set_hole_diameter(const char* formula) {
        int n = 0;
        unsigned int* exps = nullptr;
        ASSERT_EQ(FREC_ask_system_exps_of_frec(hole_cylinder_, &n, &exps), 0);
        ASSERT_GT(n, 0);
        // The cylinder was made from the expressions "20" and "22", and the first is the diameter.
        // Its tag is copied out because the array is freed before the edit.
        const unsigned int diameter = exps[0];
        SM_free(exps);
        ASSERT_EQ(EXP_edit_exp(part_, diameter, formula), 0);
        // The edit changes the expression; the update then rebuilds the model, so callers can look
        // at the new geometry as soon as this returns.
        ASSERT_EQ(update(), 0);
    }
};

TEST_F(Indices, FacesAreNumberedWhenAFeatureFirstTakesThemAndKeepTheirNumber) {
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(hole_), -1);
    // Faces are numbered in the order of the list, so hole_ gets 1 and top_ gets 2. The second
    // feature shares top_, which stays 2, and so right_ gets 3.
    const unsigned int first = make_feature({hole_, top_});
    const unsigned int second = make_feature({top_, right_});
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(hole_), 1);
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(top_), 2);
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(right_), 3);
    // New faces of an edit take the next numbers; the old ones keep theirs.
    TOL_FEAT_faces_edit_t edit{};
    // The new list replaces the feature's faces. front_ stands first but takes 4, the next free
    // number, while hole_ already has 1 and takes none.
    const unsigned int faces[] = {front_, hole_};
    edit.faces = faces;
    edit.num_faces = 2;
    TOL_FEAT_set_faces(first, &edit);
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(front_), 4);
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(hole_), 1);
    // Deleting the features takes no number away, nor gives it again.
    TOL_FEAT_delete_feature(first);
    TOL_FEAT_delete_feature(second);
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(top_), 2);
    // Four numbers have been given by now, so left_ gets 5 even though no feature is left to use
    // the first four.
    make_feature({left_});
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(left_), 5);
    // bottom_ was never in a feature, so it still answers -1.
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(bottom_), -1);
    EXPECT_EQ(TOL_FEAT_ask_face_from_index(part_, 3, 1), right_);
    // A part of 0 is answered from the test's own part, as the same numbering shows.
    EXPECT_EQ(TOL_FEAT_ask_face_from_index(0, 5, 1), left_);
    // 6 is one past the last number given and 0 lies below the first; both are answered with 0 and
    // raise nothing, unlike the bad arguments that follow.
    EXPECT_EQ(TOL_FEAT_ask_face_from_index(0, 6, 1), 0u);
    EXPECT_EQ(TOL_FEAT_ask_face_from_index(0, 0, 1), 0u);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_face_from_index(0, 1, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_face_from_index(hole_, 1, 1); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(Indices, AHoleFaceKeepsItsIndexAndItsFeatureThroughAnEditOfTheHole) {
    const unsigned int feature = make_feature({hole_}, 3);
    const int index = SMRT_MODEL_ask_geometry_index(hole_);
    // The hole stays a full cylinder inside the block: its centre lies 25 from the long sides and
    // the new radius is 13, which leaves 12 on each side.
    set_hole_diameter("26");
    // The queries below use the old tag, so they mean something only if the face found by geometry
    // after the update is still that one.
    ASSERT_EQ(cylindrical_face(), hole_);  // the kernel's history kept the tag
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(hole_), index);
    int n = 0;
    unsigned int* found = nullptr;
    TOL_FEAT_ask_features_of_faces(0, nullptr, 1, &hole_, &n, &found);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(found[0], feature);
    SM_free(found);
}

TEST_F(Indices, FeaturesOfFacesFollowTheFilterAndTheFeaturesFacesAsTheyStand) {
    const unsigned int a = make_feature({hole_, top_});
    const unsigned int b = make_feature({top_});
    // Copies the answer into a vector before freeing the array, so each expectation is one
    // comparison that also covers the order of the features.
    auto features = [](unsigned int model, TOL_FEAT_face_filter_t filter, std::vector<unsigned int> faces) {
        int n = 0;
        unsigned int* found = nullptr;
        TOL_FEAT_ask_features_of_faces(model, filter, static_cast<int>(faces.size()), faces.data(), &n, &found);
        std::vector<unsigned int> out(found, found + n);
        SM_free(found);
        return out;
    };
    // Feature a holds both faces asked for, yet it is listed once, and it comes before b.
    EXPECT_EQ(features(0, nullptr, {top_, hole_}), (std::vector<unsigned int>{a, b}));
    // Another part holds neither feature, so the answer is empty although top_ belongs to both.
    EXPECT_EQ(features(host::parts::create("other.prt"), nullptr, {top_}), std::vector<unsigned int>{});
    // A feature that gave the face up is no longer answered for it.
    TOL_FEAT_faces_edit_t edit{};
    edit.faces = &hole_;
    edit.num_faces = 1;
    TOL_FEAT_set_faces(a, &edit);
    EXPECT_EQ(features(part_, TOL_FEAT_standard_filter_feat_faces, {top_}), std::vector<unsigned int>{b});
    // A filter that answers 0 for every pair leaves no feature, even for faces that have one.
    EXPECT_EQ(features(0, [](unsigned int, unsigned int) { return 0; }, {top_, hole_}), std::vector<unsigned int>{});
    // raised gives 0 when nothing was raised: an empty list of faces is a valid question.
    EXPECT_EQ(raised([&] { features(0, nullptr, {}); }), 0);
}

TEST_F(Indices, TolerancesAreNumberedWhenMadeAndAnsweredWhileTheyAreIndexObjects) {
    const unsigned int hole = make_feature({hole_}, 3);
    // The feature took number 1 when it was made, so the frame gets 2, although the feature itself
    // still answers 0.
    const unsigned int fcf = TOL_FEAT_add_fcf(hole, FcfRecord(11).get());
    EXPECT_EQ(tol_index(hole), 0);  // no size, depth or directed dimension yet
    EXPECT_EQ(tol_index(fcf), 2);
    give_size(hole, 0.05, 0.02);
    // The size tolerance brings out the number held since creation; it does not draw a new one, or
    // this would be 3.
    EXPECT_EQ(tol_index(hole), 1);
    EXPECT_EQ(TOL_FEAT_ask_tol_from_index(0, 1), hole);
    EXPECT_EQ(TOL_FEAT_ask_tol_from_index(part_, 2), fcf);
    EXPECT_EQ(TOL_FEAT_ask_tol_from_index(0, 3), 0u);
    EXPECT_EQ(taken(TOL_FEAT_ask_tol_index_string(fcf)), "T2");
    // An object without a tolerance number gives an empty string here, whereas asking for the face
    // indices of something that is not a face raises an error.
    EXPECT_EQ(taken(TOL_FEAT_ask_tol_index_string(top_)), "");
    // The face's own number comes first, then those of the feature on it and of the feature's
    // frame.
    EXPECT_EQ(all_indices(hole_), "G1 T1 T2");
    EXPECT_EQ(all_indices(top_), "");
    // A number of an object that died is not given again.
    host::objects::destroy(fcf);
    const unsigned int next = TOL_FEAT_add_fcf(hole, FcfRecord(11).get());
    EXPECT_EQ(tol_index(next), 3);
    // The destroyed frame's number now leads nowhere, and the gap also shows in the face's string,
    // which goes from T1 to T3.
    EXPECT_EQ(TOL_FEAT_ask_tol_from_index(0, 2), 0u);
    EXPECT_EQ(all_indices(hole_), "G1 T1 T3");
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_all_face_indices(hole); }), HOST_ERR_WRONG_CLASS);
    // The object is 0 and the output pointer is null; the dead tag is what gets reported.
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_tol_index(0, nullptr); }), HOST_ERR_DEAD_TAG);
}

TEST_F(Indices, SymbolAttributeObjectsTakeTheNextNumberWhenTheSymbolServiceMakesThem) {
    const unsigned int hole = make_feature({hole_}, 3);
    // The hole feature holds tolerance number 1, so the symbol's attribute object must come out as
    // 2.
    give_size(hole, 0.05, 0.02);
    // A custom symbol of two lines with a text of type 4 on a note.
    unsigned int lines[2] = {};
    const double ends[2][6] = {{0, 0, 0, 4, 0, 0}, {4, 0, 0, 4, 3, 0}};
    for (int i = 0; i < 2; ++i) ES_create_line_in_part(part_, ends[i], &lines[i]);
    TEXT_p_t note_text = TEXT_create_string("QTY");
    const double at[3] = {40, 30, 0};
    unsigned int note = 0;
    ASSERT_EQ(DRF_create_note(1, &note_text, at, 0, &note), 0);
    TEXT_free(note_text);
    ANN_SYMBOL_text_t text{};
    ANN_SYMBOL_init_text_data(&text);
    // The text refers to the note by tag, so the note has to exist before the symbol definition is
    // filled in.
    text.type = 4, text.note = note, text.integers[0] = 2;
    ANN_SYMBOL_definition_t d{};
    d.n_geometry = 2, d.geometry = lines;
    d.n_texts = 1, d.texts = &text;
    int status = -1, second = -1;
    const double origin[3] = {60, 40, 0};
    // The parameters hold pointers to the definition, the origin and the two status values, so
    // these locals must live until create has returned.
    const ANN_USRSYM_create_parms_t p{&d, nullptr, 0, 0.4, 1.5, origin, &status, &second};
    void* made = OM_ask_class_descriptor(ANN_USRSYM_ask_class())->create(&p);
    ASSERT_NE(made, nullptr) << status;
    ANN_SYMBOL_data_t data{};
    ANN_SYMBOL_ask_symbol_data(OM_ask_tag(made), &data);
    ASSERT_EQ(data.n_texts, 1);
    // The tag is copied out because the array it stands in is released with the symbol data on the
    // next line.
    const unsigned int attribute = data.texts[0];
    ANN_SYMBOL_free_symbol_data(&data);
    EXPECT_EQ(tol_index(attribute), 2);
    EXPECT_EQ(TOL_FEAT_ask_tol_from_index(0, 2), attribute);
    EXPECT_EQ(taken(TOL_FEAT_ask_tol_index_string(attribute)), "T2");
}

TEST_F(Indices, UndoTakesTheNumbersOfWhatItTakesAway) {
    make_feature({top_});
    // At this point top_ has face number 1 and its feature tolerance number 1; both must survive
    // the restore, and nothing made later may.
    const host::ModelSnapshot before = host::snapshot_model();
    const unsigned int hole = make_feature({hole_, top_}, 3);
    TOL_FEAT_add_fcf(hole, FcfRecord(11).get());
    const TOL_FEAT_callout_rules_t bare{0, 0, 0, 1};
    TOL_FEAT_reset_callout_rules(part_, &bare);
    // The restore also winds the counters back. After a deletion a number stays used up, but here
    // hole_ can be given 2 a second time.
    ASSERT_TRUE(host::restore_model(before));
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(hole_), -1);
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(top_), 1);
    TOL_FEAT_callout_rules_t rules{};
    TOL_FEAT_ask_callout_rules(0, &rules);
    // These are the rules of a part that has set none: datums shown, appended text hidden. The
    // bare rules set after the snapshot had both the other way round.
    EXPECT_EQ(rules.show_datums, 1);
    EXPECT_EQ(rules.show_appended_text, 0);
    const unsigned int again = make_feature({hole_});
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(hole_), 2);
    // The index is answered only once the feature has a size. It is 2 again, the number that the
    // feature taken away by the restore had held.
    give_size(again, 0.1, 0);
    EXPECT_EQ(tol_index(again), 2);
}

TEST_F(Indices, FrameStringsShowTheZonesAndDatumsTheRulesAllow) {
    make_datums();
    const unsigned int hole = make_feature({hole_}, 3);
    FrameRecord refs(datum_a_, datum_b_, datum_c_);
    // Entry 1 belongs to the second datum, so the (L) appears after B and nowhere else.
    refs.modifiers[1] = {17};
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, refs.get());
    FcfRecord r(11, 0.2);
    r.data.first.zone.shape = 6;
    r.data.first.zone.material_modifier = 16;
    r.data.first.drf = drf;
    r.with_second();
    // The composite reference takes one datum from the frame's own, so the second string ends at A
    // while the first runs on to C.
    r.second.drf = TOL_FEAT_create_drf_composite(part_, drf, 1);
    r.keywords = {0};
    const unsigned int fcf = TOL_FEAT_add_fcf(hole, r.get());
    EXPECT_EQ(frame_strings(fcf), (std::vector<std::string>{"POSITION | DIA 0.200 (M) | A | B (L) | C ALL AROUND",
                                                            "POSITION | 0.050 | A ALL AROUND"}));
    // Only the last flag is on, the one for appended text. Datums, material modifiers and keywords
    // drop out of both strings, and the appended "2X" leads each of them.
    const TOL_FEAT_callout_rules_t bare{0, 0, 0, 1};
    TOL_FEAT_reset_callout_rules(TOL_FEAT_ask_tolerance_model(part_), &bare);
    TEXT_p_t line = TEXT_create_string("2X");
    FCF_set_appended_text(fcf, 1, 1, &line);
    TEXT_free(line);
    EXPECT_EQ(frame_strings(fcf), (std::vector<std::string>{"2X POSITION | DIA 0.200", "2X POSITION | 0.050"}));
    // Null rules bring the defaults back. The frame still has its "2X", but appended text is
    // hidden by default, so the string is as it was before.
    TOL_FEAT_reset_callout_rules(part_, nullptr);
    EXPECT_EQ(frame_strings(fcf)[1], "POSITION | 0.050 | A ALL AROUND");
    const TOL_FEAT_callout_rules_t two{2, 0, 0, 0};
    EXPECT_EQ(raised([&] { TOL_FEAT_reset_callout_rules(part_, &two); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(Indices, DimensionAndDatumStringsReadTheFeaturesTolerancesAndDatum) {
    const unsigned int hole = make_feature({hole_}, 3);
    give_size(hole, 0.05, 0.02);
    EXPECT_EQ(taken(TOL_FEAT_ask_dimension_callout(hole, TOL_CHECK_SIZE)), "SIZE +0.050 -0.020");
    // The feature has no depth tolerance, so only the leading word is left, and no error is
    // raised.
    EXPECT_EQ(taken(TOL_FEAT_ask_dimension_callout(hole, TOL_CHECK_DEPTH)), "DEPTH");
    // Limits and fits: the designation, and a lower of 0 that shows no sign of its own.
    TOL_FEAT_size_tolerance_t fitted{};
    fitted.size_value_type = 1;
    fitted.display_kind = 4;
    fitted.upper = mm_value(0.021);
    fitted.lower = mm_value(0);
    fitted.tol_format = 3;
    char h[] = "H";
    TOL_FEAT_limits_and_fits_t fit{h, nullptr, 0, 7, 1};
    // Replaces the plain tolerance set above. The letter and the grade 7 are joined to "H7" and
    // stand before the two deviations.
    TOL_FEAT_set_size_tolerance(hole, &fitted, &fit);
    EXPECT_EQ(taken(TOL_FEAT_ask_dimension_callout(hole, TOL_CHECK_SIZE)), "SIZE H7 +0.021 +0.000");
    EXPECT_EQ(taken(TOL_FEAT_ask_datum_callout(hole)), "");
    const unsigned int datum = make_datum(hole, "D");
    // This 17 is a keyword index and is shown as MMB; the same number as a datum modifier in a
    // frame is shown as (L).
    const TOL_FEAT_keyword_t mmb{17, {}};
    TOL_FEAT_set_datum_keywords(datum, 1, &mmb);
    EXPECT_EQ(taken(TOL_FEAT_ask_datum_callout(hole)), "[D] MMB");
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_dimension_callout(hole, 5); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_datum_callout(top_); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(Indices, SettingsTakeTheirRangesOnly) {
    struct Case {
        void (*set)(int);
        int (*ask)();
        int top;
    };
    // The last number of a row is the highest value the setting accepts. The lambda without
    // captures fits the feature-info query, which takes an argument, to the plain function pointer
    // of the table.
    const Case cases[] = {
        {TOL_FEAT_set_index_display, TOL_FEAT_ask_index_display, 3},
        {TOL_FEAT_set_show_feat_info, [] { return TOL_FEAT_ask_show_feat_info(0); }, 1},
        {TOL_FEAT_set_select_feat_edges, TOL_FEAT_ask_select_feat_edges, 2},
    };
    for (const Case& c : cases) {
        // The value is read before anything is set, so each setting has to start the test at 0.
        EXPECT_EQ(c.ask(), 0);
        c.set(c.top);
        EXPECT_EQ(raised([&] { c.set(c.top + 1); }), HOST_ERR_BAD_ARGUMENT) << c.top;
        EXPECT_EQ(raised([&] { c.set(-1); }), HOST_ERR_BAD_ARGUMENT) << c.top;
        // Both refusals leave the last good value: after 3 is set and 4 and -1 are refused, the
        // setting still answers 3.
        EXPECT_EQ(c.ask(), c.top);
    }
}

TEST_F(Indices, TheNumbersAndRulesGoWithThePartFile) {
    const unsigned int hole = make_feature({hole_}, 3);
    give_size(hole, 0.05, 0.02);
    // The tolerance numbers so far are 1 for the hole feature, 2 for the feature on top_ and 3 for
    // this frame, which is destroyed at once so that 3 is used but has no owner.
    const unsigned int fcf = TOL_FEAT_add_fcf(make_feature({top_}), FcfRecord(3).get());
    host::objects::destroy(fcf);
    // Datums off and appended text on are the reverse of the defaults, so a part that lost its
    // rules on the way could not pass.
    const TOL_FEAT_callout_rules_t rules{1, 0, 1, 1};
    TOL_FEAT_reset_callout_rules(part_, &rules);
    pf::Image image;
    // The part goes through its encoded form in memory, and the decoded image is kept because the
    // corrupt cases below are built from it.
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    int code = 0;
    const unsigned int part = pf::apply(image, "indices.prt", &code);
    ASSERT_NE(part, 0u) << code;
    const unsigned int face = TOL_FEAT_ask_face_from_index(part, 1, 1);
    ASSERT_NE(face, 0u);
    EXPECT_EQ(SMRT_MODEL_ask_geometry_index(face), 1);
    const unsigned int loaded = TOL_FEAT_ask_tol_from_index(part, 1);
    EXPECT_TRUE(TOL_FEAT_is_tolerance_feature(loaded));
    TOL_FEAT_callout_rules_t read{};
    TOL_FEAT_ask_callout_rules(part, &read);
    EXPECT_EQ(read.show_datums, 0);
    EXPECT_EQ(read.show_appended_text, 1);
    // The next numbers are kept: the frame's number is not given again.
    const unsigned int next = TOL_FEAT_add_fcf(loaded, FcfRecord(11).get());
    EXPECT_EQ(tol_index(next), 4);

    // Starts one past the last section, so a missing "TOLN" stops the test at the assertion before
    // anything is indexed with it.
    std::size_t toln = image.sections.size();
    for (std::size_t i = 0; i < image.sections.size(); ++i)
        if (image.sections[i].first == "TOLN") toln = i;
    ASSERT_LT(toln, image.sections.size());
    struct Case {
        const char* what;
        std::size_t at;
        char value;
    };
    // The payload: next face (4 bytes), next tolerance (4), rules, ...
    const Case cases[] = {{"next face index 0", 0, 0}, {"a rules flag of 2", 8, 2}, {"a rule of 3", 10, 3}};
    for (const Case& c : cases) {
        // Each case damages its own copy, so a refusal can come only from the one value changed.
        pf::Image bad = image;
        std::string& payload = bad.sections[toln].second;
        // The counter is four bytes wide and is cleared whole; the flags are single bytes and
        // start at 8, after the two counters.
        if (c.at == 0) payload.replace(0, 4, std::string(4, '\0'));
        else payload[c.at] = c.value;
        int failed = 0;
        EXPECT_EQ(pf::apply(bad, "bad.prt", &failed), 0u) << c.what;
        EXPECT_EQ(failed, PART_ERR_CORRUPT) << c.what;
    }
}

}  // namespace

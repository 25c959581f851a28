// Edits of a tolerance feature itself: its set operation for the data it
// answers, and the replacement of its faces, checked before anything
// changes, taken back by undo, saved with the part.
#include <string>
#include <vector>

#include "host/base/services/error.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

using Faces = std::vector<unsigned int>;

// Tests the two ways of editing an existing tolerance feature: replacing its faces, and setting
// its output data with or without them. A test makes a feature on faces of the fixture's body,
// edits it through a helper that returns the error code, and reads the result back from the
// feature. Saving comes before an edit wherever the part's modified flag is checked, because a
// save leaves the flag at 0. Refusals must leave both the feature and that flag as they were;
// accepted edits must follow undo and saving.
class FeatureEdits : public ToleranceFeatureTest {
protected:
    // The feature's faces and walls as it answers them.
    static std::vector<std::pair<unsigned int, int>> faces_of(unsigned int feature) {
        // The answer is allocated in two layers: the first call frees what the record points to,
        // the second the record itself. The pairs are copied out before that.
        TOL_FEAT_output_data_t* out = TOL_FEAT_ask_output_data(feature);
        std::vector<std::pair<unsigned int, int>> faces;
        for (int i = 0; i < out->data.faces.num_faces; ++i)
            faces.emplace_back(out->data.faces.faces[i], out->data.faces.ref_ids[i]);
        TOL_FEAT_free_output_data(out);
        SM_free(out);
        return faces;
    }
    // Returns 0 or the code of the refusal. No walls are passed as a null pointer, and the edit
    // points into the by-value arguments, which live until the call has returned.
    static int set_faces(unsigned int feature, Faces faces, std::vector<int> walls = {}) {
        const TOL_FEAT_faces_edit_t edit{faces.data(), static_cast<int>(faces.size()),
                                         walls.empty() ? nullptr : walls.data()};
        return raised([&] { TOL_FEAT_set_faces(feature, &edit); });
    }
    // A counterbore of diameter 30 and depth 5 over the hole: the hole's
    // cylinder below it (hole_), the counterbore's (bore_).
    void counterbore() {
        // The tool starts at height 15 and is 6 high, so it ends at 21. With a depth of 5 the
        // body's top is at 20, and the cut passes it by 1.
        feature("CYLINDER", {"30", "6"}, {50, 25, 15, 0, 0, 1}, {}, host::kernel::object_of(body_),
                FEAT_SIGN_SUBTRACT);
        // Both tags are looked up anew from the body after the cut. They start at 0 so that a
        // cylinder that was not found fails the assertions below.
        bore_ = hole_ = 0;
        for (int f : host::kernel::faces_of(body_)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type != 4002) continue;
            (r > 12 ? bore_ : hole_) = host::kernel::object_of(f);
        }
        ASSERT_NE(bore_, 0u);
        ASSERT_NE(hole_, 0u);
    }
    // A size tolerance of 20 +0.1 -0.05 on the feature.
    static void sized(unsigned int feature) {
        TOL_FEAT_size_tolerance_t size{};
        size.display_kind = 3;
        size.tol_format = 2;
        size.upper = mm_value(0.1);
        size.lower = mm_value(-0.05);
        TOL_FEAT_set_size_tolerance(feature, &size, nullptr);
    }
    // Saves the part: 0, or the save's code.
    int save() const {
        unsigned int p = part_;
        int components = 0, mode = 0, result = 0;
        base_save_part(&p, &components, &mode, &result);
        return result;
    }
    unsigned int bore_ = 0;
};

TEST_F(FeatureEdits, NewFacesReplaceTheOldUntilUndone) {
    const unsigned int f = make_feature({hole_});
    // Clears the modified flag left by making the feature, so that the 1 read after the edit has
    // not simply been carried over.
    ASSERT_EQ(save(), 0);
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "faces", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(set_faces(f, {left_, right_}, {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO}), 0);
    using Answer = std::vector<std::pair<unsigned int, int>>;
    EXPECT_EQ(faces_of(f), (Answer{{left_, TOL_FEAT_WALL_ONE}, {right_, TOL_FEAT_WALL_TWO}}));
    EXPECT_EQ(PART_ask_modified(part_), 1);
    // Undo must bring back the wall along with the face: the hole alone, in the first wall.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "faces"), 0);
    EXPECT_EQ(faces_of(f), (Answer{{hole_, TOL_FEAT_WALL_ONE}}));
    // Without walls every face is in the first.
    ASSERT_EQ(set_faces(f, {top_, bottom_}), 0);
    EXPECT_EQ(faces_of(f), (Answer{{top_, TOL_FEAT_WALL_ONE}, {bottom_, TOL_FEAT_WALL_ONE}}));
}

TEST_F(FeatureEdits, NewFacesAreSavedWithThePart) {
    const unsigned int f = make_feature({hole_});
    // The second wall is given first, so an order sorted by wall or by face would be noticed after
    // reopening.
    ASSERT_EQ(set_faces(f, {front_, top_}, {TOL_FEAT_WALL_TWO, TOL_FEAT_WALL_ONE}), 0);
    // Tags are not used across the reopening. The eids are noted first and resolved against the
    // new part afterwards.
    const std::uint32_t feature_eid = host::objects::require(f).eid;
    const std::uint32_t front_eid = host::objects::require(front_).eid, top_eid = host::objects::require(top_).eid;
    const unsigned int part = save_and_reopen(part_, ::testing::TempDir() + "feature_edits.prt");
    ASSERT_NE(part, 0u);
    const auto faces = faces_of(host::objects::tag_of_eid(feature_eid, part));
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].first, host::objects::tag_of_eid(front_eid, part));
    EXPECT_EQ(faces[0].second, TOL_FEAT_WALL_TWO);
    EXPECT_EQ(faces[1].first, host::objects::tag_of_eid(top_eid, part));
}

// A case with sized set starts from the hole alone with a size tolerance on it; the others start
// from the hole and the counterbore.
struct RefusedFaces {
    const char* what;
    int feature_type;
    bool sized;
    Faces faces;
    std::vector<int> walls;
    int code;
};

// Each refusal leaves the feature's faces as they were and the part
// unmodified.
TEST_F(FeatureEdits, RefusedFacesChangeNothing) {
    counterbore();
    // A good face stands before the part tag in one case, so checking must reach the end of the
    // list before anything is stored. The last two cases depend on the held size: type 7 without
    // one has no need of a diameter.
    const RefusedFaces cases[] = {
        {"no face", 7, false, {}, {}, TOL_ERR_BAD_FACES_FOR_EDIT},
        {"a face twice", 7, false, {top_, left_, top_}, {}, TOL_ERR_BAD_FACES_FOR_EDIT},
        {"a part", 7, false, {top_, part_}, {}, TOL_ERR_BAD_FACE},
        {"a dead tag", 7, false, {999999}, {}, TOL_ERR_BAD_FACE},
        {"wall 2", 7, false, {top_}, {2}, HOST_ERR_BAD_ARGUMENT},
        {"wall -1", 7, false, {top_}, {-1}, HOST_ERR_BAD_ARGUMENT},
        {"one cylinder of a stepped hole", 21, false, {hole_}, {}, TOL_ERR_BAD_FACES_FOR_EDIT},
        {"a plane of a stepped shaft", 20, false, {top_}, {}, TOL_ERR_BAD_FACES_FOR_EDIT},
        {"a plane where a size is held", 7, true, {top_}, {}, TOL_ERR_NOT_FEATURE_OF_SIZE},
        {"two diameters where a size is held", 7, true, {hole_, bore_}, {}, TOL_ERR_NOT_FEATURE_OF_SIZE},
    };
    for (const RefusedFaces& c : cases) {
        // Every case gets its own feature, so an earlier case cannot affect the faces compared
        // here.
        const unsigned int f = make_feature(c.sized ? Faces{hole_} : Faces{hole_, bore_}, c.feature_type);
        if (c.sized) sized(f);
        const auto before = faces_of(f);
        // The save has to follow the making and sizing of the feature, which modify the part;
        // otherwise the flag would say nothing about the refused edit.
        ASSERT_EQ(save(), 0);
        EXPECT_EQ(set_faces(f, c.faces, c.walls), c.code) << c.what;
        EXPECT_EQ(faces_of(f), before) << c.what;
        EXPECT_EQ(PART_ask_modified(part_), 0) << c.what;
    }
    // The limits: both cylinders of the stepped hole with the counterbore's
    // floor; a sized feature moved to the bore, still a diameter.
    const unsigned int stepped = make_feature({hole_, bore_}, 21);
    // A stepped hole needs more than one cylinder but may take a plane as well. The floor is found
    // as the plane facing up at height 15, where the tool began.
    EXPECT_EQ(set_faces(stepped, {bore_, hole_, planar_face({0, 0, 1}, 15)}), 0);
    const unsigned int sized_hole = make_feature({hole_});
    sized(sized_hole);
    // Unlike the refused pair of hole and bore, the bore alone is a single diameter, so the size
    // tolerance can stay.
    EXPECT_EQ(set_faces(sized_hole, {bore_}), 0);
    EXPECT_EQ(faces_of(sized_hole).front().first, bore_);
    // Not a feature, no record.
    EXPECT_EQ(set_faces(top_, {top_}), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_faces(stepped, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// The set operation: flag 0 takes all but the faces, flag 1 the faces too.
TEST_F(FeatureEdits, SetOperationTakesTheDataWithOrWithoutFaces) {
    const unsigned int f = make_feature({hole_}, 3);
    // Faces, type and pattern all differ from the feature's own, so each value read back must come
    // from this record.
    FeatureRecord r({left_, right_}, 11, 2);
    r.ids = {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO};
    r.keywords = {{17, {}}};
    char first[] = "SLOT", second[] = "2X";
    r.data.description = {first, second, {2, 0, 0}};
    r.data.definition = {3, 8, 0.75, 6, {}};
    // The struct is copied but its pointers still lead into r and the local texts, which therefore
    // have to outlive both set calls.
    TOL_FEAT_output_data_t data{*r.get(), 0};

    ASSERT_EQ(save(), 0);
    ASSERT_EQ(raised([&] { TOL_FEAT_set_output_data(f, &data, TOL_FEAT_SET_KEEP_FACES); }), 0);
    EXPECT_EQ(PART_ask_modified(part_), 1);
    TOL_FEAT_output_data_t* out = TOL_FEAT_ask_output_data(f);
    EXPECT_STREQ(out->data.description.first, "SLOT");
    EXPECT_STREQ(out->data.description.second, "2X");
    EXPECT_EQ(out->data.feature_type, 11);
    EXPECT_EQ(out->data.pattern_type, 2);
    ASSERT_EQ(out->data.num_keywords, 1);
    EXPECT_EQ(out->data.keywords[0].keyword, 17);
    EXPECT_EQ(out->data.definition.kind, 3);
    EXPECT_EQ(out->data.definition.value, 0.75);
    EXPECT_EQ(out->data.definition.kind3_item, 6);
    TOL_FEAT_free_output_data(out);
    SM_free(out);
    // The texts are the feature's own copies.
    first[0] = 'X';
    // With the keep flag the faces in the record are ignored: the feature still holds the hole and
    // not left and right.
    EXPECT_EQ(faces_of(f), (std::vector<std::pair<unsigned int, int>>{{hole_, TOL_FEAT_WALL_ONE}}));

    ASSERT_EQ(raised([&] { TOL_FEAT_set_output_data(f, &data, TOL_FEAT_SET_WITH_FACES); }), 0);
    EXPECT_EQ(faces_of(f), (std::vector<std::pair<unsigned int, int>>{{left_, TOL_FEAT_WALL_ONE},
                                                                      {right_, TOL_FEAT_WALL_TWO}}));
    out = TOL_FEAT_ask_output_data(f);
    // The record still points at the local text, whose first letter was changed after the first
    // call. The second call therefore stores XLOT.
    EXPECT_STREQ(out->data.description.first, "XLOT");
    TOL_FEAT_free_output_data(out);
    SM_free(out);
}

// The function spoils one thing in an otherwise valid record, or the flag. It is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct RefusedData {
    const char* what;
    void (*spoil)(FeatureRecord&, int& flag);
    int code;
};

TEST_F(FeatureEdits, RefusedDataChangesNothing) {
    // The two cases about faces also set the flag to 1, because the faces of the record are not
    // used with flag 0 and would not be refused.
    const RefusedData cases[] = {
        {"flag 2", [](FeatureRecord&, int& flag) { flag = 2; }, HOST_ERR_BAD_ARGUMENT},
        {"flag -1", [](FeatureRecord&, int& flag) { flag = -1; }, HOST_ERR_BAD_ARGUMENT},
        {"feature type 26", [](FeatureRecord& r, int&) { r.data.feature_type = 26; }, HOST_ERR_BAD_ARGUMENT},
        {"pattern type 4", [](FeatureRecord& r, int&) { r.data.pattern_type = 4; }, HOST_ERR_BAD_ARGUMENT},
        {"keyword 6", [](FeatureRecord& r, int&) { r.keywords = {{6, {}}}; }, HOST_ERR_BAD_ARGUMENT},
        {"definition kind 4", [](FeatureRecord& r, int&) { r.data.definition.kind = 4; }, HOST_ERR_BAD_ARGUMENT},
        {"no faces with faces", [](FeatureRecord& r, int& flag) { r.faces.clear(), r.ids.clear(), flag = 1; },
         TOL_ERR_BAD_FACES_FOR_EDIT},
        {"a stepped shaft of a plane", [](FeatureRecord& r, int& flag) { r.data.feature_type = 20, flag = 1; },
         TOL_ERR_BAD_FACES_FOR_EDIT},
    };
    const unsigned int f = make_feature({hole_}, 3);
    // This answer is a separate allocation that later edits do not touch, so it can serve as the
    // reference for all cases and is freed after the loop.
    TOL_FEAT_output_data_t* before = TOL_FEAT_ask_output_data(f);
    for (const RefusedData& c : cases) {
        // The face, type, pattern and text all differ from the feature's, so a value stored before
        // the refusal would show below.
        FeatureRecord r({top_}, 5, 1);
        char text[] = "CHANGED";
        r.data.description.first = text;
        int flag = TOL_FEAT_SET_KEEP_FACES;
        c.spoil(r, flag);
        // The record is fetched after the spoiling, so the change is part of what the call
        // receives.
        TOL_FEAT_output_data_t data{*r.get(), 0};
        ASSERT_EQ(save(), 0);
        EXPECT_EQ(raised([&] { TOL_FEAT_set_output_data(f, &data, flag); }), c.code) << c.what;
        TOL_FEAT_output_data_t* now = TOL_FEAT_ask_output_data(f);
        // The feature was made without a description, so null here means that the text CHANGED was
        // not taken.
        EXPECT_EQ(now->data.description.first, nullptr) << c.what;
        EXPECT_EQ(now->data.feature_type, before->data.feature_type) << c.what;
        EXPECT_EQ(now->data.pattern_type, before->data.pattern_type) << c.what;
        EXPECT_EQ(now->data.faces.faces[0], hole_) << c.what;
        TOL_FEAT_free_output_data(now);
        SM_free(now);
        EXPECT_EQ(PART_ask_modified(part_), 0) << c.what;
    }
    TOL_FEAT_free_output_data(before);
    SM_free(before);
}

}  // namespace

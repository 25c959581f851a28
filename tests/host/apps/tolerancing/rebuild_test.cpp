// A tolerance feature rebuilt from its frames through a cursor on the holed
// block: every frame replaced with the feature's data, cursors that miss,
// repeat or bring a stranger, frames that are not valid for the faces, and
// the answers about a datum's referencing frames, datums used only inside
// multiple datums, the forms of size data and the walls of a feature.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/base/services/error.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

// A cursor over a list of frames with their data.
struct Cursor {
    std::vector<std::pair<unsigned int, const FCF_data_t*>> entries;
    std::size_t next = 0;
    int raise = 0;  // an error of the cursor at its last entry

    static int pull(void* context, unsigned int* fcf, const FCF_data_t** data) {
        auto& c = *static_cast<Cursor*>(context);
        if (c.next >= c.entries.size()) return 0;
        if (c.raise != 0 && c.next + 1 == c.entries.size())
            ERROR_raise("cursor", 1, c.raise, "%s", "the cursor failed");
        *fcf = c.entries[c.next].first;
        *data = c.entries[c.next].second;
        ++c.next;
        return 1;
    }
    TOL_FEAT_fcf_cursor_t get() { return {&Cursor::pull, this}; }
};

// The feature's data with its description's first text replaced.
struct Output {
    TOL_FEAT_output_data_t* data;
    std::string text;
    Output(unsigned int feature, const char* first) : data(TOL_FEAT_ask_output_data(feature)), text(first) {
        SM_free(data->data.description.first);
        data->data.description.first = nullptr;
    }
    ~Output() {
        TOL_FEAT_free_output_data(data);
        SM_free(data);
    }
    TOL_FEAT_output_data_t* get() {
        data->data.description.first = text.data();
        return data;
    }
    void disown() { data->data.description.first = nullptr; }
};

class Rebuild : public ToleranceFeatureTest {
protected:
    void SetUp() override {
        ToleranceFeatureTest::SetUp();
        make_datums();
        FrameRecord refs(datum_b_, datum_c_);
        drf_ = TOL_FEAT_create_drf_single(part_, refs.get());
        hole_feature_ = make_feature({hole_});
        FcfRecord position(11, 0.1);
        position.data.first.drf = drf_;
        first_ = TOL_FEAT_add_fcf(hole_feature_, position.get());
        FcfRecord profile(7, 0.2);
        second_ = TOL_FEAT_add_fcf(hole_feature_, profile.get());
    }

    // The rebuild's status with the cursor, the feature's description
    // becoming `first`.
    int rebuild(Cursor& cursor, const char* first = "REBUILT", unsigned int feature = 0) {
        if (feature == 0) feature = hole_feature_;
        Output out(feature, first);
        const TOL_FEAT_fcf_cursor_t c = cursor.get();
        const int st = host::caught([&] { TOL_FEAT_rebuild_fcfs(feature, out.get(), &c, TOL_FEAT_SET_KEEP_FACES); });
        out.disown();
        return st;
    }

    double tolerance_of(unsigned int fcf) {
        FCF_data_t d{};
        FCF_ask_data(fcf, &d);
        const double v = d.first.zone.value.mm.value;
        FCF_free_data(&d);
        return v;
    }
    std::string description() {
        TOL_FEAT_output_data_t* d = TOL_FEAT_ask_output_data(hole_feature_);
        std::string s = d->data.description.first ? d->data.description.first : "";
        TOL_FEAT_free_output_data(d);
        SM_free(d);
        return s;
    }

    unsigned int drf_ = 0, hole_feature_ = 0, first_ = 0, second_ = 0;
};

TEST_F(Rebuild, EveryFrameTakesItsDataAndTheFeatureItsOwn) {
    FcfRecord position(11, 0.35), profile(7, 0.45);
    position.data.first.drf = drf_;
    Cursor c{{{first_, position.get()}, {second_, profile.get()}}};
    ASSERT_EQ(rebuild(c), 0);
    EXPECT_DOUBLE_EQ(tolerance_of(first_), 0.35);
    EXPECT_DOUBLE_EQ(tolerance_of(second_), 0.45);
    EXPECT_EQ(FCF_ask_feature(first_), hole_feature_);
    EXPECT_EQ(description(), "REBUILT");
    // Undo brings the frames and the feature back.
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "rebuild", &st);
    FcfRecord later(11, 0.55);
    later.data.first.drf = drf_;
    Cursor again{{{first_, later.get()}, {second_, profile.get()}}};
    ASSERT_EQ(rebuild(again, "LATER"), 0);
    EXPECT_DOUBLE_EQ(tolerance_of(first_), 0.55);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "rebuild"), 0);
    EXPECT_DOUBLE_EQ(tolerance_of(first_), 0.35);
    EXPECT_EQ(description(), "REBUILT");
}

// A cursor that does not hand out the feature's frames in its order, each
// once, is refused; so are data the frame check refuses, frames that are
// not valid for the faces and the cursor's own error. Nothing changes.
TEST_F(Rebuild, RefusalsChangeNothing) {
    const unsigned int top_feature = make_feature({top_});
    FcfRecord flatness(3, 0.05);
    const unsigned int stranger = TOL_FEAT_add_fcf(top_feature, flatness.get());
    FcfRecord position(11, 0.35), profile(7, 0.45), bad(1, 0.5), flat_hole(3, 0.05), drifted(11, 0.35);
    position.data.first.drf = drf_;
    drifted.data.first.drf = datum_a_;  // a datum, not a datum reference frame
    struct Case {
        const char* what;
        Cursor cursor;
        int code;
    };
    Case cases[] = {
        {"a frame missing", Cursor{{{first_, position.get()}}}, HOST_ERR_BAD_ARGUMENT},
        {"the frames swapped", Cursor{{{second_, profile.get()}, {first_, position.get()}}}, HOST_ERR_BAD_ARGUMENT},
        {"a stranger", Cursor{{{first_, position.get()}, {stranger, profile.get()}}}, HOST_ERR_BAD_ARGUMENT},
        {"one more", Cursor{{{first_, position.get()}, {second_, profile.get()}, {second_, profile.get()}}},
         HOST_ERR_BAD_ARGUMENT},
        {"a characteristic below 2", Cursor{{{first_, position.get()}, {second_, bad.get()}}}, HOST_ERR_BAD_ARGUMENT},
        {"a reference frame that is none", Cursor{{{first_, drifted.get()}, {second_, profile.get()}}},
         HOST_ERR_BAD_ARGUMENT},
        {"flatness on the cylinder", Cursor{{{first_, position.get()}, {second_, flat_hole.get()}}},
         TOL_ERR_INVALID_TOLERANCE},
        {"the cursor's error", Cursor{{{first_, position.get()}, {second_, profile.get()}}, 0, 670123}, 670123},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rebuild(c.cursor), c.code);
        EXPECT_DOUBLE_EQ(tolerance_of(first_), 0.1);
        EXPECT_DOUBLE_EQ(tolerance_of(second_), 0.2);
        EXPECT_EQ(description(), "");
    }
    // The frame of another feature is that feature's to rebuild.
    Cursor own{{{stranger, flatness.get()}}};
    EXPECT_EQ(rebuild(own, "TOP", top_feature), 0);
    // No cursor, no routine, a flag out of range.
    Output out(hole_feature_, "X");
    TOL_FEAT_fcf_cursor_t none{nullptr, nullptr};
    EXPECT_EQ(host::caught([&] { TOL_FEAT_rebuild_fcfs(hole_feature_, out.get(), nullptr, 0); }),
              HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(host::caught([&] { TOL_FEAT_rebuild_fcfs(hole_feature_, out.get(), &none, 0); }), HOST_ERR_NULL_ARGUMENT);
    Cursor empty;
    const TOL_FEAT_fcf_cursor_t c = empty.get();
    EXPECT_EQ(host::caught([&] { TOL_FEAT_rebuild_fcfs(hole_feature_, out.get(), &c, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(host::caught([&] { TOL_FEAT_rebuild_fcfs(first_, out.get(), &c, 0); }), HOST_ERR_WRONG_CLASS);
    out.disown();
    EXPECT_EQ(description(), "");
}

// A frame is checked against the feature as the new data leaves it: a
// position of a pattern of coplanar faces is valid only while the
// feature's pattern type says it is a pattern.
TEST_F(Rebuild, ValidityFollowsTheNewFeatureData) {
    FeatureRecord faces({front_, right_}, 7, 2);  // two planes that make no feature of size
    const unsigned int pattern = TOL_FEAT_create_feature(part_, faces.get());
    FcfRecord position(11, 0.3);
    const unsigned int fcf = TOL_FEAT_add_fcf(pattern, position.get());
    struct Case {
        int pattern_type;
        int code;
    };
    for (const Case c : {Case{0, TOL_ERR_INVALID_TOLERANCE}, Case{2, 0}}) {
        SCOPED_TRACE(c.pattern_type);
        Output out(pattern, "P");
        out.data->data.pattern_type = c.pattern_type;
        Cursor cursor{{{fcf, position.get()}}};
        const TOL_FEAT_fcf_cursor_t cur = cursor.get();
        EXPECT_EQ(host::caught([&] { TOL_FEAT_rebuild_fcfs(pattern, out.get(), &cur, 0); }), c.code);
        out.disown();
        EXPECT_EQ(TOL_FEAT_ask_pattern_type(pattern), 2);
    }
}

TEST_F(Rebuild, FramesThatReferToADatum) {
    // The hole's first frame names B and C; a composite of C's frame keeps
    // only its first reference.
    FrameRecord c_first(datum_c_, datum_a_);
    const unsigned int other = TOL_FEAT_create_drf_single(part_, c_first.get());
    const unsigned int composite = TOL_FEAT_create_drf_composite(part_, other, 1);
    FcfRecord framed(11, 0.2);
    framed.with_second();
    framed.data.first.drf = drf_;
    framed.second.drf = composite;
    const unsigned int right_feature = make_feature({right_});
    const unsigned int third = TOL_FEAT_add_fcf(right_feature, framed.get());
    struct Case {
        unsigned int datum;
        std::vector<unsigned int> frames;
    };
    const Case cases[] = {
        {datum_b_, {first_, third}},
        {datum_c_, {first_, third}},
        {datum_a_, {}},  // only in the references the composite drops
    };
    for (const Case& c : cases) {
        int n = -1;
        unsigned int* frames = nullptr;
        TOL_FEAT_ask_datum_referencers(TOL_FEAT_ask_feature_of_datum(c.datum), &n, &frames);
        EXPECT_EQ(std::vector<unsigned int>(frames, frames + n), c.frames) << c.datum;
        SM_free(frames);
    }
    int n = -1;
    unsigned int* frames = nullptr;
    TOL_FEAT_ask_datum_referencers(hole_feature_, &n, &frames);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(frames, nullptr);
}

// A datum used only inside a multiple datum, while no single frame names
// it.
TEST_F(Rebuild, SecondDatumTest) {
    const unsigned int feature_a = TOL_FEAT_ask_feature_of_datum(datum_a_);
    EXPECT_EQ(TOL_FEAT_is_datum_member_only(feature_a), 0);  // a member of nothing
    // "A-B" on the bottom face.
    TOL_FEAT_datum_data_t* data = TOL_FEAT_alloc_datum_data();
    unsigned int bottom[] = {bottom_}, members[] = {datum_a_, datum_b_};
    int walls[] = {TOL_FEAT_WALL_ONE};
    const TOL_FEAT_face_refs_t faces{1, bottom, walls};
    TOL_FEAT_set_datum_feature_atts(data, &faces);
    TOL_FEAT_datum_type_t type{};
    type.kind = TOL_DATUM_MULTIPLE;
    type.datums = members;
    type.num_datums = 2;
    TOL_FEAT_set_datum_type(data, &type);
    const unsigned int ab = TOL_FEAT_create_datum(part_, data, nullptr);
    TOL_FEAT_free_datum_data(data);
    SM_free(data);
    EXPECT_EQ(TOL_FEAT_is_datum_member_only(feature_a), 1);
    EXPECT_EQ(TOL_FEAT_is_datum_member_only(TOL_FEAT_ask_feature_of_datum(datum_b_)), 0);  // drf_ names B
    EXPECT_EQ(TOL_FEAT_is_datum_member_only(ab), 0);
    EXPECT_EQ(TOL_FEAT_is_datum_member_only(hole_feature_), 0);
    FrameRecord a_alone(datum_a_);
    TOL_FEAT_create_drf_single(part_, a_alone.get());
    EXPECT_EQ(TOL_FEAT_is_datum_member_only(feature_a), 0);
}

TEST_F(Rebuild, SizeFormsAndWalls) {
    TOL_FEAT_size_tolerance_t size{};
    size.display_kind = 4;
    size.tol_format = 2;
    size.upper = mm_value(0.1);
    size.lower = mm_value(-0.1);
    struct Case {
        int size_value_type;
        int fit;
        int forms[3];  // of forms 2, 8 and 10
    };
    const Case cases[] = {{1, 0, {1, 0, 0}}, {2, 0, {0, 0, 1}}, {1, 3, {0, 1, 0}}};
    for (const Case& c : cases) {
        size.size_value_type = c.size_value_type;
        TOL_FEAT_limits_and_fits_t fit{nullptr, nullptr, 0, 0, c.fit};
        TOL_FEAT_set_size_tolerance(hole_feature_, &size, c.fit > 0 ? &fit : nullptr);
        EXPECT_EQ(TOL_FEAT_has_size_form(hole_feature_, TOL_SIZE_FORM_TOLERANCE), c.forms[0]);
        EXPECT_EQ(TOL_FEAT_has_size_form(hole_feature_, TOL_SIZE_FORM_LIMITS_AND_FITS), c.forms[1]);
        EXPECT_EQ(TOL_FEAT_has_size_form(hole_feature_, TOL_SIZE_FORM_TOLERANCE_TYPE_2), c.forms[2]);
        EXPECT_EQ(TOL_FEAT_has_size_form(hole_feature_, 7), 0);
    }
    EXPECT_EQ(TOL_FEAT_has_size_form(TOL_FEAT_ask_feature_of_datum(datum_a_), TOL_SIZE_FORM_TOLERANCE), 0);
    // A wall and its opposite.
    FeatureRecord walls({top_, bottom_});
    walls.ids = {TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO};
    const unsigned int wall = TOL_FEAT_create_feature(part_, walls.get());
    EXPECT_EQ(TOL_FEAT_ask_relation_kind(wall), TOL_FEAT_RELATION_WALLS);
    FeatureRecord one_wall({top_, bottom_});
    EXPECT_EQ(TOL_FEAT_ask_relation_kind(TOL_FEAT_create_feature(part_, one_wall.get())), TOL_FEAT_RELATION_PLAIN);
}

}  // namespace

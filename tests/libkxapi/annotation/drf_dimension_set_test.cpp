// Chain and baseline dimension sets on the holed block's front view (the
// outline 100 wide and 20 high, at scale 0.5 about (100, 120) on the
// drawing). Model lines start at the points the block has no corner for:
// x 30 and 70 on the bottom edge, z 5 and 12 on the left edge. The set's
// origin (150, 140) lies above and to the right of the outline, so rows run
// up from it (horizontal sets) or right (vertical sets).
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/dimension_sets.h"
#include "host/apps/annotation/dimensions.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/edit_log.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_obj.h"
#include "tests/libkxapi/annotation/text_lines.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;

constexpr double kOrigin[3] = {150, 140, 0};

using Creator = int (*)(const annotation_assoc*, int, const double*, tag*);

class DrfDimensionSetTest : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        along_x = {end_at(bottom(), {0, 0, 0}), start_of(model_line({30, 0, 0}, {30, 0, -8})),
                   start_of(model_line({70, 0, 0}, {70, 0, -8})), end_at(bottom(), {100, 0, 0})};
        along_z = {end_at(left(), {0, 0, 0}), start_of(model_line({0, 0, 5}, {-8, 0, 5})),
                   start_of(model_line({0, 0, 12}, {-8, 0, 12})), end_at(left(), {0, 0, 20})};
    }

    tag bottom() const { return edge_between({0, 0, 0}, {100, 0, 0}); }
    tag left() const { return edge_between({0, 0, 0}, {0, 0, 20}); }

    // The end of a straight edge at p, in the front view.
    annotation_assoc end_at(tag edge, std::array<double, 3> p) const { return kxtest::end_at(edge, front, p); }
    annotation_assoc start_of(tag line) const { return {line, front, 1, 1, NULL_TAG, {0, 0}}; }
    static tag model_line(std::array<double, 3> a, std::array<double, 3> b) {
        line_data d{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }

    static std::string text_of(tag dimension) { return kxtest::text_line(dimension, 1); }
    static std::vector<tag> members(tag set) {
        int n = -1;
        tag* list = nullptr;
        EXPECT_EQ(KX_DRF_ask_dimensions_of_set(set, &n, &list), 0);
        std::vector<tag> out(list, list + (n > 0 ? n : 0));
        KX_free(list);
        return out;
    }
    static std::size_t objects_of_type(int type) {
        std::size_t n = 0;
        for (tag t : host::objects::objects_of_part(host::parts::work_part()))
            n += host::objects::find(t)->type == type;
        return n;
    }
    tag make(Creator create, const std::vector<annotation_assoc>& objects) {
        tag set = NULL_TAG;
        EXPECT_EQ(create(objects.data(), static_cast<int>(objects.size()), kOrigin, &set), 0);
        return set;
    }
    // A dimension of its own, in no set.
    tag lone_dimension() const {
        const dimension_text none{nullptr, 0, nullptr};
        tag d = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_horizontal_dim(&along_x[0], &along_x[3], &none, kOrigin, &d), 0);
        return d;
    }

    std::vector<annotation_assoc> along_x, along_z;
};

// ---- the four creators ----

struct Kind {
    const char* name;
    Creator create;
    bool vertical;
    bool chain;
    std::vector<std::string> texts;
};

// Each member's text lies on its row: a baseline's member k on row k, a
// chain's alternately on rows 0 and 1; rows run through the origin one
// offset apart, away from the points. Nothing converted is left over.
TEST_F(DrfDimensionSetTest, EachCreatorMeasuresTheRowOnItsRows) {
    const std::vector<Kind> kinds = {
        {"horizontal chain", KX_DRF_create_horizontal_chain_dimension, false, true, {"30", "40", "30"}},
        {"horizontal baseline", KX_DRF_create_horizontal_baseline_dimension, false, false, {"30", "70", "100"}},
        {"vertical chain", KX_DRF_create_vertical_chain_dimension, true, true, {"5", "7", "8"}},
        {"vertical baseline", KX_DRF_create_vertical_baseline_dimension, true, false, {"5", "12", "20"}},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::size_t blocks = hc::live_blocks();
        const tag set = make(k.create, k.vertical ? along_z : along_x);
        ASSERT_NE(set, NULL_TAG);
        EXPECT_EQ(hc::live_blocks(), blocks);
        EXPECT_EQ(DIM_SET_is_dimension_set(set), 1);
        EXPECT_EQ(DIM_CHAIN_is_chain_dimension(set), k.chain ? 1 : 0);
        EXPECT_EQ(DIM_SET_ask_orientation(set), k.vertical ? DIM_SET_VERTICAL : DIM_SET_HORIZONTAL);
        int type = 0, subtype = 0;
        ASSERT_EQ(KX_OBJ_ask_type_and_subtype(set, &type, &subtype), 0);
        EXPECT_EQ(type, 26);
        EXPECT_EQ(subtype, k.chain ? 21 : 22);
        const std::vector<tag> m = members(set);
        ASSERT_EQ(m.size(), 3u);
        double offset = 0;
        ASSERT_EQ(KX_DRF_ask_dimension_set_offset(set, &offset), 0);
        EXPECT_DOUBLE_EQ(offset, DIM_SET_DEFAULT_OFFSET);
        const int across = k.vertical ? 0 : 1;  // the coordinate that tells the rows apart
        for (std::size_t i = 0; i < m.size(); ++i) {
            SCOPED_TRACE(i);
            const ha::DimensionView v = ha::dimension(m[i]);
            EXPECT_EQ(v.subtype, k.vertical ? DIM_SUBTYPE_VERTICAL : DIM_SUBTYPE_HORIZONTAL);
            EXPECT_EQ(text_of(m[i]), k.texts[i]);
            const double row = k.chain ? static_cast<double>(i % 2) : static_cast<double>(i);
            EXPECT_NEAR(v.origin[across], kOrigin[across] + row * offset, 1e-9);
            tag of = NULL_TAG;
            EXPECT_EQ(KX_DRF_ask_set_of_dimension(m[i], &of), 0);
            EXPECT_EQ(of, set);
        }
    }
}

// The creation road: the set is logged for update and the model updated
// once its last member is made; no undo mark is left behind.
TEST_F(DrfDimensionSetTest, CreationEndsWithTheUpdateAndLeavesNoMark) {
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    hc::clear_journal();
    const tag set = make(KX_DRF_create_horizontal_baseline_dimension, along_x);
    EXPECT_EQ(hc::call_count("DIM_SET_add_member"), 2);
    EXPECT_EQ(hc::call_count("DIM_replace_associativities"), 2);
    EXPECT_EQ(hc::call_count("DIM_free_creation_data"), 1);
    EXPECT_TRUE(hc::called_before("DIM_SET_add_member", "UPDATE_log_entity_to_update"));
    const auto logged = hc::calls("UPDATE_log_entity_to_update");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(static_cast<tag>(logged[0].arg[0]), set);
    EXPECT_TRUE(hc::called_before("UPDATE_log_entity_to_update", "UPDATE_do_update_no_message"));
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

// Three objects give two members; two objects are refused with nothing
// made and the output as it was.
TEST_F(DrfDimensionSetTest, ThreeObjectsAreTheFewest) {
    const std::vector<annotation_assoc> three(along_x.begin(), along_x.begin() + 3);
    const tag chain = make(KX_DRF_create_horizontal_chain_dimension, three);
    const std::vector<tag> m = members(chain);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(text_of(m[0]), "30");
    EXPECT_EQ(text_of(m[1]), "40");

    const std::size_t dims = objects_of_type(26);
    tag set = 4242;
    EXPECT_EQ(KX_DRF_create_vertical_baseline_dimension(along_z.data(), 2, kOrigin, &set), 1175025);
    EXPECT_EQ(set, 4242u);
    EXPECT_EQ(objects_of_type(26), dims);
}

// The checks in their order: initialisation, the origin, the count, the
// array, then the output.
TEST_F(DrfDimensionSetTest, ChecksComeInTheirOrder) {
    const Creator creators[] = {KX_DRF_create_horizontal_chain_dimension, KX_DRF_create_vertical_chain_dimension,
                                KX_DRF_create_horizontal_baseline_dimension, KX_DRF_create_vertical_baseline_dimension};
    tag set = 77;
    hc::clear_journal();
    for (Creator c : creators) {
        EXPECT_EQ(c(nullptr, 2, nullptr, nullptr), 1175031);
        EXPECT_EQ(c(nullptr, 2, kOrigin, nullptr), 1175025);
        EXPECT_EQ(c(along_x.data(), -1, kOrigin, &set), 1175025);
        EXPECT_EQ(c(nullptr, 3, kOrigin, nullptr), 1175002);
        EXPECT_EQ(c(along_x.data(), 3, kOrigin, nullptr), 1105007);
    }
    kx_reset_session_for_tests();
    for (Creator c : creators) EXPECT_EQ(c(nullptr, 0, nullptr, nullptr), 1105000);
    EXPECT_EQ(set, 77u);
    EXPECT_EQ(hc::call_count("DIM_alloc_creation_data"), 0);
    EXPECT_EQ(hc::frame_depth(), 0);
}

// ---- the offset ----

// The offset set through a member is its set's: the rows move at once, the
// other set keeps its own, and the given tag is logged for the update.
TEST_F(DrfDimensionSetTest, OffsetThroughAMemberMovesTheSetsRows) {
    const tag baseline = make(KX_DRF_create_horizontal_baseline_dimension, along_x);
    const tag chain = make(KX_DRF_create_vertical_chain_dimension, along_z);
    const std::vector<tag> m = members(baseline);
    hc::clear_journal();
    ASSERT_EQ(KX_DRF_set_dimension_set_offset(m[2], 17.5), 0);
    const auto logged = hc::calls("UPDATE_log_entity_to_update");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(static_cast<tag>(logged[0].arg[0]), m[2]);
    EXPECT_EQ(hc::call_count("UPDATE_do_update_no_message"), 1);
    for (tag t : {baseline, m[0], m[1], m[2]}) {
        double offset = 0;
        EXPECT_EQ(KX_DRF_ask_dimension_set_offset(t, &offset), 0);
        EXPECT_DOUBLE_EQ(offset, 17.5);
    }
    for (std::size_t k = 0; k < m.size(); ++k)
        EXPECT_NEAR(ha::dimension(m[k]).origin[1], kOrigin[1] + 17.5 * static_cast<double>(k), 1e-9) << k;

    // The chain's own, set through the set: its odd member moves out.
    double offset = 0;
    ASSERT_EQ(KX_DRF_ask_dimension_set_offset(chain, &offset), 0);
    EXPECT_DOUBLE_EQ(offset, DIM_SET_DEFAULT_OFFSET);
    ASSERT_EQ(KX_DRF_set_dimension_set_offset(chain, 6.25), 0);
    const std::vector<tag> c = members(chain);
    EXPECT_NEAR(ha::dimension(c[1]).origin[0], kOrigin[0] + 6.25, 1e-9);
    EXPECT_NEAR(ha::dimension(c[2]).origin[0], kOrigin[0], 1e-9);
    ASSERT_EQ(KX_DRF_ask_dimension_set_offset(c[1], &offset), 0);
    EXPECT_DOUBLE_EQ(offset, 6.25);
    ASSERT_EQ(KX_DRF_ask_dimension_set_offset(baseline, &offset), 0);
    EXPECT_DOUBLE_EQ(offset, 17.5);
}

// A tag that is neither a set nor a member, and an offset that is no
// number, are refused with nothing changed.
TEST_F(DrfDimensionSetTest, OffsetRefusesWhatIsNoSet) {
    const tag set = make(KX_DRF_create_horizontal_chain_dimension, along_x);
    const tag lone = lone_dimension();
    for (tag t : {lone, body, NULL_TAG}) {
        SCOPED_TRACE(t);
        double offset = 3.5;
        EXPECT_EQ(KX_DRF_ask_dimension_set_offset(t, &offset), 1105004);
        EXPECT_EQ(offset, 3.5);
        EXPECT_EQ(KX_DRF_set_dimension_set_offset(t, 12), 1105004);
    }
    const hc::ModelState before = hc::model_state();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(KX_DRF_set_dimension_set_offset(set, bad), 1105005);
    EXPECT_EQ(KX_DRF_ask_dimension_set_offset(set, nullptr), 1105005);
    EXPECT_TRUE(hc::model_state() == before);
    kx_reset_session_for_tests();
    double offset = 0;
    EXPECT_EQ(KX_DRF_ask_dimension_set_offset(set, &offset), 1105000);
    EXPECT_EQ(KX_DRF_set_dimension_set_offset(set, 12), 1105000);
}

// ---- members and sets ----

// A null tag is refused before the initialisation check; the members'
// outputs are cleared whatever the refusal.
TEST_F(DrfDimensionSetTest, MembersOfASetRefuseTheirOwnWay) {
    const tag set = make(KX_DRF_create_vertical_baseline_dimension, along_z);
    const tag member = members(set)[0];
    int n = 9;
    tag* list = reinterpret_cast<tag*>(&n);
    EXPECT_EQ(KX_DRF_ask_dimensions_of_set(member, &n, &list), 1175008);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(KX_DRF_ask_dimensions_of_set(body, &n, &list), 1175008);
    EXPECT_EQ(KX_DRF_ask_dimensions_of_set(set, nullptr, &list), 1105005);
    EXPECT_EQ(KX_DRF_ask_dimensions_of_set(set, &n, nullptr), 1105006);
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_DRF_ask_dimensions_of_set(NULL_TAG, &n, &list), 1175005);
    EXPECT_EQ(KX_DRF_ask_dimensions_of_set(set, &n, &list), 1105000);
    EXPECT_EQ(list, nullptr);
}

// The set of a member; any other tag leaves the output as it was.
TEST_F(DrfDimensionSetTest, SetOfADimensionLeavesItsOutputWhenRefused) {
    const tag set = make(KX_DRF_create_horizontal_baseline_dimension, along_x);
    const tag member = members(set)[1];
    const tag lone = lone_dimension();
    tag out = 31;
    EXPECT_EQ(KX_DRF_ask_set_of_dimension(lone, &out), 1175008);
    EXPECT_EQ(KX_DRF_ask_set_of_dimension(set, &out), 1175008);
    EXPECT_EQ(KX_DRF_ask_set_of_dimension(body, &out), 1175008);
    EXPECT_EQ(out, 31u);
    EXPECT_EQ(KX_DRF_ask_set_of_dimension(member, nullptr), 1105005);
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_DRF_ask_set_of_dimension(NULL_TAG, &out), 1175005);
    EXPECT_EQ(KX_DRF_ask_set_of_dimension(member, &out), 1105000);
    EXPECT_EQ(out, 31u);
}

// ---- block counts ----

// The host's counts of each kind, the associations fifth; a note has
// neither arrows nor associations. No initialisation check; an object that
// is no annotation is refused.
TEST_F(DrfDimensionSetTest, NumberBlocksCountsEachKind) {
    const tag dimension = lone_dimension();
    const char* text = "SEE NOTE";
    tag note = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_note(1, &text, kOrigin, 0, &note), 0);
    kx_reset_session_for_tests();
    for (tag t : {dimension, note}) {
        SCOPED_TRACE(t);
        int counts[5] = {-7, -7, -7, -7, -7};
        hc::clear_journal();
        ASSERT_EQ(KX_DRF_ask_number_blocks(t, counts), 0);
        EXPECT_EQ(hc::call_count("es2682_"), 4);
        EXPECT_TRUE(hc::called_before("es2682_", "es2662_"));
        for (int kind = 1; kind <= 4; ++kind) {
            int expected = -1;
            es2682_(&t, &kind, &expected);
            EXPECT_EQ(counts[kind - 1], expected) << kind;
        }
        const bool is_dimension = t == dimension;
        EXPECT_EQ(counts[3], is_dimension ? 2 : 0);
        EXPECT_EQ(counts[4], is_dimension ? 2 : 0);
        if (is_dimension) EXPECT_GT(counts[0], 0);
    }
    int counts[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(KX_DRF_ask_number_blocks(body, counts), 1175008);
    EXPECT_EQ(KX_DRF_ask_number_blocks(NULL_TAG, counts), 1175008);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(KX_DRF_ask_number_blocks(dimension, nullptr), 1105005);
}

// ---- failure part way ----

// A set that fails at any member leaves nothing: no set, no member, no undo
// mark, no association record or creation data; the output is NULL_TAG
// and the host's code the status.
TEST_F(DrfDimensionSetTest, FailurePartWayLeavesNothing) {
    struct Failure {
        const char* name;
        std::function<void(std::vector<annotation_assoc>&)> arrange;
        int code;
    };
    const std::vector<Failure> failures = {
        {"a host error at the second added member",
         [](std::vector<annotation_assoc>&) { hc::raise_on("DIM_SET_add_member", 670005, 2); }, 670005},
        {"the first member's points coincide", [](std::vector<annotation_assoc>& o) { o[1] = o[0]; }, 1175045},
        {"the last member's points coincide", [](std::vector<annotation_assoc>& o) { o[3] = o[2]; }, 1175045},
        {"a host error in the update",
         [](std::vector<annotation_assoc>&) { hc::raise_on("UPDATE_do_update_no_message", 670005, 1); }, 670005},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        std::vector<annotation_assoc> objects = along_x;
        f.arrange(objects);
        const hc::ModelState before = hc::model_state();
        const std::size_t blocks = hc::live_blocks();
        tag set = 5;
        EXPECT_EQ(KX_DRF_create_horizontal_chain_dimension(objects.data(), 4, kOrigin, &set), f.code);
        hc::clear_scripts();
        EXPECT_EQ(set, NULL_TAG);
        EXPECT_TRUE(hc::model_state() == before);
        EXPECT_EQ(objects_of_type(26), 0u);
        EXPECT_EQ(hc::live_blocks(), blocks);
        EXPECT_EQ(hc::frame_depth(), 0);
    }
}

}  // namespace

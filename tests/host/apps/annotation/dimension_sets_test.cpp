// Chain and baseline dimension sets on the holed block's drawing (a top and
// a front view at scale 0.5): four points along the front outline's bottom
// edge at x 0, 30, 70 and 100 make a chain of "30", "40", "30" and a
// baseline of "30", "70", "100", laid out on rows one offset apart; the
// queries, the counts of a drafting object's blocks, refusals with nothing
// made, undo, and the part file.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/apps/annotation/dimension_sets.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/links.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_file.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"

namespace {

namespace ha = host::annotation;
namespace pf = host::part_file;
using P3 = std::array<double, 3>;
using Points = std::vector<ANN_assoc_object_t>;

struct FreeData {
    void operator()(DIM_creation_data_t* d) const { DIM_free_creation_data(d); }
};
using Data = std::unique_ptr<DIM_creation_data_t, FreeData>;

class DimensionSetTest : public HoledBlockSheetTest {
protected:
    void SetUp() override {
        HoledBlockSheetTest::SetUp();
        bottom_ = edge({0, 0, 0}, {100, 0, 0});
        left_ = edge({0, 0, 0}, {0, 0, 20});
        ASSERT_NE(bottom_ * left_, 0u);
    }

    // The point of the edge at the model point p of it, in the front view:
    // an association at p's share of the edge's parameter range.
    ANN_assoc_object_t on_edge(unsigned int e, const P3& p) const {
        double s[3], f[3];
        host::kernel::edge_ends_of(e, s, f);
        const double share =
            std::hypot(p[0] - s[0], p[1] - s[1], p[2] - s[2]) / std::hypot(f[0] - s[0], f[1] - s[1], f[2] - s[2]);
        ANN_assoc_object_t a;
        ANN_ASSOC_init_assoc_object(&a);
        a.object = e, a.view = front_, a.type = 10;
        a.modifier = static_cast<int>(std::lround(share * 100));
        return a;
    }
    // The bottom edge at x 0, 30, 70 and 100; the left edge at z 0, 6, 14
    // and 20.
    Points along_bottom() const {
        Points out;
        for (double x : {0.0, 30.0, 70.0, 100.0}) out.push_back(on_edge(bottom_, {x, 0, 0}));
        return out;
    }
    Points up_left() const {
        Points out;
        for (double z : {0.0, 6.0, 14.0, 20.0}) out.push_back(on_edge(left_, {0, 0, z}));
        return out;
    }

    static DIM_associativity_t associativity(const ANN_assoc_object_t& a) {
        DIM_associativity_t out;
        DIM_transfer_ann_assoc_to_associativity(&a, &out);
        return out;
    }
    // The first pair's record with the origin.
    static Data first_pair(const ANN_assoc_object_t& a, const ANN_assoc_object_t& b, const P3& origin) {
        Data data(DIM_alloc_creation_data());
        const DIM_associativity_t x = associativity(a), y = associativity(b);
        DIM_add_new_associativity(data.get(), &x);
        DIM_add_new_associativity(data.get(), &y);
        std::copy(origin.begin(), origin.end(), data->origin);
        return data;
    }
    static unsigned int create(OM_class_t cls, const DIM_creation_data_t* data, int orientation) {
        const DIM_SET_creation_parms_t parms{data, orientation};
        return OM_ask_tag(OM_ask_class_descriptor(cls)->create(&parms));
    }
    static void add(unsigned int set, const DIM_creation_data_t* data, const ANN_assoc_object_t& a,
                    const ANN_assoc_object_t& b) {
        const DIM_associativity_t x = associativity(a), y = associativity(b);
        DIM_replace_associativities(const_cast<DIM_creation_data_t*>(data), &x, &y, 0);
        DIM_SET_add_member(set, data);
    }
    // A set over the points as the interface makes one: a chain measures
    // each point from the one before, a baseline from the first.
    static unsigned int make_set(bool baseline, int orientation, const Points& p, const P3& origin) {
        const Data data = first_pair(p[0], p[1], origin);
        const unsigned int set =
            create(baseline ? DIM_BASELINE_ask_class() : DIM_CHAIN_ask_class(), data.get(), orientation);
        for (std::size_t i = 1; i + 1 < p.size(); ++i) add(set, data.get(), baseline ? p[0] : p[i], p[i + 1]);
        return set;
    }
    static std::vector<unsigned int> members(unsigned int set) {
        int n = -1;
        unsigned int* m = nullptr;
        DIM_SET_ask_members(set, &n, &m);
        std::vector<unsigned int> out(m, m + n);
        SM_free(m);
        return out;
    }
    static std::vector<std::string> texts(unsigned int set) {
        std::vector<std::string> out;
        for (unsigned int m : members(set)) out.push_back(ha::dimension(m).text);
        return out;
    }
    // Where a member's text must lie: on row `row` of a set at origin o,
    // midway between its points.
    static P3 expected_origin(unsigned int member, int orientation, const P3& o, double along) {
        P3 a{}, b{};
        EXPECT_TRUE(ha::assoc_point(member, 1, a) && ha::assoc_point(member, 2, b));
        return orientation == DIM_SET_HORIZONTAL ? P3{(a[0] + b[0]) / 2, o[1] + along, o[2]}
                                                 : P3{o[0] + along, (a[1] + b[1]) / 2, o[2]};
    }
    static void expect_rows(unsigned int set, int orientation, const P3& o, const std::vector<double>& rows) {
        const std::vector<unsigned int> m = members(set);
        ASSERT_EQ(m.size(), rows.size());
        for (std::size_t i = 0; i < m.size(); ++i) {
            SCOPED_TRACE(i);
            const P3 want = expected_origin(m[i], orientation, o, rows[i]);
            const P3 got = ha::dimension(m[i]).origin;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-9);
        }
    }
    // The drawing point of an association of the front view.
    P3 drawn(const ANN_assoc_object_t& a) const {
        double model[3] = {0, 0, 0}, out[3] = {0, 0, 0};
        double s[3], f[3];
        host::kernel::edge_ends_of(a.object, s, f);
        for (int k = 0; k < 3; ++k) model[k] = s[k] + (f[k] - s[k]) * a.modifier / 100.0;
        ANN_map_point(front_, 0, model, out);
        return {out[0], out[1], out[2]};
    }
    std::size_t live() const { return host::objects::live_objects().size(); }

    unsigned int bottom_ = 0, left_ = 0;
};

// A chain measures neighbours; its members alternate between the origin's
// row and the next, one offset (10) above it: the origin lies above the
// points.
TEST_F(DimensionSetTest, ChainMeasuresNeighboursOnStaggeredRows) {
    const Points p = along_bottom();
    const P3 o{140, drawn(p[0])[1] + 17.5, 0};
    const unsigned int set = make_set(false, DIM_SET_HORIZONTAL, p, o);
    EXPECT_EQ(host::objects::require(set).cls, DIM_CHAIN_ask_class());
    EXPECT_EQ(host::objects::require(set).part, part_);
    EXPECT_EQ(texts(set), (std::vector<std::string>{"30", "40", "30"}));
    for (unsigned int m : members(set)) EXPECT_EQ(ha::dimension(m).subtype, DIM_SUBTYPE_HORIZONTAL);
    expect_rows(set, DIM_SET_HORIZONTAL, o, {0, 10, 0});
    double offset = 0;
    DIM_CHAIN_ask_offset_prefs(set, &offset);
    EXPECT_EQ(offset, DIM_SET_DEFAULT_OFFSET);
}

// A baseline measures every point from the first, member k on row k; with
// the origin below the points the rows run down.
TEST_F(DimensionSetTest, BaselineMeasuresFromTheFirstOnRowsAwayFromThePoints) {
    const Points p = along_bottom();
    const P3 below{130, drawn(p[0])[1] - 6.5, 0};
    const unsigned int set = make_set(true, DIM_SET_HORIZONTAL, p, below);
    EXPECT_EQ(texts(set), (std::vector<std::string>{"30", "70", "100"}));
    expect_rows(set, DIM_SET_HORIZONTAL, below, {0, -10, -20});
    // Level with the points: up.
    const P3 level{130, drawn(p[0])[1], 0};
    const unsigned int up = make_set(true, DIM_SET_HORIZONTAL, p, level);
    expect_rows(up, DIM_SET_HORIZONTAL, level, {0, 10, 20});
}

// Vertical sets measure along the view's y (the left edge at z 0, 6, 14,
// 20) and put their rows side by side: left of the points, to the left.
TEST_F(DimensionSetTest, VerticalSetsMeasureUpAndLayRowsSideways) {
    const Points p = up_left();
    const P3 left{drawn(p[0])[0] - 12.25, 110, 0}, right{drawn(p[0])[0] + 4, 110, 0};
    const unsigned int baseline = make_set(true, DIM_SET_VERTICAL, p, left);
    EXPECT_EQ(texts(baseline), (std::vector<std::string>{"6", "14", "20"}));
    for (unsigned int m : members(baseline)) EXPECT_EQ(ha::dimension(m).subtype, DIM_SUBTYPE_VERTICAL);
    expect_rows(baseline, DIM_SET_VERTICAL, left, {0, -10, -20});
    const unsigned int chain = make_set(false, DIM_SET_VERTICAL, p, right);
    EXPECT_EQ(texts(chain), (std::vector<std::string>{"6", "8", "6"}));
    expect_rows(chain, DIM_SET_VERTICAL, right, {0, 10, 0});
    EXPECT_EQ(DIM_SET_ask_orientation(chain), DIM_SET_VERTICAL);
    EXPECT_EQ(DIM_SET_ask_orientation(make_set(false, DIM_SET_HORIZONTAL, along_bottom(), right)), DIM_SET_HORIZONTAL);
}

// The offset asked and set through the set or a member moves every row at
// once; a chain's routines take no baseline, and a non-finite offset is
// refused with nothing changed.
TEST_F(DimensionSetTest, OffsetThroughSetOrMemberMovesTheRows) {
    const Points p = along_bottom();
    const P3 o{130, drawn(p[0])[1] + 9, 0};
    const unsigned int baseline = make_set(true, DIM_SET_HORIZONTAL, p, o);
    const unsigned int chain = make_set(false, DIM_SET_HORIZONTAL, p, o);
    const unsigned int member = members(baseline)[1];
    DIM_BASELINE_set_offset_prefs(member, 7.25);
    double offset = 0;
    DIM_BASELINE_ask_offset_prefs(baseline, &offset);
    EXPECT_EQ(offset, 7.25);
    DIM_BASELINE_ask_offset_prefs(members(baseline)[2], &offset);
    EXPECT_EQ(offset, 7.25);
    expect_rows(baseline, DIM_SET_HORIZONTAL, o, {0, 7.25, 14.5});
    DIM_CHAIN_set_offset_prefs(chain, 4.5);
    expect_rows(chain, DIM_SET_HORIZONTAL, o, {0, 4.5, 0});
    DIM_CHAIN_ask_offset_prefs(members(chain)[1], &offset);
    EXPECT_EQ(offset, 4.5);
    expect_rows(baseline, DIM_SET_HORIZONTAL, o, {0, 7.25, 14.5});  // the other set's rows stay

    EXPECT_EQ(raised([&] { DIM_CHAIN_ask_offset_prefs(member, &offset); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DIM_CHAIN_set_offset_prefs(baseline, 3); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DIM_BASELINE_ask_offset_prefs(members(chain)[0], &offset); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DIM_BASELINE_set_offset_prefs(drawing_, 3); }), HOST_ERR_WRONG_CLASS);
    for (double bad : {NAN, INFINITY, -INFINITY})
        EXPECT_EQ(raised([&] { DIM_BASELINE_set_offset_prefs(member, bad); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_BASELINE_ask_offset_prefs(baseline, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_CHAIN_ask_offset_prefs(0, &offset); }), HOST_ERR_DEAD_TAG);
    DIM_BASELINE_ask_offset_prefs(baseline, &offset);
    EXPECT_EQ(offset, 7.25);
    expect_rows(baseline, DIM_SET_HORIZONTAL, o, {0, 7.25, 14.5});
}

// The queries of sets and members, one object a row; a member that dies
// leaves its set, and a set whose members are all gone stays an empty set.
TEST_F(DimensionSetTest, QueriesTellSetsAndMembersApart) {
    const Points p = along_bottom();
    const P3 o{130, drawn(p[0])[1] + 9, 0};
    const unsigned int chain = make_set(false, DIM_SET_HORIZONTAL, p, o);
    const unsigned int baseline = make_set(true, DIM_SET_HORIZONTAL, p, o);
    const std::vector<unsigned int> links = members(chain), rungs = members(baseline);
    ASSERT_EQ(links.size(), 3u);
    ASSERT_EQ(rungs.size(), 3u);
    const Data data = first_pair(p[0], p[3], o);
    ANN_ann_data_t ann;
    ANN_init_ann_data(&ann);
    DIM_dim_data_t dim;
    DIM_init_dim_data(&dim);
    unsigned int plain = 0;
    ASSERT_EQ(DIM_HORIZ_create_dimension(&p[0], &p[3], &dim, &ann, &plain), 0);
    TEXT_p_t line = TEXT_create_string("NOTE");
    const double at[3] = {20, 30, 0};
    unsigned int note = 0;
    ASSERT_EQ(DRF_create_note(1, &line, at, 0, &note), 0);
    TEXT_free(line);
    struct Case {
        const char* what;
        unsigned int object;
        int set, member, chain, chain_member, baseline, baseline_member;
    };
    const Case cases[] = {
        {"chain", chain, 1, 0, 1, 0, 0, 0},
        {"baseline", baseline, 1, 0, 0, 0, 1, 0},
        {"chain member", links[1], 0, 1, 0, 1, 0, 0},
        {"baseline member", rungs[2], 0, 1, 0, 0, 0, 1},
        {"dimension of no set", plain, 0, 0, 0, 0, 0, 0},
        {"note", note, 0, 0, 0, 0, 0, 0},
        {"drawing", drawing_, 0, 0, 0, 0, 0, 0},
        {"null tag", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DIM_SET_is_dimension_set(c.object), c.set);
        EXPECT_EQ(DIM_SET_is_member_of_chain_or_baseline(c.object), c.member);
        EXPECT_EQ(DIM_CHAIN_is_chain_dimension(c.object), c.chain);
        EXPECT_EQ(DIM_CHAIN_is_chain_sub_dimension(c.object), c.chain_member);
        EXPECT_EQ(DIM_BASELINE_is_baseline_dimension(c.object), c.baseline);
        EXPECT_EQ(DIM_BASELINE_is_baseline_sub_dimension(c.object), c.baseline_member);
    }
    EXPECT_EQ(DIM_CHAIN_ask_chain_dimension(links[2]), chain);
    EXPECT_EQ(DIM_BASELINE_ask_baseline_dimension(rungs[0]), baseline);
    EXPECT_EQ(raised([&] { DIM_CHAIN_ask_chain_dimension(rungs[0]); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DIM_BASELINE_ask_baseline_dimension(plain); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DIM_BASELINE_ask_baseline_dimension(baseline); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DIM_CHAIN_ask_chain_dimension(0); }), HOST_ERR_DEAD_TAG);

    // A member gone: the set answers the others, the baseline lays them out
    // on rows 0 and 1 when it makes one more.
    host::objects::destroy(rungs[1]);
    EXPECT_EQ(members(baseline), (std::vector<unsigned int>{rungs[0], rungs[2]}));
    EXPECT_EQ(DIM_SET_is_member_of_chain_or_baseline(rungs[1]), 0);
    add(baseline, data.get(), p[0], p[2]);
    ASSERT_EQ(members(baseline).size(), 3u);
    EXPECT_EQ(texts(baseline), (std::vector<std::string>{"30", "100", "70"}));
    expect_rows(baseline, DIM_SET_HORIZONTAL, o, {0, 10, 20});
    for (unsigned int m : members(chain)) host::objects::destroy(m);
    int n = -1;
    unsigned int* none = reinterpret_cast<unsigned int*>(&n);
    DIM_SET_ask_members(chain, &n, &none);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(DIM_SET_is_dimension_set(chain), 1);
    // A set gone: its members belong to no set.
    host::objects::destroy(baseline);
    EXPECT_EQ(DIM_SET_is_member_of_chain_or_baseline(rungs[0]), 0);
    EXPECT_EQ(DIM_BASELINE_is_baseline_sub_dimension(rungs[0]), 0);
    EXPECT_EQ(DIM_SET_is_dimension_set(baseline), 0);
}

// The counts of a drafting object's blocks by kind (line blocks, arc
// blocks, leaders, arrows) and of its associations: a member, a label built
// with 1 to 5 of them, a note with none.
TEST_F(DimensionSetTest, BlockAndAssociationCounts) {
    const Points p = along_bottom();
    const unsigned int set = make_set(false, DIM_SET_HORIZONTAL, p, {130, drawn(p[0])[1] + 9, 0});
    const unsigned int member = members(set)[0];
    ha::AnnotationSpec spec;
    spec.type = HOST_TYPE_NOTE, spec.subtype = 2;
    spec.lines = {ha::LineSpec{}};
    spec.arcs = {ha::ArcSpec{}, ha::ArcSpec{}};
    spec.leaders = {7, 8, 9};
    spec.arrows = {ha::ArrowSpec{}, ha::ArrowSpec{}, ha::ArrowSpec{}, ha::ArrowSpec{}};
    spec.assocs.resize(5);
    const unsigned int label = ha::build(spec);
    TEXT_p_t line = TEXT_create_string("NOTE");
    const double at[3] = {20, 30, 0};
    unsigned int note = 0;
    ASSERT_EQ(DRF_create_note(1, &line, at, 0, &note), 0);
    TEXT_free(line);
    struct Case {
        const char* what;
        unsigned int object;
        int counts[5];
    };
    const Case cases[] = {
        {"member", member, {3, 0, 0, 2, 2}},
        {"label", label, {1, 2, 3, 4, 5}},
        {"note", note, {0, 0, 0, 0, 0}},
        {"set (a dimension of no blocks of its own)", set, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int kind = 1; kind <= 4; ++kind) {
            int count = -1;
            es2682_(&c.object, &kind, &count);
            EXPECT_EQ(count, c.counts[kind - 1]) << kind;
        }
        int count = -1;
        es2662_(&c.object, &count);
        EXPECT_EQ(count, c.counts[4]);
    }
    int count = -7;
    for (int kind : {0, 5}) EXPECT_EQ(raised([&] { es2682_(&member, &kind, &count); }), HOST_ERR_BAD_ARGUMENT) << kind;
    const int kind = 1;
    EXPECT_EQ(raised([&] { es2682_(&drawing_, &kind, &count); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { es2662_(&drawing_, &count); }), HOST_ERR_WRONG_CLASS);
    const unsigned int dead = 0;
    EXPECT_EQ(raised([&] { es2682_(&dead, &kind, &count); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised([&] { es2682_(nullptr, &kind, &count); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { es2682_(&member, nullptr, &count); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { es2682_(&member, &kind, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { es2662_(&member, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(count, -7);
}

// A member the dimension service refuses (two points that coincide) raises
// its code: the first leaves no set, a later one leaves the set as it was.
TEST_F(DimensionSetTest, ARefusedMemberRaisesWithNothingOfItMade) {
    const Points p = along_bottom();
    const P3 o{130, drawn(p[0])[1] + 9, 0};
    const std::size_t before = live();
    const Data twice = first_pair(p[1], p[1], o);
    for (OM_class_t cls : {DIM_CHAIN_ask_class(), DIM_BASELINE_ask_class()})
        EXPECT_EQ(raised([&] { create(cls, twice.get(), DIM_SET_HORIZONTAL); }), 1175045);
    EXPECT_EQ(live(), before);
    EXPECT_TRUE(ha::annotations_of(part_).empty());

    const unsigned int set = make_set(true, DIM_SET_HORIZONTAL, {p[0], p[1], p[2]}, o);
    const std::vector<unsigned int> kept = members(set);
    const std::size_t with_set = live();
    EXPECT_EQ(raised([&] { add(set, twice.get(), p[2], p[2]); }), 1175045);
    EXPECT_EQ(live(), with_set);
    EXPECT_EQ(members(set), kept);
    expect_rows(set, DIM_SET_HORIZONTAL, o, {0, 10});
}

// Undo to a mark set before the set takes the set and its members away; to
// a mark before an offset change, the old rows come back.
TEST_F(DimensionSetTest, UndoTakesTheSetAndItsRowsBack) {
    const Points p = along_bottom();
    const P3 o{130, drawn(p[0])[1] + 9, 0};
    const std::size_t before = live();
    int st = 0;
    const unsigned int made = UNDO_JQ_set_mark(UNDO_VISIBLE, "set", &st);
    const unsigned int set = make_set(false, DIM_SET_HORIZONTAL, p, o);
    const std::vector<unsigned int> m = members(set);
    const unsigned int moved = UNDO_JQ_set_mark(UNDO_VISIBLE, "offset", &st);
    DIM_CHAIN_set_offset_prefs(m[0], 3.75);
    expect_rows(set, DIM_SET_HORIZONTAL, o, {0, 3.75, 0});
    ASSERT_EQ(UNDO_JQ_undo_to_mark(moved, nullptr), 0);
    double offset = 0;
    DIM_CHAIN_ask_offset_prefs(set, &offset);
    EXPECT_EQ(offset, DIM_SET_DEFAULT_OFFSET);
    expect_rows(set, DIM_SET_HORIZONTAL, o, {0, 10, 0});
    ASSERT_EQ(UNDO_JQ_undo_to_mark(made, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(set));
    for (unsigned int t : m) EXPECT_FALSE(host::objects::is_alive(t));
    EXPECT_EQ(DIM_SET_is_dimension_set(set), 0);
    EXPECT_EQ(DIM_SET_is_member_of_chain_or_baseline(m[1]), 0);
    EXPECT_EQ(live(), before);
}

// The length edited to 120 and the views updated: the baseline measures
// 36, 84 and 120 and its texts follow the new points, on their rows.
TEST_F(DimensionSetTest, MembersFollowTheirPointsOnTheirRows) {
    const Points p = along_bottom();
    const P3 o{130, drawn(p[0])[1] + 9, 0};
    const unsigned int baseline = make_set(true, DIM_SET_HORIZONTAL, p, o);
    ASSERT_EQ(set("len", "120"), 0);
    ASSERT_EQ(update(), 0);
    const unsigned int views[2] = {top_, front_};
    DMV_update_views(drawing_, 2, views, 6, 1);
    EXPECT_EQ(texts(baseline), (std::vector<std::string>{"36", "84", "120"}));
    expect_rows(baseline, DIM_SET_HORIZONTAL, o, {0, 10, 20});
}

// The record of a pair: made empty, filled, its pair replaced (from its own
// entries too) with the origin kept or cleared.
TEST_F(DimensionSetTest, CreationRecordHoldsThePairAndTheOrigin) {
    Data data(DIM_alloc_creation_data());
    EXPECT_EQ(data->n_associativities, 0);
    EXPECT_EQ(data->origin[0], 0);
    ANN_assoc_object_t a;
    ANN_ASSOC_init_assoc_object(&a);
    a.object = 11, a.view = 12, a.type = 7, a.modifier = 3, a.second_object = 14;
    a.position[0] = 2.5, a.position[1] = -4.25;
    const DIM_associativity_t x = associativity(a);
    EXPECT_EQ(x.object, 11u);
    EXPECT_EQ(x.view, 12u);
    EXPECT_EQ(x.type, 7);
    EXPECT_EQ(x.modifier, 3);
    EXPECT_EQ(x.second_object, 14u);
    EXPECT_EQ(x.position[0], 2.5);
    EXPECT_EQ(x.position[1], -4.25);
    DIM_associativity_t y = x;
    y.object = 21;
    DIM_add_new_associativity(data.get(), &x);
    DIM_add_new_associativity(data.get(), &y);
    EXPECT_EQ(data->n_associativities, 2);
    EXPECT_EQ(raised([&] { DIM_add_new_associativity(data.get(), &x); }), HOST_ERR_BAD_ARGUMENT);
    data->origin[1] = 6.5;
    DIM_replace_associativities(data.get(), &data->associativities[1], &data->associativities[0], 0);
    EXPECT_EQ(data->associativities[0].object, 21u);
    EXPECT_EQ(data->associativities[1].object, 11u);
    EXPECT_EQ(data->origin[1], 6.5);
    DIM_replace_associativities(data.get(), &x, &y, 1);
    EXPECT_EQ(data->associativities[0].object, 11u);
    EXPECT_EQ(data->origin[1], 0);
    EXPECT_EQ(raised([&] { DIM_replace_associativities(data.get(), &x, &y, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_replace_associativities(data.get(), &x, nullptr, 0); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_replace_associativities(nullptr, &x, &y, 0); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_add_new_associativity(data.get(), nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_transfer_ann_assoc_to_associativity(&a, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_transfer_ann_assoc_to_associativity(nullptr, &y); }), HOST_ERR_NULL_ARGUMENT);
    DIM_free_creation_data(nullptr);
}

// Bad parameters of the creation function and of the routines that take a
// set: raised, nothing made.
TEST_F(DimensionSetTest, BadInputRaisesWithNothingMade) {
    const Points p = along_bottom();
    const P3 o{130, drawn(p[0])[1] + 9, 0};
    const unsigned int set = make_set(false, DIM_SET_HORIZONTAL, p, o);
    const unsigned int member = members(set)[0];
    const std::size_t before = live();
    const OM_class_t chain = DIM_CHAIN_ask_class();
    const Data good = first_pair(p[0], p[1], o);
    Data one(DIM_alloc_creation_data());
    const DIM_associativity_t x = associativity(p[0]);
    DIM_add_new_associativity(one.get(), &x);
    Data nan_origin = first_pair(p[0], p[1], {130, NAN, 0});
    ANN_assoc_object_t gone_view = p[0], drawing_view = p[0];
    gone_view.view = 999999, drawing_view.view = drawing_;
    const Data in_gone_view = first_pair(gone_view, p[1], o), in_drawing = first_pair(drawing_view, p[1], o);
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    const Case cases[] = {
        {"null parameters", [&] { OM_ask_class_descriptor(chain)->create(nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"null record", [&] { create(chain, nullptr, 0); }, HOST_ERR_NULL_ARGUMENT},
        {"orientation 2", [&] { create(chain, good.get(), 2); }, HOST_ERR_BAD_ARGUMENT},
        {"orientation -1", [&] { create(chain, good.get(), -1); }, HOST_ERR_BAD_ARGUMENT},
        {"one associativity", [&] { create(chain, one.get(), 0); }, HOST_ERR_BAD_ARGUMENT},
        {"origin not finite", [&] { create(chain, nan_origin.get(), 0); }, ANN_ERR_BAD_POSITION},
        {"view of no object", [&] { create(chain, in_gone_view.get(), 0); }, HOST_ERR_DEAD_TAG},
        {"view that is a drawing", [&] { create(chain, in_drawing.get(), 0); }, HOST_ERR_WRONG_CLASS},
        {"member to a dead set", [&] { DIM_SET_add_member(999999, good.get()); }, HOST_ERR_DEAD_TAG},
        {"member to a member", [&] { DIM_SET_add_member(member, good.get()); }, HOST_ERR_WRONG_CLASS},
        {"member of a null record", [&] { DIM_SET_add_member(set, nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"member of one associativity", [&] { DIM_SET_add_member(set, one.get()); }, HOST_ERR_BAD_ARGUMENT},
        {"members of a member", [&] { members(member); }, HOST_ERR_WRONG_CLASS},
        {"members of no object", [&] { members(0); }, HOST_ERR_DEAD_TAG},
        {"orientation of a member", [&] { DIM_SET_ask_orientation(member); }, HOST_ERR_WRONG_CLASS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(raised(c.call), c.code);
        EXPECT_EQ(live(), before);
    }
    int n = 0;
    unsigned int* m = nullptr;
    EXPECT_EQ(raised([&] { DIM_SET_ask_members(set, nullptr, &m); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_SET_ask_members(set, &n, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(members(set).size(), 3u);
}

// ---- part files ----

class DimensionSetFileTest : public DimensionSetTest {
protected:
    // The sets of the part, by class, in the order made.
    std::vector<unsigned int> sets_of(unsigned int part) const {
        std::vector<unsigned int> out;
        for (unsigned int t : host::objects::objects_of_part(part))
            if (DIM_SET_is_dimension_set(t)) out.push_back(t);
        return out;
    }
    // What a set reads as: class, orientation, offset, and per member its
    // text and text origin.
    static std::string reading(unsigned int set) {
        double offset = 0;
        const bool chain = DIM_CHAIN_is_chain_dimension(set) != 0;
        if (chain) DIM_CHAIN_ask_offset_prefs(set, &offset);
        else DIM_BASELINE_ask_offset_prefs(set, &offset);
        std::string out = std::string(chain ? "chain" : "baseline") + " " +
                          std::to_string(DIM_SET_ask_orientation(set)) + " " + std::to_string(offset);
        for (unsigned int m : members(set)) {
            const ha::DimensionView v = ha::dimension(m);
            out += " | " + v.text + " at " + std::to_string(v.origin[0]) + "," + std::to_string(v.origin[1]);
            out += DIM_SET_is_member_of_chain_or_baseline(m) ? " member" : " loose";
        }
        return out;
    }
    static std::string row_bytes(int orientation, const P3& origin, double offset, int side,
                                 const std::vector<std::uint32_t>& members) {
        pf::Writer w;
        w.i32(orientation);
        for (double v : origin) w.f64(v);
        w.f64(offset);
        w.i32(side);
        w.u32(static_cast<std::uint32_t>(members.size()));
        for (std::uint32_t m : members) w.u32(m);
        return w.take();
    }
    static std::string payload(const std::vector<std::pair<std::uint32_t, std::string>>& rows) {
        pf::Writer w;
        w.u32(static_cast<std::uint32_t>(rows.size()));
        for (const auto& [number, bytes] : rows) w.u32(number), w.str(bytes);
        return w.take();
    }
};

// Saved and read back after a fresh start: each set answers as made (its
// class, orientation, offset, its members' texts and places).
TEST_F(DimensionSetFileTest, SetsAreReadBackAsMade) {
    const Points p = along_bottom(), q = up_left();
    const unsigned int chain = make_set(false, DIM_SET_HORIZONTAL, p, {130, drawn(p[0])[1] + 9, 0});
    DIM_CHAIN_set_offset_prefs(chain, 6.5);
    const unsigned int baseline = make_set(true, DIM_SET_VERTICAL, q, {drawn(q[0])[0] - 12.25, 110, 0});
    const std::string made = reading(chain) + "\n" + reading(baseline);
    const std::string bytes = pf::encode(part_, nullptr, true);
    host::control::reset();
    pf::Image image;
    ASSERT_EQ(pf::decode(bytes, image), 0);
    int code = 0;
    const unsigned int part = pf::apply(image, "again.prt", &code);
    ASSERT_NE(part, 0u) << code;
    const std::vector<unsigned int> read = sets_of(part);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(reading(read[0]) + "\n" + reading(read[1]), made);
    // It lays out again as before: rows one new offset apart.
    DIM_CHAIN_set_offset_prefs(read[0], 8);
    const std::vector<unsigned int> m = members(read[0]);
    EXPECT_NEAR(ha::dimension(m[1]).origin[1] - ha::dimension(m[0]).origin[1], 8, 1e-9);
}

// Damaged rows are refused with nothing left behind; so is a set whose row
// is missing.
TEST_F(DimensionSetFileTest, DamagedRowsAreRefused) {
    const Points p = along_bottom();
    const P3 o{130, drawn(p[0])[1] + 9, 0};
    make_set(false, DIM_SET_HORIZONTAL, p, o);
    make_set(true, DIM_SET_HORIZONTAL, p, o);
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    std::string* section = nullptr;
    for (auto& [id, bytes] : image.sections)
        if (id == "DSET") section = &bytes;
    ASSERT_NE(section, nullptr);
    // The rows as written: the set's number and its members' numbers.
    pf::Reader in(*section);
    ASSERT_EQ(in.u32(), 2u);
    std::uint32_t numbers[2];
    std::vector<std::uint32_t> of[2];
    for (int i = 0; i < 2; ++i) {
        numbers[i] = in.u32();
        pf::Reader row(in.raw(in.u32()));
        row.raw(4 + 24 + 8 + 4);
        of[i].resize(row.u32());
        for (std::uint32_t& m : of[i]) m = row.u32();
    }
    ASSERT_EQ(of[0].size(), 3u);
    const std::string good = row_bytes(0, o, 10, 1, of[1]);
    auto with = [&](const std::string& first) { return payload({{numbers[0], first}, {numbers[1], good}}); };
    struct Case {
        const char* what;
        std::string payload;
    };
    const Case cases[] = {
        {"orientation 2", with(row_bytes(2, o, 10, 1, of[0]))},
        {"orientation -1", with(row_bytes(-1, o, 10, 1, of[0]))},
        {"offset not finite", with(row_bytes(0, o, NAN, 1, of[0]))},
        {"origin not finite", with(row_bytes(0, {o[0], INFINITY, 0}, 10, 1, of[0]))},
        {"side 0", with(row_bytes(0, o, 10, 0, of[0]))},
        {"a member that is the set", with(row_bytes(0, o, 10, 1, {of[0][0], numbers[0]}))},
        {"a member that is the part", with(row_bytes(0, o, 10, 1, {0}))},
        {"a member of no number", with(row_bytes(0, o, 10, 1, {999999}))},
        {"a member in both sets", with(row_bytes(0, o, 10, 1, {of[0][0], of[1][1]}))},
        {"more members than bytes",
         with(row_bytes(0, o, 10, 1, {}).substr(0, 40) + std::string("\xff\xff\xff\x0f", 4))},
        {"a row of a dimension", payload({{of[0][0], row_bytes(0, o, 10, 1, {})}, {numbers[1], good}})},
        {"a set without its row", payload({{numbers[1], good}})},
    };
    const std::size_t before = live();
    int code = 0;
    {
        pf::Image sound = image;
        for (auto& [id, bytes] : sound.sections)
            if (id == "DSET") bytes = with(row_bytes(0, o, 10, 1, of[0]));
        EXPECT_NE(pf::apply(sound, "sound.prt", &code), 0u) << code;
    }
    const std::size_t with_sound = live();
    EXPECT_GT(with_sound, before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pf::Image spoilt = image;
        for (auto& [id, bytes] : spoilt.sections)
            if (id == "DSET") bytes = c.payload;
        EXPECT_EQ(pf::apply(spoilt, "spoilt.prt", &code), 0u);
        EXPECT_EQ(code, PART_ERR_CORRUPT);
        EXPECT_EQ(live(), with_sound);
    }
    // No section of sets: the sets have no rows; none of dimensions: the
    // members are no dimensions of the dimension service.
    for (const char* id : {"DSET", "DIMS"}) {
        SCOPED_TRACE(id);
        pf::Image without = image;
        std::erase_if(without.sections, [&](const auto& s) { return s.first == id; });
        EXPECT_EQ(pf::apply(without, "without.prt", &code), 0u);
        EXPECT_EQ(code, PART_ERR_CORRUPT);
        EXPECT_EQ(live(), with_sound);
    }
}

}  // namespace

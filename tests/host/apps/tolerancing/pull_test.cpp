// Pulled tolerances in the host: what a pull refuses before anything is
// made, what a child answers of its relation, undo taking a pull back, the
// modelling-view test, and the part file's section "TOLP" (rows out of
// their ranges make the file corrupt; a sound one brings the relation
// back).
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/navigation.h"
#include "host/apps/tolerancing/tolerance_pull.h"
#include "host/model/display/layout.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

namespace pf = host::part_file;

// The holed block's hole feature (a frame of characteristic 9) placed
// once in an assembly, turned a quarter about Z and moved to (60, -35, 12).
class PulledTolerances : public ToleranceFeatureTest {
protected:
    // The feature and its frame are made in the block's part before that part is placed, so they
    // belong to the part and not to the assembly. What a pull makes in the assembly can then be
    // counted separately.
    void SetUp() override {
        ToleranceFeatureTest::SetUp();
        source_ = make_feature({hole_}, 3);
        FcfRecord frame(9);
        source_frame_ = TOL_FEAT_add_fcf(source_, frame.get());
        assembly_ = host::parts::create("pull_assembly.prt");
        // The matrix is stored row by row, with the move in elements 3, 7 and 11. A point (10, 0,
        // 0) of the part lands at (60, -25, 12): the turn sends X to Y, giving (0, 10, 0), and the
        // move is added.
        const double at[16] = {0, -1, 0, 60, 1, 0, 0, -35, 0, 0, 1, 12, 0, 0, 0, 1};
        ASSERT_EQ(ASSY_add_part_to_assembly(assembly_, part_, nullptr, "PLATE", 0, at, 1, &instance_), 0);
        host::parts::set_display_part(assembly_);
        CONTEXT_set_work_part(assembly_);
        int n = 0;
        unsigned int* occs = nullptr;
        // Pulling takes the occurrence, while a child names the instance as its component, so the
        // fixture keeps both tags.
        OCC_ask_part_occs_of_instance(instance_, &n, &occs);
        ASSERT_EQ(n, 1);
        occurrence_ = occs[0];
        SM_free(occs);
    }
    // The pull returns nothing, so the child is looked up by its source and occurrence; 0 means
    // there is none.
    unsigned int pull() {
        TOL_FEAT_pull_tolerances(occurrence_, &source_, 1, 0);
        return TOL_FEAT_ask_child_in_part(source_, occurrence_);
    }
    std::size_t objects_of_assembly() const { return host::objects::objects_of_part(assembly_).size(); }

    unsigned int source_ = 0, source_frame_ = 0, assembly_ = 0, instance_ = 0, occurrence_ = 0;
};

TEST_F(PulledTolerances, PullRefusesBeforeAnythingIsMade) {
    const unsigned int root = host::assembly::root_occurrence();
    const unsigned int other = make_feature({top_}, 1);
    // Made before the loop starts counting, so the view does not show up as an object left by a
    // refused pull.
    const unsigned int view = host::layout::make_model_view(assembly_, 7);
    struct Case {
        const char* what;
        unsigned int occurrence;
        std::vector<unsigned int> features;
        int count;
        unsigned int view;
        int code;
    };
    // The count is given apart from the list, which allows a count of 0 with a feature present and
    // a count of 1 with no list. In the repeated case another feature stands between the two equal
    // ones, so comparing neighbours alone would miss it.
    const std::vector<Case> cases = {
        {"no features", occurrence_, {source_}, 0, 0, HOST_ERR_BAD_ARGUMENT},
        {"a null list", occurrence_, {}, 1, 0, HOST_ERR_NULL_ARGUMENT},
        {"a face", occurrence_, {hole_}, 1, 0, HOST_ERR_BAD_ARGUMENT},
        {"a feature twice", occurrence_, {other, source_, other}, 3, 0, HOST_ERR_BAD_ARGUMENT},
        {"the root occurrence", root, {source_}, 1, 0, HOST_ERR_BAD_ARGUMENT},
        {"a face for the occurrence", hole_, {source_}, 1, 0, HOST_ERR_WRONG_CLASS},
        {"a dead occurrence", 987654u, {source_}, 1, 0, HOST_ERR_DEAD_TAG},
        {"a face for the view", occurrence_, {source_}, 1, hole_, HOST_ERR_WRONG_CLASS},
    };
    for (const Case& c : cases) {
        const std::size_t before = objects_of_assembly();
        EXPECT_EQ(raised([&] {
                      // An empty list is passed as a null pointer explicitly, because data() of an
                      // empty vector need not be null.
                      TOL_FEAT_pull_tolerances(c.occurrence, c.features.empty() ? nullptr : c.features.data(),
                                               c.count, c.view);
                  }),
                  c.code)
            << c.what;
        EXPECT_EQ(objects_of_assembly(), before) << c.what;
    }
    // Both features at once, in a modelling view: two children.
    const unsigned int both[2] = {source_, other};
    ASSERT_EQ(raised([&] { TOL_FEAT_pull_tolerances(occurrence_, both, 2, view); }), 0);
    EXPECT_NE(TOL_FEAT_ask_child_in_part(source_, occurrence_), 0u);
    EXPECT_NE(TOL_FEAT_ask_child_in_part(other, occurrence_), 0u);
    EXPECT_NE(TOL_FEAT_ask_child_in_part(source_, occurrence_), TOL_FEAT_ask_child_in_part(other, occurrence_));
}

TEST_F(PulledTolerances, ChildAnswersItsRelationUntilBroken) {
    const unsigned int child = pull();
    ASSERT_NE(child, 0u);
    EXPECT_EQ(TOL_FEAT_is_pulled(child), 1);
    EXPECT_EQ(TOL_FEAT_is_pulled(source_), 0);
    EXPECT_EQ(host::tolerancing::pulled_source(child), source_);
    EXPECT_EQ(TOL_FEAT_ask_pulled_component(child), instance_);
    int n = 0;
    unsigned int* frames = nullptr;
    TOL_FEAT_ask_fcfs(child, &n, &frames);
    ASSERT_EQ(n, 1);
    const unsigned int frame = frames[0];
    SM_free(frames);
    int index = -1;
    TOL_FEAT_ask_index_in_component(child, hole_, &index);
    // The index is counted from 0, and the -1 set before shows that the call wrote it.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_index_in_component(child, frame, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_break_relationship(child, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_break_relationship(child, 0); }), HOST_ERR_BAD_ARGUMENT);
    // The two refused breaks must leave the relation standing; only then does the real break below
    // prove anything.
    EXPECT_EQ(TOL_FEAT_is_pulled(child), 1);
    EXPECT_EQ(raised([&] { TOL_FEAT_is_pulled(hole_); }), HOST_ERR_WRONG_CLASS);
    TOL_FEAT_break_relationship(child, TOL_FEAT_BREAK_RELATION);
    EXPECT_EQ(TOL_FEAT_is_pulled(child), 0);
    // The child outlives the break, but the lookup from its source no longer finds it.
    EXPECT_EQ(TOL_FEAT_ask_child_in_part(source_, occurrence_), 0u);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_pulled_component(child); }), TOL_ERR_NOT_PULLED);
    EXPECT_EQ(raised([&] { TOL_FEAT_ask_index_in_component(child, frame, &index); }), TOL_ERR_NOT_PULLED);
    // The frame stays the child's.
    EXPECT_EQ(FCF_ask_feature(frame), child);
}

TEST_F(PulledTolerances, UndoTakesThePullAndTheBreakBack) {
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "pull", &st);
    ASSERT_EQ(st, 0);
    // Counted before the pull, so the last check can demand that undo removes everything the pull
    // made, not just the child.
    const std::size_t before = objects_of_assembly();
    const unsigned int child = pull();
    ASSERT_NE(child, 0u);
    // The second mark lies between pull and break, so the two can be undone one at a time: first
    // the relation comes back with the child still alive, then the child itself goes.
    const unsigned int broken = UNDO_JQ_set_mark(UNDO_VISIBLE, "break", &st);
    TOL_FEAT_break_relationship(child, TOL_FEAT_BREAK_RELATION);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(broken, "break"), 0);
    EXPECT_EQ(TOL_FEAT_is_pulled(child), 1);
    EXPECT_EQ(TOL_FEAT_ask_pulled_component(child), instance_);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "pull"), 0);
    EXPECT_FALSE(host::objects::is_alive(child));
    EXPECT_EQ(TOL_FEAT_ask_child_in_part(source_, occurrence_), 0u);
    // Occurrences of the hole made for the child went with it.
    EXPECT_EQ(objects_of_assembly(), before);
}

TEST_F(PulledTolerances, ModellingViewsAreViewsOfTypeSeven) {
    struct Case {
        const char* what;
        unsigned int view;
        int modelling;
    };
    const Case cases[] = {
        {"type 7", host::layout::make_model_view(assembly_, 7), 1},
        {"type 0", host::layout::make_model_view(assembly_, 0), 0},
        {"type 10", host::layout::make_model_view(assembly_, 10), 0},
        {"type 8", host::layout::make_model_view(assembly_, 8), 0},
        {"a face", hole_, 0},
        {"no view", 0, 0},
    };
    // A face and the tag 0 are answered with 0 and raise nothing, so callers may ask without
    // checking the tag first.
    for (const Case& c : cases) EXPECT_EQ(VIEW_is_modeling_type(c.view), c.modelling) << c.what;
    EXPECT_EQ(raised([] { TOL_FEAT_set_load_for_update(2); }), HOST_ERR_BAD_ARGUMENT);
    // The refused value 2 has not been stored; the setting still reads 0.
    EXPECT_EQ(TOL_FEAT_ask_load_for_update(), 0);
}

// The rows of a section framed in rows: (object number, bytes).
using Rows = std::vector<std::pair<std::uint32_t, std::string>>;

// A section starts with its row count, and each row is an object number followed by a counted
// string. The bindings are references, so reading fills the rows in place. With no section of that
// name the result is empty, which the caller has to check.
Rows rows_of(const pf::Image& image, const char* id) {
    Rows rows;
    for (const auto& [at, payload] : image.sections) {
        if (at != id) continue;
        pf::Reader in(payload);
        rows.resize(in.u32());
        for (auto& [number, bytes] : rows) {
            number = in.u32();
            bytes = in.str();
        }
    }
    return rows;
}

// The image with section `id` holding the rows must be refused as corrupt,
// with no object left behind.
void expect_refused(pf::Image image, const char* id, const Rows& rows) {
    // Writes the same framing that rows_of() reads, so the only thing wrong with the section is
    // what the caller changed in the rows. The image is taken by value, which leaves the caller's
    // sound one usable for the next case.
    pf::Writer w;
    w.u32(static_cast<std::uint32_t>(rows.size()));
    for (const auto& [number, bytes] : rows) {
        w.u32(number);
        w.str(bytes);
    }
    for (auto& [at, payload] : image.sections)
        if (at == id) payload = w.take();
    const std::size_t live = host::objects::live_objects().size();
    int code = 0;
    EXPECT_EQ(pf::apply(image, "pull_spoilt.prt", &code), 0u);
    EXPECT_EQ(code, PART_ERR_CORRUPT);
    EXPECT_EQ(host::objects::live_objects().size(), live);
}

// Bytes of a little-endian word.
std::string word(std::uint32_t v) {
    // The lowest byte comes first: 2 becomes 02 00 00 00 and 0x7fffffff becomes FF FF FF 7F.
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

TEST_F(PulledTolerances, SectionRowsOutOfTheirRangesMakeTheFileCorrupt) {
    const unsigned int child = pull();
    pf::Image sound;
    ASSERT_EQ(pf::decode(pf::encode(assembly_, nullptr, true), sound), 0);
    const Rows rows = rows_of(sound, "TOLP");
    ASSERT_EQ(rows.size(), 1u);
    // Row: instance, source entity id, view, index, frame count, frames.
    ASSERT_EQ(rows[0].second.size(), 4u * 5 + 8);
    // The feature's own number does exist in the file, so putting it in another slot tests the
    // check of the object's kind, not just of its existence.
    const std::string self = word(rows[0].first);
    struct Case {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    // With a frame count of 2 the row would need 36 bytes but has only 28.
    const Case cases[] = {
        {"the feature for its instance", 0, self},
        {"the feature for its view", 8, self},
        {"the feature for its frame", 20, self},
        {"more frames than the row holds", 16, word(2)},
        {"an object number past the file", 0, word(0x7fffffff)},
    };
    for (const Case& c : cases) {
        Rows bad = rows;
        // Four bytes replace four, so the row keeps its length and only the value is wrong.
        bad[0].second.replace(c.at, 4, c.bytes);
        SCOPED_TRACE(c.what);
        expect_refused(sound, "TOLP", bad);
    }
    Rows cut = rows;
    // One byte less leaves 27, so the last frame entry is incomplete although every value before
    // it is sound.
    cut[0].second.pop_back();
    expect_refused(sound, "TOLP", cut);
    // The sound file: the child read is pulled, of the instance read.
    int code = 0;
    const unsigned int read = pf::apply(sound, "pull_read.prt", &code);
    ASSERT_NE(read, 0u);
    unsigned int again = 0, instance = 0;
    // The assembly holds a single feature and a single component, so the last match of each kind
    // is the right one.
    for (unsigned int t : host::objects::objects_of_part(read)) {
        if (TOL_FEAT_is_tolerance_feature(t)) again = t;
        if (host::objects::require(t).type == HOST_TYPE_COMPONENT) instance = t;
    }
    ASSERT_NE(again, 0u);
    // The first assembly is still loaded, so the feature read must be an object of its own and not
    // the child pulled above.
    EXPECT_NE(again, child);
    EXPECT_EQ(TOL_FEAT_is_pulled(again), 1);
    EXPECT_EQ(TOL_FEAT_ask_pulled_component(again), instance);
}

}  // namespace

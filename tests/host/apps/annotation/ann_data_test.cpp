// Annotation data on the holed block's drawing: a diameter dimension of the
// upper rim in the top view (scale 0.5, the hole's centre (50, 25) at
// (100, 200)) with its text at (108, 206) lies along (0.8, 0.6) from the
// centre: its line from (96, 197) to (104, 203), its piece of the circle of
// radius 5 an eighth of a turn about atan2(0.6, 0.8), its arrows at both
// ends. A built note shows how runs and forms are told apart; then the
// search mask, the walk's end, and the refusals.
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "host/apps/annotation/ann_data.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/control/control.h"
#include "host/store/entities/curve_entities.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"

namespace {

namespace ha = host::annotation;
constexpr double kPi = std::numbers::pi;

// One call of the walk: its outputs.
struct Walked {
    // flag goes in and comes out of the call: 0 asks for the first datum, 1 comes back while there
    // is one, and 0 comes back once the walk has ended. It has to be handed back unchanged for the
    // walk to go on.
    int flag = 0, type = 0, form = 0, segments = 0;
    // The block is the walk's memory between calls as well as its answer. The tests read the
    // annotation's tag in slot 0, the identifier of the run in slot 2, the arrow's number in slot
    // 6 and the datum's place in the walk in slot 7. The first block of a run is in slot 3 for
    // lines but in slot 4 for arcs.
    std::array<int, ANN_DATA_SIZE> block{};
    std::array<double, 3> origin{};
    // Holds the radius for an arc, and the direction in radians for a line or an arrow.
    double radius_angle = 0;
};

class AnnDataTest : public HoledBlockSheetTest {
protected:
    // The text lies (8, 6) from the centre, a distance of 10, which gives the direction (0.8,
    // 0.6); radius 5 along it puts the line's ends at 100 ± 4 and 200 ± 3. EXPECT is used instead
    // of ASSERT because a function that returns a value cannot hold an ASSERT.
    unsigned int diameter() {
        const unsigned int rim = circular_edge_at(body_, 20);
        EXPECT_NE(rim, 0u);
        ANN_assoc_object_t a;
        ANN_ASSOC_init_assoc_object(&a);
        a.object = rim, a.view = top_, a.type = 8;
        DIM_dim_data_t dim;
        DIM_init_dim_data(&dim);
        ANN_ann_data_t ann;
        ANN_init_ann_data(&ann);
        ann.origin[0] = 108, ann.origin[1] = 206;
        unsigned int t = 0;
        EXPECT_EQ(DIM_DIAM_create_dimension(&a, &dim, &ann, &t), 0);
        return t;
    }

    // Walks on from `from` (flag 0: from the start).
    static Walked next(unsigned int annotation, const std::array<int, 3>& mask, const Walked& from) {
        // Starts from a copy, so the caller's datum stays as it was while the call reads the flag
        // and block and then writes over them.
        Walked w = from;
        unsigned int t = annotation;
        DRF_ask_ann_data(&t, mask.data(), &w.flag, w.block.data(), &w.type, &w.form, &w.segments, w.origin.data(),
                         &w.radius_angle);
        // The tag goes in through a pointer to non-const, so this checks that the call leaves it
        // alone.
        EXPECT_EQ(t, annotation);
        return w;
    }
    // Collects data until the flag drops, feeding each answer into the next call. The guard of 50
    // turns a walk that never ends into a failed test instead of a hang.
    static std::vector<Walked> walk(unsigned int annotation, const std::array<int, 3>& mask = {1, 1, 1}) {
        std::vector<Walked> out;
        Walked w = next(annotation, mask, Walked{});
        for (int guard = 0; w.flag == 1 && guard < 50; ++guard) {
            out.push_back(w);
            w = next(annotation, mask, w);
        }
        // A finished walk reports type 0. If the guard stopped the loop instead, w still holds a
        // datum and its type fails here.
        EXPECT_EQ(w.type, 0);
        return out;
    }
    // The pointer to slot 3 hands over the run's first line block, and segment counts from 1
    // within that run. Mode 1 writes x and y of both ends, four numbers; mode 2 writes six and
    // would overrun this array.
    static std::array<double, 4> ends(const Walked& w, int segment) {
        std::array<double, 4> e{};
        const int mode = 1;
        du111_(w.block.data(), w.block.data() + 3, &segment, &mode, e.data());
        return e;
    }
    // Arcs are addressed from slot 4, not slot 3 as lines are.
    static std::array<double, 2> angles(const Walked& w, int segment) {
        std::array<double, 2> a{};
        es2622_(w.block.data(), w.block.data() + 4, &segment, a.data());
        return a;
    }
};

void expect_near(const double* got, std::initializer_list<double> want, const char* what) {
    int i = 0;
    // The macro evaluates got[i++] before the message is streamed, so i - 1 names the element just
    // compared. got must hold at least as many numbers as want.
    for (double v : want) EXPECT_NEAR(got[i++], v, 1e-9) << what << " " << i - 1;
}

TEST_F(AnnDataTest, DiameterDimensionAnswersItsLineArcAndArrows) {
    const unsigned int t = diameter();
    const double out = std::atan2(0.6, 0.8);
    const std::vector<Walked> data = walk(t);
    // Stops here on a wrong count, since the checks below index up to data[3].
    ASSERT_EQ(data.size(), 4u);

    const Walked& line = data[0];
    EXPECT_EQ(line.type, ANN_DATA_LINE);
    EXPECT_EQ(line.form, 1);
    EXPECT_EQ(line.segments, 1);
    expect_near(line.origin.data(), {96, 197, 0}, "line origin");
    // The direction runs from the first end to the second: (104 - 96, 203 - 197) = (8, 6), the
    // same angle as (0.8, 0.6).
    EXPECT_NEAR(line.radius_angle, out, 1e-9);
    EXPECT_EQ(line.block[0], static_cast<int>(t));
    EXPECT_EQ(line.block[3], 1);
    EXPECT_EQ(line.block[4], 1);
    expect_near(ends(line, 1).data(), {96, 197, 104, 203}, "line ends");

    const Walked& arc = data[1];
    EXPECT_EQ(arc.type, ANN_DATA_ARC);
    EXPECT_EQ(arc.form, 1);
    EXPECT_EQ(arc.segments, 1);
    expect_near(arc.origin.data(), {100, 200, 0}, "centre");
    EXPECT_NEAR(arc.radius_angle, 5, 1e-9);
    // The piece spans pi / 4 in all, half on each side of the direction: about 0.644 ± 0.393, so
    // from 0.251 to 1.036.
    expect_near(angles(arc, 1).data(), {out - kPi / 8, out + kPi / 8}, "arc angles");

    EXPECT_EQ(data[2].type, ANN_DATA_ARROW);
    expect_near(data[2].origin.data(), {104, 203, 0}, "first arrow");
    EXPECT_NEAR(data[2].radius_angle, out, 1e-9);
    EXPECT_EQ(data[2].block[6], 1);
    EXPECT_EQ(data[3].type, ANN_DATA_ARROW);
    expect_near(data[3].origin.data(), {96, 197, 0}, "second arrow");
    // The opposite arrow's angle is about 3.785, past pi; it is expected as it stands, not brought
    // back into the range of atan2.
    EXPECT_NEAR(data[3].radius_angle, out + kPi, 1e-9);
    EXPECT_EQ(data[3].block[6], 2);
    // Slot 7 counts from 1 over all kinds together, whereas slot 6 above counts the arrows alone.
    for (std::size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i].block[7], static_cast<int>(i) + 1);
}

// Runs of blocks of one identifier: a polyline of three joined segments,
// two segments apart, and an arc run with a whole turn; z kept in mode 2.
class BuiltNoteTest : public AnnDataTest {
protected:
    void SetUp() override {
        AnnDataTest::SetUp();
        ha::AnnotationSpec spec;
        spec.part = part_;
        auto line = [](int id, std::array<double, 6> e) {
            ha::LineSpec l;
            l.id = id, l.ends = e;
            return l;
        };
        // Equal identifiers join blocks into a run. The blocks of 4 meet at (13, 24) and (13, 31);
        // those of 7 leave a gap from (43, 6) to (44, 6), which is what makes their form differ.
        spec.lines = {line(4, {10, 20, 0, 13, 24, 0}), line(4, {13, 24, 0, 13, 31, 0}), line(4, {13, 31, 0, 5, 37, 0}),
                      line(7, {40, 2, 1.5, 43, 6, 1.5}), line(7, {44, 6, 1.5, 50, 6, 1.5})};
        // Both arcs share one identifier and one circle, so they come back as a single datum of
        // two segments that differ only in their angles.
        ha::ArcSpec partial, whole;
        partial.id = whole.id = 2;
        partial.geometry = whole.geometry = {30, 15, 2.5};
        partial.angles = {0.3, 1.9};
        whole.angles = {0, 2 * kPi};
        spec.arcs = {partial, whole};
        note_ = ha::build(spec);
    }
    unsigned int note_ = 0;
};

TEST_F(BuiltNoteTest, RunsAndFormsFollowTheBlocks) {
    const std::vector<Walked> data = walk(note_);
    ASSERT_EQ(data.size(), 3u);
    struct Want {
        int type, id, form, segments, first;
        std::array<double, 3> origin;
        double radius_angle;
    };
    // first counts within the blocks of one kind: run 7 starts at line block 4 after the three of
    // run 4, while the arcs start again at 1. Origin and angle come from the first segment alone:
    // (13 - 10, 24 - 20) and (43 - 40, 6 - 2) are both (3, 4), whatever direction the later
    // segments take.
    const Want want[] = {
        {ANN_DATA_LINE, 4, 1, 3, 1, {10, 20, 0}, std::atan2(4, 3)},
        {ANN_DATA_LINE, 7, 2, 2, 4, {40, 2, 1.5}, std::atan2(4, 3)},
        {ANN_DATA_ARC, 2, 2, 2, 1, {30, 15, 0}, 2.5},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data[i].type, want[i].type);
        EXPECT_EQ(data[i].block[2], want[i].id);
        EXPECT_EQ(data[i].form, want[i].form);
        EXPECT_EQ(data[i].segments, want[i].segments);
        EXPECT_EQ(data[i].block[want[i].type == ANN_DATA_LINE ? 3 : 4], want[i].first);
        expect_near(data[i].origin.data(), {want[i].origin[0], want[i].origin[1], want[i].origin[2]}, "origin");
        EXPECT_NEAR(data[i].radius_angle, want[i].radius_angle, 1e-9);
    }
    expect_near(ends(data[0], 3).data(), {13, 31, 5, 37}, "third segment");
    int segment = 2, mode = 2;
    double e[6] = {};
    // Called directly because ends() has room for mode 1 only. Segment 2 of the run that starts at
    // block 4 is line block 5.
    du111_(data[1].block.data(), data[1].block.data() + 3, &segment, &mode, e);
    expect_near(e, {44, 6, 1.5, 50, 6, 1.5}, "with z");
    expect_near(angles(data[2], 1).data(), {0.3, 1.9}, "partial");
    expect_near(angles(data[2], 2).data(), {0, 2 * kPi}, "whole");
}

TEST_F(BuiltNoteTest, TheMaskPassesKindsOver) {
    const std::vector<Walked> arcs = walk(note_, {0, 1, 0});
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].type, ANN_DATA_ARC);
    // The two line runs come before the arcs but were passed over, so slot 7 counts only the data
    // the mask lets through.
    EXPECT_EQ(arcs[0].block[7], 1);
    // The third entry is on as well, yet adds nothing to the two line runs, since the note was
    // built without arrows.
    const std::vector<Walked> lines = walk(note_, {1, 0, 1});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].block[2], 7);
    // Nothing taken: the walk ends at once, the block holding only the note.
    const Walked none = next(note_, {0, 0, 0}, Walked{});
    EXPECT_EQ(none.flag, 0);
    EXPECT_EQ(none.type, 0);
    EXPECT_EQ(none.block[0], static_cast<int>(note_));
    // Slot 0 is checked above; the rest must be zero so that the block carries no trace of a datum
    // that was skipped.
    for (int k = 1; k < ANN_DATA_SIZE; ++k) EXPECT_EQ(none.block[static_cast<std::size_t>(k)], 0) << k;
    // Going on after the end stays at the end.
    EXPECT_EQ(next(note_, {1, 1, 1}, Walked{.flag = 1, .block = none.block}).flag, 0);
}

TEST_F(BuiltNoteTest, RefusalsNameTheFault) {
    const std::vector<Walked> data = walk(note_);
    ASSERT_EQ(data.size(), 3u);
    const Walked& line = data[0];
    const Walked& arc = data[2];
    // A live annotation of the same part but without any blocks, so the foreign block below fails
    // for belonging to another annotation and not for a dead tag.
    const unsigned int other = ha::build(ha::AnnotationSpec{.part = part_});
    const double line_ends[6] = {1, 2, 3, 4, 6, 3};
    unsigned int model_line = 0;
    ES_create_line_in_part(part_, line_ends, &model_line);
    // Each spoiled datum is a copy of a good one with the flag set to go on, so the refusal comes
    // from the changed slots alone.
    Walked foreign = line;
    foreign.flag = 1;
    foreign.block[0] = static_cast<int>(other);
    Walked past = line;
    past.flag = 1;
    past.block[3] = 5;  // two segments from the fifth block of five
    past.block[4] = 2;
    Walked wrong_type = line;
    wrong_type.flag = 1;
    wrong_type.block[1] = 4;
    // The calls take their integers by address, so the values need names.
    const int one = 1, zero = 0, three = 3, four = 4;
    double out[6];
    const std::array<int, 3> all{1, 1, 1};
    struct Case {
        const char* name;
        std::function<void()> call;
        int code;
    };
    // Segments run from 1 to the run's length: 0 and 4 are refused on the run of three, and 3 is
    // accepted, with code 0 standing for no error raised.
    const Case cases[] = {
        {"segment 0", [&] { du111_(line.block.data(), line.block.data() + 3, &zero, &one, out); },
         HOST_ERR_BAD_ARGUMENT},
        {"segment past", [&] { du111_(line.block.data(), line.block.data() + 3, &four, &one, out); },
         HOST_ERR_BAD_ARGUMENT},
        {"segment last", [&] { du111_(line.block.data(), line.block.data() + 3, &three, &one, out); }, 0},
        {"mode 3", [&] { du111_(line.block.data(), line.block.data() + 3, &one, &three, out); }, HOST_ERR_BAD_ARGUMENT},
        {"line of an arc", [&] { du111_(arc.block.data(), arc.block.data() + 3, &one, &one, out); },
         HOST_ERR_BAD_ARGUMENT},
        {"arc of a line", [&] { es2622_(line.block.data(), line.block.data() + 4, &one, out); }, HOST_ERR_BAD_ARGUMENT},
        {"arc segment past", [&] { es2622_(arc.block.data(), arc.block.data() + 4, &three, out); },
         HOST_ERR_BAD_ARGUMENT},
        {"another annotation's block", [&] { next(note_, all, foreign); }, HOST_ERR_BAD_ARGUMENT},
        {"blocks past the note's", [&] { next(note_, all, past); }, HOST_ERR_BAD_ARGUMENT},
        {"no datum type", [&] { next(note_, all, wrong_type); }, HOST_ERR_BAD_ARGUMENT},
        {"a line", [&] { next(model_line, all, Walked{}); }, HOST_ERR_WRONG_CLASS},
        {"no object", [&] { next(0, all, Walked{}); }, HOST_ERR_DEAD_TAG},
        {"null mask",
         [&] {
             // next() takes the mask as an array reference and cannot pass null, so this case
             // makes the call itself.
             Walked w;
             unsigned int t = note_;
             DRF_ask_ann_data(&t, nullptr, &w.flag, w.block.data(), &w.type, &w.form, &w.segments, w.origin.data(),
                              &w.radius_angle);
         },
         HOST_ERR_NULL_ARGUMENT},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(raised(c.call), c.code) << c.name;
}

}  // namespace

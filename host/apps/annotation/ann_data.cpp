// Annotation data (ann_data.h): the walk over an annotation's lines, arcs
// and arrows, and the ends and angles of their segments, read from the
// annotation service's blocks.
#include "host/apps/annotation/ann_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;

// The words of the data block.
enum Word {
    kAnnotation = 0,
    kType = 1,
    kIdentifier = 2,
    kLineFirst = 3,
    // Word 4 has two readings, chosen by kType: the count of a line's run, or the first block of
    // an arc's run. A reader has to look at the type before using it.
    kLineCount = 4,
    kArcFirst = 4,
    kArcCount = 5,
    kArrow = 6,
    kPlace = 7,
};

// A copy of one line element. The block handed to a visitor is a local of the service's loop, so
// what is needed later must be copied out.
struct LineBlock {
    int id = 0;
    std::array<double, 6> ends{};
};
struct ArcBlock {
    int id = 0;
    std::array<double, 3> geometry{};  // centre x, y, radius
    std::array<double, 2> angles{};
};

// Visitor for the line elements; `data` is the vector that line_blocks passes through the service
// untouched.
void collect_line(unsigned int, int, const void* block, int, void* data) {
    const auto* b = static_cast<const ANN_line_block_t*>(block);
    LineBlock l;
    l.id = b->id;
    std::copy(b->ends, b->ends + 6, l.ends.begin());
    static_cast<std::vector<LineBlock>*>(data)->push_back(l);
}

void collect_arc(unsigned int, int, const void* block, int, void* data) {
    const auto* b = static_cast<const ANN_arc_block_t*>(block);
    ArcBlock c;
    c.id = b->id;
    std::copy(b->geometry, b->geometry + 3, c.geometry.begin());
    std::copy(b->angles, b->angles + 2, c.angles.begin());
    static_cast<std::vector<ArcBlock>*>(data)->push_back(c);
}

// Reads the line blocks afresh in the annotation's order. The positions in this vector, plus one,
// are what a data block stores, so the order must stay the service's own.
std::vector<LineBlock> line_blocks(unsigned int annotation) {
    std::vector<LineBlock> out;
    ANN_for_all_elements_of_type(annotation, ANN_LINE_BLOCK, collect_line, &out);
    return out;
}

std::vector<ArcBlock> arc_blocks(unsigned int annotation) {
    std::vector<ArcBlock> out;
    ANN_for_all_elements_of_type(annotation, ANN_ARC_BLOCK, collect_arc, &out);
    return out;
}

// The length of the run of blocks of one identifier starting at `first`
// (from 0).
template <class Block>
int run_length(const std::vector<Block>& blocks, std::size_t first) {
    // `first` must be a valid index, since the block there counts as one without a test.
    // Identifiers 5, 5, 7 give 2 from index 0 and 1 from index 2; equal identifiers that are not
    // neighbours form separate runs.
    std::size_t n = 1;
    while (first + n < blocks.size() && blocks[first + n].id == blocks[first].id) ++n;
    return static_cast<int>(n);
}

void need_annotation(const Call& call, unsigned int t) {
    const objects::Object& o = call.live(t);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is of type %d, no annotation", t, o.type);
}

// What the walk answers for one datum.
struct Datum {
    // The defaults are the answer for "no datum": type 0 and zero outputs.
    std::array<int, ANN_DATA_SIZE> words{};
    int type = 0, form = 0, segments = 0;
    std::array<double, 3> origin{0, 0, 0};
    double radius_angle = 0;
};

// Slack for two comparisons: the distance between segment ends, and the sweep in radians that
// counts as a whole turn.
constexpr double kJoin = 1e-9;
constexpr double kTurn = 2 * std::numbers::pi;

// Describes the run starting at `first`, which must be the first block of its run, or the segment
// count comes out short.
Datum line_datum(const std::vector<LineBlock>& blocks, std::size_t first) {
    Datum d;
    const int n = run_length(blocks, first);
    d.type = ANN_DATA_LINE;
    d.segments = n;
    d.form = 1;
    for (int k = 1; k < n; ++k) {
        const auto& prev = blocks[first + static_cast<std::size_t>(k) - 1].ends;
        const auto& next = blocks[first + static_cast<std::size_t>(k)].ends;
        // The gap is measured from the end of one segment to the start of the next, so segments
        // that touch but are stored in reverse count as apart. One gap is enough for form 2.
        if (std::hypot(next[0] - prev[3], next[1] - prev[4], next[2] - prev[5]) > kJoin) d.form = 2;
    }
    const auto& e = blocks[first].ends;
    d.origin = {e[0], e[1], e[2]};
    // The direction is that of the first segment in x and y; z plays no part, and a segment of no
    // length gives 0.
    d.radius_angle = std::atan2(e[4] - e[1], e[3] - e[0]);
    d.words[kIdentifier] = blocks[first].id;
    // Stored from 1. A run of three blocks starting at index 2 gives words 3 and 3.
    d.words[kLineFirst] = static_cast<int>(first) + 1;
    d.words[kLineCount] = n;
    return d;
}

Datum arc_datum(const std::vector<ArcBlock>& blocks, std::size_t first) {
    Datum d;
    const int n = run_length(blocks, first);
    d.type = ANN_DATA_ARC;
    d.segments = n;
    d.form = 1;
    for (int k = 0; k < n; ++k) {
        const auto& a = blocks[first + static_cast<std::size_t>(k)].angles;
        // The absolute value lets a turn run either way: 0 to 2 pi and 2 pi to 0 both give form 2.
        if (std::abs(a[1] - a[0]) >= kTurn - kJoin) d.form = 2;
    }
    const auto& g = blocks[first].geometry;
    d.origin = {g[0], g[1], 0};
    d.radius_angle = g[2];
    d.words[kIdentifier] = blocks[first].id;
    d.words[kArcFirst] = static_cast<int>(first) + 1;
    d.words[kArcCount] = n;
    return d;
}

// Gets the arrow through es2644_, whose selector is read as a tag from its first bytes. `arrow`
// counts from 1; the segment count stays 0.
Datum arrow_datum(unsigned int annotation, int arrow) {
    const unsigned int selector[1] = {annotation};
    int ints[ANN_ARROW_INTS] = {};
    double reals[ANN_ARROW_REALS] = {};
    es2644_(selector, &arrow, ints, reals);
    Datum d;
    d.type = ANN_DATA_ARROW;
    d.form = ints[0];
    // The reals come as x, y, direction, z, hence the jump from index 1 to 3.
    d.origin = {reals[0], reals[1], reals[3]};
    d.radius_angle = reals[2];
    d.words[kIdentifier] = ints[1];
    d.words[kArrow] = arrow;
    return d;
}

// Where the walk goes on: the next line block, arc block and arrow (from
// 0) not yet walked.
struct Place {
    // An index equal to the number of blocks or arrows means that kind is used up.
    std::size_t line = 0, arc = 0;
    int arrow = 0;
};

[[noreturn]] void stale(const Call& call) { call.fail(HOST_ERR_BAD_ARGUMENT, "the data block describes no datum"); }

// The place after the datum the block describes.
Place after(const Call& call, const int* block, std::size_t lines, std::size_t arcs, int arrows) {
    Place p;
    // Checks a run and answers the index just behind it: first 3, count 2 needs at least four
    // blocks and gives 4. The test for first below 1 comes first, so the unsigned conversion never
    // sees a negative number.
    const auto within = [&](int first, int count, std::size_t n) {
        if (first < 1 || count < 1 || static_cast<std::size_t>(first - 1) + static_cast<std::size_t>(count) > n)
            stale(call);
        return static_cast<std::size_t>(first - 1 + count);
    };
    switch (block[kType]) {
        case 0: return {lines, arcs, arrows};  // the walk was over
        // Arc and arrow stay at 0, as these kinds follow the lines.
        case ANN_DATA_LINE: p.line = within(block[kLineFirst], block[kLineCount], lines); break;
        case ANN_DATA_ARC:
            // Lines are marked as used up, so a search mask changed between calls cannot lead the
            // walk back to them.
            p.line = lines;
            p.arc = within(block[kArcFirst], block[kArcCount], arcs);
            break;
        case ANN_DATA_ARROW:
            if (block[kArrow] < 1 || block[kArrow] > arrows) stale(call);
            // The arrow number counts from 1, so it is also the index from 0 of the arrow that
            // follows.
            p.line = lines, p.arc = arcs, p.arrow = block[kArrow];
            break;
        default: stale(call);
    }
    return p;
}

// The segment's blocks: the datum's part (first block, count), checked
// against the block, the segment and the annotation's blocks.
std::size_t segment_block(const Call& call, const int* block, const int* part, int type, int segment, std::size_t n) {
    // The type is tested before the part is used, because the words for lines and arcs overlap.
    if (block[kType] != type)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the data block describes a datum of type %d", block[kType]);
    if (segment < 1 || segment > part[1]) call.fail(HOST_ERR_BAD_ARGUMENT, "segment %d of %d", segment, part[1]);
    // Both numbers count from 1: first block 3 and segment 2 give index 3. Widening to long comes
    // before the sum.
    const long index = static_cast<long>(part[0]) - 1 + segment - 1;
    if (part[0] < 1 || index >= static_cast<long>(n)) stale(call);
    return static_cast<std::size_t>(index);
}

}  // namespace
}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

void DRF_ask_ann_data(unsigned int* annotation, const int* search_mask, int* cycle_flag, int* ann_data, int* data_type,
                      int* data_form, int* num_segments, double origin[3], double* radius_angle) {
    auto call = HOST_ENTRY(annotation, search_mask, cycle_flag, ann_data);
    call.need(annotation, "the annotation"), call.need(search_mask, "the search mask");
    call.need(cycle_flag, "the cycle flag"), call.need(ann_data, "the data block");
    call.need(data_type, "the type output"), call.need(data_form, "the form output");
    call.need(num_segments, "the segment count output"), call.need(origin, "the origin output");
    call.need(radius_angle, "the radius output");
    const unsigned int t = *annotation;
    han::need_annotation(call, t);
    // With a cycle flag of 0 the data block is not read, so a caller may start with it unset.
    if (*cycle_flag != 0 && static_cast<unsigned int>(ann_data[han::kAnnotation]) != t)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the data block is of another annotation");

    // Blocks are read again at each call, as the walk keeps its state in the caller's data block
    // alone. That block holds positions, so edits to the annotation between calls can change what
    // they refer to.
    const std::vector<han::LineBlock> lines = han::line_blocks(t);
    const std::vector<han::ArcBlock> arcs = han::arc_blocks(t);
    const int arrows = ANN_ARROW_ask_num_arrows(t);
    han::Place p = *cycle_flag == 0 ? han::Place{} : han::after(call, ann_data, lines.size(), arcs.size(), arrows);
    const int place = *cycle_flag == 0 ? 0 : ann_data[han::kPlace];

    han::Datum d;  // none: the walk is over
    // The order of these branches is the order of the walk. A kind left out by the mask falls
    // through to the next one.
    if (search_mask[0] != 0 && p.line < lines.size()) d = han::line_datum(lines, p.line);
    else if (search_mask[1] != 0 && p.arc < arcs.size()) d = han::arc_datum(arcs, p.arc);
    else if (search_mask[2] != 0 && p.arrow < arrows) d = han::arrow_datum(t, p.arrow + 1);

    // The annotation is written even when the walk is over; the place in the walk is filled in for
    // a datum alone.
    d.words[han::kAnnotation] = static_cast<int>(t);
    d.words[han::kType] = d.type;
    if (d.type != 0) d.words[han::kPlace] = place + 1;
    // All words are replaced, so nothing of the previous datum is left behind.
    std::copy(d.words.begin(), d.words.end(), ann_data);
    *cycle_flag = d.type != 0 ? 1 : 0;
    *data_type = d.type;
    *data_form = d.form;
    *num_segments = d.segments;
    std::copy(d.origin.begin(), d.origin.end(), origin);
    *radius_angle = d.radius_angle;
}

void du111_(const int* ann_data, const int* line_part, const int* segment, const int* mode, double* ends) {
    auto call = HOST_ENTRY(ann_data, segment, mode, ends);
    call.need(ann_data, "the data block"), call.need(line_part, "the line's words");
    call.need(segment, "the segment"), call.need(mode, "the mode"), call.need(ends, "the ends output");
    // The mode is checked early because it decides whether four or six reals are written to
    // `ends`.
    if (*mode != 1 && *mode != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", *mode);
    const unsigned int t = static_cast<unsigned int>(ann_data[han::kAnnotation]);
    han::need_annotation(call, t);
    const std::vector<han::LineBlock> lines = han::line_blocks(t);
    // The reference points into `lines`, which has to live until the copy below is done.
    const std::array<double, 6>& e =
        lines[han::segment_block(call, ann_data, line_part, ANN_DATA_LINE, *segment, lines.size())].ends;
    if (*mode == 1) {
        // Drops both z values: entries 0, 1, 3 and 4 of the six.
        const double out[4] = {e[0], e[1], e[3], e[4]};
        std::copy(out, out + 4, ends);
    } else {
        std::copy(e.begin(), e.end(), ends);
    }
}

// The arc counterpart of du111_: the annotation comes from the data block, the run from
// `arc_part`, and segment_block checks one against the other.
void es2622_(const int* ann_data, const int* arc_part, const int* segment, double angles[2]) {
    auto call = HOST_ENTRY(ann_data, arc_part, segment, angles);
    call.need(ann_data, "the data block"), call.need(arc_part, "the arc's words");
    call.need(segment, "the segment"), call.need(angles, "the angles output");
    const unsigned int t = static_cast<unsigned int>(ann_data[han::kAnnotation]);
    han::need_annotation(call, t);
    const std::vector<han::ArcBlock> arcs = han::arc_blocks(t);
    const std::array<double, 2>& a =
        arcs[han::segment_block(call, ann_data, arc_part, ANN_DATA_ARC, *segment, arcs.size())].angles;
    angles[0] = a[0];
    angles[1] = a[1];
}

}  // extern "C"

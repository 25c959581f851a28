// Tool paths: the allocator's pools and checks, events and who owns them,
// the output of events to an operation's path and its undo, and the
// reading of a path's motions (points, length, box).
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/machining/cam_path.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_path_test {

// Sets up an operation with an empty path and the target that its output context names. Tests
// build events with the helpers, send them through out(), and read the path back by the
// operation's tag. Block counts before and after show who owns what.
class CamPath : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        const unsigned int tmpl = OPT_ask_template(opt(), "mill_planar", "PLANAR_MILL", cls().opr);
        ASSERT_NE(tmpl, 0u);
        op_ = PARAM_create_object(ptr(tmpl), "OP1");
        ASSERT_NE(op_, nullptr);
        op_tag_ = OM_ask_object_tag(op_);
        MF_output_context_t ctx{};
        // The target is taken from the context rather than assumed, and out() sends events to it.
        OPR_ask_output_context(op_, &ctx);
        target_ = ctx.target;
    }

    // Whoever calls this must either release the block or hand it to a path inside an event.
    static void* block(int size) { return CMEM_private_alloc_persistent(1, static_cast<size_t>(size), __LINE__, "path_test"); }
    static void release(void* b) { CMEM_private_delete_object(b, __LINE__, "path_test"); }

    // An event of a kind with a block of the kind's size, its bytes `fill`.
    static CEVENT_t event_of(int kind, unsigned char fill = 0) {
        // An event costs two live blocks, this one for the data and one for the event itself. The
        // block counts in the tests below rest on that: two events are four blocks.
        void* data = block(CEVENT_kind_size(kind));
        std::memset(data, fill, static_cast<size_t>(CEVENT_kind_size(kind)));
        CEVENT_t e = CEVENT_create_event();
        CEVENT_set_event(e, kind, data);
        return e;
    }
    // A motion to `end` of a type; an arc when `axis` is not zero.
    static CEVENT_t motion(const double (&end)[3], int type, const double (&centre)[3] = {0, 0, 0},
                           const double (&axis)[3] = {0, 0, 0}, double radius = 0, double feed = 250) {
        CEVENT_t e = event_of(CEVENT_KIND_MOTION);
        auto* d = static_cast<unsigned char*>(CEVENT_ask_data(e, CEVENT_KIND_MOTION));
        const double tool_axis[3] = {0, 0, 1};
        // Fields are copied to byte offsets in the 328-byte block. Each triple takes 24 bytes, so
        // the end point fills 56 to 79, the tool axis 80 to 103, the centre 104 to 127 and the arc
        // axis 128 to 151. What is not written stays zero from event_of.
        std::memcpy(d + 56, end, sizeof end);
        std::memcpy(d + 80, tool_axis, sizeof tool_axis);
        std::memcpy(d + 104, centre, sizeof centre);
        std::memcpy(d + 128, axis, sizeof axis);
        std::memcpy(d + 152, &radius, sizeof radius);
        std::memcpy(d + 168, &feed, sizeof feed);
        std::memcpy(d + 176, &type, sizeof type);
        // Marks the motion as taken; a motion with 0 here is passed over when points, lengths and
        // boxes are read.
        d[201] = 1;
        return e;
    }
    void out(CEVENT_t e) const { MF_output_event(e, target_); }
    int count() const { return CAM_PATH_ask_event_count(op_tag_); }
    static long cmem() { return CMEM_ask_live_blocks(); }

    void* op_ = nullptr;
    unsigned int op_tag_ = 0;
    void* target_ = nullptr;
};

// ---- allocator ---------------------------------------------------------------

TEST_F(CamPath, PoolsAndSizesAtTheirLimits) {
    const long before = cmem();
    const std::size_t host_before = host::control::live_blocks();
    struct Case {
        int pool;
        size_t size;
        int code;
    };
    // Pools 1 to 15 are accepted at both ends, while 0, 16 and -1 are refused. In a good pool a
    // size of 0 is refused and 1 is enough.
    const Case cases[] = {{0, 8, HOST_ERR_BAD_ARGUMENT},  {1, 8, 0},  {15, 8, 0},
                          {16, 8, HOST_ERR_BAD_ARGUMENT}, {-1, 8, HOST_ERR_BAD_ARGUMENT},
                          {3, 0, HOST_ERR_BAD_ARGUMENT},  {3, 1, 0}};
    std::vector<void*> made;
    for (const Case& c : cases) {
        // Stays null when the call raises, since the assignment is then never reached. Only the
        // three accepted cases end up in `made`.
        void* b = nullptr;
        EXPECT_EQ(raised([&] { b = CMEM_private_alloc_persistent(c.pool, c.size, __LINE__, "path_test"); }), c.code)
            << c.pool << " " << c.size;
        if (b) made.push_back(b);
    }
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(cmem(), before + 3);
    EXPECT_EQ(host::control::live_blocks(), host_before + 3);  // blocks of the host's memory service
    for (void* b : made) release(b);
    EXPECT_EQ(cmem(), before);
    EXPECT_EQ(host::control::live_blocks(), host_before);
}

TEST_F(CamPath, DeleteRefusesWhatIsNoBlockOfTheAllocator) {
    int on_stack = 0;
    // A live heap block, but from the general allocator: it must be refused by the delete under
    // test and goes back through SM_free.
    void* general = SM_alloc(16);
    void* b = block(16);
    EXPECT_EQ(raised([&] { release(&on_stack); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { release(general); }), HOST_ERR_BAD_ARGUMENT);
    // Null is accepted and does nothing, unlike a pointer the allocator does not know.
    EXPECT_EQ(raised([&] { release(nullptr); }), 0);
    EXPECT_EQ(raised([&] { release(b); }), 0);
    EXPECT_EQ(raised([&] { release(b); }), HOST_ERR_BAD_ARGUMENT);  // twice
    SM_free(general);
}

TEST_F(CamPath, TheOptListsAreBlocksOfTheAllocator) {
    const long before = cmem();
    int n = 0;
    char** names = nullptr;
    OPT_ask_types(opt(), &n, &names);
    ASSERT_GT(n, 1);
    // Each of the n names is a block, and the array that holds them is one more. The caller frees
    // them all, names first, because their pointers are read from the array.
    EXPECT_EQ(cmem(), before + n + 1);
    for (int i = 0; i < n; ++i) release(names[i]);
    release(names);
    EXPECT_EQ(cmem(), before);
}

// ---- events --------------------------------------------------------------------

TEST_F(CamPath, KindSizes) {
    // The known kinds are tested beside their neighbours: 99 and 101 around the motion kind, 204
    // just below 205 and 240 just above 239. An unknown kind has size 0 and raises nothing.
    const std::pair<int, int> sizes[] = {{100, 328}, {205, 160}, {206, 112}, {209, 128}, {210, 116},
                                         {220, 96},  {227, 144}, {230, 96},  {239, 104}, {99, 0},
                                         {101, 0},   {204, 0},   {240, 0},   {0, 0}};
    for (auto [kind, size] : sizes) EXPECT_EQ(CEVENT_kind_size(kind), size) << kind;
}

TEST_F(CamPath, SetEventChecksKindAndBlock) {
    CEVENT_t e = CEVENT_create_event();
    EXPECT_EQ(CEVENT_ask_kind(e), 0);
    // Kind 205 needs 160 bytes, so this block is one short and the next one fits exactly.
    void* small = block(159);
    void* fits = block(160);
    void* other = block(160);
    // Big enough for the kind, so it is refused for where it comes from and not for its size.
    int local[64] = {};
    struct Case {
        const char* what;
        int kind;
        void* data;
        int code;
    };
    // The cases run in order on one event. The refused ones leave it unchanged; the last two
    // succeed in turn, so the event ends with kind 239 and `other`. That kind needs 104 bytes and
    // the block has 160, which is allowed.
    const Case cases[] = {
        {"a block one byte short", 205, small, HOST_ERR_BAD_ARGUMENT},
        {"an unknown kind", 204, fits, HOST_ERR_BAD_ARGUMENT},
        {"a block of no allocator", 205, local, HOST_ERR_BAD_ARGUMENT},
        {"an event as data", 205, e, HOST_ERR_BAD_ARGUMENT},
        {"no block", 205, nullptr, HOST_ERR_NULL_ARGUMENT},
        {"a block of the kind's size", 205, fits, 0},
        {"a larger block for a smaller kind", 239, other, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raised([&] { CEVENT_set_event(e, c.kind, c.data); }), c.code) << c.what;
    EXPECT_EQ(CEVENT_ask_kind(e), 239);
    EXPECT_EQ(CEVENT_ask_data(e, 239), other);
    // `fits` was parted from the event when `other` took its place: another
    // event may take it, but not `other`.
    CEVENT_t f = CEVENT_create_event();
    // A data block belongs to one event at a time, and `other` is still attached to `e`.
    EXPECT_EQ(raised([&] { CEVENT_set_event(f, 239, other); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { CEVENT_set_event(f, 205, fits); }), 0);
    EXPECT_EQ(raised([&] { CEVENT_set_event(nullptr, 205, fits); }), HOST_ERR_NULL_ARGUMENT);
    // A live block of the allocator that was never made as an event counts as a dead event, not as
    // a bad argument.
    EXPECT_EQ(raised([&] { CEVENT_set_event(reinterpret_cast<CEVENT_t>(small), 205, fits); }), HOST_ERR_DEAD_TAG);
    // Freeing an event and freeing its data are separate steps. Data blocks may go first here
    // because no path holds these events.
    for (void* b : {small, fits, other, static_cast<void*>(e), static_cast<void*>(f)}) release(b);
}

TEST_F(CamPath, AskDataOfAnotherKindOrNoData) {
    CEVENT_t e = CEVENT_create_event();
    EXPECT_EQ(raised([&] { CEVENT_ask_data(e, 0); }), HOST_ERR_BAD_ARGUMENT);  // no data yet
    EXPECT_EQ(raised([&] { MCE_init_event(e); }), HOST_ERR_BAD_ARGUMENT);
    void* d = block(92);
    CEVENT_set_event(e, 213, d);
    EXPECT_EQ(CEVENT_ask_data(e, 213), d);
    EXPECT_EQ(raised([&] { CEVENT_ask_data(e, 214); }), HOST_ERR_BAD_ARGUMENT);
    // Freeing the data block parts it from the event: no data any more.
    release(d);
    EXPECT_EQ(raised([&] { CEVENT_ask_data(e, 213); }), HOST_ERR_BAD_ARGUMENT);
    // An event whose data was freed is back to having none, so the path refuses it and it remains
    // the caller's to release.
    EXPECT_EQ(raised([&] { out(e); }), HOST_ERR_BAD_ARGUMENT);
    release(e);
    EXPECT_EQ(raised([&] { CEVENT_ask_kind(e); }), HOST_ERR_DEAD_TAG);
}

TEST_F(CamPath, InitClearsTheKindsBytesAndSetsItsDefaults) {
    // A block larger than the kind's: bytes past the kind's size stay.
    void* d = block(100);
    // The kind's size is 92, so the block has 8 bytes more than the kind uses. The fill makes both
    // the cleared bytes and the untouched ones visible.
    std::memset(d, 0xAB, 100);
    CEVENT_t e = CEVENT_create_event();
    CEVENT_set_event(e, 213, d);
    MCE_init_event(e);
    const auto* bytes = static_cast<const unsigned char*>(d);
    for (int i = 0; i < 92; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (int i = 92; i < 100; ++i) EXPECT_EQ(bytes[i], 0xAB) << i;

    // Filled with a nonzero byte, so that every zero found afterwards was written by the init
    // call.
    CEVENT_t m = event_of(CEVENT_KIND_MOTION, 0x5C);
    MCE_init_event(m);
    const auto* mb = static_cast<const unsigned char*>(CEVENT_ask_data(m, CEVENT_KIND_MOTION));
    double axis[3];
    std::memcpy(axis, mb + 80, sizeof axis);
    EXPECT_EQ(axis[0], 0.0);
    EXPECT_EQ(axis[1], 0.0);
    EXPECT_EQ(axis[2], 1.0);
    EXPECT_EQ(mb[201], 1);
    // Counting the nonzero bytes proves that the tool axis and byte 201 are the only defaults set,
    // without naming every other field.
    int nonzero = 0;
    for (int i = 0; i < 328; ++i) nonzero += mb[i] != 0;
    EXPECT_EQ(nonzero, 3);  // the two bytes of 1.0's exponent and byte 201
    // The whole list is evaluated before the loop starts, so the motion's data is asked for while
    // its event is still alive.
    for (void* b : {d, static_cast<void*>(e), CEVENT_ask_data(m, CEVENT_KIND_MOTION), static_cast<void*>(m)}) release(b);
}

TEST_F(CamPath, AHeldEventIsThePathsOnly) {
    CEVENT_t e = event_of(215);
    // Fetched before the output, to try freeing the data directly and to check later that the path
    // still uses the same block.
    void* d = CEVENT_ask_data(e, 215);
    out(e);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(raised([&] { release(e); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { release(d); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { out(e); }), HOST_ERR_BAD_ARGUMENT);  // twice
    void* spare = block(88);
    EXPECT_EQ(raised([&] { CEVENT_set_event(e, 215, spare); }), HOST_ERR_BAD_ARGUMENT);
    // The refused block was not taken over, so it still has to be freed here.
    release(spare);
    EXPECT_EQ(raised([&] { MCE_init_event(e); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(CEVENT_ask_data(e, 215), d);  // still readable
}

TEST_F(CamPath, OutputChecksItsTarget) {
    const unsigned int setup = SETUP_ask_current_setup();
    MF_output_context_t ctx{};
    EXPECT_EQ(raised([&] { OPR_ask_output_context(ptr(setup), &ctx); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { OPR_ask_output_context(op_, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { OPR_ask_output_context(op_, &ctx); }), 0);
    EXPECT_EQ(ctx.operation, op_tag_);
    CEVENT_t e = event_of(212);
    // Taken after the event was made, so it includes the event's two blocks. They must survive
    // each refusal and go only when the caller releases them, which gives the drop of 2 below.
    const long before = cmem();
    EXPECT_EQ(raised([&] { MF_output_event(e, ptr(setup)); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { MF_output_event(e, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { MF_output_event(nullptr, target_); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(cmem(), before);  // refused: still the caller's, to free
    EXPECT_EQ(count(), 0);
    int n = -1;
    // Starts as a non-null pointer, and n as -1, so that the 0 and null expected of an empty path
    // must have been written by the call.
    CAM_path_point_t* none = reinterpret_cast<CAM_path_point_t*>(&n);
    CAM_PATH_ask_points(op_tag_, &n, &none);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(none, nullptr);
    release(CEVENT_ask_data(e, 212));
    release(e);
    EXPECT_EQ(cmem(), before - 2);
    EXPECT_EQ(raised([&] { CAM_PATH_ask_event_count(setup); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { CAM_PATH_ask_event_count(0); }), HOST_ERR_DEAD_TAG);
}

TEST_F(CamPath, EventsReachThePathInOrder) {
    // Not in ascending order, so a path that sorted by kind would fail.
    const int kinds[] = {227, 205, CEVENT_KIND_MOTION, 238};
    for (int i = 0; i < 4; ++i) out(event_of(kinds[i], static_cast<unsigned char>(0x10 + i)));
    ASSERT_EQ(count(), 4);
    for (int i = 0; i < 4; ++i) {
        int kind = 0, size = 0;
        const void* data = nullptr;
        CAM_PATH_ask_event(op_tag_, i, &kind, &data, &size);
        EXPECT_EQ(kind, kinds[i]);
        EXPECT_EQ(size, CEVENT_kind_size(kinds[i]));
        // Each event has its own fill, 0x10 to 0x13. Looking at the last byte shows that the block
        // was kept to its full size and belongs to the right event.
        EXPECT_EQ(static_cast<const unsigned char*>(data)[size - 1], 0x10 + i);
    }
    int kind = 0, size = 0;
    const void* data = nullptr;
    // Valid indices run from 0 to count - 1, so 4 is the first one past the end.
    EXPECT_EQ(raised([&] { CAM_PATH_ask_event(op_tag_, 4, &kind, &data, &size); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { CAM_PATH_ask_event(op_tag_, -1, &kind, &data, &size); }), HOST_ERR_BAD_ARGUMENT);
}

// ---- ownership under undo --------------------------------------------------------

TEST_F(CamPath, AnUndoPastOutputsFreesTheirBlocks) {
    out(event_of(206));  // before the mark: stays
    const long before = cmem();
    const std::size_t host_before = host::control::live_blocks();
    int status = 0;
    // Set after the first output, so the undo must keep that event and drop the two that follow.
    const unsigned int mark = UNDO_JQ_set_mark(1, "outputs", &status);
    ASSERT_NE(mark, 0u);
    out(event_of(207));
    out(motion({1, 2, 3}, CAM_MOTION_RAPID));
    // Two events of two blocks each. The undo has to free all four itself, as the caller no longer
    // owns them.
    EXPECT_EQ(cmem(), before + 4);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(cmem(), before);
    EXPECT_EQ(host::control::live_blocks(), host_before);
    UNDO_JQ_delete_mark(mark, nullptr);
}

// A long path, each event output under a mark of its own as the builders
// do: undoing to a mark anywhere (inside a chunk of events the undo copies
// share, at its end, in the open one) leaves the events before it in
// order and frees the rest; redoing the outputs afterwards gives them
// again.
TEST_F(CamPath, ALongPathUndoneToEachOfItsMarks) {
    const long before = cmem();
    std::vector<unsigned int> marks;
    const int n = 700;
    const auto output_from = [&](int first) {
        for (int i = first; i < n; ++i) {
            int status = 0;
            // The mark is set before its event, so marks[i] stands for the path holding events 0
            // to i - 1, and undoing to marks[at] leaves exactly `at` events.
            marks.push_back(UNDO_JQ_set_mark(1, "event", &status));
            CEVENT_t e = event_of(206);
            // The event's number goes into its first bytes, which lets in_order check position and
            // content at once.
            std::memcpy(CEVENT_ask_data(e, 206), &i, sizeof i);
            out(e);
        }
    };
    const auto in_order = [&](int expected) {
        ASSERT_EQ(count(), expected);
        for (int i = 0; i < expected; ++i) {
            int kind = 0, size = 0, value = -1;
            const void* data = nullptr;
            CAM_PATH_ask_event(op_tag_, i, &kind, &data, &size);
            std::memcpy(&value, data, sizeof value);
            ASSERT_EQ(value, i);
        }
    };
    output_from(0);
    in_order(n);
    // Descending, since each undo shortens the path and only earlier marks remain. 512, 511, 256
    // and 255 sit on and just below multiples of 256; the others fall between.
    for (int at : {600, 512, 511, 300, 256, 255, 3}) {
        ASSERT_EQ(UNDO_JQ_undo_to_mark(marks[static_cast<std::size_t>(at)], nullptr), 0);
        // Drops the marks that no longer match an event and trims the list, so that index and
        // event number agree again when output_from(3) appends.
        for (std::size_t m = static_cast<std::size_t>(at); m < marks.size(); ++m) UNDO_JQ_delete_mark(marks[m], nullptr);
        marks.resize(static_cast<std::size_t>(at));
        in_order(at);
        EXPECT_EQ(cmem(), before + 2L * at) << at;
    }
    output_from(3);
    in_order(n);
    // The marks go first: while one remained, the deletion below could be undone and its blocks
    // would still be held.
    for (unsigned int m : marks) UNDO_JQ_delete_mark(m, nullptr);
    CAM_PATH_delete(op_tag_);
    EXPECT_EQ(cmem(), before);
}

TEST_F(CamPath, AnUndoBringsBackADeletedPathWithItsBytes) {
    out(event_of(221, 0x21));
    out(event_of(222, 0x22));
    const long before = cmem();
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "delete", &status);
    CAM_PATH_delete(op_tag_);
    EXPECT_EQ(count(), 0);
    // The count is unchanged although the path is empty, because the deleted events must stay
    // available to the mark.
    EXPECT_EQ(cmem(), before);  // the undo record holds them
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(count(), 2);
    int kind = 0, size = 0;
    const void* data = nullptr;
    CAM_PATH_ask_event(op_tag_, 1, &kind, &data, &size);
    EXPECT_EQ(kind, 222);
    EXPECT_EQ(static_cast<const unsigned char*>(data)[95], 0x22);
    // Deleted for good once no mark can bring it back.
    CAM_PATH_delete(op_tag_);
    // Deleting the path leaves its blocks alive while this mark exists. Removing the mark lets
    // both events go, two blocks each.
    UNDO_JQ_delete_mark(mark, nullptr);
    EXPECT_EQ(cmem(), before - 4);
}

TEST_F(CamPath, AnOperationThatDiesTakesItsPath) {
    out(event_of(216));
    out(event_of(231));
    const long before = cmem();
    host::objects::destroy(op_tag_);
    // The test sets no mark, so nothing keeps the two events and their four blocks go together
    // with the operation.
    EXPECT_EQ(cmem(), before - 4);
}

// ---- reading motions -----------------------------------------------------------------

TEST_F(CamPath, PointsLengthAndBoxOfLines) {
    // The first motion has no start point, so it adds no length. From its end the path goes down
    // 28, cuts 5 and then 12, and rises 40.
    out(motion({10, -4, 30}, CAM_MOTION_RAPID, {}, {}, 0, 0));
    out(event_of(213));  // no motion: passed over
    out(motion({10, -4, 2}, CAM_MOTION_ENGAGE));
    out(motion({13, 0, 2}, CAM_MOTION_CUT));      // 3-4-5
    out(motion({13, 0, -10}, CAM_MOTION_CUT));    // 12
    out(motion({13, 0, 30}, CAM_MOTION_RETRACT));
    CEVENT_t ignored = motion({99, 99, 99}, CAM_MOTION_CUT);
    // Clearing the flag takes this motion out of all the readings below. Otherwise its end at (99,
    // 99, 99) would change the cut length and box.
    static_cast<unsigned char*>(CEVENT_ask_data(ignored, CEVENT_KIND_MOTION))[201] = 0;  // not taken
    out(ignored);

    int n = 0;
    CAM_path_point_t* p = nullptr;
    CAM_PATH_ask_points(op_tag_, &n, &p);
    // Six motions were output, and the one not taken is missing.
    ASSERT_EQ(n, 5);
    EXPECT_EQ(p[2].point[0], 13.0);
    EXPECT_EQ(p[2].point[1], 0.0);
    EXPECT_EQ(p[2].axis[2], 1.0);
    EXPECT_EQ(p[2].motion_type, CAM_MOTION_CUT);
    // Counts all events of the path, not only motions: the rapid is 0, the passed-over 213 is 1,
    // the engage 2 and the first cut 3.
    EXPECT_EQ(p[2].event_index, 3);
    EXPECT_EQ(p[0].feed, 0.0);
    EXPECT_EQ(p[2].feed, 250.0);
    // The list of points comes from the general allocator, not from the one that holds events and
    // option lists.
    SM_free(p);

    EXPECT_DOUBLE_EQ(CAM_PATH_ask_length(op_tag_, CAM_MOTION_MASK(CAM_MOTION_CUT)), 17.0);
    EXPECT_DOUBLE_EQ(CAM_PATH_ask_length(op_tag_, CAM_MOTION_MASK(CAM_MOTION_ENGAGE)), 28.0);
    EXPECT_DOUBLE_EQ(CAM_PATH_ask_length(op_tag_, CAM_MOTION_ALL), 28.0 + 17.0 + 40.0);
    EXPECT_EQ(CAM_PATH_ask_length(op_tag_, CAM_MOTION_MASK(CAM_MOTION_STEPOVER)), 0.0);

    double box[6] = {};
    ASSERT_EQ(CAM_PATH_ask_box(op_tag_, CAM_MOTION_MASK(CAM_MOTION_CUT), box), 1);
    // Lowest x, y, z and then highest. A motion's box includes where it starts, so the end of the
    // engage, (10, -4, 2), counts although no cut ends there.
    const double cut_box[6] = {10, -4, -10, 13, 0, 2};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], cut_box[k]) << k;
    ASSERT_EQ(CAM_PATH_ask_box(op_tag_, CAM_MOTION_MASK(CAM_MOTION_RAPID), box), 1);
    const double rapid_box[6] = {10, -4, 30, 10, -4, 30};  // the first motion: its end only
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], rapid_box[k]) << k;
    // Sevens show that the box is left as it was when no motion matches and the call returns 0.
    double untouched[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(CAM_PATH_ask_box(op_tag_, CAM_MOTION_MASK(CAM_MOTION_STEPOVER), untouched), 0);
    EXPECT_EQ(untouched[0], 7.0);
}

TEST_F(CamPath, AnArcOf120DegreesOfRadius7p5) {
    // Centre (2, -3, 4), turning about +Z from 30 to 150 degrees: it passes
    // the top of its circle (90 degrees), which the box must hold.
    const double r = 7.5, pi = std::numbers::pi;
    const double cx = 2, cy = -3, cz = 4;
    const double start[3] = {cx + r * std::cos(pi / 6), cy + r * std::sin(pi / 6), cz};
    const double end[3] = {cx + r * std::cos(5 * pi / 6), cy + r * std::sin(5 * pi / 6), cz};
    out(motion({start[0], start[1], start[2]}, CAM_MOTION_RAPID));
    // The axis is not of unit length: only its direction may count. The sweep is 120 degrees, so
    // the length is 7.5 * 2 pi / 3 = 5 pi.
    out(motion({end[0], end[1], end[2]}, CAM_MOTION_CUT, {cx, cy, cz}, {0, 0, 2.5}, r));
    EXPECT_NEAR(CAM_PATH_ask_length(op_tag_, CAM_MOTION_MASK(CAM_MOTION_CUT)), 5 * pi, 1e-12);
    double box[6] = {};
    ASSERT_EQ(CAM_PATH_ask_box(op_tag_, CAM_MOTION_MASK(CAM_MOTION_CUT), box), 1);
    // Both ends lie at y = -3 + 3.75 = 0.75, while the top of the circle is at y = 4.5. A box made
    // from the ends alone would be flat in y.
    const double want[6] = {cx - r * std::cos(pi / 6), cy + r / 2, cz, cx + r * std::cos(pi / 6), cy + r, cz};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], want[k], 1e-12) << k;

    // Back from 150 to 30 degrees about +Z: the long way round (240
    // degrees) through 180, 270 and 360; and from 30 to 150 about -Z, the
    // same way back.
    const double round[6] = {cx - r, cy - r, cz, cx + r, cy + r / 2, cz};
    out(motion({start[0], start[1], start[2]}, CAM_MOTION_STEPOVER, {cx, cy, cz}, {0, 0, 1}, r));
    // Starts where the stepover ended, at 30 degrees. The reversed axis makes it turn the other
    // way over the same 240 degrees, so both motions must give 10 pi and the same box. Their
    // different types let the mask pick each one out.
    out(motion({end[0], end[1], end[2]}, CAM_MOTION_RETRACT, {cx, cy, cz}, {0, 0, -3}, r));
    for (int type : {CAM_MOTION_STEPOVER, CAM_MOTION_RETRACT}) {
        EXPECT_NEAR(CAM_PATH_ask_length(op_tag_, CAM_MOTION_MASK(type)), 10 * pi, 1e-12) << type;
        ASSERT_EQ(CAM_PATH_ask_box(op_tag_, CAM_MOTION_MASK(type), box), 1);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], round[k], 1e-12) << type << " " << k;
    }
}

TEST_F(CamPath, AFullCircleAndAHelix) {
    // Start and end that coincide: one full turn; a rise of 6 along the axis
    // over a half turn of radius 4: sqrt((4 pi)^2 + 6^2).
    const double pi = std::numbers::pi;
    out(motion({5, 0, 0}, CAM_MOTION_RAPID));
    // Starts at angle 0 of the circle around (1, 0, 0) and ends in the same place. Equal ends with
    // an axis mean a whole turn of 2 pi * 4, not a length of zero.
    out(motion({5, 0, 0}, CAM_MOTION_CUT, {1, 0, 0}, {0, 0, 1}, 4));
    EXPECT_NEAR(CAM_PATH_ask_length(op_tag_, CAM_MOTION_MASK(CAM_MOTION_CUT)), 8 * pi, 1e-12);
    // Goes from angle 0 to 180 while z climbs from 0 to 6. The rise must not be taken as part of
    // the radius, which stays 4.
    out(motion({-3, 0, 6}, CAM_MOTION_ENGAGE, {1, 0, 0}, {0, 0, 1}, 4));
    EXPECT_NEAR(CAM_PATH_ask_length(op_tag_, CAM_MOTION_MASK(CAM_MOTION_ENGAGE)), std::hypot(4 * pi, 6.0), 1e-12);
    double box[6] = {};
    ASSERT_EQ(CAM_PATH_ask_box(op_tag_, CAM_MOTION_MASK(CAM_MOTION_ENGAGE), box), 1);
    // The quarter-turn point (1, 4, 3) sets the highest y, while the ends set x and z. Taking the
    // quarter point at the height of the start or the end would not change this box, since z
    // already runs from 0 to 6.
    const double want[6] = {-3, 0, 0, 5, 4, 6};  // the top of the circle at its height, 3 of 6
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], want[k], 1e-12) << k;
}

}  // namespace cam_path_test

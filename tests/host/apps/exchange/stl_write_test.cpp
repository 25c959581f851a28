// The host's STL library: loaded on first use, the files it makes (names,
// binary header and count, appending, text blocks), the count read back,
// the error log's walk with its related entries, and its refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/apps/exchange/stl_write.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"
#include "tests/support/scratch_dir.h"

namespace {

// Writes box and sheet bodies through the host's STL calls and checks what comes out in the files
// and the error log. Each test opens a file with sla111_open, hands its number to the fixture's
// write(), which runs one context of its own per call, and ends with sla111_close. The byte
// helpers then read the closed file from disk, so the stored count is checked apart from
// sla111_read_count, which asks through the open file. The error log collects entries only from
// the write() calls between hl_start_errlog and hl_end_errlog that these tests place around it.
std::vector<unsigned char> stlw_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts the count together from its four little-endian bytes at offset 80, right behind the header.
// A file shorter than 84 bytes has no whole count and gives 0xffffffff, which matches no count
// expected here.
std::uint32_t stlw_count_of(const std::vector<unsigned char>& b) {
    return b.size() < 84 ? 0xffffffffu
                         : std::uint32_t(b[80]) | std::uint32_t(b[81]) << 8 | std::uint32_t(b[82]) << 16 |
                               std::uint32_t(b[83]) << 24;
}

class StlWrite : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host::parts::set_work_part(host::parts::create("stlw_part"));
    }

    // Writes the bodies to the open file through a context of their own.
    static int write(int file, int kind, const std::vector<unsigned int>& bodies, int indicator = 0,
                     double tolerance = 0.05) {
        int context = 0, status = 0;
        // The interface takes its arguments by pointer, so even the constants need names. The same
        // call, sla199_, opens a context with 0 and closes it with 1.
        const int start = 0, end = 1, n = static_cast<int>(bodies.size()), zero = 0, form = 3;
        sla199_(&start, &context);
        sla114_(&context, &n, bodies.data(), &status);
        // EXPECT and not ASSERT: a fatal assertion returns without a value and would not compile
        // in a function that returns int.
        EXPECT_EQ(status, 0);
        // Binary output begins behind the 80-byte header, text at 0. These are the positions that
        // sla111_open reports, and they stay the same when the file is opened for appending.
        const int position[2] = {kind ? 0 : 80, 0};
        const double factor = 1.0, limit = 0.0;
        hl0895_(&zero, &zero, &file, &kind, position, &zero, &zero, &limit);
        hl080a_(&factor);
        hl0800_(&context, &form, &tolerance, &tolerance, &indicator, &zero, &status);
        // Runs whatever status the write gave, so a failed write leaves no context open. The
        // status returned is that of hl0800_, which has replaced the one from sla114_.
        sla199_(&end, &context);
        return status;
    }
    static unsigned int box(double x, double y, double z) {
        const double origin[3] = {x, y, z}, size[3] = {3, 4, 5};
        int body = 0;
        ZQ_BODY_make_block(origin, size, &body);
        return host::kernel::object_of(body);
    }

    kxtest::ScratchCwd dir_{"kx_stlw_"};
};

TEST_F(StlWrite, LoadedOnFirstUse) {
    EXPECT_EQ(host::exchange::stl_library_loads(), 0);
    // Starts at -1 so that the 0 expected below shows that the call set it, even for a file number
    // this test never opened.
    int count = -1;
    const int kind = 1, file = 99, position[2] = {0, 0};
    sla111_read_count(&kind, &file, position, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(host::exchange::stl_library_loads(), 1);
    hl_start_errlog();
    hl_end_errlog();
    EXPECT_EQ(host::exchange::stl_library_loads(), 1);  // loaded once
}

TEST_F(StlWrite, BinaryFileHeaderCountAndAppend) {
    const int create = 1, append = 2, binary = 0;
    int file = 0, position[2] = {-1, -1}, status = -1;
    sla111_open(&create, "parts", "a header", &binary, &file, position, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(position[0], 80);
    EXPECT_EQ(position[1], 0);
    ASSERT_EQ(write(file, binary, {box(1, 2, 3)}), 0);
    int count = 0;
    sla111_read_count(&binary, &file, position, &count);
    // A box has six rectangular faces of two triangles each, hence 12. The count is already right
    // while the file is still open.
    EXPECT_EQ(count, 12);
    sla111_close(&file, &status);
    ASSERT_EQ(status, 0);
    auto b = stlw_bytes("parts.stl");
    // 80 bytes of header, 4 of count and 50 for each triangle: 84 + 600 = 684.
    ASSERT_EQ(b.size(), 84u + 50 * 12);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 80), "a header" + std::string(72, ' '));
    EXPECT_EQ(stlw_count_of(b), 12u);

    // Appending keeps the header the file has: "other" is passed here, yet the file still begins
    // with "a header" at the end.
    sla111_open(&append, "parts", "other", &binary, &file, position, &status);
    ASSERT_EQ(status, 0);
    sla111_read_count(&binary, &file, position, &count);
    EXPECT_EQ(count, 12);
    ASSERT_EQ(write(file, binary, {box(10, 2, 3), box(20, 2, 3)}), 0);
    sla111_close(&file, &status);
    b = stlw_bytes("parts.stl");
    // The 12 triangles from before plus 24 for the two new boxes. The stored count has to grow
    // with the data.
    EXPECT_EQ(stlw_count_of(b), 36u);
    EXPECT_EQ(b.size(), 84u + 50 * 36);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "a header");

    // A file that is not binary STL is not appended to.
    std::ofstream("short.stl") << "solid short\n";
    sla111_open(&append, "short", nullptr, &binary, &file, position, &status);
    EXPECT_EQ(status, STLW_ERR_NOT_STL);
    // A refused open must not leave its file open.
    EXPECT_EQ(host::exchange::stl_open_files(), 0);
}

TEST_F(StlWrite, TextBlocksAndRefusals) {
    const int create = 1, text = 1;
    int file = 0, position[2], status = -1;
    sla111_open(&create, "plain", nullptr, &text, &file, position, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(position[0], 0);
    ASSERT_EQ(write(file, text, {box(1, 1, 1), box(9, 1, 1)}), 0);
    sla111_close(&file, &status);
    std::ifstream in("plain.txt");
    std::string word;
    int solids = 0, facets = 0, vertices = 0, ends = 0;
    // Compares whole words, so "endsolid" does not count as "solid". Two boxes give 2 solids, 24
    // facets and 72 vertices.
    while (in >> word) {
        solids += word == "solid";
        facets += word == "facet";
        vertices += word == "vertex";
        ends += word == "endsolid";
    }
    EXPECT_EQ(solids, 2);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(facets, 24);
    EXPECT_EQ(vertices, 72);

    const int bad_mode = 3;
    sla111_open(&bad_mode, "plain", nullptr, &text, &file, position, &status);
    EXPECT_EQ(status, STLW_ERR_BAD_MODE);
    sla111_open(&create, "", nullptr, &text, &file, position, &status);
    EXPECT_EQ(status, STLW_ERR_BAD_NAME);
    // The file was closed above and neither refused open gave a new one, so there is nothing to
    // close.
    sla111_close(&file, &status);
    EXPECT_EQ(status, STLW_ERR_NO_FILE);
    // Nothing to write: status 1; another form: 12.
    int context = 0;
    const int start = 0, end = 1, zero = 0, form = 3, other = 2;
    const double tol = 0.1;
    sla199_(&start, &context);
    hl0800_(&context, &form, &tol, &tol, &zero, &zero, &status);
    EXPECT_EQ(status, 1);
    hl0800_(&context, &other, &tol, &tol, &zero, &zero, &status);
    EXPECT_EQ(status, 12);
    sla199_(&end, &context);
    EXPECT_EQ(host::exchange::stl_open_contexts(), 0);
}

// A box below the origin logs kind 9 once; sheets log -17 as written and
// 16 when turned over; the walk gives every entry in order, then 0.
TEST_F(StlWrite, ErrorLogWalk) {
    const int create = 1, binary = 0;
    int file = 0, position[2], status = -1;
    sla111_open(&create, "log", nullptr, &binary, &file, position, &status);
    ASSERT_EQ(status, 0);
    hl_start_errlog();
    ASSERT_EQ(write(file, binary, {box(-1, 2, 3)}), 0);
    EXPECT_EQ(hl_ask_if_errors(), 1);
    EXPECT_EQ(hl_ask_if_nonerrors(), 0);
    int kind = 0;
    // Starts at 1 so that the 0 expected below is seen to be written by the call: this entry names
    // no object.
    unsigned int object = 1;
    double points[6];
    ASSERT_EQ(hl_next_error(&kind, &object, points), 1);
    EXPECT_EQ(kind, 9);
    EXPECT_EQ(object, 0u);
    EXPECT_EQ(hl_ask_if_related(), 1);
    EXPECT_EQ(hl_next_error(&kind, &object, points), 0);
    hl_end_errlog();
    EXPECT_EQ(hl_ask_if_errors(), 0);

    const double pts[12] = {0, 0, 2, 6, 0, 2, 0, 6, 2, 6, 6, 2};
    int sheet = 0;
    ZQ_BODY_points_sheet(2, 2, pts, &sheet);
    const unsigned int s = host::kernel::object_of(sheet);
    hl_start_errlog();
    // The indicator is chosen from the face's own normal direction, so the sheet is turned over
    // whichever way the kernel oriented it.
    const int direction = PX_face_ask_normal_direction(host::kernel::object_of(host::kernel::faces_of(sheet)[0]));
    ASSERT_EQ(write(file, binary, {s}, direction ? -1 : 1), 0);
    EXPECT_EQ(hl_ask_if_errors(), 1);
    // Kind 16 counts as an error and the negative kind -17 as a nonerror, so both questions answer
    // 1, while the box with kind 9 alone gave no nonerror.
    EXPECT_EQ(hl_ask_if_nonerrors(), 1);
    ASSERT_EQ(hl_next_error(&kind, &object, points), 1);
    EXPECT_EQ(kind, 16);
    EXPECT_EQ(object, s);
    ASSERT_EQ(hl_next_error(&kind, &object, points), 1);
    EXPECT_EQ(kind, -17);
    EXPECT_EQ(object, s);
    hl_end_errlog();
    sla111_close(&file, &status);
}

}  // namespace

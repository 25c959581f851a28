// STL and VRML import through the interface: the default records copied
// field by field, a tetrahedron read from text and binary files, the file
// types, the block written as VRML and read back, corrupt files refused
// with no model, and the checks in their order (outputs cleared first).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/exchange/mesh_import.h"
#include "host/control/control.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/parts/parts.h"
#include "kx_csys.h"
#include "kx_disp_output.h"
#include "kx_facet.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_std_stl.h"
#include "kxapi.h"
#include "tests/libkxapi/part/part_fixture.h"

namespace {

// Builds one triangle list in memory, turns it into text or binary STL bytes, writes them under
// the test's own path, imports them and measures the facet model that comes back. The measurement
// uses the facet interface alone, so a model is judged by its facets and their neighbours and not
// only by the counts the importer reports. The fixture makes a new part and fills both default
// records before each test, and tests then change those records in place. Refusal tests also count
// the model entities left in the part. Scripted host answers are cleared within the test that sets
// them, before it goes on to calls that need the real host.
constexpr int kImportModelType = 139;

// A tetrahedron with corners at the origin and on the axes at 3, 4, 5
// (volume 10), counter-clockwise from outside, normals outward.
struct ImportTri {
    // Unit normal, worked out from the corner order and not given by hand.
    double n[3];
    // Three corners one after another: axis j of corner k is p[3 * k + j].
    double p[9];
};
// The corner order given to tri decides which way a face looks. For (o, b, a) the edges are
// (0,4,0) and (3,0,0), their cross product is (0,0,-12), and the normal becomes (0,0,-1), out of
// the bottom face.
std::vector<ImportTri> import_tetra_tris() {
    const double o[3] = {0, 0, 0}, a[3] = {3, 0, 0}, b[3] = {0, 4, 0}, c[3] = {0, 0, 5};
    auto tri = [](const double* p, const double* q, const double* r) {
        ImportTri t{};
        for (int k = 0; k < 3; ++k) t.p[k] = p[k], t.p[3 + k] = q[k], t.p[6 + k] = r[k];
        const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // Must not be zero, so the three corners may not lie on one line.
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) t.n[k] = n[k] / l;
        return t;
    };
    // Each edge is used by two faces in opposite directions, for example o to b in the first and b
    // to o in the third. Keep this when changing a face, or the mesh no longer has one consistent
    // outside.
    return {tri(o, b, a), tri(o, a, c), tri(o, c, b), tri(a, b, c)};
}

std::string import_text(const std::vector<ImportTri>& ts) {
    std::ostringstream s;
    // 17 significant digits let a double survive the trip through text. Whole numbers still print
    // bare, as in "vertex 3 0 0", and the corrupt-file test searches for exactly that string.
    s.precision(17);
    s << "solid tetra\n";
    for (const ImportTri& t : ts) {
        s << "facet normal " << t.n[0] << " " << t.n[1] << " " << t.n[2] << "\n outer loop\n";
        for (int k = 0; k < 3; ++k) s << "  vertex " << t.p[3 * k] << " " << t.p[3 * k + 1] << " " << t.p[3 * k + 2] << "\n";
        s << " endloop\nendfacet\n";
    }
    s << "endsolid tetra\n";
    return s.str();
}

// The count is a separate argument so that a test can state one that disagrees with the triangles.
// Four triangles give 80 + 4 + 4 * 50 = 284 bytes whatever count is written.
std::string import_binary(const std::vector<ImportTri>& ts, const char* header, std::uint32_t count) {
    std::string s(header);
    // Pads a short header with blanks and would cut a long one, so the count sits at byte 80 in
    // both cases.
    s.resize(80, ' ');
    // Lowest byte first: a count of 9 becomes 9, 0, 0, 0.
    for (int k = 0; k < 4; ++k) s.push_back(char((count >> (8 * k)) & 0xff));
    // Narrows to a 4-byte float and copies it in the machine's own byte order, unlike the count,
    // which is laid out byte by byte.
    auto put = [&](double v) {
        const float f = float(v);
        char b[4];
        std::memcpy(b, &f, 4);
        s.append(b, 4);
    };
    for (const ImportTri& t : ts) {
        for (double v : t.n) put(v);
        for (double v : t.p) put(v);
        // Two attribute bytes close the record: 12 floats of 4 bytes and these 2 make 50.
        s.append(2, '\0');
    }
    return s;
}

struct ImportMeasure {
    int facets = 0;
    bool closed = true;
    // The volume is signed: facets wound counter-clockwise from outside make it positive, reversed
    // ones negative.
    double volume = 0, area = 0;
};

// Expects a model of triangles. The volume means something only when closed stays true, because
// the sum over an open mesh depends on where the origin lies.
ImportMeasure import_measure(tag model) {
    ImportMeasure m;
    EXPECT_EQ(KX_FACET_ask_n_facets_in_model(model, &m.facets), 0);
    int id = -1;
    // The cycle both starts and ends at -1, so id has to be -1 before the first call.
    for (KX_FACET_cycle_facets(model, &id); id != -1; KX_FACET_cycle_facets(model, &id)) {
        int n = 0;
        double v[3][3];
        EXPECT_EQ(KX_FACET_ask_vertices_of_facet(model, id, &n, v), 0);
        EXPECT_EQ(n, 3);
        for (int e = 0; e < 3; ++e) {
            int adjacent = -1, edge = -1;
            // The status is not compared; adjacent starts at -1, so an edge for which no neighbour
            // is written counts as open.
            KX_FACET_ask_adjacent_facet(model, id, e, &adjacent, &edge);
            if (adjacent < 0) m.closed = false;
        }
        const double* p = v[0], *q = v[1], *r = v[2];
        // Signed volume of the tetrahedron between the origin and this facet. For the 3, 4, 5
        // tetrahedron the faces through the origin add 0 and the slanted one adds 3 * 4 * 5 / 6 =
        // 10.
        m.volume += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
                     p[2] * (q[0] * r[1] - q[1] * r[0])) / 6;
        const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, w[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // Half the length of the cross product of two edges is the triangle's area.
        m.area += std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / 2;
    }
    return m;
}

class StdImport : public PartApiTest {
protected:
    void SetUp() override {
        PartApiTest::SetUp();
        // Units 1 give a millimetre part, which the 25.4 factors in the tests rely on.
        ASSERT_EQ(KX_PART_new(path("import.prt").c_str(), 1, &part_), 0);
        ASSERT_EQ(KX_STD_set_default_stl_params(&stl_), 0);
        ASSERT_EQ(KX_STD_set_default_vrml_params(&vrml_), 0);
    }
    // The stream is a temporary, closed at the end of its statement, so the bytes are on disk
    // before an importer gets the path. Writing the same name again replaces the old content.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string f = path(name);
        std::ofstream(f, std::ios::binary) << bytes;
        return f;
    }
    // Counts the model entities of part_ by cycling from 0 until 0 comes back; a refused import
    // must leave this number unchanged.
    int models() const {
        int n = 0;
        unsigned int o = 0;
        for (ES_cycle_entities_by_type(part_, kImportModelType, &o); o != 0;
             ES_cycle_entities_by_type(part_, kImportModelType, &o))
            ++n;
        return n;
    }
    tag part_ = NULL_TAG;
    KX_STD_stl_params_t stl_{};
    KX_STD_vrml_params_t vrml_{};
};

TEST_F(StdImport, DefaultRecordsAreTheHostsFieldByField) {
    STL_params_t hs{};
    STL_set_default_params(&hs);
    EXPECT_EQ(stl_.units, hs.units);
    EXPECT_EQ(stl_.tolerance, hs.tolerance);
    EXPECT_EQ(stl_.max_facets, hs.max_facets);
    EXPECT_EQ(stl_.recompute_normals, hs.recompute_normals);
    EXPECT_EQ(stl_.require_closed, hs.require_closed);
    FACET_vrml_params_t hv{};
    FACET_set_default_vrml_params(&hv);
    EXPECT_EQ(vrml_.tolerance, hv.tolerance);
    EXPECT_EQ(vrml_.apply_transforms, hv.apply_transforms);
    EXPECT_EQ(vrml_.honour_ccw, hv.honour_ccw);
    EXPECT_EQ(vrml_.skip_other, hv.skip_other);
    // The offsets pin the record layout: a field added, resized or moved ahead of these two fails
    // here even if every default still agrees.
    EXPECT_EQ(offsetof(KX_STD_stl_params_t, require_closed), 13u);
    EXPECT_EQ(offsetof(KX_STD_vrml_params_t, reserved_2), 17u);
    EXPECT_EQ(KX_STD_set_default_stl_params(nullptr), 1105004);
    EXPECT_EQ(KX_STD_set_default_vrml_params(nullptr), 1105004);
}

TEST_F(StdImport, TextAndBinaryFilesGiveTheSameClosedTetrahedron) {
    const auto tris = import_tetra_tris();
    // In inches into this millimetre part: the volume times 25.4^3.
    stl_.units = 2;
    tag mt = NULL_TAG, mb = NULL_TAG;
    int nt = 0, nb = 0;
    ASSERT_EQ(KX_STD_import_stl_ascii_file(write("t.txt", import_text(tris)).c_str(), &stl_, &mt, &nt), 0);
    ASSERT_EQ(KX_STD_import_stl_binary_file(write("t.stl", import_binary(tris, "tetra", 4)).c_str(), &stl_, &mb, &nb),
              0);
    EXPECT_EQ(nt, 4);
    EXPECT_EQ(nb, 4);
    for (tag m : {mt, mb}) {
        const ImportMeasure s = import_measure(m);
        EXPECT_EQ(s.facets, 4);
        EXPECT_TRUE(s.closed);
        // 10 cubic inches are 163870.64 cubic millimetres; the ratio keeps the tolerance relative.
        EXPECT_NEAR(s.volume / (10 * 25.4 * 25.4 * 25.4), 1.0, 1e-6);
    }
}

TEST_F(StdImport, FileTypesAsTheHostAnswersThem) {
    const auto tris = import_tetra_tris();
    struct Row {
        const char* name;
        std::string bytes;
        int type;
    };
    // The size decides as well as the header. 284 bytes fit a count of 4, so a header starting
    // with "solid" is still seen as binary, while a count of 9 would need 84 + 9 * 50 = 534 bytes
    // and the type is unknown.
    const Row rows[] = {
        {"a.txt", import_text(tris), KX_STD_STL_FILE_TEXT},
        {"b.stl", import_binary(tris, "binary", 4), KX_STD_STL_FILE_BINARY},
        {"c.stl", import_binary(tris, "solid in a binary header", 4), KX_STD_STL_FILE_BINARY_SOLID},
        {"d.stl", import_binary(tris, "binary", 9), KX_STD_STL_FILE_UNKNOWN},
    };
    for (const Row& r : rows) {
        int type = -1;
        EXPECT_EQ(KX_STD_ask_stl_file_type(write(r.name, r.bytes).c_str(), &type), 0) << r.name;
        EXPECT_EQ(type, r.type) << r.name;
    }
    // A type the host should never give: 1105005, type cleared.
    const std::string f = write("a.txt", import_text(tris));
    // One value above the highest accepted type, 3, and one below zero. The text file itself is
    // good, so the refusal comes from the scripted answer.
    for (int bad : {4, -1}) {
        host::control::return_status("STL_ask_file_type", bad);
        int type = 7;
        EXPECT_EQ(KX_STD_ask_stl_file_type(f.c_str(), &type), 1105005) << bad;
        EXPECT_EQ(type, 0);
    }
    host::control::return_status("STL_ask_file_type", 3);
    int type = 7;
    EXPECT_EQ(KX_STD_ask_stl_file_type(f.c_str(), &type), 0);
    EXPECT_EQ(type, 3);
    // Without this the missing file below would not be sure to get its own answer from the host.
    host::control::clear_scripts();
    EXPECT_EQ(KX_STD_ask_stl_file_type(nullptr, &type), 1105004);
    EXPECT_EQ(KX_STD_ask_stl_file_type(f.c_str(), nullptr), 1105005);
    EXPECT_EQ(KX_STD_ask_stl_file_type(path("none").c_str(), &type), STL_ERR_FILE);
}

TEST_F(StdImport, TheBlockWrittenAsVrmlComesBackWithItsArea) {
    // Placed away from the origin, so the position has to survive the round trip only as far as it
    // leaves a closed shape; size and area do not depend on it.
    double corner[3] = {10, -20, 5};
    const char* edges[3] = {"100", "50", "20"};
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &f), 0);
    const std::string file = path("block.wrl");
    ASSERT_EQ(KX_STD_create_vrml_file(file.c_str(), 1.0, 1), 0);
    tag model = NULL_TAG;
    int shapes = 0, facets = 0, skipped = 0;
    ASSERT_EQ(KX_STD_import_vrml_file(file.c_str(), &vrml_, &model, &shapes, &facets, &skipped), 0);
    const ImportMeasure m = import_measure(model);
    // 2 * (100 * 50 + 100 * 20 + 50 * 20) = 16000, and the volume below is 100 * 50 * 20 = 100000.
    EXPECT_NEAR(m.area / 16000.0, 1.0, 1e-3);
    EXPECT_NEAR(m.volume / 100000.0, 1.0, 1e-3);
    EXPECT_TRUE(m.closed);
    EXPECT_EQ(shapes, 1);
    EXPECT_EQ(facets, m.facets);
    EXPECT_GE(skipped, 1);  // the edges' line sets
}

TEST_F(StdImport, CorruptFilesGiveTheHostsCodeAndNoModel) {
    const auto tris = import_tetra_tris();
    const std::string text = import_text(tris);
    std::string nan_text = text;
    // If the text format changes and the search finds nothing, replace throws, so the row cannot
    // quietly test an intact file.
    nan_text.replace(nan_text.find("vertex 3 0 0"), 12, "vertex 3 NaN 0");
    struct Row {
        const char* what;
        std::string bytes;
        bool binary;
        int code;
    };
    // 40 bytes do not even hold the 84 of header and count; a count of 5 needs 334 bytes where 284
    // exist. The text is cut at the first "vertex" from position 150 on, which is in the second
    // facet after one of its three corners.
    const Row rows[] = {
        {"short binary", std::string(40, 'b'), true, STL_ERR_SHORT},
        {"count beyond the file", import_binary(tris, "b", 5), true, STL_ERR_SHORT},
        {"text cut mid-facet", text.substr(0, text.find("vertex", 150)), false, STL_ERR_SYNTAX},
        {"NaN coordinate", nan_text, false, STL_ERR_BAD_NUMBER},
    };
    for (const Row& r : rows) {
        const std::string f = write("bad", r.bytes);
        // Starts at 99 so that a cleared output can be told from one left untouched.
        tag model = 99;
        int n = 99;
        const int st = r.binary ? KX_STD_import_stl_binary_file(f.c_str(), &stl_, &model, &n)
                                : KX_STD_import_stl_ascii_file(f.c_str(), &stl_, &model, &n);
        EXPECT_EQ(st, r.code) << r.what;
        EXPECT_EQ(model, NULL_TAG) << r.what;
        EXPECT_EQ(n, 0) << r.what;
    }
    // Ends inside the point list, with its brackets still open.
    const std::string wrl = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0,";
    tag model = 99;
    int a = 9, b = 9, c = 9;
    EXPECT_EQ(KX_STD_import_vrml_file(write("cut.wrl", wrl).c_str(), &vrml_, &model, &a, &b, &c), VRML_ERR_SYNTAX);
    EXPECT_EQ(model, NULL_TAG);
    // Covers all the refused imports above at once, the STL rows and the VRML one.
    EXPECT_EQ(models(), 0);
}

TEST_F(StdImport, ChecksInTheirOrderWithOutputsClearedFirst) {
    const std::string good = write("t.txt", import_text(import_tetra_tris()));
    KX_STD_stl_params_t refused = stl_;
    refused.tolerance = -1;
    KX_STD_vrml_params_t vrefused = vrml_;
    vrefused.reserved_1 = 1;
    // Each row spoils one argument and leaves the others good; model and count say whether that
    // output pointer is passed or null.
    struct Row {
        const char* what;
        const char* name;
        const KX_STD_stl_params_t* p;
        bool model, count;
        int code;
    };
    const Row rows[] = {
        {"null name", nullptr, &stl_, true, true, 1105004},
        {"empty name", "", &stl_, true, true, 1105004},
        {"null parameters", good.c_str(), nullptr, true, true, 1105005},
        {"refused parameters", good.c_str(), &refused, true, true, 1105005},
        {"null model output", good.c_str(), &stl_, false, true, 1105006},
        {"null count output", good.c_str(), &stl_, true, false, 1105007},
    };
    // Outputs start at 5, and those that are passed must read as cleared even though another
    // argument is refused.
    for (const Row& r : rows) {
        tag model = 5;
        int n = 5;
        EXPECT_EQ(KX_STD_import_stl_ascii_file(r.name, r.p, r.model ? &model : nullptr, r.count ? &n : nullptr), r.code)
            << r.what;
        if (r.model) EXPECT_EQ(model, NULL_TAG) << r.what;
        if (r.count) EXPECT_EQ(n, 0) << r.what;
    }
    tag model = 5;
    int a = 5, b = 5, c = 5;
    // The file holds STL text, not VRML, yet the answers are argument codes: the arguments are
    // judged before the content. The last two outputs have codes 1105013 and 1105014, which do not
    // continue the run 1105004 to 1105007 of the STL arguments.
    EXPECT_EQ(KX_STD_import_vrml_file(good.c_str(), &vrefused, &model, &a, &b, &c), 1105005);
    EXPECT_EQ(KX_STD_import_vrml_file(good.c_str(), &vrml_, &model, &a, nullptr, &c), 1105013);
    EXPECT_EQ(KX_STD_import_vrml_file(good.c_str(), &vrml_, &model, &a, &b, nullptr), 1105014);
    EXPECT_EQ(models(), 0);
    // A host error is the status.
    host::control::raise_on("STL_import_ascii_file", 670004);
    EXPECT_EQ(KX_STD_import_stl_ascii_file(good.c_str(), &stl_, &model, &a), 670004);
    host::control::clear_scripts();
    // No work part, then not initialised: the outputs are cleared all the same.
    CONTEXT_set_work_part(0);
    model = 5, a = 5;
    // Text given to the binary importer: the missing work part is reported, not the wrong content.
    EXPECT_EQ(KX_STD_import_stl_binary_file(good.c_str(), &stl_, &model, &a), 1105012);
    EXPECT_EQ(model, NULL_TAG);
    // Kept for the end, since interface calls after it find an uninitialised session.
    kx_reset_session_for_tests();
    model = 5, a = 5, b = 5, c = 5;
    EXPECT_EQ(KX_STD_import_vrml_file(good.c_str(), &vrml_, &model, &a, &b, &c), 1105000);
    EXPECT_EQ(model, NULL_TAG);
    EXPECT_EQ(a + b + c, 0);
}

// The 100 x 50 x 20 block with a through hole of diameter 20 written by the
// STL writer (in inches) and read back: closed, its volume within 0.05% of
// the solid's, every facet's normal as its vertex order gives it; the text
// file gives the same model.
TEST_F(StdImport, ABlockWithAHoleWrittenAndReadBack) {
    // The cylinder starts at z = -1 and is 22 high, so it reaches z = 21 and passes both faces of
    // the block, at 0 and 20, instead of ending level with them.
    double corner[3] = {0, 0, 0}, below[3] = {50, 25, -1}, up[3] = {0, 0, 1};
    const char* edges[3] = {"100", "50", "20"};
    tag block = NULL_TAG, hole = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &block), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(block, &body), 0);
    ASSERT_EQ(KX_MODL_create_cylinder(2, body, below, "22", "20", up, &hole), 0);
    // 100000 - 6283.19, about 93716.81 cubic millimetres.
    const double solid = 100.0 * 50 * 20 - 3.14159265358979 * 10 * 10 * 20;
    // The file is in inches, so reading it as inches brings the sizes back to the part's
    // millimetres.
    stl_.units = 2;
    std::vector<ImportMeasure> got;
    for (const bool binary : {true, false}) {
        KX_STD_stl_file file = nullptr;
        const std::string base = path(binary ? "holed" : "holed_text");
        ASSERT_EQ(binary ? KX_STD_open_binary_stl_file(base.c_str(), false, "holed block", &file)
                         : KX_STD_open_text_stl_file(base.c_str(), false, &file),
                  0);
        int errors = 0;
        KX_STD_stl_error_p_t list = nullptr;
        tag wcs = NULL_TAG;
        ASSERT_EQ(KX_CSYS_ask_wcs(&wcs), 0);
        // The status is kept and asserted only after the list is freed and the file closed,
        // because a failing ASSERT leaves the test at once.
        const int put = KX_STD_put_solid_in_stl_file(file, wcs, body, 0.0, 0.0, 0.01, &errors, &list);
        KX_free(list);
        ASSERT_EQ(KX_STD_close_stl_file(file), 0);
        ASSERT_EQ(put, 0);
        EXPECT_EQ(errors, 0);
        // The writer was given the name without an extension; the importer needs the full one.
        const std::string name = base + (binary ? ".stl" : ".txt");
        tag model = NULL_TAG;
        int n = 0;
        ASSERT_EQ(binary ? KX_STD_import_stl_binary_file(name.c_str(), &stl_, &model, &n)
                         : KX_STD_import_stl_ascii_file(name.c_str(), &stl_, &model, &n),
                  0);
        if (binary) {
            // Opened at its end, so the position is the file size: 84 bytes and 50 for each
            // imported facet, which shows that none was dropped or added.
            std::ifstream in(name, std::ios::binary | std::ios::ate);
            EXPECT_EQ(static_cast<long>(in.tellg()), 84 + 50L * n);
        }
        const ImportMeasure m = import_measure(model);
        EXPECT_TRUE(m.closed) << binary;
        EXPECT_NEAR(m.volume / solid, 1.0, 5e-4) << binary;
        EXPECT_GT(m.volume, solid) << binary;  // the hole's chords lie inside its circle: less is taken away
        int id = -1;
        for (KX_FACET_cycle_facets(model, &id); id != -1; KX_FACET_cycle_facets(model, &id)) {
            int c = 0;
            double v[3][3], nv[3][3];
            KX_FACET_ask_vertices_of_facet(model, id, &c, v);
            KX_FACET_ask_normals_of_facet(model, id, &c, nv);
            const double u[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
            const double w[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
            const double x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            // A positive dot product means the stored normal points to the side the vertex order
            // gives. A facet without area has a zero cross product and fails too.
            ASSERT_GT(x[0] * nv[0][0] + x[1] * nv[0][1] + x[2] * nv[0][2], 0) << id;
        }
        got.push_back(m);
    }
    // Index 0 is the binary run and 1 the text run. Both exist here, since a failed ASSERT in the
    // loop would have ended the test.
    EXPECT_EQ(got[0].facets, got[1].facets);
    EXPECT_NEAR(got[0].volume / got[1].volume, 1.0, 1e-6);
}

}  // namespace

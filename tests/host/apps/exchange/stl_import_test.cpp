// The host's STL and VRML importers on files the tests write themselves: a
// tetrahedron of edges 3, 4, 5 (volume 10) and a cube of side 2.5 written
// with its shared corners a little apart; merging, units, normals kept or
// made, the file-type test, and corrupt files refused with no model made.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/exchange/mesh_import.h"
#include "host/base/services/error.h"
#include "host/kernel/mesh/facet.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace fs = std::filesystem;
using Tri = host::mesh_import::Triangle;

constexpr int kFacetModelType = 139;

// Triangles of a tetrahedron with corners at the origin and on the axes at
// 3, 4 and 5, counter-clockwise seen from outside, normals outward.
std::vector<Tri> import_tetra() {
    const double o[3] = {0, 0, 0}, a[3] = {3, 0, 0}, b[3] = {0, 4, 0}, c[3] = {0, 0, 5};
    auto tri = [](const double* p, const double* q, const double* r) {
        Tri t;
        for (int k = 0; k < 3; ++k) t.p[k] = p[k], t.p[3 + k] = q[k], t.p[6 + k] = r[k];
        const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) t.n[k] = n[k] / l;
        return t;
    };
    return {tri(o, b, a), tri(o, a, c), tri(o, c, b), tri(a, b, c)};
}

// A cube of side 2.5 at (1, 2, 3), twelve triangles; each corner written
// moved by jitter x 2e-7 x (1 .. 36), one step more for each corner written
// (all within 7.2e-6 of the true corner, no two the same).
std::vector<Tri> import_cube(double jitter) {
    const double s = 2.5, x0 = 1, y0 = 2, z0 = 3;
    auto corner = [&](int i, std::array<double, 3>& p) {
        p = {x0 + s * (i & 1), y0 + s * ((i >> 1) & 1), z0 + s * ((i >> 2) & 1)};
    };
    // Quads counter-clockwise from outside, by corner number (bit 0 x, 1 y, 2 z).
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Tri> out;
    int n = 0;
    for (const auto& q : quads) {
        const int tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& t : tris) {
            Tri r;
            for (int k = 0; k < 3; ++k) {
                std::array<double, 3> p;
                corner(t[k], p);
                for (int j = 0; j < 3; ++j) r.p[3 * k + j] = p[j] + jitter * 2e-7 * (n * 3 + k + 1);
            }
            ++n;
            out.push_back(r);
        }
    }
    return out;
}

std::string import_dir() {
    const fs::path d = fs::temp_directory_path() / ("kx_stl_import_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d.string();
}

void write_bytes(const std::string& file, const std::string& bytes) {
    std::ofstream f(file, std::ios::binary);
    f << bytes;
}

std::string text_stl(const std::vector<Tri>& ts, const char* name = "part") {
    std::ostringstream s;
    s.precision(17);
    s << "solid " << name << "\n";
    for (const Tri& t : ts) {
        s << "  facet normal " << t.n[0] << " " << t.n[1] << " " << t.n[2] << "\n    outer loop\n";
        for (int k = 0; k < 3; ++k) s << "      vertex " << t.p[3 * k] << " " << t.p[3 * k + 1] << " " << t.p[3 * k + 2] << "\n";
        s << "    endloop\n  endfacet\n";
    }
    s << "endsolid " << name << "\n";
    return s.str();
}

void put_float(std::string& s, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int k = 0; k < 4; ++k) s.push_back(char((u >> (8 * k)) & 0xff));
}

std::string binary_stl(const std::vector<Tri>& ts, const std::string& header = "made by the test",
                       std::int64_t count = -1) {
    std::string s = header.substr(0, 80);
    s.resize(80, ' ');
    const std::uint32_t n = count < 0 ? std::uint32_t(ts.size()) : std::uint32_t(count);
    for (int k = 0; k < 4; ++k) s.push_back(char((n >> (8 * k)) & 0xff));
    for (const Tri& t : ts) {
        for (double v : t.n) put_float(s, float(v));
        for (double v : t.p) put_float(s, float(v));
        s += std::string(2, '\0');
    }
    return s;
}

struct Shape {
    int vertices = 0;
    int facets = 0;
    bool closed = true;
    double volume = 0;
    double area = 0;
};

Shape import_shape(unsigned int model) {
    host::facet::Content c;
    EXPECT_TRUE(host::facet::content(model, c));
    Shape s;
    s.vertices = int(c.points.size());
    s.facets = int(c.facets.size());
    for (const auto& f : c.facets) {
        for (int a : f.adjacent)
            if (a < 0) s.closed = false;
        const auto& p = c.points[f.vertices[0]];
        for (std::size_t k = 1; k + 1 < f.vertices.size(); ++k) {
            const auto& q = c.points[f.vertices[k]];
            const auto& r = c.points[f.vertices[k + 1]];
            s.volume += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
                         p[2] * (q[0] * r[1] - q[1] * r[0])) / 6;
            const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            s.area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
        }
    }
    return s;
}

int import_model_count(unsigned int part) {
    int n = 0;
    unsigned int o = 0;
    for (ES_cycle_entities_by_type(part, kFacetModelType, &o); o != 0; ES_cycle_entities_by_type(part, kFacetModelType, &o))
        ++n;
    return n;
}

class StlImport : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part_ = host::parts::create("stl_import.prt");
        CONTEXT_set_work_part(part_);
        STL_set_default_params(&p_);
        dir_ = import_dir();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        HostTest::TearDown();
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string f = dir_ + "/" + name;
        write_bytes(f, bytes);
        return f;
    }
    unsigned int part_ = 0;
    STL_params_t p_{};
    std::string dir_;
};

TEST_F(StlImport, DefaultsAndTheirLimits) {
    EXPECT_EQ(p_.units, 0);
    EXPECT_FLOAT_EQ(p_.tolerance, 1e-5f);
    EXPECT_EQ(p_.max_facets, 0);
    EXPECT_EQ(p_.recompute_normals, 1);
    EXPECT_EQ(p_.require_closed, 0);
    struct Row {
        const char* what;
        void (*edit)(STL_params_t&);
        bool ok;
    };
    const Row rows[] = {
        {"units 2", [](STL_params_t& p) { p.units = 2; }, true},
        {"units 3", [](STL_params_t& p) { p.units = 3; }, false},
        {"units -1", [](STL_params_t& p) { p.units = -1; }, false},
        {"tolerance 0", [](STL_params_t& p) { p.tolerance = 0; }, true},
        {"tolerance 1", [](STL_params_t& p) { p.tolerance = 1; }, true},
        {"tolerance 1.001", [](STL_params_t& p) { p.tolerance = 1.001f; }, false},
        {"tolerance -1e-6", [](STL_params_t& p) { p.tolerance = -1e-6f; }, false},
        {"tolerance NaN", [](STL_params_t& p) { p.tolerance = std::nanf(""); }, false},
        {"max facets -1", [](STL_params_t& p) { p.max_facets = -1; }, false},
        {"recompute 2", [](STL_params_t& p) { p.recompute_normals = 2; }, false},
        {"closed 2", [](STL_params_t& p) { p.require_closed = 2; }, false},
    };
    for (const Row& r : rows) {
        STL_params_t p = p_;
        r.edit(p);
        EXPECT_EQ(STL_validate_params(&p), r.ok ? 0 : STL_ERR_BAD_PARAMS) << r.what;
    }
}

TEST_F(StlImport, TextAndBinaryTetrahedronsAreTheSameClosedModel) {
    const auto tetra = import_tetra();
    unsigned int mt = 0, mb = 0;
    int nt = 0, nb = 0;
    STL_import_ascii_file(file("tetra.txt", text_stl(tetra)).c_str(), &p_, &mt, &nt);
    STL_import_binary_file(file("tetra.stl", binary_stl(tetra)).c_str(), &p_, &mb, &nb);
    for (unsigned int m : {mt, mb}) {
        const Shape s = import_shape(m);
        EXPECT_EQ(s.vertices, 4);
        EXPECT_EQ(s.facets, 4);
        EXPECT_TRUE(s.closed);
        EXPECT_NEAR(s.volume, 10.0, 1e-5);
        // every facet's normal is its vertex order's (recomputed)
        host::facet::Content c;
        host::facet::content(m, c);
        for (const auto& f : c.facets) {
            double n[3], d;
            FACET_ask_facet_plane_eqn(m, f.id, n, &d);
            double vn[3][3];
            ASSERT_EQ(FACET_ask_normals_of_facet(m, f.id, vn), 3);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(vn[0][k], n[k], 1e-6);
        }
    }
    EXPECT_EQ(nt, 4);
    EXPECT_EQ(nb, 4);
    EXPECT_EQ(import_model_count(part_), 2);
}

TEST_F(StlImport, CornersWithinTheToleranceAreMerged) {
    // The cube's written corners are apart by 2e-7 to 7e-6: merged at 1e-5
    // (8 corners, closed, volume 2.5^3), kept apart at 5e-8 (open, 36).
    struct Row {
        float tolerance;
        int vertices;
        bool closed;
    };
    for (const Row& r : {Row{1e-5f, 8, true}, Row{5e-8f, 36, false}}) {
        STL_params_t p = p_;
        p.tolerance = r.tolerance;
        unsigned int m = 0;
        int n = 0;
        STL_import_ascii_file(file("cube.txt", text_stl(import_cube(1.0))).c_str(), &p, &m, &n);
        const Shape s = import_shape(m);
        EXPECT_EQ(s.vertices, r.vertices) << r.tolerance;
        EXPECT_EQ(s.closed, r.closed) << r.tolerance;
        EXPECT_EQ(n, 12);
        if (r.closed) EXPECT_NEAR(s.volume, 15.625, 1e-4);
    }
    // Asked to be closed, the open one is refused and makes no model.
    STL_params_t p = p_;
    p.tolerance = 5e-8f;
    p.require_closed = 1;
    const int before = import_model_count(part_);
    unsigned int m = 0;
    int n = 0;
    EXPECT_EQ(host::control::raised_code([&] {
                  STL_import_ascii_file(file("cube.txt", text_stl(import_cube(1.0))).c_str(), &p, &m, &n);
              }),
              STL_ERR_OPEN_MODEL);
    EXPECT_EQ(m, 0u);
    EXPECT_EQ(import_model_count(part_), before);
}

TEST_F(StlImport, UnitsConvertIntoThePartsUnits) {
    // The tetrahedron in inches into a millimetre part: volume 10 x 25.4^3;
    // in millimetres into an inch part: 10 / 25.4^3; units 0 as it stands.
    const unsigned int inch_part = host::parts::create("stl_import_in.prt", PART_UNITS_INCH);
    struct Row {
        unsigned int part;
        int units;
        double volume;
    };
    const double k3 = 25.4 * 25.4 * 25.4;
    for (const Row& r : {Row{part_, 2, 10 * k3}, Row{inch_part, 1, 10 / k3}, Row{inch_part, 0, 10}, Row{part_, 1, 10}}) {
        CONTEXT_set_work_part(r.part);
        STL_params_t p = p_;
        p.units = r.units;
        unsigned int m = 0;
        int n = 0;
        STL_import_binary_file(file("tetra.stl", binary_stl(import_tetra())).c_str(), &p, &m, &n);
        EXPECT_NEAR(import_shape(m).volume / r.volume, 1.0, 1e-6) << r.units;
    }
}

TEST_F(StlImport, FileNormalsKeptTurnFacetsOrAreMadeAgain) {
    // The tetrahedron's slanted facet written clockwise with its outward
    // normal tilted a little: kept, the facet is turned round (closed,
    // volume 10) and its normal is the file's; recomputed, the order stands
    // and the model is open.
    auto tetra = import_tetra();
    std::swap(tetra[3].p[3], tetra[3].p[6]), std::swap(tetra[3].p[4], tetra[3].p[7]),
        std::swap(tetra[3].p[5], tetra[3].p[8]);
    const std::array<double, 3> outward = tetra[3].n;
    tetra[3].n = {outward[0] * 2, outward[1] * 2 + 0.2, outward[2] * 2};
    const double l = std::sqrt(tetra[3].n[0] * tetra[3].n[0] + tetra[3].n[1] * tetra[3].n[1] + tetra[3].n[2] * tetra[3].n[2]);
    const std::string f = file("turned.txt", text_stl(tetra));
    for (int recompute : {0, 1}) {
        STL_params_t p = p_;
        p.recompute_normals = static_cast<unsigned char>(recompute);
        unsigned int m = 0;
        int n = 0;
        STL_import_ascii_file(f.c_str(), &p, &m, &n);
        const Shape s = import_shape(m);
        EXPECT_EQ(s.closed, recompute == 0) << recompute;
        if (recompute == 0) {
            EXPECT_NEAR(s.volume, 10.0, 1e-5);
            double vn[3][3];
            FACET_ask_normals_of_facet(m, 3, vn);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(vn[1][k], tetra[3].n[k] / l, 1e-9);
        } else {
            double pn[3], d, vn[3][3];
            FACET_ask_facet_plane_eqn(m, 3, pn, &d);
            FACET_ask_normals_of_facet(m, 3, vn);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(vn[0][k], -outward[k], 1e-9);
        }
    }
}

TEST_F(StlImport, FacetLimitAndDroppedFacets) {
    // Four facets: a limit of 4 takes them, 3 refuses; a facet whose corners
    // merge into two is dropped.
    const std::string f = file("tetra.stl", binary_stl(import_tetra()));
    for (int limit : {4, 3}) {
        STL_params_t p = p_;
        p.max_facets = limit;
        unsigned int m = 0;
        int n = 0;
        const auto code = host::control::raised_code([&] { STL_import_binary_file(f.c_str(), &p, &m, &n); });
        if (limit == 4) EXPECT_FALSE(code.has_value());
        else EXPECT_EQ(code, STL_ERR_TOO_MANY);
    }
    auto tetra = import_tetra();
    Tri sliver = tetra[0];
    sliver.p[3] = sliver.p[0] + 4e-6, sliver.p[4] = sliver.p[1], sliver.p[5] = sliver.p[2];
    tetra.push_back(sliver);
    unsigned int m = 0;
    int n = 0;
    STL_import_ascii_file(file("sliver.txt", text_stl(tetra)).c_str(), &p_, &m, &n);
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(import_shape(m).closed);
}

TEST_F(StlImport, FileTypes) {
    const auto tetra = import_tetra();
    struct Row {
        const char* name;
        std::string bytes;
        int type;
    };
    const Row rows[] = {
        {"text.txt", text_stl(tetra), STL_FILE_TEXT},
        {"spaced.txt", "\n  " + text_stl(tetra), STL_FILE_TEXT},
        {"binary.stl", binary_stl(tetra, "made by the test"), STL_FILE_BINARY},
        {"solid.stl", binary_stl(tetra, "solid header of a binary file"), STL_FILE_BINARY_SOLID},
        {"shortsolid.stl", binary_stl(tetra, "solid header", 5), STL_FILE_TEXT},
        {"short.stl", binary_stl(tetra, "binary", 5), STL_FILE_UNKNOWN},
        {"other.txt", "a file of something else\n", STL_FILE_UNKNOWN},
        {"empty.txt", "", STL_FILE_UNKNOWN},
    };
    for (const Row& r : rows) EXPECT_EQ(STL_ask_file_type(file(r.name, r.bytes).c_str()), r.type) << r.name;
    EXPECT_EQ(host::control::raised_code([&] { STL_ask_file_type((dir_ + "/none.stl").c_str()); }), STL_ERR_FILE);
}

TEST_F(StlImport, CorruptFilesAreRefusedWithNoModel) {
    const auto tetra = import_tetra();
    const std::string text = text_stl(tetra);
    std::string nan_text = text;
    nan_text.replace(nan_text.find("vertex 0 0 0"), 12, "vertex 0 nan 0");
    auto nan_tetra = tetra;
    nan_tetra[2].p[4] = std::nan("");
    std::string extra = text;
    extra.insert(extra.find("  facet", extra.find("endfacet")), "  stray\n");
    struct Row {
        const char* what;
        std::string bytes;
        bool binary;
        int code;
    };
    const Row rows[] = {
        {"binary shorter than a header", std::string(83, 'x'), true, STL_ERR_SHORT},
        {"count beyond the file", binary_stl(tetra, "h", 5), true, STL_ERR_SHORT},
        {"count below the file", binary_stl(tetra, "h", 3), true, STL_ERR_SHORT},
        {"binary NaN corner", binary_stl(nan_tetra), true, STL_ERR_BAD_NUMBER},
        {"binary no facets", binary_stl({}), true, STL_ERR_EMPTY},
        {"text cut mid-facet", text.substr(0, text.find("endloop", 200)), false, STL_ERR_SYNTAX},
        {"text without endsolid", text.substr(0, text.rfind("endsolid")), false, STL_ERR_SYNTAX},
        {"text NaN corner", nan_text, false, STL_ERR_BAD_NUMBER},
        {"text stray word", extra, false, STL_ERR_SYNTAX},
        {"text not STL", "hello\n", false, STL_ERR_SYNTAX},
        {"text no facets", "solid a\nendsolid a\n", false, STL_ERR_EMPTY},
    };
    for (const Row& r : rows) {
        const std::string f = file("bad", r.bytes);
        unsigned int m = 7;
        int n = 7;
        const auto code = host::control::raised_code([&] {
            if (r.binary) STL_import_binary_file(f.c_str(), &p_, &m, &n);
            else STL_import_ascii_file(f.c_str(), &p_, &m, &n);
        });
        EXPECT_EQ(code, r.code) << r.what;
        EXPECT_EQ(m, 7u) << r.what;
        EXPECT_EQ(import_model_count(part_), 0) << r.what;
    }
    // Refused parameters and a missing file, likewise.
    STL_params_t p = p_;
    p.units = 5;
    unsigned int m = 0;
    int n = 0;
    const std::string good = file("good.txt", text);
    EXPECT_EQ(host::control::raised_code([&] { STL_import_ascii_file(good.c_str(), &p, &m, &n); }), STL_ERR_BAD_PARAMS);
    EXPECT_EQ(host::control::raised_code([&] { STL_import_ascii_file((dir_ + "/none").c_str(), &p_, &m, &n); }),
              STL_ERR_FILE);
    EXPECT_EQ(host::control::raised_code([&] { STL_import_ascii_file(good.c_str(), &p_, nullptr, &n); }),
              HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(import_model_count(part_), 0);
}

// ---- VRML ----

class VrmlImport : public StlImport {
protected:
    void SetUp() override {
        StlImport::SetUp();
        FACET_set_default_vrml_params(&v_);
    }
    FACET_vrml_params_t v_{};
};

// A face set of the tetrahedron (points and faces as a VRML writer gives
// them), optionally inside a Transform.
std::string vrml_tetra(const std::string& before = "", const std::string& after = "", const char* extra = "") {
    std::string s = "#VRML V2.0 utf8\nViewpoint { position 0 0 10 fieldOfView 0.78 }\n" + before +
                    "Shape {\n  appearance Appearance { material Material { diffuseColor 0.5 0.5 0.5 } }\n"
                    "  geometry IndexedFaceSet {\n    solid FALSE\n" +
                    std::string(extra) +
                    "    coord Coordinate { point [ 0 0 0, 3 0 0, 0 4 0, 0 0 5 ] }\n"
                    "    coordIndex [ 0, 2, 1, -1, 0, 1, 3, -1, 0, 3, 2, -1, 1, 2, 3, -1 ]\n  }\n}\n" +
                    after;
    return s;
}

TEST_F(VrmlImport, FaceSetsWithTheirTransforms) {
    // Scaled by 2, 1, 3 (volume x 6), turned a quarter about z and moved:
    // volume 60.
    struct Row {
        const char* what;
        std::string text;
        unsigned char apply;
        double volume;
        int shapes, skipped;
    };
    const std::string placed =
        vrml_tetra("Transform { translation 10 20 30 rotation 0 0 1 1.5707963267948966 scale 2 1 3 children [\n",
                   "] }\n");
    const std::string two = vrml_tetra("Group { children [ DEF T Transform { translation 100 0 0 children [\n",
                                       "] }\n Shape { geometry IndexedLineSet { coord Coordinate { point [0 0 0, 1 1 1] } "
                                       "coordIndex [0 1 -1] } }\n USE T ] }\n");
    const Row rows[] = {
        {"placed", placed, 1, 60, 1, 0},
        {"placed, transforms off", placed, 0, 10, 1, 0},
        {"nested, a line set and a USE", two, 1, 10, 1, 2},
        {"ccw FALSE", vrml_tetra("", "", "    ccw FALSE\n"), 1, -10, 1, 0},
    };
    for (const Row& r : rows) {
        FACET_vrml_params_t p = v_;
        p.apply_transforms = r.apply;
        unsigned int m = 0;
        int shapes = 0, facets = 0, skipped = 0;
        FACET_import_vrml(file("w.wrl", r.text).c_str(), &p, &m, &shapes, &facets, &skipped);
        const Shape s = import_shape(m);
        EXPECT_NEAR(s.volume, r.volume, 1e-6) << r.what;
        EXPECT_TRUE(s.closed) << r.what;
        EXPECT_EQ(facets, 4) << r.what;
        EXPECT_EQ(shapes, r.shapes) << r.what;
        EXPECT_EQ(skipped, r.skipped) << r.what;
    }
    // The placed corner 3 0 0: scaled to 6 0 0, turned to 0 6 0, moved to 10 26 30.
    unsigned int m = 0;
    int shapes = 0, facets = 0, skipped = 0;
    FACET_import_vrml(file("w.wrl", placed).c_str(), &v_, &m, &shapes, &facets, &skipped);
    host::facet::Content c;
    host::facet::content(m, c);
    bool found = false;
    for (const auto& q : c.points)
        if (std::fabs(q[0] - 10) < 1e-9 && std::fabs(q[1] - 26) < 1e-9 && std::fabs(q[2] - 30) < 1e-9) found = true;
    EXPECT_TRUE(found);
    // ccw FALSE not honoured: the faces stand as written.
    FACET_vrml_params_t p = v_;
    p.honour_ccw = 0;
    FACET_import_vrml(file("w.wrl", vrml_tetra("", "", "    ccw FALSE\n")).c_str(), &p, &m, &shapes, &facets, &skipped);
    EXPECT_NEAR(import_shape(m).volume, 10, 1e-6);
}

TEST_F(VrmlImport, ParametersAndCorruptFiles) {
    EXPECT_EQ(FACET_validate_vrml_params(&v_), 0);
    for (int field = 0; field < 6; ++field) {
        FACET_vrml_params_t p = v_;
        (&p.apply_transforms)[field] = 2;
        EXPECT_EQ(FACET_validate_vrml_params(&p), VRML_ERR_BAD_PARAMS) << field;
    }
    FACET_vrml_params_t strict = v_;
    strict.skip_other = 0;
    const std::string lines =
        vrml_tetra("", "Shape { geometry Box { size 1 1 1 } }\n");
    struct Row {
        const char* what;
        std::string text;
        const FACET_vrml_params_t* p;
        int code;
    };
    const std::string good = vrml_tetra();
    const Row rows[] = {
        {"no header", good.substr(16), &v_, VRML_ERR_SYNTAX},
        {"cut in the points", good.substr(0, good.find("0 0 5")), &v_, VRML_ERR_SYNTAX},
        {"index past the points", vrml_tetra("", "", "").replace(good.find("1, 2, 3, -1"), 1, "4"), &v_, VRML_ERR_INDEX},
        {"NaN point", std::string(good).replace(good.find("0 0 5"), 5, "0 nan 5"), &v_, VRML_ERR_SYNTAX},
        {"infinite point", std::string(good).replace(good.find("0 0 5"), 5, "0 1e999 5"), &v_, VRML_ERR_BAD_NUMBER},
        {"no faces", "#VRML V2.0 utf8\nGroup { }\n", &v_, VRML_ERR_NO_FACES},
        {"other geometry refused", lines, &strict, VRML_ERR_OTHER},
        {"unbalanced", good + "}\n", &v_, VRML_ERR_SYNTAX},
        {"nested too deep", "#VRML V2.0 utf8\n" + std::string(300 * 10, ' ').replace(0, 0, [] {
             std::string s;
             for (int i = 0; i < 300; ++i) s += "Group { children [ ";
             return s;
         }()), &v_, VRML_ERR_SYNTAX},
    };
    for (const Row& r : rows) {
        unsigned int m = 0;
        int shapes = 0, facets = 0, skipped = 0;
        const auto code = host::control::raised_code(
            [&] { FACET_import_vrml(file("bad.wrl", r.text).c_str(), r.p, &m, &shapes, &facets, &skipped); });
        EXPECT_EQ(code, r.code) << r.what;
        EXPECT_EQ(import_model_count(part_), 0) << r.what;
    }
}

}  // namespace

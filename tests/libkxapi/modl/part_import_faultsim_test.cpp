// The import of a part file under fault simulation: a saved part's block
// merged into the work part turned, moved and scaled. A host error at each
// host call of the import must leave a clean status, no armed frame, no
// leaked block and, where the import failed, the model as before it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/kernel/curves/splines.h"
#include "host/kernel/io/kernel_io.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

namespace fs = std::filesystem;

// A directory holding cube.prt, a part with a 10 x 20 x 30 block, saved and
// closed.
std::string library() {
    kxtest::fresh_process();
    KX_initialize();
    const fs::path dir = fs::temp_directory_path() / ("kx_import_walk_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const unsigned int cube = host::parts::create((dir / "cube.prt").string());
    CONTEXT_set_work_part(cube);
    const char* size[] = {"10", "20", "30"};
    const double at[] = {0, 0, 0};
    unsigned int f = 0;
    FEAT_create(cube, "BLOCK", 3, size, 3, at, 0, nullptr, 0, 0, &f);
    int components = 0, mode = 0, result = -1;
    unsigned int p = cube;
    base_save_part(&p, &components, &mode, &result);
    base_Part_Close(cube, 0, 1);
    kxtest::fresh_process();
    return result == 0 ? dir.string() : std::string();
}

void work_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("work.prt"));
}

int story() {
    const import_options options{{1, 2, 3, 4, 5}, {1, 0}};
    // X along Y, Y along -X: a quarter turn about Z.
    const double orientation[6] = {0, 1, 0, -1, 0, 0}, point[3] = {100, 0, 0};
    tag group = NULL_TAG;
    return faultsim::step("KX_PART_import",
                          [&] { return KX_PART_import("cube.prt", &options, orientation, point, 2.0, &group); });
}

TEST(PartImportFaultSimulation, EveryRunEndsClean) {
    const std::string files = library();
    ASSERT_NE(files, "");
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"part import", story, work_part, files});
    fs::remove_all(files);
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    EXPECT_EQ(faultsim::faults_of(r), "");
}

// A directory holding kinds.prt: a block, a line on layer 12, an arc, a
// parabola, a spline, a datum plane and two expressions, saved and closed.
std::string kinds_library() {
    kxtest::fresh_process();
    KX_initialize();
    const fs::path dir = fs::temp_directory_path() / ("kx_import_kinds_walk_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const unsigned int part = host::parts::create((dir / "kinds.prt").string());
    CONTEXT_set_work_part(part);
    const char* size[] = {"40", "30", "20"};
    const double at[] = {0, 0, 0};
    unsigned int f = 0;
    FEAT_create(part, "BLOCK", 3, size, 3, at, 0, nullptr, 0, 0, &f);
    const double ends[6] = {5, 7, 0, 35, 7, 11};
    unsigned int line = 0;
    ES_create_line_in_part(part, ends, &line);
    ES_layer_move_entity(line, 12);
    const double rows[9] = {1, 0, 0, 0, 0.6, 0.8, 0, -0.8, 0.6}, arc[6] = {0.25, 2.5, 10, 5, 3, 4};
    unsigned int m = 0, a = 0;
    ES_create_matrix_in_part(part, rows, 3, &m);
    ES_create_arc(arc, m, &a);
    double v[13] = {};
    v[CONIC_V_START] = -1;
    v[CONIC_V_END] = 3;
    v[CONIC_V_K1] = 2;
    v[CONIC_V_COS] = 1;
    const int parabola = HOST_CONIC_PARABOLA;
    unsigned int conic = 0;
    es0600_(&parabola, v, &m, &conic);
    const double knots[6] = {0, 0, 0, 1, 1, 1}, poles[12] = {1, 2, 3, 1, 6, 2, 0, 2, 9, 1, 4, 1};
    unsigned int spline = 0;
    BC_create_nurb(3, 3, knots, poles, &spline, 0, 0);
    const double p[3] = {4, 0, 9}, d[3] = {0, 0.6, 0.8};
    host::profiles::create_direction_object(part, HOST_TYPE_DATUM_PLANE, p, d);
    unsigned int e = 0;
    EXP_create_exp(part, "len=12.5", &e);
    EXP_create_exp(part, "twice=len*2", &e);
    int components = 0, mode = 0, result = -1;
    unsigned int saved = part;
    base_save_part(&saved, &components, &mode, &result);
    base_Part_Close(part, 0, 1);
    kxtest::fresh_process();
    return result == 0 ? dir.string() : std::string();
}

// A work part with an expression of a name the source has, and a work
// coordinate system that the placement is given in.
void kinds_work_part() {
    work_part();
    unsigned int e = 0;
    EXP_create_exp(CONTEXT_ask_work_part(), "len=3", &e);
    const double origin[3] = {10, 20, 30}, wcs[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    base_WCS_Orient(origin, wcs);
}

int kinds_story() {
    // Every kind, on layers of their own, grouped, placed in the WCS; the
    // clashing expression imported under a new name.
    const import_options options{{37, PX_IMPORT_RENAME, 0, 41, 43}, {1, 1}};
    const double orientation[6] = {0.8660254037844387, 0.5, 0, -0.5, 0.8660254037844387, 0};
    const double point[3] = {100, -20, 7};
    tag group = NULL_TAG;
    return faultsim::step("KX_PART_import",
                          [&] { return KX_PART_import("kinds.prt", &options, orientation, point, 2.5, &group); });
}

TEST(PartImportFaultSimulation, EveryKindEveryOptionEveryRunEndsClean) {
    const std::string files = kinds_library();
    ASSERT_NE(files, "");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"part import of every kind", kinds_story, kinds_work_part, files});
    fs::remove_all(files);
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace

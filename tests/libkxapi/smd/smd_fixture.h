// A fresh program with a part for the sheet-metal design tests: a 100 x 50
// x 2 plate whose top face and back edge carry flanges.
#ifndef TESTS_LIBKXAPI_SMD_SMD_FIXTURE_H
#define TESTS_LIBKXAPI_SMD_SMD_FIXTURE_H

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/support/fresh_process.h"

namespace smdtest {

// A fresh process with the module off (its flag outlives the session).
inline void fresh() {
    kxtest::fresh_process();
    kx::smd::set_module_flag(0);
}

struct Plate {
    unsigned int part = 0, top = 0, back = 0;
};

// The plate in a new work part (the interface initialised).
inline Plate plate(const char* file = "smd_plate.prt") {
    Plate p;
    KX_initialize();
    p.part = host::parts::create(file);
    CONTEXT_set_work_part(p.part);
    const char* sizes[3] = {"100", "50", "2"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(p.part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    const int body = host::kernel::entity_of(FREC_ask_body(block));
    for (int f : host::kernel::faces_of(body)) {
        double b[6];
        ZQ_TOPOL_find_box(f, b);
        if (b[2] > 1.5) p.top = host::kernel::object_of(f);
    }
    for (int e : host::kernel::edges_of(body)) {
        double b[6];
        ZQ_TOPOL_find_box(e, b);
        if (b[2] > 1.5 && b[1] > 49.5) p.back = host::kernel::object_of(e);
    }
    return p;
}

// A flange of the bend radius on the plate's back edge.
inline tag flange(const Plate& p, const char* radius) {
    const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag f = NULL_TAG;
    KX_MODL_create_flange(up, x, y, p.top, p.back, "60", nullptr, "20", "90", radius, "5", "5", 1, 2, 3, &f);
    return f;
}

// A directory of its own for the test's files, removed when it goes.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name) {
        path = std::filesystem::temp_directory_path() / ("smd_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Writes a file (directories made as needed); answers its path.
    std::string write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path f = path / relative;
        std::filesystem::create_directories(f.parent_path());
        std::ofstream(f) << text;
        return f.string();
    }
    std::string dir(const std::string& relative) const {
        std::filesystem::create_directories(path / relative);
        return (path / relative).string();
    }
};

}  // namespace smdtest

#endif

// The crosshatch definition file as a crosshatch's entity file takes it:
// a good file loads the block's material, a file of another form and a
// missing one are refused each with its own code, and no unit stays open.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/apps/drawing/crosshatch.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/platform/cfi/cfi.h"
#include "kx_draw.h"
#include "kx_draw_sx.h"
#include "tests/libkxapi/draw/draw_fixture.h"

namespace {

class DrfCrosshatchFile : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        ASSERT_EQ(KX_DRAW_open_drawing(drawing("SH1")), 0);  // the entity file wants a current drawing
        xhatch_ = XHATCH_block_t{};
        file = ::testing::TempDir() + "drf_crosshatch_file.def";
    }
    void TearDown() override {
        xhatch_ = XHATCH_block_t{};
        std::remove(file.c_str());
        DrawTest::TearDown();
    }
    void use(const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
        std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", file.c_str());
    }
    std::string file;
};

TEST_F(DrfCrosshatchFile, ThreeResultsOfTheFileCheck) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
        int status;
    };
    const Case cases[] = {
        {"good", "5 COPPER 37.5 2.75 1 -52.5 1.25\n8 LEAD 112.25 1.6 3\n", 0},
        {"another form", "5 COPPER 37.5 2.75 1 -52.5\n", 1175094},
        {"missing", nullptr, 1175056},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use(c.text ? c.text : "");
        if (!c.text) std::remove(file.c_str());
        xhatch_.pattern = 2;
        EXPECT_EQ(KX_DRF__create_drf_init(25, 6, nullptr), c.status);
        EXPECT_EQ(host::cfi::open_channels(), 0);
    }
    // The good file loaded its second material by place.
    EXPECT_EQ(host::drawing::loaded_hatch_pattern().number, 8);
    EXPECT_EQ(host::drawing::loaded_hatch_pattern().angle, 112.25);
}

// A host error while the material is read closes the unit all the same.
TEST_F(DrfCrosshatchFile, HostErrorInTheReadClosesTheUnit) {
    use("5 COPPER 37.5 2.75 1\n");
    xhatch_.pattern = 1;
    host::control::raise_on("k25h7p_", HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_DRF__create_drf_init(25, 6, nullptr), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(host::cfi::open_channels(), 0);
    host::control::clear_scripts();
    EXPECT_EQ(KX_DRF__create_drf_init(25, 6, nullptr), 0);
}

}  // namespace

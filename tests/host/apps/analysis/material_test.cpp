// Physical materials in the host: the reader of the library text, the
// shipped library, links to bodies, meshes and sections, undo, and the part
// file's section "SFMT".
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_material.h"
#include "host/control/control.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace sf_material_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace pf = host::part_file;

// A sound isotropic block of the library text.
const char* const kSoundBlock =
    "MATERIAL Mild\n"
    "  TYPE ISOTROPIC\n"
    "  YOUNGS_MODULUS 1000\n"
    "  POISSONS_RATIO 0.3\n"
    "  DENSITY 1e-6\n"
    "END\n";

TEST(MaterialLibrary, EachRefusalNamesItsLine) {
    const std::string iso = "MATERIAL A\n  TYPE ISOTROPIC\n";
    const std::string ortho = "MATERIAL A\n  TYPE ORTHOTROPIC\n";
    const std::string end = "  YOUNGS_MODULUS 1000\n  DENSITY 1e-6\nEND\n";
    struct Case {
        const char* what;
        std::string text;
        int line;  // 0: taken
        const char* reason;
    };
    const Case cases[] = {
        {"sound", kSoundBlock, 0, ""},
        {"keyword outside a block", "TYPE ISOTROPIC\n", 1, "outside"},
        {"block without TYPE first", "MATERIAL A\n  DENSITY 1e-6\nEND\n", 2, "not TYPE"},
        {"unknown type", "MATERIAL A\n  TYPE METAL\n", 2, "unknown material type"},
        {"TYPE twice", iso + "  TYPE FLUID\n", 3, "TYPE twice"},
        {"MATERIAL inside a block", iso + "MATERIAL B\n", 3, "inside"},
        {"a name of the text again", std::string(kSoundBlock) + "# x\nMATERIAL MILD\n  TYPE FLUID\n", 8,
         "material of line 1"},
        {"two values for one", iso + "  DENSITY 1e-6 2e-6\n", 3, "not one value"},
        {"one value for a triple", ortho + "  YOUNGS_MODULUS 1000\n", 3, "three values"},
        {"exponent without digits", iso + "  DENSITY 1e\n", 3, "bad number"},
        {"hexadecimal", iso + "  DENSITY 0x10\n", 3, "bad number"},
        {"infinity", iso + "  DENSITY inf\n", 3, "bad number"},
        {"beyond the largest value", iso + "  YOUNGS_MODULUS 1.000001e15\n", 3, "bad number"},
        {"the largest value", iso + "  YOUNGS_MODULUS 1e15\n  DENSITY 1e-6\nEND\n", 0, ""},
        {"a keyword twice", iso + "  DENSITY 1e-6\n  DENSITY 1e-6\n", 4, "DENSITY twice"},
        {"unknown keyword", iso + "  COLOUR red\n", 3, "unknown keyword"},
        {"END with more", iso + "  YOUNGS_MODULUS 1000\n  DENSITY 1e-6\nEND now\n", 5, "END with more"},
        {"no END", "# lead\n" + iso + "  DENSITY 1e-6\n", 2, "without END"},
        {"values refused at END", iso + "  POISSONS_RATIO 0.5\n" + end, 6, "Poisson"},
        {"curve descending", iso + "  CURVE 0 0\n  CURVE 0.01 200\n  CURVE 0.005 250\n" + end, 8, "ascend"},
        {"curve of one point", iso + "  CURVE 0 0\n" + end, 6, "2 to 1000"},
        {"fluid with a curve", "MATERIAL W\n  TYPE FLUID\n  DENSITY 1e-6\n  CURVE 0 0\n  CURVE 1 1\nEND\n", 6,
         "nonlinear fluid"},
        {"NUL byte", iso + std::string("  DEN\0SITY 1\n", 13), 3, "NUL"},
        {"line of 257", iso + "#" + std::string(256, 'x') + "\n" + end, 3, "longer than 256"},
        {"line of 256", iso + "#" + std::string(255, 'x') + "\n" + end, 0, ""},
        {"name of 65", "MATERIAL " + std::string(65, 'n') + "\n", 1, "name"},
        {"name of 64", "MATERIAL " + std::string(64, 'n') + "\n  TYPE ISOTROPIC\n" + end, 0, ""},
        {"category with a tab", iso + "  CATEGORY A\tB\n", 3, "category"},
        {"carriage returns", "MATERIAL A\r\n  TYPE FLUID\r\n  DENSITY 1e-6\r\nEND\r\n", 0, ""},
        {"text too long", std::string(SFMAT_MAX_LIBRARY_BYTES + 1, '\n'), 1, "4 MiB"},
    };
    for (const Case& c : cases) {
        const ha::MaterialLibrary lib = ha::read_material_library(c.text);
        EXPECT_EQ(lib.error_line, c.line) << c.what << ": " << lib.error;
        EXPECT_NE(lib.error.find(c.reason), std::string::npos) << c.what << ": " << lib.error;
        EXPECT_EQ(lib.ok(), c.line == 0) << c.what;
        if (!lib.ok()) EXPECT_TRUE(lib.materials.empty()) << c.what;
    }
}

// Fills a text and then a curve exactly to the limit, where it must be taken, and goes one entry
// further, where the error line must be that of the extra entry.
TEST(MaterialLibrary, AtMostFiveHundredMaterialsAndAThousandCurvePoints) {
    std::string text;
    for (int i = 0; i < SFMAT_MAX_LIBRARY_MATERIALS; ++i)
        text += "MATERIAL W" + std::to_string(i) + "\n  TYPE FLUID\n  DENSITY 1e-6\nEND\n";
    EXPECT_EQ(ha::read_material_library(text).materials.size(), std::size_t{SFMAT_MAX_LIBRARY_MATERIALS});
    const ha::MaterialLibrary over = ha::read_material_library(text + "MATERIAL Last\n");
    EXPECT_EQ(over.error_line, 4 * SFMAT_MAX_LIBRARY_MATERIALS + 1);

    std::string curve = "MATERIAL C\n  TYPE ISOTROPIC\n  YOUNGS_MODULUS 1000\n  DENSITY 1e-6\n";
    for (int i = 0; i < SFMAT_MAX_CURVE_POINTS; ++i) curve += "  CURVE " + std::to_string(i) + " 5\n";
    const ha::MaterialLibrary full = ha::read_material_library(curve + "END\n");
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(full.materials[0].props.n_curve_points, SFMAT_MAX_CURVE_POINTS);
    // The text does not ask for a nonlinear material; having a curve is what sets the flag.
    EXPECT_EQ(full.materials[0].props.nonlinear, 1);
    EXPECT_EQ(ha::read_material_library(curve + "  CURVE 5000 5\nEND\n").error_line, 4 + SFMAT_MAX_CURVE_POINTS + 1);
}

// Reads the file that material_library_file() names and samples some entries, so an edit of the
// library that breaks the format or one of these values fails here.
TEST(MaterialLibrary, TheShippedLibraryReadsWhole) {
    std::ifstream file(ha::material_library_file());
    ASSERT_TRUE(file) << ha::material_library_file();
    std::stringstream text;
    text << file.rdbuf();
    const ha::MaterialLibrary lib = ha::read_material_library(text.str());
    ASSERT_TRUE(lib.ok()) << lib.error_line << ": " << lib.error;
    EXPECT_GE(lib.materials.size(), 12u);
    // Compares names exactly, case included, and returns a pointer into lib.materials, which stays
    // valid as long as lib does. nullptr means not found, hence the ASSERT_NE before a result is
    // followed.
    auto find = [&](const char* name) -> const ha::LibraryMaterial* {
        for (const ha::LibraryMaterial& m : lib.materials)
            if (m.name == name) return &m;
        return nullptr;
    };
    const ha::LibraryMaterial* steel = find("Steel");
    ASSERT_NE(steel, nullptr);
    EXPECT_EQ(steel->props.mass_density, 7.85e-6);
    EXPECT_EQ(steel->props.youngs_modulus[2], 205000) << "an isotropic triple is filled";
    EXPECT_EQ(steel->category, "STEEL");
    const ha::LibraryMaterial* nylon = find("Nylon 6/6");
    ASSERT_NE(nylon, nullptr);
    // The modulus follows from E / (2 * (1 + nu)): 2800 and a ratio of 0.39 give 2800 / 2.78,
    // about 1007.2.
    EXPECT_DOUBLE_EQ(nylon->props.shear_modulus[0], 2800 / (2 * 1.39)) << "derived";
    const ha::LibraryMaterial* carbon = find("Carbon Epoxy UD");
    ASSERT_NE(carbon, nullptr);
    EXPECT_EQ(carbon->type, SFMAT_ORTHOTROPIC);
    EXPECT_EQ(carbon->props.youngs_modulus[1], 10300);
    const ha::LibraryMaterial* water = find("Water");
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->type, SFMAT_FLUID);
    const ha::LibraryMaterial* alu = find("Aluminum 6061-T6");
    ASSERT_NE(alu, nullptr);
    // The curve is a flat list of strain and stress pairs, so 8 numbers are 4 points. The
    // reopening test below expects the same 4 in n_curve_points.
    EXPECT_EQ(alu->curve.size(), 8u);
    for (const char* name : {"Titanium Ti-6Al-4V", "Copper C10100", "Gray Cast Iron", "ABS", "Aluminum 7075-T6"})
        EXPECT_NE(find(name), nullptr) << name;
}

// Fixture with one block and its body. Tests make materials in part_, link them to body_ and read
// the effect on the body through density().
class PhysMaterial : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        block_ = feature("BLOCK", {"40", "30", "10"}, {0, 0, 0});
        body_ = FREC_ask_body(block_);
    }
    // Sets the first of the three places of modulus and ratio; creation of an isotropic material
    // fills the others. SFMAT_init_matl_prop comes first so that the fields not set here hold
    // defined values.
    static SFMAT_matl_prop_t steel() {
        SFMAT_matl_prop_t p;
        SFMAT_init_matl_prop(&p);
        p.youngs_modulus[0] = 205000;
        p.poissons_ratio[0] = 0.29;
        p.mass_density = 7.85e-6;
        return p;
    }
    // EXPECT lets the test run on after a refused creation. The row offsets in
    // RowsTheFileCannotHoldMakeItCorrupt count on the five letters of METAL, so a category of
    // another length breaks that test.
    unsigned int make(const char* name, const SFMAT_matl_prop_t& p, int type = SFMAT_ISOTROPIC) const {
        unsigned int m = 0;
        EXPECT_EQ(PHYS_MAT_create_material(name, type, 0, "METAL", &p, part_, &m), 0) << name;
        return m;
    }
    // Asks the kernel body, not the material, so it shows what linking and unlinking did to the
    // body itself.
    double density() const {
        double d = 0;
        ZQ_BODY_ask_density(host::kernel::entity_of(body_), &d);
        return d;
    }
    // Encodes the part and decodes the bytes again, so the image a test gets has passed through
    // the stored form.
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    unsigned int block_ = 0, body_ = 0;
};

TEST_F(PhysMaterial, BodiesTakeTheDensityMeshesAndSectionsTheLinkOnly) {
    const unsigned int m = make("Steel", steel());
    EXPECT_EQ(density(), 1.0);
    ASSERT_EQ(PHYS_MAT_link_object(m, body_), 0);
    // 7.85e-6 in the material becomes 7850 on the body, a factor of 1e9. The 1.0 before the link
    // is the density of a body without a material.
    EXPECT_DOUBLE_EQ(density(), 7850);
    EXPECT_EQ(PHYS_MAT_ask_material(body_), m);
    const unsigned int mesh = ho::create({ha::sf_class("SFEM_mesh_c"), HOST_TYPE_MESH, 0, part_, ""});
    // The section is made with type number 0, so the type number cannot be what lets its link
    // through.
    const unsigned int section = ho::create({ha::sf_class("SFEM_sect_property_c"), 0, 0, part_, ""});
    const unsigned int load = ho::create({ha::sf_class("SFEM_load_c"), HOST_TYPE_FEM_LOAD, 0, part_, ""});
    EXPECT_EQ(PHYS_MAT_link_object(m, mesh), 0);
    EXPECT_EQ(PHYS_MAT_link_object(m, section), 0);
    EXPECT_EQ(PHYS_MAT_link_object(m, load), PHYS_MAT_ERR_CANNOT_LINK);
    EXPECT_EQ(PHYS_MAT_link_object(m, part_), PHYS_MAT_ERR_CANNOT_LINK);
    EXPECT_EQ(PHYS_MAT_link_object(m, 0), PHYS_MAT_ERR_CANNOT_LINK);
    // The code tells which argument was wrong: a first tag that is no material gives NOT_MATERIAL,
    // an unsuitable second one CANNOT_LINK.
    EXPECT_EQ(PHYS_MAT_link_object(mesh, body_), PHYS_MAT_ERR_NOT_MATERIAL);
    const unsigned int other = host::parts::create("other.prt");
    unsigned int foreign = 0;
    const SFMAT_matl_prop_t p = steel();
    ASSERT_EQ(PHYS_MAT_create_material("Steel", SFMAT_ISOTROPIC, 0, nullptr, &p, other, &foreign), 0)
        << "names are unique within a part";
    EXPECT_EQ(PHYS_MAT_link_object(foreign, body_), PHYS_MAT_ERR_CANNOT_LINK) << "another part's material";
    int links = 0;
    PHYS_MAT_ask_material_props(m, nullptr, nullptr, nullptr, nullptr, nullptr, &links);
    // Body, mesh and section make 3; the refused links to the load, the part and the null tag left
    // no trace in the count.
    EXPECT_EQ(links, 3);
    EXPECT_EQ(PHYS_MAT_unlink_object(mesh), 0);
    EXPECT_EQ(PHYS_MAT_unlink_object(mesh), PHYS_MAT_ERR_NOT_LINKED);
    EXPECT_DOUBLE_EQ(density(), 7850);
    // A dead tag raises an error, while the null tag is simply answered with 0.
    EXPECT_EQ(raised([&] { PHYS_MAT_ask_material(0xFFFFFFu); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(PHYS_MAT_ask_material(0), 0u);
    // An object that dies takes its link with it.
    ho::destroy(section);
    PHYS_MAT_ask_material_props(m, nullptr, nullptr, nullptr, nullptr, nullptr, &links);
    // 3 less the unlinked mesh and the destroyed section leaves the body.
    EXPECT_EQ(links, 1);
}

// The checks of creation in their order, each on the side that refuses and
// at its limit; what a material keeps of the values it was given.
TEST_F(PhysMaterial, CreationChecksAndCompletesTheValues) {
    const std::string longest(SFMAT_CATEGORY_CHARS, 'c'), too_long(SFMAT_CATEGORY_CHARS + 1, 'c');
    const SFMAT_matl_prop_t p = steel();
    unsigned int m = 0;
    EXPECT_EQ(PHYS_MAT_create_material("A", SFMAT_ISOTROPIC, 1, nullptr, &p, part_, &m),
              PHYS_MAT_ERR_BAD_LIBRARY_CHOICE);
    // Three faults at once, the name, type 9 and library choice 1, show which is checked first.
    // The next call mends the name and is refused for its type, so the library choice comes after
    // both.
    EXPECT_EQ(PHYS_MAT_create_material("", 9, 1, nullptr, &p, part_, &m), PHYS_MAT_ERR_BAD_NAME) << "name first";
    EXPECT_EQ(PHYS_MAT_create_material("A", 9, 1, nullptr, &p, part_, &m), PHYS_MAT_ERR_BAD_TYPE) << "then type";
    EXPECT_EQ(PHYS_MAT_create_material("A", 1, 0, too_long.c_str(), &p, part_, &m), PHYS_MAT_ERR_BAD_CATEGORY);
    EXPECT_EQ(PHYS_MAT_create_material("A", 1, 0, longest.c_str(), &p, part_, &m), 0);
    // The name a collides with A from the call above, again without regard to case, and is
    // reported although the category is too long as well.
    EXPECT_EQ(PHYS_MAT_create_material("a", 1, 0, too_long.c_str(), nullptr, part_, &m), PHYS_MAT_ERR_DUPLICATE_NAME)
        << "the name before the values";
    // The successful call above left its tag in m. A refused call sets it back to 0, so an old tag
    // cannot pass for a new material.
    EXPECT_EQ(m, 0u);
    // Part 0 stands for the work part, so without one there is nowhere to create the material. The
    // work part is put back for the calls that follow.
    CONTEXT_set_work_part(0);
    EXPECT_EQ(PHYS_MAT_create_material("B", 1, 0, nullptr, &p, 0, &m), PHYS_MAT_ERR_CREATE_FAILED) << "no work part";
    CONTEXT_set_work_part(part_);

    // An isotropic material holds its first values in all three places and
    // the shear modulus its moduli give.
    SFMAT_matl_prop_t given = steel();
    given.thermal_expansion[0] = 1.2e-5;
    given.thermal_expansion[1] = 1.2e-5;
    ASSERT_EQ(PHYS_MAT_create_material("Iso", SFMAT_ISOTROPIC, 0, nullptr, &given, part_, &m), 0);
    SFMAT_matl_prop_t back{};
    // The category starts as x and library as -1, so that the expected empty text and 0 cannot be
    // leftovers.
    char category[SFMAT_CATEGORY_CHARS + 1] = "x";
    int library = -1;
    PHYS_MAT_ask_material_props(m, nullptr, category, &library, nullptr, &back, nullptr);
    EXPECT_EQ(back.youngs_modulus[1], 205000);
    EXPECT_EQ(back.thermal_expansion[2], 1.2e-5);
    EXPECT_DOUBLE_EQ(back.shear_modulus[2], 205000 / (2 * 1.29));
    EXPECT_EQ(back.stress_strain, nullptr);
    EXPECT_STREQ(category, "");
    EXPECT_EQ(library, 0);
    // From the library: its category unless one is given; its type only.
    ASSERT_EQ(PHYS_MAT_create_material("Copper C10100", SFMAT_ISOTROPIC, 0, "WIRE", nullptr, part_, &m), 0);
    PHYS_MAT_ask_material_props(m, nullptr, category, &library, nullptr, nullptr, nullptr);
    EXPECT_STREQ(category, "WIRE");
    EXPECT_EQ(library, 1);
    EXPECT_EQ(PHYS_MAT_create_material("Water", SFMAT_FLUID, 0, nullptr, nullptr, part_, &m), 0);
    // The library holds this material as orthotropic; a request for another type is refused, not
    // converted.
    EXPECT_EQ(PHYS_MAT_create_material("Carbon Epoxy UD", SFMAT_ANISOTROPIC, 0, nullptr, nullptr, part_, &m),
              PHYS_MAT_ERR_BAD_TYPE);
    // The library the environment names, when it cannot be read.
    host::control::set_env("KX_SF_MATERIAL_DIR", "/nonexistent/kx_sf_materials");
    EXPECT_EQ(PHYS_MAT_create_material("Steel", SFMAT_ISOTROPIC, 0, nullptr, nullptr, part_, &m),
              PHYS_MAT_ERR_LIBRARY_UNREADABLE);
}

TEST_F(PhysMaterial, AClosedPartTakesItsMaterialsAndLinksQuietly) {
    const unsigned int m = make("Steel", steel());
    ASSERT_EQ(PHYS_MAT_link_object(m, body_), 0);
    // Counted once the material and its link exist; destroying the part must leave the number as
    // it was.
    const std::size_t blocks = host::memory::stats().live_blocks;
    ho::destroy(part_);
    EXPECT_FALSE(ho::is_alive(m));
    EXPECT_FALSE(ho::is_alive(body_));
    EXPECT_EQ(host::memory::stats().live_blocks, blocks);
}

TEST_F(PhysMaterial, CreationAndDeletionAreUndone) {
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "materials", &status);
    ASSERT_EQ(status, 0);
    const unsigned int m = make("Steel", steel());
    ASSERT_EQ(PHYS_MAT_link_object(m, body_), 0);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(ho::is_alive(m));
    EXPECT_EQ(PHYS_MAT_ask_material(body_), 0u);
    EXPECT_EQ(density(), 1.0);
    // The name is free again after the undo, which the second make with the same name relies on.
    EXPECT_EQ(SFMAT_locate_material("Steel"), 0u);

    const unsigned int again = make("Steel", steel());
    ASSERT_EQ(PHYS_MAT_link_object(again, body_), 0);
    const unsigned int before_delete = UNDO_JQ_set_mark(1, "delete", &status);
    // Here the material dies and the body lives on, so its link must be cleared and its density
    // restored from the value before the link.
    ho::destroy(again);
    EXPECT_EQ(PHYS_MAT_ask_material(body_), 0u);
    EXPECT_EQ(density(), 1.0) << "the body's density back";
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before_delete, nullptr), 0);
    // The material returns under its old tag, so a tag held from before the deletion is good
    // again.
    EXPECT_EQ(PHYS_MAT_ask_material(body_), again);
    EXPECT_DOUBLE_EQ(density(), 7850);
    EXPECT_EQ(SFMAT_locate_material("STEEL"), again);
    // Unlinked after the undo, the body goes back to its first density.
    EXPECT_EQ(PHYS_MAT_unlink_object(body_), 0);
    EXPECT_EQ(density(), 1.0);
}

TEST_F(PhysMaterial, SaveAndReopenKeepMaterialsLinksAndDensities) {
    SFMAT_matl_prop_t ortho{};
    SFMAT_init_matl_prop(&ortho);
    const double e[3] = {181000, 10300, 10400}, nu[3] = {0.28, 0.4, 0.0159}, g[3] = {7170, 3680, 7150};
    for (int i = 0; i < 3; ++i) {
        ortho.youngs_modulus[i] = e[i];
        ortho.poissons_ratio[i] = nu[i];
        ortho.shear_modulus[i] = g[i];
    }
    ortho.mass_density = 1.6e-6;
    const unsigned int carbon = make("Carbon UD", ortho, SFMAT_ORTHOTROPIC);
    unsigned int alu = 0;
    ASSERT_EQ(PHYS_MAT_create_material("Aluminum 6061-T6", SFMAT_ISOTROPIC, 0, nullptr, nullptr, part_, &alu), 0);
    ASSERT_EQ(PHYS_MAT_link_object(alu, body_), 0);
    // (Meshes are no kind a part file keeps yet: a second body instead.)
    const unsigned int plate = FREC_ask_body(feature("BLOCK", {"60", "20", "2"}, {100, 0, 0}));
    // The reopened bodies are searched by walking the new part; this name is how the loop below
    // tells them apart.
    ho::set_name(plate, "PLATE");
    ASSERT_EQ(PHYS_MAT_link_object(carbon, plate), 0);
    const pf::Image image = saved(part_);

    int code = 0;
    const unsigned int part = pf::apply(image, "reopened_materials.prt", &code);
    ASSERT_EQ(code, 0);
    ASSERT_NE(part, 0u);
    // SFMAT_locate_material takes no part, and the original part holds materials of the same
    // names. Setting the work part makes the lookups below search the reopened one.
    CONTEXT_set_work_part(part);
    const unsigned int carbon2 = SFMAT_locate_material("carbon ud");
    const unsigned int alu2 = SFMAT_locate_material("Aluminum 6061-T6");
    ASSERT_NE(carbon2, 0u);
    ASSERT_NE(alu2, 0u);
    char name[SFMAT_NAME_CHARS + 1] = "", category[SFMAT_CATEGORY_CHARS + 1] = "";
    int library = -1, type = 0, links = 0;
    SFMAT_matl_prop_t back{};
    PHYS_MAT_ask_material_props(alu2, name, category, &library, &type, &back, &links);
    EXPECT_STREQ(name, "Aluminum 6061-T6");
    EXPECT_STREQ(category, "ALUMINUM");
    EXPECT_EQ(library, 1);
    EXPECT_EQ(type, SFMAT_ISOTROPIC);
    EXPECT_EQ(links, 1);
    // ASSERT, because the next line reads index 7, the stress of the fourth point, which exists
    // only if there are 4 pairs.
    ASSERT_EQ(back.n_curve_points, 4);
    EXPECT_EQ(back.stress_strain[7], 310);
    // The curve handed out is the caller's to free, and this must happen before back is filled
    // again, or its pointer is lost.
    EXPECT_EQ(SFMAT_free_matl_prop(&back), 0);
    PHYS_MAT_ask_material_props(carbon2, nullptr, nullptr, &library, &type, &back, nullptr);
    EXPECT_EQ(library, 0);
    EXPECT_EQ(type, SFMAT_ORTHOTROPIC);
    EXPECT_EQ(back.poissons_ratio[2], 0.0159);
    EXPECT_EQ(back.shear_modulus[1], 3680);

    unsigned int body2 = 0, plate2 = 0;
    for (unsigned int t : ho::objects_of_part(part)) {
        const ho::Object* o = ho::find(t);
        if (o->type != HOST_TYPE_SOLID || o->subtype != HOST_SUBTYPE_BODY) continue;
        (o->name == "PLATE" ? plate2 : body2) = t;
    }
    ASSERT_NE(body2, 0u);
    ASSERT_NE(plate2, 0u);
    EXPECT_EQ(PHYS_MAT_ask_material(body2), alu2);
    EXPECT_EQ(PHYS_MAT_ask_material(plate2), carbon2);
    double d = 0;
    ZQ_BODY_ask_density(host::kernel::entity_of(plate2), &d);
    EXPECT_DOUBLE_EQ(d, 1600);
    ZQ_BODY_ask_density(host::kernel::entity_of(body2), &d);
    EXPECT_DOUBLE_EQ(d, 2700);
    // The density before the link came back too.
    EXPECT_EQ(PHYS_MAT_unlink_object(body2), 0);
    ZQ_BODY_ask_density(host::kernel::entity_of(body2), &d);
    EXPECT_EQ(d, 1.0);
}

// Changes one byte of a sound image per case and expects apply to refuse it as corrupt, with no
// object left behind.
TEST_F(PhysMaterial, RowsTheFileCannotHoldMakeItCorrupt) {
    const unsigned int m = make("Steel", steel());
    ASSERT_EQ(PHYS_MAT_link_object(m, body_), 0);
    const pf::Image sound = saved(part_);
    std::size_t at = sound.sections.size();
    for (std::size_t i = 0; i < sound.sections.size(); ++i)
        if (sound.sections[i].first == "SFMT") at = i;
    ASSERT_LT(at, sound.sections.size());
    const std::string& payload = sound.sections[at].second;
    // u32 rows, then per row u32 number, u32 size, the row (kind first).
    auto word = [&](std::size_t pos) {
        unsigned v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(payload[pos + static_cast<std::size_t>(i)]);
        return v;
    };
    ASSERT_EQ(word(0), 2u);
    // The count is at 0, the first row's number at 4 and its size at 8, so its content starts at
    // 12 and the second row at 12 + first_size.
    const std::size_t first_size = word(8);
    const std::size_t second = 12 + first_size;  // the second row's number
    struct Case {
        const char* what;
        std::size_t pos;
        char byte;
    };
    // The body's row comes first (the body is older than the material).
    const Case cases[] = {
        {"a row of an unknown kind", 12, '\x03'},
        {"a link to an object that is no material", 13, '\x01'},
        {"a material row of a link's object", 12, '\x01'},
        {"a material of an unknown type", second + 8 + 1 + 4 + 5 + 4 + 5, '\x09'},
    };
    for (const Case& c : cases) {
        pf::Image image = sound;
        image.sections[at].second[c.pos] = c.byte;
        // Taken anew per case, before apply, so that objects of a half-read part would show as a
        // difference.
        const std::size_t live = ho::live_objects().size();
        int code = 0;
        EXPECT_EQ(pf::apply(image, "sfmt.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
}

}  // namespace sf_material_test

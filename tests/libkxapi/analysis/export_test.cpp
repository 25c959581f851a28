// The solver export (KX_SF_analysis_ansys, KX_SF_format_solve_ansys_analysis,
// KX_SF_analysis_nastran): the run record and case list the host is handed,
// per function and language; the decks written in the working directory;
// the run that the built-in solver cannot make; and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_export.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/undo.h"
#include "kx_curve.h"
#include "kx_sf_mesh1d.h"
#include "kx_so.h"
#include "tests/libkxapi/analysis/sf_fixture.h"

namespace export_test {

namespace ha = host::analysis;
namespace ho = host::objects;
namespace ctl = host::control;

// The three export functions, called with the same values.
enum class Fn { ansys, format, nastran };
const char* fn_name(Fn f) { return f == Fn::ansys ? "ansys" : f == Fn::format ? "format" : "nastran"; }

constexpr int kOption = 7, kRunOption = 3, kModes = 6;
constexpr double kHeat = 20.0, kModal1 = 12.5, kModal2 = 340.0;

int call(Fn f, const char* job, const char* case_name) {
    if (f == Fn::ansys) return KX_SF_analysis_ansys(job, kOption, case_name, kHeat, kModal1, kModal2, kModes);
    if (f == Fn::nastran) return KX_SF_analysis_nastran(job, kOption, case_name, kHeat, kModal1, kModal2, kModes);
    KX_SF_ansys_options_t o{};
    o.option = kOption;
    o.run_option = kRunOption;
    o.number_of_modes = kModes;
    o.modal_value_1 = kModal1;
    o.modal_value_2 = kModal2;
    o.heat_value = kHeat;
    return KX_SF_format_solve_ansys_analysis(job, case_name, &o);
}

struct LastRun {
    SF_solver_run_t run{};
    SF_solver_cases_t cases{};
    char buffers[2][SF_EXPORT_CASE_BYTES] = {};
    bool any = false;
};
LastRun last_run(Fn f) {
    LastRun r;
    r.any = SF_ask_last_solver_run(f == Fn::nastran ? 1 : 0, &r.run, &r.cases, r.buffers) == 1;
    return r;
}

bool all_zero(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

std::string read_file(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Export : public sftest::SfTest {
protected:
    // An analysis part with two load cases and no mesh: every run is
    // handed its record, and fails in the solver (nothing to solve).
    void two_cases() {
        analysis_part("bracket.prt");
        ASSERT_EQ(KX_SF_create_load_case("LC1", &lc1_), 0);
        ASSERT_EQ(KX_SF_create_load_case("LC2", &lc2_), 0);
    }
    // The block's Tessaly part meshed with tetrahedra of about `size`, with
    // a steel material and a load case "LC1" holding a fixed end face.
    void meshed_block(const char* language, double size, bool nonlinear = false) {
        master_with_block();
        ASSERT_EQ(KX_SF_create_tessaly("tp", &tess_), 0);
        body_ = sftest::live_body_of(tess_);
        ASSERT_NE(body_, NULL_TAG);
        ASSERT_EQ(KX_SF_set_cur_anl_lang(language), 0);
        ASSERT_EQ(KX_SF_create_load_case("LC1", &lc1_), 0);
        tag recipe = NULL_TAG;
        const KX_SF_tet_parms_t parms{size, 4, 0};
        ASSERT_EQ(KX_SF_create_tet_mesh(1, &body_, parms, &recipe), 0);
        mesh_ = ha::mesh_of_recipe(recipe);
        KX_SF_matl_prop_t p{};
        p.youngs_modulus[0] = 205000;
        p.poissons_ratio[0] = 0.29;
        p.mass_density = 7.85e-6;
        p.thermal_conductivity[0] = 0.0519;
        p.reference_temperature = 293.15;
        double curve[6] = {0, 0, 0.001, 205, 0.01, 260};  // strain, stress
        if (nonlinear) {
            p.nonlinear = true;
            p.n_curve_points = 3;
            p.stress_strain = curve;
        }
        tag m = NULL_TAG;
        ASSERT_EQ(KX_SF_create_material("Deck steel", KX_SF_MATL_ISOTROPIC, nullptr, &p, NULL_TAG, &m), 0);
        ASSERT_EQ(KX_SF_link_material(mesh_, m), 0);
    }
    tag lc1_ = NULL_TAG, lc2_ = NULL_TAG, tess_ = NULL_TAG, body_ = NULL_TAG, mesh_ = NULL_TAG;
};

// One row: a function under a language, and what its record holds.
struct RecordRow {
    Fn fn;
    const char* language;
    int type;
    double heat;  // at offset 32
};

TEST_F(Export, RecordFieldsPerFunctionAndLanguage) {
    two_cases();
    const RecordRow rows[] = {
        {Fn::ansys, "ANSYS/Linear Statics Plus", 0, 0},
        {Fn::ansys, "ANSYS/Steady State Heat Transfer", 2, kHeat},
        {Fn::ansys, "ANSYS/Normal Modes", 1, 0},
        {Fn::ansys, "ANSYS/Steady State Heat Transfer - Linear Statics Plus", 5, 0},
        {Fn::format, "ANSYS/Linear Statics Plus/Axisymmetric", 0, kHeat},
        {Fn::format, "ANSYS/Normal Modes", 1, kHeat},
        {Fn::format, "ANSYS/Steady State Heat Transfer/Axisymmetric", 2, kHeat},
        {Fn::nastran, "NASTRAN/Linear Statics Plus", 0, 0},
        {Fn::nastran, "NASTRAN/Steady State Heat Transfer", 2, kHeat},
        {Fn::nastran, "NASTRAN/Normal Modes", 1, 0},
        {Fn::nastran, "NASTRAN/Linear Buckling", 7, 0},
    };
    ctl::set_env("JQII_TMP_DIR", "/var/tmp/solver_scratch");
    for (const RecordRow& row : rows) {
        SCOPED_TRACE(std::string(fn_name(row.fn)) + " " + row.language);
        ASSERT_EQ(KX_SF_set_cur_anl_lang(row.language), 0);
        ctl::CaptureStreams streams;
        EXPECT_EQ(call(row.fn, "run_one", "LC2"), KX_SF_ERR_SOLVER_RUN_FAILED);
        streams.stop();
        const LastRun r = last_run(row.fn);
        ASSERT_TRUE(r.any);
        const bool nastran = row.fn == Fn::nastran, modes = row.type == 1;
        EXPECT_EQ(r.run.run_option, row.fn == Fn::format ? kRunOption : 0);
        EXPECT_EQ(r.run.analysis_type, row.type);
        EXPECT_EQ(r.run.solver, nastran ? 0 : 328);
        EXPECT_EQ(r.run.one_12, 1);
        EXPECT_EQ(r.run.number_of_modes, modes ? kModes : 0);
        EXPECT_EQ(r.run.normal_modes, modes ? 1 : 0);
        EXPECT_EQ(r.run.option, kOption);
        EXPECT_EQ(r.run.constant_28, 999);
        EXPECT_EQ(r.run.heat_value, row.heat);
        EXPECT_EQ(r.run.modal_value_1, modes ? kModal1 : 0);
        EXPECT_EQ(r.run.constant_48, 3);
        EXPECT_EQ(r.run.constant_56, 5.0);
        EXPECT_EQ(r.run.one_64, 1);
        EXPECT_EQ(r.run.five_68, 5);
        EXPECT_EQ(r.run.modal_value_2, modes ? kModal2 : 0);
        EXPECT_STREQ(r.run.prefix, "bracket");
        EXPECT_STREQ(r.run.job_name, "run_one");
        if (nastran) {
            EXPECT_STREQ(r.run.scratch_dir, "/var/tmp/solver_scratch");
            EXPECT_EQ(r.run.zero_648, 0);
            for (int i = 0; i < 9; ++i) EXPECT_EQ(r.run.flags[i], i == 2 ? 0 : 1) << "flag " << i;
            EXPECT_EQ(streams.err(), "\nJob name: bracket.");
        } else {
            EXPECT_EQ(r.run.scratch_dir[0], '\0');
            EXPECT_EQ(streams.err(), "");
        }
        // The case list: both cases, "default lbc case" and the case named.
        EXPECT_EQ(r.cases.count, 2);
        EXPECT_EQ(r.cases.count_again, 2);
        EXPECT_STREQ(r.cases.names[0], "LC1");
        EXPECT_STREQ(r.cases.names[1], "LC2");
        EXPECT_EQ(r.cases.tags[0], lc1_);
        EXPECT_EQ(r.cases.tags[1], lc2_);
        EXPECT_STREQ(r.buffers[0], "default lbc case");
        EXPECT_STREQ(r.buffers[1], "LC2");
    }
}

// Without load cases the count is 0 and buffer 0 stays zero-filled; a
// case name that names no case leaves buffer 1 zero-filled.
TEST_F(Export, CaseBuffersStayZeroFilledWhenNothingIsWrittenIntoThem) {
    analysis_part("empty.prt");
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
    EXPECT_EQ(call(Fn::ansys, "no_cases", "LC1"), KX_SF_ERR_SOLVER_RUN_FAILED);
    LastRun r = last_run(Fn::ansys);
    EXPECT_EQ(r.cases.count, 0);
    EXPECT_TRUE(all_zero(r.buffers[0], SF_EXPORT_CASE_BYTES));
    EXPECT_TRUE(all_zero(r.buffers[1], SF_EXPORT_CASE_BYTES));
    ASSERT_EQ(KX_SF_create_load_case("LC1", &lc1_), 0);
    EXPECT_EQ(call(Fn::ansys, "no_match", "LC9"), KX_SF_ERR_SOLVER_RUN_FAILED);
    r = last_run(Fn::ansys);
    EXPECT_EQ(r.cases.count, 1);
    EXPECT_STREQ(r.buffers[0], "default lbc case");
    EXPECT_TRUE(all_zero(r.buffers[1], SF_EXPORT_CASE_BYTES));
}

// The refusals, each on both sides of its limit; nothing is written and
// the host is not run on the refused side.
TEST_F(Export, BadInputIsRefusedBeforeAnythingIsWritten) {
    EXPECT_EQ(call(Fn::ansys, "job", nullptr), 1105000);
    EXPECT_EQ(call(Fn::nastran, "job", nullptr), 1105000);
    ASSERT_EQ(KX_initialize(), 0);
    tag plain = NULL_TAG;
    ASSERT_EQ(KX_PART_new("plain.prt", KX_PART_METRIC, &plain), 0);
    EXPECT_EQ(call(Fn::ansys, "job", nullptr), 1765000);
    two_cases();
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
    const std::string job32(32, 'j'), job33(33, 'j');
    for (Fn f : {Fn::ansys, Fn::format, Fn::nastran}) {
        SCOPED_TRACE(fn_name(f));
        EXPECT_EQ(call(f, job33.c_str(), nullptr), 1765011);
        EXPECT_FALSE(std::filesystem::exists(job33 + ".inp"));
        EXPECT_EQ(call(f, nullptr, nullptr), 1765011);
    }
    EXPECT_EQ(KX_SF_format_solve_ansys_analysis("job", nullptr, nullptr), 1765011);
    EXPECT_EQ(call(Fn::ansys, job32.c_str(), nullptr), KX_SF_ERR_SOLVER_RUN_FAILED);
    EXPECT_TRUE(std::filesystem::exists(job32 + ".inp"));
    // A language outside the function's table: 1765069, not the last type.
    EXPECT_EQ(call(Fn::nastran, "wrong_language", nullptr), 1765069);
    EXPECT_FALSE(std::filesystem::exists("wrong_language.dat"));
    ASSERT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Linear Statics Plus"), 0);
    EXPECT_EQ(call(Fn::ansys, "wrong_language", nullptr), 1765069);
    EXPECT_FALSE(std::filesystem::exists("wrong_language.inp"));
}

// 100 load cases are taken; the 101st is refused before anything is
// written.
TEST_F(Export, MoreThanAHundredCasesAreRefused) {
    analysis_part("many.prt");
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
    tag c = NULL_TAG;
    for (int i = 1; i <= 100; ++i) ASSERT_EQ(KX_SF_create_load_case(("C" + std::to_string(i)).c_str(), &c), 0);
    EXPECT_EQ(call(Fn::ansys, "hundred", "C100"), KX_SF_ERR_SOLVER_RUN_FAILED);
    const LastRun r = last_run(Fn::ansys);
    EXPECT_EQ(r.cases.count, 100);
    EXPECT_STREQ(r.cases.names[99], "C100");
    EXPECT_STREQ(r.buffers[1], "C100");
    ASSERT_EQ(KX_SF_create_load_case("C101", &c), 0);
    EXPECT_EQ(call(Fn::ansys, "too_many", nullptr), 1765011);
    EXPECT_FALSE(std::filesystem::exists("too_many.inp"));
}

// Normal modes: the deck is written, the run fails with 1765072 and the
// host log says an outside solver is needed. The undo lock state and the
// working directory come back as they were.
TEST_F(Export, NormalModesWritesItsDeckAndAnswersRunFailed) {
    meshed_block("ANSYS/Normal Modes", 30);
    lock_undo_button();
    const std::string cwd = std::filesystem::current_path().string();
    ctl::clear_log();
    EXPECT_EQ(call(Fn::ansys, "modes_job", "LC1"), KX_SF_ERR_SOLVER_RUN_FAILED);
    EXPECT_EQ(undo_is_unlocked(), 0);
    unlock_undo_button();
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
    const std::string deck = read_file("modes_job.inp");
    EXPECT_NE(deck.find("ANTYPE,MODAL"), std::string::npos);
    bool logged = false;
    for (const std::string& l : ctl::log_lines()) logged = logged || l.find("outside solver is needed") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(undo_is_unlocked(), 1);
}

// The NASTRAN linear statics languages choose type 6 when a mesh recipe
// carries a nonlinear material, else 0 (no recipe of the host is of
// recipe type 15, the other test of "Linear Statics Plus").
TEST_F(Export, NastranStaticsTypeFollowsTheRecipesMaterial) {
    for (bool nonlinear : {false, true}) {
        SCOPED_TRACE(nonlinear ? "nonlinear" : "linear");
        fresh();
        meshed_block("NASTRAN/Linear Statics Plus", 30, nonlinear);
        for (const char* language : {"NASTRAN/Linear Statics Plus", "NASTRAN/Linear Statics/Axisymmetric"}) {
            SCOPED_TRACE(language);
            ASSERT_EQ(KX_SF_set_cur_anl_lang(language), 0);
            ctl::CaptureStreams streams;
            // Nothing holds the block: the solver refuses it, after the
            // record was handed over.
            EXPECT_NE(call(Fn::nastran, "statics_type", "LC1"), 0);
            streams.stop();
            const LastRun r = last_run(Fn::nastran);
            ASSERT_TRUE(r.any);
            EXPECT_EQ(r.run.analysis_type, nonlinear ? 6 : 0);
        }
    }
}

// The ANSYS deck has one N line per node and one E line per element of the
// mesh; the NASTRAN deck of the same model reads back into the same nodes
// and elements.
TEST_F(Export, DecksHoldEveryNodeAndElementOfTheMesh) {
    meshed_block("ANSYS/Normal Modes", 25);
    EXPECT_EQ(call(Fn::ansys, "count_job", "LC1"), KX_SF_ERR_SOLVER_RUN_FAILED);
    int n = 0, e = 0;
    std::istringstream in(read_file("count_job.inp"));
    for (std::string l; std::getline(in, l);) {
        n += l.rfind("N,", 0) == 0;
        e += l.rfind("E,", 0) == 0;
    }
    EXPECT_EQ(n, static_cast<int>(ha::mesh_nodes(mesh_).size()));
    EXPECT_EQ(e, static_cast<int>(ha::mesh_elements(mesh_).size()));
    EXPECT_GT(e, 20);
    ASSERT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Normal Modes"), 0);
    EXPECT_EQ(call(Fn::nastran, "count_job", "LC1"), KX_SF_ERR_SOLVER_RUN_FAILED);
    const ha::DeckModel a = ha::read_deck(read_file("count_job.inp"), ha::DeckFormat::ansys);
    const ha::DeckModel b = ha::read_deck(read_file("count_job.dat"), ha::DeckFormat::nastran);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t i = 0; i < a.nodes.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.nodes[i].x[k], b.nodes[i].x[k], 1e-10 * (1 + std::abs(a.nodes[i].x[k])));
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (size_t i = 0; i < a.elements.size(); ++i) EXPECT_EQ(a.elements[i].nodes, b.elements[i].nodes);
}

// The decks hold shells and solids: a model with a beam mesh beside its
// tetrahedra is refused, and no deck is written with its beams turned into
// some other element.
TEST_F(Export, ModelsWithBeamsAreRefusedBeforeAnyDeckIsWritten) {
    meshed_block("ANSYS/Linear Statics Plus", 25);
    line_data d{{0, 0, 30}, {100, 0, 30}};
    tag line = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&d, &line), 0);
    const KX_SF_1d_mesh_t beams{4, 0, 0, 1, 0, 10.0};
    tag recipe = NULL_TAG;
    ASSERT_EQ(KX_SF_create_1d_mesh(&beams, nullptr, 1, &line, 0, 0, &recipe), 0);
    tag steel = NULL_TAG;
    ASSERT_EQ(KX_SF_locate_material(mesh_, &steel), 0);
    ASSERT_EQ(KX_SF_link_material(ha::mesh_of_recipe(recipe), steel), 0);
    std::filesystem::remove("beam_job.inp");
    EXPECT_EQ(call(Fn::ansys, "beam_job", "LC1"), SF_DECK_ERR_ELEMENT_KIND);
    EXPECT_FALSE(std::filesystem::exists("beam_job.inp"));
}

// The host's run: mode 0 writes the deck only (no result model, the run
// not failed), mode 1 runs; other modes, a record without job name and a
// case count past 100 are refused before anything is written.
TEST_F(Export, HostRunWritesOnlyOrRunsByItsMode) {
    two_cases();
    ASSERT_EQ(KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus"), 0);
    SF_solver_run_t run{};
    SF_solver_cases_t cases{};
    std::snprintf(run.job_name, sizeof run.job_name, "%s", "host_run");
    cases.count = 2;
    cases.tags[0] = lc1_;
    cases.tags[1] = lc2_;
    struct Row {
        int mode;
        int count;
        const char* job;
        int code;  // raised
        unsigned char failed;
        bool written;
    };
    const Row rows[] = {
        {0, 2, "host_write", 0, 0, true},
        {1, 2, "host_run", 0, 1, true},
        {2, 2, "host_two", SF_EXPORT_ERR_BAD_RUN, 0, false},
        {-1, 2, "host_minus", SF_EXPORT_ERR_BAD_RUN, 0, false},
        {1, 0, "host_none", 0, 1, true},
        {1, 101, "host_past", SF_EXPORT_ERR_BAD_RUN, 0, false},
        {1, 2, "", SF_EXPORT_ERR_BAD_RUN, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.job) + " mode " + std::to_string(r.mode));
        std::snprintf(run.job_name, sizeof run.job_name, "%s", r.job);
        cases.count = r.count;
        int unit = -1;
        unsigned char failed = 7;
        int answer = -1;
        EXPECT_EQ(ctl::raised_code([&] { answer = SFANSYS_analysis(&run, &cases, &unit, r.mode, &failed, 0); })
                      .value_or(0),
                  r.code);
        if (r.code == 0) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(failed, r.failed);
            EXPECT_EQ(unit, -1);  // closed again
        }
        EXPECT_EQ(std::filesystem::exists(std::string(r.job) + ".inp"), r.written);
    }
}

// ---- solved end to end ----

class ExportSolved : public Export {
protected:
    // A `lx` x `ly` x `lz` block's Tessaly part (the work part) in the
    // language, meshed with 4-node tetrahedra of about `size`, with a
    // material of E = 200,000 MPa, nu = 0.3 and conductivity k, and a load
    // case "LC1".
    void block(const char* lx, const char* ly, const char* lz, const char* language, double size) {
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("solid.prt", KX_PART_METRIC, &master_), 0);
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {lx, ly, lz};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
        ASSERT_EQ(KX_SF_create_tessaly("tp", &tess_), 0);
        body_ = sftest::live_body_of(tess_);
        ASSERT_NE(body_, NULL_TAG);
        ASSERT_EQ(KX_SF_set_cur_anl_lang(language), 0);
        ASSERT_EQ(KX_SF_create_load_case("LC1", &lc1_), 0);
        tag recipe = NULL_TAG;
        ASSERT_EQ(KX_SF_create_tet_mesh(1, &body_, KX_SF_tet_parms_t{size, 4, 0}, &recipe), 0);
        mesh_ = ha::mesh_of_recipe(recipe);
        KX_SF_matl_prop_t p{};
        p.youngs_modulus[0] = 200000;
        p.poissons_ratio[0] = 0.3;
        p.mass_density = 7.85e-6;
        p.thermal_conductivity[0] = kConductivity;
        p.reference_temperature = 293.15;
        tag m = NULL_TAG;
        ASSERT_EQ(KX_SF_create_material("Closed form steel", KX_SF_MATL_ISOTROPIC, nullptr, &p, NULL_TAG, &m), 0);
        ASSERT_EQ(KX_SF_link_material(mesh_, m), 0);
    }
    tag face_at(int axis, double value) const {
        return sftest::flat_face(body_, axis, value);
    }
    tag scalar(double value) const {
        if (std::isnan(value)) return NULL_TAG;
        tag s = NULL_TAG;
        EXPECT_EQ(KX_SO_create_scalar_double(tess_, 0, value, &s), 0);
        return s;
    }
    static tag point_at(double x, double y, double z) {
        double at[3] = {x, y, z};
        tag p = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(at, &p), 0);
        return p;
    }
    void bc(int type, tag geometry, std::vector<double> values) {
        std::vector<tag> scalars;
        for (double v : values) scalars.push_back(scalar(v));
        tag made = NULL_TAG;
        ASSERT_EQ(KX_SF_create_bc(type, 1, &geometry, scalars.empty() ? nullptr : scalars.data(), lc1_, NULL_TAG, 0,
                                  &made),
                  0);
    }
    void force(tag geometry, std::vector<double> components) {
        std::vector<tag> scalars;
        for (double v : components) scalars.push_back(scalar(v));
        tag made = NULL_TAG;
        ASSERT_EQ(KX_SF_create_load(1, 1, &geometry, scalars.data(), lc1_, NULL_TAG, 0, &made), 0);
    }
    // The newest result model.
    static int newest_model() {
        int count = 0;
        int* numbers = nullptr;
        EXPECT_EQ(KX_SF_POST_ask_all_model_nums(&count, &numbers), 0);
        const int newest = count > 0 ? numbers[count - 1] : 0;
        KX_free(numbers);
        return newest;
    }
    // Every component at an id of the result type of case 1.
    static std::vector<double> at(int model, KX_SF_POST_result_type_t type, int id) {
        EXPECT_EQ(KX_SF_POST_set_result_state(model, 1, 1, 0, 0, type, 1.0, nullptr, nullptr), 0);
        double v[KX_SF_POST_MAX_COMPS] = {};
        int n = 0;
        EXPECT_EQ(KX_SF_POST_ask_id_result(model, id, v, &n), 0);
        return std::vector<double>(v, v + n);
    }
    static constexpr double kConductivity = 0.0519;
};

// The 200 x 20 x 20 bar pulled with 10 MPa (4,000 N over its end face),
// its other end held along the bar only, the origin held across it and a
// second corner held against turning: every node moves by the uniform
// strain, ux = sigma x / E, uy = -nu sigma y / E, uz = -nu sigma z / E (the
// tip by 0.01 mm, the width by 3e-4 mm), and von Mises is 10 MPa in every
// element; the ANSYS and the NASTRAN decks give the same results.
TEST_F(ExportSolved, BarUnderTensionMatchesTheClosedFormThroughBothDecks) {
    block("200", "20", "20", "ANSYS/Linear Statics Plus", 10);
    const double nan = std::nan("");
    bc(1, face_at(0, 0), {0, nan, nan});
    bc(1, point_at(0, 0, 0), {nan, 0, 0});
    bc(1, point_at(0, 20, 0), {nan, nan, 0});
    force(face_at(0, 200), {4000, 0, 0});
    const double sigma = 10, E = 200000, nu = 0.3;
    const KX_SF_POST_result_type_t displacement{1, 0, 1}, stress{2, 1, 2};
    std::vector<std::vector<double>> first;
    for (Fn f : {Fn::ansys, Fn::nastran}) {
        SCOPED_TRACE(fn_name(f));
        if (f == Fn::nastran) ASSERT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Linear Statics Plus"), 0);
        ctl::CaptureStreams streams;
        ASSERT_EQ(call(f, f == Fn::ansys ? "bar_a" : "bar_n", "LC1"), 0);
        streams.stop();
        const int model = newest_model();
        ASSERT_GT(model, 0);
        const std::vector<tag>& nodes = ha::mesh_nodes(mesh_);
        std::vector<std::vector<double>> got;
        double tip = 0, narrowing = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const auto& x = ha::node_data(nodes[i])->point;
            const std::vector<double> u = at(model, displacement, static_cast<int>(i) + 1);
            ASSERT_GE(u.size(), 3u);
            EXPECT_NEAR(u[0], sigma * x[0] / E, 1e-8) << "node " << i + 1;
            EXPECT_NEAR(u[1], -nu * sigma * x[1] / E, 1e-8) << "node " << i + 1;
            EXPECT_NEAR(u[2], -nu * sigma * x[2] / E, 1e-8) << "node " << i + 1;
            if (x[0] == 200) tip = u[0];
            if (x[1] == 20 && x[0] == 0 && x[2] == 0) narrowing = -u[1];
            got.push_back(u);
        }
        EXPECT_NEAR(tip, 0.01, 1e-8);
        EXPECT_NEAR(narrowing, 3e-4, 3e-10);
        for (size_t e = 1; e <= ha::mesh_elements(mesh_).size(); ++e) {
            const std::vector<double> s = at(model, stress, static_cast<int>(e));
            ASSERT_EQ(s.size(), 7u);
            EXPECT_NEAR(s[6], sigma, 1e-5) << "element " << e;
        }
        if (first.empty()) first = got;
        else
            for (size_t i = 0; i < got.size(); ++i)
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], first[i][k], 1e-12) << "node " << i + 1;
    }
}

// The 100 mm block at 100 degrees on its face x = 0 and 0 on x = 100:
// every node reads 100 (1 - x / 100), and the flux through every element
// is k x 100 / 100 along X; both decks.
TEST_F(ExportSolved, BlockConductsBetweenTwoFacesAsTheClosedForm) {
    block("100", "50", "20", "ANSYS/Steady State Heat Transfer", 12.5);
    bc(6, face_at(0, 0), {100});
    bc(6, face_at(0, 100), {0});
    const KX_SF_POST_result_type_t temperature{3, 0, 0}, flux{4, 1, 1};
    for (Fn f : {Fn::ansys, Fn::nastran}) {
        SCOPED_TRACE(fn_name(f));
        if (f == Fn::nastran) ASSERT_EQ(KX_SF_set_cur_anl_lang("NASTRAN/Steady State Heat Transfer"), 0);
        ctl::CaptureStreams streams;
        ASSERT_EQ(call(f, f == Fn::ansys ? "heat_a" : "heat_n", "LC1"), 0);
        streams.stop();
        const int model = newest_model();
        const std::vector<tag>& nodes = ha::mesh_nodes(mesh_);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const double x = ha::node_data(nodes[i])->point[0];
            const std::vector<double> t = at(model, temperature, static_cast<int>(i) + 1);
            ASSERT_EQ(t.size(), 1u);
            EXPECT_NEAR(t[0], 100 * (1 - x / 100), 1e-9 * 100) << "node " << i + 1;
        }
        for (size_t e = 1; e <= ha::mesh_elements(mesh_).size(); ++e) {
            const std::vector<double> q = at(model, flux, static_cast<int>(e));
            ASSERT_EQ(q.size(), 4u);
            EXPECT_NEAR(q[0], kConductivity, 1e-9 * kConductivity) << "element " << e;
            EXPECT_NEAR(q[1], 0, 1e-9 * kConductivity) << "element " << e;
            EXPECT_NEAR(q[3], kConductivity, 1e-9 * kConductivity) << "element " << e;
        }
    }
}

}  // namespace export_test

// The solver export for ANSYS (KX_SF_analysis_ansys,
// KX_SF_format_solve_ansys_analysis), and the run both exports share
// (kx_sf_export_internal.h): the analysis type from the current language,
// the solver-run record and the load-case list filled for the host's
// finite-element library, an undo mark kept after success, the working
// directory and the undo lock state restored.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "host/apps/analysis/sf_export.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/support/support.h"
#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_export_internal.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

// Fills the host's solver-run record and load-case list from a call's arguments and the work part,
// then runs the ANSYS or the Nastran export under an undo mark. The two exported functions only
// pack their arguments into an ExportCall that points at static storage of their own; export_run
// does the work. It refuses bad input first, then chooses the analysis type, fills the record,
// loads the cases and calls the host inside the bracket. AnsRunState holds what must be given
// back, and one release step, which empties each item as it goes, serves the normal, the refused
// and the raised way out.
static_assert(sizeof(KX_SF_solver_run_t) == sizeof(SF_solver_run_t), "the record is the host's");
// From job_name to scratch_dir there are 33 bytes (345 + 33 = 378): the 32 characters export_run
// accepts and the terminator.
static_assert(offsetof(KX_SF_solver_run_t, job_name) == 345 && offsetof(KX_SF_solver_run_t, scratch_dir) == 378 &&
                  offsetof(KX_SF_solver_run_t, flags) == 672 && offsetof(KX_SF_solver_run_t, modal_value_2) == 72,
              "the record's offsets");
static_assert(sizeof(KX_SF_solver_cases_t) == sizeof(SF_solver_cases_t) &&
                  offsetof(KX_SF_solver_cases_t, count_again) == 24 && offsetof(KX_SF_solver_cases_t, tags) == 13328,
              "the case list is the host's");
static_assert(offsetof(KX_SF_ansys_options_t, heat_value) == 32, "the options record's offsets");

namespace {

constexpr const char* kAnsDefaultCase = "default lbc case";

// Visitor for the recipe traversal, where 1 marks a hit. A recipe without a material (0) counts as
// linear and never reaches the nonlinearity test.
int ans_nonlinear_material(unsigned int recipe, void*) {
    const unsigned int material = SFMAT_ask_material(recipe);
    return material != 0 && SFMAT_matl_is_nonlinear(material) ? 1 : 0;
}

int ans_recipe_type_15(unsigned int recipe, void*) {
    // Starts at 0 so that a recipe whose type is not filled in cannot pass for type 15.
    int element_type = 0;
    SFOM_ask_mesh_recipe(recipe, &element_type, nullptr, nullptr, nullptr, nullptr);
    return element_type == 15 ? 1 : 0;
}

// The type code of the current language; -1 for a name outside the table.
int ans_type_code(const kx::sf::ExportCall& c) {
    char name[SFOM_LANG_NAME_BUFSIZE] = {0};
    SFOM_LANG_ask_language_name(0, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < c.n_languages; ++i) {
        const kx::sf::ExportLanguage& row = c.languages[i];
        // The whole name must match, case included; a name that only begins like a row is not
        // taken.
        if (std::strcmp(name, row.name) != 0) continue;
        // Rows without recipe tests are answered from the table alone. All the ANSYS rows below
        // are of this kind, so "ANSYS/Normal Modes" gives 1 without a look at the mesh recipes.
        if (row.recipe_tests == 0) return row.code;
        const bool nonlinear = SFOM_traverse_mesh_recipes(0, ans_nonlinear_material, nullptr) != 0;
        // Type 15 counts only for rows whose recipe_tests is 1; other nonzero values look for
        // nonlinear materials alone. A hit of either kind gives 6, no hit gives 0, and row.code is
        // not used.
        const bool type_15 = row.recipe_tests == 1 && SFOM_traverse_mesh_recipes(0, ans_recipe_type_15, nullptr) != 0;
        return nonlinear || type_15 ? 6 : 0;
    }
    return -1;
}

// The blocks and objects of one run, given back on every way out.
struct AnsRunState {
    unsigned int tag_set = 0;
    bool was_unlocked = true;
    // Stays -1 until the host stores a unit here; the catch block hands back only a unit above 0.
    int unit = -1;
    // Owned here; the case list's buffers pointer only borrows this block.
    char (*buffers)[KX_SF_SOLVER_CASE_BYTES] = nullptr;
    unsigned int* tags = nullptr;
    char work_dir[SF_EXPORT_WORK_DIR_BYTES] = {0};
    // Set once work_dir really holds the directory, so that an earlier failure does not send an
    // empty path back to the host.
    bool dir_saved = false;
    // The blocks and the tag set show by null or 0 that they are gone; the lock state has no such
    // value and needs this flag.
    bool lock_restored = false;
};

}  // namespace

namespace kx::sf {

// The pointers to the record, case list, last type and languages must be set, since they are used
// unchecked. Expected refusals come back as a status; an error raised by the host passes on to the
// frame after the cleanup.
int export_run(const ExportCall& c) {
    return kx::frame(
        [&] {
            // Refused before anything is touched: the job name must fit its field.
            if (!c.job_name || std::strlen(c.job_name) > 32) return kInvalidInput;
            return 0;
        },
        [&]() -> int {
            // Checked before the tag set and the lock state are taken, so this return has nothing
            // to give back.
            if (const int st = work_part_check()) return st;
            AnsRunState s;
            KX_SF_solver_run_t& r = *c.record;
            KX_SF_solver_cases_t& list = *c.cases;
            list.buffers = nullptr;
            s.tag_set = OM_create_tag_set();
            s.was_unlocked = undo_is_unlocked() != 0;
            // Given back on every way out, each through kx::release: a
            // failure there fails the run (inside the undo bracket: rolled
            // back), or is noted when an error is on its way already.
            const auto release = [&](bool after_error) {
                // The exchange empties the field before the free runs. If the free raises, the
                // catch block calls release again and this block is not freed twice.
                if (s.tags) kx::release([&] { SM_free(std::exchange(s.tags, nullptr)); }, after_error);
                if (s.buffers) kx::release([&] { SM_free(std::exchange(s.buffers, nullptr)); }, after_error);
                list.buffers = nullptr;
                if (s.tag_set) kx::release([&] { OM_delete_tag_set(std::exchange(s.tag_set, 0u)); }, after_error);
                if (!s.lock_restored) {
                    // Set before the call for the same reason: a lock step that raises is not
                    // repeated by the second release.
                    s.lock_restored = true;
                    kx::release([&] { s.was_unlocked ? unlock_undo_button() : lock_undo_button(); }, after_error);
                }
            };
            int status = 0;
            try {
                const unsigned int part = CONTEXT_ask_work_part();
                if (c.nastran) {
                    char spec[PART_FSPEC_SIZE] = {0};
                    PART_ask_fspec_of_part(part, spec);
                    char name[FM1831_SIZE] = {0};
                    int selector = 2, length = 0, st = 0;
                    // A part without a file specification skips the call, so the name and its
                    // length stay empty and so does the prefix.
                    if (spec[0] != '\0') fm1831_(spec, &selector, name, &length, &st);
                    if (st != 0) length = 0;
                    // The copy below adds no terminator, so these zeros end the string. They also
                    // wipe a longer prefix left in the static record by an earlier run.
                    std::memset(r.prefix, 0, sizeof r.prefix);
                    std::memcpy(r.prefix, name, static_cast<size_t>(length));
                    std::fprintf(stderr, "\nJob name: %s.", r.prefix);
                } else {
                    char* prefix = nullptr;
                    SFMOD__ask_result_prefix(part, &prefix);
                    // The host's string is copied, cut to the field if need be, and then freed
                    // here; a null one gives an empty prefix.
                    std::snprintf(r.prefix, sizeof r.prefix, "%s", prefix ? prefix : "");
                    SM_free(prefix);
                }
                const int code = ans_type_code(c);
                if (code < 0) {
                    // A plain return does not pass through the catch block, so the release has to
                    // be called by hand here and at the case limit below.
                    release(false);
                    return KX_SF_ERR_LANGUAGE_NOT_DEFINED;
                }
                *c.last_type = code;
                // Without this option the record keeps the run_option it already held.
                if (c.set_run_option) r.run_option = c.run_option;
                r.analysis_type = code;
                r.solver = c.nastran ? 0 : 328;
                r.one_12 = 1;
                // The modal fields are written on each run, as zeros for other types, because the
                // record outlives the call. After a run with 10 modes, a heat transfer run must
                // not still carry the 10.
                const bool modes = code == 1;
                r.number_of_modes = modes ? c.number_of_modes : 0;
                r.normal_modes = modes ? 1 : 0;
                r.option = c.option;
                r.constant_28 = 999;
                // With heat_always off, a value of 25.0 reaches the host for code 2 but becomes
                // 0.0 for codes 0, 1 and 5. With it on, the value goes through for every code.
                r.heat_value = c.heat_always || code == 2 ? c.heat_value : 0.0;
                r.modal_value_1 = modes ? c.modal_value_1 : 0.0;
                r.constant_48 = 3;
                r.constant_56 = 5.0;
                r.one_64 = 1;
                r.five_68 = 5;
                r.modal_value_2 = modes ? c.modal_value_2 : 0.0;
                std::snprintf(r.job_name, sizeof r.job_name, "%s", c.job_name);
                // An ANSYS run leaves these fields untouched, so in its static records they keep
                // their initial zeros.
                if (c.nastran) {
                    const char* tmp = ENV_translate_variable("JQII_TMP_DIR");
                    std::memset(r.scratch_dir, 0, sizeof r.scratch_dir);
                    std::snprintf(r.scratch_dir, sizeof r.scratch_dir, "%s", tmp ? tmp : "");
                    r.zero_648 = 0;
                    // Sets eight of the nine flags; flags[2] keeps the value it had.
                    for (int i = 0; i < 9; ++i)
                        if (i != 2) r.flags[i] = 1;
                }
                // The case list, its buffers zero-filled.
                std::memset(&list, 0, sizeof list);
                int count = 0;
                SFOM_locate_all_lbc_cases(&count, &s.tags);
                // The list's arrays have a fixed size, so a larger count is refused before the
                // first case is copied. A count equal to the limit still fits.
                if (count > KX_SF_SOLVER_CASES) {
                    release(false);
                    return kInvalidInput;
                }
                // Sized for the full number of rows and not for count, so that row 1 can be
                // written even when the part has a single case.
                s.buffers = static_cast<char(*)[KX_SF_SOLVER_CASE_BYTES]>(
                    SM_alloc(sizeof(char[KX_SF_SOLVER_CASE_BYTES]) * KX_SF_SOLVER_CASES));
                std::memset(s.buffers, 0, sizeof(char[KX_SF_SOLVER_CASE_BYTES]) * KX_SF_SOLVER_CASES);
                list.buffers = s.buffers;
                // With no cases both counts stay 0 and all the rows stay empty, the default name
                // included.
                if (count > 0) {
                    list.count = list.count_again = count;
                    for (int i = 0; i < count; ++i) {
                        list.tags[i] = s.tags[i];
                        SFOM_ask_lbc_name(s.tags[i], list.names[i]);
                        // Row 1 receives the requested name only if a case of the part bears it. A
                        // null or unknown name leaves the row empty and the run goes on.
                        if (c.case_name && std::strcmp(list.names[i], c.case_name) == 0)
                            std::snprintf(list.buffers[1], KX_SF_SOLVER_CASE_BYTES, "%s", c.case_name);
                    }
                    std::snprintf(list.buffers[0], KX_SF_SOLVER_CASE_BYTES, "%s", kAnsDefaultCase);
                }
                SM_free(std::exchange(s.tags, nullptr));  // before the mark: a failure here fails the call
                unsigned char failed = 0;
                status = kx::undo_bracket(kx::Bracket{.visibility = 0, .keep_on_success = true, .need_mark = true},
                                          [&] {
                                              SFNAS_get_current_work_dir(s.work_dir);
                                              s.dir_saved = true;
                                              const SF_solver_run_t* hr = reinterpret_cast<const SF_solver_run_t*>(&r);
                                              const SF_solver_cases_t* hc =
                                                  reinterpret_cast<const SF_solver_cases_t*>(&list);
                                              int st = c.nastran
                                                           ? SFNAS_analysis(hr, hc, &s.unit, 1, &failed, s.tag_set)
                                                           : SFANSYS_analysis(hr, hc, &s.unit, 1, &failed, s.tag_set);
                                              // An ANSYS status of 1 is taken as success. It is
                                              // mapped inside the bracket, which would otherwise
                                              // see a failure; for Nastran 1 stays a failure.
                                              if (!c.nastran && st == 1) st = 0;
                                              // Reached after a failing status too; the catch
                                              // block repeats it only for a raised error.
                                              SFNAS_set_current_work_dir(s.work_dir);
                                              // Given back inside the bracket: a failure
                                              // there rolls the run back.
                                              release(false);
                                              return st;
                                          });
                // Looked at after the bracket, which has seen status 0 and so has kept its mark. A
                // status that is already nonzero is not replaced.
                if (status == 0 && failed == 1) status = KX_SF_ERR_SOLVER_RUN_FAILED;
            } catch (...) {
                // The bracket has undone to its mark; the directory and the
                // unit are put back, every block given back.
                if (s.dir_saved) kx::release([&] { SFNAS_set_current_work_dir(s.work_dir); }, true);
                if (s.unit > 0) {
                    int mode = 0, st = 0;
                    kx::release([&] { fm1400_(&s.unit, &mode, &st); }, true);
                }
                release(true);
                throw;
            }
            // Usually finds everything already given back by the release in the bracket; it
            // matters if the bracket returned without getting that far.
            release(false);
            return status;
        });
}

}  // namespace kx::sf

namespace {

// Names are compared whole, so each axisymmetric variant needs a row of its own although it shares
// its code with the plain one. A language not listed here ends in KX_SF_ERR_LANGUAGE_NOT_DEFINED.
const kx::sf::ExportLanguage kAnsLanguages[] = {
    {"ANSYS/Linear Statics Plus", 0, 0},
    {"ANSYS/Linear Statics Plus/Axisymmetric", 0, 0},
    {"ANSYS/Steady State Heat Transfer", 2, 0},
    {"ANSYS/Steady State Heat Transfer/Axisymmetric", 2, 0},
    {"ANSYS/Normal Modes", 1, 0},
    {"ANSYS/Steady State Heat Transfer - Linear Statics Plus/Axisymmetric", 5, 0},
    {"ANSYS/Steady State Heat Transfer - Linear Statics Plus", 5, 0},
};

// Static, so zeroed at the start and kept between calls: a field that a run does not write still
// holds its earlier value. Each entry point has its own set, so neither sees what the other left.
KX_SF_solver_run_t ans_record;
KX_SF_solver_cases_t ans_cases;
int ans_last_type = 0;
KX_SF_solver_run_t ans_format_record;
KX_SF_solver_cases_t ans_format_cases;
int ans_format_last_type = 0;

}  // namespace

extern "C" {

// Sets no run option and does not ask for heat_always, so those stay at the ExportCall defaults.
KXAPI int KX_SF_analysis_ansys(const char* job_name, int option, const char* case_name, double heat_value,
                               double modal_value_1, double modal_value_2, int number_of_modes) {
    kx::sf::ExportCall c;
    c.record = &ans_record;
    c.cases = &ans_cases;
    c.last_type = &ans_last_type;
    c.languages = kAnsLanguages;
    c.n_languages = static_cast<int>(std::size(kAnsLanguages));
    c.job_name = job_name;
    c.case_name = case_name;
    c.option = option;
    c.heat_value = heat_value;
    c.modal_value_1 = modal_value_1;
    c.modal_value_2 = modal_value_2;
    c.number_of_modes = number_of_modes;
    return kx::sf::export_run(c);
}

// Differs from KX_SF_analysis_ansys in writing the run option and in passing the heat value for
// every analysis type.
KXAPI int KX_SF_format_solve_ansys_analysis(const char* job_name, const char* case_name,
                                            const KX_SF_ansys_options_t* options) {
    kx::sf::ExportCall c;
    // Gives the assignments below something to read when options is null; the cleared job name
    // then makes export_run refuse the call.
    static const KX_SF_ansys_options_t no_options{};
    if (!options) {
        options = &no_options;
        job_name = nullptr;  // refused (1765011) once the interface is known to be open
    }
    c.record = &ans_format_record;
    c.cases = &ans_format_cases;
    c.last_type = &ans_format_last_type;
    c.languages = kAnsLanguages;
    c.n_languages = static_cast<int>(std::size(kAnsLanguages));
    c.job_name = job_name;
    c.case_name = case_name;
    c.option = options->option;
    c.set_run_option = true;
    c.run_option = options->run_option;
    c.heat_always = true;
    c.heat_value = options->heat_value;
    c.modal_value_1 = options->modal_value_1;
    c.modal_value_2 = options->modal_value_2;
    c.number_of_modes = options->number_of_modes;
    return kx::sf::export_run(c);
}

}  // extern "C"

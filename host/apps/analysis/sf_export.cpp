// The host's solver runs (sf_export.h): the deck of the work part's model
// written in the working directory, read back, solved by the built-in
// solver and opened as a result model; and the small services the
// interface's export stands on (working directory, result prefix, load
// cases, recipe tests).
#include "host/apps/analysis/sf_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/apps/analysis/sf_material.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_post.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/parts/parts.h"

namespace ha = host::analysis;

namespace {

// The deck's analysis for the record's type code.
ha::DeckAnalysis ex_analysis_of(int code) {
    // Codes 0 and 6 share one analysis, and a code without a case becomes `other` instead of
    // raising. The deck is then still written, and it is solve_deck_model that turns down a type
    // it cannot solve.
    switch (code) {
        case 0:
        case 6: return ha::DeckAnalysis::statics;
        case 2: return ha::DeckAnalysis::heat;
        case 1: return ha::DeckAnalysis::modes;
        case 7: return ha::DeckAnalysis::buckling;
        default: return ha::DeckAnalysis::other;
    }
}

// getcwd fails when the path and its terminator do not fit the 4096 bytes, so a longer path raises
// instead of coming back cut short.
std::string ex_cwd() {
    std::vector<char> buffer(4096);
    if (!::getcwd(buffer.data(), buffer.size()))
        ERROR_raise("sf_export", __LINE__, SF_EXPORT_ERR_WORK_DIR, "The working directory cannot be read");
    return buffer.data();
}

// The run shared by both formats.
int ex_run(ha::DeckFormat format, const SF_solver_run_t* run, const SF_solver_cases_t* cases, int* unit, int mode,
           unsigned char* failed, unsigned int tag_set) {
    const char* const ext = format == ha::DeckFormat::ansys ? ".inp" : ".dat";
    // strnlen stops at the size of the field, so a name that fills job_name with no terminator is
    // still read within bounds.
    const std::string job(run->job_name, strnlen(run->job_name, sizeof run->job_name));
    // The job name becomes a file name in the working directory, so a '/' would move the deck and
    // results elsewhere. The limit of 32 is the one DeckModel::job states.
    if (job.empty() || job.size() > 32 || job.find('/') != std::string::npos)
        ERROR_raise("sf_export", __LINE__, SF_EXPORT_ERR_BAD_RUN, "The solver run needs a job name (1 to 32 characters, no '/')");
    // This has to come before the vector below is built, since a negative count would give it a
    // reversed pointer range. A count of 0 passes and gives an empty case list.
    if (cases->count < 0 || cases->count > SF_EXPORT_MAX_CASES)
        ERROR_raise("sf_export", __LINE__, SF_EXPORT_ERR_BAD_RUN, "The case list holds %d cases", cases->count);
    if (mode != 0 && mode != 1)
        ERROR_raise("sf_export", __LINE__, SF_EXPORT_ERR_BAD_RUN, "Run mode %d is neither 0 nor 1", mode);
    const std::vector<unsigned int> case_tags(cases->tags, cases->tags + cases->count);

    char language[SFOM_LANG_NAME_BUFSIZE] = {0};
    SFOM_LANG_ask_language_name(0, language, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The order of case_tags matters, as gather_deck_model numbers the cases from 1 in that order.
    // The job and language are not among its arguments and are filled in afterwards.
    ha::DeckModel model = ha::gather_deck_model(0, case_tags, ex_analysis_of(run->analysis_type));
    model.job = job;
    model.language = language;

    // With job "plate" in /work, the ANSYS deck is /work/plate.inp, the NASTRAN deck
    // /work/plate.dat and the result file /work/plate.kxr. A rerun of the same job overwrites its
    // deck.
    const std::string deck = ex_cwd() + "/" + job + ext;
    {
        std::ofstream out(deck, std::ios::binary | std::ios::trunc);
        out << ha::write_deck(model, format);
        // Closing before the test flushes the buffered text, so a write that fails only at the
        // end, as on a full disk, is also caught.
        out.close();
        if (!out) ERROR_raise("sf_export", __LINE__, SF_DECK_ERR_WRITE, "The deck %s cannot be written", deck.c_str());
    }
    int read_mode = 1;
    *unit = 0;
    // The unit is set to 0 first, so an open that leaves it untouched is caught by the test below.
    // It stays open while the deck is solved and is closed at the end of the run.
    fm1010_(deck.c_str(), &read_mode, unit);
    if (*unit <= 0) ERROR_raise("sf_export", __LINE__, SF_DECK_ERR_WRITE, "The deck %s cannot be opened", deck.c_str());
    if (mode == 0) {
        ERROR_lprintf("Solver deck %s written\n", deck.c_str());
    } else {
        std::ifstream in(deck, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The solver gets `back`, not `model`, so any rounding from the deck's fixed fields also
        // shows in the results.
        const ha::DeckModel back = ha::read_deck(text.str(), format);
        const std::string results = ex_cwd() + "/" + job + ".kxr";
        const ha::SolveOutcome outcome = ha::solve_deck_model(back, results);
        // An unsolved model is not raised as an error: the deck stays on disk for another solver,
        // the flag tells the caller, and control still reaches the closing of the unit.
        if (!outcome.solved) {
            *failed = 1;
            ERROR_lprintf("Job %s: the deck %s is written; an outside solver is needed: %s\n", job.c_str(), deck.c_str(),
                          outcome.why.c_str());
        } else {
            int number = 0, n_cases = 0;
            // Each step runs only if the one before returned 0, so st holds the first failure. The
            // number is still 0 if no model was set up, which is why the cleanup tests it before
            // closing.
            int st = SFPPM_init_module();
            if (st == 0) st = SFPPM_initialize_model(job.c_str(), &number);
            if (st == 0) st = SFPPM_open_model(number, outcome.result_file.c_str(), 0, &n_cases);
            if (st != 0) {
                if (number > 0) SFPPM_close_model(number);
                ERROR_raise("sf_export", __LINE__, SF_EXPORT_ERR_RESULTS, "The result file %s does not open (code %d)",
                            outcome.result_file.c_str(), st);
            }
            unsigned int result_model = 0;
            // A tag_set of 0 skips this step. Failing to get the result object does not fail the
            // run, because the results are already open.
            if (tag_set != 0 && SFPPM_ask_result_num(number, &result_model) == 0 && result_model != 0)
                OM_add_to_tag_set(tag_set, result_model);
            ERROR_lprintf("Job %s solved: results in %s, result model %d\n", job.c_str(), outcome.result_file.c_str(),
                          number);
        }
    }
    // Reached by written, solved and unsolved runs alike. The caller gets -1 afterwards, so it
    // does not hold the number of a closed unit.
    int close_mode = 0, status = 0;
    fm1400_(unit, &close_mode, &status);
    *unit = -1;
    return 0;
}

// What each format's last run was handed (SF_ask_last_solver_run).
struct ExLastRun {
    bool any = false;
    SF_solver_run_t run{};
    SF_solver_cases_t cases{};
    char buffers[2][SF_EXPORT_CASE_BYTES] = {};
};
// Index 0 is ANSYS and 1 is NASTRAN, the same numbers SF_ask_last_solver_run takes. Each run
// overwrites its format's entry.
ExLastRun ex_last_runs[2];

// Records the request before running it, so the record is there even when ex_run raises. The
// formats differ in their success value, which is passed in and returned in place of ex_run's own
// result.
int ex_entry(ha::DeckFormat format, const SF_solver_run_t* run, const SF_solver_cases_t* cases, int* unit, int mode,
             unsigned char* failed, unsigned int tag_set, int success) {
    auto call = HOST_ENTRY(run, cases, mode, tag_set);
    call.need(run, "the run record");
    call.need(cases, "the case list");
    call.need(unit, "the unit");
    call.need(failed, "the failed flag");
    int status;
    if (call.status(status)) return status;
    ExLastRun& last = ex_last_runs[format == ha::DeckFormat::ansys ? 0 : 1];
    last.any = true;
    // These are byte copies: a pointer inside either record still refers to the caller's memory.
    // Only the case buffers are copied by content, below.
    std::memcpy(&last.run, run, sizeof last.run);
    std::memcpy(&last.cases, cases, sizeof last.cases);
    // Cleared first so that a run without buffers does not show the text of the run before it.
    std::memset(last.buffers, 0, sizeof last.buffers);
    if (cases->buffers) std::memcpy(last.buffers, cases->buffers, sizeof last.buffers);
    *failed = 0;
    ex_run(format, run, cases, unit, mode, failed, tag_set);
    return success;
}

}  // namespace

extern "C" {

// Returns 1 on completion, where SFNAS_analysis returns 0, so the two results cannot be tested
// alike. An unsolved job returns the same value and shows only in `failed`.
int SFANSYS_analysis(const SF_solver_run_t* run, const SF_solver_cases_t* cases, int* unit, int mode,
                     unsigned char* failed, unsigned int tag_set) {
    return ex_entry(ha::DeckFormat::ansys, run, cases, unit, mode, failed, tag_set, 1);
}

int SFNAS_analysis(const SF_solver_run_t* run, const SF_solver_cases_t* cases, int* unit, int mode,
                   unsigned char* failed, unsigned int tag_set) {
    return ex_entry(ha::DeckFormat::nastran, run, cases, unit, mode, failed, tag_set, 0);
}

// Each output may be null. An unknown format returns 0 and leaves the outputs untouched, while a
// format not run yet returns 0 with zeroed records.
int SF_ask_last_solver_run(int format, SF_solver_run_t* run, SF_solver_cases_t* cases,
                           char buffers[2][SF_EXPORT_CASE_BYTES]) {
    [[maybe_unused]] auto call = HOST_ENTRY(format, run, cases);
    if (format != 0 && format != 1) return 0;
    const ExLastRun& last = ex_last_runs[format];
    if (run) std::memcpy(run, &last.run, sizeof last.run);
    if (cases) std::memcpy(cases, &last.cases, sizeof last.cases);
    if (buffers) std::memcpy(buffers, last.buffers, sizeof last.buffers);
    return last.any ? 1 : 0;
}

void SFNAS_get_current_work_dir(char* directory) {
    auto call = HOST_ENTRY(directory);
    call.need(directory, "the directory buffer");
    const std::string cwd = ex_cwd();
    // The comparison is >= because the terminator needs one byte of the buffer too.
    if (cwd.size() >= SF_EXPORT_WORK_DIR_BYTES)
        ERROR_raise("sf_export", __LINE__, SF_EXPORT_ERR_WORK_DIR, "The working directory is longer than %d characters",
                    SF_EXPORT_WORK_DIR_BYTES - 1);
    std::memcpy(directory, cwd.c_str(), cwd.size() + 1);
}

// chdir acts on the whole process, so this also decides where later runs put their decks and
// results, and how relative paths resolve elsewhere.
void SFNAS_set_current_work_dir(const char* directory) {
    auto call = HOST_ENTRY_TEXT(directory);
    call.need(directory, "the directory");
    if (::chdir(directory) != 0)
        ERROR_raise("sf_export", __LINE__, SF_EXPORT_ERR_WORK_DIR, "The working directory cannot be set to %s", directory);
}

void SFMOD__ask_result_prefix(unsigned int part, char** prefix) {
    auto call = HOST_ENTRY(part, prefix);
    call.need(prefix, "the prefix output");
    *prefix = nullptr;
    char spec[PART_FSPEC_SIZE] = {0};
    PART_ask_fspec_of_part(part, spec);
    char name[FM1831_SIZE] = {0};
    int selector = 2, length = 0, status = 0;
    // A part without a file specification skips the call, leaving status 0 and name empty. That
    // case and a failed call both give an empty string, not null.
    if (spec[0] != '\0') fm1831_(spec, &selector, name, &length, &status);
    *prefix = SM_string_copy(status == 0 ? name : "");
}

void SFOM_locate_all_lbc_cases(int* count, unsigned int** cases) {
    auto call = HOST_ENTRY(count, cases);
    call.need(count, "the count output");
    call.need(cases, "the cases output");
    SFOM_locate_lbc_cases(0, count, cases);
}

// Stops at the first recipe whose test returns nonzero: if the second of three does, the third is
// not visited and the result is 1. Objects that are not recipes are passed over, and part 0 stands
// for the work part.
int SFOM_traverse_mesh_recipes(unsigned int part, SFOM_recipe_test_fn test, void* data) {
    auto call = HOST_ENTRY(part, data);
    call.need(test, "the test");
    const unsigned int owner = part != 0 ? part : CONTEXT_ask_work_part();
    for (unsigned int t : host::objects::objects_of_part(owner))
        if (ha::recipe_spec(t) && test(t, data)) return 1;
    return 0;
}

unsigned int SFMAT_ask_material(unsigned int recipe) {
    [[maybe_unused]] auto call = HOST_ENTRY(recipe);
    // The recipe test comes first, so a tag that is no recipe gives 0 instead of reaching
    // recipe_material.
    return ha::recipe_spec(recipe) ? ha::recipe_material(recipe) : 0;
}

int SFMAT_matl_is_nonlinear(unsigned int material) {
    [[maybe_unused]] auto call = HOST_ENTRY(material);
    SFMAT_matl_prop_t props{};
    PHYS_MAT_ask_material_props(material, nullptr, nullptr, nullptr, nullptr, &props, nullptr);
    // The flag is read out before the record goes to SFMAT_free_matl_prop, so the answer does not
    // depend on what freeing does to the record.
    const int nonlinear = props.nonlinear ? 1 : 0;
    if (props.stress_strain) SFMAT_free_matl_prop(&props);
    return nonlinear;
}

}  // extern "C"

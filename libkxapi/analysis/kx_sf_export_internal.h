// The solver export's common run, shared by the ANSYS and the NASTRAN
// functions (kx_sf_ansys.cpp, kx_sf_nastran.cpp). Internal to the library.
#ifndef KX_ANALYSIS_KX_SF_EXPORT_INTERNAL_H
#define KX_ANALYSIS_KX_SF_EXPORT_INTERNAL_H

#include "kx_sf.h"

namespace kx::sf {

// One language name and its analysis type code; `recipe_tests` 1: 6 when
// some mesh recipe is of recipe type 15 or carries a nonlinear material,
// 2: 6 when some recipe carries a nonlinear material (the code is 0
// otherwise), 0: the code as it stands.
struct ExportLanguage {
    const char* name;
    int code;
    int recipe_tests;
};

// One call of an export function: its own record, case list and last
// type code, its language table and the caller's values.
struct ExportCall {
    bool nastran = false;
    KX_SF_solver_run_t* record = nullptr;
    KX_SF_solver_cases_t* cases = nullptr;
    int* last_type = nullptr;
    const ExportLanguage* languages = nullptr;
    int n_languages = 0;
    const char* job_name = nullptr;
    const char* case_name = nullptr;
    int option = 0;
    bool set_run_option = false;  // the options record's run option, on every call
    int run_option = 0;
    bool heat_always = false;     // the heat value whatever the type
    double heat_value = 0, modal_value_1 = 0, modal_value_2 = 0;
    int number_of_modes = 0;
};

// The export's run: checks, record and case list, the undo mark, the
// library's run, and the status (ANSYS: 1 taken as 0).
int export_run(const ExportCall& call);

}  // namespace kx::sf

#endif

// The solver export for NASTRAN (KX_SF_analysis_nastran): the run of
// kx_sf_ansys.cpp with the NASTRAN languages (the linear statics types
// chosen by the mesh recipes), the part's file name as the record's
// prefix (written on standard error), the scratch directory and the
// NASTRAN flags; the library's status is taken as it stands.
#include <iterator>

#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_export_internal.h"

namespace {

const kx::sf::ExportLanguage kNasLanguages[] = {
    {"NASTRAN/Linear Statics Plus", 0, 1},
    {"NASTRAN/Linear Statics/Axisymmetric", 0, 2},
    {"NASTRAN/Steady State Heat Transfer", 2, 0},
    {"NASTRAN/Steady State Heat Transfer/Axisymmetric", 2, 0},
    {"NASTRAN/Normal Modes", 1, 0},
    {"NASTRAN/Linear Buckling", 7, 0},
    {"NASTRAN/Linear Buckling/Axisymmetric", 7, 0},
};

KX_SF_solver_run_t nas_record;
KX_SF_solver_cases_t nas_cases;
int nas_last_type = 0;

}  // namespace

extern "C" {

KXAPI int KX_SF_analysis_nastran(const char* job_name, int option, const char* case_name, double heat_value,
                                 double modal_value_1, double modal_value_2, int number_of_modes) {
    kx::sf::ExportCall c;
    c.nastran = true;
    c.record = &nas_record;
    c.cases = &nas_cases;
    c.last_type = &nas_last_type;
    c.languages = kNasLanguages;
    c.n_languages = static_cast<int>(std::size(kNasLanguages));
    c.job_name = job_name;
    c.case_name = case_name;
    c.option = option;
    c.heat_value = heat_value;
    c.modal_value_1 = modal_value_1;
    c.modal_value_2 = modal_value_2;
    c.number_of_modes = number_of_modes;
    return kx::sf::export_run(c);
}

}  // extern "C"

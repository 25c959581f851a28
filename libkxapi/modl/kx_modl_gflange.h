// General flanges: the caller's values and records turned into the host's
// general-flange data (both forms), and the pieces the asks and edits of
// both forms share. Internal to the library.
#ifndef KX_MODL_KX_MODL_GFLANGE_H
#define KX_MODL_KX_MODL_GFLANGE_H

#include "host/apps/modeling/genflg/genflg.h"
#include "host/base/services/error.h"
#include "libkxapi/core/frame.h"
#include "kx_modl_flange.h"
#include "kx_types.h"

namespace kx::modl::gflange {

// Source module names, the %s of the refusal texts.
inline constexpr const char* kGenflgModule = "kx_modl_genflg";
inline constexpr const char* kGflangeModule = "kx_modl_gflange";

// Writes the refusal text (format with %s the module and %d the code) on
// the host log and raises the code with it.
[[noreturn]] void refuse(const char* module, int line, int code, const char* format);

// Runs f under a frame of its own: an error raised inside is acknowledged
// and its code answered; otherwise f's answer.
template <class F>
int own_frame(F&& f) {
    kx::frame_scope scope;
    try {
        return f();
    } catch (const host::HostError& e) {
        if (!scope.caught(e)) throw;
        const int code = ERROR_ask_failure_code();
        ERROR_acknowledge_handled(code);
        return code;
    }
}

// The argument form's values 1 to 14, in the order of the create.
struct GeneralFlangeArgs {
    tag target_face;
    const string_list* bend_edges;
    const string_list* spine;
    const string_list* sections;
    int law_count;
    int general_options[3];
    const char* thickness;
    const char* tolerance;
    const KX_MODL_parm* base_law;
    const KX_MODL_parm* laws[3];
};

// The argument form's setup: 0 or the code of the first refusal.
int general_flange_setup_data(const GeneralFlangeArgs& args, GENFLG_data_t* data);
// The record form's setup: 0 or the code of the first refusal.
int gflange_setup_data(const KX_MODL_gflange_data* record, GENFLG_data_t* data);
// The record form's edit: the record written over the feature's data (its
// bend edges and spine kept); 0 or the code of the first refusal.
int gflange_populate_data(const KX_MODL_gflange_data* record, GENFLG_data_t* data);
// The record form's ask: the record (cleared) filled from the data; 0 or
// the code that stopped it, the record filled as far as it got.
int gflange_ask_data(const GENFLG_data_t* data, KX_MODL_gflange_data* record);

// The number of objects of all strings; -1 for a list whose counts are
// negative or whose arrays are missing.
int objects_in(const string_list* strings);
// Converts one parameter into a host text and law; `fallback` makes a
// constant law of a text that gives none.
void convert_parm(const KX_MODL_parm* parm, GENFLG_text_t text, host_law** law, bool fallback);
// Rebuilds the constant laws of the data from their texts (the reset
// before a section is filled).
void rebuild_constant_laws(GENFLG_data_t& data);
// The value of a text in the work part (false when it does not evaluate).
bool value_of(const char* text, double* value);
// A host law handed back as the caller's parameter: a constant law as its
// text (an expression of the work part made from it), any other law by
// the converter. The expression stays in the part.
void law_to_caller(const char* text, const host_law* law, KX_MODL_parm* parm);
// A stored profile (curve-manager object, 0 none) into the caller's
// string list (its count 0 for none).
void profile_to_strings(int profile, string_list* strings);
// Validates the strings into a new profile of the data's slot; 0 or the
// status of the validation (875086 ... 875230, 875231 for a raised error).
int strings_to_profile(const string_list* strings, double tolerance, int* slot);
// The status of a validation result.
int validation_status(int result);
// The creators' ten codes after which a creation is tried once more.
bool retry_code(int code);
// The host creation with its one retry: under the frame of the caller's
// mark, the model is taken back to `before` and created again with retry
// flag 1 after a code of retry_code.
int create_with_retry(GENFLG_data_t& data, tag* made);

}  // namespace kx::modl::gflange

#endif

// Post-processing results: the result models of solved analyses, opened
// under model numbers, and their queries (the host's post-processing
// service, sf_post.h). These functions stand on the analysis frame without
// the work-part check: they need an initialised interface, no analysis
// part.
#include <cstdio>
#include <cstring>

#include "host/apps/analysis/sf_post.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"

// Exposes the host's result models by number. Most queries come from one macro table: each
// generated function calls post_query, which turns the model number into the host's model tag and
// passes the remaining arguments on. Small adapters bridge the calls whose types or argument lists
// differ from the host's. Initialising, opening and closing models, and the name lookups that need
// no model, have functions of their own. A single message buffer, shared by the process, keeps the
// latest failure text for post_message_text.
static_assert(sizeof(KX_SF_POST_result_type_t) == sizeof(SFPPR_result_type_t), "the result type record is shared");
static_assert(KX_SF_POST_NAME_BUFSIZE == SF_POST_NAME_BUFSIZE && KX_SF_POST_FILE_BUFSIZE == SF_POST_FILE_BUFSIZE,
              "the name buffers are the host's");
// Callers size their value arrays with this constant while the host fills them by its own, so a
// difference could let the host write past the end.
static_assert(KX_SF_POST_MAX_COMPS == SF_POST_MAX_COMPS, "the value buffer is the host's");

namespace {

// Names this module when KX_SF_POST_initialize_model raises an error.
constexpr const char* kPostModule = "kx_sf_post";

// The failure text of the module, formatted before a failure is raised or
// reported (one buffer for the process).
char post_message_buffer[133];

// The text goes through a %s format, so a percent sign in it is kept as it is. Anything beyond 132
// characters is cut, and the buffer always ends in a zero.
void post_message(const char* text) { std::snprintf(post_message_buffer, sizeof post_message_buffer, "%s", text); }

// Copies the three fields by name for types passed by value. Types passed by pointer are cast
// instead, which relies on the size assertion above.
SFPPR_result_type_t post_type(KX_SF_POST_result_type_t t) { return {t.quantity, t.location, t.kind}; }

// A model-based query: the model number's result model, then the host
// operation with the model first and the caller's other arguments after it.
template <auto Host, class... A>
int post_query(int model_number, A... args) {
    // The lambda's return type is deduced from both returns, so a host operation used here must
    // return exactly int.
    return kx::sf::run(kx::sf::no_work_part, [&] {
        unsigned int model = 0;
        // An unknown model number ends the query here with the lookup's status, before the host
        // operation runs.
        const int st = SFPPM_ask_result_num(model_number, &model);
        if (st != 0) return st;
        return Host(model, args...);
    });
}

// The result types: the host fills its own output, which is then handed to
// the caller's fourth pointer.
int post_types_host(unsigned int model, int case_id, int iter, int* count, KX_SF_POST_result_type_t** types) {
    // Starts as null, so the caller receives null if the host fails without setting it. When the
    // caller passes no types pointer, the host is given null as well.
    SFPPR_result_type_t* filled = nullptr;
    const int st = SFPPR_ask_result_types(model, case_id, iter, count, types ? &filled : nullptr);
    if (types) *types = reinterpret_cast<KX_SF_POST_result_type_t*>(filled);
    return st;
}
int post_comps_host(unsigned int model, int case_id, int iter, KX_SF_POST_result_type_t type, int* count,
                    int** comps) {
    // Needed only because the type record must be converted; the other arguments go through
    // unchanged.
    return SFPPR_ask_result_comps(model, case_id, iter, post_type(type), count, comps);
}
int post_state_host(unsigned int model, int* case_id, int* iter, int* component, int* csys,
                    KX_SF_POST_result_type_t* type, double* scale, int* n_ids, int* n_comps) {
    // The host writes straight into the caller's type record through the cast, so both records
    // must keep the same field order as well as the same size.
    return SFPPR_ask_result_state(model, case_id, iter, component, csys, reinterpret_cast<SFPPR_result_type_t*>(type),
                                  scale, n_ids, n_comps);
}
int post_set_state_host(unsigned int model, int case_id, int iter, int component, int csys,
                        KX_SF_POST_result_type_t type, double scale, int* n_ids, int* n_comps) {
    // Takes the type by value, unlike the query above, so the caller's record is left alone. The
    // two counts are outputs of the host call.
    return SFPPR_set_result_state(model, case_id, iter, component, csys, post_type(type), scale, n_ids, n_comps);
}
// The two arguments between the caller's are fixed at 0.
int post_extreme_id_host(unsigned int model, double* min_value, double* max_value, int* n_values, int* min_id,
                         int* max_id) {
    return SFPPR_ask_extreme_id_results(model, min_value, max_value, n_values, 0, 0, min_id, max_id);
}

}  // namespace

// The model-based queries: exported function, host operation, the
// caller's parameters after the model number and their names.
#define KX_SF_POST_QUERIES(X)                                                                                         \
    X(KX_SF_POST_ask_result_cases, SFPPR_ask_result_cases, (int* count, int** cases), (count, cases))                 \
    X(KX_SF_POST_ask_result_iters, SFPPR_ask_result_iters, (int case_id, int* count, int** iters),                    \
      (case_id, count, iters))                                                                                        \
    X(KX_SF_POST_ask_result_types, post_types_host,                                                                   \
      (int case_id, int iter, int* count, KX_SF_POST_result_type_t** types), (case_id, iter, count, types))           \
    X(KX_SF_POST_ask_result_comps, post_comps_host,                                                                   \
      (int case_id, int iter, KX_SF_POST_result_type_t type, int* count, int** comps),                                \
      (case_id, iter, type, count, comps))                                                                            \
    X(KX_SF_POST_ask_result_state, post_state_host,                                                                   \
      (int* case_id, int* iter, int* component, int* csys, KX_SF_POST_result_type_t* type, double* scale,             \
       int* n_ids, int* n_comps),                                                                                     \
      (case_id, iter, component, csys, type, scale, n_ids, n_comps))                                                  \
    X(KX_SF_POST_set_result_state, post_set_state_host,                                                               \
      (int case_id, int iter, int component, int csys, KX_SF_POST_result_type_t type, double scale, int* n_ids,       \
       int* n_comps),                                                                                                 \
      (case_id, iter, component, csys, type, scale, n_ids, n_comps))                                                  \
    X(KX_SF_POST_ask_extreme_results, SFPPR_ask_extreme_results,                                                      \
      (double* min_value, double* max_value, int* n_values), (min_value, max_value, n_values))                        \
    X(KX_SF_POST_ask_extreme_id_results, post_extreme_id_host,                                                        \
      (double* min_value, double* max_value, int* n_values, int* min_id, int* max_id),                                \
      (min_value, max_value, n_values, min_id, max_id))                                                               \
    X(KX_SF_POST_ask_id_result, SFPPR_ask_id_result, (int id, double values[], int* n_values),                        \
      (id, values, n_values))                                                                                         \
    X(KX_SF_POST_is_result_valid, SFPPR_is_result_valid, (int* valid), (valid))                                       \
    X(KX_SF_POST_ask_result_file_name, SFPPR_ask_result_file_name, (char name[KX_SF_POST_FILE_BUFSIZE]), (name))      \
    X(KX_SF_POST_is_csys_abs_rec, SFPPR_is_coord_sys_absolute_rec, (int* absolute), (absolute))                       \
    X(KX_SF_POST_ask_coord_sys_values, SFPPR_ask_coord_sys_values,                                                    \
      (int csys, double origin[3], double x_axis[3], double y_axis[3]), (csys, origin, x_axis, y_axis))               \
    X(KX_SF_POST_set_coord_sys_values, SFPPR_set_coord_sys_values,                                                    \
      (int csys, const double origin[3], const double x_axis[3], const double xy_vector[3]),                          \
      (csys, origin, x_axis, xy_vector))                                                                              \
    X(KX_SF_POST_ask_coord_syss, SFPPR_ask_coord_syss, (int* count, int** numbers), (count, numbers))                 \
    X(KX_SF_POST_ask_rescase_trn, SFPPR_ask_result_case_trn,                                                          \
      (int case_id, char name[KX_SF_POST_NAME_BUFSIZE], int* n_iters), (case_id, name, n_iters))                      \
    X(KX_SF_POST_ask_resiter_trn, SFPPR_ask_result_iter_trn, (int case_id, int iter, char name[KX_SF_POST_NAME_BUFSIZE]), \
      (case_id, iter, name))

// Strips the parentheses from a table entry: (count, cases) becomes count, cases. The parentheses
// are what let a list with commas pass as one macro argument.
#define KX_SF_POST_PARAMS(...) __VA_ARGS__
// Builds one exported function from one table row. The parameter list and the argument list are
// written separately in the row, so they must name the same parameters in the same order.
#define KX_SF_POST_DEFINE(name, host, params, args)                          \
    KXAPI int name(int model_number, KX_SF_POST_PARAMS params) {             \
        return post_query<host>(model_number, KX_SF_POST_PARAMS args);       \
    }
// As an example, the KX_SF_POST_ask_id_result row becomes a function taking model_number, id,
// values and n_values, which calls SFPPR_ask_id_result with the model tag, id, values and
// n_values. A new query needs one row, plus an adapter if the host's argument list differs.
KX_SF_POST_QUERIES(KX_SF_POST_DEFINE)
#undef KX_SF_POST_DEFINE

KXAPI int KX_SF_POST_ask_restype_trn(KX_SF_POST_result_type_t type, char name[KX_SF_POST_NAME_BUFSIZE]) {
    // Type names do not depend on a model, so no number is looked up and post_query is not used.
    return kx::sf::run(kx::sf::no_work_part, [&] { return SFPPR_ask_result_type_trn(post_type(type), name); });
}

KXAPI int KX_SF_POST_ask_rescomp_trn(int kind, int component, char name[KX_SF_POST_NAME_BUFSIZE]) {
    // The component is named from its kind and number alone, again without a model.
    return kx::sf::run(kx::sf::no_work_part, [&] { return SFPPR_ask_result_comp_trn(kind, component, name); });
}

// The host's status is the answer (a module not started is reported, not
// taken for an empty list).
KXAPI int KX_SF_POST_ask_all_model_nums(int* count, int** numbers) {
    return kx::sf::run(kx::sf::no_work_part, [&] { return SFPPM__ask_all_model_nums(count, numbers); });
}

// Enters kx::frame directly, which lets it attach a hook that stores the failure text. The status
// of the host's start is the result.
KXAPI int KX_SF_POST_initialize(void) {
    return kx::frame(
        kx::standard, kx::on_error([] { post_message("Failed to initialize model module"); }), [] { return 0; },
        [] { return SFPPM_init_module(); });
}

KXAPI void KX_SF_POST_terminate(void) {
    // Whatever the host raises while stopping is swallowed (and
    // acknowledged, so the host does not report it again).
    (void)kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [] {
        // The host call yields no status, so the lambda returns 0 only to give the frame a result,
        // which is then discarded.
        SFPPG_term_module();
        return 0;
    });
}

KXAPI int KX_SF_POST_initialize_model(const char* title, int* model_number) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        // Stored before the host call so that the text is ready when the error is raised. It also
        // stays in the buffer after a success, so a non-empty text does not by itself mean that a
        // call failed.
        post_message(" Failed to initialize Post model");
        const int st = SFPPM_initialize_model(title, model_number);
        // A nonzero status leaves through the host's error system with the status as its code,
        // instead of being returned directly as in the queries.
        if (st != 0) ERROR_raise(kPostModule, __LINE__, st, "%s", post_message_buffer);
        return 0;
    });
}

// Opens a result file under an existing model number. The number goes to the host as it is,
// without the lookup that the queries make.
KXAPI int KX_SF_POST_open_model(int model_number, const char* result_file, int replace, int* n_cases) {
    return kx::frame(
        kx::standard, kx::on_error([] { post_message("Failed to open SFPPM_open_model"); }), [] { return 0; },
        [&] { return SFPPM_open_model(model_number, result_file, replace, n_cases); });
}

// Closes by model number, not by model tag, so this too bypasses post_query. The host's status is
// returned unchanged.
KXAPI int KX_SF_POST_close_model(int model_number) {
    return kx::sf::run(kx::sf::no_work_part, [&] { return SFPPM_close_model(model_number); });
}

namespace kx::sf {
// Returns the shared buffer itself and not a copy: the next stored message overwrites the text, so
// a caller that needs it longer must copy it.
const char* post_message_text() { return post_message_buffer; }
}  // namespace kx::sf

// What the clearance families share: the engines' tables of host
// operations, the argument checks of the table's check column, the body of
// each operation (one for both engines) and the generator of a family's
// exports from the table (kx_clear_table.h).
#ifndef KX_ASSEM_KX_CLEAR_BODY_H
#define KX_ASSEM_KX_CLEAR_BODY_H

#include <initializer_list>

#include "host/apps/clearance/clearance.h"
#include "kx_clear.h"
#include "libkxapi/assem/kx_clear_table.h"
#include "libkxapi/core/frame.h"

namespace kx::clearance {

// The host operations of one engine, by the current engine's names.
struct Engine {
    const char* prefix;  // "CLEAR_" or "OLDCLEAR_"
#define KX_CLEAR_ENGINE_FIELD(name, type, params, args, journalled) type(*name) params;
#define KX_CLEAR_ENGINE_FIELD_RENAMED(name, old_name, type, params, args, journalled) type(*name) params;
    HOST_CLEAR_OPERATIONS(KX_CLEAR_ENGINE_FIELD)
    HOST_CLEAR_RENAMED_OPERATIONS(KX_CLEAR_ENGINE_FIELD_RENAMED)
#undef KX_CLEAR_ENGINE_FIELD
#undef KX_CLEAR_ENGINE_FIELD_RENAMED
    // The operations whose current-engine routine takes one argument more
    // (the older engine's are reached through adapters that drop it).
    int (*do_clearance_analysis)(unsigned int dataset, int scope);
    int (*count_interferences)(unsigned int dataset, int which);
    int (*ask_objects_interfere)(unsigned int dataset, int which, unsigned int first, unsigned int second,
                                 int* handle, int* kind);
    int (*ask_next_interf)(unsigned int dataset, int which, int handle, int* number);
    int (*delete_interf)(unsigned int dataset, int which, unsigned int first, unsigned int second);
    int (*set_interf_text)(unsigned int dataset, int which, unsigned int first, unsigned int second,
                           const char* text);
    int (*ask_interf_data)(unsigned int dataset, int handle, unsigned int* first, unsigned int* second, int* type,
                           int* flag, int* count, int* items, double point_1[3], double point_2[3], char* text,
                           int* number, int scope);
};
extern const Engine kCurrent;
extern const Engine kOlder;

// The extra-argument column.
enum Extra { kNoExtra, kExtraSecond };

// A row of the table as data (the tests read it).
struct Row {
    const char* suffix;
    const char* current_operation;  // without the "CLEAR_" prefix
    const char* older_operation;    // without the "OLDCLEAR_" prefix
    bool host_code_is_result;
    Extra extra;
};
extern const Row kRows[];
extern const int kRowCount;

// ---- Checks of the check column: 0 or the code ----
int part_arg(tag part);
int dataset_arg(tag dataset);
int name_arg(const char* name);
int text_arg(const char* text);
int copy_option_arg(int option);
int list_number_arg(int list);
int list_type_arg(int list, int type);
int objects_arg(int type, int count, const tag* objects);
int zone_arg(tag zone);
int rule_mask_arg(int mask);
int mode_arg(int mode);
int preferences_arg(const KX_CLEAR_preferences& preferences);
template <class T>
int out_arg(T* pointer) {
    return pointer ? 0 : KX_CLEAR_ERR_NULL_ARGUMENT;
}
// The first non-zero code, in the order given.
inline int first_failure(std::initializer_list<int> codes) {
    for (int c : codes)
        if (c != 0) return c;
    return 0;
}

// ---- Bodies: the work under the armed frame; each answers the host's
// code (or a code of its own check after arming) ----
#define KX_CLEAR_BODY_DECLARE(suffix, host, old_host, result, extra, params, args, checks) \
    int suffix(const Engine& engine, KX_CLEAR_UNPAREN params);
#define KX_CLEAR_UNPAREN(...) __VA_ARGS__
KX_CLEAR_OPERATIONS(KX_CLEAR_BODY_DECLARE)
KX_CLEAR_ANALYSIS_OPERATIONS(KX_CLEAR_BODY_DECLARE)
#undef KX_CLEAR_BODY_DECLARE

// The frame of every engine function: initialisation, the checks, the
// armed frame, the work; the host's code is the status where the table
// says so.
template <class Checks, class Work>
int run(Checks checks, Work work, bool host_code_is_result) {
    return kx::frame([&] { return checks(); },
                     [&] {
                         const int st = work();
                         return host_code_is_result ? st : 0;
                     });
}

}  // namespace kx::clearance

// The exports of one engine family from a row of the table.
#define KX_CLEAR_WITH_ENGINE(...) (engine, __VA_ARGS__)
#define KX_CLEAR_DEFINE_ENGINE_EXPORT(prefix, engine_table, suffix, host, old_host, result, extra, params, args, \
                                      checks)                                                                  \
    KXAPI int prefix##suffix params {                                                                          \
        using namespace kx::clearance;                                                                             \
        const Engine& engine = engine_table;                                                                   \
        return run([&] { return first_failure({KX_CLEAR_UNPAREN checks}); },                                  \
                   [&] { return kx::clearance::suffix KX_CLEAR_WITH_ENGINE args; }, (result) != 0);                \
    }

#endif

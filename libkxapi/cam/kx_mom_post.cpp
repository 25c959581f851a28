// The post object's questions (module kx_mom): each export forwards to one
// routine of the host's post queries (mom_post_queries.h, cam_ude_defs.h)
// through the one forwarder below; the rows at the end are the table of
// them: the host routine, the arguments it is given (by position, as the
// caller gave them) and the argument that receives its answer.
#include <cstddef>
#include <tuple>
#include <type_traits>

#include "host/apps/machining/cam_ude_defs.h"
#include "host/apps/machining/mom_post_queries.h"
#include "kx_mom.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace kx::cam {
namespace {

// The answer of a forwarder without a result argument.
inline constexpr std::size_t kMomNoResult = 0;

// An argument as the host routine's parameter type: the same value, the
// library's public types (void* handles, the public records) taken for the
// host's.
template <class A>
struct MomPassed {
    A value;
    template <class T>
    operator T() const {
        if constexpr (std::is_convertible_v<A, T>) return value;
        else return reinterpret_cast<T>(value);
    }
};

// Stores a host answer through the caller's result argument: 32 bits, a
// pointer, or one byte for a logical (non-zero true).
template <class P, class R>
void mom_store(P* out, R answer) {
    if constexpr (std::is_same_v<P, logical>) *out = static_cast<logical>(answer != 0);
    else if constexpr (std::is_convertible_v<R, P>) *out = answer;
    else *out = reinterpret_cast<P>(answer);
}

// The forwarder: the initialisation check (1105000, no log line), a null
// result argument refused (1345000: the answer has nowhere to go), then
// under the error frame the host routine with the arguments `Passed`
// (1-based) and its answer stored through argument `Result` (none for
// kMomNoResult: the host's answers come through the caller's own output
// arguments); a host error is the status.
template <auto Host, std::size_t Result, std::size_t... Passed, class... A>
int mom_forward(A... args) {
    std::tuple<A...> given{args...};
    return kx::frame(
        [&] {
            if constexpr (Result != kMomNoResult)
                if (!std::get<Result - 1>(given)) return kBadInput;
            return 0;
        },
        [&] {
            if constexpr (Result == kMomNoResult) {
                Host(MomPassed<std::tuple_element_t<Passed - 1, std::tuple<A...>>>{std::get<Passed - 1>(given)}...);
            } else {
                mom_store(std::get<Result - 1>(given),
                          Host(MomPassed<std::tuple_element_t<Passed - 1, std::tuple<A...>>>{
                              std::get<Passed - 1>(given)}...));
            }
            return 0;
        });
}

}  // namespace
}  // namespace kx::cam

using kx::cam::kMomNoResult;
using kx::cam::mom_forward;

extern "C" {

// ---- The table: host routine, arguments passed, result argument -------------------

KXAPI int KX_MOM_POST_ask_turret_ids(void* mom, int* count, int** ids) {
    return mom_forward<&MOM_POST_ask_turret_ids, kMomNoResult, 1, 2, 3>(mom, count, ids);
}
KXAPI int KX_MOM_POST_is_turret_id_valid(void* mom, int turret, logical* valid) {
    return mom_forward<&MOM_POST_is_turret_id_valid, 3, 1, 2>(mom, turret, valid);
}
KXAPI int KX_MOM_POST_is_pocket_id_valid(void* mom, int turret, int pocket, logical* valid) {
    return mom_forward<&MOM_POST_is_pocket_id_valid, 4, 1, 2, 3>(mom, turret, pocket, valid);
}
KXAPI int KX_MOM_POST_ask_turret_hold_sys(void* mom, int turret, int* holding_system) {
    return mom_forward<&MOM_POST_ask_turret_hold_sys, 3, 1, 2>(mom, turret, holding_system);
}
KXAPI int KX_MOM_POST_ask_turret_pkt_ids(void* mom, int turret, int* count, int** ids) {
    return mom_forward<&MOM_POST_ask_turret_pocket_ids, kMomNoResult, 1, 2, 3, 4>(mom, turret, count, ids);
}
KXAPI int KX_MOM_POST_ask_pocket_hold_sys(void* mom, int turret, int pocket, int* holding_system) {
    return mom_forward<&MOM_POST_ask_pocket_hold_sys, 4, 1, 2, 3>(mom, turret, pocket, holding_system);
}
KXAPI int KX_MOM_POST_ask_pocket_preload(void* mom, int turret, int pocket, char* preload) {
    return mom_forward<&MOM_POST_ask_pocket_preload, kMomNoResult, 1, 2, 3, 4>(mom, turret, pocket, preload);
}
KXAPI int KX_MOM_POST_ask_pkt_tool_angles(void* mom, int turret, int pocket, double* angles) {
    return mom_forward<&MOM_POST_ask_pocket_tool_angles, kMomNoResult, 1, 2, 3, 4>(mom, turret, pocket, angles);
}
KXAPI int KX_MOM_POST_ask_pkt_tool_xforms(void* mom, int turret, int pocket, double* xform) {
    return mom_forward<&MOM_POST_ask_pocket_tool_xforms, kMomNoResult, 1, 2, 3, 4>(mom, turret, pocket, xform);
}
KXAPI int KX_MOM_POST_ask_pkt_tool_query(void* mom, int turret, int pocket, const char** query) {
    return mom_forward<&MOM_POST_ask_pocket_tool_query, 4, 1, 2, 3>(mom, turret, pocket, query);
}
KXAPI int KX_MOM_POST_is_pocket_driven(void* mom, int turret, int pocket, logical* driven) {
    return mom_forward<&MOM_POST_is_pocket_driven, 4, 1, 2, 3>(mom, turret, pocket, driven);
}
KXAPI int KX_MOM_POST_is_pocket_rotatable(void* mom, int turret, int pocket, logical* rotatable) {
    return mom_forward<&MOM_POST_is_pocket_rotatable, 4, 1, 2, 3>(mom, turret, pocket, rotatable);
}
KXAPI int KX_MOM_POST_ask_end_of_line(void* mom, const char** end_of_line) {
    return mom_forward<&MOM_POST__ask_end_of_line, 2, 1>(mom, end_of_line);
}
KXAPI int KX_MOM_POST_ask_word_separator(void* mom, const char** separator) {
    return mom_forward<&MOM_POST__ask_word_separator, 2, 1>(mom, separator);
}
KXAPI int KX_MOM_POST_ask_format_symbol(void* mom, const char* name, const char** symbol) {
    return mom_forward<&MOM_POST__ask_format_symbol, 3, 1, 2>(mom, name, symbol);
}
KXAPI int KX_MOM_POST_ask_address_symbol(void* mom, const char* name, const char** symbol) {
    return mom_forward<&MOM_POST__ask_address_symbol, 3, 1, 2>(mom, name, symbol);
}
KXAPI int KX_MOM_POST_ask_block_symbol(void* mom, const char* name, const char** symbol) {
    return mom_forward<&MOM_POST__ask_block_symbol, 3, 1, 2>(mom, name, symbol);
}
KXAPI int KX_MOM_POST_print_symbol_table(void* mom, const char* file_name) {
    return mom_forward<&MOM_POST__print_symbol_table, kMomNoResult, 1, 2>(mom, file_name);
}
KXAPI int KX_MOM_POST_ask_parents(void* defs, const char** parents) {
    return mom_forward<&MOM_POST__ask_parents, 2, 1>(defs, parents);
}
KXAPI int KX_MOM_POST_ask_all_ude_names(void* defs, const char* const** names, int* count) {
    return mom_forward<&MOM_POST__ask_all_ude_names, 3, 1, 2>(defs, names, count);
}
KXAPI int KX_MOM_POST_ask_postevent_name(void* defs, const char* name, const char** post_event) {
    return mom_forward<&MOM_POST__ask_post_event_name, 3, 1, 2>(defs, name, post_event);
}
KXAPI int KX_MOM_POST_ask_if_ude_exists(void* defs, const char* name, logical* exists) {
    return mom_forward<&MOM_POST__ask_if_ude_exists, 3, 1, 2>(defs, name, exists);
}
KXAPI int KX_MOM_POST_ask_udes_by_ty_sty(void* defs, int type, int mode, const char* const** names, int* count) {
    return mom_forward<&MOM_POST__ask_udes_by_ty_n_sty, 5, 1, 2, 3, 4>(defs, type, mode, names, count);
}
KXAPI int KX_MOM_POST_ask_nxt_ude_cls_elm(void* defs, const char* name, int* cursor, const char** param, char* type,
                                         logical* found) {
    return mom_forward<&MOM_POST__ask_nxt_ude_class_elm, 6, 1, 2, 3, 4, 5>(defs, name, cursor, param, type, found);
}
KXAPI int KX_MOM_POST_ask_ude_parm_names(void* defs, const char* name, const char* const** names, int* count) {
    return mom_forward<&MOM_POST__ask_ude_parm_names, 4, 1, 2, 3>(defs, name, names, count);
}
KXAPI int KX_MOM_POST_ask_ude_parm_data(void* defs, const char* name, const char* param,
                                       const KX_MOM_ude_parm_data_t** data) {
    return mom_forward<&MOM_POST__ask_ude_parm_data, 4, 1, 2, 3>(defs, name, param, data);
}
KXAPI int KX_MOM_POST_is_valid_ctgy(void* defs, int category, logical* valid) {
    return mom_forward<&MOM_POST__is_valid_ctgy, 3, 1, 2>(defs, category, valid);
}
KXAPI int KX_MOM_POST_ask_ude_ctgys(void* defs, const char* name, int* count, const int** categories) {
    return mom_forward<&MOM_POST__ask_ude_ctgys, 3, 1, 2, 4>(defs, name, count, categories);
}
KXAPI int KX_MOM_POST_ask_out_file_dir(void* mom, const char** directory) {
    return mom_forward<&MOM_POST__ask_out_file_dir, 2, 1>(mom, directory);
}
KXAPI int KX_MOM_POST_is_hold_sys_generic(void* mom, int turret, int pocket, logical* generic) {
    return mom_forward<&MOM_POST_is_holding_sys_generic, 4, 1, 2, 3>(mom, turret, pocket, generic);
}

}  // extern "C"

// The public record of an event parameter is the host's.
static_assert(sizeof(KX_MOM_ude_parm_data_t) == sizeof(MOM_POST_ude_parm_data_t));
#define KX_MOM_SAME_FIELD(f) \
    static_assert(offsetof(KX_MOM_ude_parm_data_t, f) == offsetof(MOM_POST_ude_parm_data_t, f) && \
                  sizeof(KX_MOM_ude_parm_data_t::f) == sizeof(MOM_POST_ude_parm_data_t::f))
KX_MOM_SAME_FIELD(name);
KX_MOM_SAME_FIELD(type);
KX_MOM_SAME_FIELD(optional);
KX_MOM_SAME_FIELD(on);
KX_MOM_SAME_FIELD(int_value);
KX_MOM_SAME_FIELD(double_value);
KX_MOM_SAME_FIELD(string_value);
KX_MOM_SAME_FIELD(xyz);
KX_MOM_SAME_FIELD(choice_count);
KX_MOM_SAME_FIELD(choices);
#undef KX_MOM_SAME_FIELD
static_assert(KX_MOM_PRELOAD_SIZE == MOM_POST_PRELOAD_SIZE);

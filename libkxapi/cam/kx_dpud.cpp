// The records of drive-path user exits, read and filled in place, and the
// work part's file name (uc5000).
//
// The records are the host's (host/apps/machining/cam_path.h): the
// assertions below hold the public layout to the host's. The functions run
// inside a user routine while the host waits: no initialisation check, no
// frame of their own; those that ask the host run under the boundary guard
// only, so that a host error goes to the frame of whoever called the
// routine.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "host/apps/machining/cam_path.h"
#include "host/store/parts/parts.h"
#include "kx_dpud.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/part/kx_part_util.h"

namespace {

// Takes both field names because the two declarations spell some of them differently, such as oper
// and operation. The casts in ask_position and KX_DPUD_ask_dpud rely on these checks: a field
// moved on one side stops the build instead of being read at the wrong place.
#define KX_DPUD_SAME_OFFSET(ours, theirs, field_ours, field_theirs) \
    static_assert(offsetof(ours, field_ours) == offsetof(theirs, field_theirs), #field_ours)
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, purpose, purpose);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, tool_axis_option, taxis_option);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, proj_option, proj_option);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, tool_axis, tool_axis);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, proj_vec, proj_vec);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, oper, operation);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, drpos_a, drpos_a);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, drpos_b, drpos_b);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, drpos_c, drpos_c);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, ratio, ratio);
KX_DPUD_SAME_OFFSET(drive_path_user_data, CAM_dpud_t, user_data_size, user_data_size);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, data_capacity, data_capacity);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, type, type);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, position, position);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, drive_direction, drive_direction);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, tool_axis, tool_axis);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, proj_vec, proj_vec);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, zig_zag_dir, zig_zag);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, custom_feed_used, custom_feed);
// The public record nests value and unit in custom_feed, where the host has two flat fields, so
// each nested member is checked by itself.
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, custom_feed.value, feed_value);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, custom_feed.unit, feed_unit);
KX_DPUD_SAME_OFFSET(drive_path_position, CAM_drpos_t, user_data_size, user_data_size);
#undef KX_DPUD_SAME_OFFSET
// The user data follows the record.
static_assert(sizeof(drive_path_position) == sizeof(CAM_drpos_t));
// Offset in bytes from the start of a position record to its user data. The assertion below ties
// it to the record's size, so a field added to the record breaks the build rather than letting
// user data overwrite it.
constexpr std::size_t kUserDataOffset = 200;
static_assert(sizeof(drive_path_position) == kUserDataOffset);

// Moves 24 bytes with memcpy, so source and target must not overlap.
void copy3(double* to, const double* from) { std::memcpy(to, from, 3 * sizeof(double)); }

// The slot of a purpose: the id it holds, nothing when the purpose has
// no such slot.
using Slot = std::optional<drive_path_position_id>;

// The position of a purpose's slot: the record of its id, or the refusal.
int ask_position(const drive_path_user_data* dpud, drive_path_position** out,
                 Slot (*slot)(const drive_path_user_data&)) {
    // Shared by the three KX_DPUD_ask_drpos functions, which differ in nothing but the slot
    // function they pass. The first step checks the arguments, the second looks up the record.
    return kx::frame(
        kx::bare,
        [&] {
            // Cleared ahead of the check, so that the caller holds no stale pointer even when dpud
            // is the argument refused.
            kx::clear(out);
            return kx::check({{dpud, 1}, {out, 2}});
        },
        [&] {
            const Slot id = slot(*dpud);
            // The optional keeps "this purpose has no such slot" apart from every id value. An id
            // that is there but has no record is answered below as a bad argument 1 instead.
            if (!id) return static_cast<int>(KX_DPUD_ERR_WRONG_PURPOSE);
            *out = reinterpret_cast<drive_path_position*>(CAM_DRPOS_ask_record(*id));
            return *out ? 0 : kx::param(1);
        });
}

// Fills a record the caller already holds; nothing is allocated. Tool axis, projection vector,
// feed value and unit, and user data keep what they held. The numbers in the check are the
// argument positions of the exported functions, which have no type argument.
int create(drive_path_position* drpos, int type, const double* position, const double* direction) {
    if (int st = kx::check({{drpos, 1}, {position, 2}, {direction, 3}})) return st;
    drpos->type = type;
    drpos->zig_zag_dir = 0;
    drpos->custom_feed_used = 0;
    copy3(drpos->position, position);
    copy3(drpos->drive_direction, direction);
    return 0;
}

// A lift takes no geometry: position and drive direction keep their earlier contents, and the
// vector setters can fill them afterwards.
int create_lift(drive_path_position* drpos, int type) {
    if (int st = kx::check({{drpos, 1}})) return st;
    drpos->type = type;
    drpos->zig_zag_dir = 0;
    drpos->custom_feed_used = 0;
    return 0;
}

// A vector field of a position, copied in or out.
using VectorField = double (drive_path_position::*)[3];

// The member pointer selects which of the record's vectors is written, so one body serves all four
// setters. The values go in as given, neither normalised nor checked.
int put3(drive_path_position* drpos, VectorField field, const double* value) {
    if (int st = kx::check({{drpos, 1}, {value, 2}})) return st;
    copy3(drpos->*field, value);
    return 0;
}

int get3(const drive_path_position* drpos, VectorField field, double* value) {
    if (int st = kx::check({{drpos, 1}, {value, 2}})) return st;
    copy3(value, drpos->*field);
    return 0;
}

// Units 1 and 2 pass and anything else becomes 0, so 3 and -1 both give 0. It is applied on
// writing and on reading, which keeps the answer within 0 to 2 whoever filled the record.
int normal_unit(int unit) { return unit == 1 || unit == 2 ? unit : 0; }

// Bytes of user data a copy moves: the size truncated toward zero, at
// most the area the host gave (nothing for a size not above 0, NaN
// included).
std::size_t user_bytes(const drive_path_position& p) {
    // A capacity not above 0 counts as no room at all.
    const double capacity = p.data_capacity > 0 ? p.data_capacity : 0;
    // Written as a negated comparison because NaN fails every ordering test: "<= 0" would let it
    // through to the integer conversion, which is undefined for NaN.
    if (!(p.user_data_size > 0)) return 0;
    // Compared as doubles before any conversion, so a huge size is capped instead of overflowing
    // the cast. With a capacity of 16, a size of 20 gives 16, 12.7 gives 12 and 0.5 gives 0.
    if (p.user_data_size >= capacity) return static_cast<std::size_t>(capacity);
    return static_cast<std::size_t>(std::trunc(p.user_data_size));
}

}  // namespace

extern "C" {

// ---- The user data record ------------------------------------------------

KXAPI int KX_DPUD_ask_dpud(char* param, drive_path_user_data** dpud) {
    // The check covers dpud alone, argument 2; param is judged by the host's answer on its kind.
    return kx::frame(
        kx::bare,
        [&] {
            kx::clear(dpud);
            return kx::check({{dpud, 2}});
        },
        [&] {
            // Only a drive-path generation's parameter carries the record.
            if (CAM_EXIT_ask_kind_of_param(param) != CAM_EXIT_DRIVE_PATH) return kx::param(1);
            *dpud = static_cast<drive_path_user_data*>(CAM_EXIT_ask_ptr_from_param(param));
            // A parameter of the right kind with no record behind it is refused too, so status 0
            // means that *dpud is set.
            return *dpud ? 0 : kx::param(1);
        });
}

// This and the other plain field readers touch nothing but the record, so they need neither frame
// nor guard.
KXAPI int KX_DPUD_ask_purpose(const drive_path_user_data* dpud, int* purpose) {
    if (int st = kx::check({{dpud, 1}, {purpose, 2}})) return st;
    *purpose = dpud->purpose;
    return 0;
}

KXAPI int KX_DPUD_ask_oper(const drive_path_user_data* dpud, tag* oper) {
    if (int st = kx::check({{dpud, 1}, {oper, 2}})) return st;
    *oper = dpud->oper;
    return 0;
}

KXAPI int KX_DPUD_ask_taxis_option(const drive_path_user_data* dpud, int* option) {
    if (int st = kx::check({{dpud, 1}, {option, 2}})) return st;
    *option = dpud->tool_axis_option;
    return 0;
}

KXAPI int KX_DPUD_ask_tool_axis(const drive_path_user_data* dpud, double tool_axis[3]) {
    if (int st = kx::check({{dpud, 1}, {tool_axis, 2}})) return st;
    // The axis is given out for option 0 alone. With another option tool_axis is left unwritten,
    // so the caller must look at the status before using it.
    if (dpud->tool_axis_option != 0) return KX_DPUD_ERR_NO_TOOL_AXIS;
    copy3(tool_axis, dpud->tool_axis);
    return 0;
}

KXAPI int KX_DPUD_ask_proj_option(const drive_path_user_data* dpud, int* option) {
    if (int st = kx::check({{dpud, 1}, {option, 2}})) return st;
    *option = dpud->proj_option;
    return 0;
}

KXAPI int KX_DPUD_ask_proj_vec(const drive_path_user_data* dpud, double proj_vec[3]) {
    if (int st = kx::check({{dpud, 1}, {proj_vec, 2}})) return st;
    // Same rule as for the tool axis: proj_vec is written for option 0 and left alone otherwise.
    if (dpud->proj_option != 0) return KX_DPUD_ERR_NO_PROJECTION_VECTOR;
    copy3(proj_vec, dpud->proj_vec);
    return 0;
}

// Accepted during the start purpose alone. It writes the size in the user data record; the copies
// in KX_DRPOS_set_user_data and KX_DRPOS_ask_user_data go by the size in each position record.
KXAPI int KX_DPUD_set_user_data_size(drive_path_user_data* dpud, int size) {
    if (int st = kx::check({{dpud, 1}})) return st;
    if (dpud->purpose != KX_DPUD_PURPOSE_START) return KX_DPUD_ERR_WRONG_PURPOSE;
    dpud->user_data_size = size;
    return 0;
}

// The slots change meaning with the purpose. For NEXT, position 0 is slot a. For FILL the
// numbering runs against the letters: position 0 is slot c, 1 is b and 2 is a. Any other purpose
// is refused.
KXAPI int KX_DPUD_ask_drpos0(const drive_path_user_data* dpud, drive_path_position** drpos) {
    return ask_position(dpud, drpos, [](const drive_path_user_data& d) -> Slot {
        if (d.purpose == KX_DPUD_PURPOSE_NEXT) return d.drpos_a;
        if (d.purpose == KX_DPUD_PURPOSE_FILL) return d.drpos_c;
        return std::nullopt;
    });
}

KXAPI int KX_DPUD_ask_drpos1(const drive_path_user_data* dpud, drive_path_position** drpos) {
    return ask_position(dpud, drpos, [](const drive_path_user_data& d) -> Slot {
        if (d.purpose == KX_DPUD_PURPOSE_FILL) return d.drpos_b;
        return std::nullopt;
    });
}

KXAPI int KX_DPUD_ask_drpos2(const drive_path_user_data* dpud, drive_path_position** drpos) {
    return ask_position(dpud, drpos, [](const drive_path_user_data& d) -> Slot {
        if (d.purpose == KX_DPUD_PURPOSE_FILL) return d.drpos_a;
        return std::nullopt;
    });
}

// The ratio is readable under FILL, the same purpose that gives access to all three positions.
KXAPI int KX_DPUD_ask_ratio(const drive_path_user_data* dpud, double* ratio) {
    if (int st = kx::check({{dpud, 1}, {ratio, 2}})) return st;
    if (dpud->purpose != KX_DPUD_PURPOSE_FILL) return KX_DPUD_ERR_WRONG_PURPOSE;
    *ratio = dpud->ratio;
    return 0;
}

// ---- Drive positions --------------------------------------------------------

KXAPI int KX_DRPOS_create_cut(drive_path_position* drpos, const double position[3], const double direction[3]) {
    return create(drpos, KX_DRPOS_CUT, position, direction);
}

KXAPI int KX_DRPOS_create_first_cut(drive_path_position* drpos, const double position[3], const double direction[3]) {
    return create(drpos, KX_DRPOS_FIRST_CUT, position, direction);
}

KXAPI int KX_DRPOS_create_stepover(drive_path_position* drpos, const double position[3], const double direction[3]) {
    return create(drpos, KX_DRPOS_STEPOVER, position, direction);
}

KXAPI int KX_DRPOS_create_local_lift(drive_path_position* drpos) { return create_lift(drpos, KX_DRPOS_LOCAL_LIFT); }

KXAPI int KX_DRPOS_create_final_lift(drive_path_position* drpos) { return create_lift(drpos, KX_DRPOS_FINAL_LIFT); }

KXAPI int KX_DRPOS_ask_type(const drive_path_position* drpos, int* type) {
    if (int st = kx::check({{drpos, 1}, {type, 2}})) return st;
    *type = drpos->type;
    return 0;
}

KXAPI int KX_DRPOS_set_position(drive_path_position* drpos, const double position[3]) {
    return put3(drpos, &drive_path_position::position, position);
}
KXAPI int KX_DRPOS_ask_position(const drive_path_position* drpos, double position[3]) {
    return get3(drpos, &drive_path_position::position, position);
}
// The create functions do not write the tool axis, so a record keeps its former one until this is
// called. The same holds for the projection vector.
KXAPI int KX_DRPOS_set_tool_axis(drive_path_position* drpos, const double tool_axis[3]) {
    return put3(drpos, &drive_path_position::tool_axis, tool_axis);
}
KXAPI int KX_DRPOS_ask_tool_axis(const drive_path_position* drpos, double tool_axis[3]) {
    return get3(drpos, &drive_path_position::tool_axis, tool_axis);
}
KXAPI int KX_DRPOS_set_proj_vec(drive_path_position* drpos, const double proj_vec[3]) {
    return put3(drpos, &drive_path_position::proj_vec, proj_vec);
}
KXAPI int KX_DRPOS_ask_proj_vec(const drive_path_position* drpos, double proj_vec[3]) {
    return get3(drpos, &drive_path_position::proj_vec, proj_vec);
}
KXAPI int KX_DRPOS_set_drive_direction(drive_path_position* drpos, const double direction[3]) {
    return put3(drpos, &drive_path_position::drive_direction, direction);
}
KXAPI int KX_DRPOS_ask_drive_direction(const drive_path_position* drpos, double direction[3]) {
    return get3(drpos, &drive_path_position::drive_direction, direction);
}

KXAPI int KX_DRPOS_set_zig_zag_dir(drive_path_position* drpos, int flag) {
    if (int st = kx::check({{drpos, 1}})) return st;
    // Any nonzero flag is stored as 1, so -5 reads back as 1.
    drpos->zig_zag_dir = flag != 0 ? 1 : 0;
    return 0;
}

KXAPI int KX_DRPOS_ask_zig_zag_dir(const drive_path_position* drpos, int* flag) {
    if (int st = kx::check({{drpos, 1}, {flag, 2}})) return st;
    *flag = drpos->zig_zag_dir != 0 ? 1 : 0;
    return 0;
}

// Value and unit are stored even when use is 0. The create functions reset the flag alone, so an
// earlier feed stays in the record and can still be read back.
KXAPI int KX_DRPOS_set_custom_feed(drive_path_position* drpos, int use, int unit, double feed) {
    if (int st = kx::check({{drpos, 1}})) return st;
    drpos->custom_feed_used = use != 0 ? 1 : 0;
    drpos->custom_feed.value = feed;
    drpos->custom_feed.unit = normal_unit(unit);
    return 0;
}

// All four pointers are required. Unit and feed are filled whatever the flag says, so the caller
// must test use before applying them.
KXAPI int KX_DRPOS_ask_custom_feed(const drive_path_position* drpos, int* use, int* unit, double* feed) {
    if (int st = kx::check({{drpos, 1}, {use, 2}, {unit, 3}, {feed, 4}})) return st;
    *use = drpos->custom_feed_used != 0 ? 1 : 0;
    *unit = normal_unit(drpos->custom_feed.unit);
    *feed = drpos->custom_feed.value;
    return 0;
}

// The data lies directly behind the struct, so drpos must be the record in the host's own storage;
// a copy of the struct has no such area. The length comes from the record, not the caller: data
// must hold at least user_bytes(*drpos) bytes, and the recorded size is not changed here.
KXAPI int KX_DRPOS_set_user_data(drive_path_position* drpos, const void* data) {
    if (int st = kx::check({{drpos, 1}, {data, 2}})) return st;
    std::memcpy(reinterpret_cast<unsigned char*>(drpos) + kUserDataOffset, data, user_bytes(*drpos));
    return 0;
}

KXAPI int KX_DRPOS_ask_user_data(const drive_path_position* drpos, void* data) {
    if (int st = kx::check({{drpos, 1}, {data, 2}})) return st;
    // The caller's buffer must have room for user_bytes(*drpos) bytes. Nothing marks the end of
    // the data, and a size of 0 leaves the buffer untouched.
    std::memcpy(data, reinterpret_cast<const unsigned char*>(drpos) + kUserDataOffset, user_bytes(*drpos));
    return 0;
}

// ---- The work part's file name ------------------------------------------------

KXAPI int uc5000(char* name) {
    // The answer is a yes or no, not a status code: 1 with the name filled in, 0 with an empty
    // name, or 0 with nothing written when name is null.
    return kx::guarded([&]() -> int {
        if (!name) return 0;
        name[0] = '\0';
        tag work = NULL_TAG;
        // The inner frame turns a host error into a nonzero status, so a failed query and a
        // session without a work part both end as 0.
        if (kx::frame([&] { work = CONTEXT_ask_work_part(); }) != 0 || work == NULL_TAG) return 0;
        const int st = kx::frame([&] {
            kx::copy_part_name(name, PART_ask_filename_of_part(work));
            return 0;
        });
        if (st != 0) {
            // Emptied again because the copy may have begun before the failure; a 0 answer must
            // not leave part of a name behind.
            name[0] = '\0';
            return 0;
        }
        return 1;
    });
}

}  // extern "C"

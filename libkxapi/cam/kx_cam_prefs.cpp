// The manufacturing preferences of the session as one record. One table
// maps each field of the record to its host preference: reading goes
// through the fields in the record's order, writing through the table's
// rows in their order, leaving out the read-only fields.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "host/apps/machining/cam.h"
#include "kx_cam.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/cam/kx_cam_prefs.h"
#include "libkxapi/core/kx_util.h"

namespace kx::cam {

namespace {

using P = KX_CAM_preferences;

// The factories fix the type of a row, so the table's entries cannot pair a field with the wrong
// way of access by a slip in one argument. A read-only row passes a null set together with
// read_only = true, and the two belong together because set_preferences tests only the flag.
constexpr Preference integer(const char* field, std::size_t offset, const char* host, int (*ask)(), void (*set)(int),
                             bool read_only = false) {
    return {field, offset, PreferenceType::integer, host, ask, set, read_only};
}
constexpr Preference truth(const char* field, std::size_t offset, const char* host, int (*ask)(), void (*set)(int),
                           bool read_only = false) {
    return {field, offset, PreferenceType::logical, host, ask, set, read_only};
}
// For rows that one setter taking an int cannot write. Their set is null although read_only is
// false, so set_preferences still reaches them and has to choose the host call by type. The ask is
// null for the coordinate system and text rows, which ask_preferences reads by other calls.
constexpr Preference of_type(const char* field, std::size_t offset, PreferenceType type, const char* host,
                             int (*ask)() = nullptr) {
    return {field, offset, type, host, ask, nullptr, false};
}

// The two names differ where record and host differ: KX_CAM_INT(clsf_type, CLSF_type) takes the
// offset of clsf_type and pairs it with CP_ask_CLSF_type and CP_set_CLSF_type. A misspelt field or
// host name therefore fails to compile.
#define KX_CAM_INT(field, name)     integer(#field, offsetof(P, field), #name, CP_ask_##name, CP_set_##name)
#define KX_CAM_LOGICAL(field, name) truth(#field, offsetof(P, field), #name, CP_ask_##name, CP_set_##name)

// In the order of writing. The listing mode and the reference coordinate
// system are one host call each for two fields: their rows stand together.
constexpr std::array kPreferences = {
    KX_CAM_INT(blank_geom_color, blank_geom_color),
    KX_CAM_INT(blank_geom_type, blank_geom_type),
    KX_CAM_INT(check_geom_color, check_geom_color),
    KX_CAM_INT(check_geom_type, check_geom_type),
    KX_CAM_INT(clearance_geom_color, clearance_geom_color),
    KX_CAM_INT(clsf_decimal_place, clsf_decimal_place),
    KX_CAM_LOGICAL(clsf_replay_advanced, if_clsf_replay_advanced),
    KX_CAM_LOGICAL(clsf_replay_refresh, if_clsf_replay_refresh),
    KX_CAM_LOGICAL(clsf_replay_vericut, if_clsf_replay_vericut),
    KX_CAM_INT(clsf_type, CLSF_type),
    KX_CAM_LOGICAL(collect_instances, if_collect_instances),
    KX_CAM_LOGICAL(create_tool_lib_entry, if_create_tool_lib_entry),
    KX_CAM_INT(cut_area_geom_color, cutArea_geom_color),
    KX_CAM_INT(cut_area_geom_type, cutArea_geom_type),
    KX_CAM_INT(drive_geom_color, drive_geom_color),
    KX_CAM_LOGICAL(generate_instance, if_generate_instance),
    KX_CAM_LOGICAL(pause_after_path, if_pause_aft_path),
    KX_CAM_INT(info_csys, info_csys),
    of_type("macro_only", offsetof(P, macro_only), PreferenceType::listing_macro, "macro_only", CP_ask_macro_only),
    of_type("toolpath_only", offsetof(P, toolpath_only), PreferenceType::listing_toolpath, "toolpath_only",
            CP_ask_toolpath_only),
    KX_CAM_INT(mcs_stat, McsStat),
    KX_CAM_LOGICAL(parent_display, parent_display),
    KX_CAM_INT(part_geom_color, part_geom_color),
    KX_CAM_INT(part_geom_type, part_geom_type),
    KX_CAM_INT(rcs_display_stat, RcsDispStat),
    KX_CAM_INT(rcs_map_stat, RcsMapStat),
    of_type("rcs_origin", offsetof(P, rcs_origin), PreferenceType::rcs_origin, "Rcs"),
    of_type("rcs_matrix", offsetof(P, rcs_matrix), PreferenceType::rcs_matrix, "Rcs"),
    KX_CAM_INT(rcs_stat, RcsStat),
    KX_CAM_LOGICAL(refresh_before_path, if_refresh_bef_path),
    KX_CAM_LOGICAL(show_edited_status, if_show_edited_status),
    KX_CAM_LOGICAL(show_standard_type, if_show_standard_type),
    KX_CAM_LOGICAL(show_template_type, if_show_template_type),
    KX_CAM_LOGICAL(show_tool_name, if_show_tool_name),
    of_type("template_set", offsetof(P, template_set), PreferenceType::text, "template_set_used"),
    KX_CAM_LOGICAL(template_tool, template_tool),
    KX_CAM_LOGICAL(transform_toolpath, if_transform_toolpath),
    KX_CAM_INT(trim_geom_color, trim_geom_color),
    KX_CAM_INT(uncut_geom_color, uncut_geom_color),
    KX_CAM_LOGICAL(use_customized_interface, use_customized_interface),
    KX_CAM_LOGICAL(unlink_instance, if_unlink_instance),
    KX_CAM_INT(visible_scrollable_items, visible_scrollable_items),
    // Read only: never written.
    truth("delete_param_set", offsetof(P, delete_param_set), "if_delete_param_set", CP_ask_if_delete_param_set, nullptr,
          true),
    integer("mcs_link_to_rcs", offsetof(P, mcs_link_to_rcs), "McsLinkToRcs", CP_ask_McsLinkToRcs, nullptr, true),
};

#undef KX_CAM_INT
#undef KX_CAM_LOGICAL

// The offset counts bytes, hence the step through unsigned char. T must be the field's real type;
// nothing here checks it, so the caller picks it from the row's type.
template <class T>
T* field_of(P* prefs, const Preference& p) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(prefs) + p.offset);
}
template <class T>
const T* field_of(const P* prefs, const Preference& p) {
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(prefs) + p.offset);
}

// The rows in the record's order.
const std::array<const Preference*, kPreferences.size()>& in_record_order() {
    // Sorted once, on the first call, and kept. The pointers stay valid because kPreferences lives
    // as long as the program.
    static const auto order = [] {
        std::array<const Preference*, kPreferences.size()> rows{};
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = &kPreferences[i];
        // Each field has its own offset, so no two rows compare equal and the unstable sort still
        // gives one definite order.
        std::sort(rows.begin(), rows.end(),
                  [](const Preference* a, const Preference* b) { return a->offset < b->offset; });
        return rows;
    }();
    return order;
}

// The host fills a zeroed local buffer first, and the record is touched only after the host has
// said whether a template set is in use.
void read_template_set(P* prefs) {
    char text[sizeof prefs->template_set] = {};
    const int used = CP_ask_template_set_used(text, static_cast<int>(sizeof text));
    // With none in use the field becomes an empty string, so a text left in the caller's record
    // does not pass for an answer. Only its first character is written then.
    if (used) copy_cut(prefs->template_set, text, KX_CAM_TEMPLATE_SET_CHARS);
    else prefs->template_set[0] = '\0';
}

}  // namespace

// A view of the static table: the caller frees nothing and may keep it.
std::span<const Preference> preferences() { return kPreferences; }

void ask_preferences(KX_CAM_preferences* prefs) {
    // Shared by the two coordinate system rows: whichever comes first in the record fills both,
    // the other copies from here.
    double origin[3] = {}, matrix[9] = {};
    bool rcs_read = false;
    for (const Preference* p : in_record_order()) {
        // There is no default branch, so a new PreferenceType needs a case here and in
        // set_preferences, or its field is silently passed over.
        switch (p->type) {
            case PreferenceType::integer: *field_of<int>(prefs, *p) = p->ask(); break;
            case PreferenceType::logical:
            case PreferenceType::listing_macro:
            // Any non-zero answer is folded to 1: a host value of 2 is stored as 1.
            case PreferenceType::listing_toolpath: *field_of<logical>(prefs, *p) = p->ask() != 0 ? 1 : 0; break;
            case PreferenceType::rcs_origin:
            case PreferenceType::rcs_matrix:
                // One host call serves both fields, so origin and matrix come from the same
                // answer.
                if (!rcs_read) {
                    CP_ask_Rcs(origin, matrix);
                    rcs_read = true;
                }
                // The sizes are those of the local arrays, so the record's fields must hold 3 and
                // 9 doubles.
                if (p->type == PreferenceType::rcs_origin) std::memcpy(prefs->rcs_origin, origin, sizeof origin);
                else std::memcpy(prefs->rcs_matrix, matrix, sizeof matrix);
                break;
            case PreferenceType::text: read_template_set(prefs); break;
        }
    }
}

void set_preferences(const KX_CAM_preferences* prefs) {
    for (const Preference& p : kPreferences) {
        // This has to come before the switch: the read-only rows are of type integer and logical,
        // and their null set would be called there.
        if (p.read_only) continue;
        switch (p.type) {
            case PreferenceType::integer: p.set(*field_of<int>(prefs, p)); break;
            case PreferenceType::logical: p.set(*field_of<logical>(prefs, p)); break;
            case PreferenceType::listing_macro: {
                // Written with the row after it.
                const unsigned char macro_only = prefs->macro_only, toolpath_only = prefs->toolpath_only;
                // The host takes addresses and sets both flags at once, so the values go through
                // local copies and the toolpath_only row has nothing left to do.
                CP_set_toolpath_listing_mode(&macro_only, &toolpath_only);
                break;
            }
            // Passes both fields straight from the record, the matrix included, which is why the
            // rcs_matrix row below is empty.
            case PreferenceType::rcs_origin: CP_set_Rcs(prefs->rcs_origin, prefs->rcs_matrix); break;
            case PreferenceType::listing_toolpath:
            // These two rows are not read-only, so they do arrive here. Each relies on its partner
            // row staying in the table; without it the field would never be written.
            case PreferenceType::rcs_matrix: break;  // written with the row before it
            case PreferenceType::text: {
                // The record's text, cut to its field whether terminated or not.
                char text[sizeof prefs->template_set];
                copy_cut(text, prefs->template_set, KX_CAM_TEMPLATE_SET_CHARS);
                // An empty text is handed over as well; there is no separate call for no template
                // set.
                CP_set_template_set_used(text);
                break;
            }
        }
    }
}

}  // namespace kx::cam

extern "C" {

// The record is not cleared beforehand, and ask_preferences stores field by field, so a host
// failure part-way leaves the earlier fields already replaced.
KXAPI int KX_CAM_ask_cam_preferences(KX_CAM_preferences* prefs) {
    return kx::frame(
        kx::cam::full("KX_CAM_ask_cam_preferences"), kx::before_check([&] { return kx::cam::required(prefs); }),
        [] { return 0; }, [&] { kx::cam::ask_preferences(prefs); });
}

// Several stores: a failure part-way takes back those made before it.
KXAPI int KX_CAM_set_cam_preferences(const KX_CAM_preferences* prefs) {
    // A null record is refused before any preference is written. The body returns the status of
    // edit_with_tail, while the body of the asking function returns nothing.
    return kx::frame(
        kx::cam::full("KX_CAM_set_cam_preferences"), kx::before_check([&] { return kx::cam::required(prefs); }),
        [] { return 0; }, [&] { return kx::edit_with_tail([&] { kx::cam::set_preferences(prefs); }); });
}

}  // extern "C"

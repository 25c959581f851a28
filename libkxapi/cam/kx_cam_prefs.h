// The table that maps the fields of KX_CAM_preferences to the host's
// preferences. Internal to the library.
#ifndef KX_CAM_KX_CAM_PREFS_H
#define KX_CAM_KX_CAM_PREFS_H

#include <cstddef>
#include <span>

#include "kx_cam.h"

namespace kx::cam {

enum class PreferenceType {
    integer,           // int, CP_ask_/CP_set_ + host
    logical,           // logical, CP_ask_/CP_set_ + host
    listing_macro,     // macro_only: CP_ask_macro_only; written with
                       // toolpath_only by CP_set_toolpath_listing_mode
    listing_toolpath,  // toolpath_only: CP_ask_toolpath_only
    rcs_origin,        // first argument of CP_ask_Rcs / CP_set_Rcs
    rcs_matrix,        // second argument
    text,              // template_set: CP_ask_/CP_set_template_set_used
};

struct Preference {
    const char* field;   // of KX_CAM_preferences
    std::size_t offset;  // of the field in the record
    PreferenceType type;
    const char* host;  // the host preference's name
    int (*ask)();      // integer, logical and listing rows
    void (*set)(int);  // integer and logical rows that are written
    bool read_only;
};

// Every field once, in the order in which set writes them (read-only
// fields last); ask reads them in the record's order.
std::span<const Preference> preferences();

// Fills every field from the host (the frame is the caller's).
void ask_preferences(KX_CAM_preferences* prefs);
// Writes every field but the read-only ones, in the table's order.
void set_preferences(const KX_CAM_preferences* prefs);

}  // namespace kx::cam

#endif

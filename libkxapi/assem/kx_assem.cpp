// Assemblies: components, their placements, the work part and the work
// occurrence.
#include "kx_assem.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/apps/assembly/assembly.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/numeric/transform13.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/entities/views.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "libkxapi/assem/kx_assem_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/mtx/kx_mtx_internal.h"
#include "libkxapi/part/kx_part_util.h"

namespace kx::assem {

// Builds a row-major 4x4 matrix: the translation goes to entries 3, 7 and 11 and the bottom row is
// 0 0 0 1. Only the orientation is judged here, so callers test the origin for finite values
// themselves. On failure the translation and bottom row are already written but the rotation
// entries are not, so the matrix must not be used.
int transform_from_placement(const double origin[3], const double orientation[6], double transform[16]) {
    transform[12] = transform[13] = transform[14] = 0.0;
    transform[15] = 1.0;
    transform[3] = origin[0];
    transform[7] = origin[1];
    transform[11] = origin[2];
    double m[9];
    const int st = kx::mtx::frame_of_rows(orientation, orientation + 3, m);
    if (st != 0) return st;
    // The rows of m become the columns of the transform: m[1] (row 0, column 1) lands in
    // transform[4], and m[6] (row 2, column 0) in transform[2]. placement_from_transform relies on
    // the same transposition to read the rows back.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) transform[4 * j + i] = m[3 * i + j];
    return 0;
}

// The inverse of transform_from_placement: columns of the matrix come back as rows of csys, and
// entries 3, 7 and 11 as the origin. Nothing is normalised, so a scale in the matrix shows up in
// csys, and the bottom row is not read.
void placement_from_transform(const double transform[16], double csys[9], double origin[3]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) csys[3 * i + j] = transform[4 * j + i];
        origin[i] = transform[4 * i + 3];
    }
}

// The host form has no bottom row but its last entry: nine rotation values row by row, then the
// translation, then entry 15. So host[3] is transform[4], host[9] is transform[3] and host[12] is
// transform[15]; entries 12 to 14 are dropped.
void host_transform_from_mtx4(const double transform[16], double host[13]) {
    const int order[13] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 3, 7, 11, 15};
    for (int k = 0; k < 13; ++k) host[k] = transform[order[k]];
}

// Upper-cases a reference-set name into a fixed buffer; a null name gives the empty string. Names
// past the limit are cut here, which is why refset_for_host keeps them away from this function.
void refset_name_to_host(const char* name, int mode, char out[KX_ASSEM_MAX_NAME_CHARS + 1]) {
    out[0] = '\0';
    if (!name) return;
    // Mode 0 lets the exact spelling "Empty" through unchanged, while "empty" becomes "EMPTY". In
    // any other mode "Empty" is upper-cased like the rest.
    if (mode == 0 && std::strcmp(name, "Empty") == 0) {
        std::strcpy(out, "Empty");
        return;
    }
    std::size_t k = 0;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented characters give where char is signed. The loop stops at the limit, leaving the last
    // byte of the buffer for the terminator.
    for (; name[k] && k < KX_ASSEM_MAX_NAME_CHARS; ++k)
        out[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
    out[k] = '\0';
}

// The copy is made with SM_alloc and belongs to the caller, who must give it back to the host's
// memory service; KX_ASSEM_rename_instance holds it in a host_ptr for that. A null name stays null
// rather than becoming an empty name.
char* instance_name_to_host(const char* name) {
    if (!name) return nullptr;
    const std::size_t n = std::strlen(name);
    char* out = static_cast<char*>(SM_alloc(n + 1));
    // Running to k == n copies the terminator too, as toupper leaves 0 unchanged.
    for (std::size_t k = 0; k <= n; ++k) out[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
    return out;
}

}  // namespace kx::assem

namespace {

namespace ka = kx::assem;

// The work of a call under an invisible undo mark: a failure takes back
// what the call made on the way (occurrences of the tree made by a query
// included), so that a failed call leaves the model as it was.
template <class Work>
auto edited(Work work) {
    // The work is captured by value because the returned callable outlives this function's
    // parameter. What the work itself captured by reference must still live until the frame has
    // run it.
    return [work]() mutable { return kx::edit_with_tail(work); };
}

// A reference-set name longer than the host's 30 characters would be cut
// by the conversion: it is the host's to refuse, so it is passed whole.
std::string refset_for_host(const char* name, int mode) {
    // A name of exactly 30 characters still fits the buffer below with its terminator; one of 31
    // takes this branch and reaches the host upper-cased but uncut. "Empty" is too short to be
    // affected.
    if (name && std::strlen(name) > KX_ASSEM_MAX_NAME_CHARS) {
        std::string s(name);
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    char out[KX_ASSEM_MAX_NAME_CHARS + 1];
    ka::refset_name_to_host(name, mode, out);
    return out;
}

// The transform of a placement relative to the reference set the name
// picks in the part (none for the empty name): 0, 720005 or 720020.
int placed_transform(tag part, const std::string& set, const double origin[3], const double orientation[6],
                     double transform[16]) {
    // The plain placement is built first even when a set is named, so a bad orientation or a
    // non-finite origin is reported ahead of a missing reference set.
    if (ka::transform_from_placement(origin, orientation, transform) != 0 || !std::isfinite(origin[0]) ||
        !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
        return KX_PART_ERR_BAD_ORIENTATION;
    // With no set the transform just built is the answer; otherwise ASSY_make_transform below
    // works it out again from the set.
    if (set.empty()) return 0;
    const tag refset = OCC_find_ref_set_by_name(part, set.c_str());
    if (refset == NULL_TAG) return KX_ASSEM_ERR_NO_REF_SET;
    return ASSY_make_transform(refset, origin, orientation, transform);
}

// Only resets the fields and frees nothing: a caller who reuses a record must release its earlier
// lists first.
void clear_status(load_status* status) {
    if (status) *status = load_status{0, 0, nullptr, nullptr};
}

// The load report's verdict: the first non-zero entry, else 1105012 (a
// flag set with no code behind it is still a failure).
int report_code(const load_status& status) {
    // Entries {0, 7, 9} give 7. A null status list ends the loop at once and falls through to the
    // general code.
    for (int k = 0; k < status.n_parts && status.statuses; ++k)
        if (status.statuses[k] != 0) return status.statuses[k];
    return KX_PART_ERR_NOT_LOADED;
}

// The host's record, field by field, into the caller's.
void take_status(const PART_load_status_t& host, load_status* status) {
    // Ownership of the name list and the status list moves to the caller's record. With no record
    // to take them they are freed here, each name before the array that holds it.
    if (!status) {
        for (int k = 0; k < host.n_parts; ++k) SM_free(host.file_names[k]);
        SM_free(host.file_names);
        SM_free(host.statuses);
        return;
    }
    status->failed = host.failed ? 1 : 0;
    status->n_parts = host.n_parts;
    status->file_names = host.file_names;
    status->statuses = host.statuses;
}

using kx::assem::is_part;

// The work part and work occurrence checks raise these; the frame
// acknowledges them so that the host does not report them again.
bool acknowledged_work_code(int code) {
    return code == KX_ASSEM_ERR_MIXED_UNITS || code == KX_ASSEM_ERR_NOT_DESCENDANT ||
           code == KX_ASSEM_ERR_HIDDEN_OCC;
}

// The shared path of KX_ASSEM_substitute_component and KX_ASSEM_use_alternate. The component is
// both input and output: it must name something on entry and receives the tag the host answers
// with. An entry in the load report does not become a return code here, so a caller must read the
// report as well as the result.
int substitute(tag* component, const char* file, const char* new_name, const char* refset_name, int option,
               bool alternate, load_status* status) {
    // The load report is cleared before anything, the session check
    // included: a refused call hands back no entries.
    return kx::frame(
        kx::standard, kx::before_check([&] {
            clear_status(status);
            return 0;
        }),
        [&] { return kx::check({{component != nullptr && *component != NULL_TAG, 1}}); },
        edited([&] {
            const std::string set = refset_for_host(refset_name, 0);
            return kx::with_decoded_name(file, [&](const char* decoded) {
                PART_load_status_t host_status{};
                tag out = *component;
                // The direct answer is not looked at: failures come through
                // the frame and the load report.
                ASSY_subst_comp_interface(*component, decoded, 0, new_name, set.c_str(), alternate ? -1 : option,
                                          alternate ? 1 : 0, &host_status, &out);
                // The lists change hands before anything else can return, so they are either with
                // the caller or freed.
                take_status(host_status, status);
                // The output starts as the old tag, and a null answer is ignored, so the caller's
                // tag is never replaced by NULL_TAG.
                if (out != NULL_TAG) *component = out;
                return 0;
            });
        }));
}

}  // namespace

extern "C" {

KXAPI tag KX_ASSEM_ask_work_part(void) {
    // The session is checked first: a closed session answers NULL_TAG
    // without asking the host; a host error gives NULL_TAG too.
    tag work = NULL_TAG;
    const int st = kx::frame([&] { work = CONTEXT_ask_work_part(); });
    return st == 0 ? work : NULL_TAG;
}

// Opens the part if the session does not have it, works out its transform and adds it under the
// parent. The status record is required, unlike in the substitution calls, because the opening
// step reads its flag. If the part is already loaded the record stays cleared.
KXAPI int KX_ASSEM_add_part_to_assembly(tag parent, const char* part_name, const char* refset_name,
                                        const char* instance_name, const double origin[3],
                                        const double orientation[6], int option, tag* instance,
                                        load_status* status) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(instance);
            clear_status(status);
            return 0;
        }),
        [&] {
            // A null or empty part name answers -1 before the numbered parameter codes are
            // considered.
            if (!part_name || !*part_name) return -1;
            return kx::check({{origin, 5}, {orientation, 6}, {instance, 8}, {status, 9}});
        },
        edited([&] {
            PART_ensure_occ_data_loaded(parent);
            return kx::with_decoded_name(part_name, [&](const char* decoded) {
                if (!PART_is_part_loaded(decoded)) {
                    // The part opens behind the parent: the displayed and
                    // work part stay.
                    const tag display = CONTEXT_ask_root_part(), work = CONTEXT_ask_work_part();
                    tag opened = NULL_TAG;
                    const int st = kx::part::open_quiet(decoded, &opened, status);
                    // The displayed part is put back first and the work part compared afterwards,
                    // so a change of work part caused by restoring the display is put right too.
                    if (CONTEXT_ask_root_part() != display) PART_set_displayed_part(display);
                    if (CONTEXT_ask_work_part() != work) CONTEXT_set_work_part(work);
                    // The flag counts as failure even when the open call answered 0: with st 0 and
                    // report entries {0, 5} the result is 5. A non-zero st takes precedence over
                    // the report.
                    if (status->failed) return st != 0 ? st : report_code(*status);
                    if (st != 0) return st;
                }
                // Asked by file name so that a part loaded earlier and one opened just now take
                // the same path from here on.
                const tag part = PART_ask_part_of_filename(decoded);
                const std::string set = refset_for_host(refset_name, 0);
                double transform[16];
                const int st = placed_transform(part, set, origin, orientation, transform);
                if (st != 0) return st;
                return ASSY_add_part_to_assembly(parent, part, set.c_str(), instance_name, option, transform, 1,
                                                 instance);
            });
        }));
}

// Makes a new component part from the given objects and places it in the assembly. The placement
// is used as given, not relative to a reference set as in KX_ASSEM_add_part_to_assembly.
KXAPI int KX_ASSEM_create_component_part(tag assembly, const char* file_name, const char* refset_name,
                                         const char* instance_name, int units, int option, const double origin[3],
                                         const double orientation[6], int count, const tag* objects,
                                         tag* instance) {
    // The file the host wrote, while a later step may still fail: the
    // failure takes the component part back, and the file with it.
    std::string written;
    // The instance output is the eleventh argument, past the numbered
    // parameter codes: a null one only declines the instance's tag.
    tag made_instance = NULL_TAG;
    // Pointing at a local lets the clearing and the host call below write without testing for
    // null.
    if (!instance) instance = &made_instance;
    const int st = kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(instance);
            return 0;
        }),
        [&] { return kx::check({{origin, 7}, {orientation, 8}}); },
        edited([&] {
            PART_ensure_occ_data_loaded(assembly);
            return kx::with_decoded_name(file_name, [&](const char* decoded) {
                double transform[16];
                // The placement is judged before the host makes anything, so a bad one leaves no
                // file to clear away.
                if (ka::transform_from_placement(origin, orientation, transform) != 0 ||
                    !std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
                    return static_cast<int>(KX_PART_ERR_BAD_ORIENTATION);
                // Mode 1 upper-cases "Empty" as well, so here it is an ordinary name.
                const std::string set = refset_for_host(refset_name, 1);
                // Must be asked before the host call, since afterwards the file exists either way.
                // It keeps a file that was there before from being deleted at the end.
                const bool existed = decoded && std::filesystem::exists(decoded);
                const int made = ASSY_create_component_part(assembly, decoded, set.c_str(), instance_name, option,
                                                            units, 0, 1, 1, count, objects, transform, instance);
                if (made == 0 && !existed) written = decoded;
                return made;
            });
        }));
    // Reached with a name only when the host made the part but the call still failed, for instance
    // while the edit was being closed. A failure of the host call itself leaves the name empty,
    // and nothing is removed.
    if (st != 0 && !written.empty()) std::remove(written.c_str());
    return st;
}

// Reads a component's names and placement; all six outputs are required. The matrix is always the
// host's transform, while the origin and csys may be restated for the reference set in use, so the
// two need not agree.
KXAPI int KX_ASSEM_ask_component_data(tag component, char* part_name, char* refset_name, char* instance_name,
                                      double origin[3], double csys_matrix[9], double transform[16]) {
    return kx::frame(
        [&] {
            return kx::check({{part_name, 2}, {refset_name, 3}, {instance_name, 4}, {origin, 5}, {csys_matrix, 6},
                              {transform, 7}});
        },
        edited([&] {
            char* file = nullptr;
            char* set = nullptr;
            char* name = nullptr;
            const int st = ASSY_ask_component_data(component, &file, &set, &name, transform);
            // Held before the result is tested, so that strings the host allocated are freed on
            // the failure path too.
            kx::host_ptr<char> held_file(file), held_set(set), held_name(name);
            if (st != 0) return st;
            kx::copy_cut(part_name, file ? file : "", PART_MAX_NAME_CHARS);
            kx::copy_cut(refset_name, set ? set : "", KX_ASSEM_MAX_NAME_CHARS);
            kx::copy_cut(instance_name, name ? name : "", KX_ASSEM_MAX_NAME_CHARS);
            // Written first as the plain placement, which stands for every early return below.
            ka::placement_from_transform(transform, csys_matrix, origin);
            const std::string s = set ? set : "";
            // These spellings are compared exactly and stand for no usable reference set, so the
            // plain placement is kept.
            if (s == "None" || s == "Empty" || s == "Unknown") return 0;
            // A part occurrence, or an instance whose object is at hand, shows
            // its part through the set it uses; a component of no instance
            // through none.
            const tag refset =
                OCC_is_part_occurrence(component) || TAG_ask_tag_loaded(component) ? OCC_ask_ref_set_used(component)
                                                                                   : NULL_TAG;
            if (refset == NULL_TAG) return 0;
            double host[13], m[9], o[3];
            // The set's own matrix and origin are carried through the component's transform to
            // give the placement of the set's frame. The 13-entry form is built because h956_ and
            // h964_ take that layout.
            ES_ask_ref_set_matrix(refset, m);
            ES_ask_ref_set_origin(refset, o);
            ka::host_transform_from_mtx4(transform, host);
            h956_(host, o, origin);
            h964_(host, m, csys_matrix);
            return 0;
        }));
}

// Moves an instance to a new placement, read relative to the reference set it uses now, or as a
// plain placement when it uses none. Either way the transform is filled before the host sees it,
// or the call ends with an error.
KXAPI int KX_ASSEM_reposition_instance(tag instance, const double origin[3], const double orientation[6]) {
    return kx::frame([&] { return kx::check({{origin, 2}, {orientation, 3}}); },
                     edited([&] {
                         double transform[16];
                         int st = 0;
                         const tag refset = OCC_ask_ref_set_used(instance);
                         if (refset != NULL_TAG) {
                             st = ASSY_make_transform(refset, origin, orientation, transform);
                         } else if (ka::transform_from_placement(origin, orientation, transform) != 0 ||
                                    !std::isfinite(origin[0]) || !std::isfinite(origin[1]) ||
                                    !std::isfinite(origin[2])) {
                             st = KX_PART_ERR_BAD_ORIENTATION;
                         }
                         if (st != 0) return st;
                         st = ASSY_reposition_component(instance, transform);
                         // The update runs whatever the reposition answered; st keeps the
                         // reposition's code, so a failure still takes the edit back.
                         UPDATE_do_update();
                         return st;
                     }));
}

// Gives all the listed instances one reference set. The name goes through mode 0, so "Empty" keeps
// its spelling, and a null name is passed as an empty string.
KXAPI int KX_ASSEM_replace_refset(int count, const tag* instances, const char* refset_name) {
    return kx::frame(
        [&] {
            const tag work = CONTEXT_ask_work_part();
            // A work part that is a leaf is refused; having no work part at all passes this check.
            if (work != NULL_TAG && PART_is_leaf(work)) return static_cast<int>(KX_ASSEM_ERR_LEAF_PART);
            return 0;
        },
        edited([&] {
            const std::string set = refset_for_host(refset_name, 0);
            ASSY_change_refset_interface(count, instances, set.c_str());
            return 0;
        }));
}

KXAPI int KX_ASSEM_remove_instance(tag instance) {
    return kx::frame(edited([&] {
        // The occurrence data of the part that owns the instance is loaded before the removal, as
        // the add and create calls do for their parent.
        PART_ensure_occ_data_loaded(PART_ask_part_of_object(instance));
        return ASSY_remove_component(instance);
    }));
}

KXAPI int KX_ASSEM_substitute_component(tag* component, const char* new_part_name, const char* new_name,
                                        const char* refset_name, int option, load_status* status) {
    return substitute(component, new_part_name, new_name, refset_name, option, false, status);
}

// Goes the same way as a substitution, with the alternate flag set and the option fixed at -1;
// there is no option for the caller to choose.
KXAPI int KX_ASSEM_use_alternate(tag* component, const char* alternate_name, const char* new_name,
                                 const char* refset_name, load_status* status) {
    return substitute(component, alternate_name, new_name, refset_name, -1, true, status);
}

KXAPI int KX_ASSEM_rename_instance(tag instance, const char* new_name) {
    return kx::frame([&] { return kx::check({{instance != NULL_TAG, 1}}); },
                     edited([&] {
                         // The upper-cased copy lives until the end of this block, past the host
                         // call, and is then freed. A null name reaches the host as null.
                         kx::host_ptr<char> upper(ka::instance_name_to_host(new_name));
                         OCC_set_name(instance, upper.get());
                         return 0;
                     }));
}

// Acknowledges two of the codes in acknowledged_work_code; the third, for a hidden occurrence,
// belongs to KX_ASSEM_set_work_occurrence.
KXAPI int KX_ASSEM_set_work_part(tag part) {
    return kx::frame(kx::Opts{.acknowledge = [](int code) {
                         return code == KX_ASSEM_ERR_MIXED_UNITS || code == KX_ASSEM_ERR_NOT_DESCENDANT;
                     }},
                     edited([&] {
                         ASSY_set_work_part(part);
                         return 0;
                     }));
}

// Both the part check and the load check come before the previous work part is stored, so a
// refused call leaves that output untouched.
KXAPI int KX_ASSEM_set_work_part_quietly(tag part, tag* previous) {
    return kx::frame([&] { return kx::check({{previous, 2}}); },
                     edited([&] {
                         if (!is_part(part)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
                         if (PART_partially_loaded(part)) return static_cast<int>(KX_PART_ERR_NOT_LOADED);
                         *previous = CONTEXT_ask_work_part();
                         // The old work part has to be read before this line, which replaces it.
                         CONTEXT_set_work_part_quiet(part);
                         return 0;
                     }));
}

// Any failure answers NULL_TAG, so a caller cannot tell it from having no work occurrence. The
// query runs as an edit because it may make occurrences on the way.
KXAPI tag KX_ASSEM_ask_work_occurrence(void) {
    tag work = NULL_TAG;
    const int st = kx::frame(edited([&] {
        work = CONTEXT_ask_work_occ();
        return 0;
    }));
    return st == 0 ? work : NULL_TAG;
}

KXAPI int KX_ASSEM_set_work_occurrence(tag part_occurrence) {
    return kx::frame(kx::Opts{.acknowledge = acknowledged_work_code},
                     [&] { return part_occurrence == NULL_TAG ? static_cast<int>(KX_ASSEM_ERR_NULL_WORK_OCC) : 0; },
                     edited([&] {
                         // Descent and units are properties of the part, so the prototype is
                         // tested for them; visibility is tested on the occurrence itself.
                         const tag part = OCC_ask_prototype_of_occ(part_occurrence);
                         const tag root = CONTEXT_ask_root_part();
                         // These checks have no return of their own: they count on ERROR_raise
                         // leaving the block. The order therefore picks the code, and an
                         // occurrence that is both hidden and of other units reports the units.
                         if (!ka::part_is_descendant(root, part))
                             ERROR_raise("kx_assem", __LINE__, KX_ASSEM_ERR_NOT_DESCENDANT,
                                         "Requested work occ is not a descendant of the root part");
                         if (PART_ask_units(part) != PART_ask_units(root))
                             ERROR_raise("kx_assem", __LINE__, KX_ASSEM_ERR_MIXED_UNITS,
                                         "Tried to change work part with mixed units");
                         if (!OCC_is_part_occ_visible(part_occurrence))
                             ERROR_raise("kx_assem", __LINE__, KX_ASSEM_ERR_HIDDEN_OCC,
                                         "The part occ is not valid because it is hidden");
                         CONTEXT_set_work_occ(part_occurrence);
                         return 0;
                     }));
}

// Answers 0 for a bad tag or a host error as well as for a part that does not descend, so 0 alone
// proves only that descent was not confirmed.
KXAPI logical KX_ASSEM_part_is_descendant(tag ancestor, tag part) {
    logical out = 0;
    // No session check: the host's tree answers as it stands. For a tag
    // that names no part nothing descends: the host would raise with no
    // frame of ours to take it.
    kx::guarded([&] {
        if (is_part(ancestor) && is_part(part)) out = ka::part_is_descendant(ancestor, part) ? 1 : 0;
    });
    return out;
}

}  // extern "C"

namespace kx::assem {

// Compares the two parts through their part occurrences. Both tags must name parts: the exported
// function tests that first, while KX_ASSEM_set_work_occurrence relies on its frame to take a host
// error.
bool part_is_descendant(tag ancestor, tag part) {
    return OCC_is_descendant(PART_ask_occ_part_of_part(ancestor), PART_ask_occ_part_of_part(part)) != 0;
}

}  // namespace kx::assem

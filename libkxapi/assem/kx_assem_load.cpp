// Assemblies: load options, search directories, the where-used report,
// old-style components (and their upgrade to instances), the
// save-trueshape switch and opening a component as another part file.
#include "kx_assem.h"

#include <cstring>
#include <string>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/load_as.h"
#include "host/apps/assembly/load_options.h"
#include "host/apps/assembly/navigation.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/support/support.h"
#include "host/store/entities/occurrences.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

// Exposes the host's assembly loading services as C entry points that answer with integer codes.
// Option and status records go to the host by pointer cast, some host codes become small numbers,
// and the linked where-used list is rebuilt as arrays the caller receives. The two functions that
// change or load parts run their host work inside an edit or undo bracket, so a failure part way
// is rolled back. Working strings from the host sit in kx::host_ptr holders, which free them on
// early returns as well as at the end.
static_assert(sizeof(KX_ASSEM_options_t) == sizeof(ASSY_assy_options_t));
// Both records are reinterpreted in place, not converted field by field, so a difference in size
// has to stop the build. Equal size does not prove equal field order: compare the layouts by hand
// when either one changes.
static_assert(sizeof(load_status) == sizeof(PART_load_status_t));

namespace {

// The small results of opening a component as another file for the
// product-data manager's refusals.
int open_as_refusal(int code) {
    // Applied only after the error handler of KX_PART_open_component_as has run, so 3, 4 and 5
    // stand beside the 1 and 2 which that function returns itself. Other codes pass through
    // unchanged.
    switch (code) {
        case PART_ERR_LOAD_AS_MANAGED: return 3;
        case PART_ERR_LOAD_AS_MODIFIED: return 4;
        case PART_ERR_LOAD_AS_UNITS: return 5;
        default: return code;
    }
}

// A decoded part file name (JQMGR_decode_cli_part_file): 0 with the host's
// copy held, or the decoder's code.
int decode(const char* name, kx::host_ptr<char>& decoded) {
    char* raw = nullptr;
    const int code = JQMGR_decode_cli_part_file(name, &raw);
    // Ownership is taken before the code is looked at, so a string delivered together with a
    // failure code is freed too.
    decoded.reset(raw);
    return code;
}

}  // namespace


extern "C" {

KXAPI int KX_ASSEM_ask_assem_options(KX_ASSEM_options_t* options) {
    return kx::frame(kx::bare, [&] { return kx::check({{options, 1}}); }, [&] {
        return ASSY_ask_assy_options(reinterpret_cast<ASSY_assy_options_t*>(options));
    });
}

KXAPI int KX_ASSEM_set_assem_options(const KX_ASSEM_options_t* options) {
    return kx::frame(kx::bare, [&] { return kx::check({{options, 1}}); }, [&] {
        return ASSY_set_assy_options(reinterpret_cast<const ASSY_assy_options_t*>(options));
    });
}

KXAPI int KX_ASSEM_ask_search_directories(int* count, char*** directories, logical** subdirectories) {
    return kx::frame(
        kx::no_frame, [&] { return kx::check({{count, 1}, {directories, 2}, {subdirectories, 3}}); },
        [&] { return ASSY_ask_search_directories(count, directories, subdirectories); });
}

KXAPI int KX_ASSEM_set_search_directories(int count, const char* const* directories, const logical* subdirectories) {
    // An empty list needs no array: count 0 with null directories passes, while count 2 with null
    // directories is refused as argument 2. The subdirectories pointer is not checked here and
    // goes to the host as given.
    return kx::frame(
        kx::no_frame, [&] { return kx::check({{count >= 0, 1}, {count == 0 || directories != nullptr, 2}}); }, [&] {
        const int code = ASSY_set_search_directories(count, directories, subdirectories);
        return code == SPATH_ERR_NO_DIRECTORY ? 1 : code == SPATH_ERR_NAME_TOO_LONG ? 2 : code;
    });
}

KXAPI int KX_ASSEM_restore_load_options(const char* file) {
    const int code = kx::frame([&] { return SPATH_restore_dir_names(file); });
    // The mapping stands outside the frame, so it sees the final status, whether the host returned
    // the code or raised it as an error.
    return code == SPATH_ERR_NO_OPTIONS_FILE ? 1 : code == SPATH_ERR_BAD_OPTIONS_FILE ? 2 : code;
}

KXAPI int KX_ASSEM_find_immed_old_comps(tag part, int* count, tag** components) {
    return kx::frame(kx::no_check, [&] {
        const tag rm_part = PART_ask_rm_part_of_part(part);
        if (part == NULL_TAG) return static_cast<int>(KX_ASSEM_ERR_NULL_WORK_OCC);
        ASSY_find_immediate_old_comps(rm_part, count, components);
        return 0;
    });
}

KXAPI int KX_ASSEM_where_used_report(const char* part_name, const char* directory, int scope, int option,
                                     KX_ASSEM_where_used_report_t* report) {
    // Declared outside the lambdas because the body fills the list and the error handler must
    // still reach whatever is left of it.
    ASSY_report_node_t* nodes = nullptr;
    int leaf_code = 0;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            ASSY_free_report_nodes(nodes);
            nodes = nullptr;
            if (report && report->entries) {
                // Slots not filled yet hold null from the memset in the body, so the loop can run
                // over the full n_entries at whatever point the failure came.
                for (int i = 0; i < report->n_entries; ++i) SM_free(report->entries[i]);
                SM_free(report->entries);
                SM_free(report->values);
            }
            if (report) *report = KX_ASSEM_where_used_report_t{0, 0, nullptr, nullptr};
        }),
        [&] {
            // The directory is not checked here because it is needed only when scope is not 1; the
            // body refuses a null one there.
            if (!part_name) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!report) return static_cast<int>(KX_ERR_BAD_PARAM_5);
            *report = KX_ASSEM_where_used_report_t{0, 0, nullptr, nullptr};
            return 0;
        },
        [&] {
            // The call succeeds with the cleared report, so report_present at 0 is how the caller
            // tells that no report was made.
            if (RTENV_ask_jqmanager_active()) return 0;
            // The working names, freed (under the frame) on every way out.
            kx::host_ptr<char> dir, leaf, bare;
            char* out = nullptr;
            if (scope == 1) {
                // With scope 1 the directory argument is ignored: the part name is expanded to a
                // full file name and split into directory and leaf.
                const int code = CFI_expand_filename(part_name, 2, &out);
                kx::host_ptr<char> full(out);
                if (code != 0) return code;
                char* d = nullptr;
                char* l = nullptr;
                leaf_code = PART_get_leaf(full.get(), &d, &l);
                dir.reset(d);
                leaf.reset(l);
                // Any nonzero code leaves here, so leaf_code is 0 at both later returns.
                if (leaf_code != 0) return leaf_code;
            } else {
                if (!directory)
                    ERROR_raise("kx_assem", __LINE__, KX_ERR_BAD_PARAM_2, "NULL directory string supplied");
                dir.reset(SM_string_copy(directory));
                leaf.reset(SM_string_copy(part_name));
            }
            // After the scope 1 branch this still holds an address that its holder has already
            // freed, so it is cleared before it is used again.
            out = nullptr;
            const int bare_code = CFI_remove_extension(leaf.get(), 2, &out);
            // When no extension can be removed the leaf is copied, not shared, so the two holders
            // never free the same string.
            bare.reset(bare_code == 0 ? out : SM_string_copy(leaf.get()));
            if (int code = ASSY_where_used_report(bare.get(), dir.get(), scope, option, &nodes); code != 0) return code;
            int n = 0;
            for (const ASSY_report_node_t* k = nodes; k; k = k->next) ++n;
            // An empty list leaves the report cleared, with report_present at 0 and no arrays to
            // free.
            if (n == 0) return leaf_code;
            char** texts = static_cast<char**>(SM_alloc(n * sizeof(char*)));
            // The error handler frees n_entries slots, filled or not, so they must be null before
            // the array is attached to the report. With 3 nodes and a failure while copying the
            // second text, slot 0 is freed as a string, slots 1 and 2 are null, and the last two
            // nodes are still in the list for the handler.
            std::memset(texts, 0, n * sizeof(char*));
            report->entries = texts;
            report->n_entries = n;
            report->values = static_cast<int*>(SM_alloc(n * sizeof(int)));
            report->report_present = 1;
            // A node leaves the list only once it is freed, so that a
            // failure on the way frees the rest (on_error above).
            for (int i = 0; nodes; ++i) {
                ASSY_report_node_t* node = nodes;
                texts[i] = SM_string_copy(node->text);
                report->values[i] = node->value;
                SM_free(node->text);
                // Cleared so that the handler does not free the text a second time if freeing the
                // node itself fails.
                node->text = nullptr;
                ASSY_report_node_t* next = node->next;
                SM_free(node);
                nodes = next;
            }
            return leaf_code;
        });
}

KXAPI int KX_ASSEM_ask_save_trueshape(logical* save_trueshape) {
    return kx::frame(kx::bare, [&] {
        const int on = ASSY_ask_save_trushape();
        if (save_trueshape) *save_trueshape = on ? 1 : 0;
        return 0;
    });
}

KXAPI int KX_ASSEM_set_save_trueshape(logical save_trueshape) {
    return kx::frame(kx::no_check, [&] {
        ASSY_set_save_trushape(save_trueshape ? 1 : 0);
        return 0;
    });
}

KXAPI logical KX_ASSEM_upgrade_to_instances(tag part, int count, const tag* components, const char* refset_name,
                                            int option, load_status* status) {
    return kx::guarded([&]() -> logical {
        if (status) *status = load_status{0, 0, nullptr, nullptr};
        if (RTENV_ask_jqmanager_active()) return false;
        // Several stores (components deleted, instances added): a host
        // error part-way rolls the whole upgrade back.
        const int st = kx::frame(kx::no_check, [&] {
            return kx::edit_with_tail([&] {
                return PART_upgrade_to_instances(part, count, components, refset_name, option, 0,
                                                 reinterpret_cast<PART_load_status_t*>(status));
            });
        });
        // True needs code 0, a status record and no failure counted in it. A caller who passes no
        // status gets false whatever the upgrade did.
        return st == 0 && status && status->failed == 0;
    });
}

KXAPI int KX_PART_open_component_as(tag component, const char* part_file, const char* new_part_file, tag* new_part,
                                    load_status* status) {
    // Tells a raised host error from a code the body returned, since only the former goes through
    // open_as_refusal.
    bool caught = false;
    const int st = kx::frame(
        kx::standard, kx::on_error([&] { caught = true; }),
        [&] {
            if (!new_part) return static_cast<int>(KX_ERR_BAD_PARAM_4);
            // Cleared before anything: a refusal hands back no entries.
            *new_part = NULL_TAG;
            if (status) *status = load_status{0, 0, nullptr, nullptr};
            return 0;
        },
        [&] {
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = "Open Component As"}, [&]() -> int {
                // The decoded names are freed inside the bracket, so that a
                // failure to give them back still rolls the load back.
                kx::host_ptr<char> old_name, new_name;
                // The tests run in this order so that the host is asked for the instance only once
                // the tag is known to be a loaded part occurrence of the tree. Anything else gives
                // code 1 below.
                const tag instance = component != NULL_TAG && OCC_is_part_occ_of_tree(component) &&
                                             TAG_ask_tag_loaded(component)
                                         ? OCC_ask_instance_of_part_occ(component)
                                         : NULL_TAG;
                *new_part = NULL_TAG;
                if (instance == NULL_TAG) return 1;
                if (int code = decode(part_file, old_name)) return code;
                if (int code = decode(new_part_file, new_name)) return code;
                ASSY_assy_options_t options{};
                ASSY_ask_assy_options(&options);
                // A nonzero option field skips the comparison, and with it the reading of the new
                // file's identifier.
                if (options.fields[ASSY_OPTION_SKIP_UID_TEST] == 0) {
                    kx::host_ptr<char> recorded(OCC_ask_uid_of_instance(instance));
                    char* raw = nullptr;
                    // A file that cannot be read is left to the load, which
                    // reports it.
                    const int code = PART_read_uid_of_part(new_name.get(), &raw);
                    kx::host_ptr<char> carried(raw);
                    // A missing identifier counts as an empty string, so two missing ones match,
                    // while one missing against one present gives code 2.
                    if (code == 0 && std::strcmp(recorded.get() ? recorded.get() : "", carried.get() ? carried.get() : "") != 0)
                        return 2;
                }
                // The report is needed only by the load: the refusals above
                // come first.
                if (!status) return static_cast<int>(KX_ERR_BAD_PARAM_5);
                PART_load_part_as(OCC_ask_prototype_of_occ(component), old_name.get(), new_name.get(),
                                  reinterpret_cast<PART_load_status_t*>(status));
                if (status->failed == 0) {
                    // A load without failures is not enough: the part is looked up under its
                    // decoded new name, and if it is not found there new_part stays null and the
                    // result is KX_PART_ERR_NOT_LOADED.
                    if (PART_is_part_loaded(new_name.get())) *new_part = PART_ask_part_of_filename(new_name.get());
                    return *new_part != NULL_TAG ? 0 : static_cast<int>(KX_PART_ERR_NOT_LOADED);
                }
                // A failed load names its first file's code; one that names
                // none is no success either.
                return status->n_parts > 0 && status->statuses ? status->statuses[0]
                                                               : static_cast<int>(KX_PART_ERR_NOT_LOADED);
            });
        });
    return caught ? open_as_refusal(st) : st;
}

}  // extern "C"

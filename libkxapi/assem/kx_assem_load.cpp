// Assemblies: load options, search directories, the where-used report,
// old-style components and the save-trueshape switch.
#include "kx_assem.h"

#include <cstring>
#include <string>

#include "host/apps/assembly/load_options.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/support/support.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

static_assert(sizeof(KX_ASSEM_options_t) == sizeof(ASSY_assy_options_t));


extern "C" {

KXAPI int KX_ASSEM_ask_assem_options(KX_ASSEM_options_t* options) {
    return kx::frame(kx::bare, [&] {
        return ASSY_ask_assy_options(reinterpret_cast<ASSY_assy_options_t*>(options));
    });
}

KXAPI int KX_ASSEM_set_assem_options(const KX_ASSEM_options_t* options) {
    return kx::frame(kx::bare, [&] {
        return ASSY_set_assy_options(reinterpret_cast<const ASSY_assy_options_t*>(options));
    });
}

KXAPI int KX_ASSEM_ask_search_directories(int* count, char*** directories, logical** subdirectories) {
    return kx::frame(kx::no_frame, [&] { return ASSY_ask_search_directories(count, directories, subdirectories); });
}

KXAPI int KX_ASSEM_set_search_directories(int count, const char* const* directories, const logical* subdirectories) {
    return kx::frame(kx::no_frame, [&] {
        const int code = ASSY_set_search_directories(count, directories, subdirectories);
        return code == SPATH_ERR_NO_DIRECTORY ? 1 : code == SPATH_ERR_NAME_TOO_LONG ? 2 : code;
    });
}

KXAPI int KX_ASSEM_restore_load_options(const char* file) {
    const int code = kx::frame([&] { return SPATH_restore_dir_names(file); });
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
    ASSY_report_node_t* nodes = nullptr;
    int leaf_code = 0;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            ASSY_free_report_nodes(nodes);
            nodes = nullptr;
            if (report && report->entries) {
                for (int i = 0; i < report->n_entries; ++i) SM_free(report->entries[i]);
                SM_free(report->entries);
                SM_free(report->values);
            }
            if (report) *report = KX_ASSEM_where_used_report_t{0, 0, nullptr, nullptr};
        }),
        [&] {
            if (!part_name) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!report) return static_cast<int>(KX_ERR_BAD_PARAM_5);
            *report = KX_ASSEM_where_used_report_t{0, 0, nullptr, nullptr};
            return 0;
        },
        [&] {
            if (RTENV_ask_jqmanager_active()) return 0;
            // The working names, freed (under the frame) on every way out.
            kx::host_ptr<char> dir, leaf, bare;
            char* out = nullptr;
            if (scope == 1) {
                const int code = CFI_expand_filename(part_name, 2, &out);
                kx::host_ptr<char> full(out);
                if (code != 0) return code;
                char* d = nullptr;
                char* l = nullptr;
                leaf_code = PART_get_leaf(full.get(), &d, &l);
                dir.reset(d);
                leaf.reset(l);
                if (leaf_code != 0) return leaf_code;
            } else {
                if (!directory)
                    ERROR_raise("kx_assem", __LINE__, KX_ERR_BAD_PARAM_2, "NULL directory string supplied");
                dir.reset(SM_string_copy(directory));
                leaf.reset(SM_string_copy(part_name));
            }
            out = nullptr;
            const int bare_code = CFI_remove_extension(leaf.get(), 2, &out);
            bare.reset(bare_code == 0 ? out : SM_string_copy(leaf.get()));
            if (int code = ASSY_where_used_report(bare.get(), dir.get(), scope, option, &nodes); code != 0) return code;
            int n = 0;
            for (const ASSY_report_node_t* k = nodes; k; k = k->next) ++n;
            if (n == 0) return leaf_code;
            char** texts = static_cast<char**>(SM_alloc(n * sizeof(char*)));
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

}  // extern "C"

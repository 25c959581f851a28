// Tessaly parts: making one from the root part, marking and unmarking a
// part, finding them, asking whether the root part is one, updating one
// and switching between the Tessaly parts of a master (kx_sf.h). None of
// them runs the work-part check; KX_SF_is_tessaly_part makes no
// initialisation check either.
#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_tess.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

constexpr const char* kTessModule = "kx_sf_tess";
// The lines the host's log shows for the checks of the part arguments.
constexpr int kSetPartClassLine = 180;
constexpr int kSetPartNullLine = 182;
constexpr int kUnsetPartClassLine = 240;

// Under the checking level, a part argument must be a part. NULL_TAG is
// left to the function's own check, which answers it with its own code.
void check_part_class(tag part, int line) {
    if (part != NULL_TAG) kx::check_class(kTessModule, line, part, OM_CLASS_PART);
}

}  // namespace

KXAPI int KX_SF_create_tessaly(const char* name, tag* part) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        if (SFMOD_is_tessaly_part(CONTEXT_ask_root_part())) return 0;
        SFMOD_create_tess_from_root(name, part);
        // The new part's analysis language: the host's default one.
        SFOM_LANG_load_languages();
        char language[SFOM_LANG_NAME_BUFSIZE] = {};
        SFOM_LANG_ask_lang_default(language);
        int count = 0;
        char** names = nullptr;
        const int st = SFOM_LANG_set_cur_anl_lang(language, &count, &names);
        SFOM_LANG_free_string_array(names);
        return st;
    });
}

KXAPI int KX_SF_set_tessaly_part(tag part) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        check_part_class(part, kSetPartClassLine);
        if (part == NULL_TAG) ERROR_raise(kTessModule, kSetPartNullLine, KX_SF_ERR_INVALID_PART, "Invalid part tag.");
        AP_set_type(part, AP_TYPE_TESSALY);
        return 0;
    });
}

KXAPI int KX_SF_unset_tessaly_part(tag part) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        check_part_class(part, kUnsetPartClassLine);
        if (part == NULL_TAG) return KX_SF_ERR_INVALID_PART_TAG;
        if (!SFMOD_is_tessaly_part(part)) return KX_SF_ERR_NOT_TESSALY_PART;
        if (SFOM__are_any_tessaly_ents(part)) return KX_SF_ERR_ANALYSIS_MODEL_EXISTS;
        AP_set_type(part, AP_TYPE_ORDINARY);
        return 0;
    });
}

KXAPI int KX_SF_locate_tessalys(int* count, tag** parts) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        SFMOD_locate_tessalys(count, parts);
        return 0;
    });
}

KXAPI int KX_SF_is_tessaly_part(void) {
    return kx::sf::run(kx::sf::frame_only, [] {
        const int st = kx::sf::init_module();
        if (st == 0 && !SFMOD_is_tessaly_part(CONTEXT_ask_root_part())) return int{KX_SF_ERR_NOT_TESSALY_PART};
        return st;
    });
}

KXAPI int KX_SF_update_tessaly(void) {
    return kx::sf::run(kx::sf::no_work_part, [] {
        int status = 0;
        SFEM_update_extern(&status);
        return status;
    });
}

KXAPI int KX_SF_set_update_pending(logical pending) {
    return kx::sf::run(kx::sf::no_work_part, [&] {
        SFOM_set_update_pending(pending);
        return 0;
    });
}

// The switch opens the part it goes to before it leaves the one it comes
// from: when the target's file is missing, or it cannot be opened, the
// part named first is still loaded with whatever it holds unsaved. On a
// host error after the master is known, the part the switch opened is
// unloaded and the master becomes the work part.
KXAPI int KX_SF_switch_tessalys(const char* from_name, const char* to_name) {
    tag master = NULL_TAG;
    tag opened = NULL_TAG;  // the part the switch opened itself
    auto work = [&]() -> int {
        tag from = NULL_TAG;
        if (SFMOD__is_part_loaded(from_name)) {
            if (SFMOD__ask_tag_of_part_name(from_name, &from) != 0 || from == NULL_TAG) return KX_SF_ERR_INVALID_TAG;
            master = SFMOD__ask_master_part(from);
        } else {
            master = CONTEXT_ask_root_part();
        }
        char* stripped = nullptr;
        if (const int st = CFI_remove_extension(to_name, 0, &stripped)) return st;
        // The stripped name goes back before anything is opened, so that a
        // failure to give it back fails the switch before it starts.
        kx::host_ptr<char> base(stripped);
        const int exists = SFMOD__does_file_exist(master, base.get(), ".prt");
        SM_free(base.release());
        if (!exists) return KX_SF_ERR_NO_TESSALY_FILE;
        tag part = NULL_TAG;
        if (SFMOD__open_tessaly(master, to_name, &part)) opened = part;
        if (!SFMOD_is_tessaly_part(part)) {
            if (opened != NULL_TAG) SFMOD__unload_part(opened);
            opened = NULL_TAG;
            CONTEXT_set_work_part(master);
            return KX_SF_ERR_NOT_TESSALY_PART;
        }
        CONTEXT_set_work_part(part);
        if (from != NULL_TAG && from != part) SFMOD__unload_part(from);
        return 0;
    };
    // After a host error: each step on its own, so that a failure of one
    // is noted on the log and does not keep the other from being made.
    auto back_to_master = [&] {
        if (opened != NULL_TAG && host::objects::is_alive(opened))
            kx::release([&] { SFMOD__unload_part(opened); }, true);
        if (master != NULL_TAG && host::objects::is_alive(master))
            kx::release([&] { CONTEXT_set_work_part(master); }, true);
    };
    return kx::frame(kx::standard, kx::on_error(back_to_master), kx::detail::NoPrologue{}, work);
}

// Clone settings: the defaults of the operation and the values of one part,
// made from one table (export, host call, value kind, result rule), then
// the lists, the name rule and the callbacks.
#include <string>

#include "host/base/services/memory.h"
#include "kx_clone.h"
#include "kx_codes.h"
#include "kxapi.h"
#include "libkxapi/assem/kx_clone_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

// Reads and changes the settings of the registered clone operation and of single parts in it. An
// export that needs the operation first fetches its handle, and for a part also the part's handle,
// and only then makes the host call with them. The plain setters and getters are generated from
// one table through a macro for each kind of row; those with lists, records or unusual arguments
// are written out by hand. No setting is stored here: values live in the host, and texts and copy
// lists are handed out as persistent copies. The callback exports stand apart and work without an
// operation. The last functions give the composites the same steps under internal names.
int need_operation(unsigned int& op) {
    op = ASSY__clone_ask_clone_object();
    return op == 0 ? kx::clone::kNoOperation : 0;
}

// The operation and the part's disposition handle, or the refusal.
int need_part(const char* name, unsigned int& op, unsigned int& disp) {
    // The operation comes first because the part lookup needs it, so a caller with neither gets
    // 3025001 and not 3025003. The part name goes to the host as given, without the decoding done
    // by resolve_part_name.
    if (int st = need_operation(op); st != 0) return st;
    disp = ASSY_clone_name_to_comp_disp(op, name);
    return disp == 0 ? kx::clone::kNoPart : 0;
}

// A null from the host stays null, so the caller can tell a text that is not there from an empty
// one. Anything else is a copy that the caller owns.
char* copy_for_caller(const char* host_text) { return host_text ? SM_string_copy_persistent(host_text) : nullptr; }

// A list handed out: built front-first, so it runs from the host's last
// entry to its first.
// Gives a list made for the caller back (a call that fails hands out none).
void drop_list(clone_nm_copy_entry*& list) noexcept {
    while (list) {
        // Read before the node is freed, since the link is gone with it.
        clone_nm_copy_entry* next = list->next;
        // The text can be null: list_for_caller links a node before its text is copied, and that
        // copy may fail.
        kx::release([t = list->type] { if (t) SM_free(t); });
        kx::release([l = list] { SM_free(l); });
        // list is a reference, so the caller's variable ends up null and dropping it a second time
        // does nothing.
        list = next;
    }
}

// The host's two arrays go back on every path; when a node cannot be made,
// the nodes made so far go too: a failed call hands out nothing.
clone_nm_copy_entry* list_for_caller(int n, char** names, unsigned char* flags) {
    // Both arrays are taken over before anything can raise. Only the arrays are held; the names in
    // them are copied into the nodes.
    const kx::host_ptr<char*> held_names(names);
    const kx::host_ptr<unsigned char> held_flags(flags);
    clone_nm_copy_entry* list = nullptr;
    try {
        for (int i = 0; i < n; ++i) {
            // The memory comes without a constructor, so each field has to be set by hand.
            auto* node = static_cast<clone_nm_copy_entry*>(SM_alloc_persistent(sizeof(clone_nm_copy_entry)));
            // Set to null before the node is linked, so that drop_list finds no stray pointer if
            // the text copy below raises.
            node->type = nullptr;
            node->copy = flags[i];
            // Each node goes in front of the earlier ones: the names A, B, C give the list C, B,
            // A. With n at 0 the loop is skipped and the result is null.
            node->next = list;
            // Linked before the text is copied, so that a failing copy still leaves this node
            // within reach of drop_list.
            list = node;
            node->type = SM_string_copy_persistent(names[i]);
        }
    } catch (...) {
        // The caller's own variable has not been assigned yet when this raises, so its error
        // handler finds null and frees nothing twice.
        drop_list(list);
        throw;
    }
    return list;
}

}  // namespace

// Kinds of the table's rows:
//   OP_STATUS  set an operation value; the host's status is the result
//   OP_VOID    set an operation value; the result is 0
//   OP_ASK     ask an operation value into *out; 0
//   OP_TEXT    set an operation text; status
//   OP_ASKTEXT ask an operation text, handed out as a copy; 0
//   PT_*       the same for one part (the host takes the part's handle)
#define KX_CLONE_SETTINGS(X)                                                                             \
    X(OP_STATUS, KX_CLONE_set_def_action, ASSY_set_clone_default_disp, int)                               \
    X(OP_ASK, KX_CLONE_ask_def_action, ASSY_ask_clone_default_disp, int)                                  \
    X(OP_STATUS, KX_CLONE_set_def_naming, ASSY_set_clone_default_naming, int)                             \
    X(OP_ASK, KX_CLONE_ask_def_naming, ASSY_ask_clone_default_naming, int)                                \
    X(OP_VOID, KX_CLONE_set_def_assoc_file_copy, ASSY_clone_set_def_ass_file_copy, logical)               \
    X(OP_ASK, KX_CLONE_ask_def_assoc_file_copy, ASSY_clone_ask_def_ass_file_copy, logical)                \
    X(OP_TEXT, KX_CLONE_set_assoc_file_root_dir, ASSY_set_clone_def_assoc_files_root_dir, const char*)    \
    X(OP_ASKTEXT, KX_CLONE_ask_assoc_file_root_dir, ASSY_ask_clone_def_assoc_files_root_dir, char*)       \
    X(OP_TEXT, KX_CLONE_set_def_item_type, ASSY_set_clone_dflt_item_type, const char*)                    \
    X(OP_ASKTEXT, KX_CLONE_ask_def_item_type, ASSY_ask_clone_dflt_item_type, char*)                       \
    X(OP_TEXT, KX_CLONE_set_def_pdm_name, ASSY_set_clone_dflt_item_name, const char*)                     \
    X(OP_ASKTEXT, KX_CLONE_ask_def_pdm_name, ASSY_ask_clone_dflt_item_name, char*)                        \
    X(OP_TEXT, KX_CLONE_set_def_pdm_desc, ASSY_set_clone_dflt_item_desc, const char*)                     \
    X(OP_ASKTEXT, KX_CLONE_ask_def_pdm_desc, ASSY_ask_clone_dflt_item_desc, char*)                        \
    X(OP_TEXT, KX_CLONE_set_def_owner, ASSY_set_clone_dflt_user, const char*)                             \
    X(OP_ASKTEXT, KX_CLONE_ask_def_owner, ASSY_ask_clone_dflt_user, char*)                                \
    X(OP_TEXT, KX_CLONE_set_def_group, ASSY_set_clone_dflt_group, const char*)                            \
    X(OP_ASKTEXT, KX_CLONE_ask_def_group, ASSY_ask_clone_dflt_group, char*)                               \
    X(OP_TEXT, KX_CLONE_set_def_folder, ASSY_set_clone_dflt_container, const char*)                       \
    X(OP_ASKTEXT, KX_CLONE_ask_def_folder, ASSY_ask_clone_dflt_container, char*)                          \
    X(OP_TEXT, KX_CLONE_set_def_directory, ASSY_set_clone_dflt_dir, const char*)                          \
    X(OP_ASKTEXT, KX_CLONE_ask_def_directory, ASSY_ask_clone_dflt_dir, char*)                             \
    X(OP_STATUS, KX_CLONE_set_def_ci, ASSY_set_clone_def_checkin_data, int)                               \
    X(OP_ASK, KX_CLONE_ask_def_ci, ASSY_ask_clone_def_checkin_data, int)                                  \
    X(OP_STATUS, KX_CLONE_set_def_co, ASSY_set_clone_def_checkout_data, int)                              \
    X(OP_ASK, KX_CLONE_ask_def_co, ASSY_ask_clone_def_checkout_data, int)                                 \
    X(OP_VOID, KX_CLONE_set_dryrun, ASSY_set_clone_dryrun, logical)                                       \
    X(OP_ASK, KX_CLONE_ask_dryrun, ASSY_ask_clone_dryrun, logical)                                        \
    X(PT_ASK, KX_CLONE_ask_action, ASSY_ask_clone_disp, int)                                              \
    X(PT_TEXT, KX_CLONE_set_item_type, ASSY_set_clone_item_type, const char*)                             \
    X(PT_ASKTEXT, KX_CLONE_ask_item_type, ASSY_ask_clone_item_type, char*)                                \
    X(PT_TEXT, KX_CLONE_set_pdm_name, ASSY_set_clone_item_name, const char*)                              \
    X(PT_ASKTEXT, KX_CLONE_ask_pdm_name, ASSY_ask_clone_item_name, char*)                                 \
    X(PT_TEXT, KX_CLONE_set_pdm_desc, ASSY_set_clone_item_desc, const char*)                              \
    X(PT_ASKTEXT, KX_CLONE_ask_pdm_desc, ASSY_ask_clone_item_desc, char*)                                 \
    X(PT_TEXT, KX_CLONE_set_owner, ASSY_set_clone_user, const char*)                                      \
    X(PT_ASKTEXT, KX_CLONE_ask_owner, ASSY_ask_clone_user, char*)                                         \
    X(PT_TEXT, KX_CLONE_set_group, ASSY_set_clone_group, const char*)                                     \
    X(PT_ASKTEXT, KX_CLONE_ask_group, ASSY_ask_clone_group, char*)                                        \
    X(PT_STATUS, KX_CLONE_set_ci, ASSY_set_clone_checkin_data, int)                                       \
    X(PT_ASK, KX_CLONE_ask_ci, ASSY_ask_clone_checkin_data, int)                                          \
    X(PT_STATUS, KX_CLONE_set_co, ASSY_set_clone_checkout_data, int)                                      \
    X(PT_ASK, KX_CLONE_ask_co, ASSY_ask_clone_checkout_data, int)                                         \
    X(PT_TEXT, KX_CLONE_set_assoc_file_dir, ASSY_set_clone_assoc_files_dir, const char*)                  \
    X(PT_ASKTEXT, KX_CLONE_ask_assoc_file_dir, ASSY_ask_clone_assoc_files_dir, char*)                     \
    X(PT_VOID, KX_CLONE_set_assoc_file_copy, ASSY_clone_set_ass_file_copy, logical)

// The check fills op and the body reads it, both by reference, so the host is called only with a
// registered operation. The value is not tested here; whether it is acceptable shows in the host's
// status.
#define KX_CLONE_OP_STATUS(name, host, type)                                                   \
    KXAPI int name(type value) {                                                               \
        unsigned int op = 0;                                                                   \
        return kx::frame(kx::arm_first, [&] { return need_operation(op); }, [&] { return host(op, value); }); \
    }
// A null is no text: refused (an empty text clears the setting).
#define KX_CLONE_OP_TEXT(name, host, type)                                                     \
    KXAPI int name(type value) {                                                               \
        unsigned int op = 0;                                                                   \
        return kx::frame(kx::arm_first, [&] {                                                  \
            if (int st = need_operation(op); st != 0) return st;                               \
            return kx::check({{value, 1}});                                                    \
        }, [&] { return host(op, value); });                                                   \
    }
// Used for host calls whose result is not looked at: the 0 says that an operation was there and
// the call was made, not that the host accepted the value.
#define KX_CLONE_OP_VOID(name, host, type)                           \
    KXAPI int name(type value) {                                     \
        unsigned int op = 0;                                         \
        return kx::frame(kx::arm_first, [&] { return need_operation(op); }, [&] {   \
            host(op, value);                                         \
            return 0;                                                \
        });                                                          \
    }
// A missing operation is reported before a null out, and neither refusal writes to out. The cast
// brings the host's return type to the one the export promises, for example logical.
#define KX_CLONE_OP_ASK(name, host, type)                            \
    KXAPI int name(type* out) {                                      \
        unsigned int op = 0;                                         \
        return kx::frame(kx::arm_first, [&] {                        \
            if (int st = need_operation(op); st != 0) return st;     \
            return kx::check({{out, 1}});                            \
        }, [&] {                                                     \
            *out = static_cast<type>(host(op));                      \
            return 0;                                                \
        });                                                          \
    }
// Differs from OP_ASK only in the copy: the host keeps its own text and the caller gets one to
// free.
#define KX_CLONE_OP_ASKTEXT(name, host, type)                        \
    KXAPI int name(type* out) {                                      \
        unsigned int op = 0;                                         \
        return kx::frame(kx::arm_first, [&] {                        \
            if (int st = need_operation(op); st != 0) return st;     \
            return kx::check({{out, 1}});                            \
        }, [&] {                                                     \
            *out = copy_for_caller(host(op));                        \
            return 0;                                                \
        });                                                          \
    }
// The host call takes the part's handle alone; op serves only to look that handle up. A host
// function that wants both handles does not fit these rows and is written out below.
#define KX_CLONE_PT_STATUS(name, host, type)                                                            \
    KXAPI int name(const char* part_name, type value) {                                                 \
        unsigned int op = 0, disp = 0;                                                                  \
        return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); }, [&] { return host(disp, value); }); \
    }
// A text for a part follows the status rule unchanged. Unlike the operation's texts there is no
// null check here, so a null value is passed on to the host.
#define KX_CLONE_PT_TEXT KX_CLONE_PT_STATUS
// As with OP_VOID, the 0 tells only that the operation and the part were found.
#define KX_CLONE_PT_VOID(name, host, type)                                 \
    KXAPI int name(const char* part_name, type value) {                    \
        unsigned int op = 0, disp = 0;                                     \
        return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); }, [&] { \
            host(disp, value);                                             \
            return 0;                                                      \
        });                                                                \
    }
// The check covers the operation and the part, so out must point to a variable of the caller's. It
// is left unwritten when the part is unknown.
#define KX_CLONE_PT_ASK(name, host, type)                                  \
    KXAPI int name(const char* part_name, type* out) {                     \
        unsigned int op = 0, disp = 0;                                     \
        return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); }, [&] { \
            *out = static_cast<type>(host(disp));                          \
            return 0;                                                      \
        });                                                                \
    }
// The caller owns the copy; a null from the host is handed on as null.
#define KX_CLONE_PT_ASKTEXT(name, host, type)                              \
    KXAPI int name(const char* part_name, type* out) {                     \
        unsigned int op = 0, disp = 0;                                     \
        return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); }, [&] { \
            *out = copy_for_caller(host(disp));                            \
            return 0;                                                      \
        });                                                                \
    }
// Joins the row's kind to the macro prefix and so picks the function body. The row for
// KX_CLONE_ask_dryrun has the kind OP_ASK and the type logical, so it becomes KX_CLONE_OP_ASK and
// defines int KX_CLONE_ask_dryrun(logical* out). A new kind in the table needs a macro named in
// the same way.
#define KX_CLONE_SETTING(kind, name, host, type) KX_CLONE_##kind(name, host, type)

extern "C" {

// Defines one export for each row. It stands inside the extern "C" block so that the generated
// functions get C linkage like the handwritten ones.
KX_CLONE_SETTINGS(KX_CLONE_SETTING)

KXAPI int KX_CLONE_set_family_treatment(int treatment) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); },
                     [&] {
                         // The host call takes no operation handle, which the table's macros would
                         // pass, hence the handwritten form. The operation is still required, but
                         // only as a condition.
                         ASSY_clone_set_family_treatment(treatment);
                         return 0;
                     });
}

KXAPI int KX_CLONE_ask_family_treatment(int* treatment) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first,
                     [&] {
                         // Same order as in the generated getters: first the operation, then the
                         // null argument.
                         if (int st = need_operation(op); st != 0) return st;
                         return kx::check({{treatment, 1}});
                     },
                     [&] {
                         *treatment = ASSY_clone_ask_family_treatment();
                         return 0;
                     });
}

// The work is done in the internal function at the end, which KX_CLONE_create_log_file also uses.
KXAPI int KX_CLONE_set_def_nm_copy(const clone_nm_copy_entry* list) { return kx::clone::set_def_nm_copy(list); }

KXAPI int KX_CLONE_ask_def_nm_copy(clone_nm_copy_entry** list) {
    unsigned int op = 0;
    // Declared outside the body so that the error handler can reach a list that was already built
    // when the failure came.
    clone_nm_copy_entry* made = nullptr;
    // A failure to give the host's arrays back fails the call: the list
    // made goes back too.
    return kx::frame(kx::arm_first, kx::on_error([&] {
                         drop_list(made);
                         // Tested because the caller may have passed null. Otherwise the pointer
                         // is cleared, so that it does not keep pointing at the list just dropped.
                         if (list) *list = nullptr;
                     }),
                     [&] {
                         if (int st = need_operation(op); st != 0) return st;
                         return kx::check({{list, 1}});
                     },
                     [&] {
                         *list = nullptr;
                         // Starts at 0, so if the host writes nothing the caller gets an empty
                         // list, which is a null pointer.
                         int n = 0;
                         char** names = nullptr;
                         unsigned char* flags = nullptr;
                         ASSY_ask_clone_def_rel_copy(op, &n, &names, &flags);
                         // Ownership of both host arrays passes to list_for_caller with this call,
                         // so they must not be used or freed afterwards.
                         made = list_for_caller(n, names, flags);
                         *list = made;
                         return 0;
                     });
}

// Serves for both the first rule and later changes, so the caller need not know whether a rule
// already exists.
KXAPI int KX_CLONE_set_name_rule(clone_name_rule rule, clone_naming_failures* failures) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); },
                     [&] {
                         unsigned int handle = 0;
                         // A 0 means that the operation already has a rule, and handle then names
                         // it. That rule is changed in place, and names which fail under it are
                         // reported in failures.
                         if (ASSY_ask_clone_name_rule(op, &handle) == 0)
                             return ASSY_modify_name_rule(op, handle, rule.kind, rule.first, rule.digits,
                                                          kx::clone::host_of(failures));
                         // On this path failures is not touched, so its contents say nothing about
                         // the new rule. The new handle is not kept; the next call asks the host
                         // for it again.
                         return ASSY_create_clone_name_rule(op, rule.kind, rule.first, rule.digits, &handle);
                     });
}

KXAPI int KX_CLONE_set_action(const char* part_name, int disposition, int propagate) {
    unsigned int op = 0, disp = 0;
    return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); },
                     [&] {
                         // The host call demands places for these results, but the export has no
                         // arguments to return them in, so only the status reaches the caller.
                         unsigned char one = 0, two = 0;
                         int previous = 0;
                         char* affected = nullptr;
                         const int st =
                             ASSY_assign_comp_disposition(op, disp, disposition, propagate, &one, &two, &previous,
                                                          &affected);
                         // Released before the status is returned, so a refused assignment gives
                         // it back as well.
                         SM_free(affected);
                         return st;
                     });
}

// new_name is passed to the host as the caller wrote it, without the decoding that
// resolve_part_name does for added parts.
KXAPI int KX_CLONE_set_naming(const char* part_name, int naming, const char* new_name) {
    unsigned int op = 0, disp = 0;
    return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); },
                     [&] { return ASSY_assign_clone_naming(op, disp, naming, new_name); });
}

KXAPI int KX_CLONE_ask_naming(const char* part_name, int* naming, char** new_name) {
    unsigned int op = 0, disp = 0;
    return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); },
                     [&] {
                         ASSY_clone_part_data_t data;
                         // The values are read through the returned pointer and not from data, so
                         // the code does not depend on the two being the same record.
                         const ASSY_clone_part_data_t* d = ASSY_ask_comp_disp_data(&data, disp);
                         *naming = d->naming;
                         *new_name = nullptr;
                         // An empty new name is a normal state: the caller gets the naming value,
                         // a null name and 0.
                         if (d->new_name[0] == '\0') return 0;
                         // A manager name is converted for the caller here. If that fails its code
                         // is returned with a null name, although naming has already been written.
                         return kx::clone::name_for_caller(d->new_name, new_name);
                     });
}

// The host function wants the operation and the part's handle, while the PT_ASK rows pass only the
// latter; so this getter is not in the table, though its setter is.
KXAPI int KX_CLONE_ask_assoc_file_copy(const char* part_name, logical* copy) {
    unsigned int op = 0, disp = 0;
    return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); },
                     [&] {
                         *copy = ASSY_clone_ask_ass_file_copy(op, disp);
                         return 0;
                     });
}

KXAPI int KX_CLONE_set_nm_copy(const char* part_name, const clone_nm_copy_entry* list) {
    unsigned int op = 0, disp = 0;
    return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); },
                     [&] {
                         // Every node is handed over; the first failure is the status.
                         int first = 0;
                         // A null list runs no pass and gives 0 without changing anything.
                         for (const clone_nm_copy_entry* e = list; e; e = e->next) {
                             const int st = ASSY_set_clone_rel_copy(op, disp, e->type, e->copy);
                             // With the statuses 0, 7 and 9 first stays 0, becomes 7 and keeps it,
                             // so 7 is returned. Entries the host accepted before or after the
                             // failure are not taken back.
                             if (first == 0) first = st;
                         }
                         return first;
                     });
}

// The counterpart for one part of KX_CLONE_ask_def_nm_copy, with the same ownership: the list is
// the caller's on success, and on failure it is dropped and the pointer cleared.
KXAPI int KX_CLONE_ask_nm_copy(const char* part_name, clone_nm_copy_entry** list) {
    unsigned int op = 0, disp = 0;
    clone_nm_copy_entry* made = nullptr;
    return kx::frame(kx::arm_first, kx::on_error([&] {
                         drop_list(made);
                         if (list) *list = nullptr;
                     }),
                     [&] { return need_part(part_name, op, disp); },
                     [&] {
                         *list = nullptr;
                         int n = 0;
                         char** names = nullptr;
                         unsigned char* flags = nullptr;
                         // Only the part's handle is needed here. The caller sees the entries in
                         // the reverse of the order in these arrays.
                         ASSY_ask_clone_rel_copy(disp, &n, &names, &flags);
                         made = list_for_caller(n, names, flags);
                         *list = made;
                         return 0;
                     });
}

// Asks the host with both handles, like KX_CLONE_ask_assoc_file_copy, and therefore has its own
// body instead of a table row.
KXAPI int KX_CLONE_part_under_specified(const char* part_name, logical* under_specified) {
    unsigned int op = 0, disp = 0;
    return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); },
                     [&] {
                         *under_specified = ASSY_clone_comp_under_specified(op, disp);
                         return 0;
                     });
}

KXAPI int KX_CLONE_ask_part_state(const char* part_name, int* state) {
    unsigned int op = 0, disp = 0;
    return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); },
                     [&] {
                         // Filled through the same host call that KX_CLONE_ask_naming uses; only
                         // the state is taken from it, so no text has to be copied.
                         ASSY_clone_part_data_t data;
                         *state = ASSY_ask_comp_disp_data(&data, disp)->state;
                         return 0;
                     });
}

KXAPI int KX_CLONE_ask_attribute_values(const char* part_name, int* count, char*** titles, char*** values) {
    unsigned int op = 0, disp = 0;
    // The three outputs go straight to the host, with no copy made here as there is for the other
    // texts. They stay unwritten when the operation or the part is missing.
    return kx::frame(kx::arm_first, [&] { return need_part(part_name, op, disp); },
                     [&] { return ASSY_clone_ask_attribute_values(disp, count, titles, values); });
}

// The callbacks need no operation.
KXAPI int KX_CLONE_register_ntfy_callback(const char* name, clone_notify_fn fn, void* data, int priority,
                                          logical enabled, unsigned int* id) {
    // There is no check step: a callback can be registered before KX_CLONE_initialise. All
    // arguments go on unchanged, and the host's status is the result.
    return kx::frame([&] { return ASSY_clone_register_notify_callback(name, fn, data, priority, enabled, id); });
}
KXAPI int KX_CLONE_remove_ntfy_callback(const char* name, clone_notify_fn fn, void* data) {
    // The callback is identified by its name, function and data pointer; the id from the
    // registration is not asked for.
    return kx::frame([&] { return ASSY_clone_remove_notify_callback(name, fn, data); });
}
KXAPI int KX_CLONE_ask_ntfy_callbacks(int* count, char*** names, clone_notify_fn** fns, void*** data) {
    // The count and the arrays are written by the host directly, not rebuilt as list_for_caller
    // does for the copy lists.
    return kx::frame([&] { return ASSY_clone_ask_notify_callbacks(count, names, fns, data); });
}
KXAPI int KX_CLONE_register_cvt_callback(const char* name, clone_convert_fn fn, void* data, int priority,
                                         logical enabled, unsigned int* id) {
    // Follows the same path as the notify registration, but takes a clone_convert_fn and goes to a
    // host function of its own, so the two kinds must be removed through their own exports.
    return kx::frame([&] { return ASSY_clone_register_convert_callback(name, fn, data, priority, enabled, id); });
}
KXAPI int KX_CLONE_remove_cvt_callback(const char* name, clone_convert_fn fn, void* data) {
    return kx::frame([&] { return ASSY_clone_remove_convert_callback(name, fn, data); });
}
KXAPI int KX_CLONE_ask_cvt_callbacks(int* count, char*** names, clone_convert_fn** fns, void*** data) {
    return kx::frame([&] { return ASSY_clone_ask_convert_callbacks(count, names, fns, data); });
}

}  // extern "C"

namespace kx::clone {

// Goes through the generated export, so a composite gets the same operation check and status as an
// outside caller.
int set_def_action(int disposition) { return KX_CLONE_set_def_action(disposition); }
int set_def_naming(int naming) { return KX_CLONE_set_def_naming(naming); }

// Here the direction is reversed: the export calls this function, so the frame and the operation
// check are here and must not be dropped as duplicates.
int set_def_nm_copy(const clone_nm_copy_entry* list) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); },
                     [&] {
                         // Every node is handed over; the first failure is the status.
                         int first = 0;
                         // Walks the caller's list without changing or freeing it, so the caller
                         // keeps ownership. A null list gives 0.
                         for (const clone_nm_copy_entry* e = list; e; e = e->next) {
                             const int st = ASSY_set_clone_def_rel_copy(op, e->type, e->copy);
                             // Keeps the earliest failure while the loop goes on: the statuses 4,
                             // 0 and 6 give 4, and the second and third entries have still been
                             // handed over.
                             if (first == 0) first = st;
                         }
                         return first;
                     });
}

}  // namespace kx::clone

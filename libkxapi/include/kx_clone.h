/* Assembly cloning: one clone operation at a time, its parts, their
 * dispositions and new names, defaults, the log file and the perform.
 *
 * Values of the clone engine (dispositions, naming techniques, states):
 *   dispositions 0 retain, 1 clone, 2 replace, 3 exclude, 4 follow the default;
 *   naming 0 default (name rule, else default directory), 1 user name,
 *   2 name rule, 3 auto-translation, 4 default directory;
 *   part states 0 undefined, 1 defined, 2 cloned, 3 failed;
 *   name rule {kind 0 suffix / 1 prefix, first number, digits 1 to 9}. */
#ifndef KX_CLONE_H
#define KX_CLONE_H

#include "kx_part.h"
#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One count, n, goes with three arrays, so a reader takes index i in statuses, names and new_names
   together. The same record type serves KX_CLONE_perform_clone, KX_CLONE_load_logfile,
   KX_CLONE_apply_defaults and KX_CLONE_set_name_rule; a single call can therefore report several
   parts beside its own return code. */
typedef struct clone_naming_failures_s {
    int n;
    int* statuses;
    char** names;
    char** new_names;
} clone_naming_failures;

typedef struct clone_log_file_failure_s {
    int line;
    char* text;
    char* message;
} clone_log_file_failure;

/* A singly linked list, one node per type. The link uses the struct tag because the typedef name
   does not exist until the closing line. Assigning a node copies the pointers type and next, not
   what they point to, so both nodes then share the rest of the list. */
typedef struct clone_nm_copy_entry_s {
    char* type;
    logical copy;
    struct clone_nm_copy_entry_s* next;
} clone_nm_copy_entry;

/* Passed by value to KX_CLONE_set_name_rule. For example {1, 10, 3} asks for a prefix, a first
   number of 10 and three digits; {0, 1, 4} asks for a suffix starting at 1 with four digits. */
typedef struct clone_name_rule_s {
    int kind;
    int first;
    int digits;
} clone_name_rule;

/* The two ints take the disposition and naming values 0 to 4 listed at the top. Copying the struct
   copies just the head pointer of nm_copy, so both copies refer to one list. */
typedef struct clone_defaults_s {
    int default_action;
    int default_naming;
    clone_nm_copy_entry* nm_copy;
} clone_defaults;

/* Passed by value, so the callee cannot report through it which failure it went past. The flags
   are independent: with load_failures_ok set and modified_ok clear, 720090 and 641037 are
   tolerated and 720091 is not. */
typedef struct clone_continue_flags_s {
    logical load_failures_ok; /* go on after 720090 or 641037 */
    logical modified_ok;      /* go on after 720091 */
} clone_continue_flags;

/* Returns nothing, so a notification has no return value with which to stop the operation. The
   type is declared inside extern "C"; a C++ callback should have C linkage too. */
typedef void (*clone_notify_fn)(int event, const char* old_name, const char* new_name, void* data);
/* proposed is read-only and out is writable: the converted name goes back through out, while the
   int return is separate from it. */
typedef int (*clone_convert_fn)(const char* old_name, const char* proposed, char* out, void* data);

/* ---- The operation ---- */
KXAPI int KX_CLONE_initialise(int operation_class);
KXAPI int KX_CLONE_terminate(void);
/* Code 3025002 in kx_codes.h refuses adding parts while an iteration is in progress, so parts go
   in before KX_CLONE_start_iteration or after KX_CLONE_stop_iteration. */
KXAPI int KX_CLONE_add_assembly(const char* part_name, load_status* status);
KXAPI int KX_CLONE_add_part(const char* part_name);
KXAPI int KX_CLONE_load_logfile(const char* log_file, clone_naming_failures* failures,
                                clone_log_file_failure* log_failure, load_status* status);
/* The iteration has no handle in its three calls, so its position is state of the one operation
   and two loops cannot be nested. Code 3025005 stands for a call that needs an iteration when none
   is in progress. */
KXAPI int KX_CLONE_start_iteration(void);
KXAPI int KX_CLONE_iterate(char** part_name);
KXAPI int KX_CLONE_stop_iteration(void);
KXAPI int KX_CLONE_perform_clone(clone_naming_failures* failures);
KXAPI int KX_CLONE_set_logfile(const char* log_file);
KXAPI int KX_CLONE_ask_logfile(char** log_file);
KXAPI int KX_CLONE_init_naming_failures(clone_naming_failures* failures);
KXAPI int KX_CLONE_init_log_file_failure(clone_log_file_failure* log_failure);
KXAPI int KX_CLONE_apply_defaults(clone_naming_failures* failures);
KXAPI int KX_CLONE_unapply_defaults(int all);
KXAPI int KX_CLONE_reset_to_default(void);
KXAPI int KX_CLONE_generate_report(void);
KXAPI int KX_CLONE_ask_operation_class(int* operation_class);
KXAPI int KX_CLONE_create_log_file(int operation_class, const char* assembly, const char* log_file,
                                   const clone_defaults* defaults);
KXAPI int KX_CLONE_execute_log_file(int operation_class, const char* log_file, clone_continue_flags flags);

/* ---- Settings ---- */
KXAPI int KX_CLONE_set_def_action(int disposition);
KXAPI int KX_CLONE_ask_def_action(int* disposition);
KXAPI int KX_CLONE_set_def_naming(int naming);
KXAPI int KX_CLONE_ask_def_naming(int* naming);
KXAPI int KX_CLONE_set_def_assoc_file_copy(logical copy);
KXAPI int KX_CLONE_ask_def_assoc_file_copy(logical* copy);
KXAPI int KX_CLONE_set_assoc_file_root_dir(const char* directory);
KXAPI int KX_CLONE_ask_assoc_file_root_dir(char** directory);
KXAPI int KX_CLONE_set_def_item_type(const char* text);
KXAPI int KX_CLONE_ask_def_item_type(char** text);
KXAPI int KX_CLONE_set_def_pdm_name(const char* text);
KXAPI int KX_CLONE_ask_def_pdm_name(char** text);
KXAPI int KX_CLONE_set_def_pdm_desc(const char* text);
KXAPI int KX_CLONE_ask_def_pdm_desc(char** text);
KXAPI int KX_CLONE_set_def_owner(const char* text);
KXAPI int KX_CLONE_ask_def_owner(char** text);
KXAPI int KX_CLONE_set_def_group(const char* text);
KXAPI int KX_CLONE_ask_def_group(char** text);
KXAPI int KX_CLONE_set_def_folder(const char* text);
KXAPI int KX_CLONE_ask_def_folder(char** text);
KXAPI int KX_CLONE_set_def_directory(const char* text);
KXAPI int KX_CLONE_ask_def_directory(char** text);
KXAPI int KX_CLONE_set_def_ci(int data);
KXAPI int KX_CLONE_ask_def_ci(int* data);
KXAPI int KX_CLONE_set_def_co(int data);
KXAPI int KX_CLONE_ask_def_co(int* data);
/* Goes together with KX_CLONE_set_logfile: code 3025006 stands for a dry run requested without a
   log file. */
KXAPI int KX_CLONE_set_dryrun(logical dryrun);
KXAPI int KX_CLONE_ask_dryrun(logical* dryrun);
KXAPI int KX_CLONE_set_family_treatment(int treatment);
KXAPI int KX_CLONE_ask_family_treatment(int* treatment);
KXAPI int KX_CLONE_set_def_nm_copy(const clone_nm_copy_entry* list);
KXAPI int KX_CLONE_ask_def_nm_copy(clone_nm_copy_entry** list);
/* Unlike the other setters of this group it takes a failures record, since one rule can affect the
   names of several parts. */
KXAPI int KX_CLONE_set_name_rule(clone_name_rule rule, clone_naming_failures* failures);

/* Disposition 4 ties a part to the value of KX_CLONE_set_def_action. The calls from here on that
   take a part name address a part of the current operation; 3025003 is the code for a name that is
   not in it. */
KXAPI int KX_CLONE_set_action(const char* part_name, int disposition, int propagate);
KXAPI int KX_CLONE_ask_action(const char* part_name, int* disposition);
KXAPI int KX_CLONE_set_naming(const char* part_name, int naming, const char* new_name);
KXAPI int KX_CLONE_ask_naming(const char* part_name, int* naming, char** new_name);
KXAPI int KX_CLONE_set_item_type(const char* part_name, const char* text);
KXAPI int KX_CLONE_ask_item_type(const char* part_name, char** text);
KXAPI int KX_CLONE_set_pdm_name(const char* part_name, const char* text);
KXAPI int KX_CLONE_ask_pdm_name(const char* part_name, char** text);
KXAPI int KX_CLONE_set_pdm_desc(const char* part_name, const char* text);
KXAPI int KX_CLONE_ask_pdm_desc(const char* part_name, char** text);
KXAPI int KX_CLONE_set_owner(const char* part_name, const char* text);
KXAPI int KX_CLONE_ask_owner(const char* part_name, char** text);
KXAPI int KX_CLONE_set_group(const char* part_name, const char* text);
KXAPI int KX_CLONE_ask_group(const char* part_name, char** text);
KXAPI int KX_CLONE_set_ci(const char* part_name, int data);
KXAPI int KX_CLONE_ask_ci(const char* part_name, int* data);
KXAPI int KX_CLONE_set_co(const char* part_name, int data);
KXAPI int KX_CLONE_ask_co(const char* part_name, int* data);
KXAPI int KX_CLONE_set_assoc_file_dir(const char* part_name, const char* directory);
KXAPI int KX_CLONE_ask_assoc_file_dir(const char* part_name, char** directory);
KXAPI int KX_CLONE_set_assoc_file_copy(const char* part_name, logical copy);
KXAPI int KX_CLONE_ask_assoc_file_copy(const char* part_name, logical* copy);
KXAPI int KX_CLONE_set_nm_copy(const char* part_name, const clone_nm_copy_entry* list);
KXAPI int KX_CLONE_ask_nm_copy(const char* part_name, clone_nm_copy_entry** list);
KXAPI int KX_CLONE_part_under_specified(const char* part_name, logical* under_specified);
KXAPI int KX_CLONE_ask_part_state(const char* part_name, int* state);
KXAPI int KX_CLONE_ask_attribute_values(const char* part_name, int* count, char*** titles, char*** values);

KXAPI int KX_CLONE_register_ntfy_callback(const char* name, clone_notify_fn fn, void* data, int priority,
                                          logical enabled, unsigned int* id);
/* Takes the name, function and data given at registration, not the id that registration returned,
   so a caller has to keep those three values to remove its callback. */
KXAPI int KX_CLONE_remove_ntfy_callback(const char* name, clone_notify_fn fn, void* data);
KXAPI int KX_CLONE_ask_ntfy_callbacks(int* count, char*** names, clone_notify_fn** fns, void*** data);
KXAPI int KX_CLONE_register_cvt_callback(const char* name, clone_convert_fn fn, void* data, int priority,
                                         logical enabled, unsigned int* id);
KXAPI int KX_CLONE_remove_cvt_callback(const char* name, clone_convert_fn fn, void* data);
KXAPI int KX_CLONE_ask_cvt_callbacks(int* count, char*** names, clone_convert_fn** fns, void*** data);

/* ---- Retired clone-log entry points ---- */
KXAPI int KX_ASSEM_clone_execute_log_file(const char* part_name, const char* second_name, const char* log_file,
                                          clone_continue_flags tolerance);
/* Takes the three fields of clone_defaults as separate arguments, where KX_CLONE_create_log_file
   takes a pointer to the struct. */
KXAPI int KX_ASSEM_clone_create_log_file(const char* part_name, const char* second_name, const char* log_file,
                                         int default_disposition, int default_naming,
                                         const clone_nm_copy_entry* nm_copy);

#ifdef __cplusplus
}
#endif

#endif

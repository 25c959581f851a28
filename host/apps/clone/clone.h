/* The clone engine: copies an assembly, or single parts, under new names.
 *
 * One operation is the current one of the process (ASSY__clone_set_clone_object);
 * an operation holds parts, each with a disposition handle (a number of the
 * engine, never 0), and defaults for the parts that have no value of their
 * own.
 *
 * Operation classes: 0 native to native, 1 clone (general), 2 native into
 * the product-data manager, 3 manager to native. Classes outside 0 to 3 are
 * refused (ASSY_CLONE_ERR_BAD_CLASS).
 *
 * Dispositions (ASSY_CLONE_DISP_*): 0 retain (the part keeps its file and
 * its name, parents that are cloned name it as before), 1 clone (the file
 * is copied under the new name), 2 replace (parents that are cloned name
 * the new name, which must be an existing part file; nothing is copied),
 * 3 exclude (parents that are cloned lose the part's instances), 4 default
 * (per part only: follow the operation's default disposition). Default
 * disposition at creation: clone.
 *
 * Naming techniques (ASSY_CLONE_NAMING_*), how a part's new name is made:
 * 0 default (the name rule when the operation has one, else the part's leaf
 * name in the default directory), 1 user name (the name given with the
 * technique), 2 name rule, 3 auto-translation (the routine registered with
 * ASSY_clone_set_auto_trans_fn), 4 default directory (the part's leaf name
 * in the default directory). A name made by technique 0, 2, 3 or 4 is then
 * offered to the convert callbacks in the order they were registered.
 * Default naming at creation: 0.
 *
 * The name rule is three 32-bit words {kind, first number, digits}: kind 0
 * appends "_" and a running number to the leaf's stem ("top.prt" becomes
 * "top_007.prt" for first number 7 and 3 digits), kind 1 puts the number
 * and "_" in front ("007_top.prt"); the number counts up by one for each
 * part named by the rule, in the operation's order of parts; digits 1 to 9.
 * The new file lies in the default directory when one is set, else beside
 * the original.
 *
 * Part states (offset 528 of the part record): 0 undefined (a cloned part
 * without a new name), 1 defined, 2 cloned (the perform wrote it), 3 failed.
 *
 * Names are the host's file names, at most ASSY_CLONE_MAX_NAME (256)
 * characters (ASSY_CLONE_ERR_NAME_TOO_LONG). A new name in the product-data
 * manager's command-line form ("@DB/<number>/<revision>") is kept as the
 * manager's full name (the revision's master file, JQMGR_is_hookup_full_name);
 * without the manager's database it is refused with
 * ASSY_CLONE_ERR_PDM_UNAVAILABLE. A cloned part whose new name is a full name
 * becomes a new revision of the manager: its file is written as the
 * revision's master, and once every file is written the part (when its number
 * is new), revision, master dataset and item data are filed in one
 * transaction: item name and description as the part's name and description,
 * item type, owner (user) and group as its item data, the container as the
 * folder (by name; none: the default folder) that a new part is filed in. A
 * revision that exists already is ASSY_CLONE_ERR_TARGET_EXISTS; a refusal of
 * the manager (a text longer than 132 characters, no such folder, a read-only
 * role) is raised with the manager's code after the written files are
 * removed. Where-used links join the new revision to the manager revisions
 * its copy uses.
 *
 * Associated files of a part are the files beside it with the part's stem
 * and another extension ("block.txt" for "block.prt"); with associated-file
 * copying on, a cloned part's associated files are copied under the new
 * stem into the part's associated-file directory, else the default root
 * directory, else beside the new part file.
 *
 * Non-master copies are checked against the product-data manager's
 * non-master types (JQMGR_list_non_master_types); a type it does not list,
 * and every type while no manager database is open, is
 * ASSY_CLONE_ERR_UNKNOWN_NM_TYPE. When a cloned part's original is a manager
 * master and its new name a full name, each non-master dataset of the
 * original's revision whose type has copy on (the part's flag, else the
 * default's, else off) is copied into the new revision's directory under its
 * dataset name and filed with the new revision; the others stay behind.
 *
 * Family treatment (process-wide): 0 clone family members as ordinary
 * parts, 1 retain them; other values raise ASSY_CLONE_ERR_BAD_VALUE.
 *
 * The log file is text, one record per line, fields separated by one tab:
 *     KXCLONE<TAB>1                      first line, the format's version
 *     CLASS<TAB>n
 *     DEFAULT<TAB>ACTION|NAMING|DIRECTORY|ROOTDIR|ITEMTYPE|...<TAB>value
 *     DEFAULT<TAB>NMCOPY<TAB>type<TAB>0|1 a default non-master copy flag
 *     RULE<TAB>kind<TAB>first<TAB>digits
 *     ASSEMBLY<TAB>file                  an assembly to load (its whole tree)
 *     PART<TAB>file                      the part the lines after it describe
 *     ACTION<TAB>n   NAMING<TAB>n   NEWNAME<TAB>file   ITEMTYPE<TAB>text ...
 *     NMCOPY<TAB>type<TAB>0|1            the part's own non-master copy flag
 *     END
 * Lines that start with '#' and empty lines are passed over. A log that does
 * not parse gives ASSY_CLONE_ERR_LOG_SYNTAX with the line number and the
 * line in the log-file-failure record, and the operation is left as it was.
 * A non-master type that the manager does not list gives
 * ASSY_CLONE_ERR_UNKNOWN_NM_TYPE, with its line in the record likewise.
 *
 * A perform copies each cloned part's file byte for byte under its new
 * name, rewrites the copy's own name, identifier, component list and
 * instances (instances of cloned or replaced children name the new files,
 * excluded children's instances go, retained children keep their names),
 * and writes it through a temporary file and a rename. Nothing is ever
 * written over an existing file (ASSY_CLONE_ERR_TARGET_EXISTS); when a
 * perform fails part-way the files it wrote are removed. A dry run writes
 * the log alone. The originals are only read. */
#ifndef HOST_APPS_CLONE_H
#define HOST_APPS_CLONE_H

#include "host/base/services/codes.h"
#include "host/store/parts/parts.h"

#define HOST_CLONE_CODES(X)                                                                                     \
    X(ASSY_CLONE_ERR_FAILED, 720000, "The clone failed")                                                        \
    X(ASSY_CLONE_ERR_LOAD_FAILURES, 720090, "Some parts of the assembly could not be loaded")                  \
    X(ASSY_CLONE_ERR_MODIFIED, 720091, "A part of the assembly has changes that are not saved")                 \
    X(ASSY_CLONE_ERR_ADD_FAILED, 720092, "The assembly could not be added to the clone")                        \
    X(ASSY_CLONE_ERR_NO_ASSEMBLY, 720093, "The assembly could not be opened")                                   \
    X(ASSY_CLONE_ERR_BAD_DISPOSITION, 720097, "The disposition is not one of the clone's dispositions")          \
    X(ASSY_CLONE_ERR_BAD_NAMING, 720098, "The naming technique is not one of the clone's techniques")           \
    X(ASSY_CLONE_ERR_UNKNOWN_NM_TYPE, 720099, "The non-master type is not one of the manager's types")          \
    X(ASSY_CLONE_ERR_LOG_OPEN, 720100, "The clone log file could not be opened")                                \
    X(ASSY_CLONE_ERR_LOG_CLOSE, 720101, "The clone log file could not be closed")                               \
    X(ASSY_CLONE_ERR_NAMING_FAILURES, 720117, "Parts of the clone could not be named")                          \
    X(ASSY_CLONE_ERR_NAME_TOO_LONG, 720140, "A part name of the clone is longer than 256 characters")          \
    X(ASSY_CLONE_ERR_NOT_IN_CLONE, 720141, "The part is not in the clone operation")                            \
    X(ASSY_CLONE_ERR_TARGET_EXISTS, 720142, "The new file of a cloned part exists already")                     \
    X(ASSY_CLONE_ERR_PDM_UNAVAILABLE, 720143, "The clone cannot create items in the product-data manager")      \
    X(ASSY_CLONE_ERR_LOG_SYNTAX, 720144, "The clone log file does not parse")                                   \
    X(ASSY_CLONE_ERR_BAD_CLASS, 720145, "The clone operation class is not known")                               \
    X(ASSY_CLONE_ERR_DUPLICATE_NAME, 720146, "Two parts of the clone have the same new name")                   \
    X(ASSY_CLONE_ERR_BAD_RULE, 720147, "The name rule is not valid")                                            \
    X(ASSY_CLONE_ERR_WRITE, 720148, "A cloned part file could not be written")                                  \
    X(ASSY_CLONE_ERR_NO_REPLACEMENT, 720149, "The replacement part file does not exist")                        \
    X(ASSY_CLONE_ERR_BAD_VALUE, 720138, "The clone setting is out of range")                                    \
    X(ASSY_CLONE_ERR_NO_OPERATION, 720139, "There is no clone operation")
HOST_CODE_CONSTANTS(HOST_CLONE_CODES);

#define ASSY_CLONE_MAX_NAME 256

enum { ASSY_CLONE_DISP_RETAIN, ASSY_CLONE_DISP_CLONE, ASSY_CLONE_DISP_REPLACE, ASSY_CLONE_DISP_EXCLUDE,
       ASSY_CLONE_DISP_DEFAULT };
enum { ASSY_CLONE_NAMING_DEFAULT, ASSY_CLONE_NAMING_USER, ASSY_CLONE_NAMING_RULE, ASSY_CLONE_NAMING_TRANSLATE,
       ASSY_CLONE_NAMING_DIRECTORY };
enum { ASSY_CLONE_STATE_UNDEFINED, ASSY_CLONE_STATE_DEFINED, ASSY_CLONE_STATE_CLONED, ASSY_CLONE_STATE_FAILED };

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* One part of the operation (532 bytes). */
typedef struct ASSY_clone_part_data_s {
    char name[ASSY_CLONE_MAX_NAME + 1];
    char new_name[ASSY_CLONE_MAX_NAME + 1];
    char reserved[6];
    int naming;
    int disposition;
    int state;
} ASSY_clone_part_data_t;

/* Naming failures: n, then n codes, n part names and n proposed names
 * ("" when none); arrays from SM_alloc, the receiver frees them. */
typedef struct ASSY_clone_naming_failures_s {
    int n;
    int* statuses;
    char** names;
    char** new_names;
} ASSY_clone_naming_failures_t;

/* Where a log file failed to parse: the line number (0: none), the line's
 * text and the engine's message (SM_alloc, null when none). */
typedef struct ASSY_clone_log_failure_s {
    int line;
    char* text;
    char* message;
} ASSY_clone_log_failure_t;

typedef struct ASSY_clone_name_rule_s {
    int kind;
    int first;
    int digits;
} ASSY_clone_name_rule_t;

/* event 1: a part was written (old and new name); 2: the perform ended. */
typedef void (*ASSY_clone_notify_fn)(int event, const char* old_name, const char* new_name, void* data);
/* Offered each made new name; writes a replacement into out (257 bytes)
 * and answers 1 to take it, or answers 0. */
typedef int (*ASSY_clone_convert_fn)(const char* old_name, const char* proposed, char* out, void* data);
/* The auto-translation routine: the new name for the old one into out
 * (257 bytes); answers 0, or a code (a naming failure). */
typedef int (*ASSY_clone_auto_trans_fn)(const char* old_name, char* out);

void PART_init_load_status(PART_load_status_t* status);
void PART_free_load_status(PART_load_status_t* status);

/* ---- The operation ---- */
int ASSY_create_clone_object(int operation_class, unsigned int* object);
void ASSY__clone_set_clone_object(unsigned int object); /* 0: none */
unsigned int ASSY__clone_ask_clone_object(void);
int ASSY_terminate_clone(unsigned int object);
int ASSY_ask_clone_oprtn_class(unsigned int object);
/* Loads the assembly (the whole tree) and adds every part of it: 0,
 * ASSY_CLONE_ERR_NO_ASSEMBLY, ASSY_CLONE_ERR_LOAD_FAILURES (the parts that
 * loaded are added; *status has an entry per file that failed) or
 * ASSY_CLONE_ERR_MODIFIED (a part has unsaved changes). */
int ASSY_clone_add_assembly(unsigned int object, const char* name, PART_load_status_t* status);
int ASSY_clone_add_part(unsigned int object, const char* name);
unsigned int ASSY_clone_name_to_comp_disp(unsigned int object, const char* name); /* 0: none */
ASSY_clone_part_data_t* ASSY_ask_comp_disp_data(ASSY_clone_part_data_t* buffer, unsigned int disp);
unsigned int ASSY_clone_start_iteration(unsigned int object);
unsigned int ASSY_clone_iterate(unsigned int iteration); /* 0 at the end */
void ASSY_clone_stop_iteration(unsigned int iteration);
void ASSY_clone_init_naming_failures(ASSY_clone_naming_failures_t* failures);
void ASSY_clone_init_log_f_failure(ASSY_clone_log_failure_t* failure);
int ASSY_read_clone_log(unsigned int object, const char* file, ASSY_clone_naming_failures_t* failures,
                        ASSY_clone_log_failure_t* log_failure, PART_load_status_t* status);
int ASSY_init_clone_log(unsigned int object, const char* file);
int ASSY_terminate_clone_log(unsigned int object);
int ASSY_perform_clone(unsigned int object, ASSY_clone_naming_failures_t* failures);
int ASSY_apply_clone_defaults(unsigned int object, ASSY_clone_naming_failures_t* failures);
/* all 0: parts that took defaults lose them; all 1: every part's own
 * disposition and naming go too. */
int ASSY_clone_unapply_defaults(unsigned int object, int all);
int ASSY_reset_clone_comps(unsigned int object);
void ASSY_create_clone_report(unsigned int object);

/* ---- Defaults ---- */
int ASSY_set_clone_default_disp(unsigned int object, int disposition);
int ASSY_ask_clone_default_disp(unsigned int object);
int ASSY_set_clone_default_naming(unsigned int object, int naming);
int ASSY_ask_clone_default_naming(unsigned int object);
void ASSY_clone_set_def_ass_file_copy(unsigned int object, unsigned char copy);
unsigned char ASSY_clone_ask_def_ass_file_copy(unsigned int object);
void ASSY_set_clone_dryrun(unsigned int object, unsigned char dryrun);
unsigned char ASSY_ask_clone_dryrun(unsigned int object);
int ASSY_set_clone_def_checkin_data(unsigned int object, int value);
int ASSY_ask_clone_def_checkin_data(unsigned int object);
int ASSY_set_clone_def_checkout_data(unsigned int object, int value);
int ASSY_ask_clone_def_checkout_data(unsigned int object);
/* Texts: set answers 0 or a code; ask answers the engine's own text
 * (null when none), not a copy. */
#define ASSY_CLONE_DEFAULT_TEXTS(X)                                                              \
    X(ASSY_set_clone_def_assoc_files_root_dir, ASSY_ask_clone_def_assoc_files_root_dir, root_dir) \
    X(ASSY_set_clone_dflt_item_type, ASSY_ask_clone_dflt_item_type, item_type)                   \
    X(ASSY_set_clone_dflt_item_name, ASSY_ask_clone_dflt_item_name, item_name)                   \
    X(ASSY_set_clone_dflt_item_desc, ASSY_ask_clone_dflt_item_desc, item_desc)                   \
    X(ASSY_set_clone_dflt_user, ASSY_ask_clone_dflt_user, user)                                  \
    X(ASSY_set_clone_dflt_group, ASSY_ask_clone_dflt_group, group)                               \
    X(ASSY_set_clone_dflt_container, ASSY_ask_clone_dflt_container, container)                   \
    X(ASSY_set_clone_dflt_dir, ASSY_ask_clone_dflt_dir, directory)
#define ASSY_CLONE_DECLARE_DEFAULT_TEXT(set, ask, field) \
    int set(unsigned int object, const char* text);      \
    const char* ask(unsigned int object);
ASSY_CLONE_DEFAULT_TEXTS(ASSY_CLONE_DECLARE_DEFAULT_TEXT)
int ASSY_set_clone_def_rel_copy(unsigned int object, const char* type, unsigned char copy);
/* *names (SM_alloc, the engine's texts) and *flags (SM_alloc). */
void ASSY_ask_clone_def_rel_copy(unsigned int object, int* count, char*** names, unsigned char** flags);
void ASSY_clone_set_family_treatment(int treatment);
int ASSY_clone_ask_family_treatment(void);
int ASSY_ask_clone_name_rule(unsigned int object, unsigned int* rule);
int ASSY_create_clone_name_rule(unsigned int object, int kind, int first, int digits, unsigned int* rule);
int ASSY_modify_name_rule(unsigned int object, unsigned int rule, int kind, int first, int digits,
                          ASSY_clone_naming_failures_t* failures);

/* ---- One part (disp: its disposition handle) ---- */
/* *one, *two: whether the disposition changed and whether it needs a new
 * name; *previous the former disposition; *affected (SM_alloc) the names
 * of the parts whose instances change with it. */
int ASSY_assign_comp_disposition(unsigned int object, unsigned int disp, int disposition, int propagate,
                                 unsigned char* one, unsigned char* two, int* previous, char** affected);
int ASSY_ask_clone_disp(unsigned int disp);
int ASSY_assign_clone_naming(unsigned int object, unsigned int disp, int naming, const char* new_name);
#define ASSY_CLONE_PART_TEXTS(X)                                                   \
    X(ASSY_set_clone_item_type, ASSY_ask_clone_item_type, item_type)               \
    X(ASSY_set_clone_item_name, ASSY_ask_clone_item_name, item_name)               \
    X(ASSY_set_clone_item_desc, ASSY_ask_clone_item_desc, item_desc)               \
    X(ASSY_set_clone_user, ASSY_ask_clone_user, user)                              \
    X(ASSY_set_clone_group, ASSY_ask_clone_group, group)                           \
    X(ASSY_set_clone_assoc_files_dir, ASSY_ask_clone_assoc_files_dir, assoc_dir)
#define ASSY_CLONE_DECLARE_PART_TEXT(set, ask, field) \
    int set(unsigned int disp, const char* text);     \
    const char* ask(unsigned int disp);
ASSY_CLONE_PART_TEXTS(ASSY_CLONE_DECLARE_PART_TEXT)
int ASSY_set_clone_checkin_data(unsigned int disp, int value);
int ASSY_ask_clone_checkin_data(unsigned int disp);
int ASSY_set_clone_checkout_data(unsigned int disp, int value);
int ASSY_ask_clone_checkout_data(unsigned int disp);
void ASSY_clone_set_ass_file_copy(unsigned int disp, unsigned char copy);
unsigned char ASSY_clone_ask_ass_file_copy(unsigned int object, unsigned int disp);
int ASSY_set_clone_rel_copy(unsigned int object, unsigned int disp, const char* type, unsigned char copy);
void ASSY_ask_clone_rel_copy(unsigned int disp, int* count, char*** names, unsigned char** flags);
unsigned char ASSY_clone_comp_under_specified(unsigned int object, unsigned int disp);
/* Attribute values of the part's file: which 0 all, 1 the engine's
 * values only; *count titles and values (SM_alloc arrays of SM_alloc
 * texts) in the engine's order: DISPOSITION, NAMING, NEW_NAME, ITEM_TYPE,
 * ITEM_NAME, ITEM_DESC, OWNER, GROUP. */
int ASSY_clone_ask_attribute_values(unsigned int disp, int* count, char*** titles, char*** values);

/* ---- Callbacks ---- */
int ASSY_clone_register_notify_callback(const char* name, ASSY_clone_notify_fn fn, void* data, int priority,
                                        unsigned char enabled, unsigned int* id);
int ASSY_clone_remove_notify_callback(const char* name, ASSY_clone_notify_fn fn, void* data);
int ASSY_clone_ask_notify_callbacks(int* count, char*** names, ASSY_clone_notify_fn** fns, void*** data);
int ASSY_clone_register_convert_callback(const char* name, ASSY_clone_convert_fn fn, void* data, int priority,
                                         unsigned char enabled, unsigned int* id);
int ASSY_clone_remove_convert_callback(const char* name, ASSY_clone_convert_fn fn, void* data);
int ASSY_clone_ask_convert_callbacks(int* count, char*** names, ASSY_clone_convert_fn** fns, void*** data);
int ASSY_clone_set_auto_trans_fn(ASSY_clone_auto_trans_fn fn);
ASSY_clone_auto_trans_fn ASSY_clone_ask_auto_trans_fn(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

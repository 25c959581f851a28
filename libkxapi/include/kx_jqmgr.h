/* The product-data manager from a user program: its session, part numbers,
 * revisions and their files, folders, configuration rules, dataset names,
 * new parts from templates, dependent files, settings and where-used lists.
 *
 * An external program starts with KX_JQMGR_initialize instead of
 * KX_initialize and ends with KX_JQMGR_terminate instead of KX_terminate.
 * The manager's database is the file that the environment variable
 * JQMGR_SERVER names.
 *
 * Every function below except the registration hooks, the dialog display and
 * the clone auto-translation routine clears its listed outputs first, then
 * answers 641049 before initialisation, 641106 without a manager session,
 * and 943001 when the manager fails (its code 920001); the manager's other
 * codes come back unchanged.
 *
 * Names: the command-line form "@DB/<number>/<revision>" names a revision's
 * master part file; the internal form is the file itself. Text buffers the
 * manager fills hold KX_JQMGR_TEXT_BUFSIZE bytes, file names
 * KX_JQMGR_FILE_BUFSIZE; the manager refuses longer names when they are
 * given. Lists are handed out in memory the caller frees with KX_free (tag
 * arrays) or KX_free_string_array (texts). */
#ifndef KX_JQMGR_H
#define KX_JQMGR_H

#include "kx_types.h"

#define KX_JQMGR_TEXT_BUFSIZE 133
#define KX_JQMGR_FILE_BUFSIZE 261

/* Object types (KX_JQMGR_ask_object_type). */
#define KX_JQMGR_FOLDER   1
#define KX_JQMGR_PART     2
#define KX_JQMGR_REVISION 3

/* Requests of KX_JQMGR_invoke_pdm_server. */
#define KX_JQMGR_REQUEST_NEW_FOLDER  1 /* input: name; result: the new folder (in the default folder) */
#define KX_JQMGR_REQUEST_RELEASE     2 /* input: "@DB/<number>/<revision>": released */
#define KX_JQMGR_REQUEST_DATABASE    3 /* output: the database file; result: schema version */
#define KX_JQMGR_REQUEST_LOCK_HOLDER 4 /* input: "@DB/<number>/<revision>"; result: holder's process id */
/* input: the manager's non-master dataset types separated by ","; result: their number */
#define KX_JQMGR_REQUEST_NON_MASTER_TYPES 5

#ifdef __cplusplus
extern "C" {
#endif

/* Registered routines: each writes a name of at most KX_JQMGR_TEXT_BUFSIZE
 * bytes into `out` and answers 0 (or a code the assigning call returns). */
typedef int (*KX_JQMGR_new_part_no_fn_t)(const char* type, char* out);
typedef int (*KX_JQMGR_new_part_rev_fn_t)(const char* number, char* out);
typedef int (*KX_JQMGR_new_dataset_name_fn_t)(const char* number, const char* rev, const char* type, char* out);
typedef int (*KX_JQMGR_saveas_dataset_name_fn_t)(const char* old_number, const char* old_rev, const char* number,
                                                 const char* rev, const char* type, char* out);
typedef int (*KX_JQMGR_clone_auto_trans_fn_t)(const char* name, char* translated);

/* Session. */
KXAPI int KX_JQMGR_initialize(int argc, char** argv);
KXAPI int KX_JQMGR_terminate(void);

/* No checks: these work before initialisation and without a session. */
KXAPI int KX_JQMGR_reg_new_part_no(KX_JQMGR_new_part_no_fn_t fn);
KXAPI int KX_JQMGR_ask_new_part_no(KX_JQMGR_new_part_no_fn_t* fn);
KXAPI int KX_JQMGR_reg_new_part_rev(KX_JQMGR_new_part_rev_fn_t fn);
KXAPI int KX_JQMGR_ask_new_part_rev(KX_JQMGR_new_part_rev_fn_t* fn);
KXAPI int KX_JQMGR_reg_new_dataset_name(KX_JQMGR_new_dataset_name_fn_t fn);
KXAPI int KX_JQMGR_ask_new_dataset_name(KX_JQMGR_new_dataset_name_fn_t* fn);
KXAPI int KX_JQMGR_reg_saveas_dataset_name(KX_JQMGR_saveas_dataset_name_fn_t fn);
KXAPI int KX_JQMGR_ask_saveas_dataset_name(KX_JQMGR_saveas_dataset_name_fn_t* fn);
KXAPI int KX_JQMGR_set_dialog_display(int display);
KXAPI int KX_JQMGR_set_clone_auto_trans(KX_JQMGR_clone_auto_trans_fn_t fn);

/* Names. encode: number, revision, dataset type and name (type NULL, empty
 * or "master": the master) -> the file. decode: a file or command-line name
 * -> number, revision, type and dataset name (each buffer may be NULL). */
KXAPI int KX_JQMGR_encode_part_filename(const char* number, const char* rev, const char* type, const char* name,
                                        char encoded[KX_JQMGR_FILE_BUFSIZE]);
KXAPI int KX_JQMGR_decode_part_filename(const char* name, char number[KX_JQMGR_TEXT_BUFSIZE],
                                        char rev[KX_JQMGR_TEXT_BUFSIZE], char type[KX_JQMGR_TEXT_BUFSIZE],
                                        char dataset[KX_JQMGR_TEXT_BUFSIZE]);
KXAPI int KX_JQMGR_convert_name_from_cli(const char* cli_name, char** name);
KXAPI int KX_JQMGR_convert_name_to_cli(const char* name, char cli_name[KX_JQMGR_FILE_BUFSIZE]);
KXAPI int KX_JQMGR_invoke_pdm_server(int request, const char* input, int* result, char** output);

/* Settings. */
KXAPI int KX_JQMGR_set_file_export_status(logical on);
KXAPI int KX_JQMGR_ask_file_export_status(logical* on);
KXAPI int KX_JQMGR_set_user_role(const char* role); /* "designer", "administrator", "viewer" (no changes) */
KXAPI int KX_JQMGR_ask_user_role(char role[KX_JQMGR_TEXT_BUFSIZE]);
KXAPI int KX_JQMGR_ask_export_directory(tag revision, char directory[KX_JQMGR_FILE_BUFSIZE]);
KXAPI int KX_JQMGR_ask_dependent_files(const char* cli_name, int* count, char*** files);
KXAPI int KX_JQMGR_set_default_folder(tag folder);
KXAPI int KX_JQMGR_set_autolock_status(logical on);
KXAPI int KX_JQMGR_ask_autolock_status(logical* on);

/* Parts, revisions and folders. */
KXAPI int KX_JQMGR_new_part_from_template(const char* cli_name, const char* part_name, const char* cli_template,
                                          tag* part);
KXAPI int KX_JQMGR_ask_root_folder(tag* folder);
KXAPI int KX_JQMGR_list_folder_contents(tag folder, int* count, tag** objects);
KXAPI int KX_JQMGR_ask_object_type(tag object, int* type);
KXAPI int KX_JQMGR_ask_folder_name(tag folder, char name[KX_JQMGR_TEXT_BUFSIZE]);
KXAPI int KX_JQMGR_add_to_folder(tag folder, tag object);
KXAPI int KX_JQMGR_ask_part_tag(const char* number, tag* part);
KXAPI int KX_JQMGR_ask_part_number(tag part, char number[KX_JQMGR_TEXT_BUFSIZE]);
KXAPI int KX_JQMGR_list_part_revisions(tag part, int* count, tag** revisions);
KXAPI int KX_JQMGR_ask_part_revision_id(tag revision, char rev[KX_JQMGR_TEXT_BUFSIZE]);
KXAPI int KX_JQMGR_list_part_rev_files(tag revision, int* count, char*** files, char*** types);
KXAPI int KX_JQMGR_partrev_where_used(tag revision, int* count, tag** parents);
KXAPI int KX_JQMGR_list_config_rules(int* count, char*** rules);
KXAPI int KX_JQMGR_ask_config_rule(char rule[KX_JQMGR_TEXT_BUFSIZE]);
KXAPI int KX_JQMGR_set_config_rule(const char* rule); /* "Latest Working", "Latest Released" */
KXAPI int KX_JQMGR_ask_configured_rev(tag part, tag* revision);
KXAPI int KX_JQMGR_ask_part_name_desc(tag object, char name[KX_JQMGR_TEXT_BUFSIZE],
                                      char description[KX_JQMGR_TEXT_BUFSIZE]);
KXAPI int KX_JQMGR_set_part_name_desc(tag object, const char* name, const char* description);
/* mode 0: a new revision; 1: an existing one. result 0 valid, 1 bad number,
 * 2 bad revision, 3 part missing (mode 1), 4 revision taken (mode 0) or
 * missing (mode 1). */
KXAPI int KX_JQMGR_validate_part_rev(const char* number, const char* rev, const char* name, const char* description,
                                     int mode, int* result);
KXAPI int KX_JQMGR_assign_part_number(const char* type, const char* seed, char number[KX_JQMGR_TEXT_BUFSIZE],
                                      logical* modifiable);
KXAPI int KX_JQMGR_assign_part_rev(const char* number, const char* after, char rev[KX_JQMGR_TEXT_BUFSIZE],
                                   logical* modifiable);
/* record non-zero: the dataset is also filed under the revision. */
KXAPI int KX_JQMGR_assign_new_dset_name(const char* number, const char* rev, const char* type, const char* base,
                                        int record, char name[KX_JQMGR_TEXT_BUFSIZE], logical* modifiable);
KXAPI int KX_JQMGR_assign_copy_dset_name(const char* old_number, const char* old_rev, const char* number,
                                         const char* rev, const char* type, const char* base, int record,
                                         char name[KX_JQMGR_TEXT_BUFSIZE], logical* modifiable);

#ifdef __cplusplus
}
#endif

#endif

/* The product-data manager: folders, parts, revisions, datasets, where-used
 * links, configuration rules and settings kept in an SQLite database, run
 * inside the process (no manager server exists here; an external manager
 * would stand behind the same JQMGR_ routines as a client of its server,
 * with JQMGR_invoke_pdm_server as the request channel).
 *
 * ---- The database ---------------------------------------------------------
 *
 * The file that the environment variable JQMGR_SERVER names; JQMGR_initialise
 * opens it (making it when missing) and answers JQMGR_STARTED (4). Foreign
 * keys are on; every operation that writes more than one row is one
 * transaction, which a raised error rolls back whole. The schema's version is
 * PRAGMA user_version (JQMGR_SCHEMA_VERSION) under PRAGMA application_id
 * JQMGR_APPLICATION_ID: another version answers JQMGR_ERR_SCHEMA_VERSION,
 * a file that is no database or is damaged JQMGR_ERR_DATABASE_DAMAGED.
 *
 *   folder(id PK, name, parent -> folder)           the root folder has no parent
 *   part(id PK, number UNIQUE, name, description, folder -> folder)
 *   revision(id PK, part -> part, rev, seq, released, UNIQUE(part, rev))
 *   dataset(id PK, revision -> revision, name, type, file, master,
 *           UNIQUE(revision, name)); one master per revision (partial index)
 *   folder_item(folder -> folder, position, child_folder -> folder,
 *               child_part -> part); exactly one child set; UNIQUE per folder
 *   where_used(child_rev -> revision, parent_rev -> revision), PK (child, parent)
 *               (columns in key order: a key in another order makes SQLite's
 *               integrity check report NULLs that are not there)
 *   config_rule(name PK, kind)    kind 1: newest revision; 2: newest released
 *   user_role(name PK, writes)    writes 0: the role may not change rows
 *   setting(key PK, value)        "rule" -> config_rule(name) through the
 *                                 table current_rule, "role" through
 *                                 current_role; "default_folder",
 *                                 "autolock", "export", "next_number"
 *   revision_lock(revision PK -> revision, holder)   locks autolock takes
 *   part_item(part PK -> part, type, owner, grp)     item data a clone gave
 *                                 the part (made on open when missing)
 *   kf_item(id PK, folder -> folder, name, function, UNIQUE(folder, name))
 *                                 the knowledge items filed in a folder:
 *                                 user classes (function 0) and user
 *                                 functions (function 1)
 *   kf_reference(item -> kf_item, name), PK (item, name)
 *                                 the names of the classes and functions
 *                                 an item refers to
 *                                 (both made on open when missing: an older
 *                                 database answers that it holds none)
 * The setting "nonmaster_types" holds the manager's non-master dataset
 * types, separated by ","; a new database starts with
 * "drawing,analysis,manufacturing" (JQMGR_DEFAULT_NON_MASTER_TYPES, also the
 * list of a database without the setting); JQMGR_REQUEST_NON_MASTER_TYPES
 * sets it.
 * Indexes: part(number) (unique), revision(part, seq), dataset(revision)
 * where master (unique), dataset(file), folder_item(folder, position),
 * where_used's key and where_used(parent_rev), part(folder),
 * kf_item(folder, name) (unique), kf_item(name, function).
 *
 * ---- Files ------------------------------------------------------------------
 *
 * Part files stay part files; dataset rows name them. The manager's own files
 * lie under the directory "<database>.files": the master file of revision R of
 * part N is "<database>.files/N/R/N.prt", its other datasets
 * "<database>.files/N/R/<dataset name>.<type>".
 *
 * ---- Names --------------------------------------------------------------------
 *
 * The command-line form "@DB/<number>/<revision>" names a revision's master
 * file; the internal form of a name is the file the rows name (for a revision
 * not yet made, the file its master will be). Part numbers and revisions hold
 * no "/". Every text written into a caller's buffer holds at most
 * JQMGR_TEXT_SIZE bytes with its terminator, file names JQMGR_FILE_SIZE:
 * longer names are refused when they are given (JQMGR_ERR_NAME_TOO_LONG).
 *
 * ---- Objects ------------------------------------------------------------------
 *
 * Folders, parts and revisions are host objects with tags (made on first
 * sight of their rows): JQMGR_ask_object_type answers JQMGR_FOLDER (1),
 * JQMGR_PART (2), JQMGR_REVISION (3), 0 for any other tag.
 *
 * Errors: the routines raise their codes (the host's error service), with
 * JQMGR_ERR_FAILED (920001) when the database itself fails. */
#ifndef HOST_PDM_JQMGR_H
#define HOST_PDM_JQMGR_H

#include "host/base/services/codes.h"

#define HOST_JQMGR_CODES(X)                                                                         \
    X(JQMGR_ERR_NOT_FOUND, 920002, "The product-data manager holds no such object")                \
    X(JQMGR_ERR_DUPLICATE, 920003, "The product-data manager holds that number or revision already") \
    X(JQMGR_ERR_BAD_OBJECT, 920004, "The tag is no object of the product-data manager")             \
    X(JQMGR_ERR_NAME_TOO_LONG, 920005, "The name is longer than the manager's buffers hold")         \
    X(JQMGR_ERR_BAD_NAME, 920006, "The name is empty or holds a character the manager refuses")     \
    X(JQMGR_ERR_DATABASE_DAMAGED, 920007, "The manager's database file is damaged or no database")   \
    X(JQMGR_ERR_SCHEMA_VERSION, 920008, "The manager's database is of another schema version")       \
    X(JQMGR_ERR_NO_DATABASE, 920009, "No manager database is named (JQMGR_SERVER)")                 \
    X(JQMGR_ERR_UNKNOWN_RULE, 920010, "The manager knows no such configuration rule or role")         \
    X(JQMGR_ERR_READ_ONLY_ROLE, 920011, "The user's role may not change the manager's data")         \
    X(JQMGR_ERR_EXPORT_OFF, 920012, "File export is switched off")                                   \
    X(JQMGR_ERR_NO_SESSION, 920013, "No product-data manager session is open")                      \
    X(JQMGR_ERR_BAD_REQUEST, 920014, "The manager knows no such request")                            \
    X(JQMGR_ERR_TEMPLATE_FILE, 920015, "The template's master file cannot be copied")
HOST_CODE_CONSTANTS(HOST_JQMGR_CODES);

#define JQMGR_STARTED         4 /* JQMGR_initialise: a session is open */
#define JQMGR_SCHEMA_VERSION  1
#define JQMGR_APPLICATION_ID  0x4A514D47 /* "JQMG" */
#define JQMGR_TEXT_SIZE       133 /* numbers, revisions, names, rules, roles, dataset names */
#define JQMGR_FILE_SIZE       261 /* file names and command-line names */

#define JQMGR_FOLDER   1
#define JQMGR_PART     2
#define JQMGR_REVISION 3

/* Requests of JQMGR_invoke_pdm_server (request, input text, int result,
 * text result handed out with SM_alloc or NULL). */
#define JQMGR_REQUEST_NEW_FOLDER  1 /* input: name; a folder made in the default folder; result: its tag */
#define JQMGR_REQUEST_RELEASE     2 /* input: "@DB/<number>/<revision>"; marks it released; result 0 */
#define JQMGR_REQUEST_DATABASE    3 /* text: the database's file name; result: schema version */
#define JQMGR_REQUEST_LOCK_HOLDER 4 /* input: "@DB/<number>/<revision>"; result: holder's process id or 0 */
/* input: the non-master types separated by "," (each 1 to 132 characters of
 * letters, digits and "_"); result: their number */
#define JQMGR_REQUEST_NON_MASTER_TYPES 5

#define JQMGR_DEFAULT_NON_MASTER_TYPES "drawing,analysis,manufacturing"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The hooks the caller registers (NULL: the manager's own way). Each writes a
 * text of at most JQMGR_TEXT_SIZE bytes into `out` and answers 0, or answers
 * a code that the assigning routine returns. */
typedef int (*JQMGR_new_part_no_fn_t)(const char* type, char* out);
typedef int (*JQMGR_new_part_rev_fn_t)(const char* number, char* out);
typedef int (*JQMGR_new_dataset_name_fn_t)(const char* number, const char* rev, const char* type, char* out);
typedef int (*JQMGR_saveas_dataset_name_fn_t)(const char* old_number, const char* old_rev, const char* number,
                                              const char* rev, const char* type, char* out);

/* The record that the dataset-name routines fill: the assigned name (the
 * manager's text, valid until the next dataset-name call; NULL when none was
 * assigned) and whether the user may change it. */
typedef struct {
    char host[40];
    char* name;
    unsigned char modifiable;
} JQMGR_appdata_name_t;

/* Session. */
void SM_init_module(void);
void JQMGR__set_required(void);
void JQMGR__set_interactive_status(int interactive);
int JQMGR_initialise(void); /* JQMGR_STARTED, or the code of the failure */
void JQMGR_quit_session(void);
void JQMGR_terminate(void);
int CALLBACK_ask_reason_number(const char* name); /* the reason's number, made on first use */

/* Registration hooks and dialogs (no session needed). */
void JQMGR_reg_new_part_no(JQMGR_new_part_no_fn_t fn);
JQMGR_new_part_no_fn_t JQMGR_get_new_part_no(void);
void JQMGR_reg_new_part_rev(JQMGR_new_part_rev_fn_t fn);
JQMGR_new_part_rev_fn_t JQMGR_get_new_part_rev(void);
void JQMGR_reg_new_dataset_name(JQMGR_new_dataset_name_fn_t fn);
JQMGR_new_dataset_name_fn_t JQMGR_get_new_dataset_name(void);
void JQMGR_reg_saveas_dataset_name(JQMGR_saveas_dataset_name_fn_t fn);
JQMGR_saveas_dataset_name_fn_t JQMGR_get_saveas_dataset_name(void);
void JQMGR_set_dialog_display(int display);
int JQMGR_ask_dialog_display(void);


/* Names. encode: number and revision, with a dataset type and name (both NULL
 * or empty: the master) -> the dataset's file. decode: the reverse, each
 * output JQMGR_TEXT_SIZE bytes (any may be NULL). */
int JQMGR_encode_part_filename(const char* number, const char* rev, const char* type, const char* name,
                               char encoded[JQMGR_FILE_SIZE]);
int JQMGR_decode_part_filename(const char* encoded, char number[JQMGR_TEXT_SIZE], char rev[JQMGR_TEXT_SIZE],
                               char type[JQMGR_TEXT_SIZE], char name[JQMGR_TEXT_SIZE]);
int JQMGR_convert_name_to_cli(const char* name, char cli[JQMGR_FILE_SIZE]);
/* Whether `name` is a full name of the manager: the internal form of a
 * revision's master (the file a dataset row names as master, or
 * "<database>.files/N/R/N.prt" of a revision still to be made). 0 without an
 * open database. */
unsigned char JQMGR_is_hookup_full_name(const char* name);
/* The manager's non-master dataset types in their order: *types an SM_alloc
 * array of SM_alloc texts (NULL when *count is 0). */
int JQMGR_list_non_master_types(int* count, char*** types);
void JQMGR_invoke_pdm_server(int request, const char* input, int* result, char** output);

/* Settings. */
void JQMGR_set_export_file_status(int on);
unsigned char JQMGR_ask_export_file_status(void);
int JQMGR_set_user_role(const char* role);
void JQMGR_ask_user_role(char role[JQMGR_TEXT_SIZE]);
/* The directory of a revision's files, while export is switched on. */
int JQMGR_ask_export_directory(unsigned int revision, char directory[JQMGR_FILE_SIZE]);
/* The master files of the revisions that the master file `name` uses
 * (its where-used links), SM_alloc'd. flags: 0 direct users, 1 all levels. */
int JQMGR_ask_dependent_files(const char* name, int flags, int* count, char*** files);
void JQMGR_set_default_container(unsigned int folder);
unsigned int JQMGR_ask_default_container(void);
void JQMGR_set_autolock_status(int on);
unsigned char JQMGR_ask_autolock_status(void);

/* Parts, revisions, folders. new_part_from_template: `name` is the internal
 * name of the new revision's master (decoded "@DB/<number>/<rev>"); a new part
 * is filed in the default folder with the part name `part_name` (NULL: none);
 * a template's master file is copied to the new master. */
int JQMGR_new_part_from_template(const char* name, const char* part_name, const char* template_name,
                                 unsigned int* part);
void JQMGR_ask_root_folder(unsigned int* folder);
int JQMGR_list_folder_contents(unsigned int folder, int* count, unsigned int** objects);
int JQMGR_ask_object_type(unsigned int object);
int JQMGR_ask_folder_name(unsigned int folder, char name[JQMGR_TEXT_SIZE]);
int JQMGR_add_to_folder(unsigned int folder, unsigned int object);
int JQMGR_ask_part_tag(const char* number, unsigned int* part);
int JQMGR_ask_part_number(unsigned int part, char number[JQMGR_TEXT_SIZE]);
int JQMGR_list_part_revisions(unsigned int part, int* count, unsigned int** revisions);
int JQMGR_ask_part_revision_id(unsigned int revision, char rev[JQMGR_TEXT_SIZE]);
/* Master first, then the others by type and name; types "master" and the
 * dataset's own. */
int JQMGR_list_partrev_files(unsigned int revision, int* count, char*** files, char*** types);
int JQMGR_partrev_where_used(unsigned int revision, int* count, unsigned int** parents);
void JQMGR_list_config_rules(int* count, char*** rules);
void JQMGR_ask_config_rule(char rule[JQMGR_TEXT_SIZE]);
int JQMGR_set_config_rule(const char* rule);
int JQMGR_ask_configured_rev(unsigned int part, unsigned int* revision);
int JQMGR_ask_part_name_desc(unsigned int object, char name[JQMGR_TEXT_SIZE], char description[JQMGR_TEXT_SIZE]);
int JQMGR_set_part_name_desc(unsigned int object, const char* name, const char* description);
/* mode 0: a new revision of a new or existing part; 1: an existing revision.
 * Result 0 valid, 1 bad number, 2 bad revision, 3 number taken (mode 0 with a
 * revision given) or missing (mode 1), 4 revision taken or missing. */
int JQMGR_validate_part_rev(const char* number, const char* rev, const char* name, const char* description,
                            int mode, int* result);
int JQMGR_assign_part_number(const char* type, const char* seed, char number[JQMGR_TEXT_SIZE],
                             unsigned char* modifiable);
int JQMGR_assign_part_rev(const char* number, const char* seed, char rev[JQMGR_TEXT_SIZE], unsigned char* modifiable);
/* A name for a new dataset of type `type` of the revision; `record` non-zero
 * also files the dataset row. */
int JQMGR_ask_new_appdata_name(const char* number, const char* rev, const char* type, const char* base, int record,
                               JQMGR_appdata_name_t* out);
int JQMGR_ask_saveas_appdata_name(const char* old_number, const char* old_rev, const char* number, const char* rev,
                                  const char* type, const char* base, int record, JQMGR_appdata_name_t* out);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::pdm {
// The master file of "@DB/<number>/<rev>" (the file it will be when the
// revision does not exist yet); nullopt without an open database.
std::optional<std::string> resolve_cli(const std::string& number, const std::string& rev);
// The save of a part file: when it is a manager master file, its where-used
// links become the revisions whose master files it uses.
void note_saved_assembly(const std::string& file, const std::vector<std::string>& component_files);
bool database_open();

// The non-master types (the "nonmaster_types" setting).
std::vector<std::string> non_master_types();
// Number and revision of a full name (JQMGR_is_hookup_full_name), else nullopt.
std::optional<std::pair<std::string, std::string>> full_name_key(const std::string& file);
// Whether the revision of a full name has rows already.
bool revision_exists(const std::string& file);

// A new revision that a clone files: its master file (a full name, written
// by the clone), the item data, and the non-master datasets copied from the
// source's revision (type; the source dataset's file; the copy's file).
struct NewRevision {
    std::string file;
    std::string name, description, type, owner, group, container;
    struct Dataset {
        std::string name, type, from, to;
    };
    std::vector<Dataset> datasets;
    std::vector<std::string> components;  // the files the new master uses
};
// The non-master datasets of the revision whose master is `file` (name,
// type, file), nothing when it is no manager master.
std::vector<NewRevision::Dataset> datasets_of(const std::string& file);
// Files the part (when new), revision, master dataset, item data, datasets
// and where-used links of each in one transaction; raises the manager's code
// (nothing filed) when one fails: an existing revision JQMGR_ERR_DUPLICATE,
// an unknown container folder JQMGR_ERR_NOT_FOUND, a read-only role
// JQMGR_ERR_READ_ONLY_ROLE. The files are the caller's to write.
void file_new_revisions(const std::vector<NewRevision>& revisions);
}  // namespace host::pdm
#endif

#endif

/* Load options of the assembly service, search directories, the
 * where-used report over a directory of part files, the save-trueshape
 * switch and the old-style components of a part.
 *
 * The assembly options record (ASSY_assy_options_t) holds sixteen 32-bit
 * fields; two have a meaning and the others are reserved and must be 0:
 *   [0]  1 (the default) looks for a component that is not at the name its
 *        part lists along the search directories; 0 does not.
 *   [10] 0 (the default): opening a component as another part file needs
 *        the file to carry the part identifier the instance records; not
 *        0: any part file is taken.
 * ASSY_set_assy_options refuses a record with a reserved field not 0, or
 * field 0 other than 0 or 1, with ASSY_ERR_BAD_LOAD_OPTION, nothing
 * changed. Options and search directories are settings of the session.
 *
 * Search directories: a count, the directory names and, per directory, a
 * flag (non-zero: the directories below it are searched too, in name
 * order, after the directory itself). A directory must exist
 * (SPATH_ERR_NO_DIRECTORY) and have at most 255 characters
 * (SPATH_ERR_NAME_TOO_LONG); a refused list changes nothing.
 *
 * A load-options file (SPATH_restore_dir_names) is text, one setting a line;
 * blank lines and lines starting with '#' are passed over:
 *     option <index 0-15> <value>
 *     directory <0|1> <directory name to the end of the line>
 * The options not named are 0 but field 0, which is 1; the directories
 * replace the search directories in order. A file that does not exist or
 * cannot be read gives SPATH_ERR_NO_OPTIONS_FILE, a line of another form
 * SPATH_ERR_BAD_OPTIONS_FILE; the restored options and directories are
 * checked as the setters check them. Nothing changes unless all is good.
 *
 * The where-used report: the part files (extension ".prt") directly in the
 * directory are read for their component lists only (no part is opened).
 * A user of the part is a file that lists it (by leaf name without
 * extension, case kept). Option 0 lists the direct users (level 1); option
 * 1 also the users of users at any depth, each file once at the lowest
 * level it reaches. Nodes come by level, then by file name; each carries
 * the user's leaf file name and its level. A file that cannot be read (not
 * a part file, damaged) is noted on the host log and passed over. */
#ifndef HOST_APPS_ASSEMBLY_LOAD_OPTIONS_H
#define HOST_APPS_ASSEMBLY_LOAD_OPTIONS_H

#include "host/base/services/codes.h"
#include "host/store/parts/parts.h"

#define HOST_LOADOPT_CODES(X)                                                                        \
    X(SPATH_ERR_NO_DIRECTORY, 850004, "The search directory does not exist")                         \
    X(SPATH_ERR_NAME_TOO_LONG, 850006, "The search directory name is longer than 255 characters")    \
    X(SPATH_ERR_NO_OPTIONS_FILE, 850007, "The load options file could not be read")                  \
    X(SPATH_ERR_BAD_OPTIONS_FILE, 850008, "The load options file holds a line of unknown form")      \
    X(ASSY_ERR_BAD_LOAD_OPTION, 720110, "An assembly option is out of range or reserved")            \
    X(ASSY_ERR_BAD_REPORT_OPTION, 720111, "The where-used option must be 0 or 1")                    \
    X(ASSY_ERR_NO_REPORT_DIRECTORY, 720112, "The where-used directory does not exist")
HOST_CODE_CONSTANTS(HOST_LOADOPT_CODES);

#define ASSY_OPTION_COUNT         16
#define ASSY_OPTION_SEARCH        0
#define ASSY_OPTION_SKIP_UID_TEST 10

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ASSY_assy_options_s {
    int fields[ASSY_OPTION_COUNT];
} ASSY_assy_options_t;

/* A node of the where-used report (SM_alloc, the text too). */
typedef struct ASSY_report_node_s {
    struct ASSY_report_node_s* next;
    char* text;
    int value;
} ASSY_report_node_t;

/* Answer 0 (the setter: or ASSY_ERR_BAD_LOAD_OPTION). */
int ASSY_ask_assy_options(ASSY_assy_options_t* options);
int ASSY_set_assy_options(const ASSY_assy_options_t* options);
/* *directories and *subdirectories from SM_alloc (null for none). */
int ASSY_ask_search_directories(int* count, char*** directories, unsigned char** subdirectories);
/* subdirectories null: none searched below. */
int ASSY_set_search_directories(int count, const char* const* directories, const unsigned char* subdirectories);
int SPATH_restore_dir_names(const char* file);

/* The report of the users of `name` (no directory, no extension) among the
 * part files of `directory` (scope is journalled); *nodes null for none.
 * Answers 0, ASSY_ERR_BAD_REPORT_OPTION or ASSY_ERR_NO_REPORT_DIRECTORY
 * (noted on the host log too). */
int ASSY_where_used_report(const char* name, const char* directory, int scope, int option, ASSY_report_node_t** nodes);
void ASSY_free_report_nodes(ASSY_report_node_t* nodes);

/* The save-trueshape switch (0 or 1). */
int ASSY_ask_save_trushape(void);
void ASSY_set_save_trushape(int on);

/* The data-manager part of a part: the part itself in this host. */
unsigned int PART_ask_rm_part_of_part(unsigned int part);
/* The old-style components of the part that sit in no parent component,
 * in object order (*components SM_alloc, null for none). */
void ASSY_find_immediate_old_comps(unsigned int part, int* count, unsigned int** components);
/* The part identifier an instance recorded of its child when it was made
 * (SM_alloc; "" for an instance read from a file written before
 * instances kept one). */
char* OCC_ask_uid_of_instance(unsigned int instance);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

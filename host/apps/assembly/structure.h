/* The structure update: components whose files changed on disk are read
 * again.
 *
 * The host keeps, for every part read from or written to a file, the
 * file's stamp (its size and contents) at that moment. The update walks
 * the part occurrences below the one given and reads again (as
 * base_Part_Reopen does: the new part takes the old one's place in every
 * instance) each component part whose file's stamp differs now. A part
 * with changes not saved is left as it is (nothing of the session is
 * lost), and so is a part whose file is gone. A file that cannot be read
 * leaves the part as it was and sets the results' failed flag.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG, an occurrence that is no
 * part occurrence of the tree HOST_ERR_WRONG_CLASS, a null record
 * HOST_ERR_NULL_ARGUMENT, options out of range HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_ASSEMBLY_STRUCTURE_H
#define HOST_APPS_ASSEMBLY_STRUCTURE_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Options: scope 0 every component below the occurrence, 1 its children
 * only. */
typedef struct OCC_update_options_s {
    int scope;
} OCC_update_options_t;
/* Results: the parts read again, and failed (offset 4) 1 when one could
 * not be; the parts that failed and their codes (SM_alloc). */
typedef struct OCC_update_results_s {
    int reloaded;
    unsigned char failed;
    unsigned char reserved[3];
    int n_failed;
    unsigned int* failed_parts;
    int* codes;
} OCC_update_results_t;

/* 1: the update of OCC_update_structure is the one in use. */
int OCC_use_new_update_structure(void);
/* Records with their defaults (SM_alloc); freed by the routines below. */
OCC_update_options_t* OCC_update_init_options(void);
OCC_update_results_t* OCC_update_init_results(void);
void OCC_update_free_options(OCC_update_options_t* options);
void OCC_update_free_results(OCC_update_results_t* results);
void OCC_update_structure(unsigned int part_occurrence, const OCC_update_options_t* options,
                          OCC_update_results_t* results);
/* The same with the default options and no results; option must be 0. */
void OCC_load_out_of_date_structure(unsigned int part_occurrence, int option);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* The host's finite-element library: Tessaly parts, the analysis parts
 * made from a master part, and the data manager's part type that marks
 * them.
 *
 * Part type. The data manager keeps a type per part: 0 an ordinary part,
 * 1 a Tessaly part (AP_set_type, AP_ask_type). The type is model state
 * (undo marks take it back), dropped with the part, and saved with the
 * part in the part file's section "APTY" (sf_tess.cpp): one row for the
 * part itself (number 0) holding an i32 type, written only for a part of
 * type 1. A row of another object, a type other than 1, a second row make
 * the file corrupt; fields after the type are passed over.
 *
 * A Tessaly part is a part of type 1 (SFMOD_is_tessaly_part). Its master
 * is the part whose file name its analysis master keeps
 * (host/apps/analysis/sf.h: MasterState::master_file); file names are
 * compared as absolute paths, so "master.prt" and the same file given
 * with its directory are one master.
 *
 * SFMOD_create_tess_from_root(name, &part) makes a Tessaly part of the
 * root part (the displayed part, CONTEXT_ask_root_part), its master:
 *   - the name is a leaf name: the new part's file lies in the master's
 *     directory; ".prt" is appended unless the name ends in it. A null
 *     name or part output raises HOST_ERR_NULL_ARGUMENT; an empty or blank
 *     name, or one holding a '/', SF_ERR_TESS_BAD_NAME; a name whose file
 *     is loaded already or exists on disk SF_ERR_TESS_NAME_TAKEN (a file
 *     of another part is never overwritten by the new part's save); no
 *     root part SF_ERR_TESS_NO_ROOT; a root part that is itself a Tessaly
 *     part SF_ERR_TESS_ROOT_IS_TESSALY;
 *   - the new part (the master's units) becomes the displayed part and
 *     the work part; it takes type 1, an analysis master naming the
 *     master's file, and a linked body (the linking service,
 *     host/apps/modeling/loom/loom.h: associative, updated with its
 *     source) of each solid and sheet body of the master, in the kernel's
 *     order (wire and point bodies are not linked);
 *   - the part is made in the session and not written: the caller saves
 *     it (its file name is taken from then on);
 *   - a host error on the way leaves the model as it was before the call.
 *
 * SFMOD_locate_tessalys(&count, &parts): the loaded Tessaly parts whose
 * master is the root part, in the order they entered the session; the
 * array from SM_alloc (null when there is none).
 *
 * SFEM_update_extern(&status) brings the linked bodies of the work part up
 * to date with their sources now, whether the session's update is delayed
 * or not (the parts logged for the next update, DUC_log_parts_for_update,
 * are brought up to date with it: the update uses the log up), remeshes
 * the work part's out-of-date meshes (sf_mesh.h: remesh_out_of_date), and
 * clears the work part's update-pending flag (a mesher failure is raised,
 * and the model is left as it was). *status: 0, SF_ERR_NO_MASTER when
 * the work part holds no analysis master (or there is none),
 * SF_ERR_TESS_MASTER_NOT_LOADED when its master part is not loaded (the
 * links would find no source; nothing is changed), SF_ERR_TESS_UPDATE_HELD
 * when the work part's update is delayed or frozen on its own
 * (DUC_ask_part_status not 0; nothing is changed).
 *
 * The helpers of the switch between Tessaly parts:
 *   - SFMOD__is_part_loaded(name): 1 when a loaded part has the file name
 *     (or, failing that, the same leaf name), else 0;
 *   - SFMOD__ask_tag_of_part_name(name, &part): 0 and the loaded part of
 *     the name as above, or SF_ERR_TESS_PART_NOT_FOUND with *part 0;
 *   - SFMOD__ask_master_part(part): the master of a part holding an
 *     analysis master. When the master part is not loaded it is opened
 *     (as the part's linked bodies need it; opening makes it the displayed
 *     and work part). Raises SF_ERR_NO_MASTER for a part without analysis
 *     master, SF_ERR_TESS_NO_MASTER_FILE for one whose master names no
 *     file, and the open's code when the master's file cannot be opened;
 *   - SFMOD__unload_part(part): closes the loaded part alone, dropping its
 *     unsaved changes (the host log notes them); raises the close's code;
 *   - SFMOD__does_file_exist(master, base, ext): 1 when the file base+ext
 *     exists in the master's directory (a base with an absolute path is
 *     taken as it is), else 0;
 *   - SFMOD__open_tessaly(master, name, &part): the part of the file name
 *     in the master's directory (placed as above; its extension replaced
 *     by ".prt", the file SFMOD__does_file_exist looks for): answers 0 when it is
 *     loaded already (*part that part), 1 when it opened it now (the
 *     opened part becomes the displayed and work part); raises the open's
 *     code when it cannot be opened.
 * Tags of no live part raise HOST_ERR_DEAD_TAG, null pointers
 * HOST_ERR_NULL_ARGUMENT.
 */
#ifndef HOST_APPS_ANALYSIS_SF_TESS_H
#define HOST_APPS_ANALYSIS_SF_TESS_H

#include "host/base/services/codes.h"

#define HOST_SF_TESS_CODES(X)                                                                                 \
    X(SF_ERR_TESS_BAD_NAME, 1760030, "The Tessaly part's name is empty or not a leaf name")                   \
    X(SF_ERR_TESS_NAME_TAKEN, 1760031, "A part of the Tessaly part's file name is loaded or its file exists") \
    X(SF_ERR_TESS_NO_ROOT, 1760032, "There is no root part to make a Tessaly part from")                      \
    X(SF_ERR_TESS_ROOT_IS_TESSALY, 1760033, "The root part is a Tessaly part")                                \
    X(SF_ERR_TESS_BAD_TYPE, 1760034, "The part type must be 0 or 1")                                          \
    X(SF_ERR_TESS_PART_NOT_FOUND, 1760035, "No loaded part has the name")                                     \
    X(SF_ERR_TESS_NO_MASTER_FILE, 1760036, "The analysis master names no master part")                        \
    X(SF_ERR_TESS_MASTER_NOT_LOADED, 1760037, "The master part of the Tessaly part is not loaded")            \
    X(SF_ERR_TESS_UPDATE_HELD, 1760038, "The update of the Tessaly part is delayed or frozen")
HOST_CODE_CONSTANTS(HOST_SF_TESS_CODES);

/* Part types of the data manager. */
#define AP_TYPE_ORDINARY 0
#define AP_TYPE_TESSALY  1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- The data manager's part type ---- */
/* Sets the type of a loaded part (AP_TYPE_*; another value raises
 * SF_ERR_TESS_BAD_TYPE); the part is noted as changed when it changes. */
void AP_set_type(unsigned int part, int type);
/* The type of a live part (a load-failure record answers 0). */
int AP_ask_type(unsigned int part);

/* ---- Tessaly parts ---- */
void SFMOD_create_tess_from_root(const char* name, unsigned int* part);
/* Non-zero when the part is a Tessaly part; 0 also for a tag of no part. */
int SFMOD_is_tessaly_part(unsigned int part);
void SFMOD_locate_tessalys(int* count, unsigned int** parts);
void SFEM_update_extern(int* status);

/* ---- The switch's helpers ---- */
int SFMOD__is_part_loaded(const char* name);
int SFMOD__ask_tag_of_part_name(const char* name, unsigned int* part);
unsigned int SFMOD__ask_master_part(unsigned int part);
void SFMOD__unload_part(unsigned int part);
int SFMOD__does_file_exist(unsigned int master, const char* base, const char* ext);
int SFMOD__open_tessaly(unsigned int master, const char* name, unsigned int* part);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

namespace host::analysis {

// The part's type (AP_TYPE_*; 0 for a tag of no part), without a journal
// record.
int part_type(unsigned int part);
// The file a Tessaly part of the name made from the master would have:
// the master's directory and the leaf name, ".prt" appended unless it ends
// in it (no checks).
std::string tessaly_file(unsigned int master, const std::string& name);

}  // namespace host::analysis
#endif

#endif

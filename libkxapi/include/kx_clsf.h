/* Import of cutter-location source files (CLSF, the host's own text of
 * tool paths: host/apps/machining/cam_clsf.h tells its statements).
 *
 * KX_CLSF_import reads the file `file_name` into tool paths of new
 * operations, one a path, made from the current OPT object's milling
 * template ("mill_planar", PLANAR_MILL) and placed last in the program
 * group `group_name` (its name, without regard to case; NULL or "" the
 * program root NC_PROGRAM). Each operation's path holds the file's motions
 * and commands in file order. A log is written beside the file, its name
 * with ".log" appended: the paths and motions read, and each refused line
 * with its number and reason. A refused line fails nothing: the rest of
 * the file is read.
 *
 * Answers 0, 1345000 for a null file name, 1105000 before KX_initialize,
 * or the host's code with the part as it was (the import runs under the
 * undo mark "KX_CLSF_import", rolled back on failure) and no log written:
 * 1340070 the file cannot be read (missing, not a plain file, unreadable),
 * 1340071 no CLSF text (a NUL byte, too large), 1340072 no program group of
 * that name, 1340073 no milling template, 1340074 no setup, 1345004 no CAM
 * session, 1340076 the log cannot be written. The import's working data
 * lives in a scratch pool that is gone when the function returns, however
 * it ends. */
#ifndef KX_CLSF_H
#define KX_CLSF_H

#include "kx_types.h"

KX_BEGIN_DECLS

KXAPI int KX_CLSF_import(const char* file_name, const char* group_name);

KX_END_DECLS

#endif

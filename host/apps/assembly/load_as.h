/* Opening a component as another part file, and upgrading old-style
 * components to instances.
 *
 * PART_load_part_as puts the part of another file in place of a loaded
 * part wherever it is a component: every instance of a loaded part whose
 * child is `part` takes the new part as its child (its transform, name,
 * reference set and option kept; the instance records the new part's
 * identifier), so that every occurrence of the old part shows the new
 * part's bodies. The old part stays loaded (it may be used on its own).
 * `name` must be the old part's file name (as PART_ask_part_of_filename
 * finds it). The new file is opened behind the displayed part when it is
 * not loaded; a file that is not loaded fully fills *status as an open
 * does (the failed flag set, a name and a code per file): the instances
 * are then left as they are. Refused, nothing changed (raised):
 *   PART_ERR_LOAD_AS_MANAGED  the product-data manager is active (its
 *                             parts are replaced through the manager);
 *   PART_ERR_LOAD_AS_MODIFIED the old part has unsaved changes, which
 *                             the replacement would leave unseen;
 *   PART_ERR_LOAD_AS_UNITS    the new part's units differ from the old;
 *   ASSY_ERR_NOT_COMPONENT_FILE `name` is not the old part's file;
 *   ASSY_ERR_CYCLE            the new part holds a part that uses the old.
 * A new file that is the old part's own changes nothing (answer 0). A
 * scripted status (test control) answers with the record's failed flag
 * taken from the first scripted output and no entries.
 *
 * PART_upgrade_to_instances turns old-style components of `part` into
 * instances: `count` components (count 0: every old-style component of
 * the part that sits in no other), each an old-style component of the
 * part. Each becomes an instance of the part file it was brought in from
 * (opened behind the displayed part when not loaded) at the component's
 * place, named as the component, shown through `refset_name` (null or ""
 * none) with `option` (0 or -1, as ASSY_add_part_to_assembly); the
 * component, its members and the old-style components inside it are
 * deleted. A component whose file is not loaded fully (or that names no
 * file: PART_ERR_BAD_NAME) stays as it is and leaves a load-status entry
 * (its file name, or its own name when it has none, and the code); *status
 * is filled as an open fills it. mode 1 makes the occurrences at once, 0
 * at the next query. Raises ASSY_ERR_BAD_OPTION for another option,
 * ASSY_ERR_NO_REF_SET when a child lacks the reference set (nothing
 * changed), HOST_ERR_WRONG_CLASS for a component that is no old-style
 * component of the part. */
#ifndef HOST_APPS_ASSEMBLY_LOAD_AS_H
#define HOST_APPS_ASSEMBLY_LOAD_AS_H

#include "host/base/services/codes.h"
#include "host/store/parts/parts.h"

/* The product-data manager's refusals of a replacement (part band). */
#define HOST_LOADAS_PART_CODES(X)               \
    X(PART_ERR_LOAD_AS_MANAGED, 641067)  \
    X(PART_ERR_LOAD_AS_MODIFIED, 641068) \
    X(PART_ERR_LOAD_AS_UNITS, 641069)
HOST_BARE_CODE_CONSTANTS(HOST_LOADAS_PART_CODES);

#define HOST_LOADAS_CODES(X) \
    X(ASSY_ERR_NOT_COMPONENT_FILE, 720131, "The file name is not the component part's file")
HOST_CODE_CONSTANTS(HOST_LOADAS_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Answers 0 (see above; *status overwritten, arrays from SM_alloc). */
int PART_load_part_as(unsigned int part, const char* name, const char* new_name, PART_load_status_t* status);
/* Answers 0 (see above; *status overwritten, arrays from SM_alloc). */
int PART_upgrade_to_instances(unsigned int part, int count, const unsigned int* components, const char* refset_name,
                              int option, int mode, PART_load_status_t* status);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

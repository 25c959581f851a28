/* Old-style components: objects of entity type 63 (HOST_TYPE_COMPONENT)
 * that are no instances. Each groups member objects of its part in order,
 * may sit inside a parent component of the same part, and may name the
 * part file it was brought in from and the place it was brought in at
 * (rotation rows X, Y, Z and an origin). Saved with the part in section
 * "OCMP"; members and the parent that are not written with the part are
 * left out of the row.
 *
 * The es631x_ routines take their arguments by address. A tag that is no
 * old-style component raises HOST_ERR_WRONG_CLASS, a dead one
 * HOST_ERR_DEAD_TAG. */
#ifndef HOST_APPS_ASSEMBLY_OLD_COMPONENTS_H
#define HOST_APPS_ASSEMBLY_OLD_COMPONENTS_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The number of members. */
void es6310_(const unsigned int* component, int* count);
/* The member at 1-based `index`; 0 for an index outside 1 to the count. */
void es6311_(const unsigned int* component, const int* index, unsigned int* member);
/* 1 when the component sits inside a live parent component, else 0. */
void es6312_(const unsigned int* component, int* has_parent);
/* The parent component; 0 for none. */
void es6313_(const unsigned int* component, unsigned int* parent);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host::assembly {

struct OldComponent {
    std::vector<unsigned int> members;
    unsigned int parent = 0;  // parent component, 0 for none
    std::string file;         // part file it came from ("" for none)
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double origin[3] = {0, 0, 0};
};

// Makes an old-style component in `part` (named `name`, upper case as
// given). Members must be live objects of the part; the parent, when not
// 0, an old-style component of the part. Raises HOST_ERR_WRONG_CLASS
// otherwise.
unsigned int make_old_component(unsigned int part, const std::string& name, const OldComponent& data);
// The data of an old-style component; null for any other tag.
const OldComponent* old_component(unsigned int component);
// The old-style components of a part, in object order.
std::vector<unsigned int> old_components_of(unsigned int part);

}  // namespace host::assembly
#endif

#endif

/* Class descriptors of the object store (host/base/services/objects.h): a
 * class's number, its name and the function that makes an object of the
 * class from the class's own parameter structure (NULL for classes that
 * are not made that way). The creation function answers the new object's
 * pointer (as TAG_ask_pointer_of_tag does; OM_ask_tag gives its tag), or
 * NULL when the parameters make no object. */
#ifndef HOST_SERVICES_CLASS_DESCRIPTORS_H
#define HOST_SERVICES_CLASS_DESCRIPTORS_H

#include "host/base/services/objects.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct OM_class_descriptor_s {
    OM_class_t cls;
    const char* name;
    void* (*create)(const void* parms);
} OM_class_descriptor_t;

/* The descriptor of a known class (it lives as long as the process), NULL
 * for an unknown one. */
const OM_class_descriptor_t* OM_ask_class_descriptor(OM_class_t cls);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::objects {
// Gives a registered class its creation function (its descriptor's).
void set_class_creator(OM_class_t cls, void* (*create)(const void* parms));
}  // namespace host::objects
#endif

#endif

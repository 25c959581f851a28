// The class an object of the store is made of, chosen by its kind: a
// service above the store that gives the objects of some entity types a
// class of its own (the annotation service: types 25 and 26) registers a
// chooser, and the store asks it each time an object is made (created or
// read back from a file) and each time an object's type changes.
#ifndef HOST_BASE_SERVICES_CLASS_CHOICE_H
#define HOST_BASE_SERVICES_CLASS_CHOICE_H

#include "host/base/services/objects.h"

namespace host::objects {
// Answers the class for an object of class `cls` that takes the entity type
// and subtype (`cls` itself when the chooser leaves it). One chooser: a
// second registration replaces the first.
using ClassChooser = OM_class_t (*)(OM_class_t cls, int type, int subtype);
void set_class_chooser(ClassChooser chooser);
}  // namespace host::objects

#endif

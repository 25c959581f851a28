// Names of features' own: a feature given one by its service (a
// manufacturing feature's name) answers it from FREC_ask_name in place of
// its display name ("BLOCK(3)"). Kept with the model (undo rolls them
// back); the service that gives a name keeps it in its part files.
#ifndef HOST_MODEL_FEATURE_OWN_NAMES_H
#define HOST_MODEL_FEATURE_OWN_NAMES_H

#include <string>

namespace host::feature {

// Gives the feature the name (empty: none).
void set_own_name(unsigned int feature, const std::string& name);

}  // namespace host::feature

#endif

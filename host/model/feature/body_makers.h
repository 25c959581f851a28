// Kinds whose features make their bodies from a definition that a service
// above the feature service keeps (a sweep's curves): the service registers
// a maker for the kind, and the B-rep conversion (brep_feature.cpp) asks it
// whether a feature of the kind can make its body and has it make one. A
// record of such a kind that the service keeps no definition for (a plain
// record) cannot.
#ifndef HOST_MODEL_FEATURE_BODY_MAKERS_H
#define HOST_MODEL_FEATURE_BODY_MAKERS_H

#include <string>

namespace host::feature {

struct BodyMaker {
    // True when the feature has what its body is made from.
    bool (*can_make)(unsigned int feature) = nullptr;
    // A new body object made from it (a kernel failure raises).
    unsigned int (*make)(unsigned int feature) = nullptr;
};

void register_body_maker(const std::string& kind, BodyMaker maker);
// The kind's maker, or null for a kind that has none.
const BodyMaker* body_maker(const std::string& kind);

}  // namespace host::feature

#endif

/*
 * Forwards each test-control call unchanged to the matching routine of host::tolerancing and keeps
 * no state of its own. Arguments are not checked here, so any error a caller sees is raised by the
 * service, and a change to what is accepted belongs there.
 */
#include "host/control/tolerancing.h"

#include "host/apps/tolerancing/tolerance_keywords.h"
#include "host/apps/tolerancing/tolerance_structure.h"

namespace host::control {

void add_tolerancing_keyword(unsigned int part, int index, const std::string& name, const std::string& text) {
    host::tolerancing::add_user_keyword(part, index, name, text);
}

void make_tolerance_sub_feature(unsigned int super, unsigned int sub) { host::tolerancing::make_sub_feature(super, sub); }

void make_complex_tolerance_feature(unsigned int complex, const std::vector<unsigned int>& members) {
    host::tolerancing::make_complex_feature(complex, members);
}

void link_tolerance_features(unsigned int first, unsigned int second) {
    host::tolerancing::link_features(first, second);
}

void set_tolerance_feature_retained(unsigned int feature, bool retained) {
    host::tolerancing::set_retained(feature, retained);
}

}  // namespace host::control

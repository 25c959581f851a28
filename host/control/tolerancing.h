// Test control of the tolerancing service: user keywords of a part's
// keyword table (host/apps/tolerancing/tolerance_keywords.h) and the
// structure of tolerance features. Tests only.
#ifndef HOST_CONTROL_TOLERANCING_H
#define HOST_CONTROL_TOLERANCING_H

#include <string>
#include <vector>

namespace host::control {

// Adds a user keyword (an index outside the standard 0 to 20, not taken;
// a name not empty and not taken) with its text to the part's keyword
// table; raises HOST_ERR_BAD_ARGUMENT otherwise. Recorded for undo, saved
// with the part.
void add_tolerancing_keyword(unsigned int part, int index, const std::string& name, const std::string& text);

// The structure of tolerance features (host/apps/tolerancing/
// tolerance_structure.h), which no host routine makes: `sub` becomes the
// last sub-feature of `super`; `complex` becomes a complex feature of the
// members; two features are linked; a feature is marked retained or not.
// Each raises HOST_ERR_BAD_ARGUMENT for what the structure cannot take (a
// feature under itself, a second super-feature or complex feature, a
// feature of another part), HOST_ERR_DEAD_TAG or HOST_ERR_WRONG_CLASS for
// a tag that is no live tolerance feature. Recorded for undo, saved with
// the part.
void make_tolerance_sub_feature(unsigned int super, unsigned int sub);
void make_complex_tolerance_feature(unsigned int complex, const std::vector<unsigned int>& members);
void link_tolerance_features(unsigned int first, unsigned int second);
void set_tolerance_feature_retained(unsigned int feature, bool retained);

}  // namespace host::control

#endif

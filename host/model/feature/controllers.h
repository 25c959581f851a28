// Records that another feature controls: a step its service makes with the
// feature and keeps out of the user's sight (a punch's cup). Such a record
// is deleted with its controller (ui_delete_feature_ takes it with the
// feature, and a listed controlled record takes its controller) and is left
// out of the model while its controller is (suppressed, or after the
// current feature).
#ifndef HOST_FEATURE_CONTROLLERS_H
#define HOST_FEATURE_CONTROLLERS_H

namespace host::feature {

// A service adds a query answering the feature that controls a record of
// its own, 0 for none (the same query added twice counts once).
void add_controller_query(unsigned int (*controller_of)(unsigned int record));
// The feature that controls the record, 0 for none.
unsigned int controller_of(unsigned int record);

}  // namespace host::feature

#endif

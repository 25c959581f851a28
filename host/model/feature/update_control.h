/* How the update meets a failing feature, what it leaves behind, and the
 * update of every feature at once.
 *
 * The default edit-and-update option (process state, kept until changed):
 *   0, 1       the update stops at the first feature that fails and the
 *              model goes back to what it was before the update (the
 *              update raises FEAT_ERR_UPDATE_FAILED naming the feature);
 *   1024 to 32768
 *              the update leaves a failing feature out of its body (its
 *              step is skipped, a curve feature keeps the curves it had),
 *              marks it failed with its failure text and goes on with the
 *              rest; the feature is tried again at every later update and
 *              loses its mark when it updates. The values act alike here
 *              (the interactive host tells them apart only by what its
 *              dialog offers afterwards, and this host has none); the
 *              library names 1024, 2048, 16384 and 32768.
 *              A feature that makes its body cannot be left out: the
 *              update then stops as with 0.
 * Any other value raises HOST_ERR_BAD_ARGUMENT and leaves the option.
 *
 * The update list: the features logged for the next update
 * (UPDATE_log_object_to_update, CM_update_log_all_features) and the objects
 * logged on the current deletion list. UPDATE_is_list_empty answers 1 when
 * nothing waits there.
 *
 * CM_update_ask_update_status: 0 when the last update left no feature out,
 * FEAT_ERR_UPDATE_FAILED when it left one or more out (then each has its
 * text: FREC_ask_update_failure_message_of_frec, "" for a feature that did
 * not fail).
 *
 * UPDATE_ask_undo_data: the undo data of the last update that made a
 * feature again: the first feature it made again (0 when none) and the
 * visible undo mark that rolls the model back to before it: the newest
 * mark of visibility 1 that stood when the update began and still stands
 * (0 when none does).
 */
#ifndef HOST_FEATURE_UPDATE_CONTROL_H
#define HOST_FEATURE_UPDATE_CONTROL_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

#define UPDATE_EDU_STOP        0
#define UPDATE_EDU_STOP_ASK    1
#define UPDATE_EDU_GO_ON_FIRST 1024
#define UPDATE_EDU_GO_ON_LAST  32768

void UPDATE_set_def_edu_option(int option);
int UPDATE_ask_def_edu_option(void);
int UPDATE_is_list_empty(void);
/* Logs every feature of the loaded parts that the update makes for the
 * next update; answers 0. */
int CM_update_log_all_features(void);
int CM_update_ask_update_status(void);
const char* FREC_ask_update_failure_message_of_frec(unsigned int feature);
void UPDATE_ask_undo_data(unsigned int* feature, unsigned int* mark);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::feature {
// True when the value is one the update fail option takes.
bool is_edu_option(int value);
// True when the update fail option tells the update to go on past a
// failing feature.
bool update_goes_on();
// What an update leaves for the queries above: called by the update as it
// begins (the feature it makes again first is given at the end) and ends.
void update_began();
void update_ended(unsigned int first_made, bool left_out_any);
}  // namespace host::feature
#endif

#endif

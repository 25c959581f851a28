// The draft-aid inquiries as the library calls them itself: the text
// blocks of a drafting object or dimension, their release, and the caller's
// numbering of the host's text types.
#ifndef KX_ANNOTATION_KX_DRF_ASK_DRF_AID_H
#define KX_ANNOTATION_KX_DRF_ASK_DRF_AID_H

#include "kx_drf.h"

namespace kx::drf {

// The caller's text type of a host text type t on an object of the entity
// type: t from 0 to 6 as it is, 7 to 17 and from 30 on 6 (44: 7), 18 to 29
// 7; a 6 (not from 44) on a drafting object (25) is 1; appended text is 6
// whatever came before.
int caller_text_type(int host_type, int entity_type, bool appended);

// KX_DRF_ask_draft_aid_text_info and KX_DRF_free_text, each under a frame
// of its own (host errors come back as the status).
int ask_draft_aid_text_info(tag object, int* count, draft_aid_text_info** texts);
int free_text(int count, draft_aid_text_info** texts);
// KX_DRF_ask_label_info: the origin and the record of a label (the record
// released with KX_DRF_free_label), under a frame of its own.
int ask_label_info(tag label, double origin[3], label_info** info);
// KX_DRF_free_label.
int free_label(label_info** info);

}  // namespace kx::drf

#endif

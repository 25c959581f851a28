// Symbol helpers the tolerancing functions share.
#ifndef KX_ANNOTATION_KX_DRF_SYMBOL_INTERNAL_H
#define KX_ANNOTATION_KX_DRF_SYMBOL_INTERNAL_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// True when the tag names a live object of the host's symbol attribute
// class or one of its subclasses.
logical is_smsp_att_object(tag object);

#ifdef __cplusplus
}
#endif

#endif

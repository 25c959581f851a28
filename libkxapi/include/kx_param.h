/* Parameter objects of manufacturing (operations, groups, methods,
 * geometry, templates): their values by parameter index, with the
 * inheritance of values along the manufacturing tree; copying, renaming
 * and re-initialising them; the indices an object requires or inherits;
 * checking and generating an object's tool path; and the sets of
 * user-defined events an object carries (kx_ude.h reads and writes the
 * events themselves).
 *
 * Functions answer 1345000 for the argument checks each one makes (a null
 * output, NULL_TAG where an object is needed, a string over 132 characters,
 * a name over 30) before anything else, without a log line; then come the
 * CAM entry checks (1105000 not initialised, 641050 no work part, 1345004
 * no CAM session, 1345023 no setup; each refusal writes two lines on the
 * host log naming the function). A tag of no object gives 1345006, an
 * object that is no parameter object 1345007 ("PARAM"). An index the
 * object does not have, or a value of another type than the index's, is
 * refused by the host: its code is the status. Lists handed out are the
 * caller's, freed with KX_free. */
#ifndef KX_PARAM_H
#define KX_PARAM_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* A user-defined event: the host's event object itself (not a tag). */
typedef struct KX_UDE_s* ude_handle;

/* Longest string value a parameter takes (characters, NUL not counted); a
 * buffer of KX_PARAM_STRING_SIZE bytes holds every string value. */
#define KX_PARAM_MAX_STRING 132
#define KX_PARAM_STRING_SIZE 133
/* Longest name KX_PARAM_rename gives. */
#define KX_PARAM_MAX_NAME 30

/* What KX_PARAM_ask_param_attributes answers of an index: the host's
 * attribute entry, field by field (the name cut at 131 characters). */
typedef struct KX_PARAM_attributes_s {
    int type;          /* the value type (KX_PARAM_TYPE_*) */
    char name[133];    /* the parameter's name */
    int inherit_kind;  /* the group kind it is inherited from (0 none) */
    int flags;         /* KX_PARAM_FLAG_* */
    double default_value; /* the default of a numeric index */
    int subobj_size;   /* a sub-object index: its record's size in bytes */
} KX_PARAM_attributes_t;

/* Value types of indices. */
#define KX_PARAM_TYPE_INT 0
#define KX_PARAM_TYPE_DOUBLE 1
#define KX_PARAM_TYPE_LOGICAL 2
#define KX_PARAM_TYPE_STRING 3
#define KX_PARAM_TYPE_TAG 4
#define KX_PARAM_TYPE_SUBOBJ 5

/* Kinds of user-defined-event sets. */
#define KX_PARAM_UDE_SET_START 0
#define KX_PARAM_UDE_SET_END 1
#define KX_PARAM_UDE_SET_OPERATION 2

KXAPI int KX_PARAM_is_same_class(tag a, tag b, logical* same);
KXAPI int KX_PARAM_duplicate(tag object, int x, tag* new_object);
KXAPI int KX_PARAM_rename(tag object, const char* name);
KXAPI int KX_PARAM_ask_required_params(tag object, int* count, int** indices);
KXAPI int KX_PARAM_ask_inherited_params(tag object, int* count, int** indices);
KXAPI int KX_PARAM_inherit_value(tag object, int index);
KXAPI int KX_PARAM_is_inherited(tag object, int index, logical* inherited);
KXAPI int KX_PARAM_ask_param_definer(tag object, int index, tag* definer);
KXAPI int KX_PARAM_ask_param_attributes(int index, KX_PARAM_attributes_t* out);

KXAPI int KX_PARAM_ask_int_value(tag object, int index, int* value);
KXAPI int KX_PARAM_ask_double_value(tag object, int index, double* value);
KXAPI int KX_PARAM_ask_logical_value(tag object, int index, logical* value);
KXAPI int KX_PARAM_ask_tag_value(tag object, int index, tag* value);
KXAPI int KX_PARAM_ask_str_value(tag object, int index, char* buffer);
KXAPI int KX_PARAM_ask_subobj_ptr_value(tag object, int index, void* value);
KXAPI int KX_PARAM_set_int_value(tag object, int index, int value);
KXAPI int KX_PARAM_set_double_value(tag object, int index, double value);
KXAPI int KX_PARAM_set_logical_value(tag object, int index, logical value);
KXAPI int KX_PARAM_set_tag_value(tag object, int index, tag value);
KXAPI int KX_PARAM_set_str_value(tag object, int index, const char* value);
KXAPI int KX_PARAM_set_subobj_ptr_value(tag object, int index, const void* value);

KXAPI int KX_PARAM_ask_param_status(tag object, int index, int* status);
KXAPI int KX_PARAM_generate(tag object, logical* generated);
KXAPI int KX_PARAM_check(tag object, logical* passed);
KXAPI int KX_PARAM_reinit(tag object, tag source);
KXAPI int KX_PARAM_is_template(tag object, logical* answer);
KXAPI int KX_PARAM_is_load_with_parent(tag object, logical* answer);

/* User-defined-event sets: the start (0) and end (1) sets of an object,
 * and the set (2) of mill, lathe and wire-EDM operations. */
KXAPI int KX_PARAM_can_accept_ude_set(tag object, int kind, logical* accept);
KXAPI int KX_PARAM_append_ude(tag object, int kind, const char* event_name, ude_handle* event);
KXAPI int KX_PARAM_ask_udes(tag object, int kind, int* count, ude_handle** events);
KXAPI int KX_PARAM_delete_all_udes(tag object, int kind);
KXAPI int KX_PARAM_delete_ude(tag object, int kind, ude_handle event);
KXAPI int KX_PARAM_can_accept_ude(tag object, int kind, const char* event_name, logical* accept);

KX_END_DECLS

#endif

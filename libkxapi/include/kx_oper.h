/* Operations: the groups an operation stands in, its states, type and
 * machining mode, the gouge check of its tool path, its name and self-IPW
 * flag, its creation from a template, the deletion of its tool path, and
 * the operation handle of the user exits.
 *
 * Functions on an operation's tag answer 1345000 for NULL_TAG or a null
 * pointer before anything else, without a log line; then come the CAM
 * entry checks (1105000 not initialised, 641050 no work part, 1345004 no
 * CAM session, 1345023 no setup; each refusal writes two lines on the host
 * log naming the function). A tag of no tagged object gives 1345006, an
 * object that is no operation 1345007 ("OPR"), a group the host answers
 * that is no tagged object 1345008. Outputs are written only on success.
 *
 * KX_OPER_delete_tool_path checks only the initialisation (1105000) and
 * answers 1105004 for a zero tag, a tag that is not loaded or one that is
 * no operation.
 *
 * The handle functions (KX_OPER_ask_oper, KX_OPER_ask_name,
 * KX_OPER_ask_path) are called from a user-exit routine while the host
 * runs it. They check the initialisation (1105000) and answer 1105004 for
 * a null first argument and 1105005 for a null second one; a host error
 * goes to the routine's own frame. */
#ifndef KX_OPER_H
#define KX_OPER_H

#include "kx_path.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* The operation handle of the user exits: the host's operation itself.
 * It is also the operation's tool_path_id (kx_path.h). */
typedef struct OPER_s OPER_t;

/* Three states of an operation in bits 0 to 2, each set when the host's
 * test answers exactly 1: bit 0 the operation has a tool path, bit 1 it
 * was edited after its path was generated, bit 2 its path was output after
 * it was generated. Bits 3 to 31 are the caller's: they are never
 * changed. */
typedef unsigned int operation_status;
#define KX_OPER_STATUS_GENERATED 0x1u
#define KX_OPER_STATUS_EDITED    0x2u
#define KX_OPER_STATUS_OUTPUT    0x4u

/* A buffer for an operation's name: its size with the NUL. */
#define KX_OPER_NAME_SIZE 31

/* The operation's parent group in the program, method, geometry and
 * machine-tool views. */
KXAPI int KX_OPER_ask_program_group(tag oper, tag* group);
KXAPI int KX_OPER_ask_method_group(tag oper, tag* group);
KXAPI int KX_OPER_ask_geom_group(tag oper, tag* group);
KXAPI int KX_OPER_ask_cutter_group(tag oper, tag* group);
/* Bits 0 to 2 of *status from the operation's states. */
KXAPI int KX_OPER_ask_status(tag oper, operation_status* status);
/* The host's type number of the operation. */
KXAPI int KX_OPER_ask_oper_type(tag oper, int* type);
/* The machining mode: 1 milling, 2 hole making, 3 turning, 4 wire EDM,
 * 5 user-defined; 0 for anything else the host answers. */
KXAPI int KX_OPER_ask_machining_mode(tag oper, int* mode);
/* True when the tool, at the points of the operation's tool path, enters
 * one of its part bodies deeper than its part tolerance. Leaves the model
 * as it was. */
KXAPI int KX_OPER_is_path_gouged(tag oper, logical* gouged);
/* Writes the operation's name into name (KX_OPER_NAME_SIZE bytes). */
KXAPI int KX_OPER_ask_name_from_tag(tag oper, char* name);
KXAPI int KX_OPER_has_self_ipw(tag oper, logical* has_self_ipw);
/* A new operation made from the current OPT object's template of the type
 * and subtype names; it is placed in no group. 1345000 for a null
 * argument (new_oper, type_name, subtype_name in that order). */
KXAPI int KX_OPER_create(const char* type_name, const char* subtype_name, tag* new_oper);
/* Deletes the operation's tool path; an operation without one is left as
 * it is (0). */
KXAPI int KX_OPER_delete_tool_path(tag oper);

/* The operation handle of a user-exit parameter; NULL when the parameter
 * carries none. */
KXAPI int KX_OPER_ask_oper(void* exit_param, OPER_t** oper);
/* Writes the operation's name into name (KX_OPER_NAME_SIZE bytes). */
KXAPI int KX_OPER_ask_name(OPER_t* oper, char* name);
/* The operation's tool_path_id: the handle itself. */
KXAPI int KX_OPER_ask_path(OPER_t* oper, tool_path_id* path);

KX_END_DECLS

#endif

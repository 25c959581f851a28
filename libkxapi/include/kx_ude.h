/* User-defined events: the postprocessor events of a parameter object's
 * event sets (kx_param.h hands them out). An event has a name and named,
 * typed parameters; optional parameters are switched on and off. The
 * system events "Goto", "From" and "GoHome" show a fixed list of
 * parameters with the boolean "tl_axis_flag" fourth, which stands for the
 * on/off state of their parameter "tl_axis_i".
 *
 * Every function makes the CAM entry checks (1105000, 641050, 1345004,
 * 1345023, with two log lines naming the function) and no argument
 * checks of its own beyond those the sound behaviour needs: a null
 * pointer answers 1345000, a handle that is no live event 1345005. A
 * parameter the event does not have gives 1345020; a value of another
 * type than the parameter's its mismatch code (1345014 integer, 1345015
 * double, 1345016 string or option, 1345017 boolean, 1345018 point,
 * 1345019 vector) with nothing changed. Texts and name arrays handed out
 * are the caller's (KX_free, KX_free_string_array); a point or vector read
 * is the host's own three doubles. */
#ifndef KX_UDE_H
#define KX_UDE_H

#include "kx_param.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* Type codes of event parameters. */
#define KX_UDE_TYPE_INTEGER 0
#define KX_UDE_TYPE_DOUBLE 1
#define KX_UDE_TYPE_STRING 2
#define KX_UDE_TYPE_BOOLEAN 3
#define KX_UDE_TYPE_OPTION 4
#define KX_UDE_TYPE_POINT 5
#define KX_UDE_TYPE_VECTOR 6

KXAPI int KX_UDE_ask_name(ude_handle event, char** name);
KXAPI int KX_UDE_ask_params(ude_handle event, int* count, char*** names);
KXAPI int KX_UDE_ask_param_type(ude_handle event, const char* param_name, int* type);
KXAPI int KX_UDE_is_param_optional(ude_handle event, const char* param_name, logical* optional);
KXAPI int KX_UDE_set_param_toggle(ude_handle event, const char* param_name, int toggle);
KXAPI int KX_UDE_ask_integer(ude_handle event, const char* param_name, int* value);
KXAPI int KX_UDE_set_integer(ude_handle event, const char* param_name, int value);
KXAPI int KX_UDE_ask_double(ude_handle event, const char* param_name, double* value);
KXAPI int KX_UDE_set_double(ude_handle event, const char* param_name, double value);
KXAPI int KX_UDE_ask_string(ude_handle event, const char* param_name, char** value);
KXAPI int KX_UDE_set_string(ude_handle event, const char* param_name, const char* value);
KXAPI int KX_UDE_ask_boolean(ude_handle event, const char* param_name, logical* value);
KXAPI int KX_UDE_set_boolean(ude_handle event, const char* param_name, logical value);
KXAPI int KX_UDE_ask_point(ude_handle event, const char* param_name, double** point);
KXAPI int KX_UDE_set_point(ude_handle event, const char* param_name, const double point[3]);
KXAPI int KX_UDE_ask_vector(ude_handle event, const char* param_name, double** vector);
KXAPI int KX_UDE_set_vector(ude_handle event, const char* param_name, const double vector[3]);

KX_END_DECLS

#endif

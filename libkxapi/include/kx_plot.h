/* Plots: sending a plot file to a plot queue, the queues of a plot server,
 * the plot tolerance, the tolerance and comparison of HP-GL plot files, and
 * plot requests of the display or of a named drawing (plot, release,
 * delete).
 *
 * Codes of the 1130000 band (kx_codes.h); 1130021 (no text) when the
 * server answers with a text of its own instead of a queue list.
 * KX_PLOT_add makes no initialisation check; the others answer 1105000
 * before initialisation.
 */
#ifndef KX_PLOT_H
#define KX_PLOT_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_PLOT_SERVER_ANSWER    1130021 /* the server answered with a text instead of a list */
#define KX_PLOT_MAX_FILE_NAME    259
#define KX_PLOT_MAX_DRAWING_NAME 131

/* Actions of a plot request. */
#define KX_PLOT_ACTION_RELEASE 3
#define KX_PLOT_ACTION_DELETE  4

typedef struct KX_PLOT_queue_info_s {
    int queue_status; /* 0 to 5 */
    char* queue_name;
} KX_PLOT_queue_info;

/* The host's plot parameters, then the action. The parameters: the
 * destination queue (a C string of at most 31 characters), the server (31),
 * a job name (15), and 2 bytes the host does not read. */
typedef struct KX_PLOT_request_s {
    char parameters[80];
    int action;
} KX_PLOT_request;

/* Sends the file (at most 259 characters) to the destination
 * ("server:queue"); values and options are handed to the submission;
 * *job_status holds the last answer of a record's transfer. */
KXAPI int KX_PLOT_add(const char* file_name, const char* destination, int value1, int value2, int option1,
                      int option2, int* job_status);
KXAPI int KX_PLOT_ask_queues(const char* server, int* count, KX_PLOT_queue_info** queues);
KXAPI int KX_PLOT_ask_tolerance(double* tolerance);
KXAPI int KX_PLOT_set_tolerance(double tolerance);
/* The tolerance of the comparison, in thousandths of a millimetre:
 * (tolerance, 0 coordinates / 1 also pen numbers, 0 or 1 absolute). */
KXAPI int KX_PLOT_set_jqhpgl_tol(int tolerance, int mode, int absolute);
/* Compares two HP-GL files (channels open for reading, see uc4504) with
 * the tolerance set: (first, second, 0 stop at the first difference / 1
 * count them all, out differences, out 1 equal / 0 not). */
KXAPI int KX_PLOT_compare_jqhpgl_files(int first, int second, int all, int* differences, int* equal);
KXAPI int KX_PLOT_display(const KX_PLOT_request* request, int* job);
KXAPI int KX_PLOT_drawing(const char* drawing_name, const KX_PLOT_request* request, int* job);

#ifdef __cplusplus
}
#endif

#endif

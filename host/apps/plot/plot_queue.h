/* The plot spool: plot servers, their queues and jobs, on the machine's
 * own files; the plot preferences and tolerance.
 *
 * Spool root: the directory named by the environment variable
 * KX_PLOT_SPOOL, else the temporary directory. A server is a directory of
 * the root. Its file "queues" lists its queues, one a line:
 *     <queue name> <status digit> <format>
 * format PDF, SVG or HPGL (the host's own HP-GL text). A file whose first
 * line starts with "!" holds the server's answer instead of a list (the rest
 * of the line). Submitted jobs are the files of the directory
 * <server>/<queue>; a job being written lies in <server>/.jobs as
 * "<number>.job"; a plot job waiting for release in <server>/<queue>/.held.
 *
 * Destinations are "<server>:<queue>". Routines answer negative values for
 * failures: PLOT_NO_SERVER (-17), PLOT_NO_QUEUE (-3), PLOT_NO_JOB (-19),
 * PLOT_WRITE_FAILED (-18), PLOT_BAD_REQUEST (-13).
 */
#ifndef HOST_APPS_PLOT_PLOT_QUEUE_H
#define HOST_APPS_PLOT_PLOT_QUEUE_H

#define PLOT_NO_SERVER    (-17)
#define PLOT_NO_QUEUE     (-3)
#define PLOT_BAD_REQUEST  (-13)
#define PLOT_WRITE_FAILED (-18)
#define PLOT_NO_JOB       (-19)
#define PLOT_RECORD_BYTES 512

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Preferences ---- */
/* Reads the plot preferences (the tolerance starts at 0.01 mm). */
void pltini_(void);
/* The chord tolerance (mm) with which the writers flatten arcs. */
double plot_ask_tolerance(void);
/* Refuses (HOST_ERR_BAD_ARGUMENT) a tolerance not finite or not above 0. */
void plot_set_tolerance(double tolerance);

/* ---- Queues and jobs ---- */
/* The queue list of the server ("*<status><name>" per queue; a host block),
 * the server's own answer, or null for none (no queues: *status 0; no
 * server: *status PLOT_NO_SERVER). */
char* plt_get_qlist(const char* server, int* status);
/* A new job for the destination: its number (above 0) or a failure. */
int pqd_jq_create(const char* destination);
/* Appends a record (0 to PLOT_RECORD_BYTES bytes) to the job: the job's
 * number, or a failure. */
int pqd_jq_write(int job, int record, int length, const void* buffer);
/* Removes a job not submitted (0, or PLOT_NO_JOB). */
int pqd_jq_delete(int job);
/* Submits the job *job_status to the destination: renames it into the
 * queue as "<number>.<format extension>"; *job_status becomes a failure
 * when it cannot be. value1, value2, option1, option2 and *copies (at least
 * 1, else PLOT_BAD_REQUEST) are written into the job's line of the queue's
 * log "jobs.log". */
void plt998_(const char* destination, int value1, int value2, const int* option1, const int* copies,
             const int* option2, int* job_status);
/* Ends the transfer of a file channel: closes it when still open. */
void plt999_(int* channel, const int* mode, int* status);

/* ---- Plotting ---- */
/* Plots (mode 1) the drawing or (mode 2) the work view into a job of the
 * request's destination, held for release: answers 0 and *job the job's
 * number, or a failure. The request: destination (32 bytes), server
 * override (32, unused when empty), job name (16). */
int pltprg(int mode, unsigned int drawing, const void* request, int* job);
/* Moves the held job (the request's job name, else *job) into its queue. */
int pltprg_release(const void* request, int* job);
/* Removes the held job of the request's job name. */
void pltprg_delete(const void* request);

/* ---- HP-GL comparison ---- */
/* The tolerance in thousandths of a millimetre (0 or more; mode 0
 * coordinates only, 1 pen numbers too; absolute 0 or 1): 0 or
 * PLOT_BAD_REQUEST. */
int PLOT_set_jqhpgl_tol(int tolerance, int mode, int absolute);
/* Compares the HP-GL files of two channels open for reading, instruction
 * by instruction and coordinate by coordinate: *equal 1 when every pair
 * lies within the tolerance; *differences counts the instructions that
 * differ (all 0: stops at the first). 0, or a failure. */
int PLOT_compare_jqhpgl_files(int first, int second, int all, int* differences, int* equal);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

namespace host::plot {
std::string spool_root();
int open_jobs();  // jobs created and not yet submitted or deleted
}  // namespace host::plot
#endif

#endif

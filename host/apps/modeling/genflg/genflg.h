/* General flanges of sheet metal: a bend and a web grown from bend edges of
 * a plate, sized by laws along the bend (or, later kinds, by section
 * curves, shaping faces or a direction), made from general-flange data
 * that the caller fills in.
 *
 * The data (GENFLG_data_t) lives for one call: GENFLG_init_general_flange
 * starts it (empty, or read from a feature), GENFLG_free_data releases
 * every array and law it holds. Its law triples have this meaning, station
 * by station: the first law the bend's inner radius R, the second its
 * angle (degrees, above 0, at most 180), the third the web's length L;
 * the start law is the flange's base value (kept and handed back). The
 * station arrays (texts, laws, station words) hold `capacity` entries:
 * GENFLG_size_stations sizes them to a count given, keeping what they held.
 *
 * Section kinds: 0 laws; 1 section curves; 2 shaping faces; 4 laws with a
 * smart direction.
 * - Kind 1 (one bend edge): the section objects, lines and arcs (curves
 *   or edges), chain into one closed plane loop standing across the bend
 *   edge (the outline of the flange, of the plate's thickness where it
 *   meets the plate); the loop is swept along the whole edge and united
 *   with the plate. The feature's Radius is the r value, its Angle 90,
 *   its Length 0: the shape is the curves' (kept as the feature's numbers
 *   when made), and forming leaves it as it is.
 * - Kind 2 (one bend edge): a bend of the r value's radius ("1.0" with
 *   the default r) turned square, its web running up to the plane of the
 *   first shaping face (a planar face of another body): the web's middle
 *   line meets the plane at both ends of the edge, the web's end straight
 *   between (its lengths taken when made).
 * - Kind 4: the stations' radius and length laws as for kind 0; the web
 *   turns towards the smart direction: the bend's angle is the
 *   direction's, seen across the first bend edge, from out of the face
 *   towards its normal (above 0, at most 180); the angle laws are kept,
 *   not read.
 * Other counts of bend edges for kinds 1 and 2, section curves of other
 * kinds and other section kinds: GENFLG_ERR_KIND_NOT_BUILT.
 *
 * Along the bend: with one station its laws run along the whole bend (the
 * law's parameter 0 at the bend's start, 1 at its end); with n stations
 * station i stands at i / (n - 1) with its laws' values there, each size
 * running straight between two stations. The bend runs along the bend
 * edges in their order (a chain: each edge meets the next), each edge
 * turned to follow on from the one before.
 *
 * The feature (kind "SM_GENERAL_FLANGE_BODY") is built by the kernel's
 * flange step along its bend edges, over each edge's whole length: its
 * expressions are Radius, Angle, Length (at the bend's start), Thickness
 * and Allowance (the bend-allowance formula of the feature's sheet-metal
 * record, kind SMD_GENERAL_FLANGE, read with the flange's own sizes); its
 * numbers the forming factor and, for a web whose length varies or more
 * than one bend edge, the web's lengths along each edge (the web's end
 * runs straight between them; laws that are no straight line are taken
 * at 49 places along the bend). An update rebuilds it from them; forming
 * (PIPNAV_set_state) shapes the bend at the next update. A radius or an
 * angle that varies along the bend gives a bend of sections at the places
 * along it (the stations, and 13 places for an angle that varies, 49
 * for a law that is no straight line) joined by ruled faces; each section's
 * developed length is that of the fibre at the depth the bend's start
 * gives (the Allowance with the start's sizes).
 *
 * The data of every general flange is part of the model (undo) and of part
 * files (section "GFLG"). */
#ifndef HOST_APPS_MODELING_GENFLG_GENFLG_H
#define HOST_APPS_MODELING_GENFLG_GENFLG_H

#include "host/base/services/codes.h"
#include "host/model/feature/profiles.h"

#define HOST_GENFLG_CODES(X)                                                                          \
    X(GENFLG_ERR_NOT_A_GENFLG, 1060060, "The feature is no general flange")                           \
    X(GENFLG_ERR_VARYING_LAW, 1060061, "A general flange whose sizes vary along the bend is not built") \
    X(GENFLG_ERR_KIND_NOT_BUILT, 1060062, "A general flange of this section kind is not built")        \
    X(GENFLG_ERR_BAD_SIZE, 1060063, "A size of the general flange is out of range")                    \
    X(GENFLG_ERR_EDGE_NOT_ON_TARGET, 1060064, "A bend edge does not bound a target face")

HOST_CODE_CONSTANTS(HOST_GENFLG_CODES);

#define GENFLG_TEXT_CHARS 257

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef char GENFLG_text_t[GENFLG_TEXT_CHARS];

typedef struct GENFLG_data_s {
    unsigned int feature; /* the feature read, 0 while creating */
    unsigned int body;    /* the target faces' body */
    int n_target_faces;
    unsigned int* target_faces; /* face objects (SM_alloc) */
    int n_shaping_faces;
    unsigned int* shaping_faces;
    int n_bend_edges;
    unsigned int* bend_edges;
    int n_spine;
    unsigned int* spine;
    int n_sections;
    unsigned int* sections;
    GENFLG_text_t tolerance;
    GENFLG_text_t thickness;
    GENFLG_text_t r_value;
    GENFLG_text_t extra_expression;
    int n_stations; /* the number of law triples (stations) */
    int reversible[2];
    int default_r;
    int kind; /* 0, 1, 2 or 4 */
    int option_word;
    int general_options[3];
    GENFLG_text_t start_text;
    host_law* start_law;
    int capacity;            /* entries of the station arrays */
    GENFLG_text_t* texts[3]; /* per station: radius, angle, length */
    host_law** laws[3];
    int* station_ids;
    int thickness_inferred;
    int no_spine;
    GENFLG_text_t min_sample_points;
    int side_flag;
    int curve_options[2];
    int bend_side; /* set by the target-face search */
    unsigned int direction; /* smart direction (kind 4) */
    int option_mask;
    int profiles[3]; /* curve-manager objects: bend edges, spine, sections */
} GENFLG_data_t;

/* Starts the data: empty for feature 0, else the feature's data. */
void GENFLG_init_general_flange(unsigned int feature, GENFLG_data_t* data);
void GENFLG_free_data(GENFLG_data_t* data);
/* Sizes the station arrays to n entries (new ones empty). */
void GENFLG_size_stations(GENFLG_data_t* data, int n);
/* The bend edges (each must bound the target face or a face of its body
 * beside it): the data's bend edges, its target faces (the faces the edges
 * bound on the target's body, the first target face first) and its bend
 * side (the side flag). Answers 0 or GENFLG_ERR_EDGE_NOT_ON_TARGET. */
int GENFLG_find_target_faces_from_bend(GENFLG_data_t* data, const unsigned int* edges, int n, unsigned int face,
                                       int side_flag);
/* Keeps the spine curves in the data; *non_g1 1 when two curves in a row
 * meet at an angle above the angle tolerance (or do not meet), else 0. */
void GENFLG__check_spine_tags(GENFLG_data_t* data, const unsigned int* curves, int n, int* non_g1);
/* A constant law of the text's value in the work part (a text that does
 * not evaluate gives no law). */
void GENFLG__create_constant_td_law(const char* text, host_law** law);
void GENFLG__free_td_law(host_law** law);
/* The law's kind (0 for a constant law or none, else its type) and its
 * values at the two ends. */
void GENFLG__ask_td_law_parms(const host_law* law, int* kind, double* start, double* end);
/* Makes the feature of the data on its body; retry 1 marks the second
 * attempt, made after the caller took the model back (built the same
 * way). Answers 0 or a code (nothing left). */
int GENFLG_create_general_flange(GENFLG_data_t* data, int retry, unsigned int* feature);
/* The feature's data into `data` (started). */
void GENFLG_ask_general_flange(unsigned int feature, GENFLG_data_t* data);
/* Gives the feature the data; the body follows at the next update, on
 * the data's first target face and bend edge when they differ from the
 * feature's (the edge must bound the face, both of the feature's body, the
 * plate behind the face of the feature's thickness). Answers 0 or a code
 * (nothing changed): FEAT_ERR_BAD_REFERENCE, GENFLG_ERR_EDGE_NOT_ON_TARGET,
 * GENFLG_ERR_BAD_SIZE among them. */
int GENFLG_edit_general_flange(const GENFLG_data_t* data, unsigned int feature);
int GENFLG_is_a_genflg_frec(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

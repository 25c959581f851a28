/* Section-analysis objects: objects of the class SSAO_c (entity type
 * HOST_TYPE_ANALYSIS, subtype HOST_SUBTYPE_SECTION_ANALYSIS) of a part that
 * cut faces with a family of parallel planes and keep the curves of the
 * cuts (their sections) for display.
 *
 * The family (the mode):
 *   SSAO_MODE_NONE     no family: no sections;
 *   SSAO_MODE_LINE     planes normal to the line, at distances along it
 *                      from the line's origin;
 *   SSAO_MODE_PROFILE  planes normal to each profile curve, at arc
 *                      lengths along it from its start;
 *   SSAO_MODE_PLANE    planes parallel to the plane, at distances from it
 *                      along its normal.
 * The planes lie at position + k * interval for every whole k. For the
 * line and the plane, those strictly inside the faces' extent along the
 * normal (their position limits) cut; a plane touching the faces only at
 * their ends would give their boundary instead of a section. For the
 * profile curves, those from 0 to the curve's length cut. Each plane that
 * meets the faces gives one section: the curves the kernel's plane section
 * makes (host/kernel/curves/plane_sections.h), in the object's part.
 *
 * Limits: the position limits are the faces' extent along the line or the
 * plane's normal (the kernel's tight extent, not an axis-aligned box), or
 * 0 and the longest profile curve's length; the interval limits are that
 * span divided by SSAO_MAX_SECTIONS, and the span.
 *
 * The parameter structure (SSAO_parms_t, 208 bytes) holds 28 members:
 *   1  line: its origin and unit direction, six doubles as bytes
 *   2  line set, 3 plane: its point and unit normal, six doubles as bytes,
 *   4  plane set, 5 profile curves set, 6 and 7 the profile curves,
 *   8, 9, 10, 12  display flags E, F, G, H: 0 (they shape a view display
 *      of the object itself, which this host does not draw; another value
 *      is refused),
 *   11 display flag C: the sections take the colour (member 25) when set,
 *      else they keep the colour their part gives new curves,
 *   13 display flag A: the sections are shown (else blanked),
 *   14 display flag J: the sections are drawn thick (width 1, else 0),
 *   15 set on a structure made from the interface's record,
 *   16 mode, 17 position, 19 interval,
 *   18, 20, 22, 24, 26 reserved option flags: 0 (a structure that sets
 *      one makes no object),
 *   21 display size D: 1 (as the flags E to H: another value is
 *      refused), 23 display value I: the
 *      font of the sections (1 to 7), 25 display value B: their colour
 *      (1 to 216),
 *   27 and 28 the faces cut.
 * Arrays that SSAO_ask_parms fills are SM_alloc'd for the caller.
 *
 * Methods take an object of the class SSAO_c; another raises
 * HOST_ERR_WRONG_CLASS. Setters check before they change anything: a line
 * that is no line, a plane that is no plane or datum plane, a face that is
 * no face, a position that is not finite, an interval not above 0 raise
 * HOST_ERR_BAD_ARGUMENT (HOST_ERR_WRONG_CLASS for an object of the wrong
 * type), as do a display size other than 1 and a display flag E to H
 * other than 0; the profile-curve setter answers 0 instead (curves refused), the
 * mode setter an error word (SSAO_MODE_ERR_*). Objects, their values and
 * sections are model state (undo marks take them back) and are saved with
 * their part (section "SSAO", ssao.cpp).
 */
#ifndef HOST_APPS_MACHINING_SSAO_SSAO_H
#define HOST_APPS_MACHINING_SSAO_SSAO_H

#include "host/base/services/class_descriptors.h"
#include "host/base/services/objects.h"

/* The entity type of analysis objects and the subtype of section-analysis
 * objects. */
#define HOST_TYPE_ANALYSIS            146
#define HOST_SUBTYPE_SECTION_ANALYSIS 1

#define SSAO_MODE_NONE    0
#define SSAO_MODE_LINE    1
#define SSAO_MODE_PROFILE 2
#define SSAO_MODE_PLANE   3

/* Error words of SSAO_set_mode. */
#define SSAO_MODE_ERR_UNKNOWN    1 /* no such mode */
#define SSAO_MODE_ERR_NO_LINE    2 /* the line mode without a line */
#define SSAO_MODE_ERR_NO_PROFILE 3 /* the profile mode without curves */
#define SSAO_MODE_ERR_NO_PLANE   4 /* the plane mode without a plane */

/* The interval limits are the span over this and the span. */
#define SSAO_MAX_SECTIONS 1000

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SSAO_parms_s {
    unsigned char line[48];     /* 1 */
    unsigned char line_set;     /* 2 */
    unsigned char plane[48];    /* 3 */
    unsigned char plane_set;    /* 4 */
    unsigned char profiles_set; /* 5 */
    int n_profiles;             /* 6 */
    unsigned int* profiles;     /* 7 */
    unsigned char disp_e;       /* 8 */
    unsigned char disp_f;       /* 9 */
    unsigned char disp_g;       /* 10 */
    unsigned char own_color;    /* 11: display flag C */
    unsigned char disp_h;       /* 12 */
    unsigned char shown;        /* 13: display flag A */
    unsigned char thick;        /* 14: display flag J */
    unsigned char from_record;  /* 15 */
    int mode;                   /* 16 */
    double position;            /* 17 */
    unsigned char option_18;    /* 18 */
    double interval;            /* 19 */
    unsigned char option_20;    /* 20 */
    double display_size;        /* 21: display size D */
    unsigned char option_22;    /* 22 */
    int font;                   /* 23: display value I */
    unsigned char option_24;    /* 24 */
    int color;                  /* 25: display value B */
    unsigned char option_26;    /* 26 */
    unsigned int* faces;        /* 27 */
    int n_faces;                /* 28 */
} SSAO_parms_t;

/* The class SSAO_c. */
OM_class_t SSAO_ask_class(void);
/* Defaults: no line, plane, curves or faces; mode none; position 0;
 * interval 10; shown, colour 6 of its own, font 1, thin, size 1. */
void SSAO_init_parm_struct(SSAO_parms_t* parms);
/* The class's creation function (its descriptor's): an object of the work
 * part from the structure (arrays copied), answered by its pointer; NULL,
 * with nothing made, when there is no work part or the structure holds a
 * value a setter would refuse, a reserved flag, or a mode without its
 * line, plane or curves. */
void* SSAO_create_object(const void* parms);
/* The object's values into the structure (member 15 cleared). */
void SSAO_ask_parms(unsigned int ssao, SSAO_parms_t* parms);
void SSAO_set_line(unsigned int ssao, unsigned int line);
void SSAO_set_plane(unsigned int ssao, unsigned int plane);
/* 1 when taken; 0, with nothing changed, for a count below 1, a null array
 * or an object that is no line, arc, conic or spline. */
int SSAO_set_profile_curves(unsigned int ssao, int count, const unsigned int* curves);
/* count 0 clears the faces. */
void SSAO_set_faces(unsigned int ssao, int count, const unsigned int* faces);
/* 0 when taken, else an error word (SSAO_MODE_ERR_*), nothing changed. */
int SSAO_set_mode(unsigned int ssao, int mode);
void SSAO_set_position(unsigned int ssao, double position);
void SSAO_set_interval(unsigned int ssao, double interval);
void SSAO_ask_position_limits(unsigned int ssao, double limits[2]);
void SSAO_ask_interval_limits(unsigned int ssao, double limits[2]);
/* Deletes the object's sections and makes them anew from its faces, at the
 * planes of its family whose positions lie from `from` to `to` (either
 * order). From then on every model update makes them again over that range
 * from the faces and profile curves as they are (the sections of an object
 * of another part are made in that part); the range is saved with the
 * object. */
void SSAO_create_sections(unsigned int ssao, double from, double to);
/* The sections: *n_sections, and per section the number of its curves
 * (*counts) and all curves section after section (*curves), SM_alloc'd
 * (NULL when none). */
void SSAO_ask_sections(unsigned int ssao, int* n_sections, int** counts, unsigned int** curves);

/* Display members: a setter applies the value to the sections. The size
 * and the flags E to H take their defaults only (size 1, flags 0): another
 * value raises HOST_ERR_BAD_ARGUMENT, nothing changed. */
int SSAO_ask_shown(unsigned int ssao);
void SSAO_set_shown(unsigned int ssao, int shown);
int SSAO_ask_color(unsigned int ssao);
void SSAO_set_color(unsigned int ssao, int color);
int SSAO_ask_own_color(unsigned int ssao);
void SSAO_set_own_color(unsigned int ssao, int own);
double SSAO_ask_display_size(unsigned int ssao);
void SSAO_set_display_size(unsigned int ssao, double size);
/* Flags E to H: which 0 to 3. */
int SSAO_ask_display_flag(unsigned int ssao, int which);
void SSAO_set_display_flag(unsigned int ssao, int which, int value);
int SSAO_ask_font(unsigned int ssao);
void SSAO_set_font(unsigned int ssao, int font);
int SSAO_ask_thick(unsigned int ssao);
void SSAO_set_thick(unsigned int ssao, int thick);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

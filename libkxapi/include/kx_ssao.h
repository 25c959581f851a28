/* Section-analysis objects: objects of the part that cut faces with a
 * family of parallel planes and keep the curves of the cuts (their
 * sections) for display. The family (mode): 0 none, 1 planes normal to the
 * line, 2 planes normal to each profile curve, 3 planes parallel to the
 * plane; the planes lie at position + k * interval (distances along the
 * line or the plane's normal, arc lengths along a profile curve). For the
 * line and the plane only the planes strictly inside the faces' extent
 * cut; for the profile curves those from 0 to the curve's length.
 * KX_SSAO_create_sections makes the sections of the planes whose positions
 * lie from the first value to the second (either order), in place of the
 * object's earlier sections.
 *
 * The caller's record (ssao_parms) is filled with defaults by
 * KX_SSAO_init_parms or with an object's values by KX_SSAO_ask_parms;
 * its arrays (profile curves, faces) are the caller's, freed with
 * KX_SSAO_free_parms. The line and the plane are six doubles each (a point
 * and a unit direction) as bytes; set them from curves and planes of the
 * part with KX_SSAO_set_line and KX_SSAO_set_plane. A record that holds a
 * value a setter refuses, a reserved option that is set, or a mode without
 * its line, plane or curves makes no object (875382).
 *
 * Display (ssao_disp_parms and the record's display fields): shown (A: the
 * sections are shown, else blanked), color (B: 1 to 216) and own_color
 * (C: the sections take color, else keep the colour their part gave
 * them), display_size (D), display flags E to H, font (I: 1 to 7), thick
 * (J). A, B, C, I and J go to its sections. D and E to H would shape a
 * view display of the object itself, which this system does not draw:
 * they take their defaults only (D 1, E to H 0); another value is refused
 * with 1105005 by KX_SSAO_set_disp_parms (nothing changed) and makes no
 * object at KX_SSAO_create (875382).
 *
 * Status codes: 1105000 not initialised; 1105004 and 1105005 for a null
 * record or output (by argument position); 1105012 creation without a work
 * part; 875381 an object that is no section-analysis object; 875382 no
 * object made; 875383 profile curves refused; 875384 mode refused
 * (KX_SSAO_CODES in kx_codes.h); the host's codes of a value it refuses.
 * KX_SSAO_ask_is_ssao answers by the object's subtype alone (1), without
 * the initialisation check. */
#ifndef KX_SSAO_H
#define KX_SSAO_H

#include "kx_codes.h"
#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ssao_parms_s {
    unsigned char line[48];          /* the line: point and unit direction */
    unsigned char line_set;
    unsigned char plane[48];         /* the plane: point and unit normal */
    unsigned char plane_set;
    unsigned char profiles_set;
    int n_profiles;
    tag* profiles;                   /* the profile curves */
    unsigned char shown;             /* A */
    int color;                       /* B */
    unsigned char own_color;         /* C */
    double display_size;             /* D */
    unsigned char display_flags[4];  /* E, F, G, H */
    int font;                        /* I */
    unsigned char thick;             /* J */
    int mode;                        /* 0 none, 1 line, 2 profile curves, 3 plane */
    double position;
    unsigned char option;            /* reserved: 0 */
    double interval;
    unsigned char options[4];        /* reserved: 0 */
    tag* faces;                      /* the faces cut */
    int n_faces;
} ssao_parms;

typedef struct ssao_disp_parms_s {
    unsigned char shown;     /* A */
    int color;               /* B */
    unsigned char own_color; /* C */
    double display_size;     /* D */
    unsigned char flag_e;    /* E */
    unsigned char flag_f;    /* F */
    unsigned char flag_g;    /* G */
    unsigned char flag_h;    /* H */
    int font;                /* I */
    unsigned char thick;     /* J */
} ssao_disp_parms;

#define KX_SSAO_MODE_NONE    0
#define KX_SSAO_MODE_LINE    1
#define KX_SSAO_MODE_PROFILE 2
#define KX_SSAO_MODE_PLANE   3

int KX_SSAO_init_parms(ssao_parms* parms);
int KX_SSAO_free_parms(ssao_parms* parms);
int KX_SSAO_ask_parms(tag ssao, ssao_parms* parms);
int KX_SSAO_create(ssao_parms* parms, tag* ssao);
int KX_SSAO_create_sections(tag ssao, double from, double to);
int KX_SSAO_set_line(tag ssao, tag line);
int KX_SSAO_set_plane(tag ssao, tag plane);
int KX_SSAO_set_profile_curves(tag ssao, int count, tag* curves);
int KX_SSAO_set_faces(tag ssao, int count, tag* faces);
int KX_SSAO_set_mode(tag ssao, int mode);
int KX_SSAO_set_position(tag ssao, double position);
int KX_SSAO_set_interval(tag ssao, double interval);
int KX_SSAO_ask_position_limits(tag ssao, double limits[2]);
int KX_SSAO_ask_interval_limits(tag ssao, double limits[2]);
int KX_SSAO_set_disp_parms(tag ssao, ssao_disp_parms* disp);
int KX_SSAO_ask_is_ssao(tag object, unsigned char* is_ssao);

#ifdef __cplusplus
}
#endif

#endif

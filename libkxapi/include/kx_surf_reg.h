/* Surface regions: features that hold a set of faces for manufacturing.
 * The caller passes a parameter holder whose member points to the
 * parameter record of the type; every record begins with the feature's
 * name (a C string or NULL; an ask hands out a new one that the caller
 * frees with KX_free). Types and the meaning of their 32-bit fields:
 *   1 seed (surf_reg_seed_parms): the set grows from the seed faces across
 *     edges where its faces meet their neighbours within the angle, taking
 *     a neighbour whose normal lies within the angle of its seed's normal;
 *   2 faces (surf_reg_faces_parms): faces of a body: all, planar or not;
 *   3 explicit (surf_reg_explicit_parms): the faces given;
 *   4 steep (surf_reg_steep_parms): the faces of a body whose normal's line
 *     makes more than the angle with Z (or at most it).
 * Fields marked reserved are 0 (another value is refused).
 *
 * KX_SURF_REG_create (type, holder, feature); KX_SURF_REG_edit (type,
 * holder, feature): the type must be the feature's; a name the library
 * refuses is dropped and the region keeps its name; KX_SURF_REG_ask_parms
 * (feature, type, holder) fills the holder with a new record that
 * KX_SURF_REG_free (type, holder) releases with the arrays and texts it
 * points to (not the name); KX_SURF_REG_ask_type (feature, type).
 *
 * Codes: 1105000 (create: not initialised), 1105012 (create: no work
 * part), 1105004 (an unknown type, a type that is not the feature's, an ask
 * of a feature that is no surface region), 1105005 (no holder or record,
 * an edit record without the fields its type needs, a seed angle that does
 * not evaluate to at least 1e-10, a reserved field not 0), 1105006 (an edit
 * of an object that is no surface region), 1925000 (a name refused at
 * creation), 1925002 (a steep mode other than 1), the host's codes.
 */
#ifndef KX_SURF_REG_H
#define KX_SURF_REG_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_SURF_REG_TYPE_SEED     1
#define KX_SURF_REG_TYPE_FACES    2
#define KX_SURF_REG_TYPE_EXPLICIT 3
#define KX_SURF_REG_TYPE_STEEP    4

/* The holder: its first member points to the type's parameter record. */
typedef struct surf_reg_parms_s {
    void* parms;
} surf_reg_parms;

typedef struct surf_reg_seed_parms_s {
    char* name;
    tag seed_1;            /* 32-bit: the body */
    tag* seed_faces;       /* the seed faces, of the body */
    int seed_count;        /* 32-bit: their count */
    int seed_4;            /* 32-bit: reserved */
    char* seed_expression; /* expression text: the angle in degrees */
    int seed_6;            /* 32-bit: reserved */
} surf_reg_seed_parms;

typedef struct surf_reg_faces_parms_s {
    char* name;
    tag body;        /* 32-bit: the body */
    int faces_value; /* 32-bit: 0 every face, 1 planar faces, 2 the others */
} surf_reg_faces_parms;

typedef struct surf_reg_explicit_parms_s {
    char* name;
    tag* explicit_faces; /* the faces */
    int explicit_count;  /* 32-bit: their count */
    int explicit_3;      /* 32-bit: reserved */
} surf_reg_explicit_parms;

typedef struct surf_reg_steep_parms_s {
    char* name;
    int steep_1;              /* 32-bit: the angle to Z, whole degrees, 1 to 89 */
    tag* steep_faces;         /* the first: a body or a face of it */
    int steep_count;          /* 32-bit: their count */
    unsigned char steep_flag; /* 1 the steeper faces, 0 the others */
    int steep_5;              /* 32-bit: reserved */
    int steep_mode;           /* 32-bit: 1 */
} surf_reg_steep_parms;

KXAPI int KX_SURF_REG_create(int type, surf_reg_parms* holder, tag* feature);
KXAPI int KX_SURF_REG_edit(int type, surf_reg_parms* holder, tag feature);
KXAPI int KX_SURF_REG_ask_parms(tag feature, int* type, surf_reg_parms* holder);
KXAPI int KX_SURF_REG_free(int type, surf_reg_parms* holder);
KXAPI int KX_SURF_REG_ask_type(tag feature, int* type);

#ifdef __cplusplus
}
#endif

#endif

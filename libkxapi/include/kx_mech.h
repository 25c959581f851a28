/* Mechanism entities through the old numbered entry points, and the
 * point-on-curve, gear and rack-and-pinion joints.
 *
 * Entity types: 85 mechanism, 86 joint, 87 link, 88 an entity on a joint
 * or between links (kx6051_), 89 a mechanism record, 90 a valued entity
 * between two links (uc6061), 97 an entity on a link (kx6071_), 98 a
 * connector (kx6081_), 99 a valued entity on a joint (uc6091).
 *
 * Joint subtypes: 3 revolute, 5 slider, 7 cylindrical, 9 screw, 11
 * universal, 13 spherical, 15 planar between two links; the even subtype
 * after each the same joint to the ground (no second link); 17 gear, 19
 * rack and pinion; 21 point on curve between links, 22 point on a curve in
 * no link, 23 point on curve to the ground. A joint's origin is its first
 * position, its axis runs from the first position to the second.
 *
 * The current mechanism: uc6001 makes a mechanism and makes it current,
 * kx6002_ makes an existing one current; every entity made here goes into
 * the current mechanism with the default colour of its kind, and joints
 * take their size from its defaults table.
 *
 * uc members: C strings; 1105000 when the session is not open; a host
 * error answers its code. uc6011 and the KX_MECH_ functions answer result
 * numbers of their own and catch no host error. kx members: every argument
 * by address, the error word last (0 done, 1 the entity is of a type not
 * accepted, and the function answers the type found; 2 a value out of
 * range or nothing found; further numbers where told); a host error is not
 * caught. A kx member given a null address makes no change and sets
 * error 2. */
#ifndef KX_MECH_H
#define KX_MECH_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* ---- Mechanisms ---- */
/* Makes a mechanism (name at most 131 characters) and makes it current:
 * gravity (0, -9814.56, 0) in a millimetre part, (0, -386.088, 0) in an
 * inch part; default colours 2, 7, 7, 7, 2, 7, 7 and the word 6; the first
 * thirteen doubles of the defaults table 1.0. */
KXAPI int uc6001(const char* name, tag* mechanism);
/* Makes the mechanism current, loading its defaults; answers its
 * mechanism word. */
KXAPI int kx6002_(tag* mechanism, int* error);
/* The number of links of the mechanism (none: error 2). */
KXAPI int kx6003_(tag* mechanism, int* error);
/* Flag, count, default word, the seven default colours (colours[7] set to
 * 0) and the nine sizes. */
KXAPI int kx6004_(tag* mechanism, int* flag, int* count, int* default_word, int colours[8], double sizes[9],
                  int* error);
/* The mechanism word of any mechanism entity (0: error 2). */
KXAPI int kx6005_(tag* entity, int* value, int* error);
KXAPI int kx6006_(tag* mechanism, double gravity[3], int* error);
/* Flag 0 or 1 (else error 2), count at least 0 (3), default word 0 or 1
 * (4), colours 1 to 15 (5), sizes at least 0 (6); the mechanism and, when
 * it is current, the defaults take them. */
KXAPI int kx6007_(tag* mechanism, int* flag, int* count, int* default_word, int colours[7], double sizes[9],
                  int* error);
KXAPI int kx6008_(tag* entity, int* value, int* error);
/* Logs the entity for deletion at the host's next update (on the update
 * list the caller has open); a tag of no live object is passed over. */
KXAPI void kx6009_(tag* entity);
/* Cycles the entities of the type (85, 86, 87, 88, 90, 97, 98, 99) from
 * *entity (NULL_TAG starts): of the current mechanism, NULL_TAG at the
 * end; mechanisms: every one of the part, the end gives error 1 with
 * *entity left as it was. Another type: error 1. */
KXAPI int kx6010_(tag* entity, int* type, int* error);

/* ---- Joints ---- */
/* Result: 0 made; 1 a subtype outside 3 to 16; 2 no first link or a link
 * that is not one; 3 no second link for an odd subtype; 4 no point or one
 * that is not a point. value: the screw's (subtypes 9, 10). */
KXAPI int uc6011(int subtype, const char* name, double value, tag link1, tag link2, tag point1, tag point2,
                 const double position1[3], const double position2[3], tag* joint);
/* Joint items 1 to 7 (else error 2): an answer above 2 is given as 2. */
KXAPI int kx6014_(tag* joint, int* item, int* error);
/* Item 1 to 4 of a joint: its kind (0 none, 1 a text, 2 a text with the
 * joint's value), its text (at most 200 characters; empty for kind 0)
 * and, for kind 2, the value. Answers 0, 1 not a joint, 2 a bad item. */
KXAPI int uc6015(tag joint, int item, int* kind, char text[201], double* value);
/* Stores the text of item 1 to 4 (at most 259 characters taken, 200
 * kept); item 2 also stores the value. Answers the error word: 1 not a
 * joint, 2 a bad item. */
KXAPI int uc6025(tag joint, int item, const char* text, int extra, double value);
KXAPI int kx6025_(tag* joint, int* item, const char* text, int* extra, double* value, int* error, int text_len);

/* ---- Links ---- */
/* A link of the objects (name at most 131 characters): 1 a count below
 * 1, 2 a NULL_TAG object, nothing made. */
KXAPI int uc6031(const char* name, int count, const tag* objects, tag* link);

/* Sets the joint's two points (objects of the point type, else error 1 and
 * the type found); regenerates the joint. */
KXAPI int kx6022_(tag* joint, tag* point1, tag* point2, int* error);
/* The link's numbers of bodies and of curves (its other objects). */
KXAPI int kx6035_(tag* link, int* bodies, int* curves, int* error);
/* The index-th (from 1) body (kind 1) or curve (kind 2) of the link; a kind
 * or index out of range gives error 2. */
KXAPI int kx6036_(tag* link, int* kind, int* index, tag* object, int* error);
/* The mechanism of an entity of type 90 (kx6062_, which also writes 2 into
 * value), 97 (kx6072_) or 99 (kx6092_), as the cycling asks it. */
KXAPI int kx6062_(tag* entity, int* value, int* error);
KXAPI int kx6072_(tag* entity, int* error);
KXAPI int kx6092_(tag* entity, int* error);

/* ---- Entities on joints and links ---- */
/* An entity of type 88 (kx6051_, kinds 1 to 5) or 98 (kx6081_, kinds 6 to
 * 8): a kind out of range gives error 1, a mode other than 1 or 2 error 2,
 * a mode the kind does not take error 3 (mode 1, on the joint, for kinds
 * 1, 2 and 6; mode 2, between link1 and link2, for kinds 3 to 5, 7 and 8),
 * a joint or link that the mode names and that is not one error 4. */
KXAPI int kx6051_(int* kind, int* mode, tag* joint, tag* link1, tag* link2, tag* entity, int* error);
KXAPI int kx6081_(int* kind, int* mode, tag* joint, tag* link1, tag* link2, tag* entity, int* error);
/* An entity of type 97 on a link: kind 0 to 2 (else error 2). */
KXAPI int kx6071_(tag* link, int* kind, tag* entity, int* error);

/* ---- Valued entities ---- */
/* Between two links: 1 not both links, 2 a kind other than 1, 3 a value
 * kind outside 1 to 3. Value kind 1 keeps number, 2 text (200 characters
 * kept), 3 further; value is kept last. */
KXAPI int uc6061(tag link1, tag link2, int kind, int value_kind, double number, const char* text, double further,
                 double value, tag* entity);
/* Value kind, number, text (kind 2; else empty), further (kind 3) and the
 * further word. 1 not of type 90. */
KXAPI int uc6063(tag entity, int* value_kind, double* number, char text[201], double* further, int* word);
/* Edits by value kind (1 to 3, else 3): 1 not of type 90. */
KXAPI int uc6066(tag entity, int value_kind, double number, const char* text, double further, int word,
                 double value);
/* On a joint: 1 a kind other than 2, 2 not a joint, 3 a bad value kind. */
KXAPI int uc6091(int kind, tag joint, int value_kind, double number, const char* text, double further,
                 double value, tag* entity);
KXAPI int uc6093(tag entity, int* value_kind, double* number, char text[201], double* further, int* word);
KXAPI int uc6096(tag entity, int value_kind, double number, const char* text, double further, double value);

/* ---- Further data of joints ---- */
/* The joint's origin and axis, its number of smart objects and its ratio
 * (gears and racks; else 0). */
KXAPI int kx6012_(tag* joint, double origin[3], double axis[3], int* smart_count, double* ratio, int* error);
/* Nine values: the two positions, the size, the screw's value, the ratio. */
KXAPI int kx6013_(tag* joint, double data[9], int* error);
/* The joint's mode word (a point on curve made with the flag: 2; else 0). */
KXAPI int kx6018_(tag* joint, int* error);
/* Sets the joint's two words (10000 each when made); a word below 0 gives
 * error 2. Regenerates the joint. */
KXAPI int kx6023_(tag* joint, int* word1, int* word2, int* error);

/* ---- Further data of links ---- */
/* The link's mechanism, number of objects, fixed word, mass and mass point. */
KXAPI int kx6032_(tag* link, tag* mechanism, int* objects, int* fixed, double* mass, tag* point, int* error);
/* Link items 1 to 6 (else error 2): 1 the mechanism, 2 the number of
 * objects, 3 of bodies, 4 of curves, 5 the fixed word, 6 the number of
 * joints on the link. */
KXAPI int kx6034_(tag* link, int* item, int* error);
KXAPI int kx6044_(tag* link, double* mass, int* error); /* the link's mass */
KXAPI int kx6045_(tag* link, int* error);               /* the number of joints on it */
/* Sets the mass (at least 0, else error 2) and the mass point (NULL_TAG or
 * a point, else error 1 and the type found). */
KXAPI int kx6046_(tag* link, double* mass, tag* point, int* error);
KXAPI int kx6047_(tag* link, int* error); /* the fixed word */
/* Sets the fixed word (0 or 1, else error 2); regenerates the link. */
KXAPI int kx6048_(tag* link, int* fixed, int* error);
/* The number of entities made on the link (by kx6051_, uc6061, kx6071_, kx6081_). */
KXAPI int kx6049_(tag* link, int* error);

/* ---- Further data of the entities on joints and links ---- */
/* Six values of an entity of type 88 (kx6052_ sets: each finite, else
 * error 2; kx6053_ reads them and answers the entity's mechanism) or of
 * type 98 (kx6084_ sets, kx6083_ reads). */
KXAPI int kx6052_(tag* entity, double values[6], int* error);
KXAPI int kx6053_(tag* entity, double values[6], int* error);
KXAPI int kx6084_(tag* entity, double values[6], int* error);
KXAPI int kx6083_(tag* entity, double values[6], int* error);
/* Moves an entity of type 88 (kx6055_) or 98 (kx6086_) to another joint
 * (mode 1) or pair of links (mode 2): each of its type, else error 1 and
 * the type found. Regenerates the entity. */
KXAPI int kx6055_(tag* entity, tag* joint, tag* link1, tag* link2, int* error);
KXAPI int kx6086_(tag* entity, tag* joint, tag* link1, tag* link2, int* error);
/* Kind, mode, and joint or links (refs[1] NULL_TAG for mode 1) of an
 * entity of type 98. */
KXAPI int kx6082_(tag* entity, int* subtype, int* mode, tag refs[2], int* error);
/* The value of an entity of type 97 of kind 1 (another kind: error 2);
 * kx6074_ sets it (finite, else error 2). */
KXAPI int kx6073_(tag* entity, double* value, int* error);
KXAPI int kx6074_(tag* entity, double* value, int* error);

/* ---- Point-on-curve and gear joints ---- */
/* curve: a curve or body, or a link itself; link: the second link or
 * NULL_TAG; flag non-zero: mode 2. Result 0 made, 1 no curve (NULL_TAG or
 * a tag of no live object), no position or no output, 2 a curve in no
 * link and no second link. */
KXAPI int KX_MECH_create_pt_curve_joint(tag curve, tag link, int flag, const double position[3], tag* joint);
/* Couples two joints: a revolute second joint (subtype 3, 4) makes a gear,
 * a slider (5, 6) a rack and pinion. Result 0 made; 1 or 2 the first or
 * second joint already coupled five times; 6 or 7 of an unsuitable
 * subtype or another mechanism (6 also for no position or no output).
 * position: the contact point; scratch is handed to the host's numbering
 * unchanged. */
KXAPI int KX_MECH_create_gear_joint(tag joint1, tag joint2, const double position[3], void* scratch, tag* gear);

KX_END_DECLS

#endif

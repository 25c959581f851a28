/* Mechanism entities: mechanisms (entity type 85), joints (86), links (87)
 * and the other mechanism entities (88 to 90, 97 to 99), each an object of
 * the work part with a row of its own (model state: undo takes it back;
 * saved with the part, section "MECH").
 *
 * Every mechanism entity but a mechanism belongs to a mechanism and answers
 * it (es8516_ and the per-type queries the numbered interface cycles with).
 * A mechanism keeps its settings as es8570_ made them, its gravity, two
 * settings of es8552_, the mechanism word (es8561_/es8562_, kept on every
 * mechanism entity), and its defaults (es8535_/es8525_: flag, count,
 * default word, eight default words, eighteen doubles).
 *
 * Joints (subtypes):
 *   3 revolute    4 revolute to the ground    5 slider    6 slider to the ground
 *   7 cylindrical 8 cylindrical to the ground 9 screw     10 screw to the ground
 *   11 universal  12 universal to the ground  13 spherical 14 spherical to the ground
 *   15 planar     16 planar to the ground
 *   17 gear       19 rack and pinion         21 point on curve between links
 *   22 point on curve, the curve in no link  23 point on curve to the ground
 * A joint has its first and second link (0: the ground), two points, two
 * positions (the first its origin; the axis runs from the first position to
 * the second, or along z when they meet), item texts of kinds 1 to 7, a
 * value (es8536_), a size, the value of screws, the ratio of gears and
 * racks, smart objects and a motion curve.
 *
 * Links hold their objects (bodies, curves), in the order added; an object
 * belongs to at most one link of a mechanism (es8708_ answers the first).
 *
 * The valued entities (types 90 and 99) keep a value kind (1 a double, 2 a
 * text of at most 200 characters, 3 a further value) with their value and a
 * further word; types 88, 97 and 98 keep a kind and a mode with the joint or
 * links they were made on.
 *
 * Checks: a null pointer raises HOST_ERR_NULL_ARGUMENT, a dead tag
 * HOST_ERR_DEAD_TAG, an entity of the wrong type MECH_ERR_WRONG_TYPE, a
 * value out of range MECH_ERR_BAD_VALUE, creating with no current work part
 * HOST_ERR_BAD_ARGUMENT, creating in mechanism 0 MECH_ERR_NO_MECHANISM; a
 * routine that raises changes nothing.
 *
 * Geometry (for gear ratios): MECH_point_line_distance is the distance of a
 * point from the line through an origin along a direction (a direction
 * shorter than 1e-10 makes the line a point); MECH_line_nearest_point the
 * point of the first line nearest the second line, answering 0 when the
 * lines are parallel (within 1e-10 of the sine of their angle) or a
 * direction is shorter than 1e-10, else 1.
 */
#ifndef HOST_APPS_MOTION_MECH_H
#define HOST_APPS_MOTION_MECH_H

#include "host/base/services/codes.h"

#define HOST_MECH_CODES(X)                                                                  \
    X(MECH_ERR_WRONG_TYPE, 3180001, "The object is not a mechanism entity of the right type") \
    X(MECH_ERR_BAD_VALUE, 3180002, "A value of the mechanism entity is out of range")        \
    X(MECH_ERR_NO_MECHANISM, 3180003, "There is no current mechanism")                      \
    X(MECH_ERR_NAME_TOO_LONG, 3180004, "The name of the mechanism entity is too long")
HOST_CODE_CONSTANTS(HOST_MECH_CODES);

#define MECH_MAX_NAME_CHARS  211
#define MECH_MAX_TEXT_CHARS  200
#define MECH_ITEMS           7
#define MECH_DEFAULT_WORDS   8
#define MECH_DEFAULT_DOUBLES 18

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The joint record es8670_ makes a joint from. */
typedef struct MECH_joint_record_s {
    int type;      /* 86 */
    int subtype;   /* see above */
    unsigned int mechanism;
    unsigned int links[2];
    int color;
    int default_word;
    int mode;      /* point on curve: 2 or 0 */
    int words[2];  /* 10000, 10000 */
    int serial[2]; /* the v1100_ value */
    double position[2][3];
    double orientation[2][9];
    double size;   /* from the defaults table */
    double value;  /* screws (subtypes 9, 10) */
    double ratio;  /* gears and racks */
    double origin[2][3]; /* es8602_: the origins of two joints */
    double axis[2][3];   /* es8602_: their axes */
    int subtypes[2];     /* es8602_: their subtypes */
    char name[MECH_MAX_NAME_CHARS + 1];
} MECH_joint_record_t;

/* ---- Mechanism entities in general ---- */
/* The next entity of the type in the part after *entity (0 starts; 0 at the end). */
void es0064_(const unsigned int* part, const int* type, unsigned int* entity);
/* Completes a created entity (its entity-store state becomes 3). */
void es0034_(const unsigned int* entity);
/* Puts a new entity into its mechanism: links counted by es8513_, joints
 * by the couplings of es8608_. */
void es8565_(const unsigned int* entity);
/* The mechanism of any mechanism entity (a mechanism answers itself). */
unsigned int es8516_(const unsigned int* entity);
void es8561_(const unsigned int* entity, const int* word); /* the mechanism word */
int es8562_(const unsigned int* entity);
void ES_write_color(unsigned int entity, int color); /* colour 1 to 15 */
/* A value kept on the entity (any mechanism entity but a mechanism). */
void es8536_(const unsigned int* entity, const double* value);
double es8518_(const unsigned int* entity);
/* The name an entity was made under (MECH_MAX_NAME_CHARS + 1 bytes). */
void MECH_ask_name(unsigned int entity, char name[MECH_MAX_NAME_CHARS + 1]);
/* A value code: 3 answers the next joint number of the work part; others 0.
 * The scratch area is not read. */
int v1100_(const int* code, void* scratch);

/* ---- Mechanisms ---- */
/* settings: eleven words (kind, state, two limits, colour, icon, mode,
 * solver, output, steps, reserved) and a scale. */
void es8570_(const char* name, const int settings[11], double scale, unsigned int* mechanism);
void es8534_(const unsigned int* mechanism, const double gravity[3]);
void MECH_ask_gravity(unsigned int mechanism, double gravity[3]);
void es8552_(const unsigned int* mechanism, const int* first, const int* second);
/* Defaults: flag 0 or 1, count at least 0, default word 0 or 1, words[8]
 * (the first seven colours 1 to 15), doubles[18] (sizes at least 0). */
void es8535_(const unsigned int* mechanism, const int* flag, const int* count, const int* default_word,
             const int words[8], const double doubles[18]);
void es8525_(const unsigned int* mechanism, int* flag, int* count, int* default_word, int words[8],
             double doubles[18]);
int es8513_(const unsigned int* mechanism); /* number of links */
void MECH_set_icon_scale(unsigned int mechanism, double scale);
void MECH_update_objects(unsigned int mechanism);
void MECH_set_angle_mode(unsigned int mechanism, int mode);
void MECH_ask_settings(unsigned int mechanism, int settings[11], double* scale, int* angle_mode);

/* ---- Joints ---- */
void es8670_(const MECH_joint_record_t* record, unsigned int* joint);
/* Links, the v1100_ value and the position (two copies). */
void es8671_(const unsigned int* joint, const unsigned int links[2], const int* serial, const double position[6]);
/* Origin, axis and subtype of two joints into the record's es8602_ fields. */
void es8602_(const unsigned int joints[2], MECH_joint_record_t* record);
/* Item 1 mechanism, 2 first link, 3 second link, 4 first point, 5 second
 * point, 6 number of smart objects, 7 motion curve, 8 couplers (gears and
 * racks coupling it). */
unsigned int es8608_(const unsigned int* joint, const int* item);
void es8635_(const unsigned int* joint, const unsigned int* point1, const unsigned int* point2);
/* Item texts, items 1 to 7 (a null text clears one): kind 0 none, 1 a
 * text, 2 the text of item 2, which goes with the joint's value (es8536_). */
void es8641_(const unsigned int* joint, const int* item, const char* text, const int* extra);
int es8611_(const unsigned int* joint, const int* item, char text[MECH_MAX_TEXT_CHARS + 1]);
void MECH_ask_joint(unsigned int joint, MECH_joint_record_t* record);
void KMC_set_smart_objects(unsigned int joint, int count, const unsigned int* objects);
void KMC_joint_set_motion_curve(unsigned int joint, unsigned int curve);

/* ---- Links ---- */
void es8770_(const char* name, unsigned int mechanism, unsigned int* link);
void es8772_(const unsigned int* link, const unsigned int* object);
/* The link of the current object's mechanism holding the object, or 0. */
unsigned int es8708_(const unsigned int* object);
/* Item 1 mechanism, 2 number of objects, 3 bodies, 4 curves, 5 the fixed
 * word, 6 the joints on it. */
unsigned int es8714_(const unsigned int* link, const int* item);
void MECH_ask_link_objects(unsigned int link, int* count, const unsigned int** objects);
/* The link's bodies (solid objects, es8765_ counts, es8760_ the index-th from
 * 1) and its other objects, curves (es8766_, es8761_); an index out of range
 * raises MECH_ERR_BAD_VALUE. */
int es8765_(const unsigned int* link);
int es8766_(const unsigned int* link);
unsigned int es8760_(const unsigned int* link, const int* index);
unsigned int es8761_(const unsigned int* link, const int* index);

/* ---- Other entities ---- */
/* Types 88 (es8870_, kinds 1 to 5), 98 (es9875_, kinds 6 to 8): kind, mode,
 * joint or links; 97 (es9775_, kinds 0 to 2): kind, link. The mode a kind
 * takes (MECH_mode_of_kind): 1, on a joint (refs[0]), for kinds 1, 2 and 6;
 * 2, between two links (refs[0], refs[1]), for kinds 3 to 5, 7 and 8; 0 for
 * any other kind. */
int MECH_mode_of_kind(int kind);
void es8870_(unsigned int mechanism, int kind, int mode, const unsigned int refs[2], unsigned int* entity);
void es9875_(unsigned int mechanism, int kind, int mode, const unsigned int refs[2], unsigned int* entity);
void es9775_(unsigned int mechanism, int kind, unsigned int link, unsigned int* entity);
/* Types 90 (es9070_, between two links) and 99 (es9975_, on a joint). */
void es9070_(unsigned int mechanism, int kind, unsigned int link1, unsigned int link2, unsigned int* entity);
void es9975_(unsigned int mechanism, int kind, unsigned int joint, unsigned int* entity);
/* Values of types 90 and 99: es9031_ text, es9032_ double, es9033_ further
 * value, es9034_ further word; each sets the value kind (but 9034). */
void es9031_(const unsigned int* entity, const char* text);
void es9032_(const unsigned int* entity, const double* value);
void es9033_(const unsigned int* entity, const double* value);
void es9034_(const unsigned int* entity, const int* word);
/* Value kind, double, text (MECH_MAX_TEXT_CHARS + 1), further value. */
int es9003_(const unsigned int* entity, double* value, char* text, double* further);
int es9004_(const unsigned int* entity); /* further word */
/* The mechanism of an entity of type 88, 90, 97, 98 or 99 (each of its own
 * type only). */
unsigned int es8803_(const unsigned int* entity);
unsigned int es9001_(const unsigned int* entity);
unsigned int es9720_(const unsigned int* entity);
unsigned int es9813_(const unsigned int* entity);
unsigned int es9902_(const unsigned int* entity);
/* Kind and mode of types 88, 97, 98 (mode 0 for 97). */
void MECH_ask_kind(unsigned int entity, int* kind, int* mode);

/* ---- Further data of joints, links and the other entities ---- */
/* A joint's nine values: its two positions, size, screw value, ratio. */
void es8604_(const unsigned int* joint, double data[9]);
/* The joint's two words (10000 each when made; each at least 0). */
void es8634_(const unsigned int* joint, const int words[2]);
void MECH_ask_joint_words(unsigned int joint, int words[2]);
double es8606_(const unsigned int* joint); /* the ratio of a gear or rack, else 0 */
int es8691_(const unsigned int* joint);    /* the mode word (point on curve: 2 or 0) */
/* A link's mass (at least 0, es8731_ / es8733_), mass point (an object of
 * the point type or 0, es8734_ / es8704_) and fixed word (0 or 1, es8622_ /
 * es8706_); es8794_ the number of joints on it, es8795_ the number of
 * entities of types 88, 90, 97 and 98 that name it. */
double es8731_(const unsigned int* link);
void es8733_(const unsigned int* link, const double* mass);
void es8734_(const unsigned int* link, const unsigned int* point);
unsigned int es8704_(const unsigned int* link);
void es8622_(const unsigned int* link, const int* fixed);
int es8706_(const unsigned int* link);
int es8794_(const unsigned int* link);
int es8795_(const unsigned int* link);
/* Six values of an entity of type 88 (es8801_ sets, es8802_ reads) or 98
 * (es9821_ sets, es9812_ reads); each finite. */
void es8801_(const unsigned int* entity, const double values[6]);
void es8802_(const unsigned int* entity, double values[6]);
void es9821_(const unsigned int* entity, const double values[6]);
void es9812_(const unsigned int* entity, double values[6]);
/* The joint or links an entity of type 88 (es8831_) or 98 (es9841_) is on,
 * as its mode names them (refs[1] unused for mode 1); es9811_ reads kind,
 * mode and references of type 98. */
void es8831_(const unsigned int* entity, const unsigned int refs[2]);
void es9841_(const unsigned int* entity, const unsigned int refs[2]);
void es9811_(const unsigned int* entity, int* kind, int* mode, unsigned int refs[2]);
/* The value of a link entity of type 97 (es9724_ reads, es9744_ sets). */
double es9724_(const unsigned int* entity);
void es9744_(const unsigned int* entity, const double* value);
/* The further word of an entity of type 99 only. */
int es9914_(const unsigned int* entity);
/* The joint an entity of type 99 was made on; a joint's smart objects
 * (*objects stays valid until the joint is next changed; null for none). */
unsigned int MECH_ask_driver_joint(unsigned int entity);
void MECH_ask_smart_objects(unsigned int joint, int* count, const unsigned int** objects);

/* ---- Geometry ---- */
double MECH_point_line_distance(const double point[3], const double origin[3], const double direction[3]);
int MECH_line_nearest_point(const double origin1[3], const double direction1[3], const double origin2[3],
                            const double direction2[3], double nearest[3]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

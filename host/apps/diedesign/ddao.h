/* Design-data objects: objects of the class DDAO_c (entity type 0,
 * subtype 0) of a part that hold the parameters of a die-design step and
 * answer a draw analysis of the faces they list.
 *
 * The record (DDAO_record_t) holds:
 *   value          the angle in degrees below which a face counts as
 *                  vertical (0 to 90; default 0.1);
 *   host_word      a word of the host's own, 0 from the interface;
 *   option         a word the object keeps;
 *   first_pair, second_pair  two ranges the object keeps ({0, 100} each);
 *   host_value     a value of the host's own, 1.0 from the interface;
 *   flag           a byte the object keeps;
 *   subject        the object's subject: an identifier that no other
 *                  design-data object of the part has (0: none); the
 *                  object refuses to take a negative one or one another
 *                  object of its part holds (DDAO_take_subject);
 *   host_flag_1, host_flag_2  set by the object: 1 while its first
 *                  (second) direction is set;
 *   direction_1 .. direction_4  unit vectors; direction_1 is the direction
 *                  of draw (it must be set); 2 to 4 may be zero (unset);
 *   mode           the object's mode, DDAO_MODE_* codes;
 *   kind           what the listed objects are, DDAO_KIND_* codes;
 *   objects, object_count  the faces and bodies analysed (face or body
 *                  objects of the object's part; a body stands for its
 *                  faces).
 * The creation function of the class (its descriptor's) makes an object
 * of the work part from a record; it answers NULL, making nothing, when
 * there is no work part, a code is unknown, a direction is neither zero
 * nor of unit length (direction_1 must be set), `value` lies outside 0 to
 * 90, a listed object is no face or body, or the subject is refused.
 * The third and fourth directions are kept from creation on.
 *
 * The draw analysis (DDAO_ask_result): for every face of the listed
 * objects (in their order, a body's faces in the kernel's order, each face
 * once), along direction_1 (the direction the die opens in), through the
 * kernel's measures (host/kernel/measure/draw_data.h). The draft angle at
 * a point of a face is the angle between the face and the direction's
 * line: asin |n . d| in degrees for the outward normal n (0 a wall along
 * the direction, 90 a face across it). A face's class (entry kind):
 *   DDAO_FACE_FLAT      every normal along the line (draft 90 within
 *                       1e-9 degrees), facing either way;
 *   DDAO_FACE_UNDERCUT  otherwise, some normal turns against the
 *                       direction (n . d < 0) at a draft of `value` or more:
 *                       the face hides behind material seen along it;
 *   DDAO_FACE_VERTICAL  otherwise, every draft below `value`;
 *   DDAO_FACE_DRAFTED   otherwise.
 * Entry doubles: [0] area, [1] least and [2] greatest draft angle in
 * degrees, [3..5] the centroid, [6] the face's depth along the direction
 * (its greatest height less its least); extra[0..2] the face's lowest
 * point; undercut_area the face's area when it is undercut, else 0.
 * The entry's word is the face's tag. The result: first_point the lowest
 * point of all faces along the direction (a vertex when one is as low;
 * null with no face); second_point null; result_word the number of
 * undercut faces; values [0] the total area, [1] the least draft of all
 * faces, [2] the total depth (greatest height of all faces less their
 * least). Faces and bodies that died since they were listed are skipped.
 * Arrays of the result come from SM_alloc; DDAO_free_result frees them.
 *
 * Methods take an object of the class DDAO_c; another raises
 * HOST_ERR_WRONG_CLASS. Setters check before they change anything (the
 * creation's rules) and raise HOST_ERR_BAD_ARGUMENT. Objects are model
 * state (undo marks take them back) and are saved with their part
 * (section "DDAO").
 */
#ifndef HOST_APPS_DIEDESIGN_DDAO_H
#define HOST_APPS_DIEDESIGN_DDAO_H

#include "host/base/services/class_descriptors.h"
#include "host/base/services/objects.h"

/* Kinds of listed objects (host codes). */
#define DDAO_KIND_NONE     0
#define DDAO_KIND_FACES    1
#define DDAO_KIND_BODIES   2
#define DDAO_KIND_RESERVED 3 /* taken by no caller's kind */
#define DDAO_KIND_SHEETS   4
#define DDAO_KIND_REGION   5
#define DDAO_KIND_MIXED    6
/* Modes (host codes). */
#define DDAO_MODE_NONE   0
#define DDAO_MODE_SINGLE 1
#define DDAO_MODE_TWO    2 /* taken by no caller's mode */
#define DDAO_MODE_BOTH   3

/* Face classes of the entries, in the kind codes (a caller reads them
 * through the kind map: 1 drafted, 2 vertical, 3 undercut, 4 flat). */
#define DDAO_FACE_DRAFTED  1
#define DDAO_FACE_VERTICAL 2
#define DDAO_FACE_UNDERCUT 4
#define DDAO_FACE_FLAT     5

#define DDAO_CLASS_NAME "DDAO_c"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct DDAO_record_s {
    double value;
    int host_word;
    int option;
    double first_pair[2];
    double second_pair[2];
    double host_value;
    unsigned char flag;
    int subject;
    unsigned char host_flag_1;
    double direction_1[3];
    unsigned char host_flag_2;
    double direction_2[3];
    double direction_3[3];
    double direction_4[3];
    int mode;
    int kind;
    unsigned int* objects;
    int object_count;
} DDAO_record_t;

typedef struct DDAO_entry_s {
    unsigned int word;
    int kind;
    double values[7];
    double extra[3];
    double undercut_area;
} DDAO_entry_t;

typedef struct DDAO_result_s {
    double* first_point;
    double* second_point;
    int entry_count;
    int result_word;
    double values[3];
    DDAO_entry_t* entries;
} DDAO_result_t;

OM_class_t DDAO_ask_class(void);
/* The class's creation function: the object's pointer, or NULL. */
void* DDAO_create_object(const void* record);
/* Deletes a design-data object (its parameters with it). */
void DDAO_delete_object(unsigned int ddao);

double DDAO_ask_value(unsigned int ddao);
void DDAO_set_value(unsigned int ddao, double value);
int DDAO_ask_host_word(unsigned int ddao);
void DDAO_set_host_word(unsigned int ddao, int word);
int DDAO_ask_option(unsigned int ddao);
void DDAO_set_option(unsigned int ddao, int option);
/* which 1 or 2 */
void DDAO_ask_pair(unsigned int ddao, int which, double pair[2]);
void DDAO_set_pair(unsigned int ddao, int which, const double pair[2]);
double DDAO_ask_host_value(unsigned int ddao);
void DDAO_set_host_value(unsigned int ddao, double value);
unsigned char DDAO_ask_flag(unsigned int ddao);
void DDAO_set_flag(unsigned int ddao, unsigned char flag);
int DDAO_ask_subject(unsigned int ddao);
/* 1 when the object took the subject, 0 when it refused it (unchanged). */
int DDAO_take_subject(unsigned int ddao, int subject);
/* which 1 or 2 */
unsigned char DDAO_ask_host_flag(unsigned int ddao, int which);
/* which 1 or 2: the first two directions. */
void DDAO_ask_direction(unsigned int ddao, int which, double direction[3]);
void DDAO_set_direction(unsigned int ddao, int which, const double direction[3]);
int DDAO_ask_mode(unsigned int ddao);
void DDAO_set_mode(unsigned int ddao, int mode);
int DDAO_ask_kind(unsigned int ddao);
int DDAO_ask_object_count(unsigned int ddao);
/* index from 0; 0 beyond the list */
unsigned int DDAO_ask_object(unsigned int ddao, int index);
/* The listed objects and their kind, together. */
void DDAO_set_objects(unsigned int ddao, int count, const unsigned int* objects, int kind);
/* 1 when the object would take every value of the record its setters set
 * (value, pairs, host value, the first two directions, mode, kind and
 * list), else 0; the subject aside. */
int DDAO_can_take(unsigned int ddao, const DDAO_record_t* record);
/* Fills the result (see above). */
void DDAO_ask_result(unsigned int ddao, DDAO_result_t* result);
/* Frees the result's arrays and sets them null. */
void DDAO_free_result(DDAO_result_t* result);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

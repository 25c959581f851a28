/* The manufacturing library of the host: the CAM session of a part, its
 * preference store, its OPT object (the table of object templates), its
 * library objects and the part's setup; the classes of manufacturing
 * objects in the object store.
 *
 * Classes (registered when the host library loads; find them with
 * OM_ask_class_of_name, host/base/services/objects.h). The tree:
 *
 *   object
 *     OM_tagged_object_c          manufacturing objects that have tags
 *       SETUP_c                   the part's setup
 *       PARAM_c                   parameter objects (templates are of it)
 *         OPR_c                   operations: MMCOP_c (mill), LMCOP_c (lathe),
 *                                 WEMCOP_c (wire EDM) beneath it
 *         NCGRP_c                 groups: NCTASK_c (programs), NCMCT_c
 *                                 (machine tools), NCMTHD_c (methods),
 *                                 NCGEOM_c (geometry) beneath it
 *       OPT_c                     the OPT object
 *       DBC_c                     library (database) objects; DBC_MOLD_c
 *       RSET_c                    result sets of library queries
 *       QRY_trans_c               query translators
 *       MOM_c                     output managers; MOM_TCL_c beneath it
 *       PATH_ud_entity_c          sets of user-defined events (cam_ude.h)
 *     CAM_untagged_object_c       manufacturing objects without tags, held
 *                                 by pointer only
 *       PATH_base_ude_c           user-defined events: PATH_ude_c beneath it
 *
 * Other objects of the store (bodies, curves, features ...) are not tagged
 * manufacturing objects: OM_is_subclass(their class, OM_tagged_object_c)
 * is false.
 *
 * Object pointers: the pointer of a tagged manufacturing object is the one
 * TAG_ask_pointer_of_tag answers for its tag; OM_ask_object_class and
 * OM_ask_object_tag answer its class and tag. An untagged object has a
 * pointer of the same kind whose tag is 0: OM_ask_object_class answers its
 * class, OM_ask_object_tag raises for it. Pointers stay valid while their
 * objects live (undo included: an object that an undo brings back has its
 * pointer of before).
 *
 * The session: one per part, made by CAM_session_init in the work part.
 * CAM_session_ask_current answers the work part's session. A session holds
 * its preferences (CP_ask_* / CP_set_*), its current OPT object, its
 * library objects, the names of its template files and configuration file,
 * and the counters of default names. The part's setup (SETUP_c) is made
 * with the session from the template set's default setup (its type
 * "setup"): SETUP_c "SETUP" with four roots (NCTASK_c "NC_PROGRAM",
 * NCMCT_c "GENERIC_MACHINE", NCMTHD_c "METHOD", NCGEOM_c "GEOMETRY"), each
 * holding its null group (of the root's class, named and subtyped
 * "NONE"); each object takes the values of the type's template of its
 * class and subtype when there is one. Session, preferences, OPT table and
 * setup are saved with the part (section "CAMS") and rolled back by undo.
 *
 * Errors: routines raise with ERROR_raise (host/base/services/error.h):
 *   CAM_ERR_NO_SESSION (1345004)   no session in the work part where one is
 *                                  needed (the CP_ routines, OPT_c creation);
 *   CAM_ERR_SESSION_EXISTS         CAM_session_init in a part that has one;
 *   PART_ERR_NO_WORK_PART (no work part), HOST_ERR_NULL_ARGUMENT (a null
 *   pointer that the routine needs), HOST_ERR_BAD_ARGUMENT (a value out of
 *   range), HOST_ERR_WRONG_CLASS (an object of another class),
 *   HOST_ERR_DEAD_TAG (a pointer or tag of no live object).
 *
 * OPT text (the template files, "*.opt"): lines; '#' begins a comment to
 * the end of the line; blank lines are skipped; words are separated by
 * blanks; a value may be written in double quotes (no escapes).
 *
 *     TYPE <type name>                       begins a type
 *       TEMPLATE <class name> <subtype name> begins a template of the type:
 *                                            class one of SETUP_c, OPR_c,
 *                                            NCTASK_c, NCMCT_c, NCMTHD_c,
 *                                            NCGEOM_c or a class beneath
 *         MAKES <class name>                 (optional) the class of the
 *                                            objects the template makes,
 *                                            the template's class by default
 *         INT <name> <integer>               default values of parameters
 *         REAL <name> <number>
 *         TEXT <name> <text>
 *         GROUP <class> <subtype> <name>     a SETUP_c template only: a
 *                                            starting group of the setups
 *                                            made from it (cam_setup.h)
 *       END                                  ends the template
 *     END                                    ends the type
 *
 * Names are 1 to 30 characters of letters, digits, '_' and '-'; a type
 * name is unique in a table and a (class, subtype) pair unique in a type; a
 * parameter name unique in its template. A table holds at most 256 types,
 * a type at most 1,024 templates, a template at most 256 parameters and
 * 64 GROUP lines (their names unique in it without regard to case); a text
 * is at most 131,072 bytes. Anything else does not parse:
 * CAM_ERR_BAD_OPT_TEXT.
 *
 * Each template is a PARAM_c object (tagged, in the part) holding its
 * class, subtype and default values.
 *
 * Template sets: a set named N is the OPT file <dir>/N.opt, <dir> the
 * directory of the shipped templates (share/kx/cam beside the host
 * library, or KX_CAM_TEMPLATE_DIR when set); a name holding a '/' is a
 * path: N.opt as given. The shipped set "cam_general" has the types
 * "setup" (the setup's templates: "SETUP" the session's own; "milling",
 * "drilling" and "mill_and_drill" with starting groups), "mill_planar"
 * (planar and face milling operations, program, methods, geometry groups,
 * tools), "drill" and
 * "user_defined". A new session's post-processor, shop-documentation and
 * CLSF template files and configuration file are post_templates.dat,
 * shop_doc_templates.dat, clsf_templates.dat and cam_config.dat there.
 *
 * Template-key files (post-processor, CLSF, shop-documentation templates):
 * text whose lines "[key]" begin sections; a key is 1 to 63 characters
 * other than '[', ']' and blanks; other lines belong to the section above.
 * A file with a line that begins with '[' but is no key, or text before
 * the first key other than comments ('#') and blank lines, is refused.
 */
#ifndef HOST_APPS_MACHINING_CAM_H
#define HOST_APPS_MACHINING_CAM_H

#include <stddef.h>

#include "host/base/services/codes.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

/* The host's manufacturing codes. */
#define HOST_MACHINING_CODES(X)                                                              \
    X(CAM_ERR_BAD_OPT_TEXT, 1340001, "The template text does not parse")                     \
    X(CAM_ERR_SESSION_EXISTS, 1340002, "The part has a manufacturing session already")       \
    X(CAM_ERR_NO_TEMPLATE_FILE, 1340003, "The template file cannot be read")                 \
    X(CAM_ERR_BAD_TEMPLATE_KEYS, 1340004, "The template file's keys do not parse")           \
    X(CAM_ERR_TYPE_EXISTS, 1340005, "The template file's type is in the table already")
HOST_CODE_CONSTANTS(HOST_MACHINING_CODES);
/* Raised without a text of the host's (the interface's band has it). */
#define HOST_MACHINING_BARE_CODES(X) X(CAM_ERR_NO_SESSION, 1345004)
HOST_BARE_CODE_CONSTANTS(HOST_MACHINING_BARE_CODES);

/* Size of a default-name buffer (CAM_ask_default_name). */
#define CAM_DEFAULT_NAME_SIZE 64
/* Longest template-set name (CP_set_template_set_used). */
#define CAM_TEMPLATE_SET_MAX 1024

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A part's manufacturing session (host-owned; valid while it lives). */
typedef struct CAM_session_s* CAM_session_t;

/* ---- Sessions ---------------------------------------------------------- */

/* The work part's session; NULL when the work part has none or there is no
 * work part. Changes nothing. */
CAM_session_t CAM_session_ask_current(void);
/* Makes the work part's session with the default template set: the
 * preferences at their defaults, the OPT object loaded from the shipped
 * templates, the library objects, and the part's setup. Raises
 * PART_ERR_NO_WORK_PART (no work part), CAM_ERR_SESSION_EXISTS. */
void CAM_session_init(void);
/* Re-initialisation, first step: the session's OPT object is reloaded
 * from its template set's file (the template_set_used preference, the
 * shipped "cam_general" when empty; see the template sets below); an OPT
 * object is made when the session has none. Raises HOST_ERR_NULL_ARGUMENT
 * for a null session, CAM_ERR_NO_SESSION for a handle of no session,
 * CAM_ERR_NO_TEMPLATE_FILE / CAM_ERR_BAD_OPT_TEXT for a set that cannot be
 * read, changing nothing. */
void CAM_session_reinit(CAM_session_t session);
/* Re-initialisation, second step: `text` names a template set: the
 * session takes it as its template set and reloads its OPT object from it
 * ("" changes nothing). At most CAM_TEMPLATE_SET_MAX characters, else
 * HOST_ERR_BAD_ARGUMENT. Raises as CAM_session_reinit, and
 * HOST_ERR_NULL_ARGUMENT for a null text; nothing changes on a raise. */
void CAM_session_reinit_with(CAM_session_t session, const char* text);
/* The session's current OPT object (its pointer), NULL for none. */
void* CAM_session_ask_opt(CAM_session_t session);
/* The session's library object of a class name: "LIBRARY_TOOL",
 * "LIBRARY_MACHINE", "LIBRARY_TOOL_MATERIAL", "LIBRARY_PART_MATERIAL",
 * "LIBRARY_FEEDS_SPEEDS" (a DBC_c object's pointer, owned by the session;
 * its entries are empty); NULL for another name, a null name or a null
 * session. Changes nothing. */
void* CAM_session_ask_library_object(CAM_session_t session, const char* class_name);
/* The session's file names: the post-processor, shop-documentation and
 * CLSF template files and the configuration file. Texts the session owns
 * (valid until the session's next change; never NULL for a live session);
 * NULL for a null session. */
const char* CAM_session_ask_post_template(CAM_session_t session);
const char* CAM_session_ask_doc_template(CAM_session_t session);
const char* CAM_session_ask_clsf_template(CAM_session_t session);
const char* CAM_session_ask_config_file(CAM_session_t session);

/* The part's setup: the tag of the work part's SETUP_c object, 0 for none
 * (no work part, no session). Changes nothing. */
unsigned int SETUP_ask_current_setup(void);

/* A default name for a new object of `cls` and `subtype` in the work
 * part's session, written into `name` (CAM_DEFAULT_NAME_SIZE bytes): the
 * subtype in capitals (the class's name without "_c" for an empty or null
 * subtype), then "_1", "_2" ... : the first of them that no live
 * manufacturing object of the part bears. Changes nothing. Raises
 * HOST_ERR_NULL_ARGUMENT (null name), CAM_ERR_NO_SESSION. */
void CAM_ask_default_name(OM_class_t cls, const char* subtype, char* name);

/* ---- Objects ------------------------------------------------------------ */

/* The class of an object by pointer (tagged or untagged). Raises
 * HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG (no live object). */
OM_class_t OM_ask_object_class(const void* object);
/* The tag of an object by pointer. Raises HOST_ERR_NULL_ARGUMENT,
 * HOST_ERR_DEAD_TAG (no live tagged object: an untagged one included). */
unsigned int OM_ask_object_tag(const void* object);

/* A template (PARAM_c object, by pointer) makes a new object of its MAKES
 * class named `name` in the work part (capitals as given) and answers its
 * pointer. The object is tagged or, for an untagged class, untagged (held
 * by pointer only: not saved with the part; an undo to a mark set before
 * it takes it away). A name is 1 to 30 characters that an object name may
 * have, else HOST_ERR_BAD_ARGUMENT. Raises HOST_ERR_NULL_ARGUMENT,
 * HOST_ERR_WRONG_CLASS (no template), CAM_ERR_NO_SESSION. */
void* PARAM_create_object(void* template_object, const char* name);
/* Gives a manufacturing object its type and subtype names (copied; at
 * most 4,096 characters each, else HOST_ERR_BAD_ARGUMENT). */
void CAM_object_set_type_names(void* object, const char* type_name, const char* subtype_name);
/* Records the template an object was made from. */
void CAM_object_set_template(void* object, void* template_object);
/* Initialises an object from its template: it takes the template's
 * parameter values. Raises HOST_ERR_BAD_ARGUMENT when it has no template. */
void CAM_object_init_from_template(void* object);

/* ---- OPT objects -------------------------------------------------------- */

/* Parameters of OM_ask_class_descriptor(OPT_c)->create: the new OPT object
 * becomes the current one of `session` (NULL: the work part's session;
 * CAM_ERR_NO_SESSION when there is none). create(NULL) is the same as a
 * null session. The new table is empty. */
typedef struct OPT_create_parms_s {
    CAM_session_t session;
} OPT_create_parms_t;

/* Loads the OPT object's table from `text` (the OPT text above): the
 * table's templates are replaced by the text's. Answers 1 on success; 0
 * when the text does not parse (CAM_ERR_BAD_OPT_TEXT) or an argument is
 * null (HOST_ERR_NULL_ARGUMENT): the table stays as it was and
 * ERROR_ask_failure_code answers the code. Nothing is raised. */
int OPT_load(void* opt, const char* text);
/* The type names in table order: *count and an array of *count texts (the
 * array and each text a block to free with CMEM_private_delete_object;
 * NULL for none). */
void OPT_ask_types(void* opt, int* count, char*** names);
/* The subtype names of the type at `type_index` (0-based, in the order of
 * OPT_ask_types) whose templates are of class `cls` (exactly), in the
 * type's order; blocks as for OPT_ask_types. Raises HOST_ERR_BAD_ARGUMENT
 * for an index out of range. */
void OPT_ask_subtypes(void* opt, int type_index, OM_class_t cls, int* count, char*** names);
/* Adds the types of the template file <directory>/<base>.opt to the table
 * (directory "" is the current directory). Answers 0, or a code with the
 * table as it was: CAM_ERR_NO_TEMPLATE_FILE (no such file or unreadable),
 * CAM_ERR_BAD_OPT_TEXT, CAM_ERR_TYPE_EXISTS (a type already in the table);
 * HOST_ERR_NULL_ARGUMENT. Nothing is raised. */
int OPT_add_type(void* opt, const char* directory, const char* base);
/* The tag of the template for (type name, subtype name, class), the class
 * exactly; 0 for none (null names included). Changes nothing. */
unsigned int OPT_ask_template(void* opt, const char* type_name, const char* subtype_name, OM_class_t cls);
/* The keys of a template-key file, in file order: *count and an array of
 * *count texts (free with OPT_free_template_keys; NULL for none). A file
 * that cannot be read raises CAM_ERR_NO_TEMPLATE_FILE; keys that do not
 * parse CAM_ERR_BAD_TEMPLATE_KEYS. */
void OPT_ask_template_keys(const char* file_name, int* count, char*** keys);
void OPT_free_template_keys(int count, char** keys);

/* Frees one block of the manufacturing library's allocator (cam_path.h)
 * or of its private lists (OPT_ask_types, OPT_ask_subtypes); `line` and
 * `module` name the caller. NULL does nothing. */
void CMEM_private_delete_object(void* block, int line, const char* module);

/* ---- Preferences of the work part's session -------------------------------
 * Each raises CAM_ERR_NO_SESSION without a session. Logical preferences
 * answer 0 or 1 and take 0 (false) or any other value (true). Colours are
 * 1 to 216 and types (display types of geometry) 0 to 3, else
 * HOST_ERR_BAD_ARGUMENT; other integers are taken as given. */
#define CAM_PREFERENCES_INT(X)                                                                        \
    X(blank_geom_color) X(blank_geom_type) X(check_geom_color) X(check_geom_type)                     \
    X(clearance_geom_color) X(clsf_decimal_place) X(CLSF_type) X(cutArea_geom_color)                  \
    X(cutArea_geom_type) X(drive_geom_color) X(info_csys) X(McsLinkToRcs) X(McsStat)                  \
    X(part_geom_color) X(part_geom_type) X(RcsDispStat) X(RcsMapStat) X(RcsStat) X(trim_geom_color) \
    X(uncut_geom_color) X(visible_scrollable_items)
#define CAM_PREFERENCES_LOGICAL(X)                                                                        \
    X(if_clsf_replay_advanced) X(if_clsf_replay_refresh) X(if_clsf_replay_vericut) X(if_collect_instances) \
    X(if_create_tool_lib_entry) X(if_delete_param_set) X(if_generate_instance) X(parent_display)          \
    X(if_pause_aft_path) X(if_refresh_bef_path) X(if_show_edited_status) X(if_show_standard_type)         \
    X(if_show_template_type) X(if_show_tool_name) X(template_tool) X(if_transform_toolpath)               \
    X(if_unlink_instance) X(use_customized_interface)

#define CAM_PREFERENCE_DECLARE(name) \
    int CP_ask_##name(void);         \
    void CP_set_##name(int value);
CAM_PREFERENCES_INT(CAM_PREFERENCE_DECLARE)
CAM_PREFERENCES_LOGICAL(CAM_PREFERENCE_DECLARE)
#undef CAM_PREFERENCE_DECLARE

/* The listing mode: tool paths listed as macros only, as tool path only. */
int CP_ask_macro_only(void);
int CP_ask_toolpath_only(void);
/* Sets both from the bytes pointed to (0 false, else true). Raises
 * HOST_ERR_NULL_ARGUMENT for a null pointer. */
void CP_set_toolpath_listing_mode(const unsigned char* macro_only, const unsigned char* toolpath_only);
/* The reference coordinate system: origin (3) and orientation (9, rows the
 * X, Y and Z axes). The setter takes any numbers (no check of the matrix).
 * Raise HOST_ERR_NULL_ARGUMENT for a null array. */
void CP_ask_Rcs(double origin[3], double matrix[9]);
void CP_set_Rcs(const double origin[3], const double matrix[9]);
/* The template set's name: writes at most size - 1 characters and a NUL
 * into buffer (size >= 1) and answers 1 when a template set is in use (a
 * name that is not empty), else 0 with "" written. Raises
 * HOST_ERR_NULL_ARGUMENT, HOST_ERR_BAD_ARGUMENT (size < 1). */
int CP_ask_template_set_used(char* buffer, int size);
/* Sets the name ("" none); longer than CAM_TEMPLATE_SET_MAX characters:
 * HOST_ERR_BAD_ARGUMENT. */
void CP_set_template_set_used(const char* name);

/* ---- Groups ---------------------------------------------------------------
 * The part's programs, machine tools, methods and geometry stand in four
 * hierarchies under the setup's roots (NC_PROGRAM, GENERIC_MACHINE, METHOD,
 * GEOMETRY). Each group (NCGRP_c) belongs to the hierarchy of its class
 * and has one parent: a group of that hierarchy, or the setup for a root;
 * its members are ordered. An operation (OPR_c) stands in all four: it
 * has one parent group in each view, and placing it in one view leaves the
 * other three as they are. Groups and operations are parameter objects
 * (their classes are beneath PARAM_c). A new group or operation has no
 * parent until it is placed. Every change is undone with the model and
 * saved with the part (section "CAMS").
 *
 * The routines take objects by pointer (TAG_ask_pointer_of_tag) and raise
 * HOST_ERR_NULL_ARGUMENT for a null pointer they need, HOST_ERR_DEAD_TAG for
 * a pointer of no live object and HOST_ERR_WRONG_CLASS for an object of
 * another class than they say. */

/* The views of an operation, in the order its parents are kept: the
 * program view (NCTASK_c groups), the method view (NCMTHD_c), the geometry
 * view (NCGEOM_c) and the machine-tool view (NCMCT_c). */
#define CAM_VIEW_PROGRAM 0
#define CAM_VIEW_METHOD 1
#define CAM_VIEW_GEOMETRY 2
#define CAM_VIEW_MACHINE_TOOL 3
#define CAM_VIEW_COUNT 4

/* Why a group takes an object or not (NCGRP_can_accept). */
#define NCGRP_ACCEPTED 0      /* the group takes the object */
#define NCGRP_NOT_A_GROUP 1   /* the target is no group */
#define NCGRP_WRONG_KIND 2    /* the hierarchy takes no object of its class */
#define NCGRP_UNDER_ITSELF 3  /* the object is the group or one above it */
#define NCGRP_ROOT 4          /* the object is a root of the setup */
#define NCGRP_OTHER_PART 5    /* the object is of another part */
/* Size of the text of the record below, its NUL included. */
#define NCGRP_DETAIL_TEXT_SIZE 133

/* What NCGRP_can_accept writes through its detail pointer: the reason code
 * above and a line of text for the user ("" when accepted). */
typedef struct NCGRP_accept_detail_s {
    int reason;
    char text[NCGRP_DETAIL_TEXT_SIZE];
} NCGRP_accept_detail_t;

/* The view of a group's hierarchy (CAM_VIEW_*), by its class. Raises
 * HOST_ERR_WRONG_CLASS for an object that is no group. */
int NCGRP_ask_view(const void* group);
/* The first object below the group (its members, their members ...: depth
 * first, a member before its own members, in member order) whose name is
 * `name` without regard to case; NULL for none. The group itself is not
 * looked at. Raises HOST_ERR_WRONG_CLASS for an object that is no group.
 * Changes nothing. */
void* NCGRP_ask_object_of_name(const void* group, const char* name);
/* The root of the group's hierarchy that the group stands under (the
 * group itself for a root): following parents up to the setup. NULL when
 * the chain of parents does not reach the setup (a group not placed yet,
 * or placed under such a group). Raises HOST_ERR_WRONG_CLASS for an object
 * that is no group. Changes nothing. */
void* NCGRP_ask_root(const void* group);
/* 1 when `group` takes `object` as a member, else 0; changes nothing but
 * the detail. A program group takes program groups and operations, a
 * method group method groups and operations, a machine-tool group
 * machine-tool groups and operations, a geometry group geometry groups and
 * operations; never an object of another part, a root of the setup, the
 * group itself or a group above it. A non-null `detail` is an
 * NCGRP_accept_detail_t* that receives the reason. Both objects must be
 * live manufacturing objects (a target that is no group answers 0 with
 * NCGRP_NOT_A_GROUP). */
int NCGRP_can_accept(const void* group, const void* object, void* detail);
/* The direct members of a manufacturing object in their order (an
 * operation and a template have none; the setup's are its roots): *count
 * and a new array of *count object pointers, NULL for none. The array is
 * the caller's, a block of the library's allocator (pool 1) freed with
 * CMEM_private_delete_object; it does not follow later changes. Members
 * that are no longer alive are left out. */
void NCGRP_ask_members(const void* object, int* count, void*** members);
/* Places an object in a hierarchy. code 2: the object becomes the last
 * member of the group `target` (`group` is not looked at). code 0 or 1:
 * the object goes just before (0) or just after (1) the member `target` of
 * the group `group`. The view is the hierarchy of that group; the object
 * leaves its parent in that view (an operation keeps its parents in the
 * other views). Answers 1 when done (an object placed beside itself stays
 * where it is), or 0 with nothing changed when the group does not take the
 * object (NCGRP_can_accept) or `target` is no member of `group`. Raises
 * HOST_ERR_BAD_ARGUMENT for another code, HOST_ERR_NULL_ARGUMENT for a
 * null object or target, or a null group with code 0 or 1. */
int PARAM_place(void* object, void* target, int code, void* group);
/* The operation's parent group in a view (CAM_VIEW_*); NULL when it has
 * none there. Raises HOST_ERR_WRONG_CLASS for an object that is no
 * operation, HOST_ERR_BAD_ARGUMENT for another view. Changes nothing. */
void* OPR_ask_parent_in_view(const void* oper, int view);
/* The setup's root of a view (CAM_VIEW_*): the root group of that
 * hierarchy; NULL when the setup has none. Raises HOST_ERR_WRONG_CLASS for
 * an object that is no setup, HOST_ERR_BAD_ARGUMENT for another view. */
void* SETUP_ask_root(const void* setup, int view);

/* ---- Operations -------------------------------------------------------------
 * An operation (OPR_c and the classes beneath it) is an object of entity
 * type CAM_OPERATION_TYPE (RM_ask_entity_type). Beside its parents in the
 * four views (above) it keeps its tool path (cam_path.h), three states, a
 * self-IPW flag (the operation cuts its own in-process workpiece) and its
 * part bodies (the solid bodies its gouge check measures against); all of
 * them are saved with the part (sections "CAMS" and "CAMP") and undone with
 * the model. The routines take the operation by pointer and raise
 * HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG (no live object) and
 * HOST_ERR_WRONG_CLASS (an object that is no operation).
 *
 * Type numbers and machining modes, by the subtype of the template the
 * operation was made from:
 *
 *   subtype            type   mode
 *   PLANAR_MILL         110    1     modes: 1 milling (planar and face),
 *   PLANAR_PROFILE      111    1            2 hole making (drilling and
 *   FACE_MILLING        120    1            tapping), 3 turning, 4 wire
 *   FACE_MILLING_AREA   121    1            EDM, 5 user-defined (a path
 *   SPOT_DRILLING       210    2            computed by a user routine);
 *   DRILLING            211    2            0 none
 *   PECK_DRILLING       212    2
 *   TAPPING             213    2
 *   USER_DEFINED        900    5
 *   DRIVE_PATH          901    5
 *   any other subtype     0    by class: 3 for LMCOP_c, 4 for WEMCOP_c,
 *                              0 for the others
 *
 * States (OPR_is_*): 1 or 0.
 *   generated            the operation has a tool path (events in it);
 *   edited since         a parameter changed or the operation was placed
 *   generated            after its path was last generated (changes while
 *                        it has no path do not count);
 *   output since         OPR_mark_output was called after its path was
 *   generated            last generated.
 * A generation (CAM_OPER_generate_path) clears the last two; deleting the
 * path (OPR_delete_tool_path) clears all three.
 *
 * User-defined operations: an operation whose TEXT parameter "user_exit"
 * is not empty (the template USER_DEFINED of the type user_defined has
 * "udop") is generated by its user routine: CAM_OPER_generate_path loads
 * the library that "user_exit" names and calls the entry that TEXT
 * "user_entry" names ("udop_exit" when it has none or an empty one) through
 * the user-exit runner as
 *     void entry(char* param, int* retcode, int param_length)
 * once, with a user-exit parameter whose pointer
 * (CAM_EXIT_ask_ptr_from_param) is the UDOP_t of the run: its operation
 * (UDOP_ask_oper_of_kx_udop) and purpose (UDOP_ask_purpose_of_kx_udop,
 * UDOP_PURPOSE_*). The events the routine outputs to the operation's path
 * (MF_output_event, the interface's tool-path builders with the operation
 * as the path) make the new path. The old path is deleted first; a
 * negative *retcode (CAM_ERR_USER_OPERATION_FAILED) or a raise leaves the path
 * as it was.
 *
 * Generators (CAM_OPER_generate_path, PARAM_generate): an operation that is
 * not user-defined is generated by the generator of its type, on the
 * values it has or inherits (its tool from its machine-tool group, its
 * cutting values from its method group, its clearance plane and
 * manufacturing geometry, cam_geometry.h, from its geometry group):
 *   110, 111, 120, 121   planar milling, planar profiles and face milling
 *                        over the part boundaries (with the blank, check
 *                        and trim boundaries): cut levels, regions
 *                        offset by the tool and cleared by periphery,
 *                        zig-zag or profile passes (cam_mill.cpp tells
 *                        how);
 *   210 to 213           drilling, peck drilling, tapping and spot
 *                        drilling cycles over the hole geometry
 *                        (cam_drill.cpp);
 *   900, 901 and others  user-defined operations as above, and drive paths
 *                        of a user routine (cam_path.h), their positions
 *                        projected onto the part geometry when the
 *                        operation has some (cam_generate.cpp).
 * A generator that finds no geometry raises CAM_ERR_NO_GEOMETRY, one whose
 * tool does not fit the region CAM_ERR_NO_REGION; the path is replaced as
 * a whole or stays as it was. */

/* The entity type of operations. */
#define CAM_OPERATION_TYPE HOST_TYPE_OPERATION
/* Size of a buffer for an operation's name, its NUL included. */
#define CAM_OPER_NAME_SIZE 31

/* The view values an operation answers for its four views (the CAM_VIEW_*
 * values above); take them to OPR_ask_parent_in_view. */
int OPR_ask_program_view(const void* oper);
int OPR_ask_method_view(const void* oper);
int OPR_ask_geometry_view(const void* oper);
int OPR_ask_machine_tool_view(const void* oper);
/* Type number and machining mode (the table above). */
int OPR_ask_type(const void* oper);
int OPR_ask_machining_mode(const void* oper);
/* The three states and the self-IPW flag: 1 or 0. */
int OPR_is_generated(const void* oper);
int OPR_is_edited_since_generated(const void* oper);
int OPR_is_output_since_generated(const void* oper);
int OPR_has_self_ipw(const void* oper);
/* Records that the operation's path was output (the output of programs
 * calls it for each operation it writes). */
void OPR_mark_output(void* oper);
/* Writes the operation's name (at most CAM_OPER_NAME_SIZE bytes with its
 * NUL) into name. Raises HOST_ERR_NULL_ARGUMENT for a null name. */
void OPR_ask_name(const void* oper, char* name);
/* The number of events of the operation's tool path: non-zero when it has
 * one. */
int OPR_ask_path_presence(const void* oper);
/* Deletes the operation's tool path (an operation without one stays as it
 * is) and clears its states. */
void OPR_delete_tool_path(void* oper);

/* The gouge check: 1 when the tool, placed at the end of each motion of
 * the operation's path (CAM_PATH_ask_points) along the motion's tool axis,
 * enters one of the operation's part bodies deeper than the part
 * tolerance, else 0 (no path or no part bodies: 0). The part bodies: the
 * bodies of its part geometry (CAM_GEOM_PART of cam_geometry.h, its own
 * or its geometry group's: bodies given and the bodies of faces given),
 * the part bodies set on the operation itself and the bodies of its check
 * geometry (CAM_GEOM_CHECK, taken the same way), each once.
 *   Tool: REAL "diameter" (> 0), "corner_radius" (0 to half the diameter,
 *   0 when missing) and "flute_length" (> 0; twice the diameter when
 *   missing) as the operation has them (cam_params.h): its own, else
 *   those of its group in the machine-tool view and the groups above it.
 *   No diameter anywhere: HOST_ERR_BAD_ARGUMENT.
 *   Part tolerance: REAL "part_tolerance" (>= 0) of the operation, else of
 *   its group in the method view and the groups above it, else 0.
 *   Depth: the cutting part of a tool of radius R at a point p with axis a
 *   is the set of points within R of its axis from p + R a to
 *   p + flute_length a (a cylinder with a round end that reaches down to
 *   p: for a tool with corner radius r < R the corners of its end are not
 *   looked at, so a floor the tool stands on is no gouge). Its depth into
 *   a body is R minus the least distance between that axis segment and the
 *   body, as the kernel measures it (ZQ_ENTITY_ask_min_distance); an axis
 *   that meets the body puts the tool inside it: it gouges.
 * `pool` is a scratch pool (CMEM_private_create_pool) that takes the
 * check's scratch blocks; the caller deletes it. `first_only` 1 stops at
 * the first gouge, 0 looks at every point (the same answer); `report` must
 * be 0 (no report is written). The model is as it was afterwards. Raises
 * HOST_ERR_NULL_ARGUMENT (null pool), HOST_ERR_BAD_ARGUMENT (a pool that is
 * not live, other values of first_only or report, bad tool values), and the
 * kernel's codes. */
int OPR_is_path_gouged(void* oper, void* pool, int first_only, int report);

/* ---- User-defined operations ---------------------------------------------- */

/* Purposes of a user-defined operation's run. */
#define UDOP_PURPOSE_GENERATE 1 /* generate the operation's tool path */

/* The operation (its pointer) and purpose of a user-defined operation's
 * run (UDOP_t, the pointer its user-exit parameter carries). Raise
 * HOST_ERR_NULL_ARGUMENT for null, HOST_ERR_DEAD_TAG for a pointer of no
 * running user-defined operation. */
void* UDOP_ask_oper_of_kx_udop(const void* udop);
int UDOP_ask_purpose_of_kx_udop(const void* udop);

/* ---- Scratch pools ------------------------------------------------------------ */

/* A scratch pool of the manufacturing allocator: its blocks count in the
 * allocator's pool `kind` (1 to 15, else HOST_ERR_BAD_ARGUMENT); label,
 * line and module name its maker (null label: HOST_ERR_NULL_ARGUMENT).
 * Blocks made in it (CMEM_private_pool_alloc) are freed with it
 * (CMEM_private_delete_pool) or one by one (CMEM_private_delete_object).
 * Pools are no model state: an undo does not take them away. */
void* CMEM_private_create_pool(int kind, const char* label, int line, const char* module);
/* Frees the pool and every block left in it. Raises HOST_ERR_NULL_ARGUMENT
 * and HOST_ERR_BAD_ARGUMENT for a pointer of no live pool. */
void CMEM_private_delete_pool(void* pool);
/* A block of `size` bytes (>= 1, not cleared) in the pool. Raises as
 * CMEM_private_delete_pool and HOST_ERR_BAD_ARGUMENT for size 0. */
void* CMEM_private_pool_alloc(void* pool, size_t size, int line, const char* module);
/* The live scratch pools (tests and reports). */
int CMEM_ask_live_pools(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

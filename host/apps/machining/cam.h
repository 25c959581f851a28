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
 *       OPR_c                     operations: MMCOP_c (mill), LMCOP_c (lathe),
 *                                 WEMCOP_c (wire EDM) beneath it
 *       PARAM_c                   parameter objects (templates are of it)
 *       NCGRP_c                   groups: NCTASK_c (programs), NCMCT_c
 *                                 (machine tools), NCMTHD_c (methods),
 *                                 NCGEOM_c (geometry) beneath it
 *       OPT_c                     the OPT object
 *       DBC_c                     library (database) objects; DBC_MOLD_c
 *       RSET_c                    result sets of library queries
 *       QRY_trans_c               query translators
 *       MOM_c                     output managers; MOM_TCL_c beneath it
 *     CAM_untagged_object_c       manufacturing objects without tags, held
 *                                 by pointer only
 *       UDE_SET_c                 event sets
 *       UDE_c                     events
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
 *       END                                  ends the template
 *     END                                    ends the type
 *
 * Names are 1 to 30 characters of letters, digits, '_' and '-'; a type
 * name is unique in a table and a (class, subtype) pair unique in a type; a
 * parameter name unique in its template. A table holds at most 256 types,
 * a type at most 1,024 templates, a template at most 256 parameters; a text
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
 * "setup" (the setup's templates), "mill_planar" (planar and face milling
 * operations, program, methods, geometry groups, tools), "drill" and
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

#include "host/base/services/codes.h"
#include "host/base/services/objects.h"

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

/* Frees one block of the manufacturing library's private lists
 * (OPT_ask_types, OPT_ask_subtypes); NULL does nothing. */
void CMEM_private_delete_object(void* block);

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

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

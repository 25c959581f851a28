/* Manufacturing: module initialisation, the CAM session of the work part and
 * its preferences, the session's library objects and the OPT templates.
 *
 * Every function answers a status code. Null pointer arguments are answered
 * with 1345000 before anything else, without a log line. Then come the CAM
 * entry checks: the interface initialised (else 1105000), a work part (else
 * 641050), and for the full checks a CAM session (else 1345004) and a setup
 * in the part (else 1345023); each refusal writes two lines on the host log
 * naming the function. */
#ifndef KX_CAM_H
#define KX_CAM_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* Registers the pre-processing message band; always answers 0. */
KXAPI int KX_CAM_PREPRO_init_module(void);

/* ---- Tags ------------------------------------------------------------------- */

/* True when the tag names a live tagged object of the host. Needs no
 * initialisation and writes no log line. */
KXAPI logical KX_CAM_is_tag_a_tag(tag object);

/* ---- Session ------------------------------------------------------------------ */

/* Characters of the template set's name in KX_CAM_preferences. */
#define KX_CAM_TEMPLATE_SET_CHARS 256

/* The manufacturing preferences of the session, as one record. */
typedef struct KX_CAM_preferences_s {
    int blank_geom_color;
    int blank_geom_type;
    int check_geom_color;
    int check_geom_type;
    int clearance_geom_color;
    int clsf_decimal_place;
    logical clsf_replay_advanced;
    logical clsf_replay_refresh;
    logical clsf_replay_vericut;
    int clsf_type;
    logical collect_instances;
    logical create_tool_lib_entry;
    int cut_area_geom_color;
    int cut_area_geom_type;
    logical delete_param_set; /* read only */
    int drive_geom_color;
    logical generate_instance;
    int info_csys;
    logical macro_only;
    int mcs_link_to_rcs; /* read only */
    int mcs_stat;
    logical parent_display;
    int part_geom_color;
    int part_geom_type;
    logical pause_after_path;
    int rcs_display_stat;
    double rcs_matrix[9]; /* rows: the X, Y and Z axes */
    int rcs_map_stat;
    double rcs_origin[3];
    int rcs_stat;
    logical refresh_before_path;
    logical show_edited_status;
    logical show_standard_type;
    logical show_template_type;
    logical show_tool_name;
    logical template_tool;
    logical toolpath_only;
    char template_set[KX_CAM_TEMPLATE_SET_CHARS + 1];
    logical transform_toolpath;
    int trim_geom_color;
    int uncut_geom_color;
    logical unlink_instance;
    logical use_customized_interface;
    int visible_scrollable_items;
} KX_CAM_preferences;

/* 1 when the work part has a CAM session, else 0 (part-level checks). */
KXAPI int KX_CAM_is_session_initialized(logical* initialized);
/* Starts the CAM session of the work part (part-level checks). */
KXAPI int KX_CAM_init_session(void);
/* Re-initialises the current session from the text (full checks). */
KXAPI int KX_CAM_reinit_session(const char* name);
/* Reads and writes the preferences of the session (full checks). Set
 * leaves delete_param_set and mcs_link_to_rcs alone; a template set name
 * is cut to 256 characters. */
KXAPI int KX_CAM_ask_cam_preferences(KX_CAM_preferences* prefs);
KXAPI int KX_CAM_set_cam_preferences(const KX_CAM_preferences* prefs);

/* ---- Library objects and template files (full checks) ------------------------ */

/* An object of the session (a library database, the OPT object): the
 * session owns it; the caller must not free it. */
typedef struct KX_CAM_object_s* KX_CAM_handle_t;

/* The session's library database objects; *out is written only on
 * success (null while the session has none). */
KXAPI int KX_CAM_ask_cutter_db_object(KX_CAM_handle_t* out);
KXAPI int KX_CAM_ask_mach_tool_db_object(KX_CAM_handle_t* out);
KXAPI int KX_CAM_ask_tool_matl_db_object(KX_CAM_handle_t* out);
KXAPI int KX_CAM_ask_blank_matl_db_object(KX_CAM_handle_t* out);
KXAPI int KX_CAM_ask_f_s_db_object(KX_CAM_handle_t* out);
/* The current OPT object (null while there is none). */
KXAPI int KX_CAM_ask_opt_template_object(KX_CAM_handle_t* out);
/* The session's template file names and configuration file: texts the
 * session owns (not to be freed). */
KXAPI int KX_CAM_ask_post_template_name(char** name);
KXAPI int KX_CAM_ask_doc_template_name(char** name);
KXAPI int KX_CAM_ask_config_file(char** name);
/* Loads the OPT object from the text, making one when there is none. */
KXAPI int KX_CAM_reinit_opt(const char* text);

/* ---- OPT templates (part-level checks) ---------------------------------------- */

/* Group kinds select the class of a template's objects: 0 setup, 1
 * operation, 2 program group, 3 machine-tool group, 4 method group, 5
 * geometry group. */

/* Name lists are a count and an array of strings, freed with
 * KX_free_string_array; no names give 0 and a null array. */
KXAPI int KX_CAM_opt_ask_types(int* count, char*** names);
KXAPI int KX_CAM_opt_ask_subtypes(const char* type_name, int kind, int* count, char*** names);
/* Adds the types of a template file; a file specification that the file
 * interface refuses with 1020000 + n answers -n. */
KXAPI int KX_CAM_opt_add_type(const char* file_spec);
/* The template object of (kind, type, subtype), NULL_TAG when none. */
KXAPI int KX_CAM_opt_ask_object(int kind, const char* type_name, const char* subtype_name, tag* object);
/* The keys of the session's post-processor, CLSF and shop-document
 * template files. */
KXAPI int KX_CAM_opt_ask_post_names(int* count, char*** names);
KXAPI int KX_CAM_opt_ask_clsf_names(int* count, char*** names);
KXAPI int KX_CAM_opt_ask_doc_names(int* count, char*** names);

KX_END_DECLS

#endif

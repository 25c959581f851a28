/* Parts lists: the report object (entity type 48) that lists the part
 * occurrences of an assembly on a drawing, a row per part with its
 * quantity, in columns of report fields; sorting, fitting texts into
 * cells, frozen rows, the list's note and its listing.
 *
 * These functions answer status numbers of their own (KX_PLIST_*), or a
 * value; KX_PLIST_set_fit_char_sizes answers the general codes 1105004 to
 * 1105007 and 1105013. The functions marked "framed" check that the
 * library is initialised (1105000) and answer a host error as the status;
 * the others make only the checks told, and a host error inside them goes
 * to the caller's error handler.
 */
#ifndef KX_PLIST_H
#define KX_PLIST_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_PLIST_OK                0
#define KX_PLIST_INVALID           1 /* no parts list, or a value out of range */
#define KX_PLIST_INVALID_FIELD     2 /* a field definition out of range */
#define KX_PLIST_INVALID_ATTRIBUTE 3 /* an attribute specification out of range */

#define KX_PLIST_NAME_ROOM 133

typedef struct KX_PLIST_attribute_spec_s {
    int kind; /* 1 a value of the row ("QTY", "PART_NAME", "CALLOUT"), 2 a part attribute, 3 an occurrence attribute */
    char first_name[KX_PLIST_NAME_ROOM];  /* at most 132 characters and a terminator */
    char second_name[KX_PLIST_NAME_ROOM];
    int third_value; /* 1 to 4 */
    int fourth_value;
    int fifth_value;
} KX_PLIST_attribute_spec;

/* The host's fit rules (KX_PLIST_set_fit_rules passes them on as given). */
typedef struct KX_PLIST_fit_rules_s {
    int method;    /* 0 none, 1 wrap, 2 shrink, 3 wrap then shrink */
    int min_chars; /* 1 or more */
} KX_PLIST_fit_rules_t;

/* The work part's parts list, made when it has none. */
KXAPI tag KX_PLIST_ask_tag(void);
/* Framed. Column 1 to 14, mode 0 to 2, texts of at most 132 characters
 * (the third at most 50; null is empty); the last failing check wins:
 * 1 (list) over 3 (attribute) over 2 (field). */
KXAPI int KX_PLIST_define_field(tag list, int column, const char* title, const char* second, const char* format,
                                const KX_PLIST_attribute_spec* attribute, int value1, int mode, int value2);
/* Not framed: 0, 1 for no parts list, 2 for no field in the column. */
KXAPI int KX_PLIST_remove_field(tag list, int column);
/* Not framed: 0, 1 for no parts list or rules out of range. */
KXAPI int KX_PLIST_set_fit_rules(tag list, const void* rules);
/* Not framed. An odd mode fits by its factor (0 to 1, not 0); an even one
 * ignores it; a mode of 0 is refused. */
KXAPI int KX_PLIST_set_fit_char_sizes(tag list, int height_mode, int width_mode, double height_factor,
                                      double width_factor);
/* Framed: m1 0 to 4, m2 0 to 2, m3 1 to 5, m4 0 or 1, m6 0 to 10 (the host
 * takes 1 to 10 as 7 to 16), value 0 or more, text of at most 50. */
KXAPI int KX_PLIST_set_display_modes(tag list, const char* text, int m1, int m2, int m3, int m4, int m5, int m6,
                                     double value);
/* Framed: sort 0 to 4 by the field titled text (1 to 50 characters, other
 * than the current sort text); the report's second mode must be set. */
KXAPI int KX_PLIST_set_second_sort(tag list, const char* text, int sort);
/* Not framed: rows 0 or more (0 no limit), position -2, -1, 1 or 2, gap 0 or more. */
KXAPI int KX_PLIST_set_column_modes(tag list, int max_rows, int row_position, int row_gap);
KXAPI int KX_PLIST_set_report_mode(tag list, int mode);   /* framed: 0 to 2 */
KXAPI int KX_PLIST_set_skip_level(tag list, int level);   /* framed: 0 or more */
KXAPI int KX_PLIST_set_frozen_level(tag list, int level); /* framed: the first `level` rows freeze */
/* Framed: lists the part occurrences among the tags (others are skipped). */
KXAPI int KX_PLIST_add_entities(tag list, int count, const tag* objects);
/* Not framed: 1 at the first tag of a frozen row (those before it stay removed). */
KXAPI int KX_PLIST_remove_entity(tag list, int count, const tag* objects);
/* Not framed: lists the parts list to the listing window's device; answers the device. */
KXAPI int KX_PLIST_list(tag list);
/* Not framed: makes (or brings up to date) the list's note at the position
 * (3 doubles); *note in: the current note, out: the list's note. */
KXAPI int KX_PLIST_create_note(tag list, const double* position, tag* note);
KXAPI tag KX_PLIST_ask_tag_of_note(tag list);

#ifdef __cplusplus
}
#endif

#endif

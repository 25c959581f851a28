/* Render sets: named objects of a part (class RENDER_SET_c, entity type
 * 130) that give a group of solid bodies and component sets their own
 * hidden-line rendering in the member views they are assigned to.
 *
 * Parameters (RENDER_SET_PARM_*, read and set one at a time): whether
 * hidden lines are drawn (0 or 1), their colour (0 to 15), font (0 to 7)
 * and width (-1 to 2), whether edges hide edges (0 or 1), the visible lines'
 * colour, font and width (as the hidden ones), whether hidden lines are
 * drawn only for referenced edges (0 or 1) and whether edges are hidden by
 * their own body (0 or 1). A new set draws hidden lines, in colour 0, font
 * 2 and width -1, visible lines in colour 0, font 1, width -1, edges hide
 * edges, the two last switches off. A value out of its range raises
 * HOST_ERR_BAD_ARGUMENT. Colour 0 and width -1 mean the line's own.
 *
 * Objects: solid bodies (type 70, subtype 0) and component sets; another
 * object raises HOST_ERR_WRONG_CLASS. A body belongs to a set that lists
 * it, or lists a component set holding the body's part occurrence
 * (CSET_is_member_of_set).
 *
 * Member views hold a list of render sets (VIEW_set_render_sets, which
 * replaces it; each must be a render set). For a body of a member view,
 * host::drawing::render_set_style_for answers the first set of the view's
 * list that holds the body: the view's hidden-line result (vde.h) drops
 * the body's hidden lines when the set draws none, and draws the hidden and
 * visible lines in the set's colour, font and width.
 *
 * Names: 1 to 30 characters, unique among the part's render sets
 * (ES_find_entity_from_name). Saved with the part (section "RNDS") and
 * rolled back by undo.
 */
#ifndef HOST_APPS_DRAWING_RENDER_SETS_H
#define HOST_APPS_DRAWING_RENDER_SETS_H

#define HOST_TYPE_RENDER_SET 130

#define RENDER_SET_PARM_HIDDEN_LINE      0
#define RENDER_SET_PARM_HIDDEN_COLOR     1
#define RENDER_SET_PARM_HIDDEN_FONT      2
#define RENDER_SET_PARM_HIDDEN_WIDTH     3
#define RENDER_SET_PARM_EDGE_HIDING_EDGE 4
#define RENDER_SET_PARM_VISIBLE_COLOR    5
#define RENDER_SET_PARM_VISIBLE_FONT     6
#define RENDER_SET_PARM_VISIBLE_WIDTH    7
#define RENDER_SET_PARM_REFERENCED_ONLY  8
#define RENDER_SET_PARM_HIDDEN_BY_OWN    9
#define RENDER_SET_PARMS                 10

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A new render set of the part with the name (checked as above). */
unsigned int RENDER_SET_create(unsigned int part, const char* name);
void RENDER_SET_set_parm(unsigned int set, int parm, int value);
int RENDER_SET_ask_parm(unsigned int set, int parm);
void RENDER_SET_set_objects(unsigned int set, int count, const unsigned int* objects);
/* *objects from SM_alloc (null when none). */
void RENDER_SET_ask_objects(unsigned int set, int* count, unsigned int** objects);
void RENDER_SET_ask_sets_of_part(unsigned int part, int* count, unsigned int** sets);
void VIEW_set_render_sets(unsigned int view, int count, const unsigned int* sets);
void VIEW_ask_render_sets(unsigned int view, int* count, unsigned int** sets);
/* The object of the entity type and name in the work part: *found, and
 * *state 1 when one exists, else 0. */
void ES_find_entity_from_name(const char* name, int length, int type, unsigned int* found, int* state);
unsigned int RM_ask_current_part(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::drawing {
using tag_t = unsigned int;
struct RenderStyle {
    tag_t set = 0;  // 0: no render set of the view holds the body
    bool hidden_lines = true;
    int hidden_color = 0, hidden_font = 2, hidden_width = -1;
    int visible_color = 0, visible_font = 1, visible_width = -1;
    bool edge_hiding_edge = true, referenced_edges_only = false, hidden_by_own_body = false;
};
RenderStyle render_set_style_for(tag_t view, tag_t body);
}  // namespace host::drawing
#endif

#endif

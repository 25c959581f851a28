/* Midsurfaces and face pairs of solid bodies.
 *
 * A midsurface feature belongs to a solid body and gathers face pairs; a
 * face pair names the two sides of one wall of the body (parallel planar
 * faces facing away from each other, or coaxial cylinders) and makes the
 * wall's midsurface: a sheet body halfway between the sides (a plate's
 * midsurface lies at half its thickness; a tube's is the cylinder of the
 * mean radius). The sheets follow their faces at every update.
 *
 * KX_MODL_create_midsrf_feature: a midsurface of the solid body (no pairs
 * yet). KX_MODL_auto_midsrf_feature: a pair for every thin wall of the
 * body that no pair of the midsurface holds yet (a wall whose thickness is
 * below half the square root of its smaller face's area), thinnest first.
 * KX_MODL_trim_midsrf_feature: the midsurface's sheets grow to meet their
 * neighbours (a straight edge near a neighbour's plane is carried out to
 * where the two planes meet), and stay so at each update.
 * KX_MODL_ask_midsrf_parms: its pairs, a new list (KX_MODL_delete_list).
 *
 * Face pairs, each side a face and a list of faces of the midsurface's
 * body (each list holds at least one face):
 *   KX_MODL_cre_def_facepair_feat: defined: the first side is face_1 and
 *       faces_1, the second face_2 and faces_2; the pair's sheet is the
 *       first side moved halfway towards face_2.
 *   KX_MODL_cre_sel_facepair_feat: selected: with a face, the face joins
 *       the first side and the first face of faces_2 opposite it is the
 *       second side's face; with a sheet body (not a pair's own sheet),
 *       that sheet is the pair's midsurface (a copy that follows it).
 *   KX_MODL_ask_facepair_parms (pair, how, reserved, face_1, face_2, sheet,
 *       faces_1, faces_2, midsurface): how (written when not null) is 1
 *       for a defined pair and 2 for a selected one; reserved is not used;
 *       face_1 and face_2 the pair's two faces (a selected pair's second
 *       face is the one found; NULL_TAG for none); sheet, the third object,
 *       is the sheet body a pair was selected with (NULL_TAG for none);
 *       faces_1 and faces_2 new lists of the side lists as given
 *       (KX_MODL_delete_list); midsurface the pair's midsurface sheet body.
 *
 * Creators, auto and trim change the model under an undo mark of their own
 * and leave it as it was when they fail. */
#ifndef KX_MODL_MIDSRF_H
#define KX_MODL_MIDSRF_H

#include "kx_types.h"
#include "kx_modl.h"

KX_BEGIN_DECLS

KXAPI int KX_MODL_cre_def_facepair_feat(tag midsurface, tag face_1, tag face_2, tag_list* faces_1, tag_list* faces_2,
                                        tag* pair);
KXAPI int KX_MODL_cre_sel_facepair_feat(tag midsurface, tag object, tag_list* faces_1, tag_list* faces_2, tag* pair);
KXAPI int KX_MODL_ask_facepair_parms(tag pair, int* how, int reserved, tag* face_1, tag* face_2, tag* sheet,
                                     tag_list** faces_1, tag_list** faces_2, tag* midsurface);
KXAPI int KX_MODL_create_midsrf_feature(tag body, tag* midsurface);
KXAPI int KX_MODL_auto_midsrf_feature(tag midsurface);
KXAPI int KX_MODL_ask_midsrf_parms(tag midsurface, tag_list** pairs);
KXAPI int KX_MODL_trim_midsrf_feature(tag midsurface);

KX_END_DECLS

#endif

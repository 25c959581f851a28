/* Modelling: edits of features that exist already.
 *
 * Each edit changes the feature's parameters and logs the feature for the
 * next KX_MODL_update (none of them runs the update itself), unless its
 * comment says otherwise. Point along a curve and projected curves are
 * declared here too. */
#ifndef KX_MODL_E_FEAT_H
#define KX_MODL_E_FEAT_H

#include "kx_modl.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* ---- Point along a curve; projected curves ---------------------------- */


/* ---- Face divisions, face joins, face grid counts, B-rep bodies ------- */


/* ---- Instance sets, hole and slot types, symbolic threads, hollows ---- */


/* ---- Points features, datums, sews ------------------------------------ */


KX_END_DECLS

#endif

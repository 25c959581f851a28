/* Datum identifiers and multiple datums of the tolerance-feature service
 * (tolerance_features.h): datum data built step by step and handed to the
 * service, datums made with a tolerance feature of their own, the datum of
 * a feature changed, removed and labelled.
 *
 * A datum identifier (host kind 3) carries a label of one character at
 * least. A multiple datum (kind 4) is formed from the datum identifiers of
 * other datum features of its part (its members, "A-B"); its label is its
 * own when one was set (TOL_FEAT_set_datum_label), else the members'
 * labels joined by "-". A member that dies is passed over where the
 * members are read.
 *
 * The second check of a multiple datum (TOL_FEAT_multiple_datum_second_check,
 * also made by every routine that gives a datum its members, which raises
 * TOL_ERR_BAD_MULTIPLE_DATUM when it fails): two members at least, each a
 * live datum identifier held by a live datum feature of the part, none of
 * them the datum of the feature that the multiple datum belongs to, none
 * twice.
 *
 * A tolerance feature holds its datum (TOL_FEAT_ask_datum_of_feature) and
 * the datum targets it took over at its creation; TOL_FEAT_ask_num_datums
 * counts them all. A datum carries a list of datum keywords. Everything
 * is saved with the part ("TOLF") and rolled
 * back by undo; a refused call makes and changes nothing. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_DATUMS_H
#define HOST_APPS_TOLERANCING_TOLERANCE_DATUMS_H

#include "host/apps/tolerancing/tolerance_features.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The datum type set on datum data. */
typedef struct TOL_FEAT_datum_type_s {
    int kind;              /* TOL_DATUM_IDENTIFIER or TOL_DATUM_MULTIPLE */
    unsigned int existing; /* the datum that the data changes, 0 for none */
    int cleared;           /* 0 */
    int item;              /* an identifier's item, passed through */
    unsigned int* datums;  /* a multiple datum's members */
    const char* label;     /* an identifier's label */
    int num_datums;        /* a multiple datum's count */
    int third_item;        /* a multiple datum's item, passed through */
    /* A datum target (kinds 0, 1 and 5 to 8): its type, copied into the
     * data (tolerance_targets.h); the fields above are not read. */
    const struct TOL_FEAT_target_type_s* target;
} TOL_FEAT_datum_type_t;

/* Objects handed with a new datum. */
typedef struct TOL_FEAT_tag_list_s {
    int count;
    unsigned int* tags;
} TOL_FEAT_tag_list_t;

/* New cleared datum data (a transient block): release with
 * TOL_FEAT_free_datum_data, then SM_free. */
TOL_FEAT_datum_data_t* TOL_FEAT_alloc_datum_data(void);
/* Sets the type on the data: an identifier's label copied (replacing the
 * data's), a multiple datum's members copied (the data's label kept). An identifier without a label or with
 * an empty one raises TOL_ERR_NO_DATUM_LABEL, a multiple datum without
 * members TOL_ERR_NO_DATUMS, another kind HOST_ERR_BAD_ARGUMENT; an
 * existing datum must be a live datum. */
void TOL_FEAT_set_datum_type(TOL_FEAT_datum_data_t* data, const TOL_FEAT_datum_type_t* type);
/* The faces of the datum feature to make (copied; one at least). */
void TOL_FEAT_set_datum_feature_atts(TOL_FEAT_datum_data_t* data, const TOL_FEAT_face_refs_t* faces);
/* Whether the datum is established by all its faces together (0 or 1). */
void TOL_FEAT_set_datum_aggregate(TOL_FEAT_datum_data_t* data, int aggregate);
/* The datum feature's feature type (0 to 25) and pattern type (0 to 3). */
void TOL_FEAT_set_feature_types(TOL_FEAT_datum_data_t* data, int feature_type, int pattern_type);

/* A datum target of the part when the data carries a target's type
 * (tolerance_targets.h): the new target, held by the feature of its datum.
 * Otherwise a new datum feature of the part with its datum, from the data (a type
 * without an existing datum, faces as for TOL_FEAT_create_feature, a
 * multiple datum's members passing the second check); answers the
 * feature. The list (null or empty for none) names datum targets (kinds 0,
 * 1 and 5 to 8) of the part that the new feature takes over from the
 * features that held them. */
unsigned int TOL_FEAT_create_datum(unsigned int part, const TOL_FEAT_datum_data_t* data,
                                   const TOL_FEAT_tag_list_t* list);
/* 1 when the datum may become a member of a multiple datum: a live datum
 * identifier held by a live datum feature; else 0 (never raises). */
int TOL_FEAT_is_datum_so_ok(unsigned int datum);
/* Removes the feature's datum (the feature stays, no longer a datum
 * feature); TOL_ERR_NO_DATUM_TO_REMOVE when it has none. */
void TOL_FEAT_delete_datum(unsigned int feature);

/* The data of the feature's datum with `existing` set to it; cleared data
 * (no type) for a feature without a datum. Release as above. */
void TOL_FEAT_ask_feature_datum_data(unsigned int feature, TOL_FEAT_datum_data_t* data);
/* Hands the data (with a type of kind 3 or 4) to the feature: its datum
 * takes the type, label, item and members, or a new datum is made when it
 * has none. A non-zero `existing` must be the feature's datum. */
void TOL_FEAT_set_feature_datum_data(unsigned int feature, const TOL_FEAT_datum_data_t* data);
/* Hands the data (with a type of kind 3 or 4) to the datum itself. A
 * non-zero `existing` must be that datum. */
void TOL_FEAT_set_datum_data(unsigned int datum, const TOL_FEAT_datum_data_t* data);
/* The datum's own label: flag 0 sets it as given, flag 1 only when the
 * datum has none. Null clears it (an identifier refuses that and an empty
 * label with TOL_ERR_NO_DATUM_LABEL). */
void TOL_FEAT_set_datum_label(unsigned int datum, const char* label, int flag);
/* The datum's label as it reads (a transient string, null for none). */
char* TOL_FEAT_ask_datum_label(unsigned int datum);
/* The live datums the feature holds. */
int TOL_FEAT_ask_num_datums(unsigned int feature);
/* 1 when the datums may be the members of a multiple datum of the feature
 * (the second check above), else 0. */
int TOL_FEAT_multiple_datum_second_check(unsigned int feature, int count, const unsigned int* datums);
/* The live datums the feature holds (its datum and the targets it took
 * over), in creation order: *datums a transient block, null for none. */
void TOL_FEAT_ask_datums_of_feature(unsigned int feature, int* count, unsigned int** datums);

/* Datum keywords: a datum's list of host keywords 4, 17, 18 and 19, one
 * entry each (the spare words are not read and answered cleared), kept in
 * the order given. The setter replaces the whole list (count 0 clears
 * it); a keyword not in the list, a negative count or a null array with a
 * count raise HOST_ERR_BAD_ARGUMENT and change nothing. The getter answers
 * the count and a transient block (null for none). */
void TOL_FEAT_set_datum_keywords(unsigned int datum, int count, const TOL_FEAT_keyword_t* keywords);
void TOL_FEAT_ask_datum_keywords(unsigned int datum, int* count, TOL_FEAT_keyword_t** keywords);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

/* User-defined feature definitions and their instances: a definition
 * packages features of a part with the references they stand on and the
 * expressions a user may change; an instance is a copy of those features
 * on other references (host/apps/modeling/copy/feature_copy.h) with some
 * expressions given new formulas. Another kind than the exported and
 * placed user-defined features of udf.h.
 *
 * A definition is a feature record of kind UDFS_DEF_KIND ("UDF_DEF"), an
 * instance one of kind UDFS_INS_KIND ("UDF_INS"); their parameter classes
 * (UDFS_ask_parms_class) are UDFS_DEF_PARMS_CLASS and UDFS_INS_PARMS_CLASS.
 * Each has a row beside its record, model state (undo takes it back),
 * saved with the part (section "UDFS"):
 *   definition: its features (in the order given), its entries (an
 *     expression each, with a caption and by kind nothing (0), a list of
 *     texts (1) or two texts and a word (2)), its references (objects),
 *     a text per reference (the caller's per-reference data: null keeps
 *     ""), and its tail (UDFS_TAIL_BYTES bytes, kept as given);
 *   instance: its definition and the features the copy made.
 * The members of a definition are components of a user-defined feature
 * (UDF_frec_is_a_udf_component): they are not copied on their own.
 *
 * UDFS_create_def makes a definition in the part of its features; it
 * keeps copies of the entries (the caller frees its own). UDFS_redefine_def gives a definition new features,
 * entries and references (its tail stays). Both answer 0 or a code:
 * FEAT_ERR_BAD_PARAMETERS for no features, features of several parts, an
 * entry of kind outside 0 to 2 or one without expression;
 * FEAT_ERR_NOT_A_FEATURE for a feature that is none (or a definition that
 * is no definition, on redefinition).
 * UDFS_get_def_info / UDFS_ask_definition hand out copies (SM_alloc, the
 * caller frees every block: arrays, texts, entries and their list texts).
 * UDFS_ask_udf_features: the features of a definition or an instance
 * (SM_alloc, null when none); answers 0, or FEAT_ERR_NOT_A_FEATURE for a
 * record that is neither.
 * UDFS_change_expression_cb: the expression-change routine of the copy
 * (data: UDFS_change_data_t): an expression listed in the data gets the
 * formula of its new text (the right-hand side of an assignment, else the
 * whole text); it is asked for the named expressions the copy makes
 * again for the instance too (feature_copy.h), so an entry exposing a
 * named expression gives the instance's own copy of it the new formula.
 * UDFS_create_inst_feature: an instance of the definition made of the
 * features of the last copy (FREC_ask_last_copy); the pass-through value
 * must be null (an instance takes no data of its own: any other value
 * raises HOST_ERR_BAD_ARGUMENT and makes nothing); answers the instance (0
 * when the last copy made nothing).
 * FREC_reorder_frec_as_youngest_in_part: moves the feature after every
 * other feature of its part; 0 or the reorder's code.
 * UPDATE_disable_edu_options: clears the bits of the mask in the default
 * update option (update_control.h), writing the option it had; a value
 * that is no option then becomes UPDATE_EDU_STOP. UPDATE_restore_edu_options
 * puts a saved option back.
 *
 * Candidates (UDFS_ask_candidate_exps): the expressions that a definition
 * of the features may expose, into an object set, each once: for every
 * feature its suppression expression, its parameter expressions (of an
 * instance of an instance set: those of its initial master), the first
 * expression of each of its positioning constraints that is no constant,
 * unless the feature is placed on a face among the references, and, at any
 * depth, the expressions these name; constants (values a feature keeps for
 * itself) and the feature's removable children never. Collected without
 * recursion. */
#ifndef HOST_APPS_MODELING_UDF_UDF_DEFS_H
#define HOST_APPS_MODELING_UDF_UDF_DEFS_H

#define UDFS_DEF_KIND        "UDF_DEF"
#define UDFS_INS_KIND        "UDF_INS"
#define UDFS_DEF_PARMS_CLASS "UDFS_def_parms_c"
#define UDFS_INS_PARMS_CLASS "UDFS_ins_parms_c"
#define UDFS_TAIL_BYTES      64

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct UDFS_entry_s {
    int kind;
    unsigned int exp;
    char caption[256];
    char** list_texts;
    int list_count;
    char pair_text_1[256];
    char pair_text_2[256];
    int pair_value;
} UDFS_entry_t;

typedef struct UDFS_change_data_s {
    const unsigned int* exps;
    char** texts;
    int count;
} UDFS_change_data_t;

const char* UDFS_ask_parms_class(unsigned int feature);
int UDFS_create_def(const unsigned int* features, int n_features, UDFS_entry_t** entries, int n_entries,
                    const unsigned int* refs, char** ref_data, int n_refs, const void* tail, unsigned int* definition);
int UDFS_redefine_def(unsigned int definition, const unsigned int* features, int n_features, UDFS_entry_t** entries,
                      int n_entries, const unsigned int* refs, char** ref_data, int n_refs);
void UDFS_get_def_info(unsigned int definition, int* n_features, int* n_entries, unsigned int** refs,
                       char*** ref_data, int* n_refs, void* tail, unsigned int** features, UDFS_entry_t*** entries);
int UDFS_ask_definition(unsigned int definition, unsigned int** refs, char*** ref_data, int* n_refs, int* n_entries,
                        UDFS_entry_t*** entries);
int UDFS_ask_udf_features(unsigned int feature, int* count, unsigned int** features);
void UDFS_free_entry(UDFS_entry_t* entry);
int UDFS_change_expression_cb(unsigned int exp, char** formula, void* data);
unsigned int UDFS_create_inst_feature(unsigned int definition, void* pass_through, int map);
int FREC_reorder_frec_as_youngest_in_part(unsigned int feature);
void UPDATE_disable_edu_options(int mask, int* previous);
void UPDATE_restore_edu_options(int previous);
void UDFS_ask_candidate_exps(const unsigned int* features, int n_features, const unsigned int* refs, int n_refs,
                             int set);
/* 1 for a member of a live definition. */
int UDFS_frec_is_a_def_member(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

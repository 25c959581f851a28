/* Modelling: user-defined feature definitions and their instances.
 *
 * A definition packages features of a part with the references they stand
 * on and the expressions a user may change (its entries); an instance
 * copies the features onto new references with new expression texts.
 *
 *   KX_MODL_ask_features_of_udf      the features of a definition or an
 *                                    instance (null and 0 for none)
 *   KX_MODL_ask_udf_definition       a definition's references (faces,
 *                                    edges and bodies as themselves), the
 *                                    host's text per reference, and its
 *                                    expressions with their names (each a
 *                                    256-byte block)
 *   KX_MODL_create_instantiated_udf  an instance: each old reference
 *                                    replaced by its new one (NULL_TAG:
 *                                    kept), each listed expression given
 *                                    its new text ("name=formula" or a
 *                                    formula); the registered positioning
 *                                    routine runs on each new feature
 *   KX_MODL_udfs_ask_def_data        the definition as a record
 *   KX_MODL_udfs_create_def          a new definition from a record
 *   KX_MODL_udfs_redefine_def        new contents for a definition
 *
 * Entries: kind 0 (the expression alone), 1 (a list of texts) or 2 (two
 * texts and a word); `expression` is the assignment text of the exposed
 * expression, which must be one of the candidates of the features: their
 * parameters, their positioning dimensions (unless placed on a face among
 * the references) and, at any depth, the expressions these name; never a
 * constant kept by a feature for itself.
 *
 * Codes: 1105000 not initialised; 1105012 no active part; 1105004 a null
 * output of the creation; 875008 a tag of no object; 875233 no definition
 * (or, for the features query, neither definition nor instance); 875033 a
 * feature whose type is not "UDF_DEF"; 875179 a null definition tag, no
 * features, no candidate expression or an entry naming none of them;
 * 641078 a definition whose part is in other units than the work part
 * (nothing is made); 1105005 a pass-through value of instantiation that
 * is not null (reserved: the host's instance takes no data of its own). A null array with a positive count, or a negative
 * count, gives its parameter's code. Instantiation runs under an undo
 * mark: a failing copy leaves the model as before. Everything handed out
 * is freed block by block with KX_free.
 */
#ifndef KX_MODL_UDFS_H
#define KX_MODL_UDFS_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct udf_expression_entry_s {
    int kind;
    char* expression;
    char caption[256];
    char** list_texts;
    int list_count;
    char pair_text_1[256];
    char pair_text_2[256];
    int pair_value;
} udf_expression_entry;

typedef struct udf_definition_record_s {
    tag* features;
    int feature_count;
    udf_expression_entry** expression_entries;
    int expression_count;
    tag* references;
    char** reference_data;
    int reference_count;
    char host_tail[64];
} udf_definition_record;

KXAPI int KX_MODL_ask_features_of_udf(tag udf, tag** features, int* count);
KXAPI int KX_MODL_ask_udf_definition(tag definition, tag** references, char*** reference_data, int* n_references,
                                     tag** expressions, char*** names, int* n_expressions);
KXAPI int KX_MODL_create_instantiated_udf(tag definition, void* pass_through, tag* old_references,
                                          tag* new_references, int n_references, tag* expressions, char** texts,
                                          int n_expressions, tag* instance);
KXAPI int KX_MODL_udfs_ask_def_data(tag definition, udf_definition_record* record);
KXAPI int KX_MODL_udfs_create_def(tag* definition, udf_definition_record* record);
KXAPI int KX_MODL_udfs_redefine_def(tag definition, udf_definition_record* record);

KX_END_DECLS

#endif

/* Part families: family classes, attributes, families of a template part,
 * their members and instances of members in an assembly.
 *
 * The records are the caller's; the queries initialise them first (so
 * that the matching free function may always be called, also after a
 * refusal) and fill them with allocated inner fields, which the free
 * functions release (the record itself stays the caller's; a null record
 * is nothing to free). Records given as input are read only: the caller
 * fills them with its own texts and arrays and does not free them with the
 * free functions.
 *
 * Classes: index 0 "PART_FAMILY" (families of a template part whose
 * members are parts), the only class.
 * Attributes: kind KX_FAM_ATTR_EXPRESSION names an expression of the work
 * part (the template); kind KX_FAM_ATTR_PART_NAME is the column of the
 * members' part file names. A family's attributes are its columns.
 * Members: rows of value texts, one per column, numbered from 0.
 * Intent: "NAME=value" pairs separated by ',', ';' or blanks, matched
 * against the members of the work part's families (numbers by value);
 * *count the number of members found, *matches (KX_free; null for none)
 * the (family, member) pairs.
 * Instances: KX_FAM_create_instance makes or reuses the member's part (a
 * copy of the template's saved file under the member's file name, its
 * columns' expressions set to the row, updated and saved; reused while
 * its file is not older than the template's and it holds the row's
 * values) and adds it to the work part as a component.
 *
 * Status queries answer the state itself: 0 consistent; 1530043 a row
 * whose values do not evaluate; 1530044 a member whose part file is older
 * than the template; 1530041 an attribute whose expression is gone.
 * Other codes of the family service: 1530040 no such class, 1530042 a row
 * of another size than the family's columns, 1530045 the template has no
 * saved file, 1530046 a family with members keeps its attributes, 1530047
 * an attribute of another part, given twice or a second part-name column;
 * 641090 no family, 641092 no such member, 641093 no instance, 641094 a
 * family of that name exists. Class tests: 1530004 (attribute), 1530015
 * (family), 1530029 (instance). */
#ifndef KX_FAM_H
#define KX_FAM_H

#include "kx_types.h"

#define KX_FAM_ATTR_EXPRESSION 0
#define KX_FAM_ATTR_PART_NAME  1

typedef struct KX_FAM_class_data_s {
    char* name;
    char* description;
    int n_attribute_kinds;
} KX_FAM_class_data_t, *KX_FAM_class_data_p_t;

typedef struct KX_FAM_attribute_data_s {
    int kind;
    char* name;  /* the expression's name, or the part-name column's title */
    char* value; /* read back: the template's formula, or its file's stem */
} KX_FAM_attribute_data_t, *KX_FAM_attribute_data_p_t;

typedef struct KX_FAM_family_data_s {
    int family_class;
    char* name;
    int n_attributes;
    tag* attributes;
    int n_members; /* read back */
} KX_FAM_family_data_t, *KX_FAM_family_data_p_t;

typedef struct KX_FAM_member_data_s {
    int n_values;
    char** values;
} KX_FAM_member_data_t, *KX_FAM_member_data_p_t;

typedef struct KX_FAM_member_ref_s {
    tag family;
    int member;
} KX_FAM_member_ref_t;

KX_BEGIN_DECLS

KXAPI int KX_FAM_ask_class_count(int* count);
/* *name caller-owned (KX_free). */
KXAPI int KX_FAM_ask_class_name(int index, char** name);
KXAPI int KX_FAM_ask_class_data(int index, KX_FAM_class_data_p_t data);
KXAPI int KX_FAM_free_class_data(KX_FAM_class_data_p_t data);

KXAPI int KX_FAM_create_attribute(KX_FAM_attribute_data_p_t data, tag* attribute);
KXAPI int KX_FAM_check_attribute_status(tag attribute);
KXAPI int KX_FAM_ask_attribute_data(tag attribute, KX_FAM_attribute_data_p_t data);
KXAPI int KX_FAM_free_attribute_data(KX_FAM_attribute_data_p_t data);
KXAPI int KX_FAM_edit_attribute(tag attribute, KX_FAM_attribute_data_p_t data);

KXAPI int KX_FAM_create_family(KX_FAM_family_data_p_t data, tag* family);
KXAPI int KX_FAM_edit_family(tag family, KX_FAM_family_data_p_t data);
KXAPI int KX_FAM_check_family_status(tag family);
KXAPI int KX_FAM_ask_family_data(tag family, KX_FAM_family_data_p_t data);
KXAPI int KX_FAM_free_family_data(KX_FAM_family_data_p_t data);

KXAPI int KX_FAM_add_member(tag family, KX_FAM_member_data_p_t data, int* member);
KXAPI int KX_FAM_edit_member(tag family, int member, KX_FAM_member_data_p_t data);
KXAPI int KX_FAM_check_member_status(tag family, int member);
KXAPI int KX_FAM_ask_member_row_data(tag family, int member, KX_FAM_member_data_p_t data);
KXAPI int KX_FAM_ask_member_column_data(tag family, int column, KX_FAM_member_data_p_t data);
KXAPI int KX_FAM_free_member_data(KX_FAM_member_data_p_t data);
KXAPI int KX_FAM_delete_member(tag family, int member);

KXAPI int KX_FAM_evaluate_intent_data(const char* input, int* count, KX_FAM_member_ref_t** matches);

KXAPI int KX_FAM_create_instance(tag family, int member, tag* instance);
KXAPI int KX_FAM_ask_instance_data(tag instance, tag* family, int* member);
KXAPI int KX_FAM_delete_instance(tag instance);

KX_END_DECLS

#endif

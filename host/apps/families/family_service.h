/* The family service: family classes, family attributes, families of a
 * template part, their members (rows of value texts) and family instances
 * (members made into parts and added to an assembly as components).
 *
 * Family classes: a fixed table; index 0 "PART_FAMILY", the only class:
 * families of a template part whose members are parts. A class index out
 * of the table raises FAM_ERR_NO_CLASS.
 *
 * Attributes: objects of class FAM_attr_c in the part they were made in
 * (the template). Kind FAM_ATTR_EXPRESSION names an expression of the
 * part (its column's values are formulas the expression takes in a
 * member's part); kind FAM_ATTR_PART_NAME is the column of the members'
 * part file names (a value "b150" gives "<dir>/b150.prt", the directory
 * as for the family's instances). An attribute's status: 0, or
 * FAM_ERR_NO_ATTRIBUTE when its expression is gone from the part.
 *
 * Families: objects of class FAM_family_c in the template part (see
 * host/store/families/families.h), their columns its attributes.
 *
 * Members: rows of value texts, one per column, numbered from 0 in order.
 * A member's name (which the part service's family routines select by) is
 * its part-name value when the family has that column, else its values
 * joined by "_". Conversion (mode FAM_CONVERT_TEXTS, the one mode) checks
 * the row: as many values as columns (else FAM_ERR_ROW_SIZE), each
 * expression value evaluating in the template (else
 * FAM_ERR_ROW_NOT_EVALUATED), a part name not empty and a name no other
 * member has (else HOST_ERR_BAD_ARGUMENT); a refused row changes nothing.
 * Position -1 appends; 0 to the count inserts there.
 *
 * Status of a member: 0 when consistent; FAM_ERR_ROW_NOT_EVALUATED for a
 * row whose values do not evaluate (the template's expressions changed
 * under it); FAM_ERR_MEMBER_OUT_OF_DATE when the member's part file
 * exists and is older than the template's file. A family's status: its
 * attributes' first non-zero status, else its members'.
 *
 * Intent: FAM_evaluate_intent(0, text, &count, &matches) reads
 * "NAME=value" pairs (separated by ',', ';' or blanks; names without
 * regard to case) and finds, among the families of the work part, the
 * members whose column of each name holds the value (numbers compare by
 * value, other texts exactly). *count: how many; *matches: an SM_alloc
 * array of (family, member) pairs in family then member order, null for
 * none. A pair without '=' raises HOST_ERR_BAD_ARGUMENT.
 *
 * Instances: FAM_create_instance(assembly, family, member, 1, &instance)
 * makes or reuses the member's part and adds it to the assembly as a
 * component; the instance, an object of class FAM_instance_c in the
 * assembly, records the family and member and the component. The member's
 * part is a copy of the template's saved file under the member's file
 * name whose column expressions take the row's values, brought up to date
 * by the update service and saved; it is reused (as loaded, or opened
 * from its file) while it is current: its record holds the row's values
 * and its file is not older than the template's. A part that is not
 * current is made again from the template's saved file as it is now (its
 * features, expressions and attributes; the row's values taken, updated,
 * saved); a loaded one is read again in its place, so the components
 * that showed it show the new part (it has a new tag). The template must
 * be saved (FAM_ERR_TEMPLATE_NOT_SAVED). A refused or failed instance
 * changes nothing: model and member file stay as they were.
 * Mode 0 binds the part itself to the member as an instance record (the
 * part service's trial of a member); other modes raise
 * HOST_ERR_BAD_ARGUMENT. FAM_delete_instance takes away an instance (its
 * component too) or an instance record. FAM_ask_data_of_instance answers
 * the family (0 while the template is not loaded) and the member (-1 then,
 * or when the member is gone).
 *
 * Attributes and instances are saved with their parts (sections "FAMA"
 * and "FAMO") and follow undo, as families do.
 *
 * Records: the caller's; FAM_init_* clears one, the queries fill it with
 * SM_alloc'd inner fields, FAM_free_* frees those and clears it (a null
 * record: nothing). Records given to the host are read only.
 *
 * Checks: dead tags raise HOST_ERR_DEAD_TAG, tags of another class
 * HOST_ERR_WRONG_CLASS, null pointers HOST_ERR_NULL_ARGUMENT. The routines
 * answering int answer the codes above; the others raise them.
 */
#ifndef HOST_APPS_FAMILIES_FAMILY_SERVICE_H
#define HOST_APPS_FAMILIES_FAMILY_SERVICE_H

#include "host/base/services/codes.h"
#include "host/store/families/families.h"

#define HOST_FAMILY_SERVICE_CODES(X)                                                                   \
    X(FAM_ERR_NO_CLASS, 1530040, "There is no family class of that index")                             \
    X(FAM_ERR_NO_ATTRIBUTE, 1530041, "The family attribute names no expression of the part")           \
    X(FAM_ERR_ROW_SIZE, 1530042, "The member row does not have a value for every family attribute")    \
    X(FAM_ERR_ROW_NOT_EVALUATED, 1530043, "A value of the member row does not evaluate")               \
    X(FAM_ERR_MEMBER_OUT_OF_DATE, 1530044, "The member's part file is older than the template")        \
    X(FAM_ERR_TEMPLATE_NOT_SAVED, 1530045, "The family's template part has no saved file")             \
    X(FAM_ERR_HAS_MEMBERS, 1530046, "The attributes of a family with members cannot change")           \
    X(FAM_ERR_BAD_ATTRIBUTE, 1530047, "The family attribute is no attribute of the family's template")
HOST_CODE_CONSTANTS(HOST_FAMILY_SERVICE_CODES);

#define FAM_ATTR_CLASS_NAME     "FAM_attr_c"
#define FAM_INSTANCE_CLASS_NAME "FAM_instance_c"

#define FAM_ATTR_EXPRESSION 0
#define FAM_ATTR_PART_NAME  1

#define FAM_CONVERT_TEXTS 1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct FAM_class_data_s {
    char* name;
    char* description;
    int n_attribute_kinds; /* the attribute kinds its families take */
} FAM_class_data_t;

typedef struct FAM_attr_data_s {
    int kind;    /* FAM_ATTR_EXPRESSION or FAM_ATTR_PART_NAME */
    char* name;  /* the expression's name; the part-name column's title */
    char* value; /* read back: the template's value (formula, file stem) */
} FAM_attr_data_t;

typedef struct FAM_family_data_s {
    int family_class;
    char* name;
    int n_attributes;
    unsigned int* attributes; /* attribute objects (0 for a column built by name) */
    int n_members;            /* read back */
} FAM_family_data_t;

typedef struct FAM_member_data_s {
    int n_values;
    char** values;
} FAM_member_data_t;

typedef struct FAM_member_ref_s {
    unsigned int family;
    int member;
} FAM_member_ref_t;

void FAM_init_class_data(FAM_class_data_t* data);
void FAM_init_attr_data(FAM_attr_data_t* data);
void FAM_init_family_data(FAM_family_data_t* data);
void FAM_init_member_data(FAM_member_data_t* data);
void FAM_free_class_data(FAM_class_data_t* data);
void FAM_free_attr_data(FAM_attr_data_t* data);
void FAM_free_family_data(FAM_family_data_t* data);
void FAM_free_member_data(FAM_member_data_t* data);

int FAM_ask_n_classes(void);
/* The class's name (the host's text). */
const char* FAM_ask_class_name(int index);
void FAM_ask_convrtd_data_of_class(int index, FAM_class_data_t* data);

unsigned int FAM_establish_attr(unsigned int part, const FAM_attr_data_t* data);
int FAM_ask_status_of_attr(unsigned int attribute);
int FAM_ask_convrtd_data_of_attr(unsigned int attribute, FAM_attr_data_t* data);
int FAM_edit_attr(unsigned int attribute, const FAM_attr_data_t* data);

int FAM_create_family(unsigned int part, const FAM_family_data_t* data, unsigned int* family);
int FAM_edit_family(unsigned int family, const FAM_family_data_t* data);
int FAM_ask_status_of_family(unsigned int family);
int FAM_ask_data_of_family(unsigned int family, FAM_family_data_t* data);

int FAM_convert_and_add_member(unsigned int family, const FAM_member_data_t* data, int mode, int position,
                               int* member);
int FAM_convert_and_edit_member(unsigned int family, int member, const FAM_member_data_t* data);
int FAM_ask_status_of_member(unsigned int family, int member);
int FAM_ask_convrtd_data_of_member(unsigned int family, int member, FAM_member_data_t* data);
int FAM_ask_convrtd_data_of_column(unsigned int family, int column, FAM_member_data_t* data);
int FAM_delete_member(unsigned int family, int member);

int FAM_evaluate_intent(int mode, const char* input, int* count, FAM_member_ref_t** matches);

int FAM_create_instance(unsigned int part, unsigned int family, int member, int mode, unsigned int* instance);
int FAM_delete_instance(unsigned int instance);
void FAM_ask_data_of_instance(unsigned int instance, unsigned int* family, int* member);
/* The part (the member's part) and the component of an instance. */
void FAM_ask_part_of_instance(unsigned int instance, unsigned int* part, unsigned int* component);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif

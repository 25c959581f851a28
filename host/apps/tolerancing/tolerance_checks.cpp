// Placeholder definitions: replaced as the service is built.
#include "host/apps/tolerancing/tolerance_features.h"

#include "host/base/services/error.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {

int TOL_ask_part_units(unsigned int part) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_ask_part_units is not built yet"); return 0;
}

unsigned int TOL_convert_expression(unsigned int expression, int units) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_convert_expression is not built yet"); return 0;
}

int ANN_GBL_ask_decimal_places(void) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "ANN_GBL_ask_decimal_places is not built yet"); return 0;
}

int TOL_FEAT_is_feature_of_size(unsigned int feature) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_feature_of_size is not built yet"); return 0;
}

void TOL_FEAT_ask_feature_size(unsigned int feature, double* size) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_feature_size is not built yet");
}

int TOL_FEAT_ask_faces_coplanar(int count, const unsigned int* faces) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_faces_coplanar is not built yet"); return 0;
}

int TOL_FEAT_ask_feature_relationship(unsigned int feature, unsigned int datum) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_feature_relationship is not built yet"); return 0;
}

int TOL_FEAT_ask_relationship_to_faces(unsigned int feature, int count, const unsigned int* faces, int definition_kind) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_relationship_to_faces is not built yet"); return 0;
}

int TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(unsigned int feature, int count, const unsigned int* faces) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_stepped_shaft_hole_check_faces_for_edit is not built yet"); return 0;
}

void TOL_FEAT_ask_tolerance_data(unsigned int feature, TOL_FEAT_tolerance_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_ask_tolerance_data is not built yet");
}

void TOL_FEAT_free_tolerance_data(TOL_FEAT_tolerance_data_t* data) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_free_tolerance_data is not built yet");
}

int TOL_FEAT_is_valid_tolerance(unsigned int part, const TOL_FEAT_tolerance_data_t* data, int check_type, int feature_type, int pattern_type, int num_faces, int relation) {
    ERROR_raise("tolerancing", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "TOL_FEAT_is_valid_tolerance is not built yet"); return 0;
}

}  // extern "C"

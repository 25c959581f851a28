// Placeholder definitions: replaced as the converters are built.
#include "libkxapi/annotation/kx_gdt_convert.h"

#include "host/base/services/error.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace kx::gdt {

void value_to_host(tag part, tag expression, double value, int decimal_places, TOL_value_t* out) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "value_to_host is not built yet");
}

void value_from_host(tag part, const TOL_value_t& in, tag* expression, double* value, int* decimal_places) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "value_from_host is not built yet");
}

int count_decimal_places(double value) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "count_decimal_places is not built yet"); return 0;
}

TOL_FEAT_size_tolerance_t* size_tolerance_to_host(tag part, const KX_GDT_size_tolerance* record, const KX_GDT_appended_text* text) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "size_tolerance_to_host is not built yet"); return nullptr;
}

KX_GDT_size_tolerance* size_tolerance_from_host(tag part, const TOL_FEAT_size_tolerance_t& data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "size_tolerance_from_host is not built yet"); return nullptr;
}

TOL_FEAT_size_tolerance_t* limits_and_fits_to_host(tag feature, int decimal_places, const KX_GDT_appended_text* text, double upper, double lower) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "limits_and_fits_to_host is not built yet"); return nullptr;
}

TOL_FEAT_size_tolerance_t* depth_tolerance_to_host(tag part, const KX_GDT_depth_tolerance& record) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "depth_tolerance_to_host is not built yet"); return nullptr;
}

KX_GDT_depth_tolerance* depth_tolerance_from_host(tag part, const TOL_FEAT_size_tolerance_t& data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "depth_tolerance_from_host is not built yet"); return nullptr;
}

void directed_dimension_to_host(tag feature, const KX_GDT_directed_dimension& record, TOL_FEAT_dimension_spec_t* spec) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "directed_dimension_to_host is not built yet");
}

void directed_dimension_from_host(tag part, const TOL_FEAT_dimension_spec_t& spec, KX_GDT_directed_dimension* record) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "directed_dimension_from_host is not built yet");
}

void zone_to_host(tag part, const KX_GDT_tolerance_zone& zone, const KX_GDT_modifiers* modifiers, FCF_zone_t* out) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "zone_to_host is not built yet");
}

KX_GDT_tolerance_zone* zone_from_host(tag part, const FCF_zone_t& zone, KX_GDT_modifiers** modifiers) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "zone_from_host is not built yet"); return nullptr;
}

void fcf_to_host(tag part, const KX_GDT_fcf& fcf, const KX_GDT_appended_text* text, FCF_data_t* data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "fcf_to_host is not built yet");
}

KX_GDT_fcf* fcf_from_host(tag part, const FCF_data_t& data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "fcf_from_host is not built yet"); return nullptr;
}

void feature_to_host(tag part, const KX_GDT_feature_parms& parms, TOL_FEAT_data_t* data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "feature_to_host is not built yet");
}

KX_GDT_feature_parms* feature_from_host(const TOL_FEAT_data_t& data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "feature_from_host is not built yet"); return nullptr;
}

void drf_to_host(const KX_GDT_drf& drf, TOL_FEAT_frame_data_t* data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "drf_to_host is not built yet");
}

KX_GDT_drf* drf_from_host(const TOL_FEAT_frame_data_t& data) {
    ERROR_raise("kx_gdt", 0, HOST_ERR_OUT_OF_SCOPE, "%s", "drf_from_host is not built yet"); return nullptr;
}

}  // namespace kx::gdt

// Tolerancing record converters: the caller's records (kx_gdt.h) to the
// tolerance-feature service's data (host/apps/tolerancing/
// tolerance_features.h) and back.
//
// A converter to the host fills host data from the transient pool (released
// with the host's free_ routine of that data, or by the caller's memory
// mark); a converter from the host answers a new caller record from the
// persistent pool (released with KX_GDT_free and KX_free). They raise
// through the host error service and never answer a status. Caller records
// are read, never written.
//
// Values are converted in the units of `part`: the part the tolerance
// feature lies in.
#ifndef KX_GDT_CONVERT_H
#define KX_GDT_CONVERT_H

#include "host/apps/tolerancing/tolerance_features.h"
#include "kx_gdt.h"

namespace kx::gdt {

// ---- values ----
// The host value of (expression, value, decimal places) in both unit
// systems.
void value_to_host(tag part, tag expression, double value, int decimal_places, TOL_value_t* out);
// The group of the part's units.
void value_from_host(tag part, const TOL_value_t& in, tag* expression, double* value, int* decimal_places);
// Decimal places of the number's fraction as "%f" writes it (0 to 6).
int count_decimal_places(double value);

// ---- size, limits and fits, depth, directed dimension ----
// Releases a size-tolerance block of the converters: its inner blocks, then
// the block (for kx::held).
void free_size_block(TOL_FEAT_size_tolerance_t* data);
// The appended text of a size tolerance being replaced moves into the one
// made to replace it (the groups swap: the old data then holds the new
// data's groups, for its release).
void keep_appended_text(TOL_FEAT_size_tolerance_t& old, TOL_FEAT_size_tolerance_t* made);
// Null for a null record; otherwise a transient block (release with
// TOL_FEAT_free_size_tolerance, then SM_free).
TOL_FEAT_size_tolerance_t* size_tolerance_to_host(tag part, const KX_GDT_size_tolerance* record,
                                                  const KX_GDT_appended_text* text);
KX_GDT_size_tolerance* size_tolerance_from_host(tag part, const TOL_FEAT_size_tolerance_t& data);
// Releases a size record of the converters with its keyword list (a null
// record: nothing).
void drop_size_record(KX_GDT_size_tolerance* record);
TOL_FEAT_size_tolerance_t* limits_and_fits_to_host(tag feature, int decimal_places, const KX_GDT_appended_text* text,
                                                   double upper, double lower);
TOL_FEAT_size_tolerance_t* depth_tolerance_to_host(tag part, const KX_GDT_depth_tolerance& record);
KX_GDT_depth_tolerance* depth_tolerance_from_host(tag part, const TOL_FEAT_size_tolerance_t& data);
// Fills *spec (initialised here; release with TOL_FEAT_free_dimension_spec).
void directed_dimension_to_host(tag feature, const KX_GDT_directed_dimension& record, TOL_FEAT_dimension_spec_t* spec);
// Fills the caller's record (its tolerance's size value type left as it
// was). When it fails, the record may hold its face set and keyword list
// already: release the record (kind 4 and the keyword list).
void directed_dimension_from_host(tag part, const TOL_FEAT_dimension_spec_t& spec, KX_GDT_directed_dimension* record);

// ---- geometric definitions ----
// The caller's definition and the host's share their numbers; a host kind
// 5 or 6 has no caller value: it reads back as 0 (reported as an assertion
// when the host's checking is on).
TOL_FEAT_geometric_definition_t definition_to_host(const KX_GDT_geometric_definition& in);
KX_GDT_geometric_definition definition_from_host(const TOL_FEAT_geometric_definition_t& in);

// ---- zones, frames, features, datum reference frames ----
// Fills *zone (release with FCF_free_zone).
void zone_to_host(tag part, const KX_GDT_tolerance_zone& zone, const KX_GDT_modifiers* modifiers, FCF_zone_t* out);
// A new zone and, when the host zone has a modifier, a new modifier list
// (*modifiers null otherwise).
KX_GDT_tolerance_zone* zone_from_host(tag part, const FCF_zone_t& zone, KX_GDT_modifiers** modifiers);
// Fills *data (release with FCF_free_data); makes or finds the frames'
// datum reference frames.
void fcf_to_host(tag part, const KX_GDT_fcf& fcf, const KX_GDT_appended_text* text, FCF_data_t* data);
KX_GDT_fcf* fcf_from_host(tag part, const FCF_data_t& data);
// Fills *data (release with TOL_FEAT_free_data).
void feature_to_host(tag part, const KX_GDT_feature_parms& parms, TOL_FEAT_data_t* data);
KX_GDT_feature_parms* feature_from_host(const TOL_FEAT_data_t& data);
// Fills *data (release with TOL_FEAT_free_frame_data).
void drf_to_host(const KX_GDT_drf& drf, TOL_FEAT_frame_data_t* data);
KX_GDT_drf* drf_from_host(const TOL_FEAT_frame_data_t& data);

}  // namespace kx::gdt

#endif

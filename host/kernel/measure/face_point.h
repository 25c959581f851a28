// The point of a face nearest a given point, with the face's normal there,
// for services that sample faces many times (the stations of a section
// surface): a plain C++ query of the solid kernel, not journalled.
#ifndef HOST_KERNEL_MEASURE_FACE_POINT_H
#define HOST_KERNEL_MEASURE_FACE_POINT_H

namespace host::kernel {

// Face `face` (a kernel tag): its point nearest `near` (on the face's
// surface, within the face's parameter box) and the unit normal there,
// turned with the face's orientation. False, outputs untouched, for a tag of
// no face or when the kernel finds no nearest point.
bool face_point_and_normal(int face, const double near[3], double point[3], double normal[3]);

}  // namespace host::kernel

#endif

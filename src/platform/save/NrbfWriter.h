// Writes a Document as one MS-NRBF stream, record for record the way the
// runtime's binary serialiser lays out the same objects: the root gets id 1,
// objects and libraries share one id counter, referenced objects follow as
// top-level records in the order they were first referenced (breadth first),
// a class's second and later objects repeat its layout with ClassWithId,
// strings are written where first met, primitive one-dimensional arrays as
// ArraySinglePrimitive, and runs of null elements as ObjectNull,
// ObjectNullMultiple256 or ObjectNullMultiple by their length.
#pragma once

#include "platform/save/NrbfDocument.h"

#include <cstdint>
#include <vector>

namespace th::nrbf {

/// The stream for `doc` starting at its root. Throws FormatError when the
/// tree cannot be written (no root, a primitive member whose value is not of
/// its declared type, an array of more than one dimension).
std::vector<std::uint8_t> write(const Document& doc);

}  // namespace th::nrbf

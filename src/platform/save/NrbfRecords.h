// Record type numbers of the stream format, shared by the reader and the writer.
#pragma once

#include <cstdint>

namespace th::nrbf {

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

/// BinaryArrayTypeEnumeration.
enum class BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

/// Bytes of a fixed-size primitive in the stream; 0 for Char and Decimal,
/// whose length varies.
inline int primitiveSize(std::uint8_t type) {
    switch (type) {
        case 1:
        case 2:
        case 10: return 1;  // Boolean, Byte, SByte
        case 7:
        case 14: return 2;  // Int16, UInt16
        case 8:
        case 11:
        case 15: return 4;  // Int32, Single, UInt32
        case 6:
        case 9:
        case 12:
        case 13:
        case 16: return 8;  // Double, Int64, TimeSpan, DateTime, UInt64
        default: return 0;
    }
}

}  // namespace th::nrbf

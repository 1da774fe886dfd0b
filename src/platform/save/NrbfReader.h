// Reads one MS-NRBF stream into a class-agnostic Document. Accepts every
// record kind a stream of objects can hold (class records with and without
// member types, repeated layouts by metadata id, system classes, strings,
// all array kinds, typed primitives, references, null runs, libraries), in
// any order and with any ids, and resolves forward references at the end.
// Remoting call records are rejected.
#pragma once

#include "platform/save/NrbfDocument.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace th::nrbf {

/// The hook that turns a recorded (library, class) pair into the class to
/// build. Called once per class layout in the stream; system classes are
/// passed with an empty library name.
class TypeBinder {
public:
    virtual ~TypeBinder() = default;
    /// The qualified name of the class to build, or nullopt to leave the
    /// choice to the recorded names (Node::boundType stays empty).
    virtual std::optional<std::string> bindToType(std::string_view library, std::string_view className) const = 0;
};

/// Bounds that keep a hostile stream from costing more than a few megabytes
/// or a deep recursion. Every count and length in the stream is checked
/// against these and against the bytes left before anything is allocated.
struct ReadLimits {
    std::size_t maxMemory = 32u << 20;         // = 32 MiB: estimated bytes of the whole tree
    std::uint32_t maxNodes = 1u << 16;         // objects, arrays and strings
    std::uint32_t maxMembers = 1024;           // members of one class
    std::uint32_t maxArrayLength = 1u << 20;   // elements of one array
    std::uint32_t maxStringLength = 1u << 20;  // bytes of one string
    std::uint32_t maxRank = 32;                // dimensions of one array
    std::uint32_t maxDepth = 64;               // records nested inside member values
};

/// Parses `bytes` (one stream, header to message end; bytes after the end
/// are ignored). Throws FormatError naming the byte offset and the problem
/// when the stream is cut short, damaged or over a limit.
Document read(std::span<const std::uint8_t> bytes, const TypeBinder* binder = nullptr, const ReadLimits& limits = {});

}  // namespace th::nrbf

// The device identifier sent to web services: a random 128-bit id made on
// first use and kept in the persistent data folder, so that it stays the same
// from run to run on this installation.
#pragma once

#include <string>

namespace th {

/// File name of the identifier under th::persistentDataPath().
inline constexpr const char* kDeviceIdFile = "device_uid.txt";

/// This installation's identifier: 32 lower-case hexadecimal digits. Read
/// from the persistent data folder; made (and stored) when the file is
/// missing or does not hold such an id. When it cannot be stored, the id made
/// serves this run only (a warning is logged). A new id is written by a
/// worker, so the caller does not wait for the disk: the file is there once
/// the next call (or flushDeviceIdentifier) returns.
std::string deviceIdentifier();

/// Waits until a new id is stored (or found not to be storable, which is
/// logged). Without threads the id is stored before deviceIdentifier returns.
void flushDeviceIdentifier();

/// True for 32 lower-case hexadecimal digits.
bool isDeviceIdentifier(const std::string& text);

}  // namespace th

// Private-profile (INI file) access with the Windows behaviour described for this system:
// ASCII case-insensitive names, first match wins, blanks trimmed, one pair of outer quotes
// removed, CR LF / LF / CR line ends, a leading UTF-8 BOM skipped.
//
// Writes are read-modify-write under an exclusive lock, land through ReplaceFile (file.h: a
// unique synced temporary file in the same folder renamed over the file), and keep every other
// byte of the file as it was. Concurrent writers (threads or processes) therefore never lose
// each other's keys, and readers never see half a file. The lock is a file in the runtime
// folder's lock/ (runtime_dir.h), named for the profile's folder (device and inode) and file
// name, so that every path to one profile shares it and nothing but the profile appears beside
// it; a write fails when the runtime folder is refused.
//
// Only regular files are profiles (a link to one is followed). A folder, FIFO, device or socket
// at the path, or a link to one, reads like a missing file and is never waited on; a write to
// it fails with kNotRegularFile (file.h) and leaves it as it is. A new file gets 0666 less the
// umask; a replaced file keeps its permission bits.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Copies the value (or the default, trailing blanks trimmed, when the file, section or key is
// missing) into buf: at most size-1 bytes and a NUL. Returns the bytes copied without the NUL;
// size 0 or a null buf returns 0 and writes nothing. A null section or key gives "" and 0.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, uint32_t size,
                                 const char* path);

// Integer value: optional sign, then 0x/0o/0b digits or decimal digits, stopping at the first
// non-digit, wrapping modulo 2^32. A value not starting with a number gives 0; a missing or
// empty value gives def.
int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t def, const char* path);

// Sets key=value in section, creating the file ("[section]\r\nkey=value\r\n") or section as
// needed. False (LastErrno set) for null or empty names, names or values containing CR or LF,
// a key containing '=', a section containing ']', a missing folder, a path that is not a
// regular file, a refused runtime folder or lock file, or any I/O failure.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

// The same lookups on a file already in memory (used by the above; exposed for tools and tests).
bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key, std::string_view* value);
int32_t ParseProfileInt(std::string_view value);
// The new file contents after setting the key (the text used by WritePrivateProfileString).
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

}  // namespace platform

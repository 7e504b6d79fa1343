// Text encoding of the files the tool reads and writes: bytes on disk are CP932 (Shift-JIS);
// inside the tool text is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vexacfg {

// True when the bytes are well-formed UTF-8 (pure ASCII included).
bool IsValidUtf8(std::string_view bytes);

// File bytes to UTF-8: a leading UTF-8 BOM or valid UTF-8 is taken as UTF-8 (BOM dropped),
// anything else is converted from CP932. Bytes that are not valid CP932 become U+FFFD and
// `lossy` (when given) is set.
std::string FileBytesToUtf8(std::string_view bytes, bool* lossy = nullptr);

// UTF-8 to CP932 bytes. Characters CP932 cannot hold become '?' and `lossy` is set.
std::string Utf8ToCp932(std::string_view text, bool* lossy = nullptr);

}  // namespace vexacfg

// Text encoding of the files the tool reads and writes. Inside the tool text is UTF-8; on disk
// a file is CP932 (Shift-JIS) whenever its CP932 bytes read back as the same text, and UTF-8
// with a BOM otherwise, so that whatever the tool writes reads back identically.
#pragma once

#include <string>
#include <string_view>

namespace vexacfg {

// True when the bytes are well-formed UTF-8 (pure ASCII included).
bool IsValidUtf8(std::string_view bytes);

// File bytes to UTF-8 text. With a leading UTF-8 BOM the rest is UTF-8 (BOM dropped); without
// one, valid UTF-8 is taken as it is and anything else is converted from CP932. Bytes that
// fit neither become U+FFFD and `lossy` (when given) is set. The result is always valid UTF-8.
std::string FileBytesToUtf8(std::string_view bytes, bool* lossy = nullptr);

// The bytes the tool writes for UTF-8 `text`: the text itself when it is ASCII, its CP932
// bytes when FileBytesToUtf8 gives `text` back from them, else UTF-8 with a BOM (characters
// CP932 cannot hold, or CP932 bytes that also form valid UTF-8, such as the half-width
// katakana "ﾃｽﾄｯ" = C3 BD C4 AF). For valid UTF-8 `text`,
// FileBytesToUtf8(Utf8ToFileBytes(text)) == text always holds. Sequences that are not UTF-8
// are written as U+FFFD and set `lossy`.
std::string Utf8ToFileBytes(std::string_view text, bool* lossy = nullptr);

}  // namespace vexacfg

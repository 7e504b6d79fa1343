// Helpers of the Windows backend (internal): UTF-8 text of the platform layer to and from the
// system's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// UTF-16 of a UTF-8 text; false (EINVAL) when the text is not valid UTF-8 or holds a NUL.
bool Widen(std::string_view text, std::wstring& out);
// UTF-8 of a UTF-16 text (unpaired surrogates become U+FFFD).
std::string Narrow(std::wstring_view text);
// The path with every '\' turned into '/', the separator the rest of the project splits on.
std::string ForwardSlashes(std::string path);

}  // namespace platform::win32

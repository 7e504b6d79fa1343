/*
 * Binds IniFile to one stored path and forwards reads and writes to the platform profile
 * functions. An empty path means unbound: GetInt returns its default and writes fail. Hex values
 * carry a trailing H, so PutHex output reads back through GetHex.
 */
#include "support/inifile.h"

#include <cstdio>
#include <cstring>

#include "support/platform/path.h"
#include "support/platform/profile.h"

void IniFile::SetFile(const char* name) {
  // A resolved full path wins. Otherwise the raw name is kept only if it fits with its NUL.
  if (platform::GetFullPathName(name, m_path, sizeof m_path)) return;
  m_path[0] = '\0';
  if (name != nullptr && std::strlen(name) < sizeof m_path) std::strcpy(m_path, name);
}

int32_t IniFile::GetInt(const char* section, const char* key, int32_t def) {
  if (m_path[0] == '\0') return def;
  return platform::GetPrivateProfileInt(section, key, def, m_path);
}

uint32_t IniFile::GetString(const char* section, const char* key, const char* def, char* buffer, uint32_t size) {
  // When unbound, nullptr is passed as the file name rather than an empty string.
  return platform::GetPrivateProfileString(section, key, def, buffer, size, m_path[0] == '\0' ? nullptr : m_path);
}

uint32_t IniFile::GetHex(const char* section, const char* key, uint32_t def) {
  char defText[16];
  // The default is formatted as hex with H, so a missing key goes through the same parse and gives
  // def.
  std::snprintf(defText, sizeof defText, "%xH", def);
  char text[32];
  const uint32_t n = GetString(section, key, defText, text, sizeof text);
  if (n == 0) return def;
  const char last = text[n - 1];
  // "1fH" loses its H and parses to 31; "31" has no H and gives def.
  if (last != 'H' && last != 'h') return def;
  text[n - 1] = '\0';
  unsigned int value = 0;
  // A value such as "zzH" fails the scan and gives def.
  if (std::sscanf(text, "%x", &value) != 1) return def;
  return value;
}

bool IniFile::PutInt(const char* section, const char* key, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return PutString(section, key, text);
}

bool IniFile::PutString(const char* section, const char* key, const char* text) {
  if (m_path[0] == '\0') return false;
  return platform::WritePrivateProfileString(section, key, text, m_path);
}

bool IniFile::PutHex(const char* section, const char* key, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%xH", value);
  return PutString(section, key, text);
}

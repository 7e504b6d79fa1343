// A profile (INI) file bound to one full path.
#pragma once

#include <cstdint>

class IniFile {
 public:
  IniFile() = default;
  virtual ~IniFile() = default;

  // Binds to `name` resolved against the current directory. A name that cannot be resolved
  // is kept unchanged when it fits in the path buffer; otherwise the object stays unbound and
  // reads give their defaults, writes fail.
  virtual void SetFile(const char* name);
  virtual void Close() {}
  virtual int32_t GetInt(const char* section, const char* key, int32_t def);
  virtual uint32_t GetString(const char* section, const char* key, const char* def, char* buffer, uint32_t size);
  // Hexadecimal digits followed by H or h ("1fH"); anything else gives def.
  virtual uint32_t GetHex(const char* section, const char* key, uint32_t def);
  virtual bool PutInt(const char* section, const char* key, int32_t value);
  virtual bool PutString(const char* section, const char* key, const char* text);
  // Written as lower-case digits followed by H ("ffH").
  virtual bool PutHex(const char* section, const char* key, uint32_t value);

  const char* Path() const { return m_path; }

 private:
  char m_path[260] = {};
};

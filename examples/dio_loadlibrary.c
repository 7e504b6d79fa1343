/* The digital I/O example as a Windows application that loads Vexa.dll at run time: LoadLibrary
 * and GetProcAddress instead of linking the import library. Opens the digital I/O units of the
 * configuration in the current folder, writes their outputs, reads back inputs, outputs and
 * status, and closes them, printing what dio_example prints. */
#include <windows.h>

#include <stdio.h>

#include "vexa.h"

/* Declares one pointer type per export signature, resolves the eight DIO entry points of Vexa.dll
   by name through Function, and calls any of them only after every lookup has succeeded. The unit
   loop then runs through those pointers, so each typedef must match its export's parameters
   exactly; GetProcAddress checks only the name. The library stays loaded until every unit has been
   closed. */
typedef uint32_t (*UnitFn)(int unit);
typedef uint32_t (*OutDataFn)(int unit, int data);
typedef uint32_t (*OutDataBitFn)(int unit, int bit, int value);
typedef uint32_t (*InDataFn)(int unit, uint16_t* data);
typedef uint32_t (*InDataBitFn)(int unit, int bit, int* value);
typedef uint32_t (*ConditionFn)(int unit, uint32_t* condition);

/* Reports an absent export and counts it but still returns NULL, so that main checks the count
   once and every missing name is printed, not just the first. */
static FARPROC Function(HMODULE vexa, const char* name, int* missing) {
  FARPROC f = GetProcAddress(vexa, name);
  if (f == NULL) {
    printf("Vexa.dll has no %s\n", name);
    ++*missing;
  }
  return f;
}

int main(void) {
  HMODULE vexa = LoadLibraryA("Vexa.dll");
  if (vexa == NULL) {
    printf("cannot load Vexa.dll (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  int missing = 0;
  /* FARPROC is cast first to the generic void (*)(void) and only then to the typed pointer. */
  UnitFn dioOpen = (UnitFn)(void (*)(void))Function(vexa, "VX_DIO_Open", &missing);
  UnitFn dioClose = (UnitFn)(void (*)(void))Function(vexa, "VX_DIO_Close", &missing);
  OutDataFn outData = (OutDataFn)(void (*)(void))Function(vexa, "VX_DIO_OutData", &missing);
  OutDataBitFn outDataBit = (OutDataBitFn)(void (*)(void))Function(vexa, "VX_DIO_OutDataBit", &missing);
  InDataFn inData = (InDataFn)(void (*)(void))Function(vexa, "VX_DIO_InData", &missing);
  InDataBitFn inDataBit = (InDataBitFn)(void (*)(void))Function(vexa, "VX_DIO_InDataBit", &missing);
  InDataFn inOData = (InDataFn)(void (*)(void))Function(vexa, "VX_DIO_InOData", &missing);
  ConditionFn getCondition = (ConditionFn)(void (*)(void))Function(vexa, "VX_DIO_GetCondition", &missing);
  /* A single failed lookup stops the run before any unit is opened, so no NULL pointer is ever
     called. */
  if (missing) {
    FreeLibrary(vexa);
    return 1;
  }

  int failures = 0;
  for (int unit = 1; unit <= 3; ++unit) {
    uint32_t r = dioOpen(unit);
    printf("DIO %d: open -> %u\n", unit, (unsigned)r);
    if (r != VX_OK) {
      ++failures;
      continue;
    }
    /* For unit 2 the pattern is 0x0202; setting bit 15 afterwards makes the expected read-back
       0x8202. */
    const int pattern = 0x0101 * unit;
    r = outData(unit, pattern);
    printf("DIO %d: outputs := 0x%04x -> %u\n", unit, pattern, (unsigned)r);
    r = outDataBit(unit, 15, 1);
    printf("DIO %d: output bit 15 := 1 -> %u\n", unit, (unsigned)r);

    uint16_t in = 0, out = 0;
    uint32_t condition = 0;
    int bit0 = 0;
    inData(unit, &in);
    inDataBit(unit, 0, &bit0);
    inOData(unit, &out);
    getCondition(unit, &condition);
    printf("DIO %d: inputs 0x%04x (bit 0 = %d), outputs read back 0x%04x, status 0x%04x\n", unit, in, bit0, out,
           (unsigned)condition);
    if (out != (uint16_t)(pattern | 0x8000)) ++failures;
    r = dioClose(unit);
    printf("DIO %d: close -> %u\n", unit, (unsigned)r);
  }
  printf(failures ? "example: %d failure(s)\n" : "example: all units answered\n", failures);
  /* Released only after the loop, because every pointer above points into the loaded module. */
  FreeLibrary(vexa);
  return failures ? 1 : 0;
}

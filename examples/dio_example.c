/* Opens the digital I/O units of the configuration in the current folder, writes their outputs,
 * reads back inputs, outputs and status, and closes them. Uses nothing but vexa.h. */
#include <stdio.h>

#include "vexa.h"

int main(void) {
  int failures = 0;
  for (int unit = 1; unit <= 3; ++unit) {
    uint32_t r = VX_DIO_Open(unit);
    printf("DIO %d: open -> %u\n", unit, (unsigned)r);
    if (r != VX_OK) {
      ++failures;
      continue;
    }
    const int pattern = 0x0101 * unit;
    r = VX_DIO_OutData(unit, pattern);
    printf("DIO %d: outputs := 0x%04x -> %u\n", unit, pattern, (unsigned)r);
    r = VX_DIO_OutDataBit(unit, 15, 1);
    printf("DIO %d: output bit 15 := 1 -> %u\n", unit, (unsigned)r);

    uint16_t in = 0, out = 0;
    uint32_t condition = 0;
    int bit0 = 0;
    VX_DIO_InData(unit, &in);
    VX_DIO_InDataBit(unit, 0, &bit0);
    VX_DIO_InOData(unit, &out);
    VX_DIO_GetCondition(unit, &condition);
    printf("DIO %d: inputs 0x%04x (bit 0 = %d), outputs read back 0x%04x, status 0x%04x\n", unit, in, bit0, out,
           (unsigned)condition);
    if (out != (uint16_t)(pattern | 0x8000)) ++failures;
    r = VX_DIO_Close(unit);
    printf("DIO %d: close -> %u\n", unit, (unsigned)r);
  }
  printf(failures ? "example: %d failure(s)\n" : "example: all units answered\n", failures);
  return failures ? 1 : 0;
}

/* Opens axis unit 1 of the configuration in the current folder (two JNos), sends each JNo a
 * move command and waits for its reply, reads the target back with a read command, shows the
 * unit's condition and closes it. Uses nothing but vexa.h. */
#include <stdio.h>

#include "vexa.h"

int main(void) {
  const int unit = 1;
  int failures = 0;
  uint32_t r = VX_AXSA_Open(unit);
  printf("AXSA %d: open -> %u\n", unit, (unsigned)r);
  if (r != VX_OK) return 1;
  for (int jno = 1; jno <= 2; ++jno) {
    const int32_t target = 1000 * jno - 3000;
    uint16_t status = 0;
    int32_t jdata = 0;
    /* 'A': move to the parameter; the reply carries the target as JData. */
    r = VX_AXSA_PutCmdEx(unit, jno, 'A', 0, target, &status, &jdata);
    printf("AXSA %d JNo %d: command 'A' (move to %d) -> %u, reply status 0x%04x, JData %d\n", unit, jno, (int)target,
           (unsigned)r, status, (int)jdata);
    if (r != VX_OK || jdata != target) ++failures;
    /* '!' function 1: read the target (answered with pair code 0). */
    r = VX_AXSA_PutCmdEx(unit, jno, '!', 1, 0, &status, &jdata);
    printf("AXSA %d JNo %d: command '!' 1 (read target) -> %u, reply status 0x%04x, JData %d\n", unit, jno, (unsigned)r,
           status, (int)jdata);
    if (r != VX_OK || jdata != target) ++failures;
  }
  uint32_t condition = 0;
  r = VX_AXSA_GetCondition(unit, &condition);
  printf("AXSA %d: condition 0x%04x -> %u\n", unit, (unsigned)condition, (unsigned)r);
  r = VX_AXSA_Close(unit);
  printf("AXSA %d: close -> %u\n", unit, (unsigned)r);
  printf(failures ? "axsa example: %d failure(s)\n" : "axsa example: every command got its reply\n", failures);
  return failures ? 1 : 0;
}

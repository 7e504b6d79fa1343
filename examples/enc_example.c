/* Opens encoder unit 1 of the configuration in the current folder (model ENCA: 32-bit counters,
 * two channels), reads, presets and clears counters and sets a count rate through VX_ENC_PutCmd,
 * reads the unit's condition and closes it. Uses nothing but vexa.h.
 *
 * Commands of the unit: 0x01 read counter, 0x02 preset counter to the parameter, 0x03 set count
 * rate, 0x04 clear counter, 0x05 read count rate. */
#include <stdio.h>

#include "vexa.h"

static int failures = 0;

/* One command; the unit must acknowledge it, and the data it answers must be `expect` unless
 * `any` is set. */
static void Command(int ch, int cmd, int para, int expect, int any, const char* what) {
  uint16_t status = 0;
  int data = 0;
  const uint32_t r = VX_ENC_PutCmd(1, ch, cmd, para, &status, &data);
  printf("ENC 1 ch %d: %-22s cmd 0x%02x para %d -> %u, status 0x%04x, data %d\n", ch, what, cmd, para, (unsigned)r,
         status, data);
  if (r != VX_OK || (status & 0xFF) != ((cmd & 0xFF) | 0x80) || (!any && data != expect)) ++failures;
}

int main(void) {
  uint32_t r = VX_ENC_Open(1);
  printf("ENC 1: open -> %u\n", (unsigned)r);
  if (r != VX_OK) {
    printf("example: the encoder unit did not open\n");
    return 1;
  }
  Command(1, 0x01, 0, 123456789, 0, "read counter");
  Command(1, 0x02, -100000, -100000, 0, "preset counter");
  Command(1, 0x01, 0, -100000, 0, "read counter");
  Command(2, 0x01, 0, 0, 1, "read counter (moving)");
  Command(2, 0x03, 0, 0, 0, "set rate 0");
  Command(2, 0x04, 0, 0, 0, "clear counter");
  Command(2, 0x01, 0, 0, 0, "read counter");
  /* The unit has two channels: channel 3 is refused (3) and nothing is sent. */
  uint16_t status = 0;
  int data = 0;
  r = VX_ENC_PutCmd(1, 3, 0x01, 0, &status, &data);
  printf("ENC 1 ch 3: no such channel -> %u\n", (unsigned)r);
  if (r != VX_ERR_RANGE) ++failures;

  uint32_t condition = 0;
  r = VX_ENC_GetCondition(1, &condition);
  printf("ENC 1: condition 0x%04x -> %u\n", (unsigned)condition, (unsigned)r);
  if (r != VX_OK) ++failures;
  r = VX_ENC_Close(1);
  printf("ENC 1: close -> %u\n", (unsigned)r);
  printf(failures ? "example: %d failure(s)\n" : "example: the encoder unit answered\n", failures);
  return failures ? 1 : 0;
}

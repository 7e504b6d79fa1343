/* Opens serial unit 1 of the configuration in the current folder (two channels), configures
 * channel 1, sends a line with VX_SIO_PutData and receives it back with VX_SIO_GetData (the
 * simulator's channel 1 is a loopback: what is sent comes back), shows the receive buffer and
 * the unit's condition and closes it. Uses nothing but vexa.h.
 *
 * The four configuration values are the unit's bit patterns; only their OR (6 bits) reaches the
 * unit. The ones below are placeholders for a 9600 baud, 8 data bits, no parity, 1 stop bit
 * setting of a real unit. */
#include <stdio.h>
#include <string.h>

#include "vexa.h"

enum { kBaud = 0x05, kBits = 0x08, kParity = 0x00, kStop = 0x00 };

int main(void) {
  int failures = 0;
  uint32_t r = VX_SIO_Open(1);
  printf("SIO 1: open -> %u\n", (unsigned)r);
  if (r != VX_OK) {
    printf("example: the serial unit did not open\n");
    return 1;
  }
  r = VX_SIO_Config(1, 1, kBaud, kBits, kParity, kStop, 4096, 4096);
  printf("SIO 1 ch 1: config -> %u\n", (unsigned)r);
  if (r != VX_OK) ++failures;

  const char line[] = "Hello over the link, 6 bytes a frame!\r\n";
  const int32_t length = (int32_t)strlen(line);
  int32_t sent = 0;
  r = VX_SIO_PutData(1, 1, (const uint8_t*)line, length, &sent, 2000);
  printf("SIO 1 ch 1: sent %d of %d bytes -> %u\n", (int)sent, (int)length, (unsigned)r);
  if (r != VX_OK || sent != length) ++failures;

  char back[64] = {0};
  int32_t received = 0;
  r = VX_SIO_GetData(1, 1, (uint8_t*)back, length, &received, 2000);
  printf("SIO 1 ch 1: received %d bytes -> %u: %.*s", (int)received, (unsigned)r, (int)received, back);
  if (r != VX_OK || received != length || memcmp(back, line, (size_t)length) != 0) ++failures;

  int32_t size = -1;
  r = VX_SIO_CheckBuffer(1, 1, &size);
  printf("SIO 1 ch 1: %d bytes left in the receive buffer -> %u\n", (int)size, (unsigned)r);
  if (r != VX_OK || size != 0) ++failures;
  /* The unit has two channels: channel 3 is refused (3). */
  r = VX_SIO_Config(1, 3, kBaud, kBits, kParity, kStop, 4096, 4096);
  printf("SIO 1 ch 3: no such channel -> %u\n", (unsigned)r);
  if (r != VX_ERR_RANGE) ++failures;

  uint32_t condition = 0;
  r = VX_SIO_GetCondition(1, &condition);
  printf("SIO 1: condition 0x%04x -> %u\n", (unsigned)condition, (unsigned)r);
  if (r != VX_OK) ++failures;
  r = VX_SIO_Close(1);
  printf("SIO 1: close -> %u\n", (unsigned)r);
  printf(failures ? "example: %d failure(s)\n" : "example: the line came back through the serial unit\n", failures);
  return failures ? 1 : 0;
}

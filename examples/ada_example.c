/* Opens analog unit 1 (two channels) and compact analog unit 1 (four inputs, two outputs) of the
 * configuration in the current folder, reads and writes their values, runs the analog unit's
 * setting commands, reads the units' conditions and closes them. Uses nothing but vexa.h. */
#include <stdio.h>

#include "vexa.h"

static int failures = 0;

/* A call's result against what it must give. */
static void Check(uint32_t r, uint32_t expect, const char* what) {
  if (r != expect) {
    printf("  %s -> %u, expected %u\n", what, (unsigned)r, (unsigned)expect);
    ++failures;
  }
}

/* A value against what it must be. */
static void Expect(int value, int expect, const char* what) {
  if (value != expect) {
    printf("  %s: 0x%x, expected 0x%x\n", what, (unsigned)value, (unsigned)expect);
    ++failures;
  }
}

static void AnalogUnit(void) {
  uint32_t r = VX_ADA_Open(1);
  printf("ADA 1: open -> %u\n", (unsigned)r);
  if (r != VX_OK) {
    ++failures;
    return;
  }
  int value = 0;
  for (int ch = 1; ch <= 2; ++ch) {
    r = VX_ADA_InValue(1, ch, &value);
    printf("ADA 1 ch %d: input 0x%03x -> %u\n", ch, (unsigned)value, (unsigned)r);
    Check(r, VX_OK, "InValue");
    Expect(value, ch == 1 ? 0x400 : 0x7FF, "input");
  }
  /* Outputs are 12 bits: a larger value is written as 4095, a negative one as 0. */
  const int outputs[] = {0x800, 5000, -3};
  const int written[] = {0x800, 0xFFF, 0};
  for (int i = 0; i < 3; ++i) {
    Check(VX_ADA_OutValue(1, 1, outputs[i]), VX_OK, "OutValue");
    r = VX_ADA_InOValue(1, 1, &value);
    printf("ADA 1 ch 1: output %d -> reads back 0x%03x (%u)\n", outputs[i], (unsigned)value, (unsigned)r);
    Expect(value, written[i], "output read back");
  }
  Check(VX_ADA_OutValue(1, 1, 0x555), VX_OK, "OutValue");

  int version = 0;
  r = VX_ADA_GetVersion(1, &version);
  printf("ADA 1: version 0x%04x -> %u\n", (unsigned)version, (unsigned)r);
  Check(r, VX_OK, "GetVersion");
  Expect(version, 0xE123, "version");
  int filter = 0, maxMin = 0, sample = 0;
  r = VX_ADA_GetFilter(1, 1, &filter, &maxMin, &sample);
  printf("ADA 1 ch 1: filter 0x%02x max/min 0x%02x samples %d -> %u\n", (unsigned)filter, (unsigned)maxMin, sample,
         (unsigned)r);
  Check(r, VX_OK, "GetFilter");
  Expect(filter | maxMin | sample, 0x35, "filter settings");
  r = VX_ADA_SetFilter(1, 2, 0x40, 0x10, 8);
  printf("ADA 1 ch 2: set filter 0x40, max/min 0x10, 8 samples -> %u\n", (unsigned)r);
  Check(r, VX_OK, "SetFilter");
  r = VX_ADA_GetFilter(1, 2, &filter, &maxMin, &sample);
  printf("ADA 1 ch 2: filter 0x%02x max/min 0x%02x samples %d -> %u\n", (unsigned)filter, (unsigned)maxMin, sample,
         (unsigned)r);
  Check(r, VX_OK, "GetFilter");
  Expect(filter | maxMin | sample, 0x58, "filter settings");
  int range = 0;
  r = VX_ADA_GetInRange(1, 2, &range);
  printf("ADA 1 ch 2: input range 0x%03x -> %u\n", (unsigned)range, (unsigned)r);
  Check(r, VX_OK, "GetInRange");
  Expect(range, 0x100, "input range");
  r = VX_ADA_GetOutRange(1, 2, &range);
  printf("ADA 1 ch 2: output range 0x%03x -> %u\n", (unsigned)range, (unsigned)r);
  Check(r, VX_OK, "GetOutRange");
  Expect(range, 0x200, "output range");
  /* A command restores the channel's output afterwards. */
  r = VX_ADA_InOValue(1, 1, &value);
  printf("ADA 1 ch 1: output after the commands 0x%03x -> %u\n", (unsigned)value, (unsigned)r);
  Expect(value, 0x555, "output after the commands");
  /* The unit has two channels: channel 3 is refused (3) and nothing is sent. */
  r = VX_ADA_InValue(1, 3, &value);
  printf("ADA 1 ch 3: no such channel -> %u\n", (unsigned)r);
  Check(r, VX_ERR_RANGE, "InValue on channel 3");

  uint32_t condition = 0;
  r = VX_ADA_GetCondition(1, &condition);
  printf("ADA 1: condition 0x%04x -> %u\n", (unsigned)condition, (unsigned)r);
  Check(r, VX_OK, "GetCondition");
  printf("ADA 1: close -> %u\n", (unsigned)VX_ADA_Close(1));
}

static void CompactAnalogUnit(void) {
  uint32_t r = VX_ADAC_Open(1);
  printf("ADAC 1: open -> %u\n", (unsigned)r);
  if (r != VX_OK) {
    ++failures;
    return;
  }
  const int outputs[] = {0x123, 0xABC};
  for (int ch = 1; ch <= 2; ++ch) {
    r = VX_ADAC_OutValue(1, ch, outputs[ch - 1]);
    printf("ADAC 1 output %d: 0x%03x -> %u\n", ch, (unsigned)outputs[ch - 1], (unsigned)r);
    Check(r, VX_OK, "OutValue");
  }
  /* The simulated unit loops its outputs back: inputs 1 and 3 show output 1, 2 and 4 output 2. */
  for (int ch = 1; ch <= 4; ++ch) {
    if (ch == 3) {
      r = VX_ADAC_SetFilter(1, 3, 1);
      printf("ADAC 1 input 3: filter on -> %u\n", (unsigned)r);
      Check(r, VX_OK, "SetFilter");
    }
    int value = -1;
    r = VX_ADAC_InValue(1, ch, &value);
    printf("ADAC 1 input %d: 0x%03x -> %u\n", ch, (unsigned)value, (unsigned)r);
    Check(r, VX_OK, "InValue");
    Expect(value, outputs[(ch - 1) % 2], "input");
  }
  r = VX_ADAC_OutValue(1, 3, 0);
  printf("ADAC 1 output 3: no such output -> %u\n", (unsigned)r);
  Check(r, VX_ERR_RANGE, "OutValue on output 3");
  uint32_t condition = 0;
  r = VX_ADAC_GetCondition(1, &condition);
  printf("ADAC 1: condition 0x%04x -> %u\n", (unsigned)condition, (unsigned)r);
  Check(r, VX_OK, "GetCondition");
  printf("ADAC 1: close -> %u\n", (unsigned)VX_ADAC_Close(1));
}

int main(void) {
  AnalogUnit();
  CompactAnalogUnit();
  printf(failures ? "example: %d failure(s)\n" : "example: the analog units answered\n", failures);
  return failures ? 1 : 0;
}

/* vexa.h must compile as strict C99 and declare every export: this program takes the address
 * of each of the 68 functions and links against libVexa. It is built, never run. */
#include "vexa.h"

#include <stdio.h>

static const void *const exports[] = {
    (const void *)VX_BeginPeriod, (const void *)VX_EndPeriod, (const void *)VX_CheckBoard,
    (const void *)VX_CheckStatusLED, (const void *)VX_ClearStatusLED, (const void *)VX_GetErrorCount,
    (const void *)VX_InData, (const void *)VX_OutData, (const void *)VX_BoardInfo,
    (const void *)VX_DIO_Open, (const void *)VX_DIO_OpenEx, (const void *)VX_DIO_Close,
    (const void *)VX_DIO_InData, (const void *)VX_DIO_InDataBit, (const void *)VX_DIO_OutData,
    (const void *)VX_DIO_OutDataBit, (const void *)VX_DIO_InOData, (const void *)VX_DIO_InODataBit,
    (const void *)VX_DIO_GetCondition,
    (const void *)VX_ADA_Open, (const void *)VX_ADA_OpenEx, (const void *)VX_ADA_Close,
    (const void *)VX_ADA_InValue, (const void *)VX_ADA_InValueFull, (const void *)VX_ADA_OutValue,
    (const void *)VX_ADA_OutValueFull, (const void *)VX_ADA_InOValue, (const void *)VX_ADA_InOValueFull,
    (const void *)VX_ADA_SetFilter, (const void *)VX_ADA_GetFilter, (const void *)VX_ADA_GetInRange,
    (const void *)VX_ADA_GetOutRange, (const void *)VX_ADA_GetVersion, (const void *)VX_ADA_PutCmd,
    (const void *)VX_ADA_GetCondition,
    (const void *)VX_ADAC_Open, (const void *)VX_ADAC_OpenEx, (const void *)VX_ADAC_Close,
    (const void *)VX_ADAC_InValue, (const void *)VX_ADAC_OutValue, (const void *)VX_ADAC_SetFilter,
    (const void *)VX_ADAC_GetCondition,
    (const void *)VX_ENC_Open, (const void *)VX_ENC_OpenEx, (const void *)VX_ENC_Close,
    (const void *)VX_ENC_PutCmd, (const void *)VX_ENC_GetCondition,
    (const void *)VX_AXSA_Open, (const void *)VX_AXSA_OpenEx, (const void *)VX_AXSA_Close,
    (const void *)VX_AXSA_PutCmd, (const void *)VX_AXSA_Answer, (const void *)VX_AXSA_AnsWith,
    (const void *)VX_AXSA_GetStatus, (const void *)VX_AXSA_GetCondition, (const void *)VX_AXSA_PutCmdEx,
    (const void *)VX_AXSA_PutForm, (const void *)VX_AXSA_PutFormEx,
    (const void *)VX_SIO_Open, (const void *)VX_SIO_OpenEx, (const void *)VX_SIO_Close,
    (const void *)VX_SIO_Config, (const void *)VX_SIO_PutData, (const void *)VX_SIO_GetData,
    (const void *)VX_SIO_ClearError, (const void *)VX_SIO_CheckBuffer, (const void *)VX_SIO_ClearBuffer,
    (const void *)VX_SIO_GetCondition};

int main(void) {
  printf("%u\n", (unsigned)(sizeof exports / sizeof exports[0]));
  return 0;
}

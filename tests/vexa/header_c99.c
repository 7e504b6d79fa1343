/* vexa.h must compile as strict C99 and declare every export: this program takes the address
 * of each of the 68 functions and links against libVexa. It is built, never run. */
#include "vexa.h"

#include <stdio.h>

/* C allows casts between function pointer types, so every export fits one element type whatever
   its signature. The pointers are never called. */
typedef void (*export_fn)(void);

/* Taking each address needs a declaration in vexa.h, since C99 has no implicit declarations. It
   also gives the linker a reference to resolve from libVexa, so a missing or misnamed export fails
   the build. */
static const export_fn exports[] = {
    (export_fn)VX_BeginPeriod, (export_fn)VX_EndPeriod, (export_fn)VX_CheckBoard,
    (export_fn)VX_CheckStatusLED, (export_fn)VX_ClearStatusLED, (export_fn)VX_GetErrorCount,
    (export_fn)VX_InData, (export_fn)VX_OutData, (export_fn)VX_BoardInfo,
    (export_fn)VX_DIO_Open, (export_fn)VX_DIO_OpenEx, (export_fn)VX_DIO_Close,
    (export_fn)VX_DIO_InData, (export_fn)VX_DIO_InDataBit, (export_fn)VX_DIO_OutData,
    (export_fn)VX_DIO_OutDataBit, (export_fn)VX_DIO_InOData, (export_fn)VX_DIO_InODataBit,
    (export_fn)VX_DIO_GetCondition,
    (export_fn)VX_ADA_Open, (export_fn)VX_ADA_OpenEx, (export_fn)VX_ADA_Close,
    (export_fn)VX_ADA_InValue, (export_fn)VX_ADA_InValueFull, (export_fn)VX_ADA_OutValue,
    (export_fn)VX_ADA_OutValueFull, (export_fn)VX_ADA_InOValue, (export_fn)VX_ADA_InOValueFull,
    (export_fn)VX_ADA_SetFilter, (export_fn)VX_ADA_GetFilter, (export_fn)VX_ADA_GetInRange,
    (export_fn)VX_ADA_GetOutRange, (export_fn)VX_ADA_GetVersion, (export_fn)VX_ADA_PutCmd,
    (export_fn)VX_ADA_GetCondition,
    (export_fn)VX_ADAC_Open, (export_fn)VX_ADAC_OpenEx, (export_fn)VX_ADAC_Close,
    (export_fn)VX_ADAC_InValue, (export_fn)VX_ADAC_OutValue, (export_fn)VX_ADAC_SetFilter,
    (export_fn)VX_ADAC_GetCondition,
    (export_fn)VX_ENC_Open, (export_fn)VX_ENC_OpenEx, (export_fn)VX_ENC_Close,
    (export_fn)VX_ENC_PutCmd, (export_fn)VX_ENC_GetCondition,
    (export_fn)VX_AXSA_Open, (export_fn)VX_AXSA_OpenEx, (export_fn)VX_AXSA_Close,
    (export_fn)VX_AXSA_PutCmd, (export_fn)VX_AXSA_Answer, (export_fn)VX_AXSA_AnsWith,
    (export_fn)VX_AXSA_GetStatus, (export_fn)VX_AXSA_GetCondition, (export_fn)VX_AXSA_PutCmdEx,
    (export_fn)VX_AXSA_PutForm, (export_fn)VX_AXSA_PutFormEx,
    (export_fn)VX_SIO_Open, (export_fn)VX_SIO_OpenEx, (export_fn)VX_SIO_Close,
    (export_fn)VX_SIO_Config, (export_fn)VX_SIO_PutData, (export_fn)VX_SIO_GetData,
    (export_fn)VX_SIO_ClearError, (export_fn)VX_SIO_CheckBuffer, (export_fn)VX_SIO_ClearBuffer,
    (export_fn)VX_SIO_GetCondition};

int main(void) {
  /* The printed count is the number of entries listed in the array. */
  printf("%u\n", (unsigned)(sizeof exports / sizeof exports[0]));
  return 0;
}

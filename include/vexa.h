/*
 * vexa.h - unit-access library of the Vexa remote-I/O link.
 *
 * An application loads libVexa (link with -lVexa; pkg-config vexa; CMake find_package(Vexa)).
 * At load the library reads Vexa.ini from the current directory, loads the board library named
 * by each board's Kind, opens the boards and, in the first process that loads it, starts the
 * lines. Every export returns a 32-bit result code, 0 for success (VX_OK below).
 *
 * Numbering: unit, board, line and channel numbers are 1-based; bit numbers 0..15. A unit number
 * is per kind (DIO unit 1 and ADA unit 1 are different units) and lies in 1..1024.
 *
 * Out-pointers: every pointer an export writes through must be valid. A null out-pointer makes
 * the export return VX_ERR_RANGE (3) without doing anything else. The unit (or board) is checked
 * first: a unit number outside 1..1024 gives VX_ERR_NO_UNIT (9) and a unit that is not open
 * VX_ERR_NOT_OPEN (2) whatever the pointers, as the board calls' own checks (3, 256, 4) come
 * before theirs.
 *
 * Threads and processes: calls on an open unit may come from several threads and processes at
 * once (writes and command handshakes are serialised per unit across processes). Opening or
 * closing a unit must not overlap another call on the same unit within the process.
 */
#ifndef VEXA_H
#define VEXA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(VEXA_BUILDING_LIBRARY)
#define VEXA_API __declspec(dllexport)
#else
#define VEXA_API __declspec(dllimport)
#endif
#elif defined(VEXA_BUILDING_LIBRARY)
#define VEXA_API __attribute__((visibility("default")))
#else
#define VEXA_API
#endif

/* Result codes shared by every family. */
/* clang-format off */
#define VX_OK                  0u   /* success */
#define VX_ERR_ALREADY_OPEN    1u   /* Open/OpenEx: the unit is already open in this process */
#define VX_ERR_NOT_OPEN        2u   /* the unit is not open */
#define VX_ERR_RANGE           3u   /* argument out of range (board, line, channel, bit, check
                                       number, JNo) or a null out-pointer */
#define VX_ERR_NOT_READY       4u   /* Open/OpenEx: library not ready; board calls: board not opened */
#define VX_ERR_THREAD          5u   /* SIO Open: a receive thread could not be created */
#define VX_ERR_CREATE          6u   /* Open/OpenEx: the unit's named semaphores (or the unit object
                                       itself) could not be created */
#define VX_ERR_MAP             7u   /* AXSA Open: the pair-code mapping could not be created */
#define VX_ERR_NO_UNIT         9u   /* unit number outside 1..1024, or its configuration is invalid */
#define VX_ERR_NOT_LCX20       13u  /* VX_GetErrorCount: the board is not a second-generation board */
#define VX_ERR_UNIT_ERROR      16u  /* SIO: the unit reported a send or receive error */
#define VX_ERR_TIMEOUT         17u  /* a unit did not answer within its time-out */
#define VX_ERR_PAIR_CODE       32u  /* AXSA: wrong pair code; SIO: frame not acknowledged */
#define VX_ERR_DATA_MISMATCH   33u  /* AXSA GetStatus: status matches, data does not */
#define VX_ERR_STATUS_MISMATCH 34u  /* AXSA GetStatus: data matches, status does not */
#define VX_ERR_FIFO            48u  /* SIO Open: a receive FIFO could not be created */
#define VX_ERR_NOT_LOADED      256u /* board calls: the board's library is not loaded */
/* clang-format on */

/* Link areas of a unit's words (VX_InData / VX_OutData). Any other area + id is a word of the
 * line too; a word the board's driver refuses (outside the board, or a failing board) gives the
 * board library's code 12, and VX_InData then leaves *data as it was. The unit calls that read or
 * write words directly (the VX_DIO_ calls, the VX_ADA_ value reads and writes, every
 * GetCondition) give that same code and leave the caller's value as it was; a bit write whose word
 * cannot be read writes nothing. */
#define VX_AREA_STATUS 0
#define VX_AREA_OUTPUT 64
#define VX_AREA_INPUT 128

/* Unit kinds (UnitConfig.kind). */
#define VX_KIND_DIO 1
#define VX_KIND_ADA 2
#define VX_KIND_AXSA 3
#define VX_KIND_ENC 4
#define VX_KIND_SIO 5
#define VX_KIND_ADAC 6

/* Unit configuration record taken by the OpenEx exports (272 bytes, little-endian). */
typedef struct UnitConfig {
  int32_t kind;    /* replaced by the kind of the OpenEx export called */
  int32_t unit;    /* unit number 1..1024 */
  int32_t model;   /* model id (0x100 * variant + kind); other values: the kind's default */
  int32_t board;   /* board number, 1-based */
  int32_t line;    /* line number, 1-based */
  int32_t ids[63]; /* link IDs in channel order; the list ends at the first value <= 0 */
} UnitConfig;

/* Compile-time size check that works in C99 and C++ alike. */
typedef char vexa_unit_config_is_272_bytes[(sizeof(UnitConfig) == 272) ? 1 : -1];

/* Board level. */
VEXA_API uint32_t VX_BeginPeriod(void);
VEXA_API uint32_t VX_EndPeriod(void);
VEXA_API uint32_t VX_CheckBoard(int board);
VEXA_API uint32_t VX_CheckStatusLED(int board, int line, uint16_t* status);
VEXA_API uint32_t VX_ClearStatusLED(int board, int line);
VEXA_API uint32_t VX_GetErrorCount(int board, int line, uint16_t chkNo, uint16_t* count);
VEXA_API uint32_t VX_InData(int board, int line, int area, int id, uint16_t* data);
VEXA_API uint32_t VX_OutData(int board, int line, int area, int id, uint16_t data);
VEXA_API uint32_t VX_BoardInfo(int board, void* info);

/* Digital I/O. */
VEXA_API uint32_t VX_DIO_Open(int unit);
VEXA_API uint32_t VX_DIO_OpenEx(const UnitConfig* config);
VEXA_API uint32_t VX_DIO_Close(int unit);
VEXA_API uint32_t VX_DIO_InData(int unit, uint16_t* data);
VEXA_API uint32_t VX_DIO_InDataBit(int unit, int bitNo, int* bit);
VEXA_API uint32_t VX_DIO_OutData(int unit, int data);
VEXA_API uint32_t VX_DIO_OutDataBit(int unit, int bitNo, int bit);
VEXA_API uint32_t VX_DIO_InOData(int unit, uint16_t* data);
VEXA_API uint32_t VX_DIO_InODataBit(int unit, int bitNo, int* bit);
VEXA_API uint32_t VX_DIO_GetCondition(int unit, uint32_t* condition);

/* Analog. One channel per ID: a channel's 12-bit input is its input word, its 12-bit output its
 * output word. VX_ERR_RANGE for a channel outside 1..IDs or a null pointer (nothing is sent).
 * Reads take no lock; a write and a whole command hold the channel across threads and processes,
 * other channels go on.
 * VX_ADA_InValue / VX_ADA_InOValue: input / output word read back, bits 0..11; the Full variants
 * the whole word. VX_ADA_OutValue writes value, values above 4095 as 4095 and negative ones as
 * 0; VX_ADA_OutValueFull writes the low 16 bits of data unchanged.
 * Commands (SetFilter 0x8000, GetFilter and GetInRange 0x4000, GetOutRange 0x6000, GetVersion
 * 0xE000 on channel 1, PutCmd any cmd): the channel's output word is kept, cmd | (para & 0x0FFF)
 * written, the reply waited for (the code in bits 13..15 of the input word), the kept output
 * word written back whatever happened, and then the unit's return to data mode waited for, so
 * the next command cannot take this reply for its own. VX_ERR_TIMEOUT when either wait exceeds
 * TimeOutTimes x 200 ms. When the reply never came, out-values are left as they were; when the
 * unit answered but stays in command mode, PutCmd's *retData already holds the reply, while the
 * other commands leave their out-values as they were. A cmd with bits outside 13..15 is never
 * answered (VX_ERR_TIMEOUT).
 * VX_ADA_GetCondition: OR of the status words of all channels; no lock. */
VEXA_API uint32_t VX_ADA_Open(int unit);
VEXA_API uint32_t VX_ADA_OpenEx(const UnitConfig* config);
VEXA_API uint32_t VX_ADA_Close(int unit);
VEXA_API uint32_t VX_ADA_InValue(int unit, int ch, int* value);
VEXA_API uint32_t VX_ADA_InValueFull(int unit, int ch, uint16_t* data);
VEXA_API uint32_t VX_ADA_OutValue(int unit, int ch, int value);
VEXA_API uint32_t VX_ADA_OutValueFull(int unit, int ch, int data);
VEXA_API uint32_t VX_ADA_InOValue(int unit, int ch, int* value);
VEXA_API uint32_t VX_ADA_InOValueFull(int unit, int ch, uint16_t* data);
VEXA_API uint32_t VX_ADA_SetFilter(int unit, int ch, int filter, int maxMin, int sample);
VEXA_API uint32_t VX_ADA_GetFilter(int unit, int ch, int* filter, int* maxMin, int* sample);
VEXA_API uint32_t VX_ADA_GetInRange(int unit, int ch, int* range);
VEXA_API uint32_t VX_ADA_GetOutRange(int unit, int ch, int* range);
VEXA_API uint32_t VX_ADA_GetVersion(int unit, int* version);
VEXA_API uint32_t VX_ADA_PutCmd(int unit, int ch, int cmd, int para, uint16_t* retData);
VEXA_API uint32_t VX_ADA_GetCondition(int unit, uint32_t* condition);

/* Analog, multiplexed: four inputs and two outputs on the first ID's one output and one input
 * word. Every select and write holds the unit across threads and processes. VX_ERR_RANGE for an
 * input outside 1..4, an output outside 1..2 or a null pointer (nothing is sent).
 * VX_ADAC_InValue writes the input's select word (bits 12..13 the input, bit 14 the filter as
 * VX_ADAC_SetFilter chose it in this process) and waits for the unit to echo those bits over the
 * input's 12-bit value. VX_ADAC_OutValue writes (value << 4) | (output - 1) << 3 (the value's low
 * 12 bits) and waits for the output's number in bit 1 of the input word. VX_ADAC_SetFilter keeps
 * the choice (1 on, any other value off) for this process's later reads of that input, selects
 * the input once and returns 0 whether or not the unit answered. VX_ERR_TIMEOUT when no answer
 * comes within TimeOutTimes x 200 ms, *value left as it was. The output word keeps the last
 * select or write.
 * Neither answer names the word it answers. An input word that already fitted the answer before
 * the call changed the output word counts only once it changes (the unit's own answer). Where the
 * unit's answer may be that very word (input 1 reading 0 right after a write to output 1, a write
 * right after such a read), the call first selects another input with this process's filter choice
 * for it, so that the answer shows as a change; a unit that does not answer that select gives
 * VX_ERR_TIMEOUT. A write whose acknowledgement would differ from the fitting word there takes
 * that word at the time-out if it never changes. A select that does not change the output word,
 * and a write after a write to the same output, are answered by the word already there.
 * A write to output 1 of a value that is a multiple of 0x100 below 0x800 is, on the link, the
 * select word of an input (0x1000 selects input 2): the unit takes it as that select.
 * VX_ADAC_GetCondition: the status word of the unit's ID; no lock. */
VEXA_API uint32_t VX_ADAC_Open(int unit);
VEXA_API uint32_t VX_ADAC_OpenEx(const UnitConfig* config);
VEXA_API uint32_t VX_ADAC_Close(int unit);
VEXA_API uint32_t VX_ADAC_InValue(int unit, int ch, int* value);
VEXA_API uint32_t VX_ADAC_OutValue(int unit, int ch, int value);
VEXA_API uint32_t VX_ADAC_SetFilter(int unit, int ch, int filter);
VEXA_API uint32_t VX_ADAC_GetCondition(int unit, uint32_t* condition);

/* Encoder. A channel takes consecutive IDs: model "ENC" (Kind=ENC) two, command/status and 16-bit
 * data; model "ENCA" (the default) three, command/status, data bits 16..31 and bits 0..15. IDs
 * left over after the last whole channel are not used; Open gives VX_ERR_NO_UNIT without one.
 *
 * VX_ENC_PutCmd: writes the parameter (ENC: its low 16 bits; ENCA: high word, then low word) and
 * then the command code (the low 8 bits of cmd; bits 8..15 are not sent), waits until the
 * unit's status echoes the code with bit 7 set, then returns the status word and the data (ENC:
 * sign-extended; ENCA: read high, low, high again until both high words agree). A whole command
 * holds its channel across threads and processes; other channels go on. VX_ERR_RANGE for a
 * channel outside 1..channels or a null pointer (nothing is sent); VX_ERR_TIMEOUT when no echo
 * comes (or the 32-bit data keep changing) within TimeOutTimes x 200 ms, *status and *data left
 * as they were.
 * The unit takes a command when the code in its command word changes, and the echo of a code
 * with or without bit 7 is the same: a command with the code of the channel's previous command
 * is not run again by the unit and is answered at once with the status and data the unit shows;
 * one that differs from it only in bit 7 is run by the unit, but answered at once before that.
 * To run the same command again, send another code (0x00) in between.
 * VX_ENC_GetCondition: OR of the status words of the IDs of all channels; no lock. */
VEXA_API uint32_t VX_ENC_Open(int unit);
VEXA_API uint32_t VX_ENC_OpenEx(const UnitConfig* config);
VEXA_API uint32_t VX_ENC_Close(int unit);
VEXA_API uint32_t VX_ENC_PutCmd(int unit, int ch, int cmd, int para, uint16_t* status, int* data);
VEXA_API uint32_t VX_ENC_GetCondition(int unit, uint32_t* condition);

/* Axis. A unit of 3 x n IDs has JNos 1..n (IDs beyond a multiple of 3 are not used). Every
 * command carries a pair code (1, 2, 3, 1, ...) kept per JNo in shared memory, shared by all
 * processes that open the unit; when the last of them closes it the next Open starts again, so
 * the first command then carries 1. All calls on one JNo are serialised across threads and
 * processes by the JNo's lock, which a PutCmdEx holds through its reply wait (TimeOutTimes x
 * 200 ms at most); different JNos run in parallel.
 * A process that dies holding a JNo's lock (killed in the middle of a PutCmdEx, say) does not
 * block the others: a process waiting for that JNo takes the lock over within 50 ms of noticing
 * (plus scheduling delay) and goes on. The dead process's command may have been written only in
 * part; the pair code then already counts it, and the next command carries the next code.
 * Answer and AnsWith write ComErr (the status word of the JNo's first ID) whenever they look at
 * the reply, matching (0) or not (0x20); Status and JData only when their part matched. A call
 * that does not get to the reply (9, 2, a JNo out of range or a null pointer: 3) writes nothing.
 * A reply word that cannot be read (board not open, ...) counts as not matching: Answer,
 * AnsWith and GetStatus give 0x20 (0x21, 0x22), PutCmdEx waits and gives 0x11; ComErr then
 * reads 0. Open gives 7 when a pair-code mapping another process made for fewer JNos (the same
 * unit number with another Id list) holds the name. */
VEXA_API uint32_t VX_AXSA_Open(int unit);
VEXA_API uint32_t VX_AXSA_OpenEx(const UnitConfig* config);
VEXA_API uint32_t VX_AXSA_Close(int unit);
VEXA_API uint32_t VX_AXSA_PutCmd(int unit, int jno, uint16_t cmd, uint16_t para1, uint16_t para2);
VEXA_API uint32_t VX_AXSA_Answer(int unit, int jno, uint16_t* status, uint16_t* comErr);
VEXA_API uint32_t VX_AXSA_AnsWith(int unit, int jno, uint16_t* status, int32_t* jdata, uint16_t* comErr);
VEXA_API uint32_t VX_AXSA_GetStatus(int unit, int jno, uint16_t* status, int32_t* jdata);
VEXA_API uint32_t VX_AXSA_GetCondition(int unit, uint32_t* condition);
VEXA_API uint32_t VX_AXSA_PutCmdEx(int unit, int jno, int32_t cmd, uint16_t func, int32_t para, uint16_t* status,
                                   int32_t* jdata);
VEXA_API uint32_t VX_AXSA_PutForm(int unit, int jno, int32_t cmd, uint16_t func, uint16_t para);
VEXA_API uint32_t VX_AXSA_PutFormEx(int unit, int jno, int32_t cmd, uint16_t func, int32_t para, uint16_t* status,
                                    int32_t* jdata);

/* Serial. A unit of 4 x n IDs has channels 1..n (IDs beyond a multiple of 4 are not used), each
 * a byte stream in both directions, 6 bytes per frame on the link. TimeOut in milliseconds,
 * 0 = no limit; a negative TimeOut, a channel outside 1..n, a negative Length or a null pointer
 * gives VX_ERR_RANGE. PutData, GetData and CheckBuffer set their out length to 0 first.
 * VX_SIO_Config: the OR of Baud, Bit, Parity and Stop (the unit's bit patterns, cut to 6 bits)
 * is latched by the unit; RcvBuf and SndBuf are taken in 4096..40960. The channel's first
 * Config in a process starts that process's receive thread: before it nothing is received
 * (sending works at once).
 * VX_SIO_PutData: sends all Length bytes (a block longer than SndBuf goes in SndBuf-sized
 * pieces) and returns when the unit has taken the last frame. RetLength is always the number of
 * bytes the unit acknowledged: VX_ERR_UNIT_ERROR (send error), VX_ERR_PAIR_CODE (a frame not
 * acknowledged within TimeOutTimes x 100 ms) and VX_ERR_TIMEOUT (TimeOut, or Close from another
 * thread) stop the block, and the rest is not sent.
 * VX_SIO_GetData: waits until Length bytes have been received, then takes them; on a receive
 * error (VX_ERR_UNIT_ERROR), the TimeOut or a Close (VX_ERR_TIMEOUT) it takes what is there. The
 * receive buffer is shared by every process that opens the unit: one process's GetData takes
 * bytes for all, CheckBuffer shows the same count to all and ClearBuffer empties it for all.
 * Bytes received while the buffer is full overwrite the oldest ones, so read them in time.
 * Close (and unloading libVexa without Close) ends the waits of the unit's calls with
 * VX_ERR_TIMEOUT and waits until the receive threads have ended. */
VEXA_API uint32_t VX_SIO_Open(int unit);
VEXA_API uint32_t VX_SIO_OpenEx(const UnitConfig* config);
VEXA_API uint32_t VX_SIO_Close(int unit);
VEXA_API uint32_t VX_SIO_Config(int unit, int ch, int32_t baud, int32_t bit, int32_t parity, int32_t stop,
                                int32_t rcvBuf, int32_t sndBuf);
VEXA_API uint32_t VX_SIO_PutData(int unit, int ch, const uint8_t* data, int32_t length, int32_t* retLength,
                                 int32_t timeOut);
VEXA_API uint32_t VX_SIO_GetData(int unit, int ch, uint8_t* data, int32_t length, int32_t* retLength, int32_t timeOut);
VEXA_API uint32_t VX_SIO_ClearError(int unit, int ch);
VEXA_API uint32_t VX_SIO_CheckBuffer(int unit, int ch, int32_t* size);
VEXA_API uint32_t VX_SIO_ClearBuffer(int unit, int ch);
VEXA_API uint32_t VX_SIO_GetCondition(int unit, uint32_t* condition);

#ifdef __cplusplus
}
#endif

#endif /* VEXA_H */

// A stand-in for the boards' kernel-mode driver, for Wine: it creates the devices the board
// libraries open (\\.\<device base><n> of every board type, n 0..3) and serves the requests of
// the wire contract on the virtual device file of the same name, so an application reaches the
// device image the simulator cycles through CreateFile, ReadFile/WriteFile and DeviceIoControl.
//
// The folder of the device files is the REG_SZ value DeviceFolder of the service's key (a
// Windows path, "Z:\tmp\run\dev"), read at every open, so a test may point it elsewhere between
// opens. Each open maps its device file, as a library's open of a virtual device does, and keeps
// the file open without delete sharing until it is closed: the simulator cannot remove a device
// while an application has it open.
//
// Requests, as a board's driver answers them:
//   read/write   positioned transfers of link memory (the device image's checks and faults)
//   0x90512000   board information: output of 40, 28 or 12 bytes
//   0x90512008   hardware reset
//   0x9051200C   CFR, 0x90512010 GNC: register record of 40, 28 or 24 bytes in the input
// A record of another size is refused with STATUS_INVALID_PARAMETER, an unknown control code
// with STATUS_INVALID_DEVICE_REQUEST.
//
// Under Wine a driver runs in a process of its own (winedevice.exe), not in the caller's
// context: the caller's buffer that a register record names is read and written with the
// system's process-memory calls, where a kernel driver would touch the address directly.
// mingw-w64's DDK header defines two interlocked bit functions that its intrinsics header also
// defines, which C++ refuses: the intrinsics header is told they exist, the DDK's are kept.
#define __INTRINSIC_DEFINED_InterlockedBitTestAndSet
#define __INTRINSIC_DEFINED_InterlockedBitTestAndReset
#include <ntifs.h>

#include <new>

#include "support/wire/board_types.h"
#include "support/wire/device_image.h"
#include "support/wire/device_layout.h"
#include "support/wire/driver_requests.h"

extern "C" {
NTSYSAPI NTSTATUS NTAPI NtReadVirtualMemory(HANDLE process, PVOID address, PVOID buffer, SIZE_T size, PSIZE_T done);
NTSYSAPI NTSTATUS NTAPI NtWriteVirtualMemory(HANDLE process, PVOID address, const void* buffer, SIZE_T size,
                                             PSIZE_T done);
DRIVER_INITIALIZE DriverEntry;
extern char __ImageBase;  // the linker's symbol at this image's base
}

namespace {

constexpr ULONG kPoolTag = 0x64627856;  // "Vxbd" in a pool dump
#ifndef PROCESS_VM_OPERATION
constexpr ACCESS_MASK PROCESS_VM_OPERATION = 0x0008, PROCESS_VM_READ = 0x0010, PROCESS_VM_WRITE = 0x0020;
#endif
constexpr int kDevicesPerType = 4;  // the board libraries probe devices 0..3
constexpr USHORT kMaxNameChars = 32;
constexpr USHORT kMaxPathChars = 1024;

// Service key, copied from DriverEntry.
UNICODE_STRING g_serviceKey;

// The device's own name ("VX20Drv0").
struct DeviceExtension {
  WCHAR name[kMaxNameChars];
  USHORT nameChars;
};

// One open of a device: its mapped device file.
struct OpenDevice {
  HANDLE file = nullptr;
  HANDLE section = nullptr;
  void* view = nullptr;
  wire::DeviceImage image;
};

// The clock the platform layer's MonotonicNs reads (the performance counter), so the link
// watchdog judges the simulator's stamps by the same time.
uint64_t NowNs() {
  LARGE_INTEGER frequency;
  const uint64_t ticks = static_cast<uint64_t>(KeQueryPerformanceCounter(&frequency).QuadPart);
  const uint64_t f = static_cast<uint64_t>(frequency.QuadPart);
  if (f == 0) return 0;
  return ticks / f * 1000000000u + ticks % f * 1000000000u / f;
}

NTSTATUS Complete(IRP* irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = NT_SUCCESS(status) ? information : 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS StatusOf(int deviceError) {
  switch (deviceError) {
    case wire::kDeviceFault:
      return STATUS_IO_DEVICE_ERROR;
    case wire::kDeviceBadAddress:
      return STATUS_ACCESS_VIOLATION;
    default:
      return STATUS_INVALID_PARAMETER;
  }
}

// Appends count characters to path (capacity kMaxPathChars); false when they do not fit.
bool Append(UNICODE_STRING* path, const WCHAR* chars, USHORT count) {
  const USHORT used = path->Length / sizeof(WCHAR);
  if (count > kMaxPathChars - used) return false;
  RtlCopyMemory(path->Buffer + used, chars, count * sizeof(WCHAR));
  path->Length = static_cast<USHORT>((used + count) * sizeof(WCHAR));
  return true;
}

// "\??\<DeviceFolder>\<name>" into path (a buffer of kMaxPathChars). False when the value is
// missing, not a string, empty, or the path would not fit.
bool DeviceFilePath(const DeviceExtension& device, UNICODE_STRING* path) {
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &g_serviceKey, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
  HANDLE key = nullptr;
  if (!NT_SUCCESS(ZwOpenKey(&key, KEY_QUERY_VALUE, &attributes))) return false;
  UNICODE_STRING valueName;
  RtlInitUnicodeString(&valueName, L"DeviceFolder");
  constexpr ULONG kValueBytes = sizeof(KEY_VALUE_PARTIAL_INFORMATION) + kMaxPathChars * sizeof(WCHAR);
  auto* value = static_cast<KEY_VALUE_PARTIAL_INFORMATION*>(ExAllocatePoolWithTag(PagedPool, kValueBytes, kPoolTag));
  bool ok = false;
  ULONG answered = 0;
  if (value != nullptr &&
      NT_SUCCESS(ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, value, kValueBytes, &answered)) &&
      value->Type == REG_SZ && value->DataLength <= kMaxPathChars * sizeof(WCHAR)) {
    const auto* folder = reinterpret_cast<const WCHAR*>(value->Data);
    USHORT chars = static_cast<USHORT>(value->DataLength / sizeof(WCHAR));
    while (chars > 0 && folder[chars - 1] == L'\0') --chars;  // the stored terminator
    path->Length = 0;
    ok = chars > 0 && Append(path, L"\\??\\", 4) && Append(path, folder, chars) &&
         (folder[chars - 1] == L'\\' || Append(path, L"\\", 1)) && Append(path, device.name, device.nameChars);
  }
  if (value != nullptr) ExFreePoolWithTag(value, kPoolTag);
  ZwClose(key);
  return ok;
}

void Unmap(OpenDevice* open) {
  if (open->view != nullptr) ZwUnmapViewOfSection(ZwCurrentProcess(), open->view);
  if (open->section != nullptr) ZwClose(open->section);
  if (open->file != nullptr) ZwClose(open->file);
  open->view = open->section = open->file = nullptr;
}

// Opens and maps the device file of the device. Refused: no folder set (no such device), no
// file (not found), a folder, a reparse point or a file too short or not of the format.
NTSTATUS Map(const DeviceExtension& device, OpenDevice* open) {
  auto* chars = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, kMaxPathChars * sizeof(WCHAR), kPoolTag));
  if (chars == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  UNICODE_STRING path = {0, static_cast<USHORT>(kMaxPathChars * sizeof(WCHAR)), chars};
  NTSTATUS status = STATUS_NO_SUCH_DEVICE;
  if (DeviceFilePath(device, &path)) {
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    IO_STATUS_BLOCK io;
    status = ZwCreateFile(&open->file, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, &attributes, &io, nullptr,
                          FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                          FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (!NT_SUCCESS(status)) open->file = nullptr;
  }
  ExFreePoolWithTag(chars, kPoolTag);
  if (!NT_SUCCESS(status)) return status;
  // Checked before the section is made: a section larger than its file would extend the file.
  IO_STATUS_BLOCK io;
  FILE_BASIC_INFORMATION basic;
  FILE_STANDARD_INFORMATION standard;
  if (!NT_SUCCESS(ZwQueryInformationFile(open->file, &io, &basic, sizeof basic, FileBasicInformation)) ||
      !NT_SUCCESS(ZwQueryInformationFile(open->file, &io, &standard, sizeof standard, FileStandardInformation)) ||
      (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || standard.Directory ||
      standard.EndOfFile.QuadPart < static_cast<LONGLONG>(wire::kFileBytes)) {
    Unmap(open);
    return STATUS_NO_SUCH_DEVICE;
  }
  LARGE_INTEGER bytes;
  bytes.QuadPart = wire::kFileBytes;
  status = ZwCreateSection(&open->section, SECTION_MAP_READ | SECTION_MAP_WRITE | SECTION_QUERY, nullptr, &bytes,
                           PAGE_READWRITE, SEC_COMMIT, open->file);
  if (!NT_SUCCESS(status)) {
    open->section = nullptr;
    Unmap(open);
    return status;
  }
  SIZE_T viewBytes = wire::kFileBytes;
  status = ZwMapViewOfSection(open->section, ZwCurrentProcess(), &open->view, 0, 0, nullptr, &viewBytes, ViewUnmap, 0,
                              PAGE_READWRITE);
  if (!NT_SUCCESS(status)) {
    open->view = nullptr;
    Unmap(open);
    return status;
  }
  open->image = wire::DeviceImage(open->view, wire::kFileBytes);
  open->image.SetClock(&NowNs);
  if (!open->image.Valid()) {
    Unmap(open);
    return STATUS_NO_SUCH_DEVICE;
  }
  return STATUS_SUCCESS;
}

FILE_OBJECT* FileOf(IRP* irp, IO_STACK_LOCATION* stack) {
  return stack->FileObject != nullptr ? stack->FileObject : irp->Tail.Overlay.OriginalFileObject;
}

OpenDevice* OpenOf(IRP* irp, IO_STACK_LOCATION* stack) {
  FILE_OBJECT* file = FileOf(irp, stack);
  return file != nullptr ? static_cast<OpenDevice*>(file->FsContext) : nullptr;
}

NTSTATUS OnCreate(DEVICE_OBJECT* device, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  FILE_OBJECT* file = FileOf(irp, stack);
  if (file == nullptr) return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(OpenDevice), kPoolTag);
  if (memory == nullptr) return Complete(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
  auto* open = new (memory) OpenDevice;
  const NTSTATUS status = Map(*static_cast<DeviceExtension*>(device->DeviceExtension), open);
  if (!NT_SUCCESS(status)) {
    ExFreePoolWithTag(open, kPoolTag);
    return Complete(irp, status, 0);
  }
  file->FsContext = open;
  return Complete(irp, STATUS_SUCCESS, 0);
}

NTSTATUS OnClose(DEVICE_OBJECT*, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  if (OpenDevice* open = OpenOf(irp, stack)) {
    Unmap(open);
    ExFreePoolWithTag(open, kPoolTag);
    FileOf(irp, stack)->FsContext = nullptr;
  }
  return Complete(irp, STATUS_SUCCESS, 0);
}

// Positioned transfers. The buffer the system passes holds exactly the requested length: a
// length the device counts in words (MVXMst) would move more bytes than it holds and is refused.
NTSTATUS OnTransfer(DEVICE_OBJECT*, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  OpenDevice* open = OpenOf(irp, stack);
  if (open == nullptr) return Complete(irp, STATUS_NO_SUCH_DEVICE, 0);
  const bool read = stack->MajorFunction == IRP_MJ_READ;
  const ULONG length = read ? stack->Parameters.Read.Length : stack->Parameters.Write.Length;
  const LONGLONG offset =
      read ? stack->Parameters.Read.ByteOffset.QuadPart : stack->Parameters.Write.ByteOffset.QuadPart;
  if (open->image.TransferBytes(length) != static_cast<int64_t>(length))
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  void* buffer = irp->AssociatedIrp.SystemBuffer;
  int error = 0;
  const bool ok =
      read ? open->image.Read(offset, buffer, length, &error) : open->image.Write(offset, buffer, length, &error);
  return Complete(irp, ok ? STATUS_SUCCESS : StatusOf(error), length);
}

// Copies between the requesting process's memory and the driver's.
NTSTATUS CopyWithCaller(IRP* irp, uint64_t address, void* local, SIZE_T bytes, bool toCaller) {
  PEPROCESS requestor = IoGetRequestorProcess(irp);
  if (requestor == nullptr) return STATUS_ACCESS_VIOLATION;
  CLIENT_ID client = {PsGetProcessId(requestor), nullptr};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE, nullptr, nullptr);
  HANDLE process = nullptr;
  NTSTATUS status =
      ZwOpenProcess(&process, PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION, &attributes, &client);
  if (!NT_SUCCESS(status)) return STATUS_ACCESS_VIOLATION;
  SIZE_T done = 0;
  void* remote = reinterpret_cast<void*>(static_cast<uintptr_t>(address));
  status = toCaller ? NtWriteVirtualMemory(process, remote, local, bytes, &done)
                    : NtReadVirtualMemory(process, remote, local, bytes, &done);
  ZwClose(process);
  return NT_SUCCESS(status) && done == bytes ? STATUS_SUCCESS : STATUS_ACCESS_VIOLATION;
}

// A CFR or GNC request: the caller's record read, its buffer moved through one of the driver's
// own, and the device image run with a 64-bit record naming that buffer.
NTSTATUS Register(IRP* irp, OpenDevice* open, uint32_t code, const void* record, ULONG recordSize) {
  wire::DeviceImage::RegisterFields fields;
  if (record == nullptr || !wire::DeviceImage::ParseRegisterRecord(record, recordSize, &fields))
    return STATUS_INVALID_PARAMETER;
  // Refused before the caller's memory is touched, as the device image refuses it: both register
  // spaces are 4096 bytes.
  static_assert(wire::kGncBytes == 4096 && wire::kCfrBytes == 4096);
  if (fields.direction > 1 || fields.size < 0 || fields.size > 4096 || fields.offset < 0 ||
      fields.offset > 4096 - fields.size)
    return STATUS_INVALID_PARAMETER;
  unsigned char* local = nullptr;
  if (fields.size > 0 && fields.address != 0) {
    local =
        static_cast<unsigned char*>(ExAllocatePoolWithTag(NonPagedPool, static_cast<SIZE_T>(fields.size), kPoolTag));
    if (local == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  }
  NTSTATUS status = STATUS_SUCCESS;
  if (local != nullptr && fields.direction == 1)
    status = CopyWithCaller(irp, fields.address, local, static_cast<SIZE_T>(fields.size), false);
  if (NT_SUCCESS(status)) {
    unsigned char own[wire::kRegRecord64] = {};
    const uint64_t address = reinterpret_cast<uintptr_t>(local);
    own[0] = static_cast<unsigned char>(fields.direction);
    RtlCopyMemory(own + 8, &address, 8);
    RtlCopyMemory(own + 16, &fields.offset, 4);
    RtlCopyMemory(own + 20, &fields.size, 4);
    int error = 0;
    uint32_t returned = 0;
    if (!open->image.Control(code, own, sizeof own, nullptr, 0, &returned, &error))
      status = StatusOf(error);
    else if (local != nullptr && fields.direction == 0)
      status = CopyWithCaller(irp, fields.address, local, static_cast<SIZE_T>(fields.size), true);
  }
  if (local != nullptr) ExFreePoolWithTag(local, kPoolTag);
  return status;
}

NTSTATUS OnControl(DEVICE_OBJECT*, IRP* irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  OpenDevice* open = OpenOf(irp, stack);
  if (open == nullptr) return Complete(irp, STATUS_NO_SUCH_DEVICE, 0);
  const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
  const ULONG inSize = stack->Parameters.DeviceIoControl.InputBufferLength;
  const ULONG outSize = stack->Parameters.DeviceIoControl.OutputBufferLength;
  void* buffer = irp->AssociatedIrp.SystemBuffer;  // the control codes are all buffered
  int error = 0;
  uint32_t returned = 0;
  switch (code) {
    case wire::kIoctlBoardInfo:
      if (outSize != wire::kInfoRecordBytes && outSize != wire::kInfoRecord32Bytes && outSize != wire::kInfoShortBytes)
        return Complete(irp, STATUS_INVALID_PARAMETER, 0);
      if (!open->image.Control(code, nullptr, 0, buffer, outSize, &returned, &error))
        return Complete(irp, StatusOf(error), 0);
      return Complete(irp, STATUS_SUCCESS, returned);
    case wire::kIoctlResetHardware:
      if (!open->image.Control(code, nullptr, 0, nullptr, 0, &returned, &error))
        return Complete(irp, StatusOf(error), 0);
      return Complete(irp, STATUS_SUCCESS, 0);
    case wire::kIoctlCfr:
    case wire::kIoctlGnc:
      return Complete(irp, Register(irp, open, code, buffer, inSize), 0);
    default:
      return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

void DeleteDevices(DRIVER_OBJECT* driver) {
  DEVICE_OBJECT* device = driver->DeviceObject;
  while (device != nullptr) {
    DEVICE_OBJECT* next = device->NextDevice;
    const auto* extension = static_cast<DeviceExtension*>(device->DeviceExtension);
    WCHAR chars[kMaxNameChars + 16];
    UNICODE_STRING link = {0, sizeof chars, chars};
    RtlAppendUnicodeToString(&link, L"\\DosDevices\\");
    UNICODE_STRING name = {static_cast<USHORT>(extension->nameChars * sizeof(WCHAR)),
                           static_cast<USHORT>(extension->nameChars * sizeof(WCHAR)),
                           const_cast<WCHAR*>(extension->name)};
    RtlAppendUnicodeStringToString(&link, &name);
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(device);
    device = next;
  }
}

void OnUnload(DRIVER_OBJECT* driver) {
  DeleteDevices(driver);
  if (g_serviceKey.Buffer != nullptr) ExFreePoolWithTag(g_serviceKey.Buffer, kPoolTag);
  g_serviceKey.Buffer = nullptr;
}

// "\Device\<base><n>" and its "\DosDevices\" link.
NTSTATUS CreateBoardDevice(DRIVER_OBJECT* driver, const char* base, int number) {
  WCHAR name[kMaxNameChars];
  USHORT chars = 0;
  for (const char* c = base; *c != '\0'; ++c) {
    if (chars + 2 >= kMaxNameChars) return STATUS_NAME_TOO_LONG;
    name[chars++] = static_cast<WCHAR>(*c);
  }
  name[chars++] = static_cast<WCHAR>(L'0' + number);
  WCHAR deviceChars[kMaxNameChars + 16], linkChars[kMaxNameChars + 16];
  UNICODE_STRING deviceName = {0, sizeof deviceChars, deviceChars};
  UNICODE_STRING linkName = {0, sizeof linkChars, linkChars};
  UNICODE_STRING own = {static_cast<USHORT>(chars * sizeof(WCHAR)), static_cast<USHORT>(chars * sizeof(WCHAR)), name};
  RtlAppendUnicodeToString(&deviceName, L"\\Device\\");
  RtlAppendUnicodeStringToString(&deviceName, &own);
  RtlAppendUnicodeToString(&linkName, L"\\DosDevices\\");
  RtlAppendUnicodeStringToString(&linkName, &own);
  DEVICE_OBJECT* device = nullptr;
  NTSTATUS status =
      IoCreateDevice(driver, sizeof(DeviceExtension), &deviceName, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  auto* extension = static_cast<DeviceExtension*>(device->DeviceExtension);
  RtlCopyMemory(extension->name, name, chars * sizeof(WCHAR));
  extension->nameChars = chars;
  device->Flags |= DO_BUFFERED_IO;
  device->Flags &= ~DO_DEVICE_INITIALIZING;
  status = IoCreateSymbolicLink(&linkName, &deviceName);
  if (!NT_SUCCESS(status)) IoDeleteDevice(device);
  return status;
}

}  // namespace

extern "C" NTSTATUS DriverEntry(DRIVER_OBJECT* driver, UNICODE_STRING* registryPath) {
  // Wine loads a driver that imports ntdll as it loads a DLL, and calls this entry point as its
  // DllMain too (at load, unload and every thread's start and end): those calls pass the image's
  // own base where a driver object comes, and are answered TRUE.
  if (static_cast<void*>(driver) == &__ImageBase) return TRUE;
  g_serviceKey.Buffer = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, registryPath->Length, kPoolTag));
  if (g_serviceKey.Buffer == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlCopyMemory(g_serviceKey.Buffer, registryPath->Buffer, registryPath->Length);
  g_serviceKey.Length = g_serviceKey.MaximumLength = registryPath->Length;

  driver->MajorFunction[IRP_MJ_CREATE] = OnCreate;
  driver->MajorFunction[IRP_MJ_CLOSE] = OnClose;
  driver->MajorFunction[IRP_MJ_READ] = OnTransfer;
  driver->MajorFunction[IRP_MJ_WRITE] = OnTransfer;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = OnControl;
  driver->DriverUnload = OnUnload;
  for (const wire::BoardTypeRow& row : wire::kBoardTypes) {
    for (int n = 0; n < kDevicesPerType; ++n) {
      const NTSTATUS status = CreateBoardDevice(driver, row.deviceBase, n);
      if (!NT_SUCCESS(status)) {
        OnUnload(driver);
        return status;
      }
    }
  }
  return STATUS_SUCCESS;
}

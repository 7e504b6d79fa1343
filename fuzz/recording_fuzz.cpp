// The recording reader (tools/vexactl/recording.h) on any bytes: a refusal says why, and a file
// it takes is exactly what its records encode again, up to the torn last record it dropped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_util.h"
#include "tools/vexactl/recording.h"

using fuzzutil::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vexactl::Recording r;
  std::string error;
  if (!vexactl::ParseRecording(bytes, &r, &error)) {
    Require(!error.empty(), "a refusal says why");
    return 0;
  }
  Require(r.tornBytes <= size, "the torn bytes lie inside the file");
  std::string again(vexactl::kRecordingMagic, sizeof vexactl::kRecordingMagic);
  again += vexactl::EncodeHeader(r.header);
  for (const vexactl::Sample& s : r.samples) again += vexactl::EncodeSample(s);
  Require(again == bytes.substr(0, size - r.tornBytes), "the records taken encode to the bytes read");
  Require(r.torn == (r.tornBytes > 0), "a torn record has bytes");
  for (const vexactl::RecordedLine& l : r.header.lines) {
    const vexactl::LineTimeline t = vexactl::TimelineOf(r, l.board, l.line);
    for (const auto& changes : t.slots)
      for (size_t i = 1; i < changes.size(); ++i) Require(changes[i].value != changes[i - 1].value, "a change changes");
  }
  return 0;
}

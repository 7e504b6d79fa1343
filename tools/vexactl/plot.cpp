// vexactl plot FILE UNIT...: the words of units over time as an SVG picture, one strip per word
// (status, output and input of each ID) with a shared time axis.
#include <cstdio>
#include <string>
#include <vector>

#include "support/platform/file.h"
#include "tools/vexactl/recording.h"
#include "tools/vexactl/recording_commands.h"

namespace vexactl {
namespace {

// Pixel layout: label margin at left, margin at right, total width, height of one strip, gap
// between strips, room for the title at top and for the axis at bottom; the plot area is 960 - 170
// - 20 = 770 pixels wide.
constexpr int kLeft = 170, kRight = 20, kWidth = 960, kStrip = 56, kGap = 10, kTop = 30, kAxis = 40;

// One word's history: times and values are parallel, and values[k] takes effect at times[k] and
// holds until times[k+1].
struct Trace {
  std::string label;          // "DIO_1 ID 3 input"
  std::vector<double> times;  // seconds from the recording's start
  std::vector<uint16_t> values;
};

// Serves both pixel coordinates and tick labels, so 1.5 becomes "1.50".
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Escapes the characters SVG text cannot hold as they are.
std::string Text(const std::string& s) {
  // Every byte outside printable ASCII becomes one '?', so a multi-byte UTF-8 character shows as
  // several.
  std::string out;
  for (char ch : s) {
    if (ch == '&')
      out += "&amp;";
    else if (ch == '<')
      out += "&lt;";
    else if (ch == '>')
      out += "&gt;";
    else if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
      out += '?';
    else
      out += ch;
  }
  return out;
}

// A tick step of 1, 2 or 5 times a power of ten giving at most ten ticks over `span` seconds.
double TickStep(double span) {
  // Starts at 1 ms and tries 1, 2, 5 of each decade; for a 37 s span, 37/1 and 37/2 give more than
  // ten ticks, 37/5 = 7.4 does not, so ticks fall every 5 s.
  double step = 0.001;
  for (;;)
    for (double m : {1.0, 2.0, 5.0})
      if (span / (step * m) <= 10)
        return step * m;
      else if (m == 5.0)
        step *= 10;
}

// Each trace adds one strip of kStrip + kGap; three traces give 30 + 3*66 + 40 = 268 pixels of
// height, and x maps 0..span seconds onto the plot area.
std::string Svg(const std::vector<Trace>& traces, double span, const std::string& title) {
  const int plotWidth = kWidth - kLeft - kRight;
  const int height = kTop + static_cast<int>(traces.size()) * (kStrip + kGap) + kAxis;
  const auto x = [&](double t) { return kLeft + t / span * plotWidth; };
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(kWidth) + "\" height=\"" + std::to_string(height) +
      "\" font-family=\"sans-serif\" font-size=\"11\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s += "<text x=\"" + std::to_string(kLeft) + "\" y=\"18\" font-size=\"13\">" + Text(title) + "</text>\n";
  const double step = TickStep(span);
  // The axis sits just under the last strip, and the tick gridlines run from the top margin down
  // to it.
  const int axisY = height - kAxis + 4;
  // The small tolerance keeps the tick at exactly `span` despite rounding from repeated addition.
  for (double t = 0; t <= span + step / 1000; t += step) {
    s += "<line x1=\"" + Num(x(t)) + "\" y1=\"" + std::to_string(kTop) + "\" x2=\"" + Num(x(t)) + "\" y2=\"" +
         std::to_string(axisY) + "\" stroke=\"#ddd\"/>\n";
    s += "<text x=\"" + Num(x(t)) + "\" y=\"" + std::to_string(axisY + 14) + "\" text-anchor=\"middle\">" + Num(t) +
         "</text>\n";
  }
  s += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(axisY) + "\" x2=\"" +
       std::to_string(kWidth - kRight) + "\" y2=\"" + std::to_string(axisY) + "\" stroke=\"black\"/>\n";
  s += "<text x=\"" + std::to_string(kWidth - kRight) + "\" y=\"" + std::to_string(axisY + 30) +
       "\" text-anchor=\"end\">time (s)</text>\n";
  for (size_t i = 0; i < traces.size(); ++i) {
    const Trace& tr = traces[i];
    const int top = kTop + static_cast<int>(i) * (kStrip + kGap), bottom = top + kStrip;
    // Each strip is scaled to its own lowest and highest value, so a word that only moves a little
    // still fills the strip.
    uint16_t lo = 0xFFFF, hi = 0;
    for (uint16_t v : tr.values) lo = v < lo ? v : lo, hi = v > hi ? v : hi;
    const auto y = [&](uint16_t v) {
      // Example: lo 0x10, hi 0x30, v 0x20 gives bottom - 16*56/32 = bottom - 28, the middle; a
      // word that never changes is drawn flat at the middle.
      return hi == lo ? top + kStrip / 2.0 : bottom - (v - lo) * 1.0 * kStrip / (hi - lo);
    };
    char range[64];
    // The label under the name gives the strip's value range in hex, as the vertical axis has no
    // ticks.
    std::snprintf(range, sizeof range, "%04Xh..%04Xh", lo, hi);
    s += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
         std::to_string(plotWidth) + "\" height=\"" + std::to_string(kStrip) + "\" fill=\"none\" stroke=\"#999\"/>\n";
    s += "<text x=\"6\" y=\"" + std::to_string(top + 20) + "\">" + Text(tr.label) + "</text>\n";
    s += "<text x=\"6\" y=\"" + std::to_string(top + 36) + "\" fill=\"#666\">" + range + "</text>\n";
    std::string points;
    for (size_t k = 0; k < tr.times.size(); ++k) {
      // A point at the old value precedes each new one, so the line holds flat until the change
      // and then jumps vertically.
      if (k > 0) points += Num(x(tr.times[k])) + "," + Num(y(tr.values[k - 1])) + " ";  // a step: hold, then jump
      points += Num(x(tr.times[k])) + "," + Num(y(tr.values[k])) + " ";
    }
    // The last value is carried on to the right edge, the end of the whole recording.
    if (!tr.times.empty()) points += Num(x(span)) + "," + Num(y(tr.values.back()));
    s += "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
  }
  return s + "</svg>\n";
}

}  // namespace

// Returns 2 when the file cannot be read or a unit is not in it, 1 when no word was recorded or
// the SVG cannot be written, and 0 once the picture is written.
int Plot(const std::string& file, const std::vector<std::string>& units, const std::string& outPath) {
  Recording r;
  std::string error;
  if (!ReadRecording(file, &r, &error)) {
    std::fprintf(stderr, "vexactl plot: %s\n", error.c_str());
    return 2;
  }
  uint64_t lastNs = 0;
  for (const Sample& s : r.samples) lastNs = s.timeNs > lastNs ? s.timeNs : lastNs;
  // The shared time axis ends at the latest sample of any line; with no sample after time zero it
  // spans 1 s, so x() never divides by zero.
  const double span = lastNs > 0 ? static_cast<double>(lastNs) / 1e9 : 1.0;
  std::vector<Trace> traces;
  for (const std::string& name : units) {
    const RecordedUnit* u = FindRecordedUnit(r.header, name);
    if (u == nullptr) {
      std::fprintf(stderr, "vexactl plot: %s: no unit %s recorded\n", file.c_str(), name.c_str());
      return 2;
    }
    const LineTimeline t = TimelineOf(r, u->board, u->line);
    // Each ID gives up to three traces, for its slots offset + id in the status, output and input
    // areas.
    for (int id : u->ids)
      for (const auto& [area, offset] : {std::pair<const char*, int>{"status", 0}, {"output", 64}, {"input", 128}}) {
        const int slot = offset + id;
        // Slots never seen in the recording are left out rather than drawn empty.
        if (!t.Known(slot)) continue;
        Trace tr{u->name + " ID " + std::to_string(id) + " " + area, {}, {}};
        for (const SlotChange& c : t.slots[static_cast<size_t>(slot)]) {
          tr.times.push_back(static_cast<double>(c.timeNs) / 1e9);
          tr.values.push_back(c.value);
        }
        traces.push_back(std::move(tr));
      }
  }
  if (traces.empty()) {
    std::fprintf(stderr, "vexactl plot: %s: none of the words of these units was recorded\n", file.c_str());
    return 1;
  }
  // With no output path the picture lands next to the recording, and the recording's path is its
  // title.
  const std::string out = outPath.empty() ? file + ".svg" : outPath;
  std::string error2;
  if (!platform::ReplaceFile(out, Svg(traces, span, file), &error2)) {
    std::fprintf(stderr, "vexactl plot: %s\n", error2.c_str());
    return 1;
  }
  std::printf("vexactl: %zu words drawn to %s\n", traces.size(), out.c_str());
  return 0;
}

}  // namespace vexactl

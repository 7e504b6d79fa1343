// The gate of a library's process table (the log's "<name>.Map", see logfile.h): a named
// semaphore "<name>.Map.Gate" that one process at a time holds while it joins or leaves the
// table together with the work that goes with it.
//
// A library holds the gate from before it joins the table (LogFile::Open) until the first
// process's work is done (starting the lines), and from before it asks whether it is the last
// (LogFile::ProcessCount) until it has left the table (LogFile::Close) after the last process's
// work (stopping the lines). So "am I the first" + joining + starting, and "am I the last" +
// stopping + leaving, are each one step for all processes of the library: of several processes
// that end at once exactly one sees itself last, and a process that loads while the last one
// stops the lines waits until they are stopped and the table is left, then is the first and
// starts them again. A process that dies holding the gate gives it up (named semaphores are
// taken over from dead holders).
//
// Gates of different libraries nest in one order only: libVexa holds its own while it loads
// and unloads the board libraries, which take theirs inside.
#pragma once

#include "support/smphctrl.h"

class ProcGate {
 public:
  // Waits, without a time limit, for the gate of the table `mapName`. When the semaphore cannot
  // be had (a name too long, an unusable runtime directory: then the table cannot be opened
  // either), nothing is held and the caller goes on ungated.
  explicit ProcGate(const char* mapName);
  // Gives the gate back.
  ~ProcGate();
  ProcGate(const ProcGate&) = delete;
  ProcGate& operator=(const ProcGate&) = delete;

 private:
  SmphCtrl m_smph;
  bool m_held = false;
};

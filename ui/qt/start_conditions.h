#pragma once

// What the process is started with that Qt would not survive: scale
// factors it takes but cannot draw at, and limits that leave it fewer
// threads than it waits for.

#include <optional>
#include <string>

#include "ui/qt/display_check.h"

namespace mekkoro::qt {

// Whether Qt can draw at this QT_SCALE_FACTOR: a finite number of 1 or
// more. Qt takes smaller ones, down to negative, but its painter draws at
// no ratio below 1: it would lay the window out small and paint it large,
// cut off. Text that is no number at all Qt ignores by itself, so it
// passes too. On a `screen` of known size, a factor at which one frame of
// the robot would not fit on it is of no use either: the window and its
// pictures would only take memory for what the screen cannot show.
bool ScaleFactorUsable(const std::string& value,
                       std::optional<ScreenPixels> screen = std::nullopt);

// The largest scale at which a frame of the robot fits on `screen`.
double LargestScaleShown(ScreenPixels screen);

// QT_SCREEN_SCALE_FACTORS ("2", "1;2" or "DP-1=2;HDMI-1=1") with every
// entry whose factor cannot be drawn at left out.
std::string UsableScreenScaleFactors(const std::string& value,
                                     std::optional<ScreenPixels> screen = std::nullopt);

// Leaves the environment's scale factors to Qt only where it can draw at
// them on `screen`: the others are dropped before Qt reads them, so that
// Qt draws at its own scale, as it does for a factor it cannot read.
void DropUnusableScaleFactors(std::optional<ScreenPixels> screen);

// Under an address-space limit, threads get small stacks: Qt starts a few
// helper threads and waits for them, and their default stacks (the stack
// limit, 8 MB) may not all fit. Returns whether there is such a limit.
bool FitThreadStacks();

// Whether the process runs under a limit on its address space.
bool AddressSpaceLimited();

// How many threads, up to `wanted`, can run beside this one at the same
// time right now.
int ThreadsToBeHad(int wanted);

// Ends the program with one line saying that memory ran out, status 1.
[[noreturn]] void EndForLackOfMemory();

// An exception nothing caught (memory that could not be had, mostly)
// ends the program with one line and status 1 rather than an abort.
void EndInOneLineOnUncaughtExceptions();

// The threads Qt needs beside the main one (the display's event reader
// and the session bus's); with fewer it waits for ever.
inline constexpr int QtThreads = 2;
// The most the program's own helpers (the font configuration's reader,
// the frames' decoders) run at once beside Qt's.
inline constexpr int OwnThreads = 4;

// Whether the program may start threads of its own: only where they
// cannot take one that Qt then waits for. Set once, before Qt starts.
bool OwnThreadsAllowed();
void AllowOwnThreads(bool allowed);

}  // namespace mekkoro::qt

#pragma once

// What the driver asks of the probe it hooks into mekkoro.exe. The driver
// posts ProbeMessageName to the main window with its reply window in
// wParam and a ProbeRequest in lParam; the probe answers, from inside the
// program's own thread, with WM_COPYDATA (dwData = the request) holding
// UTF-16 text: one line per item, fields separated by tabs.

inline constexpr wchar_t ProbeMessageName[] = L"MekkoroDriverProbe";
inline constexpr char ProbeHookName[] = "ProbeHook";

enum ProbeRequest : long long {
    // Per menu bar item: command id, state, type, submenu (0 or 1), text.
    ProbeMenu = 1,
    // Per clock box (date, then time): face, height, weight, charset,
    // italic, underline, strike-out, the face actually drawn with.
    ProbeFonts = 2,
    // The control id of the window holding the keyboard focus, or 0.
    ProbeFocus = 3,
    // The window class's large and small icons: width and height of each,
    // 0 for a missing one.
    ProbeIcons = 4,
    // Puts the keyboard focus into txt_Time, as a click into it would, and
    // answers like ProbeFocus.
    ProbeFocusTimeBox = 5,
    // From now on, at each moment of the watch given in the request's high
    // word (a ProbeWatch), compares what the client area holds with what a
    // full repaint then draws, leaving the clock boxes out. Answers "on".
    ProbeWatch = 6,
    // Ends the watch and answers one line: the moments looked at, how many
    // of them differed, and where the first difference lay.
    ProbeWatchReport = 7,
    // The icons the window shows, its own or else its class's: the small
    // one (caption) on the first line and the large one (task switcher) on
    // the second, each as IconPixelsLine gives it.
    ProbeShownIcons = 8,
    // Hands the window a WM_DPICHANGED to the dpi in the request's high
    // word, as a move onto a monitor of that dpi does, its outer size
    // scaled in proportion; then answers like ProbeShownIcons.
    ProbeDpiChange = 9,
};

enum ProbeWatchMoment : long long {
    // Right after each paint of the main window or the sprite box: between
    // two paints of one tick.
    WatchAfterEachPaint = 1,
    // Before each tick of Timer1, when the last tick's paints are done.
    WatchBeforeEachTick = 2,
};

constexpr long long ProbeWatchFor(ProbeWatchMoment moment) { return ProbeWatch | (moment << 16); }

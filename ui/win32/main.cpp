// mekkoro.exe: the window Form1 and its message loop.

#include <windows.h>

#include "clock/local_clock.h"
#include "ui/form1.h"
#include "ui/win32/frame_pictures.h"
#include "ui/win32/win32_form.h"
#include "walker/random_source.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    using namespace mekkoro;

    // Decoded by the window once it knows its monitor's dpi.
    win32::FramePictures frames(instance);

    win32::Win32Form window(instance, frames);
    if (!window.Create()) return 1;

    SeededRandom random;
    SystemLocalClock clock;
    Form1 form(window, random, clock);
    window.Attach(form);
    form.Load();
    window.Show(showCommand);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.MoveFocusOnTab(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

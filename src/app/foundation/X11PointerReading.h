#pragma once

/** The framework asks the X server where the pointer is (and which buttons are held) many times a
    second: its tooltip window and its desktop's watch for moves ask every tenth of a second, and
    every mouse notice it hands on asks again. Each question waits for the server's answer on the
    message thread; on a busy machine the server waits for a core, and each answer took tens to
    hundreds of milliseconds, during which the window stood still (while a song was read, opened
    or replaced most of all).

    Answers those questions from the notices the program has read instead: each notice of the
    pointer (a move, a press, a release, entering a window) says where the pointer stands on the
    screen and which buttons are held. While the pointer is inside one of the program's windows (or
    held by it during a drag) every move reaches the program as a notice, so that the answer is
    where the pointer stood at the last notice read. Once it has left them (or a window of the
    program was destroyed, or the program moved the pointer itself) the program no longer hears
    of its moves, and the server is asked as before until the next notice of the pointer.

    Call once the display is open (it opens it), on the message thread; later calls do nothing. */
namespace X11PointerReading
{
    void install();
}

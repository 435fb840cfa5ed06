#pragma once

// libjack prints its errors and notes to the terminal ("Cannot connect to server socket" at every
// start without a JACK server, when the device list is scanned). These are taken into the program's
// log instead: the messages that arrive together become one line, written on the message thread.
namespace JackMessages
{
    /** Installs the handlers in libjack when it can be loaded; otherwise does nothing. Call on the
        message thread, after the log is open and before the audio devices are scanned. */
    void routeIntoLog();
}

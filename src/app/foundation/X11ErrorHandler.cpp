#include "app/foundation/X11ErrorHandler.h"

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace
{
    using Handler = int (*) (Display*, XErrorEvent*);
    using SetHandler = Handler (*) (Handler);

    int noteError (Display*, XErrorEvent* error)
    {
        // No request to the display may be made here: only the numbers are written.
        if (juce::Logger::getCurrentLogger() != nullptr)
            juce::Logger::writeToLog ("X error " + juce::String ((int) error->error_code) + " in request "
                                + juce::String ((int) error->request_code) + "." + juce::String ((int) error->minor_code) + " ignored");
        return 0;
    }
}

namespace X11ErrorHandler
{
    void install()
    {
        // The framework loads Xlib itself when it first needs it: loaded here, it is the same one.
        auto* xlib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (xlib == nullptr)
            return;
        if (auto* setHandler = (SetHandler) ::dlsym (xlib, "XSetErrorHandler"))
            setHandler (&noteError);
    }
}

#include "app/Main.h"
#include "audio/PluginScanChild.h"

JUCE_CREATE_APPLICATION_DEFINE (KestrelmoorApp)

int main (int argc, char* argv[])
{
    // A scan child does its one scan and ends before anything of the program starts.
    PluginScanChild::runIfRequested (argc, argv);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}

// Commands whose dialogs, windows or commands are not built yet: each does nothing (or gives a
// neutral answer) until then, and moves into a file of its own when it is built.
#include "main/MainComponent.h"


// The variation generator's window.
void MainComponent::showMidiReferenceGeneratorWindow()                                {}

#include "app/Main.h"

START_JUCE_APPLICATION (KestrelmoorApp)

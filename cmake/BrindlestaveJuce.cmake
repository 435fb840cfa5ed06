# The JUCE settings, written once: the main build, the engine build under ThreadSanitizer, the fuzz
# build and the test plug-ins take them from here.

# What every JUCE build here needs, the test plug-ins' included: no splash screen or web browser
# (the program is GPL-3.0 with JUCE under its GPL licence), and the system's image and zlib
# libraries, because Debian's JUCE leaves out the bundled sources.
set(BRINDLESTAVE_JUCE_BASE_DEFINITIONS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_WEB_BROWSER=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0)

# The program: the system's codec libraries too, libcurl for HTTP, VST3 hosting, modal loops for
# the framework's own dialogs.
set(BRINDLESTAVE_JUCE_DEFINITIONS
    ${BRINDLESTAVE_JUCE_BASE_DEFINITIONS}
    JUCE_STANDALONE_APPLICATION=1
    JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_AU=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# The modules the whole program uses, and the GUI-free ones the fuzz build needs.
set(BRINDLESTAVE_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp
    juce::juce_cryptography)
set(BRINDLESTAVE_JUCE_CORE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_audio_basics
    juce::juce_audio_formats)

# The framework modules a sanitizer build instruments as well as the program's own code: for
# ThreadSanitizer the threads, locks and message queue (juce_core, juce_events), whose
# synchronisation it must see; for AddressSanitizer also the modules that hold and call the program's
# components (so a view freed while the framework still uses it is caught). The others compile as
# in the plain build and come from the compiler cache.
set(BRINDLESTAVE_SANITIZED_JUCE_MODULES_thread juce_core juce_events)
set(BRINDLESTAVE_SANITIZED_JUCE_MODULES_address
    juce_core juce_events juce_data_structures juce_gui_basics juce_gui_extra)

# The framework modules whose code never runs on the audio thread nor draws: the message loop and
# timers, the data models, the component tree with its event dispatch, and the checksums. They
# compile at -O1, in half the time of -O3; the audio modules, the drawing code (juce_graphics) and
# the program's own code keep the release build's -O3.
set(BRINDLESTAVE_LIGHTLY_OPTIMISED_JUCE_MODULES
    juce_events juce_data_structures juce_gui_basics juce_gui_extra juce_cryptography)

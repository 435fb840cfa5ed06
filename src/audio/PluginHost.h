#pragma once

#include "app/foundation/DelayedCalls.h"
#include "audio/PluginScanChild.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

/** The one object through which the program finds, remembers, loads and inspects plug-ins.

    It keeps the known plug-in list in "plugin-list.xml" in the data folder and scans plug-in
    files one at a time, each in a child process (PluginScanChild): a plug-in that crashes, or
    does not answer within the scan's time limit, is put on the permanent skip list
    "plugin-scan-blacklist.txt" and never opened again, and the scan goes on. Only what a child
    reported joins the known list, so no plug-in's code runs in the program before it was scanned.
    A program that ends during a scan blames no file: its end says nothing about the file its
    child was scanning.

    VST3 is the only plug-in format on this platform: the VST2 entry points find nothing.

    Threads: scans may run on a worker thread while the message thread reads the known list (the
    list guards itself). Loading, resolution, lookup and inspection run on the calling thread:
    the message thread, or the export thread for the export's own host. */
class PluginHost
{
public:
    /** A plug-in file found by walking folders, without loading it. */
    struct FastPluginFileEntry
    {
        juce::String path;     // the file or bundle, or a known instrument's file-or-identifier text
        juce::String format;   // "VST3", "VST2 (unverified)", or a known instrument's format name
        juce::String name;     // file name without extension, or a known instrument's name
        bool isVst3 = false;
    };

    struct ParameterChoiceInfo
    {
        int index = 0;         // the step that produced the text (0 = lowest)
        juce::String text;
    };

    struct ParameterInfo
    {
        juce::String id;       // empty when the parameter carries no identifier
        juce::String name;
        juce::String label;
        juce::String currentValueText;
        int numSteps = 0;
        bool isDiscrete = false;
        bool isBoolean = false;
        bool isAutomatable = false;
        std::vector<ParameterChoiceInfo> choices;   // distinct step texts of a discrete parameter
    };

    struct PluginInspectionInfo
    {
        bool ok = false;       // an instance could be created
        juce::String error;
        juce::PluginDescription description;
        juce::String reportedName;
        int numPrograms = 0;
        int currentProgram = -1;
        juce::StringArray programNames;
        std::vector<ParameterInfo> parameters;
        juce::String report;   // the plain-text report the "--inspect-plugin=" probe prints
    };

    /** With saveListOnDestruction set the destructor writes the list file. The known list starts
        empty: callers load the file with loadPluginList. */
    explicit PluginHost (bool saveListOnDestruction);
    ~PluginHost();

    using ScanProgressCallback = std::function<void (const juce::String& path, int index, int total)>;

    /** Called by the folder scans before each file is scanned, on the scanning thread, with the
        file's path, its 1-based position among the files found and their number. While a scan may
        run, replace it only through setScanProgressCallback. */
    ScanProgressCallback onScanProgress;
    /** Replaces onScanProgress under the lock the scans read it with. */
    void setScanProgressCallback (ScanProgressCallback callback);

    /** The time limit of one file's scan child (PluginScanChild::kDefaultTimeoutMs unless changed). Any thread. */
    void setScanTimeoutMs (int timeoutMs);
    int getScanTimeoutMs() const;

    /** True for a file on the skip list: it is never scanned or loaded. Any thread. */
    bool isOnScanSkipList (const juce::String& path) const;
    /** The skip list's file that a song's plug-in identifier names (the file's path, a known
        description of the file, or an identifier string made from a description of the file), or
        empty. Any thread. */
    juce::String skippedFileNamedBy (const juce::String& identifier) const;
    /** "plugin-scan-blacklist.txt" in the data folder: one path a line. */
    juce::File getScanSkipListFile() const;
    /** The files the scans of this host skipped since the last call, each once in the order met:
        those they put on the skip list and those already on it. Any thread. */
    juce::StringArray takeFilesSkippedByScans();

    /** Claims the host for one background folder scan: false while another claimed scan runs.
        Any thread. */
    bool beginBackgroundScan();
    /** Releases the claim of beginBackgroundScan. Any thread. */
    void endBackgroundScan();
    bool isBackgroundScanRunning() const noexcept { return backgroundScanRunning.load(); }

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPluginList;
    /** False for a host that must never write the list file (an export's own host, which works
        on a copy of the list on another thread): its saves then do nothing. */
    bool writesListFile = true;

    //==========================================================================
    // Known list and folder scans.

    /** "plugin-list.xml" in the data folder (created when missing). */
    juce::File getPluginListFile() const;
    /** Replaces the known list with the list file's content; a missing or unreadable file changes
        nothing. First forgets what earlier versions blamed on a plug-in for the end of the program
        during its scan (see forgetEarlierVersionsBlame). */
    void loadPluginList();
    void savePluginList();

    /** Scans the VST3 files under the folders, skipping the skip list; the number of
        descriptions the known list gained. With rescanAll false, known files are only scanned
        again when the format says they changed. */
    int scanVST3Folders (const juce::FileSearchPath& folders, bool recursive, bool rescanAll);
    /** The same for VST2, which this platform cannot host: 0, touching no file. */
    int scanVST2Folders (const juce::FileSearchPath& folders, bool recursive, bool rescanAll);

    /** The standard VST3 folders that exist: ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3. */
    juce::FileSearchPath getRecommendedVST3Folders() const;
    /** The standard VST2 folders that exist: ~/.vst, /usr/lib/vst, /usr/local/lib/vst. */
    juce::FileSearchPath getRecommendedVST2Folders() const;
    bool isVST2HostAvailable() const;

    bool hasScannedPlugins() const;
    juce::Array<juce::PluginDescription> getInstrumentPlugins() const;
    juce::Array<juce::PluginDescription> getEffectPlugins() const;
    /** The trimmed, lower-cased file texts of the known effects (to keep them out of instrument lists). */
    std::set<juce::String> getKnownEffectFilePaths() const;

    //==========================================================================
    // Fast file listing: walks folders only, loads nothing.

    /** VST3 bundles and files under the folders, each path once (ignoring case), sorted by name. */
    std::vector<FastPluginFileEntry> listVST3PluginFilesFast (const juce::FileSearchPath& folders, bool recursive) const;
    /** "*.dll" files under the folders, labelled "VST2 (unverified)", sorted by name. */
    std::vector<FastPluginFileEntry> listVST2PluginFilesFast (const juce::FileSearchPath& folders, bool recursive) const;
    /** The files of the recommended folders plus the known instruments not among them, sorted by name. */
    std::vector<FastPluginFileEntry> listAllPluginFilesFast() const;

    //==========================================================================
    // Loading, identifier resolution and programs.

    /** A new, unprepared instance, or null with the reason in error; never throws. A file on the
        scan's skip list is refused without being opened. */
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::PluginDescription& description, double sampleRate,
                                                           int blockSize, juce::String& error);

    /** Looks only at the known list: the first description whose identifier string, file text or
        name equals the trimmed identifier ignoring case, or whose file is the same file. */
    bool findKnownPluginDescription (const juce::String& identifier, juce::PluginDescription& out) const;

    /** As findKnownPluginDescription; an absolute path the known list lacks is scanned into it.
        formatHint names (part of) a format to try first; usually empty. */
    bool resolvePluginDescription (const juce::String& identifier, juce::PluginDescription& out,
                                   const juce::String& formatHint);

    /** The instrument an identifier names: a known instrument found as findKnownPluginDescription
        finds one, else the first instrument found by scanning an absolute path (formats whose
        names contain formatHint first), which sets scannedFile. False when there is none (an
        effect counts as none); never throws. */
    bool resolveInstrumentDescription (const juce::String& identifier, const juce::String& formatHint,
                                       juce::PluginDescription& out, bool& scannedFile);

    /** The identifiers that are absolute paths of existing plug-in files the known list does not
        hold and the skip list does not name: what resolving them would scan. Each path once. */
    juce::StringArray unscannedFilesNamedBy (const juce::StringArray& identifiers) const;

    /** Scans one plug-in file into the known list with the formats whose names contain
        formatName tried first; the descriptions found, in order. Saves the list file. */
    juce::Array<juce::PluginDescription> resolvePluginDescriptionsFromFile (const juce::String& filePath,
                                                                            const juce::String& formatName);

    /** Selects a program by index (when in range) or by name (exact, then by containment for
        names of 3 or more characters). True when a program was set; appliedIndex and
        appliedName then tell which; otherwise error says why and the program is unchanged. */
    bool applyProgramSelection (juce::AudioPluginInstance& instance, int programIndex, const juce::String& programName,
                                int& appliedIndex, juce::String& appliedName, juce::String& error) const;

    //==========================================================================
    // Instrument lookup by name and role (loads nothing).

    /** The names of known instruments, then of plug-in files that are not known effects; no duplicates. */
    juce::StringArray getAiVisibleInstrumentNames() const;
    /** A plug-in identifier for an instrument name (exact, then by containment), or empty. */
    juce::String resolveInstrumentIdentifierByName (const juce::String& name) const;
    /** The known instrument that best matches the words of instrumentName, ranked by the role;
        a default description (empty name) when none matches. */
    juce::PluginDescription findBestInstrument (const juce::String& role, const juce::String& instrumentName) const;

    //==========================================================================
    /** Loads the plug-in, reads its description, programs and parameters, releases it and
        builds the report. A plug-in that cannot be created gives ok false and a failure report. */
    PluginInspectionInfo inspectPlugin (const juce::PluginDescription& description, double sampleRate, int blockSize);

    //==========================================================================
    // Plug-in editor windows. Every window goes before the instance it shows: owners of instances
    // close them before they rebuild processors, turn hosting off or remove an effect slot.

    /** The window of one plug-in's own editor (or of the generic editor), owned by the host: it
        owns the editor, follows the editor's size and stays on top. The keys the editor leaves
        go to `unusedKey`; a hosted plug-in's view claims every key it gets, so the window hears
        each key before the view does and hands on those `unusedKey` takes. */
    class PluginEditorWindow : public juce::DocumentWindow,
                               private juce::KeyListener
    {
    public:
        PluginEditorWindow (const juce::String& title, juce::AudioPluginInstance& shown,
                            std::unique_ptr<juce::AudioProcessorEditor> editor,
                            const std::function<bool (const juce::KeyPress&)>& unusedKey);
        ~PluginEditorWindow() override;

        juce::AudioPluginInstance& getInstance() const noexcept { return instance; }
        /** Only hides the window: it stays in the host's list with its editor. */
        void closeButtonPressed() override;
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

        juce::AudioPluginInstance& instance;
        const std::function<bool (const juce::KeyPress&)>& unusedKey;

        JUCE_DECLARE_NON_COPYABLE (PluginEditorWindow)
    };

    /** Opens the instance's editor in a window beside `anchor` (screen coordinates; empty: none),
        or brings back the window already open for it; any other editor window is deleted. A
        plug-in without an editor of its own gets the generic parameter editor. With a thumbnail
        key, the window's picture is written for the instrument browser thumbnailDelayMs later
        (unless the window was closed meanwhile). False when no window could be shown. */
    bool showPluginEditor (juce::AudioPluginInstance* instance, const juce::String& title,
                           juce::Rectangle<int> anchor, const juce::String& thumbnailKey);
    /** Deletes every editor window and its editor. */
    void closeAllPluginEditors();
    /** True when any editor window is visible. */
    bool hasOpenPluginEditors() const;
    /** The instance of the first visible editor window, in the order they were opened, or null. */
    juce::AudioPluginInstance* getOpenEditorPlugin() const;

    /** Gets each key an editor window's editor left unused (the program's window commands);
        true when it used it. */
    std::function<bool (const juce::KeyPress&)> onUnusedEditorKey;

    /** How long after an editor opens its picture is taken. */
    int thumbnailDelayMs = 2500;

    //==========================================================================
    /** Opens the "Plugin Manager" dialog over the known list, centred around `parent` (may be
        null), and returns at once; every change made in it is saved to the list file. The host
        closes the dialog when it goes. */
    void showPluginManagerDialog (juce::Component* parent);

private:
    /** The known list's scanAndAddFile, with any exception caught, logged with context and
        reported as false. */
    static bool scanAndAddFileSafely (juce::KnownPluginList& list, const juce::String& path, bool dontRescanIfAlreadyInList,
                                      juce::OwnedArray<juce::PluginDescription>& found, juce::AudioPluginFormat& format,
                                      const juce::String& context);

    int scanFolders (juce::AudioPluginFormat* format, const juce::FileSearchPath& folders, bool recursive, bool rescanAll,
                     const juce::String& context);
    /** A scan child crashed or ran past its time on `path`: it joins the skip list. Any thread. */
    void refuseScannedFile (const juce::String& path, bool timedOut);
    /** True for a file on the skip list, which is then remembered among the skipped files. Any thread. */
    bool skipsFile (const juce::String& path);
    /** The skip list's paths, trimmed, blank lines left out. Under skipListLock. */
    juce::StringArray readScanSkipList() const;
    /** Earlier versions wrote the file in flight to a record before each file's scan and moved a
        record left by a program that ended to the skip list, logging the blame. A record left now
        is deleted, and each skip-list entry whose last word in the program's log is that blame
        leaves the list (the rest of the file stays as it is), so that its next scan decides. */
    void forgetEarlierVersionsBlame();

    const bool saveListOnDestruction;
    std::atomic<bool> backgroundScanRunning { false };
    std::mutex scanProgressLock;
    mutable std::mutex skipListLock;       // the skip list file and skippedFiles
    juce::StringArray skippedFiles;
    PluginScanChild::Scanner* childScanner = nullptr;   // owned by knownPluginList
    juce::Component::SafePointer<juce::DialogWindow> pluginManagerDialog;
    std::vector<std::unique_ptr<PluginEditorWindow>> editorWindows;
    DelayedCalls thumbnailCaptures;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};

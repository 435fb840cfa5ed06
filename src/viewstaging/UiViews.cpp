/*
 * Joins the view lists of the interface folders and searches them by name; the lists are built
 * anew on each call, while the input file is kept for the life of the program.
 */
#include "viewstaging/UiViews.h"

namespace UiViews
{
    namespace
    {
        juce::File& stagedInput()
        {
            static juce::File file;
            return file;
        }
    }

    std::vector<UiView> all()
    {
        std::vector<UiView> views;
        for (auto folder : { MainViewStaging::views, EditorViewStaging::views, MixingViewStaging::views,
                             AssistantViewStaging::views, SettingsViewStaging::views, ExportViewStaging::views })
            for (auto& view : folder())
                views.push_back (std::move (view));
        return views;
    }

    std::optional<UiView> find (const juce::String& name)
    {
        // With two views of one name, the first in folder order wins. The view is returned as a
        // copy, so it outlives the list.
        for (auto& view : all())
            if (view.name == name)
                return view;
        return std::nullopt;
    }

    juce::StringArray names()
    {
        juce::StringArray result;
        for (const auto& view : all())
            result.add (view.name);
        return result;
    }

    juce::File inputFile()
    {
        return stagedInput();
    }

    void setInputFile (const juce::File& file)
    {
        stagedInput() = file;
    }
}

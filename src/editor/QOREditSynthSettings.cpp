/*
 * Applies edits of the instrument's global settings to the model and queues them for sending, at
 * once or through a later call. Both entry points refuse settings made for a replaced model, or
 * while the instrument's own are unread. An accepted edit goes from the checks to the model, then
 * to the listeners, then to the queue.
 */
#include "QOREditOperations.h"
#include "model/QORListenerWalk.h"
#include "QOREditor.h"

namespace
{
/** What the instrument keeps of a name: 16 characters, each one data byte. */
juce::String keptName (const juce::String& name)
{
    juce::String kept;

    for (auto p = name.getCharPointer(); ! p.isEmpty() && kept.length() < QORSynthSettings::maxNameLength;)
    {
        const auto c = p.getAndAdvance();
        // One '?' stands in for each character outside 1..127, so "Zoë" is kept as "Zo?".
        kept << juce::String::charToString (c > 0 && c < 0x80 ? c : (juce::juce_wchar) '?');
    }

    return kept;
}
} // namespace

bool QOREditOperations::setSynthSettings (const QORSynth* madeFor, const QORSynthSettings& settings,
                                          bool sendNow, const QORSynth::Listener* except)
{
    const juce::ScopedLock sl (editor.lock);

    if (madeFor == nullptr || madeFor != editor.synth.get())
        return refuse ("changing the global settings: they were made for an instrument model that was replaced");

    if (editor.areSynthSettingsUnread())
        return refuse ("changing the global settings: " + juce::String (QOREditor::synthSettingsUnreadReason));

    if (auto problem = settings.findProblem(); problem.isNotEmpty())
        return refuse ("changing the global settings: " + problem);

    // Cut before comparing, so a name that differs only past its 16th character counts as no
    // change and no listener is called.
    auto kept = settings;
    kept.name = keptName (settings.name);

    if (kept != QORSynthSettings::from (*editor.synth))
    {
        kept.applyTo (*editor.synth);

        // The one who made the edit shows it already.
        auto* synth = editor.synth.get();
        callEachListener (synth->listeners, [synth, except] (QORSynth::Listener& l)
                          {
                              if (&l != except)
                                  l.synthChanged (synth); });
    }

    // Runs even when nothing differed, so a change applied earlier with sendNow false still goes
    // out.
    if (sendNow)
        sendSynthSettings();

    return true;
}

bool QOREditOperations::sendSynthSettings (const QORSynth* madeFor)
{
    const juce::ScopedLock sl (editor.lock);

    if (madeFor == nullptr || madeFor != editor.synth.get())
        return refuse ("sending the global settings: they were made for an instrument model that was replaced");

    if (editor.areSynthSettingsUnread())
        return refuse ("sending the global settings: " + juce::String (QOREditor::synthSettingsUnreadReason));

    // Takes the editor's lock again, which JUCE allows on the same thread; its EditScope starts
    // with no slot, so none counts as edited.
    sendSynthSettings();
    return true;
}

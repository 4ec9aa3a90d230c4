#pragma once

#include <juce_core/juce_core.h>

/*  The one walk over a plain array of listeners that the thread which owns it
    also changes (a model under the editor's lock, a component on the message
    thread). The last added is called first. A listener may remove itself or
    another while it is called: the walk goes on below the place it reached,
    so none is called twice and none removed is called afterwards.
    Lists that other threads change while one walks them use QORListenerList.
*/
template <typename ListenerType, typename Callback>
void callEachListener (const juce::Array<ListenerType*>& listeners, Callback&& callback)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        if (auto* listener = listeners[i])
            callback (*listener);

        i = juce::jmin (i, listeners.size());
    }
}

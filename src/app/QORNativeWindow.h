#pragma once

/*  What the display says of a window of this program, where the framework
    does not ask: a plug-in's window is embedded in its host's, and when the
    host hides its own window the plug-in's stays mapped, no longer viewable,
    and nothing tells it so.
*/
namespace QORNativeWindow
{
/** False while the display shows the window (the native handle of a
    component's peer) nowhere, because it or a window around it is hidden, or
    because it was destroyed with a window around it; true otherwise, and
    when there is no display to ask.
    Message thread.
*/
bool isViewable (void* nativeHandle);
} // namespace QORNativeWindow

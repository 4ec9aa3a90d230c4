#pragma once

/*  Keeps the display's input from waiting in the program's own queue of the
    display connection. The framework reads that connection's events when it
    has data to read; a call that reads the connection for another reason
    (waiting for a finished paint, a sync) moves the events already there,
    a drag's last pointer move among them, into the client's queue, where
    they wait for the next event the display sends, whenever that comes: with
    the window idle, seconds later, or never: a key that closes a box was
    seen to wait there for good, each later event read along with it by the
    next such call. Called on the window's frames: while events wait there,
    it has the framework's own reader of the connection take them, on a
    message of its own. Message thread only; nothing on systems without X.
*/
namespace QORQueuedInputWake
{
/** Wakes the framework's reading of the display when events wait unread in
    the client's queue; true when it did.
*/
bool wakeIfQueued();
} // namespace QORQueuedInputWake

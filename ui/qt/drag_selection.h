// The X selection that carries a drag's data to the window it is dropped on.
#pragma once

namespace tarvok::ui {

// Makes the program the owner of XdndSelection now, by the X server's own
// clock, for the drag about to start. Qt claims the selection with the last
// timestamp it took from an event, and takes a client's timestamps as they
// come: PCManFM's requests carry the wall-clock time in seconds, far ahead
// of the server's clock, and the server ignores a claim from its future, so
// that no later drag would reach the drop target. Nothing without an X
// display (Wayland, offscreen).
void ClaimDragSelection();

}  // namespace tarvok::ui

/*
 * Makes Qt's own selection window the owner of XdndSelection by sending requests over the xcb
 * connection that Qt already holds. ClaimDragSelection first finds that window among the root's
 * children, then looks up the selection's atom and sends the claim. The lookups each wait for the
 * server's reply, and a missing window or atom ends the call quietly with no claim made.
 */
#include "ui/qt/drag_selection.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tarvok::ui {
namespace {

// An xcb reply is malloc'ed memory that the caller owns, so it must go back through free, not
// delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name) {
  // The 0 asks the server to create a missing atom, so XCB_ATOM_NONE here means the request itself
  // failed.
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window through which Qt serves its selections: the one made by this
// connection among the root's children with Qt's name for it (which ends in
// the application's name as it was when Qt started).
xcb_window_t QtSelectionWindow(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const std::string prefix = "Qt Selection Owner for ";
  const xcb_atom_t net_wm_name = AtomNamed(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = AtomNamed(connection, "UTF8_STRING");
  const Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
  if (!tree) return static_cast<xcb_window_t>(XCB_WINDOW_NONE);
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    const xcb_window_t window = children[i];
    // The server gives each client a base and a mask for its ids. With base 0x2a00000 and mask
    // 0x1fffff, 0x2a00007 is ours and 0x2c00007 belongs to another client.
    if ((window & ~setup->resource_id_mask) != setup->resource_id_base) continue;
    for (const xcb_atom_t property : {net_wm_name, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
      const xcb_atom_t type =
          property == net_wm_name ? utf8 : static_cast<xcb_atom_t>(XCB_ATOM_STRING);
      // The 256 counts 4-byte units, so at most 1024 bytes come back; a longer name is cut but
      // still matches by its prefix.
      const Reply<xcb_get_property_reply_t> value(xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, window, property, type, 0, 256), nullptr));
      if (!value) continue;
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(value.get()));
      // The value has no terminating zero, so its length must be passed.
      const std::string name(static_cast<const char*>(xcb_get_property_value(value.get())), length);
      if (name.compare(0, prefix.size(), prefix) == 0) return window;
    }
  }
  return static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

}  // namespace

void ClaimDragSelection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return;
  const xcb_window_t owner = QtSelectionWindow(connection, screen->root);
  const xcb_atom_t selection = AtomNamed(connection, "XdndSelection");
  if (owner == XCB_WINDOW_NONE || selection == XCB_ATOM_NONE) return;
  // CurrentTime: the server takes its own time of the request, which is
  // never in its future.
  xcb_set_selection_owner(connection, owner, selection, XCB_CURRENT_TIME);
  // The claim has no reply to wait for and could stay in xcb's buffer; flushing sends it before
  // the drag starts.
  xcb_flush(connection);
}

}  // namespace tarvok::ui

/*
 * Finds out which colours a tray icon has to go with by asking the X server. The owner of the tray
 * selection is looked up first; without one both colours stay absent. The foreground then comes
 * from a property of that owner and the background from a pixel on the screen, so either can be
 * present without the other.
 */
#include "Platform/Windows/TrayPanelX11.h"

#include <xcb/xcb.h>

namespace {

std::optional<QColor> screenPixel(const XcbConnection& connection, const QPoint& at)
{
    xcb_generic_error_t* error = nullptr;
    // Reads a 1 by 1 image from the root window, whose coordinates are those of the screen. A
    // point outside it gives an error and no image.
    const XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection.get(),
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root(), int16_t(at.x()), int16_t(at.y()),
            1, 1, ~0u),
        &error));
    // Freeing a null pointer does nothing, so no check for an error is needed.
    std::free(error);
    // A true-colour screen keeps a pixel in 4 bytes, blue first.
    if (!image || image->depth < 24 || xcb_get_image_data_length(image.get()) < 4)
        return std::nullopt;
    const uint8_t* bytes = xcb_get_image_data(image.get());
    // The bytes 10, 20, 30 give red 30, green 20 and blue 10.
    return QColor(bytes[2], bytes[1], bytes[0]);
}

} // namespace

TrayPanel::Colours TrayPanelX11::colours(const QRect& iconGeometry)
{
    Colours colours;
    if (!m_connection.isConnected())
        return colours;
    const quint32 selection = m_connection.atom("_NET_SYSTEM_TRAY_S0");
    if (selection == 0)
        return colours;
    xcb_generic_error_t* error = nullptr;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection.get(), xcb_get_selection_owner(m_connection.get(), selection), &error));
    std::free(error);
    if (!owner || owner->owner == XCB_NONE)
        return colours;
    // Normal, error, warning and success colours, 16 bits a channel; the first is the ink.
    const std::optional<QList<quint32>> hint
        = m_connection.values(owner->owner, m_connection.atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL);
    // The shift keeps the high byte of a channel: 65535 becomes 255.
    if (hint && hint->size() >= 3)
        colours.foreground = QColor::fromRgb(int(hint->at(0) >> 8), int(hint->at(1) >> 8), int(hint->at(2) >> 8));
    // An empty rectangle is not valid and leaves the background absent.
    if (iconGeometry.isValid())
        colours.background = screenPixel(m_connection, iconGeometry.topLeft());
    return colours;
}

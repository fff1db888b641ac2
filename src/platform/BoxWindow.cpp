#include "platform/BoxWindow.h"

#include <QGuiApplication>
#include <QLayout>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace platform {

namespace {

#if QT_CONFIG(xcb)

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, 256), nullptr));
    if (!reply || reply->type != type)
        return QByteArray();
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The running window manager's own name, as it announces it.
QByteArray managerName(xcb_connection_t* x)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    if (!screen)
        return QByteArray();
    const QByteArray check = property(x, screen->root, atom(x, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != sizeof(xcb_window_t))
        return QByteArray();
    xcb_window_t manager = 0;
    std::memcpy(&manager, check.constData(), sizeof manager);
    return property(x, manager, atom(x, "_NET_WM_NAME"), atom(x, "UTF8_STRING"));
}

// Openbox gives every dialog minimise and maximise buttons whatever its flags
// ask; of the window types it knows, a toolbar is the one it gives a close
// button only (and still focuses, moves and keeps over its program).
void askForCloseButtonOnly(QWidget* box)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* x =
        x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection() : nullptr;
    if (!x || managerName(x) != "Openbox")
        return;
    const xcb_atom_t type = atom(x, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, xcb_window_t(box->winId()), atom(x, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &type);
    xcb_flush(x);
}

#else

void askForCloseButtonOnly(QWidget*) {}

#endif

}  // namespace

void readyBoxWindow(QWidget* box)
{
    // Never maximised: a box that can still be resized takes the size its contents ask.
    if (QLayout* layout = box->layout(); layout && box->minimumSize() != box->maximumSize()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->activate();
    }
    askForCloseButtonOnly(box);
}

}  // namespace platform

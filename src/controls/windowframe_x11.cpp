// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "controls/windowframe.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointF>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace windowframe {

namespace {

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// _NET_FRAME_EXTENTS as the window manager set it on the window: left, right,
// top and bottom, in the screen's own pixels.
std::optional<QMargins> extentsOf(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t extents)
{
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // A frame as wide as a screen is no frame but a reading taken mid-way.
    for (int side = 0; side < 4; ++side)
        if (value[side] > 1000)
            return std::nullopt;
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

// Not rounded: a window is centred by the frame's whole width and height.
QMarginsF inDeviceIndependentPixels(const QMargins &native, qreal ratio)
{
    return QMarginsF(native) / ratio;
}

bool supported(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t wanted)
{
    const xcb_atom_t list = atom(connection, "_NET_SUPPORTED");
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, list, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted)
            return true;
    return false;
}

// The name the window manager gives itself on its check window.
QByteArray managerName(xcb_connection_t *connection, xcb_window_t root)
{
    const ReplyPointer<xcb_get_property_reply_t> check(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) != 4)
        return {};
    const xcb_window_t window = *static_cast<const xcb_window_t *>(xcb_get_property_value(check.get()));
    const ReplyPointer<xcb_get_property_reply_t> name(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_NAME"),
                                                atom(connection, "UTF8_STRING"), 0, 64),
                               nullptr));
    if (!name || name->format != 8)
        return {};
    return {static_cast<const char *>(xcb_get_property_value(name.get())), xcb_get_property_value_length(name.get())};
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Whether the window manager publishes the frames it puts around windows, as
// most do; asked once for each connection.
bool publishesFrames(xcb_connection_t *connection)
{
    static xcb_connection_t *askedOn = nullptr;
    static bool publishes = true;
    if (askedOn != connection) {
        askedOn = connection;
        publishes = supported(connection, rootOf(connection), atom(connection, "_NET_FRAME_EXTENTS"));
    }
    return publishes;
}

// The frame as the window tree shows it: the window manager's window that
// holds the client, a child of the root, around the client area. Read once
// the window is mapped, the window manager having built the frame before.
std::optional<QMargins> treeFrameOf(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_window_t root = rootOf(connection);
    xcb_window_t holder = window;
    while (true) {
        const ReplyPointer<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, holder), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        holder = tree->parent;
    }
    // A window that the window manager did not reparent has no frame of its
    // own to read.
    if (holder == window)
        return std::nullopt;
    const ReplyPointer<xcb_get_geometry_reply_t> frame(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, holder), nullptr));
    const ReplyPointer<xcb_get_geometry_reply_t> client(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    const ReplyPointer<xcb_translate_coordinates_reply_t> corner(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!frame || !client || !corner)
        return std::nullopt;
    const int border = frame->border_width;
    const int left = corner->dst_x - frame->x;
    const int top = corner->dst_y - frame->y;
    const int right = frame->x + frame->width + 2 * border - (corner->dst_x + client->width);
    const int bottom = frame->y + frame->height + 2 * border - (corner->dst_y + client->height);
    if (left < 0 || top < 0 || right < 0 || bottom < 0)
        return std::nullopt;
    return QMargins(left, top, right, bottom);
}

} // namespace

bool readFromTree()
{
    xcb_connection_t *x = connection();
    return x && !publishesFrames(x);
}

std::optional<QPoint> clientCorner(const QWindow &window)
{
    if (!window.handle())
        return std::nullopt;
    xcb_connection_t *x = connection();
    if (!x)
        return window.geometry().topLeft();
    const ReplyPointer<xcb_translate_coordinates_reply_t> corner(xcb_translate_coordinates_reply(
        x, xcb_translate_coordinates(x, xcb_window_t(window.winId()), rootOf(x), 0, 0), nullptr));
    if (!corner)
        return std::nullopt;
    return (QPointF(corner->dst_x, corner->dst_y) / window.devicePixelRatio()).toPoint();
}

bool placesRemappedWindowsAnew()
{
    xcb_connection_t *x = connection();
    if (!x)
        return false;
    const xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    return root && managerName(x, root->root) == "Weston WM";
}

std::optional<QMarginsF> around(const QWindow &window)
{
    if (!window.handle())
        return std::nullopt;
    xcb_connection_t *x = connection();
    // Off X11 (a test's offscreen platform) the toolkit knows the frame.
    if (!x)
        return QMarginsF(window.frameMargins());
    const auto native = publishesFrames(x) ? extentsOf(x, xcb_window_t(window.winId()), atom(x, "_NET_FRAME_EXTENTS"))
                                           : treeFrameOf(x, xcb_window_t(window.winId()));
    if (!native)
        return std::nullopt;
    return inDeviceIndependentPixels(*native, window.devicePixelRatio());
}

// Asks the window manager, once, which frame it will give a new top-level
// window, and takes its answer and every frame it publishes on the program's
// windows from the events that bring them.
struct Watch::Native : QAbstractNativeEventFilter
{
    explicit Native(Watch &watch)
        : owner(watch)
        , x(connection())
    {
        if (!x)
            return;
        extents = atom(x, "_NET_FRAME_EXTENTS");
        const xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        const xcb_atom_t request = atom(x, "_NET_REQUEST_FRAME_EXTENTS");
        if (root && supported(x, root->root, request))
            ask(*root, request);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // The filter takes itself off the application as it goes; a probe left
    // unanswered goes with the connection.
    ~Native() override = default;
    Native(const Native &) = delete;
    Native &operator=(const Native &) = delete;

    // A plain top-level window, never mapped, which the window manager frames
    // in its mind only: it answers by setting the frame's extents on it.
    void ask(const xcb_screen_t &root, xcb_atom_t request)
    {
        probe = xcb_generate_id(x);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x, XCB_COPY_FROM_PARENT, probe, root.root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          root.root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = probe;
        message.type = request;
        xcb_send_event(x, 0, root.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(x);
    }

    void forget()
    {
        if (probe == XCB_WINDOW_NONE)
            return;
        xcb_destroy_window(x, std::exchange(probe, XCB_WINDOW_NONE));
        xcb_flush(x);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr * /*result*/) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // A window manager that publishes no frames has framed a window by
        // the time it maps it.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !publishesFrames(x)) {
            emit owner.framed(WId(static_cast<const xcb_map_notify_event_t *>(message)->window));
            return false;
        }
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
        if (change->atom != extents)
            return false;
        if (change->window != probe) {
            emit owner.framed(WId(change->window));
            return false;
        }
        // An empty frame is no answer: mutter 48, whose frames another
        // program draws, says so of the windows that it does frame.
        if (const std::optional<QMargins> native = extentsOf(x, probe, extents); native && !native->isNull()) {
            const QScreen *screen = QGuiApplication::primaryScreen();
            said = inDeviceIndependentPixels(*native, screen ? screen->devicePixelRatio() : 1.0);
        }
        forget();
        return false;
    }

    Watch &owner;
    xcb_connection_t *const x;
    xcb_atom_t extents = XCB_ATOM_NONE;
    xcb_window_t probe = XCB_WINDOW_NONE;
    std::optional<QMarginsF> said;
};

Watch::Watch(QObject *parent)
    : QObject(parent)
    , m_native(std::make_unique<Native>(*this))
{
}

Watch::~Watch() = default;

std::optional<QMarginsF> Watch::forNewWindow() const
{
    return m_native->said;
}

} // namespace windowframe

// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/display.h"

#include "app/limits.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace app::display {

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

QList<HeldMessage> &held()
{
    static QList<HeldMessage> messages;
    return messages;
}

// Set on the thread that connects to the display, the program's only one. The
// toolkit's own threads may speak meanwhile too; their lines go straight on.
bool &connecting()
{
    thread_local bool flag = false;
    return flag;
}

QString quoted(const QByteArray &value)
{
    return QLatin1Char('"') + QString::fromLocal8Bit(value) + QLatin1Char('"');
}

// What could not be reached, as a person would check it.
QString unreachable()
{
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    QString line = QStringLiteral("cannot connect to the display");
    if (x11.isEmpty() && wayland.isEmpty())
        return line + QStringLiteral(": neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (x11.isEmpty())
        return line + QStringLiteral(": Wayland display ") + quoted(wayland);
    line += QLatin1Char(' ') + quoted(x11);
    if (!wayland.isEmpty())
        line += QStringLiteral(" nor to the Wayland display ") + quoted(wayland);
    return line;
}

// The fewest bits of colour a pixel of the screen needs for the toolkit to paint.
constexpr int MinimumDepth = 15;

QString tooFewColours(int depth)
{
    const QByteArray x11 = qgetenv("DISPLAY");
    QString line = QStringLiteral("cannot show the viewer on the display");
    if (!x11.isEmpty())
        line += QLatin1Char(' ') + quoted(x11);
    return line
           + QStringLiteral(": its screen has %1-bit colour, and the viewer needs %2-bit colour or more")
                 .arg(depth)
                 .arg(MinimumDepth);
}

// While the toolkit connects, its warnings wait; its fatal message (no
// platform could be started, with advice to reinstall) becomes one plain line
// and a normal exit instead of an abort and a core dump.
void holdWhileConnecting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // The toolkit gives up the same way when it cannot load its window
        // system's libraries for want of memory.
        if (limits::memoryShort())
            limits::stop("cannot start the viewer: there is not enough memory");
        limits::stop(qPrintable(unreachable()));
    }
    // The toolkit may wait for ever for a thread it could not make, here
    // already.
    limits::watch(text);
    if (!connecting()) {
        previousHandler()(type, context, text);
        return;
    }
    held().append({type, QByteArray(context.category ? context.category : ""), text});
}

} // namespace

QByteArray platformFor(const QByteArray &chosen, const QByteArray &x11Display, bool waylandThere)
{
    if (!chosen.isEmpty())
        return chosen;
    if (x11Display.isEmpty())
        // Without a compositor to reach, X11 is what is left to try; it fails
        // with the plain line below rather than in the Wayland library.
        return waylandThere ? QByteArray() : QByteArrayLiteral("xcb");
    return waylandThere ? QByteArrayLiteral("xcb;wayland") : QByteArrayLiteral("xcb");
}

bool waylandThere(const QByteArray &waylandDisplay, const QByteArray &runtimeFolder)
{
    if (waylandDisplay.isEmpty())
        return false;
    const QString name = QString::fromLocal8Bit(waylandDisplay);
    if (QDir::isAbsolutePath(name))
        return QFileInfo::exists(name);
    return !runtimeFolder.isEmpty() && QFileInfo::exists(QDir(QString::fromLocal8Bit(runtimeFolder)).filePath(name));
}

void choose()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Only there are X11 and Wayland the window systems: Windows and macOS have
    // their own, whatever DISPLAY says (Wine, for one, hands it on).
    const QByteArray platform = platformFor(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                            waylandThere(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_RUNTIME_DIR")));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
#endif
    connecting() = true;
    previousHandler() = qInstallMessageHandler(holdWhileConnecting);
}

void connected()
{
    // The toolkit paints into a picture of the screen's own format, and has
    // no painter for a screen of 256 colours or fewer: its first paint would
    // crash.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->depth() < MinimumDepth) {
        std::fprintf(stderr, "%s\n", qPrintable(tooFewColours(screen->depth())));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    qInstallMessageHandler(previousHandler());
    connecting() = false;
    const QList<HeldMessage> messages = std::exchange(held(), {});
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        previousHandler()(message.type, context, message.text);
    }
}

} // namespace app::display

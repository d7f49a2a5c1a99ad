// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "runtime/application.h"

#include "runtime/owner.h"
#include "runtime/processend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

namespace runtime {

namespace {

// Memory kept aside for the box that reports a failure: when memory has run
// out, giving it back makes the room that the box is built in.
constexpr std::size_t MemoryKeptAside = std::size_t{16} * 1024 * 1024;

std::unique_ptr<char[]> &keptAside()
{
    static std::unique_ptr<char[]> memory;
    return memory;
}

void giveBackMemoryKeptAside()
{
    keptAside().reset();
}

QPointer<QWidget> &theMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// How wide a box must be for the window manager to draw its whole caption with
// the buttons beside it. The title bar's font is the desktop's: the platform
// theme names it where it knows it (GNOME, KDE); elsewhere it is taken as a
// bold face as high as the title bar of the main window leaves room for, since
// window managers draw their captions in a font larger than the programs'
// (icewm's is). The buttons and the window's icon are about as wide as the
// title bar is high.
int captionRoom(const QString &caption, const QWidget *main)
{
    const int titleBar = main ? main->geometry().top() - main->frameGeometry().top() : 0;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    if (font == QApplication::font()) {
        font.setBold(true);
        const int pixels = titleBar * 3 / 5;
        if (pixels > QFontInfo(font).pixelSize())
            font.setPixelSize(pixels);
    }
    const QFontMetrics metrics(font);
    const int buttons = std::max(titleBar, metrics.height());
    return metrics.horizontalAdvance(caption) + 5 * buttons;
}

// The window that the running handler showed or brought to the front last
// (not a message box), while it is still shown: a failure box stands in front
// of it, since the window manager raises a box's window with the box.
class WindowInFront : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange) {
            auto *window = qobject_cast<QWidget *>(watched);
            if (window && window->isWindow() && !qobject_cast<QMessageBox *>(window))
                m_window = window;
        }
        return false;
    }
    [[nodiscard]] QWidget *window() const { return m_window && m_window->isVisible() ? m_window.data() : nullptr; }

private:
    QPointer<QWidget> m_window;
};

WindowInFront *&windowInFront()
{
    static WindowInFront *watcher = nullptr;
    return watcher;
}

// Whether a path starts at that place of a text: a folder separator, or a
// drive letter with its colon and separator, at the start of a word.
bool pathStartsAt(const QString &text, qsizetype at)
{
    if (at > 0 && !text[at - 1].isSpace() && !QStringView(u"\"'(").contains(text[at - 1]))
        return false;
    const auto separator = [](QChar c) { return c == u'/' || c == u'\\'; };
    if (separator(text[at]))
        return true;
    return at + 2 < text.size() && text[at].isLetter() && text[at + 1] == u':' && separator(text[at + 2]);
}

// Where the path that starts there ends: at the end of its word, or of a later
// word still of the path, one that holds a separator ("My Suite/views").
qsizetype pathEnd(const QString &text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size()) {
        while (end < text.size() && !text[end].isSpace())
            ++end;
        qsizetype next = end;
        while (next < text.size() && text[next] == u' ')
            ++next;
        qsizetype word = next;
        while (word < text.size() && !text[word].isSpace() && text[word] != u'/' && text[word] != u'\\')
            ++word;
        if (next == end || word >= text.size() || text[word].isSpace())
            return end;
        end = next;
    }
    return end;
}

// The text with every path in it made one word, which a line breaks before
// or after but never inside: a folder split over two lines reads as two. Word
// joiners go where a line could break, and spaces inside a path do not break.
QString withPathsWhole(const QString &text)
{
    constexpr QChar WordJoiner(0x2060);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString whole;
    whole.reserve(text.size());
    qsizetype start = -1;
    qsizetype end = -1;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (at >= end && pathStartsAt(text, at)) {
            start = at;
            end = pathEnd(text, at);
        }
        const bool inside = at > start && at < end;
        if (inside) {
            breaks.setPosition(at);
            if (breaks.isAtBoundary())
                whole += WordJoiner;
        }
        whole += inside && text[at] == u' ' ? QChar(QChar::Nbsp) : text[at];
    }
    return whole;
}

// Keeps a box in front while it is up. Where another window of the program
// takes the keyboard, a click on a window the box blocks having raised it, the
// box is brought back in front and given the keyboard: on X11 it is raised
// with the window it belongs to. On Wayland a program can raise its window
// only by asking for it to be activated, which not every compositor offers
// (weston 10 does not): the box is shown again instead, since a compositor
// raises and activates a window that is mapped anew; twice in a row at most,
// should the compositor keep the keyboard elsewhere all the same. A window
// manager that raises a clicked window without moving the keyboard (cwm, now
// and then) shows it only by exposing that window: then the window the box
// belongs to and the box are raised again above it.
class BoxInFront : public QObject
{
public:
    BoxInFront(QMessageBox &box, QWidget *owner)
        : QObject(&box)
        , m_box(box)
        , m_owner(owner)
        , m_wayland(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &BoxInFront::focusMoved);
        if (!m_wayland && m_owner)
            qApp->installEventFilter(this);
    }

    // Shows the box until it is dismissed.
    void exec()
    {
        do {
            m_shownAgain = false;
            m_box.exec();
        } while (m_shownAgain);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_restackQueued && m_box.isVisible() && m_owner) {
            const auto *exposed = qobject_cast<QWindow *>(watched);
            if (exposed && exposed != m_box.windowHandle() && exposed != m_owner->windowHandle()
                && exposed->isExposed()) {
                m_restackQueued = true;
                // Not from inside the event that told it.
                QMetaObject::invokeMethod(this, &BoxInFront::restack, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void restack()
    {
        m_restackQueued = false;
        if (!m_box.isVisible() || !m_owner)
            return;
        m_owner->raise();
        m_box.raise();
    }

    void focusMoved(QWindow *focused)
    {
        if (!focused || !m_box.isVisible() || m_shownAgain)
            return;
        if (focused == m_box.windowHandle()) {
            m_timesShownAgain = 0;
            return;
        }
        if (m_wayland) {
            if (m_timesShownAgain < 2) {
                ++m_timesShownAgain;
                m_shownAgain = true;
                // Not from inside the event that told it.
                QMetaObject::invokeMethod(&m_box, &QDialog::reject, Qt::QueuedConnection);
            }
            return;
        }
        if (m_owner)
            m_owner->raise();
        m_box.raise();
        m_box.activateWindow();
    }

    QMessageBox &m_box;
    QPointer<QWidget> m_owner;
    const bool m_wayland;
    bool m_shownAgain = false;
    bool m_restackQueued = false;
    int m_timesShownAgain = 0;
};

// Shows a modal box captioned appTitle with a single OK button and waits until
// it is dismissed. It belongs to the window the action showed, or else to the
// main window, so that no window manager puts it behind that window, and is
// still modal for the whole application. The window it belongs to belongs to
// the main window meanwhile, so that the window manager keeps it between the
// box and the main window. On Wayland it belongs to the main window, whose
// activation the compositor passes on to it.
void showMessageBox(const QString &text, QMessageBox::Icon icon)
{
    QWidget *main = mainWindow();
    QWidget *front = windowInFront() ? windowInFront()->window() : nullptr;
    QWidget *owner = front ? front : main;
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    // A dialog's frame: a title with a close box and a window menu, no
    // buttons to minimize or maximize it.
    const Qt::WindowFlags dialog = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                   | Qt::WindowCloseButtonHint;
    QMessageBox box(icon, QString::fromLatin1(appTitle), withPathsWhole(text), QMessageBox::Ok,
                    wayland && main ? main : owner, dialog);
    box.setWindowModality(Qt::ApplicationModal);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setAccessibleName(text);
    // Styles that put icons on a dialog's buttons would give OK one, which
    // says nothing that its word does not.
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
    if (icon == QMessageBox::NoIcon) {
        // A box without an icon does not bear the program's either (the
        // window manager draws what it draws for a window without one). Its
        // window is made now to take the icon off before it is shown.
        box.winId();
        box.windowHandle()->setIcon(QIcon());
    }
    // A short text makes a box narrower than its caption, which the window
    // manager would then cut; a strip across the box's foot keeps it wide
    // enough for the caption and the title bar's buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int width = captionRoom(box.windowTitle(), main);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    const bool ownedByMain = front && main && front != main;
    if (ownedByMain)
        setOwner(*front, main);
    const auto restore = qScopeGuard([&] {
        if (ownedByMain)
            setOwner(*front, nullptr);
    });
    BoxInFront inFront(box, owner != main ? owner : nullptr);
    inFront.exec();
}

} // namespace

void keepMemoryAside()
{
    if (!keptAside())
        keptAside().reset(new (std::nothrow) char[MemoryKeptAside]);
}

void endApplication(int exitStatus)
{
    // The process takes all of its windows with it at once; nothing else is
    // torn down, so no window gets to react to its end.
    std::fflush(nullptr);
    endProcess(exitStatus);
}

void message(const QString &text)
{
    showMessageBox(text, QMessageBox::NoIcon);
}

void fail(const QString &message)
{
    giveBackMemoryKeptAside();
    showMessageBox(message, QMessageBox::Critical);
    endApplication(EXIT_FAILURE);
}

void runHandler(const std::function<void()> &handler) noexcept
{
    // One handler at a time: an event that arrives while a handler waits in a
    // modal box, in a loop of its own, is dropped, as a click on a window
    // that the box blocks is. The failure box counts as part of the handler.
    static bool running = false;
    if (running)
        return;
    running = true;
    WindowInFront watcher;
    windowInFront() = &watcher;
    qApp->installEventFilter(&watcher);
    const auto done = qScopeGuard([] {
        qApp->removeEventFilter(windowInFront());
        windowInFront() = nullptr;
        running = false;
    });
    try {
        handler();
    } catch (const std::bad_alloc &) {
        // Its own words name no kind a user knows.
        fail(QStringLiteral("The action stopped: there is not enough memory."));
    } catch (const std::exception &failure) {
        // Its text may need memory that only this gives back.
        giveBackMemoryKeptAside();
        fail(QString::fromUtf8(failure.what()));
    } catch (...) {
        fail(QStringLiteral("An unknown failure stopped the action."));
    }
}

QWidget *mainWindow()
{
    return theMainWindow();
}

void setMainWindow(QWidget *window)
{
    theMainWindow() = window;
}

} // namespace runtime

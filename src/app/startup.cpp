// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "app/startup.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMetaObject>

#include <functional>
#include <utility>

namespace app::startup {

namespace {

// Runs a task once the application has painted its first frame, on the same
// thread, from the toolkit's event queue.
void afterFirstPaint(std::function<void()> task)
{
    class Watch : public QObject
    {
    public:
        Watch(QObject *parent, std::function<void()> task)
            : QObject(parent)
            , m_task(std::move(task))
        {
        }

        bool eventFilter(QObject * /*watched*/, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && !m_painted) {
                m_painted = true;
                // Posted, so that it runs once the frame has gone to the
                // screen; the watch then goes, and with it the filter.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_task();
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }

    private:
        std::function<void()> m_task;
        bool m_painted = false;
    };
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new Watch(application, std::move(task)));
}

} // namespace

void afterApplication()
{
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmark.quillmark"));
    afterFirstPaint([] {
#ifndef Q_OS_WIN
        // Windows has no icon theme: there the windows take the program's own
        // icon resource (IDI_ICON1), which the windows platform gives them.
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quillmark.quillmark")));
#endif
    });
}

} // namespace app::startup

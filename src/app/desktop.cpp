#include "app/desktop.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// Runs a task once the application has painted its first frame, for work that
// the first frame does not need.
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
                // Queued, so that it runs once the frame is on screen; the
                // watch then goes, and with it the filter.
                QTimer::singleShot(0, this, [this] {
                    m_task();
                    deleteLater();
                });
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

namespace app {

void joinDesktop()
{
    // Lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmark.quillmark"));
    // Looking the icon up in the theme takes longer than building the main
    // window, and the window manager shows the icon whenever it comes.
    afterFirstPaint([] { QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quillmark.quillmark"))); });
}

} // namespace app

#include "app/firstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <utility>

namespace app {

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

} // namespace app

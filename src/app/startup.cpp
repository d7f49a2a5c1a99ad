#include "app/startup.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <QTimer>

#include <functional>
#include <thread>
#include <utility>

#ifdef QUILLMARK_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace app::startup {

namespace {

// Runs a task on the main thread once the application has painted its first
// frame.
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

// Qt's reader asks every image format plugin whether it can read a file before
// it falls back to its built-in formats, loading each plugin on the first read;
// a read of a tiny picture on a worker thread does that ahead of the first one.
// The worker is a QThread, which ends its Qt state itself: on Windows, Qt cleans
// up after a thread it did not start from a thread of its own, which crashed at
// times as the worker ended.
void loadImagePlugins()
{
    QThread *worker = QThread::create([] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadWrite);
        QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG");
        buffer.seek(0);
        QImageReader(&buffer, "png").read();
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

} // namespace

void beforeApplication()
{
#ifdef QUILLMARK_HAVE_FONTCONFIG
    // The toolkit's own later call finds the configuration read (or, if it
    // comes first, loads its own copy), so nothing waits for this thread.
    std::thread([] { FcInit(); }).detach();
#endif
}

void afterApplication()
{
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmark.quillmark"));
    afterFirstPaint([] {
#ifndef Q_OS_WIN
        // Windows has no icon theme: there the windows take the program's own
        // icon resource (IDI_ICON1), which the windows platform gives them.
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quillmark.quillmark")));
#endif
        loadImagePlugins();
    });
}

} // namespace app::startup

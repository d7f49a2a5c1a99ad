#include "app/fonts.h"

#include "controls/layout.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <thread>

namespace app {

void prepareFontDatabase()
{
    // The list of installed families and the substitutes found for a missing
    // face are kept for the whole process, while each thread loads its own
    // font engines: only the shared part is worth doing here. Qt's font
    // database locks itself, so the first window simply waits for whatever is
    // still being done.
    std::thread([] {
        QFontDatabase::families();
        for (const QFont &font : {Arial12Bold.toFont(), QFont()})
            QFontInfo(font).family();
    }).detach();
}

} // namespace app

#include "app/warmup.h"

// For systems whose fonts Qt reads without fontconfig (Windows, macOS): there is
// no configuration to parse ahead of the toolkit.
namespace app {

void prepareFonts()
{
}

} // namespace app

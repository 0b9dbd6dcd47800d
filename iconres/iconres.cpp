#include <iconres/iconres.h>

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void registerImages()
{
    Q_INIT_RESOURCE(iconres);
}

namespace {

// Registers the images as soon as the library is loaded, before any host code runs.
struct LoadTimeRegistration {
    LoadTimeRegistration() { registerImages(); }
};
const LoadTimeRegistration loadTimeRegistration;

} // namespace

namespace tamsel::iconres {

void ensureLoaded()
{
    // Registering twice is harmless, but once is enough: the load-time object has done it.
    static const bool registered = (registerImages(), true);
    Q_UNUSED(registered);
}

} // namespace tamsel::iconres

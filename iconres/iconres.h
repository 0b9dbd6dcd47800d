#pragma once

#include <iconres/iconres_export.h>

// The application's images in Qt's resource system, e.g. ":/image/curve.png" (the window icon).
//
// The resources register themselves when this library is loaded. Hosts that only refer to the
// images by path have no symbol reference to the library, so a linker running with --as-needed
// would drop it; call ensureLoaded() once (it is cheap and idempotent) to keep the dependency and
// to make sure the images are registered before any form is set up.
namespace tamsel::iconres {

ICONRES_EXPORT void ensureLoaded();

} // namespace tamsel::iconres

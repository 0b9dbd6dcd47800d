/*
 * Makes QUENTH_EXPORT export symbols while the library itself builds, import them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAMSEL_QUENTH_LIBRARY)
#define QUENTH_EXPORT Q_DECL_EXPORT
#else
#define QUENTH_EXPORT Q_DECL_IMPORT
#endif

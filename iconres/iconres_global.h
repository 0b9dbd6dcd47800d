/*
 * Exports marked symbols while the library itself is built, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAMSEL_ICONRES_LIBRARY)
#define ICONRES_EXPORT Q_DECL_EXPORT
#else
#define ICONRES_EXPORT Q_DECL_IMPORT
#endif

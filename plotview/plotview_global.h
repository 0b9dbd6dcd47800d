/*
 * Exports the marked classes from the library and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAMSEL_PLOTVIEW_LIBRARY)
#define PLOTVIEW_EXPORT Q_DECL_EXPORT
#else
#define PLOTVIEW_EXPORT Q_DECL_IMPORT
#endif

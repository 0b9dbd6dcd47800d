/*
 * Exports marked symbols where TAMSEL_SMARTGRID_LIBRARY is defined, and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAMSEL_SMARTGRID_LIBRARY)
#define SMARTGRID_EXPORT Q_DECL_EXPORT
#else
#define SMARTGRID_EXPORT Q_DECL_IMPORT
#endif

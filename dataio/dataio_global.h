/*
 * Makes DATAIO_EXPORT export symbols when TAMSEL_DATAIO_LIBRARY is defined, import them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAMSEL_DATAIO_LIBRARY)
#define DATAIO_EXPORT Q_DECL_EXPORT
#else
#define DATAIO_EXPORT Q_DECL_IMPORT
#endif

/*
 * Marks symbols for export when TAMSEL_SMARTCELL_LIBRARY is defined, otherwise for import.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAMSEL_SMARTCELL_LIBRARY)
#define SMARTCELL_EXPORT Q_DECL_EXPORT
#else
#define SMARTCELL_EXPORT Q_DECL_IMPORT
#endif

/*
 * Marks symbols for export when TAMSEL_PANELFORM_LIBRARY is defined, otherwise for import.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAMSEL_PANELFORM_LIBRARY)
#define PANELFORM_EXPORT Q_DECL_EXPORT
#else
#define PANELFORM_EXPORT Q_DECL_IMPORT
#endif

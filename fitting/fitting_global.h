/*
 * Makes FITTING_EXPORT export symbols where TAMSEL_FITTING_LIBRARY is defined and import them
 * otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAMSEL_FITTING_LIBRARY)
#define FITTING_EXPORT Q_DECL_EXPORT
#else
#define FITTING_EXPORT Q_DECL_IMPORT
#endif

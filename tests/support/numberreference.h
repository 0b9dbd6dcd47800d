#pragma once

// The number reader as it was before its quick path (see numberreference.cpp), for differential
// checks of quenth::read_number.

#include <QStringView>

#include <optional>

namespace hardening {

std::optional<double> referenceReadNumber(QStringView text);

} // namespace hardening

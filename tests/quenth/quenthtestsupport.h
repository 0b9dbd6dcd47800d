#pragma once

// Helpers shared by the expression component's suites.

#include <quenth/quenth.h>

#include <QString>
#include <QStringView>

// `piece` written `times` times, for long and deeply nested input.
inline QString repeated(QStringView piece, qsizetype times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The message of a failed result, or a note that it did not fail.
template <typename T>
QString messageOf(const quenth::Expected<T> &result)
{
    return result ? QStringLiteral("<no failure>") : result.error().message;
}

#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Case folding of A-Z only. Names, keys and switches must compare alike under every
// locale (a Turkish locale folds "I" to a dotless i), so nothing here consults one.
QString asciiLower(const QString& s);
QString asciiUpper(const QString& s);
QByteArray asciiLower(const QByteArray& s);
bool asciiEqualsIgnoreCase(const QString& a, const QString& b);
int asciiCompareIgnoreCase(const QString& a, const QString& b);

// Every decimal digit of any script (full-width, Arabic-Indic, Devanagari, Kawi, ...) as its
// ASCII digit, and the full-width dial signs "\uFF0B", "\uFF0A", "\uFF03" and "\uFF0C" as the
// "+", "*", "#" and "," they stand for; everything else as it stands. For a number that leaves
// the machine as ASCII, to be dialled or checked as it will be dialled.
QString asciiDigitsAndDialSigns(const QString& s);

}  // namespace platform

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace engine {

class Field;
class FieldList;

// The form's bar codes: the record as "code:value<TAB>" per printable field, in UTF-8,
// cut into symbols of 10 data columns and 89 rows.
inline constexpr int kFormSymbolColumns = 10;
inline constexpr int kFormSymbolRows = 89;
inline constexpr qsizetype kFormChunkBytes = 910;
inline constexpr qsizetype kFormTextCapBytes = 5579;

// Private and internal fields (codes that begin with ";", "_" or a lower-case letter) are
// left out of the printed form.
bool IsPrintableField(const Field& field);
// The code as "%4.4s" shows it: up to its first 0 byte.
QString PrintableCode(const Field& field);

// The bar codes' text of every printable field, before it goes into UTF-8. A field whose
// code cannot stand at the start of a line is left out, with a trace line.
QString BuildRegistrationText(const FieldList& fields);

// `text` cut into chunks of at most `chunkBytes`, each ending on a character boundary, so
// no character is split between two symbols.
QList<QByteArray> SplitUtf8Chunks(const QByteArray& text, qsizetype chunkBytes);

}  // namespace engine

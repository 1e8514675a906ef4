#pragma once

#include "tests/regengine/print/ZxingDecode.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

namespace previewtest {

// The launcher's exit code until a SetExitCode attachment sets one, as a process sees it.
constexpr int kUnsetExitCode = 31009 & 0xFF;

// script-preview run offscreen on `script` with `args`.
inline testsupport::RunResult runPreview(const QString& script, const QStringList& args)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return testsupport::runProgram(testsupport::binaryDir() + QStringLiteral("/tools/script-preview/script-preview"),
                                   QStringList{script} + args, env);
}

// The output's lines, empty ones left out.
inline QStringList outputLines(const QByteArray& out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

// "RegStatus" as the last run left it in the user's hive: its letter, empty when none.
inline QString regStatus()
{
    const QString hive =
        QString::fromUtf8(testsupport::readFile(qEnvironmentVariable("OVEX_REGISTRY_DIR") + "/HKEY_CURRENT_USER.reg"));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\"RegStatus\"=\"(.)")).match(hive);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The symbol on the first page of a printed form, as zxing-cpp reads it.
inline std::optional<QByteArray> firstSymbol(const QString& pdf, const QString& name)
{
    const QString prefix = QDir(testsupport::sandboxRoot()).filePath(name);
    testsupport::runProgram(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-aaVector"),
         QStringLiteral("no"), QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), pdf, prefix});
    const QStringList pngs =
        QDir(testsupport::sandboxRoot()).entryList({name + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    if (pngs.isEmpty())
        return std::nullopt;
    return printtest::decodePdf417(QImage(QDir(testsupport::sandboxRoot()).filePath(pngs.first())));
}

}  // namespace previewtest

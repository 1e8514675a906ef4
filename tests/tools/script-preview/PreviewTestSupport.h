#pragma once

#include "tests/support/TestEnvironment.h"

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

}  // namespace previewtest

// Pastes into an edit, run by hand (never by ctest):
//   paste_bench [runs=5]
// The built script-preview pastes 1,000, 8,000 and 32,767 characters with --paste into the
// one edit of a page, a one-line edit and a multi-line one, offscreen. The one-line text is
// ASCII (the line widget holds 32,767 units); the multi-line text has line breaks, letters
// with a combining mark and emoji, so that it is longer in units than the edit's limit in
// characters and every character is counted. Each figure is the median of its runs, start to
// exit; each edit's last column is its longest paste's time over its shortest's.
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The launcher's exit code until a SetExitCode attachment sets one, as a process sees it.
constexpr int kUnsetExitCode = 31009 & 0xFF;

QString page(const QString& name, int height)
{
    const QString path = testsupport::sandboxRoot() + QStringLiteral("/%1.txt").arg(name);
    const QString script = QStringLiteral(
                               ">WIND PRVW 0 0 420 300 0x00000000 Paste\n"
                               ">FONT body Arial 9 LT\n"
                               ">PAGE PG01 0 0 400 260 0 Notes\n"
                               ">USEFONT body\n"
                               ">CONSTRAINT Note 0 0 0\n"
                               ">EDIT NOTE 20 20 360 %1 _\n"
                               ">SETCONSTRAINT NOTE Note\n"
                               ">END\n")
                               .arg(height);
    testsupport::writeFile(path, script.toUtf8());
    return path;
}

// `n` characters: ASCII words for a line, or lines with marks and emoji for a box.
QString text(int n, bool multiLine)
{
    static const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do ");
    QString out;
    for (int i = 0; i < n; ++i) {
        if (multiLine && i % 60 == 59)
            out += u'\n';
        else if (multiLine && i % 25 == 7)
            out += QStringLiteral("e\u0301");
        else if (multiLine && i % 40 == 13)
            out += QString::fromUtf16(u"\U0001F44D\U0001F3FD");
        else
            out += words[i % words.size()];
    }
    return out;
}

double medianRun(const QString& program, const QStringList& args, const QProcessEnvironment& env, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != kUnsetExitCode) {
            std::fprintf(stderr, "bench: script-preview did not end cleanly: %s\n",
                         p.readAllStandardError().constData());
            std::exit(1);
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    testsupport::isolateEnvironment();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString preview = testsupport::binaryDir() + QStringLiteral("/tools/script-preview/script-preview");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const int sizes[] = {1000, 8000, 32767};
    std::printf("script-preview --paste, start to exit, median of %d runs, offscreen\n", runs);
    std::printf("%-18s %12s %12s %12s %14s\n", "edit", "1,000", "8,000", "32,767", "32,767/1,000");
    for (const bool multiLine : {false, true}) {
        const QString script = page(multiLine ? QStringLiteral("box") : QStringLiteral("line"), multiLine ? 200 : 20);
        std::vector<double> ms;
        for (const int n : sizes)
            ms.push_back(medianRun(
                preview, {script, QStringLiteral("--paste"), QStringLiteral("NOTE=") + text(n, multiLine)}, env, runs));
        std::printf("%-18s %9.0f ms %9.0f ms %9.0f ms %13.1fx\n", multiLine ? "multi-line" : "one-line", ms[0], ms[1],
                    ms[2], ms[2] / ms[0]);
    }
    return 0;
}

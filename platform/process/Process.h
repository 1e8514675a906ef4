#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Starts `program` with `arguments` (argv[1] on; argv[0] is the program path) in
// `workingDir`, and returns at once without waiting for it. No shell reads the arguments,
// so nothing in them is interpreted. The child gets this process's environment and its
// standard input, output and error, no other descriptor, default signal handling and a
// session of its own; it is reaped when it ends, so it leaves no zombie behind however long
// this process lives. False, with `error` saying why, when it could not be started: no
// such program, not executable, or no such working folder.
bool spawnDetached(const QString& program, const QStringList& arguments, const QString& workingDir,
                   QString* error = nullptr);

// How a program given input on its standard input ended (runWithInput).
struct InputRun {
    bool finished = false;  // ended by itself within the time allowed
    int signal = 0;         // the signal that ended it, 0 when it exited
    int exitCode = -1;      // when it exited
    // Bytes of the input that left the pipe: taken by the program, or by a process it handed
    // its input to. A pipe's buffer takes a short input whether the program reads it or not,
    // so only what was taken out of it counts.
    qint64 inputTaken = 0;
};

// Runs `program` with `arguments` (no shell), writes `input` on its standard input, closes
// it and waits for the program's end, at most `timeoutMs` in all; a program still running
// then is killed. Its standard output and error are this process's. SIGPIPE never reaches
// this process: it keeps the pipe's reading end until the program is gone, which is also
// how it counts what the program left unread. False, with `error` saying why, when the
// program could not be started.
bool runWithInput(const QString& program, const QStringList& arguments, const QByteArray& input, int timeoutMs,
                  InputRun& run, QString* error = nullptr);

}  // namespace platform

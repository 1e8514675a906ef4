#pragma once

#include "platform/printing/PrintSystem.h"

#include <memory>

namespace platform {

// The print system on Linux: CUPS, at the server its client configuration names
// (CUPS_SERVER, client.conf, else the local scheduler). libcups and its tree (TLS, Kerberos,
// Avahi) are loaded at the first job rather than with the program: a form goes to a queue
// at most once in a machine's life, and the launcher starts at every login.
class CupsPrintSystem final : public PrintSystem {
public:
    // `library`: the file libcups is loaded from when the first job is handed over.
    explicit CupsPrintSystem(QString library = QStringLiteral("libcups.so.2"));
    ~CupsPrintSystem() override;

    // A library that cannot be loaded fails the job as a refusing queue does, saying why.
    int submitFile(const QString& destination, const QString& file, const QString& title,
                   const QList<PrintOption>& options, QString* error = nullptr) override;

private:
    struct Library;
    // The loaded library; null, with `why` saying what the loader found, when it cannot be had.
    const Library* library(QString* why);

    QString libraryName_;
    std::unique_ptr<Library> library_;
};

}  // namespace platform

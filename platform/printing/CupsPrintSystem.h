#pragma once

#include "platform/printing/PrintSystem.h"

namespace platform {

// The print system on Linux: CUPS, at the server its client configuration names
// (CUPS_SERVER, client.conf, else the local scheduler).
class CupsPrintSystem final : public PrintSystem {
public:
    int submitFile(const QString& destination, const QString& file, const QString& title,
                   const QList<PrintOption>& options, QString* error = nullptr) override;
};

}  // namespace platform

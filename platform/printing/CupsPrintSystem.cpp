#include "platform/printing/CupsPrintSystem.h"

#include <QFile>

#include <cups/cups.h>

#include <vector>

namespace platform {

int CupsPrintSystem::submitFile(const QString& destination, const QString& file, const QString& title,
                                const QList<PrintOption>& options, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error != nullptr)
            *error = why;
        return 0;
    };
    if (destination.isEmpty())
        return fail(QStringLiteral("No print queue was chosen"));
    std::vector<cups_option_t> list;
    list.reserve(std::size_t(options.size()));
    for (const PrintOption& option : options)
        list.push_back({const_cast<char*>(option.first.constData()), const_cast<char*>(option.second.constData())});
    const QByteArray name = destination.toUtf8();
    const QByteArray path = QFile::encodeName(file);
    const QByteArray jobTitle = title.toUtf8();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), path.constData(), jobTitle.constData(),
                                   int(list.size()), list.empty() ? nullptr : list.data());
    if (job > 0)
        return job;
    // The scheduler's own words when it gave any ("Destination "x" is not accepting jobs."),
    // else the status's name.
    const ipp_status_t status = cupsLastError();
    QString why = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if (why.isEmpty())
        why = QString::fromUtf8(ippErrorString(status));
    // The client library finds an unknown queue and an unreachable scheduler alike, and says
    // so as a system error ("No such file or directory"): only then does a connection of our
    // own tell which it was. Any other status is the scheduler's answer and stands.
    if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_INTERNAL) {
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
        if (http == nullptr)
            why = QStringLiteral("the print system at %1 cannot be reached").arg(QString::fromUtf8(cupsServer()));
        else if (cups_dest_t* dest = cupsGetNamedDest(http, name.constData(), nullptr))
            cupsFreeDests(1, dest);
        else
            why = QStringLiteral("the print system has no such queue");
        httpClose(http);
    }
    if (why.endsWith(u'.'))
        why.chop(1);
    return fail(QStringLiteral("The print queue \"%1\" did not take the job: %2").arg(destination, why));
}

}  // namespace platform

/*
 * Hands a file to CUPS as one print job, with libcups loaded by file name at the first job and its
 * entry points resolved into a Library table that the object keeps. submitFile asks library() for
 * the table, builds the option array, calls cupsPrintFile2 and, when no job id comes back, turns
 * the client library's status into a message. For a not-found or internal status it opens a
 * connection of its own to tell an unreachable server from an unknown queue.
 */
#include "platform/printing/CupsPrintSystem.h"
#include "platform/text/Utf8.h"

#include <QFile>
#include <QLibrary>

#include <cups/cups.h>

#include <type_traits>
#include <vector>

namespace platform {

// libcups's entry points this layer uses; only its headers are compiled in.
struct CupsPrintSystem::Library {
    // Each field has the exact type of the libcups function it stands for, so every call through
    // it is checked against the compiled-in headers.
    decltype(&::cupsPrintFile2) printFile2;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::ippErrorString) ippErrorString;
    decltype(&::cupsServer) server;
    decltype(&::ippPort) ippPort;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpClose) httpClose;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
};

CupsPrintSystem::CupsPrintSystem(QString library) : libraryName_(std::move(library)) {}

CupsPrintSystem::~CupsPrintSystem() = default;

const CupsPrintSystem::Library* CupsPrintSystem::library(QString* why)
{
    // Only a fully resolved table is kept; after a failed load library_ stays null, so each later
    // job tries the load again.
    if (library_)
        return library_.get();
    // Never unloaded: libcups's TLS and Kerberos libraries keep exit handlers of their own.
    QLibrary loaded(libraryName_);
    if (!loaded.load()) {
        *why = QStringLiteral("the print system's library cannot be loaded (%1)").arg(loaded.errorString());
        return nullptr;
    }
    auto entries = std::make_unique<Library>();
    const char* missing = nullptr;
    // Casts the resolved address to the field's own pointer type. Only the first name that fails
    // is kept, so with both ippPort and httpClose absent the message names ippPort.
    const auto need = [&](const char* name, auto& entry) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(loaded.resolve(name));
        if (entry == nullptr && missing == nullptr)
            missing = name;
    };
    need("cupsPrintFile2", entries->printFile2);
    need("cupsLastError", entries->lastError);
    need("cupsLastErrorString", entries->lastErrorString);
    need("ippErrorString", entries->ippErrorString);
    need("cupsServer", entries->server);
    need("ippPort", entries->ippPort);
    need("cupsEncryption", entries->encryption);
    need("httpConnect2", entries->httpConnect2);
    need("httpClose", entries->httpClose);
    need("cupsGetNamedDest", entries->getNamedDest);
    need("cupsFreeDests", entries->freeDests);
    if (missing != nullptr) {
        *why = QStringLiteral("the print system's library %1 has no %2")
                   .arg(loaded.fileName(), QString::fromLatin1(missing));
        return nullptr;
    }
    library_ = std::move(entries);
    return library_.get();
}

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
    const auto refused = [&](const QString& why) {
        return fail(QStringLiteral("The print queue \"%1\" did not take the job: %2").arg(destination, why));
    };
    QString why;
    const Library* cups = library(&why);
    if (cups == nullptr)
        return refused(why);
    // cups_option_t holds plain char pointers; these borrow the bytes of `options`, which outlive
    // the call.
    std::vector<cups_option_t> list;
    list.reserve(std::size_t(options.size()));
    for (const PrintOption& option : options)
        list.push_back({const_cast<char*>(option.first.constData()), const_cast<char*>(option.second.constData())});
    const QByteArray name = destination.toUtf8();
    const QByteArray path = QFile::encodeName(file);
    const QByteArray jobTitle = title.toUtf8();
    // CUPS_HTTP_DEFAULT lets libcups use its default connection to the configured server. An empty
    // option list goes as a count of 0 and a null array.
    const int job = cups->printFile2(CUPS_HTTP_DEFAULT, name.constData(), path.constData(), jobTitle.constData(),
                                     int(list.size()), list.empty() ? nullptr : list.data());
    if (job > 0)
        return job;
    // The scheduler's own words when it gave any ("Destination "x" is not accepting jobs."),
    // else the status's name.
    const ipp_status_t status = cups->lastError();
    why = platform::fromUtf8(cups->lastErrorString()).trimmed();
    if (why.isEmpty())
        why = platform::fromUtf8(cups->ippErrorString(status));
    // The client library finds an unknown queue and an unreachable scheduler alike, and says
    // so as a system error ("No such file or directory"): only then does a connection of our
    // own tell which it was. Any other status is the scheduler's answer and stands.
    if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_ERROR_INTERNAL) {
        // A blocking connection to the same server and port the client configuration names, giving
        // up after 5000 ms; finding the queue there leaves the scheduler's message as it was.
        http_t* http = cups->httpConnect2(cups->server(), cups->ippPort(), nullptr, AF_UNSPEC, cups->encryption(), 1,
                                          5000, nullptr);
        if (http == nullptr)
            why = QStringLiteral("the print system at %1 cannot be reached").arg(platform::fromUtf8(cups->server()));
        else if (cups_dest_t* dest = cups->getNamedDest(http, name.constData(), nullptr))
            cups->freeDests(1, dest);
        else
            why = QStringLiteral("the print system has no such queue");
        cups->httpClose(http);
    }
    // The reason is set inside a sentence, so a final period goes: "Destination "x" is not
    // accepting jobs." ends the message as "did not take the job: Destination "x" is not accepting
    // jobs".
    if (why.endsWith(u'.'))
        why.chop(1);
    return refused(why);
}

}  // namespace platform

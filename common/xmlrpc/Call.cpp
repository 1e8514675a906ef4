#include "common/xmlrpc/Call.h"

#include <cstring>
#include <memory>

namespace xmlrpc {

namespace {

// XML 1.0 cannot carry a control character other than TAB, LF and CR, nor U+FFFE or U+FFFF,
// not even as a reference, and a reader refuses the whole call for one: such a character in
// a value (a record field a file brought, say) would cost every answer. It is dropped, as
// the record's own forms drop control characters. A reader turns a raw CR into LF, so a CR
// goes as a reference. Markup never holds any of them.
QByteArray withoutUnwritable(const QByteArray& xml)
{
    QByteArray out;
    out.reserve(xml.size());
    for (qsizetype i = 0; i < xml.size(); ++i) {
        const auto b = static_cast<unsigned char>(xml[i]);
        if (b == '\r') {
            out += "&#13;";
            continue;
        }
        if (b < 0x20 && b != '\t' && b != '\n')
            continue;
        // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
        if (b == 0xEF && i + 2 < xml.size() && static_cast<unsigned char>(xml[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(xml[i + 2]) & 0xFE) == 0xBE) {
            i += 2;
            continue;
        }
        out += char(b);
    }
    return out;
}

}  // namespace

Call::Call(const QByteArray& methodName)
{
    request_ = XMLRPC_RequestNew();
    XMLRPC_RequestSetMethodName(request_, methodName.constData());
    XMLRPC_RequestSetRequestType(request_, xmlrpc_request_call);
    STRUCT_XMLRPC_REQUEST_OUTPUT_OPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.xml_elem_opts.verbosity = xml_elem_no_white_space;
    // Values come from registration files and the owner's input: "&" or "<" unescaped
    // would make the call malformed, or let a value add elements of its own.
    options.xml_elem_opts.escaping = xml_elem_markup_escaping;
    options.xml_elem_opts.encoding = nullptr;  // no encoding in the declaration: UTF-8
    options.version = xmlrpc_version_1_0;
    XMLRPC_RequestSetOutputOptions(request_, &options);
    parameters_ = XMLRPC_CreateVector(nullptr, xmlrpc_vector_array);
    XMLRPC_RequestSetData(request_, parameters_);
}

Call::~Call()
{
    XMLRPC_RequestFree(request_, 1);
}

QByteArray Call::ToXml() const
{
    int length = 0;
    const std::unique_ptr<char, void (*)(void*)> xml(XMLRPC_REQUEST_ToXML(request_, &length), XMLRPC_Free);
    if (!xml || length <= 0)
        return {};
    return withoutUnwritable(QByteArray(xml.get(), length));
}

void AppendString(XMLRPC_VALUE vector, const QString& name, const QString& value)
{
    const QByteArray id = QString(name).remove(QChar(0)).toUtf8();
    const QByteArray text = QString(value).remove(QChar(0)).toUtf8();
    XMLRPC_VectorAppendString(vector, name.isNull() ? nullptr : id.constData(), text.constData(), int(text.size()));
}

}  // namespace xmlrpc

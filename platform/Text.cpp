/*
 * Converts text between Windows-1252 byte strings and QString one character per byte via
 * CodePageChar and CodePageByte; paths instead pass through NativePath, PathText and QFile's name
 * encoding, and settings through UTF-16.
 */
#include "platform/Text.h"

#include <QFile>

#include "platform/FileSystem.h"
#include "platform/runtime/CodePage.h"
#include "platform/runtime/Unicode.h"

namespace ulmar {

QString ToQ(const std::string& bytes)
{
    // Written in place: every command and reply of the link passes through here.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    // The QString has exactly one 16-bit unit per byte, so the loop fills it completely.
    QChar* to = out.data();
    for (unsigned char c : bytes) *to++ = QChar(CodePageChar(c));
    return out;
}

std::string FromQ(const QString& text)
{
    // Sized for the worst case; a surrogate pair yields one byte from two units (for example, "a"
    // plus an emoji is 3 units and gives 2 bytes), so it is trimmed to length at the end.
    std::string out(static_cast<size_t>(text.size()), '\0');
    const QChar* from = text.constData();
    const qsizetype size = text.size();
    size_t length = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // A character beyond the 16-bit range is one character, so one "?".
        if (from[i].isHighSurrogate() && i + 1 < size && from[i + 1].isLowSurrogate()) ++i;
        out[length++] = CodePageByte(from[i].unicode());
    }
    out.resize(length);
    return out;
}

QString PathToQ(const std::string& pathText)
{
    return QFile::decodeName(QByteArray::fromStdString(NativePath(pathText)));
}

std::string PathFromQ(const QString& nativePath)
{
    return PathText(QFile::encodeName(nativePath).toStdString());
}

QString SettingToQ(const std::string& text)
{
    return QString::fromStdU16String(Utf16FromUtf8(text));
}

std::string SettingFromQ(const QString& text)
{
    return Utf8FromUtf16(text.toStdU16String());
}

qsizetype FirstNonAnsi(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool known = false;
        // Only the known flag matters here; the byte returned is ignored.
        CodePageByte(text[i].unicode(), &known);
        if (!known) return i;
    }
    return -1;
}

}  // namespace ulmar

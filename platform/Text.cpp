#include "platform/Text.h"

#include <QFile>

#include "platform/FileSystem.h"

namespace ulmar {

namespace {

// Windows-1252 0x80..0x9F; the rest of the code page is Latin-1.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code page's byte for a character; '?' with `known` false when it has none.
char EncodeChar(char16_t u, bool* known = nullptr)
{
    if (known) *known = true;
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == u) return static_cast<char>(0x80 + i);
    if (known) *known = false;
    return '?';
}

}  // namespace

QString ToQ(const std::string& bytes)
{
    // Written in place: every command and reply of the link passes through here.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (unsigned char c : bytes) *to++ = QChar(c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : char16_t(c));
    return out;
}

std::string FromQ(const QString& text)
{
    std::string out(static_cast<size_t>(text.size()), '\0');
    const QChar* from = text.constData();
    const qsizetype size = text.size();
    size_t length = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // A character beyond the 16-bit range is one character, so one "?".
        if (from[i].isHighSurrogate() && i + 1 < size && from[i + 1].isLowSurrogate()) ++i;
        out[length++] = EncodeChar(from[i].unicode());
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

qsizetype FirstNonAnsi(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool known = false;
        EncodeChar(text[i].unicode(), &known);
        if (!known) return i;
    }
    return -1;
}

}  // namespace ulmar

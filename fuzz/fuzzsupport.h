#pragma once

// What the fuzz targets share: the input as text, its split into fields,
// and the check that stops the run on a broken property (libFuzzer keeps
// the input that made it abort; the replay fails on it).

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input read as UTF-8 (invalid sequences become U+FFFD, as a paste of
// foreign bytes into a field would).
inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input's fields, separated by a NUL byte; at least one (maybe empty).
inline QList<QString> fields(const uint8_t *data, size_t size)
{
    QList<QString> out;
    for (const QByteArray &part : bytes(data, size).split('\0'))
        out.append(QString::fromUtf8(part));
    return out;
}

inline std::string utf8(const QString &s)
{
    return s.toStdString();
}

} // namespace fuzz

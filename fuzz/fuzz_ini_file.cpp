#include "core/ini_file.h"

#include <cstdint>
#include <cstdlib>

// Whatever the file holds, a key written into it must read back as written,
// and reading must never crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniDocument doc = IniDocument::parse(bytes);
    (void)doc.value(QStringLiteral("環境設定"), QStringLiteral("ＯＤＢＣ文字列"));
    (void)doc.value(QStringLiteral("a"), QStringLiteral("b"));

    const QString value = QStringLiteral("C:/work/売上 一覧.csv");
    doc.setValue(QStringLiteral("環境設定"), QStringLiteral("ＣＳＶファイル"), value);
    const IniDocument again = IniDocument::parse(doc.bytes());
    if (again.value(QStringLiteral("環境設定"), QStringLiteral("ＣＳＶファイル")) != value)
        std::abort();
    return 0;
}

// One Internet shortcut file of any bytes: the read ends with the file's name and an address
// without a control character, a line or paragraph separator or a mark of writing direction; and
// setting the address of that existing file, also to one no 8-bit encoding holds, reads back as
// what was set, whatever encoding the file was read in.
#include "exchange/ShortcutTree.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzsupport::WriteTempFile(data, size, QStringLiteral("Fuzz Shortcut.url"));
    QString name, address;
    kestro::ReadUrlShortcut(path, name, address);
    fuzzsupport::Expect(name == QStringLiteral("Fuzz Shortcut"), "the name is not the file's");
    fuzzsupport::Expect(kestro::IsShortcutAddressText(address),
                        "a control character, separator or direction mark in the address");

    for (const QString& written :
         {QStringLiteral("http://written.test/a page?q=1"), QStringLiteral("http://written.test/北京")}) {
        QString error;
        fuzzsupport::Expect(kestro::WriteUrlFile(QFileInfo(path).path() + u'/', name, written, &error),
                            "the address of an existing file could not be set");
        kestro::ReadUrlShortcut(path, name, address);
        fuzzsupport::Expect(address == written, "the address set reads otherwise");
    }
    return 0;
}

// Build step: turns the schema into the empty document database that new files are copied from.
//   kestro_make_template <schema.sql> <template.kt>

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kestro_make_template <schema.sql> <template.kt>\n");
        return 2;
    }
    QFile schema(args[1]);
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QFile::remove(args[2]);
    QString error;
    if (!CNXDBConnect::CreateDatabase(args[2], QString::fromUtf8(schema.readAll()),
                                      BuiltInDocumentDatabasePassword(), &error)) {
        std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(args[2]), qPrintable(error));
        return 1;
    }
    return 0;
}

#pragma once
// The empty document database that every new document file starts as.

#include <QByteArray>
#include <QString>

QByteArray TemplateDatabaseBytes();

// Writes the template's bytes to path (replacing what is there); false with a reason otherwise.
bool WriteTemplateDatabase(const QString& path, QString* error = nullptr);

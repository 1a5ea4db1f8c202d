#pragma once
// A fresh document file in a temporary directory, opened on one connection.

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

class DbTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // Makes a document file from the template; returns its path.
    QString MakeDocument(const QString& name = QStringLiteral("doc.kt"));
    // Runs one statement on m_db and fails the test when it fails.
    void Exec(const QString& sql);
    // First column of the first row of a query, as text.
    QString Scalar(const QString& sql);

    testsupport::CTempDir m_dir;
    QString m_path;
    CNXDBConnect m_db;
};

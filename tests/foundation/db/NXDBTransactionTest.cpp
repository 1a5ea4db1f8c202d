#include "tests/foundation/db/DbFixture.h"

#include "foundation/db/NXDBTransaction.h"
#include "tests/support/DocumentChecks.h"

namespace {

// Rows of about 4 KB: a few of them fill a page limit set just above the file's size.
QString BigRow(int id)
{
    return QStringLiteral("insert into kt_type (type_id, type_name) values (%1, '%2' || hex(zeroblob(2000)))")
        .arg(id)
        .arg(id);
}

} // namespace

// A full disk in the middle of a batch: SQLite ends the transaction itself. The batch notices,
// nothing after it goes on in autocommit, and the commit says that nothing was stored.
TEST_F(DbTest, ATransactionTheDatabaseEndedStopsTheBatchAndStoresNothing)
{
    ASSERT_TRUE(testsupport::LimitGrowth(m_db, 4));
    CNXDBRecordset rs(&m_db);
    CNXDBTransaction transaction(&m_db);
    QString error;
    ASSERT_TRUE(transaction.Begin(&error)) << qPrintable(error);
    int id = 1;
    while (id < 100 && rs.Open(BigRow(id)))
        ++id;
    ASSERT_LT(id, 100) << "the page limit never bit";
    ASSERT_GT(id, 1);
    EXPECT_FALSE(transaction.Stands(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("ended the transaction"))) << qPrintable(error);
    EXPECT_TRUE(m_db.IsTransactionLost());

    // Nothing more runs on the connection until the batch has ended: no write in autocommit.
    EXPECT_FALSE(rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (500, 'late')")));
    EXPECT_TRUE(rs.GetLastError().contains(QStringLiteral("ended the transaction")));
    EXPECT_FALSE(rs.Open(QStringLiteral("select 1")));
    EXPECT_FALSE(transaction.Commit(&error));
    EXPECT_FALSE(m_db.IsTransactionLost());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));

    // The connection works again after the batch; a new one stands on its own.
    ASSERT_TRUE(testsupport::LimitGrowth(m_db, 1000));
    EXPECT_TRUE(kestro::InOneTransaction(
        &m_db,
        [&] { return rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (7, 'x')")); },
        &error))
        << qPrintable(error);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("1"));
}

TEST_F(DbTest, OneTransactionIsAllOrNothingAndReportsALostOne)
{
    CNXDBRecordset rs(&m_db);
    QString error;
    // A step that fails undoes the steps before it.
    EXPECT_FALSE(kestro::InOneTransaction(
        &m_db,
        [&] {
            return rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (1, 'a')")) &&
                   rs.Open(QStringLiteral("insert into no_such_table values (1)"));
        },
        &error));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));
    EXPECT_FALSE(m_db.InTransaction());

    // A step that keeps going after the file dropped the transaction is told so, and the
    // outcome is a failure even when the step reports success.
    ASSERT_TRUE(testsupport::LimitGrowth(m_db, 4));
    int tried = 0;
    error.clear();
    EXPECT_FALSE(kestro::InOneTransaction(
        &m_db,
        [&] {
            for (int id = 1; id <= 50; ++id, ++tried)
                rs.Open(BigRow(id));
            return true;
        },
        &error));
    EXPECT_EQ(tried, 50);
    EXPECT_TRUE(error.contains(QStringLiteral("ended the transaction"))) << qPrintable(error);
    ASSERT_TRUE(testsupport::LimitGrowth(m_db, 1000));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));

    // Inside the caller's transaction the caller decides.
    ASSERT_TRUE(m_db.BeginTrans());
    EXPECT_TRUE(kestro::InOneTransaction(
        &m_db,
        [&] { return rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (2, 'b')")); },
        &error));
    EXPECT_TRUE(m_db.InTransaction());
    ASSERT_TRUE(m_db.RollbackTrans());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));
}

/*
 * Implements ShellTest. SetUp writes settings that turn off the splash and the tip of the day, and
 * it routes message boxes into m_messages, answered with m_answer; TearDown removes that handler.
 * Each app from MakeApp reads the same in-memory registry, logs each file dialog's kind and gets
 * m_dialogPath as the dialog's answer. The static helpers run SQL on a document, wait on a real
 * event loop, and read the tree's files and the list's names.
 */
#include "tests/shell/ShellFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/MessageBox.h"
#include "resources/TemplateDatabase.h"
#include "store/BMDBTreeView.h"
#include "store/KestroView.h"

#include <QFileInfo>

#include <QEventLoop>
#include <QTimer>

void ShellTest::SetUp()
{
    // This store and each app's own store sit on the same registry, so values written here are
    // seen by every app the test starts.
    m_pSettings = std::make_unique<CSettingsStore>(m_registry);
    // The splash would only flash by.
    m_pSettings->WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("NoSplash"), 1);
    // Nor the tip of the day, which would wait for an answer.
    m_pSettings->WriteProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"), 1);
    SetMessageBoxHandler(
        [this](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            m_messages << text;
            return m_answer;
        });
}

void ShellTest::TearDown()
{
    // The handler captures this, so clearing it keeps later message boxes away from a fixture that
    // is gone.
    SetMessageBoxHandler({});
}

std::unique_ptr<CKestroApp> ShellTest::MakeApp()
{
    auto app = std::make_unique<CKestroApp>(std::make_unique<CSettingsStore>(m_registry));
    app->SetRegisterDocumentType(false);
    app->SetDefaultDocumentPath(DefaultDocument());
    app->SetFileDialog([this](CKestroApp::EFileDialog kind, const QString&) {
        m_dialogs << kind;
        return m_dialogPath;
    });
    return app;
}

std::unique_ptr<CKestroApp> ShellTest::Start(const QStringList& arguments)
{
    auto app = MakeApp();
    // "kestro" is prepended as the program name. A failed start-up only marks the test failed, and
    // the app is still returned.
    EXPECT_TRUE(app->InitInstance(QStringList{QStringLiteral("kestro")} + arguments, InstanceDir()));
    return app;
}

QString ShellTest::MakeDocument(const QString& name)
{
    const QString path = m_dir.FilePath(name);
    QString error;
    EXPECT_TRUE(WriteTemplateDatabase(path, &error)) << qPrintable(error);
    return path;
}

bool ShellTest::RunEventLoopUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    // The timer checks done every 10 ms, and the single shot ends the loop after 10 s. The final
    // done() call makes a timeout return false.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(10);
    // Only a bound for a test that fails; nothing waits on it when the test passes.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

CBMDBTree& ShellTest::TreeOf(CKestroApp& app)
{
    return app.MainFrame()->FolderView()->GetTree();
}

QStringList ShellTest::OpenPaths(CKestroApp& app)
{
    QStringList paths;
    for (const DBTreeFile& file : TreeOf(app).GetFiles())
        paths << QFileInfo(file.path).absoluteFilePath();
    return paths;
}

QString ShellTest::Sql(const QString& path, const QString& sql)
{
    CNXDBConnect db;
    // Each call opens a fresh connection with the document password, so it sees what the app has
    // written.
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword())) << qPrintable(db.GetLastError());
    CNXDBRecordset rs(&db);
    EXPECT_TRUE(rs.Open(sql)) << qPrintable(sql) << ": " << qPrintable(rs.GetLastError());
    QString value;
    // Returns an empty string when the statement gives no columns or no rows, as an insert does.
    if (rs.GetFieldCount() > 0 && !rs.IsEOF())
        rs.GetFieldString(0, value);
    return value;
}

QStringList ShellTest::ListNames(const CKestroView& list)
{
    QStringList names;
    const CBMListModel& model = list.GetModel();
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, model.GetLabelColumn()).data().toString();
    return names;
}

// Where an export can not put its file: a full disk is told with the system's own reason and
// leaves nothing half written, and anything but a regular file at the chosen name is refused
// without being opened, waited on or replaced.
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/FullDisk.h"

#include "exchange/ExportChm.h"
#include "exchange/ExportCsv.h"
#include "exchange/ExportHtml.h"
#include "exchange/ExportMosaic.h"
#include "exchange/ExportNetscape.h"
#include "exchange/ExportOpera.h"
#include "exchange/ShortcutTree.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Id of the folder every export here starts at.
constexpr int kTop = 1000000;

// One value per exporter that MakeExport builds. Html and Chm take a directory for their pages,
// Favorites writes shortcuts into a directory, and the rest write one file.
enum class EFormat
{
    Netscape,
    Csv,
    Opera,
    Mosaic,
    Html,
    Chm,
    Favorites,
};

// A case of a table: what it is, and its name in a trace.
template <typename E> struct SNamed
{
    E kind;
    const char* name;
};
using SFormat = SNamed<EFormat>;

// Formats whose m_strPath names a single file. The target-type tests and the roomy control loop
// over these.
constexpr SFormat kOneFileFormats[] = {{EFormat::Netscape, "Netscape"},
                                       {EFormat::Csv, "CSV"},
                                       {EFormat::Opera, "Opera"},
                                       {EFormat::Mosaic, "Mosaic"}};

// CSV is given its two columns explicitly. CHM is pointed at a compiler path that does not exist,
// so no installed compiler is ever run.
std::unique_ptr<CImpExpTask> MakeExport(EFormat format, IFolderSource* source)
{
    switch (format) {
    case EFormat::Netscape:
        return std::make_unique<CExportNetscape>(source);
    case EFormat::Csv: {
        auto csv = std::make_unique<CExportCsv>(source);
        csv->m_columns = {QStringLiteral("url_name"), QStringLiteral("url_address")};
        return csv;
    }
    case EFormat::Opera:
        return std::make_unique<CExportOpera>(source);
    case EFormat::Mosaic:
        return std::make_unique<CExportMosaic>(source);
    case EFormat::Html:
        return std::make_unique<CExportHtml>(source);
    case EFormat::Chm: {
        auto chm = std::make_unique<CExportChm>(source);
        chm->m_strCompiler = QStringLiteral("/nonexistent/chmcmd");
        return chm;
    }
    case EFormat::Favorites:
        return std::make_unique<CExportIE>(source);
    }
    return nullptr;
}

// Makes a FIFO at the path when the export first reads bookmarks, after the name was judged.
class CFifoMeanwhileStore final : public CDocumentExchangeStore
{
public:
    explicit CFifoMeanwhileStore(QString path) : m_strPath(std::move(path)) {}
    // The FIFO is made on the first read of bookmarks, after the exporter has judged the target
    // name and before it finishes writing. made records whether mkfifo succeeded and stops further
    // attempts.
    bool ForEachUrl(int folderId, const std::function<bool(const SUrlRow&)>& visit, QString* error) override
    {
        if (!made)
            made = ::mkfifo(QFile::encodeName(m_strPath).constData(), 0644) == 0;
        return CDocumentExchangeStore::ForEachUrl(folderId, visit, error);
    }
    bool made = false;

private:
    QString m_strPath;
};

class ExportTargetsTest : public ExchangeTest
{
protected:
    // One folder of bookmarks whose export takes about count × 300 bytes in every format.
    QString MakeBookmarks(int count)
    {
        // A recursive CTE inserts count rows. hex(zeroblob(100)) adds 200 zeros to each address,
        // so each row takes a few hundred bytes in any format; 3000 rows gives well over 100 KiB.
        return MakeDocument(
            QStringLiteral("doc.kt"),
            {FolderSql(kTop, QStringLiteral("Links"), 0),
             QStringLiteral(
                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                 "insert into kt_url (url_id, url_name, url_address, url_type_id) select i, "
                 "'Bookmark ' || i, 'https://www.example.test/' || hex(zeroblob(100)) || '/' || i, "
                 "%2 from n")
                 .arg(count)
                 .arg(kTop)});
    }

    // The export of the folder to the path; its outcome message.
    int Export(EFormat format, const QString& document, const QString& path, QString* outcome)
    {
        // The same steps as a user's export: open the store, start at kTop, run. outcome must be
        // non-null.
        CDocumentExchangeStore store;
        EXPECT_TRUE(store.Open(document, nullptr));
        const std::unique_ptr<CImpExpTask> task = MakeExport(format, &store);
        task->m_hStartItem = store.FindFolder(kTop);
        task->m_strPath = path;
        const int result = task->Run();
        *outcome = task->GetOutcomeMessage();
        return result;
    }
};

QStringList Entries(const QString& folder)
{
    // Hidden and system entries are included so that a temporary file left by an export is seen
    // too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST_F(ExportTargetsTest, AFullDiskIsToldWithTheSystemsReasonAndLeavesNothingBehind)
{
    const QString document = MakeBookmarks(3000);
    const QString full = m_dir.FilePath(QStringLiteral("full"));
    testsupport::CFullDisk disk(full, 100);
    // Mounting the small file system needs privileges. Without them the whole test is skipped, not
    // failed.
    if (!disk.IsReady())
        GTEST_SKIP() << "needs root and a mount namespace of its own, to mount a small file system";
    // The outcome must carry the system's own text for "no space", in the local encoding.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));

    const SFormat formats[] = {{EFormat::Netscape, "Netscape"}, {EFormat::Csv, "CSV"},
                               {EFormat::Opera, "Opera"},       {EFormat::Mosaic, "Mosaic"},
                               {EFormat::Html, "HTML pages"},   {EFormat::Chm, "CHM"}};
    for (const SFormat& f : formats) {
        SCOPED_TRACE(f.name);
        // The page formats take the directory and fail first on index.htm. The one-file formats
        // fail on out.htm.
        const bool pages = f.kind == EFormat::Html || f.kind == EFormat::Chm;
        const QString path = pages ? full : full + QStringLiteral("/out.htm");
        const QString written = pages ? full + QStringLiteral("/index.htm") : path;
        QString outcome;
        EXPECT_EQ(Export(f.kind, document, path, &outcome), 0);
        EXPECT_TRUE(outcome.contains(QStringLiteral("Cannot write the file \"%1\": %2").arg(written, reason)))
            << qPrintable(outcome);
        if (f.kind == EFormat::Chm) {
            EXPECT_TRUE(outcome.contains(QStringLiteral("was not created"))) << qPrintable(outcome);
        }
        // After each failure the disk is empty again: no partial file or temporary file is left
        // for the next format.
        EXPECT_EQ(Entries(full), QStringList());
    }
    {
        // One shortcut a bookmark: those written whole stay, and the first that is not says why.
        SCOPED_TRACE("Favorites");
        QString outcome;
        // The result is not checked, because shortcuts written whole before the disk filled are
        // allowed to stay. Only the reason is required.
        Export(EFormat::Favorites, document, full, &outcome);
        EXPECT_TRUE(outcome.contains(reason)) << qPrintable(outcome);
    }

    // The control: the same exports fit on a disk with room.
    const QString roomy = m_dir.FilePath(QStringLiteral("roomy"));
    ASSERT_TRUE(QDir().mkpath(roomy));
    // The same exports succeed and exceed 100 KiB where there is room. This shows the data is
    // large enough to fill the small disk.
    for (const SFormat& f : kOneFileFormats) {
        SCOPED_TRACE(f.name);
        const QString path = roomy + QStringLiteral("/out-") + QString::fromLatin1(f.name);
        QString outcome;
        EXPECT_EQ(Export(f.kind, document, path, &outcome), 1) << qPrintable(outcome);
        EXPECT_GT(QFileInfo(path).size(), 100 * 1024);
    }
}

// Every file of the folder and its bytes.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    // File name to contents, used to compare the folder before and after an export.
    QMap<QString, QByteArray> files;
    for (const QString& name : Entries(folder))
        files.insert(name, testsupport::ReadFile(folder + u'/' + name));
    return files;
}

// Into a folder holding an older export, on a disk that fills up part-way: each page is the older
// one or the new export's whole page, nothing else is left, and the box counts the pages that are
// not the new ones.
TEST_F(ExportTargetsTest, AFullDiskLeavesEachOlderPageAsItWasOrReplacedWhole)
{
    constexpr int kSubfolders = 39;
    // Row i goes to folder kTop + i % 40, so the root and each of the 39 subfolders get bookmarks
    // rows each. For example, with 30 there are 1200 rows, and i = 41 lands in kTop + 1.
    const auto makeTree = [this](const QString& name, int bookmarks) {
        QStringList sql{FolderSql(kTop, QStringLiteral("Links"), 0)};
        for (int f = 1; f <= kSubfolders; ++f)
            sql << FolderSql(kTop + f, QStringLiteral("Folder %1").arg(f), kTop);
        sql << QStringLiteral(
                   "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                   "insert into kt_url (url_id, url_name, url_address, url_type_id) select i + 1, "
                   "'Bookmark ' || i, 'https://www.example.test/' || hex(zeroblob(100)) || '/' || i, "
                   "%2 + i % %3 from n")
                   .arg((kSubfolders + 1) * bookmarks - 1)
                   .arg(kTop)
                   .arg(kSubfolders + 1);
        return MakeDocument(name, sql);
    };
    const QString older = makeTree(QStringLiteral("older.kt"), 1);
    const QString newer = makeTree(QStringLiteral("newer.kt"), 30);
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));

    for (const SFormat& f : {SFormat{EFormat::Html, "HTML pages"}, SFormat{EFormat::Chm, "CHM"}}) {
        SCOPED_TRACE(f.name);
        // The first word of the name, "HTML" or "CHM", keeps the two formats' folders apart.
        const QString tag = QString::fromLatin1(f.name).split(u' ').first();
        // The new export's pages, written where there is room.
        const QString roomy = m_dir.FilePath(QStringLiteral("roomy-") + tag);
        ASSERT_TRUE(QDir().mkpath(roomy));
        QString outcome;
        // The newer export is first written where there is room, to get the exact bytes every
        // replaced page must have.
        Export(f.kind, newer, roomy, &outcome);
        QMap<QString, QByteArray> pages;
        pages.insert(QStringLiteral("index.htm"),
                     testsupport::ReadFile(roomy + QStringLiteral("/index.htm")));
        for (int n = 1; n <= kSubfolders; ++n)
            pages.insert(QStringLiteral("%1.htm").arg(n),
                         testsupport::ReadFile(roomy + QStringLiteral("/%1.htm").arg(n)));
        // Each new page spans more than two 4096-byte blocks, so the space left below holds only a
        // few of them.
        for (const QByteArray& page : pages)
            ASSERT_GT(page.size(), 8192);

        const QString full = m_dir.FilePath(QStringLiteral("full-") + tag);
        testsupport::CFullDisk disk(full, 400);
        if (!disk.IsReady())
            GTEST_SKIP() << "needs root and a mount namespace of its own, to mount a small file system";
        // The older, one-row-a-folder export fills the small disk with a page of every name.
        Export(f.kind, older, full, &outcome);
        for (const QString& name : pages.keys())
            ASSERT_TRUE(QFileInfo(full + u'/' + name).isFile()) << qPrintable(name);
        // Room left for a few of the new pages only.
        struct statvfs room = {};
        ASSERT_EQ(::statvfs(QFile::encodeName(full).constData(), &room), 0);
        // Free space is available blocks times fragment size, the space an unprivileged write can
        // use.
        const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize);
        ASSERT_GT(free, 24 * 4096);
        // The filler leaves 24 × 4096 = 98304 bytes free, room for fewer than twelve of the new
        // pages.
        ASSERT_TRUE(
            testsupport::WriteFile(full + QStringLiteral("/filler"), QByteArray(free - 24 * 4096, 'f')));
        const QMap<QString, QByteArray> before = Snapshot(full);

        const int result = Export(f.kind, newer, full, &outcome);
        const QMap<QString, QByteArray> after = Snapshot(full);
        // The same names before and after: no temporary file is left behind, and no page is
        // deleted.
        EXPECT_EQ(after.keys(), before.keys()) << "the export left a file behind or took one away";
        int notNew = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const bool isNew = pages.contains(it.key()) && it.value() == pages.value(it.key());
            // Every page, and the filler, must be either the older bytes or the new page whole,
            // never a mix or a truncation.
            EXPECT_TRUE(isNew || it.value() == before.value(it.key())) << qPrintable(it.key());
            if (pages.contains(it.key()) && !isNew)
                ++notNew;
        }
        EXPECT_GT(notNew, 0) << "the disk did not fill up";
        EXPECT_LT(notNew, int(pages.size())) << "no page was replaced";
        // HTML returns 1 only if index.htm itself was replaced. CHM is expected to return 0 in
        // every case.
        EXPECT_EQ(result, f.kind == EFormat::Html && after.value(QStringLiteral("index.htm")) ==
                                                         pages.value(QStringLiteral("index.htm"))
                              ? 1
                              : 0);
        // The page that failed first, why, and how many.
        const QRegularExpression first(
            QStringLiteral("Cannot write the file \"%1/([^\"]+)\": %2\\.\n")
                .arg(QRegularExpression::escape(full), QRegularExpression::escape(reason)));
        const QRegularExpressionMatch named = first.match(outcome);
        ASSERT_TRUE(named.hasMatch()) << qPrintable(outcome);
        EXPECT_TRUE(pages.contains(named.captured(1))) << qPrintable(outcome);
        // That first failed page still has its older bytes.
        EXPECT_EQ(before.value(named.captured(1)), after.value(named.captured(1))) << qPrintable(outcome);
        // The message ends with the count of pages not replaced out of all 40.
        EXPECT_TRUE(outcome.endsWith(
            QStringLiteral("%1 of %2 pages were not written.").arg(notNew).arg(pages.size())))
            << qPrintable(outcome);
        // For CHM the message starts by naming the .chm file, named after the root folder "Links",
        // as not created.
        if (f.kind == EFormat::Chm) {
            EXPECT_TRUE(
                outcome.startsWith(QStringLiteral("The CHM file %1/Links.chm was not created.\n").arg(full)))
                << qPrintable(outcome);
        }
    }
}

TEST_F(ExportTargetsTest, AnythingButARegularFileAtTheChosenNameIsRefusedWithoutWaitingOnIt)
{
    const QString document = MakeBookmarks(3);
    // Kinds of non-regular file put at the export's name. For the link case, the FIFO sits at
    // path.fifo and the chosen name is a symbolic link to it.
    enum class ETarget
    {
        Fifo,
        FifoWithReader, // opening it would not fail, and the export must not write into it
        Device,
        Directory,
        LinkToFifo,
    };
    const SNamed<ETarget> targets[] = {{ETarget::Fifo, "FIFO"},
                                       {ETarget::FifoWithReader, "FIFO with a reader"},
                                       {ETarget::Device, "character device"},
                                       {ETarget::Directory, "directory"},
                                       {ETarget::LinkToFifo, "link to a FIFO"}};
    // Numbers each case's name, so every pair of format and target starts from a fresh path.
    int n = 0;
    for (const SFormat& f : kOneFileFormats) {
        for (const SNamed<ETarget>& t : targets) {
            SCOPED_TRACE(std::string(f.name) + " onto a " + t.name);
            const QString path = m_dir.FilePath(QStringLiteral("target-%1").arg(++n));
            const QString made = t.kind == ETarget::LinkToFifo ? path + QStringLiteral(".fifo") : path;
            const QByteArray madeName = QFile::encodeName(made);
            // The type that must still be at the name after the export; lstat below checks it.
            mode_t kind = S_IFIFO;
            if (t.kind == ETarget::Device) {
                // The null device's numbers: nothing happens should it be written after all.
                if (::mknod(madeName.constData(), S_IFCHR | 0600, ::makedev(1, 3)) != 0) {
                    std::printf("[ SKIPPED  ] a device can not be made here: %s\n", std::strerror(errno));
                    continue;
                }
                kind = S_IFCHR;
            } else if (t.kind == ETarget::Directory) {
                ASSERT_TRUE(QDir().mkpath(made));
                kind = S_IFDIR;
            } else {
                ASSERT_EQ(::mkfifo(madeName.constData(), 0644), 0);
            }
            if (t.kind == ETarget::LinkToFifo) {
                ASSERT_TRUE(QFile::link(made, path));
            }
            // A non-blocking open for reading succeeds at once, and gives the FIFO a reader so
            // that opening it for writing would not block.
            const int reader =
                t.kind == ETarget::FifoWithReader ? ::open(madeName.constData(), O_RDONLY | O_NONBLOCK) : -1;

            QString outcome;
            EXPECT_EQ(Export(f.kind, document, path, &outcome), 0);
            EXPECT_EQ(outcome,
                      QStringLiteral("Cannot create the file \"%1\": it is not a regular file.").arg(path));
            struct stat st = {};
            ASSERT_EQ(::lstat(madeName.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, kind) << "what was at the name was replaced";
            if (t.kind == ETarget::LinkToFifo) {
                EXPECT_TRUE(QFileInfo(path).isSymLink());
            }
            if (reader >= 0) {
                char byte = 0;
                // A read of 0 or -1 (no data yet) shows that nothing reached the FIFO.
                EXPECT_LE(::read(reader, &byte, 1), 0) << "the export wrote into the FIFO";
                ::close(reader);
            }
            // The filter catches files beside the target such as target-1.tmp. Only the FIFO of
            // the link case may be there.
            EXPECT_EQ(Entries(m_dir.Path()).filter(QStringLiteral("target-%1.").arg(n)),
                      t.kind == ETarget::LinkToFifo ? QStringList{QStringLiteral("target-%1.fifo").arg(n)}
                                                    : QStringList())
                << "a file of the export was left beside it";
        }
    }

    // A FIFO put at the name while the export is being written is not replaced either.
    for (const SFormat& f : kOneFileFormats) {
        SCOPED_TRACE(std::string(f.name) + " onto a FIFO made meanwhile");
        const QString path = m_dir.FilePath(QStringLiteral("late-") + QString::fromLatin1(f.name));
        CFifoMeanwhileStore store(path);
        ASSERT_TRUE(store.Open(document, nullptr));
        const std::unique_ptr<CImpExpTask> task = MakeExport(f.kind, &store);
        task->m_hStartItem = store.FindFolder(kTop);
        task->m_strPath = path;
        EXPECT_EQ(task->Run(), 0);
        // Confirms the FIFO really appeared during the run, so the refusal came from the later
        // check.
        ASSERT_TRUE(store.made);
        EXPECT_EQ(task->GetOutcomeMessage(),
                  QStringLiteral("Cannot create the file \"%1\": it is not a regular file.").arg(path));
        struct stat st = {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
        // The filter on the file name catches any file of the export named after the path. Only
        // the FIFO may be there.
        EXPECT_EQ(Entries(m_dir.Path()).filter(QFileInfo(path).fileName()),
                  QStringList{QFileInfo(path).fileName()})
            << "a file of the export was left beside it";
    }

    // A link the user chose to a regular file is written through: the file it leads to gets the
    // export, and the link stays.
    for (const SFormat& f : kOneFileFormats) {
        SCOPED_TRACE(f.name);
        const QString file = m_dir.FilePath(QStringLiteral("real-") + QString::fromLatin1(f.name));
        const QString link = file + QStringLiteral(".link");
        ASSERT_TRUE(testsupport::WriteFile(file, "older"));
        ASSERT_TRUE(QFile::link(file, link));
        QString outcome;
        // The export succeeds through the link, the link itself is kept, and the file it leads to
        // holds the bookmarks.
        EXPECT_EQ(Export(f.kind, document, link, &outcome), 1) << qPrintable(outcome);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(testsupport::ReadFile(file).contains("https://www.example.test/"));
    }
}

} // namespace

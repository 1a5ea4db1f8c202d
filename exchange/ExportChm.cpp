#include "exchange/ExportChm.h"

#include "exchange/ExchangeText.h"
#include "exchange/RunProgramTask.h"
#include "exchange/SafeFileName.h"
#include "foundation/util/FileListing.h"
#include "foundation/util/FindNoCase.h"
#include "foundation/util/HtmlEntities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kContentsHead =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n"
    "<meta name= \"GENERATOR\" content = \"Microsoft& reg; HTML Help Workshop 4.1\">\n"
    "<!-- Sitemap 1.0 -->\n</HEAD><BODY>\n<OBJECT type=\"text/site properties\">\n"
    "    <param name=\"Window Styles\" value=\"0x800225\">\n</OBJECT>\n<UL>\n"
    "    <LI> <OBJECT type=\"Text/sitemap\">\n"
    "            <param name=\"Name\" value=\"About Kestro\">\n"
    "            <param name=\"Local\" value=\"About.htm\">\n"
    "            <param name=\"ImageNumber\" value=\"16\">\n"
    "            </OBJECT>\n"
    "    <LI> <OBJECT type=\"Text/sitemap\">\n"
    "            <param name=\"Name\" value=\"Contents\">\n"
    "            <param name=\"Local\" value=\"index.htm\">\n"
    "            <param name=\"ImageNumber\" value=\"22\">\n"
    "            </OBJECT>\n";
const char* const kIndexHead =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n"
    "<meta name= \"GENERATOR\" content= \"Microsoft& reg; HTML Help Workshop 4.1\">\n"
    "<!-- Sitemap 1.0 -->\n</HEAD><BODY>\n<UL>\n";

// Text files of the compiler: CRLF, in the code page of the language they declare (GB18030 is a
// superset of it that keeps every character).
QByteArray ProjectText(const QString& text)
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QStringEncoder gb18030("GB18030");
    return gb18030.isValid() ? QByteArray(gb18030(crlf)) : crlf.toUtf8();
}

// A page's title as it stands in its source (entities kept), made safe inside a quoted value: a
// page of the user's may hold a quote or markup there.
QString AttributeText(const QString& title)
{
    QString text = title;
    text.replace(u'"', QStringLiteral("&quot;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

// One sitemap entry a page, named by its title and file name; the contents leave out the index,
// which has an entry of its own.
QString PageEntries(const QString& item, const QString& gap, const QStringList& pages,
                    const QStringList& titles, bool withIndex)
{
    QString text;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (!withIndex && QFileInfo(pages[i]).completeBaseName() == QLatin1String("index"))
            continue;
        text += item + QStringLiteral(" <OBJECT type=\"Text/sitemap\">\n"
                                      "        <param name=\"Name\" value=\"%1%3(%2)\">\n"
                                      "        <param name=\"Local\" value=\"%2\">\n"
                                      "        </OBJECT>\n")
                           .arg(AttributeText(titles.value(i)), pages[i], gap);
    }
    return text;
}

const char* const kWorkPrefix = ".kestro-chm-";
// How much of a page is read for its title.
constexpr qint64 kTitleBytes = 64 * 1024;

// A compile folder locked for as long as a run uses it, so that what a killed run left is locked
// by nobody.
class CFolderLock final
{
public:
    CFolderLock(const QString& path, bool wait)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CFolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Removes the compile folders that killed runs left in the directory: folders of this user that
// no run holds.
void RemoveCompileLeftovers(const QString& directory)
{
    const QStringList names =
        QDir(directory).entryList({QString::fromLatin1(kWorkPrefix) + u'*'},
                                  QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = directory + name;
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const CFolderLock lock(path, false);
        if (lock.IsHeld())
            QDir(path).removeRecursively();
    }
}

} // namespace

CExportChm::~CExportChm() = default;

int CExportChm::Run()
{
    // A page that was not made is still linked from its parent's page, and the compiler opens
    // what the pages link to: a FIFO there would hold it for ever.
    if (CExportHtml::Run() == 0 || !AllPagesWritten()) {
        SetFailure(NotCreatedMessage(TakeFailure()));
        return 0;
    }
    return BuildChm();
}

void CExportChm::SetCancel(bool cancel)
{
    CExportHtml::SetCancel(cancel);
    if (m_pCompile)
        m_pCompile->SetCancel(cancel);
}

int CExportChm::BuildChm()
{
    const QString directory = WithTrailingSlash(QFileInfo(m_strPath).absoluteFilePath());
    if (!QFileInfo::exists(directory + QStringLiteral("index.htm"))) {
        SetFailure(QStringLiteral("Index file not exist, failed to create CHM file!"));
        return 0;
    }
    const QByteArray about = AboutPage();
    if (about.isEmpty()) {
        SetFailure(QStringLiteral("The overview page is missing from the program."));
        return 0;
    }
    if (!WriteFile(directory + QStringLiteral("About.htm"), about))
        return 0;

    const QString folderName = m_pSource->GetItemText(m_hStartItem);
    const QString base = BaseName();
    // The compiler finds the files a project names only by plain names (it takes the project's
    // bytes as they stand), so other names compile under one of the program's own, and the
    // compiled file is renamed afterwards; the title keeps the folder's name.
    const QString project = IsPlainFileName(base) ? base : QStringLiteral("Kestro");
    QStringList pages;
    QString error;
    if (!ListPages(directory, pages, &error)) {
        SetFailure(NotCreatedMessage(error));
        return 0;
    }
    QStringList titles;
    for (const QString& page : pages)
        titles << GetHtmlTitle(directory + page);

    const QString projectFile = directory + project + QStringLiteral(".hhp");
    if (!WriteFile(directory + project + QStringLiteral(".hhc"), ContentsFile(folderName, pages, titles)) ||
        !WriteFile(directory + project + QStringLiteral(".hhk"), IndexFile(pages, titles)) ||
        !WriteFile(projectFile, ProjectFile(project, ProjectTitle(folderName), pages, m_date)))
        return 0;

    const QString chm = ChmTarget();
    if (!kestro::CheckExportTarget(chm, &error)) {
        SetFailure(kestro::CannotCreateMessage(chm, error));
        return 0;
    }
    // The compiler writes its file into its working directory: a folder of the program's own,
    // which nobody else can put a link into while it runs. The file is moved out by the rule that
    // refuses links; the folder goes with whatever the compiler left in it.
    RemoveCompileLeftovers(directory);
    QTemporaryDir work(directory + QString::fromLatin1(kWorkPrefix) + QStringLiteral("XXXXXX"));
    if (!work.isValid()) {
        SetFailure(NotCreatedMessage(work.errorString()));
        return 0;
    }
    const CFolderLock held(work.path(), true);
    const QString compiled = work.filePath(project + QStringLiteral(".chm"));

    // Only the files the project lists: a scan of the pages for more would open whatever a
    // bookmark's address names beside them, and a FIFO there would hold the compiler for ever.
    CRunProgramTask compile({m_strCompiler, {QStringLiteral("--no-html-scan"), projectFile}, work.path()});
    compile.m_pProgressDlg = m_pProgressDlg;
    m_pCompile = &compile;
    const int result = compile.Run();
    m_pCompile = nullptr;
    if (compile.GetResult().cancelled)
        return 0;
    if (!compile.GetResult().started) {
        SetFailure(QStringLiteral("The CHM compiler %1 could not be started (%2); it comes with the Free "
                                  "Pascal utilities (fp-utils).")
                       .arg(m_strCompiler, compile.GetResult().error));
        return 0;
    }
    const QFileInfo info(compiled);
    if (result == 0 || !info.isFile() || info.isSymLink()) {
        SetFailure(NotCreatedMessage(compile.GetOutcomeMessage()));
        return 0;
    }
    if (!kestro::MoveExportFile(compiled, chm, &error)) {
        SetFailure(NotCreatedMessage(kestro::CannotCreateMessage(chm, error)));
        return 0;
    }
    m_strChmPath = chm;
    if (m_onBuilt)
        m_onBuilt(chm);
    return 1;
}

QString CExportChm::BaseName() const
{
    const QString base = kestro::SafeFileName(m_pSource->GetItemText(m_hStartItem), 4);
    return base.isEmpty() ? QStringLiteral("Untitled") : base;
}

QString CExportChm::ChmTarget() const
{
    return WithTrailingSlash(QFileInfo(m_strPath).absoluteFilePath()) + BaseName() + QStringLiteral(".chm");
}

QString CExportChm::NotCreatedMessage(const QString& why) const
{
    return QStringLiteral("The CHM file %1 was not created.").arg(QDir::toNativeSeparators(ChmTarget())) +
           (why.isEmpty() ? QString() : u'\n' + why);
}

bool CExportChm::IsPlainFileName(const QString& name)
{
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !QStringLiteral(" -_.()").contains(c))
            return false;
    }
    return !name.isEmpty();
}

bool CExportChm::ListPages(const QString& directory, QStringList& pages, QString* error)
{
    std::vector<BMDirEntry> entries;
    if (!ListDirectory(directory, entries, nullptr, error))
        return false;
    pages.clear();
    for (const BMDirEntry& entry : entries) {
        if (!entry.isRegular || !MatchFilePattern(entry.name, QStringLiteral("*.htm")) ||
            !IsPlainFileName(entry.name))
            continue;
        // The listing follows links; the compiler would follow one out of the folder.
        struct stat st = {};
        if (::lstat(QFile::encodeName(WithTrailingSlash(directory) + entry.name).constData(), &st) == 0 &&
            S_ISREG(st.st_mode))
            pages << entry.name;
    }
    return true;
}

bool CExportChm::WriteFile(const QString& path, const QByteArray& bytes)
{
    QString message;
    if (!kestro::WriteExportPage(path, bytes, &message)) {
        SetFailure(message);
        return false;
    }
    return true;
}

QString CExportChm::GetHtmlTitle(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read as the page says (the export's own pages name their charset), so that a page of the
    // user's beside them keeps its title too.
    // The title stands in the head: a saved page of the user's may run to megabytes, and only
    // whole lines are read, so that no character is cut in two.
    QByteArray bytes = file.read(kTitleBytes);
    if (!file.atEnd())
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    const QString text = QString::fromUtf8(kestro::ToUtf8(bytes, kestro::FindDeclaredCharset(bytes)));
    for (const QString& line : kestro::SplitLines(text)) {
        int end = 0;
        if (FindNoCase(line, 0, QStringLiteral("<title>"), end) < 0)
            continue;
        int closeEnd = 0;
        const int close = FindNoCase(line, end, QStringLiteral("</title>"), closeEnd);
        return close < 0 ? QString() : line.mid(end, close - end);
    }
    return {};
}

QByteArray CExportChm::ContentsFile(const QString& folderName, const QStringList& pages,
                                    const QStringList& titles)
{
    QString text = QString::fromUtf8(kContentsHead);
    text += QStringLiteral("   <LI> <OBJECT type=\"Text/sitemap\">\n"
                           "            <param name=\"Name\" value=\"%1\">\n"
                           "            <param name=\"Local\" value=\"index.htm\">\n"
                           "            </OBJECT>\n    <UL>\n")
                .arg(kestro::EscapeHtml(folderName));
    text += PageEntries(QStringLiteral("   <LI>"), QStringLiteral("   "), pages, titles, false);
    text += QStringLiteral("    </UL>\n</UL>\n</BODY>\n</HTML>");
    return ProjectText(text);
}

QByteArray CExportChm::IndexFile(const QStringList& pages, const QStringList& titles)
{
    QString text = QString::fromUtf8(kIndexHead);
    text += PageEntries(QStringLiteral("    <LI>"), QStringLiteral("    "), pages, titles, true);
    text += QStringLiteral("</UL>\n</BODY>\n</HTML>");
    return ProjectText(text);
}

QString CExportChm::ProjectTitle(const QString& folderName)
{
    if (folderName.isEmpty())
        return QStringLiteral("Untitled");
    // A quote would end the window's caption early, a line break the line.
    QString title = folderName;
    for (QChar& c : title) {
        if (c == u'"' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    }
    return title;
}

QByteArray CExportChm::ProjectFile(const QString& base, const QString& title, const QStringList& pages,
                                   const QDate& date)
{
    const QString day = QStringLiteral("%1-%2-%3").arg(date.day()).arg(date.month()).arg(date.year());
    QString text = QStringLiteral("[Options]\n"
                                  "Compatibility = 1.1 Or later\n"
                                  "Compiled file = %1.chm\n"
                                  "Contents file= %1.hhc\n"
                                  "Default Font=,8,0\n"
                                  "Default Window = main\n"
                                  "Default topic=index.htm\n"
                                  "Display compile progress=Yes\n"
                                  "Enhanced decompilation = Yes\n"
                                  "Error log file=Error.log\n"
                                  "Full-text search=Yes\n"
                                  "Index file = %1.hhk\n"
                                  "Language=0x804 中文(中国)\n"
                                  "Title =\"%3  -Compiled by Belmoro Kestro 1.0 %2\"\n"
                                  "[WINDOWS]\n"
                                  "main=\"%3  -Compiled by Belmoro Kestro 1.0 %2\", \"%1.hhc\", \"%1.hhk\", "
                                  "\"index.htm\", \"index.htm\",,,,,0x21520,185,0x387e,[47,25,800,449],"
                                  "0xb0000,,,,,,0\n"
                                  "[Files]\n")
                       .arg(base, day, title);
    for (const QString& page : pages)
        text += page + u'\n';
    text += QStringLiteral("[INFOTYPES]");
    return ProjectText(text);
}

QByteArray CExportChm::AboutPage()
{
    QFile file(QStringLiteral(":/exchange/About.htm"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

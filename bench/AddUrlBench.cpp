// 50,000 bookmarks added with AddUrl into 2,000 folders of a new document, all in one batch (one
// transaction, the defaults read once, the counter raised once), beside the floor measured in the
// same run: the same rows inserted through one raw prepared SQLite statement in one transaction.
// AddUrl's batch is the one add path every import runs too.

#include "bench/BenchDocument.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "resources/TemplateDatabase.h"
#include "store/UrlCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kAdds = 50000;
// Each of the 2,000 folders receives 25 of the 50,000 bookmarks, since bookmark i goes to folder 1
// + i % kFolders.
constexpr int kFolders = 2000;
// These are the timed runs. main makes kRuns + 1 runs and drops the first as warm-up, so Median
// picks the third of five sorted times.
constexpr int kRuns = 5;

// Host for one document, with connection db as file 1 and folder 1 as the current folder. The
// modify password is always accepted, and both ways of reporting changes add to counter, which
// main requires to equal kAdds after each batch.
class CBenchHost final : public IUrlListHost
{
public:
    explicit CBenchHost(const std::shared_ptr<CNXDBConnect>& db) : m_file{1, db} {}
    SFileRef GetCurFile() override { return m_file; }
    int GetCurFolderId() override { return 1; }
    QString GetCurItemPath() override { return {}; }
    bool CheckModifyPassword(const SFileRef&) override { return true; }
    void IncrementModifyTimes(int k, const SFileRef&) override { counter += k; }
    void CountModifyTimes(int k, const SFileRef&) override { counter += k; }
    int counter = 0;

private:
    SFileRef m_file;
};

// Answers yes to every question, prints errors to stderr, and returns false from every dialog and
// chooser, so no add stops for a user.
class CBenchUi final : public IUrlListUi
{
public:
    bool AskYesNo(const QString&, const QString&) override { return true; }
    void ShowError(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    bool ChooseFolder(CNXDBConnect*, SFolderChoice&) override { return false; }
    bool RunUrlSheet(CNXDBConnect*, UrlPropData&, bool) override { return false; }
    void PutOnClipboard(const QByteArray&, quint32) override {}
    bool RunUrlStatusDialog(bool*, bool*, bool*) override { return false; }
};

QString Name(int i)
{
    return QStringLiteral("Bookmark %1 about topic %2").arg(i).arg(i % 97);
}

QString Address(int i)
{
    return QStringLiteral("http://www.example%1.test/page/%2.html").arg(i % 97).arg(i);
}

// Writes the template database to path, opens it into db and adds folders 1 to 2000 as top folders
// named F<id>, all in one transaction. Returns false at the first step that fails.
bool MakeDocument(const QString& path, CNXDBConnect& db)
{
    if (!WriteTemplateDatabase(path) || !db.OpenJet(path, QString(), GetDocumentDatabasePassword()) ||
        !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    for (int folder = 1; folder <= kFolders; ++folder) {
        if (!rs.Open(
                QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'F%1', 0)")
                    .arg(folder)))
            return false;
    }
    return db.CommitTrans();
}

// The same 44 values AddUrl writes, bound by hand to one prepared statement.
bool RawInsert(CNXDBConnect& db, const UrlPropData& defaults)
{
    // There are 44 columns and 44 placeholders, bound in this order, and n counts them from 1.
    const char* sql =
        "insert into kt_url (url_id, edit_flag, url_name, url_address, url_type_id, url_level, url_keywords, "
        "url_updatettl, url_updateaddr, url_needauth, url_authname, url_authpwd, url_isvalid, "
        "url_isduplicated, "
        "url_ischecking, url_isupdated, url_lastacctime, url_lastchktime, url_lastmfytime, url_doctype, "
        "url_doclen, url_auto_check, url_chk_interval, url_interval_value, url_star_datetime, "
        "url_chk_method, "
        "url_chk_ignore, url_imp_title, url_imp_addr, url_imp_desc, url_imp_keywds, url_imp_others, "
        "url_do_update, url_do_failed, url_show_msgbox, url_play_wave, url_wave_path, url_send_mail, "
        "url_mailto, url_mail_whys, url_mail_visited, url_downld_file, url_downld_path, url_downld_visited) "
        "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    sqlite3* h = db.GetHandle();
    sqlite3_stmt* st = nullptr;
    // One transaction wraps all 50,000 steps, as AddUrl's batch does, so the floor does not pay a
    // commit per row.
    if (!db.BeginTrans() || sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    const UrlPropData& d = defaults;
    // Binds UTF-16 text with its length in bytes. SQLITE_TRANSIENT makes SQLite copy the text,
    // which the temporaries from Name(i) and QString(c) need, since they die at the end of the
    // statement.
    auto text = [st](int i, const QString& s) {
        sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    };
    bool ok = true;
    for (int i = 0; i < kAdds && ok; ++i) {
        int n = 1;
        // Ids start at 1,000,000 on a fresh document each run, so none collide.
        sqlite3_bind_int64(st, n++, 1000000 + i);
        text(n++, QStringLiteral("A"));
        text(n++, Name(i));
        text(n++, Address(i));
        sqlite3_bind_int(st, n++, 1 + i % kFolders);
        sqlite3_bind_int(st, n++, d.level);
        text(n++, d.keywords);
        // Single-character fields are bound as one-character text.
        for (QChar c : {d.updateTtl, d.updateAddr, d.needAuth})
            text(n++, QString(c));
        text(n++, d.authName);
        text(n++, d.authPwd);
        for (QChar c : {d.isValid, d.isDuplicated, d.isChecking, d.isUpdated})
            text(n++, QString(c));
        for (const QString& s : {d.lastAccTime, d.lastChkTime, d.lastMfyTime, d.docType})
            text(n++, s);
        sqlite3_bind_int(st, n++, d.docLen);
        text(n++, QString(d.autoCheck));
        sqlite3_bind_int(st, n++, d.chkInterval);
        text(n++, QString(d.intervalValue));
        text(n++, d.starDatetime);
        sqlite3_bind_int(st, n++, d.chkMethod);
        for (const QString& s : {d.chkIgnore, d.impTitle, d.impAddr, d.impDesc, d.impKeywds, d.impOthers})
            text(n++, s);
        for (QChar c : {d.doUpdate, d.doFailed, d.showMsgbox, d.playWave})
            text(n++, QString(c));
        text(n++, d.wavePath);
        text(n++, QString(d.sendMail));
        text(n++, d.mailTo);
        for (QChar c : {d.mailWhys, d.mailVisited, d.downldFile})
            text(n++, QString(c));
        text(n++, d.downldPath);
        text(n++, QString(d.downldVisited));
        // A failed step ends the loop. reset keeps the bindings, and the next row overwrites all
        // 44 of them.
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // CommitTrans comes first so the transaction is closed even when a step failed.
    return db.CommitTrans() && ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    // The defaults live in an in-memory registry. Level and Keywords are set so the rows carry
    // non-empty values, and RawInsert writes the same defaults AddUrl reads from these settings.
    settings.WriteProfileInt(CUrlDefaults::kSection, "Level", 2);
    settings.WriteProfileString(CUrlDefaults::kSection, "Keywords", "news,tech");
    const UrlPropData defaults = CUrlDefaults::Load(settings).Values();

    std::vector<double> adds, raws;
    for (int run = 0; run <= kRuns; ++run) {
        // Each run gets new documents, a for AddUrl and b for the raw insert, so both start from
        // the same empty bookmark table. The host shares a's connection.
        const auto a = std::make_shared<CNXDBConnect>();
        CNXDBConnect b;
        if (!MakeDocument(dir.filePath(QStringLiteral("a%1.kt").arg(run)), *a) ||
            !MakeDocument(dir.filePath(QStringLiteral("b%1.kt").arg(run)), b)) {
            std::fprintf(stderr, "cannot make the documents\n");
            return 1;
        }
        CBenchHost host(a);
        CBenchUi ui;
        CUrlCommands commands(host, ui, settings);
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        {
            // The timer is read only after the batch goes out of scope, so whatever the batch does
            // when destroyed falls inside addMs.
            CAddUrlBatch batch(commands);
            for (int i = 0; i < kAdds; ++i)
                ok = commands.AddUrl(Name(i), Address(i), 1 + i % kFolders) && ok;
        }
        const double addMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        ok = RawInsert(b, defaults) && ok;
        const double rawMs = timer.nsecsElapsed() / 1e6;
        // A run counts only when every add and the raw insert succeeded and the host counted
        // exactly kAdds changes.
        if (!ok || host.counter != kAdds) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        if (run > 0) { // the first run warms up
            adds.push_back(addMs);
            raws.push_back(rawMs);
        }
    }
    // For comparison: adds outside a batch, each its own commit with the defaults read each time.
    constexpr int kSingles = 500;
    double singleMs = 0;
    {
        // A separate document with no batch, whose time is printed without a goal.
        const auto c = std::make_shared<CNXDBConnect>();
        if (!MakeDocument(dir.filePath(QStringLiteral("c.kt")), *c))
            return 1;
        CBenchHost host(c);
        CBenchUi ui;
        CUrlCommands commands(host, ui, settings);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kSingles; ++i)
            commands.AddUrl(Name(i), Address(i), 1 + i % kFolders);
        singleMs = timer.nsecsElapsed() / 1e6;
    }
    const double add = bench::Median(adds), raw = bench::Median(raws);
    // The rate comes from the median: 800 ms for 50,000 adds gives 62,500 adds/s.
    const double rate = kAdds / (add / 1000.0);
    std::printf("%d AddUrl into %d folders in one batch, median of %d runs\n", kAdds, kFolders, kRuns);
    std::printf("AddUrl batch: %8.1f ms (%8.0f adds/s)   raw prepared insert: %8.1f ms   ratio %4.2f\n", add,
                rate, raw, add / raw);
    // Converts ms over kSingles adds to microseconds each, so 250 ms gives 500 us.
    std::printf("single AddUrl outside a batch: %.0f us each (%d adds)\n", singleMs * 1000 / kSingles,
                kSingles);
    // The goals are at least 50,000 adds/s and a batch no slower than twice the raw floor.
    std::printf("goals: >= 50000 adds/s: %s; within 2x of the raw insert: %s\n",
                rate >= 50000 ? "met" : "MISSED", add <= 2 * raw ? "met" : "MISSED");
    return 0;
}

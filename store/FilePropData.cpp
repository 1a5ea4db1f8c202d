/*
 * Maps the kt_file row to and from FilePropData through one table of column bindings, gathers the
 * file's counts from the folder tree, and turns a typed password entry into the stored flag and
 * digest. Reading and writing walk the same table, so a column added to it is both loaded and
 * saved.
 */
#include "store/FilePropData.h"

#include "store/BMDBTree.h"
#include "store/PasswordDlg.h"
#include "store/RecordColumns.h"

#include <array>

namespace {

using kestro::FlagColumn;
using kestro::NumberColumn;
using kestro::SColumnBinding;
using kestro::TextColumn;
using D = FilePropData;

// Text, number and flag bindings each tie a kt_file column name to the FilePropData member it
// fills; ReadFileRow and WriteFileRow both go through this one table.
const std::array<SColumnBinding<D>, 18> kFileColumns = {
    TextColumn<D>("file_title", nullptr, &D::title),
    TextColumn<D>("file_subject", nullptr, &D::subject),
    TextColumn<D>("file_class", nullptr, &D::fileClass),
    TextColumn<D>("file_keywords", nullptr, &D::keywords),
    TextColumn<D>("file_notes", nullptr, &D::notes),
    TextColumn<D>("user_name", nullptr, &D::userName),
    TextColumn<D>("user_address", nullptr, &D::userAddress),
    TextColumn<D>("user_company", nullptr, &D::userCompany),
    TextColumn<D>("user_info", nullptr, &D::userInfo),
    TextColumn<D>("open_pwd", nullptr, &D::openPwd),
    TextColumn<D>("modify_pwd", nullptr, &D::modifyPwd),
    TextColumn<D>("last_modifier", nullptr, &D::lastModifier),
    NumberColumn<D>("modify_times", nullptr, &D::modifyTimes),
    FlagColumn<D>("is_compress", nullptr, &D::isCompress),
    FlagColumn<D>("is_ecrypt", nullptr, &D::isEcrypt),
    FlagColumn<D>("is_valid", nullptr, &D::isValid),
    FlagColumn<D>("is_need_openpwd", nullptr, &D::isNeedOpenPwd),
    FlagColumn<D>("is_need_modpwd", nullptr, &D::isNeedModPwd),
};

} // namespace

namespace kestro {

void ReadFileRow(const CNXDBRecord& row, FilePropData& data)
{
    ReadColumns<D>(row, data, kFileColumns);
}

void WriteFileRow(const FilePropData& data, CNXDBRecord& row, bool withModifyTimes)
{
    // The column name passed here is the one left out, so with withModifyTimes false the
    // modify_times counter keeps whatever the file holds.
    WriteColumns<D>(data, row, kFileColumns, withModifyTimes ? nullptr : "modify_times");
}

SFileCounts ReadFileCounts(CBMDBTree& tree, quint64 file)
{
    SFileCounts counts;
    // Five separate tree queries, each for the same file handle.
    counts.urls = tree.CountUrls(file);
    counts.folders = tree.CountFolders(file);
    counts.valid = tree.CountValidUrls(file);
    counts.updated = tree.CountUpdatedUrls(file);
    counts.duplicated = tree.CountDuplicatedUrls(file);
    return counts;
}

int ParseModifyTimes(const QString& text)
{
    // atoi stops at the first non-digit: "42" gives 42, "42 times" also gives 42, and text with no
    // leading number gives 0.
    return atoi(text.toLatin1().constData());
}

QString ApplyNewPassword(const SNewPassword& entry, QChar& flag, QString& digest, const QString& missing)
{
    // Checked first, so a mismatch is reported even when the box is cleared.
    if (entry.typed != entry.retyped)
        return QStringLiteral("Your passwords did not match. Please retype them!");
    // A required password with nothing typed is still accepted while a digest is already stored,
    // and that stored digest stays in force.
    if (entry.required && entry.typed.isEmpty() && digest.isEmpty())
        return missing;
    flag = entry.required ? u'Y' : u'N';
    // Empty typing keeps the stored digest; a typed password replaces it even when the box is
    // cleared.
    if (!entry.typed.isEmpty())
        digest = CPasswordDlg::StoredDigest(entry.typed);
    return {};
}

} // namespace kestro

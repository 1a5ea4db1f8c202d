/*
 * Maps a folder record to and from its kt_type row and to the saved new-folder defaults through
 * one table of column bindings, and holds the checks the folder sheet runs before storing.
 * ReadTypeRow, WriteTypeRow and the CTypeDefaults methods all walk kTypeColumns, so a field added
 * to the table is read, written, saved as a default and applied in one place. The password digest
 * alone goes through the secret store beside the table. FolderSubtreeIds produces the ids that
 * IsRefusedParent and CheckTypePropData refuse as a parent.
 */
#include "store/TypePropData.h"

#include "platform/secrets/SecretStore.h"
#include "store/BMFolderTree.h"
#include "store/RecordColumns.h"

#include <array>
#include <vector>

namespace {

using kestro::FlagColumn;
using kestro::NumberColumn;
using kestro::SColumnBinding;
using kestro::TextColumn;
using D = TypePropData;

// Value name under kSection for the password digest in the secret store; Load and Save both use
// it, so they reach the same entry.
const QString kPwdValue = QStringLiteral("Pwd");

// In the record's order, which is the order the defaults are written in. "Pwd" is a default too,
// but kept in the secret store, so it is handled beside the table.
const std::array<SColumnBinding<D>, 22> kTypeColumns = {
    TextColumn<D>("type_name", "Type_Name", &D::name),
    NumberColumn<D>("parent_id", nullptr, &D::parentId),
    TextColumn<D>("keywords", "Key_Words", &D::keywords),
    FlagColumn<D>("need_pwd", "Need_Pwd", &D::needPwd),
    TextColumn<D>("type_pwd", nullptr, &D::typePwd),
    TextColumn<D>("notes", "Notes", &D::notes),
    FlagColumn<D>("auto_check", "Auto_Check", &D::autoCheck),
    NumberColumn<D>("check_interval", "Check_Interval", &D::checkInterval),
    FlagColumn<D>("interval_value", "Interval_Type", &D::intervalValue),
    TextColumn<D>("star_datetime", "Start_Datetime", &D::starDatetime),
    FlagColumn<D>("do_update", "Do_Update", &D::doUpdate),
    FlagColumn<D>("do_failed", "Do_Failed", &D::doFailed),
    FlagColumn<D>("show_msgbox", "Show_MsgBox", &D::showMsgbox),
    FlagColumn<D>("play_wave", "Play_Wave", &D::playWave),
    TextColumn<D>("wave_path", "Wave_Path", &D::wavePath),
    FlagColumn<D>("send_mail", "Send_Mail", &D::sendMail),
    TextColumn<D>("mailto", "Mail_To", &D::mailTo),
    FlagColumn<D>("mail_whys", "Mail_Whys", &D::mailWhys),
    FlagColumn<D>("mail_visited", "Mail_Visited", &D::mailVisited),
    FlagColumn<D>("download_file", "Download_File", &D::downloadFile),
    TextColumn<D>("download_path", "Down_Path", &D::downloadPath),
    FlagColumn<D>("download_visited", "Down_Visited", &D::downloadVisited),
};

} // namespace

namespace kestro {

void ReadTypeRow(const CNXDBRecord& row, TypePropData& data)
{
    ReadColumns<D>(row, data, kTypeColumns);
    // typeId has no binding in the table, so it comes from the row's key here; WriteTypeRow has no
    // counterpart and leaves the key to the record.
    data.typeId = row.GetKey();
}

void WriteTypeRow(const TypePropData& data, CNXDBRecord& row)
{
    WriteColumns<D>(data, row, kTypeColumns);
}

QSet<int> FolderSubtreeIds(CBMFolderNode* folder)
{
    QSet<int> ids;
    // A null node or a non-folder gives an empty set, and with an empty set IsRefusedParent
    // refuses no parent.
    if (!folder || !folder->IsFolder())
        return ids;
    std::vector<CBMFolderNode*> nodes;
    CBMFolderTree::CollectSubtree(folder, nodes);
    for (const CBMFolderNode* node : nodes)
        ids.insert(node->typeId);
    return ids;
}

bool IsRefusedParent(const QSet<int>& subtree, int parentId)
{
    // Parent 0, the file root, is never refused, even if 0 were in the set. Example: with subtree
    // {5, 8, 9}, parentId 8 is refused, while 3 or 0 passes.
    return parentId != 0 && subtree.contains(parentId);
}

QString CheckFolderName(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("Please enter folder name!") : QString();
}

QString CheckTypePropData(const TypePropData& data, const QSet<int>& subtree)
{
    // The name check comes first, so a folder with both an empty name and a looping parent reports
    // only the name.
    if (QString refusal = CheckFolderName(data.name); !refusal.isEmpty())
        return refusal;
    if (IsRefusedParent(subtree, data.parentId))
        return QStringLiteral("The parent folder can not be the folder itself or one of its subfolders, "
                              "please select other folder!");
    return {};
}

} // namespace kestro

CTypeDefaults CTypeDefaults::Load(const CSettingsStore& settings)
{
    CTypeDefaults defaults;
    kestro::LoadDefaultValues<D>(settings, kSection, defaults.m_values, kTypeColumns);
    // The digest is read from the secret store after the table step and replaces typePwd; the
    // value already in typePwd is what ReadSecret is given to fall back on.
    defaults.m_values.typePwd = CSecretStore().ReadSecret(kSection, kPwdValue, defaults.m_values.typePwd);
    return defaults;
}

bool CTypeDefaults::Save(const TypePropData& data, CSettingsStore& settings)
{
    bool ok = kestro::SaveDefaultValues<D>(settings, kSection, data, kTypeColumns);
    CSecretStore secrets;
    // An empty digest deletes the stored secret instead of writing an empty one. The secret call
    // sits before && ok, so it runs even when the table save failed, and the result is true only
    // when both steps succeeded.
    ok = (data.typePwd.isEmpty() ? secrets.DeleteSecret(kSection, kPwdValue)
                                 : secrets.WriteSecret(kSection, kPwdValue, data.typePwd)) &&
         ok;
    return ok;
}

void CTypeDefaults::ApplyTo(TypePropData& data) const
{
    kestro::CopyDefaultFields<D>(m_values, data, kTypeColumns);
    // The digest is copied on its own after the table copy, matching how Load and Save handle it
    // beside the table.
    data.typePwd = m_values.typePwd;
}

#pragma once
// The folder record: one value for each kt_type column that the program edits, plus the display
// path of the folder's parent. The folder sheet edits it; the folder commands read it from and
// write it to the row.

#include "store/UrlPropData.h"

#include <QChar>
#include <QSet>
#include <QString>

class CNXDBRecord;
class CSettingsStore;
struct CBMFolderNode;

struct TypePropData
{
    int typeId = -1;                                     // type_id, the row's key; -1 for a new folder
    QString name;                                        // type_name
    int parentId = 0;                                    // parent_id; 0 under the file root
    QString keywords;                                    // keywords, joined by commas
    QChar needPwd = u'N';                                // need_pwd
    QString typePwd;                                     // type_pwd, a password digest
    QString notes;                                       // notes
    QChar autoCheck = u'N';                              // auto_check
    int checkInterval = 1;                               // check_interval
    QChar intervalValue = u'D';                          // interval_value, the interval unit
    QString starDatetime = QLatin1String(kNeverSetDate); // star_datetime
    QChar doUpdate = u'N';                               // do_update
    QChar doFailed = u'N';                               // do_failed
    QChar showMsgbox = u'N';                             // show_msgbox
    QChar playWave = u'N';                               // play_wave
    QString wavePath;                                    // wave_path
    QChar sendMail = u'N';                               // send_mail
    QString mailTo;                                      // mailto
    QChar mailWhys = u'N';                               // mail_whys
    QChar mailVisited = u'N';                            // mail_visited
    QChar downloadFile = u'N';                           // download_file
    QString downloadPath;                                // download_path
    QChar downloadVisited = u'N';                        // download_visited
    QString parentPath;                                  // no column: the parent's tree path

    bool operator==(const TypePropData&) const = default;
};

namespace kestro {

// The 22 columns of a kt_type row into the record, and the row's key into typeId.
void ReadTypeRow(const CNXDBRecord& row, TypePropData& data);
// The record into the 22 columns (the key is the record's own).
void WriteTypeRow(const TypePropData& data, CNXDBRecord& row);

// The ids of a folder and every folder below it: none of them can become its parent.
QSet<int> FolderSubtreeIds(CBMFolderNode* folder);
// Whether parentId is the folder itself or one of its subfolders (subtree from FolderSubtreeIds):
// stored, such a parent would cut the folder and everything in it off the file's tree. The sheet,
// Folder Property and Move all refuse it by this one rule.
bool IsRefusedParent(const QSet<int>& subtree, int parentId);

// The first failed check of a folder, or "" when it may be stored. subtree: the edited folder's
// own subtree (empty for a new folder).
QString CheckTypePropData(const TypePropData& data, const QSet<int>& subtree);
// The sheet's refusal of a folder name ("" when it is a name); an in-place rename asks it too.
QString CheckFolderName(const QString& name);

} // namespace kestro

// The saved defaults of new folders, section "DefTypeProperty"; "Pwd" lives in the secret store.
class CTypeDefaults final
{
public:
    static inline const QString kSection = QStringLiteral("DefTypeProperty");

    // Missing values read as the record's initial values.
    static CTypeDefaults Load(const CSettingsStore& settings);
    static bool Save(const TypePropData& data, CSettingsStore& settings);

    // Puts the 21 saved fields into data; its id, parent and parent path stay.
    void ApplyTo(TypePropData& data) const;
    const TypePropData& Values() const { return m_values; }

private:
    TypePropData m_values;
};

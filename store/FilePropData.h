#pragma once
// The file record: the one kt_file row's values that the file sheet shows and edits, and what the
// sheet shows beside it (file-system facts and the file's counts). The open and modify passwords
// are kept as digests cut to 30 characters; they only gate this program, the file itself is not
// encrypted.

#include <QChar>
#include <QString>

class CBMDBTree;
class CNXDBRecord;

struct FilePropData
{
    QString title;                                     // file_title
    QString subject;                                   // file_subject
    QString fileClass = QStringLiteral("Kestro file"); // file_class
    QString keywords;                                  // file_keywords, joined by commas
    QString notes;                                     // file_notes
    QString userName;                                  // user_name
    QString userAddress;                               // user_address
    QString userCompany;                               // user_company
    QString userInfo;                                  // user_info
    QString openPwd;                                   // open_pwd, a digest
    QString modifyPwd;                                 // modify_pwd, a digest
    QString lastModifier;                              // last_modifier
    int modifyTimes = 0;                               // modify_times
    QChar isCompress = u'N';                           // is_compress
    QChar isEcrypt = u'N';                             // is_ecrypt
    QChar isValid = u'Y';                              // is_valid
    QChar isNeedOpenPwd = u'N';                        // is_need_openpwd
    QChar isNeedModPwd = u'N';                         // is_need_modpwd

    bool operator==(const FilePropData&) const = default;
};

// The counts the "Statics" page lists.
struct SFileCounts
{
    int urls = 0;
    int folders = 0;
    int valid = 0;
    int updated = 0;
    int duplicated = 0;

    bool operator==(const SFileCounts&) const = default;
};

// The file-system facts the "General" page shows; times as "%Y-%m-%d %H:%M:%S".
struct SFileFacts
{
    QString lastAccess;
    QString created;
    QString fileName; // name and extension
    QString lastModified;
    QString path;
    QString size;
    bool readOnly = false;

    bool operator==(const SFileFacts&) const = default;
};

// A new password as typed into the Security page, for one of the two passwords.
struct SNewPassword
{
    bool required = false; // the "&Open password" / "&Modify password" box
    QString typed;
    QString retyped;
};

namespace kestro {

// The 18 columns of the kt_file row into the record, and back; withModifyTimes false leaves the
// counter column out of the row's write.
void ReadFileRow(const CNXDBRecord& row, FilePropData& data);
void WriteFileRow(const FilePropData& data, CNXDBRecord& row, bool withModifyTimes = true);

// The counts of the current file, or of the open file with that handle, from the folder tree's
// queries: what the file sheet shows.
SFileCounts ReadFileCounts(CBMDBTree& tree, quint64 file = 0);

// The leading decimal number of the "Modify times:" text; 0 when there is none.
int ParseModifyTimes(const QString& text);

// Puts a password entry into its flag and stored digest: the flag from the box, the digest of a
// typed password (cut to 30 characters, as the password dialog keeps it); an empty entry keeps
// the stored digest. Returns "" when applied, else the message, with flag and digest untouched:
// the two typings differ, or the box is set while no password is typed or stored, which no
// password could ever open. missing names the password in the latter message.
QString ApplyNewPassword(const SNewPassword& entry, QChar& flag, QString& digest, const QString& missing);

} // namespace kestro

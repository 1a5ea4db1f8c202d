#pragma once
// The bookmark record: one value for each kt_url column that the program edits, plus the display
// path of the bookmark's folder. The bookmark sheet edits it; the list's add and edit commands
// read it from and write it to the row.

#include <QChar>
#include <QString>

#include <span>

class CNXDBRecord;
class CSettingsStore;

inline constexpr const char* kNeverSetDate = "1971-01-01 00:00:00";

struct UrlPropData
{
    QString name;                                        // url_name
    QString address;                                     // url_address
    int typeId = -1;                                     // url_type_id
    int level = 0;                                       // url_level, 0 to 5 stars
    QString notes;                                       // url_notes
    QString keywords;                                    // url_keywords, joined by commas
    QChar updateTtl = u'N';                              // url_updatettl
    QChar updateAddr = u'N';                             // url_updateaddr
    QChar needAuth = u'N';                               // url_needauth
    QString authName;                                    // url_authname
    QString authPwd;                                     // url_authpwd, the web login's password
    QChar isValid = u'Y';                                // url_isvalid
    QChar isDuplicated = u'N';                           // url_isduplicated
    QChar isChecking = u'N';                             // url_ischecking
    QChar isUpdated = u'N';                              // url_isupdated
    QString lastAccTime = QLatin1String(kNeverSetDate);  // url_lastacctime
    QString lastChkTime = QLatin1String(kNeverSetDate);  // url_lastchktime
    QString lastMfyTime = QLatin1String(kNeverSetDate);  // url_lastmfytime
    QString docType;                                     // url_doctype
    int docLen = 0;                                      // url_doclen
    QChar autoCheck = u'N';                              // url_auto_check
    int chkInterval = 1;                                 // url_chk_interval
    QChar intervalValue = u'D';                          // url_interval_value, the interval unit
    QString starDatetime = QLatin1String(kNeverSetDate); // url_star_datetime
    int chkMethod = 0;                                   // url_chk_method
    QString chkIgnore;                                   // url_chk_ignore
    QString impTitle;                                    // url_imp_title
    QString impAddr;                                     // url_imp_addr
    QString impDesc;                                     // url_imp_desc
    QString impKeywds;                                   // url_imp_keywds
    QString impOthers;                                   // url_imp_others
    QChar doUpdate = u'N';                               // url_do_update
    QChar doFailed = u'N';                               // url_do_failed
    QChar showMsgbox = u'N';                             // url_show_msgbox
    QChar playWave = u'N';                               // url_play_wave
    QString wavePath;                                    // url_wave_path
    QChar sendMail = u'N';                               // url_send_mail
    QString mailTo;                                      // url_mailto
    QChar mailWhys = u'N';                               // url_mail_whys
    QChar mailVisited = u'N';                            // url_mail_visited
    QChar downldFile = u'N';                             // url_downld_file
    QString downldPath;                                  // url_downld_path
    QChar downldVisited = u'N';                          // url_downld_visited
    QString folderPath;                                  // no column: the folder's tree path

    bool operator==(const UrlPropData&) const = default;
};

namespace kestro {

template <class T> struct SColumnBinding;

// The 43 columns in the row's order, for writers that bind the values themselves.
std::span<const SColumnBinding<UrlPropData>> UrlColumnBindings();

// The 43 columns of a kt_url row into the record.
void ReadUrlRow(const CNXDBRecord& row, UrlPropData& data);
// The record into the 43 columns; without withNotes, url_notes stays out of the statement (the
// add-without-dialog path leaves a new row's note to the table).
void WriteUrlRow(const UrlPropData& data, CNXDBRecord& row, bool withNotes = true);

// The first failed check of a bookmark as the user has to read it, or "" when it may be stored.
QString CheckUrlPropData(const UrlPropData& data);
// The sheet's refusal of a bookmark name ("" when it is a name); an in-place rename asks it too.
QString CheckUrlName(const QString& name);

// The level as stars: one "★" a level, at most five.
QString LevelStars(int level);

} // namespace kestro

// The saved defaults of new bookmarks, section "DefUrlProperty": read once into a value that an
// import can keep for all its bookmarks. The web login is never among them.
class CUrlDefaults final
{
public:
    static inline const QString kSection = QStringLiteral("DefUrlProperty");

    // Missing values read as the record's initial values. Login values saved by an older version
    // are ignored, and removed (from the settings and from the secret store).
    static CUrlDefaults Load(CSettingsStore& settings);
    // The saved fields of data; the login is left out, and any old saved login removed.
    static bool Save(const UrlPropData& data, CSettingsStore& settings);

    // Puts the saved fields into data; folder, login, check results and page data stay.
    void ApplyTo(UrlPropData& data) const;
    const UrlPropData& Values() const { return m_values; }

private:
    static void RemoveOldLogin(CSettingsStore& settings);

    UrlPropData m_values;
};

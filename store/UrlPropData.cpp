/*
 * Binds the 43 editable kt_url columns to UrlPropData fields in one table, and every row read, row
 * write and saved-default operation goes through that table, so a binding added there reaches all
 * of them. The second name of a binding is its value name in the "DefUrlProperty" section;
 * bindings given none have no saved default. Loading or saving the defaults first clears a login
 * that an older version kept in that section. The checks return the first message the user has to
 * read.
 */
#include "store/UrlPropData.h"

#include "platform/secrets/SecretStore.h"
#include "store/RecordColumns.h"

#include <array>

namespace {

using kestro::FlagColumn;
using kestro::NumberColumn;
using kestro::SColumnBinding;
using kestro::TextColumn;
using D = UrlPropData;

// In the record's order, which is also the order the defaults are written in. The login
// (url_needauth, url_authname, url_authpwd) has no default: saved once, it would reach every
// bookmark added afterwards and go to their servers on every check.
const std::array<SColumnBinding<D>, 43> kUrlColumns = {
    TextColumn<D>("url_name", "Name", &D::name),
    TextColumn<D>("url_address", "Address", &D::address),
    NumberColumn<D>("url_type_id", nullptr, &D::typeId),
    NumberColumn<D>("url_level", "Level", &D::level),
    TextColumn<D>("url_notes", "Notes", &D::notes),
    TextColumn<D>("url_keywords", "Keywords", &D::keywords),
    FlagColumn<D>("url_updatettl", "Updatettl", &D::updateTtl),
    FlagColumn<D>("url_updateaddr", "Updateaddr", &D::updateAddr),
    FlagColumn<D>("url_needauth", nullptr, &D::needAuth),
    TextColumn<D>("url_authname", nullptr, &D::authName),
    TextColumn<D>("url_authpwd", nullptr, &D::authPwd),
    FlagColumn<D>("url_isvalid", nullptr, &D::isValid),
    FlagColumn<D>("url_isduplicated", nullptr, &D::isDuplicated),
    FlagColumn<D>("url_ischecking", nullptr, &D::isChecking),
    FlagColumn<D>("url_isupdated", nullptr, &D::isUpdated),
    TextColumn<D>("url_lastacctime", nullptr, &D::lastAccTime),
    TextColumn<D>("url_lastchktime", nullptr, &D::lastChkTime),
    TextColumn<D>("url_lastmfytime", nullptr, &D::lastMfyTime),
    TextColumn<D>("url_doctype", nullptr, &D::docType),
    NumberColumn<D>("url_doclen", nullptr, &D::docLen),
    FlagColumn<D>("url_auto_check", "Auto_Check", &D::autoCheck),
    NumberColumn<D>("url_chk_interval", "Chk_Interval", &D::chkInterval),
    FlagColumn<D>("url_interval_value", "Interval_Value", &D::intervalValue),
    TextColumn<D>("url_star_datetime", "Star_Datetime", &D::starDatetime),
    NumberColumn<D>("url_chk_method", "Chk_Method", &D::chkMethod),
    TextColumn<D>("url_chk_ignore", "Chk_Ignore", &D::chkIgnore),
    TextColumn<D>("url_imp_title", nullptr, &D::impTitle),
    TextColumn<D>("url_imp_addr", nullptr, &D::impAddr),
    TextColumn<D>("url_imp_desc", nullptr, &D::impDesc),
    TextColumn<D>("url_imp_keywds", nullptr, &D::impKeywds),
    TextColumn<D>("url_imp_others", nullptr, &D::impOthers),
    FlagColumn<D>("url_do_update", "Do_Update", &D::doUpdate),
    FlagColumn<D>("url_do_failed", "Do_Failed", &D::doFailed),
    FlagColumn<D>("url_show_msgbox", "Show_Msgbox", &D::showMsgbox),
    FlagColumn<D>("url_play_wave", "Play_Wave", &D::playWave),
    TextColumn<D>("url_wave_path", "Wave_Path", &D::wavePath),
    FlagColumn<D>("url_send_mail", "Send_Mail", &D::sendMail),
    TextColumn<D>("url_mailto", "Mailto", &D::mailTo),
    FlagColumn<D>("url_mail_whys", "Mail_Whys", &D::mailWhys),
    FlagColumn<D>("url_mail_visited", "Mail_Visited", &D::mailVisited),
    FlagColumn<D>("url_downld_file", "Downld_File", &D::downldFile),
    TextColumn<D>("url_downld_path", "Downld_Path", &D::downldPath),
    FlagColumn<D>("url_downld_visited", "Downld_Visited", &D::downldVisited),
};

// The login values that older versions saved among the defaults.
const char* const kOldLoginDefaults[] = {"Needauth", "Authname", "Authpwd"};

} // namespace

namespace kestro {

// Exposes the same table, in row order, so callers that bind statement values themselves stay in
// step with ReadUrlRow and WriteUrlRow.
std::span<const SColumnBinding<UrlPropData>> UrlColumnBindings()
{
    return kUrlColumns;
}

void ReadUrlRow(const CNXDBRecord& row, UrlPropData& data)
{
    // The whole table is passed, so every bound field is read from the row.
    ReadColumns<D>(row, data, kUrlColumns);
}

void WriteUrlRow(const UrlPropData& data, CNXDBRecord& row, bool withNotes)
{
    // A null exclusion writes all 43 columns; otherwise "url_notes" is named as the one column to
    // leave out.
    WriteColumns<D>(data, row, kUrlColumns, withNotes ? nullptr : "url_notes");
}

QString CheckUrlName(const QString& name)
{
    // Empty means no characters at all: blanks are content.
    return name.isEmpty() ? QStringLiteral("Please enter URL name!") : QString();
}

QString CheckUrlPropData(const UrlPropData& data)
{
    // The checks run in a fixed order and the first refusal wins: with both name and address
    // empty, only the name message comes back.
    if (QString refusal = CheckUrlName(data.name); !refusal.isEmpty())
        return refusal;
    if (data.address.isEmpty())
        return QStringLiteral("Please enter URL!");
    // An action flag counts as on only for an exact 'Y'. With playWave 'Y' and an empty wavePath
    // the wave message is returned; with playWave 'N' the path may stay empty.
    if (data.playWave == u'Y' && data.wavePath.isEmpty())
        return QStringLiteral("Please select a wave file!");
    if (data.sendMail == u'Y' && data.mailTo.isEmpty())
        return QStringLiteral("Please enter email address!");
    if (data.downldFile == u'Y' && data.downldPath.isEmpty())
        return QStringLiteral("Please select download path!");
    return {};
}

QString LevelStars(int level)
{
    // Clamps before building the repeated-character string, so level 7 gives five stars and a
    // negative level gives an empty string.
    return QString(qBound(0, level, 5), QChar(0x2605));
}

} // namespace kestro

CUrlDefaults CUrlDefaults::Load(CSettingsStore& settings)
{
    // The old login is cleared before the read, so it can never be loaded into the values handed
    // to new bookmarks.
    RemoveOldLogin(settings);
    CUrlDefaults defaults;
    // Fields with no saved value keep the initial values of the default-constructed record.
    kestro::LoadDefaultValues<D>(settings, kSection, defaults.m_values, kUrlColumns);
    return defaults;
}

bool CUrlDefaults::Save(const UrlPropData& data, CSettingsStore& settings)
{
    // Clearing comes first, so no older login stays next to the newly written defaults, whatever
    // the write returns.
    RemoveOldLogin(settings);
    return kestro::SaveDefaultValues<D>(settings, kSection, data, kUrlColumns);
}

void CUrlDefaults::ApplyTo(UrlPropData& data) const
{
    // Uses the same table as Load, so the fields overwritten are exactly those that Load read.
    kestro::CopyDefaultFields<D>(m_values, data, kUrlColumns);
}

void CUrlDefaults::RemoveOldLogin(CSettingsStore& settings)
{
    // An older version saved the three together; only then is there a password to remove, so
    // the secret store (a keychain round trip) is asked only once.
    bool found = false;
    for (const char* name : kOldLoginDefaults)
        found = settings.DeleteProfileValue(kSection, QLatin1String(name)) || found;
    if (found)
        CSecretStore().DeleteSecret(kSection, QStringLiteral("Authpwd"));
}

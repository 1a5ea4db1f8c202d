#pragma once
// The tips file: one tip a line; lines that begin with a blank, a tab or ";" and empty lines are
// skipped, and at the end reading starts at the top again. Where reading stopped, and whether the
// tips show at start, are kept in the "Tip" section; a file changed since starts at its top.

#include <QFile>
#include <QString>

class CSettingsStore;

class CTipReader final
{
public:
    static constexpr int kMaxLine = 1000;

    // Opens the file and goes to where the last reader stopped. settings must outlive this.
    CTipReader(const QString& path, CSettingsStore& settings);
    // Keeps the position for the next reader.
    ~CTipReader();
    CTipReader(const CTipReader&) = delete;
    CTipReader& operator=(const CTipReader&) = delete;

    bool IsOpen() const { return m_file.isOpen(); }
    bool ShowAtStartup() const { return m_bShowAtStartup; }
    // The seek to the kept position failed.
    bool HadTrouble() const { return m_bTrouble; }
    // The next tip, its line end dropped; empty when one pass over the whole file found none.
    QString NextTip();

    // The tips file beside the program.
    static QString DefaultPath();
    // A modification time in the 24 characters of the C library's ctime, as the section keeps it.
    static QString TimeStampText(qint64 secondsSinceEpoch);

private:
    CSettingsStore& m_settings;
    QFile m_file;
    bool m_bShowAtStartup = true;
    bool m_bTrouble = false;
};

#pragma once
// Walks a directory: first the files matching the pattern, then the subdirectories (their
// contents too when m_bRecurse is set), in name order ignoring case. Symlinked directories are
// not entered.

#include <QString>

#include <atomic>

class CBMFileWalker
{
public:
    CBMFileWalker(const QString& root, const QString& pattern);
    virtual ~CBMFileWalker() = default;
    CBMFileWalker(const CBMFileWalker&) = delete;
    CBMFileWalker& operator=(const CBMFileWalker&) = delete;

    bool Run();
    // False when directory can't be listed.
    bool Walk(const QString& directory);

    // Returning false ends that directory's pass.
    virtual bool OnDirectory(const QString& path);
    virtual bool OnFile(const QString& directory, const QString& name);

    // Set by the owner directly; m_bStop may be set from a Cancel handler while the walk runs.
    QString m_strRoot;
    QString m_strPattern;
    bool m_bRecurse = false;
    std::atomic<bool> m_bStop = false;
    int m_nDirCount = 0;
    int m_nFileCount = 0;
};

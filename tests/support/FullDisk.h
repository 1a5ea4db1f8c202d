#pragma once
// A small file system at a folder, seen by the calling thread alone (a mount namespace of its
// own), so that a test can fill a disk without touching anyone else's. Needs root; IsReady()
// says whether it could be made. The thread is back in its namespace once this is destroyed.

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

class CFullDisk final
{
public:
    CFullDisk(const QString& folder, int kilobytes) : m_folder(QFile::encodeName(folder))
    {
        if (::geteuid() != 0 || !QDir().mkpath(folder))
            return;
        m_nNamespace = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (m_nNamespace < 0 || ::unshare(CLONE_NEWNS) != 0)
            return;
        m_bUnshared = true;
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        m_bMounted = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                     ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~CFullDisk()
    {
        if (m_bMounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        if (m_bUnshared)
            ::setns(m_nNamespace, CLONE_NEWNS);
        if (m_nNamespace >= 0)
            ::close(m_nNamespace);
    }
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;

    bool IsReady() const { return m_bMounted; }

private:
    QByteArray m_folder;
    int m_nNamespace = -1;
    bool m_bUnshared = false;
    bool m_bMounted = false;
};

} // namespace testsupport

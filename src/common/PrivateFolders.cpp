#include "common/PrivateFolders.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace PrivateFolders {

namespace {

bool isFolder(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeOne(const QByteArray &folder)
{
    if (isFolder(folder))
        return true;
    if (::mkdir(folder.constData(), 0700) == 0) {
        // mkdir() takes the umask off the mode; chmod() sets it exactly.
        ::chmod(folder.constData(), 0700);
        return true;
    }
    return errno == EEXIST && isFolder(folder); // made by another process in the meantime
}

} // namespace

bool make(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Each prefix that ends before a "/" (a leading one aside), then the whole path.
    qsizetype end = 0;
    do {
        end = native.indexOf('/', end + 1);
        if (!makeOne(end < 0 ? native : native.left(end)))
            return false;
    } while (end >= 0);
    return true;
}

} // namespace PrivateFolders

#pragma once

#include <QString>

class QPainter;
class QPixmap;
class QRect;

// File kinds, file-type icons, file sizes and small pixmap helpers.
namespace CWQCommon {

// The client's short file kind of a MIME type ("doc", "png", "audio", ...), empty when unknown.
QString getFileKind(const QString& mimeType);
// ":/images/..." path of the compiled-in icon for the kind of the MIME type.
QString getFileIconPath(const QString& mimeType);
// The icon path as a web-view URL, "qrc:///images/...".
QString getFileIconUrl(const QString& mimeType);
// Whether the text starts with "image", so both "image/png" and "image" pass.
bool isImageMime(const QString& type);

// A bare file name that stays inside the folder it is joined to: path separators and the
// names "." and ".." are replaced, and executable endings (.exe, .bat, .dll, in any case)
// get ".bak" appended. Apply it to the name before joining the folder.
QString safeFileName(const QString& fileName);

// Size in bytes of the file at the path (of the target for a symbolic link), 0 when missing.
// The optional outs receive whether the path exists and its last component.
qint64 getFileSize(const QString& path, bool* exists = nullptr, QString* fileName = nullptr);
// "512B", "1.00KB", "3.25MB", "1.50GB".
QString formatFileSize(quint64 size);

// Whether a new file can be made in the folder, found by making one (and removing it again):
// a file system the kernel turned read-only after an error (ext4's errors=remount-ro) still
// passes the permission test that QFileInfo::isWritable makes. Only a refusal for a read-only
// file system or for permissions counts; a full disk, say, is not this folder's fault.
bool folderTakesNewFiles(const QString& folder);

// Turns the pixmap grey in place, keeping its alpha.
void grayPixmap(QPixmap& pixmap);
// Scales the source to twice the target's size and paints it at half that, so it stays sharp
// at pixel ratio 2, clipped to a rounded rectangle; centred places it in the middle of the
// target. Leaves the painter's clip and antialiasing changed: callers save and restore.
void roundedPixmap(const QPixmap& source, QPainter& painter, const QRect& target, bool centred);

} // namespace CWQCommon

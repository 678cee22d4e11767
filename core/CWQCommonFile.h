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

// The one form in which a received file name is shown and judged: the name's display form
// (CWQGlobal::withoutInvisibles, trimmed) without trailing dots and blanks, which a desktop
// would not read as part of the ending ("report.pdf<zero-width space>" is "report.pdf"), with
// a dot lookalike shown as "_" (it is no dot to the ending), elided as CWQGlobal::elideName.
QString displayFileName(const QString& fileName);
// The icon of the file's kind as its shown name gives it, never as the sender declares it.
QString fileIconPathOfName(const QString& fileName);
QString fileIconUrlOfName(const QString& fileName);
// The name to save a received file under, made from displayFileName: a bare name that stays
// inside the folder it is joined to (path separators and leading dots replaced), and every
// ending a desktop runs (.exe, .sh, .desktop, ..., in any case) gets ".bak" appended. Apply it
// to the name before joining the folder.
QString safeFileName(const QString& fileName);
// The longest file name, in bytes of the file system's encoding, that folder takes (255 when it
// cannot be asked).
int fileNameBytesAllowed(const QString& folder);
// name cut by characters, at the end of the part before its ending, to at most maxBytes in the
// file system's encoding; its ending (a last "." and up to 16 characters) is kept.
QString fitFileName(const QString& name, int maxBytes);
// base + suffix with base cut by characters (never half a character) until the whole is at most
// maxBytes in the file system's encoding; suffix is kept whole.
QString fitFileNameBase(const QString& base, const QString& suffix, int maxBytes);
// Whether a desktop would run the file, or hand it to an interpreter, when asked to open it:
// by its name's ending, or by its content where that says program (an MZ or ELF header, a
// "#!" line, a desktop entry) whatever the name says.
bool runsWhenOpened(const QString& path);
// The content test of runsWhenOpened, on the file's first bytes.
bool isProgramContent(const QByteArray& head);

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
